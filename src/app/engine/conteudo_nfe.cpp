/*
 * Compares two NF-e XML documents value by value. lerNFe parses each text and rejects one that
 * holds no NFe element. Achatador then walks each NFe into a flat list of Valor: each entry is
 * keyed by a positional path and named by a readable group. The walk leaves out what each signing
 * makes anew and drops the time of day from the compared text of dhEmi and, unless told otherwise,
 * of dhSaiEnt. DiferencasDeConteudo pairs the two lists by path, and DescreverDiferencas turns the
 * result into one sentence, formatting each value through mostrar.
 */
#include "app/engine/conteudo_nfe.h"

#include "platform/exceptions.h"
#include "serialization/dom/libxml_support.h"

#include <algorithm>
#include <map>
#include <string>

namespace orvo {

namespace {

// One value of an invoice: where it stands (each element with its position
// among the siblings of its name) and its name for a person.
struct Valor {
    // The pairing key, such as "/NFe/infNFe[1]/det[2]/prod[1]/vUnCom[1]". It is unique within one
    // document because each step carries its position among siblings of the same name.
    std::string caminho;
    // The group and the tag joined by a blank, such as "item 1 ICMS vBC".
    std::string campo;
    std::string texto;
    // What is compared: the text without what the program makes anew.
    std::string comparado;
};

std::string nome(const xmlNode *no) {
    return libxml::Text(no->name);
}

// "2024-03-15T10:20:30-03:00" without its time of day: "2024-03-15-03:00".
std::string semHoraDoDia(const std::string &texto) {
    // Cuts only when there are at least 19 characters and the eleventh is 'T'. It drops characters
    // 10 to 18 (the 'T' and the eight of the time) and keeps the date and whatever follows, such
    // as the UTC offset. Any other text comes back unchanged.
    if (texto.size() >= 19 && texto[10] == 'T')
        return texto.substr(0, 10) + texto.substr(19);
    return texto;
}

// horaDaSaida_ chooses whether dhSaiEnt keeps its time of day in the compared text; dhEmi never
// does.
class Achatador {
public:
    explicit Achatador(bool horaDaSaidaNoPedido) : horaDaSaida_(horaDaSaidaNoPedido) {}

    std::vector<Valor> valores(const xmlNode *nfe) {
        // Cleared because the previous call moved the buffer out, and DiferencasDeConteudo reuses
        // one instance for both documents.
        valores_.clear();
        // The root path carries no position, and the empty group makes top-level values named by
        // their tag alone.
        percorrer(nfe, "/NFe", "");
        return std::move(valores_);
    }

private:
    // What each signing makes anew, derived from the numeric code, the key
    // or the digest: never content of the request.
    static bool feitoACadaAssinatura(const std::string &pai, const std::string &filho) {
        // A skipped child is neither walked nor counted in the positions. Sibling numbering is
        // therefore the same whether or not a signature is present.
        return filho == "Signature" || filho == "infNFeSupl" || filho == "hashCSRT" ||
               (pai == "ide" && (filho == "cNF" || filho == "cDV"));
    }

