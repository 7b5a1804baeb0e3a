/*
 * Keeps everything the print components hand to the printer and preview ports, so tests can read
 * the jobs afterwards, and manages a scratch folder of its own for print output.
 */
#include "support/printing/portas_falsas.h"

#include <random>
#include <system_error>

namespace orvo::testing {

bool ImpressoraFalsa::selectPrinter(const std::string &n) {
    nome = n;
    return true;
}

// Each call appends to both lists together, so trabalhos[i] and comDialogo[i] describe the same
// job; the call always reports success.
bool ImpressoraFalsa::print(const report::DisplayList &list, bool showDialog) {
    trabalhos.push_back(list);
    comDialogo.push_back(showDialog);
    return true;
}

void PreviewFalso::preview(const report::DisplayList &list, const report::PreviewOptions &options) {
    mostrados.push_back(list);
    opcoes.push_back(options);
}

PastaDeTeste::PastaDeTeste() {
    std::random_device rd;
    // Two random numbers in the name keep the folders of concurrent tests apart.
    caminho_ = std::filesystem::temp_directory_path() /
               ("orvo-impressao-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(caminho_);
}

PastaDeTeste::~PastaDeTeste() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(caminho_, ec);
}

// Items of any kind other than Text are skipped.
std::vector<std::string> textosDaPagina(const report::Page &page) {
    std::vector<std::string> textos;
    for (const report::Item &item : page.items)
        if (item.kind == report::ItemKind::Text)
            textos.push_back(item.text);
    return textos;
}

} // namespace orvo::testing
