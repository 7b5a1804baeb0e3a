// The reader of the CSC answer over any text: it never raises.
#include "services/messages/ret_adm_csc_nfce.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TRetAdmCSCNFCe ret;
    ret.XmlRetorno = orvo::fuzz::Texto(data, size);
    (void)ret.LerXml();
    return 0;
}
