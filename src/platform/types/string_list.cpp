/*
 * Implements StringList over a vector of strings, with int indices. Strings, SetStrings and Delete
 * check them through checked(). Name=Value lookups scan the lines in order, split each at its
 * first "=" and compare names ignoring ASCII letter case. Files go through the shared helpers: the
 * text is decoded to UTF-8 when read and written as a whole when saved.
 */
#include "platform/types/string_list.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

namespace orvo {

// Turns a valid index into size_t, raising EArgumentOutOfRange for negatives and for values at or
// above Count, so no caller reaches past items_.
std::size_t StringList::checked(int index) const {
    if (index < 0 || index >= Count())
        throw EArgumentOutOfRange("Índice fora dos limites (" + std::to_string(index) + ")");
    return static_cast<std::size_t>(index);
}

int StringList::Add(std::string line) {
    items_.push_back(std::move(line));
    return Count() - 1;
}

void StringList::Insert(int index, std::string line) {
    // Count itself is accepted here and appends at the end.
    if (index < 0 || index > Count())
        throw EArgumentOutOfRange("Índice fora dos limites (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, std::move(line));
}

void StringList::Delete(int index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(checked(index)));
}

const std::string &StringList::Strings(int index) const {
    return items_[checked(index)];
}

void StringList::SetStrings(int index, std::string line) {
    items_[checked(index)] = std::move(line);
}

std::string StringList::Names(int index) const {
    const std::string &s = Strings(index);
    // Only the first "=" splits: "a=b=c" gives name "a" and value "b=c".
    const auto eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string StringList::ValueFromIndex(int index) const {
    const std::string &s = Strings(index);
    const auto eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int StringList::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // A line without "=" never matches, even for an empty name, while a line "=x" matches the
        // empty name.
        const auto eq = items_[i].find('=');
        if (eq != std::string::npos &&
            equalsIgnoreCaseAscii(std::string_view(items_[i]).substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

int StringList::IndexOf(std::string_view line) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (equalsIgnoreCaseAscii(items_[i], line))
            return static_cast<int>(i);
    return -1;
}

std::string StringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    // An absent name and a present empty value both come back as an empty string.
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void StringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    // An empty value removes only the first line of that name; later lines with the same name
    // stay.
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    // The new line takes the name's letter case as passed, replacing the old line's case.
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        items_[static_cast<std::size_t>(i)] = std::move(line);
    else
        items_.push_back(std::move(line));
}

std::string StringList::Text() const {
    std::string out;
    for (const auto &s : items_) {
        out += s;
        // The last line gets a break too, which SetText ignores, so SetText(Text()) gives back the
        // same lines.
        out += '\n';
    }
    return out;
}

void StringList::SetText(std::string_view text) {
    items_ = splitTextLines(text);
}

void StringList::LoadFromFile(const std::filesystem::path &path) {
    // The byte-order mark is dropped first, then the rest is turned into UTF-8 before being split
    // into lines.
    SetText(toUtf8FromUtf8OrWin1252(stripUtf8Bom(readFile(path))));
}

void StringList::SaveToFile(const std::filesystem::path &path) const {
    writeFileAtomic(path, Text());
}

} // namespace orvo
