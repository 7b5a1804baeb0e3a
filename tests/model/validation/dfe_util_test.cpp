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

// Hands out the queued values as the draws of Uniform(0, n) (each value below
// n comes back as it is).
class SorteioRoteirizado final : public RandomSource {
public:
    explicit SorteioRoteirizado(std::vector<std::uint64_t> valores)
        : valores_(valores.begin(), valores.end()) {}
    void Fill(std::uint8_t *data, std::size_t size) override {
        ASSERT_EQ(size, sizeof(std::uint64_t));
        ASSERT_FALSE(valores_.empty()) << "more draws than scripted";
        const std::uint64_t valor = valores_.front();
        valores_.pop_front();
        std::memcpy(data, &valor, size);
    }
    std::size_t restantes() const { return valores_.size(); }

private:
    std::deque<std::uint64_t> valores_;
};

const TDateTime kMaio2024 = EncodeDateTime(2024, 5, 10, 12, 0, 0);

// ---------------------------------------------------------------------------
// Building the key

TEST(MontarChaveAcesso, LaysTheFieldsOutInOrder) {
    const std::string chave =
        MontarChaveAcesso(35, kMaio2024, "11.222.333/0001-81", 1, 1234, 1, 12345670, 55);
    EXPECT_EQ(chave, "35240511222333000181550010000012341123456703");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(chave.substr(0, 2), "35");
    EXPECT_EQ(chave.substr(2, 2), "24");
    EXPECT_EQ(chave.substr(4, 2), "05");
    EXPECT_EQ(chave.substr(6, 14), "11222333000181");
    EXPECT_EQ(chave.substr(20, 2), "55");
    EXPECT_EQ(chave.substr(22, 3), "001");
    EXPECT_EQ(chave.substr(25, 9), "000001234");
    EXPECT_EQ(chave.substr(34, 1), "1");
    EXPECT_EQ(chave.substr(35, 8), "12345670");
}

TEST(MontarChaveAcesso, KnownKeys) {
    // A CPF issuer stands behind "000".
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "111.444.777-35", 920, 1234, 1, 12345670, 55),
              "35240500011144477735559200000012341123456704");
    EXPECT_EQ(
        MontarChaveAcesso(43, EncodeDate(2023, 12, 1), "11222333000181", 2, 99, 9, 87654321, 65),
        "43231211222333000181650020000000999876543218");
    // Remainders 0 and 1 give the check digit 0.
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 10000001, 55),
              "35240511222333000181550010000012341100000010");
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 10000007, 55),
              "35240511222333000181550010000012341100000070");
}

TEST(MontarChaveAcesso, ExtraDigitTakesPosition36AndASevenDigitCode) {
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 1234567, 55, 5),
              "35240511222333000181550010000012341512345678");
}

TEST(MontarChaveAcesso, CodeBelowMinusOneIsWrittenAsZeros) {
    SorteioRoteirizado nenhum({});
    const std::string chave =
        MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, -5, 55, -1, nenhum);
    EXPECT_EQ(chave, "35240511222333000181550010000012341000000000");
    EXPECT_EQ(chave.substr(35, 8), "00000000");
}

TEST(MontarChaveAcesso, CodeZeroOrMinusOneIsDrawnAndSkipsForbiddenValues) {
    for (int codigo : {0, -1}) {
        // The document number and two forbidden values come first.
        SorteioRoteirizado sorteio({1234, 11111111, 12345678, 24681357});
        const std::string chave =
            MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, codigo, 55, -1, sorteio);
        EXPECT_EQ(chave.substr(35, 8), "24681357") << codigo;
        EXPECT_EQ(CodigoNumericoDaChave(chave), 24681357);
        EXPECT_TRUE(ChaveAcessoValida(chave));
        EXPECT_EQ(sorteio.restantes(), 0u);
    }
    // With the extra digit the draw has seven digits.
    SorteioRoteirizado sorteio({1234567, 7654321});
    const std::string chave =
        MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 0, 55, 5, sorteio);
    EXPECT_EQ(chave.substr(35, 8), "57654321");
}

// ---------------------------------------------------------------------------
// Numeric code

