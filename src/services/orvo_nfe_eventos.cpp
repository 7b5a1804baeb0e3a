// The component's query by key and its event operations.

#include "platform/util/strings.h"
#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"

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
    const bool resultado = envio.Executar();
    if (!resultado)
        GerarException(envio.Msg());
    return resultado;
}

} // namespace orvo
