/*
 * Reads the answer to a number-range voiding request into flat fields from its infInut group. The
 * answer may arrive bare or wrapped in a procInutNFe.
 */
#include "services/messages/ret_inut_nfe.h"

#include "platform/util/strings.h"
#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

bool TRetInutNFe::LerXml() {
    return LerRaiz(XmlRetorno, true, [&](const TOrvoXmlNode *raiz) {
        versao = Atributo(raiz, "versao");
        // A procInutNFe holds the answer as its child retInutNFe.
        const TOrvoXmlNode *ret = Filho(raiz, "retInutNFe");
        // infInut is looked up under retInutNFe when the root wraps one, otherwise directly under
        // the root. versao is still taken from the outer root.
        const TOrvoXmlNode *inf = Filho(ret != nullptr ? ret : raiz, "infInut");
        Id = Atributo(inf, "Id");
        tpAmb = Ambiente(inf, "tpAmb");
        verAplic = Texto(inf, "verAplic");
        cStat = Inteiro(inf, "cStat");
        xMotivo = Texto(inf, "xMotivo");
        cUF = Inteiro(inf, "cUF");
        ano = Inteiro(inf, "ano");
        CNPJ = Texto(inf, "CNPJ");
        // A CNPJ that is blank or only spaces is replaced by the CPF value, so CNPJ holds
        // whichever identifier was sent.
        if (trim(CNPJ).empty())
            CNPJ = Texto(inf, "CPF");
        Modelo = Inteiro(inf, "mod");
        Serie = Inteiro(inf, "serie");
        nNFIni = Inteiro(inf, "nNFIni");
        nNFFin = Inteiro(inf, "nNFFin");
        dhRecbto = DataHora(inf, "dhRecbto");
        nProt = Texto(inf, "nProt");
        xJust = Texto(inf, "xJust");
        return true;
    });
}

} // namespace orvo
