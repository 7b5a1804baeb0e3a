// The program as a host system runs it, one process per invoice, next to its
// floors measured in the same rounds (medians over the rounds):
//   emissao   a whole `orvo-nfe -opENVIAR -ini<pedido>` process, started and
//             waited for: the request INI of a one-item NF-e read, the
//             certificate found in the user's store, the XML signed and
//             validated, sent synchronously to the authority simulator (its
//             own checks off) over a fresh TLS connection, the answer read and
//             the results filed;
//   inicio    the same program started with an argument that ends it at once
//             (`--importar-pfx` without a file): the process and its
//             libraries loaded;
//   post      one bare HTTPS POST of the envelope the program sent, to the
//             same endpoint, from this process on a fresh libcurl handle: a
//             fresh TLS handshake with the same client certificate, the
//             server checked against the test CA alone.
// Target: emissao <= inicio + 2 x post ("razao" = emissao / (inicio + 2 post)
// within 1).
//
// BM_PrimeiroHandshake: the platform's HTTP engine in a process of its own
// (this program started again), with the program's trust (the system store,
// certs/ beside the program through its index, the test CA as the CA file):
// the first request of the first engine against the first request of a second
// engine made after it, each on a new TLS connection. Target: the first costs
// at most 10 ms more than the second ("a_mais_ms").

#include "platform/http/http_exchange.h"
#include "platform/util/files.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

constexpr int kRodadas = 15;
constexpr const char *kSerie = "009F2B3C4D5E6F7081";
constexpr const char *kServicoStatus = "NfeStatusServico_4.00";
constexpr const char *kServicoAutorizacao = "NfeAutorizacao_4.00";
constexpr const char *kSecaoRs = "NFe_RS_H";
constexpr const char *kModoHandshake = "--um-handshake";

