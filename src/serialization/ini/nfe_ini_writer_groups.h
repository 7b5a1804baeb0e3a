#pragma once
// The groups of the INI form, written in the order of the document. Private
// to the writer.

#include "model/nfe.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "platform/types/ini_file.h"
#include "serialization/ini/nfe_ini_sections.h"

#include <string>
#include <string_view>

namespace orvo::nfeini {

// Writes the keys of one section with the value formats of the form.
class IniOut {
public:
    IniOut(IniFile &ini, std::string name) : ini_(ini), name_(std::move(name)) {}

    // Text as held; a line break (CR LF, CR or LF) becomes "|".
    void text(std::string_view key, std::string_view value) const;
    void integer(std::string_view key, long long value) const;
    // Fixed-point amount and double: the shortest text with at most 15
    // significant digits, "." as decimal mark (4 -> "4", 12.5 -> "12.5").
    void money(std::string_view key, Currency value) const;
    void number(std::string_view key, double value) const;
    // "dd/mm/yyyy"; "dd/mm/yyyy hh:nn:ss" with the time left out at
    // midnight; "dd/mm/yyyy hh:nn:ss" always.
    void date(std::string_view key, TDateTime value) const;
    void dateTime(std::string_view key, TDateTime value) const;
    void fullDateTime(std::string_view key, TDateTime value) const;
    // A code text from the enumeration's member-to-code conversion.
    template <typename E> void code(std::string_view key, std::string (*convert)(E), E v) const {
        text(key, convert(v));
    }

private:
    IniFile &ini_;
    std::string name_;
};

inline IniOut section(IniFile &ini, std::string_view name) {
    return IniOut(ini, std::string(name));
}
inline IniOut section(IniFile &ini, std::string_view name, std::initializer_list<IniIndex> levels) {
    return IniOut(ini, numberedSection(name, levels));
}

void writeHeader(IniFile &ini, const TNFe &nfe);
void writeItems(IniFile &ini, const TNFe &nfe);
void writeClosing(IniFile &ini, const TNFe &nfe);

} // namespace orvo::nfeini
