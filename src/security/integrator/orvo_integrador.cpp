/*
 * Exchanges commands with the integrator through files: a command is written as .tmp in the input
 * folder and renamed to .xml, then the output folder is polled for an .xml reply whose
 * Identificador/Valor equals the session number. TOrvoIntegrador builds the command from
 * NomeComponente, NomeMetodo and Parametros with its generator and helpers, hands it to its
 * TComandoIntegrador, and splits the chosen reply text on '|' into Respostas. Every log line
 * passes through MascararDadosSensiveis before it reaches OnGravarLog or ArqLOG. Waits and
 * timestamps come from the owner's timer and clock.
 */
#include "security/integrator/orvo_integrador.h"

#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "serialization/dom/libxml_support.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <thread>

namespace orvo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Floor for the wait in EnviaComando: a per-command or configured timeout below 25 s is raised to
// 25 s.
constexpr int kTempoMinimoSegundos = 25;
// After this long without a reply, a command file still present in the input folder is deleted and
// written again under a new name.
constexpr auto kIntervaloReenvio = 5s;
constexpr auto kEsperaEntreBuscas = 100ms;
constexpr auto kEsperaListagem = 50ms;
// lerArquivo makes up to kTentativasLeitura + 1 reads (6) and sleeps 500 ms after each failed read
// except the last, so a file costs at most 2.5 s of waiting.
constexpr auto kEsperaLeitura = 500ms;
constexpr int kTentativasLeitura = 5;

// Trims the folder text and ensures one trailing '/', e.g. " /dados/in " gives "/dados/in/"; blank
// text stays empty.
std::string comBarraFinal(const std::string &valor) {
    std::string pasta = trim(valor);
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    return pasta;
}

// Inner text of the first element named `tag`; nothing when there is none.
std::optional<std::string> textoDoElemento(const std::string &xml, const std::string &tag) {
    std::size_t inicio = 0;
    // Accepts "<tag" only when it is followed by '>' or a space, so for tag "retorno" the text
    // "<retornoCodigo>" is skipped; matching is case sensitive.
    while ((inicio = xml.find("<" + tag, inicio)) != std::string::npos) {
        const std::size_t depois = inicio + tag.size() + 1;
        if (depois < xml.size() && (xml[depois] == '>' || xml[depois] == ' '))
            break;
        inicio = depois;
    }
    if (inicio == std::string::npos)
        return std::nullopt;
    const std::size_t abre = xml.find('>', inicio);
    if (abre == std::string::npos)
        return std::nullopt;
    // A self-closing element yields an empty string, which callers tell apart from an absent
    // element (nullopt).
    if (xml[abre - 1] == '/')
        return std::string();
    // The value runs to the first closing tag with this name after the start tag.
    const std::size_t fecha = xml.find("</" + tag + ">", abre);
    if (fecha == std::string::npos)
        return std::nullopt;
    return xml.substr(abre + 1, fecha - abre - 1);
}

// A reply is taken only once the integrator has finished writing it.
bool documentoCompleto(const std::string &texto) {
    // Blank text, including the empty result of a failed lerArquivo, counts as not yet complete.
    if (trim(texto).empty())
        return false;
    std::string erro;
    // Only text that libxml parses as a well-formed document counts; the parse error text is
    // discarded.
    return libxml::ParseMemory(texto, libxml::InputEncoding::Declared, erro) != nullptr;
}

// Creates the folder and its missing parents, each readable by the owner only.
void criarPastaPrivada(const fs::path &pasta) {
    fs::path atual;
    // Walks the path one component at a time and creates each missing level with mode 0700;
    // folders that already exist keep their mode, and mkdir failures are caught only by the final
    // check.
    for (const fs::path &parte : pasta) {
        atual /= parte;
        std::error_code ec;
        if (!fs::exists(atual, ec))
            ::mkdir(atual.c_str(), 0700);
    }
    if (!fs::is_directory(pasta))
        throw EComandoIntegradorException("Erro ao criar a pasta: " + pasta.string());
}

bool terminaEmXml(const fs::path &arquivo) {
    // Case-insensitive, so "R.XML" counts and ".tmp" files do not.
    return equalsIgnoreCaseAscii(arquivo.extension().string(), ".xml");
}

} // namespace

