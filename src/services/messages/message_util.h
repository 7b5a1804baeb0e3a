#pragma once
// Pieces shared by the request writers and answer readers of the short
// messages: the NF-e namespace attribute, escaping of the texts put between
// tags, and typed reads of the children of a document-model node.

#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"

#include <functional>
#include <string>
#include <string_view>

namespace orvo {

class TOrvoXmlNode;

namespace mensagens {

// xmlns="http://www.portalfiscal.inf.br/nfe"
std::string AtributoNamespaceNFe();

// "&", "<" and ">" escaped; every other character stays as it is.
std::string EscaparTexto(std::string_view texto);
// The same and '"', for a value between double quotes.
std::string EscaparAtributo(std::string_view texto);
// <tag>texto escapado</tag>
std::string Elemento(std::string_view tag, std::string_view texto);

// Children found by local name, any namespace prefix; a missing node or
// child reads as the empty text, 0 or the zero date.
TOrvoXmlNode *Filho(const TOrvoXmlNode *no, const char *nome);
std::string Texto(const TOrvoXmlNode *no, const char *nome);
int Inteiro(const TOrvoXmlNode *no, const char *nome);
TDateTime DataHora(const TOrvoXmlNode *no, const char *nome);
TpcnTipoAmbiente Ambiente(const TOrvoXmlNode *no, const char *nome);
// The trimmed value of an attribute of the node; empty when absent.
std::string Atributo(const TOrvoXmlNode *no, const char *nome);

// Parses an answer text and hands its root to `ler`. An empty text, one that
// does not parse or whose reading throws gives false; one without a root gives
// `semRaiz`.
bool LerRaiz(const std::string &xml, bool semRaiz,
             const std::function<bool(const TOrvoXmlNode *)> &ler);

} // namespace mensagens
} // namespace orvo
