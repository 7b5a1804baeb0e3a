#pragma once
// TDFeOpenSSL: the certificate and hash back-end that works on PKCS#12 data
// alone (no store, no serial-number loading, no selection dialog), and the
// small PEM and OpenSSL error-text routines that go with it.

#include "platform/certstore/certificate.h"
#include "security/crypto/ssl_crypt_class.h"

#include <string>
#include <string_view>

namespace orvo {

class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
    explicit TDFeOpenSSL(TDFeSSL &dfeSSL);
    ~TDFeOpenSSL() override;

    std::string ClassName() const override { return "TDFeOpenSSL"; }

    const certstore::Certificate *GetCertContextWinApi() override;
    void CarregarCertificadoDeDadosPFX() override;
    void Clear() override;
    std::string Versao() override;
    std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash,
                     bool Assinado) override;
    void DescarregarCertificado() override;
    bool CarregarCertificadoPublico(const std::string &DadosX509Base64) override;

    // The library's version text ("OpenSSL 3.0.x ...").
    std::string OpenSSLVersion();
    // True when the library is older than 1.1.0 (computed once).
    bool OpenSSLOldVersion();

    // The parsed certificate (with its private key when loaded from PKCS#12).
    const certstore::Certificate &Certificado() const { return FpCertificado; }

private:
    void PreencherDados();

    certstore::Certificate FpCertificado;
    int FpOldVersion = -1; // -1 not computed yet
};

// The library's numeric version as text: 9 hexadecimal digits split as
// 2.2.2.rest (0x1010107F gives "01.01.01.07F").
std::string TextoVersaoOpenSSL(unsigned long numero);
// Compares two dotted version texts number by number (leading digits of each
// part); negative, zero or positive.
int CompararVersoes(std::string_view a, std::string_view b);

// True when the text holds "BEGIN" and, after it, "END".
bool IsPEM(std::string_view texto);
// The Base64 body of the first certificate, RSA key or private key of a PEM
// text, decoded; empty bytes for a text that is not PEM.
std::string ConverterPEMParaDER(std::string_view texto);
// "Error: <code> - <text>" of this thread's last OpenSSL error.
std::string GetLastOpenSSLError();

} // namespace orvo
