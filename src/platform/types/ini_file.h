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
#include <unordered_map>
#include <vector>

namespace orvo {

class IniFile {
public:
    IniFile() = default;
    // Reads INI text (see LoadFromText).
    explicit IniFile(std::string_view text) { LoadFromText(text); }

    // Replaces the document with the text's sections.
    void LoadFromText(std::string_view text);
    // Replaces the document with the file's sections. Raises Exception when
    // the file cannot be read.
    void LoadFromFile(const std::filesystem::path &path);
    // The document as text (UTF-8), every line ended by `lineBreak`.
    std::string Text(std::string_view lineBreak = "\n") const;
    // Writes Text(lineBreak) to the file as a whole (temporary file and rename).
    void SaveToFile(const std::filesystem::path &path, std::string_view lineBreak = "\n") const;

    void Clear();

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

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    struct Entry {
        std::string name;  // empty for a line without "="
        std::string key;   // the name folded for comparison
        std::string value; // the whole line when there is no "="
        bool isKey = true;
    };
    static Entry keyEntry(std::string name, std::string value);
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Section *findSection(std::string_view name) const;
    Section &sectionForWrite(std::string_view name);
    const Entry *findEntry(std::string_view section, std::string_view key) const;
    void reindex();

    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> index_; // folded name -> position
    // The section of the last write, by its name as given: runs of writes
    // to one section skip the lookup.
    std::string lastWriteName_;
    std::size_t lastWrite_ = static_cast<std::size_t>(-1);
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
