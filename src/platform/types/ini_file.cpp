#include "platform/types/ini_file.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <limits>

namespace orvo {

namespace {

// Decimal, or "$"/"0x" hexadecimal taking the full unsigned width of
// `bits`; an optional sign first. False for anything else.
bool parseIniInteger(std::string_view text, int bits, std::int64_t &out) {
    const std::string t = trim(text);
    std::string_view s = t;
    bool negative = false;
    std::string_view digits = s;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        digits.remove_prefix(1);
    }
    bool hex = false;
    if (!digits.empty() && digits.front() == '$') {
        hex = true;
        digits.remove_prefix(1);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        hex = true;
        digits.remove_prefix(2);
    }
    if (!hex) {
        const auto v = tryParseInt64(s);
        if (!v)
            return false;
        if (bits == 32 && (*v < std::numeric_limits<std::int32_t>::min() ||
                           *v > std::numeric_limits<std::int32_t>::max()))
            return false;
        out = *v;
        return true;
    }
    if (digits.empty() || digits.size() > std::size_t(bits / 4))
        return false;
    std::uint64_t u = 0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return false;
        u = (u << 4) | std::uint64_t(d);
    }
    if (negative)
        u = std::uint64_t(0) - u;
    out = bits == 32 ? std::int64_t(static_cast<std::int32_t>(static_cast<std::uint32_t>(u)))
                     : static_cast<std::int64_t>(u);
    return true;
}

// Reads digits [min..max] long at `pos`; false when absent.
bool readNumber(std::string_view s, std::size_t &pos, std::size_t minLen, std::size_t maxLen,
                int &out) {
    std::size_t n = 0;
    int v = 0;
    while (pos + n < s.size() && n < maxLen && s[pos + n] >= '0' && s[pos + n] <= '9') {
        v = v * 10 + (s[pos + n] - '0');
        ++n;
    }
    if (n < minLen)
        return false;
    pos += n;
    out = v;
    return true;
}

bool expectChar(std::string_view s, std::size_t &pos, char c) {
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

// "hh:nn[:ss[.zzz]]" at `pos`.
bool readTime(std::string_view s, std::size_t &pos, TDateTime &out) {
    int h = 0, n = 0, sec = 0, ms = 0;
    if (!readNumber(s, pos, 1, 2, h) || !expectChar(s, pos, ':') || !readNumber(s, pos, 2, 2, n))
        return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!readNumber(s, pos, 2, 2, sec))
            return false;
        if (pos < s.size() && s[pos] == '.' && !(++pos, readNumber(s, pos, 3, 3, ms)))
            return false;
    }
    return TryEncodeTime(h, n, sec, ms, out);
}

// The fixed texts of the settings files: "dd/mm/yyyy", optionally followed
// by a blank and a time, or a time alone. Day and month may have one digit.
bool parseIniDateTime(std::string_view text, bool allowDate, bool allowTime, TDateTime &out) {
    const std::string t = trim(text);
    const std::string_view s = t;
    std::size_t pos = 0;
    TDateTime date = 0, time = 0;
    if (s.find('/') != s.npos) {
        int d = 0, m = 0, y = 0;
        if (!allowDate || !readNumber(s, pos, 1, 2, d) || !expectChar(s, pos, '/') ||
            !readNumber(s, pos, 1, 2, m) || !expectChar(s, pos, '/') ||
            !readNumber(s, pos, 4, 4, y) || !TryEncodeDate(y, m, d, date))
            return false;
        if (pos < s.size()) {
            if (!allowTime || !expectChar(s, pos, ' ') || !readTime(s, pos, time))
                return false;
        }
    } else if (!allowTime || !readTime(s, pos, time)) {
        return false;
    }
    if (pos != s.size())
        return false;
    out = date + time;
    return true;
}

std::string two(int v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string formatIniDate(const DateTimeParts &p) {
    return two(p.day) + "/" + two(p.month) + "/" + zeroFill(p.year, 4);
}

std::string formatIniTime(const DateTimeParts &p) {
    return two(p.hour) + ":" + two(p.minute) + ":" + two(p.second);
}

} // namespace

bool tryParseIniInteger(std::string_view text, int bits, std::int64_t &out) {
    return parseIniInteger(text, bits, out);
}

