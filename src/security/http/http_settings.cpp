#include "security/http/http_settings.h"

#include "platform/certstore/pkcs12.h"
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
            s.Certificado = http::clientCertificateFromHandles(cert->x509(), cert->privateKey());
            // The chain of a certificate read from PKCS#12 data goes along
            // with it, so that the server can reach its own trusted root.
            if (!ssl.DadosPFX().empty()) {
                const auto contents = certstore::readPkcs12(ssl.DadosPFX(), ssl.Senha());
                if (contents.status == certstore::Pkcs12Status::ok) {
                    const std::string own = cert->der();
                    for (const auto &extra : contents.certificates)
                        if (!extra.empty() && extra.der() != own)
                            s.Certificado->certificatePem +=
                                http::clientCertificateFromHandles(extra.x509(), nullptr)
                                    .certificatePem;
                }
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
