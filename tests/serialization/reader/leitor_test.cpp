/*
 * Tests TLeitor: rCampo reads one field of Grupo according to its kind, rExtrai cuts nested and
 * repeated groups into numbered levels and also sets Grupo, rAtributo reads attributes, a stack
 * saves and restores Grupo, and CarregarArquivo loads text from a file or stream. Each test sets
 * Arquivo or Grupo directly and then calls the readers, so a group cut by rExtrai is what later
 * rCampo calls search. Many cases pin behaviour on bad or absent input: zero or empty results for
 * most kinds, exceptions for others, and quoted content cut to a hundred characters.
 */
#include "serialization/reader/leitor.h"

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/util/numbers.h"

#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvo {
namespace {

using enum TpcnTipoCampo;

// Puts the same text in Arquivo and Grupo, so rCampo, which searches Grupo, and level-1 rExtrai,
// which cuts from Arquivo, both see one document.
TLeitor leitorCom(const std::string &grupo) {
    TLeitor l;
    l.Arquivo = grupo;
    l.Grupo = grupo;
    return l;
}

// No decimal kind rounds: eight decimal places survive even under tcDe2, either separator may be
// the thousands mark (1.234,56 and 1,234.56 both give 1234.56), and non-numeric text or a missing
// tag gives 0 rather than an exception.
TEST(TLeitorCampo, DecimalKindsAcceptEitherSeparatorAndGiveZeroWhenUnreadable) {
    struct Caso {
        const char *xml;
        double esperado;
    } casos[] = {
        {"<vProd>10.50</vProd>", 10.5},
        {"<vProd>1.234,56</vProd>", 1234.56},
        {"<vProd>1,234.56</vProd>", 1234.56},
        {"<vProd>abc</vProd>", 0},
        {"<outro>5</outro>", 0},
        {"<vProd>0.12345678</vProd>", 0.12345678},
    };
    for (const auto &c : casos) {
        // Each case is tried under every decimal kind, so the expected value must hold for all
        // eight.
        for (auto tipo : {tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10}) {
            TLeitor l = leitorCom(c.xml);
            EXPECT_DOUBLE_EQ(l.rCampo(tipo, "vProd").AsDouble(), c.esperado)
                << c.xml << " " << enumName(tipo);
        }
    }
}

// The requested name is trimmed and compared without regard to case, so " VPROD " still finds
// vProd.
TEST(TLeitorCampo, TagNameIsMatchedWithoutRegardToCase) {
    TLeitor l = leitorCom("<prod><vProd>7.25</vProd></prod>");
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vprod").AsDouble(), 7.25);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, " VPROD ").AsDouble(), 7.25);
}

// tcInt keeps only the digits, so the sign and the point vanish: -12.5 reads as 125 and " 0042 "
// as 42; a value past 32 bits gives 0 under tcInt but is read whole under tcInt64.
TEST(TLeitorCampo, IntegersKeepOnlyTheirDigits) {
    struct Caso {
        const char *xml;
        std::int64_t esperado;
    } casos[] = {
        {"<n>-12</n>", 12}, {"<n>-12.5</n>", 125}, {"<n>ab</n>", 0},
        {"<x>3</x>", 0},    {"<n> 0042 </n>", 42}, {"<n>99999999999</n>", -1},
    };
    for (const auto &c : casos) {
        TLeitor l = leitorCom(c.xml);
        // The negative expectation marks the overflowing case, for which tcInt must give 0.
        if (c.esperado >= 0)
            EXPECT_EQ(l.rCampo(tcInt, "n").AsInteger(), c.esperado) << c.xml;
        else // beyond 32 bits: 0 as an integer, read whole as a 64-bit one
            EXPECT_EQ(l.rCampo(tcInt, "n").AsInteger(), 0) << c.xml;
    }
    TLeitor l = leitorCom("<n>99999999999</n>");
    EXPECT_EQ(l.rCampo(tcInt64, "n").AsInt64(), 99999999999);
    EXPECT_EQ(leitorCom("<m>1</m>").rCampo(tcInt64, "n").AsInt64(), 0);
}

// tcStr decodes named, decimal and hex references, with names matched by case (&ccEdil; stays as
// written) and unknown or malformed references left literal; tcEsp returns the content exactly as
// stored.
TEST(TLeitorCampo, TextDecodesCharacterReferencesButTheSpecialKindKeepsThem) {
    struct Caso {
        const char *conteudo;
        const char *esperado;
    } casos[] = {
        {"AT&amp;T", "AT&T"},
        {"a &b", "a &b"},
        {"&lt;x&gt; &quot;y&quot;", "<x> \"y\""},
        {"A&ccedil;&atilde;o", "Ação"},
        {"&Eacute;&#233;&#xE9;&#XE9;", "Éééé"},
        {"&nbsp;x&euro;", " x€"}, // decoded after trimming
        {"&desconhecido; &#xZZ;", "&desconhecido; &#xZZ;"},
        {"&Ccedil;&ccEdil;", "Ç&ccEdil;"},
    };
    for (const auto &c : casos) {
        TLeitor l = leitorCom(std::string("<xTexto>") + c.conteudo + "</xTexto>");
        EXPECT_EQ(l.rCampo(tcStr, "xTexto").AsString(), c.esperado) << c.conteudo;
        EXPECT_EQ(l.rCampo(tcEsp, "xTexto").AsString(), c.conteudo) << c.conteudo;
    }
}

// Attributes on the field's own start tag are skipped, and self-closing, empty or absent elements
// all give empty text.
TEST(TLeitorCampo, AttributesOnTheElementAndEmptyElements) {
    EXPECT_EQ(leitorCom("<g><xTexto a='1'>abc</xTexto></g>").rCampo(tcStr, "xTexto").AsString(),
              "abc");
    EXPECT_EQ(leitorCom("<g><xTexto/></g>").rCampo(tcStr, "xTexto").AsString(), "");
    EXPECT_EQ(leitorCom("<g><xTexto></xTexto></g>").rCampo(tcStr, "xTexto").AsString(), "");
    EXPECT_EQ(leitorCom("<g><b>x</b></g>").rCampo(tcStr, "xTexto").AsString(), "");
    // Only the first field of the name counts; content is trimmed.
    EXPECT_EQ(leitorCom("<g><a>  um </a><a>dois</a></g>").rCampo(tcStr, "a").AsString(), "um");
}

// The stop tag limits the search to the text before its first occurrence, so xNome inside dest is
// not found while CNPJ in emit is.
TEST(TLeitorCampo, StopTagKeepsTheSearchOutOfALaterGroup) {
    TLeitor l = leitorCom("<emit><CNPJ>1</CNPJ></emit><dest><xNome>Y</xNome></dest>");
    EXPECT_EQ(l.rCampo(tcStr, "xNome", "dest").AsString(), "");
    EXPECT_EQ(l.rCampo(tcStr, "CNPJ", "dest").AsString(), "1");
    // A stop tag that does not occur does not stop anything.
    EXPECT_EQ(l.rCampo(tcStr, "xNome", "nada").AsString(), "Y");
}

// ISO date-times keep their clock time whatever the offset, day/month/year may be joined to the
// time by a space, a T or nothing, missing or broken seconds read as 0 (14:30 and 14:30:5x both
// give 14:30:00), and the CFe and boleto kinds use compact forms without separators.
TEST(TLeitorCampo, DateAndTimeKinds) {
    struct Caso {
        TpcnTipoCampo tipo;
        const char *conteudo;
        TDateTime esperado;
    } casos[] = {
        {tcDat, "2024-05-10", EncodeDate(2024, 5, 10)},
        {tcDatHor, "2024-05-10T14:30:00-03:00", EncodeDateTime(2024, 5, 10, 14, 30, 0)},
        {tcDatHor, "10/05/2024 14:30:00", EncodeDateTime(2024, 5, 10, 14, 30, 0)},
        {tcDatHor, "10/05/2024T14:30:15", EncodeDateTime(2024, 5, 10, 14, 30, 15)},
        {tcDatHor, "10/05/202414:30:15", EncodeDateTime(2024, 5, 10, 14, 30, 15)},
        {tcDatHor, "2024-05-10T14:30", EncodeDateTime(2024, 5, 10, 14, 30, 0)},
        {tcDatHor, "2024-05-10T14:30:5x.123", EncodeDateTime(2024, 5, 10, 14, 30, 0)},
        {tcHor, "14:30:15", EncodeTime(14, 30, 15)},
        {tcDatCFe, "20240510", EncodeDate(2024, 5, 10)},
        {tcHorCFe, "143015", EncodeTime(14, 30, 15)},
        {tcDatVcto, "10/05/2024", EncodeDate(2024, 5, 10)},
        {tcDatHorCFe, "20240510143015", EncodeDateTime(2024, 5, 10, 14, 30, 15)},
        {tcDatBol, "10052024", EncodeDate(2024, 5, 10)},
    };
    for (const auto &c : casos) {
        TLeitor l = leitorCom(std::string("<d>") + c.conteudo + "</d>");
        // Every date kind returns a date-time value, checked separately from its numeric content.
        const ValorCampo v = l.rCampo(c.tipo, "d");
        EXPECT_TRUE(v.EhDataHora()) << c.conteudo;
        EXPECT_TRUE(SameDateTime(v.AsDateTime(), c.esperado))
            << enumName(c.tipo) << " " << c.conteudo << " -> " << v.AsString();
        // An absent field is date-time 0.
        EXPECT_EQ(leitorCom("<x>1</x>").rCampo(c.tipo, "d").AsDateTime(), 0.0);
    }
}

// Out-of-range parts (month 13, hour 25, 31 February) and letters in a date raise EConvertError,
// unlike unreadable decimals, which give 0.
TEST(TLeitorCampo, BadDatesRaiseConversionErrors) {
    const std::pair<TpcnTipoCampo, const char *> casos[] = {
        {tcDat, "2024-13-01"},     {tcDat, "2024-aa-01"},
        {tcHor, "25:00:00"},       {tcDatHor, "2024-05-10Txx:30:00"},
        {tcDatVcto, "31/02/2024"},
    };
    for (const auto &[tipo, conteudo] : casos) {
        TLeitor l = leitorCom(std::string("<d>") + conteudo + "</d>");
        EXPECT_THROW(l.rCampo(tipo, "d"), EConvertError) << conteudo;
    }
}

// A two-million-character value must not be copied whole into the message: the tag name is
// upper-cased and the content cut to 100 characters plus "..."; parseInt quotes its input the same
// way.
TEST(TLeitorCampo, MessagesQuoteAtMostAHundredCharactersOfTheContent) {
    TLeitor l = leitorCom("<ide><indX>" + std::string(2'000'000, 'v') + "</indX></ide>");
    try {
        l.rCampo(tcBoolStr, "indX");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Tag <INDX> com conteúdo inválido. " + std::string(100, 'v') + "...");
    }
    try {
        parseInt(std::string(3'000'000, '9') + "x");
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + std::string(100, '9') + "...' não é um número inteiro válido");
    }
}

