#pragma once
// The facade's settings that an HTTPS exchange needs, taken at one moment.
// The facade's own back-end takes them anew for every exchange; a send
// thread takes them once, in the caller's thread, and never reads the facade
// again.

#include "platform/http/http_exchange.h"
#include "security/security_types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvo {

class TDFeSSL;

struct HttpSettings {
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000;
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    bool UseCertificateHTTP = true;
    // The certificate with its key, when UseCertificateHTTP (loaded first).
    std::optional<http::ClientCertificate> Certificado;
    // Or, for the socket-library flavour, as PKCS#12 data and its password.
    std::string PFXData;
    std::string Senha;
    // Trust beside the system store: the certs folders and the optional CA file.
    std::vector<std::string> TrustFolders;
    std::string ArquivoCA;
};

// Reads the settings from the facade. The certificate goes as handles with
// its chain, or with `comPFX` as PKCS#12 data instead. Loads the certificate
// when UseCertificateHTTP.
HttpSettings HttpSettingsFrom(TDFeSSL &ssl, bool comPFX = false);

} // namespace orvo
