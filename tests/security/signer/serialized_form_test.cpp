/*
 * Tests LocateInSerializedForm, which returns byte spans of the root and of requested elements
 * only when the text is already exactly as the serialiser would write it, so those spans can be
 * taken from the original text unchanged. Accepted texts are checked against SerializedRoot from
 * the test support. Refused texts are ones the serialiser would rewrite, plus comments, CDATA,
 * processing instructions, a byte-order mark and some attribute and namespace forms it writes back
 * alike. Paths select elements by child-element index.
 */
#include "security/signer/serialized_form.h"
#include "support/security/signer_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo::xmlsign {
namespace {

using testing::SerializedRoot;

// Spans are half-open, [start, end), offsets into the original text.
std::string RootText(const std::string &xml, const SerializedLayout &layout) {
    return xml.substr(layout.root.start, layout.root.end - layout.root.start);
}

TEST(SerializedForm, TextsInTheSerialisersFormAreRecognisedAndComeBackUnchanged) {
    const std::vector<std::string> kept = {
        "<a></a>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a></a>",
        "<?xml version='1.0' encoding='utf-8'?>  <a></a>  ",
        "<a xmlns=\"urn:a\" xmlns:p=\"urn:p\" p:x=\"1\" xml:lang=\"pt\"><p:b></p:b></a>",
        "<a>  <b>1</b>\t<c>x y</c>  </a>",
        "<a>A\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80</a>",
        "<a>&amp; &lt; &gt; \" ' &#10; &#13;</a>",
        "<a v=\"&amp; &lt; &gt; &quot; ' &#10;&#13;&#9;\"></a>",
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
        "Id=\"NFe1\"><det nItem=\"1\"><vProd>10.00</vProd></det></infNFe></NFe>",
    };
    for (const std::string &xml : kept) {
        SCOPED_TRACE(xml);
        // An empty path list asks only for the root span.
        const auto layout = LocateInSerializedForm(xml, {});
        ASSERT_TRUE(layout);
        // Prolog and surrounding blanks fall outside the root span: "<?xml ...?>  <a></a>  " gives
        // exactly "<a></a>".
        EXPECT_EQ(RootText(xml, *layout), SerializedRoot(xml));
    }
}

TEST(SerializedForm, FormsTheSerialiserRewritesAreRefused) {
    const std::vector<std::string> rewritten = {
        "<a><b/></a>",
        "<a><b /></a>",
        "<a b='1'></a>",
        "<a  b=\"1\"></a>",
        "<a b=\"1\" ></a>",
        "<a b = \"1\"></a>",
        "<a\tb=\"1\"></a>",
        "<a></a >",
        "<a b=\"1\" xmlns=\"urn:a\"></a>",
        "<a b=\"x\ty\"></a>",
        "<a b=\"&#x41;\"></a>",
        "<a b=\"&apos;\"></a>",
        "<a>&apos;</a>",
        "<a>&quot;</a>",
        "<a>&#9;</a>",
        "<a>&#65;</a>",
        "<a>&#xE7;</a>",
        "<a>x > y</a>",
        "<a>x\ny</a>",
        "<a>x\r\ny</a>",
        "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"></a>",
    };
    for (const std::string &xml : rewritten) {
        SCOPED_TRACE(xml);
        EXPECT_FALSE(LocateInSerializedForm(xml, {}));
        const std::string serialized = SerializedRoot(xml);
        // The serialised root appears nowhere verbatim in the input, showing that the serialiser
        // really rewrites each of these forms.
        EXPECT_EQ(xml.find(serialized), std::string::npos) << serialized;
    }

    // Kept out as well, though written back alike: nodes other than elements
    // and text inside the root, and anything around it.
    const std::vector<std::string> leftToTheSerialiser = {
        "<a><!-- c --></a>",      "<a><![CDATA[x]]></a>",
        "<a><?pi x?></a>",        "<!-- c --><a></a>",
        "<?pi x?><a></a>",        "<a></a><!-- c -->",
        "\xEF\xBB\xBF<a></a>",    "<a xmlns=\"\"></a>",
        "<a b=\"\xC3\xA7\"></a>", "<a xmlns:p=\"urn:a&amp;b\"></a>",
    };
    for (const std::string &xml : leftToTheSerialiser) {
        SCOPED_TRACE(xml);
        // These are refused even though they would come back unchanged, so a layout covers only
        // elements and text inside a bare root.
        EXPECT_FALSE(LocateInSerializedForm(xml, {}));
    }
}

TEST(SerializedForm, PathsFindTheirElements) {
    const std::string xml = "<?xml version=\"1.0\"?><r a=\"1\"><x>t</x> <y><z></z><w k=\"&gt;\">"
                            "<v></v></w></y><x></x></r> ";
    // Indexes count child elements only; the blank text between x and y is skipped. So {1} is y,
    // {1, 1} is w, {1, 1, 0} is v, {2} is the second x, and {} is the root.
    const std::vector<ElementPath> paths = {{}, {0}, {1}, {1, 1}, {1, 1, 0}, {2}};
    const auto layout = LocateInSerializedForm(xml, paths);
    ASSERT_TRUE(layout);
    const std::vector<std::string> expected = {
        "<r a=\"1\"><x>t</x> <y><z></z><w k=\"&gt;\"><v></v></w></y><x></x></r>",
        "<x>t</x>",
        "<y><z></z><w k=\"&gt;\"><v></v></w></y>",
        "<w k=\"&gt;\"><v></v></w>",
        "<v></v>",
        "<x></x>",
    };
    ASSERT_EQ(layout->elements.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ElementSpan &span = layout->elements[i];
        EXPECT_EQ(xml.substr(span.start, span.end - span.start), expected[i]);
        // endTag is the offset of the closing tag, so [endTag, end) is, for example, "</w>".
        EXPECT_EQ(xml.substr(span.endTag, span.end - span.endTag),
                  expected[i].substr(expected[i].rfind("</")));
    }
    // The root equals elements[0] because the first path requested is {}.
    EXPECT_EQ(layout->root.start, layout->elements[0].start);
    EXPECT_EQ(layout->root.end, layout->elements[0].end);

    // A path the document does not have gives no layout.
    for (const ElementPath &missing : std::vector<ElementPath>{{3}, {0, 0}, {1, 1, 1}}) {
        // {3} is past the last child, x has no child element, and w has a single child, so each
        // missing path makes the whole lookup give no layout.
        const std::vector<ElementPath> one = {missing};
        EXPECT_FALSE(LocateInSerializedForm(xml, one));
    }
}

} // namespace
} // namespace orvo::xmlsign
