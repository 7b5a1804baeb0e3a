/*
 * Fills TRetConsCad from a registry-query answer. The infCad records are cut out of the text, and
 * the rest is parsed once for the root version and the infCons fields. Each record is then parsed
 * alone and copied field by field into a new list item. Any exception, whether from splitting,
 * parsing or a typed read, becomes a false result.
 */
#include "services/messages/ret_cons_cad.h"

#include "platform/util/strings.h"
#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

namespace {

// Reads the child as a typed date. If the value does not come back as DataHoraXml, std::get
// throws, and LerXML turns that into false.
TDateTime Data(const TOrvoXmlNode *no, const char *nome) {
    return std::get<DataHoraXml>(LerCampoTipado(Filho(no, nome), TTipoCampoXml::tcxData)).Valor;
}

// Zero-filled to the width; an absent document stays empty.
std::string Documento(const std::string &valor, std::size_t largura) {
    // A value already at or above the width is kept as it is. For example, a 14-digit CNPJ stays
    // unchanged, while a shorter one is zero-filled to 14.
    return valor.empty() || valor.size() >= largura ? valor : zeroFill(valor, largura);
}

void LerItem(const TOrvoXmlNode *cad, TInfCadCollectionItem &item) {
    item.IE = Texto(cad, "IE");
    item.CNPJ = Documento(Texto(cad, "CNPJ"), 14);
    item.CPF = Documento(Texto(cad, "CPF"), 11);
    item.UF = Texto(cad, "UF");
    item.cSit = Inteiro(cad, "cSit");
    item.indCredNFe = Inteiro(cad, "indCredNFe");
    item.indCredCTe = Inteiro(cad, "indCredCTe");
    item.xNome = Texto(cad, "xNome");
    item.xFant = Texto(cad, "xFant");
    item.xRegApur = Texto(cad, "xRegApur");
    item.CNAE = Inteiro(cad, "CNAE");
    item.dIniAtiv = Data(cad, "dIniAtiv");
    item.dUltSit = Data(cad, "dUltSit");
    item.dBaixa = Data(cad, "dBaixa");
    item.IEUnica = Texto(cad, "IEUnica");
    item.IEAtual = Texto(cad, "IEAtual");
    // The address fields are set only when ender exists; without it they keep the new item's
    // defaults.
    if (const TOrvoXmlNode *ender = Filho(cad, "ender")) {
        item.xLgr = Texto(ender, "xLgr");
        item.nro = Texto(ender, "nro");
        item.xCpl = Texto(ender, "xCpl");
        item.xBairro = Texto(ender, "xBairro");
        item.cMun = Inteiro(ender, "cMun");
        item.xMun = Texto(ender, "xMun");
        item.CEP = Texto(ender, "CEP");
    }
}

} // namespace

bool TRetConsCad::LerXML() {
    if (XmlRetorno.empty())
        return false;
    try {
        // The registered parties are read one at a time: an answer with
        // thousands of them never stands as one document model.
        const RespostaEmPartes partes(XmlRetorno, "infCad");
        TOrvoXmlDocument documento;
        documento.LoadFromXml(partes.Esqueleto());
        const TOrvoXmlNode *raiz = documento.Root();
        // A skeleton without a root still counts as read, and every field and the records are left
        // untouched.
        if (raiz == nullptr)
            return true;
        versao = Atributo(raiz, "versao");
        const TOrvoXmlNode *cons = Filho(raiz, "infCons");
        if (cons == nullptr)
            return true;
        CNPJ = Documento(Texto(cons, "CNPJ"), 14);
        CPF = Documento(Texto(cons, "CPF"), 11);
        verAplic = Texto(cons, "verAplic");
        cStat = Inteiro(cons, "cStat");
        xMotivo = Texto(cons, "xMotivo");
        UF = Texto(cons, "UF");
        IE = Texto(cons, "IE");
        dhCons = DataHora(cons, "dhCons");
        cUF = Inteiro(cons, "cUF");

        InfCad.Clear();
        // Only those of the first infCons right under the root.
        for (std::size_t i = 0; i < partes.Quantidade(); ++i) {
            const std::vector<std::string> &caminho = partes.Ancestrais(i);
            // Parts must sit exactly at root/infCons. Requiring OrdemDoPai 0 drops the records of
            // any later infCons group.
            if (caminho.size() == 2 && caminho[0] == raiz->LocalName() && caminho[1] == "infCons" &&
                partes.OrdemDoPai(i) == 0)
                partes.Ler(i, [&](const TOrvoXmlNode *cad) { LerItem(cad, InfCad.New()); });
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace orvo
