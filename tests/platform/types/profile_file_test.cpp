/*
 * Tests ProfileFile, an INI reader and writer, both on bytes in memory and on files on disk.
 * Lookups ignore the case of section and key names, and the first of any repeated name wins.
 * Windows-1252, UTF-8 with or without a mark, and UTF-16LE files are read and yield UTF-8 values.
 * A write changes only the affected lines, keeps the file's encoding, mark and line endings, and
 * leaves Bytes equal to the saved file. A failed save leaves both the file and the object as they
 * were. Tests on disk use a folder of their own, made by ProfileFileOnDisk and removed after each
 * test.
 */
#include "platform/types/profile_file.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// A private folder for the files of one test, removed afterwards.
class ProfileFileOnDisk : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so separate runs and tests never
    // share files; remove_all first clears anything left over from an earlier run.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("orvo-profile-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes the bytes exactly as given, with no encoding applied, so each test controls the
    // file's mark and line endings.
    fs::path put(const std::string &name, const std::string &bytes) {
        const fs::path path = folder_ / name;
        writeFile(path, bytes);
        return path;
    }

    fs::path folder_;
};

// ASCII text as UTF-16LE code units (what a Windows editor saves as "Unicode").
std::string utf16(const std::string &ascii) {
    // Each character becomes its byte followed by a zero byte, the low-byte-first form of a code
    // unit below 0x80; it holds only for ASCII input, so callers add other units by hand, as
    // "\xE3\0" for ã.
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Spaces around keys and values are trimmed; a value inside matching double or single quotes loses
// them and keeps its inner spaces; an unmatched or lone quote stays; lines starting with ';' and
// lines without '=' hold no key.
TEST(ProfileFileRead, ValueRules) {
    const auto file = ProfileFile::FromBytes("; cabeçalho do pedido\r\n"
                                             "[Ide]\r\n"
                                             "  natOp  =  Venda de mercadoria  \r\n"
                                             "aspas=\"  entre aspas  \"\r\n"
                                             "simples='x'\r\n"
                                             "misturadas=\"x'\r\n"
                                             "so_uma=\"\r\n"
                                             "vazia=\r\n"
                                             "NNF=1\r\n"
                                             "nnf=2\r\n"
                                             ";comentada=3\r\n"
                                             "sem igual\r\n"
                                             "[IDE]\r\n"
                                             "natOp=segunda seção\r\n"
                                             "serie=9\r\n");
    // An expected value of nullopt means Value returns nothing and ValueExists is false.
    struct Case {
        const char *section, *key;
        std::optional<std::string> expected;
    };
    // For example "  natOp  =  Venda de mercadoria  " is found under NATOP as "Venda de
    // mercadoria", and since NNF and nnf are one name, nNF gets the first, "1".
    const Case cases[] = {
        {"ide", "NATOP", "Venda de mercadoria"},
        {"Ide", "aspas", "  entre aspas  "},
        {"ide", "simples", "x"},
        {"ide", "misturadas", "\"x'"},
        {"ide", "so_uma", "\""},
        {"ide", "vazia", ""},
        {"ide", "nNF", "1"}, // the first of two
        {"ide", "comentada", std::nullopt},
        {"ide", ";comentada", std::nullopt},
        {"ide", "sem igual", std::nullopt},
        {"ide", "serie", std::nullopt}, // only the first [ide] is read
        {"emit", "natOp", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(file.Value(c.section, c.key), c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(file.ValueExists(c.section, c.key), c.expected.has_value()) << c.key;
    }
    // An empty value still exists, so the default is ignored; only a missing key yields the
    // default.
    EXPECT_EQ(file.ReadString("ide", "vazia", "padrão"), "");
    EXPECT_EQ(file.ReadString("ide", "ausente", "padrão"), "padrão");
    EXPECT_TRUE(file.SectionExists("IDE"));
    EXPECT_FALSE(file.SectionExists("emit"));
    // The second [IDE] adds no entry, and the first section's spelling is kept.
    EXPECT_EQ(file.Sections(), (std::vector<std::string>{"Ide"}));
    // Keys lists every key line in file order with its own spelling, duplicates included.
    EXPECT_EQ(file.Keys("ide"), (std::vector<std::string>{"natOp", "aspas", "simples", "misturadas",
                                                          "so_uma", "vazia", "NNF", "nnf"}));
    EXPECT_TRUE(file.Keys("emit").empty());
}

TEST(ProfileFileRead, LongValuesAreReadWhole) {
    const std::string longText(3000, 'a');
    // 3000 characters plus a final b show the value is not cut at any fixed length.
    const auto file = ProfileFile::FromBytes("[infAdic]\ninfCpl=" + longText + "b\n");
    EXPECT_EQ(file.ReadString("infAdic", "infCpl", ""), longText + "b");
}

// Each case spells João in a different encoding. Reading always gives the same UTF-8 value, and
// Bytes returns the input unchanged, so reading rewrites nothing.
TEST(ProfileFileRead, EncodingsAreRecognised) {
    struct Case {
        std::string bytes;
        ProfileFile::Encoding encoding;
    };
    const Case cases[] = {
        {"[dest]\r\nxNome=Jo\xE3o\r\n", ProfileFile::Encoding::Windows1252},
        {"[dest]\r\nxNome=Jo\xC3\xA3o\r\n", ProfileFile::Encoding::Utf8},
        {"\xEF\xBB\xBF[dest]\r\nxNome=Jo\xC3\xA3o\r\n", ProfileFile::Encoding::Utf8Bom},
        {"\xFF\xFE" + utf16("[dest]\r\nxNome=Jo") + std::string("\xE3\0", 2) + utf16("o\r\n"),
         ProfileFile::Encoding::Utf16Le},
    };
    for (const auto &c : cases) {
        const auto file = ProfileFile::FromBytes(c.bytes);
        EXPECT_EQ(file.FileEncoding(), c.encoding);
        EXPECT_EQ(file.ReadString("DEST", "xnome", ""), "João");
        EXPECT_EQ(file.Bytes(), c.bytes);
    }
    // Plain ASCII is taken as the Windows code page.
    EXPECT_EQ(ProfileFile::FromBytes("[a]\nb=c\n").FileEncoding(),
              ProfileFile::Encoding::Windows1252);
}

// Low byte first, 3D D8 is unit D83D and 00 DE is unit DE00, which together read back as the four
// UTF-8 bytes of U+1F600.
TEST(ProfileFileRead, Utf16SurrogatePairsAndOddBytes) {
    // U+1F600 as a surrogate pair, then an odd trailing byte that is dropped.
    const std::string bytes =
        "\xFF\xFE" + utf16("[a]\nb=") + std::string("\x3D\xD8\x00\xDE", 4) + utf16("\n") + "X";
    const auto file = ProfileFile::FromBytes(bytes);
    EXPECT_EQ(file.ReadString("a", "b", ""), "\xF0\x9F\x98\x80");
}

// Only the written lines change. The existing key keeps its leading spaces and the text up to '='
// but loses its old value and trailing comment; a new key goes after its section's last key,
// before the blank line; a new section is appended at the end, and ã is stored as one Windows-1252
// byte.
TEST_F(ProfileFileOnDisk, WindowsCodePageFileChangesOnlyTheWrittenLines) {
    const fs::path path = put("pedido.ini", "; pedido gerado pelo ERP\r\n"
                                            "[ide]\r\n"
                                            "nNF=123\r\n"
                                            "\r\n"
                                            "[ChaveAcesso]\r\n"
                                            "  ID = 111  ; antiga\r\n"
                                            "outra=x\r\n"
                                            "\r\n"
                                            "[ProtocoloRecebimento]\r\n"
                                            "nProt=\r\n"
                                            "\r\n");
    ProfileFile file(path);
    file.WriteString("chaveacesso", "id", "43240311222333000181550010000001231123456780");
    file.WriteString("ProtocoloRecebimento", "NotaDenegada", "Não");
    file.WriteString("recibo", "nRec", "143240000001234");
    const std::string expected = "; pedido gerado pelo ERP\r\n"
                                 "[ide]\r\n"
                                 "nNF=123\r\n"
                                 "\r\n"
                                 "[ChaveAcesso]\r\n"
                                 "  ID =43240311222333000181550010000001231123456780\r\n"
                                 "outra=x\r\n"
                                 "\r\n"
                                 "[ProtocoloRecebimento]\r\n"
                                 "nProt=\r\n"
                                 "NotaDenegada=N\xE3o\r\n"
                                 "\r\n"
                                 "[recibo]\r\n"
                                 "nRec=143240000001234\r\n";
    EXPECT_EQ(readFile(path), expected);
    // What was written reads back, from this object and from the file.
    EXPECT_EQ(file.ReadString("CHAVEACESSO", "ID", ""),
              "43240311222333000181550010000001231123456780");
    // A fresh object decodes the byte E3 back to ã.
    EXPECT_EQ(ProfileFile(path).ReadString("protocolorecebimento", "notadenegada", ""), "Não");
}

// The FF FE mark stays, and the new line is written in two-byte units, with ã as E3 00.
TEST_F(ProfileFileOnDisk, Utf16FileStaysUtf16WithItsMark) {
    const fs::path path =
        put("pedido.ini", "\xFF\xFE" + utf16("[ide]\r\nnNF=7\r\n[ProtocoloRecebimento]\r\n"));
    ProfileFile file(path);
    file.WriteString("ProtocoloRecebimento", "NotaDenegada", "Não");
    file.WriteString("ide", "nNF", "8");
    const std::string expected =
        "\xFF\xFE" + utf16("[ide]\r\nnNF=8\r\n[ProtocoloRecebimento]\r\n") +
        utf16("NotaDenegada=N") + std::string("\xE3\0", 2) + utf16("o\r\n");
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(ProfileFile(path).ReadString("protocolorecebimento", "NotaDenegada", ""), "Não");
}

// The file lacks a final line ending: a line feed is added before the new section, and the new
// lines use the file's own \n, not \r\n.
TEST_F(ProfileFileOnDisk, Utf8FileStaysUtf8AndLineFeedsStayLineFeeds) {
    const fs::path path = put("pedido.ini", "[emit]\nxNome=Açaí Ltda\n[dest]\nxNome=Zé");
    ProfileFile file(path);
    file.WriteString("ProtocoloRecebimento", "NotaDenegada", "Não");
    EXPECT_EQ(readFile(path), "[emit]\nxNome=Açaí Ltda\n[dest]\nxNome=Zé\n"
                              "[ProtocoloRecebimento]\nNotaDenegada=Não\n");
}

// The mark makes the file UTF-8, so Não is written as UTF-8 after it.
TEST_F(ProfileFileOnDisk, UtfEightMarkIsKept) {
    const fs::path path = put("pedido.ini", "\xEF\xBB\xBF[a]\r\nb=1\r\n");
    ProfileFile(path).WriteString("a", "c", "Não");
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF[a]\r\nb=1\r\nc=Não\r\n");
}

// A missing file reads as empty; the first write creates it with \r\n endings, and the second,
// differing only in key case, replaces the value but keeps the spelling id.
TEST_F(ProfileFileOnDisk, MissingFileIsCreatedByTheFirstWrite) {
    const fs::path path = folder_ / "novo.ini";
    ProfileFile file(path);
    EXPECT_FALSE(file.SectionExists("ChaveAcesso"));
    file.WriteString("ChaveAcesso", "id", "123");
    file.WriteString("ChaveAcesso", "ID", "456");
    EXPECT_EQ(readFile(path), "[ChaveAcesso]\r\nid=456\r\n");
    EXPECT_EQ(ProfileFile(path).ReadString("CHAVEACESSO", "ID", ""), "456");
}

// Each CR and each LF in a value becomes a space, so "\r\n" gives two spaces and [ide] can never
// stand on a line of its own.
TEST_F(ProfileFileOnDisk, ValueCannotAddLines) {
    const fs::path path = put("pedido.ini", "[ProtocoloRecebimento]\r\n");
    ProfileFile file(path);
    file.WriteString("ProtocoloRecebimento", "MotivoDenegada", "302-Irregular\r\n[ide]\r\nnNF=1");
    const ProfileFile reread(path);
    EXPECT_FALSE(reread.SectionExists("ide"));
    EXPECT_EQ(reread.ReadString("ProtocoloRecebimento", "MotivoDenegada", ""),
              "302-Irregular  [ide]  nNF=1");
}

// Only a regular file of bounded size is read: a FIFO would block for ever
// and a device or a huge file fill the memory. The message names the path.
TEST_F(ProfileFileOnDisk, OnlyBoundedRegularFilesAreRead) {
    const fs::path fifo = folder_ / "pedido.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path grande = folder_ / "grande.ini";
    put("grande.ini", "[a]\nb=1\n");
    // One byte over kMaxBytes is refused from its size alone.
    fs::resize_file(grande, ProfileFile::kMaxBytes + 1); // sparse: no disk used
    const fs::path noLimite = put("limite.ini", "[a]\nb=1\n");
    fs::resize_file(noLimite, ProfileFile::kMaxBytes);
    struct Caso {
        fs::path caminho;
        std::string mensagem;
    };
    // A FIFO, a device and a folder all fail the regular-file check before any read.
    const Caso recusados[] = {
        {fifo, "não é um arquivo comum"},
        {"/dev/zero", "não é um arquivo comum"},
        {folder_, "não é um arquivo comum"},
        {grande, "excede o tamanho máximo"},
    };
    // ADD_FAILURE rather than FAIL, so an unexpected success still lets the loop check the
    // remaining paths.
    for (const Caso &c : recusados) {
        try {
            ProfileFile lido(c.caminho);
            ADD_FAILURE() << "lido: " << c.caminho;
        } catch (const Exception &e) {
            const std::string texto = e.what();
            EXPECT_NE(texto.find(c.caminho.string()), std::string::npos) << texto;
            EXPECT_NE(texto.find(c.mensagem), std::string::npos) << texto;
        }
    }
    // Right at the limit the file is still read.
    EXPECT_EQ(ProfileFile(noLimite).ReadString("a", "b", ""), "1");
}

// Repeated names: the first section of a name is the one read, and in it the
// first key of a name; writes keep the lookups true.
TEST(ProfileFileRead, FirstNamesWinAndWritesKeepLookupsTrue) {
    // [A] and [a] are one section, so the later [a] with k=4 and z=5 is hidden from lookups.
    ProfileFile ini = ProfileFile::FromBytes("[A]\nk=1\nk=2\n[b]\nx=3\n[a]\nk=4\nz=5\n");
    EXPECT_EQ(ini.ReadString("a", "K", ""), "1");
    EXPECT_FALSE(ini.ValueExists("a", "z"));
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "b"}));
    ini.WriteString("novo", "n", "6");
    // A write to a repeated name goes to the first section, after k=2; hence Keys gives k, k, w,
    // and z stays hidden.
    ini.WriteString("A", "w", "7");
    ini.WriteString("b", "x", "8");
    EXPECT_EQ(ini.ReadString("novo", "n", ""), "6");
    EXPECT_EQ(ini.ReadString("a", "w", ""), "7");
    EXPECT_EQ(ini.ReadString("B", "X", ""), "8");
    EXPECT_EQ(ini.Keys("a"), (std::vector<std::string>{"k", "k", "w"}));
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "b", "novo"}));
}

