/*
 * Tests the DOM wrapper over libxml2, where TOrvoXmlDocument owns the tree and its save options,
 * and nodes, attributes and namespaces give list-style access to children, attributes and
 * declarations. Trees are either built through the API or parsed from text, then checked through
 * Xml, OuterXml and InnerXml output. The tests cover round trips, escaping and CDATA handling,
 * restarting enumerators, removal and renaming, node ownership across documents and typed reads.
 * The last group checks that DTDs and entity expansion are refused and that a large batch parses
 * and frees. TempFile supplies the files on disk and deletes each one when it goes out of scope.
 */
#include "serialization/dom/xml_document.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace orvo {
namespace {

using Opt = TOpcaoGravacaoXml;

// Drops the XML declaration and writes empty elements as open and close tags, so expected strings
// read <a></a> rather than <a/>.
const TSaveOptions kWriterOptions{Opt::sgSemDeclaracao, Opt::sgSemTagVazia};

// A SOAP reply in which every element carries a prefix, used to check lookup by local name.
std::string ReplyWithPrefix() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><ret:retConsStatServ xmlns:ret=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\"><ret:cStat>107</ret:cStat><ret:xMotivo>Servico em "
           "Operacao</ret:xMotivo></ret:retConsStatServ></soap:Body></soap:Envelope>";
}

// A file in the system temp folder, removed at the end of the test.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::string &name, const std::string &content = {})
        : path(std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
        // With no content no file is written, leaving the path free for a later save to create.
        if (!content.empty()) {
            std::ofstream out(path, std::ios::binary);
            out << content;
        }
    }
    ~TempFile() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when the file was never
        // created.
        std::filesystem::remove(path, ec);
    }
};

// The flags carry libxml2's save-option bit values: sgFormatar (1) plus sgComoXml (32) give 33,
// the writer options give 2 + 4 = 6, and a new document starts at 33.
TEST(XmlDocument, SaveOptionValuesAreLibxml2s) {
    EXPECT_EQ((TSaveOptions{Opt::sgFormatar, Opt::sgComoXml}).ToInt(), 33);
    EXPECT_EQ(kWriterOptions.ToInt(), 6);
    EXPECT_EQ((TSaveOptions{Opt::sgSemEspacosNaoSignificativos}).ToInt(), 128);
    EXPECT_EQ((TSaveOptions{Opt::sgSemXhtml, Opt::sgXhtml, Opt::sgComoHtml}).ToInt(), 8 + 16 + 64);
    TOrvoXmlDocument doc;
    EXPECT_EQ(doc.SaveOptions().ToInt(), 33);
}

