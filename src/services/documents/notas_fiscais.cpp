#include "services/documents/notas_fiscais.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"
#include "services/danfe_report_base.h"
#include "services/orvo_nfe.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

namespace orvo {

namespace {

constexpr std::string_view kBOM = "\xEF\xBB\xBF";

// The first occurrence of a text at or after a position that only moves
// forward: each search starts where the last one stopped, so that walking
// through a whole text of documents costs one pass over it. A start tag
// ("<tag" followed by ">", "/" or a blank, not at the end of the text) is
// looked for the same way.
class Procura {
public:
    Procura(std::string_view texto, std::string padrao, bool marcaDeInicio)
        : texto_(texto), padrao_(std::move(padrao)), marcaDeInicio_(marcaDeInicio) {}

    // The first occurrence at or after `desde` within the text's first
    // `fim` characters; npos when none.
    std::size_t Tamanho() const { return padrao_.size(); }

    std::size_t Proxima(std::size_t desde, std::size_t fim) {
        if (achado_ == std::string_view::npos ? desde < procuradoDesde_ : achado_ < desde) {
            achado_ = procurar(desde);
            procuradoDesde_ = desde;
        }
        if (achado_ != std::string_view::npos && marcaDeInicio_ && achado_ + padrao_.size() >= fim)
            return std::string_view::npos;
        return achado_;
    }

private:
    std::size_t procurar(std::size_t desde) const {
        for (std::size_t p = texto_.find(padrao_, desde); p != std::string_view::npos;
             p = texto_.find(padrao_, p + 1)) {
            if (!marcaDeInicio_)
                return p;
            const std::size_t depois = p + padrao_.size();
            if (depois >= texto_.size())
                return std::string_view::npos;
            const char c = texto_[depois];
            if (c == '>' || c == '/' || static_cast<unsigned char>(c) <= ' ')
                return p;
        }
        return std::string_view::npos;
    }

    std::string_view texto_;
    std::string padrao_;
    bool marcaDeInicio_;
    std::size_t achado_ = std::string_view::npos;
    std::size_t procuradoDesde_ = std::string_view::npos;
};

// The kinds of document a text may hold, each found by its start and its
// closing tag: a processed invoice, the older processed form, a bare
// invoice.
class Documentos {
public:
    explicit Documentos(std::string_view texto) {
        for (std::string_view tag : {"nfeProc", "procNFe", "NFe"}) {
            inicios_.emplace_back(texto, "<" + std::string(tag), true);
            fechamentos_.emplace_back(texto, "</" + std::string(tag) + ">", false);
        }
    }

    // Whether a bare invoice closes at or after `desde`.
    bool HaOutro(std::size_t desde, std::size_t fim) {
        return fechamentos_.back().Proxima(desde, fim) != std::string_view::npos;
    }

    // One past the closing tag that ends the document starting at `desde`:
    // that of the document that starts first, or, when that one has no
    // closing tag, the first closing tag found of the three kinds in that
    // order. Called while a bare invoice closes further on.
    std::size_t FimDoProximo(std::size_t desde, std::size_t fim) {
        std::size_t primeiro = std::string_view::npos;
        std::size_t escolhido = inicios_.size();
        for (std::size_t k = 0; k < inicios_.size(); ++k) {
            const std::size_t p = inicios_[k].Proxima(desde, fim);
            if (p < primeiro) {
                primeiro = p;
                escolhido = k;
            }
        }
        if (escolhido < inicios_.size())
            if (const std::size_t p = fechamentos_[escolhido].Proxima(desde, fim);
                p != std::string_view::npos)
                return p + fechamentos_[escolhido].Tamanho();
        for (Procura &fechamento : fechamentos_)
            if (const std::size_t p = fechamento.Proxima(desde, fim); p != std::string_view::npos)
                return p + fechamento.Tamanho();
        return std::string_view::npos;
    }

private:
    std::vector<Procura> inicios_;
    std::vector<Procura> fechamentos_;
};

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

    std::string texto = DeclaraUtf8(AXMLString) ? withoutXmlDeclaration(AXMLString)
                                                : toUtf8FromUtf8OrWin1252(AXMLString);

    // Each document is looked for from where the last one ended; after the
    // first one, the rest of the text counts without the blanks and control
    // characters at either end.
    Documentos documentos(texto);
    std::size_t fimSemBrancos = texto.size();
    while (fimSemBrancos > 0 && static_cast<unsigned char>(texto[fimSemBrancos - 1]) <= ' ')
        --fimSemBrancos;
    std::size_t inicio = 0;
    std::size_t fim = texto.size();
    while (documentos.HaOutro(inicio, fim)) {
        const std::size_t final = documentos.FimDoProximo(inicio, fim);
        const std::string peca = texto.substr(inicio, final - inicio);
        inicio = final;
        fim = std::max(fimSemBrancos, inicio);
        while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= ' ')
            ++inicio;

        NotaFiscal &nota = Add();
        nota.LerXML(peca);
        if (AGerarNFe)
            nota.GerarXML();
    }
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string &CaminhoArquivo, bool AGerarNFe) {
    std::string texto = readFile(CaminhoArquivo);
    if (leadingXmlDeclaration(texto).empty())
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
