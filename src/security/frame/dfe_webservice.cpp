/*
 * Runs one SOAP call in fixed steps. Executar calls PrepararServico, then executarEtapas, which
 * builds the message, wraps it in the envelope, saves it, transmits, lets TratarResposta read the
 * reply, then logs and saves the reply. Once preparation has succeeded, EncerrarServico runs last
 * in every case. The steps pass their work through the shared fields FPDadosMsg, FPEnvelopeSoap,
 * FPRetornoWS and FPRetWS. The default steps raise, so each service overrides them. Errors pass
 * through the owner's log hook, which can mark them handled and turn the call into a false result.
 */
#include "security/frame/dfe_webservice.h"
#include "security/integrator/orvo_integrador.h"

#include "model/validation/dfe_util.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/datetime_text.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "platform/util/timezone.h"

#include <cctype>

namespace orvo {

namespace {

// The socket time-out code of the transports.
constexpr int kErroTimeOut = 10060;

} // namespace

// Called from the constructor, Clear resolves to this class's own version, not an override, so it
// only empties the base fields and the linked integrator.
TDFeWebService::TDFeWebService(TOrvoDFe &AOwner)
    : FPDFeOwner(AOwner), FPConfiguracoes(AOwner.Configuracoes()), FPSoapVersion("soap12"),
      FPSoapEnvelopeAtributtes("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                               "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\""),
      FPHeaderElement("nfeCabecMsg"), FPBodyElement("nfeDadosMsg") {
    Clear();
}

void TDFeWebService::Clear() {
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
    // The integrator keeps parameters and replies between calls; clearing it here keeps a previous
    // call's values out of the next one.
    if (UsaIntegrador())
        FPDFeOwner.Integrador()->Clear();
}

bool TDFeWebService::UsaIntegrador() const {
    return FPDFeOwner.UsaIntegrador();
}

// Clears the integrator, then sets the data version and UF code. transmitirPeloIntegrador later
// adds "dados" to the same parameter list, so this must run before transmission.
void TDFeWebService::PrepararParametrosIntegrador() {
    if (!UsaIntegrador())
        return;
    TOrvoIntegrador &integrador = *FPDFeOwner.Integrador();
    integrador.Clear();
    integrador.Parametros.SetValue("versaoDados", FPVersaoServico);
    integrador.Parametros.SetValue("cUF", std::to_string(FPConfiguracoes.WebServices().UFCodigo()));
}

namespace {

// Accepts text whose length is a multiple of 4, with at most two trailing '=' and only letters,
// digits, '+' and '/' before them. "QUI=" passes; "QUI" (length 3) and "Q===" (three '=') fail; an
// '=' before the end fails the character check. Empty text passes.
bool base64Valido(std::string_view texto) {
    if (texto.size() % 4 != 0)
        return false;
    const std::size_t semIgual = texto.find_last_not_of('=');
    const std::size_t iguais =
        semIgual == std::string_view::npos ? texto.size() : texto.size() - semIgual - 1;
    if (iguais > 2)
        return false;
    for (char c : texto.substr(0, texto.size() - iguais))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/')
            return false;
    return true;
}

} // namespace

// The reply lines are read by position. Fewer than three is a malformed reply, three to six means
// the third line holds the error text, and the seventh line holds the authority's answer. That
// answer is Base64-decoded only when it passes base64Valido; otherwise it is kept as it came.
void TDFeWebService::transmitirPeloIntegrador() {
    TOrvoIntegrador &integrador = *FPDFeOwner.Integrador();
    integrador.Parametros.SetValue("dados", base64Encode(FPEnvelopeSoap));
    integrador.Enviar(true);
    const StringList &partes = integrador.Respostas;
    if (partes.Count() < 3)
        throw EOrvoDFeException("Resposta do Integrador inválida");
    if (partes.Count() < 7)
        throw EOrvoDFeException(partes.Strings(2));
    FPRetornoWS = partes.Strings(6);
    if (base64Valido(FPRetornoWS))
        FPRetornoWS = base64Decode(FPRetornoWS);
}

void TDFeWebService::RegistrarLog(const std::string &Msg, bool ExibirMensagem) {
    if (Msg.empty())
        return;
    bool tratado = false;
    FPDFeOwner.FazerLog(Msg, tratado);
    if (!tratado && ExibirMensagem && FPConfiguracoes.WebServices().Visualizar)
        if (auto *ui = FPDFeOwner.InterfaceUsuario())
            ui->ExibirMensagem(Msg);
}

// GerarException returns without raising when the log hook handles the error, so every caller must
// be ready to go on after this call.
void TDFeWebService::LevantarExcecao(const std::string &Msg, const std::exception *E) {
    FPDFeOwner.GerarException(Msg, E);
}

// Each service must override this; the base empties both fields and raises. If the error is
// handled, the empty fields then meet PrepararServico's checks.
void TDFeWebService::DefinirServicoEAction() {
    FPServico.clear();
    FPSoapAction.clear();
    LevantarExcecao("DefinirServicoEAction não implementado para: " + NomeClasse());
}

void TDFeWebService::DefinirURL() {
    LevantarExcecao("DefinirURL não implementado para: " + NomeClasse());
}

void TDFeWebService::DefinirDadosMsg() {
    FPDadosMsg.clear();
    LevantarExcecao("DefinirDadosMsg não implementado para: " + NomeClasse());
}

// False is reached only when the log hook handled the missing-override error.
bool TDFeWebService::TratarResposta() {
    LevantarExcecao("TratarResposta não implementado para: " + NomeClasse());
    return false;
}

std::string TDFeWebService::GerarVersaoDadosSoap() {
    LevantarExcecao("GerarVersaoDadosSoap não implementado para: " + NomeClasse());
    return {};
}

// With UF code 35 this gives "<cUF>35</cUF>", which MontarConteudoCabecalho follows with the
// version text from GerarVersaoDadosSoap.
std::string TDFeWebService::MontarTagUFSoap() {
    return "<cUF>" + std::to_string(FPConfiguracoes.WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::MontarConteudoCabecalho() {
    return MontarTagUFSoap() + GerarVersaoDadosSoap();
}

std::string TDFeWebService::MontarURLWsdl() {
    return FPDFeOwner.GetNameSpaceURI() + "/wsdl/";
}

// Fourteen digits from the owner's clock (year, month, day, hour, minute, second), so files saved
// within the same second share a prefix.
std::string TDFeWebService::PrefixoNomeArquivo() {
    return formatDateTime("yyyymmddhhnnss", FPDFeOwner.Relogio().Now());
}

// Clear runs first so nothing from a previous call reaches this one. The address is defined before
// the namespace and action, and each empty value raises. A SoapAction of "*" passes the emptiness
// check and is then emptied, so the transport gets an empty action.
void TDFeWebService::PrepararServico() {
    Clear();
    DefinirURL();
    if (FPURL.empty())
        LevantarExcecao("URL não definida para: " + NomeClasse());
    DefinirServicoEAction();
    if (FPServico.empty())
        LevantarExcecao("Servico não definido para: " + NomeClasse());
    if (FPSoapAction.empty())
        LevantarExcecao("SoapAction não definido para: " + NomeClasse());
    if (FPSoapAction == "*")
        FPSoapAction.clear();
}

// Builds the envelope by joining strings. The header block appears only when FPHeaderElement is
// set, and both the header and body elements are declared in the FPServico namespace. FPDadosMsg
// is inserted as it is, so it must already be well-formed XML. With the defaults the result nests
// nfeCabecMsg inside soap12:Header and nfeDadosMsg inside soap12:Body.
void TDFeWebService::MontarEnvelopeSoap() {
    const std::string &p = FPSoapVersion;
    std::string texto = "<" + p + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    if (!FPHeaderElement.empty()) {
        texto += "<" + p + ":Header>";
        texto += "<" + FPHeaderElement + " xmlns=\"" + FPServico + "\">";
        texto += MontarConteudoCabecalho();
        texto += "</" + FPHeaderElement + ">";
        texto += "</" + p + ":Header>";
    }
    texto += "<" + p + ":Body>";
    texto += "<" + FPBodyElement + " xmlns=\"" + FPServico + "\">";
    texto += FPDadosMsg;
    texto += "</" + FPBodyElement + ">";
    texto += "</" + p + ":Body>";
    texto += "</" + p + ":Envelope>";
    FPEnvelopeSoap = std::move(texto);
}

// An empty suffix saves nothing. The prefix is computed once so the message and its envelope share
// a timestamp. The message is saved under Geral.Salvar as prefix-suffix.xml and the envelope under
// WebServices.Salvar as prefix-suffix-soap.xml; Gravar chooses the folder.
void TDFeWebService::gravarPar(const std::string &sufixo, const std::string &conteudo,
                               const std::string &envelope, bool utf8Conteudo, bool utf8Envelope) {
    if (sufixo.empty())
        return;
    const std::string prefixo = PrefixoNomeArquivo();
    if (FPConfiguracoes.Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + sufixo + ".xml", conteudo, "", utf8Conteudo);
    if (FPConfiguracoes.WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + sufixo + "-soap.xml", envelope, "", utf8Envelope);
}

// Signed XML is flagged as UTF-8 so Gravar only adds a declaration instead of converting the text.
void TDFeWebService::GravarArquivosEnvio() {
    gravarPar(FPArqEnv, FPDadosMsg, FPEnvelopeSoap, XmlContemAssinatura(FPDadosMsg),
              XmlContemAssinatura(FPEnvelopeSoap));
}

// The raw and the interpreted replies are always treated as UTF-8.
void TDFeWebService::GravarArquivosResposta() {
    gravarPar(FPArqResp, FPRetWS, FPRetornoWS, true, true);
}

void TDFeWebService::TransmitirEnvelope() {
    FPRetWS.clear();
    FPRetornoWS.clear();

    // The expiry check runs only when some certificate source is set and VerificarValidade is on;
    // CertDataVenc loads the certificate if needed. An expired certificate raises before any
    // attempt, without reaching OnTransmitError.
    const auto &cert = FPConfiguracoes.Certificados();
    const bool temCertificado =
        !cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty();
    if (temCertificado && cert.VerificarValidade) {
        const TDateTime vencimento = FPDFeOwner.SSL().CertDataVenc();
        if (vencimento < FPDFeOwner.Relogio().Now())
            throw EOrvoDFeException("Data de Validade do Certificado já expirou: " +
                                    formatDateTime("dd/mm/yyyy", vencimento));
    }

    // Unsigned envelopes sent as XML are rewritten with a UTF-8 declaration; this covers an empty
    // mime type or one containing "xml", such as "application/soap+xml". Signed envelopes are left
    // untouched.
    if ((FPMimeType.empty() || lowerAscii(FPMimeType).find("xml") != std::string::npos) &&
        !FPEnvelopeSoap.empty() && !XmlContemAssinatura(FPEnvelopeSoap))
        FPEnvelopeSoap = PrepararXmlUtf8(FPEnvelopeSoap);

    // Each attempt starts with empty replies and NaoEnviado; another attempt happens only when
    // OnTransmitError sets retentar.
    bool retentar = true;
    while (retentar) {
        retentar = false;
        bool tratado = false;
        FPRetWS.clear();
        FPRetornoWS.clear();
        int httpResultCode = 0;
        int internalErrorCode = 0;
        FPResultadoTransmissao = ResultadoTransporte::NaoEnviado;
        try {
            if (FPDFeOwner.OnTransmit) {
                FPDFeOwner.OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS,
                                      httpResultCode, internalErrorCode);
                // The hook speaks the socket library's codes: only its
                // time-out leaves the request possibly delivered.
                FPResultadoTransmissao = internalErrorCode == 0 ? ResultadoTransporte::Respondido
                                         : internalErrorCode == kErroTimeOut
                                             ? ResultadoTransporte::SemResposta
                                             : ResultadoTransporte::NaoEnviado;
                // The result is recorded before raising, so the failure still tells whether the
                // request may have been delivered.
                if (internalErrorCode != 0)
                    throw EOrvoDFeException("Erro ao Transmitir");
            } else if (UsaIntegrador()) {
                // A failure here leaves both codes at 0 and the result at NaoEnviado.
                transmitirPeloIntegrador();
                FPResultadoTransmissao = ResultadoTransporte::Respondido;
            } else {
                auto &ssl = FPDFeOwner.SSL();
                // The codes and the result are copied from the facade before rethrowing, so
                // OnTransmitError and ResultadoTransmissao reflect the failed exchange.
                try {
                    FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType,
                                             FPAuthorizationHeader, FPValidateReturnCode);
                } catch (...) {
                    httpResultCode = ssl.HTTPResultCode();
                    internalErrorCode = ssl.InternalErrorCode();
                    FPResultadoTransmissao = ssl.Resultado();
                    throw;
                }
                httpResultCode = ssl.HTTPResultCode();
                internalErrorCode = ssl.InternalErrorCode();
                FPResultadoTransmissao = ssl.Resultado();
            }
        } catch (const std::exception &) {
            // Only std::exception failures reach here. OnTransmitError may ask for another attempt
            // or mark the error handled, but a time-out code raises EOrvoDFeExceptionTimeOut
            // either way. When the error is handled without a retry, the loop ends with empty
            // replies and the call goes on to TratarResposta.
            if (FPDFeOwner.OnTransmitError)
                FPDFeOwner.OnTransmitError(httpResultCode, internalErrorCode, FPURL, FPEnvelopeSoap,
                                           FPSoapAction, retentar, tratado);
            if (internalErrorCode == kErroTimeOut)
                throw EOrvoDFeExceptionTimeOut("Connection Time Out");
            if (!retentar && !tratado)
                throw;
        }
    }
}

// Raises directly, not through the log hook, when FPRetWS is empty; any raw reply is added after a
// line break.
void TDFeWebService::ChecarRespostaVazia() {
    if (!FPRetWS.empty())
        return;
    std::string texto = "Erro ao obter resposta do webservice.";
    if (!FPRetornoWS.empty())
        texto += "\r\n" + FPRetornoWS;
    throw EOrvoDFeException(texto);
}

// The signed XML replaces FPDadosMsg. On failure MsgErro, if given, comes before the library's
// message; if the log hook handles the error, FPDadosMsg keeps its earlier value.
void TDFeWebService::AssinarDadosMsg(const std::string &ConteudoXML, const std::string &docElement,
                                     const std::string &infElement, const std::string &MsgErro,
                                     const std::string &SignatureNode,
                                     const std::string &SelectionNamespaces,
                                     const std::string &IdSignature) {
    try {
        FPDadosMsg = FPDFeOwner.SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                              SelectionNamespaces, IdSignature, "", "");
    } catch (const std::exception &e) {
        LevantarExcecao(MsgErro.empty() ? std::string(e.what()) : MsgErro + "\r\n" + e.what());
    }
}

