// The Signature element in the document model: read from a tree, built as a
// tree.

#include "model/signature.h"
#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_writer.h"
#include "serialization/writer/xmldsig.h"

#include <string>

namespace orvo {

namespace {

// Looks the child up by local name, so a prefixed ds:SignedInfo matches "SignedInfo". A null node
// gives null, so LerAssinaturaNo can chain lookups through missing elements without checking each
// step.
TOrvoXmlNode *Child(const TOrvoXmlNode *node, const char *localName) {
    return node != nullptr ? node->Childrens().FindAnyNs(localName) : nullptr;
}

// Takes the string alternative of the typed text read. std::get throws std::bad_variant_access if
// LerCampoTipado returns another alternative.
std::string Text(const TOrvoXmlNode *node) {
    return std::get<std::string>(LerCampoTipado(node, TTipoCampoXml::tcxTexto));
}

} // namespace

// Fills the four fields of signature from a Signature element and its descendants. A null node
// returns at once and leaves signature unchanged.
void LerAssinaturaNo(const TOrvoXmlNode *node, TSignature &signature) {
    if (node == nullptr)
        return;
    TOrvoXmlNode *signedInfo = Child(node, "SignedInfo");
    TOrvoXmlNode *reference = Child(signedInfo, "Reference");
    TOrvoXmlNode *keyInfo = Child(node, "KeyInfo");
    TOrvoXmlNode *x509Data = Child(keyInfo, "X509Data");
    // Attributes()["URI"] gives the first attribute with that local name, or none. The reference
    // check covers a missing SignedInfo or Reference.
    signature.URI = LerConteudoAtributo(reference ? reference->Attributes()["URI"] : nullptr);
    signature.DigestValue = Text(Child(reference, "DigestValue"));
    signature.SignatureValue = Text(Child(node, "SignatureValue"));
    signature.X509Certificate = Text(Child(x509Data, "X509Certificate"));
}

// Builds the element as a tree in a fixed order: SignedInfo (canonicalization, signature method,
// Reference with two transforms, digest method and value), then SignatureValue, then KeyInfo. The
// returned element is attached nowhere and belongs to the caller until it is appended.
std::unique_ptr<TOrvoXmlNode> TOrvoXmlWriter::GerarAssinatura(const TSignature &Signature) {
    TOrvoXmlDocument &doc = Document();
    auto withAlgorithm = [&](TOrvoXmlNode &parent, const char *name, std::string_view algorithm) {
        parent.AddChild(name).SetAttribute("Algorithm", std::string(algorithm));
    };

    // Calls CreateElement directly rather than CriarElemento, so FPrefixoPadrao is never applied
    // to Signature. The XMLDSig namespace is declared on this element only.
    auto signature = doc.CreateElement("Signature", std::string(xmldsig::kNamespace));
    TOrvoXmlNode &signedInfo = signature->AddChild("SignedInfo");
    withAlgorithm(signedInfo, "CanonicalizationMethod", xmldsig::kC14N);
    withAlgorithm(signedInfo, "SignatureMethod", xmldsig::kRsaSha1);
    TOrvoXmlNode &reference = signedInfo.AddChild("Reference");
    reference.SetAttribute("URI", Signature.URI);
    TOrvoXmlNode &transforms = reference.AddChild("Transforms");
    // The two Transform children keep this order: enveloped signature first, then C14N.
    withAlgorithm(transforms, "Transform", xmldsig::kEnvelopedSignature);
    withAlgorithm(transforms, "Transform", xmldsig::kC14N);
    withAlgorithm(reference, "DigestMethod", xmldsig::kSha1);
    // SetContent appends, so a value that is one whole CDATA section becomes a CDATA child.
    reference.AddChild("DigestValue").SetContent(Signature.DigestValue);
    signature->AddChild("SignatureValue").SetContent(Signature.SignatureValue);
    signature->AddChild("KeyInfo")
        .AddChild("X509Data")
        .AddChild("X509Certificate")
        .SetContent(Signature.X509Certificate);
    return signature;
}

} // namespace orvo