    // `grupo`: what names the value beside its tag ("item 1", "item 1 ICMS",
    // "dest").
    void percorrer(const xmlNode *no, const std::string &caminho, const std::string &grupo) {
        const std::string elemento = nome(no);
        for (const xmlAttr *a = no->properties; a != nullptr; a = a->next) {
            const std::string atributo = libxml::Text(a->name);
            // The Id of infNFe comes from the key, which changes with cNF at each signing.
            if (elemento == "infNFe" && atributo == "Id")
                continue;
            libxml::CharPtr texto(xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a)));
            const std::string valor = libxml::Text(texto.get());
            valores_.push_back({caminho + "/@" + atributo, juntar(grupo, atributo), valor, valor});
        }
        // Counters per tag: the second det gets "[2]" even when other tags stand between the two.
        std::map<std::string, int> posicoes;
        for (const xmlNode *filho = no->children; filho != nullptr; filho = filho->next) {
            if (filho->type != XML_ELEMENT_NODE)
                continue;
            const std::string tag = nome(filho);
            if (feitoACadaAssinatura(elemento, tag))
                continue;
            const int posicao = ++posicoes[tag];
            const std::string caminhoFilho =
                caminho + "/" + tag + "[" + std::to_string(posicao) + "]";
            std::string grupoFilho = grupo;
            // A det child of infNFe becomes "item <nItem>", falling back to its position when the
            // attribute is missing. ide and total keep the parent's empty group, so
            // total/ICMSTot/vNF is named just "vNF". Any other child of infNFe, such as dest,
            // names its own group.
            if (elemento == "infNFe") {
                if (tag == "det") {
                    libxml::CharPtr nItem(xmlGetProp(filho, libxml::Chars("nItem")));
                    grupoFilho =
                        "item " + (nItem ? libxml::Text(nItem.get()) : std::to_string(posicao));
                } else if (tag != "ide" && tag != "total") {
                    grupoFilho = tag;
                }
            } else if (elemento == "imposto") {
                grupoFilho = juntar(grupo, tag);
            }
            // An element with child elements is walked instead, and its own text is not recorded;
            // only leaves yield a value.
            if (temElementos(filho)) {
                percorrer(filho, caminhoFilho, grupoFilho);
                continue;
            }
            libxml::CharPtr conteudo(xmlNodeGetContent(filho));
            const std::string texto = libxml::Text(conteudo.get());
            // When the request held a time of day for the exit (horaDaSaida_), dhSaiEnt is
            // compared in full.
            const bool horaFeitaAqui = tag == "dhEmi" || (tag == "dhSaiEnt" && !horaDaSaida_);
            valores_.push_back({caminhoFilho, juntar(grupoFilho, tag), texto,
                                horaFeitaAqui ? semHoraDoDia(texto) : texto});
            // Attributes of a leaf element.
            for (const xmlAttr *a = filho->properties; a != nullptr; a = a->next) {
                libxml::CharPtr lido(xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a)));
                const std::string valor = libxml::Text(lido.get());
                valores_.push_back({caminhoFilho + "/@" + libxml::Text(a->name),
                                    juntar(grupoFilho, libxml::Text(a->name)), valor, valor});
            }
        }
    }

    // A node with only text or comment children counts as a leaf.
    static bool temElementos(const xmlNode *no) {
        for (const xmlNode *filho = no->children; filho != nullptr; filho = filho->next)
            if (filho->type == XML_ELEMENT_NODE)
                return true;
        return false;
    }

    // For example, juntar("item 1", "vProd") gives "item 1 vProd"; an empty group gives the tag
    // alone.
    static std::string juntar(const std::string &grupo, const std::string &tag) {
        return grupo.empty() ? tag : grupo + " " + tag;
    }

    bool horaDaSaida_;
    std::vector<Valor> valores_;
};

// Searches depth-first through the siblings and their children, so both a bare NFe root and one
// nested inside nfeProc are found.
const xmlNode *acharNFe(const xmlNode *no) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        if (nome(no) == "NFe")
            return no;
        if (const xmlNode *dentro = acharNFe(no->children))
            return dentro;
    }
    return nullptr;
}

libxml::DocPtr lerNFe(std::string_view xml, const char *qual) {
    libxml::EnsureInitialised();
    std::string erro;
    libxml::DocPtr doc = libxml::ParseMemory(xml, libxml::InputEncoding::Utf8, erro);
    // Fails when the parser returns no document or when the document holds no NFe element. The
    // parser's error text is appended when it gave one, and qual names which input failed.
    if (!doc || acharNFe(xmlDocGetRootElement(doc.get())) == nullptr)
        throw EOrvoException(std::string("O XML ") + qual + " não é o de uma NF-e" +
                             (erro.empty() ? std::string() : ": " + erro));
    return doc;
}

