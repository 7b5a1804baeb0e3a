#include "platform/util/xml_prescan.h"

#include "support/formas_xml.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace orvo {
namespace {

using xmlprescan::Encoding;
using xmlprescan::Refusal;

const std::string kTooManyInScope =
    "Documento XML recusado: elemento <x> com mais de 32 declarações de namespace em vigor";

TEST(XmlPrescan, WhatDocumentsHoldPasses) {
    const std::string cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body><r "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao='4.00'><cStat>107</cStat></r>"
        "</soap:Body></soap:Envelope>",
        "\xEF\xBB\xBF<?xml version='1.0' standalone='yes' ?>\n<r" + testing::Atributos(64) + "/>",
        // 32 in scope at most: each sibling's declarations end with it.
        "<r" + testing::Declaracoes(16) + ">" +
            testing::Repetido("<x" + testing::Declaracoes(16, 16) + "/>", 1000) +
            testing::Repetido("<x" + testing::Declaracoes(16, 16) + "><y/></x>", 1000) + "</r>",
        // What comments, sections, instructions and values hold is text:
        // neither its declarations nor its attributes count, nor does markup
        // written in it.
        "<r" + testing::Declaracoes(20) + "><!-- <x" + testing::Declaracoes(20, 20) +
            "> --><![CDATA[<x" + testing::Declaracoes(20, 20) + ">]]><?pi <x" +
            testing::Declaracoes(20, 20) + ">?><v a=\"<x" + "\"/></r>",
        "<r><![CDATA[<x" + testing::Atributos(65) + "/>]]></r>",
        "<r><!--<x" + testing::Atributos(65) + "/>--><?pi <x" + testing::Atributos(65) + "/>?></r>",
        "<r><![CDATA[<!DOCTYPE r [<!ENTITY e 'x'>]><!-- a -- b -->]]><!-- <!ATTLIST r a CDATA "
        "'1'> --><?pi <!ELEMENT r ANY> -- ?></r>",
        "<!-- antes --><?pi?><r/><!----><!-- depois - e -->",
        // After the root element and before it, where the parser stops.
        "<r" + testing::Declaracoes(20) + "/><x" + testing::Declaracoes(20, 20) + "/>",
        "texto<x" + testing::Declaracoes(20) + "><x" + testing::Declaracoes(20, 20) + "/></x>",
        // Not XML at all: the parser says so.
        "",
        "isto não é XML",
        "<",
        "<<<>>>",
        "<r a='1",
        "</r>",
        // Cut inside the opening of a comment or a section.
        "<r><!",
        "<r><!-",
        "<r><![CDA",
    };
    for (const std::string &xml : cases) {
        SCOPED_TRACE(xml.substr(0, 120));
        EXPECT_EQ(Refusal(xml, Encoding::Utf8), "");
    }
}

TEST(XmlPrescan, ShapesTheParserWouldReadInQuadraticTime) {
    struct Case {
        const char *name;
        std::string xml;
        std::string refusal;
    };
    const Case cases[] = {
        {"65 attributes", "<r><x" + testing::Atributos(65) + "/></r>",
         "Documento XML recusado: elemento <x> com mais de 64 atributos"},
        {"attributes and declarations together",
         "<x" + testing::Atributos(40) + testing::Declaracoes(25) + ">",
         "Documento XML recusado: elemento <x> com mais de 64 atributos"},
        {"attributes of an element inside a section",
         "<r><![CDATA[x]]><x" + testing::Atributos(65) + "/></r>",
         "Documento XML recusado: elemento <x> com mais de 64 atributos"},
        {"33 declarations on one element", "<x" + testing::Declaracoes(33) + "/>", kTooManyInScope},
        {"declarations of the ancestors add up",
         "<r" + testing::Declaracoes(20) + "><q><x" + testing::Declaracoes(13, 20) + "/></q></r>",
         "Documento XML recusado: elemento <x> com mais de 32 declarações de namespace em vigor"},
        {"a name the reason cannot show", "<\x01" + testing::Atributos(65),
         "Documento XML recusado: elemento com mais de 64 atributos"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.xml, Encoding::Utf8), c.refusal);
    }
}

