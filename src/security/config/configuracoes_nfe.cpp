/*
 * Specializes the shared configuration tree for NF-e. TConfiguracoesNFe's constructor passes
 * factories that build TGeralConfNFe and TArquivosConfNFe, so the typed accessors in the header
 * can downcast the base sections. The general section keeps the model, layout version, QR-code
 * version and NFC-e security-code options, with the model code and the normalised CSC id
 * recomputed on every set. The files section adds the NF-e folders and builds the storage paths
 * for documents, disablements and events. Each section writes and reads its own fields in the INI
 * section named by SessaoIni(), after its base class has done the same.
 */
#include "security/config/configuracoes_nfe.h"

#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "security/frame/orvo_dfe.h"

namespace orvo {

namespace {

// Reads an enum stored as its integer index and keeps `atual` when the key is missing or the index
// is outside the enum's name table. For example, an enum with 3 names and a stored 5 or -1 both
// keep the current value.
template <typename E>
E lerEnum(const IniFile &ini, std::string_view secao, std::string_view chave, E atual) {
    const int n = ini.ReadInteger(secao, chave, static_cast<int>(atual));
    if (n < 0 || static_cast<std::size_t>(n) >= enumNames(E{}).size())
        return atual;
    return static_cast<E>(n);
}

} // namespace

// --- TGeralConfNFe --------------------------------------------------------------

void TGeralConfNFe::SetModeloDF(TpcnModeloDF value) {
    modeloDF_ = value;
    // The code is parsed from the model's text code; a text that is not a number leaves 0, so
    // ModeloDFCodigo may be 0 rather than 55 or 65.
    modeloDFCodigo_ = parseIntDef(ModeloDFParaCodigo(value), 0);
}

void TGeralConfNFe::SetIdCSC(const std::string &value) {
    // Compares the raw input with the stored, already padded text, so passing "000012" again does
    // nothing, while "12" is reformatted to the same "000012".
    if (value == idCSC_)
        return;
    const int numero = parseIntDef(value, 0);
    // "12" gives "000012"; a non-numeric text parses to 0 and gives "000000".
    idCSC_ = zeroFill(numero, 6);
}

void TGeralConfNFe::SetCSC(const std::string &value) {
    if (value == csc_)
        return;
    csc_ = trim(value);
}

void TGeralConfNFe::Assign(const TGeralConfNFe &origem) {
    TGeralConf::Assign(origem);
    // Goes through the setters rather than copying the fields, so the model code, the padded CSC
    // id and the trimmed CSC are derived again from the source's values.
    SetModeloDF(origem.ModeloDF());
    VersaoDF = origem.VersaoDF;
    AtualizarXMLCancelado = origem.AtualizarXMLCancelado;
    SetIdCSC(origem.IdCSC());
    SetCSC(origem.CSC());
    VersaoQRCode = origem.VersaoQRCode;
    CamposFatObrigatorios = origem.CamposFatObrigatorios;
    ForcarGerarTagRejeicao938 = origem.ForcarGerarTagRejeicao938;
    ForcarGerarTagRejeicao906 = origem.ForcarGerarTagRejeicao906;
}

void TGeralConfNFe::GravarIni(IniFile &ini) const {
    TGeralConf::GravarIni(ini);
    // The section name comes from the owning configuration; TConfiguracoesNFe sets it to "NFe".
    const std::string &s = fpConfiguracoes.SessaoIni();
    ini.WriteString(s, "IdCSC", idCSC_);
    ini.WriteString(s, "CSC", csc_);
    // Enums are written as their integer index, the form lerEnum reads back and range-checks.
    ini.WriteInteger(s, "ModeloDF", static_cast<int>(modeloDF_));
    ini.WriteInteger(s, "VersaoDF", static_cast<int>(VersaoDF));
    ini.WriteBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    ini.WriteInteger(s, "VersaoQRCode", static_cast<int>(VersaoQRCode));
    ini.WriteBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
    // This field is stored under the key "TagNT2018005", not under its own name; LerIni reads the
    // same key, so both must change together.
    ini.WriteInteger(s, "TagNT2018005", static_cast<int>(ForcarGerarTagRejeicao938));
    ini.WriteInteger(s, "ForcarGerarTagRejeicao906", static_cast<int>(ForcarGerarTagRejeicao906));
}

void TGeralConfNFe::LerIni(const IniFile &ini) {
    TGeralConf::LerIni(ini);
    const std::string &s = fpConfiguracoes.SessaoIni();
    // Every read passes the current value as the default, so a key missing from the file leaves
    // that field as it was. The id and CSC go through their setters, so a read value is padded or
    // trimmed the same way as one set in code.
    SetIdCSC(ini.ReadString(s, "IdCSC", idCSC_));
    SetCSC(ini.ReadString(s, "CSC", csc_));
    SetModeloDF(lerEnum(ini, s, "ModeloDF", modeloDF_));
    VersaoDF = lerEnum(ini, s, "VersaoDF", VersaoDF);
    AtualizarXMLCancelado = ini.ReadBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    VersaoQRCode = lerEnum(ini, s, "VersaoQRCode", VersaoQRCode);
    CamposFatObrigatorios = ini.ReadBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
    ForcarGerarTagRejeicao938 = lerEnum(ini, s, "TagNT2018005", ForcarGerarTagRejeicao938);
    ForcarGerarTagRejeicao906 =
        lerEnum(ini, s, "ForcarGerarTagRejeicao906", ForcarGerarTagRejeicao906);
}

// --- TArquivosConfNFe -----------------------------------------------------------

void TArquivosConfNFe::Assign(const TArquivosConfNFe &origem) {
    // Copies the base paths and options first, then the NF-e folders and flags.
    TArquivosConf::Assign(origem);
    EmissaoPathNFe = origem.EmissaoPathNFe;
    SalvarEvento = origem.SalvarEvento;
    SalvarApenasNFeProcessadas = origem.SalvarApenasNFeProcessadas;
    NormatizarMunicipios = origem.NormatizarMunicipios;
    PathNFe = origem.PathNFe;
    PathInu = origem.PathInu;
    PathEvento = origem.PathEvento;
    PathArquivoMunicipios = origem.PathArquivoMunicipios;
}

void TArquivosConfNFe::GravarIni(IniFile &ini) const {
    TArquivosConf::GravarIni(ini);
    const std::string &s = fpConfiguracoes.SessaoIni();
    // Every value is stored under a key equal to its field name, in the section given by
    // SessaoIni().
    ini.WriteBool(s, "SalvarEvento", SalvarEvento);
    ini.WriteBool(s, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
    ini.WriteBool(s, "EmissaoPathNFe", EmissaoPathNFe);
    ini.WriteBool(s, "NormatizarMunicipios", NormatizarMunicipios);
    ini.WriteString(s, "PathNFe", PathNFe);
    ini.WriteString(s, "PathInu", PathInu);
    ini.WriteString(s, "PathEvento", PathEvento);
    ini.WriteString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const IniFile &ini) {
    TArquivosConf::LerIni(ini);
    const std::string &s = fpConfiguracoes.SessaoIni();
    // Missing keys keep the current value, as in the general section.
    SalvarEvento = ini.ReadBool(s, "SalvarEvento", SalvarEvento);
    SalvarApenasNFeProcessadas =
        ini.ReadBool(s, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
    EmissaoPathNFe = ini.ReadBool(s, "EmissaoPathNFe", EmissaoPathNFe);
    NormatizarMunicipios = ini.ReadBool(s, "NormatizarMunicipios", NormatizarMunicipios);
    PathNFe = ini.ReadString(s, "PathNFe", PathNFe);
    PathInu = ini.ReadString(s, "PathInu", PathInu);
    PathEvento = ini.ReadString(s, "PathEvento", PathEvento);
    PathArquivoMunicipios = ini.ReadString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
}

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, const std::string &CNPJ,
                                         const std::string &IE, int Modelo) {
    std::string modelo;
    // 55 gives "NFe", 65 gives "NFCe", and 0 asks the owning component for its model name, falling
    // back to "NFe" when there is no owner. Any other number leaves the text empty.
    if (Modelo == 55)
        modelo = "NFe";
    else if (Modelo == 65)
        modelo = "NFCe";
    else if (Modelo == 0)
        modelo = fpConfiguracoes.Owner() ? fpConfiguracoes.Owner()->GetNomeModeloDFe() : "NFe";
    // The same model text goes as both the second and the last argument of GetPath.
    return GetPath(PathNFe, modelo, CNPJ, IE, Data, modelo);
}

std::string TArquivosConfNFe::GetPathInu(const std::string &CNPJ, const std::string &IE,
                                         const std::string &AModelo) {
    // Disablement paths have no date (0 is passed) and use the fixed label "Inu" with the caller's
    // model text.
    return GetPath(PathInu, "Inu", CNPJ, IE, 0, AModelo);
}

std::string TArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, const std::string &CNPJ,
                                            const std::string &IE, TDateTime Data) {
    // The event path is built with no model text, then comNivelEvento adjusts it for the event
    // type.
    return comNivelEvento(GetPath(PathEvento, "Evento", CNPJ, IE, Data, ""), tipoEvento);
}

// --- TConfiguracoesNFe ----------------------------------------------------------

TConfiguracoesNFe::TConfiguracoesNFe(TOrvoDFe *owner)
    : TConfiguracoes(
          owner,
          Fabricas{[](TConfiguracoes &c) { return std::make_unique<TGeralConfNFe>(c); },
                   [](TConfiguracoes &c) { return std::make_unique<TArquivosConfNFe>(c); }}) {
    // Sets the INI section every NF-e section writes to and the resource name the web-service
    // settings use.
    FPSessaoIni = "NFe";
    WebServices().ResourceName = "OrvoNFeServicos";
}

void TConfiguracoesNFe::Assign(const TConfiguracoesNFe &origem) {
    // Geral and Arquivos resolve to the NF-e overloads, so their NF-e fields are copied too; the
    // other three sections use their base Assign.
    Geral().Assign(origem.Geral());
    WebServices().Assign(origem.WebServices());
    Certificados().Assign(origem.Certificados());
    Arquivos().Assign(origem.Arquivos());
    RespTec().Assign(origem.RespTec());
}

} // namespace orvo
