#pragma once
// TProcessoNFe: the operations engine. It holds the NF-e component, the two
// print components (NFC-e receipt and A4) and the document validator, and
// carries out every operation of the program on one request at a time:
// issuing from a request INI, cancellation, correction letter, issuing from
// an XML file, import, service status, and the filing of results.
//
//   TProcessoNFe motor(host);                 // component and printers of its own
//   motor.AplicarConfiguracao(settings);      // folders, CSC, maker, PDF
//   OperationResult r = motor.GerarNFe("/pedidos/nota.ini");
//
// Everything the program writes goes first to the working folder
// (Arquivos.PathSalvar, dados/NFE/Temp/) and is then filed by MoverArquivos
// into "Enviados" or "Não Enviados" beside it. Nothing is shown except
// through the host.

#include "app/engine/engine_host.h"
#include "app/engine/engine_settings.h"
#include "platform/types/clock.h"
#include "platform/types/profile_file.h"
#include "platform/types/random_source.h"
#include "platform/util/scope_exit.h"
#include "printing/base/orvo_dfe_report.h"
#include "services/orvo_nfe.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace orvo {

class ProfileFile;
struct ProtocoloRecebido;

// An access key given by the host, split.
struct TChaveAcesso {
    std::string Chave;
    // Characters 36 to 43: the eight digits after the emission-form digit.
    std::string CodigoNumerico;
    // Character 44.
    std::string DV;
};

// What filing moves, by kind of result XML.
enum class TipoArquivo {
    Nota = 0,         // key + "-nfe.xml"; the request INI is filed
    Cancelamento = 1, // key + "-can.xml"; the request INI stays
    Evento = 2,       // name + "-procEventoNFe.xml"; the request INI is filed
};

// What the engine is built from; anything left empty is made by the engine
// (the system clock and random source, the receipt component
// TOrvoNFeDANFCeFortes and the A4 component TOrvoNFeDANFeRL).
struct EngineParts {
    std::unique_ptr<TOrvoNFe> componente;
    std::unique_ptr<TOrvoDFeDANFeReport> impressoraNFCe;
    std::unique_ptr<TOrvoDFeDANFeReport> impressoraA4;
    const Clock *relogio = nullptr;
    RandomSource *aleatorio = nullptr;
};

// Raises EOrvoException "Nome de arquivo inválido: " + texto when a text from
// a request that becomes part of a file name holds "/", "\\", ".." or a
// control character. An empty text passes.
void ExigirNomeDeArquivo(const std::string &texto);

// For a run that is about to issue an invoice, first thing, on a thread of
// its own: the cryptographic library set up (its providers loaded) and the
// invoice schema of the install compiled into the process's schema cache,
// where the validation finds it (or waits for it). Nothing else depends on
// it: a schema that does not compile is compiled again, and its failure
// told, by the validation.
std::jthread AdiantarPreparoDaEmissao(const std::filesystem::path &pastaInstalacao);

class TProcessoNFe {
public:
    explicit TProcessoNFe(EngineHost &host, EngineParts partes = {});
    ~TProcessoNFe();
    TProcessoNFe(const TProcessoNFe &) = delete;
    TProcessoNFe &operator=(const TProcessoNFe &) = delete;

    // Folders (the working folder becomes Arquivos.PathSalvar and the schema
    // folder Arquivos.PathSchemas), CSC, maker identification and PDF output.
    void AplicarConfiguracao(const EngineSettings &settings);
    const EngineSettings &Configuracao() const { return settings_; }

    // For a run that is about to issue an invoice, once the settings are
    // applied: the trust for the authority's TLS (the CA file they name)
    // loaded on a thread of its own while the certificate is loaded and the
    // request read and signed. The send takes it from the process's trust
    // stores (waiting for it while it is being made); a failure there is met
    // again, and told, by the send itself.
    void AdiantarEmissao();

    TOrvoNFe &OrvoNFePrincipal() { return *componente_; }
    TOrvoDFeDANFeReport &ImpressoraNFCe() { return *impressoraNFCe_; }
    TOrvoDFeDANFeReport &ImpressoraA4() { return *impressoraA4_; }

    // Some item of the request being read has CFOP "5929".
    bool TemCFOP5929 = false;
    // The document being issued is an NFC-e.
    bool HeNFCe = false;

    // --- Operations --------------------------------------------------------

