// The portrait DANFE laid out as a display list: blocks, slot families,
// status marks, item columns, additional data and the emitter's logo modes.

#include "printing/danfe/retrato_nota_support.h"

#include "platform/report/text_metrics.h"
#include "platform/util/strings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include <string>
#include <vector>

namespace orvo {
namespace {

using report::DisplayList;
using report::Item;
using report::ItemKind;
using report::Page;
using testing::ItensDe;
using testing::NotaParaDanfe;
using testing::RetratoPreparado;
using testing::TextoDaPagina;
using testing::TextoDe;

class RetratoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        danfe.MargemSuperior = danfe.MargemInferior = 0;
        danfe.MargemEsquerda = danfe.MargemDireita = 0;
    }
    // preparar builds a fresh RetratoPreparado from the current nota and danfe each time. A test
    // can therefore change one setting and call it again, then compare two layouts of the same
    // note. Any change to nfe or danfe made before the call is reflected in the list it returns.
    DisplayList preparar(TNFe &nota) {
        RetratoPreparado formulario(nota, danfe);
        return formulario.Preparar();
    }
    // The rectangle of the first item of that element on page 1.
    static QRectF retangulo(const DisplayList &lista, const std::string &nome, int pagina = 0) {
        // The pagina argument is a zero-based index, so the default 0 means the first page. at()
        // throws if that page does not exist. EXPECT_FALSE records a missing element without
        // stopping the test, and the empty QRectF returned then lets the caller's arithmetic go on
        // and fail on values rather than crash.
        const auto itens = ItensDe(lista.pages.at(static_cast<std::size_t>(pagina)), nome);
        EXPECT_FALSE(itens.empty()) << nome;
        return itens.empty() ? QRectF() : itens.front()->rect;
    }
    // Returns "<ausente>" when TextoDe finds no element. Comparing against "" therefore tells an
    // element printed with empty text apart from one that was not laid out at all. Several tests
    // below rely on that difference.
    static std::string texto(const DisplayList &lista, const std::string &nome, int pagina = 0) {
        const Item *item = TextoDe(lista.pages.at(static_cast<std::size_t>(pagina)), nome);
        return item ? item->text : std::string("<ausente>");
    }

    // Each test starts from a three-item note. Tests that need several pages build their own
    // larger note with NotaParaDanfe(90) or NotaParaDanfe(150) rather than changing this one.
    TNFe nfe = NotaParaDanfe(3);
    // The settings start default-constructed; SetUp then clears only the margins. Every other
    // setting a test changes stays changed until that test ends, so later calls to preparar in the
    // same test see it.
    TOrvoNFeDANFeRL danfe;
};

// --- Additional-data split -------------------------------------------------------------

TEST(DividirDadosAdicionais, CutsAtTheLastFittingBlankOrCharacter) {
    // A head fits when it has at most 10 characters.
    const auto ate10 = [](const std::string &s) { return s.size() <= 10; };
    // One row of the table: the input text, plus the head and rest expected when the predicate
    // accepts up to 10 characters.
    struct Caso {
        std::string texto;
        std::string cabeca;
        std::string resto;
    };
    // Worked cases follow. For "um dois tres quatro", the head "um dois tres" would be 12
    // characters, so the cut falls at the blank after "dois" and that blank belongs to neither
    // part. In the CRLF case, the "\r" stays in the head and the "\n" is consumed at the break.
    // With no blank, or with only a leading blank that would leave an empty head, the cut is a
    // plain 10-character one. The accented letters take two bytes each, so size() stops at five of
    // them without splitting any letter.
    const Caso casos[] = {
        {"curto", "curto", ""},
        {"um dois tres quatro", "um dois", "tres quatro"},
        {"linha um\r\nlinha dois", "linha um\r", "linha dois"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJ", "KLMNOP"},
        {"ABCDEFGHIJKLMNOP fim", "ABCDEFGHIJ", "KLMNOP fim"},
        {" ABCDEFGHIJKLMNOP", " ABCDEFGHI", "JKLMNOP"},
        {"ÁÉÍÓÚÃÕÇÀÊ", "ÁÉÍÓÚ", "ÃÕÇÀÊ"},
    };
    // SCOPED_TRACE tags every failure in this iteration with the input text, so the failing row of
    // the table can be identified.
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto);
        // The predicate is the only measure of what fits. This lets the split rule be checked
        // without fonts or page geometry.
        const auto [cabeca, resto] = DividirDadosAdicionais(caso.texto, ate10);
        EXPECT_EQ(cabeca, caso.cabeca);
        EXPECT_EQ(resto, caso.resto);
    }
}

// 5000 characters with no blank and a 700-byte limit force a hard cut at exactly 700. A hard cut
// drops nothing, so joining head and rest must give back the input unchanged. This differs from a
// blank cut, which drops the blank.
TEST(DividirDadosAdicionais, LongRunWithoutBlanksLosesNothing) {
    const std::string texto(5000, 'X');
    const auto [cabeca, resto] =
        DividirDadosAdicionais(texto, [](const std::string &s) { return s.size() <= 700; });
    EXPECT_EQ(cabeca.size(), 700u);
    EXPECT_EQ(cabeca + resto, texto);
}

// --- Duplicates and payments -----------------------------------------------------------

TEST_F(RetratoTeste, SixtyOneDuplicatesFillSixtySlotsInFifteenRows) {
    // Adds 61 duplicates numbered "001" to "061". Each due date is 1 April 2026 plus i days, and
    // each value is 10 + i. The first one is therefore due 02/04/2026 for 11,00, as the assertions
    // below expect.
    for (int i = 1; i <= 61; ++i) {
        TDupCollectionItem &dup = nfe.Cobr.Dup.Add();
        dup.nDup = zeroFill(i, 3);
        dup.dVenc = EncodeDate(2026, 4, 1) + i;
        dup.vDup = 10 + i;
    }
    const DisplayList lista = preparar(nfe);
    // Only sixty slots exist. The frame reaches its full 209-unit height, and the 61st duplicate
    // is not printed anywhere on the page.
    EXPECT_DOUBLE_EQ(retangulo(lista, "rlsMolduraDuplicatas").height(), 209);
    EXPECT_EQ(texto(lista, "rllFatNum1"), "001");
    EXPECT_EQ(texto(lista, "rllFatData1"), "02/04/2026");
    EXPECT_EQ(texto(lista, "rllFatValor1"), "11,00");
    EXPECT_EQ(texto(lista, "rllFatNum60"), "060");
    // Surrounding "061" with newlines keeps the search to a text standing alone in the page text.
    // Without them, the search could match a date or value that merely contains the digits 061.
    EXPECT_EQ(TextoDaPagina(lista.pages[0]).find("\n061\n"), std::string::npos);
    // Slot 60 is the fourth of row 15: 14 rows of 13 units below slot 4.
    EXPECT_DOUBLE_EQ(retangulo(lista, "rllFatNum60").top() - retangulo(lista, "rllFatNum4").top(),
                     14 * 13);
    // The column dividers follow the frame.
    EXPECT_DOUBLE_EQ(retangulo(lista, "rlsDivisorDuplicata2").height(), 209);

    // Turning this setting off removes the duplicates frame entirely, even though the note still
    // carries 61 duplicates.
    danfe.ExibeCampoDuplicata = false;
    const DisplayList sem = preparar(nfe);
    EXPECT_TRUE(ItensDe(sem.pages[0], "rlsMolduraDuplicatas").empty());
}