// Accepts an optional '-', at least one digit, one '.', and at least one digit after it. "70.00"
// and "-1.5" pass; "1.", ".5", "1.2.3" and "70" fail.
bool decimal(const std::string &texto) {
    std::size_t i = !texto.empty() && texto[0] == '-' ? 1 : 0;
    const std::size_t ponto = texto.find('.');
    if (ponto == std::string::npos || ponto == i || ponto + 1 == texto.size())
        return false;
    for (; i < texto.size(); ++i)
        if (i != ponto && (texto[i] < '0' || texto[i] > '9'))
            return false;
    return true;
}

// A missing element and an empty one read differently. Decimals get a comma: "70.00" becomes
// "70,00".
std::string mostrar(const std::string &texto, bool ausente) {
    if (ausente)
        return "(ausente)";
    if (texto.empty())
        return "(vazio)";
    if (decimal(texto)) {
        std::string comVirgula = texto;
        comVirgula[comVirgula.find('.')] = ',';
        return comVirgula;
    }
    return texto;
}

} // namespace

std::vector<DiferencaNFe> DiferencasDeConteudo(std::string_view autorizado, std::string_view pedido,
                                               bool horaDaSaidaNoPedido) {
    const libxml::DocPtr docAutorizado = lerNFe(autorizado, "autorizado");
    const libxml::DocPtr docPedido = lerNFe(pedido, "do pedido");
    Achatador achatador(horaDaSaidaNoPedido);
    const std::vector<Valor> deAutorizado =
        achatador.valores(acharNFe(xmlDocGetRootElement(docAutorizado.get())));
    const std::vector<Valor> doPedido =
        achatador.valores(acharNFe(xmlDocGetRootElement(docPedido.get())));

    // The pointers into deAutorizado stay valid because that vector is not changed afterwards.
    // Paths are unique, so emplace keeps every entry.
    std::map<std::string, const Valor *> porCaminho;
    for (const Valor &v : deAutorizado)
        porCaminho.emplace(v.caminho, &v);
    std::vector<DiferencaNFe> diferencas;
    for (const Valor &v : doPedido) {
        const auto achado = porCaminho.find(v.caminho);
        // The value exists only in the request: its authorized text is empty and the entry is
        // flagged absent there.
        if (achado == porCaminho.end()) {
            diferencas.push_back({v.campo, "", v.texto, true, false});
            continue;
        }
        // The comparado texts decide, but the raw texts are reported. A dhEmi that differs only in
        // its time of day is therefore not listed.
        if (achado->second->comparado != v.comparado)
            diferencas.push_back({v.campo, achado->second->texto, v.texto});
        // Each matched path is erased, so after the loop the map holds only the paths that the
        // authorized document alone has.
        porCaminho.erase(achado);
    }
    // Walks deAutorizado rather than the map, so these entries follow the authorized document's
    // order, not the map's alphabetical order of paths.
    for (const Valor &v : deAutorizado)
        if (porCaminho.count(v.caminho) != 0)
            diferencas.push_back({v.campo, v.texto, "", false, true});
    // Moves each entry named "vNF" to the front and keeps the others in their relative order.
    std::stable_partition(diferencas.begin(), diferencas.end(),
                          [](const DiferencaNFe &d) { return d.campo == "vNF"; });
    return diferencas;
}

std::string DescreverDiferencas(const std::vector<DiferencaNFe> &diferencas, std::size_t limite) {
    std::string texto;
    // For example, seven differences with limite 5 describe five and then add "; e mais 2
    // valores".
    const std::size_t mostradas = std::min(limite, diferencas.size());
    for (std::size_t i = 0; i < mostradas; ++i) {
        const DiferencaNFe &d = diferencas[i];
        if (!texto.empty())
            texto += "; ";
        // Produces, for example, "item 3 vUnCom 10,00 autorizado, 12,00 no pedido"; a missing side
        // reads "(ausente)".
        texto += d.campo + " " + mostrar(d.autorizado, d.ausenteNoAutorizado) + " autorizado, " +
                 mostrar(d.pedido, d.ausenteNoPedido) + " no pedido";
    }
    if (diferencas.size() > mostradas) {
        const std::size_t resto = diferencas.size() - mostradas;
        texto += "; e mais " + std::to_string(resto) + (resto == 1 ? " valor" : " valores");
    }
    return texto;
}

} // namespace orvo
