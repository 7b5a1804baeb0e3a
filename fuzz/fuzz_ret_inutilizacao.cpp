// The reader of the voiding answer over any text: it never raises.
#include "services/messages/ret_inut_nfe.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TRetInutNFe ret;
    ret.XmlRetorno = orvo::fuzz::Texto(data, size);
    (void)ret.LerXml();
    return 0;
}
