#pragma once
// TAdministrarCSCNFCe: the taxpayer's NFC-e security codes (CSC) at the
// authority: query the active codes, ask for a new one, revoke one.
//
// The codes are secrets: the request and answer files and the log lines of
// the call carry "****" in their place. They reach the caller only through
// retAdmCSCNFCe.

#include "model/codes/nfe_layout_codes.h"
#include "services/messages/ret_adm_csc_nfce.h"
#include "services/webservices/nfe_webservice.h"

#include <memory>
#include <string>

namespace orvo {

// The text with every codigoCsc value replaced by "****".
std::string OcultarCodigosCSC(const std::string &texto);

class TAdministrarCSCNFCe : public TNFeWebService {
public:
    explicit TAdministrarCSCNFCe(TOrvoNFe &AOwner);

    std::string NomeClasse() const override { return "TAdministrarCSCNFCe"; }
    void Clear() override;

    const std::string &RaizCNPJ() const { return FRaizCNPJ; }
    void SetRaizCNPJ(const std::string &value) { FRaizCNPJ = value; }
    TpcnIndOperacao indOP() const { return FindOp; }
    void SetindOP(TpcnIndOperacao value) { FindOp = value; }
    int idCsc() const { return FIdCSC; }
    void SetidCsc(int value) { FIdCSC = value; }
    const std::string &codigoCsc() const { return FCodigoCSC; }
    void SetcodigoCsc(const std::string &value) { FCodigoCSC = value; }

    const TRetAdmCSCNFCe &retAdmCSCNFCe() const { return *FretAdmCSCNFCe; }

protected:
    void PrepararServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;
    void GravarArquivosEnvio() override;
    void GravarArquivosResposta() override;
    void ChecarRespostaVazia() override;

private:
    std::string FRaizCNPJ;
    TpcnIndOperacao FindOp = TpcnIndOperacao::ioConsultaCSC;
    int FIdCSC = 0;
    std::string FCodigoCSC;
    std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

} // namespace orvo