// tcBoolStr rejects "true"; tcStrOrig, tcNumStr and tcDe1 raise Exception whether the tag is
// present or not.
TEST(TLeitorCampo, UnreadableKindsRaiseWithTheTagAndContent) {
    TLeitor l = leitorCom("<ide><indX>true</indX></ide>");
    try {
        l.rCampo(tcBoolStr, "indX");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Tag <INDX> com conteúdo inválido. true");
    }
    for (auto tipo : {tcStrOrig, tcNumStr, tcDe1})
        EXPECT_THROW(l.rCampo(tipo, "indX"), Exception);
    // Even an absent field fails for these kinds.
    EXPECT_THROW(l.rCampo(tcDe1, "nada"), Exception);
}

// With FloatIsIntString the content is an integer carrying the kind's count of implied decimals:
// 12345 gives 123.45 under tcDe2 and 12.345 under tcDe3, 5 under tcDe2 gives 0.05, and 10000000
// under tcDe7 gives 1.0.
TEST(TLeitorCampo, ImpliedDecimals) {
    struct Caso {
        TpcnTipoCampo tipo;
        const char *conteudo;
        double esperado;
    } casos[] = {
        {tcDe2, "12345", 123.45}, {tcDe2, "5", 0.05},     {tcDe3, "12345", 12.345},
        {tcDe4, "1", 0.0001},     {tcDe10, "12", 12e-10}, {tcDe7, "10000000", 1.0},
    };
    for (const auto &c : casos) {
        TLeitor l = leitorCom(std::string("<v>") + c.conteudo + "</v>");
        l.FloatIsIntString = true;
        EXPECT_DOUBLE_EQ(l.rCampo(c.tipo, "v").AsDouble(), c.esperado) << c.conteudo;
    }
    // In this mode a non-digit raises EConvertError instead of giving 0, yet an absent tag still
    // reads as 0.
    TLeitor l = leitorCom("<v>12a45</v>");
    l.FloatIsIntString = true;
    EXPECT_THROW(l.rCampo(tcDe2, "v"), EConvertError);
    EXPECT_EQ(l.rCampo(tcDe2, "w").AsDouble(), 0.0);
}

