/*
 * Keeps certificates and their private keys as files under a per-scope root, one folder per store
 * name, so that an entry can later be found by serial number with its key. scopeRoot picks the
 * root, open checks the name and folder, and add or importPfx writes a DER .cer file plus, when a
 * key is present, an encrypted .key file named by thumbprint. Every key in a scope's stores is
 * encrypted under the single 32-byte store key held in that scope's root. storeKeyForWriting
 * creates that key on first need and readStoreKey reads it back. Failures to write become
 * EOrvoException through cannotWrite.
 */
#include "platform/certstore/cert_store.h"

#include "platform/certstore/openssl_handles.h"
#include "platform/certstore/openssl_init.h"
#include "platform/certstore/pkcs12.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <openssl/pem.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvo::certstore {

namespace {

constexpr std::size_t kStoreKeySize = 32;
constexpr const char *kStoreKeyFile = ".storekey";

std::mutex &overrideMutex() {
    static std::mutex m;
    return m;
}

fs::path &overriddenRoot() {
    static fs::path root;
    return root;
}

// Uses HOME only when it is an absolute path, otherwise the password database entry of the real
// user, and falls back to "/" when neither gives a folder.
fs::path homeFolder() {
    if (const char *home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    if (const passwd *pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/";
}

[[noreturn]] void cannotWrite(const fs::path &path) {
    throw EOrvoException("Não foi possível gravar no repositório de certificados: " +
                         path.string());
}

// Creates the folder (and missing parents) readable by the owner only.
void makePrivateFolder(const fs::path &folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return;
    // Creates missing parents first; the parent_path() != folder test ends the recursion at "/",
    // whose parent is itself. For "/a/b", "/a" is made before "/a/b".
    if (folder.has_parent_path() && folder.parent_path() != folder)
        makePrivateFolder(folder.parent_path());
    // EEXIST is tolerated because another process may create the folder between the is_directory
    // test and mkdir.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        cannotWrite(folder);
}

// Any Exception from the write becomes the store's own message, so callers see one kind of error
// for every unwritable file.
void writeStoreFile(const fs::path &path, std::string_view bytes) {
    try {
        writeFileAtomic(path, bytes, 0600);
    } catch (const Exception &) {
        cannotWrite(path);
    }
}

// A missing, non-regular or unreadable file all give nullopt, which callers treat as "no such
// entry" rather than an error.
std::optional<std::string> readWhole(const fs::path &path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    try {
        return readFile(path);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

std::string encryptKey(EVP_PKEY *key, const std::string &storeKey) {
    ossl::BioPtr bio(BIO_new(BIO_s_mem()));
    // The random store key is turned into text with toHex and used as the PKCS#8 password, so
    // every key of the scope is protected by that one store key.
    const std::string pass = toHex(storeKey);
    if (!bio || i2d_PKCS8PrivateKey_bio(bio.get(), key, EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                        const_cast<char *>(pass.c_str())) != 1)
        return {};
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return len > 0 ? std::string(data, static_cast<std::size_t>(len)) : std::string();
}

ossl::EvpPkeyPtr decryptKey(const std::string &bytes, const std::string &storeKey) {
    ossl::BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    const std::string pass = toHex(storeKey);
    ossl::EvpPkeyPtr key(
        bio ? d2i_PKCS8PrivateKey_bio(bio.get(), nullptr, nullptr, const_cast<char *>(pass.c_str()))
            : nullptr);
    // A wrong store key or corrupt bytes give a null key; the queued OpenSSL errors are cleared so
    // they do not leak into later calls.
    clearOpenSslErrors();
    return key;
}

} // namespace

fs::path CertStore::scopeRoot(StoreScope scope) {
    {
        // The override is read under the mutex because overrideRoot may change it from another
        // thread. For example, after overrideRoot("/tmp/t") the user scope is "/tmp/t/user".
        std::lock_guard lock(overrideMutex());
        if (!overriddenRoot().empty())
            return overriddenRoot() / (scope == StoreScope::localMachine ? "machine" : "user");
    }
    if (scope == StoreScope::localMachine)
        return "/etc/orvo-nfe/certstore";
    fs::path data;
    // XDG_DATA_HOME counts only when absolute; otherwise "<home>/.local/share" is used.
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        data = xdg;
    else
        data = homeFolder() / ".local" / "share";
    return data / "orvo-nfe" / "certstore";
}

void CertStore::overrideRoot(const fs::path &root) {
    std::lock_guard lock(overrideMutex());
    overriddenRoot() = root;
}

bool CertStore::validStoreName(std::string_view name) {
    // A leading "." rejects "." and "..", and also any name that could collide with the root's
    // ".storekey".
    if (name.empty() || name.size() > 100 || name.front() == '.')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::optional<CertStore> CertStore::open(StoreScope scope, std::string_view name) {
    if (!validStoreName(name))
        return std::nullopt;
    fs::path root = scopeRoot(scope);
    fs::path folder = root / std::string(name);
    std::error_code ec;
    // A store folder that does not exist yet is accepted; an existing one must be a directory this
    // process can list and enter.
    if (fs::exists(folder, ec)) {
        if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), R_OK | X_OK) != 0)
            return std::nullopt;
    }
    return CertStore(std::move(root), std::move(folder));
}

std::vector<Certificate> CertStore::certificates() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".cer")
            files.push_back(it->path());
    // Sorting the paths orders the result by thumbprint, since every file is named
    // "<thumbprint>.cer". Unreadable or non-certificate files are skipped silently.
    std::sort(files.begin(), files.end());
    std::vector<Certificate> result;
    for (const auto &f : files)
        if (auto der = readWhole(f))
            if (auto cert = Certificate::fromDer(*der))
                result.push_back(std::move(*cert));
    return result;
}

