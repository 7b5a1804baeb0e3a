/*
 * Tests for the portrait report of a numbering void (inutilização). The fixture fills a sample
 * invoice and a fixed void answer. `Previa` runs the report with preview on and returns the
 * display list the preview port captured. Most tests read cells from that list by item name
 * through `TextoDe` and `ItensComNome`. Others save PDFs with `SalvarPDF` and check their
 * metadata, text and rendered line widths with external PDF tools.
 */
#include "printing/events/danfe_inut_rl.h"

#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/util/timezone.h"
#include "printing/events/relatorios_evento_support.h"
#include "support/run_command.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace orvo {
namespace {

using testing::ItensComNome;
using testing::PreencherNotaDeTeste;
using testing::Tem;
using testing::TextoDe;

class InutRLTeste : public testing::RelatorioA4Teste {
protected:
    InutRLTeste() {
        PreencherNotaDeTeste(nfe);
        TRetInutNFe &ret = inut.RetInutNFe;
        ret.tpAmb = TpcnTipoAmbiente::taHomologacao;
        ret.cUF = 35;
        ret.ano = 26;
        ret.Modelo = 55;
        ret.Serie = 1;
        ret.nNFIni = 10;
        ret.nNFFin = 15;
        ret.cStat = 102;
        // The status code and this message both reach `rllStatus`, joined as "102 - …".
        ret.xMotivo = "Inutilização de número homologado";
        // With `dhRecbto` below, this gives the protocol cell "135260000099999 06/03/2026
        // 11:22:33".
        ret.nProt = "135260000099999";
        ret.dhRecbto = EncodeDateTime(2026, 3, 6, 11, 22, 33);
        // The '|' comes out as a line break in `rlmJustificativa`. `TextoDe` joins separate text
        // items with '\n', so the expectation holds whether the memo is one item or one item per
        // line.
        ret.xJust = "Numeração pulada por falha|no sistema de vendas";
    }

    // Each call adds one more list to the preview port, and `UltimaPrevia` returns the newest. A
    // test can therefore change `inut` and call this again to see the new output. `nota` is
    // optional and is passed straight to `Imprimir`.
    const report::DisplayList &Previa(const TNFe *nota = nullptr) {
        danfe.MostraPreview = true;
        TfrmNFeDAInutRL::Imprimir<TfrmNFeDAInutRLRetrato>(danfe, inut, nota);
        return UltimaPrevia();
    }

