#pragma once
// The codes a host may write for a field: the NF-e 4.00 layout's own list.
//
// The tables stored XML is read with hold more than the layout for a few
// fields (a contingency form the layout dropped, a reserved origin, the ICMS
// codes of other documents), so that an older or foreign document still
// reads. A host's request carries only what an invoice of this layout can
// carry: those fields have their list here, the table without the members
// the layout lacks. Every other field's list is its table.
//
//   tpEmis    1 to 7 and 9 (8, SVC-SP, is no emission form of the layout)
//   orig      0 to 8 (9 is reserved)
//   ICMS CST  of the normal regime: 00, 02, 10, 15, 20, 30, 40, 41, 50, 51,
//             53, 60, 61, 70, 90, and the spellings of the shared and
//             repass groups 10part, 90part, 41rep, 60rep (45, 80, 81, the
//             other state's 91 and "SN" belong to other documents)

#include "model/codes/codes.h"

#include <span>

namespace orvo {

std::span<const CodePair<TpcnTipoEmissao>> layoutCodes(TpcnTipoEmissao);
std::span<const CodePair<TpcnOrigemMercadoria>> layoutCodes(TpcnOrigemMercadoria);
std::span<const CodePair<TpcnCSTIcms>> layoutCodes(TpcnCSTIcms);

// Every other field: its table.
template <typename E> std::span<const CodePair<E>> layoutCodes(E field) {
    return readCodes(field);
}

} // namespace orvo
