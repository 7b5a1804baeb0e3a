#pragma once
// retConsCad: the state authority's answer to a query of its taxpayer
// registry, with one record per registration found.

#include "model/nfe_list.h"
#include "platform/types/datetime.h"

#include <string>

namespace orvo {

struct TInfCadCollectionItem : NFeGroup<TInfCadCollectionItem> {
    std::string IE;
    std::string CNPJ; // zero-filled to 14 digits when present
    std::string CPF;  // zero-filled to 11 digits when present
    std::string UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    std::string xNome;
    std::string xFant;
    std::string xRegApur;
    int CNAE = 0;
    TDateTime dIniAtiv = 0;
    TDateTime dUltSit = 0;
    TDateTime dBaixa = 0;
    std::string IEUnica;
    std::string IEAtual;
    // Address (ender).
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string CEP;

    bool operator==(const TInfCadCollectionItem &) const = default;
};

class TInfCadCollection : public NFeList<TInfCadCollectionItem> {};

class TRetConsCad {
public:
    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string UF;
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    TDateTime dhCons = 0;
    int cUF = 0;
    TInfCadCollection InfCad;
    std::string XmlRetorno; // the answer text, set by the caller

    // Reads XmlRetorno. Never raises: false when the text is empty or does
    // not read. Root fields missing from the answer keep their values; the
    // records are replaced.
    bool LerXML();
};

} // namespace orvo
