#pragma once
// The configuration tree of an electronic-document component: general
// options, web services, certificate source, files and folders, technical
// responsible. The base component owns one tree; settings that the security
// facade also keeps are forwarded to it when they change here.

#include "model/codes/dfe_codes.h"
#include "model/validation/configuracao_fuso.h"
#include "platform/enum_names.h"
#include "platform/types/datetime.h"
#include "platform/types/ini_file.h"
#include "platform/types/string_list.h"
#include "platform/util/timezone.h"
#include "security/config/configuracoes_senha.h"
#include "security/security_types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

class TOrvoDFe;
class TConfiguracoes;
class FrameSecurityFacade;

inline constexpr const char *kFormatoAlertaPadrao =
    "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

// --- General ------------------------------------------------------------------

class TGeralConf {
public:
    explicit TGeralConf(TConfiguracoes &configuracoes);
    virtual ~TGeralConf() = default;
    TGeralConf(const TGeralConf &) = delete;
    TGeralConf &operator=(const TGeralConf &) = delete;

    virtual void Assign(const TGeralConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

    // Preset of the three back-ends.
    TSSLLib SSLLib() const { return ssllib_; }
    void SetSSLLib(TSSLLib value);
    // Each back-end goes to the facade first; a refusal leaves it unchanged.
    TSSLCryptLib SSLCryptLib() const { return cryptLib_; }
    void SetSSLCryptLib(TSSLCryptLib value);
    TSSLHttpLib SSLHttpLib() const { return httpLib_; }
    void SetSSLHttpLib(TSSLHttpLib value);
    TSSLXmlSignLib SSLXmlSignLib() const { return xmlSignLib_; }
    void SetSSLXmlSignLib(TSSLXmlSignLib value);

    // The stored template when it holds a placeholder, else the default one.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string &value) { formatoAlerta_ = value; }

    // The numeric tpEmis code of FormaEmissao.
    int FormaEmissaoCodigo() const;

    TpcnTipoEmissao FormaEmissao = TpcnTipoEmissao::teNormal;
    bool Salvar = true;
    bool ExibirErroSchema = true;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

protected:
    TConfiguracoes &fpConfiguracoes;

private:
    void recalcularSSLLib();

    TSSLLib ssllib_ = TSSLLib::libNone;
    TSSLCryptLib cryptLib_ = TSSLCryptLib::cryNone;
    TSSLHttpLib httpLib_ = TSSLHttpLib::httpNone;
    TSSLXmlSignLib xmlSignLib_ = TSSLXmlSignLib::xsNone;
    std::string formatoAlerta_ = kFormatoAlertaPadrao;
    bool calcSSLLib_ = true;
};

// --- Web services -------------------------------------------------------------

// Also what the document utilities read to find the configured time zone.
class TWebServicesConf : public WebServicesConfFuso {
public:
    explicit TWebServicesConf(TConfiguracoes &configuracoes);
    ~TWebServicesConf() override = default;
    TWebServicesConf(const TWebServicesConf &) = delete;
    TWebServicesConf &operator=(const TWebServicesConf &) = delete;

    // The address-table override file named by Arquivos.IniServicos (empty
    // when it is not set or does not exist).
    virtual std::string LerParamsDoArquivo();
    // The embedded table named ResourceName.
    virtual std::string LerParamsDoRecurso();
    virtual void Assign(const TWebServicesConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);
    // Fills Params from the override file, or else from the embedded table.
    virtual void LerParams();

    // Only one of the 27 abbreviations, exact case; anything else is ignored.
    std::string UF() const override { return uf_; }
    void SetUF(const std::string &value);
    int UFCodigo() const { return ufCodigo_; }

    int AmbienteCodigo() const;

    const std::string &ProxyHost() const { return proxyHost_; }
    void SetProxyHost(const std::string &value);
    const std::string &ProxyPort() const { return proxyPort_; }
    void SetProxyPort(const std::string &value);
    const std::string &ProxyUser() const { return proxyUser_; }
    void SetProxyUser(const std::string &value);
    const std::string &ProxyPass() const { return proxyPass_; }
    void SetProxyPass(const std::string &value);

    // Values not above 0 are stored as 5.
    int Tentativas() const { return tentativas_; }
    void SetTentativas(int value) { tentativas_ = value <= 0 ? 5 : value; }
    // Values below 1000 are stored as 1000.
    unsigned IntervaloTentativas() const { return intervaloTentativas_; }
    void SetIntervaloTentativas(unsigned value) {
        intervaloTentativas_ = value < 1000 ? 1000 : value;
    }

