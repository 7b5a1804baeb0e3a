// An invoice that arrives as an INI form is written as a 4.00 XML that the
// official schema accepts.

#include "model/nfe.h"
#include "serialization/ini/nfe_ini_reader.h"
#include "serialization/ini/nfe_ini_writer.h"
#include "serialization/writer/nfe_writer.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace orvo {
namespace {

using ::testing::IsEmpty;
using namespace orvo::testing;

// Generates XML for test invoices both directly and after a round trip through the INI form, then
// checks the results against each other and against the schema. GerarXml is the only path to XML
// in both tests. It fills the signature through PreencherAssinaturaFicticia, fixes the time zone
// detection mode and always requests the Signature tag, so both sides of a comparison are written
// under the same settings. The first test requires identical XML with and without the form; the
// second reads a request file and checks the decoded values and their XML text.
struct XmlGerado {
    std::string xml;
    std::vector<std::string> alertas;
};

// Takes the invoice by non-const reference because the signature is filled into it before writing;
// the alerts returned are the generator's list and stay empty when nothing was flagged.
XmlGerado GerarXml(TNFe &nfe) {
    TTimeZoneConf fuso;
    fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    PreencherAssinaturaFicticia(nfe);
    TNFeW w(nfe);
    w.TimeZoneConf = fuso;
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    w.GerarXml();
    return {w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

TEST(NFeIniParaXml, InvoicesThroughTheIniFormValidateAndKeepTheirXml) {
    for (const bool nfce : {false, true}) {
        SCOPED_TRACE(nfce ? "NFC-e" : "NF-e");
        TNFe original;
        nfce ? PreencherNFCe(original) : PreencherNFe(original);
        const XmlGerado direto = GerarXml(original);
        ASSERT_THAT(direto.alertas, IsEmpty());

        const std::string ini = TNFeIniWriter(original).GravarIni();
        TNFe lido;
        TNFeIniReader leitor(lido);
        // Ambiente is the integer of the invoice's environment enum plus one, so the reader runs
        // in the same environment as the original.
        leitor.Ambiente = static_cast<int>(original.Ide.tpAmb) + 1;
        ASSERT_TRUE(leitor.LerIni(ini));

        const XmlGerado viaIni = GerarXml(lido);
        EXPECT_THAT(viaIni.alertas, IsEmpty());
        EXPECT_THAT(ErrosDeEsquema(viaIni.xml), IsEmpty());
        EXPECT_EQ(lido.infNFe.ID, original.infNFe.ID);
        // Byte-for-byte equality is the check that the form lost nothing the XML needs.
        EXPECT_EQ(viaIni.xml, direto.xml);
    }
}

// A request written by hand the way a host system writes it: Windows-1252
// accents, old key spellings, blank lines and comments between sections.
TEST(NFeIniParaXml, HandWrittenRequestValidatesAgainstTheSchema) {
    const auto caminho = std::filesystem::path(ORVO_FIXTURES_DIR) / "ini" / "nfe_55_pedido.ini";
    TNFe nfe;
    TNFeIniReader leitor(nfe);
    leitor.Ambiente = 2;
    ASSERT_TRUE(leitor.LerIni(caminho.string()));

    EXPECT_EQ(nfe.Emit.xNome, "COMÉRCIO DE AÇÚCAR ORVO LTDA");
    EXPECT_EQ(nfe.Emit.EnderEmit.xMun, "SÃO PAULO");
    // The CEP is stored as a number and loses its leading zero, which the XML restores: 1001000 is
    // expected below as <CEP>01001000</CEP>.
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(nfe.Dest.EnderDest.CEP, 1310100);
    ASSERT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.Det[1].Prod.xProd, "CAFÉ TORRADO 500 G");
    EXPECT_DOUBLE_EQ(nfe.Det[1].Prod.vUnCom, 15.5); // "15,50"
    EXPECT_EQ(nfe.Det[1].Prod.vProd, Currency::FromString("46.50"));
    EXPECT_EQ(nfe.pag.vTroco, Currency::FromString("34.50"));

    const XmlGerado gerado = GerarXml(nfe);
    EXPECT_THAT(gerado.alertas, IsEmpty());
    EXPECT_THAT(ErrosDeEsquema(gerado.xml), IsEmpty());
    // Only the length is checked here, because the key digits depend on the request's own fields.
    EXPECT_EQ(nfe.infNFe.ID.size(), 47u);
    EXPECT_NE(gerado.xml.find("<CEP>01001000</CEP>"), std::string::npos);
    EXPECT_NE(gerado.xml.find("<vTroco>34.50</vTroco>"), std::string::npos);
}

} // namespace
} // namespace orvo
