#pragma once
// An object model over a libxml2 tree: a document, its nodes, their
// attributes and namespace declarations, the lists a node keeps of them with
// their lookups and enumerators.
//
// Ownership: a document owns its libxml2 document and its root node object;
// a node object owns its libxml2 node (freed with its subtree), its three
// lists and its enumerators; a list owns its items. Objects returned by
// CreateElement and CreateCDATA belong to the caller until they are appended
// or set as root. Find, Items, Current and the GetNext operations hand out
// references that stay owned by the tree.
//
// Text is UTF-8 on both sides of libxml2.

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/types/object_list.h"

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

namespace orvo {

class TOrvoXmlDocument;
class TOrvoXmlNode;
class TOrvoXmlAttribute;
class TOrvoXmlNamespace;

// The kind of a node, numbered as libxml2 numbers them.
enum class TOrvoXmlNodeType : std::uint8_t {
    ntUnknown,
    ntElement,
    ntAttribute,
    ntText,
    ntCData,
    ntEntityRef,
    ntEntity,
    ntProcessingInstr,
    ntComment,
    ntDocument,
    ntDocType,
    ntDocFragment,
    ntNotation,
    ntHtmlDocument,
    ntDtd,
    ntElementDeclaration,
    ntAttributeDeclaration,
    ntEntityDeclaration,
    ntNamespaceDeclaration,
    ntXIncludeStart,
    ntXIncludeEnd,
    ntDocbDocument,
};

// Serialisation options; member n stands for libxml2's save option 1 << n.
enum class TOpcaoGravacaoXml : std::uint8_t {
    sgFormatar,                    // XML_SAVE_FORMAT
    sgSemDeclaracao,               // XML_SAVE_NO_DECL
    sgSemTagVazia,                 // XML_SAVE_NO_EMPTY
    sgSemXhtml,                    // XML_SAVE_NO_XHTML
    sgXhtml,                       // XML_SAVE_XHTML
    sgComoXml,                     // XML_SAVE_AS_XML
    sgComoHtml,                    // XML_SAVE_AS_HTML
    sgSemEspacosNaoSignificativos, // XML_SAVE_WSNONSIG
};

// A set of TOpcaoGravacaoXml.
class TSaveOptions {
public:
    constexpr TSaveOptions() = default;
    constexpr TSaveOptions(std::initializer_list<TOpcaoGravacaoXml> options) {
        for (auto option : options)
            Include(option);
    }
    constexpr bool Contains(TOpcaoGravacaoXml option) const { return (bits_ & Bit(option)) != 0; }
    constexpr void Include(TOpcaoGravacaoXml option) { bits_ |= Bit(option); }
    constexpr void Exclude(TOpcaoGravacaoXml option) { bits_ &= ~Bit(option); }
    // The libxml2 options integer: the sum of the members' values.
    constexpr int ToInt() const { return bits_; }
    friend constexpr bool operator==(TSaveOptions, TSaveOptions) = default;

private:
    static constexpr std::uint32_t Bit(TOpcaoGravacaoXml option) {
        return 1u << static_cast<unsigned>(option);
    }
    std::uint32_t bits_ = 0;
};

// Result of FindAll and FindAllAnyNs: references owned by the tree.
using TOrvoXmlNodeArray = std::vector<TOrvoXmlNode *>;

// A position over a list: -1 before the first item; MoveNext past the last
// item goes back to -1, so the next pass starts again from the first.
template <typename List, typename Item> class XmlListEnumerator {
public:
    explicit XmlListEnumerator(const List &list) : FList(&list) {}
    bool MoveNext() {
        if (FIndex < FList->Count() - 1) {
            ++FIndex;
            return true;
        }
        FIndex = -1;
        return false;
    }
    // The item at the position, or none before the first.
    Item *Current() const {
        return FIndex >= 0 && FIndex < FList->Count() ? &FList->ItemAt(FIndex) : nullptr;
    }

private:
    int FIndex = -1;
    const List *FList;
};

class TOrvoXMLNodeList;
class TOrvoXMLAttributeList;
class TOrvoXMLNamespaceList;
using TOrvoXMLNodeListEnumerator = XmlListEnumerator<TOrvoXMLNodeList, TOrvoXmlNode>;
using TOrvoXMLAttributeListEnumerator = XmlListEnumerator<TOrvoXMLAttributeList, TOrvoXmlAttribute>;
using TOrvoXMLNamespaceListEnumerator = XmlListEnumerator<TOrvoXMLNamespaceList, TOrvoXmlNamespace>;

// The child nodes of a node.
class TOrvoXMLNodeList {
public:
    explicit TOrvoXMLNodeList(TOrvoXmlNode *parent) : FParent(parent) {}

