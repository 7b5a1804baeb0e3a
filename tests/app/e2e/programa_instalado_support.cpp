/*
 * Installs orvo-nfe into a test's own folder and runs it as a host would. Every run is an argument
 * vector starting with env, which drops the `semAmbiente` names, sets the offscreen platform, the
 * data and user folders and the extra pairs, then names the program. rodarPrograma and
 * rodarProgramaComo put `timeout 120` before the program and hand the vector to runCommand.
 * ProgramaEmSegundoPlano spawns the same vector without the time limit, keeps output in unlinked
 * temporary files, and records in `recolhido_` that the child was reaped, so waitpid is never
 * called on it again.
 */
#include "app/e2e/programa_instalado_support.h"

#include "platform/util/encoding.h"
#include "platform/util/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Handed to posix_spawnp so that env starts from the test's own environment and only adds to it.
extern char **environ;

namespace orvo::testing {

namespace fs = std::filesystem;

namespace {

// The build's program `nome` in `instalacao`: a hard link, so that it finds
// that folder as its own, or a copy across file systems.
void instalarDaCompilacao(const fs::path &instalacao, const std::string &nome) {
    std::error_code erro;
    // Fails across file systems, setting `erro` instead of throwing; the copy then runs and throws
    // if it fails too.
    fs::create_hard_link(programFolder() / nome, instalacao / nome, erro);
    if (erro)
        fs::copy_file(programFolder() / nome, instalacao / nome);
}

// env with the options and settings of the run, up to the command.
std::vector<std::string> ambienteDoPrograma(const PastasDoPrograma &pastas, const ComoRodar &como) {
    std::vector<std::string> argv = {"env"};
    // env reads its -u options before any NAME=value pair, so these go first.
    for (const std::string &nome : como.semAmbiente)
        argv.insert(argv.end(), {"-u", nome});
    if (como.offscreen)
        argv.push_back("QT_QPA_PLATFORM=offscreen");
    argv.insert(argv.end(), {"ORVO_NFE_DIR=" + pastas.dados.string(),
                             "XDG_DATA_HOME=" + pastas.usuario.string()});
    // env applies pairs in order, so a pair here such as ORVO_NFE_DIR=... overrides the default
    // set just above.
    argv.insert(argv.end(), como.ambiente.begin(), como.ambiente.end());
    return argv;
}

// The program and its arguments; SIGCHLD is ignored by an env run right
// before it, since timeout resets the signals it handles itself.
void acrescentarPrograma(std::vector<std::string> &argv, const PastasDoPrograma &pastas,
                         const std::vector<std::string> &argumentos, const ComoRodar &como) {
    // In linhaDoPrograma this inner env comes after timeout, so the disposition is set after
    // timeout has reset its signals.
    if (como.sigchldIgnorado)
        argv.insert(argv.end(), {"env", "--ignore-signal=CHLD"});
    argv.push_back((pastas.instalacao / "orvo-nfe").string());
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
}

// A file of its own for what a program writes, unlinked at once.
int arquivoAnonimo() {
    std::string modelo = (fs::temp_directory_path() / "orvo-saida-XXXXXX").string();
    // O_CLOEXEC keeps the file out of other children; posix_spawn's dup2 still gives the program a
    // copy as stdout or stderr. Returns -1 with errno set when no file could be made.
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    // The open descriptor keeps the unlinked file alive until it is closed, so nothing is left in
    // the temporary folder.
    if (fd >= 0)
        ::unlink(modelo.c_str());
    return fd;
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
    // Sets the permissions to exactly rwx for the owner, which makes the script runnable.
    fs::permissions(instalacao / "orvo-danfe", fs::perms::owner_all);
}

void instalarVisualizadorDaCompilacao(const fs::path &instalacao) {
    // Removed first because neither the hard link nor the copy replaces an existing file.
    fs::remove(instalacao / "orvo-danfe");
    instalarDaCompilacao(instalacao, "orvo-danfe");
}

std::string linhasQueExigemAPastaPresa(const fs::path &trava) {
    // -n makes flock give up at once instead of waiting, and -E 3 gives that case its own code. If
    // it does get the lock, it frees it again as soon as `true` ends.
    return "flock -n -E 3 '" + trava.string() +
           "' true\n"
           "case $? in\n"
           "3) ;;\n"
           "0) echo 'a pasta de dados foi liberada antes do fim do visualizador' >&2; exit 1 ;;\n"
           "*) echo 'não foi possível olhar a trava da pasta de dados com flock' >&2; exit 1 ;;\n"
           "esac\n";
}

std::vector<std::string> linhaDoPrograma(const PastasDoPrograma &pastas,
                                         const std::vector<std::string> &argumentos,
                                         const ComoRodar &como) {
    std::vector<std::string> argv = ambienteDoPrograma(pastas, como);
    // The time limit wraps the optional env and the program, so a run past two minutes ends with
    // timeout's 124.
    argv.insert(argv.end(), {"timeout", "120"});
    acrescentarPrograma(argv, pastas, argumentos, como);
    return argv;
}

CommandResult rodarPrograma(const PastasDoPrograma &pastas,
                            const std::vector<std::string> &argumentos,
                            const std::vector<std::string> &ambiente, const std::string &entrada) {
    ComoRodar como;
    como.ambiente = ambiente;
    return rodarProgramaComo(pastas, argumentos, como, entrada);
}

CommandResult rodarProgramaComo(const PastasDoPrograma &pastas,
                                const std::vector<std::string> &argumentos, const ComoRodar &como,
                                const std::string &entrada) {
    return runCommand(linhaDoPrograma(pastas, argumentos, como), entrada);
}

ProgramaEmSegundoPlano::ProgramaEmSegundoPlano(const PastasDoPrograma &pastas,
                                               const std::vector<std::string> &argumentos,
                                               const ComoRodar &como) {
    saida_ = arquivoAnonimo();
    erros_ = arquivoAnonimo();
    if (saida_ < 0 || erros_ < 0) {
        falha_ = std::string("sem arquivo para o que o programa escreve: ") + std::strerror(errno);
        return;
    }
    // env replaces itself with the program, so that the process started is
    // the program's own.
    std::vector<std::string> textos = ambienteDoPrograma(pastas, como);
    acrescentarPrograma(textos, pastas, argumentos, como);
    std::vector<char *> argv;
    for (std::string &texto : textos)
        argv.push_back(texto.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, saida_, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, erros_, STDERR_FILENO);
    // The "p" form searches PATH for "env". It returns the error number instead of setting errno,
    // hence strerror(erro).
    const int erro = ::posix_spawnp(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) {
        pid_ = -1;
        falha_ = "não foi possível executar env: " + std::string(std::strerror(erro));
    }
}

ProgramaEmSegundoPlano::~ProgramaEmSegundoPlano() {
    // The blocking reap after SIGKILL keeps the killed child from staying a zombie.
    if (pid_ > 0 && !recolhido_) {
        ::kill(pid_, SIGKILL);
        recolher(0);
    }
    for (int fd : {saida_, erros_})
        if (fd >= 0)
            ::close(fd);
}

bool ProgramaEmSegundoPlano::recolher(int opcoes) {
    // True only for a child already reaped; false when none was started.
    if (pid_ <= 0 || recolhido_)
        return recolhido_;
    pid_t r;
    // With WNOHANG waitpid returns 0 while the child runs, so `recolhido_` stays false. Any error
    // other than EINTR also leaves it false.
    while ((r = ::waitpid(pid_, &estado_, opcoes)) < 0 && errno == EINTR) {
    }
    recolhido_ = r == pid_;
    return recolhido_;
}

bool ProgramaEmSegundoPlano::rodando() {
    return pid_ > 0 && !recolher(WNOHANG);
}

bool ProgramaEmSegundoPlano::sinalizar(int sinal) {
    return rodando() && ::kill(pid_, sinal) == 0;
}

std::string ProgramaEmSegundoPlano::lido(int descritor) const {
    struct stat info {};
    if (descritor < 0 || ::fstat(descritor, &info) != 0)
        return "";
    // Sized from fstat at call time: whatever the program writes after that is not read.
    std::string texto(static_cast<std::size_t>(info.st_size), '\0');
    // pread leaves the file offset alone; the program's descriptor shares that offset, so its
    // later writes are not moved.
    const ssize_t n = ::pread(descritor, texto.data(), texto.size(), 0);
    texto.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return texto;
}

ProgramaEmSegundoPlano::Fim ProgramaEmSegundoPlano::esperar(std::chrono::seconds limite) {
    Fim fim;
    if (pid_ <= 0)
        return fim;
    const auto prazo = std::chrono::steady_clock::now() + limite;
    while (!recolher(WNOHANG) && std::chrono::steady_clock::now() < prazo)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One last check after the deadline, so a child that ended during the final sleep still counts
    // as ended.
    fim.terminou = recolher(WNOHANG);
    if (!fim.terminou) {
        ::kill(pid_, SIGKILL);
        recolher(0);
    } else if (WIFEXITED(estado_)) {
        fim.codigo = WEXITSTATUS(estado_);
    } else if (WIFSIGNALED(estado_)) {
        fim.sinal = WTERMSIG(estado_);
    }
    fim.out = lido(saida_);
    fim.err = lido(erros_);
    return fim;
}

std::string textoDoArquivoDeErro(const fs::path &arquivo) {
    // Error files are UTF-8 for a UTF-8 request and Windows-1252 otherwise; both come back as
    // UTF-8.
    return toUtf8FromUtf8OrWin1252(readFile(arquivo));
}

} // namespace orvo::testing
