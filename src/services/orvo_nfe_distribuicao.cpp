// The component's document distribution and NFC-e security-code operations.

#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"

namespace orvo {

// Fills the CSC-administration service held by FWebServices with the four arguments and runs it. A
// false run passes the service's message to GerarException before the result is returned.
bool TOrvoNFe::AdministrarCSC(const std::string &ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                              const std::string &ACodigoCSC) {
    TAdministrarCSCNFCe &servico = FWebServices->AdministrarCSCNFCe();
    servico.SetRaizCNPJ(ARaizCNPJ);
    servico.SetindOP(AIndOP);
    servico.SetidCsc(AIdCSC);
    servico.SetcodigoCsc(ACodigoCSC);
    const bool resultado = servico.Executar();
    if (!resultado)
        GerarException(servico.Msg());
    return resultado;
}

// Sets all five selectors on the shared distribution service on every call, so no value from an
// earlier query carries over. A failed run goes to GerarException with the service's message.
bool TOrvoNFe::DistribuicaoDFe(int AcUFAutor, const std::string &ACNPJCPF,
                               const std::string &AultNSU, const std::string &ANSU,
                               const std::string &AchNFe) {
    TDistribuicaoDFe &servico = FWebServices->DistribuicaoDFe();
    servico.SetcUFAutor(AcUFAutor);
    servico.SetCNPJCPF(ACNPJCPF);
    servico.SetultNSU(AultNSU);
    servico.SetNSU(ANSU);
    servico.SetchNFe(AchNFe);
    const bool resultado = servico.Executar();
    if (!resultado)
        GerarException(servico.Msg());
    return resultado;
}

// Queries from a last NSU: the NSU and key selectors go to DistribuicaoDFe as empty text.
bool TOrvoNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string &ACNPJCPF,
                                        const std::string &AultNSU) {
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, "", "");
}

bool TOrvoNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string &ACNPJCPF,
                                     const std::string &ANSU) {
    // Queries one NSU, with the last-NSU and key selectors left empty.
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", ANSU, "");
}

bool TOrvoNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string &ACNPJCPF,
                                          const std::string &AchNFe) {
    // Queries by invoice key, with both NSU selectors left empty.
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", "", AchNFe);
}

} // namespace orvo
