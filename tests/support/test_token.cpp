/*
 * Builds SoftHSM2 tokens that hold the taxpayer test certificate and key, using the softhsm2-util
 * and pkcs11-tool commands. testToken() builds one shared token per process and sets SOFTHSM2_CONF
 * for the whole process. OwnTestToken copies the module library under its own configuration, so a
 * token can have restricted mechanisms or be deleted. OwnTestToken and UseTestTokenModule redirect
 * TokenStore's module path for their lifetime and restore the earlier path afterwards.
 */
#include "support/test_token.h"

#include "platform/certstore/token_store.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>

namespace orvo::testing {

namespace {

// Any non-zero exit throws, with stderr followed by stdout.
void run(const std::vector<std::string> &argv) {
    const CommandResult r = runCommand(argv);
    if (r.exitCode != 0)
        throw std::runtime_error(argv[0] + " failed: " + r.err + r.out);
}

// Digits may repeat or lead with zero; a count of 8 gives eight characters from '0' to '9'.
std::string randomDigits(int count) {
    std::random_device rd;
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>('0' + digit(rd));
    return s;
}

constexpr const char *kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";

// A SoftHSM2 configuration with its token folder inside `dir`.
std::filesystem::path writeConf(const std::filesystem::path &dir, const std::string &mechanisms) {
    // Tokens are stored under dir/tokens; an empty mechanisms string leaves out the
    // slots.mechanisms line.
    std::filesystem::create_directories(dir / "tokens");
    const std::filesystem::path conf = dir / "softhsm2.conf";
    std::ofstream out(conf);
    out << "directories.tokendir = " << (dir / "tokens").string() << "\n"
        << "objectstore.backend = file\nlog.level = ERROR\n";
    if (!mechanisms.empty())
        out << "slots.mechanisms = " << mechanisms << "\n";
    return conf;
}

// Sets SOFTHSM2_CONF for its lifetime, then puts the previous value back.
class ConfScope {
public:
    // getenv's result is copied into an optional because the setenv call after it may invalidate
    // that pointer.
    explicit ConfScope(const std::filesystem::path &conf) {
        if (const char *v = std::getenv("SOFTHSM2_CONF"))
            previous_ = v;
        ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);
    }
    ~ConfScope() {
        if (previous_)
            ::setenv("SOFTHSM2_CONF", previous_->c_str(), 1);
        else
            ::unsetenv("SOFTHSM2_CONF");
    }
    ConfScope(const ConfScope &) = delete;
    ConfScope &operator=(const ConfScope &) = delete;

private:
    std::optional<std::string> previous_;
};

// Initialises the token of the configuration in SOFTHSM2_CONF and stores the
// certificate and its key on it under one CKA_ID.
void fillToken(const TestToken &token) {
    // The SO PIN is random and kept nowhere; only the user PIN is stored on the token.
    const std::string soPin = randomDigits(8);
    run({"softhsm2-util", "--init-token", "--free", "--label", token.label, "--so-pin", soPin,
         "--pin", token.pin});
    // The same id, a1b2, is given to the key and to the certificate written after it, which pairs
    // them.
    run({"softhsm2-util", "--import", token.certificate->keyPem.string(), "--token", token.label,
         "--label", "chave", "--id", "a1b2", "--pin", token.pin});
    // The certificate goes in through the PKCS#11 module, logged in with the user PIN.
    run({"pkcs11-tool", "--module", token.module.string(), "--token-label", token.label, "--login",
         "--pin", token.pin, "--write-object", token.certificate->certDer.string(), "--type",
         "cert", "--id", "a1b2", "--label", "certificado"});
}

TestToken build() {
    TestToken token;
    token.label = "ORVO TOKEN TESTE";
    token.pin = randomDigits(8);
    token.module = kSoftHsmModule;
    token.certificate = &testTaxpayerCertificate();
    // For the whole process: the module reached through the proxy reads it.
    const auto conf = writeConf(testCertificatesDir() / "softhsm", {});
    ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);
    fillToken(token);
    return token;
}

} // namespace

// call_once builds the token once. If building threw, the message is kept, every call adds a test
// failure, and the partly filled token is returned.
const TestToken &testToken() {
    static std::once_flag once;
    static TestToken token;
    static std::string erro;
    std::call_once(once, [] {
        try {
            token = build();
        } catch (const std::exception &e) {
            erro = e.what();
        }
    });
    if (!erro.empty())
        ADD_FAILURE() << "test token: " << erro;
    return token;
}

OwnTestToken::OwnTestToken(const std::string &name, const std::string &mechanisms)
    : previous_(certstore::TokenStore::modulePath()) {
    // A fresh copy each time: a module already started in this process would
    // not read a new configuration.
    static std::atomic<int> counter{0};
    // The counter makes each instance's folder and library name unique, even for a repeated name:
    // a second "sempss" gets softhsm-sempss-2.
    const std::string stem = "softhsm-" + name + "-" + std::to_string(++counter);
    const std::filesystem::path dir = testCertificatesDir() / stem;
    // Clears anything left at that path before the configuration and library copy are written.
    std::filesystem::remove_all(dir);
    conf_ = writeConf(dir, mechanisms);
    token_.label = "ORVO " + name;
    token_.pin = randomDigits(8);
    token_.certificate = &testTaxpayerCertificate();
    token_.module = dir / ("lib" + stem + ".so");
    std::filesystem::copy_file(kSoftHsmModule, token_.module);

    // SOFTHSM2_CONF points at this configuration only until the constructor returns, which covers
    // filling the token and the module's first start.
    ConfScope scope(conf_);
    fillToken(token_);
    certstore::TokenStore::overrideModule(token_.module.string());
    certstore::TokenStore::certificates(); // starts the copy while its configuration is set
}

OwnTestToken::~OwnTestToken() {
    certstore::TokenStore::overrideModule(previous_);
}

void OwnTestToken::remove() {
    // Deletion needs this token's own configuration, which is set only for the call.
    ConfScope scope(conf_);
    run({"softhsm2-util", "--delete-token", "--token", token_.label});
}

// The current module path is saved before the override so the destructor can restore it.
UseTestTokenModule::UseTestTokenModule() : previous_(certstore::TokenStore::modulePath()) {
    certstore::TokenStore::overrideModule(testToken().module.string());
}

UseTestTokenModule::~UseTestTokenModule() {
    certstore::TokenStore::overrideModule(previous_);
}

} // namespace orvo::testing
