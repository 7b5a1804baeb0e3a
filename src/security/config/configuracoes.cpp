/*
 * Implements the DFe configuration tree. TConfiguracoes owns one object for each group: general,
 * web services, certificates, files and technical responsible. It creates them in that order and
 * forwards Assign, GravarIni and LerIni to each in the same order. Setters for values that the
 * security facade also holds pass them to the facade first, when the owner has created it, and
 * keep them only after it accepts. Keys in the "DFe" and "Proxy" sections are shared, while the
 * rest go under SessaoIni and are skipped when that name is empty. TArquivosConf turns its
 * ordering list into save folders and creates them.
 */
#include "security/config/configuracoes.h"

#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "security/frame/frame_security_facade.h"
#include "security/frame/orvo_dfe.h"
#include "security/frame/webservice_table.h"

#include <filesystem>

namespace orvo {

namespace {

constexpr const char *kSecaoDFe = "DFe";
constexpr const char *kSecaoProxy = "Proxy";

template <typename E> int ordinal(E v) {
    return static_cast<int>(v);
}

// A stored number outside the enum's name list keeps the current value. For example, 7 for an enum
// with three names returns `atual` unchanged.
template <typename E>
E lerEnum(const IniFile &ini, std::string_view secao, std::string_view chave, E atual) {
    const int n = ini.ReadInteger(secao, chave, ordinal(atual));
    if (n < 0 || static_cast<std::size_t>(n) >= enumNames(E{}).size())
        return atual;
    return static_cast<E>(n);
}

std::string pastaDoPrograma() {
    return ComBarraFinal(programFolder().string());
}

} // namespace

// An empty path stays empty, so callers get no root folder out of it. Only '/' counts as a
// trailing separator.
std::string ComBarraFinal(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// --- TGeralConf -----------------------------------------------------------------

TGeralConf::TGeralConf(TConfiguracoes &configuracoes) : fpConfiguracoes(configuracoes) {}

// The previous three back-ends are saved so that a refusal can put them back. Recalculation is
// switched off while the three setters run, so the in-between mixes never change ssllib_.
// libCustom changes no back-end and just records itself as the preset.
void TGeralConf::SetSSLLib(TSSLLib value) {
    const TSSLCryptLib cryptAntes = cryptLib_;
    const TSSLHttpLib httpAntes = httpLib_;
    const TSSLXmlSignLib xmlAntes = xmlSignLib_;
    calcSSLLib_ = false;
    try {
        switch (value) {
        case TSSLLib::libNone:
            SetSSLCryptLib(TSSLCryptLib::cryNone);
            SetSSLHttpLib(TSSLHttpLib::httpNone);
            SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
            break;
        case TSSLLib::libOpenSSL:
            SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
            SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
            SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
            break;
        case TSSLLib::libCapicom:
            SetSSLCryptLib(TSSLCryptLib::cryCapicom);
            SetSSLHttpLib(TSSLHttpLib::httpWinINet);
            SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
            break;
        case TSSLLib::libCapicomVardoSoap:
            SetSSLCryptLib(TSSLCryptLib::cryCapicom);
            SetSSLHttpLib(TSSLHttpLib::httpIndy);
            SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
            break;
        case TSSLLib::libWinCrypt:
            SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
            SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
            SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
            break;
        case TSSLLib::libCustom:
            break;
        }
    } catch (...) {
        // A refused back-end leaves the whole preset as it was, in the tree
        // and in the facade.
        try {
            SetSSLCryptLib(cryptAntes);
            SetSSLHttpLib(httpAntes);
            SetSSLXmlSignLib(xmlAntes);
        } catch (...) {
        }
        // Recalculation is switched back on before rethrowing; ssllib_ keeps its earlier value
        // because it was never recalculated.
        calcSSLLib_ = true;
        throw;
    }
    calcSSLLib_ = true;
    // The preset is stored as given, so after SetSSLLib(libCustom) the value stays libCustom even
    // when the current trio matches a row.
    ssllib_ = value;
}

// The facade is called before the field is stored, so a back-end the facade refuses by raising
// leaves cryptLib_ unchanged. The same holds for the two setters below.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib value) {
    if (auto *f = fpConfiguracoes.Facade())
        f->SetSSLCryptLib(value);
    cryptLib_ = value;
    recalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib value) {
    if (auto *f = fpConfiguracoes.Facade())
        f->SetSSLHttpLib(value);
    httpLib_ = value;
    recalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib value) {
    if (auto *f = fpConfiguracoes.Facade())
        f->SetSSLXmlSignLib(value);
    xmlSignLib_ = value;
    recalcularSSLLib();
}

// Maps the current trio back to a preset. A trio that matches no row is libCustom. For example,
// cryOpenSSL with httpWinHttp and xsLibXml2 matches no row and gives libCustom.
void TGeralConf::recalcularSSLLib() {
    if (!calcSSLLib_)
        return;
    struct Linha {
        TSSLLib lib;
        TSSLCryptLib crypt;
        TSSLHttpLib http;
        TSSLXmlSignLib xml;
    };
    static constexpr Linha kLinhas[] = {
        {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL,
         TSSLXmlSignLib::xsLibXml2},
        {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
        {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet,
         TSSLXmlSignLib::xsMsXmlCapicom},
        {TSSLLib::libCapicomVardoSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
         TSSLXmlSignLib::xsMsXmlCapicom},
        {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp,
         TSSLXmlSignLib::xsLibXml2},
    };
    for (const auto &l : kLinhas)
        if (l.crypt == cryptLib_ && l.http == httpLib_ && l.xml == xmlSignLib_) {
            ssllib_ = l.lib;
            return;
        }
    ssllib_ = TSSLLib::libCustom;
}

// A custom format counts only if it holds at least one of the tags. For example, "Erro: %MSG%" is
// kept, while "Erro" or an empty string gives kFormatoAlertaPadrao.
std::string TGeralConf::FormatoAlerta() const {
    if (!formatoAlerta_.empty())
        for (const char *marca : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
            if (formatoAlerta_.find(marca) != std::string::npos)
                return formatoAlerta_;
    return kFormatoAlertaPadrao;
}

// The emission type's code text is parsed as an integer, with 0 when it isn't numeric.
int TGeralConf::FormaEmissaoCodigo() const {
    return parseIntDef(TipoEmissaoParaCodigo(FormaEmissao), 0);
}

void TGeralConf::Assign(const TGeralConf &origem) {
    // The preset is set first and the three back-ends after it. This way a libCustom source, whose
    // preset changes nothing, still copies its own trio, and the last setter recalculates ssllib_.
    SetSSLLib(origem.SSLLib());
    SetSSLCryptLib(origem.SSLCryptLib());
    SetSSLHttpLib(origem.SSLHttpLib());
    SetSSLXmlSignLib(origem.SSLXmlSignLib());
    FormaEmissao = origem.FormaEmissao;
    Salvar = origem.Salvar;
    ExibirErroSchema = origem.ExibirErroSchema;
    // The effective format is copied, so a source whose own text has no tag gives the default
    // here.
    formatoAlerta_ = origem.FormatoAlerta();
    RetirarAcentos = origem.RetirarAcentos;
    RetirarEspacos = origem.RetirarEspacos;
    IdentarXML = origem.IdentarXML;
    ValidarDigest = origem.ValidarDigest;
}

void TGeralConf::GravarIni(IniFile &ini) const {
    // Only the three back-ends are stored, in the shared section. The preset is not written; it is
    // worked out again from them when read.
    ini.WriteInteger(kSecaoDFe, "SSLCryptLib", ordinal(cryptLib_));
    ini.WriteInteger(kSecaoDFe, "SSLHttpLib", ordinal(httpLib_));
    ini.WriteInteger(kSecaoDFe, "SSLXmlSignLib", ordinal(xmlSignLib_));
    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    ini.WriteInteger(s, "FormaEmissao", ordinal(FormaEmissao));
    ini.WriteBool(s, "SalvarGer", Salvar);
    ini.WriteBool(s, "ExibirErroSchema", ExibirErroSchema);
    ini.WriteString(s, "FormatoAlerta", FormatoAlerta());
    ini.WriteBool(s, "RetirarAcentos", RetirarAcentos);
    ini.WriteBool(s, "RetirarEspacos", RetirarEspacos);
    ini.WriteBool(s, "IdentarXML", IdentarXML);
    ini.WriteBool(s, "ValidarDigest", ValidarDigest);
}

void TGeralConf::LerIni(const IniFile &ini) {
    // Each value goes through its setter and so through the facade; a recalculation of the preset
    // follows each one.
    SetSSLCryptLib(lerEnum(ini, kSecaoDFe, "SSLCryptLib", cryptLib_));
    SetSSLHttpLib(lerEnum(ini, kSecaoDFe, "SSLHttpLib", httpLib_));
    SetSSLXmlSignLib(lerEnum(ini, kSecaoDFe, "SSLXmlSignLib", xmlSignLib_));
    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    FormaEmissao = lerEnum(ini, s, "FormaEmissao", FormaEmissao);
    Salvar = ini.ReadBool(s, "SalvarGer", Salvar);
    ExibirErroSchema = ini.ReadBool(s, "ExibirErroSchema", ExibirErroSchema);
    // The stored text is taken as it is; FormatoAlerta() falls back to the default when that text
    // holds no tag.
    formatoAlerta_ = ini.ReadString(s, "FormatoAlerta", FormatoAlerta());
    RetirarAcentos = ini.ReadBool(s, "RetirarAcentos", RetirarAcentos);
    RetirarEspacos = ini.ReadBool(s, "RetirarEspacos", RetirarEspacos);
    IdentarXML = ini.ReadBool(s, "IdentarXML", IdentarXML);
    ValidarDigest = ini.ReadBool(s, "ValidarDigest", ValidarDigest);
}

// --- TWebServicesConf -----------------------------------------------------------

TWebServicesConf::TWebServicesConf(TConfiguracoes &configuracoes)
    : fpConfiguracoes(configuracoes) {}

void TWebServicesConf::SetUF(const std::string &value) {
    // A state code that maps to IBGE code 0 is ignored, keeping both the previous UF and its code.
    if (const int codigo = SiglaUFParaCodigoIBGE(value); codigo != 0) {
        uf_ = value;
        ufCodigo_ = codigo;
    }
}

int TWebServicesConf::AmbienteCodigo() const {
    return parseIntDef(TipoAmbienteParaCodigo(Ambiente), 0);
}

namespace {

// Stores a changed value after handing it to the facade, which may refuse it.
template <typename T, typename P>
void encaminhar(const TConfiguracoes &c, T &campo, const T &valor,
                void (FrameSecurityFacade::*setter)(P)) {
    // An unchanged value never reaches the facade. If the facade raises, the field keeps its old
    // value.
    if (valor == campo)
        return;
    if (auto *f = c.Facade())
        (f->*setter)(valor);
    campo = valor;
}

} // namespace

void TWebServicesConf::SetProxyHost(const std::string &value) {
    encaminhar(fpConfiguracoes, proxyHost_, value, &FrameSecurityFacade::SetProxyHost);
}
void TWebServicesConf::SetProxyPort(const std::string &value) {
    encaminhar(fpConfiguracoes, proxyPort_, value, &FrameSecurityFacade::SetProxyPort);
}
void TWebServicesConf::SetProxyUser(const std::string &value) {
    encaminhar(fpConfiguracoes, proxyUser_, value, &FrameSecurityFacade::SetProxyUser);
}
void TWebServicesConf::SetProxyPass(const std::string &value) {
    encaminhar(fpConfiguracoes, proxyPass_, value, &FrameSecurityFacade::SetProxyPass);
}
void TWebServicesConf::SetTimeOut(int value) {
    encaminhar(fpConfiguracoes, timeOut_, value, &FrameSecurityFacade::SetTimeOut);
}
void TWebServicesConf::SetTimeOutPorThread(bool value) {
    encaminhar(fpConfiguracoes, timeOutPorThread_, value,
               &FrameSecurityFacade::SetTimeOutPorThread);
}
void TWebServicesConf::SetSSLType(TSSLType value) {
    encaminhar(fpConfiguracoes, sslType_, value, &FrameSecurityFacade::SetSSLType);
}
void TWebServicesConf::SetArquivoCA(const std::string &value) {
    encaminhar(fpConfiguracoes, arquivoCA_, value, &FrameSecurityFacade::SetArquivoCA);
}

// Empty when the name is blank or isn't a regular file. Filesystem errors are caught in `ec`
// instead of raising. The text is turned into UTF-8 from UTF-8 or Windows-1252.
std::string TWebServicesConf::LerParamsDoArquivo() {
    const std::string nome = trim(fpConfiguracoes.Arquivos().IniServicos());
    std::error_code ec;
    if (nome.empty() || !std::filesystem::is_regular_file(nome, ec))
        return {};
    return toUtf8FromUtf8OrWin1252(readFile(nome));
}

std::string TWebServicesConf::LerParamsDoRecurso() {
    return std::string(RecursoServicos(ResourceName));
}

// The file wins; an absent or empty file falls back to the resource named by ResourceName.
void TWebServicesConf::LerParams() {
    std::string texto = LerParamsDoArquivo();
    if (texto.empty())
        texto = LerParamsDoRecurso();
    Params.SetText(texto);
}

// Values held by the facade are copied through their setters, so only changed ones are forwarded;
// plain fields are copied directly.
void TWebServicesConf::Assign(const TWebServicesConf &origem) {
    Visualizar = origem.Visualizar;
    SetUF(origem.UF());
    Ambiente = origem.Ambiente;
    SetProxyHost(origem.ProxyHost());
    SetProxyPort(origem.ProxyPort());
    SetProxyUser(origem.ProxyUser());
    SetProxyPass(origem.ProxyPass());
    AguardarConsultaRet = origem.AguardarConsultaRet;
    SetTentativas(origem.Tentativas());
    SetIntervaloTentativas(origem.IntervaloTentativas());
    AjustaAguardaConsultaRet = origem.AjustaAguardaConsultaRet;
    Salvar = origem.Salvar;
    Params = origem.Params;
    SetTimeOut(origem.TimeOut());
    SetTimeOutPorThread(origem.TimeOutPorThread());
    QuebradeLinha = origem.QuebradeLinha;
    timeZoneConf_ = origem.TimeZoneConf();
    SetSSLType(origem.SSLType());
    SetArquivoCA(origem.ArquivoCA());
    ResourceName = origem.ResourceName;
}

void TWebServicesConf::GravarIni(IniFile &ini) const {
    ini.WriteString(kSecaoDFe, "UF", uf_);
    ini.WriteInteger(kSecaoDFe, "TimeZone.Modo", ordinal(timeZoneConf_.ModoDeteccao()));
    ini.WriteString(kSecaoDFe, "TimeZone.Str", timeZoneConf_.TimeZoneStr());

    ini.WriteString(kSecaoProxy, "Servidor", proxyHost_);
    ini.WriteString(kSecaoProxy, "Porta", proxyPort_);
    ini.WriteString(kSecaoProxy, "Usuario", proxyUser_);
    // The proxy password is written only encrypted under the configured key.
    const std::string chave = trim(fpConfiguracoes.ChaveCryptINI());
    if (!proxyPass_.empty() && !chave.empty())
        ini.WriteString(kSecaoProxy, "Senha", CifrarSenhaIni(proxyPass_, chave));
    else
        ini.DeleteKey(kSecaoProxy, "Senha");

    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    ini.WriteInteger(s, "Ambiente", ordinal(Ambiente));
    ini.WriteBool(s, "SalvarWS", Salvar);
    ini.WriteInteger(s, "Timeout", timeOut_);
    ini.WriteBool(s, "TimeoutPorThread", timeOutPorThread_);
    ini.WriteBool(s, "Visualizar", Visualizar);
    ini.WriteBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    ini.WriteInt64(s, "AguardarConsultaRet", AguardarConsultaRet);
    ini.WriteInt64(s, "IntervaloTentativas", intervaloTentativas_);
    ini.WriteInteger(s, "Tentativas", tentativas_);
    ini.WriteInteger(s, "SSLType", ordinal(sslType_));
    ini.WriteString(s, "ArquivoCA", arquivoCA_);
    ini.WriteString(s, "QuebradeLinha", QuebradeLinha);
}

void TWebServicesConf::LerIni(const IniFile &ini) {
    // The UF goes through SetUF, so an unknown code in the file is ignored.
    SetUF(ini.ReadString(kSecaoDFe, "UF", uf_));
    timeZoneConf_.SetModoDeteccao(
        lerEnum(ini, kSecaoDFe, "TimeZone.Modo", timeZoneConf_.ModoDeteccao()));
    timeZoneConf_.SetTimeZoneStr(
        ini.ReadString(kSecaoDFe, "TimeZone.Str", timeZoneConf_.TimeZoneStr()));

    SetProxyHost(ini.ReadString(kSecaoProxy, "Servidor", proxyHost_));
    SetProxyPort(ini.ReadString(kSecaoProxy, "Porta", proxyPort_));
    SetProxyUser(ini.ReadString(kSecaoProxy, "Usuario", proxyUser_));
    const std::string chave = trim(fpConfiguracoes.ChaveCryptINI());
    // When DecifrarSenhaIni yields nothing, the current proxy password is kept.
    if (const auto senha = DecifrarSenhaIni(ini.ReadString(kSecaoProxy, "Senha", ""), chave))
        SetProxyPass(*senha);

    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    Ambiente = lerEnum(ini, s, "Ambiente", Ambiente);
    Salvar = ini.ReadBool(s, "SalvarWS", Salvar);
    SetTimeOut(ini.ReadInteger(s, "Timeout", timeOut_));
    SetTimeOutPorThread(ini.ReadBool(s, "TimeoutPorThread", timeOutPorThread_));
    Visualizar = ini.ReadBool(s, "Visualizar", Visualizar);
    AjustaAguardaConsultaRet =
        ini.ReadBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    AguardarConsultaRet =
        static_cast<unsigned>(ini.ReadInt64(s, "AguardarConsultaRet", AguardarConsultaRet));
    SetIntervaloTentativas(
        static_cast<unsigned>(ini.ReadInt64(s, "IntervaloTentativas", intervaloTentativas_)));
    SetTentativas(ini.ReadInteger(s, "Tentativas", tentativas_));
    SetSSLType(lerEnum(ini, s, "SSLType", sslType_));
    SetArquivoCA(ini.ReadString(s, "ArquivoCA", arquivoCA_));
    QuebradeLinha = ini.ReadString(s, "QuebradeLinha", QuebradeLinha);
}

// --- TCertificadosConf ----------------------------------------------------------

TCertificadosConf::TCertificadosConf(TConfiguracoes &configuracoes)
    : fpConfiguracoes(configuracoes) {}

void TCertificadosConf::SetURLPFX(const std::string &value) {
    encaminhar(fpConfiguracoes, urlPFX_, value, &FrameSecurityFacade::SetURLPFX);
}
void TCertificadosConf::SetArquivoPFX(const std::string &value) {
    encaminhar(fpConfiguracoes, arquivoPFX_, value, &FrameSecurityFacade::SetArquivoPFX);
}
void TCertificadosConf::SetDadosPFX(const std::string &bytes) {
    encaminhar(fpConfiguracoes, dadosPFX_, bytes, &FrameSecurityFacade::SetDadosPFX);
}

// The value is normalised before it is stored: spaces are removed, it is upper-cased and trimmed.
// For example, "ab 12 cd" becomes "AB12CD". The early return compares the raw input with the
// stored normalised value.
void TCertificadosConf::SetNumeroSerie(const std::string &value) {
    if (value == numeroSerie_)
        return;
    const std::string normal = trim(upperAscii(replaceAll(value, " ", "")));
    if (auto *f = fpConfiguracoes.Facade())
        f->SetNumeroSerie(normal);
    numeroSerie_ = normal;
}

// The password holder is compared through Igual and is replaced only when the value differs, and
// only after the facade accepts it.
void TCertificadosConf::SetSenha(const std::string &value) {
    if (senha_.Igual(value))
        return;
    if (auto *f = fpConfiguracoes.Facade())
        f->SetSenha(value);
    senha_.Definir(value);
}

void TCertificadosConf::Assign(const TCertificadosConf &origem) {
    // Each source may clear competing ones in the facade: this order keeps
    // the copy's own choice.
    SetDadosPFX(origem.DadosPFX());
    SetSenha(origem.Senha());
    SetNumeroSerie(origem.NumeroSerie());
    SetArquivoPFX(origem.ArquivoPFX());
    SetURLPFX(origem.URLPFX());
    VerificarValidade = origem.VerificarValidade;
}

void TCertificadosConf::GravarIni(IniFile &ini) const {
    ini.WriteString(kSecaoDFe, "URLPFX", urlPFX_);
    ini.WriteString(kSecaoDFe, "ArquivoPFX", arquivoPFX_);
    // The raw PFX bytes are stored as base64 text.
    ini.WriteString(kSecaoDFe, "DadosPFX", base64Encode(dadosPFX_));
    // The password is written only encrypted under the configured key.
    const std::string chave = trim(fpConfiguracoes.ChaveCryptINI());
    if (!senha_.Vazia() && !chave.empty())
        ini.WriteString(kSecaoDFe, "Senha", CifrarSenhaIni(senha_.Texto(), chave));
    else
        ini.DeleteKey(kSecaoDFe, "Senha");
    ini.WriteString(kSecaoDFe, "NumeroSerie", numeroSerie_);
    ini.WriteBool(kSecaoDFe, "VerificarValidade", VerificarValidade);
}

void TCertificadosConf::LerIni(const IniFile &ini) {
    SetURLPFX(ini.ReadString(kSecaoDFe, "URLPFX", urlPFX_));
    SetArquivoPFX(ini.ReadString(kSecaoDFe, "ArquivoPFX", arquivoPFX_));
    // An empty or missing DadosPFX keeps the data already loaded. Bad base64 raises
    // EOrvoDFeException instead of a conversion error.
    const std::string dados = ini.ReadString(kSecaoDFe, "DadosPFX", "");
    if (!dados.empty()) {
        try {
            SetDadosPFX(base64Decode(dados));
        } catch (const EConvertError &) {
            throw EOrvoDFeException("DadosPFX inválido no arquivo de configuração.");
        }
    }
    // Without a usable encrypted Senha, the current certificate password is kept.
    if (const auto senha = DecifrarSenhaIni(ini.ReadString(kSecaoDFe, "Senha", ""),
                                            trim(fpConfiguracoes.ChaveCryptINI())))
        SetSenha(*senha);
    SetNumeroSerie(ini.ReadString(kSecaoDFe, "NumeroSerie", numeroSerie_));
    VerificarValidade = ini.ReadBool(kSecaoDFe, "VerificarValidade", VerificarValidade);
}

// --- TOrdenacaoPath -------------------------------------------------------------

std::string TOrdenacaoPathItem::GetDisplayName() const {
    switch (Item) {
    case TTagOrdenacaoPath::opNenhum:
        return "(nenhum)";
    case TTagOrdenacaoPath::opCNPJ:
        return "CNPJ";
    case TTagOrdenacaoPath::opModelo:
        return "Modelo";
    case TTagOrdenacaoPath::opData:
        return "Data";
    case TTagOrdenacaoPath::opLiteral:
        return "Literal";
    case TTagOrdenacaoPath::opIE:
        return "IE";
    }
    return {};
}

TOrdenacaoPathItem &TOrdenacaoPath::Add() {
    return items_.emplace_back();
}

// Raises EArgumentOutOfRange for any index outside 0..Count()-1.
TOrdenacaoPathItem &TOrdenacaoPath::GetItem(int index) {
    if (index < 0 || index >= Count())
        throw EArgumentOutOfRange("Índice fora dos limites: " + std::to_string(index));
    return items_[static_cast<std::size_t>(index)];
}

const TOrdenacaoPathItem &TOrdenacaoPath::GetItem(int index) const {
    // Shares the bounds check of the non-const overload.
    return const_cast<TOrdenacaoPath *>(this)->GetItem(index);
}

void TOrdenacaoPath::SetItem(int index, const TOrdenacaoPathItem &value) {
    GetItem(index).Assign(value);
}

// --- TArquivosConf --------------------------------------------------------------

TArquivosConf::TArquivosConf(TConfiguracoes &configuracoes) : fpConfiguracoes(configuracoes) {}

// The "Docs" default under the program folder applies only when there is an owner. The result is
// trimmed, gets a trailing slash, and is cached back into the mutable field. Without an owner an
// empty path stays empty.
std::string TArquivosConf::PathSalvar() const {
    if (pathSalvar_.empty() && fpConfiguracoes.Owner())
        pathSalvar_ = pastaDoPrograma() + "Docs";
    pathSalvar_ = ComBarraFinal(trim(pathSalvar_));
    return pathSalvar_;
}

std::string TArquivosConf::PathSchemas() const {
    if (pathSchemas_.empty() && fpConfiguracoes.Owner())
        pathSchemas_ = pastaDoPrograma() + "Schemas";
    pathSchemas_ = ComBarraFinal(trim(pathSchemas_));
    return pathSchemas_;
}

// The default file name is ResourceName plus ".ini" in the program folder; unlike the two paths
// above it is not trimmed.
std::string TArquivosConf::IniServicos() const {
    if (iniServicos_.empty() && fpConfiguracoes.Owner())
        iniServicos_ = pastaDoPrograma() + fpConfiguracoes.WebServices().ResourceName + ".ini";
    return iniServicos_;
}

void TArquivosConf::SetSepararPorMes(bool value) {
    // Keeps the rule that day separation implies month separation; clearing month also clears day.
    separarPorMes_ = value;
    if (!value)
        separarPorDia_ = false;
}

void TArquivosConf::SetSepararPorDia(bool value) {
    separarPorDia_ = value;
    // Setting day also sets month.
    if (value)
        separarPorMes_ = true;
}

std::string TArquivosConf::GetPath(const std::string &APath, const std::string &ALiteral,
                                   const std::string &CNPJ, const std::string &IE, TDateTime Data,
                                   const std::string &ModeloDescr) {
    std::string path = APath.empty() ? PathSalvar() : APath;

    // The list is built from the flags only while it is empty. Because it stays in OrdenacaoPath,
    // later flag changes don't alter the levels until the list is cleared.
    if (OrdenacaoPath.Count() == 0) {
        if (SepararPorCNPJ)
            OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opCNPJ;
        if (SepararPorIE)
            OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opIE;
        if (SepararPorModelo)
            OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opModelo;
        if (SepararPorAno || separarPorMes_ || separarPorDia_)
            OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opData;
        if (AdicionarLiteral)
            OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opLiteral;
    }

    // Each level is appended after a slash. An empty text therefore only adds the slash.
    auto nivel = [&path](const std::string &texto) { path = ComBarraFinal(path) + texto; };

    for (int i = 0; i < OrdenacaoPath.Count(); ++i) {
        switch (OrdenacaoPath.GetItem(i).Item) {
        case TTagOrdenacaoPath::opCNPJ: {
            std::string doc = onlyDigits(CNPJ);
            // An empty CNPJ falls back to the certificate's CNPJ through the owner. With neither,
            // no level is added.
            if (doc.empty() && fpConfiguracoes.Owner())
                doc = onlyDigits(fpConfiguracoes.Owner()->SSL().CertCNPJ());
            if (!doc.empty())
                nivel(doc);
            break;
        }
        case TTagOrdenacaoPath::opIE: {
            const std::string ie = onlyDigits(IE);
            if (!ie.empty())
                nivel(ie);
            break;
        }
        case TTagOrdenacaoPath::opModelo: {
            std::string modelo = ModeloDescr;
            // The model level is appended even when it is still empty.
            if (modelo.empty() && fpConfiguracoes.Owner())
                modelo = fpConfiguracoes.Owner()->GetNomeModeloDFe();
            nivel(modelo);
            break;
        }
        case TTagOrdenacaoPath::opData: {
            TDateTime d = Data;
            // A zero date means now, read from the owner's clock or the default clock.
            if (d == 0)
                d = fpConfiguracoes.Owner() ? fpConfiguracoes.Owner()->Relogio().Now()
                                            : DefaultClock().Now();
            // Year, month and day give the levels yyyy/mm/dd. Month without year gives a single
            // yyyymm level, and day is used only with month.
            if (SepararPorAno)
                nivel(formatDateTime("yyyy", d));
            if (separarPorMes_) {
                nivel(formatDateTime(SepararPorAno ? "mm" : "yyyymm", d));
                if (separarPorDia_)
                    nivel(formatDateTime("dd", d));
            }
            break;
        }
        case TTagOrdenacaoPath::opLiteral:
            // The literal is skipped when the path already ends with it. For example, ".../Down"
            // with the literal "Down" is not extended again.
            if (!ALiteral.empty() &&
                !(path.size() >= ALiteral.size() &&
                  path.compare(path.size() - ALiteral.size(), ALiteral.size(), ALiteral) == 0))
                nivel(ALiteral);
            break;
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
    }

    // Every level is created on disk; a failure raises with the full path.
    if (!forceDirectories(path))
        throw EOrvoDFeException("Não foi possível criar a pasta: " + path);
    return path;
}

std::string TArquivosConf::comNivelEvento(std::string path, TpcnTpEvento tipoEvento) const {
    // The event-name folder is added only when AdicionarLiteral is set.
    if (AdicionarLiteral) {
        path = ComBarraFinal(path) + TipoEventoParaNome(tipoEvento);
        if (!forceDirectories(path))
            throw EOrvoDFeException("Não foi possível criar a pasta: " + path);
    }
    return path;
}

std::string TArquivosConf::GetPathDownload(const std::string &xNome, const std::string &CNPJ,
                                           const std::string &IE, TDateTime Data) {
    // The default download folder is written back into DownloadDFe, so later calls reuse it.
    if (DownloadDFe.PathDownload.empty())
        DownloadDFe.PathDownload = PathSalvar();
    std::string base = DownloadDFe.PathDownload;
    // The name level keeps only letters and digits of xNome.
    if (DownloadDFe.SepararPorNome && !xNome.empty())
        base = ComBarraFinal(base) + onlyLettersAndDigits(xNome);
    return GetPath(base, "Down", CNPJ, IE, Data, "");
}

std::string TArquivosConf::GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string &xNome,
                                                 const std::string &CNPJ, const std::string &IE,
                                                 TDateTime Data) {
    if (DownloadDFe.PathDownload.empty())
        DownloadDFe.PathDownload = PathSalvar();
    std::string base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.empty())
        base = ComBarraFinal(base) + onlyLettersAndDigits(xNome);
    return comNivelEvento(GetPath(base, "Evento", CNPJ, IE, Data, ""), tipoEvento);
}

void TArquivosConf::Assign(const TArquivosConf &origem) {
    // The effective paths are copied, so the source's defaults and normalisation become this
    // object's stored values.
    pathSalvar_ = origem.PathSalvar();
    pathSchemas_ = origem.PathSchemas();
    iniServicos_ = origem.IniServicos();
    Salvar = origem.Salvar;
    AdicionarLiteral = origem.AdicionarLiteral;
    SepararPorCNPJ = origem.SepararPorCNPJ;
    SepararPorIE = origem.SepararPorIE;
    SepararPorModelo = origem.SepararPorModelo;
    SepararPorAno = origem.SepararPorAno;
    separarPorMes_ = origem.separarPorMes_;
    separarPorDia_ = origem.separarPorDia_;
    OrdenacaoPath.Clear();
    for (int i = 0; i < origem.OrdenacaoPath.Count(); ++i)
        OrdenacaoPath.Add().Assign(origem.OrdenacaoPath.GetItem(i));
    DownloadDFe.Assign(origem.DownloadDFe);
}

void TArquivosConf::GravarIni(IniFile &ini) const {
    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    // The effective paths are written, so the defaults end up stored in the file.
    ini.WriteString(s, "PathSalvar", PathSalvar());
    ini.WriteString(s, "PathSchemas", PathSchemas());
    ini.WriteString(s, "IniServicos", IniServicos());
    ini.WriteBool(s, "SalvarArq", Salvar);
    ini.WriteBool(s, "AdicionarLiteral", AdicionarLiteral);
    ini.WriteBool(s, "SepararPorCNPJ", SepararPorCNPJ);
    ini.WriteBool(s, "SepararPorIE", SepararPorIE);
    ini.WriteBool(s, "SepararPorModelo", SepararPorModelo);
    ini.WriteBool(s, "SepararPorAno", SepararPorAno);
    ini.WriteBool(s, "SepararPorMes", separarPorMes_);
    ini.WriteBool(s, "SepararPorDia", separarPorDia_);
    ini.WriteString(s, "Download.PathDownload", DownloadDFe.PathDownload);
    ini.WriteBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const IniFile &ini) {
    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    // The effective current paths serve as fallbacks when the keys are missing.
    pathSalvar_ = ini.ReadString(s, "PathSalvar", PathSalvar());
    pathSchemas_ = ini.ReadString(s, "PathSchemas", PathSchemas());
    iniServicos_ = ini.ReadString(s, "IniServicos", IniServicos());
    Salvar = ini.ReadBool(s, "SalvarArq", Salvar);
    AdicionarLiteral = ini.ReadBool(s, "AdicionarLiteral", AdicionarLiteral);
    SepararPorCNPJ = ini.ReadBool(s, "SepararPorCNPJ", SepararPorCNPJ);
    SepararPorIE = ini.ReadBool(s, "SepararPorIE", SepararPorIE);
    SepararPorModelo = ini.ReadBool(s, "SepararPorModelo", SepararPorModelo);
    SepararPorAno = ini.ReadBool(s, "SepararPorAno", SepararPorAno);
    // Month is read before day through the setters. A stored day of true therefore forces month
    // on, even when month is stored as false.
    SetSepararPorMes(ini.ReadBool(s, "SepararPorMes", separarPorMes_));
    SetSepararPorDia(ini.ReadBool(s, "SepararPorDia", separarPorDia_));
    DownloadDFe.PathDownload = ini.ReadString(s, "Download.PathDownload", DownloadDFe.PathDownload);
    DownloadDFe.SepararPorNome =
        ini.ReadBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

// --- TRespTecConf ---------------------------------------------------------------

TRespTecConf::TRespTecConf(TConfiguracoes &configuracoes) : fpConfiguracoes(configuracoes) {}

void TRespTecConf::Assign(const TRespTecConf &origem) {
    IdCSRT = origem.IdCSRT;
    CSRT = origem.CSRT;
}

void TRespTecConf::GravarIni(IniFile &ini) const {
    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    ini.WriteInteger(s, "IdCSRT", IdCSRT);
    ini.WriteString(s, "CSRT", CSRT);
}

void TRespTecConf::LerIni(const IniFile &ini) {
    const std::string &s = fpConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    IdCSRT = ini.ReadInteger(s, "IdCSRT", IdCSRT);
    CSRT = ini.ReadString(s, "CSRT", CSRT);
}

// --- TConfiguracoes -------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TOrvoDFe *owner)
    : TConfiguracoes(
          owner, Fabricas{[](TConfiguracoes &c) { return std::make_unique<TGeralConf>(c); },
                          [](TConfiguracoes &c) { return std::make_unique<TArquivosConf>(c); }}) {}

// The factories choose the general and files objects, so derived kinds can be used; the other
// three are always the base ones. All five get a reference to this tree.
TConfiguracoes::TConfiguracoes(TOrvoDFe *owner, const Fabricas &fabricas) : owner_(owner) {
    FPGeral = fabricas.geral(*this);
    FPWebServices = std::make_unique<TWebServicesConf>(*this);
    FPCertificados = std::make_unique<TCertificadosConf>(*this);
    FPArquivos = fabricas.arquivos(*this);
    FPRespTec = std::make_unique<TRespTecConf>(*this);
}

TConfiguracoes::~TConfiguracoes() = default;

std::unique_ptr<TConfiguracoes> TConfiguracoes::CreateNomearSessao(TOrvoDFe *owner,
                                                                   const std::string &sessaoIni) {
    auto c = std::make_unique<TConfiguracoes>(owner);
    // The session name is set after construction, so the group objects read it only when they
    // write or read the INI.
    c->FPSessaoIni = sessaoIni;
    return c;
}

FrameSecurityFacade *TConfiguracoes::Facade() const {
    // Null without an owner or before the owner has created its security object. Setters then only
    // keep the values locally.
    return owner_ ? owner_->SSLSeCriado() : nullptr;
}

void TConfiguracoes::Assign(const TConfiguracoes &origem) {
    // Groups are copied in creation order, general first.
    FPGeral->Assign(origem.Geral());
    FPWebServices->Assign(origem.WebServices());
    FPCertificados->Assign(origem.Certificados());
    FPArquivos->Assign(origem.Arquivos());
    FPRespTec->Assign(origem.RespTec());
}

void TConfiguracoes::GravarIni(IniFile &ini) const {
    // Groups write in creation order; shared-section keys are written even when SessaoIni is
    // empty.
    FPGeral->GravarIni(ini);
    FPWebServices->GravarIni(ini);
    FPCertificados->GravarIni(ini);
    FPArquivos->GravarIni(ini);
    FPRespTec->GravarIni(ini);
}

void TConfiguracoes::LerIni(const IniFile &ini) {
    // Groups are read in the same order. Web services comes before files, which reads its default
    // file name through ResourceName.
    FPGeral->LerIni(ini);
    FPWebServices->LerIni(ini);
    FPCertificados->LerIni(ini);
    FPArquivos->LerIni(ini);
    FPRespTec->LerIni(ini);
}

void TConfiguracoes::LerParams(const std::string &NomeArqParams) {
    std::error_code ec;
    // Raises when the name is not an existing regular file, before anything is loaded into Params.
    if (!std::filesystem::is_regular_file(NomeArqParams, ec))
        throw EOrvoDFeException("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
    FPWebServices->Params.LoadFromFile(NomeArqParams);
}

} // namespace orvo
