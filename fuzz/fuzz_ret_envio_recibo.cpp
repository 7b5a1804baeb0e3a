// The readers of the batch answer and of the receipt answer over any text:
// neither raises.
#include "services/messages/ret_cons_reci_dfe.h"
#include "services/messages/ret_env_dfe.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string texto = orvo::fuzz::Texto(data, size);
    orvo::TretEnvDFe lote;
    lote.XmlRetorno = texto;
    (void)lote.LerXml();
    orvo::TRetConsReciDFe recibo("NFe");
    recibo.Leitor.Arquivo = texto;
    (void)recibo.LerXML();
    return 0;
}