TEST_F(RetratoTeste, FivePaymentsInTheirOwnBoxFillTwoRows) {
    // Five payments of 5 each: the first is cash and the other four are cheques. The first
    // description and the last value are therefore easy to predict.
    for (int i = 0; i < 5; ++i) {
        TpagCollectionItem &pag = nfe.pag.Add();
        pag.tPag = i == 0 ? TpcnFormaPagamento::fpDinheiro : TpcnFormaPagamento::fpCheque;
        pag.vPag = 5;
    }
    // With eipQuadro, payments get their own frame. The fifth value sits one 13-unit row below the
    // first, so the first row holds payments 0 to 3 and the second row starts at payment 4.
    danfe.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipQuadro;
    const DisplayList lista = preparar(nfe);
    EXPECT_DOUBLE_EQ(retangulo(lista, "rlsMolduraPagamentos").height(), 40);
    EXPECT_EQ(texto(lista, "RLPagDescricao0"), "Dinheiro");
    EXPECT_EQ(texto(lista, "RLPagValor4"), "5,00");
    EXPECT_DOUBLE_EQ(retangulo(lista, "RLPagValor4").top() - retangulo(lista, "RLPagValor0").top(),
                     13);
    // No payment text in the additional data with the box.
    EXPECT_EQ(texto(lista, "rmObsComplementares").find("Pagamento"), std::string::npos);

    // With eipAdicionais, the payments frame is not laid out at all, even though the note still
    // has five payments.
    danfe.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipAdicionais;
    const DisplayList adicionais = preparar(nfe);
    EXPECT_TRUE(ItensDe(adicionais.pages[0], "rlsMolduraPagamentos").empty());
}

// --- Status marks ----------------------------------------------------------------------

TEST_F(RetratoTeste, StatusMarksByProtocolAndEmissionType) {
    // Each case sets the protocol status, the emission type and the danfe.Cancelada flag. It then
    // lists the four marks expected from that combination.
    struct Caso {
        int cStat;
        TpcnTipoEmissao tpEmis;
        bool cancelada;
        std::string status;    // "" when the status text is hidden
        bool protocolo;        // protocol field shown
        std::string faixa;     // the cancelled/denied band ("" when hidden)
        std::string marcaHomo; // text across the additional data ("" when hidden)
    };
    // The same not-protocolled warning is expected for both emission types when cStat is 0. It
    // appears in the element the struct calls marcaHomo.
    const std::string naoProtocolada = "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL";
    // cStat 100 hides the status text and shows the protocol. cStat 135 and 110 add a band with
    // the same text as the status. For 204, the status is xMotivo and no protocol is shown. The
    // last case shows that Cancelada set to true turns an authorised note (100) into the cancelled
    // layout.
    const Caso casos[] = {
        {0, TpcnTipoEmissao::teNormal, false, "NF-E NÃO ENVIADA PARA SEFAZ", false, "",
         naoProtocolada},
        {0, TpcnTipoEmissao::teSCAN, false, "NF-E NÃO ENVIADA PARA SEFAZ", false, "",
         naoProtocolada},
        {100, TpcnTipoEmissao::teNormal, false, "", true, "", ""},
        {135, TpcnTipoEmissao::teNormal, false, "NF-e CANCELADA", true, "NF-e CANCELADA", ""},
        {110, TpcnTipoEmissao::teNormal, false, "NF-e DENEGADA", true, "NF-e DENEGADA", ""},
        {204, TpcnTipoEmissao::teNormal, false, "Rejeição: Duplicidade de NF-e", false, "", ""},
        {100, TpcnTipoEmissao::teNormal, true, "NF-e CANCELADA", true, "NF-e CANCELADA", ""},
    };
    // The loop reuses the fixture's nfe and danfe. Every varying field is therefore assigned in
    // each iteration, so no case inherits values from the one before.
    for (const Caso &caso : casos) {
        SCOPED_TRACE("cStat " + std::to_string(caso.cStat) + " " +
                     std::string(enumName(caso.tpEmis)) + (caso.cancelada ? " Cancelada" : ""));
        nfe.procNFe.cStat = caso.cStat;
        // xMotivo is the same in every case, so only the cStat 204 row is expected to print it as
        // the status.
        nfe.procNFe.xMotivo = "Rejeição: Duplicidade de NF-e";
        nfe.Ide.tpEmis = caso.tpEmis;
        danfe.Cancelada = caso.cancelada;
        const DisplayList lista = preparar(nfe);
        const Page &p1 = lista.pages[0];
        const Item *status = TextoDe(p1, "rllXmotivo");
        // An absent element is read as "", so an empty string in the table means the status line
        // is not laid out.
        EXPECT_EQ(status ? status->text : "", caso.status);
        // The protocol value and its caption are expected to appear or vanish together.
        EXPECT_EQ(TextoDe(p1, "rllDadosVariaveis3") != nullptr, caso.protocolo);
        EXPECT_EQ(TextoDe(p1, "rllDadosVariaveis3Legenda") != nullptr, caso.protocolo);
        const Item *faixa = TextoDe(p1, "rllCanceladaDenegada");
        EXPECT_EQ(faixa ? faixa->text : "", caso.faixa);
        const Item *homologacao = TextoDe(p1, "rllHomologacao");
        EXPECT_EQ(homologacao ? homologacao->text : "", caso.marcaHomo);
    }
}

TEST_F(RetratoTeste, CancelledBandOnEveryPage) {
    // Ninety items are enough to reach a second page. This lets the test check that the cancelled
    // band is repeated beyond page 1.
    TNFe grande = NotaParaDanfe(90);
    grande.procNFe.cStat = 135;
    const DisplayList lista = preparar(grande);
    ASSERT_GE(lista.pages.size(), 2u);
    for (const Page &pagina : lista.pages)
        EXPECT_NE(TextoDe(pagina, "rllCanceladaDenegada"), nullptr) << pagina.number;
}

