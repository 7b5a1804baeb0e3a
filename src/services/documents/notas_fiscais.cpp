#include "services/documents/notas_fiscais.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "services/danfe_report_base.h"
#include "services/orvo_nfe.h"

#include <array>
#include <filesystem>

namespace orvo {

namespace {

constexpr std::string_view kBOM = "\xEF\xBB\xBF";

// Position of the first start tag <tag> or <tag ...>; npos when none.
std::size_t inicioDoElemento(const std::string &texto, const std::string &tag) {
    const std::string abre = "<" + tag;
    for (std::size_t p = texto.find(abre); p != std::string::npos; p = texto.find(abre, p + 1)) {
        const std::size_t depois = p + abre.size();
        if (depois >= texto.size())
            return std::string::npos;
        const char c = texto[depois];
        if (c == '>' || c == '/' || static_cast<unsigned char>(c) <= ' ')
            return p;
    }
    return std::string::npos;
}

// The closing tag that ends the next document of the text: that of the
// document that starts first (a processed invoice, the older processed form
// or a bare invoice); when that one has no closing tag, the first closing
// tag found of the three kinds in that order.
std::string fechamentoDoProximo(const std::string &texto) {
    static const std::array<std::string, 3> tags = {"nfeProc", "procNFe", "NFe"};
    std::size_t primeiro = std::string::npos;
    std::string escolhido;
    for (const auto &tag : tags) {
        const std::size_t p = inicioDoElemento(texto, tag);
        if (p < primeiro) {
            primeiro = p;
            escolhido = tag;
        }
    }
    if (!escolhido.empty() && texto.find("</" + escolhido + ">") != std::string::npos)
        return "</" + escolhido + ">";
    for (const auto &tag : tags)
        if (texto.find("</" + tag + ">") != std::string::npos)
            return "</" + tag + ">";
    return {};
}

std::string semPrimeiraInstrucao(std::string texto) {
    const auto ini = texto.find("<?");
    if (ini != std::string::npos) {
        const auto fim = texto.find("?>", ini);
        if (fim != std::string::npos)
            texto.erase(ini, fim + 2 - ini);
    }
    return texto;
}

bool temDeclaracao(const std::string &texto) {
    const auto ini = texto.find("<?");
    return ini != std::string::npos && texto.find("?>", ini) != std::string::npos;
}

} // namespace

TNotasFiscais::TNotasFiscais(TOrvoNFe &AOwner) : FOrvoNFe(AOwner) {}

TConfiguracoesNFe &TNotasFiscais::Configuracoes() const {
    return FOrvoNFe.Configuracoes();
}

void TNotasFiscais::SetItem(int, const NotaFiscal &) {
    throw EOrvoNFeException(
        "Não é possível atribuir uma NotaFiscal a outra: os documentos não são copiados.");
}

NotaFiscal &TNotasFiscais::Add() {
    const int indice = FItens.Add(std::make_unique<NotaFiscal>(*this));
    return FItens.GetItem(indice);
}

NotaFiscal &TNotasFiscais::Insert(int Index) {
    FItens.Insert(Index, std::make_unique<NotaFiscal>(*this));
    return FItens.GetItem(Index);
}

// --- Batch operations ---------------------------------------------------------------

void TNotasFiscais::GerarNFe() {
    for (auto &nota : FItens)
        nota.GerarXML();
}

void TNotasFiscais::Assinar() {
    for (auto &nota : FItens)
        nota.Assinar();
}

void TNotasFiscais::Validar() {
    for (auto &nota : FItens)
        nota.Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string &Erros) {
    Erros.clear();
    if (FItens.Empty()) {
        Erros = "Nenhuma " + ModeloDFParaSigla(Configuracoes().Geral().ModeloDF()) + " carregada";
        return false;
    }
    bool resultado = true;
    for (auto &nota : FItens) {
        if (!nota.VerificarAssinatura()) {
            Erros += nota.ErroValidacao() + "\r\n";
            resultado = false;
        }
    }
    return resultado;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string &Erros) {
    Erros.clear();
    bool resultado = true;
    for (auto &nota : FItens) {
        if (nota.ValidarRegrasdeNegocios())
            continue;
        resultado = false;
        if (Erros.find(nota.ErroRegrasdeNegocios()) == std::string::npos)
            Erros += nota.ErroRegrasdeNegocios() + "\r\n";
    }
    return resultado;
}

// --- Printing ----------------------------------------------------------------------

void TNotasFiscais::exigirDANFE() const {
    if (!FOrvoNFe.DANFE())
        throw EOrvoNFeException("Componente DANFE não associado.");
}

void TNotasFiscais::Imprimir() {
    exigirDANFE();
    FOrvoNFe.DANFE()->ImprimirDANFE(nullptr);
}

void TNotasFiscais::ImprimirCancelado() {
    exigirDANFE();
    FOrvoNFe.DANFE()->ImprimirDANFECancelado(nullptr);
}

void TNotasFiscais::ImprimirResumido() {
    exigirDANFE();
    FOrvoNFe.DANFE()->ImprimirDANFEResumido(nullptr);
}

void TNotasFiscais::ImprimirPDF() {
    exigirDANFE();
    FOrvoNFe.DANFE()->ImprimirDANFEPDF(nullptr);
}

void TNotasFiscais::ImprimirPDF(std::string &AStream) {
    exigirDANFE();
    FOrvoNFe.DANFE()->ImprimirDANFEPDF(AStream, nullptr);
}

void TNotasFiscais::ImprimirResumidoPDF() {
    exigirDANFE();
    FOrvoNFe.DANFE()->ImprimirDANFEResumidoPDF(nullptr);
}

void TNotasFiscais::ImprimirResumidoPDF(std::string &AStream) {
    exigirDANFE();
    FOrvoNFe.DANFE()->ImprimirDANFEResumidoPDF(AStream, nullptr);
}

// --- Loading ----------------------------------------------------------------------

bool TNotasFiscais::LoadFromString(std::string AXMLString, bool AGerarNFe) {
    if (!trim(AXMLString).empty() && AXMLString.starts_with(kBOM))
        AXMLString.erase(0, kBOM.size());

    std::string texto = DeclaraUtf8(AXMLString) ? semPrimeiraInstrucao(AXMLString)
                                                : toUtf8FromUtf8OrWin1252(AXMLString);

    while (texto.find("</NFe>") != std::string::npos) {
        const std::string fecha = fechamentoDoProximo(texto);
        const std::size_t fim = texto.find(fecha) + fecha.size();
        const std::string peca = texto.substr(0, fim);
        texto = trim(std::string_view(texto).substr(fim));

        NotaFiscal &nota = Add();
        nota.LerXML(peca);
        if (AGerarNFe)
            nota.GerarXML();
    }
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string &CaminhoArquivo, bool AGerarNFe) {
    std::string texto = readFile(CaminhoArquivo);
    if (!temDeclaracao(texto))
        texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto;
    const int antes = Count();
    const bool resultado = LoadFromString(texto, AGerarNFe);
    if (resultado)
        for (int i = antes; i < Count(); ++i)
            FItens.GetItem(i).SetNomeArq(CaminhoArquivo);
    return resultado;
}

bool TNotasFiscais::LoadFromStream(const std::string &AStream, bool AGerarNFe) {
    return LoadFromString(AStream, AGerarNFe);
}

bool TNotasFiscais::LoadFromIni(const std::string &AIniString) {
    Add().LerArqIni(AIniString);
    return Count() > 0;
}

// --- Writing ----------------------------------------------------------------------

std::string TNotasFiscais::GerarIni() {
    if (FItens.Empty())
        return {};
    return FItens.GetItem(0).GerarNFeIni();
}

bool TNotasFiscais::GravarXML(const std::string &APathNomeArquivo) {
    const std::filesystem::path caminho(APathNomeArquivo);
    const std::string nome = caminho.filename().string();
    const std::string pasta = caminho.parent_path().string();
    for (auto &nota : FItens)
        if (!nota.GravarXML(nome, pasta))
            return false;
    return true;
}

bool TNotasFiscais::GravarTXT(const std::string &APathNomeArquivo) {
    std::vector<std::string> entradas;
    for (auto &nota : FItens)
        entradas.push_back(nota.GerarTXT());
    if (entradas.empty())
        return false;

    std::string conteudo = "NOTA FISCAL|" + std::to_string(Count()) + "\r\n";
    for (const auto &entrada : entradas) {
        // Each entry is one or more lines; no empty line goes between them.
        std::string linhas = entrada;
        while (!linhas.empty() && (linhas.back() == '\n' || linhas.back() == '\r'))
            linhas.pop_back();
        if (!linhas.empty())
            conteudo += linhas + "\r\n";
    }

    const std::string destino =
        APathNomeArquivo.empty()
            ? ComBarraFinal(Configuracoes().Arquivos().PathSalvar()) + "NFe.TXT"
            : APathNomeArquivo;
    const std::filesystem::path caminho(destino);
    if (caminho.has_parent_path())
        forceDirectories(caminho.parent_path());
    writeFileAtomic(caminho, conteudo);
    return true;
}

} // namespace orvo
