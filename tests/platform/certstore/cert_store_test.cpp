/*
 * Tests the on-disk certificate store under a temporary root set up by TemporaryCertStore. The
 * tests open named stores for each scope, import PFX data, find certificates by serial number,
 * remove them by thumbprint and refuse bad store names. Several tests open the store a second time
 * to show that entries persist as files. They also check that folders and files are private and
 * that the key file needs a separate store key.
 */
#include "platform/certstore/cert_store.h"
#include "platform/exceptions.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace orvo::certstore {
namespace {

using orvo::testing::TemporaryCertStore;

// Returns only the permission bits of the path, and fails the test if stat fails.
unsigned modeOf(const fs::path &p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// Runs f and returns the EOrvoException text. If nothing is thrown it returns a fixed sentinel, so
// the comparison fails visibly.
std::string messageOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const EOrvoException &e) {
        return e.what();
    }
    return "(nada foi lançado)";
}

TEST(CertStore, ImportedEntryLoadsBySerialWithoutPassword) {
    TemporaryCertStore tmp;
    const auto &tc = orvo::testing::testTaxpayerCertificate();
    auto store = CertStore::open(StoreScope::currentUser, "My");
    ASSERT_TRUE(store.has_value());
    // Each scope has its own subfolder under the root, with one folder per store name, and a new
    // store starts empty.
    EXPECT_EQ(store->folder(), tmp.root() / "user" / "My");
    EXPECT_TRUE(store->certificates().empty());

    // The legacy-encrypted PFX is accepted. Its password is given only here, not when the entry is
    // loaded later.
    const Certificate imported = store->importPfx(tc.pfxLegacyBytes(), tc.password);
    EXPECT_EQ(imported.serialNumber(), "009F2B3C4D5E6F7081");

    // A fresh handle on the store, as another run of the program would have.
    auto again = CertStore::open(StoreScope::currentUser, "My");
    ASSERT_TRUE(again.has_value());
    const auto found = again->findBySerialNumber("009F2B3C4D5E6F7081");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->hasPrivateKey());
    EXPECT_EQ(found->thumbprint(), imported.thumbprint());
    // Serial lookup is an exact match on the stored form, so dropping the leading 00 byte finds
    // nothing.
    EXPECT_FALSE(again->findBySerialNumber("9F2B3C4D5E6F7081").has_value());
    EXPECT_FALSE(again->findBySerialNumber("123456").has_value());
    // The machine's store is another place.
    auto machine = CertStore::open(StoreScope::localMachine, "My");
    ASSERT_TRUE(machine.has_value());
    // An entry imported for the current user is not visible from the machine scope.
    EXPECT_FALSE(machine->findBySerialNumber("009F2B3C4D5E6F7081").has_value());
}

TEST(CertStore, FilesArePrivateAndTheKeyIsEncrypted) {
    TemporaryCertStore tmp;
    const auto &tc = orvo::testing::testPersonCertificate();
    tmp.import(tc);
    const fs::path userRoot = tmp.root() / "user";
    const fs::path folder = userRoot / "My";
    // Folders are 0700, every file is 0600, and the store key is 32 bytes.
    EXPECT_EQ(modeOf(userRoot), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(userRoot / ".storekey"), 0600u);
    EXPECT_EQ(fs::file_size(userRoot / ".storekey"), 32u);

    int files = 0;
    for (const auto &entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    }
    // The one imported entry leaves exactly two files in the folder.
    EXPECT_EQ(files, 2);

    // The key file is no plain key: the test key's PEM body is nowhere in it,
    // and it does not open without the store key.
    const auto store = CertStore::open(StoreScope::currentUser, "My");
    const auto cert = store->findBySerialNumber("2B3C4D");
    ASSERT_TRUE(cert && cert->hasPrivateKey());
    const std::string keyFile = orvo::testing::readTestFile(folder / (cert->thumbprint() + ".key"));
    EXPECT_EQ(keyFile.find("PRIVATE KEY"), std::string::npos);

    // Without the store key the certificate still loads, but its private key does not.
    fs::remove(userRoot / ".storekey");
    const auto withoutStoreKey = store->findBySerialNumber("2B3C4D");
    ASSERT_TRUE(withoutStoreKey.has_value());
    EXPECT_FALSE(withoutStoreKey->hasPrivateKey());
}

TEST(CertStore, CertificatesWithoutKeysAndRemoval) {
    TemporaryCertStore tmp;
    auto store = CertStore::open(StoreScope::currentUser, "Root");
    const auto root = Certificate::fromDer(orvo::testing::testRootCa().derBytes());
    ASSERT_TRUE(root.has_value());
    store->add(*root);
    tmp.import(orvo::testing::testTaxpayerCertificate(), "Root");
    // A certificate added without a key and one imported from a PFX sit in the same store.
    ASSERT_EQ(store->certificates().size(), 2u);
    const auto found = store->findBySerialNumber("01");
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->hasPrivateKey());

    EXPECT_TRUE(store->remove(root->thumbprint()));
    // Removing the same thumbprint again returns false, and a name that tries to leave the folder
    // is refused.
    EXPECT_FALSE(store->remove(root->thumbprint()));
    EXPECT_FALSE(store->remove("../.storekey"));
    EXPECT_EQ(store->certificates().size(), 1u);
}

TEST(CertStore, ImportErrors) {
    TemporaryCertStore tmp;
    const auto &tc = orvo::testing::testTaxpayerCertificate();
    auto store = CertStore::open(StoreScope::currentUser, "My");
    EXPECT_EQ(messageOf([&] { store->importPfx(tc.pfxBytes(), "errada"); }),
              "Senha do arquivo PFX está errada");
    EXPECT_EQ(messageOf([&] { store->importPfx(tc.derBytes(), tc.password); }),
              "Os dados informados não são um arquivo PFX (PKCS#12) válido");
    EXPECT_EQ(messageOf([&] { store->importPfx(tc.pfxNoKeyBytes(), tc.password); }),
              "O arquivo PFX não contém Certificado com Chave Privada");
    // None of the failed imports leaves an entry behind.
    EXPECT_TRUE(store->certificates().empty());
}

TEST(CertStore, StoreNamesStayInsideTheRoot) {
    TemporaryCertStore tmp;
    // Empty, parent, store-key, nested, escaping and multi-line names are all refused, while a
    // name with a space is accepted.
    for (const char *bad : {"", "..", ".storekey", "a/b", "../My", "x\ny"})
        EXPECT_FALSE(CertStore::open(StoreScope::currentUser, bad).has_value()) << bad;
    EXPECT_TRUE(CertStore::open(StoreScope::currentUser, "Minha Loja").has_value());
}

TEST(CertStore, StandardPlaces) {
    // The variable is saved here and restored at the end, so later tests see the environment as
    // before.
    const char *saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/tmp/dados-xdg", 1);
    EXPECT_EQ(CertStore::scopeRoot(StoreScope::currentUser), "/tmp/dados-xdg/orvo-nfe/certstore");
    ::setenv("XDG_DATA_HOME", "relativo", 1); // ignored: must be absolute
    EXPECT_EQ(CertStore::scopeRoot(StoreScope::currentUser),
              fs::path(std::getenv("HOME")) / ".local/share/orvo-nfe/certstore");
    // The machine scope does not depend on the environment.
    EXPECT_EQ(CertStore::scopeRoot(StoreScope::localMachine), "/etc/orvo-nfe/certstore");
    if (saved)
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace orvo::certstore
