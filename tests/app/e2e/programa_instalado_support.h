#pragma once
// The program as a host runs it: an install folder of the test's own and a
// run of orvo-nfe from it, with the test's data folder and user home.

#include "support/run_command.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvo::testing {

// A viewer that does nothing: for tests where only the outcome and the
// filing matter.
inline constexpr const char *kVisualizadorQueNadaFaz = "#!/bin/sh\nexit 0\n";

// Makes `instalacao` an install folder: the program (a hard link, so that it
// finds this folder as its own), the schemas and CA certificates of the
// build, and `visualizador` as the DANFE viewer (a shell script).
void instalarPrograma(const std::filesystem::path &instalacao,
                      const std::string &visualizador = kVisualizadorQueNadaFaz);

// Replaces the install folder's viewer with the build's own orvo-danfe (a
// hard link where it can be one), for tests where the DANFE is really made.
void instalarVisualizadorDaCompilacao(const std::filesystem::path &instalacao);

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

// The text of an error file the program wrote, as UTF-8: it answers a UTF-8
// request in UTF-8 and any other in Windows-1252.
std::string textoDoArquivoDeErro(const std::filesystem::path &arquivo);

} // namespace orvo::testing
