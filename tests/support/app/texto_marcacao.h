#pragma once
// Texts that Qt would lay out as HTML, for the tests that check they are
// shown as written.

#include <string>

namespace orvo::testing {

// `niveis` nested tables around an "x": laying them out as HTML costs about
// twice as much with each level.
inline std::string TabelasAninhadas(int niveis) {
    std::string texto;
    for (int i = 0; i < niveis; ++i)
        texto += "<table><tr><td>";
    return texto + "x";
}

} // namespace orvo::testing