// Where the text breaks the grammar, the look stops and the parser may read
// it only up to and with that spot (with a broken character, the bytes
// libxml2 shows of it): what follows is never counted, nor guessed at, nor
// read by the parser, whatever the parser would do there.
TEST(XmlPrescan, StopsWhereTheTextBreaksTheGrammar) {
    const std::string r = "<r" + testing::Declaracoes(20) + ">";
    const std::string inner = "<x" + testing::Declaracoes(20, 20) + "/>";
    struct Case {
        const char *name;
        std::string read; // what the parser may read
        std::string rest; // what it never gets
    };
    const Case cases[] = {
        {"control character in a comment", r + "<!-- \x01 --", "> " + inner + "</r>"},
        {"broken UTF-8 in a comment", r + "<!-- \xF5 --", "> " + inner + "</r>"},
        {"surrogate in a comment", r + "<!-- \xED\xA0\x80 ", "--> " + inner + "</r>"},
        {"control character in a section", r + "<![CDATA[\x02   ", "]]>" + inner + "</r>"},
        {"control character in an instruction", r + "<?pi \x03   ", "?>" + inner + "</r>"},
        {"instruction without a target", r + "<? ", inner + " ?></r>"},
        {"value broken by a \"<\"", r + "<v a=\"<", "x\"/>" + inner + "</r>"},
        {"value with a control character", r + "<v a=\"\x04\"/>", inner + "</r>"},
        {"start tag without blank", r + "<v a='1'b='2'/>", inner + "</r>"},
        {"start tag cut by a \"/\"", r + "<v /x", inner + "</r>"},
        {"attribute without \"=\"", r + "<v a b", "='1'/>" + inner + "</r>"},
        {"end tag of another element", r + "<v></w>", inner + "</r>"},
        {"end tag not ended", r + "<v></v x", ">" + inner + "</r>"},
        {"end tag before the root element", "</r>", inner},
        {"text before the root element", " t", "exto" + inner},
        {"text after the root element", r + "</r>\n x", "yz" + inner},
        {"element after the root element", r + "</r><", "x" + inner.substr(2)},
        {"section before the root element", "<![CDATA[", "x]]>" + inner},
        {"section after the root element", "<r/><![CDATA[", "x]]>" + inner},
        // Where the reading ends at the end of the text, all of it.
        {"comment not ended", r + "<!-- " + inner, ""},
        {"instruction not ended", r + "<?pi " + inner, ""},
        {"section not ended", r + "<![CDATA[" + inner, ""},
        {"cut inside the opening of a comment", r + "<!-", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Encoding encoding : {Encoding::Utf8, Encoding::Declared}) {
            const xmlprescan::Look look = xmlprescan::Read(c.read + c.rest, encoding);
            EXPECT_EQ(look.refusal, "");
            EXPECT_EQ(look.readable, c.read.size());
        }
    }
    const std::string whole = "<?xml version='1.0'?>" + r + "<v a='1'/><!-- c --><?pi x?></r>";
    EXPECT_EQ(xmlprescan::Read(whole, Encoding::Utf8).readable, whole.size());
}