// With no root, Xml still writes the declaration and its line break.
TEST(XmlDocument, EmptyDocumentSerialisesAsDeclarationAlone) {
    TOrvoXmlDocument doc;
    EXPECT_EQ(doc.Root(), nullptr);
    EXPECT_EQ(doc.Xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

TEST(XmlDocument, RootWithNamespaceAndAttributeInWriterOptions) {
    // The constructor's namespace becomes a default declaration on the root and appears in
    // Namespaces with an empty prefix.
    TOrvoXmlDocument doc("envEvento", "http://www.portalfiscal.inf.br/nfe");
    doc.SetSaveOptions(kWriterOptions);
    doc.Root()->SetAttribute("versao", "1.00");
    EXPECT_EQ(doc.Xml(), "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                         "</envEvento>\n");
    EXPECT_EQ(doc.Root()->Namespaces().Count(), 1);
    EXPECT_EQ(doc.Root()->Namespaces()[0].Prefixo(), "");
    EXPECT_EQ(doc.Root()->Namespaces()[0].Content(), "http://www.portalfiscal.inf.br/nfe");
}

TEST(XmlDocument, DefaultOptionsIndentAndDeclare) {
    TOrvoXmlDocument doc("a");
    doc.Root()->AddChild("b").SetContent("1");
    // Under the default options each nesting level is indented by two spaces and followed by a
    // line break.
    EXPECT_EQ(doc.Xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>1</b>\n</a>\n");
}

// For a parsed element, Name drops the prefix, giving Envelope rather than soap:Envelope. A node
// created with a prefixed name keeps the name whole.
TEST(XmlDocument, PrefixedReplyIsFoundByLocalName) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml(ReplyWithPrefix());
    TOrvoXmlNode *root = doc.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "Envelope");
    EXPECT_EQ(root->LocalName(), "Envelope");
    EXPECT_EQ(root->NodeType(), TOrvoXmlNodeType::ntElement);
    TOrvoXmlNode *body = root->Childrens().FindAnyNs("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(root->Childrens().Find("soap:Body"), nullptr);
    EXPECT_EQ(root->Childrens().Find("Body"), body); // libxml2 keeps the prefix apart
    TOrvoXmlNode *ret = body->Childrens().FindAnyNs("retConsStatServ");
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->Attributes()["versao"]->Content(), "4.00");
    // A missing attribute is a null pointer, not an exception.
    EXPECT_EQ(ret->Attributes()["inexistente"], nullptr);
    EXPECT_EQ(ret->Childrens().FindAnyNs("cStat")->Content(), "107");
    EXPECT_EQ(ret->Namespaces()[0].Prefixo(), "ret");
    EXPECT_EQ(ret->Namespaces()[0].Content(), "http://www.portalfiscal.inf.br/nfe");
}

// The round trip must keep the default namespace, a prefixed child namespace, escapes, CDATA, a
// comment and a processing instruction byte for byte, adding only a trailing line break.
TEST(XmlDocument, RoundTripKeepsNamespacesAttributesMixedContentAndCData) {
    const std::string xml = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                            "<NFe><infNFe Id=\"NFe1\">texto <b>negrito</b> &amp; &lt;mais&gt;"
                            "<![CDATA[a<b]]><!--comentário--><?pi x?></infNFe>"
                            "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
                            "<ds:SignedInfo/></ds:Signature></NFe></nfeProc>";
    TOrvoXmlDocument doc;
    doc.SetSaveOptions({Opt::sgSemDeclaracao});
    doc.LoadFromXml(xml);
    EXPECT_EQ(doc.Xml(), xml + "\n");

    TOrvoXmlNode *inf = doc.Root()->Childrens()[0].Childrens().Find("infNFe");
    ASSERT_NE(inf, nullptr);
    // Text, element, text (the escapes), CDATA, comment, processing instruction.
    ASSERT_EQ(inf->Childrens().Count(), 6);
    EXPECT_EQ(inf->Childrens()[0].NodeType(), TOrvoXmlNodeType::ntText);
    EXPECT_EQ(inf->Childrens()[1].Name(), "b");
    // The escapes and the text around them come back as one decoded text node.
    EXPECT_EQ(inf->Childrens()[2].Content(), " & <mais>");
    EXPECT_EQ(inf->Childrens()[3].NodeType(), TOrvoXmlNodeType::ntCData);
    EXPECT_EQ(inf->Childrens()[3].Content(), "a<b");
    EXPECT_EQ(inf->Childrens()[4].NodeType(), TOrvoXmlNodeType::ntComment);
    EXPECT_EQ(inf->Childrens()[5].NodeType(), TOrvoXmlNodeType::ntProcessingInstr);
    // Content joins the text of every descendant, CDATA included, and leaves out the comment and
    // the processing instruction.
    EXPECT_EQ(inf->Content(), "texto negrito & <mais>a<b");
    EXPECT_EQ(inf->Attributes()["Id"]->Content(), "NFe1");

    TOrvoXmlNode *signature = doc.Root()->Childrens()[0].Childrens().FindAnyNs("Signature");
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->Childrens().FindAnyNs("SignedInfo")->OuterXml(), "<ds:SignedInfo/>");

    // The same document rebuilt with the API serialises to the same text.
    TOrvoXmlDocument built("nfeProc", "http://www.portalfiscal.inf.br/nfe");
    built.SetSaveOptions({Opt::sgSemDeclaracao});
    built.Root()->SetAttribute("versao", "4.00");
    TOrvoXmlNode &builtInf = built.Root()->AddChild("NFe").AddChild("infNFe");
    builtInf.SetAttribute("Id", "NFe1");
    builtInf.SetContent("texto ");
    builtInf.AddChild("b").SetContent("negrito");
    // The appended element and its removal check that Remove leaves the earlier text and the b
    // child in place and in order.
    builtInf.AppendChild(built.CreateElement("x")); // placeholder, removed below
    builtInf.Childrens().Remove(builtInf.Childrens().Find("x"));
    EXPECT_EQ(builtInf.OuterXml(), "<infNFe Id=\"NFe1\">texto <b>negrito</b></infNFe>");
}

// A second SetContent appends to the text instead of replacing it.
TEST(XmlDocument, ContentWritesAppend) {
    TOrvoXmlDocument doc("a");
    doc.Root()->SetContent("ab");
    doc.Root()->SetContent("cd");
    EXPECT_EQ(doc.Root()->Content(), "abcd");
}

TEST(XmlDocument, ContentIsEscapedOnOutputAndReadBackUnchanged) {
    // Values holding markup characters, the word CDATA, partial section markers, two whole
    // sections in a row, or non-ASCII and four-byte characters must all be written as escaped text
    // and read back unchanged.
    const std::string values[] = {
        "x < y & z > w",  "contém a palavra CDATA no meio", "<![CDATA[ sem fim",
        "sem início ]]>", "<![CDATA[a]]>b<![CDATA[c]]>",    "ação ü € 😀",
    };
    for (const auto &value : values) {
        TOrvoXmlDocument doc("a");
        doc.SetSaveOptions(kWriterOptions);
        doc.Root()->SetContent(value);
        EXPECT_EQ(doc.Root()->Content(), value);
        EXPECT_EQ(doc.Root()->Childrens().Count(), 0) << value; // text has no object
        TOrvoXmlDocument back;
        back.LoadFromXml(doc.Xml());
        EXPECT_EQ(back.Root()->Content(), value) << doc.Xml();
        // None of these values may produce a CDATA section in the output.
        EXPECT_EQ(doc.Xml().find("<![CDATA["), std::string::npos) << doc.Xml();
    }
}

// A value that is exactly one whole CDATA section becomes a CDATA child rather than text, and
// Content then returns the inner text without the markers.
TEST(XmlDocument, WholeCDataValueBecomesCDataSection) {
    TOrvoXmlDocument doc("qrCode");
    doc.SetSaveOptions(kWriterOptions);
    doc.Root()->SetContent("<![CDATA[x<y]]>");
    ASSERT_EQ(doc.Root()->Childrens().Count(), 1);
    EXPECT_EQ(doc.Root()->Childrens()[0].NodeType(), TOrvoXmlNodeType::ntCData);
    EXPECT_EQ(doc.Xml(), "<qrCode><![CDATA[x<y]]></qrCode>\n");
    EXPECT_EQ(doc.Root()->Content(), "x<y");
    TOrvoXmlDocument back;
    back.LoadFromXml(doc.Xml());
    EXPECT_EQ(back.Root()->Content(), "x<y");
}

TEST(XmlDocument, TextValuesNeverBecomeCData) {
    TOrvoXmlDocument doc("a");
    doc.SetSaveOptions(kWriterOptions);
    doc.Root()->SetContent("CDATA");
    doc.Root()->SetContent(" <![CDATA[x]]>"); // not a whole section: leading blank
    // Both appended pieces are escaped as plain text.
    EXPECT_EQ(doc.Xml(), "<a>CDATA &lt;![CDATA[x]]&gt;</a>\n");
    EXPECT_EQ(doc.Root()->Content(), "CDATA <![CDATA[x]]>");
}

// InnerXml serialises only child objects, so b's own text shows nothing until a child element
// exists; the parent's InnerXml still includes that text inside b's outer markup.
TEST(XmlDocument, InnerXmlShowsChildObjectsOnly) {
    TOrvoXmlDocument doc("a");
    doc.SetSaveOptions(kWriterOptions);
    TOrvoXmlNode &b = doc.Root()->AddChild("b");
    b.SetContent("texto");
    EXPECT_EQ(b.InnerXml(), "");
    EXPECT_EQ(b.OuterXml(), "<b>texto</b>");
    b.AddChild("c");
    EXPECT_EQ(b.InnerXml(), "<c></c>");
    EXPECT_EQ(doc.Root()->InnerXml(), "<b>texto<c></c></b>");
}

// ImportXml parses a fragment and appends only its top-level elements after the existing children.
// The loose text and the comment between them are dropped, while the text inside x stays, giving x
// two children.
TEST(XmlDocument, ImportXmlAppendsTopLevelElementsInOrder) {
    TOrvoXmlDocument doc("a");
    doc.SetSaveOptions(kWriterOptions);
    doc.Root()->AddChild("antes");
    doc.Root()->ImportXml("<x k=\"1\">um<y/></x>texto solto<!--c--><z>dois</z>");
    ASSERT_EQ(doc.Root()->Childrens().Count(), 3);
    EXPECT_EQ(doc.Root()->Childrens()[1].Name(), "x");
    EXPECT_EQ(doc.Root()->Childrens()[1].Attributes()["k"]->Content(), "1");
    EXPECT_EQ(doc.Root()->Childrens()[1].Childrens().Count(), 2);
    EXPECT_EQ(doc.Root()->Childrens()[2].Name(), "z");
    EXPECT_EQ(doc.Xml(), "<a><antes></antes><x k=\"1\">um<y></y></x><z>dois</z></a>\n");

    // An empty fragment adds nothing, and a malformed one raises without adding a partial element.
    doc.Root()->ImportXml("");
    EXPECT_EQ(doc.Root()->Childrens().Count(), 3);
    EXPECT_THROW(doc.Root()->ImportXml("<x>"), EOrvoXmlException);
    EXPECT_EQ(doc.Root()->Childrens().Count(), 3);
}

// A failed parse must leave the old tree, and pointers into it, valid; the error message carries
// the line number.
TEST(XmlDocument, FailedLoadKeepsPreviousTree) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<a><b>1</b></a>");
    TOrvoXmlNode *b = doc.Root()->Childrens().Find("b");
    try {
        doc.LoadFromXml("<a><b>1</a>");
        FAIL() << "no exception";
    } catch (const EOrvoXmlException &e) {
        EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
    }
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Root()->Childrens().Find("b"), b);
    EXPECT_EQ(b->Content(), "1");
    // An empty string is also a parse error, and the root remains a.
    EXPECT_THROW(doc.LoadFromXml(""), EOrvoXmlException);
    EXPECT_EQ(doc.Root()->Name(), "a");
}

