#pragma once
// Trust for the servers' certificates: the system store plus extra sources,
// folders of certificate files (PEM or DER, any name) and a CA file.
//
// A folder that carries an index (built once when it is installed, see
// buildTrustIndex) is looked up on demand: OpenSSL opens only the files named
// after the subject hash of the issuer a chain asks for. A folder without a
// current index is decoded whole. The system store is looked up the same way
// through its own hashed folder when the system has one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct x509_st;
struct x509_store_st;

namespace orvo::http {

// The index of a trust folder: a folder of that name inside it holding each
// certificate once, in PEM, under the name OpenSSL's folder lookup expects
// (subject hash "." sequence number), and the list of the files it was made
// from (size, modification time, name).
inline constexpr std::string_view kTrustIndexFolder = ".indice";

struct TrustIndexResult {
    bool ok = false;
    std::size_t certificates = 0; // distinct certificates indexed
    std::string error;            // why the index could not be written
};

// Writes the index of a folder, replacing an older one; nothing is written
// when the index is current already.
TrustIndexResult buildTrustIndex(const std::string &folder);

// The index folder of a trust folder when it was made from the files the
// folder holds now; empty when there is none or it is out of date.
std::string currentTrustIndex(const std::string &folder);

// A new reference to the store holding the trust of these sources, shared
// by every handshake of the process; null when none can be built. The caller
// releases it (X509_STORE_free). A store is made again when a source changes
// on disk.
x509_store_st *acquireTrustStore(const std::vector<std::string> &folders,
                                 const std::string &caFile);

// How the trust of a folder is loaded: through its index when current (as
// the engine does), or every file decoded.
enum class TrustLoading { onDemand, whole };

// The results of checking certificates as a TLS server's (X509_V_OK or the
// X509_V_ERR_ code of each, in order) against the system store and the given
// sources loaded as asked, with the engine's verification flags. The
// certificates are checked one after the other against one store, as the
// handshakes of a process are.
std::vector<int> checkAgainstTrust(const std::vector<x509_st *> &certificates,
                                   const std::vector<std::string> &folders,
                                   const std::string &caFile, TrustLoading loading);

// Folders of extra trust the program uses: "certs" beside the executable,
// when it exists. Never a folder relative to the working directory.
std::vector<std::string> defaultTrustFolders();

// Number of certificates read from a trust folder or file, every file
// decoded; used by diagnostics and tests.
std::size_t trustCertificateCount(const std::string &path);

} // namespace orvo::http
