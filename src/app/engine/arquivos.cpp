// TProcessoNFe: filing of results, the working folder, error files and the
// small helpers of issuing.

#include "app/engine/processo_nfe.h"

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "platform/types/profile_file.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "services/messages/ret_inut_nfe.h"

#include <array>
#include <system_error>
#include <vector>

namespace orvo {

namespace fs = std::filesystem;

namespace {

const char *sufixo(TipoArquivo tipo) {
    switch (tipo) {
    case TipoArquivo::Nota:
        return "-nfe.xml";
    case TipoArquivo::Cancelamento:
        return "-can.xml";
    case TipoArquivo::Evento:
        return "-procEventoNFe.xml";
    }
    return "";
}

// Results an interrupted run may have left in the working folder.
constexpr std::array<const char *, 4> kSufixosDeResultado = {
    "-nfe.xml", "-can.xml", "-procEventoNFe.xml", "-procInutNFe.xml"};

bool terminaCom(const std::string &texto, const std::string &fim) {
    return texto.size() >= fim.size() &&
           texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

constexpr std::string_view kMarcaUtf8 = "\xEF\xBB\xBF";

// Lines of a message ended by CR LF, in the encoding of the request the
// error file answers; `continuacao` when they go after what the file holds
// (no second byte-order mark).
std::string textoDoArquivoDeErro(const std::string &mensagem, ProfileFile::Encoding codificacao,
                                 bool continuacao = false) {
    std::string texto;
    for (const std::string &linha : splitTextLines(mensagem))
        texto += linha + "\r\n";
    if (texto.empty())
        texto = "\r\n";
    switch (codificacao) {
    case ProfileFile::Encoding::Windows1252:
        return utf8ToWin1252(texto);
    case ProfileFile::Encoding::Utf8:
        return texto;
    case ProfileFile::Encoding::Utf8Bom:
    case ProfileFile::Encoding::Utf16Le:
        return continuacao ? texto : std::string(kMarcaUtf8) + texto;
    }
    return texto;
}

// The encoding a start-up error file answers in: the request's, when it can
// be read.
ProfileFile::Encoding codificacaoDoPedido(const std::string &pedido) {
    if (!pedido.empty()) {
        try {
            return ProfileFile(pedido).FileEncoding();
        } catch (const std::exception &) {
            // unreadable: as when there is none
        }
    }
    return ProfileFile::Encoding::Windows1252;
}

// The working folder's path with its last component replaced: the first
// "temp" inside that component (in any case), or the whole component when it
// holds none.
std::string pastaIrma(const std::string &pastaTrabalho, const std::string &nome) {
    std::string base = pastaTrabalho;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::size_t barra = base.rfind('/');
    const std::string pai = barra == std::string::npos ? std::string() : base.substr(0, barra + 1);
    std::string ultimo = barra == std::string::npos ? base : base.substr(barra + 1);
    const std::size_t pos = lowerAscii(ultimo).find("temp");
    if (pos == std::string::npos)
        ultimo = nome;
    else
        ultimo.replace(pos, 4, nome);
    return pai + ultimo + "/";
}

// The text without what does not change a record: carriage returns, and
// the blanks at its ends and between one tag and the next.
std::string semEspacosIrrelevantes(const std::string &texto) {
    const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string limpo;
    limpo.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size();) {
        if (!branco(texto[i])) {
            limpo += texto[i++];
            continue;
        }
        std::size_t fim = i;
        while (fim < texto.size() && branco(texto[fim]))
            ++fim;
        const bool depoisDeTag = limpo.empty() || limpo.back() == '>';
        const bool antesDeTag = fim == texto.size() || texto[fim] == '<';
        if (!(depoisDeTag && antesDeTag))
            for (; i < fim; ++i)
                if (texto[i] != '\r')
                    limpo += texto[i];
        i = fim;
    }
    return limpo;
}

bool mesmoConteudo(const std::string &a, const std::string &b) {
    return a == b || semEspacosIrrelevantes(a) == semEspacosIrrelevantes(b);
}

// Whether `arquivado` is a file that holds `conteudo` already.
bool jaArquivado(const fs::path &arquivado, const std::string &conteudo) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(arquivado, ec)))
        return false;
    try {
        return mesmoConteudo(readFile(arquivado), conteudo);
    } catch (const std::exception &) {
        return false;
    }
}

