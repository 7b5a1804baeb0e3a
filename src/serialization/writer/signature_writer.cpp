/*
 * Produces the enveloped XML Signature element in two ways and finds the Id that its reference
 * points to. GerarXML writes a TSignature through the class's TGerador: each element is opened and
 * closed with wGrupo, and the three value elements are written with wCampo, so the text and the
 * alerts build up in that writer. ModeloElementoAssinatura builds the empty template as one plain
 * string. Both use the algoritmo helper.
 */
#include "serialization/writer/signature_writer.h"

#include "platform/exceptions.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"
#include "serialization/writer/xmldsig.h"

namespace orvo {

namespace {

using enum TpcnTipoCampo;

// A certificate in Base64 runs to a few thousand characters; the limit only
// guards against something that cannot be a certificate.
constexpr int TamanhoMaximoCertificado = 32767;

// Gives the inside of a self-closing algorithm tag without its angle brackets. For example
// ("Transform", uri) gives `Transform Algorithm="uri" /`. GerarXML hands this to wGrupo, while the
// template wraps it in "<" and ">".
std::string algoritmo(std::string_view elemento, std::string_view uri) {
    return std::string(elemento) + " Algorithm=\"" + std::string(uri) + "\" /";
}

} // namespace

bool SignatureWriter::GerarXML(const TSignature &Signature) {
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.clear();
    Gerador.ReiniciarNiveis();
    Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
    // Self-closing tags raise the level like start tags; these entries take it
    // back down so that the indentation stays balanced.
    // A signature read with a namespace prefix is written with it: the
    // signature value covers SignedInfo with its element names.
    const std::string ds = Signature.prefixo.empty() ? std::string() : Signature.prefixo + ":";
    // With prefixo "ds", tag("Signature") gives "ds:Signature"; with an empty prefix the names
    // stay bare. The ignore list is built with this same helper, so its entries carry the same
    // prefix as the tags written below.
    const auto tag = [&ds](std::string_view nome) { return ds + std::string(nome); };
    Gerador.FIgnorarTagIdentacao = "|" + tag("Reference URI") + "|" + tag("SignatureMethod") + "|" +
                                   tag("Transform Algorithm=\"http://www.w3.org/TR") + "|/" +
                                   tag("Transforms") + "|/" + tag("Reference") + "|";

    // "xmlns:ds" binds the prefix to the signature namespace; with no prefix, the plain "xmlns"
    // makes it the element's default namespace.
    const std::string xmlns = Signature.prefixo.empty() ? "xmlns" : "xmlns:" + Signature.prefixo;
    Gerador.wGrupo(tag("Signature") + " " + xmlns + "=\"" + std::string(xmldsig::kNamespace) + "\"",
                   "XS01");
    Gerador.wGrupo(tag("SignedInfo"), "XS02");
    Gerador.wGrupo(algoritmo(tag("CanonicalizationMethod"), xmldsig::kC14N), "XS03");
    Gerador.wGrupo(algoritmo(tag("SignatureMethod"), xmldsig::kRsaSha1), "XS05");
    Gerador.wGrupo(tag("Reference") + " URI=\"" + xmlEscape(Signature.URI) + "\"", "XS07");
    Gerador.wGrupo(tag("Transforms"), "XS10");
    // The two transforms come in the same order as in ModeloElementoAssinatura: enveloped
    // signature first, canonicalization second.
    Gerador.wGrupo(algoritmo(tag("Transform"), xmldsig::kEnvelopedSignature), "SX12");
    Gerador.wGrupo(algoritmo(tag("Transform"), xmldsig::kC14N), "SX12");
    Gerador.wGrupo("/" + tag("Transforms"));
    Gerador.wGrupo(algoritmo(tag("DigestMethod"), xmldsig::kSha1), "XS15");
    Gerador.wCampo(tcStr, "XS17", tag("DigestValue"), 0, 999, 1, Signature.DigestValue,
                   "Digest Value", false);
    Gerador.wGrupo("/" + tag("Reference"));
    Gerador.wGrupo("/" + tag("SignedInfo"));
    Gerador.wCampo(tcStr, "XS18", tag("SignatureValue"), 0, 999, 1, Signature.SignatureValue,
                   "Signature Value", false);
    Gerador.wGrupo(tag("KeyInfo"), "XS19");
    Gerador.wGrupo(tag("X509Data"), "XS20");
    Gerador.wCampo(tcStr, "XS21", tag("X509Certificate"), 0, TamanhoMaximoCertificado, 1,
                   Signature.X509Certificate, "X509 Certificate", false);
    Gerador.wGrupo("/" + tag("X509Data"));
    Gerador.wGrupo("/" + tag("KeyInfo"));
    Gerador.wGrupo("/" + tag("Signature"));
    return Gerador.ListaDeAlertas.empty();
}

std::string ModeloElementoAssinatura(const std::string &IdReferencia, bool ComCertificado,
                                     const std::string &AtributoSignature,
                                     const std::string &AtributoSignatureValue, TSSLDgst Digest) {
    std::string_view metodo = xmldsig::kRsaSha1;
    std::string_view digest = xmldsig::kSha1;
    // Only SHA-256 and SHA-512 change the pair; any other digest keeps the SHA-1 defaults set
    // above. The signature method and the digest method always come from the same branch.
    if (Digest == TSSLDgst::dgstSHA256) {
        metodo = xmldsig::kRsaSha256;
        digest = xmldsig::kSha256;
    } else if (Digest == TSSLDgst::dgstSHA512) {
        metodo = xmldsig::kRsaSha512;
        digest = xmldsig::kSha512;
    }
    const auto vazio = [](std::string_view elemento, std::string_view uri) {
        return concat({"<", algoritmo(elemento, uri), ">"});
    };

    // AtributoSignature is appended right after the closing quote of the namespace, so a non-empty
    // value must start with its own space, e.g. ` Id="sig"`.
    std::string s =
        "<Signature xmlns=\"" + std::string(xmldsig::kNamespace) + "\"" + AtributoSignature + ">";
    s += "<SignedInfo>";
    s += vazio("CanonicalizationMethod", xmldsig::kC14N);
    s += vazio("SignatureMethod", metodo);
    s += "<Reference URI=\"" + (IdReferencia.empty() ? std::string() : "#" + IdReferencia) + "\">";
    s += "<Transforms>";
    s += vazio("Transform", xmldsig::kEnvelopedSignature);
    s += vazio("Transform", xmldsig::kC14N);
    s += "</Transforms>";
    s += vazio("DigestMethod", digest);
    s += "<DigestValue></DigestValue></Reference></SignedInfo>";
    s += "<SignatureValue" + AtributoSignatureValue + "></SignatureValue>";
    s += "<KeyInfo>";
    if (ComCertificado)
        s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    s += "</KeyInfo></Signature>";
    return s;
}

std::string ExtrairIdReferencia(const std::string &XML, const std::string &NomeElemento,
                                const std::string &NomeAtributo) {
    // The "=" is part of the search text, so the attribute is found only when "=" follows the name
    // directly.
    const std::string atributo = (NomeAtributo.empty() ? std::string("Id") : NomeAtributo) + "=";
    std::size_t inicio = 0;
    if (!NomeElemento.empty()) {
        // The element only sets where the search begins; the attribute found is the first one
        // after that point, which may lie past this start tag.
        inicio = XML.find("<" + NomeElemento);
        if (inicio == std::string::npos)
            return {};
    }
    const std::size_t p = XML.find(atributo, inicio);
    if (p == std::string::npos)
        return {};
    // Either quote may open the value, and the closing one must be the same character, so Id='a"b'
    // gives a"b.
    const std::size_t abre = XML.find_first_of("\"'", p + atributo.size());
    if (abre == std::string::npos)
        throw EOrvoDFeException("Não encontrei inicio do URI: aspas inicial");
    const std::size_t fecha = XML.find(XML[abre], abre + 1);
    if (fecha == std::string::npos)
        throw EOrvoDFeException("Não encontrei inicio do URI: aspas final");
    // For `Id="NFe1"`, fecha is five characters past abre, so fecha - abre - 1 = 4 characters give
    // "NFe1".
    return XML.substr(abre + 1, fecha - abre - 1);
}

} // namespace orvo
