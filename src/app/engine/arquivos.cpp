// TProcessoNFe: filing of results, the working folder, error files and the
// small helpers of issuing.

#include "app/engine/processo_nfe.h"

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <array>
#include <system_error>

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

// Lines of a message ended by CR LF, in Windows-1252.
std::string textoDoArquivoDeErro(const std::string &mensagem) {
    std::string texto;
    for (const std::string &linha : splitTextLines(mensagem))
        texto += linha + "\r\n";
    if (texto.empty())
        texto = "\r\n";
    return utf8ToWin1252(texto);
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

} // namespace

std::string TProcessoNFe::PastaResultado(bool falha) const {
    return pastaIrma(PastaTrabalho(), falha ? "Não Enviados" : "Enviados");
}

bool TProcessoNFe::moverArquivo(const fs::path &origem, const fs::path &destino,
                                std::string &falhas) {
    std::error_code ec;
    if (!fs::is_regular_file(origem, ec))
        return true; // nothing to move, nothing replaced
    fs::create_directories(destino.parent_path(), ec);
    ec.clear();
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
                writeFileAtomic(arquivoErro, texto + textoDoArquivoDeErro(falhas));
            } catch (const std::exception &erro) {
                host_.AdicionarLog(erro.what());
            }
        }
        std::string ignoradas;
        moverArquivo(arquivoErro, destino + fs::path(arquivoErro).filename().string(), ignoradas);
    }
    return destino + fs::path(pedido).filename().string();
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
        // A result never filed is kept: moved aside under a free name.
        fs::create_directories(recuperados, ecArquivo);
        fs::path destino = recuperados / nome;
        for (int n = 1; fs::exists(destino, ecArquivo); ++n)
            destino = recuperados / (std::to_string(n) + "-" + nome);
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
        writeFileAtomic(arquivo, textoDoArquivoDeErro(mensagem));
    } catch (const std::exception &erro) {
        host_.AdicionarLog(erro.what());
    }
}

void TProcessoNFe::registrarFalhaImpressao(const std::string &pastaPedido, const std::string &nNF,
                                           const std::string &serie, const std::string &mensagem) {
    host_.AdicionarLog("Falha na impressão: " + mensagem);
    const fs::path arquivo = fs::path(pastaPedido) / ("ErroImpressao" + nNF + "-" + serie + ".txt");
    try {
        writeFileAtomic(arquivo, textoDoArquivoDeErro(mensagem));
    } catch (const std::exception &erro) {
        host_.AdicionarLog(erro.what());
    }
}

} // namespace orvo
