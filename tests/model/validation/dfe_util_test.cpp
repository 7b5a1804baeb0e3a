/*
 * Checks the document utility helpers against fixed inputs: the Base64 SHA-1 digest of a CSRT and
 * an access key, cutting one XML group out with a namespace, finding a signature element,
 * formatting a note number into dotted groups, the current time in the configured time zone, and
 * municipality lookups from a semicolon-separated cache file. The time tests run under a fixture
 * that saves and restores the process-wide time zone configuration, because AgoraNoFusoConfigurado
 * can replace it. The lookup tests write their cache file into a temporary folder for each test,
 * and the folder is removed when the test ends.
 */
#include "model/validation/dfe_util.h"

#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/util/encoding.h"
#include "platform/util/timezone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Other functions

TEST(HashCSRTEmBase64, Sha1OfCsrtAndKeyInBase64) {
    // Known inputs pin the exact digest, so any change in how the two strings are combined or
    // encoded changes this value.
    const std::string hash = HashCSRTEmBase64("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO",
                                              "41180678393592000146558900000006041028190697");
    EXPECT_EQ(hash, "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    // The text goes in as Windows-1252 bytes.
    EXPECT_EQ(HashCSRTEmBase64("ç123", "3524"), "mNxv0ilYZpB24x54/2E4V6b+xHA=");
    // Empty inputs must still give a full digest. A 20-byte SHA-1 in Base64 is 7 groups of 4,
    // which is 28 characters, and the 20 mod 3 = 2 leftover bytes end it with one '='. For that
    // reason only the length and the padding are checked.
    for (const auto &[csrt, chave] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"x", ""}, {"", "35240511222333000181550010000012341123456703"}}) {
        const std::string h = HashCSRTEmBase64(csrt, chave);
        EXPECT_EQ(h.size(), 28u);
        EXPECT_EQ(h.back(), '=');
    }
}

TEST(IsolarGrupoComNamespace, CopiesAnElementThatCarriesItsNamespace) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<nfeProc versao=\"4.00\" xmlns=\"http://ns\">"
                            "<NFe xmlns=\"http://ns\"><infNFe Id=\"NFe1\"/></NFe>"
                            "<protNFe/></nfeProc>";
    // The NFe element already carries a namespace, so it is copied as it is and the third argument
    // is not used. The XML declaration is kept in front, and the parent nfeProc and the sibling
    // protNFe are dropped.
    EXPECT_EQ(IsolarGrupoComNamespace(xml, "NFe", "http://outro"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<NFe xmlns=\"http://ns\"><infNFe Id=\"NFe1\"/></NFe>");
}

TEST(IsolarGrupoComNamespace, AddsTheNamespaceWhenMissing) {
    const std::string xml = "<?xml version=\"1.0\"?><nfeProc><NFe><infNFe Id=\"NFe1\">"
                            "<ide/></infNFe></NFe></nfeProc>";
    // The namespace is added as an xmlns attribute on the copied element, and the parent wrapper
    // is dropped.
    EXPECT_EQ(IsolarGrupoComNamespace(xml, "NFe", "http://www.portalfiscal.inf.br/nfe"),
              "<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
              "<infNFe Id=\"NFe1\"><ide/></infNFe></NFe>");
    // Without a declaration nothing is put in front; the name matches in any case.
    EXPECT_EQ(IsolarGrupoComNamespace("<a><nfe versao=\"4\"><b/></nfe></a>", "NFe", "urn:x"),
              "<NFe xmlns=\"urn:x\"><b/></NFe>");
    // A prefixed element serves when there is no plain one.
    EXPECT_EQ(IsolarGrupoComNamespace("<a><p:NFe><b/></p:NFe></a>", "NFe", "urn:x"),
              "<NFe xmlns=\"urn:x\"><b/></NFe>");
    // "NFeX" is another element.
    EXPECT_EQ(IsolarGrupoComNamespace("<?xml version=\"1.0\"?><NFeX><b/></NFeX>", "NFe", "urn:x"),
              "");
    // No matching element, or an empty input, gives an empty string rather than an exception.
    EXPECT_EQ(IsolarGrupoComNamespace("<a/>", "NFe", "urn:x"), "");
    EXPECT_EQ(IsolarGrupoComNamespace("", "NFe", "urn:x"), "");
}

TEST(XmlContemAssinatura, LooksForTheSignatureElement) {
    EXPECT_TRUE(XmlContemAssinatura("<NFe><Signature xmlns=\"x\"/></NFe>"));
    // The element name matches in any case.
    EXPECT_TRUE(XmlContemAssinatura("<NFe><signature/></NFe>"));
    EXPECT_FALSE(XmlContemAssinatura("<NFe><infNFe/></NFe>"));
    // A bare word that is not inside a tag does not count as a signature.
    EXPECT_FALSE(XmlContemAssinatura("Signature"));
}