    TNFe nfe;
    TinutNFe inut;
};

TEST_F(InutRLTeste, CellsOfTheAnswer) {
    danfe.Sistema = "Meu ERP";
    // With no user, the footer shows only the system name, with no " - " suffix.
    danfe.Usuario = "";
    const report::DisplayList &lista = Previa();
    const std::pair<const char *, const char *> esperados[] = {
        {"rllTitulo", "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E"},
        {"rllMsg1", "Não possui valor fiscal, simples representação do fato indicado abaixo."},
        {"rllMsg2", "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA."},
        {"rllSecao", "INUTILIZAÇÃO DE NUMERAÇÃO"},
        {"rllTituloOrgao", "ORGÃO"},
        {"rllOrgao", "35"},
        {"rllAmbiente", "HOMOLOGAÇÃO - SEM VALOR FISCAL"},
        {"rllAno", "26"},
        {"rllModelo", "55"},
        {"rllSerie", "1"},
        {"rllTituloNumeracao", "NÚMERAÇÃO INUTILIZADA"},
        {"rllNumeracao", "10 a 15"},
        {"rllStatus", "102 - Inutilização de número homologado"},
        {"rllTituloProtocolo", "Nº PROTOCOLO"},
        {"rllProtocolo", "135260000099999 06/03/2026 11:22:33"},
        {"rlmJustificativa", "Numeração pulada por falha\nno sistema de vendas"},
        {"rllDataHoraImpressao", "DATA E HORA DA IMPRESSÃO: 05/03/2026 10:00:00"},
        {"rllSistema", "Meu ERP"},
    };
    for (const auto &[nome, texto] : esperados)
        EXPECT_EQ(TextoDe(lista, nome), texto) << nome;
    EXPECT_EQ(lista.title, "Inutilização");
    // The environment cell is always bold, independent of `danfe.Fonte.Negrito`.
    EXPECT_TRUE(ItensComNome(lista, "rllAmbiente")[0]->font.bold);

    // Only the environment changes; a second `Previa` redraws it as "PRODUÇÃO" with no tax-value
    // warning.
    inut.RetInutNFe.tpAmb = TpcnTipoAmbiente::taProducao;
    EXPECT_EQ(TextoDe(Previa(), "rllAmbiente"), "PRODUÇÃO");
}

// The voiding has no time of its own: on a machine whose clock runs in UTC
// (10:00) its printing time stands in its state's zone under the setting.
TEST_F(InutRLTeste, PrintingTimeInTheZoneOfItsState) {
    // Offset 0 makes the machine clock read 10:00 UTC. The expected hours are then the zone
    // offsets: state 13 gives 06:00 (UTC-4), state 35 gives 07:00 (UTC-3), and the manual "-02:00"
    // gives 08:00 whatever the state.
    relogio.SetUtcOffset(0);
    struct Caso {
        TTimeZoneModoDeteccao modo;
        const char *manual;
        int cUF;
        const char *hora;
    } casos[] = {
        {TTimeZoneModoDeteccao::tzPCN, "", 13, "06:00:00"},
        {TTimeZoneModoDeteccao::tzPCN, "", 35, "07:00:00"},
        {TTimeZoneModoDeteccao::tzManual, "-02:00", 35, "08:00:00"},
    };
    for (const Caso &caso : casos) {
        // Two cases share state 35, so the mode column is what tells them apart in a failure.
        SCOPED_TRACE(caso.cUF);
        TTimeZoneConf &fuso = componente.Configuracoes().WebServices().TimeZoneConf();
        fuso.SetModoDeteccao(caso.modo);
        // Each case rewrites the manual string, so the PCN cases run with it empty.
        fuso.SetTimeZoneStr(caso.manual);
        inut.RetInutNFe.cUF = caso.cUF;
        EXPECT_EQ(TextoDe(Previa(), "rllDataHoraImpressao"),
                  std::string("DATA E HORA DA IMPRESSÃO: 05/03/2026 ") + caso.hora);
    }
}

TEST_F(InutRLTeste, FooterSystemText) {
    struct Caso {
        const char *sistema;
        const char *usuario;
        const char *esperado;
    } casos[] = {
        {"  Meu ERP  ", "", "Meu ERP"},   {"Meu ERP", "joana", "Meu ERP - joana"},
        {"", "joana", "joana"},           {"   ", "joana", "joana"},
        {"", "", "Impresso com OrvoNFe"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string("[") + caso.sistema + "] [" + caso.usuario + "]");
        danfe.Sistema = caso.sistema;
        danfe.Usuario = caso.usuario;
        EXPECT_EQ(TextoDe(Previa(), "rllSistema"), caso.esperado);
    }
}

TEST_F(InutRLTeste, FontFamilyOfTheComponent) {
    struct Caso {
        TNomeFonte nome;
        const char *familia;
        // Courier New shrinks every size by one point, e.g. `rllOrgao` 9.75 → 8.75. The other
        // families keep the layout sizes.
        double reducao;
    } casos[] = {
        {TNomeFonte::nfTimesNewRoman, "Times New Roman", 0},
        {TNomeFonte::nfCourierNew, "Courier New", 1},
        {TNomeFonte::nfArial, "Arial", 0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.familia);
        danfe.Fonte.Nome = caso.nome;
        danfe.Fonte.Negrito = true; // no bold rule on this report
        const report::DisplayList &lista = Previa();
        // Expected bold comes only from each cell's layout: `rllOrgao` stays regular even though
        // Negrito is set.
        for (const auto &[nome, pontos, negrito] :
             {std::tuple{"rllTitulo", 12.0, true}, std::tuple{"rllOrgao", 9.75, false},
              std::tuple{"rllTituloOrgao", 5.25, false}, std::tuple{"rllAmbiente", 9.75, true}}) {
            const auto itens = ItensComNome(lista, nome);
            ASSERT_EQ(itens.size(), 1u) << nome;
            EXPECT_EQ(itens[0]->font.family, caso.familia) << nome;
            EXPECT_DOUBLE_EQ(itens[0]->font.size, pontos - caso.reducao) << nome;
            EXPECT_EQ(itens[0]->font.bold, negrito) << nome;
        }
    }
}

// Dark pixels across the horizontal line at `y` (layout units) of page 1,
// in the column `x`, rendered at 192 dpi: 2 pixels per unit of pen.
int EspessuraDaLinha(const std::string &pdf, double x, double y) {
    // The temporary folder and the PNG inside it are deleted on return, so the image is loaded
    // before that.
    QTemporaryDir pasta;
    const std::string prefixo = pasta.filePath("linha").toStdString();
    // Layout units become pixels at 2 per unit, rounded: x = 100.4 gives "-x 201".
    const auto px = [](double unidades) { return std::to_string(std::lround(unidades * 2)); };
    // `-singlefile` renders only page 1, cropped to a column one pixel wide and 40 pixels tall,
    // centred on `y`.
    const auto resultado =
        testing::runCommand({"pdftoppm", "-r", "192", "-gray", "-png", "-singlefile", "-x", px(x),
                             "-y", px(y - 10), "-W", "1", "-H", px(20), pdf, prefixo});
    EXPECT_EQ(resultado.exitCode, 0) << resultado.err;
    const QImage imagem(QString::fromStdString(prefixo + ".png"));
    int escuros = 0;
    for (int linha = 0; linha < imagem.height(); ++linha)
        escuros += qGray(imagem.pixel(0, linha)) < 128 ? 1 : 0;
    return escuros;
}

// The cells are ruled with a pen of 2 on paper and of 1 in PDF files.
TEST_F(InutRLTeste, RectanglesTakeAPenOfOneInPdf) {
    const report::DisplayList impresso = Previa();
    int retangulos = 0;
    for (const report::Page &pagina : impresso.pages)
        for (const report::Item &item : pagina.items)
            if (item.kind == report::ItemKind::Rect && item.name.rfind("rls", 0) == 0) {
                EXPECT_DOUBLE_EQ(item.penWidth, 2) << item.name;
                ++retangulos;
            }
    // This guards against passing with no rectangles checked at all.
    ASSERT_GT(retangulos, 0);

    // Measured where the status cell's top edge crosses the middle of the page.
    const auto status = ItensComNome(impresso, "rlsStatus");
    ASSERT_EQ(status.size(), 1u);
    // The centre x stays clear of the cell's vertical edges, so only the horizontal top edge is
    // measured.
    const double x = status[0]->rect.center().x();
    const double y = status[0]->rect.top();
    const std::string doPapel = Arquivo("inut-papel.pdf");
    // Writing the display list directly keeps the paper pen of 2, about 4 pixels at 192 dpi.
    // `SalvarPDF` must yield 1, and the 1..3 range allows for anti-aliasing.
    report::writePdfFile(impresso, doPapel, {});
    const std::string pdf = Arquivo("inut-pena.pdf");
    TfrmNFeDAInutRL::SalvarPDF<TfrmNFeDAInutRLRetrato>(danfe, inut, pdf);
    const int espessuraPapel = EspessuraDaLinha(doPapel, x, y);
    const int espessuraPDF = EspessuraDaLinha(pdf, x, y);
    EXPECT_GE(espessuraPapel, 4);
    EXPECT_LE(espessuraPDF, 3);
    EXPECT_GE(espessuraPDF, 1);
}

TEST_F(InutRLTeste, PdfDocumentInformation) {
    danfe.Sistema = "Meu ERP";
    // Without an invoice: neither title nor key words.
    const std::string semNota = Arquivo("inut-sem-nota.pdf");
    TfrmNFeDAInutRL::SalvarPDF<TfrmNFeDAInutRLRetrato>(danfe, inut, semNota);
    std::string info = testing::pdfInfo(semNota);
    EXPECT_EQ(testing::pdfInfoField(info, "Title"), "");
    EXPECT_EQ(testing::pdfInfoField(info, "Keywords"), "");
    // Creator follows `danfe.Sistema` even when no invoice is given.
    EXPECT_EQ(testing::pdfInfoField(info, "Creator"), "Meu ERP");

    // With one: the number always grouped, whatever FormatarNumeroDocumento.
    danfe.FormatarNumeroDocumento = false;
    const std::string comNota = Arquivo("inut-com-nota.pdf");
    TfrmNFeDAInutRL::SalvarPDF<TfrmNFeDAInutRLRetrato>(danfe, inut, comNota, &nfe);
    info = testing::pdfInfo(comNota);
    // Here the number is grouped even with `FormatarNumeroDocumento` false.
    EXPECT_EQ(testing::pdfInfoField(info, "Title"), "Inutilização - Nota fiscal nº 000.001.234");
    EXPECT_EQ(testing::pdfInfoField(info, "Keywords"),
              "Número:000.001.234; Data de emissão: 05/03/2026; Destinatário: Destinatário "
              "Teste SA; CNPJ: 12345678909");
    const std::string texto = testing::pdfText(comNota);
    for (const char *esperado : {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", "10 a 15",
                                 "HOMOLOGAÇÃO - SEM VALOR FISCAL", "NÚMERAÇÃO INUTILIZADA"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado;
    // No text runs into another.
    EXPECT_EQ(testing::overlappingWords(testing::pdfWords(comNota), 1), std::vector<std::string>{});
    testing::GuardarPrimeiraPaginaComoPNG(comNota, "inutilizacao");
}

TEST_F(InutRLTeste, StreamAndPrinter) {
    std::string stream = "x";
    TfrmNFeDAInutRL::SalvarPDF<TfrmNFeDAInutRLRetrato>(danfe, inut, &stream);
    // The stream starts as "x" to show that the PDF is appended after existing content rather than
    // replacing it.
    EXPECT_EQ(stream.substr(0, 6), "x%PDF-") << "appended, not emptied";
    try {
        TfrmNFeDAInutRL::SalvarPDF<TfrmNFeDAInutRLRetrato>(danfe, inut, nullptr);
        FAIL() << "a missing stream must raise";
    } catch (const EOrvoNFeException &e) {
        EXPECT_STREQ(e.what(), "AStream precisa estar definido");
    }

    // With preview off, `Imprimir` sends the list to the printer port. The preview port must stay
    // empty, which holds here because this test never calls `Previa`.
    danfe.MostraPreview = false;
    TfrmNFeDAInutRL::Imprimir<TfrmNFeDAInutRLRetrato>(danfe, inut);
    ASSERT_EQ(impressora.trabalhos.size(), 1u);
    EXPECT_EQ(TextoDe(impressora.trabalhos[0], "rllNumeracao"), "10 a 15");
    EXPECT_TRUE(preview.mostrados.empty());
}

} // namespace
} // namespace orvo
