/*
 * Every override forwards one call to the owned TDFeSSL and keeps no state of its own beyond that
 * pointer. Some settings go through the wrapped object's setters. The proxy, timeout, SSL type, CA
 * file and namespace settings are written straight into its public fields. Signing, sending and
 * the result codes return whatever the wrapped object holds at the moment of the call, so the
 * facade adds no caching or ordering of its own.
 */
#pragma once
// The security facade as the component frame uses it, over a TDFeSSL that it
// owns: the settings the configuration tree forwards, the certificate facts,
// signing and the HTTPS exchange.

#include "security/frame/frame_security_facade.h"
#include "security/ssl_facade.h"

#include <memory>

namespace orvo {

class SslDoComponente final : public FrameSecurityFacade {
public:
    // Defaults to a freshly built TDFeSSL. A null pointer must not be passed, because every member
    // dereferences ssl_ without a check.
    explicit SslDoComponente(std::unique_ptr<TDFeSSL> ssl = std::make_unique<TDFeSSL>());

    // A borrowed pointer: ownership stays here, so it dangles once this facade is destroyed.
    TDFeSSL *Fachada() override { return ssl_.get(); }

    void SetURLPFX(const std::string &value) override { ssl_->SetURLPFX(value); }
    void SetArquivoPFX(const std::string &value) override { ssl_->SetArquivoPFX(value); }
    void SetDadosPFX(const std::string &bytes) override { ssl_->SetDadosPFX(bytes); }
    void SetNumeroSerie(const std::string &value) override { ssl_->SetNumeroSerie(value); }
    void SetSenha(const std::string &plain) override { ssl_->SetSenha(plain); }
    // These settings are assigned to public fields of the wrapped object rather than set through
    // its setters.
    void SetProxyHost(const std::string &value) override { ssl_->ProxyHost = value; }
    void SetProxyPort(const std::string &value) override { ssl_->ProxyPort = value; }
    void SetProxyUser(const std::string &value) override { ssl_->ProxyUser = value; }
    void SetProxyPass(const std::string &value) override { ssl_->ProxyPass = value; }
    void SetTimeOut(int milliseconds) override { ssl_->TimeOut = milliseconds; }
    void SetTimeOutPorThread(bool value) override { ssl_->TimeOutPorThread = value; }
    void SetSSLType(TSSLType value) override { ssl_->SSLType = value; }
    void SetArquivoCA(const std::string &value) override { ssl_->ArquivoCA = value; }
    void SetSSLCryptLib(TSSLCryptLib value) override { ssl_->SetSSLCryptLib(value); }
    void SetSSLHttpLib(TSSLHttpLib value) override { ssl_->SetSSLHttpLib(value); }
    void SetSSLXmlSignLib(TSSLXmlSignLib value) override { ssl_->SetSSLXmlSignLib(value); }
    void SetNameSpaceURI(const std::string &value) override { ssl_->NameSpaceURI = value; }

    // Certificate facts are asked of the wrapped object on each call, and nothing is cached in the
    // facade.
    std::string CertCNPJ() override { return ssl_->CertCNPJ(); }
    TDateTime CertDataVenc() override { return ssl_->CertDataVenc(); }

    // The arguments pass through unchanged and in the same order, and the returned text is the
    // wrapped object's result.
    std::string Assinar(const std::string &conteudoXML, const std::string &docElement,
                        const std::string &infElement, const std::string &signatureNode,
                        const std::string &selectionNamespaces, const std::string &idSignature,
                        const std::string &idAttr, const std::string &idSignatureValue) override {
        return ssl_->Assinar(conteudoXML, docElement, infElement, signatureNode,
                             selectionNamespaces, idSignature, idAttr, idSignatureValue);
    }
    std::string Enviar(const std::string &conteudoXML, const std::string &url,
                       const std::string &soapAction, const std::string &mimeType,
                       const std::string &authorizationHeader, bool validateReturnCode) override {
        return ssl_->Enviar(conteudoXML, url, soapAction, mimeType, authorizationHeader,
                            validateReturnCode);
    }
    // These report the state the wrapped object holds, so read them after Enviar to see that
    // exchange's outcome.
    int HTTPResultCode() const override { return ssl_->HTTPResultCode(); }
    int InternalErrorCode() const override { return ssl_->InternalErrorCode(); }
    ResultadoTransporte Resultado() const override { return ssl_->Resultado(); }

private:
    // The sole owner of the wrapped object, which lives and dies with this facade.
    std::unique_ptr<TDFeSSL> ssl_;
};

} // namespace orvo