// A folder put where the file was makes the save fail with EISDIR; the object still reads 1, so it
// changes only after a successful save.
TEST_F(ProfileFileOnDisk, FailedWriteRaisesAndChangesNothing) {
    const fs::path path = put("pedido.ini", "[a]\r\nb=1\r\n");
    ProfileFile file(path);
    fs::remove(path);
    fs::create_directory(path); // a folder now stands where the file was
    try {
        file.WriteString("a", "b", "2");
        FAIL() << "the write should fail";
    } catch (const Exception &e) {
        // The system's reason: a folder stands where the file goes.
        EXPECT_EQ(std::string(e.what()), cannotWriteMessage(path, EISDIR));
    }
    EXPECT_EQ(file.ReadString("a", "b", ""), "1");
    EXPECT_TRUE(fs::is_directory(path));
}

// Several keys set with one save give the very bytes the same WriteString
// calls give one after another, later keys seeing what earlier ones added.
TEST_F(ProfileFileOnDisk, WriteStringsMatchesWriteStringCallsInTurn) {
    using Entries = std::vector<ProfileFile::Entry>;
    struct Case {
        const char *name;
        std::string bytes;
        Entries entries;
    };
    // CRLF endings, a comment, a spaced key and blank lines between sections, as in the on-disk
    // test above.
    const std::string windows = "; pedido\r\n[ide]\r\nnNF=1\r\n\r\n[ChaveAcesso]\r\n  ID = 111\r\n"
                                "\r\n[ProtocoloRecebimento]\r\nnProt=\r\n";
    // The recibo case adds a section, then both adds to it and replaces its first key under other
    // spellings, so WriteStrings must see its own earlier entries.
    const Case cases[] = {
        {"existing key", windows, {{"chaveacesso", "id", "4324"}, {"ide", "NNF", "2"}}},
        {"new key in an existing section",
         windows,
         {{"ProtocoloRecebimento", "DataHora", "15/03/2024 - 09:05"},
          {"ProtocoloRecebimento", "NotaDenegada", "Não"}}},
        {"new section and a key added to it",
         windows,
         {{"recibo", "nRec", "1432"}, {"RECIBO", "extra", "x"}, {"recibo", "NREC", "1433"}}},
        {"line feeds and no last ending",
         "[emit]\nxNome=Açaí\n[dest]\nxNome=Zé",
         {{"dest", "CPF", "1"}, {"novo", "a", "b"}, {"emit", "xNome", "São José"}}},
        {"no ending at all", "[a]", {{"a", "b", "1"}, {"c", "d", "2"}}},
        {"empty file", "", {{"ChaveAcesso", "id", "123"}, {"ChaveAcesso", "ID", "456"}}},
        {"UTF-16LE",
         "\xFF\xFE" + utf16("[ide]\r\nnNF=7\r\n[ProtocoloRecebimento]\r\n"),
         {{"ProtocoloRecebimento", "NotaDenegada", "Não"},
          {"ide", "nNF", "8"},
          {"recibo", "nRec", "ação €"}}},
        {"Windows-1252 non-ASCII",
         "[emit]\r\nxNome=A\xE7ougue S\xE3o Jos\xE9\r\n",
         {{"emit", "xNome", "Padaria Pão & Café €"}, {"Motivo", "Msg", "Não\r\nhá"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two copies of the same bytes: one changed key by key with WriteString, the other by a
        // single WriteStrings call.
        const fs::path oneByOne = put("um-a-um.ini", c.bytes);
        const fs::path batch = put("de-uma-vez.ini", c.bytes);
        ProfileFile expected(oneByOne);
        for (const ProfileFile::Entry &e : c.entries)
            expected.WriteString(e.section, e.key, e.value);
        ProfileFile file(batch);
        file.WriteStrings(c.entries);
        EXPECT_EQ(readFile(batch), readFile(oneByOne));
        EXPECT_EQ(file.Bytes(), readFile(batch));
        EXPECT_EQ(file.Sections(), expected.Sections());
        for (const ProfileFile::Entry &e : c.entries)
            EXPECT_EQ(file.Value(e.section, e.key), expected.Value(e.section, e.key)) << e.key;
    }
}

// A batch whose save fails leaves the file on disk and the object exactly as
// they were, so a later write starts from the old contents.
TEST_F(ProfileFileOnDisk, FailedWriteStringsChangesNeitherFileNorObject) {
    // The save is made to fail by putting a file where the parent folder was, so the path's parent
    // is not a directory (ENOTDIR).
    const std::string original = "[ChaveAcesso]\r\nid=111\r\n[ProtocoloRecebimento]\r\nnProt=\r\n";
    const fs::path folder = folder_ / "pedidos";
    fs::create_directory(folder);
    const fs::path path = folder / "pedido.ini";
    writeFile(path, original);
    ProfileFile file(path);
    // The inode recorded here is compared after the failure to show the old file stayed in place
    // and was not replaced.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // A file now stands where the folder was: nothing can be saved there.
    const fs::path moved = folder_ / "guardada";
    fs::rename(folder, moved);
    // An empty regular file now stands at the folder's name.
    writeFile(folder, "");
    const std::vector<ProfileFile::Entry> batch = {
        {"ChaveAcesso", "id", "4324"},
        {"recibo", "nRec", "1432"},
        {"ProtocoloRecebimento", "nProt", "1432"},
        {"ProtocoloRecebimento", "NotaDenegada", "Não"},
    };
    try {
        file.WriteStrings(batch);
        FAIL() << "the write should fail";
    } catch (const Exception &e) {
        // The system's reason: a file stands where its folder was.
        EXPECT_EQ(std::string(e.what()), cannotWriteMessage(path, ENOTDIR));
    }
    // None of the four entries shows in the bytes or in lookups, including the replaced id.
    EXPECT_EQ(file.Bytes(), original);
    EXPECT_EQ(file.ReadString("ChaveAcesso", "id", ""), "111");
    EXPECT_FALSE(file.SectionExists("recibo"));
    EXPECT_FALSE(file.ValueExists("ProtocoloRecebimento", "NotaDenegada"));
    EXPECT_EQ(readFile(moved / "pedido.ini"), original);
    struct stat after {};
    ASSERT_EQ(::stat((moved / "pedido.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The file that blocked the save is still empty, so nothing was written into it.
    EXPECT_EQ(fs::file_size(folder), 0u);

    // With the folder back, the next write builds on the old contents.
    fs::remove(folder);
    fs::rename(moved, folder);
    // Only recibo is appended: the failed batch's other entries do not come back.
    file.WriteString("recibo", "nRec", "1");
    EXPECT_EQ(readFile(path), original + "[recibo]\r\nnRec=1\r\n");

    // An empty batch saves nothing, not even into a folder that is gone.
    fs::remove_all(folder);
    // An empty batch makes no save at all, so no error is raised and no folder is created.
    EXPECT_NO_THROW(file.WriteStrings({}));
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace orvo
