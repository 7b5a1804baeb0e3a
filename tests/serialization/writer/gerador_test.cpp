/*
 * Tests of TGerador, the XML writer. Its wCampo formats a value by its field kind, pads it to the
 * minimum size and may run the text filter. Failed checks add alerts to ListaDeAlertas, shaped as
 * "TAG:<path> ID:id/tag(description) - message.". wGrupo opens and closes groups, and with them
 * the alert path (TagNivel), the indentation level and the optional TXT hooks. Writers such as
 * wCampoCNPJCPF build on wCampo to choose the tag and check the digits. The helper `campo` writes
 * one field inside a fresh <g> and returns only what that field added.
 */
#include "serialization/writer/gerador.h"

#include "platform/types/datetime.h"
#include "platform/util/files.h"
#include "serialization/field_values.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvo {
namespace {

using enum TpcnTipoCampo;

// What one field call produced: the XML written after the opening <g>, and every alert recorded.
struct Escrito {
    std::string xml;
    std::vector<std::string> alertas;
};

// One field written on a fresh writer inside <g> (alert path "<g>").
Escrito campo(TpcnTipoCampo tipo, int min, int max, int ocorrencias, const ValorCampo &valor,
              bool filtro = true, TGeradorOpcoes opcoes = {}) {
    TGerador g;
    g.Opcoes = opcoes;
    g.wGrupo("g", "G01");
    // The size taken after "<g>" lets the helper return the field's text alone.
    const std::size_t inicio = g.ArquivoFormatoXML.size();
    g.wCampo(tipo, "G02", "c", min, max, ocorrencias, valor, "Campo", filtro);
    return {g.ArquivoFormatoXML.substr(inicio), g.ListaDeAlertas};
}

// The alert text expected for the helper's field: path "<g>", ID G02, tag c, description "Campo",
// with the closing period of the default template.
std::string alerta(const std::string &msg) {
    return "TAG:<g> ID:G02/c(Campo) - " + msg + ".";
}

TEST(TGeradorCampo, FormatsEveryKind) {
    // These cases show how the value is converted and rounded. tcInt turns text, fractions and
    // values beyond int into zero ("0000"), while tcInt64 keeps 5000000000. Decimals round half
    // away from zero (1.005 gives 1.01, -0.125 gives -0.13, 9.995 gives 10.00), and -0.001 becomes
    // "0.00" with no sign. Currency::FromRaw(12345) is 1.2345, so tcDe2 gives 1.23, and raw 12350
    // gives 1.24.
    const TDateTime dh = EncodeDateTime(2024, 5, 10, 14, 30, 5);
    struct Caso {
        TpcnTipoCampo tipo;
        ValorCampo valor;
        const char *esperado;
    } casos[] = {
        {tcStr, "  texto  ", "texto"},
        {tcStrOrig, " texto ", "texto"}, // the text filter trims what it writes
        {tcNumStr, "42", "0042"},
        {tcEsp, "0123", "0123"},
        {tcInt, 42, "0042"},
        {tcInt, "17", "0017"},
        {tcInt, "abc", "0000"},
        {tcInt, 12.5, "0000"},
        {tcInt, std::int64_t{5000000000}, "0000"},
        {tcInt64, std::int64_t{5000000000}, "5000000000"},
        {tcDat, ValorCampo::DataHora(dh), "2024-05-10"},
        {tcDat, dh, "2024-05-10"},
        {tcDatCFe, ValorCampo::DataHora(dh), "20240510"},
        {tcDatHor, ValorCampo::DataHora(dh), "2024-05-10T14:30:05"},
        {tcDatHorCFe, ValorCampo::DataHora(dh), "20240510143005"},
        {tcHor, ValorCampo::DataHora(dh), "14:30:05"},
        {tcHorCFe, ValorCampo::DataHora(dh), "143005"},
        {tcDatVcto, ValorCampo::DataHora(dh), "10/05/2024"},
        {tcBoolStr, true, "true"},
        {tcBoolStr, false, "false"},
        {tcDe1, 2.25, "2.3"},
        {tcDe2, 1234.5, "1234.50"},
        {tcDe2, 1.005, "1.01"},
        {tcDe2, -0.125, "-0.13"},
        {tcDe2, -0.001, "0.00"},
        {tcDe2, 9.995, "10.00"},
        {tcDe2, "3,5", "3.50"},
        {tcDe2, "x", "0.00"},
        {tcDe3, 0.0005, "0.001"},
        {tcDe4, Currency::FromRaw(12345), "1.2345"},
        {tcDe2, Currency::FromRaw(12345), "1.23"},
        {tcDe2, Currency::FromRaw(12350), "1.24"},
        {tcDe5, 7, "7.00000"},
        {tcDe6, 0.1234565, "0.123457"},
        {tcDe8, Currency::FromRaw(-15), "-0.00150000"},
        {tcDe10, 0.1, "0.1000000000"},
        {tcDe2, 1e16, "10000000000000000.00"},
    };
    for (const auto &c : casos) {
        // Decimal kinds pad to their minimum too: give them none here.
        const bool decimal = enumName(c.tipo).starts_with("tcDe");
        const Escrito e = campo(c.tipo, decimal ? 0 : 4, 30, 1, c.valor);
        EXPECT_EQ(e.xml, std::string("<c>") + c.esperado + "</c>")
            << enumName(c.tipo) << " " << c.valor.AsString();
    }
}

TEST(TGeradorCampo, EmptyValuesByKindAndOccurrence) {
    // For each kind, the required form (occurrence 1) of an empty value is either an empty element
    // or the kind's zero. Its optional form (occurrence 0) writes nothing and records no alert.
    struct Caso {
        TpcnTipoCampo tipo;
        ValorCampo valor;
        const char *obrigatorio; // written when required
    } casos[] = {
        {tcStr, "   ", "<c/>"},
        {tcStrOrig, "", "<c/>"},
        {tcNumStr, " ", "<c/>"},
        {tcInt, 0, "<c>0</c>"},
        {tcInt64, std::int64_t{0}, "<c>0</c>"},
        {tcDe2, 0.0, "<c>0.00</c>"},
        {tcDe4, Currency(), "<c>0.0000</c>"},
        {tcDat, ValorCampo::DataHora(0), "<c/>"},
        {tcDatHor, ValorCampo::DataHora(0.75), "<c/>"}, // date part empty, time ignored
        {tcHor, ValorCampo::DataHora(EncodeDate(2024, 1, 1)), "<c/>"},
        {tcDatVcto, 0.0, "<c/>"},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(campo(c.tipo, 0, 30, 1, c.valor).xml, c.obrigatorio) << enumName(c.tipo);
        const Escrito opcional = campo(c.tipo, 0, 30, 0, c.valor);
        EXPECT_EQ(opcional.xml, "") << enumName(c.tipo);
        EXPECT_TRUE(opcional.alertas.empty()) << enumName(c.tipo);
    }
    // tcBoolStr is never empty.
    EXPECT_EQ(campo(tcBoolStr, 0, 5, 0, false).xml, "<c>false</c>");
}

// Occurrence -1 suppresses the field entirely. A required empty text and a tcEsp value that is not
// digits both leave no output and no alert.
TEST(TGeradorCampo, OccurrenceMinusOneDoesNothingAtAll) {
    TGerador g;
    g.wCampo(tcStr, "B04", "natOp", 1, 60, -1, "", "Natureza");
    g.wCampo(tcEsp, "B04", "x", 1, 60, -1, "abc", "X");
    EXPECT_EQ(g.ArquivoFormatoXML, "");
    EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(TGeradorCampo, RequiredEmptyFieldAndTheDefaultAlertTemplate) {
    TGerador g;
    g.wGrupo("ide", "B01");
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "", "Descrição da Natureza da Operação");
    // A required empty field writes the short empty element and still records the "Nenhum valor
    // informado" alert, shown here in the default template.
    EXPECT_EQ(g.ArquivoFormatoXML, "<ide><natOp/>");
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas[0],
              "TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor "
              "informado.");

