#include "serialization/dom/libxml_support.h"
#include "support/formas_xml.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace orvo
