/*
 * Fixes the exact behaviour of the XML text helpers: escaping, decoding character references under
 * two name sets, folding accents to ASCII, replacing line breaks, masking an element's content,
 * and finding or removing a leading XML declaration. Each test is a table of inputs and exact
 * outputs, and the input is streamed on failure.
 */
#include "platform/util/xml_text.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(XmlText, Escape) {
    EXPECT_EQ(xmlEscape("a&b"), "a&amp;b");
    // Both kinds of quote are escaped, and the apostrophe becomes the numeric &#39;.
    EXPECT_EQ(xmlEscape("<x a=\"1\" b='2'>"), "&lt;x a=&quot;1&quot; b=&#39;2&#39;&gt;");
    // An existing entity is not recognised, so its ampersand is escaped again.
    EXPECT_EQ(xmlEscape("&amp;"), "&amp;amp;");
    // UTF-8 bytes outside ASCII pass through untouched.
    EXPECT_EQ(xmlEscape("ação"), "ação");
}

TEST(XmlText, DecodeCharRefs) {
    struct Case {
        const char *in;
        CharRefNames names;
        const char *out;
    };
    // References that don't decode stay as written: a lone "&", an empty or non-digit number,
    // zero, a surrogate and a value past U+10FFFF. Names beyond the five XML ones decode only with
    // CharRefNames::Latin, which matches case-sensitively (&AMP; and &CCEDIL; stay) and has no
    // &Ntilde;. "&amp;lt;" gives "&lt;" because the output is not scanned again.
    const Case cases[] = {
        {"AT&amp;T", CharRefNames::Xml, "AT&T"},
        {"&lt;a&gt; &quot;x&quot; &apos;y&apos;", CharRefNames::Xml, "<a> \"x\" 'y'"},
        {"a &b", CharRefNames::Xml, "a &b"},
        {"a & b;", CharRefNames::Xml, "a & b;"},
        {"&#65;&#x42;&#X43;&#233;", CharRefNames::Xml, "ABCé"},
        {"&#8364;&#x1F600;", CharRefNames::Xml, "€😀"},
        {"&#;&#x;&#12a;&#xZZ;&#0;&#xD800;&#x110000;", CharRefNames::Xml,
         "&#;&#x;&#12a;&#xZZ;&#0;&#xD800;&#x110000;"},
        {"&amp;lt;", CharRefNames::Xml, "&lt;"}, // one pass only
        {"&&amp;", CharRefNames::Xml, "&&"},
        {"&ccedil;&atilde;o", CharRefNames::Xml, "&ccedil;&atilde;o"},
        {"a&ccedil;&atilde;o", CharRefNames::Latin, "ação"},
        {"&Agrave;&Uuml;&uuml;&Ccedil;&Otilde;", CharRefNames::Latin, "ÀÜüÇÕ"},
        {"a&nbsp;b &euro;&cent;&pound;&yen;&copy;&reg;", CharRefNames::Latin, "a b €¢£¥©®"},
        {"&AMP; &Ccedil; &CCEDIL;", CharRefNames::Latin, "&AMP; Ç &CCEDIL;"},
        {"&Ntilde;", CharRefNames::Latin, "&Ntilde;"},
        {"fim &", CharRefNames::Latin, "fim &"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeCharRefs(c.in, c.names), c.out) << c.in;
}

TEST(XmlText, RemoveAccents) {
    struct Case {
        const char *in;
        const char *out;
    };
    // Latin-1 letters fold to a base letter, with fixed picks such as ð to o, Ø to 0, ß to B and ÷
    // to /. Tab and other control characters become a blank, but CR, LF and backspace stay. Any
    // other character becomes one blank per character, not per byte: 日本 gives two, and the € row
    // gives 11 before x and one after it. A stray 0xFF byte also becomes one blank.
    const Case cases[] = {
        {"Ação", "Acao"},
        {"ÀÁÂÃÄÅÆ àáâãäåæ", "AAAAAAA aaaaaaa"},
        {"Ç ç Ð ð Ñ ñ Ý ý ÿ", "C c D o N n Y y y"},
        {"ÈÉÊË ÌÍÎÏ ÒÓÔÕÖ ÙÚÛÜ", "EEEE IIII OOOOO UUUU"},
        {"èéêë ìíîï òóôõö ùúûü", "eeee iiii ooooo uuuu"},
        {"× Ø ø Þ þ ß ÷", "x 0 0 b b B /"},
        {"a\tb\x01", "a b "},
        {"l1\r\nl2\bz", "l1\r\nl2\bz"},
        {"€ º ª ½ Œ “x”", "           x "}, // 11 blanks before x
        {"日本", "  "},
        {"a\xFF", "a "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(removeAccents(c.in), c.out) << c.in;
}

TEST(XmlText, ReplaceLineBreaks) {
    EXPECT_EQ(replaceLineBreaks("a\r\nb", ";"), "a;b");
    // CRLF counts as one break and a lone CR or LF as one each, so two CRLFs in a row give two
    // separators.
    EXPECT_EQ(replaceLineBreaks("a\rb\nc\r\n\r\nd", "|"), "a|b|c||d");
    EXPECT_EQ(replaceLineBreaks("a\r\nb\rc", "\n"), "a\nb\nc");
    // An empty replacement simply deletes the breaks.
    EXPECT_EQ(replaceLineBreaks("a\nb", ""), "ab");
    EXPECT_EQ(replaceLineBreaks("sem quebra", ";"), "sem quebra");
}

TEST(XmlText, MaskElementContent) {
    struct Caso {
        const char *texto;
        const char *esperado;
    };
    // The name matches with or without a prefix and with attributes, but not as the start of a
    // longer name. An empty element is left alone, and content with no end tag is replaced up to
    // the end of the text.
    const Caso casos[] = {
        {"<a><codigoCsc>ABC</codigoCsc></a>", "<a><codigoCsc>****</codigoCsc></a>"},
        {"<d><codigoCsc>1</codigoCsc><codigoCsc>2</codigoCsc></d>",
         "<d><codigoCsc>****</codigoCsc><codigoCsc>****</codigoCsc></d>"},
        {"<n:codigoCsc x=\"1\">S</n:codigoCsc>", "<n:codigoCsc x=\"1\">****</n:codigoCsc>"},
        {"<codigoCsc/><idCsc>1</idCsc>", "<codigoCsc/><idCsc>1</idCsc>"},
        {"<codigoCscX>V</codigoCscX>", "<codigoCscX>V</codigoCscX>"},
        {"<codigoCsc>SEGREDO-CORTADO", "<codigoCsc>****"},
        {"sem elementos", "sem elementos"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(maskElementContent(c.texto, "codigoCsc", "****"), c.esperado) << c.texto;
}

// Only a declaration at the start counts: a processing instruction, a
// "<?xml" that is no declaration or one after other markup stays in the text.
TEST(XmlText, LeadingXmlDeclaration) {
    struct Caso {
        std::string texto;
        std::string declaracao;
        std::string sem;
    };
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // The declaration may follow a BOM and whitespace, which withoutXmlDeclaration keeps. A
    // declaration that never reaches "?>" counts as none, and the text comes back unchanged.
    const Caso casos[] = {
        {utf8 + "<a/>", utf8, "<a/>"},
        {"\xEF\xBB\xBF\r\n " + utf8 + "<a/>", utf8, "\xEF\xBB\xBF\r\n <a/>"},
        {"<?xml\tversion='1.0'?><a><?b c?></a>", "<?xml\tversion='1.0'?>", "<a><?b c?></a>"},
        {"<a><?pi x?></a>", "", "<a><?pi x?></a>"},
        {"<?pi x?><a/>", "", "<?pi x?><a/>"},
        {"<?xml-stylesheet href=\"a\"?><a/>", "", "<?xml-stylesheet href=\"a\"?><a/>"},
        {"<!-- c --><?xml version=\"1.0\"?><a/>", "", "<!-- c --><?xml version=\"1.0\"?><a/>"},
        {"<?xml version=\"1.0\"", "", "<?xml version=\"1.0\""},
        {"<?xml", "", "<?xml"},
        {"", "", ""},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(leadingXmlDeclaration(c.texto), c.declaracao) << c.texto;
        EXPECT_EQ(withoutXmlDeclaration(c.texto), c.sem) << c.texto;
    }
}

} // namespace
} // namespace orvo