// rCampoCNPJCPF takes CNPJ first and falls back to CPF when CNPJ is missing or blank after
// trimming; with neither the result is empty.
TEST(TLeitorCampo, CnpjOrCpf) {
    EXPECT_EQ(leitorCom("<emit><CNPJ>123</CNPJ><CPF>9</CPF></emit>").rCampoCNPJCPF(), "123");
    EXPECT_EQ(leitorCom("<emit><CNPJ> </CNPJ><CPF>9</CPF></emit>").rCampoCNPJCPF(), "9");
    EXPECT_EQ(leitorCom("<emit><CPF>9</CPF></emit>").rCampoCNPJCPF(), "9");
    EXPECT_EQ(leitorCom("<emit><x/></emit>").rCampoCNPJCPF(), "");
}

// Three dup groups numbered in order, so the n-th step of a walk can be checked against its nDup.
constexpr const char *kDuplicatas = "<cobr><fat><nFat>1</nFat></fat>"
                                    "<dup><nDup>001</nDup><vDup>10.00</vDup></dup>"
                                    "<dup><nDup>002</nDup><vDup>20.00</vDup></dup>"
                                    "<dup><nDup>003</nDup><vDup>30.00</vDup></dup>"
                                    "</cobr>";

// rExtrai(level, tag, stop, n) returns the n-th group of that tag, counting from 1, within the
// text of the level above (Arquivo for level 1), and stores it both in that level's slot and in
// Grupo.
TEST(TLeitorExtrai, RepeatedGroupsByPosition) {
    TLeitor l;
    l.Arquivo = kDuplicatas;
    EXPECT_EQ(l.rExtrai(1, "dup", "", 2), "<dup><nDup>002</nDup><vDup>20.00</vDup></dup>");
    EXPECT_EQ(l.Grupo, "<dup><nDup>002</nDup><vDup>20.00</vDup></dup>");
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vDup").AsDouble(), 20.0);

    std::vector<std::string> numeros;
    // The walk ends at the first position with no group, here the fourth.
    for (int i = 1; !l.rExtrai(1, "dup", "", i).empty(); ++i)
        numeros.push_back(l.rCampo(tcStr, "nDup").AsString());
    EXPECT_EQ(numeros, (std::vector<std::string>{"001", "002", "003"}));

    // With no fourth group both the returned text and Grupo become empty.
    EXPECT_EQ(l.rExtrai(1, "dup", " ", 4), "");
    EXPECT_EQ(l.Grupo, "");
    // The slot of a failed extraction keeps its former text.
    EXPECT_EQ(l.Nivel(1), "<dup><nDup>003</nDup><vDup>30.00</vDup></dup>");
}

