#include "services/messages/ret_adm_csc_nfce.h"

#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

bool TRetAdmCSCNFCe::LerXml() {
    return LerRaiz(XmlRetorno, false, [&](const TOrvoXmlNode *raiz) {
        versao = Atributo(raiz, "versao");
        tpAmb = Ambiente(raiz, "tpAmb");
        bool ok = false;
        indOP = CodigoParaOperacaoCSC(ok, Texto(raiz, "indOp"));
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        dadosCsc.Clear();
        for (const TOrvoXmlNode *dados : raiz->Childrens().FindAllAnyNs("dadosCsc")) {
            TRetdadosCscCollectionItem &item = dadosCsc.New();
            item.idCsc = Inteiro(dados, "idCsc");
            item.codigoCsc = Texto(dados, "codigoCsc");
        }
        return true;
    });
}

} // namespace orvo
