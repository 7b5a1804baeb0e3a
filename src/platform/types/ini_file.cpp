/*
 * Holds an INI-style settings document in memory, reads it from text or a file, lets callers query
 * and edit it, and writes it back as text. Every name and line is appended to one text buffer and
 * addressed by 32-bit offsets. Each line becomes an entry, and a section links its entries in
 * order through `next`. Sections are found through an open-addressing table of section index + 1.
 * Keys are found by walking a section's list behind a 256-bit hash mask, or through a block of
 * `keySlots_` once the section outgrows `kWalkedKeys`. Edits only append: replaced text, unlinked
 * entries and outgrown slot blocks stay behind until `Clear`, and `textBytes_`/`lines_` track only
 * the live part, for sizing the output.
 */
#include "platform/types/ini_file.h"

#include "platform/exceptions.h"
#include "platform/types/keyed_hash.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvo {

namespace {

// Decimal, or "$"/"0x" hexadecimal taking the full unsigned width of
// `bits`; an optional sign first. False for anything else.
bool parseIniInteger(std::string_view text, int bits, std::int64_t &out) {
    // Trimmed first, so " $1F " parses; `s` keeps the sign for the decimal path, while `digits`
    // drops sign and prefix for the hex path.
    const std::string t = trim(text);
    std::string_view s = t;
    bool negative = false;
    std::string_view digits = s;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        digits.remove_prefix(1);
    }
    bool hex = false;
    // "0x" needs at least one digit after it; a bare "0x" is left to the decimal parser.
    if (!digits.empty() && digits.front() == '$') {
        hex = true;
        digits.remove_prefix(1);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        hex = true;
        digits.remove_prefix(2);
    }
    // The decimal path parses `s`, sign included, and for 32 bits rejects anything outside int32
    // instead of wrapping it.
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
    // At most 8 hex digits for 32 bits and 16 for 64, with leading zeros counted, so the shifts
    // below never lose bits.
    if (digits.empty() || digits.size() > std::size_t(bits / 4))
        return false;
    std::uint64_t u = 0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return false;
        u = (u << 4) | std::uint64_t(d);
    }
    // A minus sign takes the two's complement of the unsigned value: "-$1" gives all ones.
    if (negative)
        u = std::uint64_t(0) - u;
    // For 32 bits the low word is read as signed, so "$FFFFFFFF" gives -1 and "$80000000" gives
    // -2147483648; for 64 bits "$FFFFFFFFFFFFFFFF" gives -1.
    out = bits == 32 ? std::int64_t(static_cast<std::int32_t>(static_cast<std::uint32_t>(u)))
                     : static_cast<std::int64_t>(u);
    return true;
}

// Reads digits [min..max] long at `pos`; false when absent.
bool readNumber(std::string_view s, std::size_t &pos, std::size_t minLen, std::size_t maxLen,
                int &out) {
    std::size_t n = 0;
    int v = 0;
    // Greedy up to `maxLen`: with a maximum of 2, "123" reads 12 and leaves the 3 for the next
    // check to reject. The maximums used here are at most 4 digits, so `v` cannot overflow.
    while (pos + n < s.size() && n < maxLen && s[pos + n] >= '0' && s[pos + n] <= '9') {
        v = v * 10 + (s[pos + n] - '0');
        ++n;
    }
    // On failure `pos` is left where it was.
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
    // Hour takes one or two digits, minute exactly two: "9:05" reads, but "9:5" does not.
    if (!readNumber(s, pos, 1, 2, h) || !expectChar(s, pos, ':') || !readNumber(s, pos, 2, 2, n))
        return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!readNumber(s, pos, 2, 2, sec))
            return false;
        // Milliseconds are only read after seconds, and a '.' must be followed by exactly three
        // digits; the comma expression steps past the '.' before reading them.
        if (pos < s.size() && s[pos] == '.' && !(++pos, readNumber(s, pos, 3, 3, ms)))
            return false;
    }
    // Ranges such as hour 24 or minute 60 are checked only here, by TryEncodeTime.
    return TryEncodeTime(h, n, sec, ms, out);
}

