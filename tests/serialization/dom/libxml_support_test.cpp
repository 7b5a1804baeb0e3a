#include "serialization/dom/libxml_support.h"
#include "support/formas_xml.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace orvo {
namespace {

using libxml::InputEncoding;

// Texts the look lets through that are no well-formed document: the parse
// stops at libxml2's first fatal error and gives that one, not whatever it
// would have met reading on.
TEST(ParseEntry, StopsAtTheFirstFatalError) {
    const struct {
        std::string xml;
        std::string error;
    } cases[] = {
        {"<?xml version=\"2.0\"?>\n<r>\n<a></r>\n", "Unsupported version '2.0'"},
        {"<r>\n<a>\n</r>\n<b>", "Opening and ending tag mismatch: a line 2 and r"},
        {"<r>]]></r><a>", "Sequence ']]>' not allowed in content"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        std::string error;
        EXPECT_FALSE(libxml::ParseMemory(c.xml, InputEncoding::Utf8, error));
        EXPECT_EQ(error, c.error);
    }
}

xmlEntity *CountLookup(void *ctx, const xmlChar *) {
    ++*static_cast<int *>(libxml::CallerState(ctx));
    return nullptr;
}

// After its first fatal error libxml2 reads nothing more: an entity
// reference after it is never looked up, though libxml2 looks references
// up with its other handlers switched off.
TEST(ParseEntry, ReadsNothingPastTheFirstFatalError) {
    for (const std::string prolog : {"<?xml version=\"2.0\"?>", "<r><a></r>"}) {
        SCOPED_TRACE(prolog);
        int lookups = 0;
        libxml::SaxHooks hooks;
        hooks.state = &lookups;
        hooks.set = [](xmlSAXHandler &sax) { sax.getEntity = CountLookup; };
        const libxml::ParseResult parsed =
            libxml::Parse(prolog + "<r>" + testing::Repetido("&e;", 100) + "</r>",
                          InputEncoding::Utf8, libxml::kSafeParseOptions, hooks);
        EXPECT_EQ(parsed.outcome, libxml::ParseOutcome::Malformed);
        EXPECT_FALSE(parsed.doc);
        EXPECT_EQ(lookups, 0);
    }
    // Without an error before it, the first is: it is the first error.
    int lookups = 0;
    libxml::SaxHooks hooks;
    hooks.state = &lookups;
    hooks.set = [](xmlSAXHandler &sax) { sax.getEntity = CountLookup; };
    libxml::Parse("<r>&e;&e;</r>", InputEncoding::Utf8, libxml::kSafeParseOptions, hooks);
    EXPECT_EQ(lookups, 1);
}

// The outcome says who refused the text; the callers test it, never the
// wording.
TEST(ParseEntry, OutcomeTellsWhoRefused) {
    const std::string defaults = testing::PadroesDeAtributo(300);
    const std::string brokenComment =
        "Documento XML recusado: comentário com \"--\" antes do seu fim";
    const struct {
        const char *name;
        std::string xml;
        libxml::ParseOutcome outcome;
        std::string error;
    } cases[] = {
        {"document", "<?xml version=\"1.0\"?><r a='1'><b/>texto</r>", libxml::ParseOutcome::Parsed,
         ""},
        {"tag of 65 attributes in a section",
         "<r><![CDATA[<x" + testing::Atributos(65) + "/>]]></r>", libxml::ParseOutcome::Parsed, ""},
        {"comment with \"--\", then defaults for every <x>",
         "<!-- a -- b --><!DOCTYPE r [" + defaults + "]><r>" + testing::Repetido("<x/>", 100) +
             "</r>",
         libxml::ParseOutcome::Refused, brokenComment},
        {"comment full of \"--\"", "<r><!--" + testing::Repetido("--", 1000) + "--></r>",
         libxml::ParseOutcome::Refused, brokenComment},
        {"document type", "<!DOCTYPE r><r/>", libxml::ParseOutcome::Refused,
         "Documento XML com DTD não é aceito"},
        {"65 attributes", "<r" + testing::Atributos(65) + "/>", libxml::ParseOutcome::Refused,
         "Documento XML recusado: elemento <r> com mais de 64 atributos"},
        {"empty", "", libxml::ParseOutcome::Malformed, "Documento XML vazio."},
        {"unclosed tag", "<r><a></r>", libxml::ParseOutcome::Malformed,
         "Opening and ending tag mismatch: a line 1 and r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const libxml::ParseResult parsed =
            libxml::Parse(c.xml, InputEncoding::Utf8, libxml::kSafeParseOptions);
        EXPECT_EQ(parsed.outcome, c.outcome);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.doc != nullptr, c.outcome == libxml::ParseOutcome::Parsed);
    }
}

// Stopping libxml2 from its error handler, wherever in its reading the
// error comes: each text ends as not well-formed, with a reason, and
// nothing of libxml2's is read after it was freed (the sanitizers watch).
TEST(ParseEntry, StopsCleanlyWhereverTheErrorComes) {
    const std::string texts[] = {
        "<r>]]></r>",
        "<r a='1' a='2'/>",
        "<r>&e;</r>",
        "<r>&</r>",
        "<r a='&'/>",
        "<r a='<'/>",
        "<r>&#0;</r>",
        "<r>\x01</r>",
        "<r>\xff\xfe</r>",
        "<r><!--\x01--></r>",
        "<r><![CDATA[\x02]]></r>",
        "<r><?pi \x03?></r>",
        "<r><?xml version='1.0'?></r>",
        "<r",
        "<r a=1/>",
        "<r/>x",
        "<r/><r/>",
        "<r></s>",
        "<1r/>",
        "<r><![CDATA[x</r>",
        "<r><!-- x</r>",
        "texto",
        "<r>" + testing::Repetido("<a>", 300) + testing::Repetido("</b>", 300) + "</r>",
    };
    for (const std::string &xml : texts) {
        SCOPED_TRACE(xml.substr(0, 60));
        for (const InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Declared}) {
            const libxml::ParseResult parsed =
                libxml::Parse(xml, encoding, libxml::kSafeParseOptions);
            EXPECT_EQ(parsed.outcome, libxml::ParseOutcome::Malformed);
            EXPECT_FALSE(parsed.error.empty());
            EXPECT_FALSE(parsed.doc);
        }
    }
}

// ` xmlns:pK="u"` for K from 0, n times: the declarations of one start tag.
std::string Declaracoes(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " xmlns:p" + std::to_string(i) + "=\"u\"";
    return out;
}

const std::string kBom = "\xEF\xBB\xBF";

// The look starts where libxml2 starts: after the one byte-order mark it
// skips whatever the entry. A text with more than one is refused, whatever
// follows, so the marks never hide a text from the look.
TEST(ParseEntry, ByteOrderMarksHideNothing) {
    const std::string hostis[] = {
        "<r" + testing::Atributos(65) + "/>",
        "<r" + Declaracoes(33) + "/>",
        "<r>" + testing::Repetido("<q" + Declaracoes(11) + ">", 3) + testing::Repetido("</q>", 3) +
            "</r>",
    };
    for (const InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Declared}) {
        for (int marcas = 1; marcas <= 3; ++marcas) {
            for (const std::string &xml : hostis) {
                SCOPED_TRACE(std::to_string(marcas) + " " + xml.substr(0, 40));
                const libxml::ParseResult r =
                    libxml::Parse(testing::Repetido(kBom, static_cast<std::size_t>(marcas)) + xml,
                                  encoding, libxml::kSafeParseOptions);
                EXPECT_EQ(r.outcome, libxml::ParseOutcome::Refused);
                EXPECT_EQ(r.error.rfind("Documento XML recusado: ", 0), 0u) << r.error;
            }
        }
        const std::string bom2 = "Documento XML recusado: mais de uma marca de ordem de bytes "
                                 "(BOM) no início";
        EXPECT_EQ(libxml::Parse(kBom + kBom + "<r/>", encoding, libxml::kSafeParseOptions).error,
                  bom2);
        const libxml::ParseResult uma =
            libxml::Parse(kBom + "<?xml version=\"1.0\"?><r" + Declaracoes(32) + "/>", encoding,
                          libxml::kSafeParseOptions);
        EXPECT_EQ(uma.outcome, libxml::ParseOutcome::Parsed) << uma.error;
    }
}

