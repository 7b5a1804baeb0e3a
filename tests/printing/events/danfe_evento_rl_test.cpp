/*
 * Exercises the NF-e event report, covering correction letters, cancellations, manifestations and
 * the other event types, through the A4 report fixture. Most tests print to a preview and check
 * the named items of the resulting display list; others save a PDF and read it back with the PDF
 * tools for text, metadata, barcodes and overlapping words. The constructor fills the shared
 * invoice and a correction-letter event. Each test then changes fields and calls Previa, which
 * prints again each time. Settings on danfe persist between the cases of a test unless a case
 * resets them. The fixture's impressora, preview, relogio and componente members are read or set
 * directly.
 */
#include "printing/events/danfe_evento_rl.h"

#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/util/strings.h"
#include "platform/util/timezone.h"
#include "printing/events/relatorios_evento_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace orvo {
namespace {

using testing::ChaveDeTeste;
using testing::ItensComNome;
using testing::PreencherNotaDeTeste;
using testing::Tem;
using testing::TextoDe;

// Fills a registered event in homologação for the test key, with sequence 2 and an answer of 135
// registered seconds after the event. Fields it does not name keep their values, so calling it
// again on the fixture's event leaves detEvento as it was.
void PreencherEvento(TInfEventoCollectionItem &evento, TpcnTpEvento tipo) {
    TInfEvento &inf = evento.InfEvento;
    inf.chNFe = ChaveDeTeste(1234);
    inf.tpEvento = tipo;
    inf.tpAmb = TpcnTipoAmbiente::taHomologacao;
    inf.CNPJ = "11222333000181";
    inf.dhEvento = EncodeDateTime(2026, 3, 6, 14, 7, 9);
    inf.nSeqEvento = 2;
    inf.versaoEvento = "1.00";
    TRetInfEvento &ret = evento.RetInfEvento;
    ret.cStat = 135;
    ret.xMotivo = "Evento registrado e vinculado a NF-e";
    ret.nProt = "135260000012345";
    ret.dhRegEvento = EncodeDateTime(2026, 3, 6, 14, 7, 30);
}

class EventoRLTeste : public testing::RelatorioA4Teste {
protected:
    // The conditions of use are left empty, so a correction letter prints the fixed conditions
    // checked in ConditionsOfUseBreakAfterEveryColonBeforeI.
    EventoRLTeste() {
        PreencherNotaDeTeste(nfe);
        PreencherEvento(evento, TpcnTpEvento::teCCe);
        evento.InfEvento.detEvento.xCorrecao = "Onde se lê 10 caixas, leia-se 12 caixas";
        evento.InfEvento.detEvento.SetxCondUso("");
    }

    // MostraPreview is set on every call so the report goes to the preview and not the printer.
    // The reference returned is the fixture's last preview, and the watermark test copies one into
    // a value before printing again.
    const report::DisplayList &Previa(const TNFe *nota) {
        danfe.MostraPreview = true;
        TfrlDANFeEventoRL::Imprimir<TfrlDANFeEventoRLRetrato>(danfe, evento, nota);
        return UltimaPrevia();
    }

