#pragma once
// IniFile: an INI document held in memory, with the class library's rules.
//
// - Lines are trimmed; empty lines and lines starting with ";" are skipped.
// - "[name]" opens a section (name trimmed); a repeated header continues the
//   earlier section; lines before the first section are ignored.
// - Inside a section, "name=value": the name is trimmed at its end and the
//   value at its start (the line being trimmed already, neither carries
//   surrounding blanks). A line without "=" is kept as it is but is no key.
// - Section and key names compare without regard to letter case; sections
//   and keys keep the order they were first seen or written in.
// - A key is present when its entry exists, even with an empty value.
// - Text is UTF-8: input that is not valid UTF-8 is read as Windows-1252; a
//   UTF-8 byte-order mark is dropped; lines end in CR LF, LF or CR.
// - Saved text: "[section]", its "name=value" lines, then an empty line.
// - Numbers never depend on the process locale.

#include "platform/types/datetime.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// Folds one byte of a section or key name for comparison (see
// foldIniName): `trail` is true for the byte that follows a 0xC3 lead.
constexpr unsigned char foldIniByte(unsigned char c, bool trail) {
    if (trail)
        return c >= 0x80 && c <= 0x9E && c != 0x97 ? static_cast<unsigned char>(c + 0x20) : c;
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Hash of a name as folded for comparison, under this process's hash key:
// equal for names that compare equal, and out of reach of whoever writes
// the names. `scope` sets apart the same name in different places.
std::uint64_t iniNameHash(std::string_view name, std::uint64_t scope = 0);

class IniFile {
public:
    // A key name: a literal the code spells out, or any text.
    class Key {
    public:
        template <std::size_t N> consteval Key(const char (&name)[N]) : name_(name, N - 1) {}
        constexpr explicit Key(std::string_view name) : name_(name) {}
        constexpr std::string_view name() const { return name_; }

    private:
        std::string_view name_;
    };
    // A section found or added for writing, valid until a section is
    // erased or the document is cleared or loaded.
    using SectionId = std::size_t;

    IniFile() = default;
    // Reads INI text (see LoadFromText).
    explicit IniFile(std::string_view text) { LoadFromText(text); }

    // Replaces the document with the text's sections.
    void LoadFromText(std::string_view text);
    // Replaces the document with the file's sections. Raises Exception when
    // the file cannot be read.
    void LoadFromFile(const std::filesystem::path &path);
    // The document as text (UTF-8), every line ended by `lineBreak`; an
    // empty line after each section unless `blankLineAfterSection` is false.
    std::string Text(std::string_view lineBreak = "\n") const { return Text(lineBreak, true); }
    std::string Text(std::string_view lineBreak, bool blankLineAfterSection) const;
    // Writes Text(lineBreak) to the file as a whole (temporary file and rename).
    void SaveToFile(const std::filesystem::path &path, std::string_view lineBreak = "\n") const;

    void Clear();
    // Room ahead for a document about to be written: its sections, keys and
    // bytes of names and values.
    void Reserve(std::size_t sections, std::size_t keys, std::size_t textBytes);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Section names in order.
    std::vector<std::string> ReadSections() const;
    // Key names of a section in order (empty for an absent section).
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The section's lines as "name=value" (lines without "=" as they are).
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // The value when the key is present (even empty), else the default.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal or hexadecimal with a "0x" or "$" prefix (an optional sign
    // first); an absent, empty, non-integer or out-of-range value gives the
    // default. Hexadecimal takes the full unsigned width ("$FFFFFFFF" is -1).
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    std::int64_t ReadInt64(std::string_view section, std::string_view key,
                           std::int64_t defaultValue) const;
    // "." or "," as decimal mark, optional exponent; otherwise the default.
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;
    // An integer read: non-zero is true; anything unreadable is the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // Fixed day/month/year texts whatever the locale: ReadDate takes
    // "dd/mm/yyyy", ReadDateTime that or "dd/mm/yyyy hh:nn[:ss[.zzz]]" or a
    // time alone, ReadTime "hh:nn[:ss[.zzz]]"; an absent or unreadable value
    // gives the default.
    TDateTime ReadDate(std::string_view section, std::string_view key,
                       TDateTime defaultValue) const;
    TDateTime ReadDateTime(std::string_view section, std::string_view key,
                           TDateTime defaultValue) const;
    TDateTime ReadTime(std::string_view section, std::string_view key,
                       TDateTime defaultValue) const;

    // Sets the first entry of the key, or appends one; an absent section is
    // appended first.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteInt64(std::string_view section, std::string_view key, std::int64_t value);
    // Shortest text with up to 15 significant digits, "." as decimal mark.
    void WriteFloat(std::string_view section, std::string_view key, double value);
    // "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // "dd/mm/yyyy"; "dd/mm/yyyy hh:nn:ss" (the time left out at midnight);
    // "hh:nn:ss".
    void WriteDate(std::string_view section, std::string_view key, TDateTime value);
    void WriteDateTime(std::string_view section, std::string_view key, TDateTime value);
    void WriteTime(std::string_view section, std::string_view key, TDateTime value);
    // The texts of WriteDate and WriteDateTime.
    static std::string DateText(TDateTime value);
    static std::string DateTimeText(TDateTime value);

    // The section of that name, appended when absent (`added` then set):
    // runs of writes to one section look it up once.
    SectionId SectionForWrite(std::string_view section, bool *added = nullptr);
    // WriteString into a section found by SectionForWrite.
    void WriteString(SectionId section, const Key &key, std::string_view value);
    // Appends the key to the section without looking for it, for a caller
    // that knows the section does not hold it (a key given twice would be
    // saved twice, its first value being the one read).
    void AppendString(SectionId section, const Key &key, std::string_view value);

    // Reading through a section looked up once: FindSection gives kNoSection
    // for an absent one. FindValue gives the first value of the key (a view
    // valid until the document changes); false when the section or the key
    // is absent.
    static constexpr SectionId kNoSection = static_cast<SectionId>(-1);
    SectionId FindSection(std::string_view section) const;
    bool FindValue(SectionId section, std::string_view key, std::string_view &value) const;
    bool FindValue(SectionId section, const Key &key, std::string_view &value) const;

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    // Names and values live in one text buffer, each key as its line
    // "name=value"; entries and sections point into it. Positions are
    // 32-bit: a document holds at most 4 GiB of text.
    struct Entry {
        std::uint32_t line = 0;      // where "name=value" (or the bare line) starts
        std::uint32_t nameSize = 0;  // kNone for a line without "="
        std::uint32_t valueSize = 0; // the whole line when there is no "="
        std::uint32_t hash = 0;      // iniNameHash(name), its low half
        std::uint32_t next = kNone;  // the next entry of its section
        bool isKey() const { return nameSize != kNone; }
    };
    // A section's keys are found by walking it while it has few lines of
    // any kind, after a look at a bit mask of the hashes of its keys: a key
    // whose bit is not set is not there. Past that the section gets a table
    // of its own: a block of keySlots_ (entry + 1, 0 for a free slot),
    // replaced by one twice the size as the section grows. Names are placed
    // and told apart by their hash under the process's key, so that no
    // choice of names fills one run of slots.
    struct Section {
        std::uint32_t nameOffset = 0;
        std::uint32_t nameSize = 0;
        std::uint32_t hash = 0;
        std::uint32_t first = kNone;
        std::uint32_t last = kNone;
        // Key entries in the table (its slots in use); while it has none, the
        // entries of any kind added to the section.
        std::uint32_t keys = 0;
        std::uint32_t tableStart = 0; // first slot of the table
        std::uint32_t size = 0;       // slots of the table, a power of two; 0 for none
        std::uint64_t mask[4] = {};
    };

    std::string_view sectionName(const Section &s) const {
        return std::string_view(text_).substr(s.nameOffset, s.nameSize);
    }
    std::string_view name(const Entry &e) const {
        return e.isKey() ? std::string_view(text_).substr(e.line, e.nameSize) : std::string_view();
    }
    std::string_view value(const Entry &e) const {
        return std::string_view(text_).substr(e.isKey() ? e.line + e.nameSize + 1 : e.line,
                                              e.valueSize);
    }
    // The line as saved: "name=value", or the bare line.
    std::string_view line(const Entry &e) const {
        return std::string_view(text_).substr(
            e.line, e.isKey() ? std::size_t{e.nameSize} + 1 + e.valueSize : e.valueSize);
    }
    // Appends the texts to the buffer (a "=" between them for a key) and
    // returns where they start.
    std::uint32_t store(std::string_view name, std::string_view value, bool isKey);
    std::uint32_t findSection(std::string_view name) const;
    std::uint32_t findSection(std::string_view name, std::uint32_t hash) const;
    // The table slot of the section's first entry of the key, or the
    // largest size_t (also for a section without table).
    std::size_t findSlot(const Section &section, std::string_view key, std::uint32_t hash) const;
    std::uint32_t findKey(std::uint32_t section, std::string_view key, std::uint32_t hash) const;
    const Entry *findEntry(std::string_view section, std::string_view key) const;
    // Adds the entry at the end of the section; `indexed` when it is the
    // first of its key there.
    void append(std::uint32_t section, const Entry &entry, bool indexed);
    // Appends the key line "key=value" to the section, as the first of its key.
    void append(std::uint32_t section, std::string_view key, std::uint32_t hash,
                std::string_view value);
    void indexKey(Section &section, std::uint32_t entry);
    void buildKeyTable(Section &section);
    void indexSection(std::uint32_t section);
    void placeSection(std::uint32_t section);

    std::string text_;
    // Bytes of the section names and lines in the document, and its lines:
    // what Text will hold besides brackets and line breaks.
    std::size_t textBytes_ = 0;
    std::size_t lines_ = 0;
    std::vector<Section> sections_;
    std::vector<Entry> entries_;
    // Sections by folded name: open addressing over positions + 1.
    std::vector<std::uint32_t> sectionSlots_;
    std::vector<std::uint32_t> keySlots_;
};

// The integer reading of ReadInteger (bits 32) and ReadInt64 (bits 64): the
// text trimmed, decimal or "0x"/"$" hexadecimal after an optional sign.
bool tryParseIniInteger(std::string_view text, int bits, std::int64_t &out);
// The date-time reading of ReadDate (allowTime false), ReadTime (allowDate
// false) and ReadDateTime (both): "dd/mm/yyyy", optionally a blank and
// "hh:nn[:ss[.zzz]]", or the time alone.
bool tryParseIniDateTime(std::string_view text, bool allowDate, bool allowTime, TDateTime &out);

// Folds a section or key name for comparison: ASCII letters and the accented
// Latin letters of UTF-8 (À to Þ) to lower case.
std::string foldIniName(std::string_view name);

// The INI loader of request and event processing: `textOrPath` is taken as
// INI text when it contains "[", "]" and "=" (its "\xHH" escapes become the
// Windows-1252 character of that code); otherwise it must be a path. Raises
// Exception "String INI informada não é válida." for an empty path, one
// containing both "<" and ">" or one longer than 254 characters, and
// "Arquivo: <path> não encontrado." when no file exists there.
void LoadIniTextOrFile(IniFile &ini, std::string_view textOrPath);

} // namespace orvo