TEST_F(RetratoTeste, HomologationMarkAndSvcanWithoutProtocolDate) {
    // Homologation alone adds its mark to the default note. The note stays in homologation for the
    // SVCAN part that follows.
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    const DisplayList homologacao = preparar(nfe);
    EXPECT_EQ(texto(homologacao, "rllHomologacao"),
              "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL");

    // This is SVCAN with cStat 0 and a protocol number but a zero receipt time. The protocol field
    // then shows the number alone, with no date appended.
    nfe.Ide.tpEmis = TpcnTipoEmissao::teSVCAN;
    nfe.procNFe.cStat = 0;
    nfe.procNFe.nProt = "135260000099999";
    nfe.procNFe.dhRecbto = 0;
    const DisplayList svcan = preparar(nfe);
    EXPECT_EQ(texto(svcan, "rllDadosVariaveis3"), "135260000099999");
    EXPECT_NE(TextoDe(svcan.pages[0], "rllContingencia"), nullptr);
    EXPECT_EQ(TextoDe(svcan.pages[0], "rllDadosVariaveis1a"), nullptr);
    // texto would return "<ausente>" for a missing element. An empty string therefore shows that
    // the contingency data element is laid out but left blank.
    EXPECT_EQ(texto(svcan, "rllDadosContingencia"), "");
}

// --- Item table ------------------------------------------------------------------------

TEST_F(RetratoTeste, UnitsQuantitiesAndValuesByImprimeValor) {
    // The first item gets tributable unit "UN", quantity 10 and unit value 2.5. Under
    // iuComercialETributavel, the assertions expect this to collapse to a single line, so three
    // items give three unit texts.
    TProd &prod = nfe.Det.GetItem(0).Prod;
    prod.uTrib = "UN";
    prod.qTrib = 10;
    prod.vUnTrib = 2.5;
    danfe.ImprimeValor = TImprimirUnidQtdeValor::iuComercialETributavel;
    const DisplayList iguais = preparar(nfe);
    EXPECT_EQ(texto(iguais, "txtUnidade"), "UN");
    EXPECT_EQ(texto(iguais, "txtQuantidade"), "10,00");
    EXPECT_EQ(ItensDe(iguais.pages[0], "txtUnidade").size(), 3u) << "one line per item";

    // Once the tributable unit, quantity and value differ, the first item prints two lines. The
    // commercial line comes first and the tributable line second, as the checks of the first two
    // entries show.
    prod.uTrib = "CX";
    prod.qTrib = 1;
    prod.vUnTrib = 25;
    const DisplayList diferentes = preparar(nfe);
    const auto unidades = ItensDe(diferentes.pages[0], "txtUnidade");
    ASSERT_GE(unidades.size(), 2u);
    EXPECT_EQ(unidades[0]->text, "UN");
    EXPECT_EQ(unidades[1]->text, "CX");
    const auto valores = ItensDe(diferentes.pages[0], "txtValorUnitario");
    EXPECT_EQ(valores[0]->text, "2,50");
    EXPECT_EQ(valores[1]->text, "25,00");

    // With iuTributavel, only the tributable line is kept: unit "CX" and quantity "1,00".
    danfe.ImprimeValor = TImprimirUnidQtdeValor::iuTributavel;
    const DisplayList tributavel = preparar(nfe);
    EXPECT_EQ(texto(tributavel, "txtUnidade"), "CX");
    EXPECT_EQ(texto(tributavel, "txtQuantidade"), "1,00");
}

TEST_F(RetratoTeste, HiddenDiscountColumnWidensQuantityUnitValueAndTotal) {
    // With idaiComValor, the assertions expect the discount column to be hidden for this note. Its
    // space is given to the other columns. Quantity takes the full word and a 61-unit width, unit
    // value splits over two captions, and the total ends at 554.
    danfe.ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiComValor;
    const DisplayList lista = preparar(nfe);
    const Page &p = lista.pages[0];
    EXPECT_EQ(texto(lista, "rlsLegendaQuantidade"), "QUANTIDADE");
    const auto unitario = ItensDe(p, "rlsLegendaValorUnitario");
    ASSERT_EQ(unitario.size(), 2u);
    EXPECT_EQ(unitario[0]->text, "VALOR");
    EXPECT_EQ(unitario[1]->text, "UNITÁRIO");
    EXPECT_EQ(texto(lista, "rlsLegendaValorTotal"), "VALOR TOTAL");
    EXPECT_EQ(TextoDe(p, "rlsLegendaDesconto"), nullptr);
    EXPECT_EQ(TextoDe(p, "txtValorDesconto"), nullptr);
    // The total ends where the discount column ended.
    EXPECT_DOUBLE_EQ(retangulo(lista, "rlsLegendaValorTotal").right(), 554);
    EXPECT_DOUBLE_EQ(retangulo(lista, "rlsLegendaQuantidade").width(), 61);

    // With idaiSempre, the discount column comes back. Quantity shrinks to "QUANT." and the total
    // column starts at 455.
    danfe.ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiSempre;
    const DisplayList comDesconto = preparar(nfe);
    EXPECT_EQ(texto(comDesconto, "rlsLegendaQuantidade"), "QUANT.");
    EXPECT_EQ(texto(comDesconto, "rlsLegendaDesconto"), "DESCONTO");
    EXPECT_DOUBLE_EQ(retangulo(comDesconto, "rlsLegendaValorTotal").left(), 455);
}

TEST_F(RetratoTeste, CstCaptionAndValueByRegime) {
    // Under Simples Nacional, the CST caption becomes a two-line "CSOSN" / "/ CST". For the first
    // item, which is given csosn102, the value printed is "0102".
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
    nfe.Det.GetItem(0).Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    const DisplayList simples = preparar(nfe);
    const auto legenda = ItensDe(simples.pages[0], "rlsLegendaCst");
    ASSERT_EQ(legenda.size(), 2u);
    EXPECT_EQ(legenda[0]->text, "CSOSN");
    EXPECT_EQ(legenda[1]->text, "/ CST");
    EXPECT_EQ(texto(simples, "txtCST"), "0102");

    // Under the normal regime, the caption is a single "CST". The first item is given a service
    // list code, and its CST cell is expected to be empty. The CSOSN assigned above stays on the
    // item.
    nfe.Emit.CRT = TpcnCRT::crtRegimeNormal;
    nfe.Det.GetItem(0).Imposto.ISSQN.cListServ = "14.01";
    const DisplayList normal = preparar(nfe);
    EXPECT_EQ(texto(normal, "rlsLegendaCst"), "CST");
    EXPECT_EQ(texto(normal, "txtCST"), "");
}