TEST(CodigoNumerico, ForbiddenValuesPerLength) {
    for (int proibido : {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                         77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                         56789012, 67890123, 78901234, 89012345, 90123456, 1234567})
        EXPECT_FALSE(CodigoNumericoPermitido(proibido, 1, 8)) << proibido;
    for (int proibido :
         {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666, 7777777, 8888888, 9999999,
          1234567, 2345678, 3456789, 4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456})
        EXPECT_FALSE(CodigoNumericoPermitido(proibido, 1, 7)) << proibido;

    EXPECT_FALSE(CodigoNumericoPermitido(4321, 4321, 8)); // the document number
    EXPECT_TRUE(CodigoNumericoPermitido(4321, 1234, 8));
    EXPECT_TRUE(CodigoNumericoPermitido(123456, 1, 8)); // forbidden only for 7 digits
    EXPECT_TRUE(CodigoNumericoPermitido(12345678, 1, 7));
    EXPECT_FALSE(CodigoNumericoPermitido(4321, 1234, 6));
}

TEST(CodigoNumerico, DrawsWithinTheLengthFromTheSecureSource) {
    for (int i = 0; i < 2000; ++i) {
        const int oito = SortearCodigoNumerico(55555555, 8);
        ASSERT_GE(oito, 0);
        ASSERT_LE(oito, 99999998);
        ASSERT_TRUE(CodigoNumericoPermitido(oito, 55555555, 8));
        const int sete = SortearCodigoNumerico(42, 7);
        ASSERT_GE(sete, 0);
        ASSERT_LE(sete, 9999998);
        ASSERT_TRUE(CodigoNumericoPermitido(sete, 42, 7));
    }
}

TEST(CodigoNumerico, OtherLengthsAreRefused) {
    SorteioRoteirizado nenhum({});
    EXPECT_THROW(SortearCodigoNumerico(1, 6, nenhum), EArgumentOutOfRange);
    EXPECT_THROW(SortearCodigoNumerico(1, 9, nenhum), EArgumentOutOfRange);
}

// ---------------------------------------------------------------------------
// Check digit and validity

TEST(DigitoChaveAcesso, NeedsExactly43Digits) {
    int digito = -1;
    EXPECT_TRUE(DigitoChaveAcesso("3524051122233300018155001000001234112345670", digito));
    EXPECT_EQ(digito, 3);
    EXPECT_TRUE(DigitoChaveAcesso("3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 670", digito));
    EXPECT_EQ(digito, 3);
    // More than 43: the digit of the first 43, but no success.
    EXPECT_FALSE(DigitoChaveAcesso("35240511222333000181550010000012341123456703", digito));
    EXPECT_EQ(digito, 3);
    EXPECT_FALSE(DigitoChaveAcesso("352405112223330001815500100000123411234567", digito));
    EXPECT_EQ(digito, 0);
}

