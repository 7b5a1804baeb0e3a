#include "platform/types/profile_file.h"

#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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
    return trim(std::string_view(t).substr(1, close == std::string::npos ? close : close - 1));
}

// The key name of a "name=value" line, or nothing (comments, other lines).
std::optional<std::string> keyName(std::string_view text) {
    const std::string t = trimLeft(text);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return trim(std::string_view(t).substr(0, eq));
}

std::string lineValue(std::string_view text) {
    std::string value = trim(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string withoutLineBreaks(std::string_view value) {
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
        throw Exception("Não foi possível ler o arquivo: " + path.string());
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Exception("Não foi possível ler o arquivo: " + path.string());
    if (!S_ISREG(st.st_mode))
        throw Exception("O arquivo " + path.string() + " não é um arquivo comum");
    const auto limit = static_cast<std::size_t>(ProfileFile::kMaxBytes);
    if (static_cast<std::uint64_t>(st.st_size) > limit)
        throw Exception("O arquivo " + path.string() + " excede o tamanho máximo de " +
                        std::to_string(limit / (1024 * 1024)) + " MiB");
    std::string bytes;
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
            throw Exception("Não foi possível ler o arquivo: " + path.string());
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

} // namespace

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {
    if (auto bytes = readBoundedFile(path_))
        load(*bytes);
}

ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
    ProfileFile file;
    file.load(bytes);
    return file;
}

void ProfileFile::load(std::string_view bytes) {
    lines_.clear();
    std::size_t unit = 1;
    if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) {
        encoding_ = Encoding::Utf16Le;
        unit = 2;
        bytes.remove_prefix(kUtf16LeBom.size());
    } else if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        encoding_ = Encoding::Utf8Bom;
        bytes.remove_prefix(kUtf8Bom.size());
    } else if (hasNonAscii(bytes) && isValidUtf8(bytes)) {
        encoding_ = Encoding::Utf8;
    } else {
        encoding_ = Encoding::Windows1252;
    }

    auto decode = [this](std::string_view raw) {
        switch (encoding_) {
        case Encoding::Utf16Le:
            return utf16LeToUtf8(raw);
        case Encoding::Windows1252:
            return win1252ToUtf8(raw);
        default:
            return toUtf8FromUtf8OrWin1252(raw);
        }
    };
    // Character at unit position i: CR and LF are single units in both widths.
    auto charAt = [&](std::size_t i) -> char {
        if (unit == 2 && bytes[i + 1] != '\0')
            return 'x';
        return bytes[i];
    };

    const std::size_t size = bytes.size() - bytes.size() % unit;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < size) {
        const char c = charAt(i);
        if (c != '\r' && c != '\n') {
            i += unit;
            continue;
        }
        std::size_t endLen = unit;
        if (c == '\r' && i + unit < size && charAt(i + unit) == '\n')
            endLen = 2 * unit;
        const std::string_view raw = bytes.substr(start, i - start);
        lines_.push_back({decode(raw), std::string(raw), std::string(bytes.substr(i, endLen))});
        i += endLen;
        start = i;
    }
    if (start < bytes.size()) {
        const std::string_view raw = bytes.substr(start);
        lines_.push_back({decode(raw), std::string(raw), ""});
    }
    buildIndex();
}

void ProfileFile::buildIndex() {
    sections_.clear();
    keys_.clear();
    std::optional<Range> current;
    std::size_t currentId = 0;
    bool currentFirst = false; // a later namesake of a section is not read
    auto close = [&](std::size_t end) {
        if (current && currentFirst)
            sections_[sectionNames_[currentId]].end = end;
    };
    sectionNames_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string &text = lines_[i].text;
        if (auto name = headerName(text)) {
            close(i);
            std::string folded = foldIniName(*name);
            current = Range{i, lines_.size()};
            currentFirst = !sections_.contains(folded);
            if (currentFirst) {
                sections_.emplace(folded, Range{i, lines_.size()});
                currentId = sectionNames_.size();
                sectionNames_.push_back(std::move(folded));
            }
            continue;
        }
        if (!current || !currentFirst)
            continue;
        if (auto key = keyName(text)) {
            std::string entry = sectionNames_[currentId];
            entry.push_back('\n');
            entry += foldIniName(*key);
            keys_.emplace(std::move(entry), i); // the first one stays
        }
    }
    close(lines_.size());
}

std::string ProfileFile::Bytes() const {
    return assemble(lines_);
}