TEST_F(RetratoTeste, AlternateRowsShadedAndSeparateItemInformation) {
    // With alternating colours, only the second of the three items gets a light grey background.
    // Information shown separately is split at "|", giving one rlmObsItem line per part.
    danfe.AlternaCoresProdutos = true;
    danfe.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
    nfe.Det.GetItem(1).infAdProd = "LOTE 12|VALIDADE 2027";
    const DisplayList lista = preparar(nfe);
    const auto fundos = ItensDe(lista.pages[0], "rlsFundoItem");
    ASSERT_EQ(fundos.size(), 1u) << "only the second item is shaded";
    EXPECT_EQ(fundos[0]->fill, QColor(0xE5, 0xE5, 0xE5));
    const auto info = ItensDe(lista.pages[0], "rlmObsItem");
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0]->text, "LOTE 12");
    EXPECT_EQ(info[1]->text, "VALIDADE 2027");
}

// --- Additional data -------------------------------------------------------------------

// A text about three times what the box holds.
std::string textoLongo() {
    // Numbered sentences are appended until the text first reaches 3300 bytes. The numbers keep
    // every sentence distinct, so lost or reordered pieces would change the comparison.
    std::string texto;
    for (int i = 0; texto.size() < 3 * 1100; ++i)
        texto += "OBSERVACAO NUMERO " + std::to_string(i) + " DO CONTRIBUINTE. ";
    return texto;
}

// Concatenates, in page order and with no separator, the text of every element with that name.
// This rebuilds a wrapped text from its lines.
std::string linhasDe(const Page &pagina, const std::string &nome) {
    std::string texto;
    for (const Item *item : ItensDe(pagina, nome))
        texto += item->text;
    return texto;
}

// The long text must fill the box on page 1 and continue on page 2 under the rllContinuacao title.
// Exactly two pages are expected.
TEST_F(RetratoTeste, AdditionalDataThreeTimesTheBoxContinuesOnPageTwo) {
    nfe.InfAdic.infCpl = textoLongo();
    const DisplayList lista = preparar(nfe);
    ASSERT_EQ(lista.pages.size(), 2u);
    const std::string caixa = linhasDe(lista.pages[0], "rmObsComplementares");
    const std::string continuacao = linhasDe(lista.pages[1], "rlmContinuacao");
    EXPECT_FALSE(caixa.empty());
    EXPECT_FALSE(continuacao.empty());
    EXPECT_TRUE(linhasDe(lista.pages[0], "rlmContinuacao").empty());
    EXPECT_NE(TextoDe(lista.pages[1], "rllContinuacao"), nullptr);
    // The box's lines stay within its 120 units.
    for (const Item *item : ItensDe(lista.pages[0], "rmObsComplementares"))
        EXPECT_LE(item->rect.bottom(), retangulo(lista, "rlsMolduraDadosAdicionais").bottom());
    // Blanks are removed before comparing because a cut at a blank drops that blank. What is left
    // must still match the input character for character, so nothing is lost or duplicated across
    // the two pages.
    EXPECT_EQ(replaceAll(caixa + continuacao, " ", ""), replaceAll(nfe.InfAdic.infCpl, " ", ""));

    // ImprimeContinuacaoDadosAdicionaisPrimeiraPagina keeps the continuation on page 1. The whole
    // note then fits on one page.
    danfe.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = true;
    const DisplayList primeira = preparar(nfe);
    ASSERT_EQ(primeira.pages.size(), 1u);
    EXPECT_FALSE(linhasDe(primeira.pages[0], "rlmContinuacao").empty());
}

TEST_F(RetratoTeste, LongRunWithoutBlanksIsPrintedWhole) {
    // Builds 500 blocks of ten characters with no blank, 5000 characters in all. Every cut is then
    // a hard character cut, which drops nothing. The pieces gathered from every page must
    // therefore equal the text exactly, with no blank removal needed.
    std::string texto;
    for (int i = 0; i < 500; ++i)
        texto += "ABCDEFGHI" + std::to_string(i % 10);
    nfe.InfAdic.infCpl = texto;
    const DisplayList lista = preparar(nfe);
    std::string impresso;
    for (const Page &pagina : lista.pages)
        impresso += linhasDe(pagina, "rmObsComplementares") + linhasDe(pagina, "rlmContinuacao");
    EXPECT_EQ(impresso, texto);
}

TEST_F(RetratoTeste, AdditionalDataGrowsWithItsTextWhenAsked) {
    // With ExpandirDadosAdicionaisAuto, the box grows instead of continuing. No continuation text
    // appears, the frame is taller than 130, and the frame ends 10 units below its last line.
    danfe.ExpandirDadosAdicionaisAuto = true;
    nfe.InfAdic.infCpl = textoLongo();
    const DisplayList lista = preparar(nfe);
    EXPECT_TRUE(linhasDe(lista.pages.back(), "rlmContinuacao").empty());
    const auto linhas = ItensDe(lista.pages[0], "rmObsComplementares");
    ASSERT_FALSE(linhas.empty());
    const QRectF moldura = retangulo(lista, "rlsMolduraDadosAdicionais");
    EXPECT_GT(moldura.height(), 130);
    EXPECT_DOUBLE_EQ(moldura.bottom(), linhas.back()->rect.bottom() + 10);
}

// --- Emitter ---------------------------------------------------------------------------

// A logo picture in a file of its own.
class LogoTeste : public RetratoTeste {
protected:
    // The base SetUp must run first so the margins stay at zero. Saving a 40x20 blue PNG into the
    // temporary directory gives every test here a readable logo. The ASSERT stops the test if that
    // file cannot be written.
    void SetUp() override {
        RetratoTeste::SetUp();
        QImage imagem(40, 20, QImage::Format_RGB32);
        imagem.fill(Qt::blue);
        const QString arquivo = pasta.filePath("logo.png");
        ASSERT_TRUE(imagem.save(arquivo));
        danfe.Logo = arquivo.toStdString();
    }
    // Place of an element relative to the emitter box.
    static QRectF noQuadro(const DisplayList &lista, const std::string &nome) {
        const QRectF quadro = retangulo(lista, "rlsQuadroEmitente");
        return retangulo(lista, nome).translated(-quadro.topLeft());
    }
    // QTemporaryDir removes its directory by default when destroyed. The logo file therefore lasts
    // exactly as long as the test.
    QTemporaryDir pasta;
};

