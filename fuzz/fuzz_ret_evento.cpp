// The reader of the event answer over any text: it never raises.
#include "services/events/ret_env_evento.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TRetEventoNFe ret;
    ret.XmlRetorno = orvo::fuzz::Texto(data, size);
    (void)ret.LerXml();
    return 0;
}
