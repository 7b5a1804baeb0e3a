/*
 * Exercises the TDFeSSL facade's XML signing: signing and verifying with both certificate back
 * ends and two digests, keeping the caller's declaration, the AntesDeAssinar hook, schema file
 * errors, refused signer choices and the base back end that refuses every operation. Each fixture
 * picks its crypto library, selects the libxml2 signer and loads the test taxpayer's PFX in its
 * constructor, so every test body starts with a certificate ready. Several checks seed the message
 * with "stale" to prove that the call resets it.
 */
#include "security/ssl_facade.h"
#include "support/security/security_test_support.h"
#include "support/security/signer_test_support.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using namespace orvo::testing;
using orvo::testing::dfeMessage;

// GetParam is usable in the constructor, so each instance configures its certificate back end
// before the test body runs.
class FacadeSigning : public ::testing::TestWithParam<TSSLCryptLib> {
protected:
    FacadeSigning() {
        ssl.SetSSLCryptLib(GetParam());
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        orvo::testing::usePfxFile(ssl, orvo::testing::testTaxpayerCertificate());
    }
    TDFeSSL ssl;
};

TEST_P(FacadeSigning, SignsVerifiesAndUnloadsTheCertificate) {
    // Both digests run on the same facade one after the other, so the second pass also checks that
    // the first pass's verification left the facade able to sign again.
    for (TSSLDgst digest : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256}) {
        // The digest set here decides the algorithms written into the Signature, which
        // AlgoritmoDigestDoXml reads back below.
        ssl.SSLDgst = digest;
        const std::string signedXml =
            ssl.Assinar(readFixture("signer/nfe-1-item.xml"), "NFe", "infNFe");
        EXPECT_EQ(signedXml.find('\n'), std::string::npos);
        std::string out;
        EXPECT_EQ(XmlsecVerify(signedXml, "infNFe", out), 0) << out;
        EXPECT_EQ(ssl.SSLXmlSignClass().AlgoritmoDigestDoXml(signedXml), digest);

        std::string msg = "stale";
        EXPECT_TRUE(ssl.VerificarAssinatura(signedXml, msg, "infNFe")) << msg;
        EXPECT_EQ(msg, "");
        // Verification leaves the facade with no certificate read.
        EXPECT_FALSE(ssl.CertificadoLido());

        // The taxpayer's certificate comes back for the next signature.
        const std::string changed =
            ssl.Assinar(ReplaceFirst(signedXml, "<nNF>1</nNF>", "<nNF>7</nNF>"), "NFe", "infNFe");
        EXPECT_TRUE(ssl.VerificarAssinatura(changed, msg, "infNFe")) << msg;
        EXPECT_FALSE(ssl.VerificarAssinatura(ReplaceFirst(changed, "<nNF>7</nNF>", "<nNF>1</nNF>"),
                                             msg, "infNFe"));
        EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");
        EXPECT_FALSE(ssl.CertificadoLido());

        // The national schema fixes SHA-1.
        EXPECT_EQ(ssl.Validar(signedXml, kNfeSchema, msg), digest == TSSLDgst::dgstSHA1) << msg;
    }
}

// The whole suite runs once with OpenSSL and once with WinCrypt as the certificate back end.
INSTANTIATE_TEST_SUITE_P(BothCertificateBackEnds, FacadeSigning,
                         ::testing::Values(TSSLCryptLib::cryOpenSSL, TSSLCryptLib::cryWinCrypt));

class FacadeXmlSign : public ::testing::Test {
protected:
    FacadeXmlSign() {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        orvo::testing::usePfxFile(ssl, orvo::testing::testTaxpayerCertificate());
    }
    TDFeSSL ssl;
};

// rfind(expected, 0) == 0 tests that the result starts with the expected text: the declaration
// exactly as given, case and standalone attribute included, or nothing when none was given,
// followed by the body unchanged up to the signed element.
TEST_F(FacadeXmlSign, TheCallersDeclarationComesBack) {
    const std::string body = "<a><b Id=\"X1\">v</b></a>";
    struct Case {
        std::string declaration; // put in front of the body
        std::string expected;    // what the result starts with
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>",
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><a><b Id=\"X1\">"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b Id=\"X1\">"},
        {"", "<a><b Id=\"X1\">"},
    };
    for (const auto &c : cases) {
        const std::string signedXml = ssl.Assinar(c.declaration + body, "a", "b");
        EXPECT_EQ(signedXml.rfind(c.expected, 0), 0u) << signedXml;
        std::string msg;
        EXPECT_TRUE(ssl.VerificarAssinatura(signedXml, msg, "b")) << msg;
    }
}

