/*
 * Reads and rewrites an INI profile while keeping every byte it does not change. load picks the
 * encoding: UTF-16LE or UTF-8 by their marks, otherwise UTF-8 when non-ASCII bytes are valid
 * UTF-8, otherwise Windows-1252. adopt then drops the mark, splitLines records each line's
 * position and ending in the raw bytes, and buildIndex fills open-addressed tables of sections and
 * keys. Lookups decode lines to UTF-8 on demand and compare folded names. WriteStrings gathers
 * writes in a Writes object, assembles new bytes, saves them when a path is set, and only then
 * adopts them.
 */
#include "platform/types/profile_file.h"

#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace orvo {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool hasNonAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// UTF-16LE bytes (no mark) to UTF-8; a lone surrogate becomes U+FFFD and an
// odd last byte is dropped.
std::string utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) {
        return char32_t(static_cast<unsigned char>(bytes[2 * i]) |
                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, u); // lone surrogates come out as U+FFFD
    }
    return out;
}

void appendUnit(std::string &out, char32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

std::string utf8ToUtf16Le(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const std::string &cp : utf8CodePoints(text)) {
        const auto b0 = static_cast<unsigned char>(cp[0]);
        char32_t value = 0xFFFD;
        if (cp.size() == 1 && b0 < 0x80) {
            value = b0;
        } else if (cp.size() > 1) {
            value = cp.size() == 2 ? (b0 & 0x1F) : cp.size() == 3 ? (b0 & 0x0F) : (b0 & 0x07);
            for (std::size_t i = 1; i < cp.size(); ++i)
                value = (value << 6) | (static_cast<unsigned char>(cp[i]) & 0x3F);
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            appendUnit(out, 0xD800 + (value >> 10));
            appendUnit(out, 0xDC00 + (value & 0x3FF));
        } else {
            appendUnit(out, value);
        }
    }
    return out;
}

// The name of a section header line ("[name]"), or nothing.
std::optional<std::string> headerName(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    const std::size_t close = t.find(']');
    // With "]" at position c the name is the c - 1 characters after "["; for "[a]" c is 2, giving
    // "a". Without "]", everything after "[" is taken.
    return trim(std::string_view(t).substr(1, close == std::string::npos ? close : close - 1));
}

// The key name of a "name=value" line, or nothing (comments, other lines).
std::optional<std::string> keyName(std::string_view text) {
    // Only the left side is trimmed before the tests, so a line whose first non-blank character is
    // ";" or "[" is never a key, even when it holds "=".
    const std::string t = trimLeft(text);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return trim(std::string_view(t).substr(0, eq));
}

