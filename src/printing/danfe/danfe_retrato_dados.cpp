// The data binding of the portrait DANFE: what the report does when it
// starts (fonts, geometry, every block from the invoice and the settings)
// and per item row.

#include "printing/danfe/danfe_retrato.h"

#include "printing/danfe/danfe_blocos.h"

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_descriptions.h"
#include "model/codes/nfe_layout_codes.h"
#include "model/nfe.h"
#include "model/validation/access_key.h"
#include "model/validation/validador.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/documento_impresso.h"
#include "printing/base/picture_mask.h"
#include "services/orvo_nfe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace orvo {

namespace {

using report::Band;
using report::BandContext;
using report::Element;
using report::HAlign;
using report::Label;
using report::Memo;
using G = MedidasGrade;

// Width of the emitter box. It is used to size and center the name, address and logo when the logo
// has an explicit size.
constexpr double kLarguraEmitente = 273;
// Height of the emitter box's upper part. The unsized-logo layout fills the address from the
// name's bottom down to 15 units above this value.
constexpr double kAlturaTopoEmitente = 117;
// Height that the additional data must fit in. It is both the fit limit used by
// DividirDadosAdicionaisNaCaixa and the smallest box height when the box grows.
constexpr double kAlturaCaixaDadosAdicionais = 120;
// Left edge of the NCM column. It also bounds the description caption on the right and is a fixed
// divider of the item row.
constexpr double kXNcm = 243;

std::string dinheiro(Currency valor) {
    return DinheiroDANFe(valor);
}

// The caption in two lines, broken at the blank nearest its middle.
std::string emDuasLinhas(const std::string &texto) {
    // The loop picks the blank whose byte index is closest to half the byte length. On a tie the
    // earlier blank is kept, because the comparison is strict. Example: "VALOR TOTAL" has 11
    // bytes, so the middle is 5.5; the only blank is at 5, which gives "VALOR\r\nTOTAL".
    std::size_t melhor = std::string::npos;
    const double meio = static_cast<double>(texto.size()) / 2;
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (texto[i] == ' ' &&
            (melhor == std::string::npos || std::abs(static_cast<double>(i) - meio) <
                                                std::abs(static_cast<double>(melhor) - meio)))
            melhor = i;
    // With no blank at all, the caption stays on one line unchanged.
    if (melhor == std::string::npos)
        return texto;
    return texto.substr(0, melhor) + "\r\n" + texto.substr(melhor + 1);
}

double alturaTexto(const Memo &memo) {
    return AlturaTextoDANFe(memo);
}

// Every element of the report's bands, the item records' bands left out.
template <class F> void paraCadaElemento(report::Report &relatorio, F f) {
    // Only these five band kinds are walked. Elements of detail and group bands, such as the item
    // rows, are not reached, so AplicarFontes leaves their fonts as designed.
    for (report::BandKind tipo :
         {report::BandKind::PageHeader, report::BandKind::Title, report::BandKind::ColumnHeader,
          report::BandKind::Summary, report::BandKind::PageFooter})
        for (Band *b : relatorio.bands(tipo))
            for (const auto &e : b->elements())
                f(*e);
}

// Returns the font of a label, memo or page field. Shapes, images, barcodes and any other element
// yield nullptr, which the font pass skips.
report::FontStyle *fonteDe(Element &e) {
    if (auto *l = dynamic_cast<Label *>(&e))
        return &l->font;
    if (auto *m = dynamic_cast<Memo *>(&e))
        return &m->font;
    if (auto *p = dynamic_cast<report::PageField *>(&e))
        return &p->font;
    return nullptr;
}

} // namespace

// --- Additional-data split -------------------------------------------------------------

