// The reader of the query-by-key answer over any text: it never raises.
#include "services/messages/ret_cons_sit_nfe.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TRetConsSitNFe ret("4.00");
    ret.XmlRetorno = orvo::fuzz::Texto(data, size);
    (void)ret.LerXml();
    return 0;
}