// Uses the steady clock, so command timeouts are not affected by changes to the wall clock.
std::chrono::steady_clock::time_point SystemIntegratorTimer::now() {
    return std::chrono::steady_clock::now();
}

void SystemIntegratorTimer::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

// Uses XDG_DATA_HOME only when it is an absolute path, then HOME/.local/share, then the system
// temp folder; e.g. HOME=/home/u and subpasta "Input" give
// "/home/u/.local/share/orvo-nfe/integrador/Input/".
std::string PastaIntegradorPadrao(const std::string &subpasta) {
    fs::path dados;
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        dados = xdg;
    else if (const char *home = std::getenv("HOME"); home != nullptr && *home == '/')
        dados = fs::path(home) / ".local" / "share";
    else
        dados = fs::temp_directory_path();
    return (dados / "orvo-nfe" / "integrador" / subpasta).string() + "/";
}

namespace {

// The names whose values never reach the log.
constexpr std::array<std::string_view, 5> kNomesSensiveis = {
    "ChaveAcessoValidador", "Bin", "DonoCartao", "DataExpiracao", "UltimosQuatroDigitos"};

// Whether `texto` holds `esperado` at `pos`, letter case ignored; `pos`
// moves past it when it does.
bool consumir(std::string_view texto, std::size_t &pos, std::string_view esperado) {
    // Requires pos <= texto.size() so that the subtraction cannot wrap; on a mismatch pos is left
    // unchanged.
    if (texto.size() - pos < esperado.size() ||
        !equalsIgnoreCaseAscii(texto.substr(pos, esperado.size()), esperado))
        return false;
    pos += esperado.size();
    return true;
}

void pularEspacos(std::string_view texto, std::size_t &pos) {
    while (pos < texto.size() &&
           std::string_view(" \t\n\v\f\r").find(texto[pos]) != std::string_view::npos)
        ++pos;
}

// The sensitive name at `pos` (moving past it); empty when there is none.
std::string_view nomeSensivel(std::string_view texto, std::size_t &pos) {
    // Names are tried in array order and matched as prefixes, so "<BinX>" matches "Bin"; the
    // caller's following check for ">" or "</Nome>" then rejects it.
    for (std::string_view nome : kNomesSensiveis) {
        std::size_t depois = pos;
        if (consumir(texto, depois, nome)) {
            pos = depois;
            return nome;
        }
    }
    return {};
}

// Where the value starts of a parameter "<Nome> name </Nome> <Valor>" that
// begins at `pos`, and the closing tag its value must meet.
std::optional<std::size_t> valorDeParametro(std::string_view texto, std::size_t pos,
                                            std::string &fechamento) {
    // Letter case is ignored, and whitespace is allowed around the name and between </Nome> and
    // <Valor>; e.g. "<nome> Bin </nome> <Valor>" yields the position just after <Valor>.
    if (!consumir(texto, pos, "<Nome>"))
        return std::nullopt;
    pularEspacos(texto, pos);
    if (nomeSensivel(texto, pos).empty())
        return std::nullopt;
    pularEspacos(texto, pos);
    if (!consumir(texto, pos, "</Nome>"))
        return std::nullopt;
    pularEspacos(texto, pos);
    if (!consumir(texto, pos, "<Valor>"))
        return std::nullopt;
    fechamento = "</Valor>";
    return pos;
}

// Where the value starts of an element "<name>" that begins at `pos`.
std::optional<std::size_t> valorDeElemento(std::string_view texto, std::size_t pos,
                                           std::string &fechamento) {
    // Only the exact form "<Name>" is accepted: an attribute or a space before '>' leaves the
    // element unmasked.
    if (!consumir(texto, pos, "<"))
        return std::nullopt;
    const std::string_view nome = nomeSensivel(texto, pos);
    if (nome.empty() || !consumir(texto, pos, ">"))
        return std::nullopt;
    fechamento = "</" + std::string(nome) + ">";
    return pos;
}

// The text with the value of every group `abertura` finds replaced by
// "****": a value without markup, followed at once by its closing tag. One
// pass: each start tag is tried once, and a value is scanned only from its
// own start tag.
template <typename Abertura> std::string mascarar(std::string_view texto, Abertura abertura) {
    std::string resultado;
    resultado.reserve(texto.size());
    std::size_t copiado = 0;
    std::string fechamento;
    for (std::size_t pos = texto.find('<'); pos != std::string_view::npos;) {
        if (const auto valor = abertura(texto, pos, fechamento)) {
            // The value ends at the next '<' and is masked only when that '<' starts the expected
            // closing tag, so a value holding markup or CDATA stays as it is.
            std::size_t fim = texto.find('<', *valor);
            std::size_t depois = fim;
            if (fim != std::string_view::npos && consumir(texto, depois, fechamento)) {
                // Copies everything up to the value start, then writes "****" in place of the
                // value; e.g. "<Bin>123456</Bin>" becomes "<Bin>****</Bin>", and an empty
                // "<Bin></Bin>" also becomes "<Bin>****</Bin>".
                resultado.append(texto.substr(copiado, *valor - copiado));
                resultado += "****";
                copiado = fim;
                // Scanning resumes after the closing tag, so a masked value is not scanned again.
                pos = texto.find('<', depois);
                continue;
            }
        }
        pos = texto.find('<', pos + 1);
    }
    resultado.append(texto.substr(copiado));
    return resultado;
}

} // namespace