// Well-formed texts the look reads to their end as libxml2 does (bytes of a
// one-byte encoding, names outside ASCII), beside the hostile shapes it
// still refuses after the same start.
TEST(ParseEntry, ReadsWellFormedTextsOutsideAsciiToTheEnd) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const struct {
        const char *nome;
        std::string abre, fecha;
        InputEncoding entrada;
    } inicios[] = {
        {"Latin-1 num comentário", latin1 + "<r><!-- a\xF5 -->", "</r>", InputEncoding::Declared},
        {"Latin-1 num atributo", latin1 + "<r a='\xF5'>", "</r>", InputEncoding::Declared},
        {"windows-1252 no texto",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>a\xE7\xE3o \x80", "</r>",
         InputEncoding::Declared},
        {"nome fora do ASCII", "<a\xC3\xA7\xC3\xA3o>", "</a\xC3\xA7\xC3\xA3o>",
         InputEncoding::Utf8},
        {"nome fora do ASCII, declarado", "<?xml version=\"1.0\"?><\xC3\xA9 x='1'>", "</\xC3\xA9>",
         InputEncoding::Declared},
    };
    const std::string secao = "<![CDATA[<!x]]>";
    const std::string irmaos = testing::Repetido("<x" + Declaracoes(1) + "/>", 33);
    const std::string recusado = "Documento XML recusado: ";
    for (const auto &inicio : inicios) {
        SCOPED_TRACE(inicio.nome);
        for (const std::string &meio : {secao, irmaos, secao + irmaos}) {
            const libxml::ParseResult r = libxml::Parse(inicio.abre + meio + inicio.fecha,
                                                        inicio.entrada, libxml::kSafeParseOptions);
            EXPECT_EQ(r.outcome, libxml::ParseOutcome::Parsed) << r.error;
        }
        const struct {
            std::string meio, motivo;
        } hostis[] = {
            {"<x" + testing::Atributos(65) + "/>",
             recusado + "elemento <x> com mais de 64 atributos"},
            {"<x" + Declaracoes(33) + "/>",
             recusado + "elemento <x> com mais de 32 declarações de namespace em vigor"},
            {"<!-- a -- b -->", recusado + "comentário com \"--\" antes do seu fim"},
            {"<!ENTITY e 'x'>", recusado + "declaração de marcação <!ENTITY não é aceita"},
        };
        for (const auto &h : hostis) {
            const libxml::ParseResult r = libxml::Parse(inicio.abre + h.meio + inicio.fecha,
                                                        inicio.entrada, libxml::kSafeParseOptions);
            EXPECT_EQ(r.outcome, libxml::ParseOutcome::Refused);
            EXPECT_EQ(r.error, h.motivo);
        }
    }
}

