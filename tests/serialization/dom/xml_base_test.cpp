/*
 * Exercises the typed field readers and text helpers of the XML base layer against small parsed
 * documents. The Campos helper wraps each string in a <v> child of a root <r>, so each table row
 * becomes one field node that LerCampoTipado reads into a ValorXml variant for comparison. Rows
 * cover trimming, integer and decimal parsing, the date and time layouts, empty and absent nodes,
 * implied decimal places and malformed input that must raise. Other tests check the attribute and
 * CNPJ/CPF readers, the LimparTextoXml switches and the code-to-enum lookups over parallel arrays.
 */
#include "serialization/dom/xml_base.h"

#include "platform/exceptions.h"
#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <array>

namespace orvo {
namespace {

using K = TTipoCampoXml;

// A document with one child <v> per content, read back by position.
class Campos {
public:
    // Content is spliced into the markup without escaping, so Campos({"a", "b"}) loads
    // <r><v>a</v><v>b</v></r> and a row may hold only text the parser accepts.
    explicit Campos(std::initializer_list<std::string> contents) {
        std::string xml = "<r>";
        for (const auto &content : contents)
            xml += "<v>" + content + "</v>";
        doc_.LoadFromXml(xml + "</r>");
    }
    // Each content makes exactly one <v>, so index i is the node of the i-th content; an index
    // past the end goes through Childrens()[i], which raises EArgumentOutOfRange in the document
    // tests.
    TOrvoXmlNode *operator[](int i) const { return &doc_.Root()->Childrens()[i]; }

private:
    // Owns the whole tree; pointers handed out by operator[] are valid only while this object
    // lives.
    TOrvoXmlDocument doc_;
};

// Time parts default to zero, so Data(2024, 5, 1) matches a date-only field read at midnight.
DataHoraXml Data(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return {EncodeDateTime(y, m, d, h, n, s)};
}

// Holds only the EncodeTime part, with no date, to match the time-only kinds.
DataHoraXml Hora(int h, int n, int s) {
    return {EncodeTime(h, n, s)};
}

// Each decimal kind maps to its own place count, and every non-decimal kind sampled in the loop
// maps to -1.
TEST(CasasDecimais, DecimalKindsOnly) {
    using K = TTipoCampoXml;
    EXPECT_EQ(CasasDecimais(K::tcxDec2), 2);
    EXPECT_EQ(CasasDecimais(K::tcxDec3), 3);
    EXPECT_EQ(CasasDecimais(K::tcxDec4), 4);
    EXPECT_EQ(CasasDecimais(K::tcxDec5), 5);
    EXPECT_EQ(CasasDecimais(K::tcxDec6), 6);
    EXPECT_EQ(CasasDecimais(K::tcxDec7), 7);
    EXPECT_EQ(CasasDecimais(K::tcxDec8), 8);
    EXPECT_EQ(CasasDecimais(K::tcxDec10), 10);
    for (K outro : {K::tcxTexto, K::tcxInteiro, K::tcxInteiro64, K::tcxHora, K::tcxLogico})
        EXPECT_EQ(CasasDecimais(outro), -1);
}

// The date rows show that a -03:00 offset does not shift the result, which stays 10:20:30; an
// all-zero date reads as DataHoraXml{0}; unreadable seconds leave 10:20 with zero seconds; and
// only the word true, trimmed and in any case, is true, so "1" is false.
TEST(LerCampoTipado, EachKindReadsItsValue) {
    // expected is a variant, so a row also fails when the reader returns the right number in the
    // wrong alternative, such as int32 instead of int64.
    struct Case {
        const char *content;
        K kind;
        ValorXml expected;
    };
    // The integer rows show that only digits are kept: "-15" loses its sign, "1a2b3" reads 123,
    // and a value too wide for 32 bits reads 0 as tcxInteiro but is read whole as tcxInteiro64.
    // Both "1.234,56" and "1,234.56" read 1234.56, whichever grouping style is used.
    const Case cases[] = {
        {" abc ", K::tcxTexto, std::string("abc")},
        {"0012", K::tcxDigitos, std::string("0012")},
        {" texto  original ", K::tcxTextoOriginal, std::string("texto  original")},
        {"007", K::tcxNumeroTexto, std::string("007")},
        {"-15", K::tcxInteiro, std::int32_t{15}},
        {"1a2b3", K::tcxInteiro, std::int32_t{123}},
        {"abc", K::tcxInteiro, std::int32_t{0}},
        {"99999999999", K::tcxInteiro, std::int32_t{0}}, // does not fit
        {"99999999999", K::tcxInteiro64, std::int64_t{99999999999}},
        {"1.234,56", K::tcxDec2, 1234.56},
        {"1,234.56", K::tcxDec2, 1234.56},
        {"0.123", K::tcxDec3, 0.123},
        {"abc", K::tcxDec4, 0.0},
        {"2.5", K::tcxDec10, 2.5},
        {"2024-05-01T10:20:30-03:00", K::tcxDataHora, Data(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01", K::tcxData, Data(2024, 5, 1)},
        {"20240501", K::tcxDataCompacta, Data(2024, 5, 1)},
        {"01/05/2024", K::tcxDataBR, Data(2024, 5, 1)},
        {"05/01/2024", K::tcxDataUSA, Data(2024, 5, 1)},
        {"20240501102030", K::tcxDataHoraCompacta, Data(2024, 5, 1, 10, 20, 30)},
        {"0000-00-00", K::tcxData, DataHoraXml{0}},
        {"10:20:30", K::tcxHora, Hora(10, 20, 30)},
        {"10:20", K::tcxHora, Hora(10, 20, 0)},
        {"10:20:zz", K::tcxHora, Hora(10, 20, 0)},
        {"102030", K::tcxHoraCompacta, Hora(10, 20, 30)},
        {" TRUE ", K::tcxLogico, true},
        {"false", K::tcxLogico, false},
        {"1", K::tcxLogico, false},
    };
    // Each row gets its own document, so no row can see another row's node.
    for (const auto &c : cases) {
        Campos campos({c.content});
        // The message names the content and the numeric kind, so a failing row can be found in the
        // table.
        EXPECT_EQ(LerCampoTipado(campos[0], c.kind), c.expected)
            << c.content << " as kind " << static_cast<int>(c.kind);
    }
}

// An absent node and an empty element must read the same way: an empty string for text kinds, zero
// of the matching width for numbers, DataHoraXml{0} for every date and time kind and false for the
// logical kind.
TEST(LerCampoTipado, AbsentOrEmptyFieldReadsAsZeroFalseOrEmpty) {
    Campos campos({""});
    // The cast gives the initializer list a single element type, so the null pointer and the real
    // node can share one loop.
    for (TOrvoXmlNode *node : {static_cast<TOrvoXmlNode *>(nullptr), campos[0]}) {
        EXPECT_EQ(LerCampoTipado(node, K::tcxTexto), ValorXml(std::string()));
        EXPECT_EQ(LerCampoTipado(node, K::tcxNumeroTexto), ValorXml(std::string()));
        EXPECT_EQ(LerCampoTipado(node, K::tcxInteiro), ValorXml(std::int32_t{0}));
        EXPECT_EQ(LerCampoTipado(node, K::tcxInteiro64), ValorXml(std::int64_t{0}));
        EXPECT_EQ(LerCampoTipado(node, K::tcxDec2), ValorXml(0.0));
        for (K kind : {K::tcxData, K::tcxDataHora, K::tcxHora, K::tcxDataCompacta,
                       K::tcxHoraCompacta, K::tcxDataBR, K::tcxDataHoraCompacta, K::tcxDataUSA})
            EXPECT_EQ(LerCampoTipado(node, kind), ValorXml(DataHoraXml{0}));
        EXPECT_EQ(LerCampoTipado(node, K::tcxLogico), ValorXml(false));
    }
}

// With SetFloatIsIntString set, the digits are read as an integer and divided by ten to the kind's
// place count: "12345" as tcxDec2 is 123.45, as tcxDec4 is 1.2345, and "5" as tcxDec2 is 0.05. An
// 11-digit value beyond the 32-bit range still reads whole under tcxDec10.
TEST(LerCampoTipado, ImpliedDecimalPlaces) {
    Campos campos({"12345", "5", "12345678901", "12a"});
    // The flag is set on each node, so every field in the document needs its own call.
    for (int i = 0; i < 4; ++i)
        campos[i]->SetFloatIsIntString(true);
    EXPECT_EQ(LerCampoTipado(campos[0], K::tcxDec2), ValorXml(123.45));
    EXPECT_EQ(LerCampoTipado(campos[0], K::tcxDec4), ValorXml(1.2345));
    EXPECT_EQ(LerCampoTipado(campos[1], K::tcxDec2), ValorXml(0.05));
    EXPECT_EQ(LerCampoTipado(campos[2], K::tcxDec10), ValorXml(1.2345678901));
    // Unlike the plain integer kinds, which skip non-digits, this path rejects "12a" with
    // EConvertError.
    EXPECT_THROW(LerCampoTipado(campos[3], K::tcxDec2), EConvertError);
}

// Every layout must raise instead of returning zero when it meets bad digits, an out-of-range part
// such as hour 25 or month 13, or a wrong length such as a seven-digit compact date.
TEST(LerCampoTipado, MalformedFieldsRaise) {
    const std::pair<const char *, K> malformed[] = {
        {"xx:20:30", K::tcxHora},        {"10:yy:30", K::tcxHora},
        {"25:00:00", K::tcxHora},        {"1x2030", K::tcxHoraCompacta},
        {"2024-13-45", K::tcxData},      {"2024-05-01Tab:00:00", K::tcxDataHora},
        {"2024050", K::tcxDataCompacta}, {"01/05/2024x", K::tcxDataBR},
        {"13/13/2024", K::tcxDataUSA},   {"2024050110203x", K::tcxDataHoraCompacta},
    };
    for (const auto &[content, kind] : malformed) {
        Campos campos({content});
        EXPECT_THROW(LerCampoTipado(campos[0], kind), EConvertError) << content;
    }

    Campos campos({"qualquer"});
    // EConvertError is caught first, so that if it derives from Exception a conversion error is
    // reported as the wrong type instead of reaching the message check.
    try {
        // The number 23 cast to the kind type must raise a plain Exception and not an
        // EConvertError.
        LerCampoTipado(campos[0], static_cast<K>(23));
        FAIL() << "no exception";
    } catch (const EConvertError &) {
        FAIL() << "wrong exception";
    } catch (const Exception &e) {
        // The message is compared verbatim: the node name in angle brackets, then the node's
        // content.
        EXPECT_STREQ(e.what(), "Node <v> com conteúdo inválido. qualquer");
    }
}

// The emit child has a blank CNPJ and yields its CPF, dest has both and yields the CNPJ, and the
// lowercase cnpj under outro is not matched, so it gives an empty string.
TEST(XmlBase, AttributeAndCnpjCpfReaders) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<r a=\" 1.00 \"><emit><CNPJ> </CNPJ><CPF>12345678909</CPF></emit>"
                    "<dest><CNPJ>11222333000181</CNPJ><CPF>12345678909</CPF></dest>"
                    "<outro><cnpj>1</cnpj></outro></r>");
    const auto &items = doc.Root()->Childrens();
    // Attribute content is trimmed, and a null attribute reads as an empty string.
    EXPECT_EQ(LerConteudoAtributo(doc.Root()->Attributes()["a"]), "1.00");
    EXPECT_EQ(LerConteudoAtributo(nullptr), "");
    EXPECT_EQ(LerCNPJCPFNo(items.Find("emit")), "12345678909");
    EXPECT_EQ(LerCNPJCPFNo(items.Find("dest")), "11222333000181");
    EXPECT_EQ(LerCNPJCPFNo(items.Find("outro")), "");
    EXPECT_EQ(LerCNPJCPFNo(nullptr), "");
}

TEST(XmlBase, LimparTextoXml) {
    // Fields follow the order of LimparTextoXml's parameters: collapse spaces, text, strip
    // accents, replace breaks, and the text put in place of each break.
    struct Case {
        bool espacos;
        const char *texto;
        bool acentos;
        bool quebras;
        const char *quebra;
        const char *esperado;
    };
    // Tabs and runs of blanks collapse to one space and the ends are trimmed. CRLF, CR and LF each
    // count as one break. Breaks stay when replacement is off, accents stay when stripping is off,
    // and blanks around a lone break clean to an empty string.
    const Case cases[] = {
        {true, "  Ação   com\tacento  ", true, true, ";", "Acao com acento"},
        {false, "a   b", true, true, ";", "a   b"},
        {true, "linha 1\r\nlinha 2\rlinha 3\nfim", true, true, ";", "linha 1;linha 2;linha 3;fim"},
        {true, "linha 1\nlinha 2", true, false, ";", "linha 1\nlinha 2"},
        {true, "linha 1\nlinha 2", true, true, "\n", "linha 1\nlinha 2"},
        {true, "Ação ü", false, true, ";", "Ação ü"},
        {true, " \n ", true, true, ";", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LimparTextoXml(c.espacos, c.texto, c.acentos, c.quebras, c.quebra), c.esperado)
            << c.texto;
}

TEST(XmlBase, CodePairConversions) {
    // Only an exact, case-insensitive true gives "True"; a leading blank or empty input gives
    // "False".
    EXPECT_EQ(NormalizarTextoLogico("tRuE"), "True");
    EXPECT_EQ(NormalizarTextoLogico(" true"), "False");
    EXPECT_EQ(NormalizarTextoLogico(""), "False");

    // texts and values are parallel arrays matched by index, with 30 paired to both "b" and "c".
    const std::array<std::string_view, 4> texts{"a", "B", "b", "c"};
    const std::array<int, 4> values{10, 20, 30, 30};
    bool ok = false;
    EXPECT_EQ(CodigoParaEnumeradoVar<int>(ok, "b", texts, values), 30); // last match wins
    EXPECT_TRUE(ok);
    // With no match the result is the first value, 10, and ok turns false, so callers must check
    // ok rather than the value.
    EXPECT_EQ(CodigoParaEnumeradoVar<int>(ok, "x", texts, values), 10);
    EXPECT_FALSE(ok);
    // The reverse lookup of 30 gives "c", the later of its two texts, and an unknown value gives
    // an empty code.
    EXPECT_EQ(EnumeradoVarParaCodigo<int>(30, texts, values), "c");
    EXPECT_EQ(EnumeradoVarParaCodigo<int>(99, texts, values), "");

    EXPECT_EQ(TipoAmbienteXmlParaCodigo(TOrvoTipoAmbiente::taProducao), "1");
    EXPECT_EQ(TipoAmbienteXmlParaCodigo(TOrvoTipoAmbiente::taHomologacao), "2");
    EXPECT_EQ(CodigoParaTipoAmbienteXml(ok, "2"), TOrvoTipoAmbiente::taHomologacao);
    EXPECT_TRUE(ok);
    // An unknown code falls back to taProducao with ok false.
    EXPECT_EQ(CodigoParaTipoAmbienteXml(ok, "3"), TOrvoTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace orvo
