#pragma once
// retConsSitNFe: the authority's answer to a query by access key, with the
// invoice's protocol, an old-style cancellation record and every processed
// event of the invoice.

#include "model/codes/dfe_codes.h"
#include "model/nfe_list.h"
#include "platform/types/datetime.h"
#include "services/events/ret_env_evento.h"
#include "services/processed/proc_dfe.h"

#include <string>

namespace orvo {

class TOrvoXmlNode;
namespace mensagens {
class RespostaEmPartes;
}

// The cancellation record (infCanc) of an older layout.
struct TRetCancNFe {
    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string chNFe;
    TDateTime dhRecbto = 0;
    std::string nProt;
};

struct TRetEventoNFeCollectionItem {
    TRetEventoNFe RetEventoNFe;
};
class TRetEventoNFeCollection : public NFeList<TRetEventoNFeCollectionItem> {};

class TRetConsSitNFe {
public:
    // Versao: the service version, given to the protocol holder.
    explicit TRetConsSitNFe(const std::string &Versao = "4.00");

    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    std::string chNFe;
    TProcDFe protNFe;       // the protocol's fields; kept when an answer has none
    TRetCancNFe retCancNFe; // cStat 0 when the answer holds no cancellation record
    std::string nRec;
    std::string XMLprotNFe;                // the protNFe element as text
    TRetEventoNFeCollection procEventoNFe; // one item per processed event, renewed by each read
    std::string XmlRetorno;                // the answer text, set by the caller

    // Reads XmlRetorno. Never raises: false when the text is empty, has no
    // root or does not read (what was read before stays).
    bool LerXml();

private:
    void LerProtocolo(const TOrvoXmlNode &raiz);
    void LerCancelamento(const TOrvoXmlNode &raiz);
    // The events right under the root, each read from its own text.
    void LerEventos(const TOrvoXmlNode &raiz, const mensagens::RespostaEmPartes &partes);
};

} // namespace orvo