std::string MascararDadosSensiveis(const std::string &texto) {
    // Handles the parameter form first, then bare elements; the first pass only inserts "****",
    // which holds no '<', so it cannot create new matches for the second. Names stay visible and
    // only values are hidden.
    return mascarar(mascarar(texto, valorDeParametro), valorDeElemento);
}

// ---------------------------------------------------------------- resposta

void TIntegradorResposta::Clear() {
    Identificador = 0;
    Codigo.clear();
    Valor.clear();
}

// Does not clear first: when the Integrador group or a subgroup is missing, the affected fields
// keep whatever they held, which is why EnviaComando clears IntegradorResposta beforehand.
void TIntegradorResposta::LerResposta(const std::string &XML) {
    leitor_.Arquivo = XML;
    leitor_.Grupo = XML;
    if (leitor_.rExtrai(1, "Integrador").empty())
        return;
    if (!leitor_.rExtrai(2, "Identificador").empty())
        Identificador = leitor_.rCampo(TpcnTipoCampo::tcInt, "valor").AsInteger();
    if (!leitor_.rExtrai(2, "IntegradorResposta").empty()) {
        Codigo = leitor_.rCampo(TpcnTipoCampo::tcStr, "Codigo").AsString();
        Valor = leitor_.rCampo(TpcnTipoCampo::tcStr, "Valor").AsString();
    }
}

// ---------------------------------------------------------------- comando

TComandoIntegrador::TComandoIntegrador(TOrvoIntegrador &Owner)
    : owner_(Owner), pastaInput_(PastaIntegradorPadrao("Input")),
      pastaOutput_(PastaIntegradorPadrao("Output")) {}

void TComandoIntegrador::SetPastaInput(const std::string &Value) {
    pastaInput_ = comBarraFinal(Value);
}

void TComandoIntegrador::SetPastaOutput(const std::string &Value) {
    pastaOutput_ = comBarraFinal(Value);
}

void TComandoIntegrador::Clear() {
    // Resets the state of the previous command so that Erro, ErroTimeout and Resposta describe
    // only the next one.
    Erro.clear();
    ErroTimeout = false;
    Resposta.clear();
    IntegradorResposta.Clear();
}

// Never returns: it logs and then throws, so callers can use it as the last statement of a failure
// branch.
void TComandoIntegrador::erro(const std::string &mensagem) {
    owner_.DoLog("EComandoIntegradorException: " + mensagem);
    throw EComandoIntegradorException(mensagem);
}

