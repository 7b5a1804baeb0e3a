/*
 * Reads the batch-send answer from a parsed tree: first the root's status fields, then the receipt
 * group infRec when it is present.
 */
#include "services/messages/ret_env_dfe.h"

#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

bool TretEnvDFe::LerXml() {
    return LerRaiz(XmlRetorno, true, [&](const TOrvoXmlNode *raiz) {
        versao = Atributo(raiz, "versao");
        tpAmb = Ambiente(raiz, "tpAmb");
        cUF = Inteiro(raiz, "cUF");
        verAplic = Texto(raiz, "verAplic");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        // Without infRec, nRec, tMed and dhRecbto all keep their earlier values.
        if (const TOrvoXmlNode *rec = Filho(raiz, "infRec")) {
            infRec.nRec = Texto(rec, "nRec");
            infRec.tMed = Inteiro(rec, "tMed");
            // Layout 4.00 puts the receipt time beside infRec, older ones inside it.
            infRec.dhRecbto = Filho(rec, "dhRecbto") != nullptr ? DataHora(rec, "dhRecbto")
                                                                : DataHora(raiz, "dhRecbto");
        }
        return true;
    });
}

} // namespace orvo
