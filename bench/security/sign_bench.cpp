// Signing and schema validation of NF-e documents next to their floors:
//   signing  vs  a bare parse + the inclusive canonical form + its SHA-1 + one
//                RSA-2048 signature with the same key;
//   cached validation  vs  validation with the schema compiled per call  vs
//                a bare parse.

#include "platform/certstore/certificate.h"
#include "platform/certstore/crypto_core.h"
#include "platform/certstore/pkcs12.h"
#include "security/signer/schema_validator.h"
#include "security/ssl_facade.h"

#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The 1-item NF-e of the signer's tests with `items` det groups, on one line
// without indentation, as the NF-e writer puts it out.
std::string Nfe(int items) {
    std::string nfe = ReadFile(kRoot / "tests/fixtures/signer/nfe-1-item.xml");
    const std::string open = "<det nItem=\"1\">";
    const auto start = nfe.find(open);
    const auto end = nfe.find("</det>", start) + 6;
    const std::string det = nfe.substr(start, end - start);
    std::string all;
    for (int i = 1; i <= items; ++i) {
        std::string one = det;
        one.replace(0, open.size(), "<det nItem=\"" + std::to_string(i) + "\">");
        all += one;
    }
    nfe.replace(start, end - start, all);
    // Blank runs between two tags go; blanks inside text stay.
    std::string compact;
    std::string pending;
    bool afterTag = false;
    for (char c : nfe) {
        if (afterTag && (c == ' ' || c == '\n')) {
            pending += c;
            continue;
        }
        if (c != '<')
            compact += pending;
        pending.clear();
        afterTag = c == '>';
        compact += c;
    }
    return compact;
}

// A self-signed RSA-2048 certificate with its key.
const orvo::certstore::Certificate &BenchCertificate() {
    static const orvo::certstore::Certificate cert = [] {
        EVP_PKEY *key = EVP_RSA_gen(2048);
        X509 *x509 = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
        X509_gmtime_adj(X509_getm_notBefore(x509), 0);
        X509_gmtime_adj(X509_getm_notAfter(x509), 365L * 24 * 3600);
        X509_set_pubkey(x509, key);
        X509_NAME *name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC,
            reinterpret_cast<const unsigned char *>("EMPRESA BENCH LTDA:11222333000181"), -1, -1,
            0);
        X509_set_issuer_name(x509, name);
        X509_sign(x509, key, EVP_sha256());
        return orvo::certstore::Certificate(x509, key);
    }();
    return cert;
}

struct Facade {
    orvo::TDFeSSL ssl;
    Facade() {
        ssl.SetSSLCryptLib(orvo::TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(orvo::TSSLXmlSignLib::xsLibXml2);
        ssl.SetDadosPFX(orvo::certstore::writePkcs12(BenchCertificate(), {}, "bench"));
        ssl.SetSenha("bench");
        ssl.CarregarCertificado();
    }
};

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void BM_Sign(benchmark::State &state) {
    Facade facade;
    const std::string nfe = Nfe(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(facade.ssl.Assinar(nfe, "NFe", "infNFe"));
}

void BM_SignFloor(benchmark::State &state) {
    const std::string nfe = Nfe(static_cast<int>(state.range(0)));
    const auto &cert = BenchCertificate();
    for (auto _ : state) {
        xmlDoc *doc = xmlReadMemory(nfe.data(), static_cast<int>(nfe.size()), nullptr, "UTF-8",
                                    kParseOptions);
        xmlChar *canonical = nullptr;
        const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &canonical);
        auto digest = orvo::certstore::digestOf(
            "sha1", std::string_view(reinterpret_cast<const char *>(canonical),
                                     static_cast<std::size_t>(size)));
        benchmark::DoNotOptimize(orvo::certstore::signDigest(cert, "sha1", *digest));
        xmlFree(canonical);
        xmlFreeDoc(doc);
    }
}

std::string SignedNfe(int items) {
    static Facade facade;
    return facade.ssl.Assinar(Nfe(items), "NFe", "infNFe");
}

const std::string kSchema = (kRoot / "schemas/nfe_v4.00.xsd").string();

void BM_ValidateCached(benchmark::State &state) {
    const std::string nfe = SignedNfe(100);
    std::string msg;
    if (!orvo::ValidarXmlComSchema(nfe, kSchema, msg))
        state.SkipWithError(msg.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(orvo::ValidarXmlComSchema(nfe, kSchema, msg));
}

void BM_ValidateCompiledPerCall(benchmark::State &state) {
    const std::string nfe = SignedNfe(100);
    std::string msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(orvo::ValidarXmlComSchemaSemCache(nfe, kSchema, msg));
}

void BM_ValidateFloorParse(benchmark::State &state) {
    const std::string nfe = SignedNfe(100);
    for (auto _ : state) {
        xmlDoc *doc = xmlReadMemory(nfe.data(), static_cast<int>(nfe.size()), nullptr, "UTF-8",
                                    kParseOptions);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}

} // namespace

BENCHMARK(BM_Sign)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignFloor)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateCompiledPerCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateFloorParse)->Unit(benchmark::kMicrosecond);