std::string ProfileFile::assemble(const std::vector<Line> &lines) const {
    std::string out;
    if (encoding_ == Encoding::Utf16Le)
        out = kUtf16LeBom;
    else if (encoding_ == Encoding::Utf8Bom)
        out = kUtf8Bom;
    for (const Line &line : lines)
        out += line.raw + line.ending;
    return out;
}

std::optional<ProfileFile::Range> ProfileFile::findSection(std::string_view section) const {
    const auto it = sections_.find(foldIniName(trim(section)));
    if (it == sections_.end())
        return std::nullopt;
    return it->second;
}

const ProfileFile::Line *ProfileFile::findKey(std::string_view section,
                                              std::string_view key) const {
    std::string entry = foldIniName(trim(section));
    entry.push_back('\n');
    entry += foldIniName(trim(key));
    const auto it = keys_.find(entry);
    return it == keys_.end() ? nullptr : &lines_[it->second];
}

bool ProfileFile::SectionExists(std::string_view section) const {
    return findSection(section).has_value();
}

bool ProfileFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) != nullptr;
}

std::optional<std::string> ProfileFile::Value(std::string_view section,
                                              std::string_view key) const {
    const Line *line = findKey(section, key);
    if (!line)
        return std::nullopt;
    return lineValue(line->text);
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    auto value = Value(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::vector<std::string> ProfileFile::Sections() const {
    std::vector<std::string> names;
    names.reserve(sectionNames_.size());
    for (const std::string &folded : sectionNames_)
        names.push_back(headerName(lines_[sections_.at(folded).header].text).value_or(""));
    return names;
}

std::vector<std::string> ProfileFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const auto range = findSection(section);
    if (!range)
        return keys;
    for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (auto name = keyName(lines_[i].text))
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

ProfileFile::Line ProfileFile::makeLine(std::string text) const {
    Line line;
    line.raw = encode(text);
    line.text = std::move(text);
    line.ending = newLineEnding();
    return line;
}

std::string ProfileFile::newLineEnding() const {
    for (const Line &line : lines_)
        if (!line.ending.empty())
            return line.ending;
    return encode("\r\n");
}

void ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    WriteStrings({{std::string(section), std::string(key), std::string(value)}});
}

void ProfileFile::WriteStrings(const std::vector<Entry> &entries) {
    if (entries.empty())
        return;
    // The keys go into a copy, which replaces this object only once saved.
    ProfileFile next = *this;
    for (const Entry &entry : entries)
        next.set(entry.section, entry.key, entry.value);
    save(next.lines_);
    *this = std::move(next);
}

void ProfileFile::set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string keyText = trim(key);
    const std::string text = withoutLineBreaks(value);
    // In place: WriteStrings works on a copy that is dropped if the save fails.
    std::vector<Line> &lines = lines_;
    // A line that gets a successor must end first.
    auto ensureEnded = [&](std::size_t index) {
        if (lines[index].ending.empty())
            lines[index].ending = newLineEnding();
    };

    const auto range = findSection(section);
    if (!range) {
        if (!lines.empty())
            ensureEnded(lines.size() - 1);
        lines.push_back(makeLine(concat({"[", trim(section), "]"})));
        lines.push_back(makeLine(concat({keyText, "=", text})));
    } else {
        const std::string wanted = foldIniName(keyText);
        std::size_t found = 0;
        std::size_t lastFilled = range->header;
        for (std::size_t i = range->header + 1; i < range->end && found == 0; ++i) {
            const auto name = keyName(lines[i].text);
            if (name && foldIniName(*name) == wanted)
                found = i;
            if (!trim(lines[i].text).empty())
                lastFilled = i;
        }
        if (found != 0) {
            // The key keeps its own spelling and the line its ending.
            const std::string &old = lines[found].text;
            const std::string head = old.substr(0, old.find('=') + 1);
            Line replaced = makeLine(head + text);
            replaced.ending = lines[found].ending;
            lines[found] = std::move(replaced);
        } else {
            ensureEnded(lastFilled);
            Line added = makeLine(concat({keyText, "=", text}));
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                         std::move(added));
        }
    }
    buildIndex();
}

void ProfileFile::save(const std::vector<Line> &lines) const {
    if (path_.empty())
        return;
    try {
        writeFileAtomic(path_, assemble(lines));
    } catch (const std::exception &) {
        throw Exception("Não foi possível gravar o arquivo " + path_.string());
    }
}

} // namespace orvo