    TNFe nfe;
    TInfEventoCollectionItem evento;
};

// Which parts of the report each event type shows, and its title.
TEST_F(EventoRLTeste, TitleAndBandsFollowTheEventType) {
    struct Caso {
        TpcnTpEvento tipo;
        const char *titulo;
        bool justificativa;
        bool condicoes;
        bool correcao;
    };
    using T = TpcnTpEvento;
    // teEPECNFe has its own row, while teEPEC is among the types outside the table.
    const Caso casos[] = {
        {T::teCCe, "CARTA DE CORREÇÃO ELETRÔNICA", false, true, true},
        {T::teCancelamento, "CANCELAMENTO DE NF-E", true, false, false},
        {T::teManifDestConfirmacao, "CONFIRMAÇÃO DA OPERAÇÃO", true, false, false},
        {T::teManifDestCiencia, "CIÊNCIA DA EMISSÃO/OPERAÇÃO", true, false, false},
        {T::teManifDestDesconhecimento, "DESCONHECIMENTO DA OPERAÇÃO", true, false, false},
        {T::teManifDestOperNaoRealizada, "OPERAÇÃO NÃO REALIZADA", true, false, false},
        {T::teEPECNFe, "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC", false, true, false},
        {T::tePedProrrog1, "EVENTO DE PEDIDO DE PRORROGAÇÃO", true, true, true},
        {T::tePedProrrog2, "EVENTO DE PEDIDO DE PRORROGAÇÃO", true, true, true},
        {T::teCanPedProrrog1, "EVENTO DE CANCELAMENTO DO PEDIDO DE PRORROGAÇÃO", true, true, true},
        {T::teCanPedProrrog2, "EVENTO DE CANCELAMENTO DO PEDIDO DE PRORROGAÇÃO", true, true, true},
        {T::teCancSubst, "CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO", true, true, true},
        {T::teComprEntregaNFe, "EVENTO DE COMPROVANTE DE ENTREGA", true, true, true},
        {T::teCancComprEntregaNFe, "EVENTO DE CANCELAMENTO DO COMPROVANTE DE ENTREGA", true, true,
         true},
        {T::teAtorInteressadoNFe, "EVENTO DE ATOR INTERESSADO", true, true, true},
        {T::teInsucessoEntregaNFe, "INSUCESSO DE ENTREGA DE NFE", true, false, false},
        {T::teCancInsucessoEntregaNFe, "CANCELAMENTO DE INSUCESSO DE ENTREGA DE NFE", true, false,
         false},
        {T::teConcFinanceira, "ECONF", true, false, false},
        {T::teCancConcFinanceira, "CANCELAMENTO DE ECONF", true, false, false},
        // Types outside the table keep the designed title and every band.
        {T::teEPEC, "NOME DO EVENTO", true, true, true},
        {T::teNaoMapeado, "NOME DO EVENTO", true, true, true},
    };
    for (const Caso &caso : casos) {
        // The names table is indexed by the enum's value to label each case.
        SCOPED_TRACE(TpcnTpEvento_Names[static_cast<std::size_t>(caso.tipo)]);
        evento.InfEvento.tpEvento = caso.tipo;
        const report::DisplayList &lista = Previa(&nfe);
        EXPECT_EQ(TextoDe(lista, "rllTitulo"), caso.titulo);
        // The header title and the event's section title always carry the same text.
        EXPECT_EQ(TextoDe(lista, "rllTituloEvento"), caso.titulo);
        EXPECT_EQ(Tem(lista, "rlbJustificativa"), caso.justificativa);
        EXPECT_EQ(Tem(lista, "rllTituloCondUso"), caso.condicoes);
        // The conditions title and the rule under it appear together or not at all.
        EXPECT_EQ(Tem(lista, "rlsRegraCondUso"), caso.condicoes);
        EXPECT_EQ(Tem(lista, "rlbCorrecao"), caso.correcao);
        EXPECT_EQ(Tem(lista, "rllCorrecao"), caso.correcao);
    }
}

TEST_F(EventoRLTeste, TextsOfTheEventTypes) {
    struct Caso {
        const char *nome;
        TpcnTpEvento tipo;
        void (*preencher)(TDetEvento &);
        const char *secao;    // section title of the conditions band ("" when not shown)
        const char *memo;     // the memo that carries the text
        const char *esperado; // its lines
    };
    using T = TpcnTpEvento;
    // Each filler writes only the fields its event type prints. The expected text shows how the
    // report joins and lays them out.
    const Caso casos[] = {
        {"correction with line-break markers", T::teCCe,
         [](TDetEvento &d) { d.xCorrecao = "Linha um|Linha dois"; }, "CONDIÇÕES DE USO",
         "rlmCorrecao", "Linha um\nLinha dois"},
        {"cancellation", T::teCancelamento,
         [](TDetEvento &d) { d.xJust = "Erro na digitação do pedido"; }, "", "rlmJustificativa",
         "Erro na digitação do pedido"},
        {"operation not performed", T::teManifDestOperNaoRealizada,
         [](TDetEvento &d) { d.xJust = "Mercadoria devolvida"; }, "", "rlmJustificativa",
         "Mercadoria devolvida"},
        {"EPEC", T::teEPECNFe,
         [](TDetEvento &d) {
             // The value is rounded to two places and grouped: 1234567.891 prints as 1.234.567,89.
             // The captions are padded so that their colons line up.
             d.dest.CNPJCPF = "12345678000195";
             d.vNF = Currency(1234567.891);
             d.vICMS = Currency(0.0);
             d.vST = Currency(12.5);
         },
         "DESCRIÇÃO", "rlmCondUso",
         "Destinatário    : 12345678000195\nValor da Nota   : 1.234.567,89\n"
         "Valor do ICMS   : 0,00\nValor do ICMS ST: 12,50"},
        {"cancelled extension request", T::teCanPedProrrog2,
         [](TDetEvento &d) { d.idPedidoCancelado = "ID1111503526031122233300018155001"; },
         "Identificação do Pedido Cancelado", "rlmCondUso", "ID1111503526031122233300018155001"},
        {"cancellation by substitution", T::teCancSubst,
         [](TDetEvento &d) {
             // The justification and the substituting invoice's key share the justification memo,
             // one per line.
             d.xJust = "Substituída pela nota 1235";
             d.chNFeRef = "35260311222333000181550010000012351123456789";
         },
         "CONDIÇÕES DE USO", "rlmJustificativa",
         "Substituída pela nota 1235\n35260311222333000181550010000012351123456789"},
        {"delivery proof", T::teComprEntregaNFe,
         [](TDetEvento &d) {
             d.xNome = "João Recebedor";
             // Unlike the other times on the report, the delivery time is printed in the
             // T-separated form, without an offset.
             d.dhEntrega = EncodeDateTime(2026, 3, 7, 8, 5, 3);
             d.nDoc = "1234567";
         },
         "DESCRIÇÃO", "rlmCondUso",
         "Destinatário: João Recebedor\nData/Hora   : 2026-03-07T08:05:03\nNum. Doc.   : 1234567"},
        {"interested parties", T::teAtorInteressadoNFe,
         [](TDetEvento &d) {
             // Each authorised party adds its own "CNPJ/CPF:" line.
             d.autXML.Add().CNPJCPF = "11222333000181";
             d.autXML.Add().CNPJCPF = "12345678909";
         },
         "ATOR", "rlmCondUso", "CNPJ/CPF: 11222333000181\nCNPJ/CPF: 12345678909"},
        {"failed delivery", T::teInsucessoEntregaNFe,
         [](TDetEvento &d) { d.xJustMotivo = "Destinatário ausente"; }, "", "rlmJustificativa",
         "Destinatário ausente"},
        {"cancelled failed delivery", T::teCancInsucessoEntregaNFe,
         [](TDetEvento &d) { d.xJustMotivo = "Entrega feita depois"; }, "", "rlmJustificativa",
         "Entrega feita depois"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // detEvento is cleared in every case, so fields from one case, such as xJust, cannot show
        // up in the next.
        evento.InfEvento.detEvento = TDetEvento();
        evento.InfEvento.tpEvento = caso.tipo;
        caso.preencher(evento.InfEvento.detEvento);
        const report::DisplayList &lista = Previa(&nfe);
        EXPECT_EQ(TextoDe(lista, "rllTituloCondUso"), caso.secao);
        EXPECT_EQ(TextoDe(lista, caso.memo), caso.esperado);
    }
}

TEST_F(EventoRLTeste, ConditionsOfUseBreakAfterEveryColonBeforeI) {
    // The "|" and every colon followed by a roman-numeral item become line breaks. "Segue: II -
    // outro: III - fim" therefore gives three lines, the colon staying at the end of the line
    // before each item.
    evento.InfEvento.detEvento.SetxCondUso("Vale com: I - um item|Segue: II - outro: III - fim");
    const std::string texto = TextoDe(Previa(&nfe), "rlmCondUso");
    EXPECT_EQ(texto, "Vale com:\nI - um item\nSegue:\nII - outro:\nIII - fim");

    // The fixed conditions of a correction letter break before their first item.
    evento.InfEvento.detEvento.SetxCondUso("");
    const std::string fixo = TextoDe(Previa(&nfe), "rlmCondUso");
    EXPECT_NE(fixo.find("relacionado com:\nI - as variaveis"), std::string::npos) << fixo;
}

// Every value is checked against the invoice and the event filled in the constructor. The key is
// split into groups of four, the recipient's 11 digits are formatted as a CPF, and the printing
// line joins the fixture clock's time with Usuario.
TEST_F(EventoRLTeste, FieldsOfTheInvoiceTheEventAndTheParties) {
    danfe.Sistema = "Meu ERP 2.0";
    danfe.Usuario = "maria";
    const report::DisplayList &lista = Previa(&nfe);
    const std::pair<const char *, const char *> esperados[] = {
        {"rllModelo", "55"},
        {"rllSerie", "001"},
        {"rllNumero", "000.001.234"},
        {"rllMesAno", "03/26"},
        {"rllChave", "3526 0311 2223 3300 0181 5500 1000 0012 3411 2345 6789"},
        {"rllOrgao", "35"},
        {"rllAmbiente", "HOMOLOGAÇÃO - SEM VALOR FISCAL"},
        {"rllEmissaoEvento", "06/03/2026 14:07:09"},
        {"rllTipoEvento", "110110"},
        {"rllDescricao", "Carta de Correcao"},
        {"rllSequenciaEvento", "2"},
        {"rllVersaoEvento", "1.00"},
        {"rllStatus", "135 - Evento registrado e vinculado a NF-e"},
        {"rllProtocolo", "135260000012345"},
        {"rllDataHoraRegistro", "06/03/2026 14:07:30"},
        {"rllNomeEmit", "Emitente Teste Ltda"},
        {"rllCNPJCPFEmit", "11.222.333/0001-81"},
        {"rllEnderecoEmit", "Rua das Flores, 100 Sala 2"},
        {"rllBairroEmit", "Centro"},
        {"rllCEPEmit", "01310-100"},
        {"rllMunicipioEmit", "São Paulo"},
        {"rllFoneEmit", "(11)3333-4444"},
        {"rllUFEmit", "SP"},
        {"rllIEEmit", "110042490114"},
        {"rllNomeDest", "Destinatário Teste SA"},
        {"rllCNPJCPFDest", "123.456.789-09"},
        {"rllEnderecoDest", "Avenida Brasil, 2000"},
        {"rllCEPDest", "20040-002"},
        {"rllIEDest", "ISENTO"},
        {"rllDataHoraImpressao", "DATA / HORA DA IMPRESSÃO: 05/03/2026 10:00:00 - maria"},
        {"rllSistema", "Meu ERP 2.0"},
    };
    for (const auto &[nome, texto] : esperados)
        EXPECT_EQ(TextoDe(lista, nome), texto) << nome;

    // The barcode carries the 44 digits, centred in its box, its 277
    // modules at least 0.25 mm wide each.
    const auto barras = ItensComNome(lista, "rbcCodigoBarras");
    ASSERT_EQ(barras.size(), 1u);
    EXPECT_EQ(barras[0]->text, ChaveDeTeste(1234));
    EXPECT_EQ(barras[0]->modulesWide, 277);
    // unitsToMm turns the bar's width into millimetres, and dividing by the 277 modules gives the
    // width of one module.
    EXPECT_GE(report::unitsToMm(barras[0]->rect.width()) / barras[0]->modulesWide, 0.25);
    EXPECT_DOUBLE_EQ(barras[0]->rect.height(), 44);
    const auto caixa = ItensComNome(lista, "rlsCodigoBarras");
    ASSERT_EQ(caixa.size(), 1u);
    // Equal centres within 0.01 show the barcode is centred both ways in the rlsCodigoBarras box.
    EXPECT_NEAR(barras[0]->rect.center().x(), caixa[0]->rect.center().x(), 0.01);
    EXPECT_NEAR(barras[0]->rect.center().y(), caixa[0]->rect.center().y(), 0.01);
}

// Each flag hides its own items. No invoice hides the emitter and recipient sections, a cStat of 0
// hides the status, and an empty Sistema or Usuario hides the footer line that uses it.
TEST_F(EventoRLTeste, WhatIsLeftOutWhenItIsMissing) {
    struct Caso {
        const char *nome;
        bool comNota;
        int cStat;
        TDateTime registro;
        std::string sistema;
        std::string usuario;
    } casos[] = {
        {"no invoice, no answer, no footer texts", false, 0, 0, "", ""},
        {"registration before 1900", false, 135, EncodeDate(1899, 12, 31), "ERP", ""},
        {"everything there", true, 135, EncodeDate(2026, 3, 6), "ERP", "ana"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        evento.RetInfEvento.cStat = caso.cStat;
        evento.RetInfEvento.dhRegEvento = caso.registro;
        danfe.Sistema = caso.sistema;
        danfe.Usuario = caso.usuario;
        const report::DisplayList &lista = Previa(caso.comNota ? &nfe : nullptr);
        EXPECT_EQ(Tem(lista, "rllSecaoEmit"), caso.comNota);
        EXPECT_EQ(Tem(lista, "rllSecaoDest"), caso.comNota);
        EXPECT_EQ(Tem(lista, "rllNomeEmit"), caso.comNota);
        EXPECT_EQ(Tem(lista, "rllStatus"), caso.cStat != 0);
        // The registration line shows only for times not earlier than the one built from 1900,
        // which the zero value and the 1899 value both are.
        EXPECT_EQ(Tem(lista, "rllDataHoraRegistro"), caso.registro >= EncodeDate(1900, 1, 1));
        EXPECT_EQ(Tem(lista, "rllSistema"), !caso.sistema.empty());
        EXPECT_EQ(Tem(lista, "rllDataHoraImpressao"), !caso.usuario.empty());
        // The event itself is always there.
        EXPECT_EQ(TextoDe(lista, "rllProtocolo"), "135260000012345");
    }
}

// Courier New takes 1 pt off every size. Negrito makes only values bold, never field titles.
// Section titles stay bold in every case.
TEST_F(EventoRLTeste, FontRuleOfTheComponent) {
    struct Caso {
        TNomeFonte nome;
        bool negrito;
        const char *familia;
        double reducao; // points taken off every designed size
    } casos[] = {
        {TNomeFonte::nfTimesNewRoman, false, "Times New Roman", 0},
        {TNomeFonte::nfArial, true, "Arial", 0},
        {TNomeFonte::nfCourierNew, false, "Courier New", 1},
        {TNomeFonte::nfCourierNew, true, "Courier New", 1},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.familia + std::string(caso.negrito ? " bold" : ""));
        danfe.Fonte.Nome = caso.nome;
        danfe.Fonte.Negrito = caso.negrito;
        const report::DisplayList &lista = Previa(&nfe);
        // A value (tag 70): 12 px = 9 pt, bold only with Negrito.
        const auto valor = ItensComNome(lista, "rllOrgao");
        ASSERT_EQ(valor.size(), 1u);
        EXPECT_EQ(valor[0]->font.family, caso.familia);
        // Sizes in pixels turn into points at 72/96: 12 px gives 9, 8 gives 6, 13 gives 9.75 and
        // 16 gives 12, before the Courier reduction.
        EXPECT_DOUBLE_EQ(valor[0]->font.size, 9 - caso.reducao);
        EXPECT_EQ(valor[0]->font.bold, caso.negrito);
        // A field title: 8 px = 6 pt, never bold.
        const auto titulo = ItensComNome(lista, "rllTituloOrgao");
        ASSERT_EQ(titulo.size(), 1u);
        EXPECT_EQ(titulo[0]->font.family, caso.familia);
        EXPECT_DOUBLE_EQ(titulo[0]->font.size, 6 - caso.reducao);
        EXPECT_FALSE(titulo[0]->font.bold);
        // A section title keeps its bold: 13 px.
        const auto secao = ItensComNome(lista, "rllSecaoNFe");
        ASSERT_EQ(secao.size(), 1u);
        EXPECT_DOUBLE_EQ(secao[0]->font.size, 9.75 - caso.reducao);
        EXPECT_TRUE(secao[0]->font.bold);
        // The header title: 16 px.
        const auto cabecalho = ItensComNome(lista, "rllTitulo");
        ASSERT_EQ(cabecalho.size(), 1u);
        EXPECT_EQ(cabecalho[0]->font.family, caso.familia);
        EXPECT_DOUBLE_EQ(cabecalho[0]->font.size, 12 - caso.reducao);
    }
}

TEST_F(EventoRLTeste, HeaderTextsMakeRoomForTheLogo) {
    QImage imagem(60, 40, QImage::Format_RGB32);
    imagem.fill(Qt::blue);
    const std::string logo = Arquivo("logo.png");
    ASSERT_TRUE(imagem.save(QString::fromStdString(logo), "PNG"));
    // The margin is in millimetres and is converted to report units before being compared with
    // item positions.
    const double margem = report::mmToUnits(danfe.MargemEsquerda);
    for (const bool comLogo : {false, true}) {
        SCOPED_TRACE(comLogo ? "with logo" : "without logo");
        danfe.Logo = comLogo ? logo : "";
        const report::DisplayList &lista = Previa(&nfe);
        EXPECT_EQ(Tem(lista, "rliLogo"), comLogo);
        for (const char *nome : {"rllTitulo", "rllMsg1", "rllMsg2"}) {
            const auto itens = ItensComNome(lista, nome);
            ASSERT_EQ(itens.size(), 1u) << nome;
            // With a logo, the three header texts start 80 units further right and are 80 units
            // narrower, 88 and 650 against 8 and 730, so their right edge stays put.
            EXPECT_NEAR(itens[0]->rect.left(), margem + (comLogo ? 88 : 8), 0.01) << nome;
            EXPECT_NEAR(itens[0]->rect.width(), comLogo ? 650 : 730, 0.01) << nome;
        }
    }
}

TEST_F(EventoRLTeste, WatermarkSitsOnTheEdgeOfTheBandOfItsType) {
    QImage imagem(200, 100, QImage::Format_RGB32);
    imagem.fill(Qt::lightGray);
    danfe.MarcadAgua = Arquivo("marca.png");
    ASSERT_TRUE(imagem.save(QString::fromStdString(danfe.MarcadAgua), "PNG"));
    // The usable width is the A4 width minus both margins, so its half marks the horizontal centre
    // of the printable area.
    const double larguraUtil = report::mmToUnits(210 - danfe.MargemEsquerda - danfe.MargemDireita);
    const double topo = report::mmToUnits(danfe.MargemSuperior);

    // When no watermark is found the expectation has already failed, and a null point is returned
    // so the caller's comparison still runs.
    auto centroDaMarca = [&](const report::DisplayList &lista) {
        const auto marca = ItensComNome(lista, "rliMarcaDagua");
        EXPECT_EQ(marca.size(), lista.pages.size()) << "on every page";
        if (marca.empty())
            return QPointF();
        // The picture fills its 353 x 245 box's width, centred in the box.
        EXPECT_NEAR(marca[0]->rect.center().x(),
                    report::mmToUnits(danfe.MargemEsquerda) + larguraUtil / 2, 0.01);
        return marca[0]->rect.center();
    };
    // The rectangles are normalised so an item with negative height still yields its lower edge.
    // The result is 0 when no item has the name.
    auto bordaInferior = [](const report::DisplayList &lista, const std::string &banda) {
        double fundo = 0;
        for (const report::Item *item : ItensComNome(lista, banda))
            fundo = std::max(fundo, item->rect.normalized().bottom());
        return fundo;
    };

    // Correction letter: the bottom edge of the correction band, after the
    // conditions of use above it have grown to their lines.
    const report::DisplayList cce = Previa(&nfe);
    EXPECT_NEAR(centroDaMarca(cce).y(), bordaInferior(cce, "rlbCorrecao"), 0.5);

    // Cancellation: the bottom edge of the recipient band, just below its
    // last row of cells.
    evento.InfEvento.tpEvento = TpcnTpEvento::teCancelamento;
    evento.InfEvento.detEvento.xJust = "Erro de digitação";
    const report::DisplayList cancelamento = Previa(&nfe);
    // The cancellation's watermark must sit within 6 units below the last recipient cell.
    const double ultimaLinha = bordaInferior(cancelamento, "rlsIEDest");
    EXPECT_GE(centroDaMarca(cancelamento).y(), ultimaLinha);
    EXPECT_LE(centroDaMarca(cancelamento).y(), ultimaLinha + 6);

    // Other types keep the designed place.
    evento.InfEvento.tpEvento = TpcnTpEvento::tePedProrrog1;
    // A 245-unit-tall box placed 420 below the top margin has its centre 122.5 further down.
    EXPECT_NEAR(centroDaMarca(Previa(&nfe)).y(), topo + 420 + 245 / 2.0, 0.01);

    // A name that is no file: no watermark.
    danfe.MarcadAgua = Arquivo("nao-existe.png");
    // A path to a file that does not exist leaves the watermark out instead of raising.
    EXPECT_FALSE(Tem(Previa(&nfe), "rliMarcaDagua"));
}

TEST_F(EventoRLTeste, LongCorrectionStartsANewPageOnlyWhenItDoesNotFit) {
    // A short correction stays on the first page.
    EXPECT_EQ(Previa(&nfe).pages.size(), 1u);

    // One that does not fit below the conditions moves on to page 2 whole.
    std::string longa;
    // 45 lines are more than the space left below the conditions but less than a whole page. 150
    // lines, added below, are more than a page.
    for (int linha = 1; linha <= 45; ++linha)
        longa += "Linha " + std::to_string(linha) + " da correção|";
    evento.InfEvento.detEvento.xCorrecao = longa;
    const report::DisplayList &lista = Previa(&nfe);
    ASSERT_EQ(lista.pages.size(), 2u);
    for (const report::Item &item : lista.pages[0].items)
        EXPECT_NE(item.name, "rlmCorrecao") << "nothing of the correction on page 1";
    // Page 2 begins with the first line, so the band moved whole instead of splitting.
    EXPECT_TRUE(TextoDe(lista, "rlmCorrecao").starts_with("Linha 1 da correção\n"));
    // The page header repeats on the new page.
    EXPECT_EQ(ItensComNome(lista, "rllTitulo").size(), 2u);

    // One taller than a page starts right away and runs on between its lines.
    for (int linha = 46; linha <= 150; ++linha)
        longa += "Linha " + std::to_string(linha) + " da correção|";
    evento.InfEvento.detEvento.xCorrecao = longa;
    const report::DisplayList &longa2 = Previa(&nfe);
    ASSERT_GE(longa2.pages.size(), 3u);
    std::vector<std::string> primeira;
    // Only the page 1 items are gathered here, to show the tall correction starts at once.
    for (const report::Item &item : longa2.pages[0].items)
        if (item.name == "rlmCorrecao")
            primeira.push_back(item.text);
    ASSERT_FALSE(primeira.empty());
    EXPECT_EQ(primeira.front(), "Linha 1 da correção");
    // Only texts ending in " da correção" are counted, so an empty line after the final "|" is not
    // counted. 150 matches show no line was dropped or repeated at the breaks.
    int linhas = 0;
    for (const report::Item *item : ItensComNome(longa2, "rlmCorrecao"))
        linhas += item->text.ends_with(" da correção") ? 1 : 0;
    EXPECT_EQ(linhas, 150) << "no line lost between the pages";
}

TEST_F(EventoRLTeste, PdfFileCarriesTheDocumentInformationAndTheKeyBarcode) {
    struct Caso {
        bool formatar;
        const char *numero;
    } casos[] = {{true, "000.001.234"}, {false, "1234"}};
    danfe.Sistema = "Meu ERP";
    // The number in the Title and the Keywords follows FormatarNumeroDocumento, while the other
    // keyword fields stay the same. Creator is taken from Sistema.
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.numero);
        danfe.FormatarNumeroDocumento = caso.formatar;
        const std::string arquivo = Arquivo(std::string("evento-") + caso.numero + ".pdf");
        TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(danfe, evento, arquivo, &nfe);
        const std::string info = testing::pdfInfo(arquivo);
        EXPECT_EQ(testing::pdfInfoField(info, "Title"),
                  std::string("Evento - Nota fiscal nº ") + caso.numero);
        EXPECT_EQ(testing::pdfInfoField(info, "Keywords"),
                  std::string("Número:") + caso.numero +
                      "; Data de emissão: 05/03/2026; Destinatário: Destinatário Teste SA; "
                      "CNPJ: 12345678909; Valor total: 1.234,56");
        EXPECT_EQ(testing::pdfInfoField(info, "Creator"), "Meu ERP");
    }

