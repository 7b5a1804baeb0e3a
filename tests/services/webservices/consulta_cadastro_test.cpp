// The registry query's identifier setters and the envelope it posts: Mato
// Grosso's body form at layout 4.00, the plain one elsewhere, and the body
// element restored also when the call fails.

#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// The canned registry answer returned for every post, whatever was sent.
const std::string kResposta =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<consultaCadastroResult "
    "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"
    "<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons>"
    "<verAplic>MT-1</verAplic><cStat>111</cStat><xMotivo>Consulta cadastro com uma ocorrencia"
    "</xMotivo><UF>MT</UF><CNPJ>11222333000181</CNPJ><dhCons>2024-05-10T09:15:00-04:00</dhCons>"
    "<cUF>51</cUF><infCad><IE>1</IE><CNPJ>11222333000181</CNPJ><UF>MT</UF><cSit>1</cSit>"
    "<indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe><xNome>X</xNome></infCad></infCons>"
    "</retConsCad></consultaCadastroResult></soap:Body></soap:Envelope>";

class CadastroRoteirizado : public ::testing::Test {
protected:
    // Saving is off, so no files are written. OnTransmit records each envelope sent, returns
    // kResposta with HTTP 200, and reports internal code 1 when falhar is set.
    CadastroRoteirizado() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        c.nfe.OnTransmit = [this](const std::string &dados, const std::string &,
                                  const std::string &, const std::string &, std::string &resp,
                                  int &http, int &interno) {
            enviados.push_back(dados);
            resp = kResposta;
            http = 200;
            // A nonzero internal code makes Executar throw EOrvoDFeException, as
            // CorpoRestauradoAposFalha expects.
            interno = falhar ? 1 : 0;
        };
    }

    TNFeConsultaCadastro &Consulta() { return c.nfe.WebServices().ConsultaCadastro(); }

    ComponenteDeTeste c;
    std::vector<std::string> enviados;
    bool falhar = false;
};

// Setting a non-empty IE, CNPJ or CPF clears the other two, so only one identifier is ever sent.
TEST_F(CadastroRoteirizado, UmIdentificadorNaoVazioApagaOsOutros) {
    TNFeConsultaCadastro &cad = Consulta();
    cad.SetIE("123");
    cad.SetCNPJ("11222333000181");
    EXPECT_EQ(cad.IE(), "");
    EXPECT_EQ(cad.CNPJ(), "11222333000181");
    cad.SetCPF("12345678909");
    EXPECT_EQ(cad.CNPJ(), "");
    cad.SetIE("456");
    EXPECT_EQ(cad.CPF(), "");
    // An empty value keeps the others.
    cad.SetCNPJ("");
    EXPECT_EQ(cad.IE(), "456");
    EXPECT_EQ(cad.CNPJ(), "");
}

TEST_F(CadastroRoteirizado, FormaDoCorpoPorEstado) {
    struct Caso {
        const char *uf;
        bool formaMT;
    };
    // The lowercase "mt" still gets Mato Grosso's form, so the state is matched without regard to
    // case.
    for (const Caso caso : {Caso{"mt", true}, Caso{"SP", false}}) {
        enviados.clear();
        Consulta().SetUF(caso.uf);
        Consulta().SetCNPJ("11222333000181");
        ASSERT_TRUE(Consulta().Executar()) << caso.uf;
        ASSERT_EQ(enviados.size(), 1u);
        const std::string &env = enviados[0];
        // In Mato Grosso's form, a consultaCadastro element in the Body wraps nfeDadosMsg, which
        // holds ConsCad. In the plain form, nfeDadosMsg sits directly in the Body.
        const bool corpoMT = env.find("<soap12:Body><consultaCadastro ") != std::string::npos &&
                             env.find("\"><nfeDadosMsg><ConsCad ") != std::string::npos;
        const bool corpoComum = env.find("<soap12:Body><nfeDadosMsg ") != std::string::npos &&
                                env.find("<nfeDadosMsg><ConsCad ") == std::string::npos;
        EXPECT_EQ(corpoMT, caso.formaMT) << caso.uf << "\n" << env;
        EXPECT_EQ(corpoComum, !caso.formaMT) << caso.uf << "\n" << env;
        // After each call the body element is back to nfeDadosMsg, so the next state's call is not
        // built in Mato Grosso's form.
        EXPECT_EQ(Consulta().BodyElement(), "nfeDadosMsg");
    }
}

TEST_F(CadastroRoteirizado, CorpoRestauradoAposFalha) {
    falhar = true;
    Consulta().SetUF("MT");
    Consulta().SetCNPJ("11222333000181");
    // The body element must be restored even though Executar leaves by an exception.
    EXPECT_THROW(Consulta().Executar(), EOrvoDFeException);
    EXPECT_EQ(Consulta().BodyElement(), "nfeDadosMsg");
}

} // namespace
} // namespace orvo