TEST(ChaveAcessoValida, AcceptsAndRefuses) {
    struct Caso {
        std::string chave;
        bool valida;
    };
    const std::vector<Caso> casos = {
        {"35240511222333000181550010000012341123456703", true},
        {"3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 6703", true},
        {"35.2405.11222333000181.55.001.000001234.1.12345670.3", true},
        {"35240500011144477735559200000012341123456704", true}, // CPF issuer
        {"43231211222333000181650020000000999876543218", true},
        {"3524051122233300018155001000001234112345670", false},   // 43 digits
        {"352405112223330001815500100000123411234567030", false}, // 45 digits
        {"35240511222333000181550010000012341123456704", false},  // wrong check digit
        {"10240511222333000181550010000012341123456704", false},  // state code 10
        {"35241311222333000181550010000012341123456709", false},  // month 13
        {"35240511222333000182550010000012341123456705", false},  // issuer CNPJ wrong
        {"", false},
        {"abc", false},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(ChaveAcessoValida(caso.chave), caso.valida) << caso.chave;
}

TEST(ChaveAcessoEmBlocos, GroupsOfFour) {
    EXPECT_EQ(ChaveAcessoEmBlocos("35240511222333000181550010000012341123456703"),
              "3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 6703");
    EXPECT_EQ(ChaveAcessoEmBlocos("352405112223330001815500100000123411234567031"),
              "3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 6703 1");
    EXPECT_EQ(ChaveAcessoEmBlocos("NFe3524-0511"), "3524 0511");
    EXPECT_EQ(ChaveAcessoEmBlocos(""), "");
}

// ---------------------------------------------------------------------------
// Extractors

struct CasoExtracao {
    std::string nome;
    std::string chave;
    std::string modelo;
    int uf;
    std::string emitente;
    int serie;
    int codigoNumerico;
    int tipoEmissao;
    int digito;
};

TEST(ExtratoresDaChave, FieldsByModel) {
    const std::vector<CasoExtracao> casos = {
        {"55", "35240511222333000181550010000012341123456703", "55", 35, "11222333000181", 1,
         12345670, 1, 3},
        {"65", "43231211222333000181650020000000999876543218", "65", 43, "11222333000181", 2,
         87654321, 9, 8},
        {"55 series 920: CPF", "35240500011144477735559200000012341123456704", "55", 35,
         "11144477735", 920, 12345670, 1, 4},
        {"55 series 900: CNPJ", "35240511222333000181559000000012341123456708", "55", 35,
         "11222333000181", 900, 12345670, 1, 8},
        {"55 form 3, position 30 is 2: CPF", "35240500011144477735550010000212343123456702", "55",
         35, "11144477735", 1, 12345670, 3, 2},
        {"55 form 3, position 30 not 2: CNPJ even with series 920",
         "35240511222333000181559200000012343123456705", "55", 35, "11222333000181", 920, 12345670,
         3, 5},
        {"57 form 3: CPF", "35240500011144477735570010000012343123456702", "57", 35, "11144477735",
         1, 12345670, 3, 2},
        {"58 series 920: CPF", "35240500011144477735589200000012341123456705", "58", 35,
         "11144477735", 920, 12345670, 1, 5},
        {"59: nine-digit series, six-digit code, form 0",
         "35240511222333000181590001234561234566543219", "59", 35, "11222333000181", 123456, 654321,
         0, 9},
        {"62: seven-digit code", "35240511222333000181620010000012341776543212", "62", 35,
         "11222333000181", 1, 7654321, 1, 2},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(ModeloDaChave(caso.chave), caso.modelo);
        EXPECT_EQ(UFDaChave(caso.chave), caso.uf);
        EXPECT_EQ(CNPJCPFDaChave(caso.chave), caso.emitente);
        EXPECT_EQ(SerieDaChave(caso.chave), caso.serie);
        EXPECT_EQ(CodigoNumericoDaChave(caso.chave), caso.codigoNumerico);
        EXPECT_EQ(TipoEmissaoDaChave(caso.chave), caso.tipoEmissao);
        EXPECT_EQ(DigitoDaChave(caso.chave), caso.digito);
    }
}

// Every field used to be read partly from the raw text and partly from its
// digits, so a punctuated key gave wrong fields.
TEST(ExtratoresDaChave, PunctuatedKeyGivesTheSameFields) {
    const std::vector<std::string> chaves = {
        "35240500011144477735559200000012341123456704",
        "35240511222333000181590001234561234566543219",
        "35240511222333000181620010000012341776543212",
    };
    for (const auto &nua : chaves) {
        std::string pontuada = "NFe ";
        for (std::size_t i = 0; i < nua.size(); ++i) {
            pontuada += nua[i];
            if (i % 4 == 3)
                pontuada += i % 8 == 7 ? "." : " ";
        }
        SCOPED_TRACE(pontuada);
        EXPECT_EQ(ModeloDaChave(pontuada), ModeloDaChave(nua));
        EXPECT_EQ(UFDaChave(pontuada), UFDaChave(nua));
        EXPECT_EQ(CNPJCPFDaChave(pontuada), CNPJCPFDaChave(nua));
        EXPECT_EQ(SerieDaChave(pontuada), SerieDaChave(nua));
        EXPECT_EQ(CodigoNumericoDaChave(pontuada), CodigoNumericoDaChave(nua));
        EXPECT_EQ(TipoEmissaoDaChave(pontuada), TipoEmissaoDaChave(nua));
        EXPECT_EQ(DigitoDaChave(pontuada), DigitoDaChave(nua));
    }
    EXPECT_EQ(CNPJCPFDaChave("3524 0500 0111 4447 7735 5592 0000 0012 3411 2345 6704"),
              "11144477735");
}

TEST(ExtratoresDaChave, ShortOrEmptyTexts) {
    EXPECT_EQ(UFDaChave(""), 0);
    EXPECT_EQ(SerieDaChave("3524"), 0);
    EXPECT_EQ(TipoEmissaoDaChave("3524"), 0);
    EXPECT_EQ(DigitoDaChave("sem digitos"), 0);
    EXPECT_EQ(ModeloDaChave("3524"), "");
    EXPECT_EQ(CNPJCPFDaChave("3524"), "");
    // The model is read strictly for the numeric code.
    EXPECT_THROW(CodigoNumericoDaChave("35240511222333000181"), EConvertError);
}

// ---------------------------------------------------------------------------
// Format checks

TEST(FormatChecks, ExportRegistration) {
    const FixedClock relogio(EncodeDate(2025, 3, 1));
    EXPECT_TRUE(NumeroREValido("", relogio));
    EXPECT_TRUE(NumeroREValido("000000000000", relogio));
    EXPECT_TRUE(NumeroREValido("250000000001", relogio));
    EXPECT_TRUE(NumeroREValido("240000000999", relogio));
    EXPECT_TRUE(NumeroREValido("260000000010", relogio));
    EXPECT_FALSE(NumeroREValido("250000000000", relogio)); // sequence 000
    EXPECT_FALSE(NumeroREValido("230000000001", relogio)); // two years back
    EXPECT_FALSE(NumeroREValido("270000000001", relogio));
    EXPECT_FALSE(NumeroREValido("25000000001", relogio));
    EXPECT_FALSE(NumeroREValido("25000000000A", relogio));
}

TEST(FormatChecks, DrawbackAct) {
    const FixedClock relogio(EncodeDate(2025, 3, 1));
    EXPECT_TRUE(AtoDrawbackValido("251234568", relogio));
    EXPECT_TRUE(AtoDrawbackValido("2512345-68", relogio));
    EXPECT_TRUE(AtoDrawbackValido("20251234568", relogio)); // 11 digits: positions 3-11
    EXPECT_TRUE(AtoDrawbackValido("230000010", relogio));
    EXPECT_FALSE(AtoDrawbackValido("251234567", relogio));  // check digit
    EXPECT_FALSE(AtoDrawbackValido("220000018", relogio));  // three years back
    EXPECT_FALSE(AtoDrawbackValido("280000014", relogio));  // three years ahead
    EXPECT_FALSE(AtoDrawbackValido("2512345680", relogio)); // 10 digits
    EXPECT_FALSE(AtoDrawbackValido("", relogio));
}

TEST(FormatChecks, RecopiAndNve) {
    EXPECT_TRUE(NumeroRECOPIValido("12345678901234567837"));
    EXPECT_TRUE(NumeroRECOPIValido("1234.5678.9012.3456.7837"));
    EXPECT_FALSE(NumeroRECOPIValido("12345678901234567847"));
    EXPECT_FALSE(NumeroRECOPIValido("12345678901234567838"));
    EXPECT_FALSE(NumeroRECOPIValido("1234567890123456783"));

    EXPECT_TRUE(CodigoNVEValido("AA0001"));
    EXPECT_TRUE(CodigoNVEValido("zb1234"));
    EXPECT_FALSE(CodigoNVEValido("A10001"));
    EXPECT_FALSE(CodigoNVEValido("AA001"));
    EXPECT_FALSE(CodigoNVEValido("AA00012"));
    EXPECT_FALSE(CodigoNVEValido("AA000A"));
}

TEST(FormatChecks, ServiceListItem) {
    for (int item : {101, 713, 1401, 1706, 1708, 4001})
        EXPECT_TRUE(ItemListaServicoValido(item)) << item;
    for (int item : {714, 715, 1301, 1707, 100, 0, 4002})
        EXPECT_FALSE(ItemListaServicoValido(item)) << item;
}

TEST(FormatChecks, CountryCode) {
    EXPECT_EQ(SituacaoCodigoPais(1058), 1);
    EXPECT_EQ(SituacaoCodigoPais(132), 1); // zero-padded to 0132
    EXPECT_EQ(SituacaoCodigoPais(8958), 1);
    EXPECT_EQ(SituacaoCodigoPais(1236), 0);  // not listed, digit right
    EXPECT_EQ(SituacaoCodigoPais(1120), 0);  // remainder 0, digit 0
    EXPECT_EQ(SituacaoCodigoPais(1235), -1); // digit wrong
}

TEST(FormatChecks, StateCodesAndAbbreviations) {
    for (int uf : {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28,
                   29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53, 90, 91})
        EXPECT_TRUE(CodigoUFValido(uf)) << uf;
    for (int uf : {0, 10, 18, 34, 99})
        EXPECT_FALSE(CodigoUFValido(uf)) << uf;

    EXPECT_TRUE(SiglaUFValida("SP"));
    EXPECT_TRUE(SiglaUFValida("EX"));
    EXPECT_FALSE(SiglaUFValida("sp"));
    EXPECT_FALSE(SiglaUFValida(""));
    EXPECT_FALSE(SiglaUFValida("XX"));
    EXPECT_FALSE(SiglaUFValida("AC.AL"));
}

TEST(FormatChecks, MunicipalityCode) {
    for (int codigo : {9999999, 3550308, 3304557, 5300108, 4314902, 2201919, 2202251, 2201988,
                       2611533, 3117836, 3152131, 4305871, 5203939, 5203962})
        EXPECT_TRUE(CodigoMunicipioValido(codigo)) << codigo;
    for (int codigo : {3550307, 4305872, 2201910, 3500000, 355030, 35503080, 1000000, 0})
        EXPECT_FALSE(CodigoMunicipioValido(codigo)) << codigo;
}

TEST(FormatChecks, YearMonthModelAndSuframa) {
    EXPECT_TRUE(AnoMesValido("2412"));
    EXPECT_TRUE(AnoMesValido("2401"));
    EXPECT_FALSE(AnoMesValido("2413"));
    EXPECT_FALSE(AnoMesValido("2400"));
    EXPECT_FALSE(AnoMesValido("241"));
    EXPECT_FALSE(AnoMesValido("24a1"));

    EXPECT_TRUE(ModeloNFReferenciadaPermitido(1, 3.10));
    EXPECT_FALSE(ModeloNFReferenciadaPermitido(2, 3.10));
    EXPECT_TRUE(ModeloNFReferenciadaPermitido(2, 4.00));
    EXPECT_FALSE(ModeloNFReferenciadaPermitido(3, 4.00));

    EXPECT_TRUE(InscricaoSUFRAMAValida("100040101"));
    EXPECT_TRUE(InscricaoSUFRAMAValida("10.0040.101"));
    EXPECT_TRUE(InscricaoSUFRAMAValida("2000000049")); // digits after the ninth not looked at
    EXPECT_FALSE(InscricaoSUFRAMAValida("100040102"));
    EXPECT_FALSE(InscricaoSUFRAMAValida("10004010"));

    EXPECT_TRUE(TextoSoDeDigitos("0123"));
    EXPECT_FALSE(TextoSoDeDigitos(""));
    EXPECT_FALSE(TextoSoDeDigitos("12 3"));
}

TEST(FormatChecks, DocumentWrappers) {
    EXPECT_TRUE(CNPJCorreto("11.222.333/0001-81"));
    EXPECT_FALSE(CNPJCorreto("11.222.333/0001-82"));
    EXPECT_TRUE(CPFCorreto("111.444.777-35"));
    EXPECT_FALSE(CPFCorreto("111.444.777-36"));
    EXPECT_TRUE(CNPJouCPFCorreto("12.ABC.345/01DE-35"));
    EXPECT_TRUE(CNPJouCPFCorreto("111.444.777-35"));
    EXPECT_FALSE(CNPJouCPFCorreto("11144477736"));
    EXPECT_TRUE(GTINCorreto("7891000315507"));
    EXPECT_FALSE(GTINCorreto("7891000315508"));
    EXPECT_TRUE(PrefixoGTINCorreto("7891000315507"));
    EXPECT_FALSE(PrefixoGTINCorreto("14000003"));
    EXPECT_TRUE(IECorreta("110.042.490.114", "SP"));
    EXPECT_TRUE(IECorreta("ISENTO", "MG"));
    EXPECT_FALSE(IECorreta("110042490115", "SP"));
}

// ---------------------------------------------------------------------------
// Other functions

TEST(HashCSRTEmBase64, Sha1OfCsrtAndKeyInBase64) {
    const std::string hash = HashCSRTEmBase64("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO",
                                              "41180678393592000146558900000006041028190697");
    EXPECT_EQ(hash, "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    // The text goes in as Windows-1252 bytes.
    EXPECT_EQ(HashCSRTEmBase64("ç123", "3524"), "mNxv0ilYZpB24x54/2E4V6b+xHA=");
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
    EXPECT_EQ(IsolarGrupoComNamespace(xml, "NFe", "http://outro"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<NFe xmlns=\"http://ns\"><infNFe Id=\"NFe1\"/></NFe>");
}

TEST(IsolarGrupoComNamespace, AddsTheNamespaceWhenMissing) {
    const std::string xml = "<?xml version=\"1.0\"?><nfeProc><NFe><infNFe Id=\"NFe1\">"
                            "<ide/></infNFe></NFe></nfeProc>";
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
    EXPECT_EQ(IsolarGrupoComNamespace("<a/>", "NFe", "urn:x"), "");
    EXPECT_EQ(IsolarGrupoComNamespace("", "NFe", "urn:x"), "");
}

TEST(XmlContemAssinatura, LooksForTheSignatureElement) {
    EXPECT_TRUE(XmlContemAssinatura("<NFe><Signature xmlns=\"x\"/></NFe>"));
    EXPECT_TRUE(XmlContemAssinatura("<NFe><signature/></NFe>"));
    EXPECT_FALSE(XmlContemAssinatura("<NFe><infNFe/></NFe>"));
    EXPECT_FALSE(XmlContemAssinatura("Signature"));
}

TEST(NumeroNFComPontos, ThreeGroupsOfThree) {
    EXPECT_EQ(NumeroNFComPontos("1234"), "000.001.234");
    EXPECT_EQ(NumeroNFComPontos(" 123456789 "), "123.456.789");
    EXPECT_EQ(NumeroNFComPontos("1234567890"), "123.456.789");
    EXPECT_EQ(NumeroNFComPontos(""), "000.000.000");
}

class ConfFuso final : public TWebServicesConfFuso {
public:
    TTimeZoneConf fuso;
    std::string uf = "SP";
    const TTimeZoneConf &TimeZoneConf() const override { return fuso; }
    std::string UF() const override { return uf; }
};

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
    TTimeZoneConf antes;
    antes.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    antes.SetTimeZoneStr("-02:00");
    setProcessTimeZoneConf(antes);
    EXPECT_DOUBLE_EQ(AgoraNoFusoConfigurado(conf, relogio), EncodeDateTime(2024, 5, 10, 12, 0, 0));
    EXPECT_EQ(processTimeZoneConf(), antes); // untouched
}

TEST_F(AgoraNoFuso, ManualAndStateModesShiftFromUtc) {
    const FixedClock relogio(EncodeDateTime(2024, 5, 10, 12, 0, 0), -180); // 15:00 UTC
    ConfFuso conf;
    conf.fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    conf.fuso.SetTimeZoneStr("-05:00");
    EXPECT_TRUE(
        SameDateTime(AgoraNoFusoConfigurado(conf, relogio), EncodeDateTime(2024, 5, 10, 10, 0, 0)));
    EXPECT_EQ(processTimeZoneConf(), conf.fuso);

    conf.fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    conf.fuso.SetTimeZoneStr("");
    conf.uf = "AM"; // -04:00
    EXPECT_TRUE(
        SameDateTime(AgoraNoFusoConfigurado(conf, relogio), EncodeDateTime(2024, 5, 10, 11, 0, 0)));
    EXPECT_EQ(processTimeZoneConf(), conf.fuso);

    // A computer two hours ahead of UTC.
    const FixedClock adiantado(EncodeDateTime(2024, 5, 10, 17, 0, 0), 120);
    conf.uf = "SP"; // -03:00
    EXPECT_TRUE(SameDateTime(AgoraNoFusoConfigurado(conf, adiantado),
                             EncodeDateTime(2024, 5, 10, 12, 0, 0)));
}

// ---------------------------------------------------------------------------
// Municipality lookup

class PastaTemporaria {
public:
    PastaTemporaria() {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        caminho_ = fs::temp_directory_path() /
                   ("orvo-ibge-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(caminho_);
        fs::create_directories(caminho_);
    }
    ~PastaTemporaria() {
        std::error_code erro;
        fs::remove_all(caminho_, erro);
    }
    std::string str() const { return caminho_.string(); }
    void gravar(const std::string &nome, const std::string &conteudo) const {
        std::ofstream(caminho_ / nome, std::ios::binary) << conteudo;
    }

private:
    fs::path caminho_;
};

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
    NomeMunicipioPorCodigo(3550308, pasta.str(), false, uf, municipio);
    EXPECT_EQ(uf, "SP");
    EXPECT_EQ(municipio, "São Paulo");
    NomeMunicipioPorCodigo(3304557, pasta.str(), true, uf, municipio);
    EXPECT_EQ(uf, "RJ");
    EXPECT_EQ(municipio, "Rio de Janeiro");
    NomeMunicipioPorCodigo(4314902, pasta.str(), true, uf, municipio); // not in the file
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");

    EXPECT_EQ(CodigoMunicipioPorNome("São Paulo", "SP", pasta.str()), 3550308);
    EXPECT_EQ(CodigoMunicipioPorNome("sao  paulo", "SP", pasta.str()), 3550308);
    EXPECT_EQ(CodigoMunicipioPorNome("BRASILIA", "DF", pasta.str()), 5300108);
    EXPECT_EQ(CodigoMunicipioPorNome("Campinas", "", pasta.str()), 3509502);
    EXPECT_EQ(CodigoMunicipioPorNome("Campinas", "RJ", pasta.str()), 0);
    EXPECT_EQ(CodigoMunicipioPorNome("Campinas do Sul", "SP", pasta.str()), 0);

    TOrvoIBGE &consulta = PrepararConsultaMunicipios(pasta.str());
    EXPECT_EQ(consulta.CacheArquivo, (fs::path(pasta.str()) / "OrvoIBGE.txt").string());
}

TEST(ConsultaMunicipios, StateCodeIsCheckedBeforeTheLookup) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", "1000000;XX;Nenhum\n");
    std::string uf = "x", municipio = "y";
    NomeMunicipioPorCodigo(1000000, pasta.str(), true, uf, municipio);
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");
}

TEST(ConsultaMunicipios, WithoutTheCacheFileNothingIsFound) {
    PastaTemporaria pasta;
    std::string uf, municipio;
    NomeMunicipioPorCodigo(3550308, pasta.str(), true, uf, municipio);
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");
    EXPECT_EQ(CodigoMunicipioPorNome("São Paulo", "SP", pasta.str()), 0);
}

TEST(ConsultaMunicipios, RefusesEmptyNameAndUnknownState) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", kMunicipios);
    try {
        CodigoMunicipioPorNome("  ", "SP", pasta.str());
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Nome do município não informado.");
    }
    try {
        CodigoMunicipioPorNome("Campinas", "XX", pasta.str());
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "UF inválida para a busca de municípios: XX");
    }
}

