// The business rules reached through the invoice document and the collection:
// the component's settings and clock feed the check, the document keeps the
// text and the collection lists each text once.

#include "support/services/notas_limpas.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// Every note's rule text begins with this header followed by one "\r\n"-ended line per rule; 1234
// is NovaNFe's default number.
const std::string kCabecalho = "Erro(s) nas Regras de negócios da nota: 1234\r\n";
const std::string k724 = "724-Rejeição: NF-e sem o nome do destinatário\r\n";

// The component takes its time from relogio, which tests can move. UF SP and the homologation
// environment are what a clean note needs to pass.
class RegrasDosDocumentos : public ::testing::Test {
protected:
    RegrasDosDocumentos() {
        t.nfe.SetRelogio(relogio);
        t.nfe.Configuracoes().WebServices().SetUF("SP");
        t.nfe.Configuracoes().WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    }

    // Adds a clean note dated by the fixed clock and writes its XML once before handing it back,
    // so later field edits change only the model.
    NotaFiscal &NovaNFe(int nNF = 1234) {
        NotaFiscal &nota = t.nfe.NotasFiscais().Add();
        teste::PreencherNFeLimpa(nota.NFe(), relogio.Now());
        nota.NFe().Ide.nNF = nNF;
        nota.GerarXML();
        return nota;
    }

    // Declared before t, so it is built first and destroyed after the component it is given to in
    // the constructor.
    FixedClock relogio{teste::MomentoDasRegras()};
    ComponenteDeTeste t;
};

TEST_F(RegrasDosDocumentos, ColecaoVaziaPassa) {
    std::string erros = "resto";
    EXPECT_TRUE(t.nfe.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");
}

// Each call replaces ErroRegrasdeNegocios: empty after a pass, the header plus 724 once the name
// is cleared, then empty again when the name returns.
TEST_F(RegrasDosDocumentos, DocumentoGuardaOTextoACadaChamada) {
    NotaFiscal &nota = NovaNFe();
    EXPECT_TRUE(nota.ValidarRegrasdeNegocios()) << nota.ErroRegrasdeNegocios();
    EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");

    nota.NFe().Dest.xNome = "";
    EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
    EXPECT_EQ(nota.ErroRegrasdeNegocios(), kCabecalho + k724);

    nota.NFe().Dest.xNome = "CLIENTE";
    EXPECT_TRUE(nota.ValidarRegrasdeNegocios());
    EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");
}

// Environment and emission mode are read from the configuration when the check runs. Changing them
// after the note was written still yields 571 and 252.
TEST_F(RegrasDosDocumentos, AmbienteEFormaDeEmissaoVemDaConfiguracao) {
    NotaFiscal &nota = NovaNFe();
    t.nfe.Configuracoes().WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    t.nfe.Configuracoes().Geral().FormaEmissao = TpcnTipoEmissao::teSCAN;
    EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
    EXPECT_EQ(nota.ErroRegrasdeNegocios(),
              kCabecalho +
                  "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência "
                  "SCAN\r\n"
                  "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do "
                  "ambiente da NF-e difere do ambiente do Web Service)\r\n");
}

// Moving the component's clock 31 days ahead makes the same note's dates too old (228 and 505), so
// the check reads time from that clock.
TEST_F(RegrasDosDocumentos, RelogioVemDoComponente) {
    NotaFiscal &nota = NovaNFe();
    relogio.Set(IncDay(teste::MomentoDasRegras(), 31));
    EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
    EXPECT_EQ(nota.ErroRegrasdeNegocios(),
              kCabecalho + "228-Rejeição: Data de Emissão muito atrasada\r\n" +
                  "505-Rejeição: Data de Entrada/Saída anterior ao permitido\r\n");
}

// a and b share number 1234 and the same rule text, so the collection lists that block once; outra
// with 4321 gets its own. Each block ends with an extra "\r\n". Every note still keeps its own
// text, and the clean note's stays empty. With names restored the collection passes and clears
// erros.
TEST_F(RegrasDosDocumentos, ColecaoListaCadaTextoUmaVez) {
    NotaFiscal &limpa = NovaNFe();
    NotaFiscal &a = NovaNFe();
    NotaFiscal &b = NovaNFe();
    NotaFiscal &outra = NovaNFe(4321);
    for (NotaFiscal *nota : {&a, &b, &outra})
        nota->NFe().Dest.xNome = "";

    std::string erros;
    EXPECT_FALSE(t.nfe.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, kCabecalho + k724 + "\r\n" +
                         "Erro(s) nas Regras de negócios da nota: 4321\r\n" + k724 + "\r\n");
    EXPECT_EQ(limpa.ErroRegrasdeNegocios(), "");
    EXPECT_EQ(b.ErroRegrasdeNegocios(), kCabecalho + k724);

    for (NotaFiscal *nota : {&a, &b, &outra})
        nota->NFe().Dest.xNome = "CLIENTE";
    EXPECT_TRUE(t.nfe.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");
}

} // namespace
} // namespace orvo
