#pragma once
// Whether two signed invoices of the same number carry the same content:
// every value compared, apart from what the program makes anew each time it
// signs the same request (the numeric code cNF and with it the key, the Id
// and cDV, the values derived from the key and the digest, the signature,
// and the time of day it gives a date the request holds without one).
//
//   auto diferencas = DiferencasDeConteudo(xmlAutorizado, xmlDesteEnvio, horaDaSaidaNoPedido);
//   if (!diferencas.empty()) motivo = DescreverDiferencas(diferencas);

#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// One value two invoices hold differently.
struct DiferencaNFe {
    // The value's name as a person reads it: "vNF", "item 1 vUnCom",
    // "item 1 ICMS vBC", "dest CNPJ".
    std::string campo;
    // The texts of the XMLs; absent when the invoice has no such value.
    std::string autorizado;
    std::string pedido;
    bool ausenteNoAutorizado = false;
    bool ausenteNoPedido = false;
};

// The values of the NFe (on its own or inside an nfeProc) of `autorizado`
// that differ from those of `pedido`, in the order of `pedido`'s document,
// those only `autorizado` has last, the invoice's total vNF first of all.
// The times of day of dhEmi and, unless `horaDaSaidaNoPedido`, of dhSaiEnt
// are not compared (their dates and UTC offsets are). Raises EOrvoException
// when either is not the XML of an NF-e.
std::vector<DiferencaNFe> DiferencasDeConteudo(std::string_view autorizado, std::string_view pedido,
                                               bool horaDaSaidaNoPedido);

// "vNF 70,00 autorizado, 72,00 no pedido; item 3 vUnCom ..." for the first
// `limite` differences, then how many more there are. Decimal values are
// shown with a decimal comma.
std::string DescreverDiferencas(const std::vector<DiferencaNFe> &diferencas,
                                std::size_t limite = 5);

} // namespace orvo