std::string lineValue(std::string_view text) {
    // Called on lines keyName accepted, so an "=" is there. A value wrapped in matching quotes
    // loses them: "x" or 'x' reads as x, while "x' stays as it is.
    std::string value = trim(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string withoutLineBreaks(std::string_view value) {
    // CR and LF become blanks so that a written value always stays on its own single line.
    std::string out(value);
    for (char &c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// The bytes of a regular file of at most ProfileFile::kMaxBytes; nothing
// when it does not exist. Opened without blocking, so that a FIFO or a
// device is refused instead of waited on or read for ever.
std::optional<std::string> readBoundedFile(const std::filesystem::path &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        // Any failure other than a missing file is reported, so an unreadable profile is never
        // mistaken for an empty one.
        throw Exception(cannotReadMessage(path, errno));
    }
    // Closes the descriptor on every way out, including the exceptions below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Exception(cannotReadMessage(path, errno));
    if (!S_ISREG(st.st_mode))
        throw Exception("O arquivo " + path.string() + " não é um arquivo comum");
    const auto limit = static_cast<std::size_t>(ProfileFile::kMaxBytes);
    if (static_cast<std::uint64_t>(st.st_size) > limit)
        throw Exception("O arquivo " + path.string() + " excede o tamanho máximo de " +
                        std::to_string(limit / (1024 * 1024)) + " MiB");
    std::string bytes;
    // Sized one byte past the reported size: a file of 10 bytes gets 11, and the read loop ends
    // after 10 bytes and a zero return.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    // One byte more than the size: a file that grows while read is caught.
    while (got <= limit) {
        if (got == bytes.size())
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Exception(cannotReadMessage(path, errno));
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit)
        throw Exception("O arquivo " + path.string() + " excede o tamanho máximo de " +
                        std::to_string(limit / (1024 * 1024)) + " MiB");
    bytes.resize(got);
    return bytes;
}

// Lines longer than this, or documents whose bytes pass it, are not held.
constexpr std::size_t kMaxHeld = (std::size_t{1} << 30) - 1;

// Slots for `count` names: a power of two at least twice the count.
template <typename Slot> std::vector<Slot> slotsFor(std::size_t count) {
    // The smallest size is 8, and each doubling keeps it a power of two so a mask can pick slots:
    // 5 names give 16 slots, because 8 is less than 10.
    std::size_t size = 8;
    while (size < 2 * count)
        size *= 2;
    return std::vector<Slot>(size, Slot{0, 0});
}

std::uint32_t tagOf(std::uint64_t hash) {
    // The top 32 bits act as a tag kept in the slot, while the slot index comes from the low bits,
    // so most non-matching slots are skipped without decoding and comparing names.
    return static_cast<std::uint32_t>(hash >> 32);
}

// Walks the slots of hash `h` until `visit` says stop (true) for a slot of
// the same tag, or a free slot is reached; the free slot, when that is
// where it ended.
template <typename Slot, typename Visit>
std::optional<std::size_t> probe(const std::vector<Slot> &slots, std::uint64_t h, Visit visit) {
    if (slots.empty()) // an empty document has no table yet
        return std::nullopt;
    const std::size_t mask = slots.size() - 1;
    const std::uint32_t tag = tagOf(h);
    // Linear probing with wraparound; buildIndex sizes each table to at least twice its counted
    // entries, which is what guarantees a free slot ends the walk. A returned free slot is where a
    // new name goes.
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        if (slots[i].ref == 0)
            return i;
        if (slots[i].tag == tag && visit(slots[i].ref - 1))
            return std::nullopt;
    }
}

std::size_t endingUnits(std::uint32_t ending) {
    // An ending code of 0 takes no units, code 3 takes two units (CR LF) and any other code takes
    // one.
    return ending == 0 ? 0 : ending == 3 ? 2 : 1;
}

} // namespace

// The writes of one save, kept beside the document until all of them are
// known, then put into the bytes in one pass: the same file as that many
// single writes in turn, each taking the state the ones before left.
class ProfileFile::Writes {
public:
    // New lines take the line ending the file already uses.
    explicit Writes(const ProfileFile &file) : file_(file), newLine_(file.newLineEnding()) {}

    void set(std::string_view section, std::string_view key, std::string_view value);
    // The whole file with the writes, mark included.
    std::string assemble() const;

private:
    // header and lines point into texts_; a deque keeps earlier elements in place when more are
    // added at the end, so these pointers stay valid.
    struct NewSection {
        std::string *header;
        std::vector<std::string *> lines;
    };

    // The section's last line that is not blank (its header when none is).
    std::uint32_t lastFilled(std::size_t section);

    const ProfileFile &file_;
    std::string newLine_;
    std::deque<std::string> texts_; // UTF-8 text of every line written
    // replaced_ holds the new text of an existing line, by its index; after_ holds the lines added
    // after an existing line; lastFilled_ caches lastFilled for each section.
    std::unordered_map<std::uint32_t, std::string *> replaced_;
    std::unordered_map<std::uint32_t, std::vector<std::string *>>
        after_; // lines added after a line
    std::unordered_map<std::uint32_t, std::uint32_t> lastFilled_;
    std::vector<NewSection> newSections_;
    std::unordered_map<std::string, std::size_t> newSectionIndex_; // folded name
    // Keys added here: "e<section>\n<folded key>" in a section of the file,
    // "n<new section>\n<folded key>" in one added here.
    std::unordered_map<std::string, std::string *> addedKeys_;
};

std::uint32_t ProfileFile::Writes::lastFilled(std::size_t section) {
    const auto [it, added] = lastFilled_.try_emplace(static_cast<std::uint32_t>(section), 0);
    if (added) {
        const Section &s = file_.sections_[section];
        it->second = s.header;
        for (std::uint32_t i = s.end; i-- > s.header + 1;)
            if (!trimView(file_.text(i)).empty()) {
                it->second = i;
                break;
            }
    }
    return it->second;
}

void ProfileFile::Writes::set(std::string_view section, std::string_view key,
                              std::string_view value) {
    const std::string keyText = trim(key);
    const std::string foldedKey = foldIniName(keyText);
    const std::string text = withoutLineBreaks(value);
    const std::string sectionText = trim(section);
    const std::string folded = foldIniName(sectionText);

    // The key keeps its own spelling.
    auto replace = [&](std::string &line) { line = line.substr(0, line.find('=') + 1) + text; };
    auto add = [&](const std::string &where, std::vector<std::string *> &lines) {
        // The added key is registered under the name keyName reads back from the line, so a later
        // write of the same key in this batch replaces it instead of adding a second line.
        std::string &line = texts_.emplace_back(concat({keyText, "=", text}));
        lines.push_back(&line);
        if (const auto name = keyName(line))
            addedKeys_.emplace(where + foldIniName(*name), &line);
    };

    // Lookup order: an existing key of the file, then a key added earlier in this batch, and
    // otherwise a new line after the section's last filled line. The first write to a file line
    // copies its text, and later writes edit that copy.
    if (const auto s = file_.findSection(folded)) {
        if (const auto line = file_.findKey(*s, foldedKey)) {
            const auto index = static_cast<std::uint32_t>(*line);
            auto it = replaced_.find(index);
            if (it == replaced_.end())
                it = replaced_.emplace(index, &texts_.emplace_back(file_.text(index))).first;
            replace(*it->second);
            return;
        }
        const std::string where = "e" + std::to_string(*s) + "\n";
        if (const auto it = addedKeys_.find(where + foldedKey); it != addedKeys_.end()) {
            replace(*it->second);
            return;
        }
        add(where, after_[lastFilled(*s)]);
        return;
    }
    auto it = newSectionIndex_.find(folded);
    if (it == newSectionIndex_.end()) {
        std::string &header = texts_.emplace_back(concat({"[", sectionText, "]"}));
        newSections_.push_back({&header, {}});
        // The new section is indexed under the name headerName reads back from the header it
        // built, the same way the file's own headers are read.
        newSectionIndex_.emplace(foldIniName(headerName(header).value_or("")),
                                 newSections_.size() - 1);
        const std::string where = "n" + std::to_string(newSections_.size() - 1) + "\n";
        add(where, newSections_.back().lines);
        return;
    }
    const std::string where = "n" + std::to_string(it->second) + "\n";
    if (const auto k = addedKeys_.find(where + foldedKey); k != addedKeys_.end()) {
        replace(*k->second);
        return;
    }
    add(where, newSections_[it->second].lines);
}

std::string ProfileFile::Writes::assemble() const {
    std::string out;
    if (file_.encoding_ == Encoding::Utf16Le)
        out = kUtf16LeBom;
    else if (file_.encoding_ == Encoding::Utf8Bom)
        out = kUtf8Bom;
    std::size_t added = 0;
    for (const std::string &text : texts_)
        added += text.size() + newLine_.size();
    // The reserve is an estimate: unit() is the width of one code unit, applied to the UTF-8
    // length of every added line plus its ending.
    out.reserve(out.size() + file_.bytes_.size() + file_.unit() * added);
    auto addLine = [&](const std::string &text) {
        out += file_.encode(text);
        out += newLine_;
    };
    const std::size_t count = file_.lines_.size();
    // The last line gets an ending when anything comes after it.
    const bool follows = !newSections_.empty() ||
                         (count > 0 && after_.contains(static_cast<std::uint32_t>(count - 1)));
    // Lines not replaced are copied byte for byte with their own endings, so bytes that do not
    // decode cleanly survive a save unchanged.
    for (std::size_t i = 0; i < count; ++i) {
        const Line &line = file_.lines_[i];
        const auto index = static_cast<std::uint32_t>(i);
        if (const auto it = replaced_.find(index); it != replaced_.end())
            out += file_.encode(*it->second);
        else
            out += file_.raw(line);
        // Only the last line can lack an ending; it gets one only when added lines or sections
        // follow it, so an untouched file keeps its missing final line break.
        if (line.ending != static_cast<std::uint32_t>(Ending::None))
            out += file_.rawEnding(line);
        else if (i + 1 == count && follows)
            out += newLine_;
        if (const auto it = after_.find(index); it != after_.end())
            for (const std::string *added : it->second)
                addLine(*added);
    }
    // Sections that did not exist are appended at the end, in the order they were first written.
    for (const NewSection &section : newSections_) {
        addLine(*section.header);
        for (const std::string *added : section.lines)
            addLine(*added);
    }
    return out;
}

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {
    // An absent file leaves the document empty, but path_ is kept, so later writes still save
    // there.
    if (auto bytes = readBoundedFile(path_))
        load(std::move(*bytes));
}

// The document has no path, so writes change only the bytes held in memory.
ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
    ProfileFile file;
    file.load(std::string(bytes));
    return file;
}

