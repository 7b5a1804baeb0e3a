/*
 * Connects the facade's XML signer classes to the xmlsign core. The base class throws on signing,
 * schema validation and signature checks. The libxml2 class fills a SignRequest, wraps the facade
 * in a FacadeCrypto adapter and passes both to xmlsign::Sign or xmlsign::Verify; schema checks go
 * to ValidarXmlComSchema. Each call builds its own adapter on the stack.
 */
#include "security/signer/xml_signer.h"

#include "platform/exceptions.h"
#include "security/signer/schema_validator.h"
#include "security/signer/xml_signer_core.h"
#include "security/ssl_facade.h"

namespace orvo {

namespace {

// The signer's view of the facade: hashes and signatures by CalcHash and
// ValidarHash, the certificate by DadosCertificado and
// CarregarCertificadoPublico.
class FacadeCrypto : public xmlsign::SignCryptoPort {
public:
    // Only a reference is kept, so the facade must outlive the adapter; every use here is scoped
    // to one call.
    explicit FacadeCrypto(TDFeSSL &ssl) : ssl_(ssl) {}

    std::string DigestBase64(const std::string &bytes, TSSLDgst digest) override {
        // The final false asks CalcHash for a plain digest; SignatureBase64 passes true to get a
        // signature over the same bytes.
        return ssl_.CalcHash(bytes, digest, TSSLHashOutput::outBase64, false);
    }
    std::string SignatureBase64(const std::string &bytes, TSSLDgst digest) override {
        return ssl_.CalcHash(bytes, digest, TSSLHashOutput::outBase64, true);
    }
    std::string CertificateBase64() override { return ssl_.DadosCertificado().DERBase64; }
    bool CheckDigest(const std::string &bytes, TSSLDgst digest,
                     const std::string &digestValue) override {
        return ssl_.ValidarHash(bytes, digest, digestValue, false);
    }
    bool LoadPublicCertificate(const std::string &base64) override {
        return ssl_.CarregarCertificadoPublico(base64);
    }
    bool CheckSignature(const std::string &bytes, TSSLDgst digest,
                        const std::string &signature) override {
        // Same as CheckDigest, except the true flag makes ValidarHash check a signature instead of
        // a digest.
        return ssl_.ValidarHash(bytes, digest, signature, true);
    }
    void UnloadCertificate() override { ssl_.DescarregarCertificado(); }

private:
    TDFeSSL &ssl_;
};

} // namespace

std::string TDFeSSLXmlSignClass::Assinar(const std::string &, const std::string &,
                                         const std::string &, const std::string &,
                                         const std::string &, const std::string &,
                                         const std::string &, const std::string &) {
    // Every base-class operation throws, so a usable signer must override it; the virtual
    // ClassName puts the run-time class in the message.
    throw EOrvoDFeException(ClassName() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string &, const std::string &, std::string &MsgErro) {
    // MsgErro is emptied before the throw, so a caller that catches the exception sees no earlier
    // message.
    MsgErro.clear();
    throw EOrvoDFeException("\"Validar\" não suportado em: " + ClassName());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string &, std::string &MsgErro,
                                              const std::string &, const std::string &,
                                              const std::string &, const std::string &,
                                              const std::string &) {
    MsgErro.clear();
    throw EOrvoDFeException("\"ValidarAssinatura\" não suportado em: " + ClassName());
}

TSSLDgst TDFeSSLXmlSignClass::AlgoritmoDigestDoXml(const std::string &ConteudoXML) const {
    // Throws when the text has no SignatureMethod Algorithm, or names a digest other than SHA-1,
    // SHA-256 or SHA-512.
    return xmlsign::AlgoritmoDigestDoXml(ConteudoXML);
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string &ConteudoXML,
                                           const std::string &docElement,
                                           const std::string &infElement, const std::string &,
                                           const std::string &, const std::string &IdSignature,
                                           const std::string &IdAttr,
                                           const std::string &IdSignatureValue) {
    xmlsign::SignRequest request;
    request.docElement = docElement;
    request.infElement = infElement;
    request.idSignature = IdSignature;
    // An empty IdAttr falls back to "Id", the attribute the core reads for the Reference URI.
    request.idAttr = IdAttr.empty() ? "Id" : IdAttr;
    request.idSignatureValue = IdSignatureValue;
    // The digest follows the facade's current SSLDgst, for example dgstSHA256 gives rsa-sha256.
    request.digest = FpDFeSSL.SSLDgst;
    FacadeCrypto crypto(FpDFeSSL);
    return xmlsign::Sign(ConteudoXML, request, crypto);
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string &ConteudoXML, const std::string &ArqSchema,
                                    std::string &MsgErro) {
    return ValidarXmlComSchema(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string &ConteudoXML,
                                                std::string &MsgErro, const std::string &infElement,
                                                const std::string &, const std::string &,
                                                const std::string &, const std::string &) {
    FacadeCrypto crypto(FpDFeSSL);
    // The SignatureNode, SelectionNamespaces, IdSignature and IdAttr arguments are ignored. Verify
    // unloads the facade's certificate on every return path.
    return xmlsign::Verify(ConteudoXML, MsgErro, infElement, crypto);
}

} // namespace orvo