// The hook receives the content by reference plus the document and signed element names; this
// first hook only records them, and signing goes on as usual.
TEST_F(FacadeXmlSign, HookBeforeSigning) {
    const std::string xml = "<a><b Id=\"X1\">v</b></a>";
    std::string seenDoc, seenInf;
    ssl.AntesDeAssinar = [&](std::string &, const std::string &doc, const std::string &inf,
                             const std::string &, const std::string &, const std::string &) {
        seenDoc = doc;
        seenInf = inf;
    };
    EXPECT_NE(ssl.Assinar(xml, "a", "b").find("<SignatureValue>"), std::string::npos);
    EXPECT_EQ(seenDoc, "a");
    EXPECT_EQ(seenInf, "b");

    // A hook that overwrites the content makes Assinar return that text as it stands, with no
    // Signature and no declaration added.
    ssl.AntesDeAssinar = [](std::string &conteudo, const std::string &, const std::string &,
                            const std::string &, const std::string &,
                            const std::string &) { conteudo = "<assinado-por-fora/>"; };
    EXPECT_EQ(ssl.Assinar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml, "a", "b"),
              "<assinado-por-fora/>");
}

TEST_F(FacadeXmlSign, SchemaFileChecks) {
    // An empty schema path raises and still clears msg; a missing file raises with its path set
    // between CRLF pairs; the unsigned fixture fails the schema check with a message about the NFe
    // element.
    std::string msg = "stale";
    EXPECT_EQ(dfeMessage([&] { ssl.Validar("<a/>", "", msg); }),
              "Arquivo de Schema não especificado");
    EXPECT_EQ(msg, "");
    EXPECT_EQ(dfeMessage([&] { ssl.Validar("<a/>", "/nao/existe/nfe_v4.00.xsd", msg); }),
              "Arquivo \r\n/nao/existe/nfe_v4.00.xsd\r\nNão encontrado");
    EXPECT_FALSE(ssl.Validar(readFixture("signer/nfe-1-item.xml"), kNfeSchema, msg));
    EXPECT_EQ(msg.rfind(" --> 1871 - Element '{http://www.portalfiscal.inf.br/nfe}NFe'", 0), 0u)
        << msg;
}

// Each refused library raises its own message and leaves the libxml2 signer selected with its
// class in place; signing and verifying still work after all three refusals.
TEST_F(FacadeXmlSign, RefusedChoicesLeaveTheSignerInPlace) {
    struct Case {
        TSSLXmlSignLib lib;
        const char *message;
    };
    const Case cases[] = {
        {TSSLXmlSignLib::xsXmlSec, "Suporte a \"xsXmlSec\" foi desativado por compilação "
                                   "{$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE DFE_SEM_XMLSEC}"},
        {TSSLXmlSignLib::xsMsXml,
         "Suporte a \"xsMsXml\" foi desativado por compilação {$DEFINE DFE_SEM_MSXML}"},
        {TSSLXmlSignLib::xsMsXmlCapicom,
         "Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e sem a diretiva de "
         "compilação {$DEFINE DFE_SEM_MSXML}"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dfeMessage([&] { ssl.SetSSLXmlSignLib(c.lib); }), c.message);
        EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
        EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
    }
    std::string msg;
    EXPECT_TRUE(
        ssl.VerificarAssinatura(ssl.Assinar("<a><b Id=\"X1\">v</b></a>", "a", "b"), msg, "b"))
        << msg;
}

TEST_F(FacadeXmlSign, TheBaseBackEndRefusesEveryOperation) {
    // xsNone selects the base class, which raises on each of the three operations; msg is emptied
    // even though the calls raise.
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
    EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignClass");
    std::string msg = "stale";
    EXPECT_EQ(dfeMessage([&] { ssl.Assinar("<a/>", "a", "a"); }),
              "TDFeSSLXmlSignClass.Assinar, não implementado");
    EXPECT_EQ(dfeMessage([&] { ssl.Validar("<a/>", kNfeSchema, msg); }),
              "\"Validar\" não suportado em: TDFeSSLXmlSignClass");
    EXPECT_EQ(dfeMessage([&] { ssl.VerificarAssinatura("<a/>", msg, "a"); }),
              "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass");
    EXPECT_EQ(msg, "");

    // Clear puts the base back-end back.
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.Clear();
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignClass");
}

} // namespace
} // namespace orvo
