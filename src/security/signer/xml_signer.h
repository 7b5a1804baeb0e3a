#pragma once
// The XML-signature and schema back-end of the security facade: the base
// class, which refuses every operation, and the libxml2 signer.

#include "platform/ssl_digest.h"

#include <string>

namespace orvo {

class TDFeSSL;

class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL &ADFeSSL) : FpDFeSSL(ADFeSSL) {}
    virtual ~TDFeSSLXmlSignClass() = default;
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass &) = delete;
    TDFeSSLXmlSignClass &operator=(const TDFeSSLXmlSignClass &) = delete;

    // The run-time class name, as messages show it.
    virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }

    // Signs the element `infElement` (found by name; a prefix is ignored)
    // and puts the Signature as the last child of `docElement`. Returns the
    // signed text.
    virtual std::string Assinar(const std::string &ConteudoXML, const std::string &docElement,
                                const std::string &infElement,
                                const std::string &SignatureNode = "",
                                const std::string &SelectionNamespaces = "",
                                const std::string &IdSignature = "", const std::string &IdAttr = "",
                                const std::string &IdSignatureValue = "");
    // True when the text is valid against the schema file ArqSchema;
    // otherwise MsgErro tells why.
    virtual bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema,
                         std::string &MsgErro);
    // True when the digest of `infElement` and the signature hold.
    virtual bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                     const std::string &infElement,
                                     const std::string &SignatureNode = "",
                                     const std::string &SelectionNamespaces = "",
                                     const std::string &IdSignature = "",
                                     const std::string &IdAttr = "");

    // The digest named by the SignatureMethod of a signed text.
    TSSLDgst AlgoritmoDigestDoXml(const std::string &ConteudoXML) const;

    TDFeSSL &DFeSSL() const { return FpDFeSSL; }

protected:
    TDFeSSL &FpDFeSSL;
};

// Enveloped XML-DSig signatures (Canonical XML 1.0, RSA with SHA-1, SHA-256
// or SHA-512 as the facade's SSLDgst says) made and checked through the
// facade's hashes, and schema validation with schemas compiled once per
// process. The existing signature is always looked for as the element
// "Signature" of the XML-DSig namespace.
class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

    std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }

    std::string Assinar(const std::string &ConteudoXML, const std::string &docElement,
                        const std::string &infElement, const std::string &SignatureNode = "",
                        const std::string &SelectionNamespaces = "",
                        const std::string &IdSignature = "", const std::string &IdAttr = "",
                        const std::string &IdSignatureValue = "") override;
    bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema,
                 std::string &MsgErro) override;
    // Never raises for document problems; the facade has no certificate
    // loaded afterwards.
    bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                             const std::string &infElement, const std::string &SignatureNode = "",
                             const std::string &SelectionNamespaces = "",
                             const std::string &IdSignature = "",
                             const std::string &IdAttr = "") override;
};

} // namespace orvo
