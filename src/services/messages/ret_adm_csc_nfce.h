#pragma once
// retAdmCscNFCe: the authority's answer about the taxpayer's NFC-e security
// codes, with the active codes of a query or the code created or revoked.

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_layout_codes.h"
#include "model/nfe_list.h"

#include <string>

namespace orvo {

struct TRetdadosCscCollectionItem : NFeGroup<TRetdadosCscCollectionItem> {
    int idCsc = 0;
    std::string codigoCsc;
};
class TRetdadosCscCollection : public NFeList<TRetdadosCscCollectionItem> {};

class TRetAdmCSCNFCe {
public:
    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    TpcnIndOperacao indOP{};
    int cStat = 0;
    std::string xMotivo;
    TRetdadosCscCollection dadosCsc;
    std::string XmlRetorno; // the text LerXml reads

    // False when XmlRetorno is empty, does not parse or its reading fails;
    // the codes are read anew (the list is cleared first).
    bool LerXml();
};

} // namespace orvo