TEST_F(LogoTeste, DefaultBoxWithoutLogoGivesTheAddressTheNamesWidth) {
    // Clearing Logo undoes the picture SetUp set. With no logo, the address starts at the same
    // left edge as the name. A TamanhoFonteEndereco of 0 is expected to give a 7-point font.
    danfe.Logo.clear();
    const DisplayList lista = preparar(nfe);
    EXPECT_TRUE(ItensDe(lista.pages[0], "rliLogo").empty());
    EXPECT_DOUBLE_EQ(noQuadro(lista, "rlmEndereco").left(), noQuadro(lista, "rlmEmitente").left());
    EXPECT_EQ(texto(lista, "rlmEndereco").rfind("RUA DAS INDUSTRIAS, 1500 GALPAO 2", 0), 0u);
    const auto endereco = ItensDe(lista.pages[0], "rlmEndereco");
    ASSERT_FALSE(endereco.empty());
    EXPECT_DOUBLE_EQ(endereco[0]->font.size, 7) << "TamanhoFonteEndereco 0 means 7 points";
}

TEST_F(LogoTeste, LogoAboveTheNameInTheTemplatesBox) {
    // With LogoemCima and no explicit size, the logo must fit inside the area from x 8 to 266 and
    // y 16 to 58. The 0.01 allows for rounding in scaling. The name then starts at y 58, the
    // address at 80, and the box stays within 273 wide.
    danfe.LogoemCima = true;
    const DisplayList lista = preparar(nfe);
    const QRectF quadro = retangulo(lista, "rlsQuadroEmitente");
    const QRectF logo = noQuadro(lista, "rliLogo");
    EXPECT_GE(logo.left(), 8);
    EXPECT_LE(logo.right(), 8 + 258 + 0.01);
    EXPECT_GE(logo.top(), 16);
    EXPECT_LE(logo.bottom(), 16 + 42 + 0.01);
    EXPECT_DOUBLE_EQ(noQuadro(lista, "rlmEmitente").top(), 58);
    EXPECT_DOUBLE_EQ(noQuadro(lista, "rlmEndereco").top(), 80);
    EXPECT_LE(quadro.width(), 273);
}

TEST_F(LogoTeste, ExplicitLogoSizeBesideOrAboveTheName) {
    // An explicit 60x30 size is expected to replace the picture's own 40x20. RecuoEmpresa of 2 is
    // applied twice to the name's top, moving it from 12 to 16. The address then starts 5 units
    // right of the logo.
    danfe.TamanhoLogoWidth = 60;
    danfe.TamanhoLogoHeight = 30;
    danfe.RecuoEmpresa = 2;
    danfe.Fonte.TamanhoFonteEndereco = 0;
    const DisplayList ao_lado = preparar(nfe);
    // Name at (4, 12) moved down by RecuoEmpresa twice; logo below it.
    const QRectF nome = noQuadro(ao_lado, "rlmEmitente");
    const QRectF logo = noQuadro(ao_lado, "rliLogo");
    EXPECT_DOUBLE_EQ(nome.left(), 4);
    EXPECT_DOUBLE_EQ(nome.top(), 12 + 2 * 2);
    EXPECT_DOUBLE_EQ(logo.left(), 4);
    EXPECT_DOUBLE_EQ(logo.size().width(), 60);
    EXPECT_DOUBLE_EQ(logo.size().height(), 30);
    EXPECT_GT(logo.top(), nome.top());
    const QRectF endereco = noQuadro(ao_lado, "rlmEndereco");
    EXPECT_DOUBLE_EQ(endereco.left(), logo.right() + 5);
    EXPECT_DOUBLE_EQ(ItensDe(ao_lado.pages[0], "rlmEndereco")[0]->font.size, 7);
    EXPECT_EQ(texto(ao_lado, "rllCNPJ"), "11.222.333/0001-81");

    // LogoemCima now centres the explicit 60-wide logo: 137 - 30 = 107. The name starts below the
    // logo's bottom, offset by 3 and then by RecuoEmpresa's 2.
    danfe.LogoemCima = true;
    const DisplayList acima = preparar(nfe);
    const QRectF logoAcima = noQuadro(acima, "rliLogo");
    // Centred: half the box minus half the logo, each half rounded.
    EXPECT_DOUBLE_EQ(logoAcima.left(), 137 - 30);
    EXPECT_DOUBLE_EQ(logoAcima.top(), 3);
    EXPECT_DOUBLE_EQ(noQuadro(acima, "rlmEmitente").top(), logoAcima.bottom() + 3 + 2);
}

// --- Pages -----------------------------------------------------------------------------

TEST_F(RetratoTeste, ThreePagesStubOnceHeaderEveryPageAdditionalDataOnce) {
    // With 150 items the layout is expected to take exactly three pages. The loop checks what is
    // kept on page 1 only and what is repeated on every page.
    TNFe grande = NotaParaDanfe(150);
    const DisplayList lista = preparar(grande);
    ASSERT_EQ(lista.pages.size(), 3u);
    for (const Page &pagina : lista.pages) {
        SCOPED_TRACE(pagina.number);
        const bool primeira = pagina.number == 1;
        EXPECT_EQ(TextoDe(pagina, "rllRecebemoDe") != nullptr, primeira);
        EXPECT_EQ(ItensDe(pagina, "rlsDivisaoRecibo").empty(), !primeira);
        EXPECT_EQ(TextoDe(pagina, "rllTituloDadosAdicionais") != nullptr, primeira);
        EXPECT_EQ(TextoDe(pagina, "rlbTituloItens")->text,
                  primeira ? "DADOS DO PRODUTO / SERVIÇOS"
                           : "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS");
        // Page numbers read "fl. n/3", so the total must already be known when each page's footer
        // is laid out.
        EXPECT_EQ(TextoDe(pagina, "rllPageNumber")->text,
                  "fl. " + std::to_string(pagina.number) + "/3");
    }
    // The list title carries only the digits of the note's ID.
    EXPECT_EQ(lista.title, onlyDigits(grande.infNFe.ID));
}

TEST_F(RetratoTeste, StubAtTheFootOfPageOne) {
    // With prRodape, the stub and its divider move below the additional-data frame, at the foot of
    // page 1.
    danfe.PosCanhoto = TPosRecibo::prRodape;
    const DisplayList lista = preparar(nfe);
    const Page &p = lista.pages[0];
    const QRectF dados = retangulo(lista, "rlsMolduraDadosAdicionais");
    EXPECT_GT(retangulo(lista, "rlsDivisaoRecibo").top(), dados.bottom());
    EXPECT_GT(TextoDe(p, "rllRecebemoDe")->rect.top(), retangulo(lista, "rlsDivisaoRecibo").top());

    // PosCanhoto stays prRodape here. The barcode layout without a summary replaces the
    // "RECEBEMOS" text with one stub barcode and prints no summary line.
    danfe.PosCanhotoLayout = TPosReciboLayout::prlBarra;
    danfe.ExibeResumoCanhoto = false;
    const DisplayList barra = preparar(nfe);
    EXPECT_EQ(TextoDe(barra.pages[0], "rllRecebemoDe"), nullptr);
    EXPECT_EQ(ItensDe(barra.pages[0], "rlbCodigoBarrasCanhoto").size(), 1u);
    EXPECT_EQ(TextoDe(barra.pages[0], "rlmResumoBarra"), nullptr);
}

