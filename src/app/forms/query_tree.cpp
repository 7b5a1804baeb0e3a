/*
 * Shows an XML query answer as a tree of items in a QTreeWidget. LoadConsulta201 first strips the
 * Signature blocks from the raw text with RemoverElemento, which in turn uses SubstituirTudo, then
 * parses the rest with QDomDocument. AdicionarNo then walks the DOM depth first and adds one item
 * per node under its parent's item.
 */
#include "app/forms/query_tree.h"

#include "platform/exceptions.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"

#include <QDomDocument>
#include <QTreeWidget>

#include <memory>

namespace orvo {

std::string SubstituirTudo(std::string texto, std::string_view velho, std::string_view novo) {
    if (velho.empty())
        return texto;
    // When `novo` holds `velho`, each replacement would create a new match for the loop below, so
    // the single pass of replaceAll is used instead.
    if (novo.find(velho) != std::string_view::npos)
        return replaceAll(texto, velho, novo);
    // The search restarts at the beginning after every replacement, so matches formed by a
    // replacement are replaced too: "aab" with "ab" → "b" gives "ab", then "b".
    for (auto pos = texto.find(velho); pos != std::string::npos; pos = texto.find(velho))
        texto.replace(pos, velho.size(), novo);
    return texto;
}

std::string RemoverElemento(std::string texto, std::string_view tag) {
    const std::string abertura = "<" + std::string(tag);
    const std::string fechamento = "</" + std::string(tag) + ">";
    for (;;) {
        const auto inicio = texto.find(abertura);
        if (inicio == std::string::npos)
            break;
        const auto fimAbertura = inicio + abertura.size();
        const auto fim = texto.find(fechamento, fimAbertura);
        if (fim == std::string::npos)
            break;
        // The span runs from the first "<tag" to the first "</tag>" after it, so a nested element
        // of the same tag ends the span at its own closing tag.
        const std::string conteudo = texto.substr(fimAbertura, fim - fimAbertura);
        // Every copy of that exact span is removed at once; each round removes at least the one
        // found, so the loop ends.
        texto = SubstituirTudo(std::move(texto), abertura + conteudo + fechamento, "");
    }
    return texto;
}

namespace {

void AdicionarNo(const QDomNode &no, QTreeWidget &arvore, QTreeWidgetItem *pai) {
    const bool texto = no.isText() || no.isCDATASection() || no.isComment();
    const QString legenda = " " + (texto ? no.nodeValue() : no.nodeName());
    // The item stays in the unique_ptr until the parent or the tree takes it; the raw pointer is
    // kept so the children can be attached after release.
    auto novo = std::make_unique<QTreeWidgetItem>(QStringList{legenda});
    QTreeWidgetItem *item = novo.get();
    if (pai != nullptr)
        pai->addChild(novo.release());
    else
        arvore.addTopLevelItem(novo.release());
    for (QDomNode filho = no.firstChild(); !filho.isNull(); filho = filho.nextSibling())
        AdicionarNo(filho, arvore, item);
}

} // namespace

void LoadConsulta201(QTreeWidget &arvore, const std::string &xml) {
    const std::string texto = RemoverElemento(xml, "Signature");
    QDomDocument documento;
    QString erro;
    const bool lido = documento.setContent(QByteArray::fromStdString(texto), &erro);
    // Repainting is off while the tree is rebuilt; the scope guard turns it back on on every exit,
    // including the throw below.
    arvore.setUpdatesEnabled(false);
    const auto reativar = scopeExit([&arvore] { arvore.setUpdatesEnabled(true); });
    // The tree is cleared before the parse result is checked, so an invalid answer leaves it empty
    // rather than showing the previous one.
    arvore.clear();
    if (!lido)
        throw EOrvoException("Resposta da consulta não é um XML válido: " + erro.toStdString());
    AdicionarNo(documento.documentElement(), arvore, nullptr);
    if (arvore.topLevelItemCount() > 0)
        arvore.scrollToItem(arvore.topLevelItem(0), QAbstractItemView::PositionAtTop);
}

} // namespace orvo