    // With the short form turned off, the same empty field is written as an opening and closing
    // pair and adds a second alert.
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "", "Descrição da Natureza da Operação");
    EXPECT_EQ(g.ArquivoFormatoXML, "<ide><natOp/><natOp></natOp>");
    EXPECT_EQ(g.ListaDeAlertas.size(), 2u);
}

TEST(TGeradorCampo, SizeAlertsCountCharacters) {
    const std::string t61(61, 'x');
    // A text over the maximum is still written whole, and the alert quotes it.
    Escrito e = campo(tcStr, 1, 60, 1, t61);
    EXPECT_EQ(e.xml, "<c>" + t61 + "</c>");
    EXPECT_EQ(e.alertas, std::vector<std::string>{
                             alerta("Tamanho maior que o máximo permitido [" + t61 + "]")});

    // Size counts characters, not bytes, so "Ação" fits a maximum of 4. The default filter also
    // strips its accents.
    e = campo(tcStr, 1, 4, 1, "Ação"); // four characters, eight bytes
    EXPECT_TRUE(e.alertas.empty());
    EXPECT_EQ(e.xml, "<c>Acao</c>");

    // Even an optional field is checked once it has text. The trimmed "abc" is 3 characters, under
    // the minimum of 5. The alert quotes the value as given, blanks included.
    e = campo(tcStr, 5, 10, 0, " abc ");
    EXPECT_EQ(e.xml, "<c>abc</c>");
    EXPECT_EQ(e.alertas,
              std::vector<std::string>{alerta("Tamanho menor que o mínimo permitido [ abc ]")});

    // The value in brackets is the caller's, with "." decimals and Brazilian dates.
    e = campo(tcDat, 1, 4, 1, EncodeDateTime(2024, 5, 10, 8, 5, 3));
    EXPECT_EQ(e.alertas, std::vector<std::string>{
                             alerta("Tamanho maior que o máximo permitido [10/05/2024 08:05:03]")});
    // The bracketed value is 1234.5 as given, not the written 1234.50.
    e = campo(tcDe2, 1, 3, 1, 1234.5);
    EXPECT_EQ(e.alertas,
              std::vector<std::string>{alerta("Tamanho maior que o máximo permitido [1234.5]")});
    e = campo(tcDe4, 1, 3, 1, Currency::FromRaw(12345));
    EXPECT_EQ(e.alertas,
              std::vector<std::string>{alerta("Tamanho maior que o máximo permitido [1.2345]")});

    // Required, empty, minimum 0: no alert.
    EXPECT_TRUE(campo(tcStr, 0, 60, 1, "").alertas.empty());
}

