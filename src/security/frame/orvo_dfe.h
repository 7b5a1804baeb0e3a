#pragma once
// TOrvoDFe: the base of every electronic-document component. It owns the
// configuration tree, the security facade, the in-memory web-service address
// table and the cached list of schema files; it looks service addresses and
// versions up, chooses schema files, saves XML files and carries the log and
// error hooks that every service uses.

#include "model/codes/dfe_codes.h"
#include "platform/certstore/certificate_picker.h"
#include "platform/types/clock.h"
#include "platform/types/ini_file.h"
#include "security/config/configuracoes.h"
#include "security/frame/frame_security_facade.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

class TOrvoIntegrador;

// Replaces the HTTP transmission of a web-service call.
using TOrvoDFeOnTransmit =
    std::function<void(const std::string &Dados, const std::string &URL,
                       const std::string &SoapAction, const std::string &MimeType,
                       std::string &Resposta, int &HTTPResultCode, int &InternalErrorCode)>;

// Told of a failed transmission; may ask for another attempt or mark it handled.
using TOrvoDFeOnTransmitError = std::function<void(
    int HttpError, int InternalError, const std::string &URL, const std::string &DadosEnviados,
    const std::string &SoapAction, bool &Retentar, bool &Tratado)>;

// Receives every log line; setting Tratado stops the default handling.
using TOrvoGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;

// What the component layers ask of the user interface. Without one, nothing
// is shown.
class DFeUserInterface {
public:
    virtual ~DFeUserInterface() = default;
    // A blocking message box with the text.
    virtual void ExibirMensagem(const std::string &texto) = 0;
    // The certificate selection dialog: the position of the chosen
    // certificate, or nothing when the user cancels.
    virtual std::optional<std::size_t>
    SelecionarCertificado(const certstore::CertificatePickerRequest &) {
        return std::nullopt;
    }
    // The PIN of the smart card with this label, asked without echo; `aviso`
    // tells why the last PIN was refused (empty on the first question).
    // Nothing when the user cancels.
    virtual std::optional<std::string> PedirPinCartao(const std::string &token,
                                                      const std::string &aviso) {
        (void)token;
        (void)aviso;
        return std::nullopt;
    }
};

// True when the first 50 characters of the text (in lower case) hold
// "encoding" and, after it, "utf-8".
bool DeclaraUtf8(std::string_view conteudo);

// The UTF-8 form of an XML text for saving or sending: a text whose first 50
// characters declare UTF-8 stays as it is; any other loses its first
// processing instruction and gets the UTF-8 declaration in front. Bytes that
// are not UTF-8 are read as Windows-1252.
std::string PrepararXmlUtf8(std::string_view conteudo);

class TOrvoDFe {
public:
    // A base component with the base configuration tree and the default
    // security facade.
    TOrvoDFe();
    virtual ~TOrvoDFe();
    TOrvoDFe(const TOrvoDFe &) = delete;
    TOrvoDFe &operator=(const TOrvoDFe &) = delete;

    TConfiguracoes &Configuracoes() { return *FPConfiguracoes; }
    const TConfiguracoes &Configuracoes() const { return *FPConfiguracoes; }
    FrameSecurityFacade &SSL() { return *FSSL; }
    // Null while the component is being built.
    FrameSecurityFacade *SSLSeCriado() { return FSSL.get(); }

    // The hook called before signing; it lives in the facade (none with a
    // stand-in facade).
    std::function<void(std::string &ConteudoXML, const std::string &docElement,
                       const std::string &infElement, const std::string &SignatureNode,
                       const std::string &SelectionNamespaces, const std::string &IdSignature)>
    OnAntesDeAssinar() const;
    void SetOnAntesDeAssinar(
        std::function<void(std::string &, const std::string &, const std::string &,
                           const std::string &, const std::string &, const std::string &)>
            hook);

    TOrvoDFeOnTransmit OnTransmit;
    TOrvoDFeOnTransmitError OnTransmitError;
    TOrvoGravarLog OnGerarLog;
    std::function<void()> OnStatusChange;

    // Message boxes and pickers of the user interface; not owned, may be null.
    // The facade's certificate selection goes through it too.
    DFeUserInterface *InterfaceUsuario() const { return interfaceUsuario_; }
    void SetInterfaceUsuario(DFeUserInterface *ui);

