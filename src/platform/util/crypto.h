#pragma once
// Base64, message digests and hexadecimal. Byte strings travel in std::string.

#include <string>
#include <string_view>

namespace orvo {

// Standard alphabet with "=" fill, no line breaks.
std::string base64Encode(std::string_view bytes);

// Accepts the standard alphabet with or without "=" fill; blanks and line
// breaks are skipped. Raises EConvertError on any other character or a
// truncated group.
std::string base64Decode(std::string_view text);

// Raw digests (20, 32, 64 and 16 bytes).
std::string sha1(std::string_view bytes);
std::string sha256(std::string_view bytes);
std::string sha512(std::string_view bytes);
std::string md5(std::string_view bytes);

// Two hexadecimal digits per byte.
std::string toHex(std::string_view bytes, bool upperCase = false);

// Reads pairs of hexadecimal digits (either case); raises EConvertError on an
// odd length or a non-hexadecimal character.
std::string fromHex(std::string_view text);

} // namespace orvo
