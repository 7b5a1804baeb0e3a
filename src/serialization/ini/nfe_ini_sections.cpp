/*
 * Builds numbered section names by appending each level's zero-filled index, and gives the largest
 * index that a level's width can hold.
 */
#include "serialization/ini/nfe_ini_sections.h"

#include "platform/util/strings.h"

namespace orvo::nfeini {

int maxIniIndex(int width) {
    // Width 3: limit goes 1, 10, 100, 1000, so the result is 999.
    int limit = 1;
    for (int i = 0; i < width; ++i)
        limit *= 10;
    return limit - 1;
}

std::string numberedSection(std::string_view name, std::initializer_list<IniIndex> levels) {
    std::string out(name);
    for (const IniIndex &level : levels)
        out += zeroFill(level.index, static_cast<std::size_t>(level.width));
    return out;
}

} // namespace orvo::nfeini