// A string given to LoadFromXml is parsed as UTF-8 even when its declaration names another
// encoding, so the text reads back as written.
TEST(XmlDocument, LoadFromXmlTakesTextAsUtf8WhateverTheDeclaration) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ação</a>");
    EXPECT_EQ(doc.Root()->Content(), "ação");
    EXPECT_NE(doc.Xml().find("<a>ação</a>"), std::string::npos);
}

// Files and streams are decoded with the encoding the declaration names, so the single-byte
// Latin-1 text comes back as the UTF-8 ação.
TEST(XmlDocument, FileAndStreamKeepTheDeclaredEncoding) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>a\xe7\xe3o</a>";
    TempFile file("orvo-dom-latin1.xml", latin1);
    TOrvoXmlDocument doc;
    doc.LoadFromFile(file.path.string());
    EXPECT_EQ(doc.Root()->Content(), "ação");
    std::istringstream in(latin1);
    doc.LoadFromStream(in);
    EXPECT_EQ(doc.Root()->Content(), "ação");

    TempFile saved("orvo-dom-saved.xml");
    // Saving and reloading must not change the serialised text, and writing to a stream must give
    // the same text as Xml.
    doc.SaveToFile(saved.path.string());
    TOrvoXmlDocument again;
    again.LoadFromFile(saved.path.string());
    EXPECT_EQ(again.Xml(), doc.Xml());
    std::ostringstream out;
    again.SaveToStream(out);
    EXPECT_EQ(out.str(), doc.Xml());
    // A path under a regular file cannot exist, so the load must raise EOrvoXmlException.
    EXPECT_THROW(again.LoadFromFile((saved.path / "nao-existe").string()), EOrvoXmlException);
}