void TComandoIntegrador::fazerBackup(const std::string &nome, const std::string &texto) {
    // Backups are off while PastaBackup is empty.
    if (PastaBackup.empty())
        return;
    // One subfolder per day, named yyyymmdd and created with owner-only access.
    const fs::path pasta =
        fs::path(comBarraFinal(PastaBackup)) / formatDateTime("yyyymmdd", owner_.clock().Now());
    criarPastaPrivada(pasta);
    // Keeps only the file name with an .xml extension; e.g. "/x/Input/abc-42.tmp" is stored as
    // "<PastaBackup>/<yyyymmdd>/abc-42.xml" with mode 0600.
    fs::path arquivo = fs::path(nome).filename();
    arquivo.replace_extension(".xml");
    writeFileAtomic(pasta / arquivo, texto, 0600);
}

fs::path TComandoIntegrador::criarArquivo(const std::string &base, const std::string &Comando) {
    // The command is written under .tmp and renamed to .xml only once it is complete, so a reader
    // watching for .xml names never sees half a command. With pastaInput_ "/x/Input/" the allowed
    // parent is "/x/Input"; a name holding "/" gives another parent or an unsafe file name and is
    // refused.
    const std::string temporario = base + ".tmp";
    const std::string definitivo = base + ".xml";
    owner_.DoLog("Criando arquivo: " + temporario);
    // The name carries the method name from the caller: it must stay a plain
    // file name inside the input folder.
    if (!isSafeFileName(fs::path(temporario).filename().string()) ||
        fs::path(temporario).parent_path() != fs::path(pastaInput_).parent_path())
        erro("Erro ao criar o arquivo: " + temporario);
    try {
        writeFile(temporario, Comando);
    } catch (const Exception &) {
        // Reported just below.
    }
    // A failed write is detected here, through the file's absence, rather than in the catch.
    std::error_code ec;
    if (!fs::exists(temporario, ec))
        erro("Erro ao criar o arquivo: " + temporario);
    fazerBackup(temporario, Comando);
    owner_.DoLog("Renomeando arquivo: " + temporario + " para: " + definitivo);
    // std::filesystem::rename replaces an existing file that has the target name.
    fs::rename(temporario, definitivo, ec);
    if (ec)
        erro("Erro ao renomear o arquivo: " + temporario + " para: " + definitivo);
    return definitivo;
}

std::string TComandoIntegrador::lerArquivo(const fs::path &arquivo) {
    // Converts the text to UTF-8, accepting UTF-8 or Windows-1252 input; after the last failed
    // read it returns an empty string, which the caller treats as incomplete.
    for (int tentativa = 0;; ++tentativa) {
        try {
            return toUtf8FromUtf8OrWin1252(readFile(arquivo));
        } catch (const Exception &) {
            if (tentativa >= kTentativasLeitura)
                return {};
            owner_.timer().sleep(kEsperaLeitura);
        }
    }
}

