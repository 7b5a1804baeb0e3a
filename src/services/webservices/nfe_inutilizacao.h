#pragma once
// TNFeInutilizacao: voids a range of invoice numbers that will never be
// issued. The signed request and the authority's answer make the processed
// voiding document, kept in the voiding folder.

#include "platform/types/datetime.h"
#include "services/webservices/nfe_webservice.h"

#include <string>

namespace orvo {

class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TOrvoNFe &AOwner);

    std::string NomeClasse() const override { return "TNFeInutilizacao"; }
    void Clear() override;

    // The request. The justification is stored trimmed; an empty one or one
    // of fewer than 15 characters is refused through the component's error
    // routine.
    const std::string &ID() const { return FID; }
    void SetID(const std::string &value) { FID = value; }
    const std::string &Protocolo() const { return FProtocolo; }
    void SetProtocolo(const std::string &value) { FProtocolo = value; }
    int Modelo() const { return FModelo; }
    void SetModelo(int value) { FModelo = value; }
    int Serie() const { return FSerie; }
    void SetSerie(int value) { FSerie = value; }
    const std::string &CNPJ() const { return FCNPJ; }
    void SetCNPJ(const std::string &value) { FCNPJ = value; }
    int Ano() const { return FAno; }
    void SetAno(int value) { FAno = value; }
    int NumeroInicial() const { return FNumeroInicial; }
    void SetNumeroInicial(int value) { FNumeroInicial = value; }
    int NumeroFinal() const { return FNumeroFinal; }
    void SetNumeroFinal(int value) { FNumeroFinal = value; }
    const std::string &Justificativa() const { return FJustificativa; }
    void SetJustificativa(const std::string &value);

    // The answer.
    const std::string &versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string &xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }

    // Full file name of the processed voiding document.
    const std::string &NomeArquivo() const { return FNomeArquivo; }
    void SetNomeArquivo(const std::string &value) { FNomeArquivo = value; }
    // The processed voiding document of an accepted range (102) or of one
    // the authority says was voided already (563): declaration, then
    // ProcInutNFe with the signed request and the answer. Other refusals
    // make none.
    const std::string &XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

    // Sends the voiding. When its answer is lost (the request may have
    // reached the authority) the range is remembered and
    // EOrvoNFeSituacaoIndefinida says so; a later 563 or 256 for that same
    // range then means the lost attempt voided it: true, with
    // FaixaJaInutilizada set.
    bool Executar() override;
    // The last call's answer was a 563 or 256 for a range voided by an
    // earlier attempt whose answer was lost.
    bool FaixaJaInutilizada() const { return FFaixaJaInutilizada; }

    // The voiding folder of the model, with the CNPJ level when the files are
    // kept apart by CNPJ.
    std::string PastaInutilizacao();

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;
    std::string PrefixoNomeArquivo() override;

private:
    std::string FID;
    std::string FProtocolo;
    int FModelo = 0;
    int FSerie = 0;
    std::string FCNPJ;
    int FAno = 0;
    int FNumeroInicial = 0;
    int FNumeroFinal = 0;
    std::string FJustificativa;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb{};
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto = 0;
    std::string FNomeArquivo;
    std::string FXML_ProcInutNFe;
    // The range of the request as sent: CNPJ, model, series, year, numbers
    // and environment.
    std::string faixaPedida() const;
    // The range whose last attempt ended without an answer; empty: none.
    std::string FFaixaIncerta;
    bool FFaixaJaInutilizada = false;
};

} // namespace orvo