// Emptiness and size are those of the text the filter leaves: a value made
// only of characters it drops is an empty field.
TEST(TGeradorCampo, EmptinessAndSizeAreThoseOfTheFilteredText) {
    // The default filter drops "€", so the value becomes empty: a required field gets the empty
    // element and the no-value alert.
    Escrito e = campo(tcStr, 1, 60, 1, "€");
    EXPECT_EQ(e.xml, "<c/>");
    EXPECT_EQ(e.alertas, std::vector<std::string>{alerta("Nenhum valor informado")});

    e = campo(tcStr, 1, 60, 0, " € ");
    EXPECT_EQ(e.xml, "");
    EXPECT_TRUE(e.alertas.empty());

    // Only "A" is left, one character under the minimum of 2, so the alert quotes the unfiltered
    // "A€".
    e = campo(tcStr, 2, 60, 1, "A€");
    EXPECT_EQ(e.xml, "<c>A</c>");
    EXPECT_EQ(e.alertas,
              std::vector<std::string>{alerta("Tamanho menor que o mínimo permitido [A€]")});

    // Unfiltered fields keep their text and its size.
    e = campo(tcStr, 1, 60, 1, "€", false);
    EXPECT_EQ(e.xml, "<c>€</c>");
    EXPECT_TRUE(e.alertas.empty());
}

TEST(TGeradorCampo, AlertsQuoteAtMostAHundredCharacters) {
    // The quote keeps the first 100 characters, the 99 x and the two-byte "ç", then appends "...";
    // the million "z" never reach the alert.
    const std::string longo = std::string(99, 'x') + "çy" + std::string(1'000'000, 'z');
    const Escrito e = campo(tcStr, 1, 60, 1, longo);
    EXPECT_EQ(e.alertas, std::vector<std::string>{alerta("Tamanho maior que o máximo permitido [" +
                                                         std::string(99, 'x') + "ç...]")});
}

TEST(TGeradorCampo, DecimalSizesCountTheSeparator) {
    const double d16 = 1234567890123.25; // 13 digits, separator, 2 decimals
    // Without SuprimirDecimais the limits gain one place for the separator. Maximum 15 admits the
    // 16-character "1234567890123.25" but not the 17-character value with 14 integer digits.
    EXPECT_TRUE(campo(tcDe2, 1, 15, 1, d16).alertas.empty());
    EXPECT_EQ(campo(tcDe2, 1, 15, 1, 12345678901234.25).alertas.size(), 1u);
    TGeradorOpcoes suprimir;
    suprimir.SuprimirDecimais = true;
    // With SuprimirDecimais the maximum is not raised, so the same 16 characters raise an alert.
    EXPECT_EQ(campo(tcDe2, 1, 15, 1, d16, true, suprimir).alertas.size(), 1u);
    // The raised minimum pads: min 4 becomes 5 -> "01.50".
    EXPECT_EQ(campo(tcDe2, 4, 15, 1, 1.5).xml, "<c>01.50</c>");
}