// Makes one pass over the output folder and returns the trimmed reply for numeroSessao, deleting
// its file, or an empty string when none is ready; replies for other sessions are left in place.
std::string TComandoIntegrador::aguardaArqResposta(int numeroSessao) {
    owner_.DoLog(formatDateTime("dd/mm/yyyy hh:nn:ss", owner_.clock().Now()) +
                 " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
    std::vector<fs::path> arquivos;
    std::error_code ec;
    for (fs::directory_iterator it(pastaOutput_, ec), fim; !ec && it != fim; it.increment(ec))
        if (terminaEmXml(it->path()))
            arquivos.push_back(it->path());
    // Sorted by path, so on every pass files are examined in name order.
    std::sort(arquivos.begin(), arquivos.end());
    owner_.timer().sleep(kEsperaListagem);
    for (const fs::path &arquivo : arquivos) {
        if (!fs::is_regular_file(arquivo, ec))
            continue;
        // Oversized files are never read whole: a 64 KiB head decides whether the file belongs to
        // this session; if it does, the file is deleted and the command fails, otherwise the file
        // is skipped.
        if (const auto tamanho = fs::file_size(arquivo, ec);
            !ec && tamanho > kTamanhoMaximoRespostaIntegrador) {
            // Only its head is read, to tell whether it answers this session.
            std::ifstream in(arquivo, std::ios::binary);
            std::string inicio(64 * 1024, '\0');
            in.read(inicio.data(), static_cast<std::streamsize>(inicio.size()));
            inicio.resize(static_cast<std::size_t>(in.gcount()));
            leitor_.Arquivo = inicio;
            leitor_.Grupo = inicio;
            if (!leitor_.rExtrai(1, "Identificador").empty() &&
                leitor_.rCampo(TpcnTipoCampo::tcInt, "Valor").AsInteger() == numeroSessao) {
                fs::remove(arquivo, ec);
                erro("Resposta do Integrador excede o tamanho máximo de " +
                     std::to_string(kTamanhoMaximoRespostaIntegrador / 1024 / 1024) +
                     " MiB: " + arquivo.string());
            }
            continue;
        }
        const std::string texto = lerArquivo(arquivo);
        // A reply still being written is left for the next round.
        if (!documentoCompleto(texto))
            continue;
        leitor_.Arquivo = texto;
        leitor_.Grupo = texto;
        // Files without an Identificador group, or with another session's Valor, are left for
        // their own waiters.
        if (leitor_.rExtrai(1, "Identificador").empty())
            continue;
        if (leitor_.rCampo(TpcnTipoCampo::tcInt, "Valor").AsInteger() != numeroSessao)
            continue;
        fs::remove(arquivo, ec);
        return trim(texto);
    }
    return {};
}

std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string &Nome,
                                             const std::string &Comando, int TimeOutComando) {
    Clear();
    // E.g. input folder "/x/Input/", Nome "HConsultar-T" and session 42 give the base
    // "/x/Input/hconsultar-t-42", so the command file is "hconsultar-t-42.xml".
    const std::string base = pastaInput_ + lowerAscii(Nome) + "-" + std::to_string(numeroSessao);
    fs::path arquivo = criarArquivo(base, Comando);

    IntegratorTimer &timer = owner_.timer();
    const auto inicio = timer.now();
    auto proximaVerificacao = inicio + kIntervaloReenvio;
    // TimeOutComando wins when it is positive, otherwise Timeout is used, and either way the wait
    // is at least 25 s; e.g. 0 with Timeout 10 waits 25 s, while 60 waits 60 s.
    const int segundos =
        std::max(TimeOutComando > 0 ? TimeOutComando : Timeout, kTempoMinimoSegundos);
    const auto limite = inicio + std::chrono::seconds(segundos);

    // The first scan happens at once; later scans come every 100 ms plus the scan time, until a
    // reply arrives or the limit passes.
    std::string resposta = aguardaArqResposta(numeroSessao);
    auto ultimo = inicio;
    std::error_code ec;
    while (resposta.empty() && limite > ultimo) {
        timer.sleep(kEsperaEntreBuscas);
        resposta = aguardaArqResposta(numeroSessao);
        ultimo = timer.now();
        if (ultimo > proximaVerificacao) {
            proximaVerificacao = ultimo + kIntervaloReenvio;
            // A command file still present after 5 s was not taken, so it is deleted and rewritten
            // under base plus "-hhnnss", giving it a new name.
            if (fs::exists(arquivo, ec)) {
                owner_.DoLog("Apagando arquivo não processado: " + arquivo.string());
                fs::remove(arquivo, ec);
                arquivo = criarArquivo(base + "-" + formatDateTime("hhnnss", owner_.clock().Now()),
                                       Comando);
            }
        }
    }

    // The last command file is removed whether a reply came or not, so it is not picked up later.
    if (fs::exists(arquivo, ec)) {
        owner_.DoLog("Apagando arquivo: " + arquivo.string());
        fs::remove(arquivo, ec);
    }
    // The timeout is reported through ErroTimeout as well as through the exception, for callers
    // that catch it.
    if (resposta.empty()) {
        ErroTimeout = true;
        erro("Sem Resposta do Integrador");
    }

    fazerBackup(Nome + "-resposta-" + std::to_string(numeroSessao) + ".xml", resposta);
    owner_.DoLog("RespostaIntegrador: " + resposta);
    Resposta = resposta;
    // Erro and IntegradorResposta are both filled by the helper from the same reply text.
    return ResultadoDaRespostaIntegrador(resposta, IntegradorResposta, Erro);
}