// GetNextChild keeps an internal cursor: after the last child it returns false once and sets the
// out pointer to null, and the next call starts again from the first child. Attributes follow the
// same cycle.
TEST(XmlDocument, EnumerationRestartsAfterTheEnd) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<a x=\"1\" y=\"2\"><b/><c/></a>");
    TOrvoXmlNode *root = doc.Root();
    TOrvoXmlNode *child = nullptr;
    std::string seen;
    for (int pass = 0; pass < 2; ++pass) {
        while (root->GetNextChild(child))
            seen += child->Name();
        EXPECT_EQ(child, nullptr);
        seen += "|";
    }
    EXPECT_EQ(seen, "bc|bc|");

    TOrvoXmlAttribute *attribute = nullptr;
    ASSERT_TRUE(root->GetNextAttribute(attribute));
    EXPECT_EQ(attribute->Name(), "x");
    ASSERT_TRUE(root->GetNextAttribute(attribute));
    EXPECT_EQ(attribute->Name(), "y");
    EXPECT_FALSE(root->GetNextAttribute(attribute));
    ASSERT_TRUE(root->GetNextAttribute(attribute));
    EXPECT_EQ(attribute->Name(), "x");

    // The enumerator restarts the same way: Current is null before the first MoveNext, and a
    // MoveNext after a false result goes back to b.
    auto enumerator = root->Childrens().GetEnumerator();
    EXPECT_EQ(enumerator->Current(), nullptr);
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(enumerator->Current()->Name(), "b");
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(enumerator->Current()->Name(), "b");

    TOrvoXmlNamespace *ns = nullptr;
    // A root with no declarations yields false at once and leaves ns null.
    EXPECT_FALSE(root->GetNextNamespace(ns));
    EXPECT_EQ(ns, nullptr);
}

