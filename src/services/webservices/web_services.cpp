/*
 * TWebServices owns one object per NF-e service and drives a batch send through them: the send
 * itself, an asynchronous resend when the authority refuses synchronous mode, and the receipt
 * query. Whenever the outcome of a document is uncertain, Envia hands it to ResolverPorConsulta,
 * which queries its key in rounds. That function attaches the protocol when the DigestValue
 * matches, and otherwise raises EOrvoNFeSituacaoIndefinida with every unsettled key. A single wait
 * function, sleeping on the calling thread by default, is shared by those query rounds and by the
 * receipt service. Inutiliza checks the CNPJ and runs the number disablement.
 */
#include "services/webservices/web_services.h"

#include "model/validation/document_checks.h"
#include "platform/util/strings.h"
#include "services/documents/nota_fiscal.h"
#include "services/documents/notas_fiscais.h"
#include "services/orvo_nfe.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace orvo {

namespace {

// Default wait: blocks the calling thread for the given time.
void dormir(unsigned milissegundos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

// The model of the first document decides for the whole batch; an empty batch counts as not NFC-e.
bool EhNFCe(TNotasFiscais &notas) {
    return notas.Count() > 0 && notas.Items(0).NFe().Ide.modelo == 65;
}

} // namespace

TWebServices::TWebServices(TOrvoNFe &AOwner)
    : FOrvoNFe(AOwner), FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner, AOwner.NotasFiscais())),
      FConsultaSituacao(std::make_unique<ConsultaSituacaoNFe>(AOwner)),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais())),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe())),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FConsultaCadastro(std::make_unique<TNFeConsultaCadastro>(AOwner)) {
    // Installs the default wait and hands it to the receipt service, so receipt polling and the
    // key query rounds wait the same way.
    SetEsperar(dormir);
}

TWebServices::~TWebServices() = default;

void TWebServices::SetEsperar(Esperar esperar) {
    // An empty function falls back to sleeping; the receipt service gets the same function, so one
    // hook replaces both waits.
    FEsperar = esperar ? std::move(esperar) : Esperar(dormir);
    FRetorno->SetEsperar(FEsperar);
}

