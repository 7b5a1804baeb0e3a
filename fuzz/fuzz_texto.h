#pragma once
// What every target of this folder does with its input: takes it as text.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::fuzz {

inline std::string Texto(const std::uint8_t *data, std::size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

} // namespace orvo::fuzz
