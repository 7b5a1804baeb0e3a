#pragma once
// A fully populated invoice: every group holds values other than its
// defaults and every list holds at least one item.

#include "model/nfe.h"

#include <vector>

namespace orvo::testing {

void FillNFe(TNFe &nfe);

// The vehicle group of a new vehicle item (the one FillNFe puts in its
// first item), every field set to a value other than its default.
void FillVehicle(TveicProd &vehicle);

// The address of every list item reachable from the invoice, nested ones
// included.
std::vector<const void *> ListItemAddresses(const TNFe &nfe);

} // namespace orvo::testing
