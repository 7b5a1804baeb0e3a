// The number-range voiding request and the reading back of stored voidings
// and of the authority's answer.

#include "services/events/events_test_support.h"
#include "services/messages/inut_nfe.h"
#include "services/messages/ret_inut_nfe.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using events_test::Fixture;

// Builds number-range voiding requests, checks the exact XML that GerarXML writes along with the
// Id and file name it derives, and reads stored voidings back with LerXMLFromString. kAbre is the
// fixed text every generated request starts with, up to the opening quote of the Id attribute.
// Pedido gives every case the same numbering (model 55, series 1, numbers 10 to 12), so only the
// state, the document and the year change. GerarXML fills ID as it runs, so the ID checks come
// after it. Reading fills both the request fields and the answer held in RetInutNFe.
const std::string kAbre =
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"";

// The document is passed in as given, punctuation included; the first case shows GerarXML keeping
// only its digits. ano defaults to two digits, and a four-digit year can be passed to test how it
// is shortened.
TinutNFe Pedido(int cUF, const std::string &documento, int ano = 24) {
    TinutNFe inut;
    inut.tpAmb = TpcnTipoAmbiente::taHomologacao;
    inut.cUF = cUF;
    inut.ano = ano;
    inut.CNPJ = documento;
    inut.modelo = 55;
    inut.serie = 1;
    inut.nNFIni = 10;
    inut.nNFFin = 12;
    inut.xJust = "Quebra de sequencia na emissao";
    inut.Versao = "4.00";
    return inut;
}

TEST(InutNFeGerarXML, TextoExatoPorDocumentoEEstado) {
    struct Caso {
        int cUF;
        std::string documento;
        std::string id;
        std::string corpo;
    };
    // Id layout for the first case: "ID" + 35 + 24 + 11222333000181 + 55 + 001 + 000000010 +
    // 000000012, which is 2+2+2+14+2+3+9+9 = 43 characters.
    const Caso casos[] = {
        {35, "11.222.333/0001-81", "ID35241122233300018155001000000010000000012",
         "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano>"
         "<CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
         "<nNFFin>12</nNFFin>"},
        // Mato Grosso with a CPF: "000" + CPF in the Id, the CPF element.
        {51, "123.456.789-09", "ID51240001234567890955001000000010000000012",
         "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>51</cUF><ano>24</ano>"
         "<CPF>12345678909</CPF><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
         "<nNFFin>12</nNFFin>"},
        // Any other state: the 11 digits as they are, under CNPJ.
        {35, "12345678909", "ID35241234567890955001000000010000000012",
         "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano>"
         "<CNPJ>12345678909</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
         "<nNFFin>12</nNFFin>"},
    };
    for (const Caso &c : casos) {
        TinutNFe inut = Pedido(c.cUF, c.documento);
        // The expected text joins the pieces with nothing between them, so any whitespace or
        // newline in the output fails the match.
        const std::string esperado = kAbre + c.id + "\">" + c.corpo +
                                     "<xJust>Quebra de sequencia na emissao</xJust>"
                                     "</infInut></inutNFe>";
        EXPECT_EQ(inut.GerarXML(), esperado) << c.documento;
        EXPECT_EQ(inut.ID, c.id);
        // Only an 11-digit document outside state 51 gives 40 (2+2+2+11+2+3+9+9). The padded CPF
        // and the punctuated CNPJ, which is 18 characters before its digits are taken, both give
        // 43.
        EXPECT_EQ(inut.ID.size(), c.documento.size() == 11 && c.cUF != 51 ? 40u : 43u);
        // The file name is the Id without its leading "ID", followed by the fixed suffix.
        EXPECT_EQ(inut.ObterNomeArquivo(), c.id.substr(2) + "-ped-inu.xml");
    }
}

