/*
 * Tests the helpers that read and write a request's keys for other operations. `writeBackDateTime`
 * and `isDenialStatus` shape the issuing outcome. `writeIssueOutcome` and the event-protocol
 * writers update a request file on disk, keeping its line endings and text encoding (CRLF, UTF-16
 * with BOM, or UTF-8). The cancellation and correction-letter readers return defaults for missing
 * keys and refuse non-integer numbers. The `WriteBack` fixture gives each test its own temporary
 * folder, written through `put`.
 */
#include "app/request_ini/request_ini_keys.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// The same key is written into the files and compared back character for character.
const std::string kChave = "43240311222333000181550180000001231123456780";

class WriteBack : public ::testing::Test {
protected:
    // The folder name joins the process id with the test name, so concurrent runs and sibling
    // tests never share a file. remove_all first clears anything left by an earlier aborted run.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("orvo-writeback-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes the bytes verbatim, BOM and line endings included, so each test controls the file's
    // exact encoding.
    fs::path put(const std::string &bytes) {
        const fs::path path = folder_ / "pedido.ini";
        writeFile(path, bytes);
        return path;
    }

    fs::path folder_;
};

// Seconds are dropped, not rounded: 14:07:59 becomes "14:07". Statuses 110, 205, 234, 301 and 302
// count as denials, and 100, 104, 150, 204, 303 and 0 do not.
TEST(WriteBackTexts, DateTimeAndDenial) {
    EXPECT_EQ(writeBackDateTime(EncodeDateTime(2019, 3, 5, 14, 7, 59)), "05/03/2019 - 14:07");
    EXPECT_EQ(writeBackDateTime(EncodeDateTime(2024, 12, 31, 0, 0, 0)), "31/12/2024 - 00:00");
    for (int cStat : {110, 205, 234, 301, 302})
        EXPECT_TRUE(isDenialStatus(cStat)) << cStat;
    for (int cStat : {100, 104, 150, 204, 303, 0})
        EXPECT_FALSE(isDenialStatus(cStat)) << cStat;
}

// An existing key is filled in place (`nProt=`), new keys join the existing section after it, and
// missing sections go at the end. Blank lines, comments and CRLF endings stay as they were.
TEST_F(WriteBack, AcceptedIssuingInAWindowsFile) {
    const fs::path path = put("[ide]\r\n"
                              "nNF=123\r\n"
                              "\r\n"
                              "; resultado\r\n"
                              "[ProtocoloRecebimento]\r\n"
                              "nProt=\r\n");
    ProfileFile ini(path);
    writeIssueOutcome(ini, kChave, "143240000012345", EncodeDateTime(2024, 3, 15, 9, 5, 0), 100,
                      "Autorizado o uso da NF-e");
    // In this non-UTF-8 file, "Não" is written as the single byte 0xE3, not as UTF-8. The receipt
    // number nRec repeats the protocol.
    EXPECT_EQ(readFile(path), "[ide]\r\n"
                              "nNF=123\r\n"
                              "\r\n"
                              "; resultado\r\n"
                              "[ProtocoloRecebimento]\r\n"
                              "nProt=143240000012345\r\n"
                              "DataHora=15/03/2024 - 09:05\r\n"
                              "NotaDenegada=N\xE3o\r\n"
                              "[ChaveAcesso]\r\n"
                              "id=" +
                                  kChave +
                                  "\r\n"
                                  "[recibo]\r\n"
                                  "nRec=143240000012345\r\n");
    // The key written as ChaveAcesso/id is the one read as CHAVEACESSO/ID.
    const ProfileFile reread(path);
    EXPECT_EQ(readAccessKeyId(reread), kChave);
    // Once nProt holds a value, the request counts as carrying an authorisation protocol.
    EXPECT_TRUE(hasAuthorisationProtocol(reread));
}