TEST_F(RetratoTeste, RecipientBlockAndPlaces) {
    // The delivery number "0" is expected to be left out, and the complement joined with " - ".
    // The 11-digit document is formatted as a CPF. No pickup place is set, so its block has no
    // title.
    nfe.Entrega.xLgr = "RUA DA ENTREGA";
    nfe.Entrega.nro = "0";
    nfe.Entrega.xCpl = "FUNDOS";
    nfe.Entrega.CNPJCPF = "12345678909";
    const DisplayList lista = preparar(nfe);
    EXPECT_EQ(texto(lista, "rllDestEndereco"), "AVENIDA BRASIL, 200 SALA 5");
    EXPECT_EQ(texto(lista, "rllDestCEP"), "20040-002");
    EXPECT_EQ(texto(lista, "rllHoraSaida"), "08:15:00");
    EXPECT_EQ(texto(lista, "rlEntregaEndereco"), "RUA DA ENTREGA - FUNDOS");
    EXPECT_EQ(texto(lista, "rlEntregaCNPJ"), "123.456.789-09");
    EXPECT_EQ(TextoDe(lista.pages[0], "rlRetiradaTitulo"), nullptr);
    EXPECT_EQ(texto(lista, "rlEntregaTitulo"), "INFORMAÇÕES DO LOCAL DE ENTREGA");
}

TEST_F(RetratoTeste, TaxDividersMoveWithTheApproximateTaxField) {
    // Without an approximate tax value, the ICMS divider sits at 141 and its caption 3 units to
    // the right. Setting vTotTrib adds the tax field, moves the ICMS divider left to 112, and
    // places the new field's divider at 460.
    const DisplayList sem = preparar(nfe);
    EXPECT_EQ(TextoDe(sem.pages[0], "rllTotalTributos"), nullptr);
    EXPECT_DOUBLE_EQ(retangulo(sem, "rllValorICMSDivisor").left(), 141);
    EXPECT_DOUBLE_EQ(retangulo(sem, "rllValorICMSLegenda").left(), 144);

    nfe.Total.ICMSTot.vTotTrib = 12.34;
    const DisplayList com = preparar(nfe);
    EXPECT_EQ(texto(com, "rllTotalTributos"), "12,34");
    EXPECT_DOUBLE_EQ(retangulo(com, "rllValorICMSDivisor").left(), 112);
    EXPECT_DOUBLE_EQ(retangulo(com, "rllTotalTributosDivisor").left(), 460);
}

TEST_F(RetratoTeste, EveryFurtherVolumeAddsALine) {
    // A second volume prints on an extra line, using element names with the suffix "_1". A default
    // three-item note gives the single-volume frame height to compare against. Each extra line
    // adds 12 units, and a zero net weight is left blank.
    TVolCollectionItem &segundo = nfe.Transp.Vol.Add();
    segundo.qVol = 2;
    segundo.esp = "PALETE";
    segundo.pesoB = 100;
    TNFe umVolume = NotaParaDanfe(3);
    const DisplayList um = preparar(umVolume);
    const DisplayList dois = preparar(nfe);
    EXPECT_EQ(texto(dois, "rllTransEspecie_1"), "PALETE");
    EXPECT_EQ(texto(dois, "rllTransPesoBruto_1"), "100,000");
    EXPECT_EQ(texto(dois, "rllTransPesoLiq_1"), "") << "a weight of 0 is left empty";
    EXPECT_DOUBLE_EQ(
        retangulo(dois, "rllTransEspecie_1").top() - retangulo(dois, "rllTransEspecie").top(), 12);
    EXPECT_DOUBLE_EQ(retangulo(dois, "rlTranspMoldura").height() -
                         retangulo(um, "rlTranspMoldura").height(),
                     12);
}

// --- Fonts -----------------------------------------------------------------------------

TEST_F(RetratoTeste, FontsByFieldClassAndThePdfNarrowing) {
    // With default font settings, the recipient name is 8-point regular Times New Roman. The
    // additional data and the item rows stay in Arial.
    const DisplayList times = preparar(nfe);
    const Item *nome = TextoDe(times.pages[0], "rllDestNome");
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(nome->font.family, "Times New Roman");
    EXPECT_DOUBLE_EQ(nome->font.size, 8);
    EXPECT_FALSE(nome->font.bold);
    EXPECT_EQ(TextoDe(times.pages[0], "rmObsComplementares")->font.family, "Arial")
        << "additional data keeps its own family";
    EXPECT_EQ(TextoDe(times.pages[0], "txtDescricao")->font.family, "Arial")
        << "item rows keep their designed font";

    // After switching to Courier New, bold, 9-point fields, 6-point additional data and 11-point
    // company name, the additional data follows the chosen family too. The recipient name stays at
    // 8 points.
    danfe.Fonte.Nome = TNomeFonte::nfCourierNew;
    danfe.Fonte.Negrito = true;
    danfe.Fonte.TamanhoFonteDemaisCampos = 9;
    danfe.Fonte.TamanhoFonteInformacoesComplementares = 6;
    danfe.Fonte.TamanhoFonteRazaoSocial = 11;
    const DisplayList courier = preparar(nfe);
    const Page &p = courier.pages[0];
    EXPECT_EQ(TextoDe(p, "rllDestNome")->font.family, "Courier New");
    EXPECT_DOUBLE_EQ(TextoDe(p, "rllDestNome")->font.size, 8) << "one point smaller in Courier";
    EXPECT_TRUE(TextoDe(p, "rllDestNome")->font.bold);
    EXPECT_EQ(TextoDe(p, "rmObsComplementares")->font.family, "Courier New");
    EXPECT_DOUBLE_EQ(TextoDe(p, "rmObsComplementares")->font.size, 6);
    EXPECT_DOUBLE_EQ(TextoDe(p, "rlmEmitente")->font.size, 11);
    EXPECT_DOUBLE_EQ(TextoDe(p, "rllNumNF1")->font.size, 10 - 1 - 3);

    // Left-justified value fields give up 10 units when rendering PDF.
    danfe.Fonte = TFonte{};
    RetratoPreparado pdf(nfe, danfe, 10);
    const DisplayList emPdf = pdf.Preparar();
    const DisplayList impresso = preparar(nfe);
    EXPECT_DOUBLE_EQ(
        retangulo(impresso, "rllDestNome").width() - retangulo(emPdf, "rllDestNome").width(), 10);
    EXPECT_DOUBLE_EQ(retangulo(impresso, "rllTotalNF").width(),
                     retangulo(emPdf, "rllTotalNF").width());
}