std::optional<Certificate> CertStore::findBySerialNumber(std::string_view serial) const {
    for (auto &cert : certificates()) {
        if (cert.serialNumber() != serial)
            continue;
        const fs::path keyFile = folder_ / (cert.thumbprint() + ".key");
        // The key is attached only when the .key file, a valid store key and decryption all
        // succeed. attachPrivateKey also refuses a key that does not match, so the certificate may
        // come back without one.
        if (auto bytes = readWhole(keyFile))
            if (auto storeKey = readStoreKey())
                if (auto key = decryptKey(*bytes, *storeKey))
                    cert.attachPrivateKey(key.get());
        return std::move(cert);
    }
    return std::nullopt;
}

std::optional<std::string> CertStore::readStoreKey() const {
    auto key = readWhole(root_ / kStoreKeyFile);
    // A key file of any size other than 32 bytes counts as absent.
    if (!key || key->size() != kStoreKeySize)
        return std::nullopt;
    return key;
}

std::string CertStore::storeKeyForWriting() const {
    if (auto key = readStoreKey())
        return *key;
    makePrivateFolder(root_);
    std::string key(kStoreKeySize, '\0');
    if (RAND_priv_bytes(reinterpret_cast<unsigned char *>(key.data()),
                        static_cast<int>(key.size())) != 1)
        cannotWrite(root_ / kStoreKeyFile);
    // Written under a private name, then linked into place: link() never
    // replaces, so two processes creating the key at once agree on one.
    const fs::path target = root_ / kStoreKeyFile;
    // The temporary name carries the process id so concurrent writers do not share it. O_TRUNC
    // clears a file left by an earlier process with the same id.
    const fs::path temp = root_ / (std::string(kStoreKeyFile) + "." + std::to_string(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        cannotWrite(target);
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // EEXIST means another process linked its key first; that counts as success, and the reread
    // below then returns the winner's key instead of the one just generated.
    const bool linked = written && (::link(temp.c_str(), target.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    if (!linked)
        cannotWrite(target);
    if (auto stored = readStoreKey())
        return *stored;
    cannotWrite(target);
}

void CertStore::add(const Certificate &cert) {
    // The store folder is created before the store key because makePrivateFolder on folder_ also
    // creates root_ as its parent.
    if (cert.empty())
        throw EOrvoException("Certificado vazio não pode ser gravado no repositório");
    makePrivateFolder(folder_);
    const std::string thumb = cert.thumbprint();
    const fs::path keyFile = folder_ / (thumb + ".key");
    // The key file is written before the .cer file, and certificates() lists only .cer files, so a
    // new entry becomes visible only once its key is in place.
    if (cert.hasPrivateKey()) {
        const std::string encrypted = encryptKey(cert.privateKey(), storeKeyForWriting());
        if (encrypted.empty())
            cannotWrite(keyFile);
        writeStoreFile(keyFile, encrypted);
    } else {
        std::error_code ec;
        // An entry added without a key drops any key stored earlier under the same thumbprint.
        fs::remove(keyFile, ec);
    }
    writeStoreFile(folder_ / (thumb + ".cer"), cert.der());
}

Certificate CertStore::importPfx(std::string_view data, std::string_view password) {
    Pkcs12Contents contents = readPkcs12(data, password);
    switch (contents.status) {
    case Pkcs12Status::ok:
        break;
    case Pkcs12Status::notPkcs12:
        throw EOrvoException("Os dados informados não são um arquivo PFX (PKCS#12) válido");
    case Pkcs12Status::wrongPassword:
        throw EOrvoException("Senha do arquivo PFX está errada");
    case Pkcs12Status::unreadable:
        throw EOrvoException("Não foi possível ler o arquivo PFX: " + contents.errorText);
    }
    // Only the certificate matching the PFX's private key is stored; other certificates in the
    // container are ignored.
    const Certificate *withKey = contents.withPrivateKey();
    if (withKey == nullptr)
        throw EOrvoException("O arquivo PFX não contém Certificado com Chave Privada");
    add(*withKey);
    return *withKey;
}

bool CertStore::remove(std::string_view thumbprint) {
    // Upper-casing matches the upper-case hexadecimal thumbprint used to name the files. Names
    // rejected by isSafeFileName return false before any file is touched.
    const std::string thumb = upperAscii(thumbprint);
    if (!isSafeFileName(thumb))
        return false;
    std::error_code ec;
    // The result reports only whether the .cer existed; a stray .key is removed either way.
    const bool removed = fs::remove(folder_ / (thumb + ".cer"), ec);
    fs::remove(folder_ / (thumb + ".key"), ec);
    return removed;
}

} // namespace orvo::certstore