bool tryParseIniDateTime(std::string_view text, bool allowDate, bool allowTime, TDateTime &out) {
    return parseIniDateTime(text, allowDate, allowTime, out);
}

std::string foldIniName(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) // À..Þ except ×
                out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

void IniFile::Clear() {
    sections_.clear();
    index_.clear();
    lastWrite_ = static_cast<std::size_t>(-1);
}

void IniFile::reindex() {
    index_.clear();
    lastWrite_ = static_cast<std::size_t>(-1);
    for (std::size_t i = 0; i < sections_.size(); ++i)
        index_.emplace(foldIniName(sections_[i].name), i);
}

void IniFile::LoadFromText(std::string_view text) {
    Clear();
    std::size_t current = std::string::npos; // sections_ may reallocate: keep the position
    for (const std::string &raw : splitTextLines(toUtf8FromUtf8OrWin1252(stripUtf8Bom(text)))) {
        const std::string line = trim(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            const Section &s =
                sectionForWrite(trim(std::string_view(line).substr(1, line.size() - 2)));
            current = static_cast<std::size_t>(&s - sections_.data());
            continue;
        }
        if (current == std::string::npos)
            continue;
        auto &entries = sections_[current].entries;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            entries.push_back({std::string(), std::string(), line, false});
        else
            entries.push_back(keyEntry(trimRight(std::string_view(line).substr(0, eq)),
                                       trimLeft(std::string_view(line).substr(eq + 1))));
    }
}

void IniFile::LoadFromFile(const std::filesystem::path &path) {
    LoadFromText(readFile(path));
}

IniFile::Entry IniFile::keyEntry(std::string name, std::string value) {
    std::string key = foldIniName(name);
    return {std::move(name), std::move(key), std::move(value), true};
}

std::string IniFile::Text(std::string_view lineBreak) const {
    std::size_t size = 0;
    for (const Section &s : sections_) {
        size += s.name.size() + 2 + 2 * lineBreak.size();
        for (const Entry &e : s.entries)
            size += e.name.size() + 1 + e.value.size() + lineBreak.size();
    }
    std::string out;
    out.reserve(size);
    for (const Section &s : sections_) {
        out += '[';
        out += s.name;
        out += ']';
        out += lineBreak;
        for (const Entry &e : s.entries) {
            if (e.isKey) {
                out += e.name;
                out += '=';
            }
            out += e.value;
            out += lineBreak;
        }
        out += lineBreak;
    }
    return out;
}

void IniFile::SaveToFile(const std::filesystem::path &path, std::string_view lineBreak) const {
    writeFileAtomic(path, Text(lineBreak));
}

