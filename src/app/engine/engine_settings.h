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

#include "app/engine/engine_host.h"
#include "app/request_ini/request_ini_reader.h"
#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/util/file_lock.h"

#include <chrono>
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
    // dados/orvo-nfe.lock: the lock that lets one run at a time use the data
    // folder.
    std::filesystem::path ArquivoDeTrava() const;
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

// --- One run at a time per data folder -------------------------------------
//
// Every run takes the data folder's lock before it touches NFE/Temp and keeps
// it while it works there (a command-line run without a screen: from
// emptying NFE/Temp at start-up until it ends; the window: while it empties
// NFE/Temp and while the engine carries out an operation, never while
// something waits for a person). A second run waits for it, then gives up
// with a message; the kernel releases the lock of a run that dies.

// Raised when a folder of the data folder cannot be written; the message
// names the folder.
class EPastaSemGravacao : public EOrvoException {
public:
    using EOrvoException::EOrvoException;
};

// How long an issuing may hold the data folder with the authority, at the
// settings' defaults (the send, the receipt queries, the query by key after
// an answer lost), before its DANFE.
constexpr std::chrono::seconds kDuracaoDeUmaEmissao{90};

// How long a run waits by default for another one to let go of the data
// folder: longer than another run may still hold it, with its operation, its
// viewer's limit and the grace its viewer's group gets to end.
constexpr std::chrono::seconds kEsperaPelaPastaPadrao{300};
static_assert(kEsperaPelaPastaPadrao >
              kDuracaoDeUmaEmissao + kLimiteDoVisualizador + 2 * kGracaParaTerminar);

// How long a run waits for another one to let go of the data folder:
// $ORVO_NFE_ESPERA seconds when it holds a whole number, else
// kEsperaPelaPastaPadrao.
std::chrono::seconds EsperaPelaPastaDeDados(const LerAmbiente &ambiente = AmbienteDoProcesso);

// How long the DANFE viewer may take to write a PDF:
// $ORVO_NFE_LIMITE_VISUALIZADOR seconds when it holds a whole number from 1
// to the default, else kLimiteDoVisualizador.
std::chrono::seconds LimiteDoVisualizador(const LerAmbiente &ambiente = AmbienteDoProcesso);

// Raised when the person stopped waiting for another run to let go of the
// data folder; nothing was done.
class EEsperaInterrompida : public EOrvoException {
public:
    using EOrvoException::EOrvoException;
};

// Makes sure the data folder exists and can be written (without taking its
// lock). Raises EPastaSemGravacao, naming the folder, when it cannot.
void VerificarPastaDeDados(const ProgramFolders &pastas);

// Makes sure the data folder, NFE and NFE/Temp exist and can be written, and
// takes the data folder's lock, waiting up to `limite` for another run.
// `aviso` gets one line for the user when the run has to wait; `pausa`
// spends each pause of the wait (the window keeps answering there) and stops
// it by returning false (none: the thread sleeps). Raises EPastaSemGravacao
// when a folder cannot be written, EEsperaInterrompida when `pausa` stopped
// the wait, and EOrvoException when the lock is still held after `limite`.
FileLock TravarPastaDeDados(const ProgramFolders &pastas, std::chrono::milliseconds limite,
                            const std::function<void(const std::string &)> &aviso = {},
                            const FileLock::Pause &pausa = {});

// For a start-up that failed before any request was read: writes the
// message as "ErroNota.txt" into NFE/Não Enviados, or, when that folder
// cannot be written, beside the request INI (an earlier file of that name is
// moved aside, as filing does). Returns where it went; empty when it could be
// written nowhere.
std::string GravarErroDeInicio(const ProgramFolders &pastas, const std::string &pedido,
                               const std::string &mensagem, const Clock &relogio = DefaultClock());

// The name an earlier record moves aside to when a new one takes its name:
// the same name with the date and time it was superseded before the
// extension ("nota.ini" -> "nota_20240520-103015.ini") and a counter after
// it when that name is taken too ("nota_20240520-103015-2.ini"). Where that
// would pass the longest name the folder takes, the stem is cut short (never
// inside a character), so that the date, the counter and the extension fit.
std::filesystem::path NomeAoLado(const std::filesystem::path &arquivo, const Clock &relogio);

// The number of a lot sent now: the date and time to the second
// ("yymmddhhnnss") followed by the last three digits of `processo` (the
// process id when not given). The lot's files in NFE/Temp
// ("<lote>-env-lot.xml", "<lote>-pro-lot.xml") bear it, so that no run takes
// another one's names; it fits the layout's 15 digits.
std::int64_t LoteDaExecucao(const Clock &relogio);
std::int64_t LoteDaExecucao(const Clock &relogio, int processo);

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
    // How long the DANFE viewer may take to write a PDF before it is ended.
    std::chrono::milliseconds limiteDoVisualizador = kLimiteDoVisualizador;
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
