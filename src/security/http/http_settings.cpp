#include "security/http/http_settings.h"

#include "platform/certstore/pkcs12.h"
#include "platform/certstore/token_store.h"
#include "security/crypto/dfe_wincrypt.h"
#include "security/ssl_facade.h"

#include "platform/util/crypto.h"

#include <mutex>

namespace orvo {

namespace {

// The issuers that PKCS#12 data carries beside the certificate `own`.
// Decoding the container costs more than a handshake, and every exchange
// asks again for the same data: the last answer is kept (public
// certificates only, keyed by a digest of the data).
std::vector<certstore::Certificate> cadeiaDoPFX(const std::string &dados, const std::string &senha,
                                                const certstore::Certificate &own) {
    static std::mutex mutex;
    static std::string ultimoResumo;
    static std::vector<certstore::Certificate> ultimaCadeia;
    const std::string resumo = sha256(dados) + sha256(own.der());
    std::lock_guard lock(mutex);
    if (resumo == ultimoResumo)
        return ultimaCadeia;
    std::vector<certstore::Certificate> cadeia;
    const auto contents = certstore::readPkcs12(dados, senha);
    if (contents.status != certstore::Pkcs12Status::ok)
        return cadeia;
    const std::string der = own.der();
    for (const auto &extra : contents.certificates)
        if (!extra.empty() && extra.der() != der)
            cadeia.push_back(extra);
    ultimoResumo = resumo;
    ultimaCadeia = cadeia;
    return cadeia;
}

} // namespace

HttpSettings HttpSettingsFrom(TDFeSSL &ssl, bool comPFX) {
    HttpSettings s;
    s.ProxyHost = ssl.ProxyHost;
    s.ProxyPort = ssl.ProxyPort;
    s.ProxyUser = ssl.ProxyUser;
    s.ProxyPass = ssl.ProxyPass;
    s.TimeOut = ssl.TimeOut;
    s.SSLType = ssl.SSLType;
    s.UseCertificateHTTP = ssl.UseCertificateHTTP;
    if (s.UseCertificateHTTP && comPFX) {
        ssl.CarregarCertificadoSeNecessario();
        s.PFXData = ssl.SSLCryptClass().CertPFXData();
        s.Senha = ssl.Senha();
    } else if (s.UseCertificateHTTP) {
        const certstore::Certificate *cert = ssl.CertContextWinApi();
        if (cert && !cert->empty()) {
            // Handles, never a PEM export of the key: a smart-card key cannot
            // leave the card, and a file key needs no copy in memory either.
            s.Certificado.emplace();
            s.Certificado->handles = *cert;
            s.Certificado->pkcs1Only = ssl.CertTipo() == TSSLTipoCertificado::tpcA3 &&
                                       !certstore::TokenStore::signsRsaPss(*cert);
            // The chain goes along with it, so that the server can reach its
            // own trusted root: from the PKCS#12 data it was read from, or
            // from the store.
            if (!ssl.DadosPFX().empty())
                s.Certificado->chain = cadeiaDoPFX(ssl.DadosPFX(), ssl.Senha(), *cert);
            else
                s.Certificado->chain = CadeiaNaStore(*cert, ssl.StoreLocation, ssl.StoreName);
        }
    }
    s.TrustFolders = http::defaultTrustFolders();
    s.ArquivoCA = ssl.ArquivoCA;
    return s;
}

} // namespace orvo
