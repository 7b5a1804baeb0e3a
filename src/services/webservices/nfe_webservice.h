#pragma once
// TNFeWebService: what every NF-e service call has in common over the
// one-call frame (address-table entry and version, SOAP header, component
// status while the call runs), the table of the NF-e services and the
// authority's service status call.

#include "model/codes/nfe_layout_codes.h"
#include "platform/types/datetime.h"
#include "security/frame/dfe_webservice.h"
#include "services/messages/message_util.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class TOrvoNFe;
class TConfiguracoesNFe;
class TNFe;

// The NF-e services in the order the container creates them.
enum class ServicoNFe {
    StatusServico,
    Enviar,
    Retorno,
    Recibo,
    Consulta,
    Inutilizacao,
    ConsultaCadastro,
    EnvEvento,
    AdministrarCSCNFCe,
    DistribuicaoDFe,
    EnvioWebService,
};

// One row of the service table.
struct InfoServicoNFe {
    ServicoNFe servico;
    const char *classe;     // class name shown in messages
    TStatusOrvoNFe status;  // component status while the call runs
    TLayOut layout;         // layout set by Clear
    const char *arqEnv;     // request file kind ("" saves nothing)
    const char *arqResp;    // answer file kind
    const char *wsdl40;     // last part of the WSDL namespace at 4.00
    const char *operacao40; // SOAP operation at 4.00
    const char *wsdlAntigo; // last part of the WSDL namespace below 4.00
    bool sempre;            // namespace and action always set, whatever the table gives
    std::vector<const char *> elementosResposta; // answer elements tried, in order
    const char *mensagemErro;                    // text shown for an unexpected failure; "" none
    mensagens::PorteDaResposta porte = mensagens::PorteDaResposta::Curta; // its size cap
};

// The row of a service.
const InfoServicoNFe &InfoServico(ServicoNFe servico);
// Every row, in creation order.
const std::vector<InfoServicoNFe> &TabelaServicosNFe();

// The content of the first of the elements present and not blank in a SOAP
// reply (names compared without regard to case, with or without a namespace
// prefix; the wrapping tags are not kept); empty when none is.
std::string ConteudoDaResposta(std::string_view retornoWS,
                               const std::vector<const char *> &elementos);

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TOrvoNFe &AOwner);

    TStatusOrvoNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }

    void Clear() override;

    // The model in characters 21-22 of the key; the configured model for an
    // empty key or a code that is no model.
    TpcnModeloDF ModeloDaChave(const std::string &chave) const;

    // What the last failed call knows: true when the request may have reached
    // the authority and no usable answer came back (time-out or connection
    // lost after connecting, HTTP status other than 200, an answer that is
    // empty, not XML, cut short or without cStat).
    bool RespostaIncerta() const { return FRespostaIncerta; }
    const std::string &MotivoIncerteza() const { return FMotivoIncerteza; }

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    void PrepararParametrosIntegrador() override;
    void TransmitirEnvelope() override;
    void EncerrarServico() override;
    std::string GerarVersaoDadosSoap() override;
    std::string MontarMensagemErro(const std::exception &) override;

    // Fills Servico and SoapAction from the table: at 4.00 only the empty ones
    // (unless the row says always), below it both.
    void DefinirServicoEActionDaTabela(bool layout40, const std::string &servicoAntigo = "",
                                       const std::string &acaoAntiga = "");
    // With an integrator linked: its method (with the homologation mark in
    // that environment) and "versaoDados" as the configured layout version.
    void DefinirMetodoIntegrador(const std::string &metodo);
    // With an integrator linked: the parameters that describe the document
    // (layout version, Id digits, emission time, total).
    void ParametrosDoDocumentoNoIntegrador(const TNFe &nfe);
    // RetWS from the answer elements of the row; then the empty-answer check.
    // An answer past the cap of the row is refused first.
    void ExtrairRetWS();
    // An answer past the cap of the row is unusable, whichever way it came
    // (transport, integrator, the transmission hook).
    void RecusarRespostaGrande();
    // Marks the answer of this call as unusable (outcome unknown) and raises.
    [[noreturn]] void RespostaInutilizavel(const std::string &motivo);

    TOrvoNFe &Componente() const { return FPOrvoNFe; }
    TConfiguracoesNFe &ConfiguracoesNFe() const { return FPConfiguracoesNFe; }
    const InfoServicoNFe &Info() const { return InfoServico(FPServicoNFe); }

    TSSLType FOldSSLType{};
    std::string FOldHeaderElement;
    TStatusOrvoNFe FPStatus = TStatusOrvoNFe::stIdle;
    TLayOut FPLayout = TLayOut::LayNfeStatusServico;
    TConfiguracoesNFe &FPConfiguracoesNFe;
    ServicoNFe FPServicoNFe = ServicoNFe::StatusServico;
    bool FRespostaIncerta = false;
    std::string FMotivoIncerteza;

private:
    TOrvoNFe &FPOrvoNFe;
};

// The time the authority received a status request. The SVRS servers have
// answered an hour ahead; a reply of theirs more than 50 minutes old (both
// instants compared in UTC) outside summer time is taken back one hour.
TDateTime RecebimentoDoStatus(const std::string &url, TDateTime dhRecbto, int offsetMinutos,
                              bool temOffset, int cUF, const Clock &relogio);

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TOrvoNFe &AOwner);

    std::string NomeClasse() const override { return "TNFeStatusServico"; }
    void Clear() override;

    const std::string &versao() const { return Fversao; }
    TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
    const std::string &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string &xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    TDateTime dhRetorno() const { return FdhRetorno; }
    const std::string &xObs() const { return FxObs; }

    // The longest wait before the first receipt query the authority's
    // average time may set, in seconds.
    static constexpr int kTMedMaximo = 60;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;

private:
    std::string Fversao;
    TpcnTipoAmbiente FtpAmb{};
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto = 0;
    int FTMed = 0;
    TDateTime FdhRetorno = 0;
    std::string FxObs;
};

// "DD/MM/YYYY hh:nn:ss", empty for a zero date.
std::string DataHoraDoLog(TDateTime valor);

} // namespace orvo