void TDFeWebService::CopiarOpcoesParaGerador(TGeradorOpcoes &Opcoes) const {
    Opcoes.FormatoAlerta = FPConfiguracoes.Geral().FormatoAlerta();
    Opcoes.RetirarAcentos = FPConfiguracoes.Geral().RetirarAcentos;
    Opcoes.RetirarEspacos = FPConfiguracoes.Geral().RetirarEspacos;
    Opcoes.IdentarXML = FPConfiguracoes.Geral().IdentarXML;
    Opcoes.QuebraLinha = FPConfiguracoes.WebServices().QuebradeLinha;
    setProcessTimeZoneConf(FPConfiguracoes.WebServices().TimeZoneConf());
}

void TDFeWebService::CopiarOpcoesParaEscritorXml(TOrvoXmlWriterOptions &Opcoes) const {
    Opcoes.FormatoAlerta = FPConfiguracoes.Geral().FormatoAlerta();
    Opcoes.RetirarAcentos = FPConfiguracoes.Geral().RetirarAcentos;
    Opcoes.RetirarEspacos = FPConfiguracoes.Geral().RetirarEspacos;
    Opcoes.IdentarXML = FPConfiguracoes.Geral().IdentarXML;
    Opcoes.QuebraLinha = FPConfiguracoes.WebServices().QuebradeLinha;
}

