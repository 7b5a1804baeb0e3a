/*
 * Implements the NF-e component's own operations on top of the shared DFe base: batch sending,
 * number-range voiding, event XML and mail, report printing through an unowned print component,
 * status changes, and the lookup of service addresses, versions and schema file names. The
 * component owns its document collection, correction letters, event batch, voiding and
 * web-services objects; it creates them in the constructor and releases them in the destructor.
 * Most operations read the NF-e configuration for model, state, environment and emission form.
 * Printing and the event mail need a linked print component and raise when none is linked.
 */
#include "services/orvo_nfe.h"

#include "platform/util/encoding.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/writer/nfe_writer.h"
#include "services/danfe_report_base.h"
#include "services/messages/inut_nfe.h"
#include "services/webservices/web_services.h"

namespace orvo {

namespace {

// The text between the first <tag> and </tag>, trimmed; empty when absent.
std::string conteudoDaTag(const std::string &xml, const std::string &tag) {
    // Only a bare opening tag with no attributes matches, and the closing tag is searched after
    // it, so "<tpEvento>110111</tpEvento>" gives "110111".
    const std::string abre = "<" + tag + ">";
    const auto ini = xml.find(abre);
    if (ini == std::string::npos)
        return {};
    const auto inicioValor = ini + abre.size();
    const auto fim = xml.find("</" + tag + ">", inicioValor);
    if (fim == std::string::npos)
        return {};
    return trim(std::string_view(xml).substr(inicioValor, fim - inicioValor));
}

} // namespace

TOrvoNFe::TOrvoNFe() : TOrvoNFe(nullptr) {}

TOrvoNFe::TOrvoNFe(std::unique_ptr<FrameSecurityFacade> ssl)
    : TOrvoDFe([](TOrvoDFe &dono) { return CriarConfiguracoes(dono); }, NAMESPACE_NFE,
               std::move(ssl)) {
    // The collection and the web services are given a reference to this component.
    FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    FEventoNFe = std::make_unique<TEventoNFe>();
    FInutNFe = std::make_unique<TinutNFe>();
    FWebServices = std::make_unique<TWebServices>(*this);
}

TOrvoNFe::~TOrvoNFe() {
    // The print component is unlinked first, so its back-link is cleared while this component
    // still exists. The web services are released ahead of the other owned objects.
    SetDANFE(nullptr);
    FWebServices.reset();
    FInutNFe.reset();
    FEventoNFe.reset();
    FNotasFiscais.reset();
}

bool TOrvoNFe::Inutilizar(const std::string &ACNPJ, const std::string &AJustificativa, int AAno,
                          int ASerie, int ANumInicial, int ANumFinal) {
    // The model code comes from the configuration rather than from a parameter.
    FWebServices->Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(),
                            ASerie, ANumInicial, ANumFinal);
    return true;
}

bool TOrvoNFe::Enviar(std::int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    // The numeric batch number is sent as its decimal text.
    return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

bool TOrvoNFe::Enviar(const std::string &ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    // The earlier send and result state are cleared before the count checks, so a check that
    // raises also leaves them empty.
    FWebServices->Enviar().Clear();
    FWebServices->Retorno().Clear();
    const int quantidade = FNotasFiscais->Count();
    // An empty collection is refused, and so are more than 50 documents, before anything is
    // signed; exactly 50 is accepted.
    if (quantidade <= 0)
        GerarException("Nenhuma NF-e adicionada ao Lote");
    if (quantidade > 50)
        GerarException("Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                       "Quantidade atual: " +
                       std::to_string(quantidade));
    // Signing comes before validation, so the validation runs on the signed documents.
    FNotasFiscais->Assinar();
    FNotasFiscais->Validar();
    const bool resultado = FWebServices->Envia(ALote, Sincrono, Zipado);
    // Printing needs both the flag and a linked print component; without a print component the
    // send result is still returned. Only documents whose cStat is 100 or 150 are printed.
    if (Imprimir && FDANFE != nullptr)
        for (int i = 0; i < FNotasFiscais->Count(); ++i)
            if (CstatConfirmada(FNotasFiscais->Items(i).cStat()))
                FNotasFiscais->Items(i).Imprimir();
    return resultado;
}

bool TOrvoNFe::GravarStream(std::string &AStream) {
    // An event XML that already exists is reused as it is; generation runs only when the XML is
    // empty.
    if (FEventoNFe->XmlEnvio().empty())
        FEventoNFe->GerarXml();
    AStream = utf8ToWin1252(FEventoNFe->XmlEnvio());
    return true;
}

void TOrvoNFe::EnviarEmailEvento(const std::string &sPara, const std::string &sAssunto,
                                 const std::vector<std::string> &sMensagem,
                                 const std::vector<std::string> &sCC,
                                 const std::vector<std::string> &Anexos,
                                 const std::vector<std::string> &sReplyTo) {
    std::vector<std::string> anexos = Anexos;
    std::string xml;
    GravarStream(xml);
    // ImprimirEventoPDF raises through DANFEExigido when no print component is linked, so FDANFE
    // is set when its PDF name is read on the next line.
    ImprimirEventoPDF();
    anexos.push_back(FDANFE->ArquivoPDF());
    // With no events the Id is empty, and the attachment is named "-procEventoNFe.xml".
    const std::string id =
        FEventoNFe->Evento.Count() > 0 ? FEventoNFe->Evento.Items(0).InfEvento.id : std::string();
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, &xml,
                onlyDigits(id) + "-procEventoNFe.xml", sReplyTo);
}

