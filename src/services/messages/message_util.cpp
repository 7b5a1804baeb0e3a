/*
 * Shared pieces of the message code: escaping and element writing for requests, null-tolerant
 * readers of typed child values, size and element-count limits for answers, and RespostaEmPartes.
 * RespostaEmPartes scans an answer once without building a tree and cuts out every element of one
 * local name as a part. For each part it records the namespace declarations it needs from outside
 * and the chain of elements around it, and it keeps the rest as a skeleton. A reader loads the
 * skeleton, then parses the parts one at a time through Ler.
 */
#include "services/messages/message_util.h"

#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_document.h"
#include "serialization/writer/nfe_writer.h"

#include "platform/exceptions.h"
#include "platform/http/http_exchange.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace orvo::mensagens {

namespace {

using K = TTipoCampoXml;

// The text is escaped in one pass, so an ampersand produced by an escape is never escaped again.
// Apostrophes are left as they are. Example: a<b&"c" gives a&lt;b&amp;"c" as text and
// a&lt;b&amp;&quot;c&quot; as an attribute.
std::string Escapar(std::string_view texto, bool aspas) {
    std::string saida;
    saida.reserve(texto.size());
    for (char c : texto) {
        switch (c) {
        case '&':
            saida += "&amp;";
            break;
        case '<':
            saida += "&lt;";
            break;
        case '>':
            saida += "&gt;";
            break;
        case '"':
            saida += aspas ? "&quot;" : "\"";
            break;
        default:
            saida += c;
        }
    }
    return saida;
}

} // namespace

std::string AtributoNamespaceNFe() {
    return std::string("xmlns=\"") + NAMESPACE_NFE + "\"";
}

std::string EscaparTexto(std::string_view texto) {
    return Escapar(texto, false);
}

std::string EscaparAtributo(std::string_view texto) {
    return Escapar(texto, true);
}

// The tag is written as given and only the text is escaped: Elemento("xJust", "a&b") gives
// <xJust>a&amp;b</xJust>. The five reserved bytes cover the two angle-bracket pairs and the slash.
std::string Elemento(std::string_view tag, std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size() + 2 * tag.size() + 5);
    saida.append("<").append(tag).append(">");
    saida += EscaparTexto(texto);
    saida.append("</").append(tag).append(">");
    return saida;
}

// A null node gives a null child, so lookups chained through absent elements need no checks
// between them.
TOrvoXmlNode *Filho(const TOrvoXmlNode *no, const char *nome) {
    return no != nullptr ? no->Childrens().FindAnyNs(nome) : nullptr;
}

std::string Texto(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::string>(LerCampoTipado(Filho(no, nome), K::tcxTexto));
}

int Inteiro(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::int32_t>(LerCampoTipado(Filho(no, nome), K::tcxInteiro));
}

TDateTime DataHora(const TOrvoXmlNode *no, const char *nome) {
    return std::get<DataHoraXml>(LerCampoTipado(Filho(no, nome), K::tcxDataHora)).Valor;
}

// The conversion's flag is not consulted, and the code it returns is used as is.
TpcnTipoAmbiente Ambiente(const TOrvoXmlNode *no, const char *nome) {
    bool ok = false;
    return CodigoParaTipoAmbienteXml(ok, Texto(no, nome));
}

// A null node gives an empty string instead of a dereference.
std::string Atributo(const TOrvoXmlNode *no, const char *nome) {
    return no != nullptr ? LerConteudoAtributo(no->Attributes()[nome]) : std::string();
}

// Curta allows 256 KiB and Consulta 1 MiB. Lote, and any value outside the enum, fall through to
// the HTTP layer's body limit.
std::size_t TamanhoMaximoDaResposta(PorteDaResposta porte) {
    switch (porte) {
    case PorteDaResposta::Curta:
        return 256u * 1024u;
    case PorteDaResposta::Consulta:
        return 1024u * 1024u;
    case PorteDaResposta::Lote:
        break;
    }
    return http::kMaxResponseBody;
}

