#pragma once
// What the operations engine takes from the program settings, and where the
// program's files are.
//
// Two folders: the install folder (the executable's: Schemas/, certs/ and the
// DANFE viewer) and the data folder, where everything the program writes
// lives (NFE/Temp/ as the working folder, NFE/Enviados/, NFE/Não Enviados/,
// NFE/Recuperados/). The data folder is $ORVO_NFE_DIR when set, else the
// install folder when it is writable, else $XDG_DATA_HOME/orvo-nfe
// ($HOME/.local/share/orvo-nfe when XDG_DATA_HOME is not set).

#include "app/request_ini/request_ini_reader.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvo {

struct ProgramFolders {
    std::filesystem::path instalacao;
    std::filesystem::path dados;

    // dados/NFE/Temp/ (with the trailing separator): the working folder.
    std::string PastaTrabalho() const;
    // dados/NFE/Enviados
    std::filesystem::path PastaEnviados() const;
    // installacao/orvo-danfe: the external DANFE viewer.
    std::filesystem::path Visualizador() const;
};

// Reads an environment variable; nothing when it is not set.
using LerAmbiente = std::function<std::optional<std::string>(const char *nome)>;
// The process environment.
std::optional<std::string> AmbienteDoProcesso(const char *nome);

// The folders for an executable in `pastaExecutavel`, by the rule above. An
// empty variable counts as not set. Raises EOrvoException ("Pasta de dados
// não encontrada: defina ORVO_NFE_DIR.") when no rule gives a folder.
ProgramFolders ResolverPastas(const std::filesystem::path &pastaExecutavel,
                              const LerAmbiente &ambiente = AmbienteDoProcesso);

// The program settings the engine uses; the main form reads and passes them.
struct EngineSettings {
    ProgramFolders pastas;
    // NFC-e security code (token) and its id, for invoices issued from an
    // XML file. Empty: such an NFC-e is not sent.
    std::string CSC;
    std::string IdCSC = "000001";
    // Placed in infRespTec for issuers outside "RS"; empty: the group stays empty.
    MakerIdentification Fabricante;
    // Print components write PDF files instead of printing.
    bool ImprimirEmPDF = false;
};

// What an operation ended with (the command line's exit codes follow it).
enum class OperationResult {
    Sucesso,
    Falha,
    // The operation succeeded and was filed, but its document did not print.
    SucessoImpressaoFalhou,
    // The authority accepted (authorised, cancelled, registered), but writing
    // back, saving or filing here failed; the error file tells what.
    SucessoFalhaLocal,
};

} // namespace orvo
