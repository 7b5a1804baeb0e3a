#include "services/messages/message_util.h"

#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_document.h"
#include "serialization/writer/nfe_writer.h"

namespace orvo::mensagens {

namespace {

using K = TTipoCampoXml;

std::string Escapar(std::string_view texto, bool aspas) {
    std::string saida;
    saida.reserve(texto.size());
    for (char c : texto) {
        switch (c) {
        case '&':
            saida += "&amp;";
            break;
        case '<':
            saida += "&lt;";
            break;
        case '>':
            saida += "&gt;";
            break;
        case '"':
            saida += aspas ? "&quot;" : "\"";
            break;
        default:
            saida += c;
        }
    }
    return saida;
}

} // namespace

std::string AtributoNamespaceNFe() {
    return std::string("xmlns=\"") + NAMESPACE_NFE + "\"";
}

std::string EscaparTexto(std::string_view texto) {
    return Escapar(texto, false);
}

std::string EscaparAtributo(std::string_view texto) {
    return Escapar(texto, true);
}

std::string Elemento(std::string_view tag, std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size() + 2 * tag.size() + 5);
    saida.append("<").append(tag).append(">");
    saida += EscaparTexto(texto);
    saida.append("</").append(tag).append(">");
    return saida;
}

TOrvoXmlNode *Filho(const TOrvoXmlNode *no, const char *nome) {
    return no != nullptr ? no->Childrens().FindAnyNs(nome) : nullptr;
}

std::string Texto(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::string>(LerCampoTipado(Filho(no, nome), K::tcxTexto));
}

int Inteiro(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::int32_t>(LerCampoTipado(Filho(no, nome), K::tcxInteiro));
}

TDateTime DataHora(const TOrvoXmlNode *no, const char *nome) {
    return std::get<DataHoraXml>(LerCampoTipado(Filho(no, nome), K::tcxDataHora)).Valor;
}

TpcnTipoAmbiente Ambiente(const TOrvoXmlNode *no, const char *nome) {
    bool ok = false;
    return CodigoParaTipoAmbienteXml(ok, Texto(no, nome));
}

std::string Atributo(const TOrvoXmlNode *no, const char *nome) {
    return no != nullptr ? LerConteudoAtributo(no->Attributes()[nome]) : std::string();
}

bool LerRaiz(const std::string &xml, bool semRaiz,
             const std::function<bool(const TOrvoXmlNode *)> &ler) {
    if (xml.empty())
        return false;
    try {
        TOrvoXmlDocument documento;
        documento.LoadFromXml(xml);
        const TOrvoXmlNode *raiz = documento.Root();
        if (raiz == nullptr)
            return semRaiz;
        return ler(raiz);
    } catch (...) {
        return false;
    }
}

} // namespace orvo::mensagens