    TOrvoXmlNode *Parent() const { return FParent; }
    int Count() const { return FItems.Count(); }
    // 0-based; an index outside 0..Count-1 raises EArgumentOutOfRange.
    TOrvoXmlNode &Items(int index) const { return ItemAt(index); }
    TOrvoXmlNode &operator[](int index) const { return ItemAt(index); }
    TOrvoXmlNode &ItemAt(int index) const;

    // Lookups compare with letter case counting, from the first child.
    TOrvoXmlNode *Find(const std::string &name) const;
    TOrvoXmlNodeArray FindAll(const std::string &name) const;
    // By local name: ds:Reference and Reference both match Reference.
    TOrvoXmlNode *FindAnyNs(const std::string &name) const;
    TOrvoXmlNodeArray FindAllAnyNs(const std::string &name) const;

    // Frees the item and its libxml2 subtree; raises when it is not here.
    void Remove(TOrvoXmlNode *item);
    std::unique_ptr<TOrvoXMLNodeListEnumerator> GetEnumerator() const;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    friend class TOrvoXmlNode;
    TOrvoXmlNode *FParent;
    TOrvoObjectList<TOrvoXmlNode> FItems;
};

// The attributes of an element.
class TOrvoXMLAttributeList {
public:
    explicit TOrvoXMLAttributeList(TOrvoXmlNode *parent) : FParent(parent) {}

    TOrvoXmlNode *Parent() const { return FParent; }
    int Count() const { return FItems.Count(); }
    // The first attribute whose (local) name is name, or none.
    TOrvoXmlAttribute *Items(const std::string &name) const;
    TOrvoXmlAttribute *operator[](const std::string &name) const { return Items(name); }
    // 0-based position, for enumeration.
    TOrvoXmlAttribute &ItemAt(int index) const;

    void Remove(TOrvoXmlAttribute *item);
    std::unique_ptr<TOrvoXMLAttributeListEnumerator> GetEnumerator() const;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    friend class TOrvoXmlNode;
    TOrvoXmlNode *FParent;
    TOrvoObjectList<TOrvoXmlAttribute> FItems;
};

// The namespace declarations of an element.
class TOrvoXMLNamespaceList {
public:
    explicit TOrvoXMLNamespaceList(TOrvoXmlNode *parent) : FParent(parent) {}

    TOrvoXmlNode *Parent() const { return FParent; }
    int Count() const { return FItems.Count(); }
    TOrvoXmlNamespace &Items(int index) const { return ItemAt(index); }
    TOrvoXmlNamespace &operator[](int index) const { return ItemAt(index); }
    TOrvoXmlNamespace &ItemAt(int index) const;

    // Declares the namespace on the element (the default one when the prefix
    // is empty) and puts the element itself into it.
    TOrvoXmlNamespace &Add(const std::string &ANamespace, const std::string &APrefix = "");
    void Remove(TOrvoXmlNamespace *item);
    std::unique_ptr<TOrvoXMLNamespaceListEnumerator> GetEnumerator() const;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    friend class TOrvoXmlNode;
    TOrvoXmlNode *FParent;
    TOrvoObjectList<TOrvoXmlNamespace> FItems;
};

// One attribute of an element; destroying the object removes the attribute.
class TOrvoXmlAttribute {
public:
    TOrvoXmlAttribute(TOrvoXmlNode *parentNode, _xmlAttr *attribute);
    ~TOrvoXmlAttribute();
    TOrvoXmlAttribute(const TOrvoXmlAttribute &) = delete;
    TOrvoXmlAttribute &operator=(const TOrvoXmlAttribute &) = delete;