void TWebServices::esperar(unsigned milissegundos) {
    // A zero interval never calls the wait function.
    if (milissegundos > 0)
        FEsperar(milissegundos);
}

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado) {
    // The numeric lot goes out as its decimal text, e.g. 42 becomes "42".
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const std::string &ALote, bool ASincrono, bool AZipado) {
    TNotasFiscais &notas = FOrvoNFe.NotasFiscais();
    // Both services are cleared so no status, receipt or protocol from an earlier batch leaks into
    // this one.
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->SetLote(ALote);
    FEnviar->SetSincrono(ASincrono);
    FEnviar->SetZipado(AZipado);

    // Every document of the batch, by index 0..Count-1, with one reason.
    auto todas = [&notas](Pendencia motivo) {
        std::vector<NotaPendente> lista;
        for (int i = 0; i < notas.Count(); ++i)
            lista.push_back({i, motivo});
        return lista;
    };

    // One send of the signed batch; nullopt when its answer was lost and the
    // query by key settled it.
    auto enviar = [&]() -> std::optional<bool> {
        // Only a failure whose answer is marked uncertain is absorbed; ResolverPorConsulta then
        // either attaches every protocol (so Envia returns true) or raises.
        try {
            return FEnviar->Executar();
        } catch (const EOrvoDFeException &) {
            if (!FEnviar->RespostaIncerta())
                throw;
            ResolverPorConsulta(todas(Pendencia::Perdida), FEnviar->MotivoIncerteza(), "");
            return std::nullopt;
        }
    };

    std::optional<bool> enviado = enviar();
    if (!enviado)
        return true;
    // The asynchronous fallback applies only to a failed synchronous send with cStat 776, no
    // protocol in the answer and a batch that is not NFC-e.
    if (!*enviado && FEnviar->Sincrono() && FEnviar->cStat() == 776 &&
        !FEnviar->TemProtocoloSincrono() && !EhNFCe(notas)) {
        // The authority has no synchronous mode: the same signed batch goes
        // asynchronously and its receipt is waited for.
        bool tratado = false;
        FOrvoNFe.FazerLog("Autorizadora sem o modo síncrono (776): lote " + ALote +
                              " reenviado no modo assíncrono",
                          tratado);
        // Clear resets lot, mode and compression, so all three are set again before the second
        // send of the same signed batch.
        FEnviar->Clear();
        FEnviar->SetLote(ALote);
        FEnviar->SetSincrono(false);
        FEnviar->SetZipado(AZipado);
        enviado = enviar();
        if (!enviado)
            return true;
    }

    if (!*enviado) {
        const TNFeRecepcao &envio = *FEnviar;
        // A key already used: the authority may hold this very XML.
        if (envio.TemProtocoloSincrono() && envio.ProtocoloSincrono().cStat == 204) {
            // A protocol not tied to any document of the batch falls back to the first document.
            const int indice = envio.NotaDoProtocolo() >= 0 ? envio.NotaDoProtocolo() : 0;
            ResolverPorConsulta({{indice, Pendencia::Perdida}},
                                "chave já autorizada (204): " + envio.xMotivo(), "");
            return true;
        }
        // The status with its reason: "539 - Rejeição: ...".
        std::string mensagem = envio.Msg();
        // The status is prefixed only when the message is just the reason, e.g. cStat 539 with
        // xMotivo "Rejeição: ..." gives "539 - Rejeição: ...".
        if (envio.cStat() != 0 && envio.Msg() == envio.xMotivo())
            mensagem = std::to_string(envio.cStat()) + " - " + mensagem;
        // For 539 the situation of the key cited in the reason is appended to the message.
        if (envio.TemProtocoloSincrono() && envio.ProtocoloSincrono().cStat == 539)
            mensagem += SituacaoDaChaveCitada(envio.ProtocoloSincrono().xMotivo);
        FOrvoNFe.GerarException(mensagem);
        return false;
    }

    // No receipt means the authority answered synchronously; the call is settled only if the
    // protocol was attached to its document.
    if (!FEnviar->RespondeuComRecibo()) {
        // Synchronous authorisation: settled only when it reached its document.
        const int indice = FEnviar->NotaDoProtocolo();
        if (FEnviar->ProtocoloAnexado())
            return true;
        // A protocol matching a document but not attached is queued with a digest mismatch; a
        // protocol for a foreign key leaves the whole batch in doubt.
        if (indice >= 0)
            ResolverPorConsulta({{indice, Pendencia::Digest}}, "", "");
        else
            ResolverPorConsulta(todas(Pendencia::Perdida),
                                "protocolo de uma chave que não é do lote (" +
                                    FEnviar->ProtocoloSincrono().chNFe + ")",
                                "");
        return true;
    }

    FRetorno->SetRecibo(FEnviar->Recibo());
    // The receipt query polls with the shared wait; its result is used only once the checks below
    // are passed.
    const bool processado = FRetorno->Executar();
    // A lost receipt answer leaves every document in doubt; the receipt is passed on so the report
    // names it.
    if (FRetorno->UltimaRespostaPerdida()) {
        ResolverPorConsulta(todas(Pendencia::Perdida), FRetorno->MotivoIncerteza(),
                            FRetorno->Recibo());
        return true;
    }
    if (FRetorno->cStat() == 105) {
        // Attempts spent while the batch was still being processed.
        ResolverPorConsulta(todas(Pendencia::Perdida), "", FRetorno->Recibo());
        return true;
    }
    if (FRetorno->NFeRetorno().cStat != 104) {
        // The batch was accepted (103): whatever the receipt query says now,
        // the documents may be authorised; only their keys can tell.
        ResolverPorConsulta(todas(Pendencia::Perdida),
                            "consulta do recibo " + FRetorno->Recibo() + " respondida com " +
                                std::to_string(FRetorno->NFeRetorno().cStat) + " - " +
                                FRetorno->NFeRetorno().xMotivo,
                            "");
        return true;
    }

    std::vector<NotaPendente> pendentes;
    std::string motivo;
    // Documents the receipt left without a result start as lost answers.
    for (const int indice : FRetorno->NotasIndefinidas()) {
        pendentes.push_back({indice, Pendencia::Perdida});
    }
    // Documents that got a protocol with another digest are marked as such.
    for (NotaPendente &p : pendentes) {
        // The key is compared with the digits of chDFe, so a prefix such as "NFe" before the key
        // does not prevent a match.
        const std::string chave = notas.Items(p.indice).NumID();
        for (int i = 0; i < FRetorno->NFeRetorno().ProtDFe.Count(); ++i)
            if (onlyDigits(FRetorno->NFeRetorno().ProtDFe[i].chDFe) == chave)
                p.motivo = Pendencia::Digest;
    }
    // A key already used (204): the authority may hold this very XML.
    bool duplicidade = false;
    // A 204 document is added only once, even if it is already pending for another reason.
    for (int i = 0; i < notas.Count(); ++i)
        if (notas.Items(i).cStat() == 204 &&
            std::none_of(pendentes.begin(), pendentes.end(),
                         [i](const NotaPendente &p) { return p.indice == i; })) {
            pendentes.push_back({i, Pendencia::Perdida});
            duplicidade = true;
        }
    // The reason follows a fixed priority: a foreign protocol first, then a duplicate key, then
    // the generic text.
    if (!FRetorno->ProtocolosAlheios().empty())
        motivo =
            "protocolo de uma chave que não é do lote (" + FRetorno->ProtocolosAlheios()[0] + ")";
    else if (duplicidade)
        motivo = "chave já autorizada (204)";
    else if (!pendentes.empty())
        motivo = "lote processado sem o protocolo da nota";
    if (!pendentes.empty()) {
        ResolverPorConsulta(pendentes, motivo, "");
        return true;
    }
    // A number already used under another key is reported, never retried.
    for (int i = 0; i < notas.Count(); ++i)
        if (notas.Items(i).cStat() == 539)
            FRetorno->AcrescentarMsg(SituacaoDaChaveCitada(notas.Items(i).Msg()));
    // A batch processed with rejections raises its accumulated message; false is returned after
    // that call.
    if (!processado)
        FOrvoNFe.GerarException(FRetorno->Msg());
    return processado;
}

