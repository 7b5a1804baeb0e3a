#pragma once
// How a value that a host wrote into an INI file (a request, an event batch)
// is read: as the number or the code it means, or refused with its section
// and key named. Never taken as 0, as the default or as another code.
//
//   integer  decimal digits with an optional sign, or hexadecimal after
//            "0x" or "$"; within the type's range.
//   decimal  "." the only decimal mark, no thousands separators, an optional
//            exponent: "29.90", "-0.5", "1e3".
//   money    a decimal taken straight from its digits to four decimals,
//            halves to even ("0.00005" -> 0, "0.00015" -> 0.0002).
//   code     one of the codes the layout has for the field
//            (layout_codes.h), letter case ignored; or a run of digits
//            equal as a number to the code of one member ("3" is "03", "02"
//            is "2"). "2,0", "2.0", "+2" and "x" are no code.
//
// A blank value (absent, empty or blanks only) is nothing: the reader keeps
// its default. Any other value that is not what its key takes raises
// EConvertError:
//   "[secao] chave: '29,90' não é um número válido (o separador decimal é o ponto)"
//   "[secao] chave: 'abc' não é um número válido"           (integers)
//   "[secao] chave: 'x' não é um código válido (válidos: 1, 2)"
// The valid codes are listed when the field has at most kCodigosListados.
// A valid code that the invoice cannot carry beside another key's value
// names both keys:
//   "[ide] indIntermed: '1' não combina com indPres: '1' (<por quê>)"

#include "model/codes/codes.h"
#include "model/host_values/layout_codes.h"
#include "platform/types/currency.h"
#include "platform/util/strings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvo {

// ---------------------------------------------------------------- texts

// Nothing when the text is no such number (or, for integers, does not fit
// a signed integer of `bits` bits). Surrounding blanks are ignored.
std::optional<std::int64_t> hostInteger(std::string_view text, int bits = 32);
std::optional<double> hostDecimal(std::string_view text);
std::optional<Currency> hostMoney(std::string_view text);

// True when both are runs of digits of the same value ("03" and "3").
bool sameNumber(std::string_view a, std::string_view b);

// The member a host's text means in a code-pair table: the entry that
// text -> member finds (letter case ignored, the last matching entry), else
// the one member whose code is the same number. Nothing otherwise, also
// when two members share that number.
template <typename E>
std::optional<E> hostCode(std::string_view text, std::span<const CodePair<E>> table) {
    const std::string_view t = trimView(text);
    if (t.empty())
        return std::nullopt;
    bool ok = false;
    const E exact = BuscarEnumeradoPorCodigo<E>(ok, t, table);
    if (ok)
        return exact;
    std::optional<E> found;
    for (const CodePair<E> &entry : table) {
        if (!sameNumber(t, entry.code))
            continue;
        if (found && *found != entry.value)
            return std::nullopt;
        found = entry.value;
    }
    return found;
}

// ---------------------------------------------------------------- keys

// Tables with at most this many codes name them when a value is refused.
inline constexpr std::size_t kCodigosListados = 10;

[[noreturn]] void refuseHostNumber(std::string_view section, std::string_view key,
                                   std::string_view text, bool decimal);
[[noreturn]] void refuseHostCode(std::string_view section, std::string_view key,
                                 std::string_view text, const std::vector<std::string_view> &codes);
// As refuseHostCode, saying why in place of the valid codes.
[[noreturn]] void refuseHostCodeBecause(std::string_view section, std::string_view key,
                                        std::string_view text, std::string_view why);
// [section] key holds a valid code that the invoice cannot carry with the
// value of [section] otherKey.
[[noreturn]] void refuseHostCombination(std::string_view section, std::string_view key,
                                        std::string_view text, std::string_view otherKey,
                                        std::string_view otherText, std::string_view why);

// "1, 2, 3".
std::string hostCodeList(const std::vector<std::string_view> &codes);

// The value of [section] key read from its text: nothing when blank; any
// other text that is not what the key takes raises EConvertError.
std::optional<std::int64_t> readHostInteger(std::string_view section, std::string_view key,
                                            std::string_view text, int bits = 32);
std::optional<double> readHostDecimal(std::string_view section, std::string_view key,
                                      std::string_view text);
std::optional<Currency> readHostMoney(std::string_view section, std::string_view key,
                                      std::string_view text);

// The codes of a table as a host may write them: each non-empty code once,
// in table order.
template <typename E> std::vector<std::string_view> hostCodes(std::span<const CodePair<E>> table) {
    std::vector<std::string_view> codes;
    for (const CodePair<E> &entry : table) {
        bool repeated = entry.code.empty();
        for (std::string_view code : codes)
            repeated = repeated || equalsIgnoreCaseAscii(code, entry.code);
        if (!repeated)
            codes.push_back(entry.code);
    }
    return codes;
}

// The code `text` of [section] key among the layout's codes of E
// (layoutCodes(E{})); a refusal quotes `written`, the host's whole text
// where the code is only part of it (an ICMS CST after its origin digit).
template <typename E>
std::optional<E> readHostCodeWithin(std::string_view section, std::string_view key,
                                    std::string_view text, std::string_view written) {
    if (trimView(text).empty())
        return std::nullopt;
    const std::span<const CodePair<E>> table = layoutCodes(E{});
    if (const std::optional<E> code = hostCode<E>(text, table))
        return code;
    refuseHostCode(section, key, written, hostCodes<E>(table));
}

// The code of [section] key in the table of E.
template <typename E>
std::optional<E> readHostCode(std::string_view section, std::string_view key,
                              std::string_view text) {
    return readHostCodeWithin<E>(section, key, text, text);
}

// As above; a blank value gives the member of `defaultCode`, converted as
// the table converts (a default is the program's, not the host's: a
// default that is no code gives the table's first member).
template <typename E>
E readHostCode(std::string_view section, std::string_view key, std::string_view text,
               std::string_view defaultCode) {
    if (const std::optional<E> code = readHostCode<E>(section, key, text))
        return *code;
    bool ok = false;
    return BuscarEnumeradoPorCodigo<E>(ok, defaultCode, readCodes(E{}));
}

} // namespace orvo
