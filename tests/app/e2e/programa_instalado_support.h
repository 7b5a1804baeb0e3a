#pragma once
// The program as a host runs it: an install folder of the test's own and a
// run of orvo-nfe from it, with the test's data folder and user home.

#include "support/run_command.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvo::testing {

// A viewer that only does what a run waits for: it writes a PDF (a stub,
// beside itself in the install folder) and names it on its standard output.
// For tests where only the outcome and the filing matter.
inline constexpr const char *kVisualizadorQueSoGravaUmPdf =
    "#!/bin/sh\npdf=\"$(dirname \"$0\")/danfe.pdf\"\n"
    "printf '%%PDF-1.4\\n%%%%EOF\\n' > \"$pdf\" && echo \"$pdf\"\n";

// Makes `instalacao` an install folder: the program (a hard link, so that it
// finds this folder as its own), the schemas and CA certificates of the
// build, and `visualizador` as the DANFE viewer (a shell script).
void instalarPrograma(const std::filesystem::path &instalacao,
                      const std::string &visualizador = kVisualizadorQueSoGravaUmPdf);

// Replaces the install folder's viewer with the build's own orvo-danfe (a
// hard link where it can be one), for tests where the DANFE is really made.
void instalarVisualizadorDaCompilacao(const std::filesystem::path &instalacao);

// Lines of a stand-in viewer's shell script that end it with 1, saying why
// on standard error, unless the data folder's lock `trava`
// (ProgramFolders::ArquivoDeTrava) is held by someone else (the run that
// started it) as the script runs. flock(1), which is always there, looks: it
// ends with 3 when the lock is held and 0 when it took it; anything else is a
// failure too.
std::string linhasQueExigemAPastaPresa(const std::filesystem::path &trava);

// What a run of a program needs to know of the test's folders.
struct PastasDoPrograma {
    std::filesystem::path instalacao; // holds orvo-nfe
    std::filesystem::path dados;      // ORVO_NFE_DIR
    std::filesystem::path usuario;    // XDG_DATA_HOME (the user's certificate store)
};

// orvo-nfe of the install folder with these arguments, offscreen; `ambiente`
// adds NAME=value pairs to its environment, `entrada` is its standard input.
// A run that does not end within two minutes is killed (exit code 124).
CommandResult rodarPrograma(const PastasDoPrograma &pastas,
                            const std::vector<std::string> &argumentos,
                            const std::vector<std::string> &ambiente = {},
                            const std::string &entrada = "");

// How a run of orvo-nfe is started, beyond its folders and arguments.
struct ComoRodar {
    // NAME=value pairs added to its environment.
    std::vector<std::string> ambiente;
    // Names left out of its environment.
    std::vector<std::string> semAmbiente;
    // On Qt's offscreen platform (QT_QPA_PLATFORM=offscreen); false leaves
    // the platform to the environment and the arguments (a DISPLAY,
    // "-platform").
    bool offscreen = true;
    // Started with SIGCHLD ignored, as a parent that never reaps its children
    // may leave it: the disposition is inherited across exec.
    bool sigchldIgnorado = false;
};

// The argument vector of such a run, for runCommand or after a prefix such
// as ServidorX::NaMesa's: env with the folders and settings, then orvo-nfe of
// the install folder, killed when it does not end within two minutes (exit
// code 124).
std::vector<std::string> linhaDoPrograma(const PastasDoPrograma &pastas,
                                         const std::vector<std::string> &argumentos,
                                         const ComoRodar &como = {});

// rodarPrograma, started as `como` says.
CommandResult rodarProgramaComo(const PastasDoPrograma &pastas,
                                const std::vector<std::string> &argumentos, const ComoRodar &como,
                                const std::string &entrada = "");

// orvo-nfe of the install folder started in the background, as a host starts
// it and may ask it to end: the process is orvo-nfe itself (no time limit
// wraps it; `esperar` bounds the wait), standard input on /dev/null, standard
// output and error kept in files of its own. Still running when this object
// goes, it is killed.
class ProgramaEmSegundoPlano {
public:
    ProgramaEmSegundoPlano(const PastasDoPrograma &pastas,
                           const std::vector<std::string> &argumentos, const ComoRodar &como = {});
    ~ProgramaEmSegundoPlano();
    ProgramaEmSegundoPlano(const ProgramaEmSegundoPlano &) = delete;
    ProgramaEmSegundoPlano &operator=(const ProgramaEmSegundoPlano &) = delete;

    // Why it could not be started; empty when it was.
    const std::string &falhaAoIniciar() const { return falha_; }
    // Its process id (-1 when it did not start).
    pid_t pid() const { return pid_; }
    // Whether it is still running.
    bool rodando();
    // Sends it `sinal`; false when it has ended already (or never started).
    bool sinalizar(int sinal);

    struct Fim {
        bool terminou = false; // by itself, within the wait (otherwise it was killed)
        int codigo = -1;       // its exit code when it ended with one
        int sinal = 0;         // the signal that ended it
        std::string out, err;  // what it wrote
    };
    // Waits up to `limite` for it to end; one still running then is killed
    // (SIGKILL) and the result says it did not end.
    Fim esperar(std::chrono::seconds limite);

private:
    bool recolher(int opcoes);
    std::string lido(int descritor) const;

    pid_t pid_ = -1;
    int estado_ = 0;
    bool recolhido_ = false;
    int saida_ = -1;
    int erros_ = -1;
    std::string falha_;
};

// The text of an error file the program wrote, as UTF-8: it answers a UTF-8
// request in UTF-8 and any other in Windows-1252.
std::string textoDoArquivoDeErro(const std::filesystem::path &arquivo);

} // namespace orvo::testing
