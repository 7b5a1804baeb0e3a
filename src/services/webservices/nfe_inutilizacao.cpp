/*
 * Voids a range of invoice numbers through the authority's voiding service. Clear resets the
 * answer and points the service at the voiding layout and file suffixes. DefinirURL looks up the
 * endpoint for the model and configured state, and DefinirDadosMsg builds and signs the inutNFe
 * request. TratarResposta copies the answer; for 102 or 563 it wraps the signed request and the
 * answer into ProcInutNFe and saves it in the voiding folder when saving is on. Executar wraps the
 * base send: on an uncertain answer it remembers the requested range, so a later 563 or 256 for
 * that exact range counts as success.
 */
#include "services/webservices/nfe_inutilizacao.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "services/messages/inut_nfe.h"
#include "services/messages/message_util.h"
#include "services/messages/ret_inut_nfe.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"

namespace orvo {

namespace {

// Minimum justification length, as measured by utf8Length on the trimmed text.
constexpr std::size_t kMinimoJustificativa = 15;

// Adds a slash unless the folder is empty or already ends in one: "inu" becomes "inu/", and ""
// stays "" so the file name stands alone.
std::string comBarraFinal(const std::string &pasta) {
    if (pasta.empty() || pasta.back() == '/')
        return pasta;
    return pasta + "/";
}

} // namespace

// Clear runs here, so a fresh object already has the voiding layout, the file suffixes and the
// configured environment and state.
TNFeInutilizacao::TNFeInutilizacao(TOrvoNFe &AOwner) : TNFeWebService(AOwner) {
    FPServicoNFe = ServicoNFe::Inutilizacao;
    Clear();
}

void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    FPArqEnv = "ped-inu";
    FPArqResp = "inu";
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    Fversao.clear();
    FdhRecbto = 0;
    FProtocolo.clear();
    FXML_ProcInutNFe.clear();
    // Environment and state start from the configuration; TratarResposta overwrites them with the
    // answer's values.
    FTpAmb = FPConfiguracoes.WebServices().Ambiente;
    FcUF = FPConfiguracoes.WebServices().UFCodigo();
}

