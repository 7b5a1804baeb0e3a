// End to end: an NFC-e signed by the document code with a test security
// code and its protocol attached, written as PDF and read back with
// pdfinfo, pdftotext, pdftoppm and zbarimg.

#include "printing/nfce/danfce_fortes.h"
#include "printing/nfce/danfce_test_support.h"

#include "platform/report/pdf_tools_support.h"
#include "platform/util/datetime_text.h"
#include "platform/util/files.h"
#include "printing/base/documento_impresso.h"
#include "services/orvo_nfe.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace orvo {
namespace {

using namespace testing::recibo;
using teste_servicos::ComponenteDeTeste;

// The text of a PDF with every run of blanks and line breaks made one blank.
std::string corridoDoPdf(const std::filesystem::path &arquivo) {
    // `pdftotext` breaks lines wherever the layout wraps. Collapsing every run of blanks and line
    // breaks into one blank lets a search for a multi-word phrase match across those breaks.
    return std::regex_replace(textoDoPdf(arquivo), std::regex("\\s+"), " ");
}

// A signed NFC-e of `itens` items with an authorisation protocol, and a
// receipt component linked to its NF-e component writing PDFs to a folder.
class NFCeAssinada {
public:
    // The note comes from `AdicionarNFCe`, and item 1 serves as a template for items 2 to `itens`.
    // Totals and `tpAmb` are set before `Assinar`, so the signing step sees them. The protocol
    // fields are filled only after signing, with the key taken from `NumID`. Example: for 3 items,
    // `vProd` = 45, `vDesc` = 1 and `vNF` = 44.
    explicit NFCeAssinada(int itens, TpcnTipoAmbiente ambiente = TpcnTipoAmbiente::taProducao) {
        garantirAplicacao();
        nota = &t.AdicionarNFCe();
        TNFe &n = nota->NFe();
        // Kept as a copy, not a reference, because each `Add` changes the collection that `Det[0]`
        // lives in.
        const TDetCollectionItem modelo = n.Det[0];
        for (int i = 1; i < itens; ++i) {
            TDetCollectionItem &det = n.Det.Add();
            det = modelo;
            // Item numbers run from 1, and item 1 is the template, so the last item is "PRODUTO
            // NUMERO 60" when `itens` is 60.
            det.Prod.nItem = i + 1;
            det.Prod.cProd = "A" + std::to_string(i + 1);
            det.Prod.xProd = "PRODUTO NUMERO " + std::to_string(i + 1);
        }
        n.Total.ICMSTot.vProd = Currency(15 * itens);
        n.Total.ICMSTot.vDesc = Currency(1);
        n.Total.ICMSTot.vNF = Currency(15 * itens - 1);
        n.Ide.tpAmb = ambiente;
        nota->Assinar();
        n.procNFe.nProt = "135240000000077";
        n.procNFe.cStat = 100;
        n.procNFe.chNFe = nota->NumID();
        n.procNFe.dhRecbto = EncodeDateTime(2024, 3, 20, 18, 6, 0);

        // Sets up a continuous form with PDF output into this instance's own folder. `pasta` is
        // declared after `danfce`, but every member is built before the constructor body runs, so
        // its path is ready here.
        danfce.SetOrvoNFe(&t.nfe);
        danfce.MostraStatus = false;
        danfce.MostraPreview = false;
        danfce.FormularioContinuo = true;
        danfce.MargemEsquerda = 1;
        danfce.MargemDireita = 1;
        danfce.MargemSuperior = 2;
        danfce.MargemInferior = 2;
        danfce.SetPathPDF(pasta.caminho().string());
    }

    TNFe &nfe() { return nota->NFe(); }
    // `ArquivoPDF` is read right after printing, so it names the file this call wrote. Each print
    // replaces what the previous one reported.
    std::filesystem::path venda() {
        danfce.ImprimirDANFEPDF(&nfe());
        return danfce.ArquivoPDF();
    }
    std::filesystem::path cancelamento() {
        danfce.ImprimirEVENTOPDF(&nfe());
        return danfce.ArquivoPDF();
    }

