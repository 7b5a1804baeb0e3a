#pragma once
// The groups of the INI form, read in the order of the document. Private to
// the reader.

#include "model/nfe.h"
#include "platform/types/ini_file.h"
#include "serialization/ini/nfe_ini_sections.h"
#include "serialization/ini/nfe_ini_values.h"

#include <string_view>

namespace orvo::nfeini {

// The section `testedFirst` when it exists, else `other`.
IniSection pickSection(const IniFile &ini, std::string_view testedFirst, std::string_view other);
IniSection pickSection(const IniFile &ini, std::string_view testedFirst, std::string_view other,
                       std::initializer_list<IniIndex> levels);

struct ReaderDefaults {
    std::string versao; // [infNFe] versao
    int ambiente;       // tpAmb
    int tpEmis;         // tpEmis
};

void readHeader(const IniFile &ini, TNFe &nfe, const ReaderDefaults &defaults);
void readItems(const IniFile &ini, TNFe &nfe);
void readClosing(const IniFile &ini, TNFe &nfe);

} // namespace orvo::nfeini
