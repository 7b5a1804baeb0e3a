#pragma once
// TDFeSSL: the one object through which the rest of the system reaches
// certificates, hashing and signatures (and, through its other back-ends,
// XML signatures and HTTPS). It holds the security settings and the
// back-ends that do the work.

#include "platform/certstore/certificate.h"
#include "platform/certstore/certificate_picker.h"
#include "platform/types/clock.h"
#include "platform/types/random_source.h"
#include "platform/types/string_list.h"
#include "security/crypto/dados_certificado.h"
#include "security/crypto/ssl_crypt_class.h"
#include "security/http/ssl_http_class.h"
#include "security/security_types.h"
#include "security/signer/xml_signer.h"

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>

namespace orvo {

class TDFeSSL {
public:
    // The clock decides the age of a cached certificate download; the random
    // source scrambles the password in memory.
    explicit TDFeSSL(const Clock &clock = DefaultClock(),
                     RandomSource &random = DefaultRandomSource());
    virtual ~TDFeSSL();
    TDFeSSL(const TDFeSSL &) = delete;
    TDFeSSL &operator=(const TDFeSSL &) = delete;

    // Settings back to their defaults and the back-ends back to the base
    // classes (a loaded certificate is released).
    void Clear();

    // ---- back-ends
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    // cryNone, cryWinCrypt and cryOpenSSL; cryCapicom is refused and nothing
    // changes.
    void SetSSLCryptLib(TSSLCryptLib value);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    // httpWinHttp and httpWinINet (both TDFeHttpWinHttp, on their own
    // engine), httpOpenSSL, httpIndy, httpNone (no exchange).
    void SetSSLHttpLib(TSSLHttpLib value);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }

    TDFeSSLCryptClass &SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass &SSLHttpClass() { return *FSSLHttpClass; }
    // Puts another HTTPS back-end in place (the old one is freed).
    void replaceHttpBackend(std::unique_ptr<TDFeSSLHttpClass> backend);

    // xsNone and xsLibXml2; xsXmlSec, xsMsXml and xsMsXmlCapicom are refused
    // and nothing changes.
    void SetSSLXmlSignLib(TSSLXmlSignLib value);
    TDFeSSLXmlSignClass &SSLXmlSignClass() { return *FSSLXmlSignClass; }

    // ---- settings without side effects
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    TSSLDgst SSLDgst = TSSLDgst::dgstSHA1;
    TSSLStoreLocation StoreLocation = TSSLStoreLocation::slCurrentUser;
    std::string StoreName = "My";
    std::string ProxyHost;
    std::string ProxyPort;
    std::string ProxyUser;
    std::string ProxyPass;
    int TimeOut = 5000; // milliseconds
    bool TimeOutPorThread = false;
    std::string NameSpaceURI;
    bool UseCertificateHTTP = true;
    // A file of CA certificates (PEM) trusted for the server beside the
    // system store and the certs folder; the server is always verified.
    std::string ArquivoCA;