// --- Blocks shown by the data ----------------------------------------------------------

TEST_F(RetratoTeste, BillingBlockByLayoutVersion) {
    // Each case sets the layout version, the payment indicator and the invoice number. It lists
    // whether the billing block appears and which caption and value it prints.
    struct Caso {
        double versao;
        TpcnIndicadorPagamento indPag;
        std::string nFat;
        bool visivel;
        std::string legenda;
        std::string valor;
    };
    using enum TpcnIndicadorPagamento;
    // In version 4.0, the block appears only with an invoice number, under "DADOS DA FATURA". In
    // 3.1 it shows the payment type. There, ipOutras needs an invoice number to appear, and
    // ipNenhum appears with an empty value.
    const Caso casos[] = {
        {4.0, ipVista, "", false, "", ""},
        {4.0, ipVista, "FAT-1", true, "", "DADOS DA FATURA"},
        {3.1, ipVista, "", true, "PAGAMENTO", "PAGAMENTO A VISTA"},
        {3.1, ipPrazo, "", true, "PAGAMENTO", "PAGAMENTO A PRAZO"},
        {3.1, ipOutras, "", false, "", ""},
        {3.1, ipOutras, "FAT-1", true, "PAGAMENTO", "OUTROS"},
        {3.1, ipNenhum, "", true, "PAGAMENTO", ""},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::to_string(caso.versao) + " " + std::string(enumName(caso.indPag)) + " " +
                     caso.nFat);
        nfe.infNFe.Versao = caso.versao;
        nfe.Ide.indPag = caso.indPag;
        nfe.Cobr.Fat.nFat = caso.nFat;
        nfe.Cobr.Fat.vOrig = 100;
        const DisplayList lista = preparar(nfe);
        const Item *valor = TextoDe(lista.pages[0], "RLLabelPag");
        // ASSERT ends the test on a mismatch, so the null pointer is never dereferenced below.
        ASSERT_EQ(valor != nullptr, caso.visivel);
        if (!caso.visivel)
            continue;
        EXPECT_EQ(valor->text, caso.valor);
        EXPECT_EQ(texto(lista, "RLLabelPagLegenda"), caso.legenda);
        EXPECT_EQ(texto(lista, "RLLabelVlrOrigemLegenda"),
                  caso.nFat.empty() ? "" : "VALOR ORIGINAL");
        EXPECT_EQ(texto(lista, "RLLabelVlrOrigem"), caso.nFat.empty() ? "" : "100,00");
    }
}

TEST_F(RetratoTeste, ServiceTaxBlockBySettingOrValues) {
    // Each preparar here returns a temporary list. The pointer TextoDe gives is compared to
    // nullptr inside the same expression, before that list is destroyed.
    EXPECT_EQ(TextoDe(preparar(nfe).pages[0], "rllISSQNValor"), nullptr);
    nfe.Total.ISSQNtot.vServ = 50;
    EXPECT_EQ(TextoDe(preparar(nfe).pages[0], "rllISSQNValor"), nullptr)
        << "values without a municipal registration";
    // The service tax block needs a municipal registration in addition to service values.
    // Alternatively, ExibeDadosISSQN shows it even with all values zero, as "0,00".
    nfe.Emit.IM = "998877";
    const DisplayList comValores = preparar(nfe);
    EXPECT_EQ(texto(comValores, "rllISSQNInscricao"), "998877");
    EXPECT_EQ(texto(comValores, "rllISSQNValorServicos"), "50,00");
    nfe.Total.ISSQNtot.vServ = 0;
    danfe.ExibeDadosISSQN = true;
    EXPECT_EQ(texto(preparar(nfe), "rllISSQNValor"), "0,00");
}

TEST_F(RetratoTeste, StubSummaryAndFooterLines) {
    // The stub summary joins issue date, recipient and total with "  -  ". The footer line starts
    // with the print date and time and ends with the user. The reserved area carries the tax
    // authority message.
    danfe.Usuario = "MARIA";
    danfe.Sistema = "SISTEMA DE TESTE";
    nfe.procNFe.xMsg = "MENSAGEM DO FISCO";
    const DisplayList lista = preparar(nfe);
    EXPECT_EQ(texto(lista, "rllResumo"),
              "EMISSÃO: 10/03/2026  -  DEST. / REM.: CONSTRUTORA HORIZONTE S/A  -  VALOR TOTAL: "
              "R$ 75,00");
    EXPECT_EQ(texto(lista, "rllSistema"), "SISTEMA DE TESTE");
    EXPECT_EQ(texto(lista, "rllUsuario").rfind("DATA / HORA DA IMPRESSÃO: ", 0), 0u);
    EXPECT_NE(texto(lista, "rllUsuario").find(" - MARIA"), std::string::npos);
    EXPECT_EQ(texto(lista, "rlmReservadoFisco"), "MENSAGEM DO FISCO");
    EXPECT_EQ(texto(lista, "rllRecebemoDe"),
              "RECEBEMOS DE COMERCIO DE FERRAGENS PAULISTA LTDA OS PRODUTOS / SERVIÇOS "
              "CONSTANTES DA NOTA FISCAL INDICADO AO LADO");

    // A custom summary text replaces the built one. An empty Usuario removes the footer line
    // completely rather than printing it empty.
    danfe.TextoResumoCanhoto = "RESUMO PRÓPRIO";
    danfe.Usuario.clear();
    const DisplayList proprio = preparar(nfe);
    EXPECT_EQ(texto(proprio, "rllResumo"), "RESUMO PRÓPRIO");
    EXPECT_EQ(TextoDe(proprio.pages[0], "rllUsuario"), nullptr);
}

