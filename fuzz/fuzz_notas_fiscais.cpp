// The document collection's loader over any text: the text is split into
// its documents and each one read; when the input's length is odd, each
// document read is also written again.
#include "platform/exceptions.h"
#include "services/documents/notas_fiscais.h"
#include "services/orvo_nfe.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static orvo::TOrvoNFe nfe;
    orvo::TNotasFiscais &notas = nfe.NotasFiscais();
    notas.Clear();
    try {
        (void)notas.LoadFromString(orvo::fuzz::Texto(data, size), size % 2 == 1);
    } catch (const orvo::Exception &) {
    }
    notas.Clear();
    return 0;
}