    TOrvoXmlNode *Node() const { return FParentNode; }
    // The local name.
    std::string Name() const;
    // Renames the attribute, keeping its value.
    void SetName(const std::string &value);
    std::string Content() const;
    void SetContent(const std::string &value);

    _xmlAttr *XmlAttribute() const { return xmlAttInternal; }

private:
    TOrvoXmlNode *FParentNode;
    _xmlAttr *xmlAttInternal;
};

// One namespace declaration of an element; destroying the object removes the
// declaration (nodes that were in it are left without namespace).
class TOrvoXmlNamespace {
public:
    TOrvoXmlNamespace(TOrvoXmlNode *parentNode, _xmlNs *ns);
    ~TOrvoXmlNamespace();
    TOrvoXmlNamespace(const TOrvoXmlNamespace &) = delete;
    TOrvoXmlNamespace &operator=(const TOrvoXmlNamespace &) = delete;

    TOrvoXmlNode *Node() const { return FParentNode; }
    // Empty for the default namespace.
    std::string Prefixo() const;
    void SetPrefixo(const std::string &value);
    // The namespace URI.
    std::string Content() const;
    void SetContent(const std::string &value);

    _xmlNs *XmlNamespace() const { return xmlNsInternal; }

private:
    void Replace(const std::string &href, const std::string &prefix);
    TOrvoXmlNode *FParentNode;
    _xmlNs *xmlNsInternal;
};

// An element, or any other node a parsed tree holds (text, CDATA, comment,
// processing instruction).
class TOrvoXmlNode {
public:
    // Takes ownership of xmlNode and mirrors its subtree in objects.
    TOrvoXmlNode(TOrvoXmlDocument *xmlDoc, _xmlNode *xmlNode);
    ~TOrvoXmlNode();
    TOrvoXmlNode(const TOrvoXmlNode &) = delete;
    TOrvoXmlNode &operator=(const TOrvoXmlNode &) = delete;

    // Not owned. A node held by the caller may outlive its document object
    // (its libxml2 document stays alive with it), but after that it may only
    // be appended to another document or freed.
    TOrvoXmlDocument *Document() const { return FXmlDoc; }
    // For an element read from text: the local name; for one created with a
    // prefixed name: that whole name.
    std::string Name() const;
    void SetName(const std::string &value);
    // The name after its first ":".
    std::string LocalName() const;
    TOrvoXmlNodeType NodeType() const;

    TOrvoXMLNamespaceList &Namespaces() const { return *FNamespaceList; }
    TOrvoXMLNodeList &Childrens() const { return *FNodeList; }
    TOrvoXMLAttributeList &Attributes() const { return *FAttributeList; }

    // The concatenated text of the node and its descendants.
    std::string Content() const;
    // Appends to the content: a value that is one whole CDATA section
    // ("<![CDATA[" text "]]>") becomes a CDATA child, anything else is text
    // (escaped on output).
    void SetContent(const std::string &value);

    std::string OuterXml() const;
    // The OuterXml of every child object, in order.
    std::string InnerXml() const;

    bool FloatIsIntString() const { return FFloatIsIntString; }
    void SetFloatIsIntString(bool value) { FFloatIsIntString = value; }

    // Creates an element (Document().CreateElement) and appends it.
    TOrvoXmlNode &AddChild(const std::string &AName, const std::string &ANamespace = "",
                           const std::string &APrefix = "");
    // Attaches the node as the last child; returns it (none when ANode is
    // none).
    TOrvoXmlNode *AppendChild(std::unique_ptr<TOrvoXmlNode> ANode);
    // Appends copies of the top-level elements of an XML fragment.
    void ImportXml(const std::string &AXmlString);

    void SetAttribute(const std::string &AName, const std::string &AContent);
    // Declares a namespace on the element without moving the element into it.
    void SetNamespace(const std::string &AHref, const std::string &APrefix = "");

    bool GetNextChild(TOrvoXmlNode *&ANode);
    bool GetNextAttribute(TOrvoXmlAttribute *&AAttribute);
    bool GetNextNamespace(TOrvoXmlNamespace *&ANamespace);