// The fixed texts of the settings files: "dd/mm/yyyy", optionally followed
// by a blank and a time, or a time alone. Day and month may have one digit.
bool parseIniDateTime(std::string_view text, bool allowDate, bool allowTime, TDateTime &out) {
    const std::string t = trim(text);
    const std::string_view s = t;
    std::size_t pos = 0;
    TDateTime date = 0, time = 0;
    // Any '/' anywhere selects the date form, so a time-only read (`allowDate` false) of "10/10"
    // fails rather than reading a time.
    if (s.find('/') != s.npos) {
        int d = 0, m = 0, y = 0;
        if (!allowDate || !readNumber(s, pos, 1, 2, d) || !expectChar(s, pos, '/') ||
            !readNumber(s, pos, 1, 2, m) || !expectChar(s, pos, '/') ||
            !readNumber(s, pos, 4, 4, y) || !TryEncodeDate(y, m, d, date))
            return false;
        // After the date, only one blank and a time may follow; the trim has already removed
        // trailing blanks.
        if (pos < s.size()) {
            if (!allowTime || !expectChar(s, pos, ' ') || !readTime(s, pos, time))
                return false;
        }
    } else if (!allowTime || !readTime(s, pos, time)) {
        return false;
    }
    // Anything left unread, such as a second blank or trailing text, rejects the whole value.
    if (pos != s.size())
        return false;
    // Date and time-of-day fraction are added: "05/03/2024 06:00" is the date's day count + 0.25.
    out = date + time;
    return true;
}

// Two digits for values 0..99; the callers pass decoded calendar and clock fields.
std::string two(int v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string formatIniDate(const DateTimeParts &p) {
    // Zero-filled day and month, so 5 March 2024 is written as "05/03/2024", which
    // parseIniDateTime reads back.
    return two(p.day) + "/" + two(p.month) + "/" + zeroFill(p.year, 4);
}

std::string formatIniTime(const DateTimeParts &p) {
    // Seconds are the finest unit written; milliseconds are dropped.
    return two(p.hour) + ":" + two(p.minute) + ":" + two(p.second);
}

} // namespace

// Public access to the same parsers the typed Read methods use.
bool tryParseIniInteger(std::string_view text, int bits, std::int64_t &out) {
    return parseIniInteger(text, bits, out);
}

bool tryParseIniDateTime(std::string_view text, bool allowDate, bool allowTime, TDateTime &out) {
    return parseIniDateTime(text, allowDate, allowTime, out);
}

// ASCII letters are lowered; after a 0xC3 lead byte, U+00C0..U+00DE except U+00D7 are lowered by
// adding 0x20 to the trail byte ("Ç" to "ç"). Length and byte positions never change.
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
            // The byte after a 0xC3 lead is skipped either way, so it is never read as a lead
            // itself; a 0xC3 at the very end is left as is.
            ++i;
        }
    }
    return out;
}

std::uint64_t iniNameHash(std::string_view name, std::uint64_t scope) {
    SipHasher hasher(processHashKey());
    // The scope word goes in first, so equal names hashed under different scopes differ.
    hasher.addWord(scope);
    bool trail = false;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        hasher.add(foldIniByte(c, trail));
        // `trail` is true only for the byte right after a 0xC3 lead; a 0xC3 that is itself a trail
        // does not start a new pair.
        trail = !trail && c == 0xC3;
    }
    return hasher.finish();
}

namespace {

// The hash the settings tables keep: its low bits place a name, its high
// bits stand for it in a section's bit mask.
std::uint32_t nameHash(std::string_view name) {
    // Only the low 32 bits of the 64-bit hash are kept.
    return static_cast<std::uint32_t>(iniNameHash(name));
}

// Equal once folded; folding keeps the length and the place of every 0xC3
// lead, so the two names are walked side by side.
bool sameIniName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    bool trail = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Folding is only done where the bytes differ, and `trail` follows `a`; both names have
        // their 0xC3 leads in the same places whenever they match.
        if (x != y && foldIniByte(x, trail) != foldIniByte(y, trail))
            return false;
        trail = !trail && x == 0xC3;
    }
    return true;
}