    // The barcode reads back as the event's key.
    danfe.MostraPreview = true;
    TfrlDANFeEventoRL::Imprimir<TfrlDANFeEventoRLRetrato>(danfe, evento, &nfe);
    // The preview gives the barcode's rectangle. The PDF read is the one saved by the first case,
    // and the search area is widened by 20 and 10 units around that rectangle.
    const auto barras = ItensComNome(UltimaPrevia(), "rbcCodigoBarras");
    ASSERT_EQ(barras.size(), 1u);
    const std::string arquivo = Arquivo("evento-000.001.234.pdf");
    EXPECT_EQ(testing::readBarcodes(arquivo, 1, barras[0]->rect.adjusted(-20, -10, 20, 10)),
              std::vector<std::string>{ChaveDeTeste(1234)});
    const std::string texto = testing::pdfText(arquivo);
    EXPECT_NE(texto.find("CARTA DE CORREÇÃO ELETRÔNICA"), std::string::npos);
    EXPECT_NE(texto.find("Onde se lê 10 caixas, leia-se 12 caixas"), std::string::npos);
    testing::GuardarPrimeiraPaginaComoPNG(arquivo, "evento-carta-de-correcao");
}

// A cancellation as the event service keeps it once registered: the
// processed event's text, the version only there, the registration answered
// in UTC for an event issued at -03:00. The report gives the version, both
// times at -03:00, and a key barcode that reads at 300 dpi.
TEST_F(EventoRLTeste, RegisteredCancellationPrintsItsVersionTimesAndBarcode) {
    PreencherEvento(evento, TpcnTpEvento::teCancelamento);
    // With versaoEvento cleared, the printed "1.00" can only come from the verEvento in the stored
    // XML.
    evento.InfEvento.versaoEvento.clear();
    evento.InfEvento.detEvento.xJust = "Cancelamento por erro de digitação";
    // The registration time is given in UTC, as in the XML's +00:00, and must print three hours
    // earlier, 14:07:30 at the event's -03:00.
    evento.RetInfEvento.dhRegEvento = EncodeDateTime(2026, 3, 6, 17, 7, 30);
    const std::string chave = ChaveDeTeste(1234);
    evento.RetInfEvento.XML =
        "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
        "<evento versao=\"1.00\"><infEvento Id=\"ID110111" +
        chave + "02\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><chNFe>" + chave +
        "</chNFe><dhEvento>2026-03-06T14:07:09-03:00</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>2</nSeqEvento><verEvento>1.00</verEvento></infEvento></evento>"
        "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><chNFe>" +
        chave +
        "</chNFe><tpEvento>110111</tpEvento><dhRegEvento>2026-03-06T17:07:30+00:00"
        "</dhRegEvento><nProt>135260000012345</nProt></infEvento></retEvento></procEventoNFe>";

    danfe.MostraPreview = true;
    const report::DisplayList &lista = Previa(&nfe);
    EXPECT_EQ(TextoDe(lista, "rllVersaoEvento"), "1.00");
    EXPECT_EQ(TextoDe(lista, "rllEmissaoEvento"), "06/03/2026 14:07:09");
    EXPECT_EQ(TextoDe(lista, "rllDataHoraRegistro"), "06/03/2026 14:07:30");

    const std::string arquivo = Arquivo("cancelamento.pdf");
    TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(danfe, evento, arquivo, &nfe);
    const std::string texto = testing::pdfText(arquivo);
    EXPECT_NE(texto.find("CANCELAMENTO DE NF-E"), std::string::npos);
    EXPECT_NE(texto.find("1.00"), std::string::npos) << texto;
    // Here the whole page is rendered at 300 dpi, with no search area, and exactly one barcode
    // must be found.
    EXPECT_EQ(testing::readPageBarcodes(arquivo, 1, 300), std::vector<std::string>{chave});
    // No text runs into another.
    EXPECT_EQ(testing::overlappingWords(testing::pdfWords(arquivo), 1), std::vector<std::string>{});
}

