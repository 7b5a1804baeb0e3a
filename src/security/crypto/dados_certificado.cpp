/*
 * Keeps the subject and issuer names of a certificate record and derives from them the holder's
 * name, CNPJ/CPF and issuing authority. The setters re-derive only when the name actually changes,
 * and the static parsers each look after the first "CN=" of the text.
 */
#include "security/crypto/dados_certificado.h"

#include "model/validation/validador.h"
#include "platform/util/strings.h"

namespace orvo {

void TDadosCertificado::SetSubjectName(const std::string &value) {
    // An unchanged name returns early, so CNPJ and RazaoSocial set later by a back-end are not
    // overwritten by setting the same subject again.
    if (value == subjectName_)
        return;
    subjectName_ = value;
    RazaoSocial = GetRazaoSocialFromSubjectName(value);
    CNPJ = GetCNPJFromSubjectName(value);
}

void TDadosCertificado::SetIssuerName(const std::string &value) {
    if (value == issuerName_)
        return;
    issuerName_ = value;
    Certificadora = GetCertificadoraFromIssuerName(value);
}

void TDadosCertificado::Clear() {
    *this = TDadosCertificado();
}

std::string TDadosCertificado::GetCNPJFromSubjectName(const std::string &subjectName) {
    const auto cn = subjectName.find("CN=");
    if (cn == std::string::npos)
        return {};
    const auto colon = subjectName.find(':', cn);
    if (colon == std::string::npos)
        return {};
    // "CN=NOME:12345678901,OU=X" takes "12345678901,OU", which keeps only "12345678901". An empty
    // validation message means the number passed, as CNPJ or as CPF.
    std::string number = onlyDigits(subjectName.substr(colon + 1, 14));
    if (MensagemValidacaoCNPJ(number).empty() || MensagemValidacaoCPF(number).empty())
        return number;
    return {};
}

std::string TDadosCertificado::GetRazaoSocialFromSubjectName(const std::string &subjectName) {
    const auto cn = subjectName.find("CN=");
    if (cn == std::string::npos)
        return {};
    const auto start = cn + 3;
    auto end = subjectName.find(':', start);
    if (end == std::string::npos)
        end = subjectName.find(',', start);
    // "CN=EMPRESA X:12345678000195,OU=Y" gives "EMPRESA X"; the result is not trimmed.
    return subjectName.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string TDadosCertificado::GetCertificadoraFromIssuerName(const std::string &issuerName) {
    const auto cn = issuerName.find("CN=");
    if (cn == std::string::npos)
        return {};
    const auto start = cn + 3;
    auto end = issuerName.find("RFB", start);
    if (end == std::string::npos)
        end = issuerName.find(',', start);
    // "CN=AC ABC RFB G5,O=Y" gives "AC ABC" once the space before "RFB" is trimmed.
    return trim(
        issuerName.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

} // namespace orvo