// An XML declaration is read by the grammar in both entries, and one out of
// it is refused, naming what the look met and where; libxml2, told to
// ignore the declared encoding, would read on past some of them.
TEST(XmlPrescan, DeclarationsOutOfTheGrammarAreRefused) {
    const std::string over = "<x" + testing::Atributos(65) + "/>";
    struct Case {
        std::string declaration;
        std::string fault;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"no\"?>",
         "falta um espaço antes de standalone (posição 37 da declaração)"},
        {"<?xml version='1.0'encoding='UTF-8'?>",
         "falta um espaço antes de encoding (posição 20 da declaração)"},
        {"<?xml version='1.0'standalone='yes'?>",
         "falta um espaço antes de standalone (posição 20 da declaração)"},
        {"<?xml encoding='UTF-8'?>", "version esperado (posição 7 da declaração)"},
        {"<?xml version '1.0'?>", "\"=\" esperado depois de version (posição 15 da declaração)"},
        {"<?xml version=1.0?>", "aspas esperadas no valor de version (posição 15 da declaração)"},
        {"<?xml version='1.0\"?>", "valor de version inválido (posição 19 da declaração)"},
        {"<?xml version='1'?>", "valor de version inválido (posição 17 da declaração)"},
        {"<?xml version='1.0' encoding=''?>",
         "valor de encoding inválido (posição 31 da declaração)"},
        {"<?xml version='1.0' encoding='UTF 8'?>",
         "valor de encoding inválido (posição 34 da declaração)"},
        {"<?xml version='1.0' standalone='sim'?>",
         "standalone só aceita yes ou no (posição 33 da declaração)"},
        {"<?xml version='1.0' standalone='yes' encoding='UTF-8'?>",
         "\"?>\" esperado (posição 38 da declaração)"},
        {"<?xml version='1.0' x='1'?>", "\"?>\" esperado (posição 21 da declaração)"},
        {"<?xml version='1.0'", "\"?>\" esperado (posição 20 da declaração)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        for (const Encoding encoding : {Encoding::Utf8, Encoding::Declared}) {
            EXPECT_EQ(Refusal(c.declaration + over, encoding),
                      "Documento XML recusado: declaração XML inválida: " + c.fault);
            EXPECT_EQ(Refusal("\xEF\xBB\xBF" + c.declaration + "<r/>", encoding),
                      "Documento XML recusado: declaração XML inválida: " + c.fault);
        }
    }
}

// Names outside ASCII, and bytes of a one-byte encoding a file declares,
// are read as what they are: what follows them is read by the grammar.
TEST(XmlPrescan, ReadsNamesAndBytesOutsideAscii) {
    const std::string over = "<r>" + testing::Repetido("<x" + testing::Declaracoes(1) + "/>", 33) +
                             "<y" + testing::Declaracoes(33) + "/></r>";
    const std::string section = "<r><![CDATA[<!x]]></r>";
    const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
    struct Case {
        const char *name;
        std::string prolog;
        Encoding encoding;
    };
    const Case cases[] = {
        {"Latin-1 in a comment", latin1 + "<!-- a\xF5 -->", Encoding::Declared},
        {"Latin-1 in an instruction", latin1 + "<?pi a\xF5?>", Encoding::Declared},
        {"UTF-8 in a comment", "<?xml version='1.0'?><!-- ação -->", Encoding::Utf8},
        {"instruction named outside ASCII", "<?a\xC3\xA7\xC3\xA3o x?>", Encoding::Utf8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.prolog + section, c.encoding), "");
        EXPECT_EQ(Refusal(c.prolog + over, c.encoding),
                  "Documento XML recusado: elemento <y> com mais de 32 declarações de namespace "
                  "em vigor");
    }
    EXPECT_EQ(Refusal("<a\xC3\xA7\xC3\xA3o>" + section + "</a\xC3\xA7\xC3\xA3o>", Encoding::Utf8),
              "");
    EXPECT_EQ(Refusal("<a\xC3\xA7\xC3\xA3o>" + over + "</a\xC3\xA7\xC3\xA3o>", Encoding::Utf8),
              "Documento XML recusado: elemento <y> com mais de 32 declarações de namespace em "
              "vigor");
}

