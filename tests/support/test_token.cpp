#include "support/test_token.h"

#include "platform/certstore/token_store.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

namespace orvo::testing {

namespace {

void run(const std::vector<std::string> &argv) {
    const CommandResult r = runCommand(argv);
    if (r.exitCode != 0)
        throw std::runtime_error(argv[0] + " failed: " + r.err + r.out);
}

std::string randomDigits(int count) {
    std::random_device rd;
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>('0' + digit(rd));
    return s;
}

TestToken build() {
    TestToken token;
    token.label = "ORVO TOKEN TESTE";
    token.pin = randomDigits(8);
    token.module = "/usr/lib/softhsm/libsofthsm2.so";
    token.certificate = &testTaxpayerCertificate();

    const std::filesystem::path dir = testCertificatesDir() / "softhsm";
    std::filesystem::create_directories(dir / "tokens");
    const std::filesystem::path conf = dir / "softhsm2.conf";
    {
        std::ofstream out(conf);
        out << "directories.tokendir = " << (dir / "tokens").string() << "\n"
            << "objectstore.backend = file\nlog.level = ERROR\n";
    }
    ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);

    const std::string soPin = randomDigits(8);
    run({"softhsm2-util", "--init-token", "--free", "--label", token.label, "--so-pin", soPin,
         "--pin", token.pin});
    run({"softhsm2-util", "--import", token.certificate->keyPem.string(), "--token", token.label,
         "--label", "chave", "--id", "a1b2", "--pin", token.pin});
    run({"pkcs11-tool", "--module", token.module.string(), "--token-label", token.label, "--login",
         "--pin", token.pin, "--write-object", token.certificate->certDer.string(), "--type",
         "cert", "--id", "a1b2", "--label", "certificado"});
    return token;
}

} // namespace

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

UseTestTokenModule::UseTestTokenModule() : previous_(certstore::TokenStore::modulePath()) {
    certstore::TokenStore::overrideModule(testToken().module.string());
}

UseTestTokenModule::~UseTestTokenModule() {
    certstore::TokenStore::overrideModule(previous_);
}

} // namespace orvo::testing