void ProfileFile::load(std::string bytes) {
    const std::string_view view = bytes;
    if (view.starts_with(kUtf16LeBom))
        encoding_ = Encoding::Utf16Le;
    else if (view.starts_with(kUtf8Bom))
        encoding_ = Encoding::Utf8Bom;
    else if (hasNonAscii(view) && isValidUtf8(view))
        encoding_ = Encoding::Utf8;
    else
        encoding_ = Encoding::Windows1252;
    adopt(std::move(bytes));
}

void ProfileFile::adopt(std::string bytes) {
    std::size_t mark = 0;
    if (encoding_ == Encoding::Utf16Le)
        mark = kUtf16LeBom.size();
    else if (encoding_ == Encoding::Utf8Bom)
        mark = kUtf8Bom.size();
    // The mark is removed, so line positions start at the content; Bytes and Writes::assemble put
    // it back.
    bytes.erase(0, mark);
    if (bytes.size() > kMaxHeld)
        throw Exception("Documento INI grande demais: " + std::to_string(bytes.size()) + " bytes");
    bytes_ = std::move(bytes);
    splitLines();
    buildIndex();
}

void ProfileFile::splitLines() {
    const std::string_view bytes = bytes_;
    const std::size_t step = unit();
    // Character at unit position i: CR and LF are single units in both widths.
    auto charAt = [&](std::size_t i) -> char {
        // In UTF-16LE a unit with a non-zero high byte is returned as 'x' so it can never count as
        // CR or LF.
        if (step == 2 && bytes[i + 1] != '\0')
            return 'x';
        return bytes[i];
    };
    // An odd trailing byte of UTF-16 text is left out of the scan but still falls into the last
    // line, because that line runs to bytes.size().
    const std::size_t size = bytes.size() - bytes.size() % step;
    // Walks the lines, handing each one's start, size and ending to `visit`.
    auto walk = [&](auto visit) {
        std::size_t start = 0;
        std::size_t i = 0;
        while (i < size) {
            const char c = charAt(i);
            if (c != '\r' && c != '\n') {
                i += step;
                continue;
            }
            Ending ending = c == '\n' ? Ending::Lf : Ending::Cr;
            if (c == '\r' && i + step < size && charAt(i + step) == '\n')
                ending = Ending::CrLf;
            visit(start, i - start, ending);
            i += endingUnits(static_cast<std::uint32_t>(ending)) * step;
            start = i;
        }
        // A file that ends with a line break has no empty last line. For "a\r\nb" the lines are
        // (0, 1, CrLf) and (3, 1, None).
        if (start < bytes.size())
            visit(start, bytes.size() - start, Ending::None);
    };
    std::size_t count = 0;
    // The first pass only counts the lines, so the vector is reserved once at its exact size.
    walk([&](std::size_t, std::size_t, Ending) { ++count; });
    std::vector<Line> lines;
    lines.reserve(count);
    walk([&](std::size_t start, std::size_t length, Ending ending) {
        lines.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length),
                         static_cast<std::uint32_t>(ending)});
    });
    lines_ = std::move(lines);
}