const IniFile::Section *IniFile::findSection(std::string_view name) const {
    const auto it = index_.find(foldIniName(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section &IniFile::sectionForWrite(std::string_view name) {
    if (lastWrite_ < sections_.size() && name == lastWriteName_)
        return sections_[lastWrite_];
    std::string folded = foldIniName(name);
    const auto it = index_.find(folded);
    if (it != index_.end()) {
        lastWrite_ = it->second;
    } else {
        sections_.push_back({std::string(name), {}});
        lastWrite_ = sections_.size() - 1;
        index_.emplace(std::move(folded), lastWrite_);
    }
    lastWriteName_.assign(name);
    return sections_[lastWrite_];
}

const IniFile::Entry *IniFile::findEntry(std::string_view section, std::string_view key) const {
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const std::string folded = foldIniName(key);
    for (const Entry &e : s->entries)
        if (e.isKey && e.key == folded)
            return &e;
    return nullptr;
}

bool IniFile::SectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findEntry(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> out;
    out.reserve(sections_.size());
    for (const Section &s : sections_)
        out.push_back(s.name);
    return out;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (e.isKey)
                out.push_back(e.name);
    return out;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            out.push_back(e.isKey ? e.name + "=" + e.value : e.value);
    return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const Entry *e = findEntry(section, key);
    return e ? e->value : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const Entry *e = findEntry(section, key);
    std::int64_t v = 0;
    return e && parseIniInteger(e->value, 32, v) ? static_cast<int>(v) : defaultValue;
}

std::int64_t IniFile::ReadInt64(std::string_view section, std::string_view key,
                                std::int64_t defaultValue) const {
    const Entry *e = findEntry(section, key);
    std::int64_t v = 0;
    return e && parseIniInteger(e->value, 64, v) ? v : defaultValue;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key,
                          double defaultValue) const {
    const Entry *e = findEntry(section, key);
    if (!e)
        return defaultValue;
    const auto v = tryParseDecimal(trim(e->value));
    return v ? *v : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section &s = sectionForWrite(section);
    std::string folded = foldIniName(key);
    for (Entry &e : s.entries)
        if (e.isKey && e.key == folded) {
            e.value.assign(value);
            return;
        }
    s.entries.push_back({std::string(key), std::move(folded), std::string(value), true});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteInt64(std::string_view section, std::string_view key, std::int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, formatGeneral(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

TDateTime IniFile::ReadDate(std::string_view section, std::string_view key,
                            TDateTime defaultValue) const {
    const Entry *e = findEntry(section, key);
    TDateTime v = 0;
    return e && parseIniDateTime(e->value, true, false, v) ? v : defaultValue;
}

TDateTime IniFile::ReadDateTime(std::string_view section, std::string_view key,
                                TDateTime defaultValue) const {
    const Entry *e = findEntry(section, key);
    TDateTime v = 0;
    return e && parseIniDateTime(e->value, true, true, v) ? v : defaultValue;
}

TDateTime IniFile::ReadTime(std::string_view section, std::string_view key,
                            TDateTime defaultValue) const {
    const Entry *e = findEntry(section, key);
    TDateTime v = 0;
    return e && parseIniDateTime(e->value, false, true, v) ? v : defaultValue;
}

void IniFile::WriteDate(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, formatIniDate(DecodeDateTime(value)));
}

void IniFile::WriteDateTime(std::string_view section, std::string_view key, TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    std::string text = formatIniDate(p);
    if (p.hour != 0 || p.minute != 0 || p.second != 0)
        text.append(" ").append(formatIniTime(p));
    WriteString(section, key, text);
}

void IniFile::WriteTime(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, formatIniTime(DecodeDateTime(value)));
}

void IniFile::EraseSection(std::string_view section) {
    const auto it = index_.find(foldIniName(section));
    if (it == index_.end())
        return;
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex();
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const auto it = index_.find(foldIniName(section));
    if (it == index_.end())
        return;
    auto &entries = sections_[it->second].entries;
    const std::string folded = foldIniName(key);
    for (auto e = entries.begin(); e != entries.end(); ++e)
        if (e->isKey && e->key == folded) {
            entries.erase(e);
            return;
        }
}

namespace {

// "\xHH" stands for the Windows-1252 character of that code.
std::string decodeIniEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            hexDigitValue(text[i + 2]) >= 0 && hexDigitValue(text[i + 3]) >= 0) {
            const char byte =
                static_cast<char>(hexDigitValue(text[i + 2]) * 16 + hexDigitValue(text[i + 3]));
            out += win1252ToUtf8(std::string_view(&byte, 1));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void LoadIniTextOrFile(IniFile &ini, std::string_view textOrPath) {
    const std::string_view s = textOrPath;
    if (s.find('[') != s.npos && s.find(']') != s.npos && s.find('=') != s.npos) {
        // Escapes are decoded value by value once the lines are split: an
        // escaped line break or bracket stays inside its value.
        ini.LoadFromText(toUtf8FromUtf8OrWin1252(s));
        for (const std::string &section : ini.ReadSections())
            for (const std::string &key : ini.ReadSection(section)) {
                const std::string value = ini.ReadString(section, key, "");
                if (value.find("\\x") != std::string::npos)
                    ini.WriteString(section, key, decodeIniEscapes(value));
            }
        return;
    }
    if (s.empty() || (s.find('<') != s.npos && s.find('>') != s.npos) || utf8Length(s) > 254)
        throw Exception("String INI informada não é válida.");
    const std::filesystem::path path{std::string(s)};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Exception("Arquivo: " + std::string(s) + " não encontrado.");
    ini.LoadFromFile(path);
}

} // namespace orvo
