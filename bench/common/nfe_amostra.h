#pragma once
// What the benches share: the NF-e they measure and the clock they time it
// with.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orvo::bench {

inline const std::filesystem::path kRaiz = ORVO_SOURCE_DIR;

inline std::string LerArquivo(const std::filesystem::path &caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + caminho.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The 1-item NF-e of the signer's tests with `itens` det groups, on one line
// without indentation, as the NF-e writer puts it out.
inline std::string NfeDeItens(int itens) {
    std::string nfe = LerArquivo(kRaiz / "tests/fixtures/signer/nfe-1-item.xml");
    const std::string abre = "<det nItem=\"1\">";
    const auto inicio = nfe.find(abre);
    const auto fim = nfe.find("</det>", inicio) + 6;
    const std::string det = nfe.substr(inicio, fim - inicio);
    std::string todos;
    for (int i = 1; i <= itens; ++i) {
        std::string um = det;
        um.replace(0, abre.size(), "<det nItem=\"" + std::to_string(i) + "\">");
        todos += um;
    }
    nfe.replace(inicio, fim - inicio, todos);
    // Blank runs between two tags go; blanks inside text stay.
    std::string compacto;
    std::string pendente;
    bool depoisDeTag = false;
    for (char c : nfe) {
        if (depoisDeTag && (c == ' ' || c == '\n')) {
            pendente += c;
            continue;
        }
        if (c != '<')
            compacto += pendente;
        pendente.clear();
        depoisDeTag = c == '>';
        compacto += c;
    }
    return compacto;
}

// The thread's CPU time: on a busy machine the wall clock also counts the
// time other processes hold the core.
struct RelogioDaThread {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<RelogioDaThread, duration>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec));
    }
};

} // namespace orvo::bench
