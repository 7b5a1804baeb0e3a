/*
 * Wraps a libxml2 tree in an owning object tree. TOrvoXmlDocument holds the xmlDoc through a
 * shared_ptr with DocDeleter, plus the root wrapper. Each TOrvoXmlNode wraps one xmlNode, and for
 * elements its constructor recursively builds lists of wrappers for its namespace declarations,
 * attributes and children. Node and attribute wrappers free their libxml object on destruction,
 * and a namespace wrapper frees its declaration, so the lifetime of a wrapper decides the lifetime
 * of the underlying object. New content is created unattached through the document's Create*
 * methods and then linked by AppendChild or SetRoot, which also repoint the wrapper subtree at the
 * owning document. Load parses into a fresh xmlDoc and rebuilds the wrappers from its root.
 */
#include "serialization/dom/xml_document.h"

#include "serialization/dom/date_layout.h"
#include "serialization/dom/libxml_support.h"

#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <istream>
#include <iterator>
#include <ostream>

namespace orvo {

namespace {

// These markers are shared by IsWholeCData and by SetContent, which strips them using their
// lengths.
constexpr const char *kCDataStart = "<![CDATA[";
constexpr const char *kCDataEnd = "]]>";

const xmlChar *Chars(const std::string &text) {
    return libxml::Chars(text);
}

bool IsBlank(const std::string &text) {
    return trim(text).empty();
}

// The value is one whole CDATA section: it starts with the opening marker,
// ends with the closing one, and holds no other closing marker.
bool IsWholeCData(const std::string &value) {
    const std::string start = kCDataStart;
    const std::string end = kCDataEnd;
    if (value.size() < start.size() + end.size())
        return false;
    if (value.compare(0, start.size(), start) != 0 ||
        value.compare(value.size() - end.size(), end.size(), end) != 0)
        return false;
    // The first closing marker after the opening one must be the trailing one. For
    // "<![CDATA[a]]>b]]>" the first "]]>" is at 10 while size minus 3 is 14, so the result is
    // false. "<![CDATA[]]>" passes as an empty section.
    return value.find(end, start.size()) == value.size() - end.size();
}

// Takes ownership of node: a null node throws, and if building the wrapper throws, the node is
// freed before the exception is rethrown.
std::unique_ptr<TOrvoXmlNode> Wrap(TOrvoXmlDocument *document, xmlNode *node) {
    if (node == nullptr)
        throw EOrvoXmlException("XmlNode não pode ser nulo.");
    try {
        return std::make_unique<TOrvoXmlNode>(document, node);
    } catch (...) {
        xmlFreeNode(node);
        throw;
    }
}

// Points every reference to a namespace declaration inside the element's
// subtree (elements and attributes) to another one, or to none.
void RetargetNamespace(xmlNode *element, xmlNs *from, xmlNs *to) {
    // Iterative depth-first walk: it descends into children when there are any, and otherwise
    // climbs parents until one has a next sibling. Only element nodes and their attributes are
    // checked.
    xmlNode *node = element;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            if (node->ns == from)
                node->ns = to;
            for (xmlAttr *attribute = node->properties; attribute != nullptr;
                 attribute = attribute->next)
                if (attribute->ns == from)
                    attribute->ns = to;
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        // The climb stops at element, so the walk never leaves the subtree or visits the siblings
        // of element.
        while (node != nullptr && node != element && node->next == nullptr)
            node = node->parent;
        if (node == nullptr || node == element)
            break;
        node = node->next;
    }
}

// Returns the address of the pointer that holds ns within the element's nsDef chain, so a caller
// can unlink or replace it by writing through it. Returns nullptr when ns is not declared on this
// element.
xmlNs **DeclarationLink(xmlNode *element, xmlNs *ns) {
    xmlNs **link = &element->nsDef;
    while (*link != nullptr && *link != ns)
        link = &(*link)->next;
    return *link != nullptr ? link : nullptr;
}

// Matches by address, not by value, so only the exact wrapper object is found; -1 when absent.
template <typename T> int IndexOf(const TOrvoObjectList<T> &items, const T *item) {
    for (int i = 0; i < items.Count(); ++i)
        if (&items.GetItem(i) == item)
            return i;
    return -1;
}

// Keeps the text after the first colon, so "ds:Signature" gives "Signature"; a name without a
// colon is returned whole.
std::string LocalNameOf(const std::string &name) {
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

} // namespace

// ---- lists ---------------------------------------------------------------

TOrvoXmlNode &TOrvoXMLNodeList::ItemAt(int index) const {
    // The list is logically const, but callers get a mutable wrapper.
    return const_cast<TOrvoXmlNode &>(FItems.GetItem(index));
}

// Compares the full qualified name, prefix included, and returns the first match or nullptr.
TOrvoXmlNode *TOrvoXMLNodeList::Find(const std::string &name) const {
    for (auto &node : FItems)
        if (node.Name() == name)
            return &node;
    return nullptr;
}

TOrvoXmlNodeArray TOrvoXMLNodeList::FindAll(const std::string &name) const {
    TOrvoXmlNodeArray found;
    for (auto &node : FItems)
        if (node.Name() == name)
            found.push_back(&node);
    return found;
}

// Compares local names only, so a child matches under any prefix.
TOrvoXmlNode *TOrvoXMLNodeList::FindAnyNs(const std::string &name) const {
    for (auto &node : FItems)
        if (node.LocalName() == name)
            return &node;
    return nullptr;
}

TOrvoXmlNodeArray TOrvoXMLNodeList::FindAllAnyNs(const std::string &name) const {
    TOrvoXmlNodeArray found;
    for (auto &node : FItems)
        if (node.LocalName() == name)
            found.push_back(&node);
    return found;
}

// The list owns the wrapper. When the entry is deleted, the wrapper's destructor unlinks and frees
// the libxml node, and item must not be used afterwards. A pointer not in this list throws.
void TOrvoXMLNodeList::Remove(TOrvoXmlNode *item) {
    const int index = IndexOf(FItems, item);
    if (index < 0)
        throw EOrvoXmlException("Item não se encontra na lista.");
    FItems.Delete(index);
}

// Each call makes a new enumerator positioned before the first item.
std::unique_ptr<TOrvoXMLNodeListEnumerator> TOrvoXMLNodeList::GetEnumerator() const {
    return std::make_unique<TOrvoXMLNodeListEnumerator>(*this);
}

// First attribute whose name matches exactly; nullptr when none does.
TOrvoXmlAttribute *TOrvoXMLAttributeList::Items(const std::string &name) const {
    for (auto &attribute : FItems)
        if (attribute.Name() == name)
            return &attribute;
    return nullptr;
}

TOrvoXmlAttribute &TOrvoXMLAttributeList::ItemAt(int index) const {
    return const_cast<TOrvoXmlAttribute &>(FItems.GetItem(index));
}

// As with nodes, deleting the entry runs the attribute wrapper's destructor, which removes the
// attribute from the element.
void TOrvoXMLAttributeList::Remove(TOrvoXmlAttribute *item) {
    const int index = IndexOf(FItems, item);
    if (index < 0)
        throw EOrvoXmlException("Item não se encontra na lista.");
    FItems.Delete(index);
}

std::unique_ptr<TOrvoXMLAttributeListEnumerator> TOrvoXMLAttributeList::GetEnumerator() const {
    return std::make_unique<TOrvoXMLAttributeListEnumerator>(*this);
}

TOrvoXmlNamespace &TOrvoXMLNamespaceList::ItemAt(int index) const {
    return const_cast<TOrvoXmlNamespace &>(FItems.GetItem(index));
}

TOrvoXmlNamespace &TOrvoXMLNamespaceList::Add(const std::string &ANamespace,
                                              const std::string &APrefix) {
    xmlNode *element = FParent->XmlNode();
    // An empty prefix makes this the default namespace. A null result from xmlNewNs is reported as
    // an exception.
    xmlNs *ns = xmlNewNs(element, Chars(ANamespace), APrefix.empty() ? nullptr : Chars(APrefix));
    if (ns == nullptr)
        throw EOrvoXmlException("Erro ao adicionar namespace");
    // Unlike TOrvoXmlNode::SetNamespace, this also puts the element itself into the new namespace.
    xmlSetNs(element, ns);
    FItems.Add(std::make_unique<TOrvoXmlNamespace>(FParent, ns));
    // The new entry is always the last one, so that is the one returned.
    return FItems.GetItem(FItems.Count() - 1);
}

void TOrvoXMLNamespaceList::Remove(TOrvoXmlNamespace *item) {
    const int index = IndexOf(FItems, item);
    if (index < 0)
        throw EOrvoXmlException("Item não se encontra na lista.");
    FItems.Delete(index);
}

std::unique_ptr<TOrvoXMLNamespaceListEnumerator> TOrvoXMLNamespaceList::GetEnumerator() const {
    return std::make_unique<TOrvoXMLNamespaceListEnumerator>(*this);
}

// ---- attribute -----------------------------------------------------------

TOrvoXmlAttribute::TOrvoXmlAttribute(TOrvoXmlNode *parentNode, _xmlAttr *attribute)
    : FParentNode(parentNode), xmlAttInternal(attribute) {}

// Removes the attribute from its element. The node destructor clears its lists before freeing its
// own xmlNode, so the element still exists when this runs.
TOrvoXmlAttribute::~TOrvoXmlAttribute() {
    if (xmlAttInternal != nullptr)
        xmlRemoveProp(xmlAttInternal);
}

std::string TOrvoXmlAttribute::Name() const {
    return xmlAttInternal != nullptr ? libxml::Text(xmlAttInternal->name) : std::string();
}

void TOrvoXmlAttribute::SetName(const std::string &value) {
    if (value.empty())
        throw EOrvoXmlException("O nome do atributo não pode ser vazio.");
    xmlNode *element = FParentNode->XmlNode();
    // Renaming onto another attribute of the element would leave two objects
    // on one attribute.
    xmlAttr *other = xmlHasProp(element, Chars(value));
    // The XML_ATTRIBUTE_NODE check leaves out a DTD default declaration, which xmlHasProp can also
    // return. Renaming to the attribute's own name is allowed.
    if (other != nullptr && other->type == XML_ATTRIBUTE_NODE && other != xmlAttInternal)
        throw EOrvoXmlException("Erro ao adicionar atributo");
    // The content is copied before the old attribute is removed, because removal frees it. After
    // this the wrapper points at a newly created xmlAttr.
    const std::string content = Content();
    xmlRemoveProp(xmlAttInternal);
    xmlAttInternal = xmlSetProp(element, Chars(value), Chars(content));
    if (xmlAttInternal == nullptr)
        throw EOrvoXmlException("Erro ao adicionar atributo");
}

std::string TOrvoXmlAttribute::Content() const {
    if (xmlAttInternal == nullptr)
        return {};
    // xmlNodeGetContent returns a fresh copy, which CharPtr frees when it goes out of scope.
    libxml::CharPtr value(xmlNodeGetContent(reinterpret_cast<xmlNode *>(xmlAttInternal)));
    return libxml::Text(value.get());
}

void TOrvoXmlAttribute::SetContent(const std::string &value) {
    if (xmlAttInternal == nullptr)
        return;
    // The lookup uses the attribute's own namespace and name, so the value is replaced on the same
    // attribute.
    xmlSetNsProp(FParentNode->XmlNode(), xmlAttInternal->ns, xmlAttInternal->name, Chars(value));
}

// ---- namespace -----------------------------------------------------------

TOrvoXmlNamespace::TOrvoXmlNamespace(TOrvoXmlNode *parentNode, _xmlNs *ns)
    : FParentNode(parentNode), xmlNsInternal(ns) {}

TOrvoXmlNamespace::~TOrvoXmlNamespace() {
    if (xmlNsInternal == nullptr)
        return;
    xmlNode *element = FParentNode->XmlNode();
    // The declaration is unlinked from the element's chain, and its next is cleared so it is
    // detached before being freed.
    if (xmlNs **link = DeclarationLink(element, xmlNsInternal))
        *link = xmlNsInternal->next;
    xmlNsInternal->next = nullptr;
    // Elements and attributes in the subtree that used this declaration lose their namespace
    // rather than keep a pointer to freed memory.
    RetargetNamespace(element, xmlNsInternal, nullptr);
    xmlFreeNs(xmlNsInternal);
}

std::string TOrvoXmlNamespace::Prefixo() const {
    return libxml::Text(xmlNsInternal->prefix);
}

std::string TOrvoXmlNamespace::Content() const {
    return libxml::Text(xmlNsInternal->href);
}

void TOrvoXmlNamespace::SetPrefixo(const std::string &value) {
    // Both setters rebuild the declaration through Replace and keep the half that is not being
    // changed.
    Replace(Content(), value);
}

void TOrvoXmlNamespace::SetContent(const std::string &value) {
    Replace(value, Prefixo());
}

// A new declaration takes the old one's place in the element's chain, and
// every node that was in the old one moves to it.
void TOrvoXmlNamespace::Replace(const std::string &href, const std::string &prefix) {
    xmlNode *element = FParentNode->XmlNode();
    const xmlChar *newPrefix = prefix.empty() ? nullptr : Chars(prefix);
    // xmlStrEqual treats two null prefixes as equal, so a second default namespace on the element
    // is also rejected.
    for (xmlNs *other = element->nsDef; other != nullptr; other = other->next)
        if (other != xmlNsInternal && xmlStrEqual(other->prefix, newPrefix))
            throw EOrvoXmlException("Erro ao adicionar namespace");
    xmlNs **link = DeclarationLink(element, xmlNsInternal);
    // Created without an element so that it can be spliced into the old declaration's place, which
    // keeps the order of declarations.
    xmlNs *fresh = xmlNewNs(nullptr, Chars(href), newPrefix);
    // A missing link means the declaration is not on this element. The new declaration is then
    // freed so nothing leaks.
    if (fresh == nullptr || link == nullptr) {
        if (fresh != nullptr)
            xmlFreeNs(fresh);
        throw EOrvoXmlException("Erro ao adicionar namespace");
    }
    fresh->next = xmlNsInternal->next;
    *link = fresh;
    xmlNsInternal->next = nullptr;
    // Users are moved to the new declaration before the old one is freed, and only then does the
    // wrapper switch to it.
    RetargetNamespace(element, xmlNsInternal, fresh);
    xmlFreeNs(xmlNsInternal);
    xmlNsInternal = fresh;
}

// ---- node ----------------------------------------------------------------

TOrvoXmlNode::TOrvoXmlNode(TOrvoXmlDocument *xmlDoc, _xmlNode *xmlNode)
    : FXmlNode(xmlNode), FXmlDoc(xmlDoc) {
    // Both pointers are already stored by the initialiser list; these checks run before they are
    // used.
    if (xmlDoc == nullptr)
        throw EOrvoXmlException("XmlDocument não pode ser nulo.");
    if (xmlNode == nullptr)
        throw EOrvoXmlException("XmlNode não pode ser nulo.");
    // The document handle is cached here and kept in step by MoveToDocument.
    FDocHandle = xmlDoc->XmlDocHandle();
    FNamespaceList = std::make_unique<TOrvoXMLNamespaceList>(this);
    FNodeList = std::make_unique<TOrvoXMLNodeList>(this);
    FAttributeList = std::make_unique<TOrvoXMLAttributeList>(this);
    // Only an element's children are its own: an entity reference's children
    // belong to the entity declaration.
    if (xmlNode->type != XML_ELEMENT_NODE)
        return;
    // Wrappers are built for the whole subtree at once, recursing once per level of depth. Every
    // child type is wrapped, text and comments included; only attribute-typed properties are
    // wrapped.
    for (xmlNs *ns = xmlNode->nsDef; ns != nullptr; ns = ns->next)
        FNamespaceList->FItems.Add(std::make_unique<TOrvoXmlNamespace>(this, ns));
    for (xmlAttr *attribute = xmlNode->properties; attribute != nullptr;
         attribute = attribute->next)
        if (attribute->type == XML_ATTRIBUTE_NODE)
            FAttributeList->FItems.Add(std::make_unique<TOrvoXmlAttribute>(this, attribute));
    for (::xmlNode *child = xmlNode->children; child != nullptr; child = child->next)
        FNodeList->FItems.Add(std::make_unique<TOrvoXmlNode>(xmlDoc, child));
}

TOrvoXmlNode::~TOrvoXmlNode() {
    // Enumerators go first because they refer to the lists. Clearing the lists frees the child
    // nodes, attributes and declarations. Only then is this node unlinked from its parent and
    // freed.
    FNamespaceEnumerator.reset();
    FChildEnumerator.reset();
    FAttributeEnumerator.reset();
    FNodeList.reset();
    FAttributeList.reset();
    FNamespaceList.reset();
    if (FXmlNode != nullptr) {
        xmlUnlinkNode(FXmlNode);
        xmlFreeNode(FXmlNode);
    }
}

std::string TOrvoXmlNode::Name() const {
    return libxml::Text(FXmlNode->name);
}

void TOrvoXmlNode::SetName(const std::string &value) {
    if (value.empty())
        throw EOrvoXmlException("O nome do nó não pode ser vazio.");
    xmlNodeSetName(FXmlNode, Chars(value));
}

std::string TOrvoXmlNode::LocalName() const {
    return LocalNameOf(Name());
}

TOrvoXmlNodeType TOrvoXmlNode::NodeType() const {
    const int type = static_cast<int>(FXmlNode->type);
    // Values 1 through 21 are cast straight across to TOrvoXmlNodeType; any other value is
    // ntUnknown.
    return type >= 1 && type <= 21 ? static_cast<TOrvoXmlNodeType>(type)
                                   : TOrvoXmlNodeType::ntUnknown;
}

std::string TOrvoXmlNode::Content() const {
    // For an element, xmlNodeGetContent joins the text of all its descendants.
    libxml::CharPtr content(xmlNodeGetContent(FXmlNode));
    return libxml::Text(content.get());
}

// Appends to the node and does not replace existing content. A value that is one whole CDATA
// section on an element becomes a CDATA child with the markers stripped, so "<![CDATA[x<y]]>"
// stores "x<y". An empty value changes nothing.
void TOrvoXmlNode::SetContent(const std::string &value) {
    if (FXmlNode->type == XML_ELEMENT_NODE && IsWholeCData(value)) {
        const std::size_t start = std::char_traits<char>::length(kCDataStart);
        const std::size_t end = std::char_traits<char>::length(kCDataEnd);
        AppendChild(FXmlDoc->CreateCDATA(value.substr(start, value.size() - start - end)));
        return;
    }
    if (!value.empty())
        xmlNodeAddContentLen(FXmlNode, Chars(value), static_cast<int>(value.size()));
}

std::string TOrvoXmlNode::OuterXml() const {
    // Only the empty-tag setting is taken from the document's save options; formatting is not.
    const int options =
        FXmlDoc->SaveOptions().Contains(TOpcaoGravacaoXml::sgSemTagVazia) ? XML_SAVE_NO_EMPTY : 0;
    std::string out;
    std::string error;
    if (!libxml::Save(FXmlNode->doc, FXmlNode, options, out, error))
        throw EOrvoXmlException(error);
    return out;
}

std::string TOrvoXmlNode::InnerXml() const {
    std::string inner;
    // Built from the wrapped children, so the result is the concatenation of each child's
    // OuterXml.
    for (auto &child : *FNodeList)
        inner += child.OuterXml();
    return inner;
}

TOrvoXmlNode &TOrvoXmlNode::AddChild(const std::string &AName, const std::string &ANamespace,
                                     const std::string &APrefix) {
    // The element is created in this document and then linked here. The returned reference is
    // owned by the child list.
    return *AppendChild(FXmlDoc->CreateElement(AName, ANamespace, APrefix));
}

TOrvoXmlNode *TOrvoXmlNode::AppendChild(std::unique_ptr<TOrvoXmlNode> ANode) {
    // A null or empty wrapper returns nullptr. If Adopt throws, ANode is destroyed when this call
    // ends, which frees its node.
    if (!ANode || ANode->FXmlNode == nullptr)
        return nullptr;
    Adopt(ANode);
    TOrvoXmlNode *child = ANode.get();
    FNodeList->FItems.Add(std::move(ANode));
    return child;
}

void TOrvoXmlNode::Adopt(std::unique_ptr<TOrvoXmlNode> &child) {
    if (FXmlNode->type != XML_ELEMENT_NODE)
        throw EOrvoXmlException("Só é possível anexar nós a um elemento.");
    xmlNode *node = child->FXmlNode;
    // Only a node with no parent can be adopted, and a node cannot become its own child.
    if (node->parent != nullptr || node == FXmlNode)
        throw EOrvoXmlException("O nó já pertence a outro nó.");
    if (node->type == XML_TEXT_NODE) {
        // Linked by hand: xmlAddChild would merge the text into a neighbour
        // and free the node this object owns.
        if (node->doc != FXmlNode->doc)
            xmlSetTreeDoc(node, FXmlNode->doc);
        node->parent = FXmlNode;
        node->prev = FXmlNode->last;
        node->next = nullptr;
        if (FXmlNode->last != nullptr)
            FXmlNode->last->next = node;
        else
            FXmlNode->children = node;
        FXmlNode->last = node;
    } else {
        // The pointer xmlAddChild returns is stored as the wrapper's node.
        xmlNode *added = xmlAddChild(FXmlNode, node);
        if (added == nullptr)
            throw EOrvoXmlException("Erro ao adicionar nó");
        child->FXmlNode = added;
    }
    // Repoints the adopted wrapper subtree at this node's document.
    child->MoveToDocument(FXmlDoc);
}

void TOrvoXmlNode::MoveToDocument(TOrvoXmlDocument *document) {
    FXmlDoc = document;
    FDocHandle = document->XmlDocHandle();
    // Only node wrappers hold the document; attribute and namespace wrappers hold their parent
    // node instead, so they need no update.
    for (auto &child : *FNodeList)
        child.MoveToDocument(document);
}

void TOrvoXmlNode::ImportXml(const std::string &AXmlString) {
    if (AXmlString.empty())
        return;
    std::string error;
    libxml::DocPtr fragment =
        libxml::ParseMemory("<a>" + AXmlString + "</a>", libxml::InputEncoding::Utf8, error);
    if (!fragment)
        throw EOrvoXmlException(error);
    xmlNode *temporaryRoot = xmlDocGetRootElement(fragment.get());
    for (xmlNode *child = temporaryRoot->children; child != nullptr; child = child->next) {
        // Top-level text, comments and other non-element nodes of the fragment are skipped.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // A deep copy is made into this node's document; the parsed fragment is freed when DocPtr
        // goes out of scope.
        AppendChild(Wrap(FXmlDoc, xmlDocCopyNode(child, FXmlNode->doc, 1)));
    }
}

void TOrvoXmlNode::SetAttribute(const std::string &AName, const std::string &AContent) {
    xmlAttr *attribute =
        AName.empty() ? nullptr : xmlSetProp(FXmlNode, Chars(AName), Chars(AContent));
    if (attribute == nullptr)
        throw EOrvoXmlException("Erro ao adicionar atributo");
    // When an attribute of that name already exists, xmlSetProp changes its value and returns it.
    // This loop then avoids adding a second wrapper for the same xmlAttr.
    for (auto &existing : *FAttributeList)
        if (existing.XmlAttribute() == attribute)
            return;
    FAttributeList->FItems.Add(std::make_unique<TOrvoXmlAttribute>(this, attribute));
}

void TOrvoXmlNode::SetNamespace(const std::string &AHref, const std::string &APrefix) {
    if (IsBlank(AHref))
        throw EOrvoXmlException("Erro Namespace não pode ser vazio ou nulo");
    // A blank prefix makes a default namespace. The declaration is only added to the element; the
    // element itself is not moved into it.
    xmlNs *ns = xmlNewNs(FXmlNode, Chars(AHref), IsBlank(APrefix) ? nullptr : Chars(APrefix));
    if (ns == nullptr)
        throw EOrvoXmlException("Erro ao adicionar namespace");
    FNamespaceList->FItems.Add(std::make_unique<TOrvoXmlNamespace>(this, ns));
}

bool TOrvoXmlNode::GetNextChild(TOrvoXmlNode *&ANode) {
    // The enumerator is kept in a member between calls, so successive calls walk the children
    // once. Nothing here restarts it.
    if (!FChildEnumerator)
        FChildEnumerator = FNodeList->GetEnumerator();
    ANode = FChildEnumerator->MoveNext() ? FChildEnumerator->Current() : nullptr;
    return ANode != nullptr;
}

bool TOrvoXmlNode::GetNextAttribute(TOrvoXmlAttribute *&AAttribute) {
    if (!FAttributeEnumerator)
        FAttributeEnumerator = FAttributeList->GetEnumerator();
    AAttribute = FAttributeEnumerator->MoveNext() ? FAttributeEnumerator->Current() : nullptr;
    return AAttribute != nullptr;
}

bool TOrvoXmlNode::GetNextNamespace(TOrvoXmlNamespace *&ANamespace) {
    if (!FNamespaceEnumerator)
        FNamespaceEnumerator = FNamespaceList->GetEnumerator();
    ANamespace = FNamespaceEnumerator->MoveNext() ? FNamespaceEnumerator->Current() : nullptr;
    return ANamespace != nullptr;
}

int TOrvoXmlNode::AsInteger() const {
    // The content is trimmed before parsing, while AsDateTime passes the content to the layout
    // parser untrimmed.
    return parseInt(trim(Content()));
}

double TOrvoXmlNode::AsDouble() const {
    return parseDecimal(trim(Content()));
}

TDateTime TOrvoXmlNode::AsDateTime(const std::string &Format) const {
    return ParseDateByLayout(Content(), Format);
}

TDateTime TOrvoXmlNode::AsDate(const std::string &Format) const {
    // AsDate and AsTime parse the full date-time and keep only the date or the time part.
    return DateOf(AsDateTime(Format));
}

TDateTime TOrvoXmlNode::AsTime(const std::string &Format) const {
    return TimeOf(AsDateTime(Format));
}

// ---- document ------------------------------------------------------------

TOrvoXmlDocument::TOrvoXmlDocument(const std::string &AName, const std::string &ANamespace,
                                   const std::string &APrefix)
    : FSaveOptions{TOpcaoGravacaoXml::sgFormatar, TOpcaoGravacaoXml::sgComoXml} {
    // libxml is initialised before its first call. The default save options are formatting and the
    // as-XML mode.
    libxml::EnsureInitialised();
    xmlDoc *doc = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    if (doc == nullptr)
        throw std::bad_alloc();
    // The document is released by DocDeleter when the last shared handle goes away.
    xmlDocInternal = std::shared_ptr<xmlDoc>(doc, libxml::DocDeleter{});
    // An empty name leaves the document without a root element.
    if (AName.empty())
        return;
    SetRoot(Wrap(this, xmlNewDocNode(doc, nullptr, Chars(AName), nullptr)));
    if (!ANamespace.empty())
        xmlRootElement->SetNamespace(ANamespace, APrefix);
}

TOrvoXmlDocument::~TOrvoXmlDocument() {
    // The root is released before the document, so the node wrappers unlink and free their nodes
    // while the document still exists.
    xmlRootElement.reset();
    xmlDocInternal.reset();
}

std::string TOrvoXmlDocument::Name() const {
    return xmlDocInternal->name != nullptr ? std::string(xmlDocInternal->name) : std::string();
}

void TOrvoXmlDocument::SetRoot(std::unique_ptr<TOrvoXmlNode> value) {
    // Passing the current root back in would give two owners. The duplicate pointer is released
    // and nothing changes.
    if (value && value.get() == xmlRootElement.get()) {
        (void)value.release(); // already ours
        return;
    }
    if (value && value->FXmlNode->parent != nullptr)
        throw EOrvoXmlException("O nó já pertence a outro nó.");
    // The old root's wrapper is destroyed before the new root is set, which frees the old node
    // tree. A null value simply clears the root.
    xmlRootElement.reset();
    if (!value)
        return;
    xmlDocSetRootElement(xmlDocInternal.get(), value->FXmlNode);
    // The new root's wrapper subtree is repointed at this document.
    value->MoveToDocument(this);
    xmlRootElement = std::move(value);
}

std::string TOrvoXmlDocument::Xml() const {
    std::string out;
    std::string error;
    if (!libxml::Save(xmlDocInternal.get(), nullptr, FSaveOptions.ToInt(), out, error))
        throw EOrvoXmlException(error);
    return out;
}

std::unique_ptr<TOrvoXmlNode> TOrvoXmlDocument::CreateElement(const std::string &AName,
                                                              const std::string &ANamespace,
                                                              const std::string &APrefix) {
    if (AName.empty())
        throw EOrvoXmlException("O nome do nó não pode ser vazio.");
    // The element belongs to this document but is not linked into the tree. If nothing adopts it,
    // its wrapper's destructor frees it.
    auto element = Wrap(this, xmlNewDocNode(xmlDocInternal.get(), nullptr, Chars(AName), nullptr));
    if (!ANamespace.empty())
        element->SetNamespace(ANamespace, APrefix);
    return element;
}

std::unique_ptr<TOrvoXmlNode> TOrvoXmlDocument::CreateCDATA(const std::string &AContent) {
    // The length is passed explicitly and the content is not scanned for "]]>".
    return Wrap(this, xmlNewCDataBlock(xmlDocInternal.get(), Chars(AContent),
                                       static_cast<int>(AContent.size())));
}

void TOrvoXmlDocument::Clear() {
    // Only the root is dropped; the xmlDoc and the save options remain.
    xmlRootElement.reset();
}

void TOrvoXmlDocument::Load(const std::string &bytes, bool utf8) {
    std::string error;
    libxml::DocPtr parsed = libxml::ParseMemory(
        bytes, utf8 ? libxml::InputEncoding::Utf8 : libxml::InputEncoding::Declared, error);
    // Parsing comes first, so a parse error leaves the current document and root untouched.
    if (!parsed)
        throw EOrvoXmlException(error);
    xmlNode *rootNode = xmlDocGetRootElement(parsed.get());
    // The old wrappers are freed while the old document is still alive, and only then is the
    // document handle replaced.
    xmlRootElement.reset();
    xmlDocInternal = std::shared_ptr<xmlDoc>(parsed.release(), libxml::DocDeleter{});
    // At this point the new document has already replaced the old one, so this exception leaves a
    // document with no root.
    if (rootNode == nullptr)
        throw EOrvoXmlException(libxml::LastErrorMessage("Documento XML sem elemento raiz."));
    xmlRootElement = std::make_unique<TOrvoXmlNode>(this, rootNode);
}

void TOrvoXmlDocument::LoadFromXml(const std::string &AXmlDocument) {
    // A string is read as UTF-8, while file and stream input is read in the encoding the bytes
    // declare.
    Load(AXmlDocument, true);
}

void TOrvoXmlDocument::LoadFromFile(const std::string &AFilename) {
    std::string bytes;
    try {
        bytes = readFile(AFilename);
    } catch (const Exception &e) {
        // File read errors are rethrown as EOrvoXmlException carrying the same message.
        throw EOrvoXmlException(e.what());
    }
    Load(bytes, false);
}

void TOrvoXmlDocument::LoadFromStream(std::istream &AStream) {
    std::string bytes{std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>()};
    Load(bytes, false);
}

void TOrvoXmlDocument::SaveToFile(const std::string &AFilename) const {
    // The XML is serialised before the file is touched, so a serialisation error leaves the file
    // unchanged.
    const std::string xml = Xml();
    try {
        writeFileAtomic(AFilename, xml);
    } catch (const Exception &e) {
        throw EOrvoXmlException(e.what());
    }
}

void TOrvoXmlDocument::SaveToStream(std::ostream &AStream) const {
    const std::string xml = Xml();
    // Write failures are left in the stream's state; no exception is raised here.
    AStream.write(xml.data(), static_cast<std::streamsize>(xml.size()));
}

} // namespace orvo