std::size_t ElementosMaximosDaResposta(PorteDaResposta porte) {
    return porte == PorteDaResposta::Curta ? 4096u : 16384u;
}

// Returns an empty string to accept and a message to refuse. The size is checked first. Then every
// '<' not followed by '/' counts as an opening, including comments, processing instructions and
// declarations, and the loop stops at the first count past the limit. Example: a Curta answer with
// 4097 such marks is refused even when it is under 256 KiB.
std::string RecusaPorTamanho(std::string_view resposta, PorteDaResposta porte) {
    const std::size_t maximo = TamanhoMaximoDaResposta(porte);
    if (resposta.size() > maximo)
        return "resposta de " + std::to_string(resposta.size()) + " bytes, acima do limite de " +
               std::to_string(maximo / 1024) + " KiB do serviço";
    const std::size_t elementos = ElementosMaximosDaResposta(porte);
    std::size_t contados = 0;
    for (std::size_t i = resposta.find('<'); i != std::string_view::npos;
         i = resposta.find('<', i + 1))
        if ((i + 1 == resposta.size() || resposta[i + 1] != '/') && ++contados > elementos)
            return "resposta com mais de " + std::to_string(elementos) +
                   " elementos, acima do limite do serviço";
    return {};
}

// Empty text gives false, and a parse with no root gives semRaiz. Any exception, including one
// thrown by ler, gives false.
bool LerRaiz(const std::string &xml, bool semRaiz,
             const std::function<bool(const TOrvoXmlNode *)> &ler) {
    if (xml.empty())
        return false;
    try {
        TOrvoXmlDocument documento;
        documento.LoadFromXml(xml);
        const TOrvoXmlNode *raiz = documento.Root();
        if (raiz == nullptr)
            return semRaiz;
        return ler(raiz);
    } catch (...) {
        return false;
    }
}

namespace {

// The four whitespace characters of XML.
bool espaco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

[[noreturn]] void malFormado() {
    throw EOrvoXmlException("Resposta com XML mal formado");
}

// Example: "ns:retEvento" gives "retEvento". A name without a colon is returned whole.
std::string_view nomeLocal(std::string_view nome) {
    const std::size_t p = nome.find(':');
    return p == std::string_view::npos ? nome : nome.substr(p + 1);
}

// The prefix of a qualified name; empty for a name without one.
std::string_view prefixo(std::string_view nome) {
    const std::size_t p = nome.find(':');
    return p == std::string_view::npos ? std::string_view() : nome.substr(0, p);
}

// The XML parser reads no document nested deeper than this.
constexpr std::size_t kProfundidadeMaxima = 256;

// The namespace declarations put around the parts to read them, all parts
// together, may add at most this multiple of the answer (and a margin for
// short answers): reading every part stays linear in the answer.
constexpr std::size_t kMultiploDoContexto = 4;
constexpr std::size_t kFolgaDoContexto = 1024 * 1024;

} // namespace