// Default attributes from a document type (which the parser adds to every
// element of their name, and which no start tag shows) and a comment full of
// "--" (which the parser copies at each one) never reach the parser: no
// document of the layout holds a markup declaration or such a comment.
TEST(XmlPrescan, MarkupDeclarationsAndBrokenCommentsAreRefused) {
    const std::string dtd = "Documento XML com DTD não é aceito";
    const std::string comment = "Documento XML recusado: comentário com \"--\" antes do seu fim";
    const std::string defaults = testing::PadroesDeAtributo(300);
    const std::string doctype = "<!DOCTYPE r [" + defaults + "]>";
    const std::string elements = "<r>" + testing::Repetido("<x/>", 100) + "</r>";
    struct Case {
        const char *name;
        std::string xml;
        std::string refusal;
    };
    const Case cases[] = {
        {"document type", doctype + elements, dtd},
        {"document type after the declaration", "<?xml version=\"1.0\"?>\n" + doctype + elements,
         dtd},
        // The parser stops calling back at its first error: the document type
        // after it went unnoticed, its defaults did not.
        {"document type after a broken comment", "<!-- a -- b -->" + doctype + elements, comment},
        {"document type after a version the parser refuses",
         "<?xml version=\"2.0\"?>" + doctype + elements, dtd},
        {"document type after a name the look cannot follow",
         "<?xml version=\"1.0\"?><\xC3\x97>" + doctype + elements, dtd},
        {"document type inside the root element", "<r>" + doctype + "</r>", dtd},
        {"document type after it", "<r/>" + doctype, dtd},
        {"comment full of \"--\"", "<r><!--" + testing::Repetido("--", 1000) + "--></r>", comment},
        {"comment ending in \"--->\"", "<r><!-- a ---></r>", comment},
        {"broken comment after the root element", "<r/><!-- -- -->", comment},
        {"entity", "<r><!ENTITY e \"x\"></r>",
         "Documento XML recusado: declaração de marcação <!ENTITY não é aceita"},
        {"attribute list", "<!ATTLIST r a CDATA \"1\"><r/>",
         "Documento XML recusado: declaração de marcação <!ATTLIST não é aceita"},
        {"element", "<r/><!ELEMENT r ANY>",
         "Documento XML recusado: declaração de marcação <!ELEMENT não é aceita"},
        {"section outside an element", "<![INCLUDE[<r/>]]>",
         "Documento XML recusado: declaração de marcação não é aceita"},
        {"neither a comment nor a section", "<r><!-x</r>",
         "Documento XML recusado: declaração de marcação não é aceita"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.xml, Encoding::Utf8), c.refusal);
        EXPECT_EQ(Refusal(c.xml, Encoding::Declared), c.refusal);
    }
}

TEST(XmlPrescan, OnlyEncodingsWithAsciiMarkup) {
    const std::string refused =
        "Documento XML recusado: só são aceitas as codificações UTF-8, ISO-8859 e Windows-125x";
    for (const std::string &xml :
         {std::string("\xFF\xFE<\0r\0/\0>\0", 10), std::string("\xFE\xFF\0<\0r\0/\0>", 10),
          std::string("<\0?\0x\0m\0l\0", 10), std::string("\xEF\xBB\xBF<\0r\0", 7),
          std::string("\x4C\x6F\xA7\x94\x93")}) {
        EXPECT_EQ(Refusal(xml, Encoding::Utf8), refused);
        EXPECT_EQ(Refusal(xml, Encoding::Declared), refused);
    }
    for (const char *encoding : {"UTF-8", "utf-8", "ISO-8859-1", "windows-1252", "US-ASCII"})
        EXPECT_EQ(Refusal(std::string("<?xml version='1.0' encoding='") + encoding + "'?><r/>",
                          Encoding::Declared),
                  "")
            << encoding;
    const std::string utf7 = "<?xml version='1.0' encoding='UTF-7'?><r/>";
    EXPECT_EQ(Refusal(utf7, Encoding::Declared), refused + " (o documento declara UTF-7)");
    EXPECT_EQ(Refusal(utf7, Encoding::Utf8), "") << "the declaration is not read";
    EXPECT_EQ(Refusal("<?xml version='1.0' encoding='UTF-16' x='1'?><r/>", Encoding::Declared),
              "Documento XML recusado: declaração XML inválida: \"?>\" esperado (posição 39 da "
              "declaração)");
}

// One pass, whatever the text: far from markup or all of it.
TEST(XmlPrescan, LinearInTheText) {
    const std::string texts[] = {
        testing::Repetido("<a b='1' c=\"2\"><![CDATA[x]]><!--y--><?p q?>", 50000) +
            testing::Repetido("</a>", 50000),
        testing::Repetido("<", 2000000),
        testing::Repetido("<a x='", 350000),
        "<r>" + testing::Repetido("<q" + testing::Declaracoes(30) + "></q>", 5000) + "</r>",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.size());
        std::string refusal;
        EXPECT_LT(testing::CpuDe([&] { refusal = Refusal(text, Encoding::Utf8); }),
                  testing::PrazoLinear(std::chrono::milliseconds(500)));
    }
}

} // namespace
} // namespace orvo
