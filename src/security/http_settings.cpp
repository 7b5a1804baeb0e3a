/*
 * Copies the facade's proxy, time-out, TLS, certificate and trust settings into one value that an
 * engine can use without the facade.
 */
#include "security/http_settings.h"

#include "security/ssl_facade.h"

namespace orvo {

TDFeHttpSettings HttpSettingsFrom(TDFeSSL &ssl, bool comPFX) {
    TDFeHttpSettings s;
    s.ProxyHost = ssl.ProxyHost;
    s.ProxyPort = ssl.ProxyPort;
    s.ProxyUser = ssl.ProxyUser;
    s.ProxyPass = ssl.ProxyPass;
    s.TimeOut = ssl.TimeOut;
    s.SSLType = ssl.SSLType;
    s.UseCertificateHTTP = ssl.UseCertificateHTTP;
    if (s.UseCertificateHTTP) {
        const certstore::Certificate *cert = ssl.CertContextWinApi();
        // A missing or empty certificate leaves Certificado unset. The PFX data and password are
        // copied only when comPFX is set and the certificate is in use.
        if (cert && !cert->empty())
            s.Certificado = http::clientCertificateFromHandles(cert->x509(), cert->privateKey());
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
