#pragma once
// TNFeEnvEvento: a batch of up to 20 events about invoices in one envEvento
// message. The batch goes to the authority its first event calls for; each
// event is copied field by field for its type, signed on its own and checked
// against the schemas before sending; each registered event becomes a
// procEventoNFe of exactly what was sent and its own answer.

#include "services/events/env_evento.h"
#include "services/events/ret_env_evento.h"
#include "services/webservices/nfe_webservice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TOrvoNFe &AOwner, TEventoNFe &AEvento);

    std::string NomeClasse() const override { return "TNFeEnvEvento"; }
    void Clear() override;

    std::int64_t idLote() const { return FidLote; }
    void SetidLote(std::int64_t value) { FidLote = value; }
    int cStat() const { return FcStat; }
    const std::string &xMotivo() const { return FxMotivo; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const TRetEventoNFe &EventoRetorno() const { return *FEventoRetorno; }
    // Whether an answer was read in the last call.
    bool RespostaLida() const { return FRespostaLida; }

    // The event folder for the type of the batch's first event.
    std::string PastaEvento(const std::string &CNPJ, const std::string &IE);

    // Each evento element of the last call as signed and sent, in batch order
    // (empty when the call failed before the message was built).
    const std::vector<std::string> &EventosEnviados() const { return FEventosAssinados; }

    // Takes an event the authority already holds (a procEventoNFe item of a
    // query-by-key answer, registered with 135, 136 or 155) as the answer to
    // the batch's event `indice`, whose own answer was lost or was a 573:
    // the event's result comes from its retEvento and the processed event is
    // the authority's procEventoNFe, saved and kept as a fresh one would be.
    void AssumirEventoRegistrado(int indice, const TRetEventoNFe &registrado);

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;
    std::string PrefixoNomeArquivo() override;

private:
    void ValidarMensagem(const TEventoNFe &lote, bool temSchema, TSchemaNFe schema);
    // Saves (when events are saved) and keeps the processed event `proc` of
    // the batch's event `item`, in the answer item too when there is one.
    void GuardarEventoProcessado(TInfEventoCollectionItem &item, TRetInfEvento *resposta,
                                 const std::string &proc);

    std::int64_t FidLote = 0;
    TEventoNFe &FEvento;
    int FcStat = 0;
    std::string FxMotivo;
    TpcnTipoAmbiente FTpAmb{};
    std::string FCNPJ;
    std::string FIE;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
    bool FRespostaLida = false;
    // Each evento element as signed and sent, in batch order.
    std::vector<std::string> FEventosAssinados;
};

// The wall time of the configured time zone for a state ("" the configured
// state): what the authority expects in an event's time.
TDateTime AgoraNoFusoConfigurado(const TConfiguracoes &conf, const Clock &relogio,
                                 const std::string &uf = "");

} // namespace orvo
