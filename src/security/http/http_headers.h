#pragma once
// A list of HTTP header lines, each "Name: value", with the rule every
// transport layer uses: adding a header replaces the first line that begins
// with its name (exact case) in place, or appends a new line.

#include <cstddef>
#include <string>
#include <vector>

namespace orvo {

class HeaderList {
public:
    void AddHeader(const std::string &name, const std::string &value);
    // Asked for as the name followed by ":"; the text after the first ":" of
    // the first line that begins with it, trimmed; empty when none.
    std::string GetHeaderValue(const std::string &nameWithColon) const;

    void Add(const std::string &line) { lines_.push_back(line); }
    void Insert(std::size_t index, const std::string &line);
    void Append(const HeaderList &other);
    void Clear() { lines_.clear(); }
    std::size_t Count() const { return lines_.size(); }
    const std::string &operator[](std::size_t i) const { return lines_.at(i); }
    const std::vector<std::string> &Lines() const { return lines_; }
    void SetLines(std::vector<std::string> lines) { lines_ = std::move(lines); }

    // Every line followed by CR LF.
    std::string Text() const;
    // The same with the values of Authorization and Proxy-Authorization
    // masked: for log lines.
    std::string TextForLog() const;

private:
    std::vector<std::string> lines_;
};

} // namespace orvo