// On a machine whose clock runs in UTC (10:00), the printing time stands in
// the event's own zone: its dhEvento's offset when its XML is there,
// whatever the setting says; otherwise the offset its dhEvento is written
// with under the setting, for the state of its authority.
TEST_F(EventoRLTeste, PrintingTimeInTheZoneOfTheEvent) {
    // The clock is set to UTC. The printing time therefore moves by the whole offset that is
    // chosen: 10:00 at -03:00 gives 07:00, at -02:00 gives 08:00, and at -05:00 gives 05:00.
    relogio.SetUtcOffset(0);
    danfe.Usuario = "maria";
    const std::string chave = ChaveDeTeste(1234);
    const std::string xml =
        "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
        "<evento versao=\"1.00\"><infEvento Id=\"ID110110" +
        chave + "02\"><cOrgao>35</cOrgao><chNFe>" + chave +
        "</chNFe><dhEvento>2026-03-06T14:07:09-03:00</dhEvento></infEvento></evento>"
        "</procEventoNFe>";
    struct Caso {
        const char *nome;
        bool xmlDoEvento;
        bool xmlDoRetorno;
        TTimeZoneModoDeteccao modo;
        const char *manual;
        int cOrgao;
        const char *hora;
    };
    // An XML in either the event or its answer wins over the manual +01:00. Without XML, the
    // manual setting applies, or, in the PCN mode, the offset of the authority named by cOrgao.
    const Caso casos[] = {
        {"evento lido de arquivo", true, false, TTimeZoneModoDeteccao::tzManual, "+01:00", 35,
         "07:00:00"},
        {"evento processado pelo serviço", false, true, TTimeZoneModoDeteccao::tzManual, "+01:00",
         35, "07:00:00"},
        {"sem XML, fuso manual", false, false, TTimeZoneModoDeteccao::tzManual, "-02:00", 35,
         "08:00:00"},
        {"sem XML, fuso do Acre", false, false, TTimeZoneModoDeteccao::tzPCN, "", 12, "05:00:00"},
        {"sem XML, ambiente nacional", false, false, TTimeZoneModoDeteccao::tzPCN, "", 91,
         "07:00:00"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TTimeZoneConf &fuso = componente.Configuracoes().WebServices().TimeZoneConf();
        fuso.SetModoDeteccao(c.modo);
        fuso.SetTimeZoneStr(c.manual);
        // Both XML fields are written in every case, so only the one the case names carries an
        // offset.
        evento.XML = c.xmlDoEvento ? xml : std::string();
        evento.RetInfEvento.XML = c.xmlDoRetorno ? xml : std::string();
        evento.InfEvento.SetcOrgao(c.cOrgao);
        EXPECT_EQ(TextoDe(Previa(&nfe), "rllDataHoraImpressao"),
                  std::string("DATA / HORA DA IMPRESSÃO: 05/03/2026 ") + c.hora + " - maria");
    }
}

TEST_F(EventoRLTeste, PdfWithoutInvoiceHasNoTitleOrKeywords) {
    const std::string arquivo = Arquivo("sem-nota.pdf");
    // Without an invoice there is no number or recipient to write, and Title and Keywords read
    // back empty.
    TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(danfe, evento, arquivo);
    const std::string info = testing::pdfInfo(arquivo);
    EXPECT_EQ(testing::pdfInfoField(info, "Title"), "");
    EXPECT_EQ(testing::pdfInfoField(info, "Keywords"), "");
}

TEST_F(EventoRLTeste, StreamGetsThePdfAppendedAndMustBeThere) {
    std::string stream = "antes";
    // The PDF is appended after what the string held, so its "%PDF-" header starts at offset 5.
    TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(danfe, evento, &stream, &nfe);
    EXPECT_EQ(stream.substr(0, 5), "antes") << "the stream is not emptied";
    EXPECT_EQ(stream.substr(5, 5), "%PDF-");

    try {
        // A null stream raises EOrvoNFeException with the message checked below, instead of
        // writing nothing.
        TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(danfe, evento, nullptr, &nfe);
        FAIL() << "a missing stream must raise";
    } catch (const EOrvoNFeException &e) {
        EXPECT_STREQ(e.what(), "AStream precisa estar definido");
    }
}

TEST_F(EventoRLTeste, PrintsWithoutPreviewAndPreviewsWithTheKeyAsTitle) {
    // Without preview exactly one job reaches the printer and nothing is shown. With preview, the
    // window caption is "DANFe" and the report is titled with the event's key.
    danfe.MostraPreview = false;
    TfrlDANFeEventoRL::Imprimir<TfrlDANFeEventoRLRetrato>(danfe, evento, &nfe);
    ASSERT_EQ(impressora.trabalhos.size(), 1u);
    EXPECT_TRUE(preview.mostrados.empty());

    danfe.MostraPreview = true;
    TfrlDANFeEventoRL::Imprimir<TfrlDANFeEventoRLRetrato>(danfe, evento, &nfe);
    ASSERT_EQ(preview.opcoes.size(), 1u);
    EXPECT_EQ(preview.opcoes[0].caption, "DANFe");
    EXPECT_EQ(UltimaPrevia().title, ChaveDeTeste(1234));
}

TEST_F(EventoRLTeste, FixedScaleMultipliesTheDesign) {
    // With a fixed scale, the design is multiplied by the new scale over the screen's 96 dpi: the
    // 264-unit barcode becomes 264 × 120 / 96 = 330 units wide.
    danfe.AlterarEscalaPadrao = true;
    danfe.NovaEscala = 120;
    const auto itens = ItensComNome(Previa(&nfe), "rbcCodigoBarras");
    ASSERT_EQ(itens.size(), 1u);
    // The offscreen screen has 96 pixels per inch.
    EXPECT_NEAR(itens[0]->rect.width(), 264 * 120 / 96.0, 0.01);
}

TEST_F(EventoRLTeste, PdfErrorsReachTheCaller) {
    // A file name of blank spaces makes saving fail, and the EOrvoException reaches the caller
    // instead of being swallowed.
    EXPECT_THROW(TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(danfe, evento, "  ", &nfe),
                 EOrvoException);
}

} // namespace
} // namespace orvo
