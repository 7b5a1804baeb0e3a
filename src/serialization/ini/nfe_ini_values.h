#pragma once
// Typed reading of one section of the INI form of an invoice.
//
// Every read takes a list of key names: the key itself first, then its older
// names in order. The value is that of the first of them present in the
// section (an integer read also skips a present value that is empty or not an
// integer); when none is present the default applies.

#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "platform/types/ini_file.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvo::nfeini {

// Key names spelled out in the code have their hashes worked out when
// compiled.
using Keys = std::initializer_list<IniFile::Key>;

// The marker value that stands for "key absent" in end and presence tests.
inline constexpr std::string_view Fim = "FIM";

// Lenient decimal number: "." and "," both serve as decimal mark, and every
// mark but the last is dropped as a thousands mark. An empty or unreadable
// text gives `fallback`.
double iniNumber(std::string_view text, double fallback = 0.0);

// The amount of a lenient decimal number (see iniNumber), `fallback` for an
// empty or unreadable text.
Currency iniMoney(std::string_view text, Currency fallback = {});

// Lenient date-time, day first: "0" and the empty text give zero. A trailing
// "Z" or UTC offset ("-03:00") is dropped; "/", "-" and "." serve alike as
// date separators. Accepts "dd/mm/yyyy" and "dd/mm/yyyy hh:nn[:ss]"; raises
// EConvertError for anything else.
TDateTime iniDateTime(std::string_view text);

class IniSection {
public:
    IniSection(const IniFile &ini, std::string name)
        : ini_(ini), name_(std::move(name)), id_(ini.FindSection(name_)) {}

    const std::string &name() const { return name_; }
    bool exists() const { return id_ != IniFile::kNoSection; }

    std::string text(Keys keys, std::string_view fallback = {}) const;
    // Decimal, or hexadecimal with "0x" or "$".
    int integer(Keys keys, int fallback = 0) const;
    // Converted strictly: raises EConvertError when the text (also an empty
    // one) is not an integer.
    int strictInteger(Keys keys) const;
    Currency money(Keys keys, Currency fallback = {}) const;
    double number(Keys keys, double fallback = 0.0) const;
    TDateTime date(Keys keys) const;
    // Only the digits of the text.
    std::string digits(Keys keys) const;
    // True when any of the keys is in the section, whatever its value.
    bool present(Keys keys) const;
    // True when the value read with the default "FIM" is neither "FIM" nor
    // empty (the presence and end tests of the format).
    bool informed(Keys keys) const;

    // A code-pair conversion (`ok` false when the text matched no entry; the
    // conversion's not-found member is returned then).
    template <typename E>
    E code(E (*convert)(bool &, std::string_view), Keys keys, std::string_view fallback = {},
           bool *matched = nullptr) const {
        bool ok = false;
        std::string_view text = fallback;
        first(keys, text);
        const E value = convert(ok, text);
        if (matched)
            *matched = ok;
        return value;
    }

    // A table-driven conversion: raises for a text that matches no entry.
    template <typename E>
    E tableCode(E (*convert)(std::string_view), Keys keys, std::string_view fallback = {}) const {
        std::string_view text = fallback;
        first(keys, text);
        return convert(text);
    }

private:
    // The value of the first of the keys present in the section.
    bool first(Keys keys, std::string_view &value) const;

    const IniFile &ini_;
    std::string name_;
    IniFile::SectionId id_; // looked up once
};

} // namespace orvo::nfeini