// Start tags may carry attributes, and the searched text may include one, so det nItem="1" picks
// the first item; rAtributo with no tag reads from the group just cut.
TEST(TLeitorExtrai, NestedLevelsAndAttributedStartTags) {
    TLeitor l;
    l.Arquivo = "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><det nItem=\"1\"><prod><cProd>A</cProd>"
                "</prod></det><det nItem=\"2\"><prod><cProd>B</cProd></prod></det>"
                "<pag versao='1'><detPag><vPag>5.00</vPag></detPag></pag></infNFe></NFe>";
    ASSERT_NE(l.rExtrai(1, "infNFe"), "");
    EXPECT_EQ(l.rAtributo("versao=", "infNFe"), "4.00");

    ASSERT_NE(l.rExtrai(2, "det nItem=\"1\"", "det"), "");
    ASSERT_EQ(l.rExtrai(3, "prod"), "<prod><cProd>A</cProd></prod>");
    EXPECT_EQ(l.rCampo(tcStr, "cProd").AsString(), "A");

    // The second item, found by its position among the det groups.
    ASSERT_NE(l.rExtrai(2, "det", "", 2), "");
    EXPECT_EQ(l.rAtributo("nItem"), "2");
    ASSERT_NE(l.rExtrai(3, "prod"), "");
    EXPECT_EQ(l.rCampo(tcStr, "cProd").AsString(), "B");

    // Level 2 searches within the infNFe text of level 1, so pag is found after both det groups,
    // and single quotes are accepted in the attribute.
    EXPECT_EQ(l.rExtrai(2, "pag"), "<pag versao='1'><detPag><vPag>5.00</vPag></detPag></pag>");
    EXPECT_EQ(l.rAtributo("versao"), "1");
    ASSERT_NE(l.rExtrai(3, "detPag"), "");
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vPag").AsDouble(), 5.0);
}

