// The component's query by key and its event operations.

#include "model/codes/dfe_codes.h"
#include "platform/util/strings.h"
#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"

#include <optional>
#include <vector>

namespace orvo {

namespace {

NotaFiscal *notaDaChave(TNotasFiscais &notas, const std::string &chave) {
    for (int i = 0; i < notas.Count(); ++i)
        if (notas.Items(i).NumID() == chave)
            return &notas.Items(i);
    return nullptr;
}

int orgaoDaChave(const std::string &chave) {
    const std::string inicio = chave.substr(0, 2);
    if (inicio.size() != 2 || onlyDigits(inicio) != inicio)
        return 0;
    return std::stoi(inicio);
}

bool eventoRegistrado(int cStat) {
    return cStat == 135 || cStat == 136 || cStat == 155;
}

// "573 - Rejeição: ...": the status with its reason.
std::string statusComMotivo(int cStat, const std::string &xMotivo) {
    return cStat == 0 ? xMotivo : std::to_string(cStat) + " - " + xMotivo;
}

// What the authority holds of one event sent in the last batch.
struct SituacaoEvento {
    enum class Tipo {
        Registrado,  // this very event: `registro` is its procEventoNFe
        OutroEvento, // the same key, type and sequence registered with another content
        Ausente,     // the authority does not hold it
        Desconhecida // the query failed
    };
    Tipo tipo = Tipo::Desconhecida;
    const TRetEventoNFe *registro = nullptr;
    std::string texto; // what the query told, for the user
};

// The event as the batch carried it, read back from the signed text.
std::optional<TDetEvento> detalheEnviado(const TNFeEnvEvento &envio, int indice) {
    const std::vector<std::string> &enviados = envio.EventosEnviados();
    if (indice < 0 || indice >= static_cast<int>(enviados.size()))
        return std::nullopt;
    TRetEventoNFe leitor;
    leitor.XmlRetorno = enviados[static_cast<std::size_t>(indice)];
    if (!leitor.LerXml())
        return std::nullopt;
    return leitor.InfEvento.detEvento;
}

const TRetInfEvento *retornoRegistrado(const TRetEventoNFe &proc) {
    for (const TRetInfEventoCollectionItem &r : proc.retEvento)
        if (eventoRegistrado(r.RetInfEvento.cStat))
            return &r.RetInfEvento;
    return nullptr;
}

// Asks the authority, by the invoice's key, whether it registered the
// batch's event `indice`. The same key, type and sequence with the same
// detail is this event (its time and signature change with every attempt;
// what the host asked for does not).
SituacaoEvento situacaoDoEvento(TWebServices &ws, const TEventoNFe &lote, int indice) {
    const TInfEvento &evento = lote.Evento.Items(indice).InfEvento;
    SituacaoEvento s;
    ConsultaSituacaoNFe &consulta = ws.ConsultaSituacao();
    consulta.SetChave(evento.chNFe);
    consulta.SetAmbiente(evento.tpAmb);
    try {
        consulta.Executar();
    } catch (const std::exception &erro) {
        s.texto = std::string("a consulta pela chave falhou: ") + erro.what();
        return s;
    }
    const std::optional<TDetEvento> enviado = detalheEnviado(ws.EnvEvento(), indice);
    for (const TRetEventoNFeCollectionItem &item : consulta.Retorno().procEventoNFe) {
        const TRetEventoNFe &proc = item.RetEventoNFe;
        const TInfEvento &registrado = proc.InfEvento;
        const TRetInfEvento *ret = retornoRegistrado(proc);
        if (ret == nullptr || onlyDigits(registrado.chNFe) != onlyDigits(evento.chNFe) ||
            registrado.tpEvento != evento.tpEvento || registrado.nSeqEvento != evento.nSeqEvento)
            continue;
        if (enviado && *enviado == registrado.detEvento) {
            s.tipo = SituacaoEvento::Tipo::Registrado;
            s.registro = &proc;
            return s;
        }
        s.tipo = SituacaoEvento::Tipo::OutroEvento;
        s.texto = "já registrado com outro conteúdo, protocolo " + ret->nProt;
        return s;
    }
    s.tipo = SituacaoEvento::Tipo::Ausente;
    s.texto = "a autoridade não o registrou (consulta: " +
              statusComMotivo(consulta.Retorno().cStat, consulta.Retorno().xMotivo) + ")";
    return s;
}

std::string descricaoDoEvento(const TInfEvento &evento) {
    return "chave " + onlyDigits(evento.chNFe) + ", evento " +
           TipoEventoParaCodigo(evento.tpEvento) + " sequência " +
           std::to_string(evento.nSeqEvento);
}

// After a lost answer: each event of the batch that the authority holds is
// taken as answered, one registered with another content as refused; when
// some event is left unknown, EOrvoNFeSituacaoIndefinida names it.
void assentarEventosPerdidos(TOrvoNFe &nfe, const std::string &motivo) {
    TInfEventoCollection &eventos = nfe.EventoNFe().Evento;
    TNFeEnvEvento &envio = nfe.WebServices().EnvEvento();
    std::vector<std::string> chaves;
    std::string detalhes;
    for (int i = 0; i < eventos.Count(); ++i) {
        TInfEventoCollectionItem &item = eventos.Items(i);
        item.RetInfEvento = TRetInfEvento{};
        const SituacaoEvento s = situacaoDoEvento(nfe.WebServices(), nfe.EventoNFe(), i);
        switch (s.tipo) {
        case SituacaoEvento::Tipo::Registrado:
            envio.AssumirEventoRegistrado(i, *s.registro);
            continue;
        case SituacaoEvento::Tipo::OutroEvento:
            // Settled: this event could only have been refused as a duplicate.
            item.RetInfEvento.cStat = 573;
            item.RetInfEvento.xMotivo = "Rejeição: Duplicidade de Evento (" + s.texto + ")";
            continue;
        case SituacaoEvento::Tipo::Ausente:
        case SituacaoEvento::Tipo::Desconhecida:
            break;
        }
        chaves.push_back(onlyDigits(item.InfEvento.chNFe));
        detalhes += "- " + descricaoDoEvento(item.InfEvento) + ": " + s.texto + "\r\n";
    }
    if (chaves.empty())
        return;
    const std::string mensagem =
        "Situação indefinida do(s) evento(s) enviado(s) (" + motivo + "):\r\n" + detalhes +
        "Envie o mesmo pedido de novo: um evento já registrado é reconhecido pela consulta.";
    bool tratado = false;
    nfe.FazerLog("ERRO: " + mensagem, tratado);
    throw EOrvoNFeSituacaoIndefinida(mensagem, chaves);
}

} // namespace

bool TOrvoNFe::Consultar(const std::string &AChave, bool AExtrairEventos) {
    if (FNotasFiscais->Count() == 0 && AChave.empty())
        GerarException("Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TNFeConsulta &consulta = FWebServices->Consulta();
    if (!AChave.empty()) {
        FNotasFiscais->Clear();
        consulta.SetNFeChave(AChave);
        consulta.SetExtrairEventos(AExtrairEventos);
        consulta.Executar();
        return true;
    }
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        consulta.SetNFeChave(FNotasFiscais->Items(i).NumID());
        consulta.SetExtrairEventos(AExtrairEventos);
        consulta.Executar();
    }
    return true;
}

bool TOrvoNFe::Cancelamento(const std::string &AJustificativa, std::int64_t ALote) {
    if (FNotasFiscais->Count() == 0)
        GerarException("Nenhuma Nota Fiscal Eletrônica Informada!");
    TNFeConsulta &consulta = FWebServices->Consulta();
    TNFeEnvEvento &envio = FWebServices->EnvEvento();
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        NotaFiscal &nota = FNotasFiscais->Items(i);
        consulta.SetNFeChave(nota.NumID());
        if (!consulta.Executar())
            GerarException(consulta.Msg());

        FEventoNFe->Evento.Clear();
        TInfEvento &evento = FEventoNFe->Evento.New().InfEvento;
        const std::string chave = consulta.NFeChave();
        evento.CNPJ = nota.NFe().Emit.CNPJCPF;
        evento.SetcOrgao(orgaoDaChave(chave));
        // The authority compares the time with its own clock in its zone.
        evento.dhEvento = AgoraNoFusoConfigurado(
            Configuracoes(), Relogio(),
            orgaoDaChave(chave) > 0 ? CodigoIBGEParaSiglaUF(orgaoDaChave(chave)) : "");
        evento.tpEvento = TpcnTpEvento::teCancelamento;
        evento.chNFe = chave;
        evento.detEvento.nProt = consulta.Protocolo();
        evento.detEvento.xJust = AJustificativa;

        try {
            EnviarEvento(ALote);
        } catch (const std::exception &) {
            // The authority's reason when it answered; a failure before any
            // answer keeps its own message.
            if (envio.RespostaLida() && !envio.EventoRetorno().xMotivo.empty())
                GerarException(envio.EventoRetorno().xMotivo);
            throw;
        }
        // A batch processed with the cancellation itself refused is no
        // cancellation.
        const TRetInfEvento &ret = FEventoNFe->Evento.Items(0).RetInfEvento;
        if (!eventoRegistrado(ret.cStat))
            GerarException(ret.xMotivo.empty() ? envio.Msg() : ret.xMotivo);
    }
    return true;
}

