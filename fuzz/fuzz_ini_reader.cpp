// The INI reader of an invoice over any text, then the INI writer over what
// was read.
#include "model/nfe.h"
#include "platform/exceptions.h"
#include "serialization/ini/nfe_ini_reader.h"
#include "serialization/ini/nfe_ini_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    // Always taken as INI text, never as a path to open.
    text.insert(0, "[x]\n=\n");
    orvo::TNFe nfe;
    orvo::TNFeIniReader reader(nfe);
    try {
        reader.LerIni(text);
        (void)orvo::TNFeIniWriter(nfe).GravarIni();
    } catch (const orvo::Exception &) {
    } catch (const std::runtime_error &) {
    }
    return 0;
}