// The text is trimmed before both checks, so "   abc   " is judged as "abc" and the length rule
// applies to the trimmed text.
void TNFeInutilizacao::SetJustificativa(const std::string &value) {
    const std::string texto = trim(value);
    if (texto.empty())
        LevantarExcecao(
            "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    else if (utf8Length(texto) < kMinimoJustificativa)
        LevantarExcecao("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica "
                        "deve ter no minimo 15 caracteres");
    FJustificativa = texto;
}

std::string TNFeInutilizacao::PastaInutilizacao() {
    auto &arquivos = FPConfiguracoesNFe.Arquivos();
    // The CNPJ level is used only when files are kept apart by CNPJ; otherwise an empty CNPJ is
    // passed.
    const std::string cnpj = arquivos.SepararPorCNPJ ? FCNPJ : std::string();
    bool ok = false;
    // The numeric model goes through its text form to the model type, whose sigla names the
    // folder.
    const TpcnModeloDF modelo = CodigoParaModeloDF(ok, std::to_string(FModelo));
    return arquivos.GetPathInu(cnpj, "", ModeloDFParaSigla(modelo));
}

// Unlike PastaInutilizacao, an unconvertible model is refused here, before any endpoint lookup.
void TNFeInutilizacao::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    bool ok = false;
    const TpcnModeloDF modelo = CodigoParaModeloDF(ok, std::to_string(FModelo));
    if (!ok)
        throw EOrvoNFeException("Modelo Inválido: " + std::to_string(FModelo));
    const auto &conf = FPConfiguracoesNFe;
    double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
    FPServico.clear();
    FPSoapAction.clear();
    // The lookup fills URL, service and action; the value left in versao afterwards becomes the
    // service version with two decimals and a dot, e.g. 4 gives "4.00".
    Componente().TOrvoDFe::LerServicoDeParams(
        ModeloDFParaSigla(modelo), conf.WebServices().UF(), conf.WebServices().Ambiente,
        LayOutParaServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = formatDecimal(versao, 2, '.');
}

void TNFeInutilizacao::DefinirServicoEAction() {
    DefinirServicoEActionDaTabela(FPConfiguracoesNFe.Geral().VersaoDF >= TpcnVersaoDF::ve400);
}

// Environment and state come from the configuration, not from FTpAmb and FcUF, which may still
// hold the last answer's values.
void TNFeInutilizacao::DefinirDadosMsg() {
    TinutNFe pedido;
    pedido.tpAmb = FPConfiguracoes.WebServices().Ambiente;
    pedido.cUF = FPConfiguracoes.WebServices().UFCodigo();
    pedido.ano = FAno;
    pedido.CNPJ = FCNPJ;
    pedido.modelo = FModelo;
    pedido.serie = FSerie;
    pedido.nNFIni = FNumeroInicial;
    pedido.nNFFin = FNumeroFinal;
    pedido.xJust = FJustificativa;
    // Uses the version DefinirURL set, so DefinirURL has to run first.
    pedido.Versao = FPVersaoServico;
    const std::string xml = pedido.GerarXML();
    // Signs infInut inside inutNFe. FID is taken from the request afterwards, and
    // PrefixoNomeArquivo names the files from its digits.
    AssinarDadosMsg(xml, "inutNFe", "infInut",
                    "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
    FID = pedido.ID;
}

bool TNFeInutilizacao::TratarResposta() {
    ExtrairRetWS();
    TRetInutNFe ret;
    ret.XmlRetorno = FPRetWS;
    // An answer that can't be read, or has no cStat, goes to RespostaInutilizavel before any field
    // is copied.
    if (!ret.LerXml() || ret.cStat == 0)
        RespostaInutilizavel("retorno da inutilização sem cStat");
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FPMsg = ret.xMotivo;
    FcUF = ret.cUF;
    FdhRecbto = ret.dhRecbto;
    FProtocolo = ret.nProt;

    // An accepted range, and a range the authority says was voided already:
    // the signed request with the answer, kept as the record of the range.
    if (FcStat == 102 || FcStat == 563) {
        // FPDadosMsg is the signed request and FPRetWS the answer body; both go inside ProcInutNFe
        // with the service version and the NFe namespace.
        FXML_ProcInutNFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" +
                           FPVersaoServico + "\" " + mensagens::AtributoNamespaceNFe() + ">" +
                           FPDadosMsg + FPRetWS + "</ProcInutNFe>";
        const std::string pasta = PastaInutilizacao();
        const std::string arquivo = PrefixoNomeArquivo() + "-procInutNFe.xml";
        // NomeArquivo is set even when saving is off, so it names where the document belongs.
        FNomeArquivo = comBarraFinal(pasta) + arquivo;
        if (FPConfiguracoesNFe.Arquivos().Salvar)
            FPDFeOwner.Gravar(arquivo, FXML_ProcInutNFe, pasta);
    }
    // The whole range key must match, so the same refusal for another series, year, number or
    // environment stays an ordinary failure.
    if ((FcStat == 563 || FcStat == 256) && !FFaixaIncerta.empty() &&
        FFaixaIncerta == faixaPedida()) {
        // The attempt whose answer was lost reached the authority: this
        // range is voided, though this refusal carries no protocol.
        FFaixaJaInutilizada = true;
        FPMsg = "Faixa de numeração já inutilizada pelo pedido anterior, cuja resposta se "
                "perdeu (" +
                std::to_string(FcStat) + " - " + FxMotivo + ").";
        return true;
    }
    // Any other cStat returns false, including a 563 for a range that wasn't remembered. The 563
    // document is still built above.
    return FcStat == 102;
}

// Pipe-joined key with the year cut to two digits: CNPJ 123, model 55, series 1, year 125 and
// numbers 10 to 20 give "123|55|1|25|10|20|" followed by the environment code.
std::string TNFeInutilizacao::faixaPedida() const {
    return FCNPJ + "|" + std::to_string(FModelo) + "|" + std::to_string(FSerie) + "|" +
           std::to_string(FAno % 100) + "|" + std::to_string(FNumeroInicial) + "|" +
           std::to_string(FNumeroFinal) + "|" +
           TipoAmbienteParaCodigo(FPConfiguracoes.WebServices().Ambiente);
}

// The flag is cleared first, so it reports only this call.
bool TNFeInutilizacao::Executar() {
    FFaixaJaInutilizada = false;
    bool resultado = false;
    try {
        resultado = TNFeWebService::Executar();
    } catch (const std::exception &erro) {
        // Only errors that RespostaIncerta reports as leaving the answer uncertain become
        // EOrvoNFeSituacaoIndefinida; others propagate unchanged.
        if (!RespostaIncerta())
            throw;
        // The range is remembered before throwing, so the next Executar with the same fields can
        // recognise it.
        FFaixaIncerta = faixaPedida();
        const std::string mensagem =
            "Situação indefinida da inutilização da numeração " + std::to_string(FNumeroInicial) +
            " a " + std::to_string(FNumeroFinal) + " (série " + std::to_string(FSerie) +
            ", modelo " + std::to_string(FModelo) + "): " + MotivoIncerteza() + ".\r\n" +
            erro.what() +
            "\r\nEnvie o mesmo pedido de novo: se a faixa já tiver sido inutilizada, a "
            "resposta o confirmará.";
        bool tratado = false;
        FPDFeOwner.FazerLog("ERRO: " + mensagem, tratado);
        throw EOrvoNFeSituacaoIndefinida(mensagem, {});
    }
    // Voided now, or found voided by the lost attempt: nothing is left open.
    // Any other answer tells nothing of that attempt.
    if (resultado)
        FFaixaIncerta.clear();
    return resultado;
}

std::string TNFeInutilizacao::MontarMensagemLog() {
    return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(FTpAmb) +
           " \r\nVersão Aplicativo: " + FverAplic +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FxMotivo +
           " \r\nUF: " + CodigoIBGEParaSiglaUF(FcUF) +
           " \r\nRecebimento: " + DataHoraDoLog(FdhRecbto) + " \r\n";
}

// Only the digits of the request ID, so the file prefix holds no letters.
std::string TNFeInutilizacao::PrefixoNomeArquivo() {
    return trim(onlyDigits(FID));
}

void TNFeInutilizacao::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    // The integrator gets the voiding method name on top of the base parameters.
    DefinirMetodoIntegrador("NfeInutilizacao2Soap12");
}

} // namespace orvo
