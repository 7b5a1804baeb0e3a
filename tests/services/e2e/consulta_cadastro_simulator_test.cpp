// The taxpayer-registry query against the authority simulator over TLS with
// the client certificate: several registrations, a taxpayer not found, Mato
// Grosso's own body form and the configured state as default.

#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

class CadastroNoSimulador : public ::testing::Test {
protected:
    // Three entries are seeded: two registrations under the same SP CNPJ, in this order, and one
    // MT taxpayer. Together they cover several results, their order, and the other state's body
    // form.
    CadastroNoSimulador() {
        auto &cfg = c.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, sim);
        sim.seedRegistry(R"({"UF":"SP","CNPJ":"11222333000181","IE":"110042490114",)"
                         R"("xNome":"EMPRESA TESTE LTDA","xLgr":"RUA UM","nro":"10",)"
                         R"("xBairro":"CENTRO","cMun":"3550308","xMun":"SAO PAULO",)"
                         R"("CEP":"01001000"})");
        sim.seedRegistry(R"({"UF":"SP","CNPJ":"11222333000181","IE":"110042490220",)"
                         R"("xNome":"EMPRESA TESTE LTDA FILIAL","xLgr":"RUA DOIS","nro":"20",)"
                         R"("cMun":"3509502","xMun":"CAMPINAS","CEP":"13010000"})");
        sim.seedRegistry(R"({"UF":"MT","CNPJ":"11222333000262","IE":"131234567",)"
                         R"("xNome":"EMPRESA TESTE MT"})");
    }

    // Every test sets its query fields and reads its results through this one accessor.
    TNFeConsultaCadastro &Consulta() { return c.nfe.WebServices().ConsultaCadastro(); }

    testing::AuthoritySimulator sim;
    ComponenteDeTeste c;
};

TEST_F(CadastroNoSimulador, DuasInscricoesNaOrdemComEndereco) {
    Consulta().SetUF("SP");
    Consulta().SetCNPJ("11222333000181");
    ASSERT_TRUE(Consulta().Executar());
    EXPECT_EQ(Consulta().cStat(), 112);
    EXPECT_EQ(Consulta().cUF(), 35);
    EXPECT_NE(Consulta().DhCons(), 0);
    const TInfCadCollection &itens = Consulta().RetConsCad().InfCad;
    // Both registrations of the CNPJ come back in seeding order, with the address and municipality
    // fields taken from the seed.
    ASSERT_EQ(itens.Count(), 2);
    EXPECT_EQ(itens.Items(0).IE, "110042490114");
    EXPECT_EQ(itens.Items(0).xLgr, "RUA UM");
    EXPECT_EQ(itens.Items(0).cMun, 3550308);
    EXPECT_EQ(itens.Items(1).IE, "110042490220");
    EXPECT_EQ(itens.Items(1).xMun, "CAMPINAS");
    EXPECT_EQ(itens.Items(1).CNPJ, "11222333000181");
    // After the call the body element is the default nfeDadosMsg.
    EXPECT_EQ(Consulta().BodyElement(), "nfeDadosMsg");
}

TEST_F(CadastroNoSimulador, NaoEncontradoDaFalsoSemExcecao) {
    Consulta().SetUF("SP");
    Consulta().SetCNPJ("99888777000109");
    bool resultado = true;
    // A taxpayer the authority does not know is reported by a false result and the authority's
    // status code, not by an exception. The result collection is left empty.
    EXPECT_NO_THROW(resultado = Consulta().Executar());
    EXPECT_FALSE(resultado);
    EXPECT_EQ(Consulta().cStat(), 259);
    EXPECT_EQ(Consulta().RetConsCad().InfCad.Count(), 0);
}

TEST_F(CadastroNoSimulador, MatoGrossoUsaSuaFormaDeCorpo) {
    Consulta().SetUF("MT");
    Consulta().SetCNPJ("11222333000262");
    ASSERT_TRUE(Consulta().Executar());
    EXPECT_EQ(Consulta().cStat(), 111);
    ASSERT_EQ(Consulta().RetConsCad().InfCad.Count(), 1);
    EXPECT_EQ(Consulta().RetConsCad().InfCad.Items(0).xNome, "EMPRESA TESTE MT");
    // For MT the message data starts with an nfeDadosMsg wrapper around ConsCad.
    EXPECT_TRUE(Consulta().DadosMsg().starts_with("<nfeDadosMsg><ConsCad "));
    // The body element is put back after the call.
    EXPECT_EQ(Consulta().BodyElement(), "nfeDadosMsg");
}

TEST_F(CadastroNoSimulador, UFVaziaConsultaOEstadoConfigurado) {
    // With an empty state, the query falls back to the configured one and reads back as SP. Here
    // the lookup is by IE rather than by CNPJ.
    Consulta().SetUF("");
    Consulta().SetIE("110042490114");
    ASSERT_TRUE(Consulta().Executar());
    EXPECT_EQ(Consulta().UF(), "SP");
    EXPECT_EQ(Consulta().cStat(), 111);
    EXPECT_EQ(Consulta().RetConsCad().InfCad.Items(0).xNome, "EMPRESA TESTE LTDA");
}

} // namespace
} // namespace orvo
