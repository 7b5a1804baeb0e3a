/*
 * Copies the status-service answer's root attribute and child values into flat fields through the
 * shared message helpers. There are no nested groups.
 */
#include "services/messages/ret_cons_stat_serv.h"

#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

// Every field comes straight from the root's children. tagGrupoMsg plays no part in the read.
bool TRetConsStatServ::LerXml() {
    return LerRaiz(XmlRetorno, true, [&](const TOrvoXmlNode *raiz) {
        versao = Atributo(raiz, "versao");
        tpAmb = Ambiente(raiz, "tpAmb");
        verAplic = Texto(raiz, "verAplic");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        cUF = Inteiro(raiz, "cUF");
        dhRecbto = DataHora(raiz, "dhRecbto");
        tMed = Inteiro(raiz, "tMed");
        dhRetorno = DataHora(raiz, "dhRetorno");
        xObs = Texto(raiz, "xObs");
        return true;
    });
}

} // namespace orvo