// Moves a file that stands where a new record goes aside, and logs where it
// went. False (and the reason in the log and in `falhas`) when it cannot be
// moved: the caller must not write over it then.
bool afastarAnterior(const fs::path &destino, EngineHost &host, const Clock &relogio,
                     std::string &falhas) {
    std::error_code ec;
    const fs::file_status estado = fs::symlink_status(destino, ec);
    // A folder in the way is no record: the move that follows fails and says so.
    if (!fs::exists(estado) || fs::is_directory(estado))
        return true;
    const fs::path lado = NomeAoLado(destino, relogio);
    fs::rename(destino, lado, ec);
    if (ec) {
        const std::string linha = "Não foi possível afastar o arquivo anterior " +
                                  destino.string() + " para " + lado.string() + ": " + ec.message();
        host.AdicionarLog(linha);
        falhas += linha + "\r\n";
        return false;
    }
    host.AdicionarLog("Arquivo anterior " + destino.string() + " mantido como " + lado.string());
    return true;
}

} // namespace

fs::path NomeAoLado(const fs::path &arquivo, const Clock &relogio) {
    const fs::path pasta = arquivo.parent_path();
    const std::size_t maximo = longestFileName(pasta);
    const std::string data = "_" + formatDateTime("yyyymmdd\"-\"hhnnss", relogio.Now());
    std::string radical = arquivo.stem().string();
    std::string extensao = arquivo.extension().string();
    // An extension that leaves no room for the date and a counter
    // ("-2147483647" at most) is cut with the stem.
    constexpr std::size_t kMaiorContador = 11;
    if (extensao.size() + data.size() + kMaiorContador > maximo) {
        radical += extensao;
        extensao.clear();
    }
    // The stem gives way where the whole would pass the longest name the
    // folder takes: the date, the counter and the extension stay whole.
    const auto comFim = [&](const std::string &contador) {
        const std::string fim = data + contador + extensao;
        return pasta /
               concat({utf8LeftBytes(radical, maximo > fim.size() ? maximo - fim.size() : 0), fim});
    };
    std::error_code ec;
    fs::path livre = comFim("");
    for (int n = 2; fs::exists(fs::symlink_status(livre, ec)); ++n)
        livre = comFim("-" + std::to_string(n));
    return livre;
}

std::string GravarErroDeInicio(const ProgramFolders &pastas, const std::string &pedido,
                               const std::string &mensagem, const Clock &relogio) {
    std::vector<fs::path> lugares = {pastas.dados / "NFE" / "Não Enviados"};
    if (!pedido.empty())
        lugares.push_back(fs::absolute(fs::path(pedido)).parent_path());
    for (const fs::path &pasta : lugares) {
        try {
            if (!forceDirectories(pasta))
                continue;
            fs::path arquivo = pasta / "ErroNota.txt";
            std::error_code ec;
            if (fs::exists(fs::symlink_status(arquivo, ec))) {
                const fs::path lado = NomeAoLado(arquivo, relogio);
                fs::rename(arquivo, lado, ec);
                if (ec)
                    arquivo = lado; // the earlier one stays; this one beside it
            }
            writeFileAtomic(arquivo, textoDoArquivoDeErro(mensagem, codificacaoDoPedido(pedido)));
            return arquivo.string();
        } catch (const std::exception &) {
            // the next place
        }
    }
    return {};
}

std::string TProcessoNFe::PastaResultado(bool falha) const {
    return pastaIrma(PastaTrabalho(), falha ? "Não Enviados" : "Enviados");
}

std::string TProcessoNFe::PastaRecuperados() const {
    return pastaIrma(PastaTrabalho(), "Recuperados");
}

