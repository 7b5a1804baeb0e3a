// Signed invoices as other issuers write them (a prefixed Signature) and as
// an attacker would (entities in a DTD, values smuggled past the signature).

#include "platform/util/timezone.h"
#include "security/signer/schema_validator.h"
#include "security/signer/xml_signer_core.h"
#include "serialization/dom/xml_document.h"
#include "serialization/reader/nfe_reader.h"
#include "serialization/writer/nfe_writer.h"
#include "support/run_command.h"
#include "support/security/signer_test_support.h"
#include "support/serialization/nfe_writer_support.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace orvo {
namespace {

using namespace orvo::testing;

// The message every entry point must give for any document that carries a DTD.
constexpr const char *kDtdRefused = "Documento XML com DTD não é aceito";

// Writes with the tzPCN time zone mode fixed, so a record read back from a signed document can be
// written again and compared with it.
std::string Written(TNFe &nfe) {
    TNFeW w(nfe);
    TTimeZoneConf zone;
    zone.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = zone;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// A false result from LerXml is recorded as a test failure; exceptions still propagate to the
// caller.
TNFe Read(const std::string &xml) {
    TNFe nfe;
    TNFeR reader(nfe);
    reader.Leitor.Arquivo = xml;
    EXPECT_TRUE(reader.LerXml());
    return nfe;
}

// Keeps only the first item of the filled invoice, numbered 1, and resets infRespTec to an empty
// value.
TNFe Invoice() {
    TNFe nfe;
    PreencherNFe(nfe);
    const TDetCollectionItem first = nfe.Det[0];
    nfe.Det.Clear();
    nfe.Det.Add() = first;
    nfe.Det[0].Prod.nItem = 1;
    nfe.infRespTec = TinfRespTec{};
    return nfe;
}

// Signs with xmlsec1 through a template whose elements carry the "ds:"
// prefix, as several issuers' software writes them.
std::string SignWithXmlsecPrefixed(const std::string &xml, const std::string &id) {
    // DigestValue, SignatureValue and X509Data are left empty for xmlsec1 to fill. The template
    // asks for a SHA-1 digest and an RSA-SHA1 signature after the enveloped-signature and
    // inclusive canonicalization transforms.
    const std::string dsTemplate =
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
        "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<ds:Reference URI=\"#" +
        id +
        "\"><ds:Transforms>"
        "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<ds:DigestValue/></ds:Reference></ds:SignedInfo><ds:SignatureValue/>"
        "<ds:KeyInfo><ds:X509Data/></ds:KeyInfo></ds:Signature>";
    // The template goes just before the first "</NFe>", making it the last child of NFe.
    const std::string withTemplate = ReplaceFirst(xml, "</NFe>", dsTemplate + "</NFe>");
    const auto dir = testCertificatesDir();
    // The process id in the file names keeps concurrent test processes that share the certificate
    // folder from overwriting each other's files.
    const auto in = dir / ("ds-template-" + std::to_string(getpid()) + ".xml");
    const auto out = dir / ("ds-signed-" + std::to_string(getpid()) + ".xml");
    {
        std::ofstream file(in, std::ios::binary);
        file << withTemplate;
    }
    const auto &taxpayer = testTaxpayerCertificate();
    // --id-attr:Id infNFe makes the Id attribute of infNFe the target of the "#id" reference. The
    // key and the certificate are passed as one comma-joined argument.
    const auto result =
        runCommand({"xmlsec1", "--sign", "--privkey-pem",
                    taxpayer.keyPem.string() + "," + taxpayer.certPem.string(), "--id-attr:Id",
                    "infNFe", "--output", out.string(), in.string()});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    std::string signedXml = readTestFile(out);
    // The temporary files are removed whatever the exit code; the check above already recorded any
    // failure.
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return signedXml;
}

class HostileDocuments : public ::testing::Test {
protected:
    // Crypto port over the taxpayer test certificate, used both to sign and to verify.
    CertificateCryptoPort crypto{TaxpayerCertificate()};

    // Signs infNFe inside NFe with the library's own signer, unlike the ds-prefixed xmlsec1 path.
    std::string SignedInvoice() {
        TNFe nfe = Invoice();
        xmlsign::SignRequest request;
        request.docElement = "NFe";
        request.infElement = "infNFe";
        return xmlsign::Sign(Written(nfe), request, crypto);
    }
};

// A ds-prefixed signature from xmlsec1 must verify with both xmlsec1 and the library. It must read
// back with its prefix, URI, digest and certificate, and still verify after being written again.
TEST_F(HostileDocuments, PrefixedSignatureVerifiesReadsBackAndStillVerifiesWhenWritten) {
    TNFe nfe = Invoice();
    const std::string signedXml = SignWithXmlsecPrefixed(Written(nfe), nfe.infNFe.ID);
    ASSERT_NE(signedXml.find("<ds:DigestValue>"), std::string::npos) << signedXml;
    std::string msg, out;
    ASSERT_EQ(XmlsecVerify(signedXml, "infNFe", out), 0) << out;
    EXPECT_TRUE(xmlsign::Verify(signedXml, msg, "infNFe", crypto)) << msg;
    // The digest algorithm is taken from the document's DigestMethod, here SHA-1.
    EXPECT_EQ(xmlsign::AlgoritmoDigestDoXml(signedXml), TSSLDgst::dgstSHA1);

    TNFe back = Read(signedXml);
    EXPECT_EQ(back.signature.prefixo, "ds");
    EXPECT_EQ(back.signature.URI, "#" + nfe.infNFe.ID);
    ASSERT_FALSE(back.signature.DigestValue.empty());
    EXPECT_NE(signedXml.find("<ds:DigestValue>" + back.signature.DigestValue + "</ds:DigestValue>"),
              std::string::npos);
    EXPECT_EQ(back.signature.X509Certificate.rfind("MII", 0), 0u);
    EXPECT_GT(back.signature.SignatureValue.size(), 300u);

    const std::string rewritten = Written(back);
    // Cuts from the first "<infNFe" up to the closing tag, which is left out. This is the signed
    // part, so the comparison ignores the signature block.
    const auto infNFe = [](const std::string &xml) {
        const auto start = xml.find("<infNFe");
        return xml.substr(start, xml.find("</infNFe>") - start);
    };
    EXPECT_EQ(infNFe(rewritten), infNFe(signedXml));
    EXPECT_NE(rewritten.find("<ds:Signature xmlns:ds="), std::string::npos) << rewritten;
    EXPECT_TRUE(xmlsign::Verify(rewritten, msg, "infNFe", crypto)) << msg;
    EXPECT_EQ(XmlsecVerify(rewritten, "infNFe", out), 0) << out;
}

// Text outside what the signature covers must leave verification passing, while the reader returns
// the same invoice as without it. The cases are a comment inside infNFe, a processing instruction
// before NFe and an Object after KeyInfo.
TEST_F(HostileDocuments, ReaderReadsOnlyWhatTheSignatureCovers) {
    const std::string signedXml = SignedInvoice();
    const TNFe original = Read(signedXml);
    // Makes sure the planted values differ from the real ones; otherwise the equality checks below
    // would pass whatever the reader did.
    ASSERT_NE(original.Entrega.xLgr, "Rua Falsa");
    ASSERT_NE(original.Ide.nNF, 999999);

    struct Case {
        const char *name;
        std::string xml;
    };
    const Case cases[] = {
        {"fake ide and emit in a comment inside infNFe",
         ReplaceFirst(signedXml, "<ide>",
                      "<!--<ide><nNF>999999</nNF></ide><emit><CNPJ>99999999000191</CNPJ>"
                      "<xNome>Emitente Falso</xNome></emit>--><ide>")},
        {"fake ide in a processing instruction before NFe",
         ReplaceFirst(signedXml, "<NFe ",
                      "<?pi <infNFe Id=\"NFe1\"><ide><nNF>888</nNF></ide>?><NFe ")},
        {"delivery address in an Object after KeyInfo",
         ReplaceFirst(signedXml, "</KeyInfo>",
                      "</KeyInfo><Object><entrega><CNPJ>99999999000191</CNPJ>"
                      "<xLgr>Rua Falsa</xLgr><nro>1</nro><xBairro>Centro</xBairro>"
                      "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></entrega>"
                      "</Object>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string msg;
        // ASSERT ends the case if the change broke the signature, since the reader checks only
        // matter for a document that still verifies.
        ASSERT_TRUE(xmlsign::Verify(c.xml, msg, "infNFe", crypto)) << msg;
        const TNFe read = Read(c.xml);
        EXPECT_EQ(read.Ide.nNF, original.Ide.nNF);
        EXPECT_EQ(read.Emit.CNPJCPF, original.Emit.CNPJCPF);
        EXPECT_EQ(read.Emit.xNome, original.Emit.xNome);
        EXPECT_EQ(read.Entrega, original.Entrega);
        EXPECT_EQ(read.signature, original.signature);
    }
}

// Two levels of internal entities: `refs` references to an entity of 1000
// references to an entity of 1000 characters.
std::string EntityBomb(int refs) {
    std::string body;
    for (int i = 0; i < refs; ++i)
        body += "&b;";
    // Entity a holds 1000 'x' and b holds 1000 references to a, so each &b; expands to a million
    // characters. 1700 references would expand to 1.7 GB and 4700 to 4.7 GB, while the text stays
    // under 20 KB. With 0 references only the DTD and an empty r remain.
    return "<!DOCTYPE r [<!ENTITY a \"" + std::string(1000, 'x') + "\"><!ENTITY b \"" +
           [] {
               std::string b;
               for (int i = 0; i < 1000; ++i)
                   b += "&a;";
               return b;
           }() +
           "\">]>" + "<r>" + body + "</r>";
}

TEST_F(HostileDocuments, DocumentsWithADtdAreRefusedEverywhere) {
    const auto start = std::chrono::steady_clock::now();
    // Both sizes must be refused with the DTD message, by the DOM loader and by schema validation
    // alike.
    for (int refs : {1700, 4700}) {
        const std::string bomb = EntityBomb(refs);
        SCOPED_TRACE(bomb.size());
        TOrvoXmlDocument doc;
        try {
            doc.LoadFromXml(bomb);
            // Reports the expanded size if the loader ever accepts the document.
            ADD_FAILURE() << "loaded: " << doc.Root()->Content().size() << " bytes of content";
        } catch (const EOrvoXmlException &e) {
            EXPECT_STREQ(e.what(), kDtdRefused);
        }
        std::string msg;
        EXPECT_FALSE(ValidarXmlComSchema(bomb, kNfeSchema, msg));
        EXPECT_EQ(msg, kDtdRefused);
    }

    // A signed invoice with a DTD whose entities its text uses.
    std::string signedXml = SignedInvoice();
    // Cutting EntityBomb(0) at "<r>" keeps only the DOCTYPE, which is then placed before the
    // signed NFe.
    const std::string dtd = EntityBomb(0);
    signedXml = ReplaceFirst(signedXml, "<NFe ", dtd.substr(0, dtd.find("<r>")) + "<NFe ");
    // xNome gets 1000 &b; references, about a billion characters if expanded. The signature is not
    // recomputed.
    signedXml = ReplaceFirst(
        signedXml, "<xNome>", "<xNome>" + [] {
            std::string refs;
            for (int i = 0; i < 1000; ++i)
                refs += "&b;";
            return refs;
        }());
    SCOPED_TRACE(signedXml.size());
    std::string msg;
    // Verification stops with the DTD message instead of checking the signature.
    EXPECT_FALSE(xmlsign::Verify(signedXml, msg, "infNFe", crypto));
    EXPECT_EQ(msg, kDtdRefused);
    TNFe nfe;
    TNFeR reader(nfe);
    reader.Leitor.Arquivo = signedXml;
    try {
        reader.LerXml();
        ADD_FAILURE() << "read";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), kDtdRefused);
    }
    // All the refusals together must finish within 5 s of wall time, which expanding the entities
    // would far exceed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace orvo