// A walk through repeated groups goes on from the previous step only while
// the parent text is the same: a new parent of the same length, an Arquivo
// rewritten in place, a step back or a group whose fields were indexed and
// then replaced must all be read afresh.
TEST(TLeitorExtrai, WalksAndFieldReadsFollowEveryChangeOfTheirText) {
    TLeitor l;
    // Two parents of the same length whose v groups sit at other places.
    l.Arquivo = "<r><p><v>1</v><v>2</v><v>3</v></p><p><x>1</x><v>7</v><v>8</v></p></r>";
    // Walks the given level from position 1 until a step comes back empty, joining each group's v
    // field; the upper-case "V" still matches because names ignore case.
    auto valores = [&l](int nivel) {
        std::string lidos;
        for (int i = 1; !l.rExtrai(nivel, "v", "", i).empty(); ++i)
            lidos += l.rCampo(tcStr, "V").AsString();
        return lidos;
    };
    ASSERT_NE(l.rExtrai(1, "p"), "");
    EXPECT_EQ(valores(2), "123");
    EXPECT_EQ(l.rExtrai(2, "v", "", 2), "<v>2</v>");
    // Changing the level-1 parent restarts the level-2 walk: the second p has its v groups at
    // other offsets, so positions carried over from the first p would cut the wrong text.
    ASSERT_NE(l.rExtrai(1, "p", "", 2), "");
    EXPECT_EQ(l.rExtrai(2, "v", "", 2), "<v>8</v>");
    EXPECT_EQ(l.rExtrai(2, "v", "", 1), "<v>7</v>"); // a step back
    EXPECT_EQ(valores(2), "78");

    // Level 1 walks Arquivo, which the caller may rewrite in place.
    l.Arquivo = "<v>1</v><v>2</v><v>3</v>";
    EXPECT_EQ(l.rExtrai(1, "v", "", 2), "<v>2</v>");
    // Both edits keep the length but turn the first group into <x>1</x>, so the second v group is
    // now the one holding 3.
    l.Arquivo.replace(1, 1, "x").replace(6, 1, "x");
    EXPECT_EQ(l.rExtrai(1, "v", "", 2), "<v>3</v>");
    EXPECT_EQ(valores(1), "23");

    // Many reads of one group, then the group changed behind the reader's back.
    l.Grupo = "<a>1</a><b>2</b><c>3</c><d>4</d><e>5</e>";
    for (const char *tag : {"a", "b", "c", "d", "E"})
        EXPECT_FALSE(l.rCampo(tcStr, tag).AsString().empty()) << tag;
    // These edits keep the length too: a's value becomes 9 and b becomes <B>x</B>, which is still
    // found because names ignore case; fields read earlier must not be answered from the old text.
    l.Grupo[3] = '9';
    l.Grupo.replace(8, 8, "<B>x</B>");
    EXPECT_EQ(l.rCampo(tcStr, "a").AsString(), "9");
    EXPECT_EQ(l.rCampo(tcStr, "b").AsString(), "x");
    EXPECT_EQ(l.rCampo(tcStr, "f").AsString(), "");
}

