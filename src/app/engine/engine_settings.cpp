#include "app/engine/engine_settings.h"

#include "platform/exceptions.h"

#include <cstdlib>
#include <unistd.h>

namespace orvo {

namespace fs = std::filesystem;

std::string ProgramFolders::PastaTrabalho() const {
    return (dados / "NFE" / "Temp").string() + "/";
}

fs::path ProgramFolders::PastaEnviados() const {
    return dados / "NFE" / "Enviados";
}

fs::path ProgramFolders::Visualizador() const {
    return instalacao / "orvo-danfe";
}

std::optional<std::string> AmbienteDoProcesso(const char *nome) {
    const char *valor = std::getenv(nome);
    if (valor == nullptr)
        return std::nullopt;
    return std::string(valor);
}

ProgramFolders ResolverPastas(const fs::path &pastaExecutavel, const LerAmbiente &ambiente) {
    auto variavel = [&ambiente](const char *nome) -> std::string {
        const std::optional<std::string> valor = ambiente(nome);
        return valor ? *valor : std::string();
    };
    ProgramFolders pastas;
    pastas.instalacao = pastaExecutavel;
    if (const std::string dir = variavel("ORVO_NFE_DIR"); !dir.empty()) {
        pastas.dados = dir;
    } else if (::access(pastaExecutavel.c_str(), W_OK) == 0) {
        pastas.dados = pastaExecutavel;
    } else if (const std::string xdg = variavel("XDG_DATA_HOME"); !xdg.empty()) {
        pastas.dados = fs::path(xdg) / "orvo-nfe";
    } else if (const std::string home = variavel("HOME"); !home.empty()) {
        pastas.dados = fs::path(home) / ".local" / "share" / "orvo-nfe";
    } else {
        throw EOrvoException("Pasta de dados não encontrada: defina ORVO_NFE_DIR.");
    }
    return pastas;
}

} // namespace orvo
