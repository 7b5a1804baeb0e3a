// TProcessoNFe: cancellation, correction letter, issuing from an XML file,
// import and service status.

#include "app/engine/processo_nfe.h"

#include "app/request_ini/request_ini_keys.h"
#include "model/codes/dfe_codes.h"
#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "printing/base/documento_impresso.h"
#include "services/documents/nota_fiscal.h"
#include "services/webservices/nfe_env_evento.h"
#include "services/webservices/web_services.h"

#include <optional>

namespace orvo {

namespace fs = std::filesystem;

namespace {

const char *kPedidoNaoEncontrado = "Arquivo de configuração da NF-e não encontrado.\r\n";

// The authority's answer to the first event of the last event call: its
// answer item or, when that answer was lost, what the query by key found.
const TRetInfEvento &primeiroRetorno(TOrvoNFe &componente) {
    const TInfEventoCollection &eventos = componente.EventoNFe().Evento;
    if (eventos.Count() == 0 || eventos.Items(0).RetInfEvento.cStat == 0)
        throw EOrvoException("A resposta do evento não trouxe o retorno do evento.");
    return eventos.Items(0).RetInfEvento;
}

// "573 - Rejeição: ...": the status with its reason.
std::string statusComMotivo(const TRetInfEvento &ret) {
    return std::to_string(ret.cStat) + " - " + ret.xMotivo;
}

// Whether `arquivo` holds the processed result of its kind: any file for an
// event; for an invoice, one that carries its protocol.
bool arquivoProcessado(const fs::path &arquivo, TipoArquivo tipo) {
    std::error_code ec;
    if (!fs::is_regular_file(arquivo, ec))
        return false;
    if (tipo != TipoArquivo::Nota)
        return true;
    try {
        return readFile(arquivo).find("<protNFe") != std::string::npos;
    } catch (const std::exception &) {
        return false;
    }
}

std::string umaLinha(const std::string &texto) {
    std::string linha;
    for (const char c : texto)
        if (c != '\r' && c != '\n')
            linha += c;
    return linha;
}

bool autorizada(int cStat) {
    return cStat == 100 || cStat == 104 || cStat == 150;
}

// The event's time: now on the clock of the zone that the time-zone setting
// gives the state of its authority (the national one counts as DF), the zone
// whose offset its dhEvento is written with.
TDateTime agoraDoEvento(const TConfiguracoes &conf, const Clock &relogio, const TInfEvento &inf) {
    const int orgao = inf.cOrgao();
    return AgoraNoFusoConfigurado(conf, relogio,
                                  orgao == 90 || orgao == 91 ? "DF" : CodigoIBGEParaSiglaUF(orgao));
}

} // namespace

OperationResult TProcessoNFe::CancelarNFe(const std::string &pedido) {
    const auto resposta = respostaAoPedido();
    // The error file starts as "Canc-ErroNota" in the working folder; once the number is read it
    // becomes, for number 123, "Canc-ErroNota123.txt", and a failure before that point leaves it
    // as "Canc-ErroNota.txt".
    std::string arquivoErro = PastaTrabalho() + "Canc-ErroNota";
    // Tells the failure path whether ".txt" is already on arquivoErro, so the extension is added
    // exactly once.
    bool nomeCompleto = false;
    std::string chave;
    // Optional so the request file can be closed with reset() before any file is moved, on every
    // path out of the method.
    std::optional<ProfileFile> ini;
    // Stays Falha until the authority's acceptance has been filed; the catch block reads it to
    // tell a failure after acceptance from an ordinary one.
    OperationResult resultado = OperationResult::Falha;
    try {
        if (!fs::exists(pedido))
            throw EOrvoException(kPedidoNaoEncontrado + pedido);
        ini.emplace(pedido);
        // The request's encoding is kept in a member for the rest of the engine to use.
        codificacaoPedido_ = ini->FileEncoding();
        const CancellationRequest req = readCancellationRequest(*ini);
        const std::string serie = ini->ReadString("ide", "serie", "1");
        // The number is checked and put into the error file name before the key and series are
        // checked, so a request refused for its key is still answered under its number.
        ExigirNomeDeArquivo(req.numero);
        arquivoErro += req.numero + ".txt";
        nomeCompleto = true;
        ExigirNomeDeArquivo(req.chave);
        ExigirNomeDeArquivo(serie);
        chave = req.chave;

        TEventoNFe &evento = componente_->EventoNFe();
        // Events left from an earlier call are dropped, so the first item, the one primeiroRetorno
        // reads, is this cancellation.
        evento.Evento.Clear();
        TInfEvento &inf = evento.Evento.Add().InfEvento;
        inf.chNFe = chave;
        inf.CNPJ = req.cnpj;
        // The time is taken just before the send, in the zone of the authority that inf reports
        // (see agoraDoEvento).
        inf.dhEvento = agoraDoEvento(componente_->Configuracoes(), *relogio_, inf);
        inf.tpEvento = TpcnTpEvento::teCancelamento;
        inf.detEvento.xJust = req.justificativa;
        inf.detEvento.nProt = req.protocolo;
        // Each send gets a fresh lot number from the clock and the process id.
        componente_->EnviarEvento(LoteDaExecucao(*relogio_));

        const TRetInfEvento &ret = primeiroRetorno(*componente_);
        // Only these two statuses count as cancelled; every other status is handled as a refusal
        // in the else branch.
        if (ret.cStat == 135 || ret.cStat == 155) {
            // Cancelled at the authority: nothing local may turn this into a
            // failure. What fails is told in the error file filed beside it.
            std::string falhas;
            // Each step after acceptance goes through passoLocal with its own label and the shared
            // falhas text, which arquivarAceito later reports beside the filed record.
            passoLocal("Falha ao gravar o protocolo do cancelamento no pedido", falhas,
                       [&] { writeCancellationProtocol(*ini, ret.nProt); });
            // The event answer is flattened to one line for the answer memo.
            host_.SetMemoRespostaWS(umaLinha(ret.XML));
            // The processed cancellation is written to the working folder as "<chave>-can.xml",
            // the name arquivarAceito looks for in the result folder.
            const std::string xml = chave + "-can.xml";
            passoLocal("Falha ao gravar " + xml, falhas,
                       [&] { writeFileAtomic(PastaTrabalho() + xml, ret.XML); });
            // The request is closed before filing so MoverArquivos can move it.
            ini.reset();
            // From here on resultado is no longer Falha, so any exception is reported through
            // falhaDepoisDeAceito instead of being filed as a failure.
            resultado =
                arquivarAceito(chave, TipoArquivo::Cancelamento, xml, ret.XML, arquivoErro, pedido,
                               "Cancelamento homologado (protocolo " + ret.nProt + ")", falhas);
            // Filed before printing: a printer failure must not cost the record.
            imprimirEvento(pedido, req.numero, serie, resultado);
            MensagemInfo("Nota Fiscal Eletrônica cancelada com sucesso.");
        } else {
            // The host of a command-line run reads the cause on standard error.
            AddLogAndSave(arquivoErro, statusComMotivo(ret));
            host_.AdicionarLog(statusComMotivo(ret));
            MoverArquivos(true, chave, TipoArquivo::Cancelamento, arquivoErro, pedido);
        }
        // Both outcomes end with the authority's reason in the two memos and the XML view
        // refreshed.
        host_.SetMemoRespostas(ret.xMotivo);
        host_.SetMemoRespostaWS(ret.xMotivo);
        host_.LoadXML();
        // Calling reset() on an already empty optional does nothing, so this is harmless after the
        // earlier reset.
        ini.reset();
    } catch (const std::exception &erro) {
        // The request is closed first so that the move below can take it.
        ini.reset();
        // After acceptance an exception never turns into Falha: its message is appended to the
        // filed error file and the result is SucessoFalhaLocal.
        if (resultado != OperationResult::Falha)
            return falhaDepoisDeAceito(arquivoErro, erro.what());
        if (!nomeCompleto)
            arquivoErro += ".txt";
        AddLogAndSave(arquivoErro, erro.what());
        host_.AdicionarLog(erro.what());
        // chave is still empty when the failure came before the key was read; the request is moved
        // either way.
        MoverArquivos(true, chave, TipoArquivo::Cancelamento, arquivoErro, pedido);
        return OperationResult::Falha;
    }
    return resultado;
}

// Reports the local failures, moves the operation's files to the success folder, and writes
// `conteudo` there itself when the moved XML is missing or, for an invoice, has no protocol. The
// result is Sucesso only when nothing failed; otherwise it is SucessoFalhaLocal.
OperationResult TProcessoNFe::arquivarAceito(const std::string &nome, TipoArquivo tipo,
                                             const std::string &xml, const std::string &conteudo,
                                             const std::string &arquivoErro,
                                             const std::string &pedido, const std::string &aceito,
                                             const std::string &falhas) {
    // The failures are written to the error file before the move, so that file is filed together
    // with the rest.
    if (!falhas.empty()) {
        host_.AdicionarLog(aceito + ", mas: " + falhas);
        AddLogAndSave(arquivoErro, aceito + ", mas:\r\n" + falhas);
    }
    MoverArquivos(false, nome, tipo, arquivoErro, pedido);
    const std::string destino = PastaResultado(false);
    std::error_code ec;
    std::string naoGravado;
    // An empty `conteudo` skips the rewrite; for a denied invoice the caller passes an empty
    // string, so only what MoverArquivos filed counts.
    if (!conteudo.empty() && !arquivoProcessado(destino + xml, tipo)) {
        // The working folder could not hand it over: written in place, the
        // signed XML that may stand there moved aside first.
        std::string falhasDaGravacao;
        try {
            forceDirectories(destino);
            // A file already under the name, such as a signed XML without its protocol, is moved
            // aside under the NomeAoLado name instead of being overwritten.
            if (fs::exists(destino + xml, ec))
                moverArquivo(destino + xml, NomeAoLado(destino + xml, *relogio_), falhasDaGravacao);
            writeFileAtomic(destino + xml, conteudo);
        } catch (const std::exception &erro) {
            // The reason the write failed is kept and appended to the message that reports the XML
            // as not filed.
            naoGravado = std::string(": ") + erro.what();
        }
    }
    // Where the error file should be once filed: the success folder plus the error file's own
    // name.
    const fs::path erroArquivado = destino + fs::path(arquivoErro).filename().string();
    // When the error file did not reach the success folder, it is written there directly; the
    // return value is not used because the XML check below decides the result.
    if (!falhas.empty() && !fs::exists(erroArquivado, ec))
        falhaDepoisDeAceito(arquivoErro, aceito + ", mas:\r\n" + falhas);
    // If the XML is still not a regular file in the success folder, the result is
    // SucessoFalhaLocal with a message naming the file, the folder and any write error.
    if (!fs::is_regular_file(destino + xml, ec))
        return falhaDepoisDeAceito(arquivoErro, aceito + ", mas o arquivo " + xml +
                                                    " não foi arquivado em " + destino +
                                                    naoGravado);
    return falhas.empty() ? OperationResult::Sucesso : OperationResult::SucessoFalhaLocal;
}

OperationResult TProcessoNFe::falhaDepoisDeAceito(const std::string &arquivoErro,
                                                  const std::string &mensagem) {
    // The message is logged first, so the host sees it even if the file cannot be written.
    host_.AdicionarLog(mensagem);
    // Beside what was filed, after anything already told there.
    const fs::path arquivo = PastaResultado(false) + fs::path(arquivoErro).filename().string();
    try {
        std::string texto;
        std::error_code ec;
        // An error file that already exists is read and the new message is appended after its
        // text, so earlier failures stay recorded.
        if (fs::exists(arquivo, ec))
            texto = lerArquivoDeErro(arquivo);
        AddLogAndSave(arquivo.string(), texto + mensagem);
    } catch (const std::exception &erro) {
        // A failure to write the error file only reaches the log; the result is still
        // SucessoFalhaLocal.
        host_.AdicionarLog(erro.what());
    }
    return OperationResult::SucessoFalhaLocal;
}

void TProcessoNFe::imprimirEvento(const std::string &pedido, const std::string &nNF,
                                  const std::string &serie, OperationResult &resultado) {
    // The component's DANFE is switched to the A4 printer, and this call does not switch it back.
    componente_->SetDANFE(impressoraA4_.get());
    impressoraA4_->MostraPreview = true;
    // Event PDFs go to the Enviados folder, with a trailing '/' added to the path.
    impressoraA4_->SetPathPDF(settings_.pastas.PastaEnviados().string() + "/");
    try {
        // The preview comes first; if it throws, the PDF is not made either.
        componente_->ImprimirEvento();
        componente_->ImprimirEventoPDF();
    } catch (const std::exception &erro) {
        // A printing failure is recorded in the request's folder and only changes the caller's
        // result to SucessoImpressaoFalhou; the filed record stays.
        registrarFalhaImpressao(fs::path(pedido).parent_path().string(), nNF, serie, erro.what());
        resultado = OperationResult::SucessoImpressaoFalhou;
    }
}

OperationResult TProcessoNFe::GerarCCE(const std::string &pedido) {
    const auto resposta = respostaAoPedido();
    // Named like the cancellation's error file: number 7 gives "ErroCCE7.txt", and a failure
    // before the number is read gives "ErroCCE.txt".
    std::string arquivoErro = PastaTrabalho() + "ErroCCE";
    bool nomeCompleto = false;
    std::string chave;
    std::optional<ProfileFile> ini;
    OperationResult resultado = OperationResult::Falha;
    try {
        // Each path out of the method, including both catch blocks, hides this status again.
        MostrarStatus("Gerando XML (CCE)...");
        if (!fs::exists(pedido))
            throw EOrvoException(kPedidoNaoEncontrado + pedido);
        ini.emplace(pedido);
        codificacaoPedido_ = ini->FileEncoding();
        // The error file takes the letter's number before any other value is
        // read: a request refused for a value is answered under its name.
        const std::string numero = readCorrectionLetterNumber(*ini);
        ExigirNomeDeArquivo(numero);
        arquivoErro += numero + ".txt";
        nomeCompleto = true;
        requireCorrectionLetter(*ini);
        const CorrectionLetterRequest req = readCorrectionLetterRequest(*ini);
        ExigirNomeDeArquivo(req.chave);
        chave = req.chave;

        TEventoNFe &cce = componente_->CartaCorrecao().CCe();
        cce.Evento.Clear();
        // The lot number is stored in idLote and the same value is passed to the send.
        cce.idLote = LoteDaExecucao(*relogio_);
        // The request's environment replaces the component's setting, and it is not restored when
        // this method ends.
        componente_->Configuracoes().WebServices().Ambiente = req.ambiente;
        TInfEvento &inf = cce.Evento.Add().InfEvento;
        inf.chNFe = req.chave;
        // cOrgao is set from the request before agoraDoEvento reads it to choose the zone.
        inf.SetcOrgao(req.cOrgao);
        inf.CNPJ = req.cnpj;
        inf.tpAmb = req.ambiente;
        inf.dhEvento = agoraDoEvento(componente_->Configuracoes(), *relogio_, inf);
        inf.tpEvento = TpcnTpEvento::teCCe;
        inf.nSeqEvento = req.nSeqEvento;
        inf.versaoEvento = "1.00";
        inf.detEvento.descEvento = "Carta de Correção";
        inf.detEvento.xCorrecao = req.correcao;
        inf.detEvento.SetxCondUso("");
        componente_->EnviarCartaCorrecao(cce.idLote);

        const TRetInfEvento &ret = primeiroRetorno(*componente_);
        // Only 135 and 136 count as registered; every other status is handled as a refusal.
        if (ret.cStat != 135 && ret.cStat != 136) {
            // The host of a command-line run reads the cause on standard error.
            AddLogAndSave(arquivoErro, statusComMotivo(ret));
            host_.AdicionarLog(statusComMotivo(ret));
            // The request is closed before MoverArquivos moves it.
            ini.reset();
            MoverArquivos(true, chave, TipoArquivo::Evento, arquivoErro, pedido);
        } else {
            // Registered at the authority: the processed event is filed under
            // the event's name, whatever fails here.
            std::string falhas;
            passoLocal("Falha ao gravar o protocolo da carta de correção no pedido", falhas,
                       [&] { writeCorrectionLetterProtocol(*ini, ret.nProt); });
            // The protocol is written into the request first; the file is then closed so it can be
            // filed.
            ini.reset();
            // The file name is the fixed prefix, the key and the sequence number padded to two
            // digits, so nSeqEvento 3 ends in "03"; the XML is "<nome>-procEventoNFe.xml".
            const std::string nome = "110110" + chave + zeroFill(req.nSeqEvento, 2);
            const std::string xml = nome + "-procEventoNFe.xml";
            passoLocal("Falha ao gravar " + xml, falhas,
                       [&] { writeFileAtomic(PastaTrabalho() + xml, ret.XML); });
            resultado = arquivarAceito(nome, TipoArquivo::Evento, xml, ret.XML, arquivoErro, pedido,
                                       "Carta de correção registrada (protocolo " + ret.nProt + ")",
                                       falhas);
        }
        OcultarStatus();
    } catch (const EPedidoSemCartaDeCorrecao &erro) {
        // Some other file (an invoice's filed request, say): it stays where
        // it is; only the answer goes to "Não Enviados".
        OcultarStatus();
        ini.reset();
        AddLogAndSave(arquivoErro, erro.what());
        host_.AdicionarLog(erro.what());
        // With an empty key and an empty request path, only the error file is moved.
        MoverArquivos(true, "", TipoArquivo::Evento, arquivoErro, "");
        return OperationResult::Falha;
    } catch (const std::exception &erro) {
        OcultarStatus();
        ini.reset();
        // A failure after registration is appended to the filed error file and reported as
        // SucessoFalhaLocal, as in CancelarNFe.
        if (resultado != OperationResult::Falha)
            return falhaDepoisDeAceito(arquivoErro, erro.what());
        if (!nomeCompleto)
            arquivoErro += ".txt";
        AddLogAndSave(arquivoErro, erro.what());
        host_.AdicionarLog(erro.what());
        MoverArquivos(true, chave, TipoArquivo::Evento, arquivoErro, pedido);
        return OperationResult::Falha;
    }
    return resultado;
}

OperationResult TProcessoNFe::GerarNFePorXML(const std::string &arquivo) {
    // Reset on every call, so an earlier run's NFC-e flag does not carry over.
    HeNFCe = false;
    TNotasFiscais &notas = componente_->NotasFiscais();
    // The loaded invoices are cleared on every exit, including when an exception is thrown.
    auto limpar = scopeExit([&notas] { notas.Clear(); });
    auto &conf = componente_->Configuracoes();
    OperationResult resultado = OperationResult::Falha;
    try {
        MostrarStatus("Gerando XML...");
        conf.Arquivos().Salvar = true;
        notas.Clear();
        notas.LoadFromFile(arquivo, false);
        // Only the first invoice's model is checked; model 65 switches the settings to NFC-e and
        // requires a CSC.
        if (notas.Count() > 0 && notas.Items(0).NFe().Ide.modelo == 65) {
            HeNFCe = true;
            if (settings_.CSC.empty())
                throw EOrvoException("CSC (token) da NFC-e não configurado.");
            conf.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
            // An empty IdCSC falls back to "000001".
            conf.Geral().SetIdCSC(settings_.IdCSC.empty() ? "000001" : settings_.IdCSC);
            conf.Geral().SetCSC(settings_.CSC);
            if (DANFeReportBase *danfe = componente_->DANFE())
                danfe->SetTipoDANFE(TpcnTipoImpressao::tiNFCe);
        }
        notas.GerarNFe();
        // Printing follows the configured model, which this method only ever sets to NFC-e; a
        // model left from an earlier setting also counts.
        const bool imprimir = conf.Geral().ModeloDF() == TpcnModeloDF::moNFCe;
        componente_->Enviar(LoteDaExecucao(*relogio_), false, false, false);

        TWebServices &ws = componente_->WebServices();
        // Either the send's status or the receipt query's status being authorised is enough.
        if (autorizada(ws.Enviar().cStat()) || autorizada(ws.Retorno().cStat())) {
            resultado = OperationResult::Sucesso;
            if (imprimir && componente_->DANFE() != nullptr) {
                try {
                    NotaImpressa impressa(notas.Items(0));
                    componente_->DANFE()->ImprimirDANFE(impressa.NFe());
                } catch (const std::exception &erro) {
                    host_.AdicionarLog("Falha na impressão: " + std::string(erro.what()));
                    // A printing failure only changes the result; the success message and the
                    // answers are still shown.
                    resultado = OperationResult::SucessoImpressaoFalhou;
                }
            }
            host_.MensagemSimples("Processou a nfc com sucesso!!!!!");
            // The receipt query's answer is used when it has one, else the send's.
            TDFeWebService &resposta = ws.Retorno().RetWS().empty()
                                           ? static_cast<TDFeWebService &>(ws.Enviar())
                                           : static_cast<TDFeWebService &>(ws.Retorno());
            host_.SetMemoRespostas(resposta.RetWS());
            host_.SetMemoRespostaWS(resposta.RetornoWS());
        }
        // When neither status is authorised, nothing is shown and the result stays Falha.
        OcultarStatus();
    } catch (const std::exception &erro) {
        OcultarStatus();
        // "Respostas" holds this failure, not an earlier invoice's answer.
        const std::string mensagem = "Falha ao processar a nfe, falha: " + std::string(erro.what());
        // No error file is written and nothing is moved on this path, unlike the request-based
        // operations.
        host_.SetMemoRespostas(mensagem);
        host_.MensagemSimples(mensagem);
        return OperationResult::Falha;
    }
    return resultado;
}

OperationResult TProcessoNFe::ImportarXml(const std::string &arquivo) {
    auto &ws = componente_->Configuracoes().WebServices();
    // The UF and environment are saved by value and put back when the method exits, whatever
    // loading the XML changed.
    const std::string uf = ws.UF();
    const TpcnTipoAmbiente ambiente = ws.Ambiente;
    auto restaurar = scopeExit([&ws, uf, ambiente] {
        ws.SetUF(uf);
        ws.Ambiente = ambiente;
    });
    // The import log is kept in the working folder.
    const std::string log = PastaTrabalho() + "ImpXML.log";
    try {
        if (!fs::exists(arquivo))
            throw EOrvoException("Erro importando XML. Arquivo não encontrado. \n\r" + arquivo);
        MostrarStatus("Verificando XML da NF-e...");
        std::error_code ec;
        // The working folder is created if it is missing; an error here is ignored.
        fs::create_directory(PastaTrabalho(), ec);
        TNotasFiscais &notas = componente_->NotasFiscais();
        notas.Clear();
        notas.LoadFromFile(arquivo, false);
        // A file that loads with no invoices is refused.
        if (notas.Count() == 0)
            throw EOrvoException("O XML informado não é de nota fiscal eletrônica.");
        OcultarStatus();
    } catch (const std::exception &erro) {
        OcultarStatus();
        const std::string mensagem = erro.what();
        // Only this exact message is shown as a warning; it is not logged and ImpXML.ini is kept.
        if (mensagem == "WebServices 2.0 não liberados pelo estado") {
            MensagemInfo("ATENÇÃO: " + mensagem + "\n\rA NF-e não pode ser validada na SEFAZ.");
        } else {
            AddLogAndSave(log, mensagem);
            MensagemErro(mensagem);
            std::error_code ec;
            // On any other failure the import's INI is removed, and an error from the removal is
            // ignored.
            fs::remove(PastaTrabalho() + "ImpXML.ini", ec);
        }
        // Both branches of the failure end in Falha.
        return OperationResult::Falha;
    }
    return OperationResult::Sucesso;
}

void TProcessoNFe::StatusServico() {
    auto &status = componente_->WebServices().StatusServico();
    // Nothing here catches an exception from the query; it reaches the caller with the memos
    // unchanged.
    status.Executar();
    host_.SetMemoRespostas(status.RetWS());
    host_.SetMemoRespostaWS(status.RetornoWS());
    host_.LoadXML();
}

} // namespace orvo
