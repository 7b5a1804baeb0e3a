#pragma once
// ProfileFile: an INI file that belongs to someone else (a host system's
// request file), read and written key by key the way Windows programs do it,
// without disturbing anything else in the file.
//
// Reading
// - Section and key names compare without regard to letter case; when a name
//   occurs twice, the first one wins.
// - A key line is "name=value"; lines starting with ";" are comments. The
//   value is trimmed and loses one pair of matching double or single quotes
//   around it. Values are read whole, whatever their length.
// - A key present with an empty value is told apart from an absent key.
// - Encoding: a UTF-16LE byte-order mark means UTF-16LE; a UTF-8 mark, or
//   valid UTF-8 holding at least one non-ASCII byte, means UTF-8; anything
//   else is Windows-1252. Texts come out as UTF-8.
//
// Writing
// - A write changes only the line of its key, or adds the key after the last
//   non-blank line of its section, or adds the section at the end of the
//   file. Every other byte stays as it was: comments, blank lines, other
//   keys, line endings and the byte-order mark. New lines take the file's
//   first line ending (CR LF for a file without one).
// - The value is stored in the file's own encoding (characters the code page
//   lacks become "?"); line breaks inside it become blanks, so a value can
//   never add lines of its own.
// - The file is replaced as a whole (temporary file in the same folder, then
//   a rename). A failure raises Exception "Não foi possível gravar o arquivo: "
//   + path + ": " + the system's reason, and leaves both the file and this
//   object as they were.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class ProfileFile {
public:
    enum class Encoding { Windows1252, Utf8, Utf8Bom, Utf16Le };

    // The largest file read: a request of 990 items with every key of every
    // section filled is a few MB, about half of it even with long values in
    // every key. A larger file is refused before it is read, and anything
    // that is not a regular file (a FIFO, a device) too: Exception naming the
    // path.
    static constexpr std::uint64_t kMaxBytes = 16ull * 1024 * 1024;

    // An empty document that is never saved (writes stay in memory).
    ProfileFile() = default;
    // Reads the file; a file that does not exist reads as empty and is
    // created by the first write. Raises Exception when it exists but cannot
    // be read, is not a regular file or is larger than kMaxBytes.
    explicit ProfileFile(std::filesystem::path path);

    // A document from bytes in any of the encodings above, never saved.
    static ProfileFile FromBytes(std::string_view bytes);

    const std::filesystem::path &Path() const { return path_; }
    Encoding FileEncoding() const { return encoding_; }
    // The document as it would be saved.
    std::string Bytes() const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The value, or nothing when the key is absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The value when the key is present (even empty), else the default.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // Section names in file order (a repeated name once).
    std::vector<std::string> Sections() const;
    // Key names of the section in file order (empty for an absent section).
    std::vector<std::string> Keys(std::string_view section) const;

    // Sets the key and saves the file (see Writing above).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    // Sets every key in turn, exactly as that many WriteString calls would,
    // and saves the file once: the file and this object get either all of
    // them or, when the save fails, none. An empty list writes nothing.
    void WriteStrings(const std::vector<Entry> &entries);

private:
    // The document is held as its bytes (in the file's encoding, without the
    // byte-order mark) and, per line, where it lies in them: a few times the
    // size of the file however short its lines and sections are.
    enum class Ending : std::uint8_t { None, Lf, Cr, CrLf };
    struct Line {
        std::uint32_t begin;     // in bytes_
        std::uint32_t size : 30; // without the ending
        std::uint32_t ending : 2;
    };
    struct Section {
        std::uint32_t header;
        std::uint32_t end; // one past the section's last line
    };
    class Writes;

    void load(std::string bytes);
    // Splits bytes_ into lines_ and indexes them.
    void splitLines();
    // Sections and keys found by name in constant time: a request with a
    // thousand item sections is read in time linear in its size.
    void buildIndex();
    std::size_t unit() const { return encoding_ == Encoding::Utf16Le ? 2 : 1; }
    std::string_view raw(const Line &line) const;
    std::string_view rawEnding(const Line &line) const;
    // The line's text in UTF-8.
    std::string text(std::size_t line) const;
    std::optional<std::size_t> findSection(std::string_view folded) const;
    std::optional<std::size_t> findKey(std::size_t section, std::string_view folded) const;
    std::optional<std::size_t> findKey(std::string_view section, std::string_view key) const;
    std::string encode(std::string_view utf8) const;
    std::string newLineEnding() const;
    // Makes `bytes` (the whole file, mark included) the document.
    void adopt(std::string bytes);
    void save(const std::string &bytes) const;

    std::filesystem::path path_;
    Encoding encoding_ = Encoding::Windows1252;
    std::string bytes_;
    std::vector<Line> lines_;
    // The first section of each name, in file order.
    std::vector<Section> sections_;
    // Open-addressed tables of names, placed by their hash under the
    // process's key (keys with their section's number mixed in): no choice
    // of names fills one run of slots. A slot holds the section number + 1,
    // or the line number + 1 of the key's first line in its section (0 for
    // a free slot), and the high half of the name's hash: a probe compares
    // that and decodes a line only where it matches.
    struct Slot {
        std::uint32_t ref;
        std::uint32_t tag;
    };
    std::vector<Slot> sectionSlots_;
    std::vector<Slot> keySlots_;
};

} // namespace orvo
