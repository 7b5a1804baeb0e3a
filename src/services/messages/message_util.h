#pragma once
// Pieces shared by the request writers and answer readers of the short
// messages: the NF-e namespace attribute, escaping of the texts put between
// tags, and typed reads of the children of a document-model node.

#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// How large the answers of a service grow. Each kind has a cap on the bytes
// of the whole reply (the SOAP envelope included) and on the elements in it
// (every "<" that is not an end tag counts: comments and sections too). The
// largest genuine answer of each kind fits both several times over; the
// densest reply within them (every element empty, each a node of a tree or
// a part read and kept on its own) is read in a few seconds and well under
// 256 MiB of memory.
enum class PorteDaResposta {
    Curta,    // status, voiding, events, batch send, CSC: a few KB
    Consulta, // query with its events, batch receipt, registry: tens of KB
    Lote,     // distribution batch of 50 documents, free-form send: a few MB
};
std::size_t TamanhoMaximoDaResposta(PorteDaResposta porte);
std::size_t ElementosMaximosDaResposta(PorteDaResposta porte);

// Why an answer is refused for its size ("resposta de N bytes, acima do
// limite de M KiB do serviço") or for its elements ("resposta com mais de N
// elementos, acima do limite do serviço"); empty when it fits. One pass over
// the text. The transport never keeps more than the largest size cap.
std::string RecusaPorTamanho(std::string_view resposta, PorteDaResposta porte);

// Parses an answer text and hands its root to `ler`. An empty text, one that
// does not parse or whose reading throws gives false; one without a root gives
// `semRaiz`.
bool LerRaiz(const std::string &xml, bool semRaiz,
             const std::function<bool(const TOrvoXmlNode *)> &ler);

// An answer read in parts: the elements named `nome` (the outermost of that
// name on each branch) are cut out of the text, so that the rest, small
// whatever the number of those elements, is read as a whole and each element
// on its own, one at a time. Building it is one pass over the text; what the
// parts need of their surroundings (their ancestors' names, the namespace
// declarations they use) is kept once per answer, however the parts are
// nested. A text whose tags do not close, nested deeper than the XML parser
// reads, or whose parts would each need a large share of the answer around
// them raises EOrvoXmlException with the reason.
class RespostaEmPartes {
public:
    RespostaEmPartes(std::string_view xml, std::string_view nome);

    // The answer without the elements cut out, nor the groups that held
    // nothing but them after the first group of that name under its parent.
    const std::string &Esqueleto() const { return esqueleto_; }
    std::size_t Quantidade() const { return partes_.size(); }
    // The local names of the elements around part i, from the root down.
    std::vector<std::string> Ancestrais(std::size_t i) const;
    // How many elements of the same local name come before part i's parent
    // under the parent's own parent: 0 for the first of its name.
    std::size_t OrdemDoPai(std::size_t i) const;
    // Parses part i with the namespace declarations it uses from around it
    // and hands the element to `ler`.
    void Ler(std::size_t i, const std::function<void(const TOrvoXmlNode *)> &ler) const;

private:
    // An element that encloses parts: kept once, however many parts it holds.
    struct Ancestral {
        std::uint32_t nome, tamanhoNome; // its name as written, in texto_
        std::uint32_t pai;               // the element around it, or kNenhum
        std::uint32_t ordem;             // among those of its local name under its parent
    };
    // A namespace declaration some part uses, in texto_.
    struct Declaracao {
        std::uint32_t inicio, tamanho;
        std::uint32_t ultimaParte; // the last part that counted it
    };
    struct Parte {
        std::uint32_t inicio, fim; // in texto_
        std::uint32_t pai;         // in ancestrais_, or kNenhum at the root
        std::uint32_t usadas;      // its declarations start here in usadas_
    };
    static constexpr std::uint32_t kNenhum = 0xFFFFFFFFu;

    std::string texto_;
    std::string esqueleto_;
    std::vector<Ancestral> ancestrais_;
    std::vector<Declaracao> declaracoes_;
    std::vector<std::uint32_t> usadas_; // per part, the declarations it uses
    std::vector<Parte> partes_;
};

} // namespace mensagens
} // namespace orvo
