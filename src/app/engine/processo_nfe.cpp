// TProcessoNFe: construction, settings and issuing from a request INI.

#include "app/engine/processo_nfe.h"

#include "app/engine/conteudo_nfe.h"

#include "app/request_ini/request_ini_keys.h"
#include "app/request_ini/request_ini_reader.h"
#include "app/request_ini/request_values.h"
#include "model/validation/dfe_util.h"
#include "platform/certstore/openssl_init.h"
#include "platform/exceptions.h"
#include "platform/http/trust_store.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "printing/base/documento_impresso.h"
#include "printing/danfe/danfe_rl.h"
#include "printing/nfce/danfce_fortes.h"
#include "security/signer/schema_cache.h"
#include "serialization/dom/libxml_support.h"
#include "services/documents/nota_fiscal.h"
#include "services/webservices/web_services.h"

#include <openssl/x509_vfy.h>

#include <algorithm>
#include <vector>

namespace orvo {

namespace fs = std::filesystem;

namespace {

// The system name put on both printers.
constexpr const char *kSistema = "OrvoNFe";

// The NFC-e receipt printer as the program keeps it.
void ajustarImpressoraNFCe(TOrvoDFeDANFeReport &p) {
    p.SetTipoDANFE(TpcnTipoImpressao::tiNFCe);
    // Receipts print with no preview, on continuous paper.
    p.MostraPreview = false;
    p.FormularioContinuo = true;
    p.MargemSuperior = 0.8;
    p.MargemInferior = 0.8;
    p.MargemEsquerda = 0.9;
    p.MargemDireita = 0.51;
    p.Sistema = kSistema;
}

// The A4 printer as the program keeps it.
void ajustarImpressoraA4(TOrvoDFeDANFeReport &p) {
    p.MargemSuperior = 8;
    p.MargemInferior = 8;
    p.MargemEsquerda = 6;
    p.MargemDireita = 5.1;
    p.Sistema = kSistema;
}

// The protocol of a denial the send raised for: the document's own, or the
// one a synchronous answer carried for it.
struct ProtocoloDenegado {
    int cStat = 0;
    std::string nProt;
    std::string xMotivo;
};

// The synchronous protocol is checked first and counts only when its status is a denial and its
// key digits equal `chave`; after that, the first invoice's procNFe is checked.
std::optional<ProtocoloDenegado> protocoloDenegado(TOrvoNFe &componente, const std::string &chave) {
    TNFeRecepcao &envio = componente.WebServices().Enviar();
    if (envio.TemProtocoloSincrono()) {
        const ProtocoloRecebido &p = envio.ProtocoloSincrono();
        if (isDenialStatus(p.cStat) && onlyDigits(p.chNFe) == chave)
            return ProtocoloDenegado{p.cStat, p.nProt, p.xMotivo};
    }
    if (componente.NotasFiscais().Count() > 0) {
        const TProcNFe &proc = componente.NotasFiscais().Items(0).NFe().procNFe;
        // A procNFe with no key is taken as this document's.
        if (isDenialStatus(proc.cStat) && (proc.chNFe.empty() || onlyDigits(proc.chNFe) == chave))
            return ProtocoloDenegado{proc.cStat, proc.nProt, proc.xMotivo};
    }
    return std::nullopt;
}

bool autorizada(int cStat) {
    return cStat == 100 || cStat == 104 || cStat == 150;
}

// The document got its authorised protocol attached (its processed XML in
// memory), whatever failed after that.
bool autorizadaComProtocolo(const NotaFiscal &nota) {
    // All three are required: a processed status, a protocol number and "<protNFe" inside the XML
    // kept in memory.
    return TOrvoNFe::CstatProcessado(nota.cStat()) && !nota.NFe().procNFe.nProt.empty() &&
           nota.XMLOriginal().find("<protNFe") != std::string::npos;
}

// The engine's clock read in the zone the settings give the invoices.
class RelogioNoFusoConfigurado final : public Clock {
public:
    // Holds references only, so the settings and the base clock must outlive it; emitir keeps it
    // as a local for the reading of the request.
    RelogioNoFusoConfigurado(const WebServicesConfFuso &fuso, const Clock &base)
        : fuso_(fuso), base_(base) {}
    // Only Now is moved into the configured zone; UtcNow and SteadyNow come unchanged from the
    // base clock.
    TDateTime Now() const override { return AgoraNoFusoConfigurado(fuso_, base_); }
    TDateTime UtcNow() const override { return base_.UtcNow(); }
    std::chrono::steady_clock::time_point SteadyNow() const override { return base_.SteadyNow(); }

private:
    const WebServicesConfFuso &fuso_;
    const Clock &base_;
};

} // namespace

// An empty text passes. Anything else must pass isSafeFileName and must contain no backslash, no
// "..", and no DEL character; for example "12..3" is refused.
void ExigirNomeDeArquivo(const std::string &texto) {
    if (texto.empty())
        return;
    if (!isSafeFileName(texto) || texto.find('\\') != std::string::npos ||
        texto.find("..") != std::string::npos || texto.find('\x7f') != std::string::npos)
        throw EOrvoException("Nome de arquivo inválido: " + texto);
}

// What one issuing carries from step to step.
struct TProcessoNFe::Emissao {
    std::string pedido;
    std::string arquivoErro;
    std::string chave;
    std::string nNF = "0";
    std::string serie = "1";
    // Where the request ends up in the success folder; printing uses its folder and the viewer
    // opens it.
    std::string pedidoArquivado;
    // Whether arquivoErro already carries the request's number.
    bool nomeErroCompleto = false;
    // Optional so the request file can be closed before files are moved.
    std::optional<ProfileFile> ini;
    OperationResult resultado = OperationResult::Falha;
};

// Each part that is not given is replaced by a default: a new component, receipt and A4 printers,
// and the default clock and random source for null pointers.
TProcessoNFe::TProcessoNFe(EngineHost &host, EngineParts partes)
    : host_(host), componente_(std::move(partes.componente)),
      impressoraNFCe_(std::move(partes.impressoraNFCe)),
      impressoraA4_(std::move(partes.impressoraA4)),
      relogio_(partes.relogio != nullptr ? partes.relogio : &DefaultClock()),
      aleatorio_(partes.aleatorio != nullptr ? partes.aleatorio : &DefaultRandomSource()) {
    if (!componente_)
        componente_ = std::make_unique<TOrvoNFe>();
    if (!impressoraNFCe_) {
        auto cupom = std::make_unique<TOrvoNFeDANFCeFortes>();
        // The receipt printer's logo size is set to zero.
        cupom->TamanhoLogoHeight = 0;
        cupom->TamanhoLogoWidth = 0;
        impressoraNFCe_ = std::move(cupom);
    }
    if (!impressoraA4_)
        impressoraA4_ = std::make_unique<TOrvoNFeDANFeRL>();

    auto &conf = componente_->Configuracoes();
    // Component defaults applied before any settings: UF "RS", no wait before the receipt query,
    // and "|" as the line break.
    conf.Geral().SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    conf.Geral().ValidarDigest = false;
    conf.WebServices().SetUF("RS");
    conf.WebServices().AguardarConsultaRet = 0;
    conf.WebServices().QuebradeLinha = "|";
    conf.RespTec().IdCSRT = 0;

    ajustarImpressoraNFCe(*impressoraNFCe_);
    ajustarImpressoraA4(*impressoraA4_);
    // The receipt printer is the component's DANFE until an operation switches it.
    componente_->SetDANFE(impressoraNFCe_.get());
}

TProcessoNFe::~TProcessoNFe() {
    // The component drops its DANFE pointer before the printers are destroyed, so it never holds a
    // pointer to a printer that no longer exists.
    componente_->SetDANFE(nullptr);
}

void TProcessoNFe::AplicarConfiguracao(const EngineSettings &settings) {
    // A copy of the settings is kept; later operations read settings_, not the caller's object.
    settings_ = settings;
    auto &arquivos = componente_->Configuracoes().Arquivos();
    // An empty data folder leaves the component's save path and the printers' program folder as
    // they were.
    if (!settings.pastas.dados.empty())
        arquivos.SetPathSalvar(settings.pastas.PastaTrabalho());
    if (!settings.pastas.instalacao.empty())
        arquivos.SetPathSchemas((settings.pastas.instalacao / "Schemas").string() + "/");
    // Both printers get the same PDF flag and program folder.
    for (TOrvoDFeDANFeReport *p : {impressoraNFCe_.get(), impressoraA4_.get()}) {
        p->ImprimirEmPDF = settings.ImprimirEmPDF;
        if (!settings.pastas.dados.empty())
            p->PastaPrograma = settings.pastas.dados.string();
    }
}

// Destroying a std::jthread joins it, so a caller that drops the returned thread waits there for
// the preparation to end.
std::jthread AdiantarPreparoDaEmissao(const fs::path &pastaInstalacao) {
    const std::string schema =
        (pastaInstalacao / "Schemas" /
         (SchemaNFeParaNome(LayOutParaSchemaNFe(TLayOut::LayNfeAutorizacao)) + "_v4.00.xsd"))
            .string();
    // libxml2 set up on this thread before another one uses it.
    libxml::EnsureInitialised();
    return std::jthread([schema] {
        // OpenSSL is set up and the schema is parsed into the process-wide cache on the new
        // thread.
        certstore::initOpenSsl();
        SchemaCache::Process().Get(schema);
    });
}

void TProcessoNFe::AdiantarEmissao() {
    // A std::jthread stays joinable after its work ends, so the trust-store step runs at most once
    // per engine.
    if (adiantamento_.joinable())
        return;
    adiantamento_ =
        std::jthread([arquivoCA = componente_->Configuracoes().WebServices().ArquivoCA()] {
            // The acquired store is freed at once; the thread keeps nothing.
            if (X509_STORE *store = http::acquireTrustStore(http::defaultTrustFolders(), arquivoCA))
                X509_STORE_free(store);
        });
}

std::string TProcessoNFe::PastaTrabalho() const {
    // A trailing '/' is added when missing, so "/d/NFE/Temp" becomes "/d/NFE/Temp/"; an empty path
    // stays empty.
    std::string pasta = componente_->Configuracoes().Arquivos().PathSalvar();
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    return pasta;
}

OperationResult TProcessoNFe::GerarNFe(const std::string &pedido) {
    HeNFCe = false;
    Emissao e;
    e.pedido = pedido;
    const auto resposta = respostaAoPedido();
    // The invoice list is cleared on every exit, including when an exception is thrown.
    auto limpar = scopeExit([this] { componente_->NotasFiscais().Clear(); });
    try {
        MostrarStatus("Gerando XML...");
        // emitir completes this name with the number and ".txt".
        e.arquivoErro = PastaTrabalho() + "ErroNota";
        componente_->Configuracoes().Arquivos().Salvar = true;
        emitir(e);
        OcultarStatus();
    } catch (const std::exception &erro) {
        OcultarStatus();
        e.ini.reset();
        // A failure before the number was read gives "ErroNota.txt".
        if (!e.nomeErroCompleto)
            e.arquivoErro += ".txt";
        AddLogAndSave(e.arquivoErro, erro.what());
        // The host of a command-line run reads the cause on standard error.
        host_.AdicionarLog(erro.what());
        // e.chave holds whatever key was known when the failure came: empty, the request's key, or
        // the generated one.
        MoverArquivos(true, e.chave, TipoArquivo::Nota, e.arquivoErro, pedido);
        return OperationResult::Falha;
    }
    return e.resultado;
}

void TProcessoNFe::emitir(Emissao &e) {
    if (!fs::exists(e.pedido))
        throw EOrvoException("Arquivo de configuração da NF-e não encontrado.\r\n" + e.pedido);

    e.ini.emplace(e.pedido);
    ProfileFile &ini = *e.ini;
    codificacaoPedido_ = ini.FileEncoding();
    e.nNF = ini.ReadString("ide", "nNF", "0");
    e.serie = ini.ReadString("ide", "serie", "1");
    ExigirNomeDeArquivo(e.nNF);
    ExigirNomeDeArquivo(e.serie);
    // For that exact verProc the error file carries the number alone; otherwise it carries the
    // number and series, so nNF 123 and serie 1 give "ErroNota123-1.txt".
    if (ini.ReadString("ide", "verProc", "") == "5.10.11c")
        e.arquivoErro += e.nNF + ".txt";
    else
        e.arquivoErro += e.nNF + "-" + e.serie + ".txt";
    e.nomeErroCompleto = true;

    const std::string chaveDada = readAccessKeyId(ini);
    ExigirNomeDeArquivo(chaveDada);
    e.chave = chaveDada;
    int codigo = 0;
    // The numeric code comes from the given key's code field, else a random code seeded with nNF,
    // where a non-numeric nNF counts as 0.
    if (!chaveDada.empty())
        codigo = parseInt(SepararChave(chaveDada).CodigoNumerico);
    else
        codigo = parseInt(GerarCodigoAleatorio(parseIntDef(e.nNF, 0)));

    TNotasFiscais &notas = componente_->NotasFiscais();
    // Cleared before the add, so the list holds exactly this one invoice.
    notas.Clear();
    NotaFiscal &nota = notas.Add();

    RequestIniContext contexto;
    contexto.CodigoNumerico = codigo;
    // The time of day a request's date takes is read in the zone whose
    // offset the writer puts beside it, not in the machine's.
    const RelogioNoFusoConfigurado relogioNoFuso(componente_->Configuracoes().WebServices(),
                                                 *relogio_);
    // The context points at a local clock that lives only until emitir returns.
    contexto.Relogio = &relogioNoFuso;
    contexto.Fabricante = settings_.Fabricante;
    // The type is set on whichever DANFE the component holds at the time the callback runs.
    contexto.DefinirTipoDANFE = [this](TpcnTipoImpressao tipo) {
        if (DANFeReportBase *danfe = componente_->DANFE())
            danfe->SetTipoDANFE(tipo);
    };
    RequestIniReader leitor(ini, nota.NFe(), componente_->Configuracoes(), contexto);
    // Reset before reading, so an earlier invoice's flag does not carry over.
    TemCFOP5929 = false;
    leitor.readAll();
    HeNFCe = contexto.HeNFCe;
    TemCFOP5929 = contexto.TemCFOP5929;

    notas.GerarNFe();
    // The key is rebuilt from the generated ID, digits only, and written back to the request,
    // replacing any key the request gave.
    e.chave = onlyDigits(nota.NFe().infNFe.ID);
    writeAccessKey(ini, e.chave);

    // The model is read after the request is loaded, since reading it may change the
    // configuration.
    const bool nfce = componente_->Configuracoes().Geral().ModeloDF() == TpcnModeloDF::moNFCe;
    if (nfce) {
        if (!settings_.pastas.dados.empty())
            impressoraNFCe_->SetPathPDF(settings_.pastas.dados.string() + "/");
        // The receipt printer's name comes from the request's DIVERSOS section, and is empty when
        // absent.
        impressoraNFCe_->Impressora = ini.ReadString("DIVERSOS", "impressoranfce", "");
        componente_->SetDANFE(impressoraNFCe_.get());
    }

    // Printing waits until the outcome is written back and filed: a printer
    // failure must not cost the record of an authorised invoice.
    std::optional<ProtocoloDenegado> denegado;
    // What failed here after the authority authorised (saving the processed XML).
    std::string falhaLocal;
    try {
        componente_->Enviar(LoteDaExecucao(*relogio_), false, true, false);
    } catch (const std::exception &erro) {
        // After an exception the send continues only if it was a denial, an invoice already
        // authorised with its protocol (the error becomes falhaLocal), or one that
        // recuperarAutorizada restores; any other error is rethrown to GerarNFe's failure path.
        denegado = protocoloDenegado(*componente_, e.chave);
        if (!denegado) {
            if (notas.Count() > 0 && autorizadaComProtocolo(notas.Items(0)))
                falhaLocal = erro.what();
            else if (!recuperarAutorizada(e, erro, falhaLocal))
                throw;
        }
    }

    TWebServices &ws = componente_->WebServices();
    NotaFiscal &emitida = notas.Items(0);
    const int r = ws.Retorno().cStat();
    const int env = ws.Enviar().cStat();
    // The receipt status is used for a denial only when no denial was found before and nothing
    // failed locally.
    if (!denegado && falhaLocal.empty() && isDenialStatus(r))
        denegado = ProtocoloDenegado{r, ws.Enviar().Protocolo(), ws.Retorno().xMotivo()};
    // An invoice counts as accepted when it is not denied and the receipt status, the send status
    // or the invoice's own protocol says authorised.
    const bool aceita =
        !denegado && (autorizada(r) || autorizada(env) || autorizadaComProtocolo(emitida));

    // A refusal: the request and error file go to the failure folder and e.resultado stays Falha.
    if (!aceita && !denegado) {
        e.ini.reset();
        MoverArquivos(true, e.chave, TipoArquivo::Nota, e.arquivoErro, e.pedido);
        return;
    }

    // Authorised or denied at the authority: nothing local may turn this into
    // a failure. What fails is told in the error file filed beside it.
    std::string falhas;
    if (!falhaLocal.empty())
        falhas += "Falha ao gravar o XML processado: " + falhaLocal + "\r\n";
    std::string protocolo;
    std::string aceito;
    if (denegado) {
        protocolo = denegado->nProt;
        aceito = "NF-e " + e.chave + " denegada (protocolo " + protocolo + ")";
        passoLocal("Falha ao gravar o protocolo no pedido", falhas, [&] {
            writeIssueOutcome(ini, e.chave, denegado->nProt, relogio_->Now(), denegado->cStat,
                              denegado->xMotivo);
        });
    } else {
        protocolo = ws.Enviar().Protocolo();
        // The invoice's own protocol is used when the send gave none or something failed locally,
        // as after a recovery.
        if (protocolo.empty() || !falhaLocal.empty())
            protocolo = emitida.NFe().procNFe.nProt;
        // The status and reason come from the receipt query when it authorised, else from the
        // invoice.
        const int cStat = autorizada(r) ? r : emitida.cStat();
        const std::string xMotivo = autorizada(r) ? ws.Retorno().xMotivo() : emitida.Msg();
        aceito = "NF-e " + e.chave + " autorizada (protocolo " + protocolo + ")";
        passoLocal("Falha ao gravar o protocolo no pedido", falhas, [&] {
            writeIssueOutcome(ini, e.chave, protocolo, relogio_->Now(), cStat, xMotivo);
        });
    }

    // The answer that settled the send: the receipt query's, or the send's own.
    TDFeWebService &resposta = ws.Retorno().RetWS().empty()
                                   ? static_cast<TDFeWebService &>(ws.Enviar())
                                   : static_cast<TDFeWebService &>(ws.Retorno());
    host_.SetMemoRespostas(resposta.RetWS());
    host_.SetMemoRespostaWS(resposta.RetornoWS());
    host_.LoadXML();

    const std::string xml = e.chave + "-nfe.xml";
    // The processed XML the component could not save is saved here.
    const std::string processado =
        autorizadaComProtocolo(emitida) ? emitida.XMLOriginal() : std::string();
    // The processed XML is written to the working folder only when the component's own save
    // failed.
    if (!falhaLocal.empty() && !processado.empty())
        passoLocal("Falha ao gravar " + xml + " na pasta de trabalho", falhas,
                   [&] { writeFileAtomic(PastaTrabalho() + xml, processado); });

    // The request is closed before arquivarAceito moves it.
    e.ini.reset();
    e.resultado = arquivarAceito(e.chave, TipoArquivo::Nota, xml, processado, e.arquivoErro,
                                 e.pedido, aceito, falhas);
    // Computed after filing, since printing and the viewer use the filed request.
    e.pedidoArquivado = PastaResultado(false) + fs::path(e.pedido).filename().string();

    // A denied invoice is filed but never printed.
    if (denegado)
        return;
    if (HeNFCe)
        imprimirNFCe(e, protocolo);
    else
        iniciarVisualizador(e, protocolo);
}

// Returns true when the authority already authorised this number or key with an XML an earlier run
// kept. That XML is then loaded with its protocol attached, e.chave becomes the authorised key,
// and a failure attaching the protocol after it got in goes to falhaLocal.
bool TProcessoNFe::recuperarAutorizada(Emissao &e, const std::exception &erro,
                                       std::string &falhaLocal) {
    TNotasFiscais &notas = componente_->NotasFiscais();
    TWebServices &ws = componente_->WebServices();
    // Recovery needs exactly one invoice in the list.
    if (notas.Count() != 1)
        return false;
    std::string motivo;
    // The rejection's reason is taken from the synchronous protocol first, else from the invoice.
    if (ws.Enviar().TemProtocoloSincrono() && ws.Enviar().ProtocoloSincrono().cStat == 539)
        motivo = ws.Enviar().ProtocoloSincrono().xMotivo;
    else if (notas.Items(0).cStat() == 539)
        motivo = notas.Items(0).Msg();
    // The key the rejection names ("[chNFe: <44 digits>]"), if any.
    std::string outra = firstDigitRun(motivo, 44);
    if (outra.empty()) {
        // This very key, left open: it may be authorised with the XML an
        // earlier run signed (the same request signed again differs).
        const auto *indefinida = dynamic_cast<const EOrvoNFeSituacaoIndefinida *>(&erro);
        // The second route: an exception of this type that lists this run's own key.
        if (indefinida != nullptr &&
            std::find(indefinida->Chaves().begin(), indefinida->Chaves().end(), e.chave) !=
                indefinida->Chaves().end())
            outra = e.chave;
    }
    if (outra.empty())
        return false;
    // A protocol whose digest equals this run's signature is not recovered here.
    const std::string digestDesteEnvio = notas.Items(0).NFe().signature.DigestValue;
    // The invoice the request describes now, as this run signed it.
    const std::string xmlDesteEnvio = notas.Items(0).XMLAssinado().empty()
                                          ? notas.Items(0).XMLOriginal()
                                          : notas.Items(0).XMLAssinado();

    ConsultaSituacaoNFe &consulta = ws.ConsultaSituacao();
    consulta.SetChave(outra);
    consulta.SetAmbiente(notas.Items(0).NFe().Ide.tpAmb);
    try {
        consulta.Executar();
    } catch (const std::exception &) {
        return false; // the message on its way already tells what is known of the key
    }
    // Both a processed status and a protocol are required.
    if (!TOrvoNFe::CstatProcessado(consulta.cStat()) || !consulta.TemProtocolo())
        return false;
    const ProtocoloRecebido protocolo = consulta.Protocolo();
    // The protocol must be authorised, name the same key and carry a digest that differs from this
    // run's.
    if (!autorizada(protocolo.cStat) || onlyDigits(protocolo.chNFe) != outra ||
        protocolo.digVal.empty() || protocolo.digVal == digestDesteEnvio)
        return false;
    // An XML from an earlier run is searched for by key and digest; when none is found, nothing is
    // recovered.
    const std::optional<fs::path> guardado = xmlAssinadoGuardado(outra, protocolo.digVal);
    if (!guardado)
        return false;
    // The number is authorised with the kept XML; the request may have been
    // edited since it was signed.
    const std::string diferencas = diferencasDoPedido(e, *guardado, xmlDesteEnvio);
    // arquivarAutorizadaComOutroConteudo always throws, so a request that differs from the kept
    // XML ends as a failure once the authorised XML is filed.
    if (!diferencas.empty())
        arquivarAutorizadaComOutroConteudo(e, outra, *guardado, protocolo, diferencas);

    host_.AdicionarLog("NF-e " + e.nNF + " já autorizada com a chave " + outra + " (protocolo " +
                       protocolo.nProt + "), cuja resposta se perdeu numa execução anterior: " +
                       "arquivada a partir de " + guardado->string());
    // The XML this run signed under a new code was refused: it goes where
    // refused ones go. Under the same key, the processed XML replaces it.
    if (outra != e.chave) {
        std::string ignoradas;
        const std::string recusado = e.chave + "-nfe.xml";
        moverArquivo(PastaTrabalho() + recusado, PastaResultado(true) + recusado, ignoradas);
    }

    // This run's invoice is replaced by the kept XML.
    notas.Clear();
    notas.LoadFromFile(guardado->string(), false);
    NotaFiscal &nota = notas.Items(0);
    // Saved in the working folder only, whatever folder it came from.
    nota.SetNomeArq("");
    // From here the authorised key names the filed files.
    e.chave = outra;
    try {
        // If attaching fails but the protocol is already in the XML, the error becomes a local
        // failure; otherwise it is rethrown.
        AnexarProtocolo(consulta, *componente_, nota, protocolo, consulta.VersaoServico());
    } catch (const std::exception &erro) {
        if (!autorizadaComProtocolo(nota))
            throw;
        falhaLocal = erro.what();
    }
    return true;
}

std::string TProcessoNFe::diferencasDoPedido(const Emissao &e, const fs::path &guardado,
                                             const std::string &xmlDesteEnvio) const {
    // A departure time the request gives is its content; without one the
    // run supplies it.
    const bool horaDaSaida = !trim(e.ini->ReadString("ide", "hSaiEnt", "")).empty();
    try {
        return DescreverDiferencas(
            DiferencasDeConteudo(readFile(guardado), xmlDesteEnvio, horaDaSaida));
    } catch (const std::exception &erro) {
        // A failed comparison returns non-empty text, so it is treated as a difference.
        return std::string("não foi possível comparar com o pedido: ") + erro.what();
    }
}

void TProcessoNFe::arquivarAutorizadaComOutroConteudo(const Emissao &e, const std::string &chave,
                                                      const fs::path &guardado,
                                                      const ProtocoloRecebido &protocolo,
                                                      const std::string &diferencas) {
    std::string mensagem = "NF-e " + e.nNF + " série " + e.serie + " já autorizada com a chave " +
                           chave + " (protocolo " + protocolo.nProt +
                           ") com outro conteúdo; este pedido não foi autorizado.\r\n" +
                           "Valores que diferem: " + diferencas + "\r\n";
    // What the authority holds is filed as the record of that number, with
    // its protocol, whatever this request says.
    TNotasFiscais &notas = componente_->NotasFiscais();
    auto &arquivos = componente_->Configuracoes().Arquivos();
    // The Salvar flag is restored on exit, whether the method throws or not.
    const bool salvar = arquivos.Salvar;
    auto restaurar = scopeExit([&arquivos, salvar] { arquivos.Salvar = salvar; });
    // The authorised record goes to the success folder as "<chave>-nfe.xml".
    const fs::path destino = PastaResultado(false) + chave + "-nfe.xml";
    std::string falhas;
    try {
        notas.Clear();
        notas.LoadFromFile(guardado.string(), false);
        NotaFiscal &nota = notas.Items(0);
        // Not through the working folder, where this run's own XML waits to
        // be filed as refused.
        arquivos.Salvar = false;
        AnexarProtocolo(componente_->WebServices().ConsultaSituacao(), *componente_, nota,
                        protocolo, componente_->WebServices().ConsultaSituacao().VersaoServico());
        if (!autorizadaComProtocolo(nota))
            throw EOrvoException("o protocolo não pôde ser anexado ao XML de " + guardado.string());
        // A write failure is appended to falhas rather than thrown.
        arquivarConteudo(destino, nota.XMLOriginal(), falhas);
    } catch (const std::exception &erro) {
        falhas += erro.what();
    }
    // The list is cleared on both paths before the exception is thrown.
    notas.Clear();
    if (falhas.empty())
        mensagem += "O XML autorizado foi arquivado em " + destino.string();
    else
        mensagem += "O XML autorizado não foi arquivado em " + destino.string() + ": " + falhas;
    // The method always throws; the message says whether the authorised XML was filed.
    throw EOrvoException(mensagem);
}

std::optional<fs::path> TProcessoNFe::xmlAssinadoGuardado(const std::string &chave,
                                                          const std::string &digest) const {
    const std::string pastaTrabalho = PastaTrabalho();
    // The folders are searched in this order, and the first matching file wins.
    const std::vector<fs::path> pastas = {pastaTrabalho, PastaResultado(true), PastaRecuperados()};
    // Both "<chave>-nfe.xml" and names moved aside under it match, as long as they end in ".xml".
    const std::string inicio = chave + "-nfe";
    for (const fs::path &pasta : pastas) {
        std::error_code ec;
        if (!fs::is_directory(pasta, ec))
            continue;
        std::vector<fs::path> candidatos;
        // With the error-code overload, a folder that cannot be listed gives no entries instead of
        // throwing.
        for (const fs::directory_entry &entrada : fs::directory_iterator(pasta, ec)) {
            const std::string nome = entrada.path().filename().string();
            std::error_code ecArquivo;
            if (nome.starts_with(inicio) && nome.ends_with(".xml") &&
                entrada.is_regular_file(ecArquivo))
                candidatos.push_back(entrada.path());
        }
        // Sorted by path, so the file chosen does not depend on the directory's listing order.
        std::sort(candidatos.begin(), candidatos.end());
        for (const fs::path &candidato : candidatos) {
            try {
                // A plain text search for the digest comes first; only files that contain it are
                // loaded.
                if (readFile(candidato).find(digest) == std::string::npos)
                    continue;
                TNotasFiscais &notas = componente_->NotasFiscais();
                notas.Clear();
                notas.LoadFromFile(candidato.string(), false);
                // A file matches only when it holds exactly one invoice with this key and exactly
                // this digest.
                const bool confere = notas.Count() == 1 && notas.Items(0).NumID() == chave &&
                                     notas.Items(0).NFe().signature.DigestValue == digest;
                // The list is cleared after each loaded candidate, so callers must load what they
                // need again.
                notas.Clear();
                if (confere)
                    return candidato;
            } catch (const std::exception &) {
                // unreadable: the next one
            }
        }
    }
    return std::nullopt;
}

void TProcessoNFe::imprimirNFCe(Emissao &e, const std::string &protocolo) {
    try {
        TNotasFiscais &notas = componente_->NotasFiscais();
        // The receipt shows what was authorised, as a reprint from the file does.
        NotaImpressa impressa(notas.Items(0));
        // The receipt printer is used directly, not the component's DANFE.
        impressoraNFCe_->ImprimirDANFE(impressa.NFe());
    } catch (const std::exception &erro) {
        // The failure is recorded beside the filed request, and the result becomes
        // SucessoImpressaoFalhou.
        registrarFalhaImpressao(fs::path(e.pedidoArquivado).parent_path().string(), e.nNF, e.serie,
                                "O DANFE da NFC-e " + e.chave + " (protocolo " + protocolo +
                                    ") não foi impresso: " + erro.what());
        e.resultado = OperationResult::SucessoImpressaoFalhou;
    }
}

void TProcessoNFe::iniciarVisualizador(Emissao &e, const std::string &protocolo) {
    const fs::path visualizador = settings_.pastas.Visualizador();
    const std::string pasta = fs::path(e.pedidoArquivado).parent_path().string();
    const std::string daNota = "da NF-e " + e.chave + " (protocolo " + protocolo + ")";
    // The preview a person looks at, left to them; otherwise the PDF, waited for.
    const bool previa = !settings_.ImprimirEmPDF && host_.TelaParaOVisualizador();
    const auto falhou = [&](const std::string &texto) {
        registrarFalhaImpressao(pasta, e.nNF, e.serie, texto);
        e.resultado = OperationResult::SucessoImpressaoFalhou;
    };
    // A missing viewer is reported to the user and recorded with the text that fits the mode.
    if (!fs::exists(visualizador)) {
        MensagemInfo("Não foi encontrado o arquivo: " + visualizador.string() + "\r\n" +
                     "para imprimir o DANFE");
        const std::string motivo = "não foi encontrado o arquivo " + visualizador.string();
        falhou(previa ? TextoDoDanfeNaoAberto(motivo, daNota)
                      : TextoDoPdfNaoGravado(motivo, daNota));
        return;
    }
    if (previa) {
        // The viewer tells its own failures there.
        try {
            // The viewer is only started; the result stays as it is unless starting it throws.
            host_.IniciarVisualizador(visualizador, e.pedidoArquivado);
        } catch (const std::exception &erro) {
            falhou(TextoDoDanfeNaoAberto(erro.what(), daNota));
        }
        return;
    }
    // Nobody waits for the PDF but this run: one the viewer did not write is
    // a print that failed.
    MostrarStatus("Gerando o DANFE em PDF...");
    // Waits for the viewer up to the configured limit.
    const ExecucaoDoVisualizador execucao =
        host_.ExecutarVisualizador(visualizador, e.pedidoArquivado, settings_.limiteDoVisualizador);
    // No PDF written, or an exit code for an invalid signature, counts as a failed print; any
    // other outcome leaves the result unchanged.
    if (const auto motivo = MotivoDoPdfNaoGravado(execucao))
        falhou(TextoDoPdfNaoGravado(*motivo, daNota));
    else if (execucao.codigo == kVisualizadorAssinaturaInvalida)
        falhou(TextoDoPdfComAssinaturaInvalida(execucao, daNota));
}

} // namespace orvo