bool TProcessoNFe::moverArquivo(const fs::path &origem, const fs::path &destino,
                                std::string &falhas) {
    std::error_code ec;
    if (!fs::is_regular_file(origem, ec))
        return true; // nothing to move, nothing replaced
    if (fs::equivalent(origem, destino, ec))
        return true; // already where it belongs (a request run from its filed place)
    fs::create_directories(destino.parent_path(), ec);
    ec.clear();
    // The same record filed again (a run repeated after it was settled):
    // the one filed stays, alone.
    if (mesmoArquivado(origem, destino))
        return true;
    // A record already filed under this name is never replaced: it moves
    // aside and the new one takes the name the host reads.
    if (!afastarAnterior(destino, host_, *relogio_, falhas))
        return false;
    fs::rename(origem, destino, ec);
    if (ec == std::errc::cross_device_link) {
        // Another file system (a request INI the host keeps elsewhere): copy
        // in place atomically, then remove the source.
        try {
            writeFileAtomic(destino, readFile(origem));
            ec.clear();
            fs::remove(origem, ec);
        } catch (const std::exception &erro) {
            ec = std::make_error_code(std::errc::io_error);
            falhas += std::string(erro.what()) + "\r\n";
        }
    }
    if (ec) {
        const std::string linha = "Não foi possível mover o arquivo " + origem.string() + " para " +
                                  destino.string() + ": " + ec.message();
        host_.AdicionarLog(linha);
        falhas += linha + "\r\n";
        return false;
    }
    return true;
}

bool TProcessoNFe::mesmoArquivado(const fs::path &origem, const fs::path &destino) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(destino, ec)))
        return false; // nothing filed there: the source is not read
    std::string conteudo;
    try {
        conteudo = readFile(origem);
    } catch (const std::exception &) {
        return false;
    }
    if (!jaArquivado(destino, conteudo))
        return false;
    fs::remove(origem, ec);
    host_.AdicionarLog("Arquivo " + destino.string() + " já arquivado com o mesmo conteúdo de " +
                       origem.string());
    return true;
}

bool TProcessoNFe::arquivarConteudo(const fs::path &destino, const std::string &conteudo,
                                    std::string &falhas) {
    if (jaArquivado(destino, conteudo))
        return true;
    try {
        forceDirectories(destino.parent_path());
        const fs::path alvo = afastarAnterior(destino, host_, *relogio_, falhas)
                                  ? destino
                                  : NomeAoLado(destino, *relogio_);
        writeFileAtomic(alvo, conteudo);
        return alvo == destino;
    } catch (const std::exception &erro) {
        const std::string linha =
            "Não foi possível gravar o arquivo " + destino.string() + ": " + erro.what();
        host_.AdicionarLog(linha);
        falhas += linha + "\r\n";
        return false;
    }
}

std::string TProcessoNFe::MoverArquivos(bool falha, const std::string &nome, TipoArquivo tipo,
                                        const std::string &arquivoErro, const std::string &pedido) {
    const std::string destino = PastaResultado(falha);
    std::string falhas;
    if (!nome.empty() && isSafeFileName(nome + sufixo(tipo))) {
        const std::string arquivo = nome + sufixo(tipo);
        moverArquivo(PastaTrabalho() + arquivo, destino + arquivo, falhas);
    }
    if (tipo != TipoArquivo::Cancelamento && !pedido.empty())
        moverArquivo(pedido, destino + fs::path(pedido).filename().string(), falhas);
    if (!arquivoErro.empty()) {
        if (!falhas.empty()) {
            // The failed moves are told in the error file that goes with them.
            std::string texto;
            std::error_code ec;
            if (fs::exists(arquivoErro, ec))
                texto = readFile(arquivoErro);
            try {
                writeFileAtomic(
                    arquivoErro,
                    texto + textoDoArquivoDeErro(falhas, codificacaoPedido_, !texto.empty()));
            } catch (const std::exception &erro) {
                host_.AdicionarLog(erro.what());
            }
        }
        std::string ignoradas;
        moverArquivo(arquivoErro, destino + fs::path(arquivoErro).filename().string(), ignoradas);
    }
    return destino + fs::path(pedido).filename().string();
}

namespace {

// The status of the authority's answer in a processed voiding document; 0
// when it holds none that can be read.
int statusDaInutilizacao(const std::string &documento) {
    TRetInutNFe resposta;
    resposta.XmlRetorno = documento;
    return resposta.LerXml() ? resposta.cStat : 0;
}

} // namespace

