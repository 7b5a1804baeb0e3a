// The request messages as they go inside nfeDadosMsg: golden texts, and the
// official schema's verdict on each.

#include "services/events/events_test_support.h"
#include "services/messages/cons_cad.h"
#include "services/messages/cons_reci_dfe.h"
#include "services/messages/cons_sit_nfe.h"
#include "services/messages/cons_stat_serv.h"
#include "services/messages/message_util.h"

#include "platform/types/clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orvo {
namespace {

using events_test::Schema;

// Builds each request message the services send, compares its text with a golden string, and
// checks it against the official XSD when the case names a schema. The status, situation and
// cadastro requests run as parameterized cases from one table. The receipt query is tested on its
// own, because its GerarXML returns a success flag, keeps the text in Gerador.ArquivoFormatoXML
// and collects warnings in Gerador.ListaDeAlertas. The last test checks the file names derived
// from a clock or from the key.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
const std::string kChave = "35240511222333000181550010000005011123456780";

// One parameterized case. gerar runs inside the test body, so each case builds a fresh request
// object.
struct CasoPedido {
    const char *nome;
    std::function<std::string()> gerar;
    std::string esperado;
    const char *esquema; // empty: the text is not expected to validate
};

// With comUF false the expected text has no cUF element even though cUF is set to 35, and that
// case names no schema.
std::string StatusServico(bool comUF) {
    TConsStatServ pedido("4.00", mensagens::AtributoNamespaceNFe(), "", comUF);
    pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
    pedido.cUF = 35;
    return pedido.GerarXML();
}

// The expected texts show only one identifier written, by precedence. IE wins over CNPJ, and CNPJ
// wins over CPF. With all three empty, an empty CPF element is written, and that text names no
// schema.
std::string Cadastro(std::string ie, std::string cnpj, std::string cpf) {
    TConsCad pedido;
    pedido.UF = "SP";
    pedido.IE = std::move(ie);
    pedido.CNPJ = std::move(cnpj);
    pedido.CPF = std::move(cpf);
    pedido.Versao = "2.00";
    return pedido.GerarXML();
}

// Cases with an empty schema still compare text but skip XSD validation. An example is
// CadastroEscapaOTexto, where the CNPJ characters are escaped as XML entities.
const CasoPedido kCasos[] = {
    {"StatusComUF", [] { return StatusServico(true); },
     "<consStatServ " + kNs +
         " versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>",
     "consStatServ_v4.00.xsd"},
    {"StatusSemUF", [] { return StatusServico(false); },
     "<consStatServ " + kNs +
         " versao=\"4.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServ>",
     ""},
    {"ConsultaPorChave",
     [] {
         TConsSitNFe pedido;
         // Production maps to tpAmb 1, while homologation maps to 2 in the other cases.
         pedido.tpAmb = TpcnTipoAmbiente::taProducao;
         pedido.chNFe = kChave;
         pedido.Versao = "4.00";
         return pedido.GerarXML();
     },
     "<consSitNFe " + kNs + " versao=\"4.00\"><tpAmb>1</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
         kChave + "</chNFe></consSitNFe>",
     "consSitNFe_v4.00.xsd"},
    {"CadastroIEAntesDoCNPJ", [] { return Cadastro("110042490114", "11222333000181", ""); },
     "<ConsCad " + kNs +
         " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF><IE>110042490114</IE>"
         "</infCons></ConsCad>",
     "consCad_v2.00.xsd"},
    {"CadastroSoCNPJ", [] { return Cadastro("", "11222333000181", "12345678909"); },
     "<ConsCad " + kNs +
         " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF><CNPJ>11222333000181</CNPJ>"
         "</infCons></ConsCad>",
     "consCad_v2.00.xsd"},
    {"CadastroVazioDaCPF", [] { return Cadastro("", "", ""); },
     "<ConsCad " + kNs +
         " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF><CPF></CPF></infCons>"
         "</ConsCad>",
     ""},
    {"CadastroEscapaOTexto", [] { return Cadastro("", "1122<3>&00181", ""); },
     "<ConsCad " + kNs +
         " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>"
         "<CNPJ>1122&lt;3&gt;&amp;00181</CNPJ></infCons></ConsCad>",
     ""},
};

class Pedido : public ::testing::TestWithParam<CasoPedido> {};

TEST_P(Pedido, TextoEEsquema) {
    const CasoPedido &caso = GetParam();
    const std::string xml = caso.gerar();
    EXPECT_EQ(xml, caso.esperado);
    // esquema is dereferenced directly, so every case must give a string; an empty string means no
    // validation.
    if (*caso.esquema != '\0') {
        auto ssl = events_test::FacadeDeTeste();
        std::string erro;
        // The validator's error text is streamed as the failure message.
        EXPECT_TRUE(ssl->Validar(xml, Schema(caso.esquema), erro)) << erro;
    }
}

// gtest takes the test name from nome, so each nome must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Mensagens, Pedido, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nome); });

// A 15-digit receipt number passes with no warnings, and the file name is built from nRec.
TEST(ConsultaRecibo, QuinzeDigitosValemESaoValidados) {
    TConsReciDFe pedido("4.00", mensagens::AtributoNamespaceNFe(), "NFe");
    pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
    pedido.nRec = "351000000012345";
    ASSERT_TRUE(pedido.GerarXML());
    EXPECT_EQ(pedido.Gerador.ArquivoFormatoXML,
              "<consReciNFe " + kNs +
                  " versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000012345</nRec></consReciNFe>");
    EXPECT_TRUE(pedido.Gerador.ListaDeAlertas.empty());
    auto ssl = events_test::FacadeDeTeste();
    std::string erro;
    EXPECT_TRUE(
        ssl->Validar(pedido.Gerador.ArquivoFormatoXML, Schema("consReciNFe_v4.00.xsd"), erro))
        << erro;
    EXPECT_EQ(pedido.ObterNomeArquivo(), "351000000012345-ped-rec.xml");
}

TEST(ConsultaRecibo, ReciboErradoEscreveOTextoEAvisa) {
    struct Caso {
        const char *nRec;
        const char *aviso;
    };
    // Each bad input (14 digits, empty, or containing a letter) must raise a warning containing
    // its own phrase.
    const Caso casos[] = {{"35100000001234", "Tamanho menor que o mínimo permitido"},
                          {"", "Nenhum valor informado"},
                          {"35100000001234X", "Conteúdo inválido"}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nRec);
        TConsReciDFe pedido("4.00", mensagens::AtributoNamespaceNFe(), "NFe");
        pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
        pedido.nRec = caso.nRec;
        // Generation reports failure yet still writes the full root element, as the next two
        // checks require.
        EXPECT_FALSE(pedido.GerarXML());
        EXPECT_NE(pedido.Gerador.ArquivoFormatoXML.find("<consReciNFe " + kNs), std::string::npos);
        EXPECT_NE(pedido.Gerador.ArquivoFormatoXML.find("</consReciNFe>"), std::string::npos);
        bool avisou = false;
        for (const std::string &alerta : pedido.Gerador.ListaDeAlertas) {
            // Every warning must name the receipt field, and at least one must carry the case's
            // phrase.
            EXPECT_NE(alerta.find("Numero do recibo"), std::string::npos) << alerta;
            avisou = avisou || alerta.find(caso.aviso) != std::string::npos;
        }
        EXPECT_TRUE(avisou) << caso.aviso;
    }
}