    // `nota` points into `t`, and `danfce` holds `&t.nfe`. Declaring `t` first means it is
    // destroyed after both.
    ComponenteDeTeste t;
    NotaFiscal *nota = nullptr;
    TOrvoNFeDANFCeFortes danfce;
    testing::PastaDeTeste pasta;
};

// A 60-item receipt must still fit on one page, since the continuous form lets the page grow in
// length instead of breaking. Its width must stay within 0.05 mm of 80. The QR code read back must
// be the only symbol and must equal the stored `qrCode` byte for byte.
TEST(ReciboPdf, ContinuousReceiptIsOnePageOfEightyMillimetres) {
    for (int itens : {3, 60}) {
        SCOPED_TRACE(itens);
        NFCeAssinada n(itens);
        const auto pdf = n.venda();
        EXPECT_EQ(pdf.filename(), n.nota->NumID() + "-nfe.pdf");
        EXPECT_EQ(paginasDoPdf(pdf), 1);
        EXPECT_NEAR(larguraMmDoPdf(pdf), 80, 0.05);
        const std::string texto = corridoDoPdf(pdf);
        EXPECT_NE(texto.find("PRODUTO NUMERO " + std::to_string(itens)), std::string::npos);
        EXPECT_EQ(qrCodesDoPdf(pdf), std::vector<std::string>{n.nfe().infNFeSupl.qrCode});
    }
}

// Only a three-item receipt from `NFCeAssinada` is checked here: its totals give 45,00 before the
// discount of 1 and 44,00 to pay. "003 45,00" expects the item count and the total to sit next to
// each other once line breaks are collapsed.
TEST(ReciboPdf, SaleReceiptTexts) {
    NFCeAssinada n(3);
    const std::string texto = corridoDoPdf(n.venda());
    const std::string chave = n.nota->NumID();
    // The access key is expected in groups of four characters separated by blanks, so "abcdefgh"
    // becomes "abcd efgh".
    std::string blocos;
    for (std::size_t i = 0; i < chave.size(); i += 4)
        blocos += (i ? " " : "") + chave.substr(i, 4);
    for (const std::string &esperado :
         {std::string("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA"),
          std::string("Consulte pela Chave de Acesso em"), blocos,
          std::string("Protocolo de Autorização: 135240000000077"),
          std::string("Data de Autorização 20/03/2024 18:06:00"),
          std::string("001 A1 CAFE EXPRESSO"), std::string("002 A2 PRODUTO NUMERO 2"),
          std::string("VALOR TOTAL R$"), std::string("003 45,00"),
          std::string("VALOR A PAGAR R$ 44,00"), std::string("FORMA DE PAGAMENTO"),
          std::string("Troco R$ 5,00")})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    // A production note must carry no homologation notice anywhere in its text.
    EXPECT_EQ(texto.find("HOMOLOGAÇÃO"), std::string::npos);
}

// Same three-item note, but signed with the homologation environment. Both environment notices
// must appear in the printed text.
TEST(ReciboPdf, TestEnvironmentCarriesItsNotices) {
    NFCeAssinada n(3, TpcnTipoAmbiente::taHomologacao);
    ASSERT_EQ(n.nfe().Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    const std::string texto = corridoDoPdf(n.venda());
    EXPECT_NE(texto.find("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), std::string::npos) << texto;
    EXPECT_NE(texto.find("SEM VALOR FISCAL"), std::string::npos);
}

// Each case prints the note once and reads back its QR code. Cases marked `semQRCodeGuardado`
// replace the stored code with a blank, so the receipt must show what `GetURLQRCode` builds. The
// other cases must show the stored code unchanged. The plain sale with a stored code is covered by
// the first test.
TEST(ReciboPdf, QRCodeReadsBackInEveryLayout) {
    struct Caso {
        const char *nome;
        bool lateral;
        bool cancelamento;
        bool semQRCodeGuardado;
    };
    const Caso casos[] = {
        {"venda, texto do componente", false, false, true},
        {"lateral", true, false, false},
        {"lateral, texto do componente", true, false, true},
        {"cancelamento", false, true, false},
        {"cancelamento, texto do componente", false, true, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        NFCeAssinada n(3);
        const std::string guardado = n.nfe().infNFeSupl.qrCode;
        if (caso.semQRCodeGuardado)
            n.nfe().infNFeSupl.qrCode = " ";
        const std::string esperado =
            caso.semQRCodeGuardado ? n.t.nfe.GetURLQRCode(n.nfe()) : guardado;
        // Stops the case before comparing, so that an empty expected code cannot make the
        // comparison pass for the wrong reason.
        ASSERT_FALSE(esperado.empty());
        n.danfce.ImprimeQRCodeLateral = caso.lateral;
        const auto pdf = caso.cancelamento ? n.cancelamento() : n.venda();
        EXPECT_EQ(qrCodesDoPdf(pdf), std::vector<std::string>{esperado});
        // A cancellation receipt also keeps the 80 mm width and must state that the document is
        // cancelled.
        if (caso.cancelamento) {
            EXPECT_NEAR(larguraMmDoPdf(pdf), 80, 0.05);
            EXPECT_NE(corridoDoPdf(pdf).find("DOCUMENTO CANCELADO"), std::string::npos);
        }
    }
}

// The processed XML of `n` as the authority returns it: the signed invoice
// and a protocol whose time the authority wrote in UTC, one minute after the
// emission.
std::string nfeProcEmUtc(NFCeAssinada &n) {
    // The XML declaration is cut off because the signed invoice is embedded inside `nfeProc`,
    // which opens with its own declaration. A second declaration in the middle would not be
    // well-formed XML. `rfind(..., 0) == 0` is a starts-with test.
    std::string nfe = n.nota->XMLOriginal();
    if (nfe.rfind("<?xml", 0) == 0)
        nfe.erase(0, nfe.find("?>") + 2);
    const std::optional<int> fuso = FusoDoCampo(nfe, "dhEmi");
    // A missing offset fails the test, but `value_or(0)` still lets a document be built. The
    // offset is used as minutes east of UTC. Example: with an offset of -180 and an emission at
    // 18:05:09, `IncMinute` adds 1 - (-180) = 181 minutes, giving 21:06:09, which is written with
    // "+00:00".
    EXPECT_TRUE(fuso.has_value());
    const TDateTime utc = IncMinute(n.nfe().Ide.dEmi, 1 - fuso.value_or(0));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           nfe +
           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SIM</verAplic>"
           "<chNFe>" +
           n.nota->NumID() + "</chNFe><dhRecbto>" + dateTimeToIsoWithOffset(utc, "+00:00") +
           "</dhRecbto><nProt>135240000000077</nProt><digVal>AAAA</digVal><cStat>100</cStat>"
           "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

// In homologation the authorised XML carries the layout's text in place of
// the first item's description. The receipt printed right after the
// authorisation shows what was authorised, so that it equals a reprint from
// the filed XML; the authorisation time is in the zone of the emission.
TEST(ReciboPdf, FirstPrintEqualsTheReprintOfTheAuthorisedXml) {
    NFCeAssinada n(3, TpcnTipoAmbiente::taHomologacao);
    const std::string proc = nfeProcEmUtc(n);
    // From here the note's original XML is the processed document, with the protocol time in UTC.
    // The expected text is that time shifted back to the emission's clock: emission plus one
    // minute.
    n.nota->SetXMLOriginal(proc);
    const std::string autorizacao =
        "Data de Autorização " + dateTimeToBr(IncMinute(n.nfe().Ide.dEmi, 1));

    // The first print goes through `NotaImpressa`, built from the note right after authorisation.
    NotaImpressa impressa(*n.nota);
    n.danfce.ImprimirDANFEPDF(impressa.NFe());
    const std::string primeira = corridoDoPdf(n.danfce.ArquivoPDF());

    const std::filesystem::path arquivo = n.pasta.caminho() / "arquivada-nfe.xml";
    writeFile(arquivo, proc);
    TNotasFiscais &notas = n.t.nfe.NotasFiscais();
    // The collection is emptied first so that `Items(0)` is the note just loaded from the filed
    // XML, not the one built by the constructor.
    notas.Clear();
    ASSERT_TRUE(notas.LoadFromFile(arquivo.string(), false));
    NotaFiscal &arquivada = notas.Items(0);
    AlinharHorariosAoEmitente(arquivada.NFe(), arquivada.XMLOriginal());
    n.danfce.ImprimirDANFEPDF(&arquivada.NFe());
    const std::string reimpressa = corridoDoPdf(n.danfce.ArquivoPDF());

    EXPECT_EQ(primeira, reimpressa);
    EXPECT_NE(primeira.find("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO"), std::string::npos)
        << primeira;
    // The first item's description must be gone, replaced by the homologation text carried in the
    // authorised XML.
    EXPECT_EQ(primeira.find("CAFE EXPRESSO"), std::string::npos) << primeira;
    EXPECT_NE(primeira.find(autorizacao), std::string::npos) << autorizacao << "\n" << primeira;
}

// The access key is printed no smaller than the item lines (compared by the
// height of the words' boxes, which follows the font size).
TEST(ReciboPdf, AccessKeyNoSmallerThanTheItemText) {
    // Two item font sizes are tried, 7 and 9. The key is found by its first four characters,
    // because it is printed in groups of four. "CAFE" stands for the item lines.
    for (const double item : {7.0, 9.0}) {
        SCOPED_TRACE(item);
        NFCeAssinada n(3);
        n.danfce.FonteLinhaItem.size = item;
        const std::vector<testing::PdfWord> palavras = testing::pdfWords(n.venda().string());
        const std::string chave = n.nota->NumID();
        double alturaChave = 0;
        double alturaItem = 0;
        for (const testing::PdfWord &p : palavras) {
            if (p.text == chave.substr(0, 4))
                alturaChave = p.box.height();
            if (p.text == "CAFE")
                alturaItem = p.box.height();
        }
        ASSERT_GT(alturaChave, 0);
        ASSERT_GT(alturaItem, 0);
        // Box height follows font size, so 0.97 gives a 3% margin for rounding. At size 9, an item
        // box of 9.0 needs a key box of at least 8.73.
        EXPECT_GE(alturaChave, alturaItem * 0.97);
        // No text of the receipt runs into another.
        EXPECT_EQ(testing::overlappingWords(palavras, 1), std::vector<std::string>{});
    }
}

// PNG pictures of a sale and a cancellation, with a customer, extra notes and taxes listed
// separately, are kept for a person to inspect. Requiring more than 1000 bytes only rules out an
// empty or failed image.
TEST(ReciboPdf, PicturesForAPersonToLookAt) {
    NFCeAssinada n(3);
    n.nfe().Dest.CNPJCPF = "12345678909";
    n.nfe().Dest.xNome = "MARIA DA SILVA";
    n.nfe().InfAdic.infCpl = "Obrigado pela preferência|Volte sempre";
    n.danfce.ImprimeNomeFantasia = true;
    n.danfce.ImprimeTributos = TpcnTributos::trbSeparadamente;
    n.danfce.vTribFed = Currency(1.5);
    n.danfce.vTribEst = Currency(2.25);
    n.danfce.vTribMun = Currency(0.5);
    const auto venda = guardarPng(n.venda(), "recibo-venda");
    const auto cancelamento = guardarPng(n.cancelamento(), "recibo-cancelamento");
    EXPECT_GT(std::filesystem::file_size(venda), 1000u);
    EXPECT_GT(std::filesystem::file_size(cancelamento), 1000u);
}

} // namespace
} // namespace orvo
