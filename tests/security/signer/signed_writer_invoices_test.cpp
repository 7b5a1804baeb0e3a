/*
 * Checks that invoices produced by the NF-e writer, once signed through the facade with OpenSSL
 * and libxml2, verify in the facade and with xmlsec, pass the NF-e schema, and fail both checks
 * after one digit of the invoice number changes. Each case fills a fresh TNFe, writes it with
 * Written, signs the text at the NFe/infNFe pair and runs the checks on the result. WithItems lets
 * a case grow the item list from the single item the fill gives.
 */
#include "platform/util/timezone.h"
#include "security/ssl_facade.h"
#include "serialization/writer/nfe_writer.h"
#include "support/security/security_test_support.h"
#include "support/security/signer_test_support.h"
#include "support/serialization/nfe_writer_support.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvo {
namespace {

using namespace orvo::testing;

// The writer's text for an invoice, date-times in the state's official zone.
std::string Written(TNFe &nfe, bool indented) {
    TNFeW w(nfe);
    TTimeZoneConf zone;
    zone.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = zone;
    w.Gerador.Opcoes.IdentarXML = indented;
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; a failed
    // generation still returns its text, and the caller's empty check stops the case.
    EXPECT_TRUE(w.GerarXml());
    EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty());
    return w.Gerador.ArquivoFormatoXML;
}

void WithItems(TNFe &nfe, int items) {
    // The first item is copied by value before Clear empties the list, so Det must hold at least
    // one item. For items = 3 the list becomes three copies numbered 1, 2 and 3.
    const TDetCollectionItem first = nfe.Det[0];
    nfe.Det.Clear();
    for (int i = 1; i <= items; ++i) {
        TDetCollectionItem &det = nfe.Det.Add();
        det = first;
        det.Prod.nItem = i;
    }
}

class SignedWriterInvoices : public ::testing::Test {
protected:
    SignedWriterInvoices() {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        orvo::testing::usePfxFile(ssl, orvo::testing::testTaxpayerCertificate());
    }
    TDFeSSL ssl;
};

TEST_F(SignedWriterInvoices, VerifyHereAndWithXmlsecAndValidate) {
    struct Case {
        const char *name;
        std::function<void(TNFe &)> fill;
        bool indented;
    };
    const Case cases[] = {
        {"NF-e, 1 item",
         [](TNFe &n) {
             testing::PreencherNFe(n);
             WithItems(n, 1);
         },
         false},
        {"NF-e, 100 items",
         [](TNFe &n) {
             testing::PreencherNFe(n);
             WithItems(n, 100);
         },
         false},
        {"NF-e as the writer's tests fill it", testing::PreencherNFe, false},
        {"NF-e, indented", testing::PreencherNFe, true},
        {"NFC-e", testing::PreencherNFCe, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TNFe nfe;
        c.fill(nfe);
        const std::string written = Written(nfe, c.indented);
        ASSERT_FALSE(written.empty());
        const std::string signedXml = ssl.Assinar(written, "NFe", "infNFe");

        // Even the indented case must come out of the signer without CR or LF.
        EXPECT_EQ(signedXml.find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(signedXml.find("<Reference URI=\"#" + nfe.infNFe.ID + "\">"), std::string::npos);
        std::string msg, out;
        EXPECT_TRUE(ssl.VerificarAssinatura(signedXml, msg, "infNFe")) << msg;
        EXPECT_EQ(XmlsecVerify(signedXml, "infNFe", out), 0) << out;
        EXPECT_TRUE(ssl.Validar(signedXml, kNfeSchema, msg)) << msg;

        // Putting a 9 in front of the invoice number changes the signed content, so the stored
        // digest no longer matches.
        const std::string changed = ReplaceFirst(signedXml, "<nNF>", "<nNF>9");
        EXPECT_FALSE(ssl.VerificarAssinatura(changed, msg, "infNFe"));
        EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");
        EXPECT_NE(XmlsecVerify(changed, "infNFe", out), 0);
    }
}

} // namespace
} // namespace orvo
