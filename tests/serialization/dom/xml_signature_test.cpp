/*
 * Tests the XML digital-signature block. A minimal concrete writer builds the Signature node from
 * a TSignature, and the test compares the exact markup. It then validates the markup against an
 * official schema file when one is installed, and reads it back with LerAssinaturaNo to check the
 * round trip. Separate tests cover empty values with the node appended into a document, and
 * reading ds:-prefixed elements by local name with trimming, partial input and a null node.
 */
#include "model/signature.h"
#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_writer.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace orvo {
namespace {

// Concrete writer that exists only to reach GerarAssinatura and the document helpers: GerarXml
// does nothing and CriarOpcoes hands back default options.
class TWriterAssinatura : public TOrvoXmlWriter {
public:
    bool GerarXml() override { return true; }

protected:
    std::unique_ptr<TOrvoXmlWriterOptions> CriarOpcoes() override {
        return std::make_unique<TOrvoXmlWriterOptions>();
    }
};

// Validates a text against one of the official schemas; returns the
// validation result (0 = valid) or -100 when the schema is missing.
int ValidarContraEsquema(const std::string &xml, const std::string &schemaFile) {
    // The schema path is the file name joined under ORVO_SCHEMAS_DIR; when that file is absent the
    // -100 sentinel lets the caller skip instead of fail.
    const std::filesystem::path path = std::filesystem::path(ORVO_SCHEMAS_DIR) / schemaFile;
    if (!std::filesystem::exists(path))
        return -100;
    // Each libxml object is owned by a unique_ptr with its matching free function, so every return
    // path releases them, in reverse order of creation.
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
        xmlSchemaNewParserCtxt(path.c_str()), xmlSchemaFreeParserCtxt);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(parser.get()),
                                                                xmlSchemaFree);
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> valid(
        xmlSchemaNewValidCtxt(schema.get()), xmlSchemaFreeValidCtxt);
    // XML_PARSE_NONET keeps the parser from fetching anything over the network while it reads the
    // text.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET),
        xmlFreeDoc);
    // Checked only after all steps, since a unique_ptr holding null calls no deleter; a failure in
    // schema parsing, context creation or document parsing gives -1, which is kept apart from the
    // -100 of a missing file.
    if (!schema || !valid || !doc)
        return -1;
    return xmlSchemaValidateDoc(valid.get(), doc.get());
}

// The expected string pins the whole element: the xmldsig default namespace only on Signature,
// explicit closing tags even for the empty Algorithm elements, and the four TSignature values
// placed verbatim into Reference URI, DigestValue, SignatureValue and X509Certificate.
TEST(XmlSignature, GerarAssinaturaBuildsTheSignatureElement) {
    TWriterAssinatura writer;
    TSignature signature;
    signature.URI = "#NFe35240511222333000181550010000000011000000019";
    signature.DigestValue = "ZGlnZXN0";
    signature.SignatureValue = "c2lnbmF0dXJl";
    signature.X509Certificate = "Y2VydGlmaWNhZG8=";
    auto node = writer.GerarAssinatura(signature);
    ASSERT_NE(node, nullptr);
    const std::string xml = node->OuterXml();
    EXPECT_EQ(xml,
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod "
              "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
              "</CanonicalizationMethod>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\">"
              "</SignatureMethod>"
              "<Reference URI=\"#NFe35240511222333000181550010000000011000000019\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\">"
              "</Transform>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
              "</Transform></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
              "<DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo>"
              "<SignatureValue>c2lnbmF0dXJl</SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate></X509Data>"
              "</KeyInfo></Signature>");
    // Schema validation runs after the exact comparison, so that comparison still counts on
    // machines without the schemas; a skip also drops the read-back below.
    const int valid = ValidarContraEsquema(xml, "xmldsig-core-schema_v1.01.xsd");
    if (valid == -100)
        GTEST_SKIP() << "official schemas not installed";
    EXPECT_EQ(valid, 0);

    // Read back through the document model.
    TOrvoXmlDocument doc;
    doc.LoadFromXml(xml);
    TSignature lida;
    LerAssinaturaNo(doc.Root(), lida);
    // Reading the writer's own output must rebuild a TSignature equal to the one written, field
    // for field.
    EXPECT_EQ(lida, signature);
}

TEST(XmlSignature, EmptyValuesGiveEmptyElementsAndTheNodeCanBeAppended) {
    TWriterAssinatura writer;
    writer.Document().SetRoot(writer.CriarElemento("NFe"));
    // A default TSignature still yields every element, only empty, and the node moves into the NFe
    // root through AppendChild.
    writer.Document().Root()->AppendChild(writer.GerarAssinatura(TSignature{}));
    const std::string xml = writer.Document().Xml();
    EXPECT_NE(xml.find("<Reference URI=\"\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<DigestValue></DigestValue>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<SignatureValue></SignatureValue>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<X509Certificate></X509Certificate>"), std::string::npos) << xml;
    // GerarAssinatura records no alerts, even when every value is empty.
    EXPECT_TRUE(writer.ListaDeAlertas().empty());
}

TEST(XmlSignature, LerAssinaturaNoFindsElementsByLocalName) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<NFe><ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
                    "<ds:SignedInfo><ds:Reference URI=\" #ID1 \"><ds:DigestValue> AAA= "
                    "</ds:DigestValue></ds:Reference></ds:SignedInfo>"
                    "<ds:SignatureValue>BBB=</ds:SignatureValue>"
                    "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>CCC=</ds:X509Certificate>"
                    "</ds:X509Data></ds:KeyInfo></ds:Signature></NFe>");
    TSignature signature;
    // FindAnyNs matches the ds:-prefixed Signature by its local name; the reader also trims
    // values, as the spaces around #ID1 and AAA= show.
    LerAssinaturaNo(doc.Root()->Childrens().FindAnyNs("Signature"), signature);
    EXPECT_EQ(signature.URI, "#ID1");
    EXPECT_EQ(signature.DigestValue, "AAA=");
    EXPECT_EQ(signature.SignatureValue, "BBB=");
    EXPECT_EQ(signature.X509Certificate, "CCC=");

    // Missing parts leave their values empty; no node changes nothing.
    doc.LoadFromXml("<Signature><SignatureValue>S</SignatureValue></Signature>");
    TSignature partial;
    // Preset so the check below proves that the reader overwrites a value missing from the XML
    // with empty instead of keeping it.
    partial.URI = "antigo";
    LerAssinaturaNo(doc.Root(), partial);
    EXPECT_EQ(partial.URI, "");
    EXPECT_EQ(partial.DigestValue, "");
    EXPECT_EQ(partial.SignatureValue, "S");
    EXPECT_EQ(partial.X509Certificate, "");
    // A null node is a no-op: the value read before stays untouched.
    LerAssinaturaNo(nullptr, partial);
    EXPECT_EQ(partial.SignatureValue, "S");
}

} // namespace
} // namespace orvo
