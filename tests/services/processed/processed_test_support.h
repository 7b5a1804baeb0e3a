#pragma once
// Signed test invoices and the checks the processed-invoice tests share.

#include <filesystem>
#include <string>

namespace orvo::processed_test {

// The access key of the test invoice of that number: state 35, December
// 2026, issuer 11222333000181, model 55, series 1, numeric code 12345678.
std::string ChaveDaNota(int numero);

// The one-item test invoice with that number (and its key), signed with the
// taxpayer test certificate; the text keeps its XML declaration.
std::string NotaAssinada(int numero);

// The DigestValue of a signed text.
std::string DigestValue(const std::string &assinado);

// Runs `xmlsec1 --verify` over the text (references to infNFe Ids), trusting
// the test root CA. The exit code; the tool's output goes into `saida`.
int VerificarNFeComXmlsec(const std::string &xml, std::string &saida);

// A fresh folder for the files of one test, removed with the object.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;

    const std::filesystem::path &Caminho() const { return caminho_; }
    // Writes the file and gives its path as text.
    std::string Gravar(const std::string &nome, const std::string &conteudo) const;

private:
    std::filesystem::path caminho_;
};

} // namespace orvo::processed_test
