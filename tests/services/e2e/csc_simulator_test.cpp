// The NFC-e security-code administration against the authority simulator
// over TLS with the client certificate: the query reads the active codes in
// order, a revocation sends the identifier in six digits with the code, a
// refusal raises with the authority's reason, and no code reaches the saved
// request and answer files or the transport's log.

#include "platform/exceptions.h"
#include "security/http/http_win_http.h"
#include "security/ssl_facade.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using Op = TpcnIndOperacao;

// The CNPJ root for every CSC call. The two codes are seeded as ids 1 and 2 and are the texts that
// must never appear in files or logs.
constexpr const char *kRaiz = "11222333";
constexpr const char *kCodigoUm = "CSC-UM-0123456789ABCDEF";
constexpr const char *kCodigoDois = "CSC-DOIS-FEDCBA9876543210";

std::string LerArquivo(const fs::path &caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

class CscNoSimulador : public ::testing::Test {
protected:
    // The simulator starts with codes 1 and 2 active for the root. The NFC-e model and state AM
    // select the CSC service for these calls.
    CscNoSimulador() {
        sim.seedCsc(kRaiz, 1, kCodigoUm);
        sim.seedCsc(kRaiz, 2, kCodigoDois);
        auto &cfg = c.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, sim);
        cfg.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
        cfg.WebServices().SetUF("AM");
        c.nfe.OnGerarLog = [this](const std::string &linha, bool &) { log.push_back(linha); };
    }

    TAdministrarCSCNFCe &Servico() { return c.nfe.WebServices().AdministrarCSCNFCe(); }

    testing::AuthoritySimulator sim;
    teste_servicos::ComponenteDeTeste c;
    std::vector<std::string> log;
};

