// The reader of the distribution answer over any text: it reads, or raises
// its documented Exception keeping what it read, and never unpacks more than
// its cap.
#include "platform/exceptions.h"
#include "services/messages/ret_dist_dfe_int.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvo::TRetDistDFeInt ret;
    ret.Leitor.Arquivo = orvo::fuzz::Texto(data, size);
    try {
        (void)ret.LerXml();
    } catch (const orvo::Exception &) {
    }
    return 0;
}