TEST(TGeradorCampo, DecimalOptions) {
    TGeradorOpcoes o;
    o.SuprimirDecimais = true;
    // SuprimirDecimais drops the decimals only of whole values. 12.001 rounds to 12.00 yet keeps
    // them.
    EXPECT_EQ(campo(tcDe2, 0, 15, 1, 12.0, true, o).xml, "<c>12</c>");
    EXPECT_EQ(campo(tcDe2, 0, 15, 1, Currency(12), true, o).xml, "<c>12</c>");
    EXPECT_EQ(campo(tcDe2, 0, 15, 1, 12.001, true, o).xml, "<c>12.00</c>");
    TGeradorOpcoes virgula;
    virgula.DecimalChar = ',';
    // DecimalChar sets the separator. 0.125, and the Currency with raw value 1250, both round to
    // "0,13".
    EXPECT_EQ(campo(tcDe2, 0, 15, 1, 0.125, true, virgula).xml, "<c>0,13</c>");
    EXPECT_EQ(campo(tcDe2, 0, 15, 1, Currency::FromRaw(1250), true, virgula).xml, "<c>0,13</c>");
}

TEST(TGeradorCampo, IntegersPadToTheMinimum) {
    // Integers are padded with zeros up to the minimum size. A zero is still written when
    // required, and dropped when optional.
    EXPECT_EQ(campo(tcInt, 8, 8, 1, 123).xml, "<c>00000123</c>");
    EXPECT_EQ(campo(tcInt, 1, 9, 1, 0).xml, "<c>0</c>");
    EXPECT_EQ(campo(tcInt, 1, 9, 0, 0).xml, "");
    EXPECT_EQ(campo(tcNumStr, 3, 3, 1, "7").xml, "<c>007</c>");
    EXPECT_EQ(campo(tcNumStr, 2, 9, 1, "12345").xml, "<c>12345</c>"); // never cut
}

TEST(TGeradorCampo, DigitsOnlyKindFlagsAnythingElse) {
    // tcEsp writes the value unchanged and only flags characters other than digits.
    Escrito e = campo(tcEsp, 1, 10, 1, "12a4");
    EXPECT_EQ(e.xml, "<c>12a4</c>");
    EXPECT_EQ(e.alertas, std::vector<std::string>{alerta("Conteúdo inválido")});
    // An empty tcEsp is flagged even when optional, though nothing is written.
    e = campo(tcEsp, 0, 10, 0, "");
    EXPECT_EQ(e.xml, "");
    EXPECT_EQ(e.alertas, std::vector<std::string>{alerta("Conteúdo inválido")});
    EXPECT_TRUE(campo(tcEsp, 0, 10, 0, "0099").alertas.empty());
}

TEST(TGeradorCampo, UnformattedKindsWriteAnEmptyElementWithoutChecks) {
    // These two kinds write an empty element whatever the value, even with minimum above maximum
    // and occurrence 0, and run no checks.
    for (auto tipo : {tcDe7, tcDatBol}) {
        const Escrito e = campo(tipo, 5, 1, 0, 12.5);
        EXPECT_EQ(e.xml, "<c></c>");
        EXPECT_TRUE(e.alertas.empty());
    }
}

