#pragma once
// TDFeWebService: the template of one SOAP 1.2 call to a tax-authority web
// service. It fixes the order of the steps (prepare, build the message, wrap
// it in the envelope, save the request, transmit, interpret the reply, save
// the reply, log, clean up) and the error flow; the services override the
// steps that are theirs (address, namespace and action, message, header
// version, reply handling).

#include "security/frame/orvo_dfe.h"
#include "serialization/dom/xml_writer.h"
#include "serialization/writer/gerador.h"

#include <exception>
#include <string>

namespace orvo {

class TDFeWebService {
public:
    explicit TDFeWebService(TOrvoDFe &AOwner);
    virtual ~TDFeWebService() = default;
    TDFeWebService(const TDFeWebService &) = delete;
    TDFeWebService &operator=(const TDFeWebService &) = delete;

    // Runs the call; the result of TratarResposta, or False when an error was
    // handled by the log hook.
    virtual bool Executar();
    virtual void Clear();

    // The class name used in messages ("... não implementado para: " + name).
    virtual std::string NomeClasse() const { return "TDFeWebService"; }

    const std::string &SoapVersion() const { return FPSoapVersion; }
    const std::string &SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const std::string &HeaderElement() const { return FPHeaderElement; }
    const std::string &BodyElement() const { return FPBodyElement; }
    const std::string &CabMsg() const { return FPCabMsg; }
    const std::string &DadosMsg() const { return FPDadosMsg; }
    const std::string &EnvelopeSoap() const { return FPEnvelopeSoap; }
    const std::string &RetornoWS() const { return FPRetornoWS; }
    const std::string &RetWS() const { return FPRetWS; }
    const std::string &Msg() const { return FPMsg; }
    const std::string &URL() const { return FPURL; }
    const std::string &VersaoServico() const { return FPVersaoServico; }
    const std::string &ArqEnv() const { return FPArqEnv; }
    const std::string &ArqResp() const { return FPArqResp; }
    const std::string &Servico() const { return FPServico; }
    const std::string &SoapAction() const { return FPSoapAction; }
    const std::string &MimeType() const { return FPMimeType; }
    const std::string &AuthorizationHeader() const { return FPAuthorizationHeader; }
    bool ValidateReturnCode() const { return FPValidateReturnCode; }
    // What became of the last transmission: Respondido when an answer came
    // (through the HTTPS back-end, the transmit hook or the integrator);
    // after a failure, whether the request may have reached the authority.
    ResultadoTransporte ResultadoTransmissao() const { return FPResultadoTransmissao; }

    // True while the owning component has an integrator linked.
    bool UsaIntegrador() const;

    // The writer options of the configuration (alert template, accents,
    // blanks, indentation, line-break text); the field writer's copy also
    // makes the configured time zone the process-wide one.
    void CopiarOpcoesParaGerador(TGeradorOpcoes &Opcoes) const;
    void CopiarOpcoesParaEscritorXml(TOrvoXmlWriterOptions &Opcoes) const;

protected:
    virtual void RegistrarLog(const std::string &Msg, bool ExibirMensagem = false);
    virtual void LevantarExcecao(const std::string &Msg, const std::exception *E = nullptr);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void PrepararParametrosIntegrador();
    virtual void MontarEnvelopeSoap();
    virtual void GravarArquivosEnvio();
    virtual void TransmitirEnvelope();
    virtual bool TratarResposta();
    virtual void GravarArquivosResposta();
    virtual void EncerrarServico() {}
    virtual void ChecarRespostaVazia();
    virtual std::string MontarURLWsdl();
    virtual void AssinarDadosMsg(const std::string &ConteudoXML, const std::string &docElement,
                                 const std::string &infElement, const std::string &MsgErro = "",
                                 const std::string &SignatureNode = "",
                                 const std::string &SelectionNamespaces = "",
                                 const std::string &IdSignature = "");
    virtual std::string MontarMensagemLog() { return {}; }
    virtual std::string MontarMensagemErro(const std::exception &) { return {}; }
    virtual std::string MontarConteudoCabecalho();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string MontarTagUFSoap();
    virtual std::string PrefixoNomeArquivo();

    TOrvoDFe &FPDFeOwner;
    TConfiguracoes &FPConfiguracoes;

    std::string FPSoapVersion;
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement;
    std::string FPBodyElement;
    std::string FPCabMsg;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    std::string FPArqEnv;
    std::string FPArqResp;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;
    std::string FPAuthorizationHeader;
    bool FPValidateReturnCode = true;
    ResultadoTransporte FPResultadoTransmissao = ResultadoTransporte::NaoEnviado;

private:
    // Sends the envelope through the linked integrator and reads its reply.
    void transmitirPeloIntegrador();
    // Executar's steps from the message to the answer, without the clean-up.
    bool executarEtapas();
    void gravarPar(const std::string &sufixo, const std::string &conteudo,
                   const std::string &envelope, bool utf8Conteudo, bool utf8Envelope);
};

} // namespace orvo
