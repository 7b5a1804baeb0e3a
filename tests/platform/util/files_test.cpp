#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {
namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "orvo-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(Files, ProgramFolderHoldsTheTestExecutable) {
    const auto folder = programFolder();
    EXPECT_TRUE(fs::exists(folder / "orvo_platform_tests"));
}

TEST_F(Files, ForceDirectoriesAndWholeFileReadWrite) {
    const auto deep = dir_ / "a" / "b" / "c";
    EXPECT_TRUE(forceDirectories(deep));
    EXPECT_TRUE(forceDirectories(deep)); // already there
    EXPECT_TRUE(fs::is_directory(deep));
    writeFile(deep / "x.bin", std::string("\x00\x01\xFF", 3));
    EXPECT_EQ(readFile(deep / "x.bin"), std::string("\x00\x01\xFF", 3));
    writeFile(deep / "x.bin", "ab");
    EXPECT_EQ(readFile(deep / "x.bin"), "ab");
    EXPECT_THROW(readFile(dir_ / "missing.txt"), Exception);
    EXPECT_THROW(readFile(deep), Exception);
    writeFile(dir_ / "f", "");
    EXPECT_FALSE(forceDirectories(dir_ / "f" / "sub"));
}

TEST_F(Files, AtomicWriteCreatesAndReplaces) {
    const auto target = dir_ / "nota-nfe.xml";
    writeFileAtomic(target, "<a/>");
    EXPECT_EQ(readFile(target), "<a/>");
    ::chmod(target.c_str(), 0600);
    writeFileAtomic(target, "<b/>");
    EXPECT_EQ(readFile(target), "<b/>");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries(), std::vector<std::string>{"nota-nfe.xml"});
}

// Every name the file system takes can be written, up to its longest: the
// temporary file beside it never needs a longer name than the target's.
TEST_F(Files, AtomicWriteTakesEveryNameTheFolderTakes) {
    const long longest = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 8);
    std::string acentos;
    while (acentos.size() + 2 + 4 <= static_cast<std::size_t>(longest))
        acentos += "ç";
    for (const std::string &nome :
         {std::string(static_cast<std::size_t>(longest) - 4, 'n') + ".pdf",
          std::string(static_cast<std::size_t>(longest) - 8, 'n') + ".pdf",
          std::string(static_cast<std::size_t>(longest), 'x'), acentos + ".pdf"}) {
        SCOPED_TRACE(std::to_string(nome.size()) + " bytes");
        writeFileAtomic(dir_ / nome, "primeiro");
        writeFileAtomic(dir_ / nome, "segundo");
        EXPECT_EQ(readFile(dir_ / nome), "segundo");
        EXPECT_EQ(entries(), std::vector<std::string>{nome});
        // A producer that fails leaves the file as it was, and nothing else.
        EXPECT_THROW(writeFileAtomic(dir_ / nome,
                                     [](FileSink &sink) {
                                         sink.write("meio");
                                         throw std::runtime_error("falha");
                                     }),
                     std::runtime_error);
        EXPECT_EQ(readFile(dir_ / nome), "segundo");
        EXPECT_EQ(entries(), std::vector<std::string>{nome});
        fs::remove(dir_ / nome);
    }
    // One byte past the longest is the system's refusal, named.
    const fs::path demais = dir_ / std::string(static_cast<std::size_t>(longest) + 1, 'x');
    try {
        writeFileAtomic(demais, "x");
        ADD_FAILURE() << "gravou um nome longo demais";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), cannotWriteMessage(demais, ENAMETOOLONG));
    }
    EXPECT_TRUE(entries().empty());
}

