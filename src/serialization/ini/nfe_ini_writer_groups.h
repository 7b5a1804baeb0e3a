#pragma once
// The groups of the INI form, written in the order of the document. Private
// to the writer.

#include "model/nfe.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "platform/types/ini_file.h"
#include "serialization/ini/nfe_ini_sections.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace orvo::nfeini {

// Writes the keys of one section with the value formats of the form. The
// section is added on its first key, so a group that writes none leaves no
// trace. Each group writes each of its keys once, so keys written into a
// section this writer added are appended without a look-up; a section that
// was there already (a key added to an earlier group) is searched.
class IniOut {
public:
    using Key = IniFile::Key;

    IniOut(IniFile &ini, std::string name) : ini_(ini), name_(std::move(name)) {}

    // Text as held; a line break (CR LF, CR or LF) becomes "|".
    void text(const Key &key, std::string_view value) const;
    void integer(const Key &key, long long value) const;
    // Fixed-point amount and double: the shortest text with at most 15
    // significant digits, "." as decimal mark (4 -> "4", 12.5 -> "12.5").
    void money(const Key &key, Currency value) const;
    void number(const Key &key, double value) const;
    // "dd/mm/yyyy"; "dd/mm/yyyy hh:nn:ss" with the time left out at
    // midnight; "dd/mm/yyyy hh:nn:ss" always.
    void date(const Key &key, TDateTime value) const;
    void dateTime(const Key &key, TDateTime value) const;
    void fullDateTime(const Key &key, TDateTime value) const;
    // A code text from the enumeration's member-to-code conversion.
    template <typename E> void code(const Key &key, std::string (*convert)(E), E v) const {
        text(key, convert(v));
    }

private:
    void write(const Key &key, std::string_view value) const;

    IniFile &ini_;
    std::string name_;
    mutable IniFile::SectionId id_ = static_cast<IniFile::SectionId>(-1);
    mutable bool added_ = false;
};

// The keys of a list shared with the reader, prepared once for writing.
template <typename T, std::size_t N, std::size_t... I>
constexpr std::array<IniFile::Key, N> preparedKeys(const T (&list)[N], std::index_sequence<I...>) {
    return {IniFile::Key(list[I].key)...};
}
template <typename T, std::size_t N>
constexpr std::array<IniFile::Key, N> preparedKeys(const T (&list)[N]) {
    return preparedKeys(list, std::make_index_sequence<N>());
}

inline IniOut section(IniFile &ini, std::string_view name) {
    return IniOut(ini, std::string(name));
}
inline IniOut section(IniFile &ini, std::string_view name, std::initializer_list<IniIndex> levels) {
    return IniOut(ini, numberedSection(name, levels));
}

// The text of IniOut::money: the shortest text with at most 15 significant
// digits, "." as decimal mark.
std::string moneyText(Currency value);

void writeHeader(IniFile &ini, const TNFe &nfe);
void writeItems(IniFile &ini, const TNFe &nfe);
void writeClosing(IniFile &ini, const TNFe &nfe);

} // namespace orvo::nfeini