// The table size for `count` positions: a power of two at most half full.
std::size_t slotsFor(std::size_t count) {
    // At least 16 slots and at least twice `count`: 0 gives 16, and 20 gives 64.
    std::size_t n = 16;
    while (n < 2 * count)
        n *= 2;
    return n;
}

} // namespace

namespace {

// A table slot whose entry was deleted: it keeps probes going and matches
// nothing.
constexpr std::uint32_t kDeletedEntry = 0xFFFFFFFFu;
// Return value of findSlot when the key is absent; slot values themselves are entry index + 1,
// with 0 meaning empty.
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
// Sections with up to this many lines are walked instead of indexed; past
// that a table holds up to three quarters of its slots.
constexpr std::uint32_t kWalkedKeys = 8;
// The size of a section's first key block, built when its ninth line arrives.
constexpr std::uint32_t kFirstTable = 32;

// The bit of a key's hash in a section's mask: word, then bit.
std::size_t maskWord(std::uint32_t hash) {
    // The top two bits pick one of four 64-bit words.
    return hash >> 30;
}
// Bits 24..29 pick the bit, so the mask has 256 bits in all.
std::uint64_t maskBit(std::uint32_t hash) {
    return std::uint64_t{1} << (hash >> 24 & 63);
}
bool tableFull(std::uint32_t keys, std::uint32_t size) {
    // Full past three quarters, computed in 64 bits so large counts do not overflow: 25 keys in 32
    // slots gives 100 > 96.
    return 4 * std::uint64_t{keys} > 3 * std::uint64_t{size};
}

} // namespace

void IniFile::Clear() {
    text_.clear();
    textBytes_ = 0;
    lines_ = 0;
    sections_.clear();
    entries_.clear();
    sectionSlots_.clear();
    keySlots_.clear();
}

void IniFile::Reserve(std::size_t sections, std::size_t keys, std::size_t textBytes) {
    sections_.reserve(sections);
    entries_.reserve(keys);
    text_.reserve(textBytes);
}

std::uint32_t IniFile::store(std::string_view name, std::string_view value, bool isKey) {
    const std::size_t size = name.size() + (isKey ? 1 : 0) + value.size();
    // Offsets and sizes are 32-bit, so the buffer may never pass the uint32 maximum; checked
    // before any byte is appended.
    if (size > std::numeric_limits<std::uint32_t>::max() - text_.size())
        throw Exception("Documento INI maior que 4 GiB.");
    const auto start = static_cast<std::uint32_t>(text_.size());
    text_.append(name);
    if (isKey)
        text_ += '=';
    text_.append(value);
    return start;
}

std::uint32_t IniFile::findSection(std::string_view name) const {
    return findSection(name, nameHash(name));
}

std::uint32_t IniFile::findSection(std::string_view name, std::uint32_t hash) const {
    if (sectionSlots_.empty())
        return kNone;
    // Slot values are section index + 1, with 0 meaning empty; indexSection keeps the table at
    // most half full, so every probe reaches an empty slot and stops.
    const std::size_t mask = sectionSlots_.size() - 1;
    for (std::size_t i = hash & mask; sectionSlots_[i] != 0; i = (i + 1) & mask) {
        const std::uint32_t s = sectionSlots_[i] - 1;
        if (sections_[s].hash == hash && sameIniName(sectionName(sections_[s]), name))
            return s;
    }
    return kNone;
}

std::size_t IniFile::findSlot(const Section &section, std::string_view key,
                              std::uint32_t hash) const {
    // A size of 0 means the section is still walked and has no block.
    if (section.size == 0)
        return kNoSlot;
    const std::size_t mask = section.size - 1;
    // DeleteKey never lowers `keys`, so tombstones stay counted and at least a quarter of the
    // block stays empty, which ends this loop.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = keySlots_[section.tableStart + i];
        if (slot == 0)
            return kNoSlot;
        if (slot != kDeletedEntry && entries_[slot - 1].hash == hash &&
            sameIniName(name(entries_[slot - 1]), key))
            return section.tableStart + i;
    }
}

