#pragma once
// The certificate and hash back-end of the security facade: the abstract
// base with the source handling shared by every back-end (PKCS#12 file and
// download with cache) and the lazy certificate getters.

#include "platform/certstore/certificate.h"
#include "platform/certstore/crypto_core.h"
#include "platform/types/datetime.h"
#include "security/crypto/dados_certificado.h"
#include "security/security_types.h"

#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

namespace orvo {

class TDFeSSL;

// A read-only stream buffer over bytes the caller keeps alive: texts are
// hashed through the stream interface without being copied, and the
// back-ends read them straight from memory.
class BytesStreamBuf : public std::streambuf {
public:
    explicit BytesStreamBuf(std::string_view bytes);
    std::string_view bytes() const { return bytes_; }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::string_view bytes_;
};

class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL &dfeSSL) : FpDFeSSL(dfeSSL) {}
    virtual ~TDFeSSLCryptClass() = default;
    TDFeSSLCryptClass(const TDFeSSLCryptClass &) = delete;
    TDFeSSLCryptClass &operator=(const TDFeSSLCryptClass &) = delete;

    // The run-time class name, as messages show it.
    virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

    // The loaded certificate (with its key when it has one), loading it when
    // needed; null when the back-end holds none.
    virtual const certstore::Certificate *GetCertContextWinApi() { return nullptr; }
    // The certificate with its key as PKCS#12 under the facade's password.
    virtual std::string GetCertPFXData();
    // Reads the facade's ArquivoPFX into its DadosPFX and loads from that.
    virtual void LerCertificadoDoArquivoPFX();
    // Loads from the facade's URLPFX, using ArquivoPFX as the cache file.
    virtual void BaixarCertificadoDaURLPFX();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void PreencherDadosCertificado() {}
    virtual void Clear();
    virtual std::string Versao() { return {}; }
    // Binary digest of the whole stream, or with Assina the RSA signature of
    // that digest made with the certificate's private key.
    virtual std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina);
    virtual bool ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash,
                             bool Assinado);
    virtual void DescarregarCertificado();
    // The serial number of the certificate chosen by the user, or empty.
    virtual std::string SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const std::string &DadosX509Base64);
    // For a loaded smart-card certificate whose token asks for its PIN again
    // (the card was taken out and put back): the PIN handed to the token
    // again, asked when no password is set. Nothing for other certificates.
    virtual void EntregarPinPendente() {}

    // Unloads, then loads from the first source set in the facade: URLPFX,
    // DadosPFX, ArquivoPFX, NumeroSerie.
    void CarregarCertificado();

    const certstore::Certificate *CertContextWinApi() { return GetCertContextWinApi(); }
    std::string CertPFXData() { return GetCertPFXData(); }
    bool CertificadoLido() const { return FpCertificadoLido; }
    // These load the certificate when the record has no serial number yet.
    std::string CertNumeroSerie();
    TDateTime CertDataVenc();
    std::string CertSubjectName();
    std::string CertIssuerName();
    std::string CertCertificadora();
    std::string CertRazaoSocial();
    std::string CertCNPJ();
    TSSLTipoCertificado CertTipo();
    TDadosCertificado &DadosCertificado() { return FpDadosCertificado; }
    TListaCertificados &ListaCertificados() { return FpListaCertificados; }

    TDFeSSL &DFeSSL() const { return FpDFeSSL; }

protected:
    // Raises "\"<operation>\" não suportado em: <class name>".
    [[noreturn]] void NaoSuportado(const std::string &operacao) const;
    void CarregarSeSemNumeroSerie();
    void BaixarOuUsarCache(const std::string &url, const std::string &cache);
    // Fills a record from a certificate. With `detectarTipo` the key kind is
    // read (a software key gives tpcA1, none tpcDesconhecido).
    // Feeds the whole stream, from its start: bytes in memory at once, any
    // other stream in blocks of 32768 bytes.
    static void HashearStream(std::istream &AStream, certstore::MessageDigest &md);
    static void PreencherRegistro(TDadosCertificado &dados, const certstore::Certificate &cert,
                                  bool detectarTipo);

    TDFeSSL &FpDFeSSL;
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
    bool FpCertificadoLido = false;
};

// The platform error code as 8 upper-case hexadecimal digits.
std::string CodigoErroHex(unsigned long code);

} // namespace orvo
