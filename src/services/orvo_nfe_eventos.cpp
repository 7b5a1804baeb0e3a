// The component's query by key and its event operations.

#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"

namespace orvo {

bool TOrvoNFe::Consultar(const std::string &AChave, bool AExtrairEventos) {
    if (FNotasFiscais->Count() == 0 && AChave.empty())
        GerarException("Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TNFeConsulta &consulta = FWebServices->Consulta();
    if (!AChave.empty()) {
        FNotasFiscais->Clear();
        consulta.SetNFeChave(AChave);
        consulta.SetExtrairEventos(AExtrairEventos);
        consulta.Executar();
        return true;
    }
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        consulta.SetNFeChave(FNotasFiscais->Items(i).NumID());
        consulta.SetExtrairEventos(AExtrairEventos);
        consulta.Executar();
    }
    return true;
}

} // namespace orvo
