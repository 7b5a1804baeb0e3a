/*
 * Builds the texts the A4 DANFE prints for one item's details and for the additional-data box,
 * using an invoice model and the print settings held on the class. ManterinfAdProd extends the
 * base report's item text with the approximate-tax line and, when specific detailing is on, the
 * vehicle, medicine, traceability, weapon and fuel blocks. Each block opens with
 * SeparadorDetalhamentos(), ends every line with it, and prints only the members found in its Det*
 * set. ManterInformacoesDadosAdicionais joins the box sections in a fixed order and turns the
 * line-break mark into CR LF. Tax percentages depend on the FTributosPercentual base, which the
 * two setters keep in step with the personalised value.
 */
#include "printing/base/danfe_class.h"

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_codes.h"
#include "model/codes/nfe_descriptions.h"
#include "model/validation/access_key.h"
#include "model/validation/validador.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/picture_mask.h"

namespace orvo {

namespace {

// Formats `valor` through the picture built for `casas` decimal places. Lot quantities and meter
// readings use 3 places, and the fuel temperature quantity and CIDE figures use 4.
std::string comCasas(double valor, int casas) {
    return formatPicture(valor, pictureForDecimals(casas));
}

// Money uses the fixed picture ",0.00". ManterValAprox also uses it for the tax percentage.
std::string dinheiro(double valor) {
    return formatPicture(valor, ",0.00");
}

// Adds one reference to a list of references of several kinds: the label
// once per kind, the values in parentheses after it ("NFe Ref.:(k1), (k2)").
void adicionarReferencia(std::string &texto, const std::string &rotulo, const std::string &valor,
                         bool comParenteses = true) {
    // The label is searched for anywhere in the text, so a kind already present gets only ", "
    // before the next value. Example: NFe key k1 gives "NFe Ref.:(k1)". A second NFe key adds ",
    // (k2)". A CTe key then adds ", CTe Ref.:(k3)".
    if (texto.empty())
        texto = rotulo;
    else if (texto.find(rotulo) != std::string::npos)
        texto += ", ";
    else
        texto += ", " + rotulo;
    // With comParenteses false the value is added bare. ManterPagamentos passes a label ending in
    // "(" and closes it itself, so one pair of parentheses encloses the whole list.
    texto += comParenteses ? "(" + valor + ")" : valor;
}

} // namespace

// Leaving ptPersonalizado clears the custom value. Switching back later starts from 0 until
// SetTributosPercentualPersonalizado is called again.
void TOrvoNFeDANFEClass::SetTributosPercentual(TpcnPercentualTributos value) {
    FTributosPercentual = value;
    if (value != TpcnPercentualTributos::ptPersonalizado)
        FTributosPercentualPersonalizado = 0;
}

// Call order matters: the base must already be ptPersonalizado, otherwise the value given is
// dropped and 0 is stored.
void TOrvoNFeDANFEClass::SetTributosPercentualPersonalizado(double value) {
    FTributosPercentualPersonalizado =
        FTributosPercentual == TpcnPercentualTributos::ptPersonalizado ? value : 0;
}

// The base report's item text comes first, then the tax line, then the specific blocks in this
// fixed order. Each builder returns an empty string when it has nothing to print, so an absent
// block adds nothing.
std::string TOrvoNFeDANFEClass::ManterinfAdProd(const TNFe &aNFE, int inItem) {
    std::string texto = TOrvoDFeDANFeReport::ManterinfAdProd(aNFE, inItem);
    texto += ManterValAprox(aNFE, inItem);
    if (ImprimeDetalhamentoEspecifico) {
        texto += ManterVeiculos(aNFE, inItem);
        texto += ManterMedicamentos(aNFE, inItem);
        texto += ManterRastro(aNFE, inItem);
        texto += ManterArma(aNFE, inItem);
        texto += ManterCombustivel(aNFE, inItem);
    }
    return texto;
}

// The result is empty when the setting is off, when ItemValido rejects the index, or when the
// item's vTotTrib is 0.
std::string TOrvoNFeDANFEClass::ManterValAprox(const TNFe &aNFE, int inItem) {
    if (!ExibeTotalTributosItem || !ItemValido(aNFE, inItem))
        return "";
    const TDetCollectionItem &det = aNFE.Det[inItem];
    const double vTotTrib = det.Imposto.vTotTrib.ToDouble();
    if (vTotTrib == 0)
        return "";
    std::string texto = SeparadorDetalhamentos() + "Val Aprox Tributos: " + dinheiro(vTotTrib);
    // Any base other than ptValorNF, ptPersonalizado included, divides by vProd alone. Example:
    // vTotTrib 12.5 on vProd 100 gives 12.5 percent. Under ptValorNF, freight 25 raises the base
    // to 125, which gives 10 percent.
    double base = det.Prod.vProd.ToDouble();
    if (FTributosPercentual == TpcnPercentualTributos::ptValorNF)
        base += det.Prod.vFrete.ToDouble() + det.Prod.vOutro.ToDouble() + det.Prod.vSeg.ToDouble() +
                det.Imposto.IPI.vIPI.ToDouble() + det.Imposto.ICMS.vICMSST.ToDouble();
    // A zero base leaves the percentage out instead of dividing by zero.
    if (base != 0)
        texto += " (" + dinheiro(vTotTrib * 100 / base) + "%)";
    return texto;
}

std::string TOrvoNFeDANFEClass::ManterVeiculos(const TNFe &aNFE, int inItem) {
    if (!ItemValido(aNFE, inItem))
        return "";
    const TveicProd &v = aNFE.Det[inItem].Prod.veicProd;
    // Only an item with a chassis number gets the vehicle block.
    if (v.chassi.empty())
        return "";
    const std::string sep = SeparadorDetalhamentos();
    std::string texto = sep;
    // A member in DetVeiculos adds "LABEL: value" and a separator. Lines follow the order of the
    // calls below, not the order of the set. Coded fields go through their ...ParaDescricao
    // function and integers through std::to_string.
    auto linha = [&](TDetVeiculo membro, const std::string &rotulo, const std::string &valor) {
        if (DetVeiculos.contains(membro))
            texto += rotulo + valor + sep;
    };
    using enum TDetVeiculo;
    linha(dv_tpOp, "TIPO DA OPERAÇÃO: ", TipoOperacaoVeiculoParaDescricao(v.tpOP));
    linha(dv_chassi, "CHASSI: ", v.chassi);
    linha(dv_cCor, "CÓDIGO DA COR: ", v.cCor);
    linha(dv_xCor, "NOME DA COR: ", v.xCor);
    linha(dv_pot, "POTÊNCIA DO MOTOR: ", v.pot);
    linha(dv_cilin, "CILINDRADAS: ", v.Cilin);
    linha(dv_pesoL, "PESO LÍQUIDO: ", v.pesoL);
    linha(dv_pesoB, "PESO BRUTO: ", v.pesoB);
    linha(dv_nSerie, "NÚMERO DE SÉRIE: ", v.nSerie);
    linha(dv_tpComb, "COMBUSTÍVEL: ", CombustivelVeiculoParaDescricao(v.tpComb));
    linha(dv_nMotor, "NÚMERO DO MOTOR: ", v.nMotor);
    linha(dv_CMT, "CAP. MÁX. TRAÇÃO: ", v.CMT);
    linha(dv_dist, "DISTÂNCIA ENTRE EIXOS: ", v.dist);
    linha(dv_anoMod, "ANO DO MODELO: ", std::to_string(v.anoMod));
    linha(dv_anoFab, "ANO DE FABRICAÇÃO: ", std::to_string(v.anoFab));
    linha(dv_tpPint, "TIPO DE PINTURA: ", v.tpPint);
    linha(dv_tpVeic, "TIPO DE VEÍCULO: ", TipoVeiculoParaDescricao(v.tpVeic));
    linha(dv_espVeic, "ESPÉCIE DO VEÍCULO: ", EspecieVeiculoParaDescricao(v.espVeic));
    linha(dv_VIN, "VIN (CHASSI): ", CondicaoVINParaDescricao(v.VIN));
    linha(dv_condVeic, "CONDIÇÃO DO VEÍCULO: ", CondicaoVeiculoParaDescricao(v.condVeic));
    linha(dv_cMod, "CÓDIGO MARCA MODELO: ", v.cMod);
    linha(dv_cCorDENATRAN, "CÓDIGO COR DENATRAN: ", CorDENATRANParaDescricao(v.cCorDENATRAN));
    linha(dv_lota, "CAPACIDADE MÁXIMA DE LOTAÇÃO: ", std::to_string(v.lota));
    linha(dv_tpRest, "RESTRIÇÃO: ", RestricaoVeiculoParaDescricao(v.tpRest));
    return texto;
}

std::string TOrvoNFeDANFEClass::ManterMedicamentos(const TNFe &aNFE, int inItem) {
    if (!ItemValido(aNFE, inItem))
        return "";
    const TMedCollection &meds = aNFE.Det[inItem].Prod.med;
    if (meds.Count() == 0)
        return "";
    const std::string sep = SeparadorDetalhamentos();
    // Layouts before 4.0 print the selected lot, quantity, manufacture and expiry lines. From 4.0
    // on, each medicine prints its ANVISA registration instead, and no member of DetMedicamentos
    // hides that line.
    const bool antesDa400 = aNFE.infNFe.Versao < 4.0;
    std::string texto = sep;
    auto linha = [&](TDetMedicamento membro, const std::string &conteudo) {
        if (DetMedicamentos.contains(membro))
            texto += conteudo + sep;
    };
    using enum TDetMedicamento;
    for (const TMedCollectionItem &med : meds) {
        if (antesDa400) {
            linha(dm_nLote, "LOTE: " + med.nLote);
            linha(dm_qLote, "QTD: " + comCasas(med.qLote.ToDouble(), 3));
            linha(dm_dFab, "FAB: " + dateToBr(med.dFab));
            linha(dm_dVal, "VAL: " + dateToBr(med.dVal));
        } else {
            texto += "Registro ANVISA " + med.cProdANVISA + sep;
        }
        // The PMC line needs both a positive vPMC and dm_vPMC in the set.
        if (med.vPMC.ToDouble() > 0)
            linha(dm_vPMC, "PMC: R$" + dinheiro(med.vPMC.ToDouble()));
    }
    return texto;
}

std::string TOrvoNFeDANFEClass::ManterArma(const TNFe &aNFE, int inItem) {
    if (!ItemValido(aNFE, inItem))
        return "";
    const TArmaCollection &armas = aNFE.Det[inItem].Prod.arma;
    if (armas.Count() == 0)
        return "";
    const std::string sep = SeparadorDetalhamentos();
    std::string texto = sep;
    auto linha = [&](TDetArmamento membro, const std::string &conteudo) {
        if (DetArmamentos.contains(membro))
            texto += conteudo + sep;
    };
    using enum TDetArmamento;
    // Each weapon repeats its selected lines one after another, with nothing marking where one
    // weapon ends.
    for (const TArmaCollectionItem &arma : armas) {
        linha(da_tpArma, "TIPO DE ARMA: " + TipoArmaParaDescricao(arma.tpArma));
        linha(da_nSerie, "No. SÉRIE ARMA: " + arma.nSerie);
        linha(da_nCano, "No. SÉRIE CANO: " + arma.nCano);
        linha(da_descr, "DESCRIÇÃO ARMA: " + arma.descr);
    }
    return texto;
}

std::string TOrvoNFeDANFEClass::ManterCombustivel(const TNFe &aNFE, int inItem) {
    if (!ItemValido(aNFE, inItem))
        return "";
    const TComb &comb = aNFE.Det[inItem].Prod.comb;
    // An item counts as fuel only when cProdANP is above 0.
    if (comb.cProdANP <= 0)
        return "";
    const std::string sep = SeparadorDetalhamentos();
    std::string texto = sep;
    auto linha = [&](TDetCombustivel membro, const std::string &conteudo) {
        if (DetCombustiveis.contains(membro))
            texto += conteudo + sep;
    };
    using enum TDetCombustivel;
    linha(dc_cProdANP, "CÓD. PRODUTO ANP: " + std::to_string(comb.cProdANP));
    if (!comb.CODIF.empty())
        linha(dc_CODIF, "AUTORIZAÇÃO/CODIF: " + comb.CODIF);
    if (comb.qTemp.ToDouble() > 0)
        linha(dc_qTemp, "QTD. FATURADA TEMP. AMBIENTE: " + comCasas(comb.qTemp.ToDouble(), 4));
    linha(dc_UFCons, "UF DE CONSUMO: " + comb.UFcons);
    // The three CIDE lines are considered only when the CIDE base quantity is positive, and each
    // still needs its own member in the set.
    if (comb.CIDE.qBCProd.ToDouble() > 0) {
        linha(dc_qBCProd, "BASE DE CÁLCULO CIDE: " + comCasas(comb.CIDE.qBCProd.ToDouble(), 4));
        linha(dc_vAliqProd, "ALÍQUOTA CIDE: " + comCasas(comb.CIDE.vAliqProd.ToDouble(), 4));
        linha(dc_vCIDE, "VALOR CIDE: " + dinheiro(comb.CIDE.vCIDE.ToDouble()));
    }
    const Tencerrante &enc = comb.encerrante;
    // The meter readings print whenever a nozzle number is above 0, whatever DetCombustiveis
    // holds. The pump line needs a positive pump number as well.
    if (enc.nBico > 0) {
        texto += "ENCERRANTE" + sep;
        texto += "BICO: " + std::to_string(enc.nBico) + sep;
        if (enc.nBomba > 0)
            texto += "BOMBA: " + std::to_string(enc.nBomba) + sep;
        texto += "TANQUE: " + std::to_string(enc.nTanque) + sep;
        texto += "NO INÍCIO: " + comCasas(enc.vEncIni.ToDouble(), 3) + sep;
        texto += "NO FINAL: " + comCasas(enc.vEncFin.ToDouble(), 3) + sep;
    }
    return texto;
}

std::string TOrvoNFeDANFEClass::ManterRastro(const TNFe &aNFE, int inItem) {
    // An empty DetRastros returns before the item is read, so the result is an empty string rather
    // than a lone separator.
    if (DetRastros.empty() || !ItemValido(aNFE, inItem))
        return "";
    const TRastroCollection &rastros = aNFE.Det[inItem].Prod.rastro;
    if (rastros.Count() == 0)
        return "";
    const std::string sep = SeparadorDetalhamentos();
    std::string texto = sep;
    auto linha = [&](TDetRastro membro, const std::string &conteudo) {
        if (DetRastros.contains(membro))
            texto += conteudo + sep;
    };
    using enum TDetRastro;
    for (const TRastroCollectionItem &rastro : rastros) {
        linha(dr_nLote, "LOTE: " + rastro.nLote);
        linha(dr_qLote, "QTD: " + comCasas(rastro.qLote.ToDouble(), 3));
        linha(dr_dFab, "FAB: " + dateToBr(rastro.dFab));
        linha(dr_dVal, "VAL: " + dateToBr(rastro.dVal));
        // The aggregation code line appears only when the batch has one.
        if (!rastro.cAgreg.empty())
            linha(dr_cAgreg, "C.AGREGAÇÃO: " + rastro.cAgreg);
    }
    return texto;
}

// With ImprimeDescPorPercentual off, the discount amount passes through unchanged. With it on, the
// result is a percentage of unit price times quantity: 5 off 2 x 25.00 gives 5*100/50 = 10. A
// value that is not positive in any input gives 0.
double TOrvoNFeDANFEClass::ManterVDesc(double dvDesc, double dVUnCom, double dQCom) {
    if (!ImprimeDescPorPercentual)
        return dvDesc;
    if (dvDesc > 0 && dVUnCom > 0 && dQCom > 0)
        return dvDesc * 100 / (dVUnCom * dQCom);
    return 0;
}

std::string TOrvoNFeDANFEClass::ManterDocreferenciados(const TNFe &aNFE) {
    if (!ExibeDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0)
        return "";
    std::string texto;
    for (const TNFrefCollectionItem &ref : aNFE.Ide.NFref) {
        if (!ref.refNFe.empty()) {
            // The model is read from the two characters at offset 20 of the key. "59" selects the
            // CFe-SAT label and "65" the NFCe label. Any other value, including the empty one from
            // a key shorter than 22 characters, falls back to "NFe Ref.:".
            const std::string modelo = ref.refNFe.size() >= 22 ? ref.refNFe.substr(20, 2) : "";
            const char *rotulo = modelo == "59"   ? "CFe-SAT Ref.:"
                                 : modelo == "65" ? "NFCe Ref.:"
                                                  : "NFe Ref.:";
            adicionarReferencia(texto, rotulo, ChaveAcessoEmBlocos(ref.refNFe));
        }
        if (!ref.refCTe.empty())
            adicionarReferencia(texto, "CTe Ref.:", ChaveAcessoEmBlocos(ref.refCTe));
        // One reference entry can carry several kinds at once, and every kind present is added to
        // the same text.
        if (ref.RefECF.modelo != TpcnECFModRef::ECFModRefVazio)
            adicionarReferencia(texto, "ECF Ref.:",
                                "modelo: " + ECFModRefParaCodigo(ref.RefECF.modelo) +
                                    " ECF: " + ref.RefECF.nECF + " COO: " + ref.RefECF.nCOO);
        if (!ref.RefNF.CNPJ.empty())
            adicionarReferencia(texto, "NF Ref.:",
                                "série: " + std::to_string(ref.RefNF.serie) +
                                    " número: " + std::to_string(ref.RefNF.nNF) +
                                    " emit: " + MascararCNPJCPF(ref.RefNF.CNPJ) +
                                    " modelo: " + std::to_string(ref.RefNF.modelo));
        if (ref.RefNFP.nNF > 0)
            adicionarReferencia(
                texto, "NFP Ref.:",
                "série: " + std::to_string(ref.RefNFP.serie) +
                    " número: " + std::to_string(ref.RefNFP.nNF) + " modelo: " + ref.RefNFP.modelo +
                    " emit: " + MascararCNPJCPF(ref.RefNFP.CNPJCPF) + " IE: " + ref.RefNFP.IE +
                    " UF: " + CodigoIBGEParaSiglaUF(ref.RefNFP.cUF));
    }
    // The closing separator is added only when at least one reference was written.
    if (!texto.empty())
        texto += SeparadorDetalhamentos();
    return texto;
}

std::string TOrvoNFeDANFEClass::ManterContingencia(const TNFe &aNFE) {
    const std::string marca = CaractereQuebraDeLinha();
    // Normal emission adds nothing. DPEC prints the received notice with start time and reason,
    // using a single blank when dhCont is 0 or xJust is empty. Every other emission type gets the
    // technical-problems line.
    switch (aNFE.Ide.tpEmis) {
    case TpcnTipoEmissao::teNormal:
        return "";
    case TpcnTipoEmissao::teDPEC: {
        const std::string inicio = aNFE.Ide.dhCont == 0 ? " " : dateTimeToBr(aNFE.Ide.dhCont);
        const std::string motivo = aNFE.Ide.xJust.empty() ? " " : aNFE.Ide.xJust;
        return "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA "
               "FEDERAL DO BRASIL" +
               marca + "DATA/HORA INÍCIO: " + inicio + marca + "MOTIVO CONTINGÊNCIA: " + motivo +
               marca;
    }
    default:
        return "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS" + marca;
    }
}

// ptValorProdutos divides by the product value and ptValorNF by the invoice total; either gives 0
// when its base is not above 0. Example: 30 of tax on 200 gives 15. ptPersonalizado returns the
// stored figure unchanged.
double TOrvoNFeDANFEClass::ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) {
    switch (FTributosPercentual) {
    case TpcnPercentualTributos::ptValorProdutos:
        return dVProd > 0 ? dVTotTrib * 100 / dVProd : 0;
    case TpcnPercentualTributos::ptValorNF:
        return dVNF > 0 ? dVTotTrib * 100 / dVNF : 0;
    case TpcnPercentualTributos::ptPersonalizado:
        return FTributosPercentualPersonalizado;
    }
    // Reached only for a base value outside the three cases above.
    return 0;
}