    // Issues one invoice from a request INI, writes the outcome back, files
    // the results and prints (NFC-e receipt) or starts the viewer (NF-e).
    OperationResult GerarNFe(const std::string &pedido);
    // Cancels the invoice of a request INI (the request stays where it is).
    OperationResult CancelarNFe(const std::string &pedido);
    // Sends the correction letter of a request INI.
    OperationResult GerarCCE(const std::string &pedido);
    // Sends an invoice read from an XML file; reports in message boxes only.
    OperationResult GerarNFePorXML(const std::string &arquivo);
    // Loads and checks an XML file; the documents stay in the collection.
    OperationResult ImportarXml(const std::string &arquivo);
    // Asks the service status; failures raise to the caller.
    void StatusServico();

    // --- Filing and helpers ------------------------------------------------

    // Moves the result XML (working folder + nome + the kind's suffix), the
    // request INI (kinds Nota and Evento) and the error file into
    // "Enviados" (falha false) or "Não Enviados". A file is replaced only
    // when its source exists, and a record already filed with the same
    // content is not filed again; the folders are created. Returns where the
    // request INI was (or would be) filed. Failed moves are reported in the
    // log and appended to the error file.
    std::string MoverArquivos(bool falha, const std::string &nome, TipoArquivo tipo,
                              const std::string &arquivoErro, const std::string &pedido);
    // Files the processed voiding document of the voiding service in
    // "Enviados" under its own name (digits of the Id + "-procInutNFe.xml"):
    // the file the service wrote (`arquivo`), or, when it wrote none, its
    // text `conteudo`, written in place atomically. An earlier, different
    // record of that name is moved aside; the same one is left as it is. A
    // refusal that says the range was voided already never takes the name
    // of the accepted voiding: it is filed beside it. Nothing of it stays in
    // the working folder. Returns the path filed; empty, with the reason in
    // `falhas`, when it could not be filed (what the service wrote then
    // stays where start-up recovers it).
    std::string ArquivarInutilizacao(const std::string &arquivo, const std::string &conteudo,
                                     std::string &falhas);
    // The result folder: the working folder with its last component
    // ("Temp", in any case) replaced, with a trailing "/".
    std::string PastaResultado(bool falha) const;
    // Where start-up keeps the results an interrupted run left behind.
    std::string PastaRecuperados() const;

    // Empties the working folder at start-up: plain files are deleted, except
    // results left by an interrupted run (-nfe.xml, -can.xml,
    // -procEventoNFe.xml, -procInutNFe.xml), which are moved to
    // NFE/Recuperados. Failures are ignored; a missing folder is no error.
    void ClearTempDir();

    static TChaveAcesso SepararChave(const std::string &chave);
    // A fresh numeric code allowed for the document number, as nine digits.
    std::string GerarCodigoAleatorio(int nNF);

    // The message as the only line of MemoRespostas and the whole content of
    // the file (CR LF, written atomically) in the encoding of the request
    // being answered (see codificacaoPedido_).
    void AddLogAndSave(const std::string &arquivo, const std::string &mensagem);

    void MensagemErro(const std::string &texto) { host_.MensagemErro(texto); }
    void MensagemInfo(const std::string &texto) { host_.MensagemInfo(texto); }
    void MostrarStatus(const std::string &texto) { host_.MostrarStatus(texto); }
    void OcultarStatus() { host_.OcultarStatus(); }

private:
    struct Emissao;

