#pragma once
// The answer of a query by access key as a tree: every element and text of
// the answer, the Signature blocks left out.

#include <string>
#include <string_view>

class QTreeWidget;

namespace orvo {

// Replaces `velho` by `novo` until no `velho` is left. An empty `velho`
// changes nothing; a `novo` that holds `velho` is replaced in one pass, since
// replacing again would never end.
std::string SubstituirTudo(std::string texto, std::string_view velho, std::string_view novo);

// Removes every complete "<tag ... </tag>" span, the first one found deciding
// what the span holds, until none is left. A "<tag" without a closing
// "</tag>" after it is left as it is.
std::string RemoverElemento(std::string texto, std::string_view tag);

// Fills the tree with the answer (its Signature elements removed): one item
// per node, caption " " + the text of a text, CDATA or comment node, else the
// node's name; attributes are not shown. The tree is cleared first and left
// empty when the text is not XML, which raises EOrvoException.
void LoadConsulta201(QTreeWidget &arvore, const std::string &xml);

} // namespace orvo
