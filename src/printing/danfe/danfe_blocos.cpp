/*
 * Builds the texts of the A4 DANFE blocks from an NF-e and the DANFE component's settings and
 * writes them into named cells of a GradeBloco. The format helpers at the top (dates, money with
 * two places, weights with three, CEP) feed every block function. PreencherImpostos, ISSQNVisivel
 * and PreencherTransporte also report visibility back to the calling form. UnidadesItem chooses an
 * item's unit, quantity and unit value through the component's own formatters. ConterLegendas and
 * AlturaTextoDANFe measure text in its font to fit captions and size memos.
 */
#include "printing/danfe/danfe_blocos.h"

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_descriptions.h"
#include "model/codes/nfe_layout_codes.h"
#include "model/nfe.h"
#include "model/validation/validador.h"
#include "platform/report/elements.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/picture_mask.h"
#include "printing/danfe/danfe_rl.h"

#include <algorithm>
#include <array>
#include <vector>

namespace orvo {

// --- Formats -----------------------------------------------------------------------------

std::string DataDANFe(TDateTime valor) {
    return dateToBr(valor);
}

std::string DataHoraDANFe(TDateTime valor) {
    return dateTimeToBr(valor);
}

std::string HoraDANFe(TDateTime valor) {
    return timeToText(valor);
}

std::string DinheiroDANFe(Currency valor) {
    return formatPicture(valor.ToDouble(), ",0.00");
}

std::string DinheiroDANFe(double valor) {
    return formatPicture(valor, ",0.00");
}

std::string PesoDANFe(Currency valor) {
    return formatPicture(valor.ToDouble(), ",0.000");
}

std::string CepDANFe(int valor) {
    // A CEP of zero or below has no text.
    return valor > 0 ? MascararCEPNumerico(valor) : std::string();
}

// --- Identification ----------------------------------------------------------------------

std::string NumeroDocumentoDANFe(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe) {
    // With FormatarNumeroDocumento, nNF 1234 prints 'Nº 000.001.234'; without it, 'Nº 1234'.
    if (danfe.FormatarNumeroDocumento)
        return "Nº " + formatPicture(nfe.Ide.nNF, "000,000,000");
    return "Nº " + std::to_string(nfe.Ide.nNF);
}

std::string ProtocoloDANFe(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe) {
    if (!danfe.Protocolo.empty())
        return danfe.Protocolo;
    std::string texto = nfe.procNFe.nProt;
    if (nfe.procNFe.dhRecbto != 0)
        texto += " " + DataHoraDANFe(nfe.procNFe.dhRecbto);
    return texto;
}

std::string EntradaContingenciaDANFe(const TNFe &nfe) {
    // A contingency entry needs both a positive date-time and a justification; if either is
    // missing the text is empty.
    if (nfe.Ide.dhCont <= 0 || nfe.Ide.xJust.empty())
        return {};
    return "Data / Hora da entrada em contingência: " + DataHoraDANFe(nfe.Ide.dhCont) +
           " Motivo contingência: " + nfe.Ide.xJust;
}

std::string ResumoCanhotoDANFe(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe) {
    if (!danfe.TextoResumoCanhoto.empty())
        return danfe.TextoResumoCanhoto;
    return "EMISSÃO: " + DataDANFe(nfe.Ide.dEmi) + "  -  " + "DEST. / REM.: " + nfe.Dest.xNome +
           "  -  " + "VALOR TOTAL: R$ " + DinheiroDANFe(nfe.Total.ICMSTot.vNF);
}

// --- Recipient and places ----------------------------------------------------------------

std::string DataSaidaDANFe(const TNFe &nfe) {
    return nfe.Ide.dSaiEnt != 0 ? DataDANFe(nfe.Ide.dSaiEnt) : std::string();
}

std::string HoraSaidaDANFe(const TNFe &nfe) {
    // Layout 2.00 keeps the departure time in hSaiEnt; other versions keep date and time together
    // in dSaiEnt, so only its time-of-day part is taken.
    const TDateTime hora = TimeOf(nfe.infNFe.Versao == 2.0 ? nfe.Ide.hSaiEnt : nfe.Ide.dSaiEnt);
    // A time under half a second prints as 00:00:00: that is no time.
    return hora * 86400.0 >= 0.5 ? HoraDANFe(hora) : std::string();
}

namespace {

// "xLgr, nro" with the number left out when it is "0".
std::string logradouro(const std::string &xLgr, const std::string &nro) {
    std::string texto = xLgr;
    // nro '0' counts as no number: 'Rua A' with '0' gives 'Rua A', with '12' gives 'Rua A, 12'.
    if (nro != "0")
        texto += ", " + nro;
    return texto;
}

// Serves pick-up and delivery, which share these field names. The complement is joined with ' - '
// here, while the recipient block joins it with a space.
template <class Local> void preencherLocal(GradeBloco &g, const Local &local) {
    g.valor("Nome").text = local.xNome;
    g.valor("CNPJ").text = MascararCNPJCPF(local.CNPJCPF);
    g.valor("IE").text = local.IE;
    std::string endereco = logradouro(local.xLgr, local.nro);
    if (!local.xCpl.empty())
        endereco += " - " + local.xCpl;
    g.valor("Endereco").text = endereco;
    g.valor("Bairro").text = local.xBairro;
    g.valor("CEP").text = CepDANFe(local.CEP);
    g.valor("Cidade").text = local.xMun;
    g.valor("UF").text = local.UF;
    g.valor("Fone").text = MascararTelefone(local.fone);
}

} // namespace

void PreencherDestinatario(GradeBloco &g, const TNFe &nfe) {
    const TDest &dest = nfe.Dest;
    const TEnderDest &end = dest.EnderDest;
    g.valor("rllDestNome").text = dest.xNome;
    // A foreign identifier, when present, replaces the masked CNPJ/CPF.
    g.valor("rllDestCNPJ").text =
        !dest.idEstrangeiro.empty() ? dest.idEstrangeiro : MascararCNPJCPF(dest.CNPJCPF);
    g.valor("rllEmissao").text = DataDANFe(nfe.Ide.dEmi);
    std::string endereco = logradouro(end.xLgr, end.nro);
    if (!end.xCpl.empty())
        endereco += " " + end.xCpl;
    g.valor("rllDestEndereco").text = endereco;
    g.valor("rllDestBairro").text = end.xBairro;
    g.valor("rllDestCEP").text = CepDANFe(end.CEP);
    g.valor("rllSaida").text = DataSaidaDANFe(nfe);
    g.valor("rllDestCidade").text = end.xMun;
    g.valor("rllDestFone").text = MascararTelefone(end.fone);
    g.valor("rllDestUF").text = end.UF;
    g.valor("rllDestIE").text = dest.IE;
    g.valor("rllHoraSaida").text = HoraSaidaDANFe(nfe);
}

void PreencherLocal(GradeBloco &grade, const TRetirada &local) {
    preencherLocal(grade, local);
}

void PreencherLocal(GradeBloco &grade, const TEntrega &local) {
    preencherLocal(grade, local);
}

// --- Totals ------------------------------------------------------------------------------

bool PreencherImpostos(GradeBloco &g, const TNFe &nfe, const TOrvoNFeDANFeRL &danfe) {
    const TICMSTot &t = nfe.Total.ICMSTot;
    g.valor("rllBaseICMS").text = DinheiroDANFe(t.vBC);
    g.valor("rllValorICMS").text = DinheiroDANFe(t.vICMS);
    g.valor("rllBaseICMSST").text = DinheiroDANFe(t.vBCST);
    g.valor("rllValorICMSST").text = DinheiroDANFe(t.vST);
    g.valor("rllTotalTributos").text = DinheiroDANFe(t.vTotTrib);
    g.valor("rllTotalProdutos").text = DinheiroDANFe(t.vProd);
    g.valor("rllValorFrete").text = DinheiroDANFe(t.vFrete);
    g.valor("rllValorSeguro").text = DinheiroDANFe(t.vSeg);
    g.valor("rllDescontos").text = DinheiroDANFe(t.vDesc);
    g.valor("rllAcessorias").text = DinheiroDANFe(t.vOutro);
    g.valor("rllValorIPI").text = DinheiroDANFe(t.vIPI);
    g.valor("rllTotalNF").text = DinheiroDANFe(t.vNF);
    // The approximate-tax cell is shown only for a positive total with trbNormal. With trbNenhum
    // or trbSeparadamente it stays hidden although its text was filled.
    const bool tributos =
        t.vTotTrib > Currency() && danfe.ImprimeTributos == TpcnTributos::trbNormal;
    g.mostrar("rllTotalTributos", tributos);
    return tributos;
}

void PreencherISSQN(GradeBloco &g, const TNFe &nfe) {
    const TISSQNtot &iss = nfe.Total.ISSQNtot;
    g.valor("rllISSQNInscricao").text = nfe.Emit.IM;
    g.valor("rllISSQNValorServicos").text = DinheiroDANFe(iss.vServ);
    g.valor("rllISSQNBaseCalculo").text = DinheiroDANFe(iss.vBC);
    g.valor("rllISSQNValor").text = DinheiroDANFe(iss.vISS);
}

bool ISSQNVisivel(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe) {
    const TISSQNtot &iss = nfe.Total.ISSQNtot;
    // ExibeDadosISSQN forces the block. Otherwise it needs a positive sum of service value, base
    // and tax, and a municipal registration of the issuer.
    return danfe.ExibeDadosISSQN ||
           ((iss.vServ + iss.vBC + iss.vISS) > Currency() && !nfe.Emit.IM.empty());
}

// --- Transport ---------------------------------------------------------------------------

bool PreencherTransporte(GradeBloco &g, report::Band &banda, const TNFe &nfe) {
    const TTransp &tr = nfe.Transp;
    bool ok = false;
    // A layout number that maps to no known version falls back to ve400 for the freight-modality
    // description.
    TpcnVersaoDF versao = NumeroParaVersaoDF(ok, nfe.infNFe.Versao);
    if (!ok)
        versao = TpcnVersaoDF::ve400;
    g.valor("rllTransNome").text = tr.Transporta.xNome;
    g.valor("rllTransModFrete").text = ModalidadeFreteParaDescricao(tr.modFrete, versao);
    g.valor("rllTransCodigoANTT").text = tr.veicTransp.RNTC;
    g.valor("rllTransPlaca").text = tr.veicTransp.placa;
    g.valor("rllTransUFPlaca").text = tr.veicTransp.UF;
    g.valor("rllTransCNPJ").text = MascararCNPJCPF(tr.Transporta.CNPJCPF);
    g.valor("rllTransEndereco").text = tr.Transporta.xEnder;
    g.valor("rllTransCidade").text = tr.Transporta.xMun;
    g.valor("rllTransUF").text = tr.Transporta.UF;
    g.valor("rllTransIE").text = tr.Transporta.IE;

    // The order of these field names must match the column order of each line built below.
    static constexpr std::array<const char *, 6> kVolume{"rllTransQTDE",      "rllTransEspecie",
                                                         "rllTransMarca",     "rllTransNumeracao",
                                                         "rllTransPesoBruto", "rllTransPesoLiq"};
    // Weights of zero or less print blank instead of '0,000'.
    const auto peso = [](Currency valor) {
        return valor > Currency() ? PesoDANFe(valor) : std::string();
    };
    std::vector<std::vector<std::string>> linhas;
    for (int v = 0; v < tr.Vol.Count(); ++v) {
        const TVolCollectionItem &vol = tr.Vol.GetItem(v);
        // A volume count of zero prints blank.
        linhas.push_back({vol.qVol > 0 ? std::to_string(vol.qVol) : std::string(), vol.esp,
                          vol.marca, vol.nVol, peso(vol.pesoB), peso(vol.pesoL)});
    }
    // Each volume becomes one line; with no volumes nothing is added and the function returns
    // false.
    g.preencherLinhas(banda, 2, kVolume, linhas);
    return !linhas.empty();
}

// --- Items -------------------------------------------------------------------------------

UnidadesItemDANFe UnidadesItem(const TProd &prod, TOrvoNFeDANFeRL &d) {
    // The commercial triple is the default: it is used for iuComercial and for
    // iuComercialETributavel when both units are equal.
    const auto comercial = [&] {
        return UnidadesItemDANFe{prod.uCom, d.FormatarQuantidade(prod.qCom.ToDouble(), true),
                                 d.FormatarValorUnitario(prod.vUnCom)};
    };
    switch (d.ImprimeValor) {
    case TImprimirUnidQtdeValor::iuComercial:
        break;
    case TImprimirUnidQtdeValor::iuTributavel:
        return {prod.uTrib, d.FormatarQuantidade(prod.qTrib.ToDouble(), true),
                d.FormatarValorUnitario(prod.vUnTrib)};
    case TImprimirUnidQtdeValor::iuComercialETributavel:
        // Only differing units print the combined texts. An item sold and taxed in the same unit
        // shows one unit, one quantity and one value.
        if (prod.uCom != prod.uTrib)
            return {d.ManterUnidades(prod.uCom, prod.uTrib),
                    d.ManterQuantidades(prod.qCom.ToDouble(), prod.qTrib.ToDouble()),
                    d.ManterValoresUnitarios(prod.vUnCom, prod.vUnTrib)};
        break;
    }
    return comercial();
}

std::string InfAdProdutoSeparado(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe, int item) {
    // An item index outside Det gives no row instead of failing.
    if (danfe.ExibeInforAdicProduto != TinfAdcProd::infSeparadamente || item < 0 ||
        item >= nfe.Det.Count())
        return {};
    std::string texto = trim(nfe.Det.GetItem(item).infAdProd);
    const std::string marca = danfe.CaractereQuebraDeLinha();
    // With no marker, the text keeps its own line breaks.
    if (!marca.empty())
        texto = replaceAll(texto, marca, "\r\n");
    return texto;
}

// --- Text measure ------------------------------------------------------------------------

double AlturaTextoDANFe(const report::Memo &memo) {
    const report::TextMeasure medida(memo.font);
    // Memos with wordWrap are broken to their width; others break only at their own paragraph
    // ends. The height is lines times line height: 3 lines at a line height of 9 give 27.
    const std::vector<std::string> linhas =
        memo.wordWrap ? medida.wrap(memo.text, memo.width) : report::splitParagraphs(memo.text);
    return static_cast<double>(linhas.size()) * medida.lineHeight();
}

namespace {

// Blank kept inside a caption cell, one unit before each side's rule. A caption is measured
// against the cell width minus this.
constexpr double kFolgaLegenda = 2; // a unit on each side
// Smallest type size a caption is shrunk to.
constexpr double kMenorTamanhoLegenda = 3;

} // namespace

void ConterLegendas(report::Report &relatorio) {
    const auto conter = [](report::Label &l) {
        // Rotated, auto-sized and empty captions are left alone, as are cells no wider than the
        // blank itself.
        if (l.rotation != 0 || l.autoSize || l.text.empty() || l.width <= kFolgaLegenda)
            return;
        const auto maisLarga = [&] {
            double largura = 0;
            for (const std::string &linha : report::splitParagraphs(l.text))
                largura = std::max(largura, report::textWidth(l.font, linha));
            return largura;
        };
        // Shrinks by half a point and measures again until the widest paragraph fits in width
        // minus 2 or the size reaches 3. A caption in a cell 40 wide must measure at most 38.
        while (l.font.size > kMenorTamanhoLegenda && maisLarga() > l.width - kFolgaLegenda)
            l.font.size = std::max(kMenorTamanhoLegenda, l.font.size - 0.5);
    };
    const auto percorrer = [&](report::Band &banda) {
        // Only labels classed as field captions are touched; other labels keep their sizes.
        for (const auto &e : banda.elements())
            if (auto *l = dynamic_cast<report::Label *>(e.get());
                l && classeDe(*l) == ClasseCampo::Legenda)
                conter(*l);
    };
    // Only these five band kinds are visited; detail bands are not in the list.
    for (report::BandKind tipo :
         {report::BandKind::PageHeader, report::BandKind::Title, report::BandKind::ColumnHeader,
          report::BandKind::Summary, report::BandKind::PageFooter})
        for (report::Band *b : relatorio.bands(tipo))
            percorrer(*b);
}

} // namespace orvo