// Preparation runs before the guard, so a failure there skips EncerrarServico. If executarEtapas
// raises, the guard runs EncerrarServico and swallows its errors. On success the guard is released
// and EncerrarServico runs unguarded, so its own error reaches the caller.
bool TDFeWebService::Executar() {
    RegistrarLog("Inicio " + NomeClasse());
    PrepararServico();
    // After an error the clean-up step runs quietly: its own failure must not
    // replace the error on its way.
    auto encerrarAposErro = scopeExit([this] {
        try {
            EncerrarServico();
        } catch (...) {
        }
    });
    const bool resultado = executarEtapas();
    encerrarAposErro.release();
    EncerrarServico();
    return resultado;
}

// Message building and saving run outside the try, so their errors bypass the log hook. The
// request files are saved before transmission and remain even if it fails. The reply is logged and
// saved whether TratarResposta returns or raises, but not when transmission itself raises.
bool TDFeWebService::executarEtapas() {
    DefinirDadosMsg();
    if (UsaIntegrador())
        PrepararParametrosIntegrador();
    MontarEnvelopeSoap();
    GravarArquivosEnvio();

    try {
        TransmitirEnvelope();
        bool resultado = false;
        try {
            resultado = TratarResposta();
        } catch (...) {
            RegistrarLog(MontarMensagemLog(), true);
            GravarArquivosResposta();
            throw;
        }
        RegistrarLog(MontarMensagemLog(), true);
        GravarArquivosResposta();
        return resultado;
    } catch (const EOrvoDFeException &e) {
        bool tratado = false;
        FPDFeOwner.FazerLog(std::string("ERRO: ") + e.what(), tratado);
        if (!tratado)
            throw;
        return false;
    } catch (const std::exception &e) {
        LevantarExcecao(MontarMensagemErro(e), &e);
        return false;
    }
}

} // namespace orvo
