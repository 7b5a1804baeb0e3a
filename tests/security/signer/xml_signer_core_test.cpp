/*
 * Tests the signer core on its own: Sign, Verify, CanonicalElement, AlgoritmoDigestDoXml and the
 * schema validators, with a CertificateCryptoPort over the taxpayer certificate in place of the
 * facade's back end. Most signed texts are checked twice, by Verify here and by xmlsec through
 * XmlsecVerify, and after one value inside the signed element changes both checks must fail. The
 * tests pin the shape of the enveloped Signature, the canonical form, the digest choices, the
 * removal of line breaks, the replacement of old signatures, the byte-for-byte keeping of the rest
 * of the text, the error messages, the refusal of DTDs and the untouched libxml2 process defaults.
 * OneLine and WithoutNewSignature build the expected texts.
 */
#include "platform/exceptions.h"
#include "security/signer/schema_validator.h"
#include "security/signer/xml_signer_core.h"
#include "support/security/signer_test_support.h"

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <gtest/gtest.h>

namespace orvo::xmlsign {
namespace {

using namespace orvo::testing;

// Id of infNFe in the nfe-1-item fixture; the expected Reference URI and the start of the
// canonical form are built from it.
constexpr const char *kNfeId = "NFe35261211222333000181550010000000011123456788";
// The Signature element declares this as its default namespace.
constexpr const char *kDsigNs = "http://www.w3.org/2000/09/xmldsig#";

// A request that signs infNFe and puts the Signature into NFe, with SHA-1 unless told otherwise;
// the Id attribute texts keep their defaults.
SignRequest NfeRequest(TSSLDgst digest = TSSLDgst::dgstSHA1) {
    SignRequest r;
    r.docElement = "NFe";
    r.infElement = "infNFe";
    r.digest = digest;
    return r;
}

class XmlSignerCore : public ::testing::Test {
protected:
    // One crypto port per test; Sign and Verify take it as their last argument.
    CertificateCryptoPort crypto{TaxpayerCertificate()};
};

// One kind of document: the element that receives the Signature, the element that is signed, the
// schema file under ORVO_SCHEMAS_DIR, and a replacement used to tamper with the signed element.
struct DocumentCase {
    const char *name;
    std::string xml;
    const char *docElement;
    const char *infElement;
    const char *schema;
    const char *changedFrom; // a value inside the signed element
    const char *changedTo;
};

// Five kinds, each tampered in a value only it carries; for 100 items, nItem 100 becoming 101
// alters the last item, so the whole element must be covered by the digest.
std::vector<DocumentCase> Documents() {
    return {
        {"NF-e, 1 item, indented", readFixture("signer/nfe-1-item.xml"), "NFe", "infNFe",
         "nfe_v4.00.xsd", "<vProd>10.00</vProd>", "<vProd>11.00</vProd>"},
        {"NF-e, 100 items", NfeWithItems(100), "NFe", "infNFe", "nfe_v4.00.xsd",
         "<det nItem=\"100\">", "<det nItem=\"101\">"},
        {"NFC-e", readFixture("signer/nfce.xml"), "NFe", "infNFe", "nfe_v4.00.xsd", "<mod>65</mod>",
         "<mod>55</mod>"},
        {"cancellation event", readFixture("signer/evento-cancelamento.xml"), "evento", "infEvento",
         "envEventoCancNFe_v1.00.xsd", "<nProt>135260000000001</nProt>",
         "<nProt>135260000000002</nProt>"},
        {"voiding request", readFixture("signer/inutilizacao.xml"), "inutNFe", "infInut",
         "inutNFe_v4.00.xsd", "<nNFFin>20</nNFFin>", "<nNFFin>21</nNFFin>"},
    };
}

TEST_F(XmlSignerCore, SignedDocumentsVerifyHereAndWithXmlsecAndValidate) {
    for (auto &c : Documents()) {
        SCOPED_TRACE(c.name);
        // Built field by field, so digest and the Id texts stay at SignRequest's defaults.
        SignRequest request;
        request.docElement = c.docElement;
        request.infElement = c.infElement;
        const std::string signedXml = Sign(c.xml, request, crypto);

        // No LF or CR anywhere in the output, even for the indented fixture, and exactly one
        // Signature start tag.
        EXPECT_EQ(signedXml.find('\n'), std::string::npos);
        EXPECT_EQ(signedXml.find('\r'), std::string::npos);
        EXPECT_EQ(Count(signedXml, "<Signature "), 1);
        // The Signature closes the element that receives it.
        EXPECT_NE(signedXml.find("</Signature></" + std::string(c.docElement) + ">"),
                  std::string::npos);

        std::string msg;
        // A good verification empties msg.
        EXPECT_TRUE(Verify(signedXml, msg, c.infElement, crypto)) << msg;
        EXPECT_EQ(msg, "");
        std::string out;
        EXPECT_EQ(XmlsecVerify(signedXml, c.infElement, out), 0) << out;
        EXPECT_TRUE(
            ValidarXmlComSchema(signedXml, std::string(ORVO_SCHEMAS_DIR "/") + c.schema, msg))
            << msg;

        const std::string changed = ReplaceFirst(signedXml, c.changedFrom, c.changedTo);
        EXPECT_FALSE(Verify(changed, msg, c.infElement, crypto));
        // The failure message names the signed element, here taken from the case.
        EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"" + std::string(c.infElement) +
                           "\" foi alterado");
        EXPECT_NE(XmlsecVerify(changed, c.infElement, out), 0) << out;
    }
}

TEST_F(XmlSignerCore, NfeSignatureShapeFollowsTheLayout) {
    const std::string signedXml = Sign(readFixture("signer/nfe-1-item.xml"), NfeRequest(), crypto);
    // The caller's declaration stays; Signature is the last child of NFe and
    // references infNFe's Id.
    EXPECT_EQ(signedXml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe ", 0), 0u);
    // The enveloped Signature spelled out up to the DigestValue: empty elements are written with
    // end tags, Canonical XML 1.0 serves as both canonicalisation and last transform, and the
    // default SHA-1 request gives rsa-sha1 and sha1.
    const std::string expectedStart =
        std::string("</infNFe><Signature xmlns=\"") + kDsigNs +
        "\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></"
        "CanonicalizationMethod><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod><Reference "
        "URI=\"#" +
        kNfeId +
        "\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></"
        "Transform><Transform "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></"
        "Transforms><DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod><DigestValue>";
    EXPECT_NE(signedXml.find(expectedStart), std::string::npos) << signedXml;
    EXPECT_NE(signedXml.find("</Signature></NFe>"), std::string::npos);
    // Indentation blanks between tags stay; only the line breaks go.
    EXPECT_NE(signedXml.find("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">  <infNFe"),
              std::string::npos);
    EXPECT_NE(signedXml.find("<X509Certificate>MII"), std::string::npos);
}

TEST_F(XmlSignerCore, CanonicalInfNFeCarriesTheNamespaceOfNFe) {
    // The "ns:infNFe" path finds infNFe in the NF-e namespace; the canonical form declares that
    // namespace, inherited from NFe, on infNFe itself, and puts Id before versao.
    const std::string canonical =
        CanonicalElement(readFixture("signer/nfe-1-item.xml"), "ns:infNFe");
    EXPECT_EQ(canonical.rfind(std::string("<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                          "Id=\"") +
                                  kNfeId + "\" versao=\"4.00\">",
                              0),
              0u)
        << canonical.substr(0, 200);
    // 9 is the length of "</infNFe>", so the canonical text ends exactly with the closing tag.
    EXPECT_EQ(canonical.substr(canonical.size() - 9), "</infNFe>");
    // Escapes as Canonical XML writes them.
    EXPECT_NE(canonical.find("<infCpl>Pedido 123; entrega &amp; montagem</infCpl>"),
              std::string::npos);
}

// Inclusive canonical form: inf receives the default namespace of doc, both prefixes and xml:lang
// from the root. Namespace declarations come before attributes, the default one first, then by
// prefix, and the unqualified Id sorts before every namespaced attribute.
TEST_F(XmlSignerCore, CanonicalFormKeepsEveryNamespaceInScope) {
    const std::string xml = "<r:lote xmlns:r=\"urn:lote\" xmlns:x=\"urn:x\" xml:lang=\"pt\">"
                            "<doc xmlns=\"urn:doc\"><inf Id=\"A1\" x:k=\"1\"><v>1</v></inf></doc>"
                            "</r:lote>";
    EXPECT_EQ(CanonicalElement(xml, "inf"),
              // Attributes sort by namespace URI: the xml: namespace's
              // "http://www.w3.org/XML/1998/namespace" comes before "urn:x".
              "<inf xmlns=\"urn:doc\" xmlns:r=\"urn:lote\" xmlns:x=\"urn:x\" Id=\"A1\" "
              "xml:lang=\"pt\" x:k=\"1\"><v>1</v></inf>");
    // The Signature goes into doc, which sits under the prefixed root; both verifiers must rebuild
    // the same inherited namespaces.
    SignRequest request;
    request.docElement = "doc";
    request.infElement = "inf";
    const std::string signedXml = Sign(xml, request, crypto);
    std::string msg, out;
    EXPECT_TRUE(Verify(signedXml, msg, "inf", crypto)) << msg;
    EXPECT_EQ(XmlsecVerify(signedXml, "inf", out), 0) << out;
}

// Each digest must name its own SignatureMethod and DigestMethod URIs, and AlgoritmoDigestDoXml
// must read the digest back from the SignatureMethod.
TEST_F(XmlSignerCore, DigestChoiceNamesItsAlgorithmsAndVerifies) {
    struct Case {
        TSSLDgst digest;
        const char *method;
        const char *digestMethod;
    };
    const Case cases[] = {
        {TSSLDgst::dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
         "http://www.w3.org/2000/09/xmldsig#sha1"},
        {TSSLDgst::dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
         "http://www.w3.org/2001/04/xmlenc#sha256"},
        {TSSLDgst::dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",
         "http://www.w3.org/2001/04/xmlenc#sha512"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        const std::string signedXml =
            Sign(readFixture("signer/nfe-1-item.xml"), NfeRequest(c.digest), crypto);
        EXPECT_NE(signedXml.find(std::string("<SignatureMethod Algorithm=\"") + c.method + "\">"),
                  std::string::npos);
        EXPECT_NE(
            signedXml.find(std::string("<DigestMethod Algorithm=\"") + c.digestMethod + "\">"),
            std::string::npos);
        EXPECT_EQ(AlgoritmoDigestDoXml(signedXml), c.digest);
        std::string msg, out;
        EXPECT_TRUE(Verify(signedXml, msg, "infNFe", crypto)) << msg;
        EXPECT_EQ(XmlsecVerify(signedXml, "infNFe", out), 0) << out;
    }
}

TEST_F(XmlSignerCore, LineBreaksOfEveryKindAreGoneBeforeTheDigest) {
    const std::string lf = readFixture("signer/nfe-1-item.xml");
    // The same fixture with LF, CRLF and bare CR line ends, rebuilt one character at a time.
    std::string crlf, cr;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    // A line feed written as a character reference is content: it survives
    // as a reference, and the output still has no line break.
    const std::string reference =
        ReplaceFirst(lf, "Pedido 123; entrega", "Pedido 123;&#10;entrega&#13;");
    // Whatever the line ends, the output holds no raw line break and both verifiers accept it.
    for (const std::string &xml : {lf, crlf, cr, reference}) {
        const std::string signedXml = Sign(xml, NfeRequest(), crypto);
        EXPECT_EQ(signedXml.find_first_of("\r\n"), std::string::npos);
        std::string msg, out;
        EXPECT_TRUE(Verify(signedXml, msg, "infNFe", crypto)) << msg;
        EXPECT_EQ(XmlsecVerify(signedXml, "infNFe", out), 0) << out;
    }
    // The references &#10; and &#13; stay written as references in the signed text instead of
    // turning into the characters they stand for.
    EXPECT_NE(Sign(reference, NfeRequest(), crypto).find("Pedido 123;&#10;entrega&#13;"),
              std::string::npos);
}

// Signing a SHA-1 signed text again with SHA-256 leaves a single Signature, the new one.
TEST_F(XmlSignerCore, SigningAgainReplacesTheSignature) {
    const std::string once = Sign(readFixture("signer/nfe-1-item.xml"), NfeRequest(), crypto);
    const std::string twice = Sign(once, NfeRequest(TSSLDgst::dgstSHA256), crypto);
    EXPECT_EQ(Count(twice, "<Signature "), 1);
    EXPECT_NE(twice.find("rsa-sha256"), std::string::npos);
    std::string msg, out;
    EXPECT_TRUE(Verify(twice, msg, "infNFe", crypto)) << msg;
    EXPECT_EQ(XmlsecVerify(twice, "infNFe", out), 0) << out;
}

// The text without its line breaks and the blanks after them, as the NF-e
// writer puts it out.
std::string OneLine(const std::string &xml) {
    // Spaces are dropped only right after a line feed and up to the first other character; tabs,
    // CR and spaces elsewhere stay. For "<a>\n  <b> x" the result is "<a><b> x"; spaces at the
    // very start stay, since lineStart begins false.
    std::string out;
    bool lineStart = false;
    for (char c : xml) {
        if (c == '\n') {
            lineStart = true;
            continue;
        }
        if (lineStart && c == ' ')
            continue;
        lineStart = false;
        out += c;
    }
    return out;
}

// The text with its one Signature block of the XML-DSig namespace cut out.
std::string WithoutNewSignature(const std::string &xml) {
    // The old and the new Signature open with the same tag, so this finds the first one in the
    // text.
    const auto start = xml.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
    // When no start is found, searching from npos yields npos too, so the check fails and the text
    // comes back whole.
    const auto end = xml.find("</Signature>", start);
    EXPECT_NE(end, std::string::npos) << xml;
    if (end == std::string::npos)
        return xml;
    // 12 is the length of "</Signature>".
    return xml.substr(0, start) + xml.substr(end + 12);
}

// Every old Signature is dropped wherever it stands, and the rest of the text, declaration and
// escapes included, must come out byte for byte as given, with the new Signature closing
// docElement.
TEST_F(XmlSignerCore, TextAlreadyInItsWrittenFormIsKeptByteForByte) {
    constexpr const char *kOld = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                                 "<SignedInfo>velha</SignedInfo></Signature>";
    const std::string nfe = OneLine(readFixture("signer/nfe-1-item.xml"));
    // Escapes, a literal quote and apostrophe, references to LF and CR, a tab and UTF-8 text
    // inside infCpl must all survive as written.
    const std::string inside = ReplaceFirst(
        nfe, "<infCpl>", "<infCpl>&amp; &lt; &gt; \" ' &#10;&#13;\t A\xC3\xA7\xC3\xA3o ");
    // Signs inf but puts the Signature into doc, which is not inf's parent in the cases that use
    // it.
    SignRequest nested;
    nested.docElement = "doc";
    nested.infElement = "inf";
    struct Case {
        const char *name;
        std::string xml;
        SignRequest request;
        std::string kept; // what the signed text holds besides the new Signature
        // Verification looks for the Signature beside the signed element
        // only.
        bool verifiable = true;
    };
    // In the nested cases the kept text shows that the &quot; in doc's attribute and the xml:lang
    // on the root stay as written.
    const Case cases[] = {
        {"NF-e on one line", nfe, NfeRequest(), nfe},
        {"references, blanks and non-ASCII text", inside, NfeRequest(), inside},
        {"old Signature at the end", ReplaceFirst(nfe, "</NFe>", std::string(kOld) + "</NFe>"),
         NfeRequest(), nfe},
        {"old Signature before the element that receives the new one",
         std::string("<r xmlns=\"urn:r\" xml:lang=\"pt\"><inf Id=\"I1\">1</inf>") + kOld +
             "<w><doc a=\"&quot;\">2</doc></w></r>",
         nested,
         "<r xmlns=\"urn:r\" xml:lang=\"pt\"><inf Id=\"I1\">1</inf><w><doc "
         "a=\"&quot;\">2</doc></w></r>",
         false},
        {"old Signature after it",
         std::string("<r><inf Id=\"I1\">1</inf><doc>2</doc>") + kOld + "</r>", nested,
         "<r><inf Id=\"I1\">1</inf><doc>2</doc></r>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string signedXml = Sign(c.xml, c.request, crypto);
        EXPECT_EQ(WithoutNewSignature(signedXml), c.kept);
        EXPECT_EQ(Count(signedXml, "<Signature "), 1);
        // In every case the new Signature is the last child of docElement.
        const std::string closing = "</" + c.request.docElement + ">";
        EXPECT_NE(signedXml.find("</Signature>" + closing), std::string::npos);
        if (!c.verifiable)
            continue;
        std::string msg, out;
        EXPECT_TRUE(Verify(signedXml, msg, c.request.infElement, crypto)) << msg;
        EXPECT_EQ(XmlsecVerify(signedXml, c.request.infElement, out), 0) << out;
    }
}

// Each pair differs only in how the same document is written: an empty element, attribute spacing
// and quotes, a character reference and &apos;, trailing blanks, a lowercase single-quoted
// declaration followed by a line break. Equal outputs also require that signing the same input
// twice gives the same bytes.
TEST_F(XmlSignerCore, EveryWayOfWritingADocumentGivesOneSignedText) {
    // Each document beside the same one as the serialiser writes it: the
    // first is written anew, the second kept as it stands; both must give
    // the same bytes.
    const std::string nfe = OneLine(readFixture("signer/nfe-1-item.xml"));
    // A literal ç and apostrophe give the character-reference pair below its plain counterpart.
    const std::string written = ReplaceFirst(nfe, "<infCpl>", "<infCpl>\xC3\xA7 ' x");
    const std::pair<std::string, std::string> pairs[] = {
        {ReplaceFirst(written, "<indPres>1</indPres>", "<indPres>1</indPres><obs/>"),
         ReplaceFirst(written, "<indPres>1</indPres>", "<indPres>1</indPres><obs></obs>")},
        {ReplaceFirst(written, "<det nItem=\"1\">", "<det  nItem='1' >"), written},
        {ReplaceFirst(written, "\xC3\xA7 ' x", "&#xE7; &apos; x"), written},
        {ReplaceFirst(written, "</NFe>", "</NFe>  "), written},
        {"<?xml version='1.0' encoding='utf-8'?>\n" + written.substr(written.find("?>") + 2),
         written},
    };
    for (const auto &[rewritten, kept] : pairs) {
        SCOPED_TRACE(rewritten);
        EXPECT_EQ(Sign(rewritten, NfeRequest(), crypto), Sign(kept, NfeRequest(), crypto));
    }
}

TEST_F(XmlSignerCore, SignatureTagsAndNamespaceContextsAllGiveTheSerialisersText) {
    // Whatever goes into the Signature tags and whatever the element that
    // receives it has in scope, the signed text is the serialiser's text of
    // the signed document, and it verifies.
    const std::string nfe = OneLine(readFixture("signer/nfe-1-item.xml"));
    const std::string root = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    // Three root contexts, each signed with five pairs of Signature and SignatureValue attribute
    // texts, among them single quotes and an entity.
    const std::pair<const char *, std::string> documents[] = {
        {"NF-e", nfe},
        {"prefixed namespace on NFe",
         ReplaceFirst(nfe, root,
                      root + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"")},
        {"xml:lang on NFe", ReplaceFirst(nfe, root, root + " xml:lang=\"pt-BR\"")},
    };
    const std::pair<const char *, const char *> tags[] = {
        {"", ""},
        {" Id=\"Assinatura1\"", " Id=\"Valor1\""},
        {" Id=\"S1\" Ref=\"x y\"", ""},
        {" Id='S1'", " Id='V1'"},
        {" Id=\"a&amp;b\"", ""},
    };
    for (const auto &[name, xml] : documents) {
        for (const auto &[signatureTag, valueTag] : tags) {
            SCOPED_TRACE(std::string(name) + " /" + signatureTag + " /" + valueTag);
            SignRequest request = NfeRequest();
            request.idSignature = signatureTag;
            request.idSignatureValue = valueTag;
            const std::string signedXml = Sign(xml, request, crypto);
            const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
            // ASSERT so that the substr below never runs on text lacking the declaration.
            ASSERT_EQ(signedXml.rfind(declaration, 0), 0u);
            // SerializedRoot re-serialises the root of the signed text; the bytes after the
            // declaration must equal it.
            EXPECT_EQ(signedXml.substr(declaration.size()), SerializedRoot(signedXml));
            std::string msg, out;
            EXPECT_TRUE(Verify(signedXml, msg, "infNFe", crypto)) << msg;
            EXPECT_EQ(XmlsecVerify(signedXml, "infNFe", out), 0) << out;
        }
    }
}

// infElement equal to docElement and no Id attribute: the Reference URI is empty, so the whole
// document is digested, with the enveloped Signature left out by its transform.
TEST_F(XmlSignerCore, WithoutIdTheWholeDocumentIsSigned) {
    const std::string xml = "<pedido xmlns=\"urn:pedido\"><item>1</item><item>2</item></pedido>";
    SignRequest request;
    request.docElement = "pedido";
    request.infElement = "pedido";
    const std::string signedXml = Sign(xml, request, crypto);
    EXPECT_NE(signedXml.find("<Reference URI=\"\">"), std::string::npos);
    // No declaration in, none out.
    EXPECT_EQ(signedXml.rfind("<pedido xmlns=\"urn:pedido\"><item>1</item>", 0), 0u);
    std::string msg, out;
    EXPECT_TRUE(Verify(signedXml, msg, "pedido", crypto)) << msg;
    // An empty id tells XmlsecVerify to check the whole-document reference.
    EXPECT_EQ(XmlsecVerify(signedXml, "", out), 0) << out;
    const std::string changed = ReplaceFirst(signedXml, "<item>2</item>", "<item>3</item>");
    EXPECT_FALSE(Verify(changed, msg, "pedido", crypto));
    EXPECT_NE(XmlsecVerify(changed, "", out), 0);
}

// An ISO-8859-1 declaration is removed, and the output starts right at the root element.
TEST_F(XmlSignerCore, DeclarationOtherThanUtf8IsDropped) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b Id=\"X1\">v</b></a>";
    SignRequest request;
    request.docElement = "a";
    request.infElement = "b";
    const std::string signedXml = Sign(xml, request, crypto);
    EXPECT_EQ(signedXml.rfind("<a><b Id=\"X1\">v</b><Signature ", 0), 0u) << signedXml;
    std::string msg;
    EXPECT_TRUE(Verify(signedXml, msg, "b", crypto)) << msg;
}

// Only the start of each message is compared: invalid UTF-8 bytes and an unclosed element both
// fail in parsing, a missing docElement finds nothing, an empty docElement with an unknown
// infElement cannot find the Signature node, and an unterminated Id quote stops the URI search.
TEST_F(XmlSignerCore, SigningFailuresRaiseTheirMessages) {
    const std::string nfe = readFixture("signer/nfe-1-item.xml");
    struct Case {
        std::string xml;
        SignRequest request;
        std::string messageStart;
    };
    SignRequest noDoc = NfeRequest();
    noDoc.docElement = "NFeX";
    SignRequest noInf = NfeRequest();
    noInf.docElement = "";
    noInf.infElement = "infNFeX";
    const Case cases[] = {
        // Invalid UTF-8 under a UTF-8 declaration.
        {ReplaceFirst(nfe, "PRODUTO DE TESTE", "PRODUTO \xE7\xE3O"), NfeRequest(),
         "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "},
        {"<NFe><infNFe Id=\"1\"></NFe>", NfeRequest(),
         "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "},
        {nfe, noDoc, "Nenhum elemento encontrado"},
        {nfe, noInf, "Erro: Falha ao localizar o nó de Assinatura"},
        {"<NFe><infNFe Id=\"abc></infNFe></NFe>", NfeRequest(),
         "Não encontrei inicio do URI: aspas final"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.messageStart);
        try {
            Sign(c.xml, c.request, crypto);
            ADD_FAILURE() << "no exception";
        } catch (const EOrvoDFeException &e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
        }
    }
}

TEST_F(XmlSignerCore, VerificationReportsWhatIsWrong) {
    const std::string signedXml = Sign(readFixture("signer/nfe-1-item.xml"), NfeRequest(), crypto);
    // 16 is the length of "<SignatureValue>", so this points at the first base64 character of the
    // value.
    const auto sigValue = signedXml.find("<SignatureValue>") + 16;
    std::string badSignature = signedXml;
    // Swapping between A and B corrupts the signature while keeping valid base64, so the failure
    // comes from the RSA check and not from decoding.
    badSignature[sigValue] = badSignature[sigValue] == 'A' ? 'B' : 'A';
    const std::string unsupported = ReplaceFirst(signedXml, "xmldsig#rsa-sha1", "xmldsig#rsa-md5");
    // A Signature outside the XML-DSig namespace is not found as a Signature.
    const std::string noNamespace = ReplaceFirst(readFixture("signer/nfe-1-item.xml"), "</infNFe>",
                                                 "</infNFe><Signature><SignedInfo/></Signature>");
    struct Case {
        std::string xml;
        std::string message;
    };
    const Case cases[] = {
        {badSignature, "SignatureValue não confere. Assinatura inválida"},
        {unsupported, "Digest Algorithm, \"rsa-md5\" não suportado"},
        {noNamespace, "Erro: Falha ao localizar o nó de Assinatura"},
        {readFixture("signer/inutilizacao.xml"), "Erro: Falha ao localizar o nó de Assinatura"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::string msg = "stale";
        // Verify reports each fault by returning false and writing the message, not by raising.
        EXPECT_FALSE(Verify(c.xml, msg, "infNFe", crypto));
        EXPECT_EQ(msg, c.message);
    }
    std::string msg;
    // Text that does not parse also gives false with the parser's message.
    EXPECT_FALSE(Verify("<NFe>", msg, "infNFe", crypto));
    EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u) << msg;
}

// Only the Algorithm of SignatureMethod is read: uppercase RSA-SHA1 is accepted too. A base URI
// outside the known namespaces counts as no algorithm at all, while a known form with an
// unsupported digest names its part after the '#'.
TEST(AlgoritmoDigestDoXml, ReadsTheSignatureMethod) {
    struct Case {
        const char *algorithm;
        TSSLDgst digest;
    };
    const Case cases[] = {
        {"http://www.w3.org/2000/09/xmldsig#rsa-sha1", TSSLDgst::dgstSHA1},
        {"http://www.w3.org/2000/09/xmldsig#RSA-SHA1", TSSLDgst::dgstSHA1},
        {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", TSSLDgst::dgstSHA256},
        {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", TSSLDgst::dgstSHA512},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AlgoritmoDigestDoXml(std::string("<SignedInfo><SignatureMethod Algorithm=\"") +
                                       c.algorithm + "\"/></SignedInfo>"),
                  c.digest)
            << c.algorithm;

    struct Bad {
        const char *xml;
        const char *message;
    };
    const Bad bad[] = {
        {"<SignedInfo/>", "Não foi possivel recuperar o \"Digest Algorithm\" do XML"},
        {"<SignatureMethod Algorithm=\"urn:other#rsa-sha1\"/>",
         "Não foi possivel recuperar o \"Digest Algorithm\" do XML"},
        {"<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384\"/>",
         "Digest Algorithm, \"rsa-sha384\" não suportado"},
    };
    for (const auto &b : bad) {
        try {
            AlgoritmoDigestDoXml(b.xml);
            ADD_FAILURE() << b.xml;
        } catch (const EOrvoDFeException &e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}

// A DTD is refused before anything is expanded or fetched; Sign raises, and schema validation
// returns false with the same message.
TEST_F(XmlSignerCore, EntitiesAreNeverExpandedNorFetched) {
    const std::string xml = "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file:///etc/hostname\">"
                            "<!ENTITY int \"interna\">]><a><b Id=\"X1\">&ext;&int;</b></a>";
    SignRequest request;
    request.docElement = "a";
    request.infElement = "b";
    try {
        Sign(xml, request, crypto);
        ADD_FAILURE() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Documento XML com DTD não é aceito");
    }
    std::string msg;
    EXPECT_FALSE(ValidarXmlComSchema(xml, ORVO_SCHEMAS_DIR "/nfe_v4.00.xsd", msg));
    EXPECT_EQ(msg, "Documento XML com DTD não é aceito");
}

TEST_F(XmlSignerCore, LibxmlProcessDefaultsStayAsTheyWere) {
    // Process-wide libxml2 settings and hooks, the two function pointers compared by value; Sign,
    // Verify and the uncached schema check must each put every one back as they found it.
    auto defaults = [] {
        return std::vector<long>{
            xmlSubstituteEntitiesDefaultValue,
            xmlLoadExtDtdDefaultValue,
            xmlIndentTreeOutput,
            xmlSaveNoEmptyTags,
            xmlKeepBlanksDefaultValue,
            reinterpret_cast<long>(xmlParserInputBufferCreateFilenameValue),
            reinterpret_cast<long>(xmlStructuredError),
        };
    };
    const auto before = defaults();
    const std::string signedXml = Sign(readFixture("signer/nfe-1-item.xml"), NfeRequest(), crypto);
    std::string msg;
    EXPECT_TRUE(Verify(signedXml, msg, "infNFe", crypto)) << msg;
    EXPECT_TRUE(ValidarXmlComSchemaSemCache(signedXml, kNfeSchema, msg)) << msg;
    EXPECT_EQ(defaults(), before);
}

TEST_F(XmlSignerCore, AttributeTextsGoIntoTheSignatureTags) {
    // The Id texts are raw attribute text with a leading space, placed verbatim into the Signature
    // and SignatureValue start tags after any xmlns.
    SignRequest request = NfeRequest();
    request.idSignature = " Id=\"Assinatura1\"";
    request.idSignatureValue = " Id=\"Valor1\"";
    const std::string signedXml = Sign(readFixture("signer/nfe-1-item.xml"), request, crypto);
    EXPECT_NE(signedXml.find(std::string("<Signature xmlns=\"") + kDsigNs +
                             "\" Id=\"Assinatura1\"><SignedInfo>"),
              std::string::npos);
    EXPECT_NE(signedXml.find("<SignatureValue Id=\"Valor1\">"), std::string::npos);
    std::string msg, out;
    EXPECT_TRUE(Verify(signedXml, msg, "infNFe", crypto)) << msg;
    EXPECT_EQ(XmlsecVerify(signedXml, "infNFe", out), 0) << out;
}

} // namespace
} // namespace orvo::xmlsign