std::string_view ProfileFile::raw(const Line &line) const {
    return std::string_view(bytes_).substr(line.begin, line.size);
}

std::string_view ProfileFile::rawEnding(const Line &line) const {
    return std::string_view(bytes_).substr(line.begin + line.size,
                                           endingUnits(line.ending) * unit());
}

std::string ProfileFile::text(std::size_t line) const {
    // Decoded again on each call, not cached: every lookup decodes the lines it compares.
    const std::string_view bytes = raw(lines_[line]);
    switch (encoding_) {
    case Encoding::Utf16Le:
        return utf16LeToUtf8(bytes);
    case Encoding::Windows1252:
        return win1252ToUtf8(bytes);
    default:
        return toUtf8FromUtf8OrWin1252(bytes);
    }
}

void ProfileFile::buildIndex() {
    // Sized first by the headers and keys there are, so that no table grows:
    // told apart on the bytes, where the characters that decide ("[", ";",
    // "=", blanks) are the same in every encoding.
    std::size_t headers = 0;
    std::size_t keys = 0;
    const std::size_t step = unit();
    for (const Line &line : lines_) {
        const std::string_view bytes = raw(line);
        auto charAt = [&](std::size_t i) -> unsigned {
            return step == 2
                       ? static_cast<unsigned char>(bytes[i]) |
                             static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8
                       : static_cast<unsigned char>(bytes[i]);
        };
        const std::size_t size = bytes.size() - bytes.size() % step;
        std::size_t i = 0;
        while (i < size && charAt(i) <= ' ')
            i += step;
        if (i >= size)
            continue;
        if (charAt(i) == '[') {
            ++headers;
            continue;
        }
        if (charAt(i) == ';')
            continue;
        for (; i < size; i += step)
            if (charAt(i) == '=') {
                ++keys;
                break;
            }
    }
    sections_ = {};
    sectionSlots_ = {};
    keySlots_ = {};
    sections_.reserve(headers);
    sectionSlots_ = slotsFor<Slot>(headers);
    keySlots_ = slotsFor<Slot>(keys);

    // Lines before the first header, and every line under a repeated header, are skipped. The
    // earlier section of that name keeps its end at the repeated header, so only the first
    // occurrence is seen.
    bool current = false; // inside the first section of its name
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string line = text(i);
        const auto index = static_cast<std::uint32_t>(i);
        if (const auto name = headerName(line)) {
            if (current)
                sections_.back().end = index;
            const std::string folded = foldIniName(*name);
            const std::uint64_t h = iniNameHash(folded);
            const auto free = probe(sectionSlots_, h, [&](std::uint32_t s) {
                return foldIniName(headerName(text(sections_[s].header)).value_or("")) == folded;
            });
            current = free.has_value();
            if (current) {
                sections_.push_back({index, static_cast<std::uint32_t>(lines_.size())});
                // The slot stores the section's position + 1, because 0 marks a free slot.
                sectionSlots_[*free] = {static_cast<std::uint32_t>(sections_.size()), tagOf(h)};
            }
            continue;
        }
        if (!current)
            continue;
        if (const auto key = keyName(line)) {
            const std::size_t section = sections_.size() - 1;
            const std::string folded = foldIniName(*key);
            // The hash scope is section + 1, so the same key in different sections lands apart in
            // the shared key table.
            const std::uint64_t h = iniNameHash(folded, section + 1);
            const auto free = probe(keySlots_, h, [&](std::uint32_t other) {
                // Lines are visited in order, so during the build any line after the current
                // header belongs to the current section; the check keeps a tag collision from
                // matching a key of an earlier section.
                return other > sections_[section].header &&
                       foldIniName(keyName(text(other)).value_or("")) == folded;
            });
            if (free) // the first one stays
                keySlots_[*free] = {index + 1, tagOf(h)};
        }
    }
}

