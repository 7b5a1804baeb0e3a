#pragma once
// What the processed invoice and the generic processed document share: the
// protocol element written from its fields or rebuilt from a stored query
// answer, the state whose offset the receipt time carries, and the cuts of
// a document's key and element out of its text.

#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"
#include "platform/util/timezone.h"

#include <string>

namespace orvo::processado {

// The fields of one protocol.
struct CamposProtocolo {
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    std::string chave;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
};

// The state whose offset a protocol's receipt time carries: the first two
// letters of verAplic, or, for a shared authority (verAplic starting with
// "SV"), the state of the key's first two digits.
std::string EstadoDoProtocolo(const std::string &verAplic, const std::string &chave);

// The offset text of the protocol's state at its receipt time, by the
// setting given.
std::string FusoDoProtocolo(const CamposProtocolo &campos, const TTimeZoneConf &fuso);

// <prot{tag} versao><infProt Id>tpAmb verAplic ch{tag} dhRecbto nProt digVal
// cStat xMotivo cMsg xMsg</infProt></prot{tag}> on one line, every child
// written, values escaped. The Id is nProt when that holds "ID", else "ID" +
// nProt. dhRecbto is followed by `offset` (empty: none).
std::string ProtocoloDosCampos(const std::string &tag, const std::string &versao,
                               const CamposProtocolo &campos, const std::string &offset);

// The protocol rebuilt from a stored answer to a query by key: the
// cancellation record (status 101, 151, 155) or the authorisation gives Id,
// dhRecbto and nProt; every other child is the first of its name in the
// whole answer. Texts are copied as they stand there (already escaped); an
// absent element is written empty.
std::string ProtocoloDaConsulta(const std::string &resposta, const std::string &tag,
                                const std::string &versao);

// The key in the document: what follows the first Id="{tag} up to the next
// double quote; empty when there is none.
std::string ChaveDoDocumento(const std::string &documento, const std::string &tag);

// The document element: from the first "<{tag} xmlns" up to and including
// the next "</{tag}>"; empty when either is missing.
std::string ElementoDoDocumento(const std::string &documento, const std::string &tag);

} // namespace orvo::processado