    int TimeOut() const { return timeOut_; }
    void SetTimeOut(int value);
    bool TimeOutPorThread() const { return timeOutPorThread_; }
    void SetTimeOutPorThread(bool value);
    TSSLType SSLType() const { return sslType_; }
    void SetSSLType(TSSLType value);
    // Extra CA file (PEM) trusted for the authority's server, beside the system store.
    const std::string &ArquivoCA() const { return arquivoCA_; }
    void SetArquivoCA(const std::string &value);

    TTimeZoneConf &TimeZoneConf() { return timeZoneConf_; }
    const TTimeZoneConf &TimeZoneConf() const override { return timeZoneConf_; }

    bool Visualizar = false;
    TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao;
    unsigned AguardarConsultaRet = 0;
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    StringList Params;
    std::string QuebradeLinha = "|";
    std::string ResourceName = "OrvoServicos";

protected:
    TConfiguracoes &fpConfiguracoes;

private:
    std::string uf_ = "SP";
    int ufCodigo_ = 35;
    std::string proxyHost_, proxyPort_, proxyUser_, proxyPass_;
    int tentativas_ = 5;
    unsigned intervaloTentativas_ = 1000;
    int timeOut_ = 5000;
    bool timeOutPorThread_ = false;
    TSSLType sslType_ = TSSLType::LT_TLSv1_2;
    std::string arquivoCA_;
    TTimeZoneConf timeZoneConf_;
};

// --- Certificates -------------------------------------------------------------

class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes &configuracoes);
    virtual ~TCertificadosConf() = default;
    TCertificadosConf(const TCertificadosConf &) = delete;
    TCertificadosConf &operator=(const TCertificadosConf &) = delete;

    virtual void Assign(const TCertificadosConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

    const std::string &URLPFX() const { return urlPFX_; }
    void SetURLPFX(const std::string &value);
    const std::string &ArquivoPFX() const { return arquivoPFX_; }
    void SetArquivoPFX(const std::string &value);
    // PKCS#12 bytes.
    const std::string &DadosPFX() const { return dadosPFX_; }
    void SetDadosPFX(const std::string &bytes);
    // Stored without blanks, upper-cased and trimmed.
    const std::string &NumeroSerie() const { return numeroSerie_; }
    void SetNumeroSerie(const std::string &value);
    // The plain password (held scrambled).
    std::string Senha() const { return senha_.Texto(); }
    void SetSenha(const std::string &value);

    bool VerificarValidade = true;

protected:
    TConfiguracoes &fpConfiguracoes;

private:
    std::string urlPFX_, arquivoPFX_, dadosPFX_, numeroSerie_;
    SenhaProtegida senha_;
};

// --- Files and folders --------------------------------------------------------

ORVO_ENUM(TTagOrdenacaoPath, opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE)

class TOrdenacaoPathItem {
public:
    TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
    void Assign(const TOrdenacaoPathItem &origem) { Item = origem.Item; }
    // "(nenhum)", "CNPJ", "Modelo", "Data", "Literal", "IE".
    std::string GetDisplayName() const;
};

class TOrdenacaoPath {
public:
    TOrdenacaoPathItem &Add();
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    // Index outside 0..Count-1 raises EArgumentOutOfRange.
    TOrdenacaoPathItem &GetItem(int index);
    const TOrdenacaoPathItem &GetItem(int index) const;
    void SetItem(int index, const TOrdenacaoPathItem &value);

private:
    std::vector<TOrdenacaoPathItem> items_;
};

class TDownloadConf {
public:
    std::string PathDownload;
    bool SepararPorNome = false;
    void Assign(const TDownloadConf &origem) { *this = origem; }
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes &configuracoes);
    virtual ~TArquivosConf() = default;
    TArquivosConf(const TArquivosConf &) = delete;
    TArquivosConf &operator=(const TArquivosConf &) = delete;

    virtual void Assign(const TArquivosConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);
    // The storage folder for the given values, created when missing.
    virtual std::string GetPath(const std::string &APath, const std::string &ALiteral,
                                const std::string &CNPJ = "", const std::string &IE = "",
                                TDateTime Data = 0, const std::string &ModeloDescr = "");

    std::string GetPathDownload(const std::string &xNome = "", const std::string &CNPJ = "",
                                const std::string &IE = "", TDateTime Data = 0);
    std::string GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string &xNome = "",
                                      const std::string &CNPJ = "", const std::string &IE = "",
                                      TDateTime Data = 0);

    // Folder texts with a trailing "/" (the program's Docs and Schemas folders
    // by default when the tree has an owner).
    std::string PathSalvar() const;
    void SetPathSalvar(const std::string &value) { pathSalvar_ = value; }
    std::string PathSchemas() const;
    void SetPathSchemas(const std::string &value) { pathSchemas_ = value; }
    // The address-table override file (program folder + ResourceName + ".ini"
    // by default).
    std::string IniServicos() const;
    void SetIniServicos(const std::string &value) { iniServicos_ = value; }

    // SepararPorDia also sets SepararPorMes; clearing SepararPorMes clears
    // SepararPorDia.
    bool SepararPorMes() const { return separarPorMes_; }
    void SetSepararPorMes(bool value);
    bool SepararPorDia() const { return separarPorDia_; }
    void SetSepararPorDia(bool value);

    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    TOrdenacaoPath OrdenacaoPath;
    TDownloadConf DownloadDFe;

