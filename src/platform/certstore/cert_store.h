#pragma once
// The certificate store: one folder per store name, the user's under
// $XDG_DATA_HOME/orvo-nfe/certstore/<store> (~/.local/share when the variable
// is not set), the machine's under /etc/orvo-nfe/certstore/<store>.
//
// As in a system store, an entry is usable by its serial number without the
// password of the PFX it came from: importing stores the certificate (DER) and
// its private key encrypted under a random store key kept in the store root.
// Folders are created with mode 0700 and every file with mode 0600.
//
//   <root>/.storekey              32 random bytes
//   <root>/<store>/<thumb>.cer    certificate, DER
//   <root>/<store>/<thumb>.key    private key, encrypted PKCS#8 (AES-256)

#include "platform/certstore/certificate.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::certstore {

enum class StoreScope { currentUser, localMachine };

class CertStore {
public:
    // The folder that holds the stores of a scope.
    static std::filesystem::path scopeRoot(StoreScope scope);

    // Moves both scopes under `root` (subfolders "user" and "machine"), for
    // tests; an empty path restores the standard places. Process-wide.
    static void overrideRoot(const std::filesystem::path &root);

    // True for a plain store name ("My", "Root"...): not empty, at most 100
    // characters, no "/", no control character, not starting with ".".
    static bool validStoreName(std::string_view name);

    // Opens a store. A store that does not exist yet opens empty (it is
    // created by the first addition). Empty when the name is not a plain
    // store name or the store folder exists but cannot be read.
    static std::optional<CertStore> open(StoreScope scope, std::string_view name);

    const std::filesystem::path &folder() const { return folder_; }

    // Every certificate of the store, ordered by thumbprint, without keys.
    std::vector<Certificate> certificates() const;

    // The first certificate whose serial number (Windows form, see
    // Certificate::serialNumber) equals `serial`, with its private key when
    // the store holds one that can be decrypted.
    std::optional<Certificate> findBySerialNumber(std::string_view serial) const;

    // Adds the certificate (and its private key, when it carries one),
    // replacing an entry with the same thumbprint. Raises EOrvoException
    // when the store cannot be written.
    void add(const Certificate &cert);

    // Adds the certificate of a PFX that carries the private key and returns
    // it. Raises EOrvoException for data that is not PKCS#12, a wrong
    // password, a container without private key or a store that cannot be
    // written.
    Certificate importPfx(std::string_view data, std::string_view password);

    // Removes the entry with this thumbprint; false when there is none.
    bool remove(std::string_view thumbprint);

private:
    CertStore(std::filesystem::path root, std::filesystem::path folder)
        : root_(std::move(root)), folder_(std::move(folder)) {}

    std::optional<std::string> readStoreKey() const;
    std::string storeKeyForWriting() const;

    std::filesystem::path root_;
    std::filesystem::path folder_;
};

} // namespace orvo::certstore