std::uint32_t IniFile::findKey(std::uint32_t section, std::string_view key,
                               std::uint32_t hash) const {
    const Section &sec = sections_[section];
    if (sec.size != 0) {
        const std::size_t slot = findSlot(sec, key, hash);
        return slot == kNoSlot ? kNone : keySlots_[slot] - 1;
    }
    // Only key lines set mask bits, and bits are never cleared, so a clear bit proves absence,
    // while a set bit only allows it.
    if ((sec.mask[maskWord(hash)] & maskBit(hash)) == 0)
        return kNone;
    // Returns the first matching key in line order; lines without "=" are passed over.
    for (std::uint32_t e = sec.first; e != kNone; e = entries_[e].next)
        if (entries_[e].hash == hash && entries_[e].isKey() && sameIniName(name(entries_[e]), key))
            return e;
    return kNone;
}

void IniFile::indexSection(std::uint32_t section) {
    // `sections_` already holds the new section, so the table is rebuilt whenever it would pass
    // half full.
    if (2 * sections_.size() > sectionSlots_.size()) {
        sectionSlots_.assign(slotsFor(sections_.size()), 0);
        for (std::uint32_t s = 0; s < sections_.size(); ++s)
            placeSection(s);
    } else {
        placeSection(section);
    }
}

void IniFile::placeSection(std::uint32_t section) {
    const std::size_t mask = sectionSlots_.size() - 1;
    std::size_t i = sections_[section].hash & mask;
    // Linear probing without a duplicate check; callers place only sections that findSection did
    // not find.
    while (sectionSlots_[i] != 0)
        i = (i + 1) & mask;
    sectionSlots_[i] = section + 1;
}

void IniFile::buildKeyTable(Section &section) {
    // A new block at the end, twice the size (or the first); the old one
    // is left behind. Of repeated keys only the first goes in.
    const std::uint32_t size = section.size == 0 ? kFirstTable : 2 * section.size;
    // `tableStart` is 32-bit, so the slot vector must stay within that range as well.
    if (keySlots_.size() + size > std::numeric_limits<std::uint32_t>::max())
        throw Exception("Documento INI maior que 4 GiB.");
    section.tableStart = static_cast<std::uint32_t>(keySlots_.size());
    section.size = size;
    section.keys = 0;
    keySlots_.resize(keySlots_.size() + size, 0);
    // The entries are walked in line order, so where keys repeat, the first one takes the slot and
    // the later ones stay reachable only through the list.
    for (std::uint32_t e = section.first; e != kNone; e = entries_[e].next)
        if (entries_[e].isKey() &&
            findSlot(section, name(entries_[e]), entries_[e].hash) == kNoSlot)
            indexKey(section, e);
}

void IniFile::indexKey(Section &section, std::uint32_t entry) {
    const std::size_t mask = section.size - 1;
    std::size_t i = entries_[entry].hash & mask;
    while (keySlots_[section.tableStart + i] != 0)
        i = (i + 1) & mask;
    keySlots_[section.tableStart + i] = entry + 1;
    // `keys` counts occupied slots, tombstones included, for the tableFull checks.
    ++section.keys;
}

void IniFile::append(std::uint32_t section, const Entry &entry, bool indexed) {
    const auto e = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(entry);
    // The line's bytes count toward the size that Text reserves.
    textBytes_ += line(entry).size();
    ++lines_;
    Section &s = sections_[section];
    if (s.last == kNone)
        s.first = e;
    else
        entries_[s.last].next = e;
    s.last = e;
    // The mask is kept for key lines even after the section has a table, though findKey then no
    // longer reads it.
    if (entry.isKey())
        s.mask[maskWord(entry.hash)] |= maskBit(entry.hash);
    if (s.size == 0) {
        // Every line counts: a walk passes repeated keys and lines without
        // "=" too.
        if (++s.keys > kWalkedKeys)
            buildKeyTable(s);
        return;
    }
    // Not indexed means a repeated key or a line without "=": such an entry is linked, but gets no
    // slot.
    if (!indexed)
        return;
    // A rebuild walks the list, which already holds the new entry, so the entry is indexed either
    // way.
    if (tableFull(s.keys + 1, s.size))
        buildKeyTable(s);
    else
        indexKey(s, e);
}

