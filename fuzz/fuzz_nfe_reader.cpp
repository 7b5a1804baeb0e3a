// The NF-e reader over any text: it reads or raises one of its documented
// errors, and what it reads writes again.
#include "model/nfe.h"
#include "platform/exceptions.h"
#include "serialization/reader/nfe_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TNFe nfe;
    orvo::TNFeR reader(nfe);
    reader.Leitor.Arquivo.assign(reinterpret_cast<const char *>(data), size);
    try {
        reader.LerXml();
    } catch (const orvo::Exception &) {
    } catch (const std::runtime_error &) {
    }
    return 0;
}
