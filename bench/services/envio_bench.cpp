// Issuing an NF-e of 1 and of 100 items synchronously against the authority
// simulator (its checks off) next to the floor measured in the same run:
//   issue  = the component's Enviar: sign, validate, build the batch, post
//            it over TLS with the client certificate, read the answer,
//            attach the protocol and store the nfeProc;
//   floor  = signing and schema validation of the same XML alone, plus one
//            bare HTTPS POST of the same envelope to the same endpoint with
//            a fresh libcurl handle and the same client certificate (one
//            TLS handshake, the server checked against the system's CA
//            bundle and the test CA, as the component checks it).
// Only the processed invoice is stored (SalvarApenasNFeProcessadas), so the
// signed copy is not written on its own.
// Both sides subtract the time the simulator reports for its own work
// ("X-Tempo-Processamento"); the counter "razao" is
// (issue - simulator) / (floor - simulator) and must stay within 1.25.

#include "platform/types/clock.h"
#include "security/signer/schema_validator.h"
#include "security/ssl_facade.h"
#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/notas_limpas.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

double Segundos(Relogio::time_point de, Relogio::time_point ate) {
    return std::chrono::duration<double>(ate - de).count();
}

// "X-Tempo-Processamento: 12.3 ms" among the reply's header lines, in
// seconds; 0 when absent.
template <typename Linhas> double TempoDoSimulador(const Linhas &linhas) {
    const std::string nome = "x-tempo-processamento:";
    for (const std::string &linha : linhas) {
        if (linha.size() <= nome.size())
            continue;
        std::string inicio = linha.substr(0, nome.size());
        for (char &c : inicio)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (inicio == nome)
            return std::strtod(linha.c_str() + nome.size(), nullptr) / 1000.0;
    }
    return 0;
}

struct Postagem {
    double segundos = 0;
    double simulador = 0;
    long status = 0;
};

std::size_t GuardarCabecalho(char *dados, std::size_t tamanho, std::size_t n, void *destino) {
    std::string linha(dados, tamanho * n);
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r'))
        linha.pop_back();
    static_cast<std::vector<std::string> *>(destino)->push_back(linha);
    return tamanho * n;
}

std::size_t Descartar(char *, std::size_t tamanho, std::size_t n, void *) {
    return tamanho * n;
}

// One POST on a fresh handle: its own TLS handshake with the client
// certificate, as the component's engine does.
Postagem PostarDireto(const std::string &url, const std::string &envelope, const std::string &acao,
                      const std::string &autoridades) {
    const auto &cert = orvo::testing::testTaxpayerCertificate();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    std::vector<std::string> cabecalhos;
    const std::string tipo =
        "Content-Type: application/soap+xml; charset=utf-8; action=\"" + acao + "\"";
    curl_slist *lista = curl_slist_append(nullptr, tipo.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(curl.get(), CURLOPT_SSLCERT, cert.certPem.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_SSLKEY, cert.keyPem.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, autoridades.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, GuardarCabecalho);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &cabecalhos);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Descartar);
    const auto inicio = Relogio::now();
    const CURLcode rc = curl_easy_perform(curl.get());
    const auto fim = Relogio::now();
    curl_slist_free_all(lista);
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("POST direto: ") + curl_easy_strerror(rc));
    Postagem p;
    p.segundos = Segundos(inicio, fim);
    p.simulador = TempoDoSimulador(cabecalhos);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &p.status);
    return p;
}

// The simulator answers without running its own schema and signature checks.
orvo::testing::SimulatorOptions SemVerificacoes() {
    orvo::testing::SimulatorOptions opcoes;
    opcoes.checks = false;
    return opcoes;
}

class Bancada {
public:
    Bancada() : sim_(SemVerificacoes()) {
        pasta_ = fs::temp_directory_path() / ("orvo-bench-envio-" + std::to_string(::getpid()));
        fs::create_directories(pasta_);
        auto &cfg = nfe.Configuracoes();
        const auto &cert = orvo::testing::testTaxpayerCertificate();
        cfg.Geral().SetSSLCryptLib(orvo::TSSLCryptLib::cryOpenSSL);
        cfg.Geral().SetSSLXmlSignLib(orvo::TSSLXmlSignLib::xsLibXml2);
        cfg.Geral().SetSSLHttpLib(orvo::TSSLHttpLib::httpOpenSSL);
        cfg.Certificados().SetArquivoPFX(cert.pfx.string());
        cfg.Certificados().SetSenha(cert.password);
        cfg.Arquivos().SetPathSchemas(ORVO_SCHEMAS_DIR);
        cfg.Arquivos().SetIniServicos(sim_.tablePath().string());
        cfg.Arquivos().SetPathSalvar((pasta_ / "salvar").string());
        cfg.Arquivos().PathNFe = (pasta_ / "nfe").string();
        cfg.Arquivos().Salvar = true;
        cfg.Arquivos().SalvarApenasNFeProcessadas = true;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().SetArquivoCA(orvo::testing::testRootCa().certPem.string());
        cfg.WebServices().SetTimeOut(30000);
        cfg.WebServices().Ambiente = orvo::TpcnTipoAmbiente::taHomologacao;
        cfg.Geral().SetModeloDF(orvo::TpcnModeloDF::moNFe);

        ssl_.SetSSLCryptLib(orvo::TSSLCryptLib::cryOpenSSL);
        ssl_.SetSSLXmlSignLib(orvo::TSSLXmlSignLib::xsLibXml2);
        ssl_.SetArquivoPFX(cert.pfx.string());
        ssl_.SetSenha(cert.password);
        ssl_.CarregarCertificado();

        // The system's bundle followed by the test CA.
        autoridades_ = (pasta_ / "autoridades.pem").string();
        std::ofstream saida(autoridades_, std::ios::binary);
        for (const fs::path &origem : {fs::path("/etc/ssl/certs/ca-certificates.crt"),
                                       orvo::testing::testRootCa().certPem}) {
            std::ifstream entrada(origem, std::ios::binary);
            saida << entrada.rdbuf() << "\n";
        }
    }
    ~Bancada() {
        std::error_code ec;
        fs::remove_all(pasta_, ec);
    }

