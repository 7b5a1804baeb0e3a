// The reader of the service status answer over any text: it never raises.
#include "services/messages/ret_cons_stat_serv.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TRetConsStatServ ret("NFe");
    ret.XmlRetorno = orvo::fuzz::Texto(data, size);
    (void)ret.LerXml();
    return 0;
}