// A walk through the repeated groups of Arquivo costs one pass over it, not
// one pass per group: ten thousand groups in well under a second or two,
// and a walk that starts again at its first group starts from the top.
TEST(TLeitorExtrai, WalkOverArquivoIsLinear) {
    std::string texto = "<raiz>";
    constexpr int kGrupos = 10000;
    for (int i = 1; i <= kGrupos; ++i)
        texto += "<g><n>" + std::to_string(i) + "</n><gx>-</gx></g>\r\n";
    texto += "</raiz>";
    TLeitor l;
    l.Arquivo = texto;
    long soma = 0;
    int lidos = 0;
    // The CPU time of the whole walk, as CpuDe measures it, must stay under the budget PrazoLinear
    // derives from two seconds.
    EXPECT_LT(testing::CpuDe([&] {
                  for (int i = 1; !l.rExtrai(1, "g", "", i).empty(); ++i, ++lidos)
                      soma += l.rCampo(tcInt, "n").AsInteger();
              }),
              testing::PrazoLinear(std::chrono::seconds(2)));
    EXPECT_EQ(lidos, kGrupos);
    // The n values run from 1 to 10000, so their sum is 10000 × 10001 / 2 = 50005000.
    EXPECT_EQ(soma, long(kGrupos) * (kGrupos + 1) / 2);
    // Another text of the same size in the same place: the walk follows it.
    std::string outro = texto;
    // Every <n>1 becomes <n>7, so group 1 reads 7, group 10 reads 70 and group 3 is unchanged,
    // while the size stays the same, so a walk keyed on size alone would miss the change.
    for (std::size_t p = 0; (p = outro.find("<n>1", p)) != std::string::npos; ++p)
        outro[p + 3] = '7';
    l.Arquivo.assign(outro);
    ASSERT_EQ(l.rExtrai(1, "g", "", 1), "<g><n>7</n><gx>-</gx></g>");
    EXPECT_EQ(l.rExtrai(1, "g", "", 10), "<g><n>70</n><gx>-</gx></g>");
    // Going to group 10 and back to 3 checks both directions on the new text; kGrupos + 1 lies
    // past the last group.
    EXPECT_EQ(l.rExtrai(1, "g", "", 3), "<g><n>3</n><gx>-</gx></g>");
    EXPECT_EQ(l.rExtrai(1, "g", "", kGrupos + 1), "");
}

// Levels run from 1 to 10, and 0 or 11 raise EArgumentOutOfRange instead of reading anything.
TEST(TLeitorExtrai, LevelOutsideOneToTenIsRefused) {
    TLeitor l;
    l.Arquivo = "<a>1</a>";
    EXPECT_THROW(l.rExtrai(0, "a"), EArgumentOutOfRange);
    EXPECT_THROW(l.rExtrai(11, "a"), EArgumentOutOfRange);
    EXPECT_EQ(l.rExtrai(10, "a"), ""); // slot 9 is empty
}

// The name may be given with or without a trailing "=", either quote style is read, and a blank or
// missing name gives empty.
TEST(TLeitorAtributo, QuotesTagPreferenceAndDecoding) {
    TLeitor l = leitorCom("<NFe><infNFe versao='4.00' Id=\"NFe1\"><x/></infNFe></NFe>");
    EXPECT_EQ(l.rAtributo("versao=", "infNFe"), "4.00");
    EXPECT_EQ(l.rAtributo("Id", ""), "NFe1");
    EXPECT_EQ(l.rAtributo("  ", ""), "");
    EXPECT_EQ(l.rAtributo("nada"), "");
    EXPECT_EQ(l.rAtributo("id"), ""); // case-sensitive

    // The attribute of the named tag wins over an earlier one.
    TLeitor g = leitorCom("<a Id=\"primeiro\"><b Id=\"segundo\"/></a>");
    // With no tag the first occurrence in the text wins; naming "<b" confines the search to that
    // tag.
    EXPECT_EQ(g.rAtributo("Id"), "primeiro");
    EXPECT_EQ(g.rAtributo("Id", "<b"), "segundo");

    struct Caso {
        const char *valor;
        const char *esperado;
    } casos[] = {
        {"a &amp; b", "a & b"},   {"&lt;x&gt;&quot;&#39;", "<x>\"'"},
        {"&amp;lt;", "&lt;"}, // decoded once, never twice
        {"&#xE7;", "ç"},          {"<![CDATA[1 < 2]]>", "1 < 2"},
        {"  espaco  ", "espaco"},
    };
    // Values are decoded once, a CDATA wrapper is removed and surrounding spaces are trimmed.
    for (const auto &c : casos) {
        TLeitor a = leitorCom(std::string("<obsCont xCampo=\"") + c.valor + "\"/>");
        EXPECT_EQ(a.rAtributo("xCampo"), c.esperado) << c.valor;
    }
}

