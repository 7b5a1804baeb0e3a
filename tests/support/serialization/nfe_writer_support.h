#pragma once
// Invoices and checks shared by the NF-e writer tests.

#include "model/nfe.h"
#include "support/fixtures.h"

#include <functional>
#include <string>
#include <vector>

namespace orvo::testing {

// 2024-03-15 10:30:00 and friends, built without the code under test.
TDateTime DataHora(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0);

// An NF-e (model 55, layout 4.00) in production with a recipient, two items
// (ICMS00 and ICMS20), totals, transport with volumes and seals, billing
// with two duplicates, one payment, additional information and the
// technical responsible. Key digits: cUF 35, 2403, CNPJ 11222333000181,
// series 1, number 1234, tpEmis 1, cNF 12345678.
void PreencherNFe(TNFe &nfe);

// An NFC-e (model 65, layout 4.00) without recipient, one item (CSOSN 102),
// cash and card payments with change, and the QR-code supplement. Key
// digits: cUF 35, 2403, CNPJ 11222333000181, series 1, number 77, tpEmis 1,
// cNF 87654321.
void PreencherNFCe(TNFe &nfe);

// The placeholder signature values (valid Base64) used to validate.
void PreencherAssinaturaFicticia(TNFe &nfe);

// What writing a one-item NF-e produced.
struct ResultadoItem {
    std::string xml;
    std::vector<std::string> alertas;
    std::vector<std::string> errosEsquema; // filled at layout 4.00 only
};

// An NF-e with the first item of PreencherNFe only, changed by `preencher`,
// written at `versao` with a placeholder Signature (so that the schema can
// judge it) and the date-times in the state's official zone.
ResultadoItem EscreverUmItem(const std::function<void(TNFe &, TDetCollectionItem &)> &preencher,
                             double versao = 4.0);

// Schema errors of the text against nfe_v4.00.xsd (empty: valid). A parse
// failure is reported as one error.
std::vector<std::string> ErrosDeEsquema(const std::string &xml);

// The first element <tag ...>...</tag> (or <tag/>) of the text, whole;
// empty when there is none.
std::string Elemento(const std::string &xml, const std::string &tag);
// The text between <tag> and </tag> of the first such element.
std::string Conteudo(const std::string &xml, const std::string &tag);
// Number of start tags <tag> or <tag ...> in the text.
int Contar(const std::string &xml, const std::string &tag);

} // namespace orvo::testing