    // A new invoice (a number of its own) with `itens` items; its XML
    // before signing.
    std::string NovaNota(int itens) {
        nfe.NotasFiscais().Clear();
        orvo::NotaFiscal &nota = nfe.NotasFiscais().Add();
        orvo::teste::PreencherNFeLimpa(nota.NFe(), orvo::DefaultClock().Now());
        nota.NFe().Ide.nNF = ++numero_;
        auto &det = nota.NFe().Det;
        const orvo::TDetCollectionItem modelo = det.Items(0);
        while (det.Count() < itens)
            det.Add() = modelo;
        while (det.Count() > itens)
            det.Delete(det.Count() - 1);
        for (int i = 0; i < det.Count(); ++i)
            det.Items(i).Prod.nItem = i + 1;
        return nota.GerarXML();
    }

    orvo::TDFeSSL &Fachada() { return ssl_; }
    const std::string &Autoridades() const { return autoridades_; }
    double TempoDoSimuladorNaUltimaResposta() {
        return TempoDoSimulador(nfe.SSL().Fachada()->SSLHttpClass().HeaderResp.Lines());
    }

    orvo::TOrvoNFe nfe;

private:
    orvo::testing::AuthoritySimulator sim_;
    orvo::TDFeSSL ssl_;
    fs::path pasta_;
    std::string autoridades_;
    int numero_ = 1000;
};

Bancada &UmaBancada() {
    static Bancada bancada;
    return bancada;
}

void BM_EmitirNFeSincrona(benchmark::State &state) {
    const int itens = static_cast<int>(state.range(0));
    Bancada &b = UmaBancada();
    const std::string schema = std::string(ORVO_SCHEMAS_DIR) + "/nfe_v4.00.xsd";
    double emissao = 0, piso = 0;
    std::int64_t lote = 1;
    // Once outside the measure: the schemas compiled, the address table read.
    b.NovaNota(itens);
    if (!b.nfe.Enviar(lote++, false, true)) {
        state.SkipWithError("a NF-e de aquecimento não foi autorizada");
        return;
    }
    for (auto _ : state) {
        const std::string xml = b.NovaNota(itens);

        const auto inicio = Relogio::now();
        const bool autorizada = b.nfe.Enviar(lote++, false, true);
        const auto fim = Relogio::now();
        const double simuladorEmissao = b.TempoDoSimuladorNaUltimaResposta();
        if (!autorizada || b.nfe.NotasFiscais().Items(0).cStat() != 100) {
            state.SkipWithError("a NF-e não foi autorizada");
            break;
        }
        const auto &envio = b.nfe.WebServices().Enviar();

        const auto inicioPiso = Relogio::now();
        const std::string assinada = b.Fachada().Assinar(xml, "NFe", "infNFe");
        std::string mensagem;
        if (!orvo::ValidarXmlComSchema(assinada, schema, mensagem)) {
            state.SkipWithError(mensagem.c_str());
            break;
        }
        const auto fimPiso = Relogio::now();
        const Postagem direta =
            PostarDireto(envio.URL(), envio.EnvelopeSoap(), envio.SoapAction(), b.Autoridades());
        if (direta.status != 200) {
            state.SkipWithError("o POST direto não teve resposta 200");
            break;
        }

        const double umaEmissao = Segundos(inicio, fim) - simuladorEmissao;
        const double umPiso = Segundos(inicioPiso, fimPiso) + direta.segundos - direta.simulador;
        emissao += umaEmissao;
        piso += umPiso;
        state.SetIterationTime(Segundos(inicio, fim));
    }
    if (piso <= 0)
        return;
    const double razao = emissao / piso;
    state.counters["razao"] = razao;
    state.counters["emissao_ms"] =
        benchmark::Counter(emissao * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["piso_ms"] =
        benchmark::Counter(piso * 1000.0, benchmark::Counter::kAvgIterations);
    if (razao > 1.25) {
        const double n = static_cast<double>(state.iterations());
        const std::string erro =
            "issuing takes more than 1.25x its floor: " + std::to_string(emissao * 1000.0 / n) +
            " ms against " + std::to_string(piso * 1000.0 / n) + " ms, ratio " +
            std::to_string(razao);
        state.SkipWithError(erro.c_str());
    }
}

} // namespace

BENCHMARK(BM_EmitirNFeSincrona)
    ->Arg(1)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
