// The event loader over any text, then the event writer over what was
// loaded. A text that starts with "<" is an event message (procEventoNFe,
// evento, envEvento or retEnvEvento); any other an event INI, read as a
// batch of correction letters when its length is odd and of any events
// otherwise.
#include "platform/exceptions.h"
#include "services/events/env_evento.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string texto = orvo::fuzz::Texto(data, size);
    orvo::TEventoNFe evento;
    try {
        const std::size_t inicio = texto.find_first_not_of(" \t\r\n");
        if (inicio != std::string::npos && texto[inicio] == '<') {
            (void)evento.LerXMLFromString(texto);
        } else {
            // Always taken as INI text, never as a path to open.
            texto.insert(0, "[x]\n=\n");
            (void)evento.LerFromIni(texto, size % 2 == 1);
        }
        (void)evento.GerarXml();
    } catch (const orvo::Exception &) {
    }
    return 0;
}