// Removal frees the item and closes the gap, so later indices shift down by one. A node from
// another document, a null attribute or namespace, or an index past the end all raise.
TEST(XmlDocument, RemoveFreesItemAndKeepsOrder) {
    TOrvoXmlDocument doc;
    doc.SetSaveOptions({Opt::sgSemDeclaracao});
    doc.LoadFromXml("<a p=\"1\" q=\"2\" r=\"3\"><b/><c><d/></c><e/></a>");
    TOrvoXmlNode *root = doc.Root();
    root->Childrens().Remove(&root->Childrens()[1]);
    ASSERT_EQ(root->Childrens().Count(), 2);
    EXPECT_EQ(root->Childrens()[0].Name(), "b");
    EXPECT_EQ(root->Childrens()[1].Name(), "e");
    root->Attributes().Remove(root->Attributes()["q"]);
    EXPECT_EQ(root->Attributes().Count(), 2);
    EXPECT_EQ(doc.Xml(), "<a p=\"1\" r=\"3\"><b/><e/></a>\n");

    TOrvoXmlDocument other("x");
    try {
        root->Childrens().Remove(other.Root());
        FAIL() << "no exception";
    } catch (const EOrvoXmlException &e) {
        EXPECT_STREQ(e.what(), "Item não se encontra na lista.");
    }
    EXPECT_THROW(root->Attributes().Remove(nullptr), EOrvoXmlException);
    EXPECT_THROW(root->Namespaces().Remove(nullptr), EOrvoXmlException);
    EXPECT_THROW(root->Childrens()[2], EArgumentOutOfRange);
}

