#pragma once
// A SoftHSM2 token for tests, built at test time in the process's temporary
// certificate folder and kept for the life of the test process:
//
//   const auto &token = orvo::testing::testToken();
//   orvo::testing::UseTestTokenModule module; // the store reads this token
//   ssl.SetNumeroSerie(orvo::testing::opensslSerial(token.certificate->certPem.string()));
//   ssl.SetSenha(token.pin);
//
// It holds the e-CNPJ certificate of testTaxpayerCertificate() and its key
// under one CKA_ID. SOFTHSM2_CONF points at the token's configuration for the
// whole process, so the module reached through the p11-kit proxy sees the
// same token.

#include "support/test_certificates.h"

#include <filesystem>
#include <string>

namespace orvo::testing {

struct TestToken {
    std::string label;                    // token label
    std::string pin;                      // user PIN
    std::filesystem::path module;         // the SoftHSM2 module
    const TestCertificate *certificate{}; // certificate and key on the token
};

// Builds the token on the first call; fails the running test when a tool is
// missing or refuses.
const TestToken &testToken();

// Points the token store at the SoftHSM2 module for its lifetime, then
// restores the module used before.
class UseTestTokenModule {
public:
    UseTestTokenModule();
    ~UseTestTokenModule();
    UseTestTokenModule(const UseTestTokenModule &) = delete;
    UseTestTokenModule &operator=(const UseTestTokenModule &) = delete;

private:
    std::string previous_;
};

// A token of its own on a private copy of the SoftHSM2 module, selected for
// its lifetime. The copy starts (and reads its own configuration) on first
// use, so the token's mechanisms can be restricted and the token can be
// deleted without touching testToken():
//
//   OwnTestToken semPss("sempss", "CKM_RSA_PKCS"); // no RSA-PSS
//   OwnTestToken removivel("removivel");
//   removivel.remove();                             // as if pulled out
//
// It holds the same certificate and key as testToken(), under its own PIN.
class OwnTestToken {
public:
    // `mechanisms`: the token's mechanism list, comma-separated; empty = all.
    explicit OwnTestToken(const std::string &name, const std::string &mechanisms = {});
    ~OwnTestToken();
    OwnTestToken(const OwnTestToken &) = delete;
    OwnTestToken &operator=(const OwnTestToken &) = delete;

    const TestToken &token() const { return token_; }
    // Deletes the token from the module's token folder.
    void remove();

private:
    TestToken token_;
    std::filesystem::path conf_;
    std::string previous_;
};

} // namespace orvo::testing
