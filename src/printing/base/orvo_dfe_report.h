#pragma once
// The bases of every print component.
//
// TOrvoDFeReport holds what every printed document needs (printer, copies,
// preview flags, margins, logo, footer texts, PDF folder and name, decimal
// places) and formats quantities, unit values and rates.
//
// TOrvoDFeDANFeReport adds the link to one NF-e component, the DANFE
// settings shared by the A4 and the receipt components, the print operations
// (whose base bodies raise "<operação> não implementado em: <classe>") and
// the text builders with which the templates turn model values into texts.

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_codes.h"
#include "model/nfe.h"
#include "platform/enum_names.h"
#include "services/danfe_report_base.h"

#include <cstddef>
#include <set>
#include <string>

namespace orvo {

class TOrvoDFe;
class TOrvoNFe;

ORVO_ENUM(TDetFormato, tdetInteger, tdetMascara)
ORVO_ENUM(TpcnTributos, trbNenhum, trbNormal, trbSeparadamente)
ORVO_ENUM(TinfAdcProd, infNenhum, infDescricao, infSeparadamente)
ORVO_ENUM(TValorLiquidoItem, TVLFrete, TVLDesconto, TVLOutros, TVLSeguros)

// What CalcularValorLiquidoItem takes into account besides vProd.
using TValorLiquido = std::set<TValorLiquidoItem>;

// Decimal places and masks of quantities, unit values and tax rates.
class TCasasDecimais {
public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    std::string MaskqCom = ",0.00";
    std::string MaskvUnCom = ",0.00";
    std::string MaskAliquota = ",0.00";

    int qCom() const { return FqCom; }
    void SetqCom(int value); // kept within 0..4
    int vUnCom() const { return FvUnCom; }
    void SetvUnCom(int value); // kept within 0..10
    int Aliquota() const { return FAliquota; }
    void SetAliquota(int value); // kept within 0..4

private:
    int FqCom = 2;
    int FvUnCom = 2;
    int FAliquota = 2;
};

// Place and size of the logo image (pixels); zeros keep the template's own.
struct TExpandeLogoMarcaConfig {
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

class TOrvoDFeReport {
public:
    TOrvoDFeReport();
    virtual ~TOrvoDFeReport() = default;
    TOrvoDFeReport(const TOrvoDFeReport &) = delete;
    TOrvoDFeReport &operator=(const TOrvoDFeReport &) = delete;

    std::string Impressora;
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;
    bool UsaSeparadorPathPDF = false;
    std::string Logo;
    std::string Sistema = "OrvoNFe";
    std::string Usuario;
    std::string Site;
    std::string Email;
    double MargemInferior = 8;
    double MargemSuperior = 8;
    double MargemEsquerda = 6;
    double MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    TCasasDecimais CasasDecimais;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    bool FormularioContinuo = false;
    // Write the PDF instead of printing (the concrete components also do so
    // when the machine has no printer).
    bool ImprimirEmPDF = false;
    // The folder the "pdf/" default of GetPathPDF lives in; the executable's
    // folder unless the application sets its data folder.
    std::string PastaPrograma;
    // Set by a caller whose document's signature did not verify: every page
    // carries the mark "DOCUMENTO COM ASSINATURA INVÁLIDA", across the middle
    // of an A4 page, at the top of a roll or a label.
    bool MarcarAssinaturaInvalida = false;

    int NumCopias() const { return FNumCopias; }
    // A negative count is ignored; 0 leaves the printer's own count.
    void SetNumCopias(int value);

    const std::string &NomeDocumento() const { return FNomeDocumento; }
    // A folder in the value goes to PathPDF; ".pdf" is added to a name
    // without extension; an empty or blank value changes nothing.
    void SetNomeDocumento(const std::string &value);

    const std::string &PathPDF() const { return FPathPDF; }
    // A value with a file extension is split: its folder becomes PathPDF and
    // its name NomeDocumento. An empty or blank value changes nothing.
    void SetPathPDF(const std::string &value);