TEST(ConsultaMunicipios, AFailedLookupRaisesOnlyWhenAsked) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", "3550308;SP;São Paulo\nlinha estragada\n");
    const std::string mensagem =
        "Arquivo de municípios inválido: " + (fs::path(pasta.str()) / "OrvoIBGE.txt").string() +
        " (linha 2)";

    std::string uf = "x", municipio = "y";
    NomeMunicipioPorCodigo(3550308, pasta.str(), false, uf, municipio);
    EXPECT_EQ(uf, "");
    EXPECT_EQ(municipio, "");
    try {
        NomeMunicipioPorCodigo(3550308, pasta.str(), true, uf, municipio);
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_EQ(e.what(), mensagem);
    }
    EXPECT_THROW(CodigoMunicipioPorNome("São Paulo", "SP", pasta.str()), EOrvoDFeException);
}

TEST(ConsultaMunicipios, ReadsAWindows1252File) {
    PastaTemporaria pasta;
    pasta.gravar("OrvoIBGE.txt", utf8ToWin1252("5300108;DF;Brasília\n"));
    std::string uf, municipio;
    NomeMunicipioPorCodigo(5300108, pasta.str(), true, uf, municipio);
    EXPECT_EQ(municipio, "Brasília");
}

} // namespace
} // namespace orvo
