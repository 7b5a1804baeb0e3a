#include "security/http/http_settings.h"

#include "platform/certstore/pkcs12.h"
#include "platform/certstore/token_store.h"
#include "security/crypto/dfe_wincrypt.h"
#include "security/ssl_facade.h"

namespace orvo {

HttpSettings HttpSettingsFrom(TDFeSSL &ssl, bool comPFX) {
    HttpSettings s;
    s.ProxyHost = ssl.ProxyHost;
    s.ProxyPort = ssl.ProxyPort;
    s.ProxyUser = ssl.ProxyUser;
    s.ProxyPass = ssl.ProxyPass;
    s.TimeOut = ssl.TimeOut;
    s.SSLType = ssl.SSLType;
    s.UseCertificateHTTP = ssl.UseCertificateHTTP;
    if (s.UseCertificateHTTP) {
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
            if (!ssl.DadosPFX().empty()) {
                const auto contents = certstore::readPkcs12(ssl.DadosPFX(), ssl.Senha());
                if (contents.status == certstore::Pkcs12Status::ok) {
                    const std::string own = cert->der();
                    for (const auto &extra : contents.certificates)
                        if (!extra.empty() && extra.der() != own)
                            s.Certificado->chain.push_back(extra);
                }
            } else {
                s.Certificado->chain = CadeiaNaStore(*cert, ssl.StoreLocation, ssl.StoreName);
            }
        }
        if (comPFX) {
            s.PFXData = ssl.SSLCryptClass().CertPFXData();
            s.Senha = ssl.Senha();
        }
    }
    s.TrustFolders = http::defaultTrustFolders();
    s.ArquivoCA = ssl.ArquivoCA;
    return s;
}

} // namespace orvo
