#pragma once
// TRetEventoNFe: reads the event messages into the event model: the answer
// to a batch (retEnvEvento), a processed event (procEventoNFe), a request
// batch (envEvento) and a single signed event (evento).

#include "model/signature.h"
#include "services/events/evento_class.h"

#include <cstdint>
#include <string>

namespace orvo {

struct TRetInfEventoCollectionItem : NFeGroup<TRetInfEventoCollectionItem> {
    TRetInfEvento RetInfEvento;

    bool operator==(const TRetInfEventoCollectionItem &) const = default;
};
class TRetInfEventoCollection : public NFeList<TRetInfEventoCollectionItem> {};

class TRetEventoNFe {
public:
    std::int64_t idLote = 0;
    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    TInfEvento InfEvento;              // the event itself, when the text holds one
    TSignature signature;              // the Signature of the evento (bare or in its batch)
    TRetInfEventoCollection retEvento; // one item per answered event
    std::string XML;        // processed event text (UTF-8), set by the query-answer reader
    std::string XmlRetorno; // the text LerXml reads

    // Reads XmlRetorno. Never raises: false when the text is empty, does not
    // parse or misses a part it needs (what was read before stays). Nothing
    // is cleared first: a second read appends its answers. A document with
    // another root gives true with no event data.
    bool LerXml();

    // The answer to one event: the item of that key, type and sequence;
    // when none matches exactly, the only item of that key; otherwise none.
    const TRetInfEvento *RetornoDoEvento(const std::string &chNFe, TpcnTpEvento tpEvento,
                                         int nSeqEvento) const;
};

} // namespace orvo