    // The folder of PDF files, ending with "/": PathPDF or the program's
    // "pdf/" folder, passed through AplicarSeparadorPathPDF when
    // UsaSeparadorPathPDF is set.
    std::string GetPathPDF();
    virtual std::string AplicarSeparadorPathPDF(const std::string &aPath);

    // The full name of a PDF file: NomeDocumento, or `nomePadrao` without
    // one, in the folder `pasta`; a name with its own folder keeps it.
    std::string NomeArquivoPDF(const std::string &pasta, const std::string &nomePadrao) const;

    virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true);
    virtual std::string FormatarValorUnitario(double dValor);
    virtual std::string FormatarAliquota(double dValor);

protected:
    // Position, in the linked component's collection, of the invoice a PDF
    // operation is rendering.
    int IndexImpressaoIndividual = 0;

private:
    int FNumCopias = 1;
    std::string FNomeDocumento;
    std::string FPathPDF;
};

class TOrvoDFeDANFeReport : public TOrvoDFeReport, public DANFeReportBase {
public:
    TOrvoDFeDANFeReport() = default;

    std::string NomeClasse() const override { return "TOrvoDFeDANFeReport"; }

    using DANFeReportBase::SetOrvoNFe;
    // Links a component that must be a TOrvoNFe (EOrvoNFeException
    // "OrvoDANFE.NFE deve ser do tipo TOrvoNFe" otherwise; the link stays).
    void SetOrvoNFe(TOrvoDFe *value);
    void SetOrvoNFe(std::nullptr_t) { DANFeReportBase::SetOrvoNFe(nullptr); }

    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = false;
    TpcnTributos ImprimeTributos = TpcnTributos::trbNormal;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;

    // A protocol text printed instead of the invoice's own when set.
    std::string Protocolo;
    // Approximate taxes given by the caller.
    Currency vTribFed, vTribEst, vTribMun;

    // Adds the per-document sub-folder of the file configuration.
    std::string AplicarSeparadorPathPDF(const std::string &aPath) override;

    // CR LF, or " - " without QuebraLinhaEmDetalhamentos.
    std::string SeparadorDetalhamentos() const;
    // The line-break marker inside invoice texts ("|" without a component).
    std::string CaractereQuebraDeLinha() const;

    virtual std::string ManterCodigo(const std::string &scEAN, const std::string &scProd);
    virtual std::string ManterNomeImpresso(const std::string &sXNome, const std::string &sXFant);
    virtual std::string ManterUnidades(const std::string &sUCom, const std::string &sUTrib);
    virtual std::string ManterQuantidades(double dQCom, double dQTrib = 0);
    virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib = 0);
    virtual std::string ManterInfAdFisco(const TNFe &ANFe);
    virtual std::string TrataDocumento(const std::string &sCNPJCPF);
    virtual std::string ManterinfAdProd(const TNFe &aNFE, int inItem);
    virtual std::string ManterXPedNItemPed(const TNFe &aNFE, int inItem);
    virtual std::string ManterInfCompl(const TNFe &ANFe);
    virtual std::string ManterInfContr(const TNFe &ANFe);
    virtual std::string ManterObsFisco(const TNFe &ANFe);
    virtual std::string ManterProcreferenciado(const TNFe &ANFe);
    virtual std::string ManterVprod(double dVProd, double dvDesc);
    virtual std::string ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST);
    virtual std::string ManterdvTotTrib(double dvTotTrib);

    std::string ManterXProd(const TNFe &aNFE, int inItem);

    double CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem,
                                    const TValorLiquido &ATipoCalculo);
    double CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem);
    double CalcularValorDescontoItem(const TNFe &ANFE, int ANItem);
    double CalcularValorDescontoTotal(const TNFe &ANFE);

protected:
    static bool ItemValido(const TNFe &nfe, int inItem) {
        return inItem >= 0 && inItem < nfe.Det.Count();
    }
};

} // namespace orvo
