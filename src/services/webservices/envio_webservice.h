#pragma once
// TNFeEnvioWebService: sends a message the caller built completely to the
// address and SOAP action the caller names, with the component's certificate
// and transport, and hands back the content of the reply's SOAP body
// without interpreting it. Nothing is saved.

#include "services/webservices/nfe_webservice.h"

#include <string>

namespace orvo {

class TNFeEnvioWebService : public TNFeWebService {
public:
    explicit TNFeEnvioWebService(TOrvoNFe &AOwner);

    std::string NomeClasse() const override { return "TNFeEnvioWebService"; }
    void Clear() override;

    const std::string &XMLEnvio() const { return FXMLEnvio; }
    void SetXMLEnvio(const std::string &value) { FXMLEnvio = value; }
    const std::string &URLEnvio() const { return FPURLEnvio; }
    void SetURLEnvio(const std::string &value) { FPURLEnvio = value; }
    const std::string &SoapActionEnvio() const { return FSoapActionEnvio; }
    void SetSoapActionEnvio(const std::string &value) { FSoapActionEnvio = value; }
    // The versao attribute of the message's root element.
    const std::string &Versao() const { return FVersao; }

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemErro(const std::exception &) override;
    std::string GerarVersaoDadosSoap() override;

private:
    std::string FXMLEnvio;
    std::string FPURLEnvio;
    std::string FVersao;
    std::string FSoapActionEnvio;
};

} // namespace orvo
