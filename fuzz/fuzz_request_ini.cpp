// A host's request INI over any text, taken the way issuing takes it up to
// the send: every section read into the invoice, then the invoice written
// as XML. Refusals are the documented exceptions.
#include "app/request_ini/request_ini_reader.h"
#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/types/profile_file.h"
#include "security/config/configuracoes_nfe.h"
#include "serialization/writer/nfe_writer.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const orvo::FixedClock relogio(orvo::EncodeDateTime(2024, 3, 15, 15, 42, 17));
    try {
        const orvo::ProfileFile ini = orvo::ProfileFile::FromBytes(orvo::fuzz::Texto(data, size));
        orvo::TNFe nfe;
        orvo::TConfiguracoesNFe configuracoes;
        orvo::RequestIniContext contexto;
        contexto.Relogio = &relogio;
        contexto.CodigoNumerico = 12345678;
        orvo::RequestIniReader(ini, nfe, configuracoes, contexto).readAll();
        orvo::TNFeW escritor(nfe);
        (void)escritor.GerarXml();
    } catch (const orvo::Exception &) {
    }
    return 0;
}