// GerarXML stores the shortened year back into ano, so a second call finds 24 and produces the
// same text. ID.substr(4, 2) is the year, placed after "ID" and the two-digit state.
TEST(InutNFeGerarXML, AnoDeQuatroDigitosReduzidoDaMesmaFormaEmDuasChamadas) {
    TinutNFe inut = Pedido(35, "11222333000181", 2024);
    const std::string primeiro = inut.GerarXML();
    EXPECT_EQ(inut.ano, 24);
    EXPECT_EQ(inut.ID.substr(4, 2), "24");
    EXPECT_NE(primeiro.find("<ano>24</ano>"), std::string::npos);
    EXPECT_EQ(inut.GerarXML(), primeiro);
}

// The ampersand and the angle brackets are escaped but the apostrophe is left as it is. Reading
// the text back undoes the escaping and gives the original justification.
TEST(InutNFeGerarXML, JustificativaEscapadaEDevolvidaIgualNaLeitura) {
    TinutNFe inut = Pedido(35, "11222333000181");
    inut.xJust = "Erro & falha <sistema> d'agua";
    const std::string xml = inut.GerarXML();
    EXPECT_NE(xml.find("<xJust>Erro &amp; falha &lt;sistema&gt; d'agua</xJust>"),
              std::string::npos);

    TinutNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(xml));
    EXPECT_EQ(lido.xJust, inut.xJust);
    EXPECT_EQ(lido.ID, inut.ID);
}

// A signature read from a stored document is written back after </infInut> as the last child of
// inutNFe, with its digest kept and no newlines added.
TEST(InutNFeGerarXML, AssinaturaLidaVoltaComoUltimoFilho) {
    TinutNFe inut;
    ASSERT_TRUE(inut.LerXMLFromString(Fixture("responses", "procInutNFe_102.xml")));
    const std::string xml = inut.GerarXML();
    const auto fimInf = xml.find("</infInut>");
    const auto assinatura = xml.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
    ASSERT_NE(assinatura, std::string::npos);
    EXPECT_GT(assinatura, fimInf);
    EXPECT_NE(xml.find("<DigestValue>q2X9Yb7dKX1cQm4tq8lQv0W3v1E=</DigestValue>"),
              std::string::npos);
    EXPECT_EQ(xml.find('\n'), std::string::npos);
    EXPECT_TRUE(xml.ends_with("</Signature></inutNFe>"));
}

