// The reader of the registry answer over any text: it never raises.
#include "services/messages/ret_cons_cad.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TRetConsCad ret;
    ret.XmlRetorno = orvo::fuzz::Texto(data, size);
    (void)ret.LerXML();
    return 0;
}
