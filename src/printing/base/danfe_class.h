/*
 * Declares the DANFE settings as public fields that the builders read directly, plus one set per
 * detail block that picks which lines that block prints. The tax-percentage base and its
 * personalised value stay private behind the setters that keep them consistent. By default the
 * vehicle block shows 7 of its 24 members, while the medicine, weapon, fuel and traceability sets
 * hold all of theirs. The builders are virtual, so a derived report can replace one block while
 * ManterinfAdProd and ManterInformacoesDadosAdicionais keep their calling order.
 */
#pragma once
// TOrvoNFeDANFEClass: the settings of the A4 DANFE and the builders of its
// item detail texts and of the additional-data box. The A4 print component
// derives from it; the templates call the builders while filling their bands.

#include "model/codes/nfe_layout_codes.h"
#include "printing/base/orvo_dfe_report.h"

#include <set>
#include <string>

namespace orvo {

// Each member names one line of the vehicle block, and ManterVeiculos emits the lines in this same
// order.
ORVO_ENUM(TDetVeiculo, dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB,
          dv_nSerie, dv_tpComb, dv_nMotor, dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint,
          dv_tpVeic, dv_espVeic, dv_VIN, dv_condVeic, dv_cMod, dv_cCorDENATRAN, dv_lota, dv_tpRest)
ORVO_ENUM(TDetMedicamento, dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC)
ORVO_ENUM(TDetArmamento, da_tpArma, da_nSerie, da_nCano, da_descr)
ORVO_ENUM(TDetCombustivel, dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd,
          dc_vAliqProd, dc_vCIDE)
ORVO_ENUM(TDetRastro, dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg)

using TDetVeiculos = std::set<TDetVeiculo>;
using TDetMedicamentos = std::set<TDetMedicamento>;
using TDetArmamentos = std::set<TDetArmamento>;
using TDetCombustiveis = std::set<TDetCombustivel>;
using TDetRastros = std::set<TDetRastro>;

class TOrvoNFeDANFEClass : public TOrvoDFeDANFeReport {
public:
    TOrvoNFeDANFEClass() = default;

    std::string NomeClasse() const override { return "TOrvoNFeDANFEClass"; }

    TImprimirUnidQtdeValor ImprimeValor = TImprimirUnidQtdeValor::iuComercial;
    // When true, ManterVDesc returns discounts as percentages of unit price times quantity instead
    // of amounts.
    bool ImprimeDescPorPercentual = false;
    // When false, ManterinfAdProd adds only the base item text and the approximate-tax line.
    bool ImprimeDetalhamentoEspecifico = true;
    // Read by ManterColunaDesconto; the default shows the discount column whatever the value.
    TpcnImprimeDescAcrescItem ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiSempre;
    TPosRecibo PosCanhoto = TPosRecibo::prCabecalho;
    TPosReciboLayout PosCanhotoLayout = TPosReciboLayout::prlPadrao;
    bool ExibeResumoCanhoto = true;
    std::string TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    // When false, ManterDocreferenciados returns an empty string even when the invoice has
    // references.
    bool ExibeDadosDocReferenciados = true;
    bool ExibeDadosInscricaoSuframa = true;
    // The default vehicle set holds chassis, colour name, serial, fuel, engine number and the two
    // years.
    TDetVeiculos DetVeiculos{TDetVeiculo::dv_chassi, TDetVeiculo::dv_xCor,   TDetVeiculo::dv_nSerie,
                             TDetVeiculo::dv_tpComb, TDetVeiculo::dv_nMotor, TDetVeiculo::dv_anoMod,
                             TDetVeiculo::dv_anoFab};
    TDetMedicamentos DetMedicamentos{TDetMedicamento::dm_nLote, TDetMedicamento::dm_qLote,
                                     TDetMedicamento::dm_dFab, TDetMedicamento::dm_dVal,
                                     TDetMedicamento::dm_vPMC};
    TDetArmamentos DetArmamentos{TDetArmamento::da_tpArma, TDetArmamento::da_nSerie,
                                 TDetArmamento::da_nCano, TDetArmamento::da_descr};
    TDetCombustiveis DetCombustiveis{TDetCombustivel::dc_cProdANP,  TDetCombustivel::dc_CODIF,
                                     TDetCombustivel::dc_qTemp,     TDetCombustivel::dc_UFCons,
                                     TDetCombustivel::dc_CIDE,      TDetCombustivel::dc_qBCProd,
                                     TDetCombustivel::dc_vAliqProd, TDetCombustivel::dc_vCIDE};
    // Emptying this set drops the traceability block entirely, separator included.
    TDetRastros DetRastros{TDetRastro::dr_nLote, TDetRastro::dr_qLote, TDetRastro::dr_dFab,
                           TDetRastro::dr_dVal, TDetRastro::dr_cAgreg};
    bool ExpandirDadosAdicionaisAuto = false;
    // Only eipAdicionais puts payments into the additional-data box, so the default keeps them
    // out.
    TpcnInformacoesDePagamento ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipNunca;
    bool Etiqueta = false;
    // The invoice number printed as "000.000.000" instead of plain digits.
    bool FormatarNumeroDocumento = true;
    bool ExibeCampoDuplicata = true;

    TpcnPercentualTributos TributosPercentual() const { return FTributosPercentual; }
    // Any base but ptPersonalizado sets the personalised percentage to 0.
    void SetTributosPercentual(TpcnPercentualTributos value);
    double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
    // Kept only while TributosPercentual is ptPersonalizado (else 0).
    void SetTributosPercentualPersonalizado(double value);

    std::string ManterinfAdProd(const TNFe &aNFE, int inItem) override;

    virtual std::string ManterVeiculos(const TNFe &aNFE, int inItem);
    virtual std::string ManterMedicamentos(const TNFe &aNFE, int inItem);
    virtual std::string ManterArma(const TNFe &aNFE, int inItem);
    virtual std::string ManterCombustivel(const TNFe &aNFE, int inItem);
    virtual std::string ManterRastro(const TNFe &aNFE, int inItem);
    // Returns either the amount unchanged or a percentage, depending on ImprimeDescPorPercentual.
    virtual double ManterVDesc(double dvDesc, double dVUnCom, double dQCom);
    virtual std::string ManterDocreferenciados(const TNFe &aNFE);
    virtual std::string ManterContingencia(const TNFe &aNFE);
    // Reads the private base; under ptPersonalizado it ignores its arguments.
    virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF);
    virtual std::string ManterValAprox(const TNFe &aNFE, int inItem);

    bool ManterColunaDesconto(double Value) const;
    std::string ManterProtocolo(const TNFe &aNFE);
    std::string ManterSuframa(const TNFe &aNFE);
    std::string ManterInformacoesDadosAdicionais(const TNFe &aNFE);
    std::string ManterPagamentos(const TNFe &aNFE);

private:
    // With the default base, ManterValAprox and ManterVTribPerc divide by the product value.
    TpcnPercentualTributos FTributosPercentual = TpcnPercentualTributos::ptValorProdutos;
    // Holds a value other than 0 only while the base is ptPersonalizado; both setters enforce
    // that.
    double FTributosPercentualPersonalizado = 0;
};

} // namespace orvo
