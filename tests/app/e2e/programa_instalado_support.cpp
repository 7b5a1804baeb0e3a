#include "app/e2e/programa_instalado_support.h"

#include "platform/util/encoding.h"
#include "platform/util/files.h"

#include <system_error>

namespace orvo::testing {

namespace fs = std::filesystem;

namespace {

// The build's program `nome` in `instalacao`: a hard link, so that it finds
// that folder as its own, or a copy across file systems.
void instalarDaCompilacao(const fs::path &instalacao, const std::string &nome) {
    std::error_code erro;
    fs::create_hard_link(programFolder() / nome, instalacao / nome, erro);
    if (erro)
        fs::copy_file(programFolder() / nome, instalacao / nome);
}

} // namespace

void instalarPrograma(const fs::path &instalacao, const std::string &visualizador) {
    fs::create_directories(instalacao);
    const fs::path bin = programFolder();
    instalarDaCompilacao(instalacao, "orvo-nfe");
    fs::create_directory_symlink(bin / "Schemas", instalacao / "Schemas");
    if (fs::exists(bin / "certs"))
        fs::create_directory_symlink(bin / "certs", instalacao / "certs");
    writeFile(instalacao / "orvo-danfe", visualizador);
    fs::permissions(instalacao / "orvo-danfe", fs::perms::owner_all);
}

void instalarVisualizadorDaCompilacao(const fs::path &instalacao) {
    fs::remove(instalacao / "orvo-danfe");
    instalarDaCompilacao(instalacao, "orvo-danfe");
}

CommandResult rodarPrograma(const PastasDoPrograma &pastas,
                            const std::vector<std::string> &argumentos,
                            const std::vector<std::string> &ambiente, const std::string &entrada) {
    std::vector<std::string> argv = {"env", "QT_QPA_PLATFORM=offscreen",
                                     "ORVO_NFE_DIR=" + pastas.dados.string(),
                                     "XDG_DATA_HOME=" + pastas.usuario.string()};
    argv.insert(argv.end(), ambiente.begin(), ambiente.end());
    argv.insert(argv.end(), {"timeout", "120", (pastas.instalacao / "orvo-nfe").string()});
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    return runCommand(argv, entrada);
}

std::string textoDoArquivoDeErro(const fs::path &arquivo) {
    return toUtf8FromUtf8OrWin1252(readFile(arquivo));
}

} // namespace orvo::testing
