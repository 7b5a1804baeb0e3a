#pragma once
// TDFeWinCrypt: the certificate and hash back-end on the system certificate
// store (the store folders of platform/certstore), by serial number or from
// PKCS#12 data, with the selection dialog as a callback of the facade.

#include "platform/certstore/cert_store.h"
#include "platform/certstore/certificate.h"
#include "security/crypto/ssl_crypt_class.h"

#include <optional>
#include <string>
#include <vector>

namespace orvo {

// The issuers of `cert` found in the stores of the location (the named store,
// "CA" and "Root"), nearest first, up to a self-signed one.
std::vector<certstore::Certificate> CadeiaNaStore(const certstore::Certificate &cert,
                                                  TSSLStoreLocation location,
                                                  const std::string &storeName);

// The message for a smart-card login refused with this PKCS#11 code (wrong
// PIN, PIN blocked); empty for every other code.
std::optional<std::string> MensagemPinCartao(unsigned long ckr);

// What the token tells of the tries left on its PIN ("Restam poucas
// tentativas...", "Resta uma única tentativa..."); empty when it tells
// nothing.
std::string MensagemTentativasPin(bool poucasTentativas, bool ultimaTentativa);

// The process-wide list of the serial numbers of smart-card certificates
// whose PIN has been handed to the token, as "<serial>,<serial>,". Shared by
// every facade of the process; guarded by a lock.
class ListaPinsCartao {
public:
    static bool Contem(const std::string &numeroSerie);
    static void Adicionar(const std::string &numeroSerie);
    static void Remover(const std::string &numeroSerie);
    static std::string Texto();
};

class TDFeWinCrypt : public TDFeSSLCryptClass {
public:
    explicit TDFeWinCrypt(TDFeSSL &dfeSSL) : TDFeSSLCryptClass(dfeSSL) {}
    ~TDFeWinCrypt() override;

    std::string ClassName() const override { return "TDFeWinCrypt"; }

    const certstore::Certificate *GetCertContextWinApi() override;
    std::string GetCertPFXData() override;
    void CarregarCertificadoDeDadosPFX() override;
    void CarregarCertificadoDeNumeroSerie() override;
    void PreencherDadosCertificado() override;
    std::string Versao() override;
    std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash,
                     bool Assinado) override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const std::string &DadosX509Base64) override;
    void EntregarPinPendente() override;

    // The held certificate (empty when none).
    const certstore::Certificate &Certificado() const { return FpCertificado; }

private:
    void AbrirCertStore();
    // Logs in to the token of a smart-card certificate and takes its key.
    void EntregarPinCartao();
    // The same, unloading the certificate when the token refuses: no second
    // attempt with the same PIN, which could block the card.
    void EntregarPinOuDescarregar();
    // Asks the user interface for the PIN until the token takes one; raises
    // when the user cancels, the token blocks or the same refused PIN comes
    // back.
    void PedirPinAteAceito(const std::string &tokenLabel);
    // Store entries, then (outside the machine scope) token certificates.
    std::vector<certstore::Certificate> CertificadosDaStore();
    void FecharCertStore() { FpStore.reset(); }
    void liberar();
    std::string nomeAlgoritmo(TSSLDgst Digest) const;
    // The digest of the whole stream; raises when the provider lacks the
    // algorithm.
    static std::string ResumoDoStream(std::istream &AStream, TSSLDgst Digest,
                                      const std::string &algoritmo);

    certstore::Certificate FpCertificado;
    std::optional<certstore::CertStore> FpStore;
    std::string FpPFXData;   // cached export
    bool FpNoCartao = false; // the held certificate is on a token
};

} // namespace orvo