std::string ProfileFile::Bytes() const {
    std::string out;
    if (encoding_ == Encoding::Utf16Le)
        out = kUtf16LeBom;
    else if (encoding_ == Encoding::Utf8Bom)
        out = kUtf8Bom;
    // Adds the encoding mark back, so a file read and left unchanged gives back its original
    // bytes.
    return out + bytes_;
}

// Expects a name already trimmed and folded; each slot whose tag matches is confirmed by decoding
// that section's header and folding it again.
std::optional<std::size_t> ProfileFile::findSection(std::string_view folded) const {
    std::optional<std::size_t> found;
    probe(sectionSlots_, iniNameHash(folded), [&](std::uint32_t s) {
        if (foldIniName(headerName(text(sections_[s].header)).value_or("")) != folded)
            return false;
        found = s;
        return true;
    });
    return found;
}

std::optional<std::size_t> ProfileFile::findKey(std::size_t section,
                                                std::string_view folded) const {
    const Section &range = sections_[section];
    std::optional<std::size_t> found;
    probe(keySlots_, iniNameHash(folded, section + 1), [&](std::uint32_t line) {
        // The key table is shared by all sections, so a hit counts only if its line lies between
        // this section's header and its end.
        if (line <= range.header || line >= range.end ||
            foldIniName(keyName(text(line)).value_or("")) != folded)
            return false;
        found = line;
        return true;
    });
    return found;
}