std::string ResultadoDaRespostaIntegrador(const std::string &resposta,
                                          TIntegradorResposta &identificacao, std::string &erro) {
    identificacao.LerResposta(resposta);
    // An "EE" code makes the whole reply the result, and erro is left as it was.
    if (identificacao.Codigo == "EE")
        return resposta;

    std::string resultado;
    // The retorno element is preferred over Resposta; an element that is present but empty gives
    // an empty result without falling through to Resposta.
    if (auto retorno = textoDoElemento(resposta, "retorno"))
        resultado = *retorno;
    else if (auto texto = textoDoElemento(resposta, "Resposta"))
        resultado = *texto;
    if (auto grupoErro = textoDoElemento(resposta, "Erro"))
        erro = *grupoErro;
    // When nothing was extracted and no Erro text exists, the whole reply is returned; e.g.
    // "<retorno/>" without Erro returns the full reply. With Erro text and no result text, the
    // result is empty and erro carries the message.
    if (resultado.empty() && erro.empty())
        resultado = resposta;
    return resultado;
}

StringList PartesDaRespostaIntegrador(std::string_view resposta) {
    // The size and part-count limits are checked before any part is copied.
    if (resposta.size() > kTamanhoMaximoRespostaIntegrador)
        throw EIntegradorException("Resposta do Integrador excede o tamanho máximo de " +
                                   std::to_string(kTamanhoMaximoRespostaIntegrador / 1024 / 1024) +
                                   " MiB");
    // A leading backslash-quote pair is dropped before splitting.
    if (resposta.starts_with("\\\""))
        resposta.remove_prefix(2);
    const auto barras = std::count(resposta.begin(), resposta.end(), '|');
    // N bars give N + 1 parts, e.g. "a||b" has 2 bars and splits into "a", "" and "b"; empty text
    // gives one empty part.
    if (barras + 1 > kMaximoPartesRespostaIntegrador)
        throw EIntegradorException("Resposta do Integrador com " + std::to_string(barras + 1) +
                                   " partes; o máximo é " +
                                   std::to_string(kMaximoPartesRespostaIntegrador));
    StringList partes;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t barra = resposta.find('|', inicio);
        // When no bar remains, barra is npos and substr takes the rest of the text.
        partes.Add(std::string(resposta.substr(inicio, barra - inicio)));
        if (barra == std::string_view::npos)
            break;
        inicio = barra + 1;
    }
    return partes;
}

// ---------------------------------------------------------------- componente

TOrvoIntegrador::TOrvoIntegrador()
    : clock_(&DefaultClock()), timer_(nullptr), random_(&DefaultRandomSource()) {
    // One static system timer is shared by every instance.
    static SystemIntegratorTimer sistema;
    timer_ = &sistema;
}

TOrvoIntegrador::~TOrvoIntegrador() {
    // A listener may remove itself while being told.
    auto listeners = std::move(destroyListeners_);
    // Each listener is called once, in registration order.
    for (auto &[id, listener] : listeners)
        listener();
}

int TOrvoIntegrador::AddDestroyListener(std::function<void()> listener) {
    // Ids come from a per-instance counter; RemoveDestroyListener with an unknown id changes
    // nothing.
    const int id = nextListenerId_++;
    destroyListeners_.emplace_back(id, std::move(listener));
    return id;
}

void TOrvoIntegrador::RemoveDestroyListener(int id) {
    std::erase_if(destroyListeners_, [id](const auto &item) { return item.first == id; });
}

void TOrvoIntegrador::Clear() {
    numeroSessao_ = 0;
    NomeMetodo.clear();
    NomeComponente.clear();
    Parametros.Clear();
}

void TOrvoIntegrador::SetNomeMetodo(const std::string &Nome, bool Homologacao) {
    // In homologation the name gets an "H" prefix, e.g. "EnviarPagamento" becomes
    // "HEnviarPagamento".
    NomeMetodo = Homologacao ? "H" + Nome : Nome;
}

int TOrvoIntegrador::GerarNumeroSessao() {
    // The default is a random number from Uniform(0, 999998); OnGetNumeroSessao may replace it,
    // but only with a value above zero.
    int numero = static_cast<int>(random_->Uniform(0, 999998));
    if (OnGetNumeroSessao) {
        int escolhido = numero;
        OnGetNumeroSessao(escolhido);
        if (escolhido > 0)
            numero = escolhido;
    }
    numeroSessao_ = numero;
    return numero;
}

