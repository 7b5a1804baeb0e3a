#pragma once
// TDFeWinCrypt: the certificate and hash back-end on the system certificate
// store (the store folders of platform/certstore), by serial number or from
// PKCS#12 data, with the selection dialog as a callback of the facade.

#include "platform/certstore/cert_store.h"
#include "platform/certstore/certificate.h"
#include "security/crypto/ssl_crypt_class.h"

#include <optional>
#include <string>

namespace orvo {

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

    // The held certificate (empty when none).
    const certstore::Certificate &Certificado() const { return FpCertificado; }

private:
    void AbrirCertStore();
    void FecharCertStore() { FpStore.reset(); }
    void liberar();
    std::string nomeAlgoritmo(TSSLDgst Digest) const;
    // The digest of the whole stream; raises when the provider lacks the
    // algorithm.
    static std::string ResumoDoStream(std::istream &AStream, TSSLDgst Digest,
                                      const std::string &algoritmo);

    certstore::Certificate FpCertificado;
    std::optional<certstore::CertStore> FpStore;
    std::string FpPFXData; // cached export
};

} // namespace orvo