double Ms(Relogio::time_point de, Relogio::time_point ate) {
    return std::chrono::duration<double, std::milli>(ate - de).count();
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : (n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

std::string Ler(const fs::path &arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Gravar(const fs::path &arquivo, const std::string &texto) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
}

struct Processo {
    int codigo = -1;   // exit code; -1 when it did not end normally
    double ms = 0;     // wall time from start to exit
    std::string saida; // standard output and error
};

// Runs a program with an argument vector and the environment given on top of
// this one's; standard input from `entrada`.
Processo Rodar(const std::vector<std::string> &argumentos, const std::vector<std::string> &ambiente,
               const fs::path &registro, const std::string &entrada = {}) {
    std::vector<char *> argv;
    for (const auto &a : argumentos)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variaveis = ambiente;
    for (char **e = environ; *e; ++e) {
        const std::string var = *e;
        const std::string nome = var.substr(0, var.find('='));
        const bool sobreposta = std::any_of(ambiente.begin(), ambiente.end(), [&](const auto &a) {
            return a.compare(0, nome.size() + 1, nome + "=") == 0;
        });
        if (!sobreposta)
            variaveis.push_back(var);
    }
    std::vector<char *> envp;
    for (auto &v : variaveis)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int tubo[2] = {-1, -1};
    if (::pipe(tubo) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&acoes, tubo[1]);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, registro.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const auto inicio = Relogio::now();
    const int erro = ::posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    ::close(tubo[0]);
    if (erro != 0) {
        ::close(tubo[1]);
        throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(erro));
    }
    if (!entrada.empty())
        (void)!::write(tubo[1], entrada.data(), entrada.size());
    ::close(tubo[1]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    const auto fim = Relogio::now();
    Processo p;
    p.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    p.ms = Ms(inicio, fim);
    p.saida = Ler(registro);
    return p;
}

struct RespostaCurl {
    double ms = 0;
    long status = 0;
};

std::size_t Descartar(char *, std::size_t tamanho, std::size_t n, void *) {
    return tamanho * n;
}

// One POST on a fresh libcurl handle: its own TLS handshake.
RespostaCurl PostarDireto(const std::string &url, const std::string &envelope,
                          const std::string &acao) {
    const auto &cert = orvo::testing::testTaxpayerCertificate();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    const std::string tipo =
        "Content-Type: application/soap+xml; charset=utf-8; action=\"" + acao + "\"";
    curl_slist *lista = curl_slist_append(nullptr, tipo.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(curl.get(), CURLOPT_SSLCERT, cert.certPem.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_SSLKEY, cert.keyPem.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, orvo::testing::testRootCa().certPem.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Descartar);
    const auto inicio = Relogio::now();
    const CURLcode rc = curl_easy_perform(curl.get());
    const auto fim = Relogio::now();
    curl_slist_free_all(lista);
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("POST direto: ") + curl_easy_strerror(rc));
    RespostaCurl r;
    r.ms = Ms(inicio, fim);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &r.status);
    return r;
}

// The status request of RS in homologation, as a SOAP 1.2 envelope.
std::string EnvelopeStatus() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\"><tpAmb>2</tpAmb><cUF>43</cUF><xServ>STATUS</xServ></consStatServ>"
           "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// An install folder of the bench's own: the program (a hard link, so that it
// takes this folder for its own), the schemas and the indexed CA
// certificates of the build, and a DANFE viewer that does nothing; a data
// folder with the taxpayer certificate in the user's store and the settings
// that point the program at the simulator.
class Instalacao {
public:
    Instalacao() : sim_(SemVerificacoes()) {
        raiz_ = fs::temp_directory_path() / ("orvo-bench-processo-" + std::to_string(::getpid()));
        fs::remove_all(raiz_);
        for (const fs::path &p : {instalacao(), dados(), raiz_ / "xdg", raiz_ / "pedidos"})
            fs::create_directories(p);
        const fs::path bin = orvo::programFolder();
        std::error_code erro;
        fs::create_hard_link(bin / "orvo-nfe", programa(), erro);
        if (erro)
            fs::copy_file(bin / "orvo-nfe", programa());
        for (const char *pasta : {"Schemas", "certs"})
            if (fs::exists(bin / pasta))
                fs::create_directory_symlink(bin / pasta, instalacao() / pasta);
        Gravar(instalacao() / "orvo-danfe", "#!/bin/sh\nexit 0\n");
        fs::permissions(instalacao() / "orvo-danfe", fs::perms::owner_all);

        const auto &cert = orvo::testing::testTaxpayerCertificate();
        const Processo importado =
            Rodar({programa().string(), "--importar-pfx", cert.pfx.string()}, ambiente(),
                  raiz_ / "importacao.txt", cert.password + "\n");
        if (importado.codigo != 0)
            throw std::runtime_error("importação do certificado: " + importado.saida);
        Gravar(dados() / "orvo-nfe.ini",
               std::string("[Certificado]\nNumSerie=") + kSerie +
                   "\n\n[WebServices]\nIniServicos=" + sim_.tablePath().string() +
                   "\nArquivoCA=" + orvo::testing::testRootCa().certPem.string() + "\n");
        Gravar(dados() / "config.ini", "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
        pedido_ = Ler(fs::path(ORVO_SOURCE_DIR) / "tests/fixtures/engine/nfe_rs.ini");
        if (pedido_.find("nNF=101") == std::string::npos)
            throw std::runtime_error("pedido de exemplo sem nNF=101");
    }
    ~Instalacao() {
        std::error_code erro;
        fs::remove_all(raiz_, erro);
    }

    fs::path instalacao() const { return raiz_ / "instalacao"; }
    fs::path dados() const { return raiz_ / "dados"; }
    fs::path programa() const { return instalacao() / "orvo-nfe"; }
    std::vector<std::string> ambiente() const {
        return {"QT_QPA_PLATFORM=offscreen", "ORVO_NFE_DIR=" + dados().string(),
                "XDG_DATA_HOME=" + (raiz_ / "xdg").string()};
    }
    orvo::testing::AuthoritySimulator &Simulador() { return sim_; }

    // One issue: a request of its own number.
    Processo Emitir() {
        std::string texto = pedido_;
        texto.replace(texto.find("nNF=101"), 7, "nNF=" + std::to_string(++numero_));
        const fs::path arquivo = raiz_ / "pedidos" / ("nota" + std::to_string(numero_) + ".ini");
        Gravar(arquivo, texto);
        return Rodar({programa().string(), "-opENVIAR", "-ini" + arquivo.string()}, ambiente(),
                     raiz_ / "emissao.txt");
    }
    Processo Iniciar() {
        return Rodar({programa().string(), "--importar-pfx"}, ambiente(), raiz_ / "inicio.txt");
    }

    // The batch the program sent last, as it filed it, in its SOAP envelope.
    std::string UltimoEnvelope() const {
        fs::path achado;
        for (const auto &e : fs::recursive_directory_iterator(dados()))
            if (e.is_regular_file() && e.path().filename().string().ends_with("-env-lot.xml") &&
                (achado.empty() || fs::last_write_time(e.path()) > fs::last_write_time(achado)))
                achado = e.path();
        if (achado.empty())
            throw std::runtime_error("o programa não deixou o lote enviado (-env-lot.xml)");
        std::string lote = Ler(achado);
        if (lote.starts_with("<?xml"))
            lote.erase(0, lote.find("?>") + 2);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
               "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
               "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">" +
               lote + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    }

private:
    static orvo::testing::SimulatorOptions SemVerificacoes() {
        orvo::testing::SimulatorOptions opcoes;
        opcoes.checks = false;
        return opcoes;
    }

    orvo::testing::AuthoritySimulator sim_;
    fs::path raiz_;
    std::string pedido_;
    int numero_ = 1000;
};

Instalacao &UmaInstalacao() {
    static Instalacao instalacao;
    return instalacao;
}

void BM_ProcessoEmissao(benchmark::State &state) {
    Instalacao &inst = UmaInstalacao();
    const std::string url = inst.Simulador().url(kSecaoRs, kServicoAutorizacao);
    const std::string acao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/"
                             "nfeAutorizacaoLote";
    // Once outside the measure: the files the system caches read once.
    if (const Processo p = inst.Emitir(); p.codigo != 0) {
        state.SkipWithError(
            ("a emissão de aquecimento terminou com " + std::to_string(p.codigo) + ": " + p.saida)
                .c_str());
        return;
    }
    const std::string envelope = inst.UltimoEnvelope();
    std::vector<double> emissoes, inicios, posts;
    for (auto _ : state) {
        for (int rodada = 0; rodada < kRodadas; ++rodada) {
            const Processo emissao = inst.Emitir();
            if (emissao.codigo != 0) {
                state.SkipWithError(("a emissão terminou com " + std::to_string(emissao.codigo) +
                                     ": " + emissao.saida)
                                        .c_str());
                return;
            }
            const Processo inicio = inst.Iniciar();
            if (inicio.codigo != 2) {
                state.SkipWithError(("o programa sem arquivo terminou com " +
                                     std::to_string(inicio.codigo) + ": " + inicio.saida)
                                        .c_str());
                return;
            }
            const RespostaCurl post = PostarDireto(url, envelope, acao);
            if (post.status != 200) {
                state.SkipWithError("o POST direto não teve resposta 200");
                return;
            }
            emissoes.push_back(emissao.ms);
            inicios.push_back(inicio.ms);
            posts.push_back(post.ms);
        }
        state.SetIterationTime(Mediana(emissoes) / 1000.0);
    }
    const double emissao = Mediana(emissoes);
    const double inicio = Mediana(inicios);
    const double post = Mediana(posts);
    const double razao = emissao / (inicio + 2 * post);
    state.counters["emissao_ms"] = emissao;
    state.counters["inicio_ms"] = inicio;
    state.counters["post_ms"] = post;
    state.counters["razao"] = razao;
    if (razao > 1.0)
        state.SkipWithError(
            ("one issue takes more than start-up + 2 bare POSTs: " + std::to_string(emissao) +
             " ms against " + std::to_string(inicio) + " + 2 x " + std::to_string(post) + " ms")
                .c_str());
}

// ---- one process: the first request of a fresh engine, then a second engine

struct DoisHandshakes {
    double primeiro = 0;
    double segundo = 0;
};

// argv: kModoHandshake url certificado.pem chave.pem ca.pem
int UmHandshake(int argc, char **argv) {
    if (argc != 6)
        return 2;
    orvo::http::HttpRequest pedido;
    pedido.method = "POST";
    pedido.url = argv[2];
    pedido.headerLines = {"Content-Type: application/soap+xml; charset=utf-8"};
    pedido.body = EnvelopeStatus();
    pedido.clientCertificate.certificatePem = Ler(argv[3]);
    pedido.clientCertificate.privateKeyPem = Ler(argv[4]);
    pedido.caFile = argv[5];
    pedido.trustFolders = orvo::http::defaultTrustFolders();
    double ms[2] = {0, 0};
    for (double &medida : ms) {
        orvo::http::HttpExchange motor;
        const auto inicio = Relogio::now();
        const orvo::http::HttpResponse resposta = motor.perform(pedido);
        medida = Ms(inicio, Relogio::now());
        if (!resposta.ok() || resposta.status != 200) {
            std::cerr << resposta.errorCode << " " << resposta.errorDetail << std::endl;
            return 1;
        }
    }
    std::cout << ms[0] << " " << ms[1] << std::endl;
    return 0;
}

void BM_PrimeiroHandshake(benchmark::State &state) {
    Instalacao &inst = UmaInstalacao();
    const std::string url = inst.Simulador().url(kSecaoRs, kServicoStatus);
    const auto &cert = orvo::testing::testTaxpayerCertificate();
    const fs::path registro = inst.dados().parent_path() / "handshake.txt";
    const fs::path bancada = fs::read_symlink("/proc/self/exe");
    std::vector<double> primeiros, segundos, diferencas;
    for (auto _ : state) {
        for (int rodada = 0; rodada < kRodadas; ++rodada) {
            const Processo p =
                Rodar({bancada.string(), kModoHandshake, url, cert.certPem.string(),
                       cert.keyPem.string(), orvo::testing::testRootCa().certPem.string()},
                      {}, registro);
            DoisHandshakes h;
            std::istringstream in(p.saida);
            if (p.codigo != 0 || !(in >> h.primeiro >> h.segundo)) {
                state.SkipWithError(("o processo do handshake falhou: " + p.saida).c_str());
                return;
            }
            primeiros.push_back(h.primeiro);
            segundos.push_back(h.segundo);
            diferencas.push_back(h.primeiro - h.segundo);
        }
        state.SetIterationTime(Mediana(primeiros) / 1000.0);
    }
    const double aMais = Mediana(diferencas);
    state.counters["primeiro_ms"] = Mediana(primeiros);
    state.counters["segundo_ms"] = Mediana(segundos);
    state.counters["a_mais_ms"] = aMais;
    if (aMais > 10.0)
        state.SkipWithError(("the first handshake of a fresh engine costs " +
                             std::to_string(aMais) + " ms more than a warm one")
                                .c_str());
}

} // namespace

BENCHMARK(BM_ProcessoEmissao)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrimeiroHandshake)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], kModoHandshake) == 0)
        return UmHandshake(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