// Reading accepts the processed-document root with a capital or a lowercase first letter. The test
// makes the lowercase copy by rewriting the first opening tag and the first closing tag.
TEST(InutNFeLeitura, DocumentoProcessadoNasDuasGrafiasDaRaiz) {
    std::string texto = Fixture("responses", "procInutNFe_102.xml");
    std::string minusculo = texto;
    for (const char *tag : {"<ProcInutNFe", "</ProcInutNFe"}) {
        const std::string t = tag;
        const auto pos = minusculo.find(t);
        ASSERT_NE(pos, std::string::npos);
        // t[1] is '/' only for the closing tag, which picks the matching replacement.
        minusculo.replace(pos, t.size(), t[1] == '/' ? "</procInutNFe" : "<procInutNFe");
    }
    for (const std::string &xml : {texto, minusculo}) {
        TinutNFe inut;
        // The placeholder shows that reading a processed document overwrites Versao from the
        // document. A bare answer leaves it alone, as the next test shows.
        inut.Versao = "antes";
        ASSERT_TRUE(inut.LerXMLFromString(xml));
        EXPECT_EQ(inut.Versao, "4.00");
        EXPECT_EQ(inut.ID, "ID35241122233300018155001000000010000000012");
        EXPECT_EQ(inut.tpAmb, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(inut.cUF, 35);
        EXPECT_EQ(inut.ano, 24);
        EXPECT_EQ(inut.CNPJ, "11222333000181");
        EXPECT_EQ(inut.modelo, 55);
        EXPECT_EQ(inut.serie, 1);
        EXPECT_EQ(inut.nNFIni, 10);
        EXPECT_EQ(inut.nNFFin, 12);
        EXPECT_EQ(inut.xJust, "Quebra de sequencia & teste <lote> d'agua");
        EXPECT_EQ(inut.signature.URI, "#ID35241122233300018155001000000010000000012");
        EXPECT_EQ(inut.signature.SignatureValue, "c2lnbmF0dXJl");
        EXPECT_EQ(inut.signature.X509Certificate, "Y2VydGlmaWNhdGU=");
        // XML keeps the exact input text, not a rebuilt copy.
        EXPECT_EQ(inut.XML, xml);
        const TRetInutNFe &ret = inut.RetInutNFe;
        // When the answer is reached through the request reader, its versao stays empty. Read
        // directly, TRetInutNFe fills it (see the last test).
        EXPECT_EQ(ret.versao, "");
        EXPECT_EQ(ret.Id, "ID135240000001");
        EXPECT_EQ(ret.cStat, 102);
        EXPECT_EQ(ret.xMotivo, "Inutilizacao de numero homologado");
        EXPECT_EQ(ret.nProt, "135240000001234");
        EXPECT_EQ(ret.nNFFin, 12);
        EXPECT_EQ(ret.Modelo, 55);
        // The answer carries no xJust: the request's stands in.
        EXPECT_EQ(ret.xJust, inut.xJust);
        EXPECT_EQ(ret.dhRecbto, EncodeDateTime(2024, 5, 10, 14, 30, 5, 0));
    }
}

// A bare answer fills the request fields from the answer itself. ID takes the answer's Id, Versao
// keeps its prior value, and no signature is set.
TEST(InutNFeLeitura, RespostaSozinhaPreencheOPedidoEMantemAVersao) {
    TinutNFe inut;
    inut.Versao = "3.10";
    ASSERT_TRUE(inut.LerXMLFromString(Fixture("responses", "retInutNFe_102.xml")));
    EXPECT_EQ(inut.Versao, "3.10");
    EXPECT_EQ(inut.ID, "ID135240000001");
    EXPECT_EQ(inut.nNFIni, 10);
    EXPECT_EQ(inut.CNPJ, "11222333000181");
    EXPECT_TRUE(inut.signature.URI.empty());
    EXPECT_EQ(inut.RetInutNFe.cStat, 102);
    EXPECT_EQ(inut.RetInutNFe.nProt, "135240000001234");
}

// Both request readers return false for malformed text and for a missing file. The answer reader
// returns false for an empty XmlRetorno and for elements left unclosed.
TEST(InutNFeLeitura, TextoQueNaoEXmlDaFalsoNosDoisLeitores) {
    TinutNFe inut;
    EXPECT_FALSE(inut.LerXMLFromString("isto nao e xml <"));
    EXPECT_FALSE(inut.LerXML("/nao/existe/arquivo-procInutNFe.xml"));
    TRetInutNFe ret;
    EXPECT_FALSE(ret.LerXml());
    ret.XmlRetorno = "<retInutNFe><infInut>";
    EXPECT_FALSE(ret.LerXml());
}

// TRetInutNFe gives the same fields from the bare answer and from the processed document, so it
// finds the answer inside the wrapper.
TEST(RetInutNFeLeitura, CamposDaRespostaEDoDocumentoProcessado) {
    for (const char *arquivo : {"retInutNFe_102.xml", "procInutNFe_102.xml"}) {
        TRetInutNFe ret;
        ret.XmlRetorno = Fixture("responses", arquivo);
        ASSERT_TRUE(ret.LerXml()) << arquivo;
        EXPECT_EQ(ret.versao, "4.00");
        EXPECT_EQ(ret.Id, "ID135240000001");
        EXPECT_EQ(ret.tpAmb, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(ret.verAplic, "SP_NFE_PL009_V4");
        EXPECT_EQ(ret.cStat, 102);
        EXPECT_EQ(ret.cUF, 35);
        EXPECT_EQ(ret.ano, 24);
        EXPECT_EQ(ret.CNPJ, "11222333000181");
        EXPECT_EQ(ret.Serie, 1);
        EXPECT_EQ(ret.nNFIni, 10);
        EXPECT_EQ(ret.nProt, "135240000001234");
    }
}

} // namespace
} // namespace orvo
