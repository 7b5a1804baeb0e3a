#include "services/messages/ret_cons_stat_serv.h"

#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

bool TRetConsStatServ::LerXml() {
    if (XmlRetorno.empty())
        return false;
    try {
        TOrvoXmlDocument documento;
        documento.LoadFromXml(XmlRetorno);
        const TOrvoXmlNode *raiz = documento.Root();
        if (raiz == nullptr)
            return true;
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
    } catch (...) {
        return false;
    }
}

} // namespace orvo