protected:
    // Appends the event-name level when AdicionarLiteral is set; creates it.
    std::string comNivelEvento(std::string path, TpcnTpEvento tipoEvento) const;

    TConfiguracoes &fpConfiguracoes;

private:
    mutable std::string pathSalvar_, pathSchemas_, iniServicos_;
    bool separarPorMes_ = false;
    bool separarPorDia_ = false;
};

// --- Technical responsible ----------------------------------------------------

class TRespTecConf {
public:
    explicit TRespTecConf(TConfiguracoes &configuracoes);
    virtual ~TRespTecConf() = default;
    TRespTecConf(const TRespTecConf &) = delete;
    TRespTecConf &operator=(const TRespTecConf &) = delete;

    virtual void Assign(const TRespTecConf &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

    int IdCSRT = 0;
    std::string CSRT;

protected:
    TConfiguracoes &fpConfiguracoes;
};

// --- The tree -----------------------------------------------------------------

class TConfiguracoes {
public:
    // `owner` may be null: then nothing is forwarded and the folder defaults
    // are not applied.
    explicit TConfiguracoes(TOrvoDFe *owner = nullptr);
    // The same, then SessaoIni := sessaoIni.
    static std::unique_ptr<TConfiguracoes> CreateNomearSessao(TOrvoDFe *owner,
                                                              const std::string &sessaoIni);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes &) = delete;
    TConfiguracoes &operator=(const TConfiguracoes &) = delete;

    TGeralConf &Geral() { return *FPGeral; }
    const TGeralConf &Geral() const { return *FPGeral; }
    TWebServicesConf &WebServices() { return *FPWebServices; }
    const TWebServicesConf &WebServices() const { return *FPWebServices; }
    TCertificadosConf &Certificados() { return *FPCertificados; }
    const TCertificadosConf &Certificados() const { return *FPCertificados; }
    TArquivosConf &Arquivos() { return *FPArquivos; }
    const TArquivosConf &Arquivos() const { return *FPArquivos; }
    TRespTecConf &RespTec() { return *FPRespTec; }
    const TRespTecConf &RespTec() const { return *FPRespTec; }

    const std::string &SessaoIni() const { return FPSessaoIni; }
    // The key that protects the passwords written by GravarIni.
    const std::string &ChaveCryptINI() const { return FChaveCryptINI; }
    void SetChaveCryptINI(const std::string &value) { FChaveCryptINI = value; }

    // Copies the base properties of every sub-configuration.
    virtual void Assign(const TConfiguracoes &origem);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);
    // Replaces WebServices.Params with the file's lines; raises
    // EOrvoDFeException when the file does not exist.
    void LerParams(const std::string &NomeArqParams);

    TOrvoDFe *Owner() const { return owner_; }
    // The owner's facade, or null (no owner, or the facade is not there yet).
    FrameSecurityFacade *Facade() const;

protected:
    struct Fabricas {
        std::function<std::unique_ptr<TGeralConf>(TConfiguracoes &)> geral;
        std::function<std::unique_ptr<TArquivosConf>(TConfiguracoes &)> arquivos;
    };
    TConfiguracoes(TOrvoDFe *owner, const Fabricas &fabricas);

    std::string FPSessaoIni;

private:
    TOrvoDFe *owner_;
    std::unique_ptr<TGeralConf> FPGeral;
    std::unique_ptr<TWebServicesConf> FPWebServices;
    std::unique_ptr<TCertificadosConf> FPCertificados;
    std::unique_ptr<TArquivosConf> FPArquivos;
    std::unique_ptr<TRespTecConf> FPRespTec;
    std::string FChaveCryptINI;
};

// The text with a trailing "/" when it is not empty and lacks one.
std::string ComBarraFinal(std::string path);

} // namespace orvo
