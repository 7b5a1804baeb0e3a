/*
 * Turns a number into text by a picture mask. parsePicture reads the mask once into a Picture.
 * formatPicture then rounds the value to the mask's largest decimal count, takes the sign off,
 * trims and pads digits by the mask's minimums, groups thousands, and joins prefix, sign, integer
 * part, ',' with the decimals, and suffix. pictureForDecimals builds such masks from a count of
 * places.
 */
#include "printing/base/picture_mask.h"

#include "platform/util/numbers.h"

#include <cmath>

namespace orvo {

namespace {

bool isNumberChar(char c) {
    return c == '0' || c == '#' || c == ',' || c == '.';
}

struct Picture {
    std::string prefix, suffix;
    bool grouping = false;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
};

// Only the first run of number characters is the number part. Everything before it is prefix, and
// everything after it, later placeholders included, is suffix. Example: ',0.00' gives grouping,
// one required integer digit and two decimals, both required.
Picture parsePicture(std::string_view mask) {
    Picture p;
    std::size_t begin = 0;
    while (begin < mask.size() && !isNumberChar(mask[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < mask.size() && isNumberChar(mask[end]))
        ++end;
    p.prefix = std::string(mask.substr(0, begin));
    p.suffix = std::string(mask.substr(end));
    bool afterPoint = false;
    for (char c : mask.substr(begin, end - begin)) {
        if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            if (!afterPoint)
                p.grouping = true;
        } else if (afterPoint) {
            ++p.maxDecimals;
            // minDecimals is the position of the last '0' after the point, so '.#0' requires both
            // places.
            if (c == '0')
                p.minDecimals = p.maxDecimals;
        } else if (c == '0') {
            ++p.minIntegerDigits;
        }
    }
    return p;
}

// Puts '.' before each digit whose count of following digits is a multiple of three: '1234567' ->
// '1.234.567', while '123' stays as it is.
std::string groupThousands(const std::string &digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

} // namespace

std::string pictureForDecimals(int decimals) {
    if (decimals <= 0)
        return "0";
    return ",0." + std::string(static_cast<std::size_t>(decimals), '0');
}

std::string formatPicture(double value, std::string_view mask) {
    if (mask.empty())
        mask = ",0.00";
    const Picture p = parsePicture(mask);

    // formatDecimalShortest writes no sign for a result that rounds to zero.
    std::string text = formatDecimalShortest(value, p.maxDecimals, '.');
    // The sign is taken off here and put back after the prefix, so a mask like 'R$ ,0.00' prints
    // 'R$ -1,00'.
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.erase(0, 1);
    }
    const auto point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string decimals = point == std::string::npos ? "" : text.substr(point + 1);

    while (static_cast<int>(decimals.size()) > p.minDecimals && decimals.back() == '0')
        decimals.pop_back();
    while (integer.size() > 1 && integer.front() == '0')
        integer.erase(0, 1);
    // Without a required integer digit a zero integer part disappears: 0.5 with '#.00' prints
    // ',50'.
    if (integer == "0" && p.minIntegerDigits == 0)
        integer.clear();
    if (static_cast<int>(integer.size()) < p.minIntegerDigits)
        integer.insert(0, static_cast<std::size_t>(p.minIntegerDigits) - integer.size(), '0');
    if (p.grouping)
        integer = groupThousands(integer);

    std::string out = p.prefix;
    if (negative)
        out += '-';
    out += integer;
    if (!decimals.empty())
        out += ',' + decimals;
    out += p.suffix;
    return out;
}

} // namespace orvo
