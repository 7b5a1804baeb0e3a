/*
 * Keeps header lines in insertion order. Lookup and replacement test the start of a line against
 * the given text with exact case, and the log form masks credentials.
 */
#include "security/http/http_headers.h"

#include "platform/util/strings.h"

namespace orvo {

void HeaderList::AddHeader(const std::string &name, const std::string &value) {
    const std::string line = name + ": " + value;
    for (auto &l : lines_)
        if (l.rfind(name, 0) == 0) {
            l = line;
            return;
        }
    lines_.push_back(line);
}

std::string HeaderList::GetHeaderValue(const std::string &nameWithColon) const {
    for (const auto &l : lines_)
        if (l.rfind(nameWithColon, 0) == 0) {
            const auto colon = l.find(':');
            return colon == std::string::npos ? std::string() : trim(l.substr(colon + 1));
        }
    return {};
}

void HeaderList::Insert(std::size_t index, const std::string &line) {
    // An index past the end appends instead of failing.
    if (index > lines_.size())
        index = lines_.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), line);
}

void HeaderList::Append(const HeaderList &other) {
    lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

std::string HeaderList::Text() const {
    std::string out;
    for (const auto &l : lines_)
        out += l + "\r\n";
    return out;
}

std::string HeaderList::TextForLog() const {
    std::string out;
    for (const auto &l : lines_) {
        const auto colon = l.find(':');
        // For a line with no colon, substr takes the whole line, but the colon check below still
        // leaves that line unmasked.
        const auto name = lowerAscii(trim(l.substr(0, colon)));
        if (colon != std::string::npos &&
            (name == "authorization" || name == "proxy-authorization"))
            out += l.substr(0, colon) + ": ********\r\n";
        else
            out += l + "\r\n";
    }
    return out;
}

} // namespace orvo