RespostaEmPartes::RespostaEmPartes(std::string_view xml, std::string_view nome) : texto_(xml) {
    // Offsets are held in 32 bits, and kNenhum and kNenhum - 1 are reserved as markers, so the
    // text must stay below them.
    if (texto_.size() >= kNenhum - 1)
        throw EOrvoXmlException("Resposta grande demais para ser lida em partes");
    const std::string_view t = texto_;
    // Gives the offset of a view into t, and is meaningful only for views taken from t.
    auto posicao = [&](std::string_view trecho) {
        return static_cast<std::uint32_t>(trecho.data() - t.data());
    };

    // A prefix bound by an open element: where its declaration is written and
    // its place in declaracoes_ once a part uses it, or kDentroDaParte when it
    // is declared inside the part being cut (the part then carries it itself).
    constexpr std::uint32_t kDentroDaParte = kNenhum - 1;
    // inicio and tamanho locate the whole attribute, such as xmlns:ns="...", in the text.
    struct Ligacao {
        std::uint32_t inicio, tamanho;
        std::uint32_t declaracao;
    };
    // Each start tag pushes its declarations here and its end tag pops them, so back() is the
    // binding in force.
    std::unordered_map<std::string_view, std::vector<Ligacao>> escopo; // prefix -> innermost last
    struct Aberto {
        std::string_view nome; // as written, prefix and all
        // The element's ordinal among its parent's children of the same local name, counted from
        // 0.
        std::uint32_t ordem = 0;
        std::uint32_t ancestral = kNenhum;      // in ancestrais_ once it encloses a part
        std::vector<std::string_view> prefixos; // those it declares
        // Counts are kept only outside parts, the only place where ordinals are taken.
        std::unordered_map<std::string_view, std::uint32_t> filhos; // local name -> count so far
        // Where its start tag goes in the skeleton; whether it holds parts,
        // and nothing but parts, blanks and elements dropped for that.
        std::size_t noEsqueleto = 0;
        bool temParte = false;
        bool soPartes = true;
    };
    std::vector<Aberto> pilha;
    // The part being cut: its start, the depth of its element, its parent
    // and where its declarations start in usadas_.
    std::size_t inicioParte = std::string_view::npos;
    std::size_t profundidadeParte = 0;
    std::uint32_t paiDaParte = kNenhum;
    std::uint32_t usadasDaParte = 0;
    std::size_t copiado = 0; // texto_ up to here is in the skeleton or a part
    // The declaration bytes added around all parts together. Example: a 10 MB answer may add up to
    // about 41 MB, that is 4 times 10 MB plus 1 MiB.
    std::size_t contexto = 0;
    const std::size_t limiteDoContexto = kMultiploDoContexto * t.size() + kFolgaDoContexto;
    // The reserve is only a size guess; the skeleton grows as needed.
    esqueleto_.reserve(t.size() / 4);

    // The open elements that enclose the part starting now, each kept once:
    // the innermost of them.
    auto registrarAncestrais = [&]() {
        // Walks down from the innermost open element to the first one already registered. It then
        // registers the rest outermost first, each pointing to its parent's entry. Example: for
        // parts P1 and P2 under root R, P1 registers R as entry 0, and P2 finds R registered and
        // adds nothing.
        std::size_t j = pilha.size();
        while (j > 0 && pilha[j - 1].ancestral == kNenhum)
            --j;
        for (; j < pilha.size(); ++j) {
            ancestrais_.push_back({posicao(pilha[j].nome),
                                   static_cast<std::uint32_t>(pilha[j].nome.size()),
                                   j > 0 ? pilha[j - 1].ancestral : kNenhum, pilha[j].ordem});
            pilha[j].ancestral = static_cast<std::uint32_t>(ancestrais_.size() - 1);
        }
        // The innermost open element's entry becomes the part's parent. A part with nothing open
        // around it has none.
        return pilha.empty() ? kNenhum : pilha.back().ancestral;
    };

    // The part being cut uses the namespace bound to `p`: the declaration
    // from outside the part goes once into its list.
    auto usar = [&](std::string_view p) {
        const auto it = escopo.find(p);
        // A prefix with no binding in scope adds nothing to the part's list.
        if (it == escopo.end() || it->second.empty())
            return;
        Ligacao &ligacao = it->second.back();
        if (ligacao.declaracao == kDentroDaParte)
            return;
        // The first part that uses a binding creates its Declaracao, and later parts reuse its
        // index.
        if (ligacao.declaracao == kNenhum) {
            ligacao.declaracao = static_cast<std::uint32_t>(declaracoes_.size());
            declaracoes_.push_back({ligacao.inicio, ligacao.tamanho, kNenhum});
        }
        Declaracao &declaracao = declaracoes_[ligacao.declaracao];
        const auto parte = static_cast<std::uint32_t>(partes_.size());
        // ultimaParte keeps a declaration from being listed twice for one part when several of its
        // elements use the same prefix.
        if (declaracao.ultimaParte == parte)
            return;
        declaracao.ultimaParte = parte;
        usadas_.push_back(ligacao.declaracao);
        contexto += declaracao.tamanho;
        // Once the sum passes the limit, the whole answer is refused rather than read in parts.
        if (contexto > limiteDoContexto)
            throw EOrvoXmlException(
                "Resposta com declarações de namespace grandes demais em volta dos elementos " +
                std::string(nome) + ": não é lida em partes");
    };

    // The part covers [inicioParte, fim). The text between the last copy and the part goes to the
    // skeleton; the part's own text never does.
    auto fecharParte = [&](std::size_t fim) {
        partes_.push_back({static_cast<std::uint32_t>(inicioParte), static_cast<std::uint32_t>(fim),
                           paiDaParte, usadasDaParte});
        esqueleto_.append(t.substr(copiado, inicioParte - copiado));
        copiado = fim;
        inicioParte = std::string_view::npos;
    };

    auto fecharElemento = [&] {
        // Pops the bindings this element pushed, which brings the outer ones back into force.
        for (std::string_view p : pilha.back().prefixos)
            escopo[p].pop_back();
        pilha.pop_back();
    };

    // An element outside the parts ends at `fim`. One that held nothing but
    // parts leaves the skeleton when another of its name came before it
    // under its parent: the skeleton stays small however many of them the
    // parts are spread over, and the first of each name is still there.
    auto fecharForaDaParte = [&](std::size_t fim) {
        const Aberto &fechado = pilha.back();
        Aberto *pai = pilha.size() >= 2 ? &pilha[pilha.size() - 2] : nullptr;
        // Example: under one parent, three wrappers each hold only parts. The first stays in the
        // skeleton, empty of parts, and the second and third vanish from it. Their parts still
        // list them as ancestors.
        if (fechado.temParte && fechado.soPartes && fechado.ordem > 0) {
            // resize drops the start tag and everything after it in the skeleton, and moving
            // copiado to fim skips the end tag.
            esqueleto_.resize(fechado.noEsqueleto);
            copiado = fim;
        } else if (pai != nullptr) {
            pai->soPartes = false;
        }
        if (pai != nullptr && fechado.temParte)
            pai->temParte = true;
        fecharElemento();
    };

    // Per start tag: its namespace declarations and the prefixes of its other
    // attributes.
    std::vector<std::pair<std::string_view, std::string_view>> declaracoesDaMarca;
    std::vector<std::string_view> prefixosDaMarca;

    std::size_t i = 0;
    while (true) {
        const std::size_t lt = t.find('<', i);
        if (lt == std::string_view::npos)
            break;
        // Outside any part, non-blank text between tags means the element holds more than parts.
        const bool foraDaParte = inicioParte == std::string_view::npos && !pilha.empty();
        if (foraDaParte && pilha.back().soPartes)
            for (std::size_t k = i; k < lt; ++k)
                if (!espaco(t[k])) {
                    pilha.back().soPartes = false;
                    break;
                }
        const std::string_view resto = t.substr(lt);
        std::size_t fimMarca = std::string_view::npos;
        // Processing instructions, comments and declarations outside parts also mean the element
        // holds more than parts.
        if (foraDaParte && !resto.starts_with("</") &&
            (resto.starts_with("<?") || resto.starts_with("<!")))
            pilha.back().soPartes = false;
        // Each branch moves i past its construct. An unterminated one leaves i at npos, which is
        // refused after the chain.
        if (resto.starts_with("<?")) {
            fimMarca = t.find("?>", lt + 2);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 2;
        } else if (resto.starts_with("<!--")) {
            fimMarca = t.find("-->", lt + 4);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 3;
        } else if (resto.starts_with("<![CDATA[")) {
            // CDATA is skipped whole, so a '<' inside it is not taken for a tag.
            fimMarca = t.find("]]>", lt + 9);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 3;
        } else if (resto.starts_with("<!")) {
            // Other declarations, such as a DOCTYPE, end at their first '>'.
            fimMarca = t.find('>', lt + 2);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 1;
        } else if (resto.starts_with("</")) {
            fimMarca = t.find('>', lt + 2);
            if (fimMarca == std::string_view::npos || pilha.empty())
                malFormado();
            std::string_view fechado = t.substr(lt + 2, fimMarca - lt - 2);
            // Blanks before '>' are allowed, as in </a >. The name must then match the open
            // element exactly, prefix included.
            while (!fechado.empty() && espaco(fechado.back()))
                fechado.remove_suffix(1);
            if (fechado != pilha.back().nome)
                malFormado();
            i = fimMarca + 1;
            if (inicioParte == std::string_view::npos) {
                fecharForaDaParte(i);
            } else {
                // The end tag at the part's own depth closes the part; deeper end tags only pop.
                if (pilha.size() == profundidadeParte)
                    fecharParte(i);
                fecharElemento();
            }
        } else {
            // A start tag: its name, then attributes up to ">" or "/>".
            std::size_t p = lt + 1;
            while (p < t.size() && !espaco(t[p]) && t[p] != '>' && t[p] != '/')
                ++p;
            const std::string_view qnome = t.substr(lt + 1, p - lt - 1);
            if (qnome.empty())
                malFormado();
            declaracoesDaMarca.clear();
            prefixosDaMarca.clear();
            bool vazio = false;
            while (true) {
                while (p < t.size() && espaco(t[p]))
                    ++p;
                if (p >= t.size())
                    malFormado();
                if (t[p] == '>')
                    break;
                if (t[p] == '/') {
                    if (p + 1 >= t.size() || t[p + 1] != '>')
                        malFormado();
                    vazio = true;
                    ++p;
                    break;
                }
                const std::size_t inicioAtributo = p;
                while (p < t.size() && t[p] != '=' && !espaco(t[p]) && t[p] != '>')
                    ++p;
                const std::string_view atributo = t.substr(inicioAtributo, p - inicioAtributo);
                while (p < t.size() && espaco(t[p]))
                    ++p;
                if (p >= t.size() || t[p] != '=')
                    malFormado();
                ++p;
                while (p < t.size() && espaco(t[p]))
                    ++p;
                if (p >= t.size() || (t[p] != '"' && t[p] != '\''))
                    malFormado();
                // The value ends at the next quote of the same kind, so the other quote and '>'
                // may appear inside it.
                const std::size_t fimValor = t.find(t[p], p + 1);
                if (fimValor == std::string_view::npos)
                    malFormado();
                // Example: xmlns="u" is stored under prefix "" and xmlns:ns="u" under "ns". Each
                // keeps the whole attribute text, so it can be copied around a part unchanged.
                if (atributo == "xmlns" || atributo.starts_with("xmlns:"))
                    declaracoesDaMarca.emplace_back(
                        atributo.substr(std::min<std::size_t>(atributo.size(), 6)),
                        t.substr(inicioAtributo, fimValor + 1 - inicioAtributo));
                else if (const std::string_view pa = prefixo(atributo); !pa.empty())
                    prefixosDaMarca.push_back(pa);
                p = fimValor + 1;
            }
            i = p + 1;

            const bool dentro = inicioParte != std::string_view::npos;
            std::uint32_t ordem = 0;
            if (!pilha.empty() && !dentro)
                ordem = pilha.back().filhos[nomeLocal(qnome)]++;
            // Only an element outside a part is cut. One of the same name nested inside a part
            // stays within that part.
            const bool corta = !dentro && nomeLocal(qnome) == nome;
            if (corta) {
                inicioParte = lt;
                // The part's element sits at this depth once pushed, and its end tag is recognized
                // when the stack is back at this size.
                profundidadeParte = pilha.size() + 1;
                paiDaParte = registrarAncestrais();
                usadasDaParte = static_cast<std::uint32_t>(usadas_.size());
                if (!pilha.empty())
                    pilha.back().temParte = true;
            }
            // The check comes before the push, so the stack never holds more than
            // kProfundidadeMaxima elements.
            if (pilha.size() >= kProfundidadeMaxima)
                throw EOrvoXmlException("Resposta com elementos aninhados em mais de " +
                                        std::to_string(kProfundidadeMaxima) + " níveis");
            pilha.push_back({qnome, ordem, kNenhum, {}, {}, esqueleto_.size() + (lt - copiado)});
            for (const auto &[p_, declaracao] : declaracoesDaMarca) {
                escopo[p_].push_back({posicao(declaracao),
                                      static_cast<std::uint32_t>(declaracao.size()),
                                      dentro || corta ? kDentroDaParte : kNenhum});
                pilha.back().prefixos.push_back(p_);
            }
            // Only names inside a part need bindings. These are its element's prefix, or the
            // default namespace when it has none, and each prefixed attribute.
            if (dentro || corta) {
                usar(prefixo(qnome));
                for (std::string_view pa : prefixosDaMarca)
                    usar(pa);
            }
            // A self-closing tag opens and closes at once. A self-closing element of the cut name
            // becomes a whole part.
            if (vazio) {
                if (corta) {
                    fecharParte(i);
                    fecharElemento();
                } else if (dentro) {
                    fecharElemento();
                } else {
                    fecharForaDaParte(i);
                }
            }
        }
        if (i == std::string_view::npos)
            malFormado();
    }
    // Elements still open at the end make the text malformed.
    if (!pilha.empty())
        malFormado();
    // Whatever follows the last part or dropped element ends the skeleton.
    esqueleto_.append(t.substr(copiado));
}