// SetAttribute with an existing name rewrites that attribute in place and keeps its position,
// while SetName moves the attribute to the end, as the output after the rename shows.
TEST(XmlDocument, AttributesCanBeRenamedRewrittenAndReplaced) {
    TOrvoXmlDocument doc("a");
    doc.SetSaveOptions(kWriterOptions);
    TOrvoXmlNode *root = doc.Root();
    root->SetAttribute("versao", "1.00");
    root->SetAttribute("Id", "ID1");
    root->SetAttribute("versao", "4.00"); // replaces, same object
    ASSERT_EQ(root->Attributes().Count(), 2);
    EXPECT_EQ(root->Attributes().ItemAt(0).Content(), "4.00");
    // Quotes and ampersands in attribute values are escaped on output.
    root->Attributes()["Id"]->SetContent("a&b\"c");
    EXPECT_EQ(doc.Xml(), "<a versao=\"4.00\" Id=\"a&amp;b&quot;c\"></a>\n");
    root->Attributes()["versao"]->SetName("ver");
    EXPECT_EQ(root->Attributes().ItemAt(0).Name(), "ver");
    EXPECT_EQ(root->Attributes().ItemAt(0).Content(), "4.00");
    EXPECT_EQ(doc.Xml(), "<a Id=\"a&amp;b&quot;c\" ver=\"4.00\"></a>\n");

    // Each action must raise EOrvoXmlException with exactly this message. The cases are renaming
    // to a name already in use, an empty name, a blank namespace, a second p prefix, and a node
    // built with a null document or null node.
    const std::pair<std::function<void()>, const char *> failures[] = {
        {[&] { root->Attributes()["ver"]->SetName(""); }, "O nome do atributo não pode ser vazio."},
        {[&] { root->Attributes()["ver"]->SetName("Id"); }, "Erro ao adicionar atributo"},
        {[&] { root->SetAttribute("", "x"); }, "Erro ao adicionar atributo"},
        {[&] { root->SetName(""); }, "O nome do nó não pode ser vazio."},
        {[&] { root->SetNamespace("  "); }, "Erro Namespace não pode ser vazio ou nulo"},
        {[&] { root->SetNamespace("urn:b", "p"); }, "Erro ao adicionar namespace"},
        {[&] { TOrvoXmlNode(nullptr, nullptr); }, "XmlDocument não pode ser nulo."},
        {[&] { TOrvoXmlNode(&doc, nullptr); }, "XmlNode não pode ser nulo."},
    };
    // Declared before the loop, so that the later SetNamespace with prefix p hits the duplicate
    // case.
    root->SetNamespace("urn:a", "p");
    for (const auto &[action, message] : failures) {
        try {
            action();
            ADD_FAILURE() << "no exception for " << message;
        } catch (const EOrvoXmlException &e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // None of the failed actions may change the tree; the p declaration added before them is the
    // only difference.
    EXPECT_EQ(doc.Xml(), "<a xmlns:p=\"urn:a\" Id=\"a&amp;b&quot;c\" ver=\"4.00\"></a>\n");
}

// Changing a prefix renames every element and attribute that used it, and changing the URI keeps
// the prefix. Removing the declaration leaves those names unprefixed.
TEST(XmlDocument, NamespaceDeclarationsCanBeChangedAndRemoved) {
    TOrvoXmlDocument doc;
    doc.SetSaveOptions({Opt::sgSemDeclaracao});
    doc.LoadFromXml("<ds:a xmlns:ds=\"urn:x\" ds:k=\"1\"><ds:b><ds:c/></ds:b></ds:a>");
    TOrvoXmlNamespace &ns = doc.Root()->Namespaces()[0];
    ns.SetPrefixo("sig");
    EXPECT_EQ(doc.Xml(),
              "<sig:a xmlns:sig=\"urn:x\" sig:k=\"1\"><sig:b><sig:c/></sig:b></sig:a>\n");
    ns.SetContent("urn:y");
    EXPECT_EQ(doc.Xml(),
              "<sig:a xmlns:sig=\"urn:y\" sig:k=\"1\"><sig:b><sig:c/></sig:b></sig:a>\n");
    EXPECT_EQ(doc.Root()->Attributes()["k"]->Content(), "1");
    doc.Root()->Namespaces().Remove(&ns);
    EXPECT_EQ(doc.Root()->Namespaces().Count(), 0);
    EXPECT_EQ(doc.Xml(), "<a k=\"1\"><b><c/></b></a>\n");

    TOrvoXmlDocument built("Signature");
    built.SetSaveOptions(kWriterOptions);
    // Adding a prefixed namespace to the root also places the root in it, so the root is written
    // as ds:Signature. A second declaration with the same prefix is refused.
    built.Root()->Namespaces().Add("http://www.w3.org/2000/09/xmldsig#", "ds");
    EXPECT_EQ(built.Xml(),
              "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"></ds:Signature>\n");
    EXPECT_THROW(built.Root()->Namespaces().Add("urn:z", "ds"), EOrvoXmlException);
}

TEST(XmlDocument, PrefixedNameIsTakenWhole) {
    TOrvoXmlDocument doc;
    auto element = doc.CreateElement("ds:Signature");
    EXPECT_EQ(element->Name(), "ds:Signature");
    EXPECT_EQ(element->LocalName(), "Signature");
    // SetRoot takes the node from the unique_ptr, and the document then owns it.
    doc.SetRoot(std::move(element));
    EXPECT_EQ(doc.Root()->Name(), "ds:Signature");
}

TEST(XmlDocument, RootReplacementAndClear) {
    TOrvoXmlDocument doc("primeiro");
    doc.SetSaveOptions(kWriterOptions);
    TOrvoXmlNode *first = doc.Root();
    doc.SetRoot(std::unique_ptr<TOrvoXmlNode>(first)); // the same object: no change
    EXPECT_EQ(doc.Root(), first);
    // Replacing the root with a new element removes the old one from the output.
    doc.SetRoot(doc.CreateElement("segundo"));
    EXPECT_EQ(doc.Xml(), "<segundo></segundo>\n");
    // After Clear the output is fully empty, unlike a fresh document, which still writes its
    // declaration.
    doc.Clear();
    EXPECT_EQ(doc.Root(), nullptr);
    EXPECT_EQ(doc.Xml(), "");
}

// Nodes from CreateElement and CreateCDATA belong to the caller. They stay usable after their
// source document is destroyed and can be appended to another document.
TEST(XmlDocument, NodesCanMoveBetweenDocumentsAndOutliveThem) {
    auto target = std::make_unique<TOrvoXmlDocument>("destino");
    target->SetSaveOptions(kWriterOptions);
    std::unique_ptr<TOrvoXmlNode> loose;
    {
        TOrvoXmlDocument source;
        source.LoadFromXml("<a><b>texto</b></a>");
        loose = source.CreateElement("solto");
        loose->SetContent("x");
        auto cdata = source.CreateCDATA("c]]>d");
        target->Root()->AppendChild(std::move(cdata));
    }
    // The ]]> inside the CDATA data is split across two sections, so the output stays well formed
    // and still holds c]]>d.
    EXPECT_EQ(target->Xml(), "<destino><![CDATA[c]]]]><![CDATA[>d]]></destino>\n");
    EXPECT_EQ(loose->Content(), "x");
    target->Root()->AppendChild(std::move(loose));
    // Destroying the target frees the appended nodes along with its tree.
    target.reset();

    // A node made before a reload still frees cleanly after it.
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<a/>");
    auto early = doc.CreateElement("cedo");
    // Reloading replaces the tree while early is still alive, and releasing early afterwards must
    // still work.
    doc.LoadFromXml("<b/>");
    early.reset();
    EXPECT_EQ(doc.Root()->Name(), "b");
}

// AppendChild(nullptr) returns null without raising, and AddChild on the text node raises, leaving
// the child count unchanged.
TEST(XmlDocument, AppendChildRejectsAttachedNodesAndNonElementParents) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<a>texto<b/></a>");
    EXPECT_EQ(doc.Root()->AppendChild(nullptr), nullptr);
    EXPECT_THROW(doc.Root()->Childrens()[0].AddChild("x"), EOrvoXmlException);
    EXPECT_EQ(doc.Root()->Childrens().Count(), 2);
}

// AsInteger and AsDouble raise EConvertError on non-numeric text, unlike LerCampoTipado's integer
// kinds, which skip non-digits.
TEST(XmlDocument, TypedReadsAreStrict) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<a><i>-42</i><d>3.5</d><x>abc</x></a>");
    const auto &items = doc.Root()->Childrens();
    EXPECT_EQ(items.Find("i")->AsInteger(), -42);
    EXPECT_DOUBLE_EQ(items.Find("d")->AsDouble(), 3.5);
    EXPECT_EQ(items.Find("x")->AsString(), "abc");
    EXPECT_THROW(items.Find("x")->AsInteger(), EConvertError);
    EXPECT_THROW(items.Find("x")->AsDouble(), EConvertError);
}

// The layout argument sets the day and month order for slashed dates, and an ISO value is read
// correctly under the YYYY/MM/DD layout with its offset ignored. Both 0 and an empty element read
// as 0, and 31/31/2024 raises.
TEST(XmlDocument, DateReadsFollowTheLayout) {
    TOrvoXmlDocument doc;
    doc.LoadFromXml("<a><iso>2024-05-01T10:20:30-03:00</iso><br>01/05/2024</br>"
                    "<us>05/01/2024 08:09:10</us><zero>0</zero><vazio/><x>31/31/2024</x></a>");
    const auto &items = doc.Root()->Childrens();
    EXPECT_EQ(DecodeDateTime(items.Find("iso")->AsDateTime("YYYY/MM/DD")),
              (DateTimeParts{2024, 5, 1, 10, 20, 30, 0}));
    EXPECT_EQ(items.Find("iso")->AsDate("YYYY/MM/DD"), EncodeDate(2024, 5, 1));
    EXPECT_EQ(items.Find("iso")->AsTime("YYYY/MM/DD"), EncodeTime(10, 20, 30));
    EXPECT_EQ(items.Find("br")->AsDate("DD/MM/YYYY"), EncodeDate(2024, 5, 1));
    EXPECT_EQ(DecodeDateTime(items.Find("us")->AsDateTime("MM/DD/YYYY")),
              (DateTimeParts{2024, 5, 1, 8, 9, 10, 0}));
    EXPECT_EQ(items.Find("zero")->AsDateTime("DD/MM/YYYY"), 0);
    EXPECT_EQ(items.Find("vazio")->AsDateTime("DD/MM/YYYY"), 0);
    EXPECT_THROW(items.Find("x")->AsDate("DD/MM/YYYY"), EConvertError);
}

// ---- input from outside --------------------------------------------------

// A document with a DTD is refused before anything in it is read: no
// external entity or DTD is fetched, whatever libxml2's process-wide
// defaults say (the signer of an older design turned entity substitution
// and DTD loading on for everyone).
TEST(XmlDocumentSafety, DocumentsWithExternalEntitiesOrDtdAreRefused) {
    // Both documents point at real files, so resolving the entity or the external DTD would put
    // the file text or the declared attribute into the tree.
    TempFile secret("orvo-dom-secret.txt", "SEGREDO-LOCAL");
    TempFile dtd("orvo-dom-ext.dtd", "<!ATTLIST a injetado CDATA \"SEGREDO\">");
    const std::string documentos[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY xxe SYSTEM \"file://" + secret.path.string() +
            "\">]><a><b>&xxe;</b></a>",
        "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"file://" + dtd.path.string() + "\"><a/>",
    };
    // The process-wide libxml2 defaults are saved here and restored at the end, so other tests
    // parse under the defaults they started with.
    const int oldSubstitute = xmlSubstituteEntitiesDefault(0);
    const int oldLoadDtd = xmlLoadExtDtdDefaultValue;
    // Each document is tried with substitution and DTD loading off and then on, showing that the
    // refusal does not depend on those defaults.
    for (const int substitute : {0, 1}) {
        xmlSubstituteEntitiesDefault(substitute);
        xmlLoadExtDtdDefaultValue = substitute != 0 ? XML_DETECT_IDS | XML_COMPLETE_ATTRS : 0;
        for (const std::string &xml : documentos) {
            TOrvoXmlDocument doc;
            try {
                doc.LoadFromXml(xml);
                ADD_FAILURE() << "loaded: " << doc.Xml();
            } catch (const EOrvoXmlException &e) {
                EXPECT_STREQ(e.what(), "Documento XML com DTD não é aceito");
            }
        }
    }
    xmlSubstituteEntitiesDefault(oldSubstitute);
    xmlLoadExtDtdDefaultValue = oldLoadDtd;
}

// Ten levels of entities are built, each referencing the one below ten times, so expanding l9
// would produce 10^9 copies of lol. The load must raise rather than expand.
TEST(XmlDocumentSafety, EntityExpansionBombIsRefused) {
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        xml += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&l" + std::to_string(level - 1) + ";";
        xml += "\">";
    }
    xml += "]><b>&l9;</b>";
    TOrvoXmlDocument doc;
    EXPECT_THROW(doc.LoadFromXml(xml), EOrvoXmlException);
}