// A failed call followed by a good one must leave a single root in the text, so each GerarXML
// replaces the previous output rather than appending to it.
TEST(ConsultaRecibo, UmSegundoTextoCorretoNaoHerdaAvisos) {
    TConsReciDFe pedido("4.00", mensagens::AtributoNamespaceNFe(), "NFe");
    pedido.nRec = "1";
    EXPECT_FALSE(pedido.GerarXML());
    pedido.nRec = "351000000012345";
    EXPECT_TRUE(pedido.GerarXML());
    EXPECT_EQ(pedido.Gerador.ArquivoFormatoXML.find("<consReciNFe"), 0u);
    EXPECT_EQ(pedido.Gerador.ArquivoFormatoXML.find("<consReciNFe", 1), std::string::npos);
}

TEST(NomesDeArquivo, DoPedido) {
    TConsStatServ status("4.00", mensagens::AtributoNamespaceNFe(), "", true);
    FixedClock relogio(EncodeDateTime(2024, 5, 20, 9, 5, 7, 0));
    // The status file name is the clock's time as fourteen digits (year, month, day, hour, minute,
    // second) followed by -ped-sta.xml.
    EXPECT_EQ(status.ObterNomeArquivo(relogio), "20240520090507-ped-sta.xml");

    TConsSitNFe consulta;
    consulta.chNFe = "NFe" + kChave;
    // The NFe prefix on chNFe is dropped from the file name.
    EXPECT_EQ(consulta.ObterNomeArquivo(), kChave + "-ped-sit.xml");
}

} // namespace
} // namespace orvo
