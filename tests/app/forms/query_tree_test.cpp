// The query answer as a tree: Signature blocks removed, one item per node.

#include "app/forms/query_tree.h"

#include "platform/exceptions.h"
#include "support/app/qt_application.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvo {
namespace {

TEST(RemoverElemento, Casos) {
    const struct {
        const char *descricao;
        const char *entrada;
        const char *saida;
    } casos[] = {
        {"uma assinatura",
         "<a><b>1</b><Signature xmlns=\"x\"><SignatureValue>v</SignatureValue>"
         "</Signature></a>",
         "<a><b>1</b></a>"},
        {"duas assinaturas iguais", "<a><Signature>s</Signature><b/><Signature>s</Signature></a>",
         "<a><b/></a>"},
        {"duas assinaturas diferentes",
         "<r><p><Signature>um</Signature></p><e><Signature>dois</Signature></e></r>",
         "<r><p></p><e></e></r>"},
        {"aberta sem fechamento", "<a><Signature><x/></a>", "<a><Signature><x/></a>"},
        {"fechamento antes da abertura", "<a></Signature><Signature>",
         "<a></Signature><Signature>"},
        {"sem assinatura", "<a>Signature</a>", "<a>Signature</a>"},
        // The first span runs to the first closing tag: the outer closing tag stays.
        {"aninhada", "<a><Signature><Signature>x</Signature></Signature></a>",
         "<a></Signature></a>"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(RemoverElemento(c.entrada, "Signature"), c.saida) << c.descricao;
}

TEST(SubstituirTudo, AteNaoSobrarNenhum) {
    // Replacement repeats until none is left: "aaab" becomes "aab", then "ab", then "b".
    EXPECT_EQ(SubstituirTudo("aaab", "ab", "b"), "b");
    // "x--y---z" first gives "x-y--z", then "x-y-z", and no "--" is left.
    EXPECT_EQ(SubstituirTudo("x--y---z", "--", "-"), "x-y-z");
    // An empty search text leaves the input as it is instead of matching everywhere.
    EXPECT_EQ(SubstituirTudo("abc", "", "x"), "abc");
    // A replacement that holds the text looked for is done once, not forever.
    EXPECT_EQ(SubstituirTudo("a.a", "a", "aa"), "aa.aa");
}

// Walks the item and its descendants depth-first, prefixing each caption with two dots per level,
// so a whole tree can be compared as one flat vector.
std::vector<std::string> Legendas(const QTreeWidgetItem *item, int nivel = 0) {
    std::vector<std::string> r{std::string(nivel * 2, '.') + item->text(0).toStdString()};
    for (int i = 0; i < item->childCount(); ++i)
        for (auto &l : Legendas(item->child(i), nivel + 1))
            r.push_back(l);
    return r;
}

TEST(LoadConsulta201, UmItemPorNoSemAssinaturaNemAtributos) {
    // A QApplication must exist before any widget is created.
    testing::aplicacaoQt();
    QTreeWidget arvore;
    // The stale item shows that loading replaces whatever the tree held before.
    arvore.addTopLevelItem(std::make_unique<QTreeWidgetItem>(QStringList{"antigo"}).release());
    LoadConsulta201(arvore, "<?xml version=\"1.0\"?><retConsSitNFe versao=\"4.00\">"
                            "<cStat>100</cStat><!--nota--><xMotivo><![CDATA[Autorizado]]></xMotivo>"
                            "<protNFe><Signature><x>1</x></Signature></protNFe></retConsSitNFe>");
    ASSERT_EQ(arvore.topLevelItemCount(), 1);
    // The expected captions show that the XML declaration and attributes are dropped, the
    // Signature under protNFe is removed, and a comment and a CDATA section each become a node
    // showing their text.
    EXPECT_EQ(Legendas(arvore.topLevelItem(0)),
              (std::vector<std::string>{" retConsSitNFe", ".. cStat", ".... 100", ".. nota",
                                        ".. xMotivo", ".... Autorizado", ".. protNFe"}));
}

TEST(LoadConsulta201, TextoQueNaoEXmlDeixaAArvoreVazia) {
    testing::aplicacaoQt();
    QTreeWidget arvore;
    // A well-formed answer first, so the tree holds one item before the failing load.
    LoadConsulta201(arvore, "<a><b/></a>");
    ASSERT_EQ(arvore.topLevelItemCount(), 1);
    // The unclosed Signature survives removal and the text is then rejected as XML, which throws.
    EXPECT_THROW(LoadConsulta201(arvore, "<a><Signature>"), EOrvoException);
    // After the throw the tree is left empty and its updates enabled again, not showing a
    // half-built tree.
    EXPECT_EQ(arvore.topLevelItemCount(), 0);
    EXPECT_TRUE(arvore.updatesEnabled());
}

} // namespace
} // namespace orvo