TEST(NumeroNFComPontos, ThreeGroupsOfThree) {
    // The number is padded on the left with zeros to nine digits, so "1234" gives 000001234, which
    // is split 3-3-3.
    EXPECT_EQ(NumeroNFComPontos("1234"), "000.001.234");
    EXPECT_EQ(NumeroNFComPontos(" 123456789 "), "123.456.789");
    // Only the first nine digits are kept: "1234567890" gives "123.456.789", and the trailing 0 is
    // lost.
    EXPECT_EQ(NumeroNFComPontos("1234567890"), "123.456.789");
    EXPECT_EQ(NumeroNFComPontos(""), "000.000.000");
}

// A test double whose time zone settings and state are public fields, so one test can change them
// between calls.
class ConfFuso final : public WebServicesConfFuso {
public:
    TTimeZoneConf fuso;
    std::string uf = "SP";
    const TTimeZoneConf &TimeZoneConf() const override { return fuso; }
    std::string UF() const override { return uf; }
};

// A fixture that restores the process-wide time zone configuration after each test, so a test that
// changes it cannot affect later tests.
class AgoraNoFuso : public testing::Test {
protected:
    void SetUp() override { anterior_ = processTimeZoneConf(); }
    void TearDown() override { setProcessTimeZoneConf(anterior_); }

private:
    TTimeZoneConf anterior_;
};

TEST_F(AgoraNoFuso, SystemModeReturnsTheLocalClock) {
    const FixedClock relogio(EncodeDateTime(2024, 5, 10, 12, 0, 0), -180);
    ConfFuso conf;
    // A manual -02:00 process setting is installed so the test can show that system mode neither
    // uses nor replaces it.
    TTimeZoneConf antes;
    antes.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    antes.SetTimeZoneStr("-02:00");
    setProcessTimeZoneConf(antes);
    // The clock's own local time, 12:00, comes back unchanged, even though both the process
    // setting and the clock's -180 minute offset differ from it.
    EXPECT_DOUBLE_EQ(AgoraNoFusoConfigurado(conf, relogio), EncodeDateTime(2024, 5, 10, 12, 0, 0));
    EXPECT_EQ(processTimeZoneConf(), antes); // untouched
}

TEST_F(AgoraNoFuso, ManualAndStateModesShiftFromUtc) {
    const FixedClock relogio(EncodeDateTime(2024, 5, 10, 12, 0, 0), -180); // 15:00 UTC
    ConfFuso conf;
    conf.fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    conf.fuso.SetTimeZoneStr("-05:00");
    // Manual mode at -05:00: 15:00 UTC minus 5 hours gives 10:00.
    EXPECT_TRUE(
        SameDateTime(AgoraNoFusoConfigurado(conf, relogio), EncodeDateTime(2024, 5, 10, 10, 0, 0)));
    // The configuration that was used becomes the process-wide one.
    EXPECT_EQ(processTimeZoneConf(), conf.fuso);

    conf.fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    conf.fuso.SetTimeZoneStr("");
    conf.uf = "AM"; // -04:00
    // State mode takes the state's offset: AM at -04:00 turns 15:00 UTC into 11:00.
    EXPECT_TRUE(
        SameDateTime(AgoraNoFusoConfigurado(conf, relogio), EncodeDateTime(2024, 5, 10, 11, 0, 0)));
    EXPECT_EQ(processTimeZoneConf(), conf.fuso);

    // A computer two hours ahead of UTC.
    const FixedClock adiantado(EncodeDateTime(2024, 5, 10, 17, 0, 0), 120);
    conf.uf = "SP"; // -03:00
    // UTC comes from the clock's own offset: 17:00 at +120 minutes is 15:00 UTC, and SP at -03:00
    // gives 12:00.
    EXPECT_TRUE(SameDateTime(AgoraNoFusoConfigurado(conf, adiantado),
                             EncodeDateTime(2024, 5, 10, 12, 0, 0)));
}

// ---------------------------------------------------------------------------
// Municipality lookup

class PastaTemporaria {
public:
    PastaTemporaria() {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id go into the folder name, so parallel tests and
        // processes do not share a folder. Anything left over from an earlier run is removed
        // first.
        caminho_ = fs::temp_directory_path() /
                   ("orvo-ibge-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(caminho_);
        fs::create_directories(caminho_);
    }
    ~PastaTemporaria() {
        std::error_code erro;
        // The error_code overload keeps the destructor from throwing if the removal fails.
        fs::remove_all(caminho_, erro);
    }
    std::string str() const { return caminho_.string(); }
    void gravar(const std::string &nome, const std::string &conteudo) const {
        // Binary mode writes the bytes exactly, so "\r\n" line ends and Windows-1252 text reach
        // the reader unchanged.
        std::ofstream(caminho_ / nome, std::ios::binary) << conteudo;
    }

private:
    fs::path caminho_;
};

// Holds a comment line, a CRLF line end and a blank line between the records, so the parser must
// skip or cope with all three. The names are UTF-8 with accents.
const std::string kMunicipios = "# codigo;uf;nome\n"
                                "3550308;SP;São Paulo\n"
                                "3304557;RJ;Rio de Janeiro\r\n"
                                "\n"
                                "5300108;DF;Brasília\n"
                                "3509502;SP;Campinas\n";

TEST(ConsultaMunicipios, ByCodeAndByName) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", kMunicipios);

