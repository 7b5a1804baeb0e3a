/*
 * Implements one invoice document: it fills the model's defaults from the collection's
 * configuration, writes the model to XML or TXT, reads it back from XML or INI, and signs,
 * validates, saves and prints it. FXMLOriginal and FXMLAssinado are kept in step by
 * SetXMLOriginal, which generation and reading go through; Assinar sets both directly. Assinar
 * generates first and, for modelo 65, generates again after filling the QR code fields, then
 * checks that the signed parts did not change. Printing needs the component's DANFE, and mail
 * always raises.
 */
#include "services/documents/nota_fiscal.h"

#include "model/validation/dfe_util.h"
#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "security/signer/xml_signer_core.h"
#include "security/ssl_facade.h"
#include "serialization/reader/leitor.h"
#include "services/danfe_report_base.h"
#include "services/documents/notas_fiscais.h"
#include "services/documents/regras_negocio.h"
#include "services/orvo_nfe.h"

#include <filesystem>
#include <fstream>

namespace orvo {

namespace {

// For "a/b/x.xml" this gives "a/b"; for a bare name it gives "", which CalcularNomeArquivoCompleto
// takes as "use the configured folder".
std::string pastaDe(const std::string &caminho) {
    return std::filesystem::path(caminho).parent_path().string();
}

} // namespace

// The writer, readers and INI converters all hold FNFe, which the header declares before them, so
// it is built first; for the same reason the class cannot be copied.
NotaFiscal::NotaFiscal(TNotasFiscais &colecao)
    : FColecao(colecao), FNFeW(FNFe), FNFeR(FNFe), FNFeIniR(FNFe), FNFeIniW(FNFe) {
    aplicarPadroes();
}

TOrvoNFe &NotaFiscal::Componente() const {
    return FColecao.OrvoNFe();
}

TConfiguracoesNFe &NotaFiscal::Configuracoes() const {
    return FColecao.Configuracoes();
}

void NotaFiscal::aplicarPadroes() {
    auto &conf = Configuracoes();
    auto &ide = FNFe.Ide;
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.indPag = TpcnIndicadorPagamento::ipVista;
    ide.verProc = "OrvoNFe";
    FNFe.Emit.EnderEmit.xPais = "BRASIL";
    FNFe.Emit.EnderEmit.cPais = 1058;
    FNFe.Emit.EnderEmit.nro = "SEM NUMERO";
    FNFe.Dest.EnderDest.xPais = "BRASIL";
    FNFe.Dest.EnderDest.cPais = 1058;
    // Model, version, environment and emission form are taken once, at construction; later
    // configuration changes do not reach an existing document.
    ide.modelo = conf.Geral().ModeloDFCodigo();
    FNFe.infNFe.Versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
    ide.tpAmb = conf.WebServices().Ambiente;
    ide.tpEmis = conf.Geral().FormaEmissao;
    // tpImp is set only when a DANFE is associated; otherwise it keeps the model's default.
    if (const DANFeReportBase *danfe = Componente().DANFE())
        ide.tpImp = danfe->TipoDANFE();
}

// --- Properties ------------------------------------------------------------------

void NotaFiscal::SetXMLOriginal(const std::string &value) {
    // A text that already holds a signature counts as signed, so XMLAssinado will not sign it
    // again; any other text clears the signed copy, so a stale signature is never returned for
    // changed content.
    FXMLOriginal = PrepararXmlUtf8(value);
    FXMLAssinado = XmlContemAssinatura(FXMLOriginal) ? FXMLOriginal : std::string();
}

// Lazy: the first read signs, which also regenerates and may save the file.
const std::string &NotaFiscal::XMLAssinado() {
    if (FXMLAssinado.empty())
        Assinar();
    return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const {
    return TOrvoNFe::CstatConfirmada(FNFe.procNFe.cStat);
}

bool NotaFiscal::Processada() const {
    return TOrvoNFe::CstatProcessado(FNFe.procNFe.cStat);
}

bool NotaFiscal::Cancelada() const {
    return TOrvoNFe::CstatCancelada(FNFe.procNFe.cStat);
}

std::string NotaFiscal::NumID() const {
    // Non-digit characters of the ID are dropped, so the result is empty until generation has set
    // an ID.
    return onlyDigits(FNFe.infNFe.ID);
}

// --- Generation --------------------------------------------------------------------

void NotaFiscal::copiarOpcoesEscrita(bool formatoTXT) {
    auto &conf = Configuracoes();
    auto &geral = conf.Geral();
    auto &opcoesGerador = FNFeW.Gerador.Opcoes;
    opcoesGerador.FormatoAlerta = geral.FormatoAlerta();
    opcoesGerador.RetirarAcentos = geral.RetirarAcentos;
    opcoesGerador.RetirarEspacos = geral.RetirarEspacos;
    opcoesGerador.IdentarXML = geral.IdentarXML;
    FNFeW.Opcoes.NormatizarMunicipios = conf.Arquivos().NormatizarMunicipios;
    FNFeW.Opcoes.PathArquivoMunicipios = conf.Arquivos().PathArquivoMunicipios;
    FNFeW.Opcoes.CamposFatObrigatorios = geral.CamposFatObrigatorios;
    FNFeW.Opcoes.ForcarGerarTagRejeicao938 = geral.ForcarGerarTagRejeicao938;
    FNFeW.Opcoes.ForcarGerarTagRejeicao906 = geral.ForcarGerarTagRejeicao906;
    FNFeW.Opcoes.GerarTXTSimultaneamente = formatoTXT;
    // Line break, time zone and CSRT are copied only for XML output; a TXT generation keeps
    // whatever the last XML generation set.
    if (!formatoTXT) {
        opcoesGerador.QuebraLinha = conf.WebServices().QuebradeLinha;
        FNFeW.TimeZoneConf = conf.WebServices().TimeZoneConf();
        FNFeW.IdCSRT = conf.RespTec().IdCSRT;
        FNFeW.CSRT = conf.RespTec().CSRT;
    }
}

void NotaFiscal::gerar(bool formatoTXT) {
    // Kept to detect a new access key: if a file name was set and the ID changed, the name is
    // rebuilt in the same folder, so ".../A-nfe.xml" becomes ".../B-nfe.xml".
    const std::string idAntigo = FNFe.infNFe.ID;
    copiarOpcoesEscrita(formatoTXT);
    FNFeW.GerarXml();
    SetXMLOriginal(FNFeW.Gerador.ArquivoFormatoXML);
    if (!FNomeArq.empty() && FNFe.infNFe.ID != idAntigo)
        FNomeArq = CalcularNomeArquivoCompleto("", pastaDe(FNomeArq));
    // Alerts are rebuilt on each generation, one per line, ending in CRLF.
    FAlertas.clear();
    for (const auto &alerta : FNFeW.Gerador.ListaDeAlertas)
        FAlertas += alerta + "\r\n";
}

std::string NotaFiscal::GerarXML() {
    gerar(false);
    return FXMLOriginal;
}

std::string NotaFiscal::GerarTXT() {
    gerar(true);
    // The XML form is generated too, so FXMLOriginal is also replaced.
    return FNFeW.Gerador.ArquivoFormatoTXT;
}

// --- Signature and validation ---------------------------------------------------

namespace {

// Whether the file exists and holds a processed invoice (nfeProc).
bool arquivoProcessado(const std::string &caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo)
        return false;
    // Only the first 4096 bytes are inspected. A missing or unreadable file counts as not
    // processed, so the signed file is written.
    std::string inicio(4096, '\0');
    arquivo.read(inicio.data(), static_cast<std::streamsize>(inicio.size()));
    inicio.resize(static_cast<std::size_t>(arquivo.gcount()));
    return inicio.find("<nfeProc") != std::string::npos;
}

} // namespace

void NotaFiscal::Assinar() {
    TOrvoNFe &componente = Componente();
    auto &conf = Configuracoes();
    // Modelo 65 takes the NFC-e path: CSC check before signing, QR code and regeneration after.
    const bool nfce = FNFe.Ide.modelo == 65;
    // An NFC-e that cannot get its QR code is not signed at all.
    if (nfce)
        componente.VerificarCSC(FNFe.infNFe.Versao);

    // The certificate's CNPJ is checked against the emitter only when OnAntesDeAssinar returns
    // false and an SSL facade exists.
    if (!componente.OnAntesDeAssinar()) {
        if (TDFeSSL *fachada = componente.SSL().Fachada())
            fachada->ValidarCNPJCertificado(FNFe.Emit.CNPJCPF);
    }

    // Generating first makes the signed text match the current model.
    GerarXML();
    const std::string assinado = componente.SSL().Assinar(PrepararXmlUtf8(FXMLOriginal), "NFe",
                                                          "infNFe", "", "", "", "", "");
    // Set directly rather than through SetXMLOriginal, because the signer's output is stored as it
    // stands.
    FXMLAssinado = assinado;
    FXMLOriginal = assinado;

    // The signature values are read back into the model, so a later generation can write the same
    // Signature element that the check below compares.
    TLeitor leitor;
    leitor.Arquivo = assinado;
    leitor.Grupo = assinado;
    FNFe.signature.URI = leitor.rAtributo("Reference URI=");
    FNFe.signature.DigestValue = leitor.rCampo(TpcnTipoCampo::tcStr, "DigestValue").AsString();
    FNFe.signature.SignatureValue =
        leitor.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").AsString();
    FNFe.signature.X509Certificate =
        leitor.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").AsString();

    if (nfce) {
        FNFe.infNFeSupl.qrCode = componente.GetURLQRCode(FNFe);
        // urlChave is filled only for layout versions 4.0 and above.
        if (FNFe.infNFe.Versao >= 4.0)
            FNFe.infNFeSupl.urlChave =
                componente.GetURLConsultaNFCe(FNFe.Ide.cUF, FNFe.Ide.tpAmb, FNFe.infNFe.Versao);
        // Because the regenerated text holds a signature, SetXMLOriginal also makes it the new
        // FXMLAssinado, and that is the text saved below.
        GerarXML();
        // The regenerated text must carry what was signed (compared in the
        // canonical form the signature covers), or its signature would not
        // verify.
        using xmlsign::CanonicalElement;
        // infNFeSupl lies outside infNFe, so adding the QR code must leave both infNFe and
        // SignedInfo unchanged. Any difference raises with the access key in the message.
        if (CanonicalElement(FXMLOriginal, "infNFe") != CanonicalElement(assinado, "infNFe") ||
            CanonicalElement(FXMLOriginal, "SignedInfo") !=
                CanonicalElement(assinado, "SignedInfo"))
            throw EOrvoNFeException("A NFC-e gerada novamente difere da NFC-e assinada: " +
                                    NumID());
    }

    // Signed files are saved only when saving is on and not limited to processed invoices.
    if (conf.Arquivos().Salvar && !conf.Arquivos().SalvarApenasNFeProcessadas) {
        const std::string nome = FNomeArq.empty() ? CalcularNomeArquivoCompleto("", "") : FNomeArq;
        // A stored processed invoice is never replaced by a signed one.
        if (!arquivoProcessado(nome))
            componente.Gravar(nome, FXMLAssinado, "", true);
    }
}

std::string NotaFiscal::elementoNFe() const {
    // The signed text is preferred, so validation and signature checks see what Assinar produced.
    const std::string &texto = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    return IsolarGrupoComNamespace(texto, "NFe", NAMESPACE_NFE);
}

void NotaFiscal::Validar() {
    TOrvoNFe &componente = Componente();
    bool ok = false;
    const TpcnVersaoDF versao = NumeroParaVersaoDF(ok, FNFe.infNFe.Versao);
    const TpcnModeloDF modelo = CodigoParaModeloDF(ok, std::to_string(FNFe.Ide.modelo));
    // The authorization or reception schema layout is chosen by TOrvoNFe from version, model and
    // UF.
    const TLayOut layout = TOrvoNFe::EhAutorizacao(versao, modelo, FNFe.Ide.cUF)
                               ? TLayOut::LayNfeAutorizacao
                               : TLayOut::LayNfeRecepcao;

    const std::string elemento = elementoNFe();
    std::string msgErro;
    bool valido = false;
    // A text without an NFe element fails with a fixed message, and the validator is not called.
    if (elemento.empty()) {
        msgErro = "NFe não encontrada no XML";
    } else {
        const std::string schema = componente.GerarNomeArqSchema(layout, FNFe.infNFe.Versao);
        TDFeSSL *fachada = componente.SSL().Fachada();
        // A missing validator raises an error of its own rather than reporting invalid data.
        if (!fachada)
            throw EOrvoNFeException("Validador de schema indisponível.");
        valido = fachada->Validar(elemento, schema, msgErro);
    }
    if (valido)
        return;

    // Both messages are kept: the short one has the invoice number and the writer's alerts; the
    // complete one adds the validator's text. ExibirErroSchema chooses which one is raised.
    FErroValidacao =
        "Falha na validação dos dados da nota: " + std::to_string(FNFe.Ide.nNF) + "\r\n" + FAlertas;
    FErroValidacaoCompleto = FErroValidacao + "\r\n" + msgErro;
    throw EOrvoNFeException(Configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto
                                                                     : FErroValidacao);
}

bool NotaFiscal::VerificarAssinatura() {
    const std::string elemento = elementoNFe();
    std::string msgErro;
    bool valido = false;
    if (elemento.empty()) {
        msgErro = "NFe não encontrada no XML";
    } else {
        TDFeSSL *fachada = Componente().SSL().Fachada();
        if (!fachada)
            throw EOrvoNFeException("Verificador de assinatura indisponível.");
        valido = fachada->VerificarAssinatura(elemento, msgErro, "infNFe");
    }
    // FErroValidacao is written only on failure, so a success leaves the previous message in
    // place.
    if (!valido)
        FErroValidacao =
            "Falha na validação da assinatura da nota: " + std::to_string(FNFe.Ide.nNF) + "\r\n" +
            msgErro;
    return valido;
}

bool NotaFiscal::ValidarRegrasdeNegocios() {
    // The rule context is built from the configuration and the component's clock; the error text
    // is stored even when all rules pass.
    const ResultadoRegrasNegocio resultado =
        ValidarRegrasNegocio(FNFe, ContextoDaConfiguracao(Configuracoes(), Componente().Relogio()));
    FErroRegrasdeNegocios = resultado.Erros;
    return resultado.Valido;
}

// --- Reading -------------------------------------------------------------------------

bool NotaFiscal::LerXML(const std::string &AXML) {
    // The original text is stored first, with signature detection, before parsing begins.
    SetXMLOriginal(AXML);
    // Entity references are left to the reader, which decodes each field
    // once; decoding the whole text first would decode "&amp;lt;" twice and
    // turn escaped markup into tags.
    const std::string texto =
        replaceAll(FXMLOriginal, std::string(" xmlns=\"") + NAMESPACE_NFE + "\"", "");
    FNFeR.Leitor.Arquivo = texto;
    FNFeR.LerXml();
    return true;
}

bool NotaFiscal::LerArqIni(const std::string &AIniString) {
    auto &conf = Configuracoes();
    FNFeIniR.VersaoDF = conf.Geral().VersaoDF;
    // Production maps to 1; any other environment maps to 2.
    FNFeIniR.Ambiente = conf.WebServices().Ambiente == TpcnTipoAmbiente::taProducao ? 1 : 2;
    FNFeIniR.tpEmis = conf.Geral().FormaEmissaoCodigo();
    FNFeIniR.LerIni(AIniString);
    // Regenerating makes FXMLOriginal reflect what the INI filled in.
    GerarXML();
    return true;
}

std::string NotaFiscal::GerarNFeIni() {
    return FNFeIniW.GravarIni();
}

// --- Files ------------------------------------------------------------------------

std::string NotaFiscal::nomeArquivoPadrao() const {
    const std::string id = NumID();
    // An empty ID raises rather than giving the name "-nfe.xml".
    if (id.empty())
        throw EOrvoNFeException("ID Inválido. Impossível Salvar XML");
    return id + "-nfe.xml";
}

std::string NotaFiscal::pastaArquivoPadrao() {
    auto &conf = Configuracoes();
    // The folder's date is the emission date when EmissaoPathNFe is set, else the component
    // clock's current time.
    const TDateTime data =
        conf.Arquivos().EmissaoPathNFe ? FNFe.Ide.dEmi : Componente().Relogio().Now();
    return ComBarraFinal(
        conf.Arquivos().GetPathNFe(data, FNFe.Emit.CNPJCPF, FNFe.Emit.IE, FNFe.Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo,
                                                    std::string PathArquivo) {
    if (NomeArquivo.empty())
        NomeArquivo = nomeArquivoPadrao();
    // Only '/' marks a name as a full path; such a name is returned as given, and PathArquivo is
    // ignored.
    if (NomeArquivo.find('/') != std::string::npos)
        return NomeArquivo;
    if (PathArquivo.empty())
        PathArquivo = pastaArquivoPadrao();
    else
        PathArquivo = ComBarraFinal(trim(PathArquivo));
    return PathArquivo + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string &NomeArquivo, const std::string &PathArquivo) {
    // Generation happens only when the text is empty, so an existing text, signed or loaded, is
    // written unchanged.
    if (FXMLOriginal.empty())
        GerarXML();
    // NomeArq is updated before writing, even if the write fails.
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return Componente().Gravar(FNomeArq, FXMLOriginal, "", true);
}

bool NotaFiscal::GravarTXT(const std::string &NomeArquivo, const std::string &PathArquivo) {
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    // GerarTXT may rebuild FNomeArq when the ID changes, so the destination is taken only after it
    // runs.
    const std::string txt = GerarTXT();
    // Written as it stands: the XML file writer would put an XML declaration
    // in front of the TXT form.
    std::filesystem::path destino(FNomeArq);
    // "K-nfe.xml" becomes "K-nfe.txt".
    destino.replace_extension(".txt");
    try {
        if (destino.has_parent_path())
            forceDirectories(destino.parent_path());
        writeFileAtomic(destino, txt);
    } catch (const std::exception &e) {
        // Write errors go through the component's GerarException, and false is returned.
        Componente().GerarException("Erro ao salvar.", &e);
        return false;
    }
    return true;
}

bool NotaFiscal::GravarStream(std::string &AStream) {
    // Uses the same generate-only-when-empty rule as GravarXML.
    if (FXMLOriginal.empty())
        GerarXML();
    AStream = FXMLOriginal;
    return true;
}

// --- Printing and mail ------------------------------------------------------------

void NotaFiscal::exigirDANFE() const {
    // The message names the configured model's sigla after "DA".
    if (!Componente().DANFE())
        throw EOrvoNFeException("Componente DA" +
                                ModeloDFParaSigla(Configuracoes().Geral().ModeloDF()) +
                                " não associado.");
}

void NotaFiscal::Imprimir() {
    exigirDANFE();
    // Passing this document's model limits printing to it; the collection passes nullptr instead.
    Componente().DANFE()->ImprimirDANFE(&FNFe);
}

void NotaFiscal::ImprimirPDF() {
    exigirDANFE();
    Componente().DANFE()->ImprimirDANFEPDF(&FNFe);
}

bool NotaFiscal::ImprimirPDF(std::string &AStream) {
    exigirDANFE();
    // The buffer is cleared first, so nothing earlier is left in front of the PDF.
    AStream.clear();
    Componente().DANFE()->ImprimirDANFEPDF(AStream, &FNFe);
    return true;
}

void NotaFiscal::EnviarEmail(const std::string &, const std::string &,
                             const std::vector<std::string> &, bool,
                             const std::vector<std::string> &, const std::vector<std::string> &,
                             const std::vector<std::string> &) {
    // The arguments are ignored; the call always raises.
    throw EOrvoNFeException("Componente OrvoMail não associado");
}

} // namespace orvo
