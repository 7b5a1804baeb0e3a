// The simplified DANFE: design, the texts it shares with the label template
// and the data binding of its bands.

#include "printing/danfe/danfe_simplificado.h"

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_codes.h"
#include "model/nfe.h"
#include "model/validation/access_key.h"
#include "model/validation/validador.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/picture_mask.h"
#include "printing/danfe/danfe_blocos.h"
#include "printing/danfe/danfe_rl.h"

#include <algorithm>

namespace orvo {

namespace {

using report::Band;
using report::BandContext;
using report::BandKind;
using report::HAlign;
using report::Label;
using report::Memo;

// Printable width of every band; the description column and the fatura value column are sized
// against it.
constexpr double kLarguraBanda = 264;
// Vertical step between duplicate rows.
constexpr double kAlturaLinhaDuplicata = 13;
// Top of the first duplicate row, below the title at 2 and the column legends at 14.
constexpr double kTopoDuplicatas = 26;
// Band height per duplicate; it takes over from the fixed top once three rows are filled (see
// AlturaBandaDuplicatas).
constexpr double kAlturaPorDuplicata = 22;

// Currency as a grouped two-decimal string; every money field of the form goes through it.
std::string dinheiro(Currency valor) {
    return formatPicture(valor.ToDouble(), ",0.00");
}

// Labels are the font size plus 4 units high, so the default 7-point text gets 11 units, and they
// are always Courier New whatever the component's Fonte holds.
Label &texto(Band &banda, std::string nome, std::string conteudo, double x, double y,
             double largura, double tamanho = 7, bool negrito = false,
             HAlign alinhamento = HAlign::Left) {
    Label &l = banda.add<Label>(std::move(nome));
    l.setBounds(x, y, largura, tamanho + 4);
    l.text = std::move(conteudo);
    l.font.family = "Courier New";
    l.font.size = tamanho;
    l.font.bold = negrito;
    l.align = alinhamento;
    return l;
}

// Memos grow with their text, so the band holding one must be growing for the extra lines to fit.
Memo &memo(Band &banda, std::string nome, double x, double y, double largura, double altura,
           double tamanho = 7, HAlign alinhamento = HAlign::Left) {
    Memo &m = banda.add<Memo>(std::move(nome));
    m.setBounds(x, y, largura, altura);
    m.font.family = "Courier New";
    m.font.size = tamanho;
    m.align = alinhamento;
    m.autoGrow = true;
    return m;
}

// "xLgr, nro, xCpl, xBairro, xMun/ UF".
template <class E> std::string endereco(const E &e) {
    std::string linha = e.xLgr;
    // A number of "0" is left out: xLgr "Rua A", nro "0", empty xCpl and xBairro "Centro" give
    // "Rua A, Centro, " before the city.
    if (e.nro != "0")
        linha += ", " + e.nro;
    if (!e.xCpl.empty())
        linha += ", " + e.xCpl;
    if (!e.xBairro.empty())
        linha += ", " + e.xBairro;
    // City and UF are always appended, even when they are empty.
    return linha + ", " + e.xMun + "/ " + e.UF;
}

// Both tpEmis values get the same FS-DA wording in the message and in the emission line.
bool contingenciaFsda(const TNFe &nfe) {
    return nfe.Ide.tpEmis == TpcnTipoEmissao::teContingencia ||
           nfe.Ide.tpEmis == TpcnTipoEmissao::teFSDA;
}

// The CST column holds the CSOSN for the Simples Nacional regimes.
bool simplesNacional(const TNFe &nfe) {
    return nfe.Emit.CRT == TpcnCRT::crtSimplesNacional || nfe.Emit.CRT == TpcnCRT::crtMEI;
}

} // namespace

// --- Texts -----------------------------------------------------------------------------

std::string NumeroDanfeSimplificado(const TNFe &nfe, bool formatar) {
    // Used by the report title and the number line alike, so both show the number in the same
    // form.
    return formatar ? formatPicture(nfe.Ide.nNF, "000,000,000") : std::to_string(nfe.Ide.nNF);
}

std::string LegendaProtocoloSimplificado(const TNFe &nfe, const std::string &padrao) {
    // Only normal and SCAN emissions get a status legend; every other emission keeps the caller's
    // default.
    if (nfe.Ide.tpEmis != TpcnTipoEmissao::teNormal && nfe.Ide.tpEmis != TpcnTipoEmissao::teSCAN)
        return padrao;
    // cStat 100, the 101/151/155 group and 110 each have their own legend; any other status keeps
    // the default.
    switch (nfe.procNFe.cStat) {
    case 100:
        return "Protocolo de Autorização";
    case 101:
    case 151:
    case 155:
        return "Protocolo de Homologação de Cancelamento";
    case 110:
        return "Protocolo de Denegação de Uso";
    default:
        return padrao;
    }
}

std::string ValorProtocoloSimplificado(const TNFe &nfe, const std::string &protocolo) {
    // A protocol set on the component, such as the one ProtocoloNFE stores, wins over the
    // invoice's own.
    if (!protocolo.empty())
        return protocolo;
    std::string valor = nfe.procNFe.nProt;
    // A default-constructed TDateTime counts as no receipt time, so only nProt prints.
    if (nfe.procNFe.dhRecbto != TDateTime{})
        valor += " " + DataHoraDANFe(nfe.procNFe.dhRecbto);
    return valor;
}

std::string MensagemSimplificado(const TNFe &nfe, bool cancelada) {
    std::string mensagem;
    // Each later rule replaces what an earlier one set, so a status message overrides the
    // homologation text and the contingency text overrides everything.
    if (nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
        mensagem = "HOMOLOGAÇÂO - SEM VALOR FISCAL";
    const int cStat = nfe.procNFe.cStat;
    // cStat 0 or less skips the status rules, leaving only the homologation and contingency texts.
    if (cStat > 0) {
        if (cancelada || cStat == 101 || cStat == 151 || cStat == 155)
            mensagem = "NF-e CANCELADA";
        if (cStat == 110)
            mensagem = "NF-e DENEGADA";
        // Any status outside the five listed prints the invoice's own xMotivo; cStat 100 with
        // cancelada false leaves the message as the earlier rules set it.
        if (cStat != 100 && cStat != 101 && cStat != 110 && cStat != 151 && cStat != 155)
            mensagem = nfe.procNFe.xMotivo;
    }
    if (contingenciaFsda(nfe))
        mensagem = "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos";
    return mensagem;
}

std::string TipoEmissaoSimplificado(const TNFe &nfe) {
    // Every contingency names itself: a DANFE issued through EPEC or a
    // contingency authority is no normal emission.
    switch (nfe.Ide.tpEmis) {
    case TpcnTipoEmissao::teNormal:
        break;
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA:
        return "CONTINGENCIA FS-DA";
    case TpcnTipoEmissao::teSCAN:
        return "CONTINGÊNCIA SCAN";
    case TpcnTipoEmissao::teDPEC:
        return "CONTINGÊNCIA EPEC";
    case TpcnTipoEmissao::teSVCAN:
        return "CONTINGÊNCIA SVC-AN";
    case TpcnTipoEmissao::teSVCRS:
        return "CONTINGÊNCIA SVC-RS";
    case TpcnTipoEmissao::teSVCSP:
        return "CONTINGÊNCIA SVC-SP";
    case TpcnTipoEmissao::teOffLine:
        return "CONTINGÊNCIA OFF-LINE";
    }
    // Reached by teNormal and by any value outside the listed cases.
    return "EMISSÃO NORMAL";
}

std::string TributosSimplificado(const TNFe &nfe) {
    const Currency tributos = nfe.Total.ICMSTot.vTotTrib;
    const double total = nfe.Total.ICMSTot.vNF.ToDouble();
    // A zero or negative total gives 0 percent instead of dividing; vTotTrib 25 over vNF 100 gives
    // 25 percent.
    const double percentual = total > 0 ? tributos.ToDouble() / total * 100 : 0;
    return "Valor aprox. dos tributos: " + dinheiro(tributos) + "(" +
           formatPicture(percentual, "0.00") + "%)(Fonte: IBPT)";
}

double AlturaBandaDuplicatas(int preenchidas) {
    // A negative count is treated as none.
    const double n = std::max(preenchidas, 0);
    // The taller of the two wins: 0 rows give 26, 1 gives max(22, 39) = 39, and 3 give max(66, 65)
    // = 66, so from three rows on the per-row height rules.
    return std::max(kAlturaPorDuplicata * n, kTopoDuplicatas + kAlturaLinhaDuplicata * n);
}

// --- Shared blocks ---------------------------------------------------------------------

void BlocosSimplificados::criarChave(Band &banda, double largura) {
    // RLNFeBeforePrint replaces this text for each run according to Etiqueta.
    rllTitulo = &texto(banda, "rllTitulo", "DANFE Simplificado da NF-e", 0, 2, largura, 9, true,
                       HAlign::Center);
    rlbCodigoBarras = &banda.add<report::Barcode>("rlbCodigoBarras");
    // The 277 modules of a key across the band and 2 units beyond each
    // side (0.256 mm a module: readable at 300 dpi); the page margins are
    // the quiet zones.
    rlbCodigoBarras->setBounds(-2, 18, largura + 4, 40);
    texto(banda, "rllTituloChave", "CHAVE DE ACESSO", 0, 61, largura, 7, true, HAlign::Center);
    rllChave = &texto(banda, "rllChave", "", 0, 72, largura, 6, false, HAlign::Center);
    rllLegendaProtocolo = &texto(banda, "rllLegendaProtocolo", "Protocolo de Autorização:", 0, 84,
                                 largura, 7, true, HAlign::Center);
    rllProtocolo = &texto(banda, "rllProtocolo", "", 0, 95, largura, 7, false, HAlign::Center);
    // Matches the height the band was added with; the last label ends at 95 + 11 = 106.
    banda.height = 110;
}

void BlocosSimplificados::criarEmitenteMemo(Band &banda, double x, double y, double largura) {
    // Starts 12 high and grows to fit the emitter's three lines.
    rlmEmitente = &memo(banda, "rlmEmitente", x, y, largura, 12);
}

void BlocosSimplificados::criarDestinatario(Band &banda, double largura) {
    texto(banda, "rllTituloDestinatario", "DESTINATÁRIO", 0, 2, largura, 7, true, HAlign::Center);
    rllMsgTeste = &texto(banda, "rllMsgTeste", "", 0, 13, largura, 7, true, HAlign::Center);
    // Stays hidden until preencherDestinatario has a message to show.
    rllMsgTeste->visible = false;
    rlmDestinatario = &memo(banda, "rlmDestinatario", 0, 25, largura, 12);
    banda.height = 40;
    // The band grows so that the memo's lines push it down.
    banda.growing = true;
}

void BlocosSimplificados::preencherChave(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe) {
    // Only the digits of the ID go to the barcode and to the printed key.
    const std::string chave = onlyDigits(nfe.infNFe.ID);
    rlbCodigoBarras->text = chave;
    rllChave->text = ChaveAcessoEmBlocos(chave);
    // The default legend carries a colon that the status legends lack.
    rllLegendaProtocolo->text = LegendaProtocoloSimplificado(nfe, "Protocolo de Autorização:");
    rllProtocolo->text = ValorProtocoloSimplificado(nfe, danfe.Protocolo);
}

void BlocosSimplificados::preencherEmitenteMemo(const TNFe &nfe, TOrvoNFeDANFeRL &danfe) {
    const TEmit &emitente = nfe.Emit;
    // ManterNomeImpresso decides which of the legal and trade names prints; the three lines are
    // joined by CRLF.
    rlmEmitente->text = danfe.ManterNomeImpresso(emitente.xNome, emitente.xFant) + "\r\n" +
                        endereco(emitente.EnderEmit) +
                        "\r\nCNPJ: " + MascararCNPJCPF(emitente.CNPJCPF) + " IE: " + emitente.IE;
}

void BlocosSimplificados::preencherDestinatario(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe) {
    const TDest &dest = nfe.Dest;
    rlmDestinatario->text = dest.xNome + "\r\n" + endereco(dest.EnderDest) +
                            "\r\nCPF/CNPJ: " + MascararCNPJCPF(dest.CNPJCPF) + " IE: " + dest.IE;
    // The component's Cancelada flag can bring in the cancelled text even when cStat does not name
    // a cancellation.
    const std::string mensagem = MensagemSimplificado(nfe, danfe.Cancelada);
    rllMsgTeste->text = mensagem;
    rllMsgTeste->visible = !mensagem.empty();
}

// --- Design ----------------------------------------------------------------------------

TfrlDANFeRLSimplificado::TfrlDANFeRLSimplificado() {
    // A 90 by 500 custom strip with unlimitedHeight set, so its length is not held to the 500
    // given.
    RLNFe.page = report::PageSetup::custom(90, 500);
    RLNFe.page.unlimitedHeight = true;
    // The hooks only run when the report is prepared, by which time CriarFormulario has set fpNFe
    // and fpDANFe.
    RLNFe.beforePrint = [this](report::Report &) { RLNFeBeforePrint(); };
    RLNFe.body().next = [this](int n) { return RLNFeDataRecord(n); };
    // Every band is built once here; which bands print is decided per invoice in RLNFeBeforePrint,
    // through the band pointers kept by criarBandas.
    criarBandas();
}

TfrlDANFeRLSimplificado::~TfrlDANFeRLSimplificado() = default;

void TfrlDANFeRLSimplificado::criarBandas() {
    const double w = kLarguraBanda;

    Band &chave = RLNFe.addBand(BandKind::Title, "rlb01_Chave", 110);
    blocos.criarChave(chave, w);
    chave.beforePrint = [this](Band &b, BandContext &c) { rlb01_ChaveBeforePrint(b, c); };
    rlb01_Chave = &chave;

    Band &emitente = RLNFe.addBand(BandKind::Title, "rlb02_Emitente", 80);
    emitente.growing = true;
    // The logo box spans the band; RLb02_EmitenteBeforePrint resizes or hides it for each run.
    rliLogo = &emitente.add<report::Image>("rliLogo");
    rliLogo->setBounds(2, 3, w - 4, 50);
    rliLogo->center = true;
    rliLogo->scaled = true;
    blocos.criarEmitenteMemo(emitente, 0, 56, w);
    emitente.beforePrint = [this](Band &b, BandContext &c) { RLb02_EmitenteBeforePrint(b, c); };
    rlb02_Emitente = &emitente;

    Band &gerais = RLNFe.addBand(BandKind::ColumnHeader, "rlb03_DadosGerais", 50);
    rllTipoEmissao =
        &texto(gerais, "rllTipoEmissao", "EMISSÃO NORMAL", 0, 2, w, 7, true, HAlign::Center);
    texto(gerais, "rllLegendaEntradaSaida", "0 - ENTRADA / 1 - SAÍDA", 0, 13, 200);
    // Holds the single tpNF code to the right of its legend.
    rllEntradaSaida = &texto(gerais, "rllEntradaSaida", "", 210, 13, 20, 7, true);
    rllNumeroSerie = &texto(gerais, "rllNumeroSerie", "", 0, 24, w);
    rllEmissao = &texto(gerais, "rllEmissao", "", 0, 35, w);
    gerais.beforePrint = [this](Band &b, BandContext &c) { RLb03_DadosGeraisBeforePrint(b, c); };
    rlb03_DadosGerais = &gerais;

    Band &destinatario = RLNFe.addBand(BandKind::ColumnHeader, "rlb04_Destinatario", 40);
    blocos.criarDestinatario(destinatario, w);
    destinatario.beforePrint = [this](Band &b, BandContext &c) {
        RLb04_DestinatarioBeforePrint(b, c);
    };
    rlb04_Destinatario = &destinatario;

    Band &cabecalho = RLNFe.addBand(BandKind::ColumnHeader, "rlb05a_Cab_Itens", 26);
    texto(cabecalho, "rllLegendaItem", "Item", 0, 2, 22, 6, true);
    rllLegendaCodigo = &texto(cabecalho, "rllLegendaCodigo", "Codigo", 22, 2, 54, 6, true);
    rllLegendaDescricao =
        &texto(cabecalho, "rllLegendaDescricao", "Descrição do Produto", 78, 2, 186, 6, true);
    texto(cabecalho, "rllLegendaCfop", "Cfop", 0, 13, 28, 6, true);
    rllLegendaCst = &texto(cabecalho, "rllLegendaCst", "Cst", 28, 13, 40, 6, true);
    texto(cabecalho, "rllLegendaQtd", "Qtd", 68, 13, 56, 6, true, HAlign::Right);
    texto(cabecalho, "rllLegendaUnd", "Und", 128, 13, 24, 6, true);
    texto(cabecalho, "rllLegendaVUnit", "V.Unit. (R$)", 152, 13, 54, 6, true, HAlign::Right);
    texto(cabecalho, "rllLegendaVItem", "V.Item (R$)", 208, 13, 56, 6, true, HAlign::Right);
    rlb05a_Cab_Itens = &cabecalho;

    // Each record of the group prints two detail bands: the description row first, then the fiscal
    // and value row.
    subItens = &RLNFe.body().addGroup("subItens");
    // subItensDataRecord decides how many records the group has.
    subItens->next = [this](int n) { return subItensDataRecord(n); };
    Band &item = subItens->addDetail("rlb05b_Desc_Itens", 12);
    item.growing = true;
    rllItem = &texto(item, "rllItem", "", 0, 1, 22, 6);
    rllCodigo = &texto(item, "rllCodigo", "", 22, 1, 54, 6);
    // Description column; its left edge and width are recalculated from LarguraCodProd before
    // printing.
    rlmDescricao = &memo(item, "rlmDescricao", 78, 1, 186, 10, 6);
    item.beforePrint = [this](Band &b, BandContext &c) { rlb05b_Desc_ItensBeforePrint(b, c); };
    rlb05b_Desc_Itens = &item;
    Band &cont = subItens->addDetail("rlb05b_Desc_Itens_Cont", 12);
    rllCfop = &texto(cont, "rllCfop", "", 0, 1, 28, 6);
    rllCst = &texto(cont, "rllCst", "", 28, 1, 40, 6);
    rllQuantidade = &texto(cont, "rllQuantidade", "", 68, 1, 56, 6, false, HAlign::Right);
    rllUnidade = &texto(cont, "rllUnidade", "", 128, 1, 24, 6);
    rllValorUnitario = &texto(cont, "rllValorUnitario", "", 152, 1, 54, 6, false, HAlign::Right);
    rllValorItem = &texto(cont, "rllValorItem", "", 208, 1, 56, 6, false, HAlign::Right);
    rlb05b_Desc_Itens_Cont = &cont;

    // Hidden for labels, which print rlb06a_Totais_Etiqueta instead.
    Band &totais = RLNFe.addBand(BandKind::Summary, "rlb06a_Totais", 40);
    rlmLegendasTotais = &memo(totais, "rlmLegendasTotais", 0, 3, 150, 34);
    rlmValoresTotais = &memo(totais, "rlmValoresTotais", 150, 3, 114, 34, 7, HAlign::Right);
    totais.beforePrint = [this](Band &b, BandContext &c) { RLb06a_TotaisBeforePrint(b, c); };
    rlb06a_Totais = &totais;

    Band &fatura = RLNFe.addBand(BandKind::Summary, "rlbFaturaReal", 68);
    texto(fatura, "rllTituloFatura", "FATURA", 0, 2, w, 7, true, HAlign::Center);
    constexpr std::array<const char *, 5> kLegendasFatura{"PAGAMENTO", "NÚMERO", "Valor",
                                                          "Desconto", "Valor Liquido"};
    constexpr std::array<const char *, 5> kNomesFatura{
        "RLLabelPag", "RLLabelNroFat", "RLLabelVlrOrigem", "RLLabelVlrDesc", "RLLabelVlrLiquido"};
    for (std::size_t i = 0; i < kLegendasFatura.size(); ++i) {
        // Rows sit 10 apart from 14 (14, 24, 34, 44, 54), inside the 68-high band.
        const double y = 14 + 10.0 * static_cast<double>(i);
        // Row 0 is the payment line; DadosFatura fills or blanks rows 1 to 4.
        legendasFatura[i] = &texto(fatura, std::string(kNomesFatura[i]) + "Legenda",
                                   kLegendasFatura[i], 0, y, 120, 6, true);
        valoresFatura[i] =
            &texto(fatura, kNomesFatura[i], "", 120, y, w - 120, 6, false, HAlign::Right);
    }
    rlbFaturaReal = &fatura;

    // Built with the one-row height, 39; DadosDuplicatas sets the real height for each invoice.
    Band &duplicatas = RLNFe.addBand(BandKind::Summary, "rlbFatura", AlturaBandaDuplicatas(1));
    texto(duplicatas, "rllTituloDuplicatas", "DUPLICATAS", 0, 2, w, 7, true, HAlign::Center);
    texto(duplicatas, "rllLegendaNumDup", "Nº DUPLICATA", 0, 14, 104, 6, true);
    texto(duplicatas, "rllLegendaVencDup", "VENC.", 108, 14, 70, 6, true);
    texto(duplicatas, "rllLegendaValorDup", "VALOR", 180, 14, 84, 6, true, HAlign::Right);
    for (int i = 0; i < kSlotsDuplicatas; ++i) {
        const std::string n = std::to_string(i + 1);
        // Row i sits at 26 + 13i, so the third row is at 52.
        const double y = kTopoDuplicatas + kAlturaLinhaDuplicata * i;
        SlotDuplicata &s = slotsDuplicatas[static_cast<std::size_t>(i)];
        s.numero = &texto(duplicatas, "rllFatNum" + n, "", 0, y, 104, 7);
        s.vencimento = &texto(duplicatas, "rllFatData" + n, "", 108, y, 70, 7);
        s.valor = &texto(duplicatas, "rllFatValor" + n, "", 180, y, 84, 7, false, HAlign::Right);
    }
    rlbFatura = &duplicatas;

    Band &tributos = RLNFe.addBand(BandKind::Summary, "rlb06b_Tributos", 26);
    tributos.growing = true;
    // Growing memo, since the tax line can wrap on the narrow strip.
    rllTributos = &memo(tributos, "rllTributos", 0, 3, w, 20, 6);
    tributos.beforePrint = [this](Band &b, BandContext &c) { RLb06b_TributosBeforePrint(b, c); };
    rlb06b_Tributos = &tributos;

    Band &etiqueta = RLNFe.addBand(BandKind::Summary, "rlb06a_Totais_Etiqueta", 16);
    texto(etiqueta, "rllLegendaTotalEtiqueta", "VALOR TOTAL DA NOTA FISCAL:", 0, 3, 180, 7, true);
    rllTotalEtiqueta =
        &texto(etiqueta, "rllTotalEtiqueta", "", 180, 3, w - 180, 7, true, HAlign::Right);
    etiqueta.beforePrint = [this](Band &b, BandContext &c) {
        rlb06a_Totais_EtiquetaBeforePrint(b, c);
    };
    rlb06a_Totais_Etiqueta = &etiqueta;

    Band &adicionais = RLNFe.addBand(BandKind::Summary, "RLBand1", 30);
    adicionais.growing = true;
    rlmDadosAdicionais = &memo(adicionais, "rlmDadosAdicionais", 0, 3, w, 24, 6);
    adicionais.beforePrint = [this](Band &b, BandContext &c) { RLBand1BeforePrint(b, c); };
    RLBand1 = &adicionais;

    // Page-footer line closing the item list; it is hidden with the item bands for labels.
    Band &linha = RLNFe.addBand(BandKind::PageFooter, "rlb05c_Lin_Itens", 6);
    report::Shape &fim = linha.add<report::Shape>("rlsLinhaFinal");
    fim.shape = report::ShapeKind::HorizontalLine;
    fim.setBounds(0, 0, w, 6);
    rlb05c_Lin_Itens = &linha;
}

void TfrlDANFeRLSimplificado::ProtocoloNFE(const std::string &sProtocolo) {
    // Writes to the component, so the value stays for later forms and runs of that component, and
    // ValorProtocoloSimplificado prints it in place of each invoice's own protocol.
    fpDANFe->Protocolo = sProtocolo;
}

// --- Report start ----------------------------------------------------------------------

void TfrlDANFeRLSimplificado::RLNFeBeforePrint() {
    TOrvoNFeDANFeRL &d = *fpDANFe;
    // The report title, which names the print job when NomeDocumento is empty.
    RLNFe.title = "NF-e: " + NumeroDanfeSimplificado(*fpNFe, d.FormatarNumeroDocumento);
    TDFeReportFortes::AjustarMargem(RLNFe, d);

    const double larguraCodigo = d.LarguraCodProd;
    rllLegendaCodigo->width = larguraCodigo;
    rllCodigo->width = larguraCodigo;
    // With the default width of 54: 22 + 54 + 2 = 78, leaving the description the remaining 186 of
    // the 264 units.
    const double xDescricao = rllCodigo->left + larguraCodigo + 2;
    for (report::Element *e :
         std::initializer_list<report::Element *>{rllLegendaDescricao, rlmDescricao}) {
        e->left = xDescricao;
        // The width never goes negative; a code width of 250 leaves the description a width of
        // zero.
        e->width = std::max(0.0, kLarguraBanda - xDescricao);
    }

    const bool etiqueta = d.Etiqueta;
    blocos.rllTitulo->text =
        etiqueta ? "DANFE Simplificado - Etiqueta" : "DANFE Simplificado da NF-e";
    // Etiqueta swaps the totals band for the one-line total and hides every item band and the
    // footer line.
    rlb06a_Totais->visible = !etiqueta;
    rlb06a_Totais_Etiqueta->visible = etiqueta;
    rlb05a_Cab_Itens->visible = !etiqueta;
    rlb05b_Desc_Itens->visible = !etiqueta;
    rlb05b_Desc_Itens_Cont->visible = !etiqueta;
    rlb05c_Lin_Itens->visible = !etiqueta;
    // The column legend follows the emitter's regime, as the per-item CST cell does.
    rllLegendaCst->text = simplesNacional(*fpNFe) ? "Csosn/Cst" : "Cst";
    // These run here, before any band prints, because they set visibility and heights that are
    // needed at layout time.
    DadosFatura();
    DadosDuplicatas();
    rlb06b_Tributos->visible = !etiqueta;
}

bool TfrlDANFeRLSimplificado::subItensDataRecord(int registro) {
    // Records count from 1 while Det counts from 0: with three items, records 1 to 3 print items 0
    // to 2 and record 4 ends the group.
    FNumItem = registro - 1;
    return registro <= fpNFe->Det.Count();
}

void TfrlDANFeRLSimplificado::DadosFatura() {
    const TNFe &nfe = *fpNFe;
    const TFat &fat = nfe.Cobr.Fat;
    // Labels never show the fatura, whatever ExibeCampoFatura holds.
    const bool exibe = fpDANFe->ExibeCampoFatura && !fpDANFe->Etiqueta;
    const bool comFatura = !fat.nFat.empty();
    // Layouts before version 4.0 describe the payment from indPag; later layouts show only the
    // "Fatura" title and depend on the fatura number.
    if (nfe.infNFe.Versao < 4.0) {
        rlbFaturaReal->visible = exibe;
        switch (nfe.Ide.indPag) {
        case TpcnIndicadorPagamento::ipVista:
            valoresFatura[0]->text = "PAGAMENTO A VISTA";
            break;
        case TpcnIndicadorPagamento::ipPrazo:
            valoresFatura[0]->text = "PAGAMENTO A PRAZO";
            break;
        case TpcnIndicadorPagamento::ipOutras:
            valoresFatura[0]->text = "OUTROS";
            // For other payments the band shows only when there is a fatura number.
            rlbFaturaReal->visible = exibe && comFatura;
            break;
        case TpcnIndicadorPagamento::ipNenhum:
            valoresFatura[0]->text.clear();
            break;
        }
    } else {
        valoresFatura[0]->text = "Fatura";
        rlbFaturaReal->visible = exibe && comFatura;
    }
    constexpr std::array<const char *, 4> kLegendas{"NÚMERO", "Valor", "Desconto", "Valor Liquido"};
    const std::array<std::string, 4> valores{fat.nFat, dinheiro(fat.vOrig), dinheiro(fat.vDesc),
                                             dinheiro(fat.vLiq)};
    for (std::size_t i = 0; i < kLegendas.size(); ++i) {
        // Without a fatura number rows 1 to 4 are blanked, leaving only the payment line.
        legendasFatura[i + 1]->text = comFatura ? kLegendas[i] : "";
        valoresFatura[i + 1]->text = comFatura ? valores[i] : "";
    }
}

void TfrlDANFeRLSimplificado::DadosDuplicatas() {
    const TDupCollection &dups = fpNFe->Cobr.Dup;
    // The band prints only with at least one duplicate, the setting on, and no label.
    rlbFatura->visible = dups.Count() > 0 && fpDANFe->ExibeCampoDuplicata && !fpDANFe->Etiqueta;
    // Every slot is emptied first, so slots past the invoice's duplicate count print blank.
    for (SlotDuplicata &s : slotsDuplicatas) {
        s.numero->text.clear();
        s.vencimento->text.clear();
        s.valor->text.clear();
    }
    // Duplicates beyond kSlotsDuplicatas are not printed.
    const int preenchidas = std::min(dups.Count(), kSlotsDuplicatas);
    for (int i = 0; i < preenchidas; ++i) {
        const TDupCollectionItem &dup = dups.GetItem(i);
        SlotDuplicata &s = slotsDuplicatas[static_cast<std::size_t>(i)];
        s.numero->text = dup.nDup;
        s.vencimento->text = DataDANFe(dup.dVenc);
        s.valor->text = dinheiro(dup.vDup);
    }
    // The height follows the rows filled, which keeps the band no taller than its content.
    rlbFatura->height = AlturaBandaDuplicatas(preenchidas);
}

// --- Bands -----------------------------------------------------------------------------

void TfrlDANFeRLSimplificado::rlb01_ChaveBeforePrint(Band &, BandContext &) {
    blocos.preencherChave(*fpNFe, *fpDANFe);
}

void TfrlDANFeRLSimplificado::RLb02_EmitenteBeforePrint(Band &banda, BandContext &) {
    TOrvoNFeDANFeRL &d = *fpDANFe;
    Memo &m = *blocos.rlmEmitente;
    // The expanded logo gets a larger box, the band becomes 188 high, and the memo moves to 3
    // units below the logo.
    if (d.ExpandeLogoMarca) {
        rliLogo->setBounds(2, 13, 284, 108);
        TDFeReportFortes::AjustarLogo(*rliLogo, d.ExpandeLogoMarcaConfig);
        banda.height = 188;
        m.top = rliLogo->bottom() + 3;
    }
    // Checked after the expansion, so a logo that fails to load hides the box, undoes the expanded
    // height, and moves the memo up to the logo's top.
    if (!TDFeReportFortes::CarregarLogo(*rliLogo, d.Logo)) {
        rliLogo->visible = false;
        banda.height = 80;
        m.top = rliLogo->top;
    }
    blocos.preencherEmitenteMemo(*fpNFe, d);
}

void TfrlDANFeRLSimplificado::RLb03_DadosGeraisBeforePrint(Band &, BandContext &) {
    const TNFe &nfe = *fpNFe;
    rllTipoEmissao->text = TipoEmissaoSimplificado(nfe);
    rllEntradaSaida->text = TipoNFeParaCodigo(nfe.Ide.tpNF);
    rllNumeroSerie->text =
        "Número: " + NumeroDanfeSimplificado(nfe, fpDANFe->FormatarNumeroDocumento) +
        " - Série: " + formatPicture(nfe.Ide.serie, "000");
    rllEmissao->text = "Emissão: " + DataHoraDANFe(nfe.Ide.dEmi);
}

void TfrlDANFeRLSimplificado::RLb04_DestinatarioBeforePrint(Band &, BandContext &) {
    blocos.preencherDestinatario(*fpNFe, *fpDANFe);
}

void TfrlDANFeRLSimplificado::rlb05b_Desc_ItensBeforePrint(Band &, BandContext &) {
    const TNFe &nfe = *fpNFe;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    const TDetCollectionItem &det = nfe.Det.GetItem(FNumItem);
    const TProd &prod = det.Prod;
    const TICMS &icms = det.Imposto.ICMS;
    rllItem->text = formatPicture(FNumItem + 1, "000");
    rllCodigo->text = d.ManterCodigo(prod.cEAN, prod.cProd);
    std::string descricao = prod.xProd;
    // The item's additional information once, wherever the setting puts it
    // in the A4 forms: this form has no row of its own for it.
    std::string infAd = d.ManterinfAdProd(nfe, FNumItem);
    if (infAd.empty())
        infAd = InfAdProdutoSeparado(nfe, d, FNumItem);
    if (!infAd.empty())
        descricao += "\r\n\r\n InfAd: " + infAd;
    rlmDescricao->text = descricao;
    rllQuantidade->text = d.FormatarQuantidade(prod.qCom.ToDouble(), true);
    rllCfop->text = prod.CFOP;
    rllUnidade->text = prod.uCom;
    rllValorUnitario->text = d.FormatarValorUnitario(prod.vUnCom);
    rllValorItem->text = dinheiro(prod.vProd);
    rllCst->text =
        OrigemMercadoriaParaCodigo(icms.orig) +
        (simplesNacional(nfe) ? CSOSNParaCodigo(icms.CSOSN) : CSTICMSParaCodigo(icms.CST));
}

void TfrlDANFeRLSimplificado::RLb06a_TotaisBeforePrint(Band &, BandContext &) {
    const TICMSTot &tot = fpNFe->Total.ICMSTot;
    rlmLegendasTotais->text = "Qtde Total de Itens\r\nDesconto\r\nValor Total";
    // The item count, discount and total line up with the three legend lines.
    rlmValoresTotais->text = std::to_string(fpNFe->Det.Count()) + "\r\n" + dinheiro(tot.vDesc) +
                             "\r\n" + dinheiro(tot.vNF);
}

void TfrlDANFeRLSimplificado::rlb06a_Totais_EtiquetaBeforePrint(Band &, BandContext &) {
    rllTotalEtiqueta->text = dinheiro(fpNFe->Total.ICMSTot.vNF);
}

void TfrlDANFeRLSimplificado::RLb06b_TributosBeforePrint(Band &, BandContext &) {
    rllTributos->text = TributosSimplificado(*fpNFe);
}

void TfrlDANFeRLSimplificado::RLBand1BeforePrint(Band &, BandContext &) {
    // The complementary information always follows a fixed heading, even when infCpl is empty.
    rlmDadosAdicionais->text = "Informações Adicionais:\r\n" + fpNFe->InfAdic.infCpl;
}

// --- Registration ----------------------------------------------------------------------

namespace {

// Runs during this file's static initialization and stores the factory in the mdSimplificado slot;
// the replaced factory that RegistrarModelo returns is dropped.
[[maybe_unused]] const bool kRegistrado = [] {
    TfrlDANFeRL::RegistrarModelo(TModeloDANFeRL::mdSimplificado,
                                 [] { return std::make_unique<TfrlDANFeRLSimplificado>(); });
    return true;
}();

} // namespace

} // namespace orvo