// Twenty thousand items, each followed by a newline, make a tree large enough to check that
// parsing, serialising and freeing cope with size.
TEST(XmlDocumentSafety, LargeDocumentParsesAndFrees) {
    std::string xml = "<lote xmlns=\"http://www.portalfiscal.inf.br/nfe\">";
    constexpr int kItems = 20000;
    for (int i = 0; i < kItems; ++i)
        xml += "<det nItem=\"" + std::to_string(i + 1) + "\"><prod><cProd>" + std::to_string(i) +
               "</cProd><xProd>Produto &amp; cia</xProd></prod></det>\n";
    xml += "</lote>";
    TOrvoXmlDocument doc;
    doc.SetSaveOptions({Opt::sgSemDeclaracao});
    doc.LoadFromXml(xml);
    // FindAllAnyNs matches det in the default namespace even though the name carries no prefix.
    ASSERT_EQ(doc.Root()->Childrens().FindAllAnyNs("det").size(), static_cast<size_t>(kItems));
    // Each newline is a text child, so Count is twice the element count.
    EXPECT_EQ(doc.Root()->Childrens().Count(), 2 * kItems); // elements and line breaks
    EXPECT_EQ(doc.Xml(), xml + "\n");
    doc.LoadFromXml(xml); // the first tree is freed here
    // The last det sits at index 2 * kItems - 2 because every element is followed by its newline
    // node, and its nItem is kItems.
    EXPECT_EQ(doc.Root()->Childrens()[2 * kItems - 2].Attributes()["nItem"]->Content(),
              std::to_string(kItems));
}

} // namespace
} // namespace orvo
