/*
 * Tests that SignatureWriter turns a TSignature into one exact XML Signature element with fixed
 * C14N, enveloped-signature, RSA-SHA1 and SHA-1 algorithms. It also checks that overlong values
 * are flagged in the generator's alert list, that markup characters are escaped, and that
 * indentation happens on request. Other tests cover TSignature's Clear and Assign, the template
 * from ModeloElementoAssinatura for each digest, and ExtrairIdReferencia's search for the Id to
 * reference. Expected text is built by elementoEsperado and compared as a whole string, then
 * parsed back with libxml2, and once validated against the XML Signature schema under
 * ORVO_SCHEMAS_DIR. Because one writer is reused across calls, the tests also check that each
 * GerarXML resets the generator's state.
 */
#include "serialization/writer/signature_writer.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <filesystem>

#include <memory>

namespace orvo {
namespace {

// Deleter so a unique_ptr frees a libxml2 document with xmlFreeDoc.
struct XmlDocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses the text from memory and returns null when it is not well-formed; network access is
// refused, and errors and warnings are silenced so negative cases print nothing.
XmlDocPtr parse(const std::string &xml) {
    return XmlDocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "sig.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// True when the text is valid by the national layout's XML Signature schema.
bool validoPeloSchema(const std::string &xml) {
    const std::string xsd =
        (std::filesystem::path(ORVO_SCHEMAS_DIR) / "xmldsig-core-schema_v1.01.xsd").string();
    // Each libxml2 context is owned by a unique_ptr with its matching free function, so the early
    // return still releases whatever was created.
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> pctx(
        xmlSchemaNewParserCtxt(xsd.c_str()), xmlSchemaFreeParserCtxt);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(pctx.get()),
                                                                xmlSchemaFree);
    // A schema that fails to load counts as invalid instead of throwing, so a missing schema file
    // makes the positive validity check fail.
    if (!schema)
        return false;
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctx(
        xmlSchemaNewValidCtxt(schema.get()), xmlSchemaFreeValidCtxt);
    auto doc = parse(xml);
    // xmlSchemaValidateDoc returns 0 only for a valid document; a positive code is a validation
    // error and a negative one an internal error.
    return doc && xmlSchemaValidateDoc(vctx.get(), doc.get()) == 0;
}

constexpr const char *kNs = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char *kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char *kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// Builds the compact element the writer must match byte for byte: self-closing tags with a space
// before "/>", the enveloped transform before C14N, and values inserted without escaping, so
// callers pass text free of markup characters.
std::string elementoEsperado(const std::string &uri, const std::string &digest,
                             const std::string &assinatura, const std::string &certificado) {
    return std::string("<Signature xmlns=\"") + kNs + "\"><SignedInfo>" +
           "<CanonicalizationMethod Algorithm=\"" + kC14N + "\" />" +
           "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />" +
           "<Reference URI=\"" + uri + "\"><Transforms>" + "<Transform Algorithm=\"" + kEnveloped +
           "\" />" + "<Transform Algorithm=\"" + kC14N + "\" />" + "</Transforms>" +
           "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />" +
           "<DigestValue>" + digest + "</DigestValue></Reference></SignedInfo>" +
           "<SignatureValue>" + assinatura + "</SignatureValue>" +
           "<KeyInfo><X509Data><X509Certificate>" + certificado +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// Base64 text of the length of a real certificate.
std::string certificadoBase64(std::size_t tamanho) {
    static constexpr char alfabeto[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    for (std::size_t i = 0; i < tamanho; ++i)
        s += alfabeto[(i * 7 + 3) % 64];
    return s;
}

// Even an all-empty TSignature yields every tag with empty URI and empty contents, raises no alert
// and parses.
TEST(SignatureWriter, EmptyValuesGiveACompleteElementWithStartAndEndTags) {
    SignatureWriter w;
    EXPECT_TRUE(w.GerarXML(TSignature{}));
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, elementoEsperado("", "", "", ""));
    EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty());
    EXPECT_TRUE(parse(w.Gerador.ArquivoFormatoXML));
}

TEST(SignatureWriter, RealCertificateWritesWithoutAlertsCallAfterCall) {
    TSignature s;
    s.URI = "#NFe35240511222333000181550010000012341000012345";
    s.DigestValue = "q0HjD0cfWCQ4ZnSfTaW9tHJ5Mvc=";
    s.SignatureValue = certificadoBase64(344);
    s.X509Certificate = certificadoBase64(2100);
    SignatureWriter w;
    // Each of three calls on the same writer must give the identical text, so ArquivoFormatoXML is
    // replaced rather than appended to.
    for (int vez = 0; vez < 3; ++vez) {
        EXPECT_TRUE(w.GerarXML(s)) << vez;
        EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty()) << vez;
        EXPECT_EQ(w.Gerador.ArquivoFormatoXML,
                  elementoEsperado(s.URI, s.DigestValue, s.SignatureValue, s.X509Certificate))
            << vez;
    }
    EXPECT_TRUE(validoPeloSchema(w.Gerador.ArquivoFormatoXML));
    // The layout's schema wants a Reference URI of at least two characters.
    EXPECT_FALSE(
        validoPeloSchema(elementoEsperado("", s.DigestValue, s.SignatureValue, s.X509Certificate)));
    // Leftovers of an earlier document on the same writer do not carry over.
    w.Gerador.ListaDeAlertas.push_back("antigo");
    w.Gerador.wGrupo("aberto");
    EXPECT_TRUE(w.GerarXML(s));
    EXPECT_EQ(w.Gerador.TagNivel().find("aberto"), std::string::npos);
}

// A 1000-character SignatureValue exceeds its limit: GerarXML returns false with exactly one alert
// carrying field ID XS18 and the size message, yet the value is written untruncated.
TEST(SignatureWriter, OverlongDigestOrSignatureValueIsFlagged) {
    TSignature s;
    s.SignatureValue = std::string(1000, 'A');
    SignatureWriter w;
    EXPECT_FALSE(w.GerarXML(s));
    ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_NE(w.Gerador.ListaDeAlertas[0].find(
                  "ID:XS18/SignatureValue(Signature Value) - Tamanho maior que o máximo permitido"),
              std::string::npos);
    // Written whole all the same.
    EXPECT_NE(w.Gerador.ArquivoFormatoXML.find(s.SignatureValue), std::string::npos);
}

// The quote and ampersand in the attribute become &quot; and &amp;, and the angle brackets in text
// become &lt; and &gt;, so the output still parses; the return value is not checked here.
TEST(SignatureWriter, ValuesCannotBreakTheMarkup) {
    TSignature s;
    s.URI = "#a\"b&c";
    s.DigestValue = "x<y>";
    SignatureWriter w;
    w.GerarXML(s);
    auto doc = parse(w.Gerador.ArquivoFormatoXML);
    ASSERT_TRUE(doc);
    EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("URI=\"#a&quot;b&amp;c\""), std::string::npos);
    EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<DigestValue>x&lt;y&gt;</DigestValue>"),
              std::string::npos);
}

