#pragma once
// Temporary: test CA, server and client certificates for the transport tests,
// made with the openssl command in a fresh folder. To be replaced by the
// shared test-certificate generator.

#include <string>

namespace orvo::testing {

struct HttpTestPki {
    std::string dir;
    std::string caCert, caKey;               // trusted test CA
    std::string serverCert, serverKey;       // 127.0.0.1 / localhost, from the CA
    std::string clientCert, clientKey;       // taxpayer certificate, from the CA
    std::string clientPfx;                   // the same as PKCS#12, password "1234"
    std::string rogueCert, rogueKey;         // server certificate from an unknown CA
    std::string otherNameCert, otherNameKey; // from the CA, for sefaz.example only
};

// Made once per test process.
const HttpTestPki &httpTestPki();

std::string readFileBytes(const std::string &path);

} // namespace orvo::testing