TEST_F(CscNoSimulador, ConsultaLeOsDoisCodigosNaOrdem) {
    // A query takes id 0 and an empty code.
    ASSERT_TRUE(c.nfe.AdministrarCSC(kRaiz, Op::ioConsultaCSC, 0, ""));
    const TRetAdmCSCNFCe &ret = Servico().retAdmCSCNFCe();
    EXPECT_EQ(ret.cStat, 150);
    EXPECT_EQ(ret.indOP, Op::ioConsultaCSC);
    ASSERT_EQ(ret.dadosCsc.Count(), 2);
    EXPECT_EQ(ret.dadosCsc.Items(0).idCsc, 1);
    EXPECT_EQ(ret.dadosCsc.Items(0).codigoCsc, kCodigoUm);
    EXPECT_EQ(ret.dadosCsc.Items(1).idCsc, 2);
    EXPECT_EQ(ret.dadosCsc.Items(1).codigoCsc, kCodigoDois);
    // A SOAP header with the state and the version even at layout 4.00, and
    // the action of the service whatever the table says.
    const std::string &envelope = Servico().EnvelopeSoap();
    // The header's cUF is the one expected for the AM state configured in the fixture.
    EXPECT_NE(envelope.find("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/"
                            "nfe/wsdl/CscNFCe\"><cUF>13</cUF><versaoDados>1.00</versaoDados>"),
              std::string::npos)
        << envelope;
    EXPECT_EQ(Servico().SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe/admCscNFCe");
    // The query's request carries no dadosCsc block.
    EXPECT_EQ(Servico().DadosMsg().find("dadosCsc"), std::string::npos);
    // After the call the component is back to idle.
    EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
}

TEST_F(CscNoSimulador, RevogacaoEnviaSeisDigitosEOCodigo) {
    ASSERT_TRUE(c.nfe.AdministrarCSC(kRaiz, Op::ioRevogaCSC, 2, kCodigoDois));
    EXPECT_EQ(Servico().retAdmCSCNFCe().cStat, 152);
    // Id 2 is sent zero-padded to six digits, as 000002, followed by its code.
    EXPECT_NE(Servico().DadosMsg().find(std::string("<dadosCsc><idCsc>000002</idCsc><codigoCsc>") +
                                        kCodigoDois + "</codigoCsc></dadosCsc>"),
              std::string::npos);
    ASSERT_TRUE(c.nfe.AdministrarCSC(kRaiz, Op::ioConsultaCSC, 0, ""));
    // After the revocation, a new query lists only id 1.
    ASSERT_EQ(Servico().retAdmCSCNFCe().dadosCsc.Count(), 1);
    EXPECT_EQ(Servico().retAdmCSCNFCe().dadosCsc.Items(0).idCsc, 1);
}

TEST_F(CscNoSimulador, RecusaLevantaComOMotivo) {
    // Two codes are active already: no third one.
    try {
        c.nfe.AdministrarCSC(kRaiz, Op::ioNovoCSC, 0, "");
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        // AdministrarCSC raises with the authority's reason.
        EXPECT_EQ(std::string(e.what()), "Rejeição: Contribuinte já possui dois CSC ativos");
    }
    // retAdmCSCNFCe still holds the refusal status, and the component is idle again even though
    // the call threw.
    EXPECT_EQ(Servico().retAdmCSCNFCe().cStat, 149);
    EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
}

TEST_F(CscNoSimulador, NenhumCodigoNosArquivosNemNoLog) {
    auto &cfg = c.nfe.Configuracoes();
    cfg.Geral().Salvar = true;
    cfg.WebServices().Salvar = true;
    // Selecting WinHttp lets the facade's HTTP class be cast to TDFeHttpWinHttp, so the engine's
    // log file can be set. For any other class dynamic_cast gives null, and the assert below stops
    // the test.
    cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    ASSERT_NE(c.nfe.SSL().Fachada(), nullptr);
    auto *http = dynamic_cast<TDFeHttpWinHttp *>(&c.nfe.SSL().Fachada()->SSLHttpClass());
    ASSERT_NE(http, nullptr);
    const fs::path registro = c.pasta().caminho() / "transporte.log";
    http->Engine().LogFile = registro.string();

    // Files of one second share their names: each call is checked on its own.
    struct Chamada {
        Op operacao;
        int id;
        const char *codigo;
        const char *mascarado; // where "****" must stand
    };
    // Each row gives the operation, its id and code, and the suffix of the saved file that must
    // show the masked code.
    const Chamada chamadas[] = {
        {Op::ioConsultaCSC, 0, "", "-csc.xml"},
        {Op::ioRevogaCSC, 2, kCodigoDois, "-ped-csc.xml"},
        {Op::ioNovoCSC, 0, "", "-csc-soap.xml"},
    };
    // The list starts with both seeded codes. Each call adds the codes from its answer, so later
    // files are also checked against codes first seen in earlier answers.
    std::vector<std::string> codigos = {kCodigoUm, kCodigoDois};
    for (const Chamada &chamada : chamadas) {
        SCOPED_TRACE(OperacaoCSCParaCodigo(chamada.operacao));
        // The save folder is emptied before each call, because files written within the same
        // second would share names.
        fs::remove_all(cfg.Arquivos().PathSalvar());
        ASSERT_TRUE(c.nfe.AdministrarCSC(kRaiz, chamada.operacao, chamada.id, chamada.codigo));
        for (const auto &item : Servico().retAdmCSCNFCe().dadosCsc)
            codigos.push_back(item.codigoCsc);
        std::vector<fs::path> salvos;
        for (const auto &entrada : fs::recursive_directory_iterator(cfg.Arquivos().PathSalvar()))
            if (entrada.is_regular_file())
                salvos.push_back(entrada.path());
        // Request and answer, plain and in the envelope.
        ASSERT_EQ(salvos.size(), 4u);
        bool mascarado = false;
        for (const fs::path &arquivo : salvos) {
            const std::string texto = LerArquivo(arquivo);
            for (const std::string &codigo : codigos)
                EXPECT_EQ(texto.find(codigo), std::string::npos) << arquivo << " tem " << codigo;
            if (arquivo.string().ends_with(chamada.mascarado))
                mascarado =
                    mascarado || texto.find("<codigoCsc>****</codigoCsc>") != std::string::npos;
        }
        // At least one file with the row's suffix must show the code as "****".
        EXPECT_TRUE(mascarado) << chamada.mascarado;
    }
    // The query's two, the revoked one and the new one were all seen.
    ASSERT_EQ(codigos.size(), 6u);
    // The last code, from the new one, must differ from code one.
    EXPECT_NE(codigos.back(), kCodigoUm);

    // The transport log must show both the sent data and the response, with the code masked. No
    // collected code may appear in it or in any component log line.
    const std::string transporte = LerArquivo(registro);
    EXPECT_NE(transporte.find("SendData"), std::string::npos);
    EXPECT_NE(transporte.find("Response Data"), std::string::npos);
    EXPECT_NE(transporte.find("<codigoCsc>****</codigoCsc>"), std::string::npos);
    for (const std::string &codigo : codigos) {
        EXPECT_EQ(transporte.find(codigo), std::string::npos) << codigo;
        for (const std::string &linha : log)
            EXPECT_EQ(linha.find(codigo), std::string::npos) << linha;
    }
}

} // namespace
} // namespace orvo