// Decides whether the discount/addition column shows: always, never, or only when Value is above
// 0.
bool TOrvoNFeDANFEClass::ManterColunaDesconto(double Value) const {
    switch (ImprimeDescAcrescItem) {
    case TpcnImprimeDescAcrescItem::idaiSempre:
        return true;
    case TpcnImprimeDescAcrescItem::idaiNunca:
        return false;
    case TpcnImprimeDescAcrescItem::idaiComValor:
        return Value > 0;
    }
    return false;
}

std::string TOrvoNFeDANFEClass::ManterProtocolo(const TNFe &aNFE) {
    // The protocol line appears only for teContingencia or teFSDA emissions whose processing
    // status is 100.
    const bool contingencia = aNFE.Ide.tpEmis == TpcnTipoEmissao::teContingencia ||
                              aNFE.Ide.tpEmis == TpcnTipoEmissao::teFSDA;
    if (!contingencia || aNFE.procNFe.cStat != 100)
        return "";
    return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + aNFE.procNFe.nProt + " " +
           dateTimeToBr(aNFE.procNFe.dhRecbto) + CaractereQuebraDeLinha();
}

std::string TOrvoNFeDANFEClass::ManterSuframa(const TNFe &aNFE) {
    if (aNFE.Dest.ISUF.empty() || !ExibeDadosInscricaoSuframa)
        return "";
    return "INSCRIÇÃO SUFRAMA: " + aNFE.Dest.ISUF + CaractereQuebraDeLinha();
}