std::pair<std::string, std::string>
DividirDadosAdicionais(const std::string &texto,
                       const std::function<bool(const std::string &)> &cabe) {
    // An empty text, or one that fits whole, goes entirely into the head and leaves an empty rest.
    if (texto.empty() || cabe(texto))
        return {texto, {}};
    // Cuts at blanks, CR and LF: the longest head before one of them that
    // fits (heads grow with the cut, so the search halves the candidates).
    std::vector<std::size_t> cortes;
    // Separator positions are collected in ascending order. A later cut therefore always gives a
    // longer head, which is what lets the search below bisect.
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (texto[i] == ' ' || texto[i] == '\r' || texto[i] == '\n')
            cortes.push_back(i);
    // Binary search over the cuts: the first `baixo` cuts are known to fit and those past `alto`
    // are known not to. The midpoint rounds up so the loop still advances when baixo + 1 == alto.
    // Example: cuts at 4, 9 and 15, where the head up to 9 fits but the head up to 15 does not,
    // end with baixo = 2 and a cut at 9.
    std::size_t baixo = 0;
    std::size_t alto = cortes.size();
    while (baixo < alto) {
        const std::size_t meio = (baixo + alto + 1) / 2;
        if (cabe(texto.substr(0, cortes[meio - 1])))
            baixo = meio;
        else
            alto = meio - 1;
    }
    // A separator at position 0 would give an empty head, so it counts as no usable cut. The
    // separator itself is skipped by starting the rest at corte + 1.
    if (baixo > 0 && cortes[baixo - 1] > 0) {
        const std::size_t corte = cortes[baixo - 1];
        return {texto.substr(0, corte), texto.substr(corte + 1)};
    }
    // No blank leaves a fitting head: cut after the last character that
    // fits, on a UTF-8 character boundary, and at least one character.
    std::vector<std::size_t> fronteiras;
    // Each entry is the length of a head that ends on a whole UTF-8 character: an index whose byte
    // is not a continuation byte (10xxxxxx), plus the full length.
    for (std::size_t i = 1; i <= texto.size(); ++i)
        if (i == texto.size() || (static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80)
            fronteiras.push_back(i);
    // The same bisection as above, this time over character boundaries instead of separators.
    baixo = 0;
    alto = fronteiras.size();
    while (baixo < alto) {
        const std::size_t meio = (baixo + alto + 1) / 2;
        if (cabe(texto.substr(0, fronteiras[meio - 1])))
            baixo = meio;
        else
            alto = meio - 1;
    }
    // When not even the first character fits, one character is still taken, so the rest is always
    // shorter than the text. Nothing is dropped at this cut, so the rest starts exactly at corte.
    const std::size_t corte = fronteiras[std::max<std::size_t>(baixo, 1) - 1];
    return {texto.substr(0, corte), texto.substr(corte)};
}

// --- Report start ----------------------------------------------------------------------

bool TfrlDANFeRLRetrato::LogoExplicito() const {
    // A nonzero logo height or width selects the sized-logo layout in DadosEmitente. It also turns
    // off the logo expansion and the fixed logo-on-top bounds at the end of RLNFeBeforePrint.
    return fpDANFe->TamanhoLogoHeight != 0 || fpDANFe->TamanhoLogoWidth != 0;
}

// The order of the steps matters. DefinirStatus must run before DadosIdentificacao, which reads
// the status label's and the cancelled band's visibility. Step 5 sets recuoCanhoto before
// PosicionarCanhoto reads it. AplicarFontes runs before the additional data is measured in the
// box's font. The split runs before the continuation's visibility is tested.
void TfrlDANFeRLRetrato::RLNFeBeforePrint() {
    TOrvoNFeDANFeRL &d = *fpDANFe;
    // 1. Margins; the cancelled band starts hidden.
    TDFeReportFortes::AjustarMargem(RLNFe, d);
    // Hidden here so that only DefinirStatus, through its marcar helper, can show the cancelled or
    // denied band.
    rlbCanceladaDenegada->visible = false;
    // 2. Item rows.
    alturaLinhaItem = std::max(d.EspacoEntreProdutos, 12);
    // 3. Logo.
    if (!TDFeReportFortes::CarregarLogo(*rliLogo, d.Logo)) {
        // When the logo does not load, the address takes the name's horizontal span instead of
        // sitting beside the empty logo.
        rlmEndereco->left = rlmEmitente->left;
        rlmEndereco->width = rlmEmitente->width;
    }
    // 4. Watermark.
    std::error_code erro;
    // The error_code overload of is_regular_file reports a missing or unreadable path as false
    // instead of throwing, so the watermark is simply not loaded.
    if (!d.MarcadAgua.empty() && std::filesystem::is_regular_file(d.MarcadAgua, erro))
        rliMarcaDagua1->loadFile(d.MarcadAgua);
    // 5. Stub summary and the offset of its lower row.
    const std::string resumo = ResumoCanhoto();
    // Both stub variants are filled, because which one prints is only chosen later in
    // PosicionarCanhoto.
    for (Canhoto &c : canhotos) {
        c.resumo->visible = d.ExibeResumoCanhoto;
        c.resumo->text = resumo;
        c.resumoBarra->visible = d.ExibeResumoCanhoto;
        c.resumoBarra->text = resumo;
    }
    // PosicionarCanhoto moves the standard stub's lower row by recuoCanhoto - 25: by 0 with the
    // summary, and up by 10 without it.
    recuoCanhoto = d.ExibeResumoCanhoto ? 25 : 15;
    // 6. Footer lines.
    rllSistema->visible = !d.Sistema.empty();
    rllSistema->text = d.Sistema;
    rllUsuario->visible = !d.Usuario.empty();
    // The print time comes from HoraDaImpressao, given the zone that FusoDaEmissao derives for
    // this invoice, and is followed by the user name.
    rllUsuario->text =
        "DATA / HORA DA IMPRESSÃO: " +
        DataHoraDANFe(HoraDaImpressao(d.OrvoNFe(), FusoDaEmissao(d.OrvoNFe(), *fpNFe))) + " - " +
        d.Usuario;
    // 7. Status marks.
    DefinirStatus();
    // 8. Item columns.
    DefinirColunasItens();
    // 9. Continuous form.
    if (d.FormularioContinuo)
        OcultarFormularioContinuo();
    // 10. Logo filling the emitter box.
    if (d.ExpandeLogoMarca && !LogoExplicito()) {
        // The expanded logo hides the name and address and takes the box at (2, 14) with size 268
        // x 101.
        rlmEmitente->visible = false;
        rlmEndereco->visible = false;
        rliLogo->setBounds(2, 14, 268, 101);
        TDFeReportFortes::AjustarLogo(*rliLogo, d.ExpandeLogoMarcaConfig);
    }
    // 11. Fonts, geometry and the blocks.
    AplicarFontes();
    AplicarGeometriaLinhas();
    DadosIdentificacao();
    DadosEmitente();
    DadosDestinatario();
    DadosImpostos();
    DadosTransporte();
    DadosLocais();
    DadosFatura();
    DadosDuplicatas();
    DadosPagamentos();
    DefinirLegendaCst();
    DividirDadosAdicionaisNaCaixa();
    PosicionarCanhoto();
    // 12. The continuation's frame follows its text.
    if (rlbContinuacaoInformacoesComplementares->visible)
        AjustarMolduraContinuacao();
    // 13.
    fpQuantItens = fpNFe->Det.Count();
    // 14. Additional data growing with its text.
    if (d.ExpandirDadosAdicionaisAuto)
        ExpandirDadosAdicionais();

    // Captions inside their cells in the fonts they print in.
    ConterLegendas(RLNFe);

    // The report title is the digits of the invoice ID.
    RLNFe.title = onlyDigits(fpNFe->infNFe.ID);
    // Runs last, so with LogoemCima and no explicit size these fixed bounds override the
    // expanded-logo bounds set in step 10.
    if (!LogoExplicito() && d.LogoemCima) {
        rliLogo->setBounds(8, 16, 258, 42);
        rlmEmitente->setBounds(8, 58, 255, 28);
        rlmEndereco->setBounds(8, 80, 255, 25);
    }
}

std::string TfrlDANFeRLRetrato::ResumoCanhoto() const {
    return ResumoCanhotoDANFe(*fpNFe, *fpDANFe);
}

// Number formatting is delegated to NumeroDocumentoDANFe with the invoice and the settings.
std::string TfrlDANFeRLRetrato::NumeroFormatado() const {
    return NumeroDocumentoDANFe(*fpNFe, *fpDANFe);
}

// The series is passed to zeroFill with width 3, after the "SÉRIE " prefix.
std::string TfrlDANFeRLRetrato::SerieFormatada() const {
    return "SÉRIE " + zeroFill(fpNFe->Ide.serie, 3);
}

// --- Status marks ----------------------------------------------------------------------

void TfrlDANFeRLRetrato::DefinirStatus() {
    // The homologation mark is set first. An unsent normal or SCAN invoice later reuses the same
    // label with its own text.
    const TNFe &nfe = *fpNFe;
    if (nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao) {
        rllHomologacao->visible = true;
        rllHomologacao->text = "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL";
    }
    // The status text starts visible. Code 100 hides it, and DadosIdentificacao hides it again
    // when its text is blank.
    rllXmotivo->visible = true;
    // Marks cancelled or denied: the band is shown and the same text goes to both its label and
    // the header status label.
    const auto marcar = [this](const std::string &texto) {
        rlbCanceladaDenegada->visible = true;
        rllCanceladaDenegada->text = texto;
        rllXmotivo->text = texto;
    };
    // Hides the protocol cell of the emitter grid, used when no authorization is printed.
    const auto ocultarProtocolo = [this] { gradeEmitente.mostrar("rllDadosVariaveis3", false); };
    // The Cancelada setting takes precedence over any status code in the processing data.
    if (fpDANFe->Cancelada) {
        marcar("NF-e CANCELADA");
        return;
    }
    const int cStat = nfe.procNFe.cStat;
    // Without a positive status code, only normal and SCAN emission get the "not sent" texts.
    // Other emission types return with the protocol cell left as it is.
    if (cStat <= 0) {
        if (nfe.Ide.tpEmis == TpcnTipoEmissao::teNormal ||
            nfe.Ide.tpEmis == TpcnTipoEmissao::teSCAN) {
            rllXmotivo->text = "NF-E NÃO ENVIADA PARA SEFAZ";
            ocultarProtocolo();
            rllHomologacao->visible = true;
            rllHomologacao->text = "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL";
        }
        return;
    }
    // Code 100 hides the status label. The listed codes print the cancelled or denied mark. Any
    // other positive code prints xMotivo and hides the protocol cell.
    switch (cStat) {
    case 100:
        rllXmotivo->visible = false;
        break;
    case 101:
    case 135:
    case 151:
    case 155:
        marcar("NF-e CANCELADA");
        break;
    case 110:
    case 205:
    case 301:
    case 302:
        marcar("NF-e DENEGADA");
        break;
    default:
        rllXmotivo->text = nfe.procNFe.xMotivo;
        ocultarProtocolo();
        break;
    }
}

// --- Continuous form -------------------------------------------------------------------

void TfrlDANFeRLRetrato::OcultarFormularioContinuo() {
    // Hides the elements that the design registered as pre-printed form parts, in both stub
    // variants and in the emitter band.
    for (Canhoto &c : canhotos)
        for (Element *e : c.formulario)
            e->visible = false;
    for (Element *e : emitenteFormulario)
        e->visible = false;
}

// --- Fonts -----------------------------------------------------------------------------

void TfrlDANFeRLRetrato::AplicarFontes() {
    // The family is resolved once from the setting and applied to every font-bearing element
    // reached by paraCadaElemento.
    const TFonte &fonte = fpDANFe->Fonte;
    const std::string familia = FamiliaDaFonte(fonte.Nome);
    const bool courier = fonte.Nome == TNomeFonte::nfCourierNew;
    paraCadaElemento(RLNFe, [&](Element &e) {
        report::FontStyle *f = fonteDe(e);
        if (f == nullptr)
            return;
        // The field class decides the size: company name, value fields (also bold per setting) or
        // additional data. Other classes keep their design size here.
        const ClasseCampo classe = classeDe(e);
        switch (classe) {
        case ClasseCampo::RazaoSocial:
            f->size = fonte.TamanhoFonteRazaoSocial;
            break;
        case ClasseCampo::Valor:
            f->bold = fonte.Negrito;
            f->size = fonte.TamanhoFonteDemaisCampos;
            break;
        case ClasseCampo::DadosAdicionais:
            f->size = fonte.TamanhoFonteInformacoesComplementares;
            break;
        default:
            break;
        }
        // With Courier, every class takes the family, and the general, value and consultation
        // classes lose one point after their size was set. With any other family, the
        // additional-data fields keep their design family.
        if (courier) {
            f->family = familia;
            if (classe == ClasseCampo::Outro || classe == ClasseCampo::Valor ||
                classe == ClasseCampo::Consulta)
                f->size -= 1;
        } else if (classe != ClasseCampo::DadosAdicionais) {
            f->family = familia;
        }
        // Value fields keep their left edge; left-justified ones give up
        // the PDF's difference in width.
        if (classe == ClasseCampo::Valor)
            if (auto *l = dynamic_cast<Label *>(&e); l && l->align == HAlign::Left && !l->autoSize)
                l->width = std::max(0.0, l->width - fpAuxDiferencaPDF);
    });
    // The key and the number keep their size in every family; the slot
    // values of the key box and the status texts are not value fields.
    rllChave->font.bold = true;
    // These Courier tweaks apply after the loop: the number loses 3 points and moves 1 down, and
    // the key loses 1 point.
    if (courier) {
        rllNumNF1->font.size -= 3;
        rllNumNF1->top += 1;
        rllChave->font.size -= 1;
    }
    // A non-positive address size setting falls back to 7.
    rlmEndereco->font.size = fonte.TamanhoFonteEndereco > 0 ? fonte.TamanhoFonteEndereco : 7;
    // The bar stub writes its sentence and summary in the standard stub's
    // fonts.
    for (Canhoto &c : canhotos) {
        // The bar stub copies the standard stub's fonts, so it must run after the loop has set
        // those.
        c.recebemosDeBarra->font = c.recebemosDe->font;
        c.resumoBarra->font = c.resumo->font;
    }
}

// --- Row geometry ----------------------------------------------------------------------

void TfrlDANFeRLRetrato::AplicarGeometriaLinhas() {
    // AltLinhaComun is the row height for the grids. Each band becomes its grid's base plus 2.
    // DadosTransporte may later set the transport band's height again.
    const double l = fpDANFe->AltLinhaComun;
    gradeEmitente.redimensionar(l);
    rlbEmitente->height = gradeEmitente.base() + 2;
    // Only these four grid and band pairs are resized. The pick-up, delivery and service-tax grids
    // keep their design rows.
    for (auto [grade, banda] :
         {std::pair{&gradeDestinatario, rlbDestinatario}, std::pair{&gradeFatura, rlbFaturaReal},
          std::pair{&gradeImposto, rlbImposto}, std::pair{&gradeTransporte, rlbTransp}}) {
        grade->redimensionar(l);
        banda->height = grade->base() + 2;
    }
}

// --- Identification --------------------------------------------------------------------

void TfrlDANFeRLRetrato::DadosIdentificacao() {
    // The key is built from the digits of the invoice ID only, so any prefix in the ID is left
    // out.
    const TNFe &nfe = *fpNFe;
    const std::string chave = onlyDigits(nfe.infNFe.ID);
    // Key in blocks of four, shrinking until it fits the key box.
    rllChave->text = ChaveAcessoEmBlocos(chave);
    // The key's font shrinks one point at a time until its left edge plus its width plus 10 is
    // within the frame width, never going below size 1.
    while (rllChave->font.size > 1 &&
           rllChave->left + report::textWidth(rllChave->font, rllChave->text) + 10 >
               G::larguraMoldura)
        rllChave->font.size -= 1;
    // The header barcode and both stubs' barcodes all carry the same digits.
    rlbCodigoBarras->text = chave;
    for (Canhoto &c : canhotos)
        c.codigoBarras->text = chave;

    // Number and series are written to the emitter band and to all four stub labels, so either
    // stub layout prints them.
    const std::string numero = NumeroFormatado();
    const std::string serie = SerieFormatada();
    rllNumNF1->text = numero;
    rllSerie1->text = serie;
    for (Canhoto &c : canhotos) {
        c.numero->text = numero;
        c.serie->text = serie;
        c.numeroBarra->text = numero;
        c.serieBarra->text = serie;
    }
    rllEntradaSaida->text = TipoNFeParaCodigo(nfe.Ide.tpNF);
    gradeEmitente.valor("rllNatOperacao").text = nfe.Ide.natOp;

    // Protocol field and contingency marks by the emission type.
    Label &protocolo = gradeEmitente.valor("rllDadosVariaveis3");
    // The default caption of the protocol cell. The contingency and EPEC cases replace it.
    Label &legendaProtocolo = gradeEmitente.legenda("rllDadosVariaveis3");
    legendaProtocolo.text = "PROTOCOLO DE AUTORIZAÇÃO DE USO";
    const TpcnTipoEmissao tpEmis = nfe.Ide.tpEmis;
    // Only these two emission types show the second barcode, which carries the contingency key.
    const bool contingenciaComChave =
        tpEmis == TpcnTipoEmissao::teContingencia || tpEmis == TpcnTipoEmissao::teFSDA;
    rlbCodigoBarrasFS->visible = contingenciaComChave;
    // The contingency notice shows for any non-normal emission. DPEC narrows this below to the
    // case without a protocol number.
    rlbAvisoContingencia->visible = tpEmis != TpcnTipoEmissao::teNormal;
    rllContingencia->text = "DANFE em Contingência - Impresso em decorrência de problemas técnicos";
    // All three variable labels start hidden, and each case shows only the ones it needs.
    for (Label *l : rllDadosVariaveis)
        l->visible = false;
    switch (tpEmis) {
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA: {
        legendaProtocolo.text = "DADOS DA NF-E";
        // The contingency key goes into the second barcode and, in blocks of four, into the
        // protocol cell.
        const std::string chaveContingencia = TOrvoNFe::GerarChaveContingencia(nfe);
        rlbCodigoBarrasFS->text = chaveContingencia;
        protocolo.text = ChaveAcessoEmBlocos(chaveContingencia);
        break;
    }
    case TpcnTipoEmissao::teDPEC:
        rllDadosVariaveis[0]->visible = true;
        rllDadosVariaveis[1]->visible = true;
        // Without a protocol number, the EPEC notice and caption are shown and the setting's
        // Protocolo is used when non-empty. With a number, the cell shows it followed by the
        // reception date-time when that is nonzero.
        rlbAvisoContingencia->visible = nfe.procNFe.nProt.empty();
        if (rlbAvisoContingencia->visible) {
            rllContingencia->text = "DANFE impresso em contingência - DPEC regularmente recebida "
                                    "pela Receita Federal do Brasil";
            legendaProtocolo.text = "NÚMERO DE REGISTRO DO EPEC";
            if (!fpDANFe->Protocolo.empty())
                protocolo.text = fpDANFe->Protocolo;
        } else {
            std::string texto = nfe.procNFe.nProt;
            if (nfe.procNFe.dhRecbto != 0)
                texto += " " + DataHoraDANFe(nfe.procNFe.dhRecbto);
            protocolo.text = texto;
        }
        break;
    case TpcnTipoEmissao::teNormal:
    case TpcnTipoEmissao::teSCAN:
    case TpcnTipoEmissao::teSVCAN:
    case TpcnTipoEmissao::teSVCRS:
    case TpcnTipoEmissao::teSVCSP:
        // The variable labels show only when a positive status code exists, while the protocol
        // text is set in every case.
        if (nfe.procNFe.cStat > 0)
            for (Label *l : rllDadosVariaveis)
                l->visible = true;
        protocolo.text = ProtocoloDANFe(nfe, *fpDANFe);
        break;
    case TpcnTipoEmissao::teOffLine:
        break;
    }
    // The status text takes the consultation texts' place. Where the
    // contingency barcode stands, a cancelled or denied invoice keeps its
    // mark in the band of its own; any other status goes behind the header
    // barcode.
    if (trim(rllXmotivo->text).empty())
        rllXmotivo->visible = false;
    // A visible status label replaces the variable labels. With the contingency barcode and a
    // cancelled or denied band, the status label is hidden. With the barcode alone, it takes the
    // header barcode's box.
    if (rllXmotivo->visible) {
        for (Label *l : rllDadosVariaveis)
            l->visible = false;
        if (rlbCodigoBarrasFS->visible && rlbCanceladaDenegada->visible) {
            rllXmotivo->visible = false;
        } else if (rlbCodigoBarrasFS->visible) {
            rllXmotivo->top = rlbCodigoBarras->top;
            rllXmotivo->height = rlbCodigoBarras->height;
        }
    }
    // Entry into contingency: left empty without its date-time or reason.
    rllDadosContingencia->text = EntradaContingenciaDANFe(nfe);
}

// --- Emitter ---------------------------------------------------------------------------

void TfrlDANFeRLRetrato::DadosEmitente() {
    const TNFe &nfe = *fpNFe;
    const TEmit &emitente = nfe.Emit;
    const TenderEmit &end = emitente.EnderEmit;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    // The template is read from the header stub only once. Later runs see the sentence with the
    // name already substituted, and re-reading it would lose the "%s".
    if (FRecebemoDe.empty())
        FRecebemoDe = canhotos[0].recebemosDe->text;
    std::string sentenca = FRecebemoDe;
    // Only the first "%s" is replaced by the emitter's name.
    if (const auto p = sentenca.find("%s"); p != std::string::npos)
        sentenca.replace(p, 2, emitente.xNome);
    for (Canhoto &c : canhotos) {
        c.recebemosDe->text = sentenca;
        c.recebemosDeBarra->text = sentenca;
    }
    gradeEmitente.valor("rllInscricaoEstadual").text = emitente.IE;
    gradeEmitente.valor("rllInscEstSubst").text = emitente.IEST;

    // Without an explicit logo size, the design positions stay: the name comes from
    // ManterNomeImpresso, and the address is multi-line with phone, site and e-mail on their own
    // lines. The method then returns early.
    if (!LogoExplicito()) {
        gradeEmitente.valor("rllCNPJ").text = MascararCNPJCPF(emitente.CNPJCPF);
        rlmEmitente->text = d.ManterNomeImpresso(emitente.xNome, emitente.xFant);
        std::string linha = trim(end.xLgr);
        // A street number of "0" is left out of the address line.
        if (end.nro != "0")
            linha += ", " + end.nro;
        if (!trim(end.xCpl).empty())
            linha += " " + trim(end.xCpl);
        linha += " - " + trim(end.xBairro) + " - CEP:" + CepDANFe(end.CEP) + " - " + end.xMun +
                 " - " + end.UF;
        std::string texto = linha + "\r\nTEL: " + MascararTelefone(end.fone);
        if (!d.Site.empty())
            texto += "\r\n" + d.Site;
        if (!d.Email.empty())
            texto += "\r\n" + d.Email;
        rlmEndereco->text = texto;
        // The address starts at the name's bottom and fills down to 15 above kAlturaTopoEmitente.
        // Example: a top of 40 gives a height of 117 - 40 - 15 = 62, clamped at 0.
        rlmEndereco->top = rlmEmitente->bottom();
        rlmEndereco->height = std::max(0.0, kAlturaTopoEmitente - rlmEndereco->top - 15);
        return;
    }

    // With an explicit logo size, the CNPJ uses MascararCNPJ, and the address is a single
    // unwrapped line that grows with its text.
    gradeEmitente.valor("rllCNPJ").text = MascararCNPJ(emitente.CNPJCPF);
    rlmEmitente->text = emitente.xNome;
    rlmEndereco->text = end.xLgr + (end.nro != "0" ? ", " + end.nro : std::string()) + " " +
                        end.xCpl + " - " + end.xBairro + " - " + end.xMun + " - " + end.UF + " - " +
                        CepDANFe(end.CEP) + " - " + MascararTelefone(end.fone) + " " + d.Site +
                        " " + d.Email;
    rlmEndereco->wordWrap = false;
    rlmEndereco->autoGrow = true;
    const double largura = d.TamanhoLogoWidth;
    const double altura = d.TamanhoLogoHeight;
    // The logo sits at (4, 3) with the configured size, and the name starts 2 to its right.
    // Example: width 80 puts the name at 86 with width 273 - 80 - 8 = 185.
    rliLogo->setBounds(4, 3, largura, altura);
    rlmEmitente->setBounds(rliLogo->right() + 2, 3, kLarguraEmitente - largura - 8,
                           rlmEmitente->height);
    rlmEndereco->font.size = d.Fonte.TamanhoFonteEndereco > 0 ? d.Fonte.TamanhoFonteEndereco : 7;
    // With a zero logo width, the address goes under the name instead of under the logo.
    rlmEndereco->top = largura == 0 ? rlmEmitente->bottom() + 1 : rliLogo->bottom() + 1;
    rlmEndereco->height = alturaTexto(*rlmEndereco);
    // Logo on top: the logo is centered in the box, and the name and centered address stack below
    // it. Example: std::round(136.5) = 137, so a width of 80 puts the logo at 137 - 40 = 97.
    if (d.LogoemCima) {
        rliLogo->stretch = true;
        rliLogo->center = false;
        rliLogo->scaled = false;
        rliLogo->left = std::round(kLarguraEmitente / 2) - std::round(largura / 2);
        rliLogo->top += d.RecuoLogo;
        rlmEmitente->text = trim(rlmEmitente->text);
        rlmEmitente->autoGrow = true;
        rlmEmitente->left = 2;
        rlmEmitente->width = kLarguraEmitente - 4;
        rlmEmitente->top = rliLogo->bottom() + 3;
        rlmEmitente->height = alturaTexto(*rlmEmitente);
        rlmEndereco->align = HAlign::Center;
        rlmEndereco->left = rlmEmitente->left;
        rlmEndereco->width = rlmEmitente->width;
        rlmEndereco->top = rlmEmitente->bottom() + 5;
    } else {
        // Otherwise the name is at the top (y 12), the logo below it, and the address to the right
        // of the logo, using the rest of the box width.
        rlmEmitente->left = 4;
        rlmEmitente->top = 12;
        rlmEmitente->height = alturaTexto(*rlmEmitente);
        rliLogo->stretch = true;
        rliLogo->center = false;
        rliLogo->scaled = false;
        rliLogo->left = 4;
        rliLogo->top = rlmEmitente->bottom() + d.RecuoLogo + 5;
        rlmEmitente->width = kLarguraEmitente - 4;
        rlmEmitente->top += d.RecuoEmpresa;
        rlmEndereco->left = rliLogo->right() + 5;
        rlmEndereco->top = rlmEmitente->bottom() + 5;
        rlmEndereco->width = kLarguraEmitente - rlmEndereco->left - 4;
        rlmEmitente->text = trim(rlmEmitente->text);
    }
    // The company and address offsets shift the name and the address down after either layout.
    rlmEmitente->top += d.RecuoEmpresa;
    rlmEndereco->top += d.RecuoEndereco;
}

// --- Recipient and places --------------------------------------------------------------

void TfrlDANFeRLRetrato::DadosDestinatario() {
    // Fills the recipient grid from the invoice.
    PreencherDestinatario(gradeDestinatario, *fpNFe);
}

void TfrlDANFeRLRetrato::DadosLocais() {
    // Each place block is shown only when its street is filled. Both grids are filled in any case.
    rlbRetirada->visible = !fpNFe->Retirada.xLgr.empty();
    rlbEntrega->visible = !fpNFe->Entrega.xLgr.empty();
    PreencherLocal(gradeRetirada, fpNFe->Retirada);
    PreencherLocal(gradeEntrega, fpNFe->Entrega);
}

// --- Billing, duplicates, payments -----------------------------------------------------

void TfrlDANFeRLRetrato::DadosFatura() {
    // Layouts before version 4.0 print the payment indicator in the billing cell. The "other"
    // indicator also needs an invoice number for the band to show. From 4.0 on, the band shows
    // only with an invoice number and the setting on.
    const TNFe &nfe = *fpNFe;
    const TFat &fat = nfe.Cobr.Fat;
    const bool exibe = fpDANFe->ExibeCampoFatura;
    Label &legenda = gradeFatura.legenda("RLLabelPag");
    Label &valor = gradeFatura.valor("RLLabelPag");
    if (nfe.infNFe.Versao < 4.0) {
        legenda.text = "PAGAMENTO";
        rlbFaturaReal->visible = exibe;
        switch (nfe.Ide.indPag) {
        case TpcnIndicadorPagamento::ipVista:
            valor.text = "PAGAMENTO A VISTA";
            break;
        case TpcnIndicadorPagamento::ipPrazo:
            valor.text = "PAGAMENTO A PRAZO";
            break;
        case TpcnIndicadorPagamento::ipOutras:
            valor.text = "OUTROS";
            rlbFaturaReal->visible = !fat.nFat.empty() && exibe;
            break;
        case TpcnIndicadorPagamento::ipNenhum:
            valor.text.clear();
            break;
        }
    } else {
        legenda.text.clear();
        valor.text = "DADOS DA FATURA";
        rlbFaturaReal->visible = !fat.nFat.empty() && exibe;
    }
    struct Campo {
        const char *nome;
        const char *legenda;
        std::string valor;
    };
    // Without an invoice number, captions and values are blanked, so the number and amount cells
    // print empty.
    const bool comFatura = !fat.nFat.empty();
    for (const Campo &c : {Campo{"RLLabelNroFat", "NÚMERO", fat.nFat},
                           Campo{"RLLabelVlrOrigem", "VALOR ORIGINAL", dinheiro(fat.vOrig)},
                           Campo{"RLLabelVlrDesc", "VALOR DESCONTO", dinheiro(fat.vDesc)},
                           Campo{"RLLabelVlrLiquido", "VALOR LÍQUIDO", dinheiro(fat.vLiq)}}) {
        gradeFatura.legenda(c.nome).text = comFatura ? c.legenda : "";
        gradeFatura.valor(c.nome).text = comFatura ? c.valor : "";
    }
}

void TfrlDANFeRLRetrato::DadosDuplicatas() {
    const TDupCollection &dups = fpNFe->Cobr.Dup;
    rlbFatura->visible = dups.Count() > 0 && fpDANFe->ExibeCampoDuplicata;
    // Every slot is cleared first, so slots past the current count never keep text from an earlier
    // run.
    for (SlotDuplicata &s : slotsDuplicatas) {
        s.numero->text.clear();
        s.vencimento->text.clear();
        s.valor->text.clear();
    }
    // At most 60 duplicates are printed, and any further ones are left out. The frame and its
    // dividers take the height for the slots used, and the band adds 17 to it.
    const int usados = std::min(dups.Count(), kSlotsDuplicatas);
    for (int i = 0; i < usados; ++i) {
        const TDupCollectionItem &dup = dups.GetItem(i);
        SlotDuplicata &s = slotsDuplicatas[static_cast<std::size_t>(i)];
        s.numero->text = dup.nDup;
        // A zero due date prints blank.
        s.vencimento->text = dup.dVenc != 0 ? DataDANFe(dup.dVenc) : std::string();
        s.valor->text = dinheiro(dup.vDup);
    }
    const double altura = AlturaMolduraSlots(usados);
    rlsMolduraDuplicatas->height = altura;
    for (report::Shape *d : divisoresDuplicatas)
        d->height = altura;
    rlbFatura->height = altura + 17;
}

void TfrlDANFeRLRetrato::DadosPagamentos() {
    const TpagCollection &pags = fpNFe->pag;
    // The payments frame shows only when the setting asks for a frame and at least one payment
    // exists. At most 16 slots are filled.
    rlbPagamentoReal->visible =
        fpDANFe->ExibeCampoDePagamento == TpcnInformacoesDePagamento::eipQuadro && pags.Count() > 0;
    for (SlotPagamento &s : slotsPagamentos) {
        s.descricao->text.clear();
        s.valor->text.clear();
    }
    const int usados = std::min(pags.Count(), kSlotsPagamentos);
    for (int i = 0; i < usados; ++i) {
        const TpagCollectionItem &pag = pags.GetItem(i);
        SlotPagamento &s = slotsPagamentos[static_cast<std::size_t>(i)];
        s.descricao->text = MeioPagamentoParaDescricao(pag.tPag, pag.xPag);
        s.valor->text = dinheiro(pag.vPag);
    }
    const double altura = AlturaMolduraSlots(usados);
    rlsMolduraPagamentos->height = altura;
    for (report::Shape *d : divisoresPagamentos)
        d->height = altura;
    rlbPagamentoReal->height = altura + 17;
}

// --- Taxes -----------------------------------------------------------------------------

void TfrlDANFeRLRetrato::DadosImpostos() {
    // When PreencherImpostos returns true, the grid gets five distinct divider positions.
    // Otherwise the last two coincide at 573, so the row has one column fewer.
    if (PreencherImpostos(gradeImposto, *fpNFe, *fpDANFe))
        gradeImposto.moverDivisores(0, {112, 228, 344, 460, 573});
    else
        gradeImposto.moverDivisores(0, {141, 285, 429, 573, 573});
    PreencherISSQN(gradeISSQN, *fpNFe);
    // The service-tax band is filled from the invoice, and its visibility is decided by
    // ISSQNVisivel from the invoice and the settings.
    rlbISSQN->visible = ISSQNVisivel(*fpNFe, *fpDANFe);
}

// --- Transport -------------------------------------------------------------------------

void TfrlDANFeRLRetrato::DadosTransporte() {
    // Only when PreencherTransporte returns true is the band height recomputed from the grid.
    // Otherwise the height from AplicarGeometriaLinhas stays.
    if (PreencherTransporte(gradeTransporte, *rlbTransp, *fpNFe))
        rlbTransp->height = gradeTransporte.base() + 2;
}

// --- Item table ------------------------------------------------------------------------

void TfrlDANFeRLRetrato::DefinirColunasItens() {
    const TOrvoNFeDANFeRL &d = *fpDANFe;
    // The widths depend on the code width setting and on whether the discount column is kept for
    // the invoice's total discount.
    colunas = ColunasItensRetrato::Calcular(
        d.LarguraCodProd, d.ManterColunaDesconto(fpNFe->Total.ICMSTot.vDesc.ToDouble()));
    const ColunasItensRetrato &c = colunas;

    // Code and description captions.
    rlsDivisorCodigoCabecalho->left = c.divisorCodigo;
    rllLegendaCodigo->setBounds(1, rllLegendaCodigo->top, c.larguraCodigo,
                                rllLegendaCodigo->height);
    // The caption's length and line count follow the column width. The default code width of 54 is
    // under 114, so the short caption is used, and it is split into two lines because the width is
    // at most 90.
    const std::string codigo =
        c.larguraCodigo < 114 ? "CÓDIGO DO PROD. / SERV." : "CÓDIGO DO PRODUTO / SERVIÇO";
    rllLegendaCodigo->text = c.larguraCodigo <= 90 ? emDuasLinhas(codigo) : codigo;
    // The description caption runs from 2 past the code divider to the NCM column. Example: the
    // defaults give 243 - 58 = 185, which is over 128, so the long caption stays on one line.
    const double larguraDescricao = kXNcm - (c.divisorCodigo + 2);
    rllLegendaDescricao->setBounds(c.divisorCodigo + 2, rllLegendaDescricao->top, larguraDescricao,
                                   rllLegendaDescricao->height);
    const std::string descricao =
        larguraDescricao < 73 ? "DESCR. PROD. / SERV." : "DESCRIÇÃO DO PRODUTO / SERVIÇO";
    rllLegendaDescricao->text = larguraDescricao <= 128 ? emDuasLinhas(descricao) : descricao;

    // Quantity, unit value and total, with or without the discount column.
    rllLegendaDesconto->visible = c.desconto;
    rlsDivisorDescontoCabecalho->visible = c.desconto;
    rlsDivisorUnitarioCabecalho->left = c.divisorValorUnitario;
    rlsDivisorTotalCabecalho->left = c.divisorValorTotal;
    rllLegendaQuantidade->setBounds(c.quantidade, rllLegendaQuantidade->top, c.larguraQuantidade,
                                    rllLegendaQuantidade->height);
    // The default quantity width of 45 gets "QUANT.", because it is under 48.
    rllLegendaQuantidade->text = c.larguraQuantidade < 48 ? "QUANT." : "QUANTIDADE";
    rllLegendaValorUnitario->setBounds(c.valorUnitario, rllLegendaValorUnitario->top,
                                       c.larguraValorUnitario, rllLegendaValorUnitario->height);
    rllLegendaValorUnitario->text =
        c.larguraValorUnitario < 62 ? "VALOR\r\nUNITÁRIO" : "VALOR UNITÁRIO";
    rllLegendaValorTotal->setBounds(c.valorTotal, rllLegendaValorTotal->top, c.larguraValorTotal,
                                    rllLegendaValorTotal->height);
    rllLegendaValorTotal->text = c.larguraValorTotal < 53 ? "VALOR\r\nTOTAL" : "VALOR TOTAL";
    // The row's discount memo follows the same flag as the header, so header and rows match.
    linhaItem.desconto->visible = c.desconto;
}

void TfrlDANFeRLRetrato::DefinirLegendaCst() {
    // Only these four regimes set the caption. Any other value keeps the previous text.
    switch (fpNFe->Emit.CRT) {
    case TpcnCRT::crtSimplesNacional:
    case TpcnCRT::crtMEI:
        rllLegendaCst->text = "CSOSN\r\n/ CST";
        break;
    case TpcnCRT::crtSimplesExcessoReceita:
    case TpcnCRT::crtRegimeNormal:
        rllLegendaCst->text = "CST";
        break;
    }
}

// Lays out either the item row (rlbItens) or the item's information row, depending on which band
// is passed.
void TfrlDANFeRLRetrato::ajustarLinhaItem(Band &banda) {
    const ColunasItensRetrato &c = colunas;
    if (&banda == rlbItens) {
        LinhaItem &l = linhaItem;
        // Left edge and width of each text, by column.
        struct Lugar {
            Memo *memo;
            double x;
            double largura;
        };
        // The first nine columns follow `colunas`. The discount and the tax columns from 509 to
        // the right have fixed edges.
        const std::array<Lugar, 15> lugares{
            Lugar{l.codigo, 1, c.larguraCodigo},
            Lugar{l.descricao, c.descricao, c.fimDescricao - c.descricao},
            Lugar{l.ncm, kXNcm + 1, 282 - kXNcm - 2},
            Lugar{l.cst, 283, 307 - 284},
            Lugar{l.cfop, 308, 330 - 309},
            Lugar{l.unidade, 331, 359 - 332},
            Lugar{l.quantidade, c.quantidade + 1, c.larguraQuantidade - 2},
            Lugar{l.valorUnitario, c.valorUnitario + 1, c.larguraValorUnitario - 2},
            Lugar{l.valorTotal, c.valorTotal + 1, c.larguraValorTotal - 2},
            Lugar{l.desconto, 509, 554 - 510},
            Lugar{l.baseIcms, 555, 609 - 556},
            Lugar{l.valorIcms, 610, 650 - 611},
            Lugar{l.valorIpi, 651, 690 - 652},
            Lugar{l.aliquotaIcms, 691, 714 - 692},
            Lugar{l.aliquotaIpi, 715, 740 - 716}};
        // The row height is the larger of alturaLinhaItem and each visible memo's text height plus
        // 2. Every memo then gets that height minus 1. Example: a base of 12 and a description
        // needing 20 give a row of 22 with memos of 21.
        double altura = alturaLinhaItem;
        for (const Lugar &p : lugares) {
            p.memo->left = p.x;
            p.memo->width = p.largura;
            if (p.memo->visible)
                altura = std::max(altura, alturaTexto(*p.memo) + 2);
        }
        for (const Lugar &p : lugares)
            p.memo->height = altura - 1;
        // Divider x positions in order. The loop reads one for each row divider, so the row must
        // not have more than these 16.
        const std::array<double, 16> divisores{0,
                                               c.divisorCodigo,
                                               kXNcm,
                                               282,
                                               307,
                                               330,
                                               359,
                                               c.divisorValorUnitario,
                                               c.divisorValorTotal,
                                               508,
                                               554,
                                               609,
                                               650,
                                               690,
                                               714,
                                               G::larguraMoldura};
        for (std::size_t i = 0; i < l.divisores.size(); ++i) {
            l.divisores[i]->left = divisores[i];
            l.divisores[i]->height = altura;
        }
        // Index 9 is the divider at 508, before the discount column, and it is hidden without that
        // column.
        l.divisores[9]->visible = c.desconto;
        l.fundo->height = altura;
        l.base->top = altura;
        banda.height = altura;
        return;
    }
    // The information memo spans from the description column to 2 short of the frame's right edge.
    // It starts at height 10 and is then measured.
    rlmInfAdProduto->setBounds(c.descricao, 1, G::larguraMoldura - c.descricao - 2, 10);
    const double altura = std::max(alturaLinhaItem, alturaTexto(*rlmInfAdProduto) + 2);
    rlmInfAdProduto->height = altura - 1;
    linhasInfAd[0]->height = altura;
    linhasInfAd[1]->height = altura;
    linhasInfAd[2]->top = altura;
    banda.height = altura;
}

void TfrlDANFeRLRetrato::rlbItensBeforePrint(Band &banda, BandContext &) {
    const TNFe &nfe = *fpNFe;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    // FNumItem is a 0-based position into Det.
    const TDetCollectionItem &det = nfe.Det.GetItem(FNumItem);
    const TProd &prod = det.Prod;
    const TICMS &icms = det.Imposto.ICMS;
    LinhaItem &l = linhaItem;

    l.codigo->text = d.ManterCodigo(prod.cEAN, prod.cProd);
    l.descricao->text = d.ManterXProd(nfe, FNumItem);
    l.ncm->text = prod.NCM;
    // Items with a service list code print no CST. The others print the origin code followed by
    // the CST or CSOSN chosen by ManterCst.
    l.cst->text = det.Imposto.ISSQN.cListServ.empty()
                      ? OrigemMercadoriaParaCodigo(icms.orig) +
                            d.ManterCst(nfe.Emit.CRT, icms.CSOSN, icms.CST)
                      : std::string();
    l.cfop->text = prod.CFOP;
    // Unit, quantity and unit value come together from UnidadesItem with the settings.
    UnidadesItemDANFe unidades = UnidadesItem(prod, d);
    l.unidade->text = std::move(unidades.unidade);
    l.quantidade->text = std::move(unidades.quantidade);
    l.valorUnitario->text = std::move(unidades.valorUnitario);
    l.valorTotal->text = dinheiro(prod.vProd);
    l.desconto->text = dinheiro(prod.vDesc);
    l.baseIcms->text = dinheiro(icms.vBC);
    l.valorIcms->text = dinheiro(icms.vICMS);
    l.valorIpi->text = dinheiro(det.Imposto.IPI.vIPI);
    l.aliquotaIcms->text = dinheiro(icms.pICMS);
    l.aliquotaIpi->text = dinheiro(det.Imposto.IPI.pIPI);

    // With alternating colors on, every item at an odd position (the 2nd, 4th and so on) gets the
    // highlight fill.
    l.fundo->visible = d.AlternaCoresProdutos && FNumItem % 2 == 1;
    l.fundo->fill = fpCorDestaqueProdutos;
    // Must run after the texts are set, because the row height is measured from them.
    ajustarLinhaItem(banda);
}

void TfrlDANFeRLRetrato::RLBandInfAdBeforePrint(Band &banda, BandContext &contexto) {
    std::string texto = InfAdProdutoSeparado(*fpNFe, *fpDANFe, FNumItem);
    // An empty information text suppresses the band for this item, so no empty row prints.
    contexto.print = !texto.empty();
    if (!contexto.print)
        return;
    rlmInfAdProduto->text = std::move(texto);
    ajustarLinhaItem(banda);
}

// --- Additional data -------------------------------------------------------------------

void TfrlDANFeRLRetrato::DividirDadosAdicionaisNaCaixa() {
    const std::string texto = fpDANFe->ManterInformacoesDadosAdicionais(*fpNFe);
    // The reserved field takes the processing message xMsg.
    rlmReservadoFisco->text = fpNFe->procNFe.xMsg;
    // The continuation starts hidden and is shown only when a rest remains.
    rlbContinuacaoInformacoesComplementares->visible = false;
    Memo &caixa = *rlmDadosAdicionais;
    const report::TextMeasure medida(caixa.font);
    // A part fits when its wrapped line count times the line height, in the box's font and width,
    // is at most 120. The 0.01 absorbs floating-point error.
    const auto cabe = [&](const std::string &parte) {
        return static_cast<double>(medida.wrap(parte, caixa.width).size()) * medida.lineHeight() <=
               kAlturaCaixaDadosAdicionais + 0.01;
    };
    // With auto-expansion the whole text stays in the box, which ExpandirDadosAdicionais grows
    // afterwards.
    if (fpDANFe->ExpandirDadosAdicionaisAuto || cabe(texto)) {
        caixa.text = texto;
        return;
    }
    auto [cabeca, resto] = DividirDadosAdicionais(texto, cabe);
    caixa.text = std::move(cabeca);
    rlmContinuacao->text = std::move(resto);
    // The rest goes to the continuation band, which shows only if the rest is non-empty.
    rlbContinuacaoInformacoesComplementares->visible = !rlmContinuacao->text.empty();
}

void TfrlDANFeRLRetrato::AjustarMolduraContinuacao() {
    Memo &memo = *rlmContinuacao;
    // The memo's height becomes its text height. Frame piece 1 moves to 2 below it, pieces 2 and 3
    // span from the title height down to there, and the band ends 1 further down.
    memo.height = alturaTexto(memo);
    const double base = memo.bottom() + 2;
    molduraContinuacao[1]->top = base;
    molduraContinuacao[2]->height = base - G::alturaTitulo;
    molduraContinuacao[3]->height = base - G::alturaTitulo;
    rlbContinuacaoInformacoesComplementares->height = base + 1;
}

void TfrlDANFeRLRetrato::ExpandirDadosAdicionais() {
    Memo &caixa = *rlmDadosAdicionais;
    // The box never shrinks below 120. The frame and divider end 10 below the text, and the footer
    // lines sit just under them.
    caixa.height = std::max(kAlturaCaixaDadosAdicionais, alturaTexto(caixa));
    const double base = caixa.bottom() + 10;
    rlsMolduraDadosAdicionais->height = base - rlsMolduraDadosAdicionais->top;
    rlsDivisorDadosAdicionais->height = rlsMolduraDadosAdicionais->height;
    rllUsuario->top = base + 1;
    rllSistema->top = base + 1;
    // The band height follows the user line's bottom, so the grown box and footer fit inside the
    // band.
    rlbDadosAdicionais->height = rllUsuario->bottom() + 1;
}

// --- Receipt stub ----------------------------------------------------------------------

void TfrlDANFeRLRetrato::PosicionarCanhoto() {
    const TOrvoNFeDANFeRL &d = *fpDANFe;
    // The stub position setting picks the header or footer variant. All three bands of the other
    // variant are hidden, and the chosen ones are exposed through the public band pointers.
    const bool rodape = d.PosCanhoto == TPosRecibo::prRodape;
    canhoto = &canhotos[rodape ? 1 : 0];
    Canhoto &fora = canhotos[rodape ? 0 : 1];
    for (Band *b : {fora.padrao, fora.barra, fora.divisao})
        b->visible = false;
    const bool barra = d.PosCanhotoLayout == TPosReciboLayout::prlBarra;
    Canhoto &c = *canhoto;
    c.padrao->visible = !barra;
    c.barra->visible = barra;
    c.divisao->visible = true;
    rlbReciboHeader = c.padrao;
    rlbReciboHeaderBarra = c.barra;
    rlbDivisaoRecibo = c.divisao;

    const bool resumo = d.ExibeResumoCanhoto;
    // Standard layout: the lower row 25 units from the top with the
    // summary, 15 without.
    const double deslocamento = recuoCanhoto - 25;
    for (Element *e : c.linhaInferior) {
        e->top += deslocamento;
        if (auto *s = dynamic_cast<report::Shape *>(e);
            s && s->shape == report::ShapeKind::VerticalLine)
            s->height -= deslocamento;
    }
    // The sentence is 11 high with the summary, and recuoCanhoto - 3 = 12 without it.
    c.recebemosDe->height = resumo ? 11 : recuoCanhoto - 3;

    // Bar layout: 85 high with the summary, 65 without.
    const double topoInferior = resumo ? 36 : 20;
    const double alturaBarra = resumo ? 85 : 65;
    c.barra->height = alturaBarra;
    // In the bar layout, the lower row moves by 0 with the summary and by -16 without it.
    const double deslocamentoBarra = topoInferior - 36;
    for (Element *e : c.linhaInferiorBarra)
        e->top += deslocamentoBarra;
    // Rectangles take the bar's height minus 1. Vertical lines run from their own top down to that
    // same bottom.
    for (const auto &e : c.barra->elements()) {
        auto *s = dynamic_cast<report::Shape *>(e.get());
        if (s == nullptr)
            continue;
        if (s->shape == report::ShapeKind::Rectangle)
            s->height = alturaBarra - 1;
        else if (s->shape == report::ShapeKind::VerticalLine)
            s->height = alturaBarra - 1 - s->top;
    }
    // With the summary the number line is at floor(36 / 2) - 5 = 13, and without it at 1.
    const double linhaNumero = resumo ? std::floor(topoInferior / 2) - 5 : 1;
    for (Label *l : {c.nfeBarra, c.numeroBarra, c.serieBarra})
        l->top = linhaNumero;
    // Sentence and summary keep one line each above the lower row: a text
    // wider than the left part gets a smaller font.
    for (Memo *m : {c.recebemosDeBarra, c.resumoBarra}) {
        m->wordWrap = false;
        TDFeReportFortes::DiminuirFonteSeNecessario(*m, 4);
    }
    // The barcode starts 2 below the lower row. Its height is 40 in both cases: min(40, 85 - 36 -
    // 4 = 45) with the summary and min(40, 65 - 20 - 4 = 41) without.
    c.codigoBarras->top = topoInferior + 2;
    c.codigoBarras->height = std::min(40.0, alturaBarra - topoInferior - 4);
}

} // namespace orvo
