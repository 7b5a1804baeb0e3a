#pragma once
// TNFeConsultaCadastro: the registry situation of a taxpayer at a state
// authority, asked by IE, CNPJ or CPF.

#include "platform/types/datetime.h"
#include "services/messages/ret_cons_cad.h"
#include "services/webservices/nfe_webservice.h"

#include <memory>
#include <string>

namespace orvo {

class TNFeConsultaCadastro : public TNFeWebService {
public:
    explicit TNFeConsultaCadastro(TOrvoNFe &AOwner);

    std::string NomeClasse() const override { return "TNFeConsultaCadastro"; }
    void Clear() override;

    // State to query; an empty one becomes the configured state at the call.
    const std::string &UF() const { return FUF; }
    void SetUF(const std::string &value) { FUF = value; }
    // The identifier: setting one non-empty value empties the other two.
    const std::string &IE() const { return FIE; }
    void SetIE(const std::string &value);
    const std::string &CNPJ() const { return FCNPJ; }
    void SetCNPJ(const std::string &value);
    const std::string &CPF() const { return FCPF; }
    void SetCPF(const std::string &value);

    const std::string &versao() const { return Fversao; }
    const std::string &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string &xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime DhCons() const { return FdhCons; }
    const TRetConsCad &RetConsCad() const { return *FRetConsCad; }

protected:
    void PrepararServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    void EncerrarServico() override;
    std::string MontarMensagemLog() override;
    std::string MontarTagUFSoap() override;

private:
    // Mato Grosso's registry at layout 4.00 takes its own body element and
    // one more nfeDadosMsg around the message.
    bool FormaMT() const;

    std::string FOldBodyElement;
    std::string Fversao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    std::string FUF;
    std::string FIE;
    std::string FCNPJ;
    std::string FCPF;
    int FcUF = 0;
    TDateTime FdhCons = 0;
    std::unique_ptr<TRetConsCad> FRetConsCad;
};

} // namespace orvo