bool TOrvoNFe::EnviarCartaCorrecao(std::int64_t idLote) {
    FEventoNFe->Evento.Clear();
    for (const TInfEventoCollectionItem &item : FCartaCorrecao->CCe().Evento) {
        const TInfEvento &origem = item.InfEvento;
        TInfEvento &novo = FEventoNFe->Evento.New().InfEvento;
        novo.id = origem.id;
        novo.SetcOrgao(origem.cOrgao());
        novo.tpAmb = origem.tpAmb;
        novo.CNPJ = origem.CNPJ;
        novo.chNFe = origem.chNFe;
        novo.dhEvento = origem.dhEvento;
        novo.nSeqEvento = origem.nSeqEvento;
        novo.versaoEvento = origem.versaoEvento;
        novo.tpEvento = TpcnTpEvento::teCCe;
        novo.detEvento.versao = origem.detEvento.versao;
        novo.detEvento.descEvento = origem.detEvento.descEvento;
        novo.detEvento.xCorrecao = origem.detEvento.xCorrecao;
        novo.detEvento.SetxCondUso(origem.detEvento.xCondUso());
    }
    return EnviarEvento(idLote);
}

bool TOrvoNFe::EnviarEvento(std::int64_t idLote) {
    TInfEventoCollection &eventos = FEventoNFe->Evento;
    if (eventos.Count() == 0)
        GerarException("Nenhum Evento adicionado ao Lote");
    if (eventos.Count() > 20)
        GerarException("Conjunto de Eventos transmitidos (máximo de 20) excedido. "
                       "Quantidade atual: " +
                       std::to_string(eventos.Count()));
    TNFeEnvEvento &envio = FWebServices->EnvEvento();
    envio.SetidLote(idLote);
    for (TInfEventoCollectionItem &item : eventos) {
        TInfEvento &evento = item.InfEvento;
        if (evento.nSeqEvento == 0)
            evento.nSeqEvento = 1;
        evento.tpAmb = Configuracoes().WebServices().Ambiente;
        if (FNotasFiscais->Count() == 0)
            continue;
        const std::string chave = onlyDigits(evento.chNFe);
        NotaFiscal *nota = &FNotasFiscais->Items(0);
        if (!chave.empty()) {
            nota = notaDaChave(*FNotasFiscais, chave);
            if (nota == nullptr)
                GerarException("Não existe NFe com a chave [" + chave + "] carregada");
        }
        if (trim(evento.CNPJ).empty())
            evento.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (chave.empty())
            evento.chNFe = nota->NumID();
        if (evento.tpEvento == TpcnTpEvento::teCancelamento &&
            trim(evento.detEvento.nProt).empty()) {
            evento.detEvento.nProt = nota->NFe().procNFe.nProt;
            if (trim(evento.detEvento.nProt).empty()) {
                TNFeConsulta &consulta = FWebServices->Consulta();
                consulta.SetNFeChave(evento.chNFe);
                if (!consulta.Executar())
                    GerarException(consulta.Msg());
                evento.detEvento.nProt = consulta.Protocolo();
            }
        }
    }
    bool resultado = false;
    try {
        resultado = envio.Executar();
    } catch (const std::exception &) {
        // The request may have reached the authority: what it holds decides.
        if (!envio.RespostaIncerta())
            throw;
        assentarEventosPerdidos(*this, envio.MotivoIncerteza());
        return true;
    }
    if (!resultado)
        GerarException(statusComMotivo(envio.cStat(), envio.Msg()));
    // A duplicate may be this very event, registered by an attempt whose
    // answer was lost: then the authority's record is its answer.
    for (int i = 0; i < eventos.Count(); ++i) {
        if (eventos.Items(i).RetInfEvento.cStat != 573)
            continue;
        const SituacaoEvento s = situacaoDoEvento(*FWebServices, *FEventoNFe, i);
        if (s.tipo == SituacaoEvento::Tipo::Registrado)
            envio.AssumirEventoRegistrado(i, *s.registro);
    }
    return resultado;
}

} // namespace orvo
