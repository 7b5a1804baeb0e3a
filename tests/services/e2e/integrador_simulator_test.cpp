// The status call through the stand-in fiscal integrator on real folders: an
// NFC-e goes as a command carrying the envelope and reads the authority's
// answer from the reply; an NF-e goes over TLS to the simulator while the
// integrator sees nothing, and the link is back afterwards.

#include "platform/util/crypto.h"
#include "platform/util/files.h"
#include "security/integrator/orvo_integrador.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/integrator_standin.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_servicos::ComponenteDeTeste;

// Lists only the folder's direct entries and gives an empty vector when the folder does not exist,
// so emptiness checks also pass for absent folders.
std::vector<fs::path> Arquivos(const fs::path &pasta) {
    std::vector<fs::path> nomes;
    if (fs::exists(pasta))
        for (const auto &e : fs::directory_iterator(pasta))
            nomes.push_back(e.path());
    return nomes;
}

// The value of a parameter of a command, "<ausente>" when it has none.
std::string Parametro(const std::string &comando, const std::string &nome) {
    const std::string abre = "<Parametro><Nome>" + nome + "</Nome><Valor>";
    const std::size_t p = comando.find(abre);
    if (p == std::string::npos)
        return "<ausente>";
    // Only the first parameter with that name counts. For example, from
    // "<Parametro><Nome>cUF</Nome><Valor>35</Valor>" the value is "35"; without a closing </Valor>
    // the substr takes the rest of the command.
    const std::size_t inicio = p + abre.size();
    return comando.substr(inicio, comando.find("</Valor>", inicio) - inicio);
}

class IntegradorNoSimulador : public ::testing::Test {
protected:
    IntegradorNoSimulador() {
        auto &cfg = c.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, sim);
        cfg.Arquivos().Salvar = false;
        for (const char *sub : {"in", "out", "gravados"})
            fs::create_directories(c.pasta().caminho() / sub);
        integrador->SetPastaInput(c.pasta().texto() + "in");
        integrador->SetPastaOutput(c.pasta().texto() + "out");
    }

    std::unique_ptr<testing::IntegratorStandIn> StandIn(const std::string &modo,
                                                        const std::string &carga = "") {
        testing::IntegratorStandInOptions opcoes;
        opcoes.input = c.pasta().caminho() / "in";
        opcoes.output = c.pasta().caminho() / "out";
        opcoes.record = Gravados();
        opcoes.mode = modo;
        if (!carga.empty()) {
            opcoes.payload = c.pasta().caminho() / "carga.txt";
            std::ofstream(opcoes.payload, std::ios::binary) << carga;
        }
        return std::make_unique<testing::IntegratorStandIn>(opcoes);
    }

    fs::path Gravados() const { return c.pasta().caminho() / "gravados"; }
    TNFeStatusServico &Status() { return c.nfe.WebServices().StatusServico(); }

    testing::AuthoritySimulator sim;
    ComponenteDeTeste c;
    // The fixture owns the integrator and the component only gets its raw pointer, which lets the
    // last test destroy it while the component is still alive.
    std::unique_ptr<TOrvoIntegrador> integrador = std::make_unique<TOrvoIntegrador>();
};

TEST_F(IntegradorNoSimulador, NFCeVaiPeloIntegradorEASetimaParteEhAResposta) {
    // The first call runs before any integrator is set, so it reaches the simulator directly and
    // yields the authority's real answer to replay.
    c.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    // The authority's own answer, as the integrator would bring it back.
    ASSERT_TRUE(Status().Executar());
    const std::string respostaDaAutoridade = Status().RetornoWS();
    ASSERT_NE(respostaDaAutoridade.find("<cStat>107</cStat>"), std::string::npos);

    auto standIn = StandIn("seven", respostaDaAutoridade);
    c.nfe.SetIntegrador(integrador.get());
    ASSERT_TRUE(Status().Executar());
    EXPECT_EQ(Status().cStat(), 107);
    EXPECT_EQ(Status().RetornoWS(), respostaDaAutoridade);

    const auto comandos = Arquivos(Gravados());
    ASSERT_EQ(comandos.size(), 1u);
    const std::string comando = readFile(comandos[0]);
    EXPECT_NE(comando.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico2Soap12\">"
                           "<Parametros><Parametro><Nome>numeroSessao</Nome>"),
              std::string::npos)
        << comando;
    // The command carries the integrator's own session number.
    EXPECT_EQ(Parametro(comando, "numeroSessao"), std::to_string(integrador->NumeroSessao()));
    EXPECT_EQ(Parametro(comando, "versaoDados"), "4.00");
    EXPECT_EQ(Parametro(comando, "cUF"), "35");
    // The dados parameter is the base64 of the exact SOAP envelope the service built.
    EXPECT_EQ(base64Decode(Parametro(comando, "dados")), Status().EnvelopeSoap());
    EXPECT_NE(Status().EnvelopeSoap().find("<consStatServ"), std::string::npos);
    // Command and reply are gone from the exchange folders.
    EXPECT_TRUE(Arquivos(c.pasta().caminho() / "in").empty());
    EXPECT_TRUE(Arquivos(c.pasta().caminho() / "out").empty());
}

TEST_F(IntegradorNoSimulador, RespostasComMenosDeSetePartes) {
    c.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    c.nfe.SetIntegrador(integrador.get());
    struct Caso {
        const char *resposta;
        const char *mensagem;
    };
    // A two-part reply gives the generic invalid-reply message, while three or six parts surface
    // the third part as the error.
    for (const Caso &caso :
         {Caso{"1|0", "Resposta do Integrador inválida"},
          Caso{"1|0|Validador sem comunicação", "Validador sem comunicação"},
          Caso{"1|0|Rejeitado pelo validador|a|b|c", "Rejeitado pelo validador"}}) {
        SCOPED_TRACE(caso.resposta);
        auto standIn = StandIn("parts", caso.resposta);
        try {
            Status().Executar();
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoDFeException &e) {
            EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
        }
        // A failed reply does not drop the integrator; the component keeps using it.
        EXPECT_TRUE(c.nfe.UsaIntegrador());
    }
}

TEST_F(IntegradorNoSimulador, NFeVaiDiretoAAutoridadeEOVinculoVolta) {
    c.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFe);
    // An integrator that never answers: a command routed to it would fail.
    auto standIn = StandIn("none");
    c.nfe.SetIntegrador(integrador.get());

    ASSERT_TRUE(Status().Executar());
    EXPECT_EQ(Status().cStat(), 107);
    EXPECT_EQ(c.nfe.Integrador(), integrador.get());

    // Even when the direct call fails, the integrator link stays in place.
    sim.fault("NfeStatusServico", "http500");
    EXPECT_THROW(Status().Executar(), EOrvoDFeException);
    EXPECT_EQ(c.nfe.Integrador(), integrador.get());

    // No command was recorded and nothing is left in the input folder, so nothing went to the
    // integrator.
    EXPECT_TRUE(Arquivos(Gravados()).empty());
    EXPECT_TRUE(Arquivos(c.pasta().caminho() / "in").empty());

    // Without the integrator the link is gone and the call still works.
    integrador.reset();
    EXPECT_FALSE(c.nfe.UsaIntegrador());
    EXPECT_FALSE(Status().UsaIntegrador());
    EXPECT_TRUE(Status().Executar());
}

} // namespace
} // namespace orvo