    std::string AsString() const { return Content(); }
    // Strict conversions of the trimmed content ("." or "," as decimal
    // mark); a content that is not a number raises EConvertError.
    int AsInteger() const;
    double AsDouble() const;
    // The content through the date parser with a layout such as "YYYY/MM/DD",
    // "DD/MM/YYYY" or "MM/DD/YYYY"; an empty content or "0" gives 0. AsDate
    // keeps the day, AsTime the time of day.
    TDateTime AsDateTime(const std::string &Format) const;
    TDateTime AsDate(const std::string &Format) const;
    TDateTime AsTime(const std::string &Format) const;

    _xmlNode *XmlNode() const { return FXmlNode; }

private:
    friend class TOrvoXmlDocument;
    friend class TOrvoXMLNodeList;
    friend class TOrvoXmlNamespace;
    friend class TOrvoXMLNamespaceList;

    void Adopt(std::unique_ptr<TOrvoXmlNode> &child);
    void MoveToDocument(TOrvoXmlDocument *document);

    _xmlNode *FXmlNode;
    TOrvoXmlDocument *FXmlDoc;
    // Keeps the libxml2 document alive while a node of it exists, so a node
    // can be freed safely after its document object is gone or reloaded.
    std::shared_ptr<_xmlDoc> FDocHandle;
    std::unique_ptr<TOrvoXMLNamespaceList> FNamespaceList;
    std::unique_ptr<TOrvoXMLNodeList> FNodeList;
    std::unique_ptr<TOrvoXMLAttributeList> FAttributeList;
    std::unique_ptr<TOrvoXMLNamespaceListEnumerator> FNamespaceEnumerator;
    std::unique_ptr<TOrvoXMLNodeListEnumerator> FChildEnumerator;
    std::unique_ptr<TOrvoXMLAttributeListEnumerator> FAttributeEnumerator;
    bool FFloatIsIntString = false;
};

// An XML document.
class TOrvoXmlDocument {
public:
    // A new document; with a root element when AName is not empty, declaring
    // ANamespace on it when that is not empty.
    explicit TOrvoXmlDocument(const std::string &AName = "", const std::string &ANamespace = "",
                              const std::string &APrefix = "");
    ~TOrvoXmlDocument();
    TOrvoXmlDocument(const TOrvoXmlDocument &) = delete;
    TOrvoXmlDocument &operator=(const TOrvoXmlDocument &) = delete;

    std::string Name() const;
    TOrvoXmlNode *Root() const { return xmlRootElement.get(); }
    // Frees the current root (unless it is the same object) and makes the
    // node the document's root element.
    void SetRoot(std::unique_ptr<TOrvoXmlNode> value);
    // The serialised document.
    std::string Xml() const;
    TSaveOptions SaveOptions() const { return FSaveOptions; }
    void SetSaveOptions(TSaveOptions value) { FSaveOptions = value; }

    // A new element of this document, attached nowhere. A prefixed name such
    // as ds:Signature becomes the element's whole name.
    std::unique_ptr<TOrvoXmlNode> CreateElement(const std::string &AName,
                                                const std::string &ANamespace = "",
                                                const std::string &APrefix = "");
    // A new CDATA section of this document, attached nowhere.
    std::unique_ptr<TOrvoXmlNode> CreateCDATA(const std::string &AContent);
    // Frees the root and its tree.
    void Clear();

    // Replace the content with a parsed one; on a parse failure the document
    // keeps its previous content. LoadFromXml takes the text as UTF-8 whatever
    // its declaration says; a file or stream is read as its bytes declare.
    void LoadFromXml(const std::string &AXmlDocument);
    void LoadFromFile(const std::string &AFilename);
    void LoadFromStream(std::istream &AStream);
    // Written to a temporary file and renamed into place.
    void SaveToFile(const std::string &AFilename) const;
    void SaveToStream(std::ostream &AStream) const;

    _xmlDoc *XmlDoc() const { return xmlDocInternal.get(); }
    const std::shared_ptr<_xmlDoc> &XmlDocHandle() const { return xmlDocInternal; }

private:
    void Load(const std::string &bytes, bool utf8);

    std::shared_ptr<_xmlDoc> xmlDocInternal;
    std::unique_ptr<TOrvoXmlNode> xmlRootElement;
    TSaveOptions FSaveOptions;
};

} // namespace orvo