DANFeReportBase &TOrvoNFe::DANFEExigido() {
    if (FDANFE == nullptr)
        GerarException("Componente DANFE não associado.");
    return *FDANFE;
}

void TOrvoNFe::ImprimirEvento() {
    DANFEExigido().ImprimirEVENTO(nullptr);
}
void TOrvoNFe::ImprimirEventoPDF() {
    DANFEExigido().ImprimirEVENTOPDF(nullptr);
}
void TOrvoNFe::ImprimirInutilizacao() {
    DANFEExigido().ImprimirINUTILIZACAO(nullptr);
}
void TOrvoNFe::ImprimirInutilizacaoPDF() {
    DANFEExigido().ImprimirINUTILIZACAOPDF(nullptr);
}

std::unique_ptr<TConfiguracoesNFe> TOrvoNFe::CriarConfiguracoes(TOrvoDFe &dono) {
    return std::make_unique<TConfiguracoesNFe>(&dono);
}

// --- Status and print component -----------------------------------------------

void TOrvoNFe::SetStatus(TStatusOrvoNFe stNewStatus) {
    // Setting the current status again does not fire OnStatusChange, and the handler is called
    // only when one is set.
    if (stNewStatus == FStatus)
        return;
    FStatus = stNewStatus;
    if (OnStatusChange)
        OnStatusChange();
}

void TOrvoNFe::SetDANFE(DANFeReportBase *value) {
    if (value == FDANFE)
        return;
    DANFeReportBase *antigo = FDANFE;
    FDANFE = value;
    // The old print component is unlinked only if it still points to this component, so one that
    // has since been linked elsewhere keeps that link.
    if (antigo && antigo->OrvoNFe() == this)
        antigo->SetOrvoNFe(nullptr);
    if (value)
        value->SetOrvoNFe(this);
}

// --- Services, versions and schemas -------------------------------------------

bool TOrvoNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) {
    // An NFC-e at 3.10 uses the authorisation layouts except in state 13. Every other case goes by
    // version alone: versions before 3.10 do not, and 3.10 and 4.00 do.
    if (AModelo == TpcnModeloDF::moNFCe && AVersao == TpcnVersaoDF::ve310)
        return AUFCodigo != 13;
    return AVersao >= TpcnVersaoDF::ve310;
}

void TOrvoNFe::LerServicoDeParams(TLayOut LayOutServico, double &Versao, std::string &URL,
                                  std::string &Servico, std::string &SoapAction) {
    auto &conf = Configuracoes();
    std::string uf;
    // The SVC contingency forms replace the state with the contingency authorizer's name, so their
    // addresses come from that authorizer's entries.
    switch (conf.Geral().FormaEmissao) {
    case TpcnTipoEmissao::teSVCAN:
        uf = "SVC-AN";
        break;
    case TpcnTipoEmissao::teSVCRS:
        uf = "SVC-RS";
        break;
    default:
        uf = conf.WebServices().UF();
        break;
    }
    // Versao enters the lookup as the configured layout version, and URL, service and action start
    // empty rather than with the caller's values.
    Versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TOrvoDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, conf.WebServices().Ambiente,
                                 LayOutParaServico(LayOutServico), Versao, URL, Servico,
                                 SoapAction);
}

