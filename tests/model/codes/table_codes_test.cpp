/*
 * Tests the fixed code tables: each enum member maps to one text code and back, and a text not in
 * a table raises EOrvoException with a message naming the enum and the text. expectTable checks
 * that a table covers every member exactly once, in declaration order, in both directions.
 * expectRaises checks the exception's type and message. Matching is exact, with no trimming and no
 * reading of codes as numbers.
 */
#include "model/codes/table_codes.h"

#include "code_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvo {
namespace {

// One row of a table: the member and the code it must convert to and from. The string_view rows
// point at string literals that outlive the test.
template <typename E> struct TableCase {
    E member;
    std::string_view code;
};

// First the row count is asserted to equal the member count from enumNames. Then each row's member
// must have the ordinal of its position, starting at 0. Rows must therefore follow declaration
// order with none missing or repeated. For example, in TtpEnteGov tcgUniao must be ordinal 0,
// since that enum has no empty member.
template <typename E, typename ToCode, typename FromCode>
void expectTable(std::initializer_list<TableCase<E>> cases, ToCode toCode, FromCode fromCode) {
    ASSERT_EQ(cases.size(), enumNames(E{}).size());
    int ordinal = 0;
    for (const auto &c : cases) {
        // Puts the row's code in every failure message, so a bad row is named.
        SCOPED_TRACE(std::string("code \"") + std::string(c.code) + "\"");
        EXPECT_EQ(static_cast<int>(c.member), ordinal++);
        EXPECT_EQ(toCode(c.member), c.code);
        EXPECT_EQ(fromCode(c.code), c.member);
    }
}

// Catch clauses are tried in order. An EOrvoDFeException is caught by the first clause and
// reported as a failure, so only another EOrvoException reaches the message comparison.
void expectRaises(const std::function<void()> &call, const std::string &message) {
    try {
        call();
        // This is reached only when the call returns normally.
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const EOrvoDFeException &e) {
        ADD_FAILURE() << "the DFe exception instead of the pack's base one: " << e.what();
    } catch (const EOrvoException &e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST(TableCodes, EveryTableListsEachMemberOnce) {
    using enum TtpGuia;
    expectTable<TtpGuia>({{tpgNenhum, ""},
                          {tpgGTA, "1"},
                          {tpgTTA, "2"},
                          {tpgDTA, "3"},
                          {tpgATV, "4"},
                          {tpgPTV, "5"},
                          {tpgGTV, "6"},
                          {tpgGuiaFlorestal, "7"}},
                         TipoGuiaParaCodigo, CodigoParaTipoGuia);
    using enum TtpNFDebito;
    expectTable<TtpNFDebito>({{tdNenhum, ""},
                              {tdTransferenciaCreditoCooperativa, "01"},
                              {tdAnulacao, "02"},
                              {tdDebitosNaoProcessadas, "03"},
                              {tdMultaJuros, "04"},
                              {tdTransferenciaCreditoSucessao, "05"}},
                             TipoNFDebitoParaCodigo, CodigoParaTipoNFDebito);
    using enum TtpNFCredito;
    expectTable<TtpNFCredito>({{tcNenhum, ""}, {tc01, "01"}}, TipoNFCreditoParaCodigo,
                              CodigoParaTipoNFCredito);
    using enum TCSTIS;
    expectTable<TCSTIS>({{cstisNenhum, ""}, {cstis000, "000"}}, CSTISParaCodigo, CodigoParaCSTIS);
    using enum TcClassTribIS;
    expectTable<TcClassTribIS>({{ctisNenhum, ""}, {ctis000001, "000001"}}, ClassTribISParaCodigo,
                               CodigoParaClassTribIS);
    using enum TtpEnteGov;
    // This is the one table here without an empty "Nenhum" member, which is why an empty text is
    // refused for it further down.
    expectTable<TtpEnteGov>(
        {{tcgUniao, "1"}, {tcgEstados, "2"}, {tcgDistritoFederal, "3"}, {tcgMunicipios, "4"}},
        TipoEnteGovParaCodigo, CodigoParaTipoEnteGov);
    using enum TCSTIBSCBS;
    expectTable<TCSTIBSCBS>({{cstNenhum, ""},
                             {cst000, "000"},
                             {cst010, "010"},
                             {cst011, "011"},
                             {cst200, "200"},
                             {cst210, "210"},
                             {cst220, "220"},
                             {cst221, "221"},
                             {cst400, "400"},
                             {cst410, "410"},
                             {cst510, "510"},
                             {cst550, "550"},
                             {cst620, "620"},
                             {cst800, "800"},
                             {cst810, "810"},
                             {cst820, "820"}},
                            CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS);
    using enum TcCredPres;
    expectTable<TcCredPres>({{cpNenhum, ""}, {cp00, "00"}}, CredPresParaCodigo, CodigoParaCredPres);
}

// TcClassTrib has ctNenhum with the empty code plus the 125 listed codes, 126 members in all.
// Member i+1 pairs with codes[i], and its enum name is "ct" followed by the code.
TEST(TableCodes, ClassTribHas126MembersInListOrder) {
    const std::string_view codes[] = {
        "000001", "000002", "000003", "000004", "010001", "011001", "011002", "011003", "011004",
        "011005", "200001", "200002", "200003", "200004", "200005", "200006", "200007", "200008",
        "200009", "200010", "200011", "200012", "200013", "200014", "200015", "200016", "200017",
        "200018", "200019", "200020", "200021", "200022", "200023", "200024", "200025", "200026",
        "200027", "200028", "200029", "200030", "200031", "200032", "200033", "200034", "200035",
        "200036", "200037", "200038", "200039", "200040", "200041", "200042", "200043", "200044",
        "200045", "200046", "200047", "200048", "200049", "200450", "200051", "200052", "210001",
        "210002", "210003", "220001", "220002", "220003", "221001", "400001", "410001", "410002",
        "410003", "410004", "410005", "410006", "410007", "410008", "410009", "410010", "410011",
        "410012", "410013", "410014", "410015", "410016", "410017", "410018", "410019", "410020",
        "510001", "510002", "550001", "550002", "550003", "550004", "550005", "550006", "550007",
        "550008", "550009", "550010", "550011", "550012", "550013", "550014", "550015", "550016",
        "550017", "550018", "550019", "550020", "620001", "620002", "620003", "620004", "620005",
        "800001", "800002", "810001", "820001", "820002", "820003", "820004", "820005"};
    // These counts are asserted first, so the index arithmetic below cannot run past either side.
    ASSERT_EQ(std::size(codes), 125u);
    ASSERT_EQ(enumNames(TcClassTrib{}).size(), 126u);
    EXPECT_EQ(ClassTribParaCodigo(TcClassTrib::ctNenhum), "");
    EXPECT_EQ(CodigoParaClassTrib(""), TcClassTrib::ctNenhum);
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        // The offset of 1 skips ctNenhum, which takes ordinal 0.
        const auto member = static_cast<TcClassTrib>(i + 1);
        EXPECT_EQ(ClassTribParaCodigo(member), codes[i]) << i + 1;
        EXPECT_EQ(CodigoParaClassTrib(codes[i]), member) << i + 1;
        EXPECT_EQ(enumName(member), "ct" + std::string(codes[i]));
    }
}

// "200450" has the position 60 between "200049" (59) and "200051" (61). "200050" is not in the
// table, so reading it raises.
TEST(TableCodes, ClassTribKeeps200450WhereTheListHasIt) {
    using enum TcClassTrib;
    EXPECT_EQ(static_cast<int>(ct200049), 59);
    EXPECT_EQ(static_cast<int>(ct200450), 60);
    EXPECT_EQ(static_cast<int>(ct200051), 61);
    EXPECT_EQ(static_cast<int>(ct820005), 125);
    EXPECT_EQ(ClassTribParaCodigo(ct200450), "200450");
    EXPECT_EQ(CodigoParaClassTrib("200450"), ct200450);
    EXPECT_EQ(ClassTribParaCodigo(ct200051), "200051");
    expectRaises([] { CodigoParaClassTrib("200050"); },
                 "Valor string inválido para TcClassTrib: 200050");
}

// Each message is "Valor string inválido para <enum>: <text>", with the text appended exactly as
// given. Surrounding spaces are kept, which gives the double space in the last case.
TEST(TableCodes, UnlistedTextsRaiseWithTheTablesMessage) {
    expectRaises([] { CodigoParaTipoGuia("8"); }, "Valor string inválido para TtpGuia: 8");
    // "1" is refused where "01" is the code, so codes are compared as text, not as numbers.
    expectRaises([] { CodigoParaTipoNFDebito("1"); }, "Valor string inválido para TtpNFDebito: 1");
    expectRaises([] { CodigoParaTipoNFCredito("1"); },
                 "Valor string inválido para TtpNFCredito: 1");
    expectRaises([] { CodigoParaCSTIS("0"); }, "Valor string inválido para TCSTIS: 0");
    expectRaises([] { CodigoParaClassTribIS("1"); }, "Valor string inválido para TcClassTribIS: 1");
    // An empty text is refused here because TtpEnteGov has no empty code.
    expectRaises([] { CodigoParaTipoEnteGov(""); }, "Valor string inválido para TtpEnteGov: ");
    expectRaises([] { CodigoParaTipoEnteGov("5"); }, "Valor string inválido para TtpEnteGov: 5");
    expectRaises([] { CodigoParaCSTIBSCBS("00"); }, "Valor string inválido para TCSTIBSCBS: 00");
    expectRaises([] { CodigoParaCredPres("00 "); }, "Valor string inválido para TcCredPres: 00 ");
    expectRaises([] { CodigoParaCredPres(" 00"); }, "Valor string inválido para TcCredPres:  00");
}

TEST(TableCodes, ComparisonIsExact) {
    EXPECT_EQ(CodigoParaTipoGuia(""), TtpGuia::tpgNenhum);
    EXPECT_EQ(CodigoParaTipoGuia("7"), TtpGuia::tpgGuiaFlorestal);
    EXPECT_EQ(CodigoParaTipoNFDebito("05"), TtpNFDebito::tdTransferenciaCreditoSucessao);
    EXPECT_EQ(CodigoParaCSTIBSCBS("820"), TCSTIBSCBS::cst820);
    EXPECT_EQ(CSTIBSCBSParaCodigo(TCSTIBSCBS::cstNenhum), "");
    EXPECT_EQ(TipoEnteGovParaCodigo(TtpEnteGov::tcgUniao), "1");
    EXPECT_EQ(CodigoParaTipoEnteGov("4"), TtpEnteGov::tcgMunicipios);
    EXPECT_EQ(CodigoParaCredPres("00"), TcCredPres::cp00);
    // A value outside the members has no entry.
    EXPECT_EQ(TipoGuiaParaCodigo(static_cast<TtpGuia>(8)), "");
}

} // namespace
} // namespace orvo
