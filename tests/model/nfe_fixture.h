#pragma once
// A fully populated invoice for the model tests: every group holds values
// other than its defaults and every list holds at least one item.

#include "model/nfe.h"

#include <vector>

namespace orvo::test {

void FillNFe(TNFe &nfe);

// The address of every list item reachable from the invoice, nested ones
// included.
std::vector<const void *> ListItemAddresses(const TNFe &nfe);

} // namespace orvo::test
