// A value a host wrote is read as the number or the code it means, or
// refused with its section and key: the one rule behind the request INI and
// the event INI.

#include "model/host_values/host_values.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace orvo {
namespace {

TEST(HostValueTexts, Integers) {
    const struct {
        const char *text;
        int bits;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"42", 32, 42},
        {"-7", 32, -7},
        {"+3", 32, 3},
        {" 5 ", 32, 5},
        {"0x1F", 32, 31},
        {"0X1f", 32, 31},
        {"2147483647", 32, 2147483647},
        {"2147483648", 32, {}},
        {"2147483648", 64, 2147483648},
        {"9223372036854775807", 64, std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", 64, {}},
        {"", 32, {}},
        {"12a", 32, {}},
        {"1.0", 32, {}},
        {"1,0", 32, {}},
        {"0x", 32, {}},
        {"ABC", 32, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hostInteger(c.text, c.bits), c.expected) << c.text << " em " << c.bits;
}

TEST(HostValueTexts, DecimalsTakeOnlyThePoint) {
    const struct {
        const char *text;
        std::optional<double> expected;
    } cases[] = {
        {"12.5", 12.5}, {"-0.25", -0.25}, {"3", 3.0},      {"1e3", 1000.0}, {".5", 0.5},
        {" 2.5 ", 2.5}, {"12,5", {}},     {"1,234.5", {}}, {"", {}},        {"abc", {}},
        {"1.2.3", {}},  {"1e", {}},       {"0x10", {}},    {"inf", {}},     {"nan", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hostDecimal(c.text), c.expected) << c.text;
}

TEST(HostValueTexts, MoneyRoundsHalvesToEvenFromTheDigits) {
    const struct {
        const char *text;
        std::optional<std::int64_t> raw;
    } cases[] = {
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.00025", 2},
        {"0.000251", 3},
        {"-0.00015", -2},
        {"1.23456", 12346},
        {"1234.5", 12345000},
        // 2.675 is 2.67499999... as a double; the text is what counts.
        {"2.67500", 26750},
        // 0.00005 as a double lies just above the half: still rounds down.
        {"5e-5", 0},
        {"0.0000499999", 0},
        {"1e-5", 0},
        {"1.5e2", 1500000},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"922337203685477.5808", {}},
        {"1e300", {}},
        {"12,50", {}},
        {"x", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        const auto money = hostMoney(c.text);
        ASSERT_EQ(money.has_value(), c.raw.has_value()) << c.text;
        if (money) {
            EXPECT_EQ(money->Raw(), *c.raw) << c.text;
        }
    }
}

// What a host writes for a code: the code itself (letter case ignored), or
// a run of digits of the same value. Anything else is no code: never the
// table's first member, never a code of another value.
TEST(HostCodes, ReadAsTheCodeMeantOrNothing) {
    using A = TpcnTipoAmbiente;
    using F = TpcnFormaPagamento;
    const auto ambiente = [](const char *t) { return hostCode<A>(t, readCodes(A{})); };
    const auto pagamento = [](const char *t) { return hostCode<F>(t, readCodes(F{})); };
    EXPECT_EQ(ambiente("2"), A::taHomologacao);
    EXPECT_EQ(ambiente("02"), A::taHomologacao);
    EXPECT_EQ(ambiente(" 2 "), A::taHomologacao);
    EXPECT_EQ(ambiente("1"), A::taProducao);
    for (const char *nada : {"3", "0", "2,0", "2.0", "+2", "-2", "x", "2x", "", " "})
        EXPECT_EQ(ambiente(nada), std::nullopt) << nada;

    EXPECT_EQ(pagamento("03"), F::fpCartaoCredito);
    EXPECT_EQ(pagamento("3"), F::fpCartaoCredito);
    EXPECT_EQ(pagamento("17"), F::fpPagamentoInstantaneo);
    EXPECT_EQ(pagamento("20"), F::fpPagamentoInstantaneoEstatico);
    EXPECT_EQ(pagamento("0099"), F::fpOutro);
    for (const char *nada : {"6", "abc", "3,0", "100", "1e1"})
        EXPECT_EQ(pagamento(nada), std::nullopt) << nada;

    using C = TpcnCSTIcms;
    const auto cst = [](const char *t) { return hostCode<C>(t, readCodes(C{})); };
    EXPECT_EQ(cst("sn"), C::cstICMSSN);
    EXPECT_EQ(cst("10PART"), C::cstPart10);
    EXPECT_EQ(cst("10"), C::cst10);
    EXPECT_EQ(cst("0"), C::cst00);
    EXPECT_EQ(cst("91"), C::cstICMSOutraUF);
    EXPECT_EQ(cst("99"), std::nullopt);
    EXPECT_EQ(hostCode<TpcnCSOSNIcms>("0102", readCodes(TpcnCSOSNIcms{})), TpcnCSOSNIcms::csosn102);

    // Two members with codes of the same value: the number names neither.
    enum class Dois { um, outro };
    const CodePair<Dois> ambiguo[] = {{Dois::um, "1"}, {Dois::outro, "01"}};
    EXPECT_EQ(hostCode<Dois>("01", ambiguo), Dois::outro);
    EXPECT_EQ(hostCode<Dois>("001", ambiguo), std::nullopt);
}

std::string recusa(void (*ler)()) {
    try {
        ler();
    } catch (const EConvertError &e) {
        return e.what();
    }
    return "(lido)";
}

TEST(HostKeys, RefusalsNameTheSectionTheKeyAndFewValidCodes) {
    EXPECT_EQ(recusa([] { readHostCode<TpcnTipoAmbiente>("cce", "cceAmb", "2,0"); }),
              "[cce] cceAmb: '2,0' não é um código válido (válidos: 1, 2)");
    EXPECT_EQ(recusa([] { readHostCode<TpcnModalidadeFrete>("transp", "modFrete", "x"); }),
              "[transp] modFrete: 'x' não é um código válido (válidos: 0, 1, 2, 3, 4, 9)");
    // The empty code of a table is no code a host writes.
    EXPECT_EQ(recusa([] { readHostCode<TpcnOrigemMercadoria>("det nItem=1", "ICMS_orig", "x"); }),
              "[det nItem=1] ICMS_orig: 'x' não é um código válido "
              "(válidos: 0, 1, 2, 3, 4, 5, 6, 7, 8)");
    // A long table is not listed.
    EXPECT_EQ(recusa([] { readHostCode<TpcnFormaPagamento>("DadosNota", "tPag", "abc"); }),
              "[DadosNota] tPag: 'abc' não é um código válido");
    EXPECT_EQ(recusa([] { readHostInteger("ide", "nNF", "12a"); }),
              "[ide] nNF: '12a' não é um número válido");
    EXPECT_EQ(recusa([] { readHostDecimal("det nItem=1", "vUnCom", "29,90"); }),
              "[det nItem=1] vUnCom: '29,90' não é um número válido (o separador decimal é o "
              "ponto)");
    EXPECT_EQ(recusa([] { readHostMoney("ICMSTot", "vNF", "1e300"); }),
              "[ICMSTot] vNF: '1e300' não é um número válido (o separador decimal é o ponto)");
}

// A host writes only the codes the layout has for the field; stored XML is
// still read with the wider tables (a document of an earlier layout, another
// document's ICMS codes).
TEST(HostKeys, OnlyTheLayoutsCodes) {
    EXPECT_EQ(recusa([] { readHostCode<TpcnTipoEmissao>("ide", "tpEmis", "8"); }),
              "[ide] tpEmis: '8' não é um código válido (válidos: 1, 2, 3, 4, 5, 6, 7, 9)");
    EXPECT_EQ(recusa([] { readHostCode<TpcnOrigemMercadoria>("det nItem=1", "ICMS_orig", "9"); }),
              "[det nItem=1] ICMS_orig: '9' não é um código válido "
              "(válidos: 0, 1, 2, 3, 4, 5, 6, 7, 8)");
    EXPECT_EQ(readHostCode<TpcnTipoEmissao>("ide", "tpEmis", "9"), TpcnTipoEmissao::teOffLine);
    EXPECT_EQ(readHostCode<TpcnOrigemMercadoria>("s", "k", "08"),
              TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70);

    using C = TpcnCSTIcms;
    for (const char *outro : {"45", "80", "81", "91", "SN", "sn"})
        EXPECT_THROW(readHostCode<C>("det nItem=1", "ICMS_CST", outro), EConvertError) << outro;
    const struct {
        const char *texto;
        C cst;
    } doLeiaute[] = {
        {"00", C::cst00},         {"2", C::cst02},          {"10", C::cst10},
        {"15", C::cst15},         {"20", C::cst20},         {"30", C::cst30},
        {"40", C::cst40},         {"41", C::cst41},         {"50", C::cst50},
        {"51", C::cst51},         {"53", C::cst53},         {"60", C::cst60},
        {"61", C::cst61},         {"70", C::cst70},         {"90", C::cst90},
        {"10part", C::cstPart10}, {"90PART", C::cstPart90}, {"41rep", C::cstRep41},
        {"60Rep", C::cstRep60},
    };
    for (const auto &c : doLeiaute)
        EXPECT_EQ(readHostCode<C>("det nItem=1", "ICMS_CST", c.texto), c.cst) << c.texto;

    // Stored XML keeps its tables.
    bool ok = false;
    EXPECT_EQ(CodigoParaTipoEmissao(ok, "8"), TpcnTipoEmissao::teSVCSP);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaOrigemMercadoria(ok, "9"), TpcnOrigemMercadoria::oeReservadoParaUsoFuturo);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaCSTICMS(ok, "91"), C::cstICMSOutraUF);
    EXPECT_TRUE(ok);
}

TEST(HostKeys, BlankKeepsTheDefault) {
    for (const char *branco : {"", "   "}) {
        EXPECT_EQ(readHostInteger("s", "k", branco), std::nullopt);
        EXPECT_EQ(readHostDecimal("s", "k", branco), std::nullopt);
        EXPECT_EQ(readHostMoney("s", "k", branco), std::nullopt);
        EXPECT_EQ(readHostCode<TpcnTipoAmbiente>("s", "k", branco), std::nullopt);
        EXPECT_EQ(readHostCode<TpcnTipoAmbiente>("s", "k", branco, "2"),
                  TpcnTipoAmbiente::taHomologacao);
    }
    // A default is the program's: one that is no code gives the table's
    // first member, as the table converts it, and refuses nothing.
    EXPECT_EQ(readHostCode<TpcnCSOSNIcms>("s", "k", "", "00"), TpcnCSOSNIcms::csosnVazio);
    EXPECT_EQ(readHostCode<TpcnCSOSNIcms>("s", "k", "900", "00"), TpcnCSOSNIcms::csosn900);
}

} // namespace
} // namespace orvo