std::vector<std::string> RespostaEmPartes::Ancestrais(std::size_t i) const {
    std::vector<std::string> nomes;
    // Follows the parent links from the innermost enclosing element outward, then reverses them so
    // the names run from the root down. Example: a retEvento directly under retEnvEvento gives
    // {"retEnvEvento"}. at throws for an index past the parts.
    for (std::uint32_t a = partes_.at(i).pai; a != kNenhum; a = ancestrais_[a].pai)
        nomes.emplace_back(nomeLocal(
            std::string_view(texto_).substr(ancestrais_[a].nome, ancestrais_[a].tamanhoNome)));
    std::reverse(nomes.begin(), nomes.end());
    return nomes;
}

// The ordinal of the innermost enclosing element among its same-named siblings, or 0 when nothing
// encloses the part.
std::size_t RespostaEmPartes::OrdemDoPai(std::size_t i) const {
    const std::uint32_t pai = partes_.at(i).pai;
    return pai == kNenhum ? 0 : ancestrais_[pai].ordem;
}

void RespostaEmPartes::Ler(std::size_t i,
                           const std::function<void(const TOrvoXmlNode *)> &ler) const {
    const Parte &parte = partes_.at(i);
    // A part's declarations are the slice of usadas_ from its own start to the next part's start,
    // or to the end for the last part.
    const std::size_t fimUsadas = i + 1 < partes_.size() ? partes_[i + 1].usadas : usadas_.size();
    // The part inside one element that declares what it uses from around it.
    std::string documento = "<r";
    for (std::size_t k = parte.usadas; k < fimUsadas; ++k) {
        const Declaracao &d = declaracoes_[usadas_[k]];
        documento.append(" ").append(texto_, d.inicio, d.tamanho);
    }
    // The wrapper carries the copied declarations, so prefixes bound outside the part still
    // resolve. The part keeps its own declarations inside it.
    documento.append(">").append(texto_, parte.inicio, parte.fim - parte.inicio).append("</r>");
    TOrvoXmlDocument xml;
    xml.LoadFromXml(documento);
    const TOrvoXmlNode *no = nullptr;
    // The first element child of the wrapper is the part.
    if (const TOrvoXmlNode *envoltorio = xml.Root())
        for (const TOrvoXmlNode &c : envoltorio->Childrens())
            if (c.NodeType() == TOrvoXmlNodeType::ntElement) {
                no = &c;
                break;
            }
    if (no == nullptr)
        malFormado();
    // The document holding the node is local to this call, so ler should copy out what it needs
    // rather than keep the pointer.
    ler(no);
}

} // namespace orvo::mensagens
