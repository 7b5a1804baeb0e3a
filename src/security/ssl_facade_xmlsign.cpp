// The facade's XML-signature entry points.

#include "platform/exceptions.h"
#include "platform/util/xml_text.h"
#include "security/signer/xml_signer_core.h"
#include "security/ssl_facade.h"

#include <filesystem>

namespace orvo {

// The three disabled libraries throw before anything changes, leaving both the stored value and
// the signer as they were. Only xsLibXml2 and xsNone rebuild the signer.
void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib value) {
    if (value == FSSLXmlSignLib)
        return;
    switch (value) {
    case TSSLXmlSignLib::xsXmlSec:
        throw EOrvoDFeException("Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE "
                                "DFE_SEM_OPENSSL} ou {$DEFINE DFE_SEM_XMLSEC}");
    case TSSLXmlSignLib::xsMsXml:
        throw EOrvoDFeException(
            "Suporte a \"xsMsXml\" foi desativado por compilação {$DEFINE DFE_SEM_MSXML}");
    case TSSLXmlSignLib::xsMsXmlCapicom:
        throw EOrvoDFeException("Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e "
                                "sem a diretiva de compilação {$DEFINE DFE_SEM_MSXML}");
    case TSSLXmlSignLib::xsLibXml2:
        // The old signer is freed before its replacement is constructed.
        FSSLXmlSignClass.reset();
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
        break;
    case TSSLXmlSignLib::xsNone:
        FSSLXmlSignClass.reset();
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
        break;
    }
    // The value is stored only after the switch, so a throwing case never records it.
    FSSLXmlSignLib = value;
}

// Keeps the input's leading XML declaration, lets AntesDeAssinar intervene, signs, then puts the
// kept declaration back at the head of the signed text.
std::string TDFeSSL::Assinar(const std::string &ConteudoXML, const std::string &docElement,
                             const std::string &infElement, const std::string &SignatureNode,
                             const std::string &SelectionNamespaces, const std::string &IdSignature,
                             const std::string &IdAttr, const std::string &IdSignatureValue) {
    // The declaration is kept only when DeclaredUtf8 accepts the input. Otherwise it is empty and
    // the restoring step further down is skipped.
    const std::string declaracao(xmlsign::DeclaredUtf8(ConteudoXML)
                                     ? leadingXmlDeclaration(ConteudoXML)
                                     : std::string_view());

    // The hook works on a copy. If it changes the text, that text is returned as it is: the signer
    // is not called and no declaration is restored.
    if (AntesDeAssinar) {
        std::string conteudo = ConteudoXML;
        AntesDeAssinar(conteudo, docElement, infElement, SignatureNode, SelectionNamespaces,
                       IdSignature);
        if (conteudo != ConteudoXML)
            return conteudo;
    }

    std::string assinado =
        FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                  SelectionNamespaces, IdSignature, IdAttr, IdSignatureValue);
    // If the signer wrote no declaration, the kept one is prepended. If it wrote a different one,
    // that one is replaced in place. An identical one is left alone.
    if (!declaracao.empty()) {
        const std::string_view written = leadingXmlDeclaration(assinado);
        if (written.empty()) {
            assinado.insert(0, declaracao);
        } else if (written != declaracao) {
            // The offset is taken from the view into assinado, which stays valid because assinado
            // has not been changed since the view was taken.
            const auto start = static_cast<std::size_t>(written.data() - assinado.data());
            assinado.replace(start, written.size(), declaracao);
        }
    }
    return assinado;
}

bool TDFeSSL::Validar(const std::string &ConteudoXML, const std::string &ArqSchema,
                      std::string &MsgErro) {
    // MsgErro is cleared before the checks, so it is empty even when one of them throws.
    MsgErro.clear();
    if (ArqSchema.empty())
        throw EOrvoDFeException("Arquivo de Schema não especificado");
    std::error_code ec;
    // With the error_code overload, a failed existence check returns false rather than throwing,
    // so it is reported as a missing file.
    if (!std::filesystem::exists(ArqSchema, ec))
        throw EOrvoDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                  const std::string &infElement, const std::string &SignatureNode,
                                  const std::string &SelectionNamespaces,
                                  const std::string &IdSignature, const std::string &IdAttr) {
    // Cleared here so MsgErro only ever holds this call's message.
    MsgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                 SelectionNamespaces, IdSignature, IdAttr);
}

} // namespace orvo
