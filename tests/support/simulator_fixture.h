#pragma once
// The authority simulator (tests/simulator/simulador.py) for one test or a
// whole test suite: the state tax authority on 127.0.0.1, speaking HTTPS with
// a client certificate of the test CA and SOAP 1.2, one endpoint per entry of
// the web-service address table.
//
// Starting it
//   orvo::testing::AuthoritySimulator sim;            // fresh state folder
//   // or AuthoritySimulator sim({.checks = false}); for benchmarks
// The constructor generates (once per process) the test PKI of
// test_certificates.h, starts the simulator with the server certificate
// "localhost" and the test root CA, waits for "READY <port>" and throws when it
// does not come within 20 s. The destructor stops the process by its id and
// removes the state folder it created. The process also ends on its own after
// `lifetimeSeconds`, should the test die first.
//
// Pointing the program at it
//   cfg.Arquivos.IniServicos = sim.tablePath().string();
//   ssl.ArquivoCA = testRootCa().certPem.string();   // trust the simulator
//   certificate: testTaxpayerCertificate() (CNPJ 11222333000181)
// tablePath() is data/OrvoNFeServicos.ini with every service address replaced
// by https://127.0.0.1:<port>/<section>/<key>; "Usar", the companion sections
// and the NFC-e page keys are kept, so routing works as in production. Use
// homologation (tpAmb 2): the simulator never serves production and answers
// 252. url("NFe_SVRS_H", "NfeStatusServico_4.00") gives one endpoint.
//
// What it checks and answers (cStat)
//   every message against its schema in ./schemas (215; 225 for a batch),
//   each signature with xmlsec1 (297), the client certificate's CNPJ root
//   against the issuer's (213), tpAmb 2 (252). Invoices: key check digit 253,
//   key against the fields 502, issuer's state not served by that endpoint
//   226, NFC-e QR code v2 hash against the seeded CSC 464, key already
//   authorised 204, same issuer/model/series/number under another key 539,
//   voided number 206; else 100 with nProt (15 digits) and digVal = the
//   received DigestValue. indSinc 1 answers 104 with protNFe; indSinc 0
//   answers 103 with nRec, then the receipt query answers 105 for
//   setReceiptPolls(n) polls (default 1) and 104 with the protocols; 106 for an
//   unknown receipt. Status 107. Query by key 100/150 (+ every procEventoNFe),
//   101 after a cancellation, 217 unknown. Events 128 with 135 (linked) or 136
//   (key unknown), 573 repeated key/type/sequence, cancellation only of an
//   authorised key with its nProt (217/222/218), manifestations only at the
//   NFe_AN endpoint (250 elsewhere). Voiding 102, overlapping range 563.
//   Registry 111/112 from seedRegistry, 259 otherwise. Distribution 137/138.
//   CSC administration 150 to 152, 149/154 on failure.
//
// Seeding and faults (each a command on the control path, client certificate
// required; they throw on a refused command)
//   sim.seedCsc("11222333", 1, "CSC-DE-TESTE");   // before an NFC-e send
//   sim.seedInvoice(key, 100, "143260000000001", digest);  // an authorised invoice
//   sim.seedRegistry(R"({"UF":"SP","CNPJ":"11222333000181","xNome":"X","IE":"1"})");
//   sim.setReceiptPolls(2); sim.startNsu(2147483650LL);
//   sim.fault("NfeAutorizacao", "http500");                 // next request only
//   sim.fault("NfeAutorizacao", "cstat", 1, "after", R"("cStat":539,"target":"protocol")");
//   sim.clearFaults(); sim.state();  // the state as JSON
// Fault kinds (see tests/simulator/faults.py): delay ("seconds"), drop, reset,
// http500, empty, not-xml, truncated, cstat ("cStat", "xMotivo", "target"),
// async, no-sync (776 to a synchronous send), special-text, wrong-digval,
// foreign-key, no-root-cmsg,
// trailing-blank, dotdot-id, event-id ("text"); "when" is "before" or "after"
// the state change.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace orvo::testing {

struct SimulatorOptions {
    bool checks = true;             // false: no xmllint/xmlsec1 (benchmarks)
    std::string scenarioFile;       // JSON {"seed": [...], "faults": [...]}, applied at start
    std::filesystem::path stateDir; // empty: a fresh folder, removed at the end
    int lifetimeSeconds = 900;
};

class AuthoritySimulator {
public:
    explicit AuthoritySimulator(SimulatorOptions options = {});
    ~AuthoritySimulator();
    AuthoritySimulator(const AuthoritySimulator &) = delete;
    AuthoritySimulator &operator=(const AuthoritySimulator &) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path &stateDir() const { return stateDir_; }
    // The override address table for Arquivos.IniServicos.
    std::filesystem::path tablePath() const;
    // "https://127.0.0.1:<port>/<section>/<key>"
    std::string url(const std::string &section, const std::string &key) const;

    // Stops the process and starts it again on the same state folder (the
    // port, and so the table, may change).
    void restart();

    // ---- commands (JSON in, JSON out)
    std::string state() const;
    void seedInvoice(const std::string &chNFe, int cStat = 100, const std::string &nProt = "",
                     const std::string &digVal = "", const std::string &destCnpj = "") const;
    void seedCsc(const std::string &raizCnpj, int idCsc, const std::string &codigoCsc) const;
    void seedRegistry(const std::string &jsonObject) const;
    void setReceiptPolls(int polls) const;
    void startNsu(long long lastNsu) const;
    // `extraJson`: further members without braces, e.g. "\"seconds\":12".
    void fault(const std::string &service, const std::string &kind, int count = 1,
               const std::string &when = "before", const std::string &extraJson = "") const;
    void clearFaults() const;
    // POST /_sim/<command> with a JSON body; the answer body. Throws on an
    // answer other than 200.
    std::string command(const std::string &name, const std::string &json) const;

private:
    void start();
    void stop();
    std::string exchange(const std::string &method, const std::string &path,
                         const std::string &body) const;

    SimulatorOptions options_;
    std::filesystem::path stateDir_;
    bool ownsStateDir_ = false;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace orvo::testing
