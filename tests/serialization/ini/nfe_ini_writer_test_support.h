#pragma once
// Invoices for the INI writer tests: one model that fills every field the
// INI form carries, and the comparison of two models group by group.

#include "model/nfe.h"

#include <gtest/gtest.h>

namespace orvo::testing {

// A valid access key (cUF 35, 2403, CNPJ 11222333000181, model 55, series 1,
// number 1234, tpEmis 1, cNF 12345678).
inline constexpr const char *kChave = "35240311222333000181550010000012341123456781";

// Every field of the INI form set to a value other than its default, with
// the reader's presence keys filled in; layout 4.00 and three items (a fuel
// item under a shared-ICMS CST with every subgroup, a Simples Nacional item
// with the single-phase reform tax, a repass item with credit transfer).
TNFe NFeCompleta();

// Compares two models group by group and item by item, naming the group
// that differs.
void ExpectMesmoModelo(const TNFe &lido, const TNFe &esperado);

} // namespace orvo::testing
