// Signing and schema validation of NF-e documents next to their floors:
//   signing  vs  a bare parse + the inclusive canonical form + its SHA-1 + one
//                RSA-2048 signature with the same key;
//   cached validation  vs  validation with the schema compiled per call  vs
//                a bare parse.
// The "Rodadas" benchmarks run an operation and its floor in alternating
// rounds and report the ratio, with the minor page faults and the peak of
// heap memory (libxml2 and C++ allocations) of one call of each; the
// "PorItem" ones the cost per det group at 990 items over that at 41.

#include "common/nfe_amostra.h"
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

#include <libxml/xmlmemory.h>
#include <libxml/xmlschemas.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>

// Heap in use and its peak, counted over libxml2's allocations and the C++
// ones of this program.
std::atomic<long long> gEmUso{0};
// Both counters are atomics, so allocations from any thread update them without a lock.
std::atomic<long long> gPico{0};

// Adds or subtracts the block's usable size, so a free takes back exactly what its allocation
// added; null pointers count nothing. The loop raises gPico only while agora is higher: a failed
// compare_exchange reloads pico, so a larger peak stored meanwhile ends it.
void Contar(void *p, long long sinal) {
    if (p == nullptr)
        return;
    const long long agora = gEmUso += sinal * static_cast<long long>(malloc_usable_size(p));
    long long pico = gPico.load();
    while (agora > pico && !gPico.compare_exchange_weak(pico, agora)) {
    }
}

void *ContarMalloc(std::size_t n) {
    void *p = std::malloc(n);
    Contar(p, 1);
    return p;
}

[[gnu::noinline]] void ContarFree(void *p) {
    Contar(p, -1);
    std::free(p);
}

// The old block is uncounted before realloc, while it can still be queried; on failure p stays
// valid and is counted back.
void *ContarRealloc(void *p, std::size_t n) {
    Contar(p, -1);
    void *q = std::realloc(p, n);
    Contar(q != nullptr ? q : p, 1);
    return q;
}

// Copies the terminator too and allocates through ContarMalloc, so libxml2 freeing the copy
// subtracts what was added.
char *ContarStrdup(const char *s) {
    const std::size_t n = std::strlen(s) + 1;
    auto *p = static_cast<char *>(ContarMalloc(n));
    if (p != nullptr)
        std::memcpy(p, s, n);
    return p;
}

// Runs during static initialization, before main, so libxml2 allocations made by the benchmarks go
// through the counters and each block it frees was counted when allocated.
const bool kContadoresLibxml = [] {
    xmlMemSetup(ContarFree, ContarMalloc, ContarRealloc, ContarStrdup);
    return true;
}();