std::optional<std::size_t> ProfileFile::findKey(std::string_view section,
                                                std::string_view key) const {
    // Both names are trimmed and folded here, so callers pass them as written.
    const auto s = findSection(foldIniName(trim(section)));
    if (!s)
        return std::nullopt;
    return findKey(*s, foldIniName(trim(key)));
}

bool ProfileFile::SectionExists(std::string_view section) const {
    return findSection(foldIniName(trim(section))).has_value();
}

bool ProfileFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(section, key).has_value();
}

std::optional<std::string> ProfileFile::Value(std::string_view section,
                                              std::string_view key) const {
    const auto line = findKey(section, key);
    if (!line)
        return std::nullopt;
    // A present key with an empty value gives an empty string, not nothing, so ReadString returns
    // the default only for an absent key.
    return lineValue(text(*line));
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    auto value = Value(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::vector<std::string> ProfileFile::Sections() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section &section : sections_)
        names.push_back(headerName(text(section.header)).value_or(""));
    return names;
}

std::vector<std::string> ProfileFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const auto s = findSection(foldIniName(trim(section)));
    if (!s)
        return keys;
    // Lists the key names of the first section of that name in line order, including repeated
    // names; lines under a later copy of the header are not part of it.
    for (std::size_t i = sections_[*s].header + 1; i < sections_[*s].end; ++i)
        if (auto name = keyName(text(i)))
            keys.push_back(std::move(*name));
    return keys;
}

std::string ProfileFile::encode(std::string_view utf8) const {
    switch (encoding_) {
    case Encoding::Utf16Le:
        return utf8ToUtf16Le(utf8);
    case Encoding::Windows1252:
        return utf8ToWin1252(utf8);
    default:
        return std::string(utf8);
    }
}

std::string ProfileFile::newLineEnding() const {
    for (const Line &line : lines_)
        if (line.ending != static_cast<std::uint32_t>(Ending::None))
            return std::string(rawEnding(line));
    // A file without any line break gets CR LF, encoded in the file's own encoding.
    return encode("\r\n");
}

void ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    WriteStrings({{std::string(section), std::string(key), std::string(value)}});
}

void ProfileFile::WriteStrings(const std::vector<Entry> &entries) {
    // An empty batch neither saves nor rebuilds anything.
    if (entries.empty())
        return;
    // The object takes the new bytes only once they are saved.
    Writes writes(*this);
    // Applied in order, so each write sees the state the ones before it left.
    for (const Entry &entry : entries)
        writes.set(entry.section, entry.key, entry.value);
    std::string bytes = writes.assemble();
    if (bytes.size() > kMaxHeld)
        throw Exception("Documento INI grande demais: " + std::to_string(bytes.size()) + " bytes");
    // Saved before it is adopted: if saving throws, the object keeps its old bytes and index.
    save(bytes);
    adopt(std::move(bytes));
}

void ProfileFile::save(const std::string &bytes) const {
    // A document without a path (from FromBytes) changes only in memory.
    if (path_.empty())
        return;
    writeFileAtomic(path_, bytes);
}

} // namespace orvo
