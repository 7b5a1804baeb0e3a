/*
 * Decides where the program's binaries and data live, reads limits from the environment, and
 * guards the data folder. ResolverPastas fills ProgramFolders. TravarPastaDeDados proves the data
 * folder writable, takes the FileLock on its lock file with notices while waiting, and only then
 * proves the NFE and Temp subfolders writable. VerificarPastaDeDados just proves the folder
 * writable, and LoteDaExecucao builds a batch number from the clock and the process id.
 */
#include "app/engine/engine_settings.h"

#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvo {

namespace fs = std::filesystem;

std::string ProgramFolders::PastaTrabalho() const {
    // Ends with a slash, so callers can append file names directly.
    return (dados / "NFE" / "Temp").string() + "/";
}

fs::path ProgramFolders::PastaEnviados() const {
    return dados / "NFE" / "Enviados";
}

fs::path ProgramFolders::Visualizador() const {
    return instalacao / "orvo-danfe";
}

std::int64_t LoteDaExecucao(const Clock &relogio) {
    return LoteDaExecucao(relogio, static_cast<int>(::getpid()));
}

std::int64_t LoteDaExecucao(const Clock &relogio, int processo) {
    // The pattern gives twelve digits, and multiplying by 1000 leaves three for the process:
    // process 12345 adds 345. A negative process such as -12345 also adds 345.
    const std::int64_t momento = parseInt64(formatDateTime("yymmddhhnnss", relogio.Now()));
    return momento * 1000 + (processo < 0 ? -(processo % 1000) : processo % 1000);
}

fs::path ProgramFolders::ArquivoDeTrava() const {
    return dados / "orvo-nfe.lock";
}

// Tells an unset variable (nullopt) apart from one that is set but empty.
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
    // Tried in order: ORVO_NFE_DIR, then the executable's folder when this process can write to
    // it, then XDG_DATA_HOME/orvo-nfe, then HOME/.local/share/orvo-nfe. An empty variable counts
    // as unset. instalacao is the executable's folder in every case.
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

namespace {

[[noreturn]] void semGravacao(const fs::path &pasta, const std::string &motivo) {
    throw EPastaSemGravacao("Não é possível gravar na pasta de dados " + pasta.string() + " (" +
                            motivo +
                            "). Verifique as permissões e o espaço livre no disco, ou indique "
                            "outra pasta em ORVO_NFE_DIR.");
}

// Creates the folder when missing and proves it can be written: a few bytes
// go into a scratch file that is removed again (a full disk fails here, not
// halfway through filing an invoice).
void exigirGravacao(const fs::path &pasta) {
    std::error_code ec;
    fs::create_directories(pasta, ec);
    if (ec)
        semGravacao(pasta, ec.message());
    // The process id in the name keeps concurrent runs from sharing one scratch file.
    const fs::path teste = pasta / (".gravacao-" + std::to_string(::getpid()));
    const int fd = ::open(teste.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        semGravacao(pasta, std::strerror(errno));
    const char bloco[512] = {};
    // A short write counts as failure just like an error.
    const bool gravou = ::write(fd, bloco, sizeof bloco) == static_cast<ssize_t>(sizeof bloco);
    // errno is saved before close and unlink, which may change it.
    const int erro = errno;
    ::close(fd);
    ::unlink(teste.c_str());
    if (!gravou)
        semGravacao(pasta, std::strerror(erro));
}

} // namespace

std::chrono::seconds EsperaPelaPastaDeDados(const LerAmbiente &ambiente) {
    const std::optional<std::string> valor = ambiente("ORVO_NFE_ESPERA");
    if (!valor)
        return kEsperaPelaPastaPadrao;
    const int segundos = parseIntDef(*valor, -1);
    // A negative or unparsable value falls back to the default; zero is accepted.
    return segundos >= 0 ? std::chrono::seconds(segundos) : kEsperaPelaPastaPadrao;
}

std::chrono::seconds LimiteDoVisualizador(const LerAmbiente &ambiente) {
    const std::optional<std::string> valor = ambiente("ORVO_NFE_LIMITE_VISUALIZADOR");
    if (!valor)
        return kLimiteDoVisualizador;
    const int segundos = parseIntDef(*valor, -1);
    // Only 1 to kLimiteDoVisualizador seconds are accepted, so the environment can only shorten
    // the limit. "30" gives 30 s, while "0", "300" or "abc" give the default.
    return segundos >= 1 && segundos <= kLimiteDoVisualizador.count()
               ? std::chrono::seconds(segundos)
               : kLimiteDoVisualizador;
}

void VerificarPastaDeDados(const ProgramFolders &pastas) {
    exigirGravacao(pastas.dados);
}

FileLock TravarPastaDeDados(const ProgramFolders &pastas, std::chrono::milliseconds limite,
                            const std::function<void(const std::string &)> &aviso,
                            const FileLock::Pause &pausa) {
    // Checked before locking, so an unwritable folder is reported as such and not as a lock
    // failure.
    exigirGravacao(pastas.dados);
    const fs::path arquivo = pastas.ArquivoDeTrava();
    // Whole seconds for the messages, truncated: 1500 ms reads as 1 s.
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(limite).count();
    auto quem = [](const std::string &dono) {
        return dono.empty() ? std::string("outra execução do orvo-nfe")
                            : "outra execução do orvo-nfe (processo " + dono + ")";
    };
    bool interrompida = false;
    // Wraps pausa to record whether it returned false, which means the wait was cut short. It
    // stays empty when no pausa is given.
    FileLock::Pause pausaAnotada;
    if (pausa)
        pausaAnotada = [&](std::chrono::milliseconds intervalo) {
            interrompida = !pausa(intervalo);
            return !interrompida;
        };
    std::optional<FileLock> trava;
    try {
        trava = FileLock::Acquire(
            arquivo, limite,
            [&](const std::string &dono) {
                if (aviso)
                    aviso("Aguardando " + quem(dono) + " liberar a pasta de dados " +
                          pastas.dados.string() + " (até " + std::to_string(segundos) + " s)...");
            },
            pausaAnotada);
    } catch (const EOrvoException &erro) {
        // Any EOrvoException from Acquire is reported as EPastaSemGravacao, carrying its text.
        semGravacao(pastas.dados, erro.what());
    }
    // Checked before the missing lock, so an interrupted wait is reported as interrupted rather
    // than as timed out.
    if (interrompida)
        throw EEsperaInterrompida("A espera pela pasta de dados " + pastas.dados.string() +
                                  ", em uso por " + quem(FileLock::Holder(arquivo)) +
                                  ", foi interrompida; nada foi feito.");
    if (!trava)
        throw EOrvoException("A pasta de dados " + pastas.dados.string() + " continua em uso por " +
                             quem(FileLock::Holder(arquivo)) + " após " + std::to_string(segundos) +
                             " s de espera; nada foi feito. Tente novamente quando ela terminar.");
    // The subfolders are created and proved writable only while the lock is held.
    exigirGravacao(pastas.dados / "NFE");
    exigirGravacao(pastas.dados / "NFE" / "Temp");
    return std::move(*trava);
}

} // namespace orvo