TEST(TGeradorCampo, TextFilterAndWellFormedOutputWithoutIt) {
    // Under the default filter, CR LF becomes QuebraLinha, runs of blanks collapse to one and
    // accents are stripped. "&" is escaped.
    TGeradorOpcoes o;
    o.QuebraLinha = ";";
    EXPECT_EQ(campo(tcStr, 0, 99, 1, "Ação  &  cia\r\nfim", true, o).xml,
              "<c>Acao &amp; cia;fim</c>");
    // Turning off both options keeps the accents and the double blank.
    o.RetirarAcentos = false;
    o.RetirarEspacos = false;
    EXPECT_EQ(campo(tcStr, 0, 99, 1, "Ação  x", true, o).xml, "<c>Ação  x</c>");

    // With filtro false the writer still escapes "<", "&" and ">", but leaves quotes alone. A
    // value wholly wrapped in CDATA is kept. A "]]>" inside the CDATA splits it into two sections.
    // CDATA followed by more text is treated as plain text and escaped.
    struct Caso {
        const char *valor;
        const char *esperado;
    } casos[] = {
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {"\"aspas\" 'simples'", "\"aspas\" 'simples'"},
        {"<![CDATA[https://x.br/qr?p=1&q=2]]>", "<![CDATA[https://x.br/qr?p=1&q=2]]>"},
        {"<![CDATA[a]]>b]]>", "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"<![CDATA[]]>", "<![CDATA[]]>"},
        {"<![CDATA[x]]> fora", "&lt;![CDATA[x]]&gt; fora"},
        {"Ação", "Ação"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(campo(tcStr, 0, 99, 1, c.valor, false).xml,
                  std::string("<c>") + c.esperado + "</c>")
            << c.valor;
}

TEST(TGeradorCampo, FilteredContentIsExactlyTheTextFilter) {
    // The writer copies text the filter would leave alone without running it;
    // whatever the input and options, the content must be FiltrarTextoXml's.
    const std::vector<std::string> textos = {
        "PRODUTO 1",
        "a",
        "SÃO PAULO",
        "ÀÉÎÕÜ çñ ÿ",
        "  espaços  nas pontas  ",
        "dois  brancos",
        "um branco",
        " ",
        "a & b <c> \"d\" 'e'",
        "linha\r\nnova\rlinha\nfim",
        "\n",
        "fim\n",
        "tab\tx",
        "\x01\x1F controle \x7F",
        "\b\r\n",
        "inválido \xFF\xFE bytes \xC3",
        "€ fora do Latin-1 ™",
        "Ação  \r\n  cia",
        "Ç",
        "ç  ç",
    };
    // All 240 combinations of the two options, three line breaks and twenty texts. Each must match
    // FiltrarTextoXml run with the same options and its fourth argument true.
    const std::vector<std::string> quebras = {"", ";", "\n"};
    for (const bool acentos : {true, false})
        for (const bool espacos : {true, false})
            for (const auto &quebra : quebras)
                for (const auto &texto : textos) {
                    TGeradorOpcoes o;
                    o.RetirarAcentos = acentos;
                    o.RetirarEspacos = espacos;
                    o.QuebraLinha = quebra;
                    const std::string esperado =
                        FiltrarTextoXml(espacos, texto, acentos, true, quebra);
                    // An optional field that the filter empties is not written.
                    EXPECT_EQ(campo(tcStrOrig, 0, 99, 0, texto, true, o).xml,
                              esperado.empty() ? "" : "<c>" + esperado + "</c>")
                        << "[" << texto << "] acentos=" << acentos << " espacos=" << espacos
                        << " quebra=[" << quebra << "]";
                }
    // Default options strip accents and collapse and trim blanks, as these two plain cases show.
    TGeradorOpcoes o;
    EXPECT_EQ(campo(tcStr, 0, 99, 1, " SÃO  PAULO & CIA ", true, o).xml,
              "<c>SAO PAULO &amp; CIA</c>");
    EXPECT_EQ(campo(tcStr, 0, 99, 1, "EMPRESA LTDA", true, o).xml, "<c>EMPRESA LTDA</c>");
}

TEST(TGeradorCampo, AttributeAndPrefix) {
    TGerador g;
    g.Prefixo = "ns:";
    // ID, tag and attribute are trimmed. The attribute follows the tag after a single blank, and
    // the prefix goes on both opening and closing tags; an empty value makes a self-closing tag
    // that keeps its attribute.
    g.wCampo(tcStr, " X1 ", " c ", 0, 9, 1, "v", "d", true, "  a=\"1\" ");
    g.wCampo(tcStr, "X1", "e", 0, 9, 1, "", "d", true, "a=\"1\"");
    EXPECT_EQ(g.ArquivoFormatoXML, "<ns:c a=\"1\">v</ns:c><ns:e a=\"1\"/>");
}

TEST(TGeradorCampo, OnlyValidateRecordsAlertsAndWritesNothing) {
    TGeradorOpcoes o;
    // SomenteValidar records the size alert but writes no XML.
    o.SomenteValidar = true;
    const Escrito e = campo(tcStr, 1, 2, 1, "abc", true, o);
    EXPECT_EQ(e.xml, "");
    EXPECT_EQ(e.alertas.size(), 1u);
}

// After punctuation is removed, up to 11 digits become a CPF and more become a CNPJ, and an empty
// value also takes the CNPJ tag. With `zeros`, short numbers are padded and one over 14 digits is
// cut to 14. Without it the digits are written as they are, and a wrong count adds the combined
// E02-E03 alert.
TEST(TGeradorCNPJCPF, ChosenByTheNumberOfDigits) {
    struct Caso {
        const char *valor;
        bool obrigatorio;
        bool zeros;
        const char *xml;
        std::vector<std::string> alertas;
    } casos[] = {
        {"111.444.777-35", true, true, "<CPF>11144477735</CPF>", {}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"191", true, true, "<CPF>00000000191</CPF>", {}},
        {"191",
         true,
         false,
         "<CPF>191</CPF>",
         {"TAG: ID:E03/CPF(CPF) - Conteúdo inválido.",
          "TAG: ID:E02-E03/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
        {"",
         true,
         true,
         "<CNPJ>00000000000000</CNPJ>",
         {"TAG: ID:E02/CNPJ(CNPJ) - Conteúdo inválido."}},
        {"", false, true, "", {}},
        {"", true, false, "<CNPJ/>", {}},
        {"11144477736",
         true,
         true,
         "<CPF>11144477736</CPF>",
         {"TAG: ID:E03/CPF(CPF) - Conteúdo inválido."}},
        {"123456789012",
         true,
         true,
         "<CNPJ>00123456789012</CNPJ>",
         {"TAG: ID:E02/CNPJ(CNPJ) - Conteúdo inválido."}},
        {"123456789012",
         true,
         false,
         "<CNPJ>123456789012</CNPJ>",
         {"TAG: ID:E02/CNPJ(CNPJ) - Conteúdo inválido.",
          "TAG: ID:E02-E03/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
        // Digits cut away to make 14 are reported even when the 14 left pass the check.
        {"112223330001819",
         true,
         true,
         "<CNPJ>11222333000181</CNPJ>",
         {"TAG: ID:E02-E03/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
        {"112223330001819",
         true,
         false,
         "<CNPJ>112223330001819</CNPJ>",
         {"TAG: ID:E02/CNPJ(CNPJ) - Conteúdo inválido.",
          "TAG: ID:E02-E03/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.",
          "TAG: ID:E02/CNPJ() - Tamanho maior que o máximo permitido [112223330001819]."}},
    };
    for (const auto &c : casos) {
        TGerador g;
        g.wCampoCNPJCPF("E02", "E03", c.valor, c.obrigatorio, c.zeros);
        EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.valor << " " << c.zeros;
        auto alertas = g.ListaDeAlertas;
        auto esperados = c.alertas;
        // Alerts are sorted on both sides so that only their set is compared, not the order they
        // were recorded in.
        std::sort(alertas.begin(), alertas.end());
        std::sort(esperados.begin(), esperados.end());
        EXPECT_EQ(alertas, esperados) << c.valor << " " << c.zeros;
    }
}

TEST(TGeradorCNPJCPF, PartyDocumentsByCountry) {
    TGerador g;
    // With country 1058 the formatted numbers are stripped to digits and checked, and valid ones
    // record no alert.
    g.wCampoCNPJ("C02", "11.222.333/0001-81", 1058, true);
    g.wCampoCPF("C02a", "111.444.777-35", 1058, true);
    EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ><CPF>11144477735</CPF>");
    EXPECT_TRUE(g.ListaDeAlertas.empty());

    // Only the XML is cleared here, so the single alert expected next is the only alert recorded
    // so far.
    g.ArquivoFormatoXML.clear();
    g.wCampoCNPJ("C02", "11222333000182", 1058, true);
    // A failed CNPJ check uses the description "CNPJ(MF)".
    EXPECT_EQ(g.ListaDeAlertas,
              std::vector<std::string>{"TAG: ID:C02/CNPJ(CNPJ(MF)) - Conteúdo inválido."});
    g.ListaDeAlertas.clear();
    // A four-digit CPF is written as given and gets both the size alert and the content alert.
    g.wCampoCPF("C02a", "1234", 1058, true);
    EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000182</CNPJ><CPF>1234</CPF>");
    EXPECT_EQ(g.ListaDeAlertas,
              (std::vector<std::string>{
                  "TAG: ID:C02a/CPF(CPF) - Tamanho menor que o mínimo permitido [1234].",
                  "TAG: ID:C02a/CPF(CPF) - Conteúdo inválido."}));

    // With country 1600 both tags are written empty with no alert, even the one passed false.
    TGerador exterior;
    exterior.wCampoCNPJ("E02", "123", 1600, true);
    exterior.wCampoCPF("E03", "123", 1600, false);
    EXPECT_EQ(exterior.ArquivoFormatoXML, "<CNPJ/><CPF/>");
    EXPECT_TRUE(exterior.ListaDeAlertas.empty());
}

TEST(TGeradorGrupo, AlertPathFollowsTheOpenGroups) {
    TGerador g;
    // The path keeps each opened tag with its attributes, inside angle brackets.
    g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe1\"", "A01");
    g.wGrupo("emit", "C01");
    g.wGrupo("enderEmit", "C05");
    EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\" Id=\"NFe1\"><emit><enderEmit>");
    g.wGrupo("/enderEmit");
    g.wGrupo("/emit");
    // A group written with attributes is never matched by its closing tag.
    g.wGrupo("/infNFe");
    EXPECT_EQ(g.TagNivel(), "<infNFe versao=\"4.00\" Id=\"NFe1\">");

    const std::string antes = g.TagNivel();
    g.wGrupo("det nItem=\"1\"", "H01");
    g.wGrupo("prod", "I01");
    g.wGrupo("imposto", "M01");
    EXPECT_EQ(g.TagNivel(), antes + "<det nItem=\"1\"><prod><imposto>");
    // "/det" closes det along with the prod and imposto groups still open inside it.
    g.wGrupo("/det");
    EXPECT_EQ(g.TagNivel(), antes);

    // The entry "NFe xmlns" matches the NFe tag with its namespace, and "x" matches xPto at its
    // start, so neither enters the path.
    g.FIgnorarTagNivel = "|NFe xmlns|x|";
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    g.wGrupo("xPto");
    EXPECT_EQ(g.TagNivel(), antes);
}

TEST(TGeradorGrupo, IgnoredListEntriesMatchAtTheStartOrAfterABar) {
    struct Caso {
        const char *lista, *tag;
        bool ignorado;
    } casos[] = {
        {"|obsCont|obsFisco|", "obsCont xCampo=\"a\"", true},
        {"|obsCont|obsFisco|", "obsFisco", true},
        {"|obsCont|obsFisco|", "xobsCont", false},
        {"|b|", "a|b", true},
        {"|b|", "a|cb", false},
        {"obs", "obsFisco", true},
        {"||", "x", false},
        {"|ab|", "a", false},
        {"", "a", false},
        {"|obsCont|obsFisco|", "obsCont", true},
    };
    // One writer for all cases: each new list must be honoured at once.
    TGerador g;
    // Entries match at the start of the tag or after a bar in it, even without surrounding bars
    // ("obs" matches obsFisco). An empty entry matches nothing, and "ab" does not match "a".
    // Clearing the levels before each case isolates it.
    for (const auto &c : casos) {
        g.ReiniciarNiveis();
        g.FIgnorarTagNivel = c.lista;
        g.wGrupo(c.tag);
        EXPECT_EQ(g.TagNivel(), c.ignorado ? "" : std::string("<") + c.tag + ">")
            << c.lista << " " << c.tag;
    }
}

TEST(TGeradorGrupo, IndentationBySizeAndLevel) {
    // Each level indents by TamanhoIdentacao spaces and every line ends in CR LF. As the expected
    // text shows, after the self-closing "e/" the closing "</a>" is still indented by one level.
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.TamanhoIdentacao = 2;
    g.wGrupo("a");
    g.wGrupo("b");
    g.wCampo(tcStr, "", "c", 0, 9, 1, "1");
    g.wCampo(tcStr, "", "d", 0, 9, 1, "");
    g.wGrupo("/b");
    g.wGrupo("e/");
    g.wGrupo("/a");
    EXPECT_EQ(g.ArquivoFormatoXML, "<a>\r\n"
                                   "  <b>\r\n"
                                   "    <c>1</c>\r\n"
                                   "    <d/>\r\n"
                                   "  </b>\r\n"
                                   "  <e/>\r\n"
                                   "  </a>\r\n");

    // Without Identar the level stays; an ignored tag lowers it before writing.
    TGerador h;
    h.Opcoes.IdentarXML = true;
    h.FIgnorarTagIdentacao = "|Ref URI|";
    h.wGrupo("a");
    // False as the third argument writes at the current level without raising it. The entry "Ref
    // URI" lowers the level before its tag is written at column 0, then raises it again.
    h.wGrupo("x", "", false);
    h.wGrupo("Ref URI=\"#1\"");
    h.wGrupo("/a");
    // The unmatched "/z" takes the level to -1, which writes no spaces and is kept as it is.
    h.wGrupo("/z");
    EXPECT_EQ(h.ArquivoFormatoXML, "<a>\r\n   <x>\r\n<Ref URI=\"#1\">\r\n</a>\r\n</z>\r\n");
    EXPECT_EQ(h.Opcoes.FNivelIdentacao, -1);

    // ReiniciarNiveis resets the indentation level to 0 and clears both the path and IDNivel.
    h.ReiniciarNiveis();
    EXPECT_EQ(h.Opcoes.FNivelIdentacao, 0);
    EXPECT_EQ(h.TagNivel(), "");
    EXPECT_EQ(h.IDNivel, "");
}

// Records each hook call: Nivel with the ID passed and the writer's IDNivel at that moment, and
// Campo with the tag and its content.
class SaidaGravada : public SaidaTXTDoGerador {
public:
    std::vector<std::string> chamadas;
    void Nivel(TGerador &g, const std::string &ID) override {
        chamadas.push_back("N:" + ID + "/" + g.IDNivel);
    }
    void Campo(TGerador &, const std::string &Tag, const std::string &Conteudo) override {
        chamadas.push_back("C:" + Tag + "=" + Conteudo);
    }
};

TEST(TGeradorGrupo, TxtHooksSeeGroupsAttributesAndFormattedValues) {
    // The expected calls show the following. IDNivel holds the ID in capitals. Attributes reach
    // Campo as fields. Text arrives unescaped and unfiltered. An optional zero still calls Campo
    // with empty content, while occurrence -1 calls nothing. Closing a group calls Nivel with
    // empty IDs. A blank after "=" in an attribute does not stop its value from being read.
    SaidaGravada saida;
    TGerador g;
    g.SaidaTXT = &saida;
    g.wGrupo("det nItem=\"3\"", "h01");
    g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "Pão & cia");
    g.wCampo(tcDe2, "I10", "vProd", 1, 15, 0, 0.0);
    g.wCampo(tcDe2, "I11", "vUn", 1, 15, -1, 1.0);
    g.wGrupo("/det");
    g.wGrupo("obsCont xCampo= \"k\"", "Z04");
    EXPECT_EQ(saida.chamadas,
              (std::vector<std::string>{"N:h01/H01", "C:nItem=3", "C:xProd=Pão & cia",
                                        "C:vProd=", "N:/", "N:Z04/Z04", "C:xCampo=k"}));
    EXPECT_EQ(g.IDNivel, "Z04");
}

TEST(TGeradorTexto, RawTextAndSaving) {
    TGerador g;
    g.wGrupo("a");
    // wTexto appends its text exactly as given, without escaping.
    g.wTexto("<pre>&x;</pre>");
    EXPECT_EQ(g.ArquivoFormatoXML, "<a><pre>&x;</pre>");
    g.ArquivoFormatoTXT = "A|1|";

    const auto pasta = std::filesystem::temp_directory_path() / "gerador_test_salvar";
    std::filesystem::create_directories(pasta);
    // SalvarArquivo writes the XML by default, or the TXT text with fgTXT, each followed by CR LF,
    // and returns true.
    EXPECT_TRUE(g.SalvarArquivo(pasta / "a.xml"));
    EXPECT_TRUE(g.SalvarArquivo(pasta / "a.txt", TpcnFormatoGravacao::fgTXT));
    EXPECT_EQ(readFile(pasta / "a.xml"), "<a><pre>&x;</pre>\r\n");
    EXPECT_EQ(readFile(pasta / "a.txt"), "A|1|\r\n");
    std::filesystem::remove_all(pasta);
    // Once the folder is removed, saving into a missing folder throws instead of returning false.
    EXPECT_THROW(g.SalvarArquivo(pasta / "nao" / "existe.xml"), Exception);
}

TEST(TGeradorAlerta, TemplateAndBlankMessages) {
    TGerador g;
    // Every %ID% in the template is replaced, and this template adds no closing period.
    g.Opcoes.FormatoAlerta = "%ID%|%TAG%|%DESCRICAO%|%MSG%|%TAGNIVEL%|%ID%";
    g.wGrupo("a");
    // The description is trimmed, and a message made only of blanks records no alert.
    g.wAlerta("X1", "t", "  desc  ", "msg");
    g.wAlerta("X1", "t", "desc", "   ");
    EXPECT_EQ(g.ListaDeAlertas, std::vector<std::string>{"X1|t|desc|msg|<a>|X1"});
}

} // namespace
} // namespace orvo