// PosLast gives the 1-based position of the last occurrence, overlaps included, so "aa" in "aaaa"
// is at 3; no match or an empty pattern gives 0.
TEST(TLeitorPosicoes, PosLastCountsOverlaps) {
    TLeitor l;
    EXPECT_EQ(l.PosLast("aa", "aaaa"), 3u);
    EXPECT_EQ(l.PosLast("</det>", "<det></det><det></det>x"), 17u);
    EXPECT_EQ(l.PosLast("z", "abc"), 0u);
    EXPECT_EQ(l.PosLast("", "abc"), 0u);
}

// GroupStore pushes Grupo; GroupRestore(false) copies the top back and keeps it,
// GroupRestore(true) copies and removes it, and an empty stack restores Arquivo instead, as the
// first and last calls show.
TEST(TLeitorGrupos, StoreAndRestore) {
    TLeitor l;
    l.Arquivo = "<doc/>";
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, "<doc/>");
    l.Grupo = "um";
    l.GroupStore();
    l.Grupo = "dois";
    l.GroupStore();
    l.Grupo = "x";
    l.GroupRestore(false);
    EXPECT_EQ(l.Grupo, "dois");
    l.GroupRestore(true);
    EXPECT_EQ(l.Grupo, "dois");
    l.GroupRestore(true);
    EXPECT_EQ(l.Grupo, "um");
    l.GroupRestore(true);
    EXPECT_EQ(l.Grupo, "<doc/>");
}

TEST(TLeitorCarregar, FileLinesEndInCrLfWhateverTheEncoding) {
    const auto pasta =
        std::filesystem::temp_directory_path() /
        ("leitor_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(pasta);
    const struct {
        const char *nome;
        std::string bytes;
    } arquivos[] = {
        {"bom.xml", "\xEF\xBB\xBF<a>Ação</a>\n<b/>"},
        {"ansi.xml", "<a>A\xE7\xE3o</a>\r\n<b/>\r\n"},
        {"utf16.xml",
         std::string("\xFF\xFE<\0a\0>\0A\0\xE7\0\xE3\0o\0<\0/\0a\0>\0\r\0\n\0<\0b\0/\0>\0", 36)},
    };
    // Whether the bytes start with a UTF-8 BOM, use one byte per accented letter or are UTF-16LE
    // with its BOM, loading gives the same UTF-8 text with every line ending as CRLF, one added at
    // the end where missing.
    for (const auto &a : arquivos) {
        std::ofstream(pasta / a.nome, std::ios::binary) << a.bytes;
        TLeitor l;
        EXPECT_TRUE(l.CarregarArquivo(pasta / a.nome));
        EXPECT_EQ(l.Arquivo, "<a>Ação</a>\r\n<b/>\r\n") << a.nome;
    }
    std::filesystem::remove_all(pasta);

    TLeitor l;
    // The folder was removed above, so this path does not exist, and a missing file raises
    // Exception instead of returning false.
    EXPECT_THROW(l.CarregarArquivo(pasta / "nao_existe.xml"), Exception);
    std::istringstream stream("<a>1</a>\n");
    // Loading from a stream keeps the text as given, bare LF included, unlike loading from a file.
    EXPECT_TRUE(l.CarregarArquivo(stream));
    EXPECT_EQ(l.Arquivo, "<a>1</a>\n");
}

} // namespace
} // namespace orvo
