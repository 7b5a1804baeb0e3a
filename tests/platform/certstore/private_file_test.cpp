#include "platform/certstore/private_file.h"
#include "platform/exceptions.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace orvo::certstore {
namespace {

unsigned modeOf(const fs::path &p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}

TEST(PrivateFile, OwnerOnlyAlsoWhenReplacingAWiderFile) {
    const fs::path dir = orvo::testing::testCertificatesDir() / "private-file";
    fs::create_directories(dir);
    const fs::path file = dir / "chave.pfx";
    std::ofstream(file) << "antigo";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    writePrivateFile(file, std::string("novo\0binario", 12));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(orvo::testing::readTestFile(file), std::string("novo\0binario", 12));
    // Nothing left behind but the file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_THROW(writePrivateFile(dir / "nao-existe" / "x.pfx", "x"), Exception);
}

} // namespace
} // namespace orvo::certstore