// While the bytes are written, the only other file in the folder is the
// temporary one: hidden, its name within the longest the folder takes, and
// the target's name in it cut between two characters where it must be cut,
// keeping all that fits.
TEST_F(Files, AtomicWriteTemporaryNameIsCutBetweenCharacters) {
    const long longest = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 16);
    const auto limit = static_cast<std::size_t>(longest);
    // A letter of two, three or four bytes repeated up to the longest name,
    // after no "n", one, ... up to one less than the letter's bytes: wherever
    // the name must be cut, for some of these it is in the middle of a letter.
    std::vector<std::string> names = {"ação.xml"};
    for (const std::string letter : {"ç", "€", "😀"}) {
        for (std::size_t lead = 0; lead < letter.size(); ++lead) {
            std::string name(lead, 'n');
            while (name.size() + letter.size() <= limit)
                name += letter;
            names.push_back(name);
        }
    }
    for (const std::string &name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes: " + utf8Left(name, 6) + "...");
        std::vector<std::string> during;
        writeFileAtomic(dir_ / name, [&](FileSink &sink) {
            during = entries();
            sink.write("conteúdo");
        });
        EXPECT_EQ(entries(), std::vector<std::string>{name});
        ASSERT_EQ(during.size(), 1u);
        const std::string &temporary = during[0];
        EXPECT_LE(temporary.size(), limit) << temporary;
        EXPECT_TRUE(isValidUtf8(temporary)) << temporary;
        // "." + the name, or as much of it as fits + "." + six letters.
        ASSERT_GT(temporary.size(), 8u);
        EXPECT_EQ(temporary[0], '.');
        EXPECT_EQ(temporary[temporary.size() - 7], '.');
        const std::string kept = temporary.substr(1, temporary.size() - 8);
        EXPECT_TRUE(name.starts_with(kept)) << temporary;
        if (name.size() + 8 <= limit)
            EXPECT_EQ(kept, name);
        else
            EXPECT_GT(kept.size() + 8 + 4, limit) << "more was cut than needed";
        fs::remove(dir_ / name);
    }
}

TEST_F(Files, LongestFileNameIsTheFoldersOwn) {
    EXPECT_EQ(longestFileName(dir_),
              static_cast<std::size_t>(::pathconf(dir_.c_str(), _PC_NAME_MAX)));
    EXPECT_EQ(longestFileName(""), static_cast<std::size_t>(::pathconf(".", _PC_NAME_MAX)));
    // A folder not made yet: the common longest.
    EXPECT_EQ(longestFileName(dir_ / "ainda-nao"), 255u);
}

TEST_F(Files, AtomicWriteFailureLeavesOldContentAndNoTemporaryFile) {
    const auto target = dir_ / "nota-nfe.xml";
    writeFileAtomic(target, "<original/>");

    // The producer fails half-way through.
    EXPECT_THROW(writeFileAtomic(target,
                                 [](FileSink &sink) {
                                     sink.write("<parcial>");
                                     throw std::runtime_error("falha no meio");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(readFile(target), "<original/>");
    EXPECT_EQ(entries(), std::vector<std::string>{"nota-nfe.xml"});

    // The rename cannot happen: the target is a folder.
    fs::create_directory(dir_ / "pasta");
    EXPECT_THROW(writeFileAtomic(dir_ / "pasta", "x"), Exception);
    EXPECT_TRUE(fs::is_directory(dir_ / "pasta"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"nota-nfe.xml", "pasta"}));

    // The folder does not exist.
    EXPECT_THROW(writeFileAtomic(dir_ / "nao" / "existe.xml", "x"), Exception);
    EXPECT_FALSE(fs::exists(dir_ / "nao"));

    // A read-only folder (not a barrier for root).
    if (::geteuid() != 0) {
        ::chmod(dir_.c_str(), 0500);
        EXPECT_THROW(writeFileAtomic(target, "<novo/>"), Exception);
        ::chmod(dir_.c_str(), 0700);
        EXPECT_EQ(readFile(target), "<original/>");
    }
}

TEST_F(Files, AtomicWriteWithModeIsOwnerOnlyAlsoWhenReplacingAWiderFile) {
    const fs::path file = dir_ / "chave.pfx";
    writeFileAtomic(file, "antigo");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    writeFileAtomic(file, std::string("novo\0binario", 12), 0600);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(file), std::string("novo\0binario", 12));
    // Nothing left behind but the file itself.
    EXPECT_EQ(entries(), std::vector<std::string>{"chave.pfx"});

    EXPECT_THROW(writeFileAtomic(dir_ / "nao-existe" / "x.pfx", "x", 0600), Exception);
}

TEST_F(Files, NamesFromOutsideStayInsideTheirFolder) {
    EXPECT_TRUE(isSafeFileName("35180812345678000195550010000000011000000010-nfe.xml"));
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\nb"})
        EXPECT_FALSE(isSafeFileName(bad)) << bad;

    EXPECT_EQ(pathInside("/dados", "nfe/123-nfe.xml"), fs::path("/dados/nfe/123-nfe.xml"));
    EXPECT_EQ(pathInside("/dados", "./a/../b.xml"), fs::path("/dados/b.xml"));
    for (const char *bad : {"", "/etc/passwd", "../x", "a/../../x", "..", "a/..", ".", "a\x01"})
        EXPECT_THROW(pathInside("/dados", bad), EOrvoException) << bad;
}

} // namespace
} // namespace orvo
