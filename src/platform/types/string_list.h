#pragma once
// StringList: the class library's string list, kept to what the system uses:
// lines with Name=Value access (names compared without regard to ASCII letter
// case), the whole list as text, and files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class StringList {
public:
    StringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    void Clear() { items_.clear(); }

    // Appends a line; returns its index.
    int Add(std::string line);
    // Inserts at 0..Count; raises EArgumentOutOfRange outside it.
    void Insert(int index, std::string line);
    // Index outside 0..Count-1 raises EArgumentOutOfRange.
    void Delete(int index);
    const std::string &Strings(int index) const;
    void SetStrings(int index, std::string line);

    // The text before the first "=" of the line (empty when there is none).
    std::string Names(int index) const;
    // The text after the first "=" of the line (empty when there is none).
    std::string ValueFromIndex(int index) const;
    // The value of the first line named `name`, or empty.
    std::string Values(std::string_view name) const;
    // Sets the first line named `name` to "name=value", appending one when
    // there is none; an empty value deletes that line instead.
    void SetValue(std::string_view name, std::string_view value);

    // First line equal to `line` (ASCII case ignored), or -1.
    int IndexOf(std::string_view line) const;
    // First line whose name is `name` (ASCII case ignored), or -1.
    int IndexOfName(std::string_view name) const;

    // Every line followed by a line break ("\n").
    std::string Text() const;
    // Replaces the lines with those of the text (CR LF, LF or CR breaks; a
    // final break opens no empty line).
    void SetText(std::string_view text);

    // Reads the file's lines: UTF-8 (a byte-order mark dropped), or
    // Windows-1252 when the bytes are not valid UTF-8. Raises Exception when
    // the file cannot be read.
    void LoadFromFile(const std::filesystem::path &path);
    // Writes Text() as UTF-8, as a whole (temporary file and rename).
    void SaveToFile(const std::filesystem::path &path) const;

    const std::vector<std::string> &Lines() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t checked(int index) const;
    std::vector<std::string> items_;
};

} // namespace orvo
