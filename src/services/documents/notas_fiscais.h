#pragma once
// TNotasFiscais: the ordered documents of the NF-e component, sent as one
// batch. Adds the batch operations (generate, sign, validate, check
// signatures), the loading of documents from files, buffers and texts, the
// INI form of the first document and the writing of all documents.

#include "platform/types/object_list.h"
#include "services/documents/nota_fiscal.h"

#include <string>

namespace orvo {

class TOrvoNFe;
class TConfiguracoesNFe;

class TNotasFiscais {
public:
    explicit TNotasFiscais(TOrvoNFe &AOwner);
    TNotasFiscais(const TNotasFiscais &) = delete;
    TNotasFiscais &operator=(const TNotasFiscais &) = delete;

    TOrvoNFe &OrvoNFe() const { return FOrvoNFe; }
    TConfiguracoesNFe &Configuracoes() const;

    int Count() const { return FItens.Count(); }
    void Clear() { FItens.Clear(); }
    void Delete(int Index) { FItens.Delete(Index); }
    NotaFiscal &Items(int Index) { return FItens.GetItem(Index); }
    const NotaFiscal &Items(int Index) const { return FItens.GetItem(Index); }
    NotaFiscal &operator[](int Index) { return FItens.GetItem(Index); }
    NotaFiscal &GetItem(int Index) { return FItens.GetItem(Index); }
    // Documents are not copied: always raises EOrvoNFeException.
    void SetItem(int Index, const NotaFiscal &Value);

    // A new document at the end, or at Index.
    NotaFiscal &Add();
    NotaFiscal &Insert(int Index);

    // Each document in index order; the first failure stops the loop.
    void GerarNFe();
    void Assinar();
    void Validar();
    // Checks every document; Erros gets the message of each failure.
    bool VerificarAssinatura(std::string &Erros);
    // Business rules of every document; Erros gets each failing document's
    // text once, however many documents fail with it. True when none fails.
    bool ValidarRegrasdeNegocios(std::string &Erros);

    // The whole batch through the NF-e component's print component.
    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirPDF(std::string &AStream);
    void ImprimirResumidoPDF();
    void ImprimirResumidoPDF(std::string &AStream);

    // Add the documents found; true when the collection then holds any.
    // LoadFromFile names every document it added after the file.
    bool LoadFromFile(const std::string &CaminhoArquivo, bool AGerarNFe = true);
    bool LoadFromStream(const std::string &AStream, bool AGerarNFe = true);
    bool LoadFromString(std::string AXMLString, bool AGerarNFe = true);
    // One document from the INI form (text or file name).
    bool LoadFromIni(const std::string &AIniString);

    // INI form of the first document; empty without documents.
    std::string GerarIni();
    // Every document's XML: the argument's name part (may be empty) in its
    // folder part (may be empty).
    bool GravarXML(const std::string &APathNomeArquivo = "");
    // All documents as one TXT file; false without documents.
    bool GravarTXT(const std::string &APathNomeArquivo = "");

private:
    TOrvoNFe &FOrvoNFe;
    TOrvoObjectList<NotaFiscal> FItens;

    void exigirDANFE() const;
};

} // namespace orvo
