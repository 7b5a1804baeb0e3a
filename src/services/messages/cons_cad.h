#pragma once
// ConsCad: the request of the taxpayer-registry query.

#include <string>

namespace orvo {

class TConsCad {
public:
    std::string UF;
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string Versao;

    // One line of XML without declaration. Exactly one identification is
    // written: IE when set, else CNPJ when set, else CPF (also when empty).
    std::string GerarXML() const;
};

} // namespace orvo