void TWebServices::ResolverPorConsulta(std::vector<NotaPendente> pendentes,
                                       const std::string &motivo, const std::string &recibo) {
    TNotasFiscais &notas = FOrvoNFe.NotasFiscais();
    const auto &ws = FOrvoNFe.Configuracoes().WebServices();
    // Both settings have floors: with Tentativas 0 and IntervaloTentativas 500 there is one round
    // at 1000 ms spacing, and since the first round never waits, no wait happens at all.
    const unsigned intervalo = std::max(1000u, ws.IntervaloTentativas());
    const int rodadas = std::max(1, ws.Tentativas());

    struct Situacao {
        NotaPendente nota;
        std::string conhecido; // what the queries told
        bool final = false;    // nothing more to learn by asking again
    };
    std::vector<Situacao> abertas;
    for (const NotaPendente &p : pendentes)
        abertas.push_back({p, "", false});

    ProtocoloRecebido anexado;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        if (rodada > 0)
            esperar(intervalo);
        for (Situacao &s : abertas) {
            if (s.final)
                continue;
            NotaFiscal &nota = notas.Items(s.nota.indice);
            const std::string chave = nota.NumID();
            FConsultaSituacao->SetChave(chave);
            FConsultaSituacao->SetAmbiente(nota.NFe().Ide.tpAmb);
            try {
                // A failed query leaves the document open, so it is asked again next round.
                FConsultaSituacao->Executar();
            } catch (const std::exception &e) {
                s.conhecido = std::string("a consulta falhou: ") + e.what();
                continue;
            }
            const TRetConsSitNFe &ret = FConsultaSituacao->Retorno();
            if (TOrvoNFe::CstatProcessado(ret.cStat) && FConsultaSituacao->TemProtocolo()) {
                const ProtocoloRecebido protocolo = FConsultaSituacao->Protocolo();
                const std::string &digest = nota.NFe().signature.DigestValue;
                // Only a matching DigestValue proves the authority holds this exact XML; a
                // mismatch is final and reported with both digests.
                if (protocolo.digVal == digest) {
                    AnexarProtocolo(*FConsultaSituacao, FOrvoNFe, nota, protocolo,
                                    FConsultaSituacao->VersaoServico());
                    anexado = protocolo;
                    s.final = true;
                    s.conhecido.clear();
                    // The index is encoded as -1-i (0 becomes -1), so a negative value marks the
                    // document settled.
                    s.nota.indice = -1 - s.nota.indice; // settled
                    continue;
                }
                s.conhecido = "autorizada com outro XML: protocolo " + protocolo.nProt +
                              ", DigestValue do XML enviado " + digest + ", da autorização " +
                              protocolo.digVal;
                s.final = true;
            } else if (ret.cStat == 217) {
                s.conhecido = "a autoridade não a conhece (217)";
            } else {
                s.conhecido = "situação " + std::to_string(ret.cStat) + " - " + ret.xMotivo;
                s.final = true;
            }
        }
        // The rounds stop early once no document can learn more.
        if (std::all_of(abertas.begin(), abertas.end(), [](const Situacao &s) { return s.final; }))
            break;
    }

    std::vector<std::string> chaves;
    std::string digestErrado;
    std::string detalhes;
    for (const Situacao &s : abertas) {
        // Settled documents are skipped; every other one has its protocol data reset and its key
        // reported.
        if (s.nota.indice < 0)
            continue;
        NotaFiscal &nota = notas.Items(s.nota.indice);
        // Nothing of an earlier answer stays paired with this XML.
        nota.NFe().procNFe = TProcNFe{};
        chaves.push_back(nota.NumID());
        // Only the first document with a digest mismatch produces the heading line.
        if (s.nota.motivo == Pendencia::Digest && digestErrado.empty())
            digestErrado = "DigestValue do documento " + nota.NumID() + " não confere.\r\n";
        detalhes += "- chave " + nota.NumID() + ": " + s.conhecido;
        // When a receipt is given, every reported document carries the note that it was still
        // processing.
        if (!recibo.empty())
            detalhes += "; recibo " + recibo + " ainda em processamento (105)";
        detalhes += "\r\n";
    }
    // Every document was settled, so the send takes the last attached protocol as its result.
    if (chaves.empty()) {
        // Settled as if it had been the answer.
        FEnviar->DefinirResultado(anexado.cStat, anexado.nProt, anexado.xMotivo);
        return;
    }
    std::string mensagem = digestErrado;
    mensagem += "Situação indefinida da(s) NF-e enviada(s)";
    if (!motivo.empty())
        mensagem += " (" + motivo + ")";
    mensagem += ":\r\n" + detalhes +
                "Consulte ou reenvie o mesmo XML assinado; nunca o emita com outro número.";
    bool tratado = false;
    // The full report is logged before the exception carries it and the unsettled keys.
    FOrvoNFe.FazerLog("ERRO: " + mensagem, tratado);
    throw EOrvoNFeSituacaoIndefinida(mensagem, chaves);
}