TEST_F(RetratoTeste, ContinuousFormKeepsOnlyTheVariableData) {
    // On a continuous form, the fixed captions, frames and emitter texts are left out. Variable
    // data such as the number, the recipient and the barcode are still printed.
    danfe.FormularioContinuo = true;
    const DisplayList lista = preparar(nfe);
    const Page &p = lista.pages[0];
    for (const char *fixo : {"rllDANFE", "rllTituloChave", "rllIdentificacaoEmitente",
                             "rllDataRecebimento", "rllNFe", "rlmEmitente", "rlmEndereco"})
        EXPECT_EQ(TextoDe(p, fixo), nullptr) << fixo;
    for (const char *fixo : {"rlsQuadroChave", "rlsDivisaoRecibo", "rlsCanhotoMoldura"})
        EXPECT_TRUE(ItensDe(p, fixo).empty()) << fixo;
    EXPECT_EQ(texto(lista, "rllNumNF1"), "Nº 000.001.234");
    EXPECT_EQ(texto(lista, "rllDestNome"), "CONSTRUTORA HORIZONTE S/A");
    EXPECT_EQ(ItensDe(p, "rlbCodigoBarras").size(), 1u);
}

TEST_F(RetratoTeste, WatermarkBetweenItemHeaderAndAdditionalData) {
    // The watermark file lives in a directory local to the test and is removed when the test
    // returns. Ninety items make a second page, where the watermark's position is checked
    // separately.
    QTemporaryDir pasta;
    QImage imagem(60, 40, QImage::Format_RGB32);
    imagem.fill(Qt::gray);
    const QString arquivo = pasta.filePath("marca.png");
    ASSERT_TRUE(imagem.save(arquivo));
    danfe.MarcadAgua = arquivo.toStdString();
    TNFe grande = NotaParaDanfe(90);
    const DisplayList lista = preparar(grande);
    ASSERT_GE(lista.pages.size(), 2u);
    const QRectF cabecalho = retangulo(lista, "rlsMolduraCabecalhoItens");
    const double topoCabecalho = cabecalho.top() - MedidasGrade::alturaTitulo;
    const double topoDados =
        retangulo(lista, "rlsMolduraDadosAdicionais").top() - MedidasGrade::alturaTitulo;
    const QRectF marca = retangulo(lista, "rliMarcaDagua1");
    // The box top is the item header top plus half the distance to the additional data, floored,
    // minus half the box's 234 height. Both tops are taken above their titles.
    const double caixaTopo = topoCabecalho + std::floor((topoDados - topoCabecalho) / 2) - 117;
    // The picture is centred in its 327 x 234 box.
    EXPECT_NEAR(marca.center().y(), caixaTopo + 117, 0.5);
    EXPECT_NEAR(marca.center().x(), 241 + 327.0 / 2, 0.5);
    // On page 2, the watermark centre is expected at 300 + 117, independent of page 1's blocks.
    EXPECT_NEAR(retangulo(lista, "rliMarcaDagua1", 1).center().y(), 300 + 117, 0.5);

    // A path to a file that does not exist produces no watermark element. Preparation does not
    // fail.
    danfe.MarcadAgua = pasta.filePath("nao_existe.png").toStdString();
    EXPECT_TRUE(ItensDe(preparar(grande).pages[0], "rliMarcaDagua1").empty());
}

TEST_F(RetratoTeste, DpecWithoutProtocolShowsTheRegistration) {
    // A DPEC note with no protocol takes its registration from danfe.Protocolo and shows the
    // contingency sentence.
    nfe.Ide.tpEmis = TpcnTipoEmissao::teDPEC;
    nfe.procNFe.nProt.clear();
    nfe.procNFe.cStat = 0;
    danfe.Protocolo = "REG-EPEC-1";
    const DisplayList semProtocolo = preparar(nfe);
    EXPECT_EQ(texto(semProtocolo, "rllDadosVariaveis3Legenda"), "NÚMERO DE REGISTRO DO EPEC");
    EXPECT_EQ(texto(semProtocolo, "rllDadosVariaveis3"), "REG-EPEC-1");
    EXPECT_EQ(texto(semProtocolo, "rllContingencia"),
              "DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal "
              "do Brasil");
    EXPECT_NE(TextoDe(semProtocolo.pages[0], "rllDadosVariaveis1b"), nullptr);
    EXPECT_EQ(TextoDe(semProtocolo.pages[0], "rllDadosVariaveis1c"), nullptr);

    // Once the note has a protocol and cStat 100, the contingency sentence goes away. The field
    // then shows the protocol number followed by the receipt date and time.
    nfe.procNFe.nProt = "135260000012345";
    nfe.procNFe.cStat = 100;
    const DisplayList comProtocolo = preparar(nfe);
    EXPECT_EQ(TextoDe(comProtocolo.pages[0], "rllContingencia"), nullptr);
    EXPECT_EQ(texto(comProtocolo, "rllDadosVariaveis3Legenda"), "PROTOCOLO DE AUTORIZAÇÃO DE USO");
    EXPECT_EQ(texto(comProtocolo, "rllDadosVariaveis3"), "135260000012345 10/03/2026 14:31:05");
}

TEST_F(RetratoTeste, LongDescriptionGrowsItsRowAndItsDividers) {
    // A description too long for one line, together with EspacoEntreProdutos 7, makes the first
    // row taller than 24. The rows below move down by that height. Each of the three items has one
    // NCM divider whose height follows its row. Description lines end by x 221.
    nfe.Det.GetItem(0).Prod.xProd =
        "PARAFUSO SEXTAVADO DE ACO CARBONO ZINCADO COM ROSCA TOTAL PARA ESTRUTURAS METALICAS "
        "PESADAS E FIXACAO DE CHAPAS";
    danfe.EspacoEntreProdutos = 7;
    const DisplayList lista = preparar(nfe);
    const Page &p = lista.pages[0];
    const auto descricao = ItensDe(p, "txtDescricao");
    // Three or more lines for the first item, one for each of the others.
    ASSERT_GE(descricao.size(), 5u);
    const auto divisores = ItensDe(p, "rlsItemNcm");
    ASSERT_EQ(divisores.size(), 3u);
    const double primeira = divisores[0]->rect.height();
    EXPECT_GT(primeira, 24);
    EXPECT_DOUBLE_EQ(divisores[1]->rect.height(), 12) << "a row is never lower than 12";
    EXPECT_DOUBLE_EQ(divisores[1]->rect.top(), divisores[0]->rect.top() + primeira);
    for (const Item *linha : descricao)
        EXPECT_LE(linha->rect.right(), 243 - 22 + 0.01);
}

TEST_F(RetratoTeste, InvoiceWithoutItemsPrintsOnePage) {
    // A note with no items still lays out a single page with the item header, but no description
    // lines.
    TNFe vazia = NotaParaDanfe(0);
    const DisplayList lista = preparar(vazia);
    ASSERT_EQ(lista.pages.size(), 1u);
    EXPECT_EQ(texto(lista, "rlbTituloItens"), "DADOS DO PRODUTO / SERVIÇOS");
    EXPECT_TRUE(ItensDe(lista.pages[0], "txtDescricao").empty());
}

} // namespace
} // namespace orvo
