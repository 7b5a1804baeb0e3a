/*
 * Splits UTF-8 text into per-character byte strings and tests whether one character occurs in a
 * set string; both loops size each step with tamanhoSequencia. A malformed or truncated sequence
 * advances a single byte, so every loop makes progress and ends.
 */
#include "model/validation/texto_utf8.h"

namespace orvo {

namespace {

// E.g. bytes C3 A7: lead 0xC3 gives 2, and A7 masked with C0 is 80, so 2 is returned.
std::size_t tamanhoSequencia(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t n = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    if (pos + n > text.size())
        return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

} // namespace

std::vector<std::string> codePointsUtf8(std::string_view text) {
    std::vector<std::string> result;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = tamanhoSequencia(text, pos);
        result.emplace_back(text.substr(pos, n));
        pos += n;
    }
    return result;
}

bool contemCodePoint(std::string_view set, std::string_view character) {
    for (std::size_t pos = 0; pos < set.size();) {
        const std::size_t n = tamanhoSequencia(set, pos);
        if (set.substr(pos, n) == character)
            return true;
        pos += n;
    }
    return false;
}

} // namespace orvo