IniFile::SectionId IniFile::SectionForWrite(std::string_view name, bool *added) {
    const std::uint32_t hash = nameHash(name);
    std::uint32_t s = findSection(name, hash);
    // `added` is optional and reports whether the name was new.
    if (added)
        *added = s == kNone;
    if (s == kNone) {
        s = static_cast<std::uint32_t>(sections_.size());
        Section section;
        section.nameOffset = store(name, {}, false);
        section.nameSize = static_cast<std::uint32_t>(name.size());
        // The name counts toward textBytes_ but not toward lines_; Text adds the brackets and the
        // line break itself.
        textBytes_ += name.size();
        section.hash = hash;
        sections_.push_back(section);
        indexSection(s);
    }
    return s;
}

void IniFile::LoadFromText(std::string_view text) {
    // Loading replaces the whole document; nothing from before is kept.
    Clear();
    // Valid UTF-8 is read in place; other text is converted first.
    std::string converted;
    // Text that is not valid UTF-8 once a BOM is stripped is read as Windows-1252 and converted.
    std::string_view utf8 = stripUtf8Bom(text);
    if (!isValidUtf8(utf8)) {
        converted = win1252ToUtf8(utf8);
        utf8 = converted;
    }
    // The document keeps at most the bytes of its text, one entry a line at
    // most and one section for each line holding a "[" at most: room made
    // once, not regrown line by line. Key tables get a slot a line to start
    // with.
    text_.reserve(utf8.size());
    // One more line than the larger count of LF or CR, so CR LF, LF-only and CR-only files are all
    // covered.
    const auto lines =
        1 + static_cast<std::size_t>(std::max(std::count(utf8.begin(), utf8.end(), '\n'),
                                              std::count(utf8.begin(), utf8.end(), '\r')));
    entries_.reserve(lines);
    keySlots_.reserve(lines);
    const auto sections =
        std::min(lines, static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '[')));
    sections_.reserve(sections);
    // The table is sized for every possible section at once, so indexSection never rebuilds it
    // during a load.
    sectionSlots_.assign(slotsFor(sections), 0);
    std::uint32_t current = kNone;
    std::size_t start = 0;
    while (start < utf8.size()) {
        // One line, ended by CR LF, LF or CR.
        const auto stop = std::find_if(utf8.begin() + static_cast<std::ptrdiff_t>(start),
                                       utf8.end(), [](char c) { return c == '\n' || c == '\r'; });
        const auto end = static_cast<std::size_t>(stop - utf8.begin());
        const std::string_view line = trimView(utf8.substr(start, end - start));
        // CR LF advances two bytes; a lone CR or LF advances one, so "\n\r" makes an empty line,
        // which is skipped.
        start = end + (end + 1 < utf8.size() && utf8[end] == '\r' && utf8[end + 1] == '\n' ? 2 : 1);
        // Comment lines and blank lines are dropped and do not come back in Text.
        if (line.empty() || line.front() == ';')
            continue;
        // The name is trimmed inside the brackets; a repeated header reopens the existing section,
        // and later lines are appended to it.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            current = static_cast<std::uint32_t>(
                SectionForWrite(trimView(line.substr(1, line.size() - 2))));
            continue;
        }
        // Lines before the first section header are dropped.
        if (current == kNone)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            Entry e;
            e.line = store({}, line, false);
            // A size of `kNone` marks the line as not a key; its whole text is stored as the
            // value.
            e.nameSize = kNone;
            e.valueSize = static_cast<std::uint32_t>(line.size());
            append(current, e, false);
            continue;
        }
        // The line is trimmed: the name can only end in blanks, the value
        // only start with them.
        const std::string_view name = trimView(line.substr(0, eq));
        const std::string_view value = trimView(line.substr(eq + 1));
        Entry e;
        // The repeat check runs before append, since the new entry would otherwise find itself.
        e.hash = nameHash(name);
        // A repeated key is kept as a line of its own; the first one is found.
        const bool first = findKey(current, name, e.hash) == kNone;
        e.line = store(name, value, true);
        e.nameSize = static_cast<std::uint32_t>(name.size());
        e.valueSize = static_cast<std::uint32_t>(value.size());
        append(current, e, first);
    }
}

