/*
 * Reads a fixture in binary, so bytes and line endings come back unchanged, from ORVO_FIXTURES_DIR
 * joined to the relative path with a slash.
 */
#include "support/fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvo::testing {

std::string readFixture(const std::string &relativePath) {
    std::ifstream file(std::string(ORVO_FIXTURES_DIR) + "/" + relativePath, std::ios::binary);
    if (!file)
        throw std::runtime_error("fixture não encontrada: " + relativePath);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace orvo::testing
