// Number-range voiding against the authority simulator over TLS with the
// client certificate: the processed voiding document in the voiding folder,
// accepted by the official schema and by xmlsec1, a repeated range, NFC-e,
// and a justification with markup characters.

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "services/events/events_test_support.h"
#include "services/messages/inut_nfe.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/run_command.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

const std::string kCnpj = "11222333000181";

class InutilizacaoNoSimulador : public ::testing::Test {
protected:
    InutilizacaoNoSimulador() {
        auto &cfg = c.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, sim);
        cfg.Arquivos().Salvar = true;
        cfg.Arquivos().SepararPorCNPJ = true;
        cfg.Arquivos().PathInu = c.pasta().texto() + "inu";
    }

    TNFeInutilizacao &Servico() { return c.nfe.WebServices().Inutilizacao(); }

    // The stored document: in the CNPJ level of the voiding folder, valid
    // against the official schema, its infInut signature verified.
    std::string ConferirGuardado() {
        const std::string caminho = Servico().NomeArquivo();
        EXPECT_TRUE(caminho.starts_with(c.pasta().texto() + "inu/")) << caminho;
        EXPECT_NE(caminho.find("/" + kCnpj + "/"), std::string::npos) << caminho;
        EXPECT_TRUE(std::filesystem::exists(caminho)) << caminho;
        const std::string xml = readFile(caminho);
        auto ssl = events_test::FacadeDeTeste();
        std::string erro;
        EXPECT_TRUE(ssl->Validar(xml, events_test::Schema("procInutNFe_v4.00.xsd"), erro)) << erro;
        const auto verificacao = testing::runCommand({"xmlsec1", "--verify", "--trusted-pem",
                                                      testing::testRootCa().certPem.string(),
                                                      "--id-attr:Id", "infInut", caminho});
        EXPECT_EQ(verificacao.exitCode, 0) << verificacao.out << verificacao.err;
        return xml;
    }

    testing::AuthoritySimulator sim;
    ComponenteDeTeste c;
};

TEST_F(InutilizacaoNoSimulador, FaixaAceitaEDepoisRepetida) {
    ASSERT_TRUE(c.nfe.Inutilizar(kCnpj, "Numeracao pulada por falha no sistema", 2024, 1, 10, 12));
    EXPECT_EQ(Servico().cStat(), 102);
    EXPECT_EQ(Servico().Protocolo().size(), 15u);
    const std::string primeiro = Servico().NomeArquivo();
    EXPECT_TRUE(primeiro.ends_with(Servico().ID().substr(2) + "-procInutNFe.xml"));
    ConferirGuardado();

    std::filesystem::remove(primeiro);
    try {
        c.nfe.Inutilizar(kCnpj, "Numeracao pulada por falha no sistema", 2024, 1, 10, 12);
        ADD_FAILURE() << "faixa repetida aceita";
    } catch (const EOrvoDFeException &e) {
        EXPECT_NE(std::string(e.what()).find("Já existe pedido de Inutilização"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Servico().cStat(), 563);
    // The answer that the range is voided already is kept under its name.
    EXPECT_EQ(Servico().NomeArquivo(), primeiro);
    const std::string xml = ConferirGuardado();
    EXPECT_NE(xml.find("<cStat>563</cStat>"), std::string::npos);
}

// The answer lost after the authority voided the range: the same request
// again is refused as a repeated range, which settles it as voided; lost
// before: the range is voided by the second request. The authority holds
// the range once either way.
TEST_F(InutilizacaoNoSimulador, RespostaPerdidaSeResolvePeloReenvioDaMesmaFaixa) {
    const std::string justificativa = "Numeracao pulada por falha no sistema";
    int serie = 10;
    for (const char *quando : {"after", "before"})
        for (const char *falha : {"drop", "http500", "truncated"}) {
            SCOPED_TRACE(std::string(falha) + " " + quando);
            ++serie;
            sim.fault("NfeInutilizacao", falha, 1, quando);
            EXPECT_THROW(c.nfe.Inutilizar(kCnpj, justificativa, 24, serie, 1, 3),
                         EOrvoNFeSituacaoIndefinida);

            ASSERT_TRUE(c.nfe.Inutilizar(kCnpj, justificativa, 24, serie, 1, 3)) << Servico().Msg();
            const bool registradaAntes = std::string(quando) == "after";
            EXPECT_EQ(Servico().cStat(), registradaAntes ? 563 : 102);
            EXPECT_EQ(Servico().FaixaJaInutilizada(), registradaAntes);
            // Either answer is kept: the protocol, or the 563 that settles it.
            EXPECT_NE(Servico().XML_ProcInutNFe().find(registradaAntes ? "<cStat>563</cStat>"
                                                                       : "<cStat>102</cStat>"),
                      std::string::npos);
            const std::string estado = sim.state();
            int faixas = 0;
            const std::string serieNoEstado = "\"serie\": \"" + std::to_string(serie) + "\"";
            for (auto pos = estado.find(serieNoEstado); pos != std::string::npos;
                 pos = estado.find(serieNoEstado, pos + 1))
                ++faixas;
            EXPECT_EQ(faixas, 1) << estado;
        }
}

TEST_F(InutilizacaoNoSimulador, NFCeDaMesmaForma) {
    c.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    c.nfe.Configuracoes().Arquivos().SepararPorModelo = true;
    ASSERT_TRUE(c.nfe.Inutilizar(kCnpj, "Numeracao pulada por falha no sistema", 24, 3, 40, 40));
    EXPECT_EQ(Servico().cStat(), 102);
    EXPECT_NE(Servico().NomeArquivo().find("/NFCe/"), std::string::npos) << Servico().NomeArquivo();
    const std::string xml = ConferirGuardado();
    EXPECT_NE(xml.find("<mod>65</mod>"), std::string::npos);
    EXPECT_THROW(c.nfe.Inutilizar(kCnpj, "Numeracao pulada por falha no sistema", 24, 3, 40, 40),
                 EOrvoDFeException);
    EXPECT_EQ(Servico().cStat(), 563);
}

TEST_F(InutilizacaoNoSimulador, JustificativaComMarcacaoVoltaIgual) {
    const std::string justificativa = "Falha & erro <sistema> na emissão d'água";
    ASSERT_TRUE(c.nfe.Inutilizar(kCnpj, justificativa, 24, 2, 5, 6));
    auto ssl = events_test::FacadeDeTeste();
    std::string erro;
    EXPECT_TRUE(ssl->Validar(Servico().DadosMsg(), events_test::Schema("inutNFe_v4.00.xsd"), erro))
        << erro;
    ConferirGuardado();

    TinutNFe &lido = c.nfe.InutNFe();
    ASSERT_TRUE(lido.LerXML(Servico().NomeArquivo()));
    EXPECT_EQ(lido.xJust, justificativa);
    EXPECT_EQ(lido.RetInutNFe.cStat, 102);
    EXPECT_EQ(lido.RetInutNFe.nProt, Servico().Protocolo());
}

} // namespace
} // namespace orvo