void IniFile::LoadFromFile(const std::filesystem::path &path) {
    LoadFromText(readFile(path));
}

std::string IniFile::Text(std::string_view lineBreak, bool blankLineAfterSection) const {
    const std::string_view afterSection = blankLineAfterSection ? lineBreak : std::string_view();
    std::string out;
    // The running counts give the size ahead (a guess for the string only).
    out.reserve(textBytes_ + sections_.size() * (2 + lineBreak.size() + afterSection.size()) +
                lines_ * lineBreak.size());
    // Sections come out in creation order and lines in list order, so a loaded document is written
    // back in its order, minus dropped lines and with "name = value" spaces removed.
    for (const Section &s : sections_) {
        out += '[';
        out += sectionName(s);
        out += ']';
        out += lineBreak;
        for (std::uint32_t e = s.first; e != kNone; e = entries_[e].next) {
            out += line(entries_[e]);
            out += lineBreak;
        }
        out += afterSection;
    }
    return out;
}

void IniFile::SaveToFile(const std::filesystem::path &path, std::string_view lineBreak) const {
    writeFileAtomic(path, Text(lineBreak));
}

const IniFile::Entry *IniFile::findEntry(std::string_view section, std::string_view key) const {
    const std::uint32_t s = findSection(section);
    if (s == kNone)
        return nullptr;
    const std::uint32_t e = findKey(s, key, nameHash(key));
    return e == kNone ? nullptr : &entries_[e];
}

IniFile::SectionId IniFile::FindSection(std::string_view section) const {
    const std::uint32_t s = findSection(section);
    return s == kNone ? kNoSection : SectionId{s};
}

bool IniFile::FindValue(SectionId section, std::string_view key, std::string_view &out) const {
    return FindValue(section, Key(key), out);
}

bool IniFile::FindValue(SectionId section, const Key &key, std::string_view &out) const {
    // Any id at or past the section count finds nothing.
    if (section >= sections_.size())
        return false;
    const std::uint32_t e =
        findKey(static_cast<std::uint32_t>(section), key.name(), nameHash(key.name()));
    if (e == kNone)
        return false;
    out = value(entries_[e]);
    return true;
}