    std::string uf, municipio;
    // The third argument only decides whether a failed lookup raises; it does not change a
    // successful result.
    NomeMunicipioPorCodigo(3550308, pasta.str(), false, uf, municipio);
    EXPECT_EQ(uf, "SP");
    EXPECT_EQ(municipio, "São Paulo");
    NomeMunicipioPorCodigo(3304557, pasta.str(), true, uf, municipio);
    EXPECT_EQ(uf, "RJ");
    // The name comes back without the CR from the "\r\n" line end.
    EXPECT_EQ(municipio, "Rio de Janeiro");
    // An unknown code clears both outputs instead of leaving the last result in them.
    NomeMunicipioPorCodigo(4314902, pasta.str(), true, uf, municipio); // not in the file
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");

    EXPECT_EQ(CodigoMunicipioPorNome("São Paulo", "SP", pasta.str()), 3550308);
    // Case, accents and repeated spaces are ignored when names are compared.
    EXPECT_EQ(CodigoMunicipioPorNome("sao  paulo", "SP", pasta.str()), 3550308);
    EXPECT_EQ(CodigoMunicipioPorNome("BRASILIA", "DF", pasta.str()), 5300108);
    // An empty state searches every state.
    EXPECT_EQ(CodigoMunicipioPorNome("Campinas", "", pasta.str()), 3509502);
    EXPECT_EQ(CodigoMunicipioPorNome("Campinas", "RJ", pasta.str()), 0);
    // Only whole names match; a name that merely starts with a listed one gives 0.
    EXPECT_EQ(CodigoMunicipioPorNome("Campinas do Sul", "SP", pasta.str()), 0);

    // Returns a reference whose CacheArquivo is the folder joined with the fixed file name
    // OrvoIBGE.txt.
    TOrvoIBGE &consulta = PrepararConsultaMunicipios(pasta.str());
    EXPECT_EQ(consulta.CacheArquivo, (fs::path(pasta.str()) / "OrvoIBGE.txt").string());
}

TEST(ConsultaMunicipios, StateCodeIsCheckedBeforeTheLookup) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", "1000000;XX;Nenhum\n");
    std::string uf = "x", municipio = "y";
    // The file does hold this code, yet nothing is found, and the outputs preset to "x" and "y"
    // are cleared.
    NomeMunicipioPorCodigo(1000000, pasta.str(), true, uf, municipio);
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");
}

TEST(ConsultaMunicipios, WithoutTheCacheFileNothingIsFound) {
    PastaTemporaria pasta;
    std::string uf, municipio;
    // A missing cache file is not an error: both lookups come back empty or 0, even with raising
    // asked for.
    NomeMunicipioPorCodigo(3550308, pasta.str(), true, uf, municipio);
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");
    EXPECT_EQ(CodigoMunicipioPorNome("São Paulo", "SP", pasta.str()), 0);
}

TEST(ConsultaMunicipios, RefusesEmptyNameAndUnknownState) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", kMunicipios);
    try {
        // A name made only of spaces counts as empty and raises, even though the file itself is
        // fine.
        CodigoMunicipioPorNome("  ", "SP", pasta.str());
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Nome do município não informado.");
    }
    try {
        // An unknown state raises, and its message names the state.
        CodigoMunicipioPorNome("Campinas", "XX", pasta.str());
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "UF inválida para a busca de municípios: XX");
    }
}

TEST(ConsultaMunicipios, AFailedLookupRaisesOnlyWhenAsked) {
    PastaTemporaria pasta;
    // The code asked for is on the valid first line, but the broken second line still makes the
    // lookup fail, so a bad line anywhere rejects the whole file.
    pasta.gravar("OrvoIBGE.txt", "3550308;SP;São Paulo\nlinha estragada\n");
    const std::string mensagem =
        "Arquivo de municípios inválido: " + (fs::path(pasta.str()) / "OrvoIBGE.txt").string() +
        " (linha 2)";

    std::string uf = "x", municipio = "y";
    // With raising off, the failure only clears the outputs.
    NomeMunicipioPorCodigo(3550308, pasta.str(), false, uf, municipio);
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");
    try {
        NomeMunicipioPorCodigo(3550308, pasta.str(), true, uf, municipio);
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        // The message gives the full file path and the 1-based number of the bad line.
        EXPECT_EQ(e.what(), mensagem);
    }
    // The name lookup has no flag for this and raises on the broken file.
    EXPECT_THROW(CodigoMunicipioPorNome("São Paulo", "SP", pasta.str()), EOrvoDFeException);
}

TEST(ConsultaMunicipios, ReadsAWindows1252File) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", utf8ToWin1252("5300108;DF;Brasília\n"));
    std::string uf, municipio;
    NomeMunicipioPorCodigo(5300108, pasta.str(), true, uf, municipio);
    // A file saved in Windows-1252 is converted, so the result is the same UTF-8 text as the
    // source literal.
    EXPECT_EQ(municipio, "Brasília");
}

} // namespace
} // namespace orvo
