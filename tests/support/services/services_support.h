#pragma once
// An NF-e component set up for tests: schemas of the repository, the
// taxpayer test certificate, files under a private temporary folder that is
// removed afterwards, an NFC-e security code.

#include "services/orvo_nfe.h"
#include "support/simulator_fixture.h"

#include <filesystem>
#include <string>

namespace orvo::teste_servicos {

// A folder of its own under the system's temporary folder, removed with it.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;

    const std::filesystem::path &caminho() const { return caminho_; }
    // The path as text with a trailing "/".
    std::string texto() const { return caminho_.string() + "/"; }

private:
    std::filesystem::path caminho_;
};

// The component with the settings above; model and QR-code version as the
// test sets them afterwards. Files go below pasta().
class ComponenteDeTeste {
public:
    ComponenteDeTeste();

    TOrvoNFe nfe;
    const PastaTemporaria &pasta() const { return pasta_; }

    // A configured NF-e (or NFC-e) document filled by the writer tests'
    // builders, with the issuer CNPJ of the test certificate.
    NotaFiscal &AdicionarNFe();
    NotaFiscal &AdicionarNFCe();

private:
    PastaTemporaria pasta_;
};

// Points the settings at the authority simulator: its address table, the
// OpenSSL engine trusting the test CA, a 20 s time-out, homologation, and
// nothing saved by the general and web-service settings. Tests change what
// they need afterwards.
void ConfigurarParaSimulador(TConfiguracoesNFe &cfg, const testing::AuthoritySimulator &sim);

// The layout's namespace as an attribute of a root element.
inline const std::string kNsNFe = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// A valid access key of state 35 with the test issuer's CNPJ.
std::string ChaveDeTeste();

// `conteudo` inside <elemento> in the body of a SOAP 1.2 envelope, as the
// authority answers.
std::string EnvelopeSoap(const std::string &elemento, const std::string &conteudo);

// Every post of `c` is answered with `resposta` (HTTP 200) without leaving
// the process, for the state `uf` in homologation, nothing saved: a service
// then reads that answer as the authority's.
void ResponderSempre(ComponenteDeTeste &c, const std::string &uf, std::string resposta);

inline constexpr const char *kCSCTeste = "0123456789ABCDEF0123456789ABCDEF";

} // namespace orvo::teste_servicos