bool IniFile::SectionExists(std::string_view section) const {
    return findSection(section) != kNone;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findEntry(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> out;
    out.reserve(sections_.size());
    for (const Section &s : sections_)
        out.emplace_back(sectionName(s));
    return out;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    const std::uint32_t s = findSection(section);
    // Repeated keys are listed once for each line, and lines without "=" are left out.
    if (s != kNone)
        for (std::uint32_t e = sections_[s].first; e != kNone; e = entries_[e].next)
            if (entries_[e].isKey())
                out.emplace_back(name(entries_[e]));
    return out;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> out;
    const std::uint32_t s = findSection(section);
    if (s != kNone)
        for (std::uint32_t e = sections_[s].first; e != kNone; e = entries_[e].next)
            out.emplace_back(line(entries_[e]));
    return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const Entry *e = findEntry(section, key);
    return std::string(e ? value(*e) : defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const Entry *e = findEntry(section, key);
    std::int64_t v = 0;
    // A value that is not a 32-bit integer gives the default, as does a missing key.
    return e && parseIniInteger(value(*e), 32, v) ? static_cast<int>(v) : defaultValue;
}

std::int64_t IniFile::ReadInt64(std::string_view section, std::string_view key,
                                std::int64_t defaultValue) const {
    const Entry *e = findEntry(section, key);
    std::int64_t v = 0;
    return e && parseIniInteger(value(*e), 64, v) ? v : defaultValue;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key,
                          double defaultValue) const {
    const Entry *e = findEntry(section, key);
    if (!e)
        return defaultValue;
    const auto v = tryParseDecimal(trim(value(*e)));
    return v ? *v : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // Any non-zero integer is true; text such as "true" is not an integer, so it gives the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    WriteString(SectionForWrite(section), Key(key), value);
}

void IniFile::WriteString(SectionId section, const Key &key, std::string_view value) {
    const auto s = static_cast<std::uint32_t>(section);
    const std::uint32_t hash = nameHash(key.name());
    // Only the first of repeated keys is rewritten; the later lines keep their values.
    const std::uint32_t found = findKey(s, key.name(), hash);
    if (found != kNone) {
        // The line again with the new value; the first spelling stays.
        Entry &e = entries_[found];
        const std::string spelling(name(e)); // the buffer may move
        // The stored line grows or shrinks by the change in value length; the name is unchanged.
        textBytes_ -= e.valueSize;
        textBytes_ += value.size();
        // The new line is appended and the entry pointed at it; hash and slot stay valid because
        // the name is the same.
        e.line = store(spelling, value, true);
        e.valueSize = static_cast<std::uint32_t>(value.size());
        return;
    }
    // The section may be walked or indexed; append handles both.
    append(s, key.name(), hash, value);
}

void IniFile::AppendString(SectionId section, const Key &key, std::string_view value) {
    // Adds a line even when the key exists; lookups still reach the earlier line first, in the
    // walk and in the probe.
    append(static_cast<std::uint32_t>(section), key.name(), nameHash(key.name()), value);
}

void IniFile::append(std::uint32_t section, std::string_view key, std::uint32_t hash,
                     std::string_view value) {
    Entry e;
    e.line = store(key, value, true);
    e.nameSize = static_cast<std::uint32_t>(key.size());
    e.valueSize = static_cast<std::uint32_t>(value.size());
    e.hash = hash;
    append(section, e, true);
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
    // "1" and "0" are what ReadBool reads back.
    WriteString(section, key, value ? "1" : "0");
}

TDateTime IniFile::ReadDate(std::string_view section, std::string_view key,
                            TDateTime defaultValue) const {
    const Entry *e = findEntry(section, key);
    TDateTime v = 0;
    // A date followed by a time fails here and gives the default.
    return e && parseIniDateTime(value(*e), true, false, v) ? v : defaultValue;
}

TDateTime IniFile::ReadDateTime(std::string_view section, std::string_view key,
                                TDateTime defaultValue) const {
    const Entry *e = findEntry(section, key);
    TDateTime v = 0;
    return e && parseIniDateTime(value(*e), true, true, v) ? v : defaultValue;
}

TDateTime IniFile::ReadTime(std::string_view section, std::string_view key,
                            TDateTime defaultValue) const {
    const Entry *e = findEntry(section, key);
    TDateTime v = 0;
    // Any '/' in the value makes it fail here.
    return e && parseIniDateTime(value(*e), false, true, v) ? v : defaultValue;
}

std::string IniFile::DateText(TDateTime value) {
    return formatIniDate(DecodeDateTime(value));
}

std::string IniFile::DateTimeText(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    std::string text = formatIniDate(p);
    // A time of exactly midnight is left out, and milliseconds never appear, so 00:00:00.500 is
    // written as the date alone.
    if (p.hour != 0 || p.minute != 0 || p.second != 0)
        text.append(" ").append(formatIniTime(p));
    return text;
}

void IniFile::WriteDate(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, DateText(value));
}

void IniFile::WriteDateTime(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, DateTimeText(value));
}

void IniFile::WriteTime(std::string_view section, std::string_view key, TDateTime value) {
    // The date part is ignored: 45000.5 is written as "12:00:00".
    WriteString(section, key, formatIniTime(DecodeDateTime(value)));
}