std::string TOrvoNFe::LerVersaoDeParams(TLayOut LayOutServico) {
    auto &conf = Configuracoes();
    // This lookup always uses the configured state, even under SVC contingency.
    const double versao = TOrvoDFe::LerVersaoDeParams(
        GetNomeModeloDFe(), conf.WebServices().UF(), conf.WebServices().Ambiente,
        LayOutParaServico(LayOutServico), VersaoDFParaNumero(conf.Geral().VersaoDF));
    // A version of 4 is returned as "4.00".
    return formatDecimal(versao, 2, '.');
}

std::string TOrvoNFe::NomeSchemaDoServico(const std::string &NomeServico) {
    bool ok = false;
    // A name that ServicoParaLayOut does not know gives an empty name, not an exception.
    const TLayOut layout = ServicoParaLayOut(ok, NomeServico);
    if (!ok)
        return {};
    return SchemaNFeParaNome(LayOutParaSchemaNFe(layout));
}

std::string TOrvoNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
    const std::string nome = NomeSchemaDoServico(LayOutParaServico(ALayOut));
    if (nome.empty())
        return {};
    std::string arquivo;
    // LocalizarArquivoSchema fills in the file name from the schema name and the service version.
    LocalizarArquivoSchema(nome, VersaoServico, arquivo);
    return arquivo;
}

std::string TOrvoNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
    // Version 0 gives an empty name, with no path or suffix built.
    if (VersaoServico == 0)
        return {};
    std::string nome = ComBarraFinal(Configuracoes().Arquivos().PathSchemas()) +
                       SchemaEventoParaNome(ASchemaEventoNFe);
    // Only the EPEC name carries the model name ("NFe" or "NFCe") before the version suffix; for
    // version 1, every name ends in "_v1.00.xsd".
    if (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC)
        nome += GetNomeModeloDFe();
    return nome + "_v" + formatDecimal(VersaoServico, 2, '.') + ".xsd";
}

TSchemaNFe TOrvoNFe::IdentificaSchema(const std::string &AXML) {
    // The markers are tried in order and the first one found wins; a text with none of them is
    // taken as an invoice.
    if (AXML.find("<infNFe") != std::string::npos)
        return TSchemaNFe::schNfe;
    if (AXML.find("<infCanc") != std::string::npos)
        return TSchemaNFe::schcancNFe;
    if (AXML.find("<infInut") != std::string::npos)
        return TSchemaNFe::schInutNFe;
    if (AXML.find("<infEvento") == std::string::npos)
        return TSchemaNFe::schNfe;
    // Event texts are told apart by tpEvento. Any code not listed, including a missing tag, counts
    // as a correction letter.
    const std::string tpEvento = conteudoDaTag(AXML, "tpEvento");
    if (tpEvento == "110111")
        return TSchemaNFe::schEnvEventoCancNFe;
    if (tpEvento == "210200" || tpEvento == "210210" || tpEvento == "210220" ||
        tpEvento == "210240")
        return TSchemaNFe::schEnvConfRecebto;
    if (tpEvento == "110140")
        return TSchemaNFe::schEnvEPEC;
    return TSchemaNFe::schEnvCCe;
}

std::string TOrvoNFe::GetNomeModeloDFe() {
    return ModeloDFParaSigla(Configuracoes().Geral().ModeloDF());
}

std::string TOrvoNFe::GetNameSpaceURI() {
    return NAMESPACE_NFE;
}

void TOrvoNFe::EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                           const std::vector<std::string> &sMensagem,
                           const std::vector<std::string> &sCC,
                           const std::vector<std::string> &Anexos, const std::string *StreamNFe,
                           const std::string &NomeArq, const std::vector<std::string> &sReplyTo,
                           const std::vector<std::string> &sBCC) {
    SetStatus(TStatusOrvoNFe::stNFeEmail);
    // stIdle is restored after success and also before a failure is rethrown, so a failed mail
    // never leaves the component in the mail status.
    try {
        TOrvoDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo,
                              sBCC);
    } catch (...) {
        SetStatus(TStatusOrvoNFe::stIdle);
        throw;
    }
    SetStatus(TStatusOrvoNFe::stIdle);
}

} // namespace orvo
