/*
 * Builds and takes apart protocol elements by plain string search, with no XML parsing. The tag
 * argument (for example "NFe") forms the prot<tag> and ch<tag> element names and the key's Id
 * prefix. ProtocoloDosCampos writes a protocol from fields. ProtocoloDaConsulta rebuilds one from
 * a situation answer by copying its elements. ChaveDoDocumento and ElementoDoDocumento take the
 * key and the element out of a signed document.
 */
#include "services/processed/protocolo.h"

#include "model/codes/dfe_codes.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "services/messages/message_util.h"

namespace orvo::processado {

namespace {

// The text between the first `abre` and the next `fecha` after it; empty
// when either is missing.
std::string Entre(const std::string &texto, const std::string &abre, const std::string &fecha) {
    // Only the first opening is used, and the closing is searched after it. For example,
    // Entre("<a>x</a>", "<a>", "</a>") gives "x".
    const std::size_t inicio = texto.find(abre);
    if (inicio == std::string::npos)
        return {};
    const std::size_t de = inicio + abre.size();
    const std::size_t fim = texto.find(fecha, de);
    if (fim == std::string::npos)
        return {};
    return texto.substr(de, fim - de);
}

// Matches only a tag written without attributes, such as "<cStat>".
std::string Conteudo(const std::string &texto, const std::string &tag) {
    return Entre(texto, "<" + tag + ">", "</" + tag + ">");
}

// A missing tag still yields an empty element, such as "<xMsg></xMsg>".
std::string Copiado(const std::string &texto, const std::string &tag) {
    return "<" + tag + ">" + Conteudo(texto, tag) + "</" + tag + ">";
}

// The id is inserted as given; callers escape it.
std::string AberturaProtocolo(const std::string &tag, const std::string &versao,
                              const std::string &id) {
    return "<prot" + tag + " versao=\"" + mensagens::EscaparAtributo(versao) + "\"><infProt Id=\"" +
           id + "\">";
}

std::string FechamentoProtocolo(const std::string &tag) {
    return "</infProt></prot" + tag + ">";
}

} // namespace

std::string EstadoDoProtocolo(const std::string &verAplic, const std::string &chave) {
    // For a verAplic starting with "SV", the state comes from the key's first two digits read as
    // an IBGE code, with 0 when they are not numeric. Otherwise it is verAplic's first two
    // characters.
    if (verAplic.starts_with("SV"))
        return CodigoIBGEParaSiglaUF(parseIntDef(chave.substr(0, 2), 0));
    return verAplic.substr(0, 2);
}

std::string FusoDoProtocolo(const CamposProtocolo &campos, const TTimeZoneConf &fuso) {
    return utcOffsetTextFor(fuso, EstadoDoProtocolo(campos.verAplic, campos.chave),
                            campos.dhRecbto);
}

std::string ProtocoloDosCampos(const std::string &tag, const std::string &versao,
                               const CamposProtocolo &campos, const std::string &offset) {
    using mensagens::Elemento;
    // Adds "ID" unless the number already contains "ID" anywhere. For example, "135…" becomes
    // "ID135…".
    const std::string id =
        campos.nProt.find("ID") != std::string::npos ? campos.nProt : "ID" + campos.nProt;
    return AberturaProtocolo(tag, versao, mensagens::EscaparAtributo(id)) +
           Elemento("tpAmb", TipoAmbienteParaCodigo(campos.tpAmb)) +
           Elemento("verAplic", campos.verAplic) + Elemento("ch" + tag, campos.chave) +
           Elemento("dhRecbto", dateTimeToIso(campos.dhRecbto) + offset) +
           Elemento("nProt", campos.nProt) + Elemento("digVal", campos.digVal) +
           Elemento("cStat", std::to_string(campos.cStat)) + Elemento("xMotivo", campos.xMotivo) +
           Elemento("cMsg", std::to_string(campos.cMsg)) + Elemento("xMsg", campos.xMsg) +
           FechamentoProtocolo(tag);
}

std::string ProtocoloDaConsulta(const std::string &resposta, const std::string &tag,
                                const std::string &versao) {
    const std::string situacao = trim(Conteudo(resposta, "cStat"));
    // Statuses 101, 151 and 155 take their time and number from infCanc; every other status takes
    // them from infProt.
    const bool cancelada = situacao == "101" || situacao == "151" || situacao == "155";
    // The opening is searched without ">", so the part also holds the rest of the start tag and
    // its attributes.
    const std::string parte = cancelada ? Entre(resposta, "<infCanc", "</infCanc>")
                                        : Entre(resposta, "<infProt", "</infProt>");
    // The number is element text of the answer; a double quote in it must not
    // end the attribute.
    const std::string id = "ID" + replaceAll(Conteudo(parte, "nProt"), "\"", "&quot;");
    // Only dhRecbto and nProt come from the chosen part. Every other element is the first one
    // found anywhere in the answer.
    return AberturaProtocolo(tag, versao, id) + Copiado(resposta, "tpAmb") +
           Copiado(resposta, "verAplic") + Copiado(resposta, "ch" + tag) +
           Copiado(parte, "dhRecbto") + Copiado(parte, "nProt") + Copiado(resposta, "digVal") +
           Copiado(resposta, "cStat") + Copiado(resposta, "xMotivo") + Copiado(resposta, "cMsg") +
           Copiado(resposta, "xMsg") + FechamentoProtocolo(tag);
}

std::string ChaveDoDocumento(const std::string &documento, const std::string &tag) {
    // The text after Id="<tag> up to the next quote. For example, Id="NFe3519…" gives "3519…".
    return Entre(documento, "Id=\"" + tag, "\"");
}

std::string ElementoDoDocumento(const std::string &documento, const std::string &tag) {
    const std::size_t inicio = documento.find("<" + tag + " xmlns");
    if (inicio == std::string::npos)
        return {};
    const std::string fecha = "</" + tag + ">";
    // The element ends at the first closing tag after its start.
    const std::size_t fim = documento.find(fecha, inicio);
    if (fim == std::string::npos)
        return {};
    return documento.substr(inicio, fim + fecha.size() - inicio);
}

} // namespace orvo::processado