// Where libxml2 stops at its first fatal error the look stops too: what
// follows is never parsed, however costly it would be to read.
TEST(ParseEntry, NothingAfterTheFirstFatalErrorIsRead) {
    const std::string custoso = "<x" + testing::Atributos(20000) + "/>" +
                                testing::Repetido("<q" + Declaracoes(30) + ">", 2000);
    const struct {
        std::string inicio, motivo;
    } casos[] = {
        {"<r><v></w>", "Opening and ending tag mismatch: v line 1 and w"},
        {"<r><!-- \x01 -->", "xmlParseComment: invalid xmlChar value 1"},
        {"<r><v a='1'b='2'/>", "attributes construct error"},
        {"<r><!-- \xF5 -->", "Input is not proper UTF-8, indicate encoding !"},
        {"<r><? x?>", "xmlParsePI : no target name"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.inicio);
        libxml::ParseResult r;
        const auto cpu = testing::CpuDe([&] {
            r = libxml::Parse(c.inicio + custoso + "</r>", InputEncoding::Utf8,
                              libxml::kSafeParseOptions);
        });
        EXPECT_EQ(r.outcome, libxml::ParseOutcome::Malformed);
        EXPECT_EQ(r.error.rfind(c.motivo, 0), 0u) << r.error;
        EXPECT_LT(cpu, testing::PrazoLinear(std::chrono::milliseconds(300)));
    }
}

} // namespace
} // namespace orvo