void TOrvoIntegrador::DoLog(const std::string &AString) {
    // Masking happens before the handler runs, so OnGravarLog and ArqLOG both get the masked line.
    const std::string linha = MascararDadosSensiveis(AString);
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(linha, tratado);
    // The handler can set tratado to stop the file write; with no ArqLOG set, nothing is written
    // either.
    if (tratado || ArqLOG.empty())
        return;
    // The log is opened in append mode for every line, and each line ends with CRLF.
    std::ofstream log(ArqLOG, std::ios::binary | std::ios::app);
    log << formatDateTime("dd/mm/yy hh:nn:ss:zzz", clock_->Now()) << " - " << linha << "\r\n";
}

std::string TOrvoIntegrador::Enviar(bool AdicionarNumeroSessao) {
    Respostas.Clear();
    comando_.Clear();
    const int numero = GerarNumeroSessao();
    const std::string numeroTexto = std::to_string(numero);
    // The session parameter goes first, ahead of the caller's parameters.
    if (AdicionarNumeroSessao)
        Parametros.Insert(0, "numeroSessao=" + numeroTexto);

    // The shared generator is reset so that the command holds only this call's groups.
    gerador_.ArquivoFormatoXML.clear();
    gerador_.ListaDeAlertas.clear();
    gerador_.ReiniciarNiveis();
    metodo_.AdicionarParametros = true;
    metodo_.GerarMetodo(numero, NomeComponente, NomeMetodo);
    for (int i = 0; i < Parametros.Count(); ++i) {
        const std::string valor = Parametros.ValueFromIndex(i);
        // Values that hold a CDATA section are written with ParseTextoXML false.
        parametro_.GerarParametro(Parametros.Names(i), valor, TpcnTipoCampo::tcStr,
                                  valor.find("<![CDATA[") == std::string::npos);
    }
    metodo_.FinalizarMetodo();
    const std::string comando = gerador_.ArquivoFormatoXML;

    // Checked after the text is built but before any file is written.
    if (NomeMetodo.empty()) {
        DoLog("EIntegradorException: NomeMetodo não definido");
        throw EIntegradorException("NomeMetodo não definido");
    }
    // The file-name part is NomeMetodo plus a yyyymmddhhnnss stamp; EnviaComando lowercases it and
    // appends the session number.
    const std::string nome = NomeMetodo + "-" + formatDateTime("yyyymmddhhnnss", clock_->Now());
    DoLog("Sessão: " + numeroTexto + ", Dados: " + comando);
    std::string resposta = comando_.EnviaComando(numero, nome, comando, 0);
    DoLog("Sessão: " + numeroTexto + ", Resposta: " + resposta);
    // EnviaComando throws on timeout, so an empty result here comes from a reply with Erro text
    // and no result text, and comando_.Erro then holds that message.
    if (resposta.empty()) {
        const std::string mensagem =
            comando_.Erro.empty() ? std::string("Sem resposta do Integrador") : comando_.Erro;
        DoLog("EIntegradorException: " + mensagem);
        throw EIntegradorException(mensagem);
    }
    try {
        // The parts are split from the text before the prefix is stripped below;
        // PartesDaRespostaIntegrador strips the prefix itself.
        Respostas = PartesDaRespostaIntegrador(resposta);
    } catch (const EIntegradorException &e) {
        DoLog(std::string("EIntegradorException: ") + e.what());
        throw;
    }
    // The returned text gets the same backslash-quote stripping as the parts.
    if (resposta.starts_with("\\\""))
        resposta.erase(0, 2);
    return resposta;
}

std::string TOrvoIntegrador::ConsultarNumeroSessaoIntegrador(int ANumeroSessao) {
    const std::string numero = std::to_string(ANumeroSessao);
    DoLog("ConsultarNumeroSessaoIntegrador( " + numero + " )");
    // Clear drops earlier parameters, so only numeroSessao is sent; Enviar(false) keeps it from
    // being added twice, and the query itself still gets a fresh session number.
    Clear();
    NomeComponente = "ConsultaNumeroSessao";
    NomeMetodo = "numeroSessao";
    Parametros.SetValue("numeroSessao", numero);
    return Enviar(false);
}

} // namespace orvo
