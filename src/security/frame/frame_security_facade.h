#pragma once
// What the configuration tree, the base component and the web-service call
// need of the security facade: the settings the tree forwards, the
// certificate facts they read, signing and the HTTPS exchange. The base
// component owns one implementation; tests pass their own.

#include "platform/types/datetime.h"
#include "security/http/ssl_http_class.h"
#include "security/security_types.h"

#include <string>

namespace orvo {

class TDFeSSL;

class FrameSecurityFacade {
public:
    virtual ~FrameSecurityFacade() = default;

    // The facade object behind, for what the frame does not forward (hashes,
    // certificate selection, validation); null for a stand-in.
    virtual TDFeSSL *Fachada() { return nullptr; }

    // Settings forwarded by the configuration tree. A setter may refuse a
    // value by raising (EOrvoDFeException); the tree then keeps its old value.
    virtual void SetURLPFX(const std::string &value) = 0;
    virtual void SetArquivoPFX(const std::string &value) = 0;
    virtual void SetDadosPFX(const std::string &bytes) = 0;
    virtual void SetNumeroSerie(const std::string &value) = 0;
    virtual void SetSenha(const std::string &plain) = 0;
    virtual void SetProxyHost(const std::string &value) = 0;
    virtual void SetProxyPort(const std::string &value) = 0;
    virtual void SetProxyUser(const std::string &value) = 0;
    virtual void SetProxyPass(const std::string &value) = 0;
    virtual void SetTimeOut(int milliseconds) = 0;
    virtual void SetTimeOutPorThread(bool value) = 0;
    virtual void SetSSLType(TSSLType value) = 0;
    // Extra CA file trusted for the authority's server, beside the system store.
    virtual void SetArquivoCA(const std::string &value) = 0;
    virtual void SetSSLCryptLib(TSSLCryptLib value) = 0;
    virtual void SetSSLHttpLib(TSSLHttpLib value) = 0;
    virtual void SetSSLXmlSignLib(TSSLXmlSignLib value) = 0;
    virtual void SetNameSpaceURI(const std::string &value) = 0;

    // Facts of the configured certificate (loading it when needed).
    virtual std::string CertCNPJ() = 0;
    virtual TDateTime CertDataVenc() = 0;

    // The XML signed with the certificate.
    virtual std::string Assinar(const std::string &conteudoXML, const std::string &docElement,
                                const std::string &infElement, const std::string &signatureNode,
                                const std::string &selectionNamespaces,
                                const std::string &idSignature, const std::string &idAttr,
                                const std::string &idSignatureValue) = 0;

    // Posts the envelope and returns the reply.
    virtual std::string Enviar(const std::string &conteudoXML, const std::string &url,
                               const std::string &soapAction, const std::string &mimeType,
                               const std::string &authorizationHeader, bool validateReturnCode) = 0;
    // Of the last exchange, also after a failed one.
    virtual int HTTPResultCode() const = 0;
    virtual int InternalErrorCode() const = 0;
    // What became of the last request, whatever the engine.
    virtual ResultadoTransporte Resultado() const = 0;
};

} // namespace orvo
