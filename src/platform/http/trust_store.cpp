#include "platform/http/trust_store.h"

#include "platform/util/scope_exit.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace orvo::http {

namespace {

namespace fs = std::filesystem;

struct X509Deleter {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

struct StoreDeleter {
    void operator()(X509_STORE *store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreDeleter>;

struct StoreCtxDeleter {
    void operator()(X509_STORE_CTX *ctx) const { X509_STORE_CTX_free(ctx); }
};
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter>;

struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

constexpr const char *kSourcesFile = "fontes";

std::string readWholeFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every certificate of one file: a PEM bundle or a single DER certificate.
void readCertificates(const std::string &data, std::vector<X509Ptr> &out) {
    if (data.empty())
        return;
    if (data.find("-----BEGIN") != std::string::npos) {
        BioPtr bio(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
        while (X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            out.emplace_back(cert);
        ERR_clear_error();
        return;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    if (X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(data.size())))
        out.emplace_back(cert);
    ERR_clear_error();
}

// The certificate files of a folder in name order (its index, a folder, is
// not among them).
std::vector<fs::path> folderFiles(const std::string &folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every certificate of a trust source: each file of a folder (in name order)
// or one file.
std::vector<X509Ptr> readTrustSource(const std::string &path) {
    std::vector<X509Ptr> certs;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (const auto &file : folderFiles(path))
            readCertificates(readWholeFile(file), certs);
    } else if (fs::is_regular_file(path, ec)) {
        readCertificates(readWholeFile(path), certs);
    }
    return certs;
}

// Size and modification time of a file or folder. A folder's own entry
// changes when a file is added to it, removed or renamed.
struct SourceStamp {
    bool exists = false;
    long long size = 0;
    long long modifiedNs = 0;
    bool operator==(const SourceStamp &) const = default;
};

SourceStamp stampOf(const std::string &path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    return {true, static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// The list of files an index is made from, one line each: size,
// modification time and name. Empty when a name cannot be written on a line.
std::string sourcesList(const std::string &folder) {
    std::string out;
    for (const auto &file : folderFiles(folder)) {
        const std::string name = file.filename().string();
        if (name.find_first_of("\r\n") != std::string::npos)
            return {};
        const SourceStamp stamp = stampOf(file.string());
        out +=
            std::to_string(stamp.size) + " " + std::to_string(stamp.modifiedNs) + " " + name + "\n";
    }
    return out;
}

// The system's trust as libcurl would load it: its CA bundle and its hashed
// certificate folder (empty when the library was built without one).
struct SystemTrust {
    std::string file;
    std::string folder;
};

const SystemTrust &systemTrust() {
    static const SystemTrust trust = [] {
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)initialised;
        SystemTrust t;
        EasyPtr probe(curl_easy_init());
        char *file = nullptr;
        char *folder = nullptr;
        if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &file) == CURLE_OK && file)
            t.file = file;
        std::error_code ec;
        if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &folder) == CURLE_OK &&
            folder && fs::is_directory(folder, ec))
            t.folder = folder;
        return t;
    }();
    return trust;
}

// The whole trust of a request in one store: the system's, the extra folders
// and the CA file. Verification flags as libcurl sets them on its own store.
StorePtr buildTrustStore(const std::vector<std::string> &folders, const std::string &caFile,
                         TrustLoading loading) {
    StorePtr store(X509_STORE_new());
    if (!store)
        return nullptr;
    const bool onDemand = loading == TrustLoading::onDemand;
    const SystemTrust &system = systemTrust();
    // The system's hashed folder holds what its bundle holds: on demand the
    // bundle is not decoded.
    if (!system.file.empty() && !(onDemand && !system.folder.empty()))
        X509_STORE_load_file(store.get(), system.file.c_str());
    if (!system.folder.empty())
        X509_STORE_load_path(store.get(), system.folder.c_str());
    auto addWhole = [&store](const std::string &path) {
        for (const auto &cert : readTrustSource(path))
            X509_STORE_add_cert(store.get(), cert.get()); // duplicates are harmless
    };
    for (const auto &folder : folders) {
        const std::string index = onDemand ? currentTrustIndex(folder) : std::string();
        if (!index.empty())
            X509_STORE_load_path(store.get(), index.c_str());
        else
            addWhole(folder);
    }
    if (!caFile.empty())
        addWhole(caFile);
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    ERR_clear_error();
    return store;
}

// Trust stores shared by every handshake of the process, one per set of
// sources, handed to each TLS context by reference. A store is made again
// when a source changes on disk; a request that names other sources
// (another CA file) gets a store of its own.
class TrustStores {
public:
    X509_STORE *acquire(const std::vector<std::string> &folders, const std::string &caFile) {
        std::vector<SourceStamp> stamps;
        stamps.reserve(folders.size() + 3);
        stamps.push_back(stampOf(systemTrust().file));
        stamps.push_back(stampOf(systemTrust().folder));
        for (const auto &folder : folders)
            stamps.push_back(stampOf(folder));
        stamps.push_back(stampOf(caFile));

        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
            return e.folders == folders && e.caFile == caFile;
        });
        if (it != entries_.end() && it->stamps != stamps) {
            entries_.erase(it);
            it = entries_.end();
        }
        if (it == entries_.end()) {
            StorePtr store = buildTrustStore(folders, caFile, TrustLoading::onDemand);
            if (!store)
                return nullptr;
            if (entries_.size() >= kMaxEntries)
                entries_.erase(entries_.begin());
            entries_.push_back({folders, caFile, std::move(stamps), std::move(store)});
            it = std::prev(entries_.end());
        }
        X509_STORE *store = it->store.get();
        return X509_STORE_up_ref(store) == 1 ? store : nullptr;
    }

private:
    static constexpr std::size_t kMaxEntries = 4;
    struct Entry {
        std::vector<std::string> folders;
        std::string caFile;
        std::vector<SourceStamp> stamps;
        StorePtr store;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

TrustStores &trustStores() {
    static TrustStores stores;
    return stores;
}

// One certificate in PEM, the text the folder lookup reads.
std::string pemOf(X509 *cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    std::string text;
    if (bio && PEM_write_bio_X509(bio.get(), cert) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        text.assign(data, static_cast<std::size_t>(size));
    }
    return text;
}

std::string derOf(X509 *cert) {
    unsigned char *der = nullptr;
    const int size = i2d_X509(cert, &der);
    if (size <= 0)
        return {};
    std::string out(reinterpret_cast<const char *>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return out;
}

bool writeFile(const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// The index files of these certificates into `target`: each distinct
// certificate once, under its subject hash and the next free sequence number.
std::string writeIndexFiles(const fs::path &target, const std::vector<X509Ptr> &certs,
                            std::size_t &written) {
    std::set<std::string> seen;
    std::map<unsigned long, int> sequence;
    for (const auto &cert : certs) {
        if (!seen.insert(derOf(cert.get())).second)
            continue;
        int ok = 0;
        const unsigned long hash =
            X509_NAME_hash_ex(X509_get_subject_name(cert.get()), nullptr, nullptr, &ok);
        if (ok != 1)
            return "hash do titular ilegível";
        char name[32];
        std::snprintf(name, sizeof name, "%08lx.%d", hash, sequence[hash]++);
        if (!writeFile(target / name, pemOf(cert.get())))
            return "falha ao gravar " + (target / name).string();
        ++written;
    }
    return {};
}

} // namespace

TrustIndexResult buildTrustIndex(const std::string &folder) {
    TrustIndexResult result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        result.error = "pasta inexistente: " + folder;
        return result;
    }
    if (!currentTrustIndex(folder).empty()) {
        result.ok = true;
        result.certificates = folderFiles(fs::path(folder) / kTrustIndexFolder).size() - 1;
        return result;
    }
    const std::string sources = sourcesList(folder);
    const std::vector<X509Ptr> certs = readTrustSource(folder);
    if (sources.empty() && !certs.empty()) {
        result.error = "nome de arquivo com quebra de linha em " + folder;
        return result;
    }
    const fs::path index = fs::path(folder) / kTrustIndexFolder;
    const fs::path temp =
        fs::path(folder) / (std::string(kTrustIndexFolder) + ".tmp" + std::to_string(::getpid()));
    fs::remove_all(temp, ec);
    fs::create_directory(temp, ec);
    auto dropTemp = scopeExit([&temp] {
        std::error_code ignored;
        fs::remove_all(temp, ignored);
    });
    if (ec) {
        result.error = "falha ao criar " + temp.string() + ": " + ec.message();
        return result;
    }
    result.error = writeIndexFiles(temp, certs, result.certificates);
    if (!result.error.empty())
        return result;
    // The list of sources goes last: an index cut short is never current.
    if (!writeFile(temp / kSourcesFile, sources)) {
        result.error = "falha ao gravar a lista de arquivos do índice";
        return result;
    }
    fs::remove_all(index, ec);
    fs::rename(temp, index, ec);
    if (ec) {
        result.error = "falha ao instalar " + index.string() + ": " + ec.message();
        return result;
    }
    dropTemp.release();
    result.ok = true;
    return result;
}

std::string currentTrustIndex(const std::string &folder) {
    if (folder.empty())
        return {};
    const fs::path index = fs::path(folder) / kTrustIndexFolder;
    const fs::path list = index / kSourcesFile;
    std::error_code ec;
    if (!fs::is_regular_file(list, ec))
        return {};
    const std::string recorded = readWholeFile(list);
    if (recorded != sourcesList(folder))
        return {};
    return index.string();
}

x509_store_st *acquireTrustStore(const std::vector<std::string> &folders,
                                 const std::string &caFile) {
    return trustStores().acquire(folders, caFile);
}

std::vector<int> checkAgainstTrust(const std::vector<x509_st *> &certificates,
                                   const std::vector<std::string> &folders,
                                   const std::string &caFile, TrustLoading loading) {
    std::vector<int> results;
    StorePtr store = buildTrustStore(folders, caFile, loading);
    for (X509 *certificate : certificates) {
        StoreCtxPtr ctx(X509_STORE_CTX_new());
        if (!store || !ctx ||
            X509_STORE_CTX_init(ctx.get(), store.get(), certificate, nullptr) != 1) {
            results.push_back(X509_V_ERR_UNSPECIFIED);
            continue;
        }
        X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
        X509_verify_cert(ctx.get());
        results.push_back(X509_STORE_CTX_get_error(ctx.get()));
    }
    ERR_clear_error();
    return results;
}

std::vector<std::string> defaultTrustFolders() {
    std::vector<std::string> out;
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = exe.parent_path() / "certs";
        if (fs::is_directory(beside, ec))
            out.push_back(beside.string());
    }
    return out;
}

std::size_t trustCertificateCount(const std::string &path) {
    return readTrustSource(path).size();
}

} // namespace orvo::http
