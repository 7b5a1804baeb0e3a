// A reply of the integrator over any text: the result and error the command
// takes from it, its parts (refused whole when oversized), and the replies
// of the payment methods read from it.
#include "platform/exceptions.h"
#include "security/integrator/integrador_pagamento.h"
#include "security/integrator/orvo_integrador.h"

#include "fuzz_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string texto = orvo::fuzz::Texto(data, size);
    orvo::TIntegradorResposta identificacao;
    std::string erro;
    const std::string resultado = orvo::ResultadoDaRespostaIntegrador(texto, identificacao, erro);
    try {
        (void)orvo::PartesDaRespostaIntegrador(resultado);
    } catch (const orvo::EIntegradorException &) {
    }
    orvo::TRespostaPagamento pagamento;
    pagamento.SetXML(texto);
    orvo::TRespostaStatusPagamento status;
    status.SetXML(texto);
    orvo::TRespostaVerificarStatusValidador validador;
    validador.SetXML(texto);
    orvo::TRetornoRespostaFiscal fiscal;
    fiscal.SetXML(texto);
    return 0;
}