// A zero-byte request takes one byte so each call returns a distinct pointer; a null from malloc
// throws bad_alloc.
void *operator new(std::size_t n) {
    if (void *p = ContarMalloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
// Both delete forms go through ContarFree, so blocks from the replaced new are uncounted on
// release.
void operator delete(void *p) noexcept {
    ContarFree(p);
}
void operator delete(void *p, std::size_t) noexcept {
    ContarFree(p);
}

namespace {

namespace fs = std::filesystem;
using orvo::bench::kRaiz;
using Relogio = orvo::bench::RelogioDaThread;

std::string Nfe(int items) {
    return orvo::bench::NfeDeItens(items);
}

// A self-signed RSA-2048 certificate with its key.
const orvo::certstore::Certificate &BenchCertificate() {
    // Built once, on first use, and shared by every Facade and by Piso: a fresh RSA-2048 key,
    // serial 1, valid from now for 365 days, issuer set to its own subject and signed with
    // SHA-256.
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

// The certificate goes in as a PKCS#12 blob; the password given to writePkcs12 and to SetSenha is
// the same, and loading comes after both are set.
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

// No network fetches while parsing, and parse errors and warnings are not reported.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void BM_Sign(benchmark::State &state) {
    Facade facade;
    const std::string nfe = Nfe(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(facade.ssl.Assinar(nfe, "NFe", "infNFe"));
}

// The floor of one signature: parse, inclusive C14N 1.0 of the whole document without comments,
// its SHA-1 digest and one signature of that digest with the bench key; the canonical buffer and
// the document are freed through libxml2, so the counters see them.
void Piso(const std::string &nfe) {
    const auto &cert = BenchCertificate();
    xmlDoc *doc =
        xmlReadMemory(nfe.data(), static_cast<int>(nfe.size()), nullptr, "UTF-8", kParseOptions);
    xmlChar *canonical = nullptr;
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &canonical);
    auto digest = orvo::certstore::digestOf(
        "sha1", std::string_view(reinterpret_cast<const char *>(canonical),
                                 static_cast<std::size_t>(size)));
    benchmark::DoNotOptimize(orvo::certstore::signDigest(cert, "sha1", *digest));
    xmlFree(canonical);
    xmlFreeDoc(doc);
}

void BM_SignFloor(benchmark::State &state) {
    const std::string nfe = Nfe(static_cast<int>(state.range(0)));
    for (auto _ : state)
        Piso(nfe);
}

// Each item count is signed once, by one facade shared across calls, and kept; later calls return
// a copy of the stored text.
std::string SignedNfe(int items) {
    static Facade facade;
    static std::map<int, std::string> assinadas;
    if (const auto it = assinadas.find(items); it != assinadas.end())
        return it->second;
    return assinadas[items] = facade.ssl.Assinar(Nfe(items), "NFe", "infNFe");
}

const std::string kSchema = (kRaiz / "schemas/nfe_v4.00.xsd").string();

void BM_ValidateCached(benchmark::State &state) {
    const std::string nfe = SignedNfe(100);
    std::string msg;
    // This call checks the document and skips the benchmark on failure; it runs outside the timed
    // loop, so any one-time work stays unmeasured.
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

// Parse and free only: the least any validation has to pay.
void BM_ValidateFloorParse(benchmark::State &state) {
    const std::string nfe = SignedNfe(100);
    for (auto _ : state) {
        xmlDoc *doc = xmlReadMemory(nfe.data(), static_cast<int>(nfe.size()), nullptr, "UTF-8",
                                    kParseOptions);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}

// Minor page faults of the whole process, not only of this thread.
long FaltasMenores() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_minflt;
}

// After Rodadas, us and faltas are means per call; picoKb is the highest peak seen in any round.
struct Medida {
    double us = 0;
    double faltas = 0;
    double picoKb = 0;
};

// Each step over every round, the steps taking turns within a round.
std::vector<Medida> Rodadas(benchmark::State &state,
                            const std::vector<std::function<void()>> &passos) {
    // With two steps and three iterations the order is A B A B A B, each step timed on its own.
    std::vector<Medida> m(passos.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < passos.size(); ++i) {
            // The peak restarts at the heap in use before the step, so picoKb counts only what the
            // step holds above that base at its highest.
            const long long base = gEmUso.load();
            gPico = base;
            const long faltas = FaltasMenores();
            // Thread CPU time, so time spent by other threads or processes is not counted.
            const auto t0 = Relogio::now();
            passos[i]();
            m[i].us += std::chrono::duration<double, std::micro>(Relogio::now() - t0).count();
            m[i].faltas += static_cast<double>(FaltasMenores() - faltas);
            m[i].picoKb = std::max(m[i].picoKb, static_cast<double>(gPico.load() - base) / 1024.0);
        }
    }
    // Divides by the iterations because each step ran once per iteration.
    const double n = static_cast<double>(state.iterations());
    for (Medida &x : m) {
        x.us /= n;
        x.faltas /= n;
    }
    return m;
}

void BM_AssinarRodadas(benchmark::State &state) {
    Facade facade;
    const std::string nfe = Nfe(static_cast<int>(state.range(0)));
    const auto m =
        Rodadas(state, {[&] { benchmark::DoNotOptimize(facade.ssl.Assinar(nfe, "NFe", "infNFe")); },
                        [&] { Piso(nfe); }});
    state.counters["assinar_us"] = m[0].us;
    state.counters["piso_us"] = m[1].us;
    // razao compares signing with its floor; pico_razao below does the same for heap peaks.
    state.counters["razao"] = m[0].us / m[1].us;
    state.counters["faltas"] = m[0].faltas;
    state.counters["faltas_piso"] = m[1].faltas;
    state.counters["pico_kb"] = m[0].picoKb;
    state.counters["pico_piso_kb"] = m[1].picoKb;
    state.counters["pico_razao"] = m[0].picoKb / m[1].picoKb;
}

// Parse + validation with a schema compiled once, outside the library.
struct SchemaPronto {
    // Owned schema; copying is deleted so two objects never free it twice.
    xmlSchema *schema = nullptr;
    SchemaPronto() {
        xmlSchemaParserCtxt *ctxt = xmlSchemaNewParserCtxt(kSchema.c_str());
        schema = xmlSchemaParse(ctxt);
        xmlSchemaFreeParserCtxt(ctxt);
    }
    ~SchemaPronto() { xmlSchemaFree(schema); }
    SchemaPronto(const SchemaPronto &) = delete;
    SchemaPronto &operator=(const SchemaPronto &) = delete;
    // Parses and validates with a fresh validation context per call; 0 means valid, as libxml2
    // returns it.
    int Validar(const std::string &xml) const {
        xmlDoc *doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                    kParseOptions);
        xmlSchemaValidCtxt *v = xmlSchemaNewValidCtxt(schema);
        const int r = xmlSchemaValidateDoc(v, doc);
        xmlSchemaFreeValidCtxt(v);
        xmlFreeDoc(doc);
        return r;
    }
};

void BM_ValidarRodadas(benchmark::State &state) {
    const std::string nfe = SignedNfe(static_cast<int>(state.range(0)));
    const SchemaPronto pronto;
    std::string msg;
    // Both validators must accept the document before anything is measured; msg carries only the
    // library's message.
    if (!orvo::ValidarXmlComSchema(nfe, kSchema, msg) || pronto.Validar(nfe) != 0)
        state.SkipWithError(msg.c_str());
    const auto m = Rodadas(
        state, {[&] { benchmark::DoNotOptimize(orvo::ValidarXmlComSchema(nfe, kSchema, msg)); },
                [&] { benchmark::DoNotOptimize(pronto.Validar(nfe)); }});
    state.counters["validar_us"] = m[0].us;
    state.counters["piso_us"] = m[1].us;
    state.counters["razao"] = m[0].us / m[1].us;
}

// Cost per item at 990 items over that at 41: signing (0) and validating (1).
void BM_PorItem(benchmark::State &state) {
    // Static, so both arguments share one loaded certificate.
    static Facade facade;
    const std::string nfe41 = Nfe(41);
    const std::string nfe990 = Nfe(990);
    const std::string assinada41 = SignedNfe(41);
    const std::string assinada990 = SignedNfe(990);
    std::string msg;
    std::vector<std::function<void()>> passos;
    // Argument 0 measures signing, 1 validation, each of 41 and 990 items in alternating rounds.
    if (state.range(0) == 0) {
        state.SetLabel("assinar");
        passos = {[&] { benchmark::DoNotOptimize(facade.ssl.Assinar(nfe41, "NFe", "infNFe")); },
                  [&] { benchmark::DoNotOptimize(facade.ssl.Assinar(nfe990, "NFe", "infNFe")); }};
    } else {
        state.SetLabel("validar");
        passos = {
            [&] { benchmark::DoNotOptimize(orvo::ValidarXmlComSchema(assinada41, kSchema, msg)); },
            [&] {
                benchmark::DoNotOptimize(orvo::ValidarXmlComSchema(assinada990, kSchema, msg));
            }};
    }
    const auto m = Rodadas(state, passos);
    state.counters["us_41"] = m[0].us;
    state.counters["us_990"] = m[1].us;
    // With 410 us for 41 items and 19800 us for 990, the cost per item is 20 us against 10 us, so
    // por_item is 2.
    state.counters["por_item"] = (m[1].us / 990.0) / (m[0].us / 41.0);
}

} // namespace

// Each of these runs at 1, 41 and 990 items.
BENCHMARK(BM_AssinarRodadas)->Arg(1)->Arg(41)->Arg(990)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidarRodadas)->Arg(1)->Arg(41)->Arg(990)->Unit(benchmark::kMicrosecond);
// DenseRange(0, 1) registers arguments 0 and 1.
BENCHMARK(BM_PorItem)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sign)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignFloor)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateCompiledPerCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateFloorParse)->Unit(benchmark::kMicrosecond);