std::string TProcessoNFe::ArquivarInutilizacao(const std::string &arquivo,
                                               const std::string &conteudo, std::string &falhas) {
    const std::string nome = fs::path(arquivo).filename().string();
    if (!terminaCom(nome, "-procInutNFe.xml") || !isSafeFileName(nome)) {
        falhas += "Nome de arquivo da inutilização inválido: " + arquivo + "\r\n";
        return {};
    }
    std::error_code ec;
    const bool gravado = fs::is_regular_file(fs::symlink_status(arquivo, ec));
    std::string documento = conteudo;
    if (gravado) {
        try {
            documento = readFile(arquivo);
        } catch (const std::exception &erro) {
            falhas += std::string(erro.what()) + "\r\n";
            return {};
        }
    }
    fs::path destino = fs::path(PastaResultado(false)) / nome;
    // The accepted voiding keeps its name: a later answer that the range was
    // voided already goes beside it.
    if (statusDaInutilizacao(documento) != 102 && fs::is_regular_file(destino, ec) &&
        !jaArquivado(destino, documento)) {
        std::string arquivado;
        try {
            arquivado = readFile(destino);
        } catch (const std::exception &) {
            // unreadable: filed as any other record
        }
        if (statusDaInutilizacao(arquivado) == 102)
            destino = NomeAoLado(destino, *relogio_);
    }
    const bool arquivado = gravado ? moverArquivo(arquivo, destino, falhas)
                                   : arquivarConteudo(destino, documento, falhas);
    if (!arquivado)
        return {};
    host_.AdicionarLog("Inutilização arquivada: " + destino.string());
    return destino.string();
}

void TProcessoNFe::ClearTempDir() {
    const std::string pasta = PastaTrabalho();
    std::error_code ec;
    if (pasta.empty() || !fs::is_directory(pasta, ec))
        return;
    const fs::path recuperados = pastaIrma(pasta, "Recuperados");
    for (const fs::directory_entry &entrada : fs::directory_iterator(pasta, ec)) {
        std::error_code ecArquivo;
        const std::string nome = entrada.path().filename().string();
        if (nome.empty() || nome[0] == '.' || !entrada.is_regular_file(ecArquivo))
            continue;
        bool resultado = false;
        for (const char *s : kSufixosDeResultado)
            resultado = resultado || terminaCom(nome, s);
        if (!resultado) {
            fs::remove(entrada.path(), ecArquivo);
            continue;
        }
        // A result never filed is kept in "Recuperados", filed like any other.
        const fs::path destino = recuperados / nome;
        std::string falhas;
        if (moverArquivo(entrada.path(), destino, falhas))
            host_.AdicionarLog("Arquivo recuperado: " + destino.string());
    }
}

TChaveAcesso TProcessoNFe::SepararChave(const std::string &chave) {
    TChaveAcesso partes;
    partes.Chave = chave;
    if (chave.size() > 35)
        partes.CodigoNumerico = chave.substr(35, 8);
    if (chave.size() > 43)
        partes.DV = chave.substr(43, 1);
    return partes;
}

std::string TProcessoNFe::GerarCodigoAleatorio(int nNF) {
    return zeroFill(SortearCodigoNumerico(nNF, 8, *aleatorio_), 9);
}

void TProcessoNFe::AddLogAndSave(const std::string &arquivo, const std::string &mensagem) {
    host_.SetMemoRespostas(mensagem);
    try {
        forceDirectories(fs::path(arquivo).parent_path());
        writeFileAtomic(arquivo, textoDoArquivoDeErro(mensagem, codificacaoPedido_));
    } catch (const std::exception &erro) {
        host_.AdicionarLog(erro.what());
    }
}

std::string TProcessoNFe::lerArquivoDeErro(const fs::path &arquivo) const {
    const std::string bytes = readFile(arquivo);
    if (bytes.starts_with(kMarcaUtf8))
        return bytes.substr(kMarcaUtf8.size());
    return codificacaoPedido_ == ProfileFile::Encoding::Windows1252 ? win1252ToUtf8(bytes) : bytes;
}

void TProcessoNFe::registrarFalhaImpressao(const std::string &pastaPedido, const std::string &nNF,
                                           const std::string &serie, const std::string &mensagem) {
    host_.AdicionarLog("Falha na impressão: " + mensagem);
    host_.ImpressaoFalhou(mensagem);
    const fs::path arquivo = fs::path(pastaPedido) / ("ErroImpressao" + nNF + "-" + serie + ".txt");
    std::string falhas;
    const fs::path alvo = afastarAnterior(arquivo, host_, *relogio_, falhas)
                              ? arquivo
                              : NomeAoLado(arquivo, *relogio_);
    try {
        writeFileAtomic(alvo, textoDoArquivoDeErro(mensagem, codificacaoPedido_));
    } catch (const std::exception &erro) {
        host_.AdicionarLog(erro.what());
    }
}

} // namespace orvo
