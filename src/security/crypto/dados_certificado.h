#pragma once
// The facts of one certificate as the rest of the system reads them, and the
// owning list of such records that a store listing fills.

#include "platform/types/datetime.h"
#include "platform/types/object_list.h"
#include "security/security_types.h"

#include <string>

namespace orvo {

class TDadosCertificado {
public:
    std::string ThumbPrint;
    std::string NumeroSerie;
    TDateTime DataVenc = 0;           // end of validity, local time
    TDateTime DataInicioValidade = 0; // start of validity, local time
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    std::string DERBase64; // the certificate's DER encoding in Base64
    // Set from the subject name, and by the back-ends from the ICP-Brasil
    // data when the subject carries none.
    std::string CNPJ;
    std::string RazaoSocial;
    std::string Certificadora;

    // Setting a different subject also sets RazaoSocial and CNPJ from it.
    const std::string &SubjectName() const { return subjectName_; }
    void SetSubjectName(const std::string &value);
    // Setting a different issuer also sets Certificadora from it.
    const std::string &IssuerName() const { return issuerName_; }
    void SetIssuerName(const std::string &value);

    void Clear();

    // Derivations from the distinguished-name texts.
    // After the first "CN=", the 14 characters after the next ":", digits
    // only; kept when they form a valid CNPJ or CPF, else empty.
    static std::string GetCNPJFromSubjectName(const std::string &subjectName);
    // After the first "CN=", up to the next ":", else up to the next ",",
    // else to the end.
    static std::string GetRazaoSocialFromSubjectName(const std::string &subjectName);
    // After the first "CN=", up to the next "RFB", else up to the next ",",
    // else to the end; trimmed.
    static std::string GetCertificadoraFromIssuerName(const std::string &issuerName);

private:
    std::string subjectName_;
    std::string issuerName_;
};

class TListaCertificados : public TOrvoObjectList<TDadosCertificado> {
public:
    TDadosCertificado &GetObject(int index) { return GetItem(index); }
    const TDadosCertificado &GetObject(int index) const { return GetItem(index); }
    void SetObject(int index, std::unique_ptr<TDadosCertificado> item) {
        SetItem(index, std::move(item));
    }
};

} // namespace orvo