std::string TWebServices::SituacaoDaChaveCitada(const std::string &xMotivo) {
    // The cited key is the first run of 44 digits in the reason; without one nothing is appended.
    const std::string chave = firstDigitRun(xMotivo, 44);
    if (chave.empty())
        return {};
    try {
        FConsultaSituacao->SetChave(chave);
        FConsultaSituacao->Executar();
        const TRetConsSitNFe &ret = FConsultaSituacao->Retorno();
        std::string texto = "\r\nNF-e já emitida com este número: chave " + chave + ", situação " +
                            std::to_string(ret.cStat) + " - " + ret.xMotivo;
        if (!ret.protNFe.nProt.empty())
            texto += ", protocolo " + ret.protNFe.nProt;
        return texto;
    } catch (const std::exception &e) {
        return "\r\nNF-e já emitida com este número: chave " + chave +
               " (a consulta falhou: " + e.what() + ")";
    }
}

void TWebServices::Inutiliza(const std::string &ACNPJ, const std::string &AJustificativa, int Ano,
                             int Modelo, int Serie, int NumeroInicial, int NumeroFinal) {
    // Only the digits of the CNPJ are validated and sent, e.g. "12.345.678/0001-90" becomes
    // "12345678000190".
    const std::string cnpj = onlyDigits(ACNPJ);
    if (!CNPJouCPFCorreto(cnpj))
        throw EOrvoNFeException("CNPJ: " + cnpj + ", inválido.");
    TNFeInutilizacao &inutilizacao = *FInutilizacao;
    inutilizacao.SetCNPJ(cnpj);
    inutilizacao.SetModelo(Modelo);
    inutilizacao.SetSerie(Serie);
    inutilizacao.SetAno(Ano);
    inutilizacao.SetNumeroInicial(NumeroInicial);
    inutilizacao.SetNumeroFinal(NumeroFinal);
    inutilizacao.SetJustificativa(AJustificativa);
    // A refused disablement is reported through GerarException with the service message.
    if (!inutilizacao.Executar())
        FOrvoNFe.GerarException(inutilizacao.Msg());
}

} // namespace orvo