std::string TOrvoNFeDANFEClass::ManterPagamentos(const TNFe &aNFE) {
    // Payments go into this box only under eipAdicionais. Two payments give "Pagamento(s): (desc1
    // R$v1, desc2 R$v2)" followed by the separator.
    if (ExibeCampoDePagamento != TpcnInformacoesDePagamento::eipAdicionais || aNFE.pag.Count() == 0)
        return "";
    std::string texto;
    for (const TpagCollectionItem &pag : aNFE.pag)
        adicionarReferencia(texto, "Pagamento(s): (",
                            MeioPagamentoParaDescricao(pag.tPag, pag.xPag) + " R$" +
                                dinheiro(pag.vPag.ToDouble()),
                            false);
    return texto + ")" + SeparadorDetalhamentos();
}

std::string TOrvoNFeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe &aNFE) {
    // The string concatenation fixes the printed order of the sections, from protocol first to
    // contingency last.
    const std::string texto = ManterProtocolo(aNFE) + ManterSuframa(aNFE) + ManterPagamentos(aNFE) +
                              ManterDocreferenciados(aNFE) + ManterInfAdFisco(aNFE) +
                              ManterObsFisco(aNFE) + ManterProcreferenciado(aNFE) +
                              ManterInfContr(aNFE) + ManterInfCompl(aNFE) +
                              ManterContingencia(aNFE);
    // Only at this point does the CaractereQuebraDeLinha() mark used by the sections become CR LF.
    return replaceAll(texto, CaractereQuebraDeLinha(), "\r\n");
}

} // namespace orvo
