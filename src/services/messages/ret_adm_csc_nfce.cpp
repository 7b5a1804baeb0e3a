/*
 * Fills TRetAdmCSCNFCe from the security-code answer in XmlRetorno without building a model of the
 * whole reply. The dadosCsc elements are cut out, the remaining skeleton gives the root's version
 * and status fields, and each cut-out element directly under the root becomes one list item, read
 * on its own. Any failure to split, parse or read the text, or a skeleton with no root, makes
 * LerXml return false.
 */
#include "services/messages/ret_adm_csc_nfce.h"

#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

#include <optional>
#include <string>
#include <vector>

namespace orvo {

using namespace mensagens;

bool TRetAdmCSCNFCe::LerXml() {
    if (XmlRetorno.empty())
        return false;
    // Held in an optional so it can be built inside the try and still be used after it.
    std::optional<RespostaEmPartes> partes;
    try {
        // The codes are read one at a time, never as one model of the answer.
        partes.emplace(XmlRetorno, "dadosCsc");
    } catch (...) {
        return false;
    }
    return LerRaiz(partes->Esqueleto(), false, [&](const TOrvoXmlNode *raiz) {
        versao = Atributo(raiz, "versao");
        tpAmb = Ambiente(raiz, "tpAmb");
        bool ok = false;
        indOP = CodigoParaOperacaoCSC(ok, Texto(raiz, "indOp"));
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        dadosCsc.Clear();
        // Those right under the root, in their order.
        for (std::size_t i = 0; i < partes->Quantidade(); ++i) {
            const std::vector<std::string> &caminho = partes->Ancestrais(i);
            if (caminho.size() != 1 || caminho[0] != raiz->LocalName())
                continue;
            partes->Ler(i, [&](const TOrvoXmlNode *dados) {
                TRetdadosCscCollectionItem &item = dadosCsc.New();
                item.idCsc = Inteiro(dados, "idCsc");
                item.codigoCsc = Texto(dados, "codigoCsc");
            });
        }
        return true;
    });
}

} // namespace orvo