TEST_F(WriteBack, DeniedIssuingInAUtf16File) {
    // Builds little-endian UTF-16 by following each character with a zero byte; this is correct
    // for ASCII input only.
    auto utf16 = [](const std::string &ascii) {
        std::string out;
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    // The file starts with the little-endian BOM FF FE and has no `[ProtocoloRecebimento]`
    // section.
    const fs::path path = put("\xFF\xFE" + utf16("[ide]\r\nnNF=9\r\n"));
    ProfileFile ini(path);
    writeIssueOutcome(ini, kChave, "1432", EncodeDateTime(2024, 3, 15, 23, 59, 0), 302,
                      "Uso Denegado: Irregularidade fiscal do destinatario");
    // The file keeps its BOM and UTF-16 encoding. The absent protocol section is appended after
    // ChaveAcesso and recibo. Status 302 is a denial, so NotaDenegada=Sim and MotivoDenegada holds
    // "cStat-xMotivo".
    EXPECT_EQ(readFile(path),
              "\xFF\xFE" + utf16("[ide]\r\nnNF=9\r\n[ChaveAcesso]\r\nid=" + kChave +
                                 "\r\n[recibo]\r\nnRec=1432\r\n"
                                 "[ProtocoloRecebimento]\r\nnProt=1432\r\n"
                                 "DataHora=15/03/2024 - 23:59\r\nNotaDenegada=Sim\r\n"
                                 "MotivoDenegada=302-Uso Denegado: Irregularidade fiscal do "
                                 "destinatario\r\n"));
}

// A UTF-8 file with LF endings keeps both. Each event adds its own section in call order, and the
// accented bytes already in the file are unchanged.
TEST_F(WriteBack, EventProtocolsInAUtf8File) {
    const fs::path path = put("[emit]\nxNome=Açougue São José\n");
    ProfileFile ini(path);
    writeCancellationProtocol(ini, "135240000000001");
    writeCorrectionLetterProtocol(ini, "135240000000002");
    EXPECT_EQ(readFile(path), "[emit]\nxNome=Açougue São José\n"
                              "[protocoloCancelamento]\nnProt=135240000000001\n"
                              "[protocoloCCE]\nnProt=135240000000002\n");
}

TEST(OtherOperationKeys, CancellationDefaultsAndValues) {
    // An empty file gives numero "0" and the default justification; every other field is empty.
    const auto vazio = ProfileFile::FromBytes("");
    const CancellationRequest padrao = readCancellationRequest(vazio);
    EXPECT_EQ(padrao.chave, "");
    EXPECT_EQ(padrao.protocolo, "");
    EXPECT_EQ(padrao.numero, "0");
    EXPECT_EQ(padrao.justificativa, "Desistencia de Compra do Cliente.");
    EXPECT_FALSE(hasAuthorisationProtocol(vazio));

    // An nProt of only spaces counts as no protocol.
    const auto ini = ProfileFile::FromBytes("[ChaveAcesso]\nid=" + kChave +
                                            "\n[ProtocoloRecebimento]\nnProt=  \n"
                                            "[emit]\nCNPJ=11.222.333/0001-81\n[ide]\nnNF=77\n"
                                            "[Motivo]\nMsg=Erro de digitação no pedido\n");
    const CancellationRequest r = readCancellationRequest(ini);
    EXPECT_EQ(r.chave, kChave);
    EXPECT_EQ(r.cnpj, "11.222.333/0001-81"); // as written
    EXPECT_EQ(r.numero, "77");
    // The justification comes from `[Motivo] Msg`.
    EXPECT_EQ(r.justificativa, "Erro de digitação no pedido");
    EXPECT_FALSE(hasAuthorisationProtocol(ini)); // blank
}

TEST(OtherOperationKeys, CorrectionLetter) {
    // A blank cceUF takes the default organ code 43. The environment defaults to homologation and
    // the sequence to 1.
    const CorrectionLetterRequest padrao =
        readCorrectionLetterRequest(ProfileFile::FromBytes("[cce]\ncceUF=\n"));
    EXPECT_EQ(padrao.numero, "0");
    EXPECT_EQ(padrao.ambiente, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(padrao.cOrgao, 43);
    EXPECT_EQ(padrao.nSeqEvento, 1);

    // The section is read as `[CCE]` here and as `[cce]` above, so the section name matches
    // regardless of case. cceAmb=1 selects production.
    const CorrectionLetterRequest r = readCorrectionLetterRequest(
        ProfileFile::FromBytes("[CCE]\ncceNumNF=12\ncceAmb=1\ncceChave=" + kChave +
                               "\ncceUF=35\ncceCNPJ=11222333000181\ncceSeqEvento=3\n"
                               "cceCorrecao=Onde se lê rua A, leia-se rua B\n"));
    EXPECT_EQ(r.numero, "12");
    EXPECT_EQ(r.ambiente, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(r.chave, kChave);
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.cnpj, "11222333000181");
    EXPECT_EQ(r.nSeqEvento, 3);
    EXPECT_EQ(r.correcao, "Onde se lê rua A, leia-se rua B");

    // A state or a sequence that is no integer is refused, not replaced by
    // its default.
    const struct {
        const char *pedido;
        const char *mensagem;
    } recusas[] = {
        {"[cce]\ncceUF=xx\n", "[cce] cceUF: 'xx' não é um número válido"},
        {"[cce]\ncceSeqEvento=2a\n", "[cce] cceSeqEvento: '2a' não é um número válido"},
    };
    // Each refusal must throw EConvertError naming the section as `[cce]` together with the key
    // and the value as written.
    for (const auto &c : recusas) {
        try {
            readCorrectionLetterRequest(ProfileFile::FromBytes(c.pedido));
            ADD_FAILURE() << c.pedido << ": lido sem erro";
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
}

} // namespace
} // namespace orvo
