/*
 * LerIni loads the text or file once, then fills the model in three passes (header, items and
 * closing); the header pass takes the reader's version, environment and emission defaults.
 */
#include "serialization/ini/nfe_ini_reader.h"

#include "platform/types/ini_file.h"
#include "serialization/ini/nfe_ini_reader_groups.h"

#include <string>

namespace orvo {

bool TNFeIniReader::LerIni(std::string_view AIniString) {
    IniFile ini;
    LoadIniTextOrFile(ini, AIniString);
    const nfeini::ReaderDefaults defaults{VersaoDFParaTexto(VersaoDF), Ambiente, tpEmis};
    nfeini::readHeader(ini, *NFe, defaults);
    nfeini::readItems(ini, *NFe);
    nfeini::readClosing(ini, *NFe);
    return true;
}

} // namespace orvo
