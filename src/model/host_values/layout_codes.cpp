/*
 * Narrows the read tables of three enumerations to the lists a host may write, by dropping the
 * members named in each call. Each list is built on the first call into a function-local static
 * and returned as a span over it, so the span stays valid for the rest of the program.
 */
#include "model/host_values/layout_codes.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvo {
namespace {

// The entries of a table whose member the layout has.
template <typename E>
std::vector<CodePair<E>> without(std::span<const CodePair<E>> table,
                                 std::initializer_list<E> lacking) {
    // Keeps the table's order, checking each entry one by one against the short lacking list.
    std::vector<CodePair<E>> kept;
    for (const CodePair<E> &entry : table)
        if (std::find(lacking.begin(), lacking.end(), entry.value) == lacking.end())
            kept.push_back(entry);
    return kept;
}

} // namespace

std::span<const CodePair<TpcnTipoEmissao>> layoutCodes(TpcnTipoEmissao) {
    static const auto codes = without(readCodes(TpcnTipoEmissao{}), {TpcnTipoEmissao::teSVCSP});
    return codes;
}

std::span<const CodePair<TpcnOrigemMercadoria>> layoutCodes(TpcnOrigemMercadoria) {
    static const auto codes = without(readCodes(TpcnOrigemMercadoria{}),
                                      {TpcnOrigemMercadoria::oeReservadoParaUsoFuturo});
    return codes;
}

std::span<const CodePair<TpcnCSTIcms>> layoutCodes(TpcnCSTIcms) {
    using enum TpcnCSTIcms;
    static const auto codes =
        without(readCodes(TpcnCSTIcms{}), {cst45, cst80, cst81, cstICMSOutraUF, cstICMSSN});
    return codes;
}

} // namespace orvo