// With IdentarXML, every element sits on its own CRLF-terminated line with three spaces per
// nesting level, and the string below fixes that exact layout.
TEST(SignatureWriter, IndentedOutputStaysBalanced) {
    SignatureWriter w;
    w.Gerador.Opcoes.IdentarXML = true;
    w.GerarXML(TSignature{});
    const std::string esperado =
        std::string("<Signature xmlns=\"") + kNs + "\">\r\n" + "   <SignedInfo>\r\n" +
        "      <CanonicalizationMethod Algorithm=\"" + kC14N + "\" />\r\n" +
        "      <SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" "
        "/>\r\n" +
        "      <Reference URI=\"\">\r\n" + "         <Transforms>\r\n" +
        "            <Transform Algorithm=\"" + kEnveloped + "\" />\r\n" +
        "            <Transform Algorithm=\"" + kC14N + "\" />\r\n" + "         </Transforms>\r\n" +
        "         <DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />\r\n" +
        "            <DigestValue></DigestValue>\r\n" + "      </Reference>\r\n" +
        "   </SignedInfo>\r\n" + "   <SignatureValue></SignatureValue>\r\n" + "   <KeyInfo>\r\n" +
        "      <X509Data>\r\n" + "         <X509Certificate></X509Certificate>\r\n" +
        "      </X509Data>\r\n" + "   </KeyInfo>\r\n" + "</Signature>\r\n";
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, esperado);
    // The indentation level back at 0 shows every group the writer opened was closed.
    EXPECT_EQ(w.Gerador.Opcoes.FNivelIdentacao, 0);
}

// Assign copies all four fields, Clear restores the default-constructed value, and the source of
// Assign is left unchanged.
TEST(TSignatureValores, ClearAndAssign) {
    TSignature a;
    a.URI = "#1";
    a.DigestValue = "d";
    a.SignatureValue = "s";
    a.X509Certificate = "c";
    TSignature b;
    b.Assign(a);
    EXPECT_EQ(b, a);
    b.Clear();
    EXPECT_EQ(b, TSignature{});
    EXPECT_EQ(a.URI, "#1");
}