    // The clock of file-name prefixes, expiry checks and date folders.
    const Clock &Relogio() const { return *relogio_; }
    void SetRelogio(const Clock &relogio) { relogio_ = &relogio; }

    // The fiscal integrator through which web-service calls go, when linked.
    // Not owned: the link clears itself when the integrator is destroyed.
    TOrvoIntegrador *Integrador() const { return integrador_; }
    void SetIntegrador(TOrvoIntegrador *Value);
    bool UsaIntegrador() const { return integrador_ != nullptr; }

    void FazerLog(const std::string &Msg, bool &Tratado);
    // Logs "ERRO: " + the text and raises EOrvoDFeException with it unless
    // the log hook handled it.
    void GerarException(const std::string &Msg, const std::exception *E = nullptr);

    // Saves the XML as UTF-8 with its declaration, atomically; see the notes
    // in the source.
    bool Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML,
                const std::string &aPath = "", bool ConteudoEhUTF8 = true);

    // Address lookup of the web-service table.
    void LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                            TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                            double &Versao, std::string &URL, std::string &Servico,
                            std::string &SoapAction);
    void LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                            TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                            double &Versao, std::string &URL);
    void LerServicoChaveDeParams(const std::string &NomeSessao, const std::string &NomeServico,
                                 double &Versao, std::string &URL);
    void LerDeParams(const std::string &NomeSessao, const std::string &NomeServico, double &Versao,
                     std::string &Servico) {
        LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
    }

    virtual void CarregarParamsServicos(bool SomenteSeNaoCarregado = true);
    virtual std::string NomeSchemaDoServico(const std::string &NomeServico);
    virtual std::string VersaoTextoDoArquivoSchema(const std::string &NomeArquivo);
    virtual std::string VersaoNumeroParaTexto(double Versao);
    virtual double VersaoTextoParaNumero(const std::string &Texto);
    virtual void LocalizarArquivoSchema(const std::string &NomeSchema, double &Versao,
                                        std::string &ArqSchema);
    virtual std::string GetNomeModeloDFe();
    virtual std::string GetNameSpaceURI();
    // No mail component can be linked in this build: raises
    // "Componente OrvoMail não associado". StreamNFe, when given, is a
    // document to attach under NomeArq.
    virtual void
    EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                const std::vector<std::string> &sMensagem, const std::vector<std::string> &sCC = {},
                const std::vector<std::string> &Anexos = {}, const std::string *StreamNFe = nullptr,
                const std::string &NomeArq = "", const std::vector<std::string> &sReplyTo = {},
                const std::vector<std::string> &sBCC = {});
    virtual double LerVersaoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                     TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                     double VersaoBase);
    virtual std::string LerURLDeParams(const std::string &ModeloDFe, const std::string &UF,
                                       TpcnTipoAmbiente TipoAmbiente,
                                       const std::string &NomeServico, double VersaoBase);

    // The in-memory address table (loaded on the first lookup).
    const IniFile &IniParams() const { return FPIniParams; }
    bool IniParamsCarregado() const { return FPIniParamsCarregado; }

protected:
    using FabricaConfiguracoes = std::function<std::unique_ptr<TConfiguracoes>(TOrvoDFe &)>;
    // For derived components: their tree flavour, their namespace URI (handed
    // to the facade at construction) and, optionally, the facade to own.
    TOrvoDFe(const FabricaConfiguracoes &criarConfiguracoes, const std::string &nameSpaceURI,
             std::unique_ptr<FrameSecurityFacade> ssl);

    std::string FPSeparadorVersaoSchema = "_v";

private:
    std::unique_ptr<TConfiguracoes> FPConfiguracoes;
    std::unique_ptr<FrameSecurityFacade> FSSL;
    std::vector<std::string> FListaDeSchemas;
    std::string FPathSchemas;
    IniFile FPIniParams;
    std::string FPIniParamsArquivo;
    bool FPIniParamsCarregado = false;
    DFeUserInterface *interfaceUsuario_ = nullptr;
    const Clock *relogio_ = &DefaultClock();
    TOrvoIntegrador *integrador_ = nullptr;
    int integradorOuvinte_ = 0;
};

// The facade used when the component is given none: a TDFeSSL of its own.
std::unique_ptr<FrameSecurityFacade> CriarFachadaSegurancaPadrao();

} // namespace orvo