    std::string PastaTrabalho() const;
    void emitir(Emissao &emissao);
    // After a 539 that names another key K for this number, or an open
    // outcome of this very key K (`erro`): when K is authorised and the data
    // folder keeps the signed XML of K whose digest is the protocol's, that
    // XML becomes the batch's document with its protocol attached and the
    // request is issued as K (an earlier run lost the answer), provided that
    // XML is the invoice the request describes now: otherwise K is filed
    // with its protocol and the run fails saying what differs. False, and
    // nothing filed, when K is not found so.
    bool recuperarAutorizada(Emissao &emissao, const std::exception &erro, std::string &falhaLocal);
    // The values in which the invoice kept in `guardado` differs from this
    // run's signed XML of the request (see DescreverDiferencas); empty when
    // it is the invoice the request describes now.
    std::string diferencasDoPedido(const Emissao &emissao, const std::filesystem::path &guardado,
                                   const std::string &xmlDesteEnvio) const;
    // The number is authorised as `chave` with other content than the
    // request's: that XML is filed in "Enviados" with its protocol as the
    // record of the number, and the run fails with what differs (raises
    // EOrvoException). The request is not given the key.
    [[noreturn]] void arquivarAutorizadaComOutroConteudo(const Emissao &emissao,
                                                         const std::string &chave,
                                                         const std::filesystem::path &guardado,
                                                         const ProtocoloRecebido &protocolo,
                                                         const std::string &diferencas);
    // The signed XML of `chave` in the working folder, "Não Enviados" or
    // "Recuperados" (also a record moved aside there) whose DigestValue is
    // `digest`.
    std::optional<std::filesystem::path> xmlAssinadoGuardado(const std::string &chave,
                                                             const std::string &digest) const;
    // The NFC-e receipt of the invoice just authorised under `protocolo`.
    void imprimirNFCe(Emissao &emissao, const std::string &protocolo);
    // The DANFE viewer for an NF-e just authorised under `protocolo`: the
    // preview, started and left to the person at a screen; otherwise the
    // PDF, waited for.
    void iniciarVisualizador(Emissao &emissao, const std::string &protocolo);
    // Files what the authority accepted into "Enviados": the result XML `xml`
    // (name + the kind's suffix) and, when local steps failed (`falhas`) or
    // the XML did not reach "Enviados", an error file that says so beside
    // it. When the working folder could not give "Enviados" the processed
    // XML, `conteudo` (its text) is written there directly. Sucesso, or
    // SucessoFalhaLocal when anything local failed.
    OperationResult arquivarAceito(const std::string &nome, TipoArquivo tipo,
                                   const std::string &xml, const std::string &conteudo,
                                   const std::string &arquivoErro, const std::string &pedido,
                                   const std::string &aceito, const std::string &falhas);
    // Runs one local step after the authority accepted; a failure is added
    // to `falhas` ("descricao: reason") instead of undoing what the
    // authority recorded.
    template <typename Passo>
    static void passoLocal(const std::string &descricao, std::string &falhas, Passo passo) {
        try {
            passo();
        } catch (const std::exception &erro) {
            falhas += descricao + ": " + erro.what() + "\r\n";
        }
    }
    // After the authority accepted and the results were filed: the failure
    // goes to the log and to the error file in "Enviados"; SucessoFalhaLocal.
    OperationResult falhaDepoisDeAceito(const std::string &arquivoErro,
                                        const std::string &mensagem);
    void imprimirEvento(const std::string &pedido, const std::string &nNF, const std::string &serie,
                        OperationResult &resultado);
    void registrarFalhaImpressao(const std::string &pastaPedido, const std::string &nNF,
                                 const std::string &serie, const std::string &mensagem);
    bool moverArquivo(const std::filesystem::path &origem, const std::filesystem::path &destino,
                      std::string &falhas);
    // When `destino` holds what `origem` holds (the same bytes, or the same
    // apart from line ends and the blanks between tags), `origem` is removed
    // and the filed one stays: true.
    bool mesmoArquivado(const std::filesystem::path &origem, const std::filesystem::path &destino);
    // Files the text as `destino` (an earlier, different record there moved
    // aside; the same one left as it is). False, with the reason in
    // `falhas`, when it could not take that name.
    bool arquivarConteudo(const std::filesystem::path &destino, const std::string &conteudo,
                          std::string &falhas);

    // For an operation that answers a request: once the request is read,
    // codificacaoPedido_ takes its encoding; the returned guard puts it back
    // when the operation ends.
    [[nodiscard]] auto respostaAoPedido() {
        return scopeExit([this] { codificacaoPedido_ = ProfileFile::Encoding::Windows1252; });
    }
    // The text of an error file written in the request's encoding.
    std::string lerArquivoDeErro(const std::filesystem::path &arquivo) const;

    EngineHost &host_;
    EngineSettings settings_;
    // An error file answers in the encoding its request was written in:
    // UTF-8 (with the UTF-8 byte-order mark when the request had a mark,
    // UTF-16 included) or Windows-1252, which is also the encoding when no
    // request has been read.
    ProfileFile::Encoding codificacaoPedido_ = ProfileFile::Encoding::Windows1252;
    std::unique_ptr<TOrvoNFe> componente_;
    std::unique_ptr<TOrvoDFeDANFeReport> impressoraNFCe_;
    std::unique_ptr<TOrvoDFeDANFeReport> impressoraA4_;
    const Clock *relogio_;
    RandomSource *aleatorio_;
    // Last: joined before anything else goes.
    std::jthread adiantamento_;
};

} // namespace orvo
