#pragma once
// retConsReciNFe: the authority's answer to a receipt query, with one
// protocol per invoice once the batch is processed. Read by scanning the
// text with the tag reader.

#include "model/codes/dfe_codes.h"
#include "model/nfe_list.h"
#include "platform/types/datetime.h"
#include "serialization/reader/leitor.h"

#include <string>

namespace orvo {

// One protocol of the answer.
struct TProtDFeCollectionItem : NFeGroup<TProtDFeCollectionItem> {
    std::string Id;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    std::string chDFe; // access key
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string XMLprotDFe; // the protocol element as it stands in the answer
    int cMsg = 0;
    std::string xMsg;

    bool operator==(const TProtDFeCollectionItem &) const = default;
};
class TProtDFeCollection : public NFeList<TProtDFeCollectionItem> {};

class TRetConsReciDFe {
public:
    // AtagGrupoMsg: the document tag ("NFe"), which names the root
    // retConsReci + tag, the protocols prot + tag and their keys ch + tag.
    explicit TRetConsReciDFe(std::string AtagGrupoMsg = "NFe")
        : FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

    TLeitor Leitor; // the caller puts the answer text into Leitor.Arquivo
    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    TProtDFeCollection ProtDFe; // appended to by each read

    // Reads Leitor.Arquivo. Never raises: false when the answer's root is
    // absent or a value does not read (what was read stays). The root's
    // own fields are read outside its protocols; protocols are read only
    // when the batch is processed (104).
    bool LerXML();

private:
    void LerProtocolos();
    std::string FtagGrupoMsg;
};

} // namespace orvo
