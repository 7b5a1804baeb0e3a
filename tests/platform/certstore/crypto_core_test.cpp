#include "platform/certstore/crypto_core.h"
#include "platform/certstore/pkcs12.h"
#include "platform/util/crypto.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvo::certstore {
namespace {

Certificate withKey(const orvo::testing::TestCertificate &tc) {
    const Pkcs12Contents c = readPkcs12(tc.pfxBytes(), tc.password);
    EXPECT_NE(c.withPrivateKey(), nullptr);
    return c.withPrivateKey() ? *c.withPrivateKey() : Certificate();
}

TEST(MessageDigest, KnownDigestsAndBlockSizes) {
    struct Case {
        const char *name;
        const char *hexOfAbc;
        int block;
    };
    const Case cases[] = {
        {"md5", "900150983cd24fb0d6963f7d28e17f72", 64},
        {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d", 64},
        {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 64},
        {"sha512",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a"
         "3"
         "feebbd454d4423643ce80e2a9ac94fa54ca49f",
         128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto md = MessageDigest::create(c.name);
        ASSERT_TRUE(md.has_value());
        md->update("a");
        md->update("");
        md->update("bc");
        EXPECT_EQ(toHex(md->finish()), c.hexOfAbc);
        EXPECT_EQ(md->blockSize(), c.block);
        // Starts over after finishing.
        md->update("abc");
        EXPECT_EQ(toHex(md->finish()), c.hexOfAbc);
    }
    EXPECT_FALSE(MessageDigest::create("nada").has_value());
}

TEST(MessageDigest, LegacyDigestsComeFromTheLegacyProvider) {
    // RFC 1320 and the RIPEMD-160 reference: the digests of "abc".
    EXPECT_EQ(toHex(digestOf("md4", "abc").value_or("")), "a448017aaf21d8525fc10ae87aa6729d");
    EXPECT_EQ(toHex(digestOf("ripemd160", "abc").value_or("")),
              "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
}

TEST(RsaSignature, VerifiesWithTheCommandLine) {
    const auto &tc = orvo::testing::testTaxpayerCertificate();
    const Certificate cert = withKey(tc);
    const std::string text = "<infNFe Id=\"NFe1\">assinatura de teste</infNFe>";
    const auto dir = orvo::testing::testCertificatesDir();
    std::ofstream(dir / "core-text.txt", std::ios::binary) << text;
    const auto pub = orvo::testing::runCommand(
        {"openssl", "x509", "-in", tc.certPem.string(), "-noout", "-pubkey"});
    ASSERT_EQ(pub.exitCode, 0);
    std::ofstream(dir / "core-pub.pem") << pub.out;
    for (const char *md : {"sha1", "sha256"}) {
        SCOPED_TRACE(md);
        const auto sig = signDigest(cert, md, digestOf(md, text).value());
        ASSERT_TRUE(sig.has_value());
        EXPECT_EQ(sig->size(), 256u);
        std::ofstream(dir / "core-sig.bin", std::ios::binary) << *sig;
        const auto r = orvo::testing::runCommand(
            {"openssl", "dgst", std::string("-") + md, "-verify", (dir / "core-pub.pem").string(),
             "-signature", (dir / "core-sig.bin").string(), (dir / "core-text.txt").string()});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_TRUE(verifyDigestSignature(cert, md, digestOf(md, text).value(), *sig));
        EXPECT_FALSE(verifyDigestSignature(cert, md, digestOf(md, text + " ").value(), *sig));
    }
}

TEST(RsaSignature, LeadingZeroByteIsKeptAboveTwoThousandBits) {
    // About one signature in 256 starts with a zero byte; look for one.
    const Certificate cert = withKey(orvo::testing::testLargeKeyCertificate());
    ASSERT_EQ(cert.keySizeBytes(), 384);
    bool found = false;
    for (int i = 0; i < 4000 && !found; ++i) {
        const std::string digest = digestOf("sha256", "mensagem " + std::to_string(i)).value();
        const auto sig = signDigest(cert, "sha256", digest);
        ASSERT_TRUE(sig.has_value());
        ASSERT_EQ(sig->size(), 384u);
        if ((*sig)[0] == '\0') {
            found = true;
            EXPECT_TRUE(verifyDigestSignature(cert, "sha256", digest, *sig));
            EXPECT_FALSE(verifyDigestSignature(cert, "sha256", digest, sig->substr(1)));
        }
    }
    EXPECT_TRUE(found);
}

TEST(RsaSignature, NoPrivateKeyNoSignature) {
    const auto cert = Certificate::fromDer(orvo::testing::testPersonCertificate().derBytes());
    ASSERT_TRUE(cert.has_value());
    EXPECT_FALSE(signDigest(*cert, "sha1", digestOf("sha1", "x").value()).has_value());
}

} // namespace
} // namespace orvo::certstore
