#include "security/signer/xml_signer_core.h"

#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/scope_exit.h"
#include "platform/util/xml_text.h"
#include "security/signer/libxml_errors.h"
#include "security/signer/serialized_form.h"
#include "security/signer/signature_text.h"
#include "serialization/dom/libxml_support.h"
#include "serialization/writer/signature_writer.h"
#include "serialization/writer/xmldsig.h"

#include <libxml/SAX2.h>
#include <libxml/c14n.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

namespace orvo::xmlsign {

namespace {

using libxml::DocPtr;

constexpr const char *kMsgParse = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
constexpr const char *kMsgRoot = "Erro: Falha ao localizar o nó Raiz";
constexpr const char *kMsgSignatureNode = "Erro: Falha ao localizar o nó de Assinatura";
constexpr const char *kMsgSelect = "Erro ao selecionar os elementos do XML.";
constexpr const char *kMsgC14N = "Erro ao aplicar transformação C14N";
constexpr const char *kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string_view LocalName(std::string_view name) {
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool NameIs(const xmlNode *node, std::string_view localName) {
    return node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           localName == reinterpret_cast<const char *>(node->name);
}

bool NamespaceIs(const xmlNode *node, std::string_view uri) {
    return node->ns != nullptr && node->ns->href != nullptr &&
           uri == reinterpret_cast<const char *>(node->ns->href);
}

// The node itself when it matches, else its descendants depth-first in
// document order. An empty name gives the node itself.
xmlNode *FindElement(xmlNode *node, std::string_view localName,
                     std::string_view namespaceUri = {}) {
    if (node == nullptr || localName.empty())
        return node;
    if (NameIs(node, localName) && (namespaceUri.empty() || NamespaceIs(node, namespaceUri)))
        return node;
    for (xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlNode *found = FindElement(child, localName, namespaceUri))
            return found;
    }
    return nullptr;
}

bool IsSignature(const xmlNode *node) {
    return node != nullptr && NameIs(node, "Signature") && NamespaceIs(node, xmldsig::kNamespace);
}

// The Signature that belongs to the signed element: among the signed
// element's siblings (last to first before it, then the ones after it), else
// the root's last child, else the nodes after the root.
xmlNode *FindSignature(xmlDoc *doc, std::string_view infElement) {
    xmlNode *root = xmlDocGetRootElement(doc);
    if (root == nullptr)
        return nullptr;
    std::string_view infName = LocalName(infElement);
    if (!infName.empty()) {
        xmlNode *signedNode = FindElement(root, infName);
        if (signedNode != nullptr && signedNode->parent != nullptr &&
            signedNode->parent->type == XML_ELEMENT_NODE) {
            for (xmlNode *n = signedNode->parent->last; n != nullptr && n != signedNode;
                 n = n->prev)
                if (IsSignature(n))
                    return n;
            for (xmlNode *n = signedNode->next; n != nullptr; n = n->next)
                if (IsSignature(n))
                    return n;
        }
    }
    if (IsSignature(root->last))
        return root->last;
    for (xmlNode *n = root->next; n != nullptr; n = n->next)
        if (IsSignature(n))
            return n;
    return nullptr;
}

void SetText(xmlDoc *doc, xmlNode *node, const std::string &text) {
    while (node->children != nullptr) {
        xmlNode *child = node->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    xmlAddChild(node, xmlNewDocTextLen(doc, libxml::Chars(text), static_cast<int>(text.size())));
}

std::string TextOf(const xmlNode *node) {
    if (node == nullptr)
        return {};
    libxml::CharPtr content(xmlNodeGetContent(node));
    std::string text = libxml::Text(content.get());
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// ---- canonical form

// What Canonical XML sees of the document: the subtree of `subtree` (all of
// the document when null) without the subtree of `excluded` (the enveloped
// signature). `lastVisible` remembers the element last found visible: the
// canonical form asks about nodes in document order, mostly about the
// children, attributes and namespaces of that element.
struct Selection {
    const xmlNode *subtree = nullptr;
    const xmlNode *excluded = nullptr;
    const xmlNode *lastVisible = nullptr;
};

int IsVisible(void *data, xmlNodePtr node, xmlNodePtr parent) {
    auto *selection = static_cast<Selection *>(data);
    const xmlNode *start = (node == nullptr || node->type == XML_NAMESPACE_DECL) ? parent : node;
    if (start == nullptr)
        return selection->subtree == nullptr ? 1 : 0;
    if (start == selection->lastVisible)
        return 1;
    // The child of a visible node is visible unless it is the excluded one,
    // and so is the sibling of a visible node other than the subtree's top.
    const xmlNode *last = selection->lastVisible;
    bool visible =
        last != nullptr && start != selection->excluded &&
        (start->parent == last || (last != selection->subtree && start->parent == last->parent));
    if (!visible) {
        visible = selection->subtree == nullptr;
        for (const xmlNode *n = start; n != nullptr; n = n->parent) {
            if (n == selection->excluded) {
                visible = false;
                break;
            }
            if (n == selection->subtree) {
                visible = true;
                break;
            }
        }
    }
    if (visible && start->type == XML_ELEMENT_NODE)
        selection->lastVisible = start;
    return visible ? 1 : 0;
}

using libxml::OutputBufferPtr;

// Output callbacks of libxml2 that append to a std::string: as written, or
// with every line break written as its character reference.
int AppendTo(void *context, const char *bytes, int size) {
    static_cast<std::string *>(context)->append(bytes, static_cast<std::size_t>(size));
    return size;
}

int AppendOneLine(void *context, const char *bytes, int size) {
    auto &out = *static_cast<std::string *>(context);
    const char *from = bytes;
    const char *end = bytes + size;
    for (const char *at = std::find_if(from, end, IsLineBreak); at != end;
         at = std::find_if(from, end, IsLineBreak)) {
        out.append(from, at);
        out += *at == '\n' ? "&#10;" : "&#13;";
        from = at + 1;
    }
    out.append(from, end);
    return size;
}

int CloseNothing(void *) {
    return 0;
}

// Canonical XML 1.0, inclusive, without comments, of a document subset: the
// node with every namespace and xml: attribute in scope, as a verifier that
// dereferences the node's Id sees it. Written straight into the result.
std::string Canonicalize(xmlDoc *doc, const xmlNode *node, const xmlNode *excluded = nullptr,
                         std::size_t sizeHint = 0) {
    if (xmlDocGetRootElement(doc) == nullptr)
        throw EOrvoDFeException(kMsgRoot);
    Selection selection;
    if (node != nullptr && node != xmlDocGetRootElement(doc))
        selection.subtree = node;
    selection.excluded = excluded;
    std::string out;
    out.reserve(sizeHint);
    OutputBufferPtr buffer(xmlOutputBufferCreateIO(AppendTo, CloseNothing, &out, nullptr));
    if (!buffer)
        throw EOrvoDFeException(kMsgSelect);
    const bool everything = selection.subtree == nullptr && selection.excluded == nullptr;
    int written =
        xmlC14NExecute(doc, everything ? nullptr : IsVisible, everything ? nullptr : &selection,
                       XML_C14N_1_0, nullptr, 0, buffer.get());
    if (written < 0 || xmlOutputBufferFlush(buffer.get()) < 0)
        throw EOrvoDFeException(kMsgC14N);
    buffer.reset();
    if (out.empty())
        throw EOrvoDFeException(kMsgC14N);
    return out;
}

// The same canonical form for a small element (SignedInfo) without walking
// the whole document: the element is copied into a document of its own, with
// every namespace in scope and the xml: attributes it inherits declared on
// the copy, as Canonical XML writes them for a document subset.
std::string CanonicalizeIsolated(xmlDoc *doc, xmlNode *node) {
    DocPtr alone(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode *copy = alone ? xmlDocCopyNode(node, alone.get(), 1) : nullptr;
    if (copy == nullptr)
        throw EOrvoDFeException(kMsgSelect);
    xmlDocSetRootElement(alone.get(), copy);

    std::unique_ptr<xmlNs *, void (*)(xmlNs **)> inScope(xmlGetNsList(doc, node),
                                                         [](xmlNs **list) { xmlFree(list); });
    for (xmlNs **ns = inScope.get(); ns != nullptr && *ns != nullptr; ++ns) {
        if ((*ns)->prefix != nullptr && xmlStrEqual((*ns)->prefix, BAD_CAST "xml"))
            continue;
        if (xmlSearchNs(alone.get(), copy, (*ns)->prefix) == nullptr)
            xmlNewNs(copy, (*ns)->href, (*ns)->prefix);
    }
    for (xmlNode *up = node->parent; up != nullptr && up->type == XML_ELEMENT_NODE;
         up = up->parent) {
        for (xmlAttr *attr = up->properties; attr != nullptr; attr = attr->next) {
            if (attr->ns == nullptr || !xmlStrEqual(attr->ns->href, XML_XML_NAMESPACE) ||
                xmlHasNsProp(copy, attr->name, XML_XML_NAMESPACE) != nullptr)
                continue;
            libxml::CharPtr value(xmlNodeListGetString(doc, attr->children, 1));
            xmlNs *xmlNamespace = xmlSearchNsByHref(alone.get(), copy, XML_XML_NAMESPACE);
            xmlSetNsProp(copy, xmlNamespace, attr->name, value.get());
        }
    }
    return Canonicalize(alone.get(), nullptr);
}

// The element by name from the root (whole document for an empty name).
xmlNode *ElementToCanonicalize(xmlDoc *doc, std::string_view element) {
    std::string_view name = LocalName(element);
    if (name.empty())
        return nullptr;
    xmlNode *root = xmlDocGetRootElement(doc);
    if (root == nullptr)
        throw EOrvoDFeException(kMsgRoot);
    xmlNode *node = FindElement(root, name);
    if (node == nullptr)
        throw EOrvoDFeException(kMsgSignatureNode);
    return node;
}

// ---- text helpers

std::string WithoutLineBreaks(std::string_view text) {
    if (std::none_of(text.begin(), text.end(), IsLineBreak))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Parses UTF-8 text whatever its declaration says, with every option
// stated here and forced over the process-wide defaults: no entity
// substitution, no DTD loading or validation, no network, blanks kept.
// Documents parsed here keep their names in a dictionary of their own. A
// text refused before libxml2 reads it, or a DTD, gives its own reason; any
// other text that is no document, libxml2's first error.
DocPtr Parse(const std::string &xml, std::string &error) {
    libxml::EnsureInitialised();
    xmlResetLastError();
    libxml::ParseResult parsed =
        libxml::Parse(xml, libxml::InputEncoding::Utf8,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    switch (parsed.outcome) {
    case libxml::ParseOutcome::Parsed:
        if (xmlDocGetRootElement(parsed.doc.get()) != nullptr)
            return std::move(parsed.doc);
        break;
    case libxml::ParseOutcome::Refused:
    case libxml::ParseOutcome::DtdRefused:
        error = parsed.error;
        return nullptr;
    case libxml::ParseOutcome::Malformed:
        break;
    }
    error = std::string(kMsgParse) + LibXmlErrorSuffix();
    return nullptr;
}

// Appends the serialisation of `node` and its subtree, on one line: a line
// feed that reaches the output can only come from a character reference in
// text (line breaks of the input are removed before parsing), so it is
// written back as one.
void AppendSerialized(std::string &out, xmlNode *node) {
    xmlResetLastError();
    long written = -1;
    {
        libxml::SaveCtxtPtr ctxt(xmlSaveToIO(AppendOneLine, CloseNothing, &out, "UTF-8",
                                             XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL));
        if (!ctxt)
            throw EOrvoDFeException(
                libxml::LastErrorMessage("Não foi possível serializar o documento XML."));
        written = xmlSaveTree(ctxt.get(), node);
        if (written >= 0)
            written = xmlSaveFlush(ctxt.get());
    }
    if (written < 0)
        throw EOrvoDFeException(
            libxml::LastErrorMessage("Não foi possível serializar o documento XML."));
}

// The signed document as one line, written once straight into the result:
// the declaration (when asked for), then the top-level nodes without the
// separators libxml2 puts between them.
std::string SerializeOneLine(xmlDoc *doc, bool declaration, std::size_t sizeHint) {
    std::string out;
    out.reserve(sizeHint);
    if (declaration)
        out = kUtf8Declaration;
    for (xmlNode *node = doc->children; node != nullptr; node = node->next)
        AppendSerialized(out, node);
    return out;
}

// ---- the signed text without a second serialisation

// An element unlinked from the tree: its parent and its position among the
// parent's child elements.
struct RemovedElement {
    const xmlNode *parent = nullptr;
    std::size_t index = 0;
    std::string qualifiedName;
};

std::size_t ElementIndex(const xmlNode *node) {
    std::size_t index = 0;
    for (const xmlNode *n = node->prev; n != nullptr; n = n->prev)
        if (n->type == XML_ELEMENT_NODE)
            ++index;
    return index;
}

// The way from `root` down to `node` as the parsed text had it, counting
// `removed` where it stood; nothing when `node` is not under `root`.
std::optional<ElementPath> PathFromRoot(const xmlNode *node, const xmlNode *root,
                                        const RemovedElement &removed) {
    ElementPath path;
    for (const xmlNode *n = node; n != root; n = n->parent) {
        if (n == nullptr || n->type != XML_ELEMENT_NODE)
            return std::nullopt;
        std::size_t index = ElementIndex(n);
        if (removed.parent != nullptr && n->parent == removed.parent && index >= removed.index)
            ++index;
        path.push_back(index);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::string QualifiedName(const xmlNode *node) {
    std::string name;
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name = libxml::Text(node->ns->prefix) + ":";
    return name + libxml::Text(node->name);
}

// True when the start tag at `at` names `qualifiedName`.
bool TagNamed(std::string_view text, std::size_t at, std::string_view qualifiedName) {
    const std::size_t after = at + 1 + qualifiedName.size();
    return text.compare(at + 1, qualifiedName.size(), qualifiedName) == 0 && after < text.size() &&
           (text[after] == ' ' || text[after] == '>');
}

// Where the text changes: the root element's text, the old Signature taken
// out of it (when there was one) and the place of the new one.
struct TextEdit {
    std::size_t rootStart = 0;
    std::size_t rootEnd = 0;
    std::size_t removeFrom = 0;
    std::size_t removeTo = 0;
    std::size_t insertAt = 0;
};

// The edit that turns the parsed text into the signed one, when the text is
// what the serialisation would give back for its document; nothing when it
// must be serialised.
std::optional<TextEdit> PlanTextEdit(std::string_view xml, xmlDoc *doc, const xmlNode *target,
                                     const std::optional<ElementPath> &oldSignature,
                                     const RemovedElement &removed) {
    const xmlNode *root = xmlDocGetRootElement(doc);
    std::optional<ElementPath> targetPath = PathFromRoot(target, root, removed);
    if (!targetPath)
        return std::nullopt;
    std::vector<ElementPath> paths{std::move(*targetPath)};
    if (oldSignature)
        paths.push_back(*oldSignature);
    const std::optional<SerializedLayout> layout = LocateInSerializedForm(xml, paths);
    if (!layout || !TagNamed(xml, layout->elements[0].start, QualifiedName(target)))
        return std::nullopt;
    TextEdit edit;
    edit.rootStart = layout->root.start;
    edit.rootEnd = layout->root.end;
    edit.insertAt = layout->elements[0].endTag;
    edit.removeFrom = edit.removeTo = edit.insertAt;
    if (oldSignature) {
        const ElementSpan &old = layout->elements[1];
        if (!TagNamed(xml, old.start, removed.qualifiedName))
            return std::nullopt;
        edit.removeFrom = old.start;
        edit.removeTo = old.end;
    }
    return edit;
}

std::string ApplyTextEdit(std::string_view xml, const TextEdit &edit,
                          std::string_view signatureText, bool declaration) {
    const std::string_view declarationText = declaration ? kUtf8Declaration : "";
    std::string out;
    out.reserve(declarationText.size() + (edit.rootEnd - edit.rootStart) -
                (edit.removeTo - edit.removeFrom) + signatureText.size());
    out += declarationText;
    if (edit.insertAt <= edit.removeFrom) {
        out += xml.substr(edit.rootStart, edit.insertAt - edit.rootStart);
        out += signatureText;
        out += xml.substr(edit.insertAt, edit.removeFrom - edit.insertAt);
        out += xml.substr(edit.removeTo, edit.rootEnd - edit.removeTo);
    } else {
        out += xml.substr(edit.rootStart, edit.removeFrom - edit.rootStart);
        out += xml.substr(edit.removeTo, edit.insertAt - edit.removeTo);
        out += signatureText;
        out += xml.substr(edit.insertAt, edit.rootEnd - edit.insertAt);
    }
    return out;
}

// True when the element and its ancestors declare no prefixed namespace and
// carry no xml: attribute: a SignedInfo put under it then has the XML-DSig
// namespace as the only namespace in scope and inherits no attribute.
bool PlainNamespaceContext(const xmlNode *element) {
    for (const xmlNode *n = element; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (const xmlNs *ns = n->nsDef; ns != nullptr; ns = ns->next)
            if (ns->prefix != nullptr)
                return false;
        for (const xmlAttr *attr = n->properties; attr != nullptr; attr = attr->next)
            if (attr->ns != nullptr && xmlStrEqual(attr->ns->href, XML_XML_NAMESPACE))
                return false;
    }
    return true;
}

// Values of the Signature already obtained from the certificate side.
struct KnownValues {
    std::optional<std::string> digest;
    std::optional<std::string> signature;
    std::optional<std::string> certificate;
};

} // namespace

// ---- public operations

bool DeclaredUtf8(const std::string &xml) {
    std::string head = Lower(std::string_view(xml).substr(0, 50));
    auto encoding = head.find("encoding");
    return encoding != std::string::npos && head.find("utf-8", encoding) != std::string::npos;
}

namespace {

// The start of the SignatureMethod tag, with or without a namespace prefix
// ("<SignatureMethod" or "<ds:SignatureMethod"); npos when there is none.
std::size_t SignatureMethodTag(std::string_view xml) {
    static constexpr std::string_view kName = "SignatureMethod";
    for (std::size_t at = xml.find(kName); at != std::string_view::npos;
         at = xml.find(kName, at + 1)) {
        const std::size_t after = at + kName.size();
        if (after < xml.size() && xml[after] != ' ' && xml[after] != '\t' && xml[after] != '\n' &&
            xml[after] != '\r')
            continue;
        std::size_t start = at;
        if (start > 0 && xml[start - 1] == ':') {
            --start;
            while (start > 0 && xml[start - 1] != '<' && xml[start - 1] != ':' &&
                   xml[start - 1] != '>' && xml[start - 1] != ' ')
                --start;
        }
        if (start > 0 && xml[start - 1] == '<')
            return after;
    }
    return std::string_view::npos;
}

// The Algorithm attribute of the SignatureMethod tag found in the text.
std::optional<std::string> SignatureMethodAlgorithm(std::string_view xml) {
    const std::size_t tag = SignatureMethodTag(xml);
    if (tag == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = xml.find('>', tag);
    const std::string_view attributes =
        xml.substr(tag, close == std::string_view::npos ? std::string_view::npos : close - tag);
    static constexpr std::string_view kAttribute = "Algorithm=";
    const std::size_t at = attributes.find(kAttribute);
    if (at == std::string_view::npos || at + kAttribute.size() >= attributes.size())
        return std::nullopt;
    const char quote = attributes[at + kAttribute.size()];
    if (quote != '"' && quote != '\'')
        return std::nullopt;
    const std::size_t start = at + kAttribute.size() + 1;
    const std::size_t end = attributes.find(quote, start);
    return std::string(attributes.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

TSSLDgst DigestOfAlgorithm(const std::optional<std::string> &algorithm) {
    static const std::string kMore = "http://www.w3.org/2001/04/xmldsig-more#";
    const std::string dsig(xmldsig::kNamespace);
    std::string value;
    bool found = false;
    if (algorithm) {
        if (algorithm->compare(0, dsig.size(), dsig) == 0) {
            value = algorithm->substr(dsig.size());
            found = true;
        } else if (algorithm->compare(0, kMore.size(), kMore) == 0) {
            value = algorithm->substr(kMore.size());
            found = true;
        }
    }
    if (!found)
        throw EOrvoDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    value = Lower(value);
    if (value == "rsa-sha1")
        return TSSLDgst::dgstSHA1;
    if (value == "rsa-sha256")
        return TSSLDgst::dgstSHA256;
    if (value == "rsa-sha512")
        return TSSLDgst::dgstSHA512;
    throw EOrvoDFeException("Digest Algorithm, \"" + value + "\" não suportado");
}

} // namespace

TSSLDgst AlgoritmoDigestDoXml(const std::string &xml) {
    return DigestOfAlgorithm(SignatureMethodAlgorithm(xml));
}

std::string CanonicalElement(const std::string &xml, const std::string &element) {
    QuietLibXmlErrors quiet;
    std::string error;
    DocPtr doc = Parse(xml, error);
    if (!doc)
        throw EOrvoDFeException(error);
    return Canonicalize(doc.get(), ElementToCanonicalize(doc.get(), element));
}

std::string Sign(const std::string &input, const SignRequest &request, SignCryptoPort &crypto) {
    QuietLibXmlErrors quiet;
    // Line breaks go before anything is digested: what is signed is exactly
    // what is written. A text without them is used as it stands.
    const bool semQuebras = std::none_of(input.begin(), input.end(), IsLineBreak);
    std::string reescrito;
    if (!semQuebras)
        reescrito = WithoutLineBreaks(input);
    const bool utf8 = DeclaredUtf8(semQuebras ? input : reescrito);
    if (!utf8)
        reescrito = kUtf8Declaration + withoutXmlDeclaration(semQuebras ? input : reescrito);
    const std::string &xml = semQuebras && utf8 ? input : reescrito;

    const std::string uri = orvo::ExtrairIdReferencia(
        xml, request.docElement, request.idAttr.empty() ? "Id" : request.idAttr);

    std::string error;
    DocPtr doc = Parse(xml, error);
    if (!doc)
        throw EOrvoDFeException(error);

    // Where the old Signature stood, for editing the text instead of
    // serialising the document again.
    std::optional<ElementPath> oldSignature;
    RemovedElement removed;
    bool editable = true;
    if (xmlNode *old = FindSignature(doc.get(), request.infElement)) {
        oldSignature = PathFromRoot(old, xmlDocGetRootElement(doc.get()), removed);
        editable = oldSignature && !oldSignature->empty();
        if (editable) {
            removed.parent = old->parent;
            removed.index = oldSignature->back();
            removed.qualifiedName = QualifiedName(old);
        }
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }

    std::string canonical = Canonicalize(
        doc.get(), uri.empty() ? nullptr : ElementToCanonicalize(doc.get(), request.infElement),
        nullptr, xml.size());

    const std::string modelo = orvo::ModeloElementoAssinatura(
        uri, true, request.idSignature, request.idSignatureValue, request.digest);
    KnownValues known;

    // When the text is kept, the Signature is written as text too: no
    // document for the template, its SignedInfo or its serialisation.
    if (editable) {
        if (auto written = SignatureText::FromTemplate(modelo, uri, request.idSignature,
                                                       request.idSignatureValue)) {
            xmlNode *target =
                FindElement(xmlDocGetRootElement(doc.get()), LocalName(request.docElement));
            if (target == nullptr)
                throw EOrvoDFeException("Nenhum elemento encontrado");
            std::optional<TextEdit> edit;
            if (PlainNamespaceContext(target))
                edit = PlanTextEdit(xml, doc.get(), target, oldSignature, removed);
            if (edit) {
                known.digest = crypto.DigestBase64(canonical, request.digest);
                std::string().swap(canonical);
                if (written->SetDigestValue(*known.digest)) {
                    known.signature =
                        crypto.SignatureBase64(written->CanonicalSignedInfo(), request.digest);
                    known.certificate = crypto.CertificateBase64();
                    if (written->SetSignatureValue(*known.signature) &&
                        written->SetCertificate(*known.certificate)) {
                        doc.reset();
                        return ApplyTextEdit(xml, *edit, written->Text(), utf8);
                    }
                }
            }
        }
    }

    const std::string templateText = "<a>" + modelo + "</a>";
    DocPtr templateDoc = Parse(templateText, error);
    if (!templateDoc)
        throw EOrvoDFeException(error);
    xmlNode *target = FindElement(xmlDocGetRootElement(doc.get()), LocalName(request.docElement));
    if (target == nullptr)
        throw EOrvoDFeException("Nenhum elemento encontrado");
    xmlNode *signature = nullptr;
    for (xmlNode *child = xmlDocGetRootElement(templateDoc.get())->children; child != nullptr;
         child = child->next) {
        xmlNode *copy = xmlDocCopyNode(child, doc.get(), 1);
        if (copy == nullptr)
            throw EOrvoDFeException(kMsgSelect);
        xmlAddChild(target, copy);
        if (signature == nullptr && copy->type == XML_ELEMENT_NODE)
            signature = copy;
    }
    templateDoc.reset();

    xmlNode *digestValue = FindElement(signature, "DigestValue");
    if (digestValue == nullptr)
        throw EOrvoDFeException("Node DigestValue não encontrado");
    SetText(doc.get(), digestValue,
            known.digest ? *known.digest : crypto.DigestBase64(canonical, request.digest));
    std::string().swap(canonical);

    xmlNode *signedInfo = FindElement(signature, "SignedInfo");
    if (signedInfo == nullptr)
        throw EOrvoDFeException("Node SignedInfo não encontrado");
    const std::string signatureValue =
        known.signature
            ? *known.signature
            : crypto.SignatureBase64(CanonicalizeIsolated(doc.get(), signedInfo), request.digest);
    xmlNode *signatureValueNode = FindElement(signature, "SignatureValue");
    if (signatureValueNode == nullptr)
        throw EOrvoDFeException("Node SignatureValue não encontrado");
    SetText(doc.get(), signatureValueNode, signatureValue);

    xmlNode *certificate = FindElement(signature, "X509Certificate");
    if (certificate == nullptr)
        throw EOrvoDFeException("Node X509Certificate não encontrado");
    SetText(doc.get(), certificate,
            known.certificate ? *known.certificate : crypto.CertificateBase64());

    if (editable) {
        if (const auto edit = PlanTextEdit(xml, doc.get(), target, oldSignature, removed)) {
            std::string signatureText;
            AppendSerialized(signatureText, signature);
            doc.reset();
            return ApplyTextEdit(xml, *edit, signatureText, utf8);
        }
    }
    // Room for the text and the Signature block with its certificate.
    return SerializeOneLine(doc.get(), utf8, xml.size() + 4096);
}

bool Verify(const std::string &xml, std::string &msgErro, const std::string &infElement,
            SignCryptoPort &crypto) {
    msgErro.clear();
    QuietLibXmlErrors quiet;
    const auto unload = scopeExit([&crypto] { crypto.UnloadCertificate(); });

    DocPtr doc = Parse(xml, msgErro);
    if (!doc)
        return false;
    xmlNode *signature = FindSignature(doc.get(), infElement);
    if (signature == nullptr) {
        msgErro = kMsgSignatureNode;
        return false;
    }
    // Document problems become the message; failures of the hash layer pass.
    auto document = [&msgErro](auto &&step) -> bool {
        try {
            step();
            return true;
        } catch (const EOrvoDFeException &e) {
            msgErro = e.what();
            return false;
        }
    };

    TSSLDgst digest = TSSLDgst::dgstSHA1;
    const std::string_view dsig = xmldsig::kNamespace;
    xmlNode *signedInfo = FindElement(signature, "SignedInfo", dsig);
    if (!document([&] {
            std::optional<std::string> algorithm;
            if (xmlNode *method = FindElement(signedInfo, "SignatureMethod", dsig);
                method != nullptr && signedInfo != nullptr) {
                libxml::CharPtr value(xmlGetProp(method, BAD_CAST "Algorithm"));
                if (value)
                    algorithm = libxml::Text(value.get());
            }
            digest = DigestOfAlgorithm(algorithm);
        }))
        return false;
    xmlNode *reference =
        signedInfo != nullptr ? FindElement(signedInfo, "Reference", dsig) : nullptr;
    std::string uri;
    if (reference != nullptr) {
        libxml::CharPtr value(xmlGetProp(reference, BAD_CAST "URI"));
        uri = libxml::Text(value.get());
    }
    std::string digestValue;
    try {
        digestValue = base64Decode(
            TextOf(reference != nullptr ? FindElement(reference, "DigestValue", dsig) : nullptr));
    } catch (const EConvertError &) {
        digestValue.clear();
    }

    std::string canonical;
    if (!document([&] {
            const xmlNode *signedNode =
                uri.empty() ? nullptr : ElementToCanonicalize(doc.get(), infElement);
            canonical = Canonicalize(doc.get(), signedNode, signature);
        }))
        return false;
    if (digestValue.empty() || !crypto.CheckDigest(canonical, digest, digestValue)) {
        msgErro = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
        return false;
    }

    if (!crypto.LoadPublicCertificate(TextOf(FindElement(signature, "X509Certificate", dsig)))) {
        msgErro = "Erro: Falha ao carregar o certificado X509Certificate da assinatura";
        return false;
    }
    if (signedInfo == nullptr) {
        msgErro = "Node SignedInfo não encontrado";
        return false;
    }
    std::string signedInfoCanonical;
    if (!document([&] { signedInfoCanonical = CanonicalizeIsolated(doc.get(), signedInfo); }))
        return false;
    std::string signatureValue;
    try {
        signatureValue = base64Decode(TextOf(FindElement(signature, "SignatureValue", dsig)));
    } catch (const EConvertError &) {
        signatureValue.clear();
    }
    if (signatureValue.empty() ||
        !crypto.CheckSignature(signedInfoCanonical, digest, signatureValue)) {
        msgErro = "SignatureValue não confere. Assinatura inválida";
        return false;
    }
    return true;
}

} // namespace orvo::xmlsign