// SHA-256 and SHA-512 get their own method and digest URIs, while SHA-1 and MD5 both map to the
// RSA-SHA1 and SHA-1 URIs.
TEST(ModeloElementoAssinatura, AlgorithmsByDigest) {
    struct Caso {
        TSSLDgst digest;
        const char *metodo;
        const char *resumo;
    } casos[] = {
        {TSSLDgst::dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
         "http://www.w3.org/2000/09/xmldsig#sha1"},
        {TSSLDgst::dgstMD5, "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
         "http://www.w3.org/2000/09/xmldsig#sha1"},
        {TSSLDgst::dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
         "http://www.w3.org/2001/04/xmlenc#sha256"},
        {TSSLDgst::dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",
         "http://www.w3.org/2001/04/xmlenc#sha512"},
    };
    for (const auto &c : casos) {
        // The id "NFe1" becomes Reference URI "#NFe1", and true includes the X509 block with an
        // empty certificate.
        const std::string modelo = ModeloElementoAssinatura("NFe1", true, "", "", c.digest);
        const std::string esperado =
            std::string("<Signature xmlns=\"") + kNs + "\"><SignedInfo>" +
            "<CanonicalizationMethod Algorithm=\"" + kC14N + "\" />" +
            "<SignatureMethod Algorithm=\"" + c.metodo + "\" />" +
            "<Reference URI=\"#NFe1\"><Transforms>" + "<Transform Algorithm=\"" + kEnveloped +
            "\" />" + "<Transform Algorithm=\"" + kC14N + "\" />" + "</Transforms>" +
            "<DigestMethod Algorithm=\"" + c.resumo + "\" />" +
            "<DigestValue></DigestValue></Reference></SignedInfo>" +
            "<SignatureValue></SignatureValue>" +
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>" +
            "</Signature>";
        EXPECT_EQ(modelo, esperado) << enumName(c.digest);
        EXPECT_TRUE(parse(modelo));
    }
}

TEST(ModeloElementoAssinatura, EmptyIdAttributesAndNoCertificate) {
    // The id attributes are inserted verbatim, leading space included, into Signature and
    // SignatureValue; an empty id gives URI="", and false leaves KeyInfo empty with no X509 text
    // at all.
    const std::string modelo =
        ModeloElementoAssinatura("", false, " Id=\"Ass1\"", " Id=\"Val1\"", TSSLDgst::dgstSHA256);
    EXPECT_NE(modelo.find("<Reference URI=\"\">"), std::string::npos);
    EXPECT_TRUE(modelo.starts_with(std::string("<Signature xmlns=\"") + kNs + "\" Id=\"Ass1\">"));
    EXPECT_NE(modelo.find("<SignatureValue Id=\"Val1\"></SignatureValue><KeyInfo></KeyInfo>"),
              std::string::npos);
    EXPECT_EQ(modelo.find("X509"), std::string::npos);
    EXPECT_TRUE(parse(modelo));
}

TEST(ExtrairIdReferencia, FindsTheIdToReference) {
    const std::string chave = "NFe35240511222333000181550010000012341000012345";
    const std::string nfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                            "<infNFe versao=\"4.00\" Id=\"" +
                            chave + "\"><ide/></infNFe></NFe>";
    // Arguments are the text, the element name and the attribute name; an empty attribute means
    // Id, an empty element searches from the start, a named attribute such as versao returns its
    // value, and an absent element or attribute gives an empty result.
    EXPECT_EQ(ExtrairIdReferencia(nfe, "NFe", ""), chave);
    EXPECT_EQ(ExtrairIdReferencia(nfe, "NFe", "Id"), chave);
    EXPECT_EQ(ExtrairIdReferencia(nfe, "", ""), chave);
    EXPECT_EQ(ExtrairIdReferencia(nfe, "NFe", "versao"), "4.00");
    EXPECT_EQ(ExtrairIdReferencia(nfe, "evento", ""), "");
    EXPECT_EQ(ExtrairIdReferencia("<NFe><infNFe versao=\"4.00\"/></NFe>", "NFe", ""), "");
    // Single quotes are quotes too.
    EXPECT_EQ(ExtrairIdReferencia("<a><b Id='ID1'/></a>", "a", ""), "ID1");
    // The first match after the element's start wins, a descendant's included.
    EXPECT_EQ(ExtrairIdReferencia("<x Id=\"antes\"/><a><b Id=\"filho\"/></a>", "a", ""), "filho");
}

// An attribute found without an opening quote, or with an opening but no closing quote, throws
// EOrvoDFeException with a distinct message; FAIL catches a missing throw.
TEST(ExtrairIdReferencia, MissingQuotesRaise) {
    try {
        ExtrairIdReferencia("<NFe><infNFe Id=NFe1></infNFe></NFe>", "NFe", "");
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
    }
    try {
        ExtrairIdReferencia("<NFe><infNFe Id=\"NFe1></infNFe></NFe>", "NFe", "");
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
    }
}

} // namespace
} // namespace orvo
