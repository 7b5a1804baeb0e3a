/*
 * Writes the values of one INI section through IniOut and turns a whole invoice into INI text.
 * Every typed IniOut write formats its value to a string and ends in write. write looks the
 * section up the first time it is called, while id_ still holds -1, and remembers whether that
 * call added the section. GravarIni checks the access key, reserves capacity, then runs the
 * header, item and closing writers in that order, which is the order the sections take in the
 * text.
 */
#include "serialization/ini/nfe_ini_writer.h"

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/ini/nfe_ini_writer_groups.h"

#include <charconv>

namespace orvo {

namespace nfeini {

void IniOut::write(const Key &key, std::string_view value) const {
    // added_ records whether SectionForWrite created the section.
    if (id_ == static_cast<IniFile::SectionId>(-1))
        id_ = ini_.SectionForWrite(name_, &added_);
    // A key in a newly added section is appended without searching, while a section that was
    // already there goes through WriteString.
    if (added_)
        ini_.AppendString(id_, key, value);
    else
        ini_.WriteString(id_, key, value);
}

void IniOut::text(const Key &key, std::string_view value) const {
    // A value with no CR or LF is written as it is, without a copy.
    if (value.find_first_of("\r\n") == std::string_view::npos) {
        write(key, value);
        return;
    }
    std::string flat;
    flat.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            flat += '|';
            // CR LF, a lone CR and a lone LF each become one "|": "a\r\nb" gives "a|b" and
            // "a\n\nb" gives "a||b".
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
        } else {
            flat += c;
        }
    }
    write(key, flat);
}

void IniOut::integer(const Key &key, long long value) const {
    // 24 bytes hold the 20 characters of the most negative long long, sign included, so to_chars
    // always has room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    write(key, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

std::string moneyText(Currency value) {
    const std::int64_t raw = value.Raw();
    constexpr std::int64_t kExact = 1000000000000000; // 15 digits
    // Amounts of 10^15 raw units or more are formatted through a double by formatGeneral.
    if (raw <= -kExact || raw >= kExact)
        return formatGeneral(value.ToDouble());
    // Under 15 significant digits the general format gives the decimal back
    // as it is: the integer part, then the fraction without trailing zeros.
    char buf[24];
    char *end = buf + sizeof buf;
    char *p = end;
    // Negating raw cannot overflow here, because raw is bounded by kExact.
    std::uint64_t units = static_cast<std::uint64_t>(raw < 0 ? -raw : raw);
    auto fraction = static_cast<int>(units % Currency::Scale);
    units /= Currency::Scale;
    if (fraction != 0) {
        int digits = 4;
        // Trailing zeros are stripped first: a fraction of 2500 becomes 25 with digits 2, so the
        // digits written are ".25".
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (; digits > 0; --digits, fraction /= 10)
            *--p = static_cast<char>('0' + fraction % 10);
        *--p = '.';
    }
    // The do-while writes at least one digit, so 0.5 gives "0.5" and zero gives "0".
    do {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (raw < 0)
        *--p = '-';
    return std::string(p, end);
}

void IniOut::money(const Key &key, Currency value) const {
    write(key, moneyText(value));
}

void IniOut::number(const Key &key, double value) const {
    write(key, formatGeneral(value));
}

void IniOut::date(const Key &key, TDateTime value) const {
    write(key, IniFile::DateText(value));
}

void IniOut::dateTime(const Key &key, TDateTime value) const {
    write(key, IniFile::DateTimeText(value));
}

void IniOut::fullDateTime(const Key &key, TDateTime value) const {
    write(key, dateTimeToBr(value));
}

} // namespace nfeini

std::string TNFeIniWriter::GravarIni() const {
    // Checked before anything is written, so an invalid key yields no INI text at all.
    if (!ChaveAcessoValida(NFe->infNFe.ID))
        throw EOrvoNFeException("NFe Inconsistente para gerar INI. Chave Inválida.");

    IniFile ini;
    // About what an invoice writes, and per item.
    const auto items = static_cast<std::size_t>(NFe->Det.Count());
    // Capacity hints that grow with the item count: 3 items give 94, 944 and 12800.
    ini.Reserve(64 + 10 * items, 512 + 144 * items, 8192 + 1536 * items);
    // Header, items and closing sections must be written in this order, because the text keeps the
    // sections in the order they were created.
    nfeini::writeHeader(ini, *NFe);
    nfeini::writeItems(ini, *NFe);
    nfeini::writeClosing(ini, *NFe);
    // No name or value holds a line break (text values have theirs
    // replaced), so leaving out the empty line after each section is the
    // same as collapsing every doubled line break.
    return ini.Text("\r\n", false);
}

} // namespace orvo