    // ---- certificate sources: setting one (not empty) empties the others
    // (ArquivoPFX keeps URLPFX, its cache file) and unloads the certificate.
    const std::string &ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string &value);
    const std::string &DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string &value);
    const std::string &URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string &value);
    const std::string &NumeroSerie() const { return FNumeroSerie; }
    // Stored without blanks, upper-cased.
    void SetNumeroSerie(const std::string &value);

    // The certificate password, kept scrambled in memory; a different value
    // unloads the certificate.
    std::string Senha() const;
    void SetSenha(const std::string &value);

    // ---- the loaded certificate
    bool CertificadoLido() const { return FSSLCryptClass->CertificadoLido(); }
    // The certificate with its key, loading it when needed.
    const certstore::Certificate *CertContextWinApi();
    std::string CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
    TDateTime CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
    std::string CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
    std::string CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
    std::string CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
    std::string CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
    std::string CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
    TSSLTipoCertificado CertTipo() { return FSSLCryptClass->CertTipo(); }
    TDadosCertificado &DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
    TListaCertificados &ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    // Before work that signs: the certificate loaded when none is, and a
    // smart card whose token asks for its PIN again logged in again, so that
    // a PIN the card needs is asked now and not in the middle of that work.
    // Raises as loading does (a PIN not given included).
    void EntregarPinDoCartao();
    void DescarregarCertificado();
    void LerCertificadosStore();
    // Shows the selection dialog (the picker callback); the chosen
    // certificate is loaded. Empty when cancelled.
    std::string SelecionarCertificado();
    // Replaces the certificate by a public one from its Base64 DER text; True
    // when it could be read.
    virtual bool CarregarCertificadoPublico(const std::string &DadosX509Base64);
    // Refuses a document CNPJ with wrong check digits or of another company
    // (first 8 digits) than the certificate's. Only 14-digit numbers on both
    // sides are compared.
    void ValidarCNPJCertificado(const std::string &CNPJDocumento);

    // ---- hashes
    std::string CalcHash(std::istream *AStream, TSSLDgst Digest,
                         TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    std::string CalcHash(const std::string &BinaryString, TSSLDgst Digest,
                         TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    std::string CalcHash(const StringList &AStringList, TSSLDgst Digest,
                         TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    std::string CalcHashArquivo(const std::filesystem::path &NomeArquivo, TSSLDgst Digest,
                                TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                                bool Assina = false);
    // True when Hash is the stream's digest (exactly), or with Assinado its
    // signature by the certificate's key.
    bool ValidarHash(std::istream *AStream, TSSLDgst Digest, const std::string &Hash,
                     bool Assinado = false);
    bool ValidarHash(const std::string &SourceString, TSSLDgst Digest, const std::string &Hash,
                     bool Assinado = false);
    bool ValidarHash(const StringList &AStringList, TSSLDgst Digest, const std::string &Hash,
                     bool Assinado = false);
    // RFC 2104 HMAC with the digest's own block length; binary result.
    std::string CalcHMAC(const std::string &BinaryString, const std::string &AKey, TSSLDgst Digest);

    // ---- XML signatures and schemas (the XML-signature back-end)
    // Called before signing with a copy of the text, which it may change:
    // a changed text is the result and the signer does not run.
    using TDFeSSLAntesDeAssinar =
        std::function<void(std::string &ConteudoXML, const std::string &docElement,
                           const std::string &infElement, const std::string &SignatureNode,
                           const std::string &SelectionNamespaces, const std::string &IdSignature)>;
    TDFeSSLAntesDeAssinar AntesDeAssinar;

    // The signed text; a text declared UTF-8 comes back with its own
    // declaration in front.
    std::string Assinar(const std::string &ConteudoXML, const std::string &docElement,
                        const std::string &infElement, const std::string &SignatureNode = "",
                        const std::string &SelectionNamespaces = "",
                        const std::string &IdSignature = "", const std::string &IdAttr = "",
                        const std::string &IdSignatureValue = "");
    // Raises for an empty schema name or a missing schema file.
    bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema,
                 std::string &MsgErro);
    bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                             const std::string &infElement, const std::string &SignatureNode = "",
                             const std::string &SelectionNamespaces = "",
                             const std::string &IdSignature = "", const std::string &IdAttr = "");

    // ---- the SOAP exchange, under the send lock (in a send thread with
    // TimeOutPorThread); an empty AMimeType is "application/soap+xml; charset=utf-8"
    std::string Enviar(const std::string &ConteudoXML, const std::string &AURL,
                       const std::string &ASoapAction, const std::string &AMimeType,
                       const std::string &AAuthorizationHeader, bool AValidateReturnCode);

    // ---- plain HTTP through the HTTPS back-end (no send lock)
    void HTTPMethod(const std::string &AMethod, const std::string &AURL);
    std::string HTTPGet(const std::string &AURL);
    std::string HTTPPost(const std::string &ADataToSend, const std::string &AURL);
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }
    // What became of the last request, whatever the engine.
    ResultadoTransporte Resultado() const { return FSSLHttpClass->Resultado(); }

    // ---- seams
    const Clock &clock() const { return FClock; }
    // The selection dialog; without one, selection counts as cancelled.
    void setCertificatePicker(certstore::CertificatePicker picker) { FPicker = std::move(picker); }
    const certstore::CertificatePicker &certificatePicker() const { return FPicker; }
    // The PIN prompt of a smart card that needs a login when no password is
    // set: given the token's label and, after a refused PIN, why it was
    // refused (empty the first time), the PIN typed, or nothing when the
    // user cancels. Without one, such a card cannot be used without the
    // password.
    using PinRequester = std::function<std::optional<std::string>(const std::string &token,
                                                                  const std::string &aviso)>;
    void setPinRequester(PinRequester requester) { FPinRequester = std::move(requester); }
    const PinRequester &pinRequester() const { return FPinRequester; }

protected:
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    // Serialises every exchange of Enviar; shared with the send threads.
    std::shared_ptr<std::mutex> FSendLock = std::make_shared<std::mutex>();

private:
    void limparSenha();

    const Clock &FClock;
    RandomSource &FRandom;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::string FArquivoPFX;
    std::string FDadosPFX;
    std::string FURLPFX;
    std::string FNumeroSerie;
    std::string FK;     // scrambling key of the password
    std::string FSenha; // the password XOR FK
    certstore::CertificatePicker FPicker;
    PinRequester FPinRequester;
};

} // namespace orvo