void IniFile::EraseSection(std::string_view section) {
    const std::uint32_t erased = findSection(section);
    if (erased == kNone)
        return;
    // Its entries and key slots stay behind, reached by nothing.
    textBytes_ -= sections_[erased].nameSize;
    // Only the live counters are lowered; the entries themselves stay in `entries_`.
    for (std::uint32_t e = sections_[erased].first; e != kNone; e = entries_[e].next) {
        textBytes_ -= line(entries_[e]).size();
        --lines_;
    }
    // Later sections move down one index, so a SectionId taken before this call may name a
    // different section afterwards.
    sections_.erase(sections_.begin() + erased);
    // Slots store indices, which have just shifted, so the whole table is rebuilt.
    sectionSlots_.assign(slotsFor(sections_.size()), 0);
    for (std::uint32_t s = 0; s < sections_.size(); ++s)
        placeSection(s);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::uint32_t s = findSection(section);
    if (s == kNone)
        return;
    Section &sec = sections_[s];
    const std::uint32_t hash = nameHash(key);
    const std::uint32_t found = findKey(s, key, hash);
    if (found == kNone)
        return;
    // In a walked section there is no slot to clear.
    if (const std::size_t slot = findSlot(sec, key, hash); slot != kNoSlot)
        keySlots_[slot] = kDeletedEntry;
    std::uint32_t before = kNone;
    // The list is singly linked, so the predecessor is found by walking from the start.
    for (std::uint32_t e = sec.first; e != found; e = entries_[e].next)
        before = e;
    (before == kNone ? sec.first : entries_[before].next) = entries_[found].next;
    // Removing the last line moves `last` back, to `kNone` when the section empties.
    if (sec.last == found)
        sec.last = before;
    textBytes_ -= line(entries_[found]).size();
    --lines_;
    // A walked section finds a later repeat by itself, because findKey walks the list.
    if (sec.size == 0)
        return;
    // A repeated key of a loaded text is found from now on.
    for (std::uint32_t e = entries_[found].next; e != kNone; e = entries_[e].next)
        if (entries_[e].isKey() && entries_[e].hash == hash &&
            sameIniName(name(entries_[e]), key)) {
            // The later repeat was left out of the table on load, so it is given a slot here, with
            // a rebuild when the block is full.
            if (tableFull(sec.keys + 1, sec.size))
                buildKeyTable(sec);
            else
                indexKey(sec, e);
            break;
        }
}

namespace {

// "\xHH" stands for the Windows-1252 character of that code.
std::string decodeIniEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Exactly two hex digits must follow "\x"; otherwise the backslash is copied as it is.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            hexDigitValue(text[i + 2]) >= 0 && hexDigitValue(text[i + 3]) >= 0) {
            const char byte =
                static_cast<char>(hexDigitValue(text[i + 2]) * 16 + hexDigitValue(text[i + 3]));
            out += win1252ToUtf8(std::string_view(&byte, 1));
            // Together with the loop's step, this skips all four characters: "\x41" becomes "A".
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
    // Text holding '[', ']' and '=' anywhere is read as a document; anything else is taken as a
    // path.
    if (s.find('[') != s.npos && s.find(']') != s.npos && s.find('=') != s.npos) {
        // Escapes are decoded value by value once the lines are split: an
        // escaped line break or bracket stays inside its value.
        ini.LoadFromText(s);
        // Without any "\x" in the text, no value needs decoding.
        if (s.find("\\x") == s.npos)
            return;
        // The loops walk copied name lists, so WriteString appending to the text does not disturb
        // them; names are not decoded, and for repeated keys only the first value is.
        for (const std::string &section : ini.ReadSections())
            for (const std::string &key : ini.ReadSection(section)) {
                const std::string value = ini.ReadString(section, key, "");
                if (value.find("\\x") != std::string::npos)
                    ini.WriteString(section, key, decodeIniEscapes(value));
            }
        return;
    }
    // Empty text, text holding both '<' and '>', and paths over 254 code points are rejected
    // before the file system is touched.
    if (s.empty() || (s.find('<') != s.npos && s.find('>') != s.npos) || utf8Length(s) > 254)
        throw Exception("String INI informada não é válida.");
    const std::filesystem::path path{std::string(s)};
    std::error_code ec;
    // The error_code overload reports a failing check as false instead of throwing, so every
    // failure gives the same "not found" message.
    if (!std::filesystem::is_regular_file(path, ec))
        throw Exception("Arquivo: " + std::string(s) + " não encontrado.");
    ini.LoadFromFile(path);
}

} // namespace orvo
