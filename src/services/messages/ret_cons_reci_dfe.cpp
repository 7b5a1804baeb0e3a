/*
 * Reads a receipt-query answer with a tag-based text reader rather than a document model. The root
 * group, named after FtagGrupoMsg, is extracted from Leitor.Arquivo, which must be filled first.
 * Its start tag alone supplies the version, and the group with every protocol element removed
 * supplies the root's fields. Only when cStat is 104 are the protocols walked one by one, each
 * kept as raw text plus its infProt fields.
 */
#include "services/messages/ret_cons_reci_dfe.h"

namespace orvo {

namespace {

using enum TpcnTipoCampo;

// The text with every element `tag` (start tag to end tag) cut out.
std::string SemElementos(const std::string &texto, const std::string &tag) {
    std::string saida;
    const std::string fecha = "</" + tag + ">";
    std::size_t de = 0;
    while (de < texto.size()) {
        std::size_t abre = texto.find("<" + tag, de);
        // A match counts only when it is followed by '>', whitespace or '/', so a longer name with
        // the same prefix is skipped. For example, removing protNFe from "<a><protNFe
        // x><b/></protNFe><c/></a>" gives "<a><c/></a>".
        while (abre != std::string::npos) {
            const std::size_t depois = abre + 1 + tag.size();
            if (depois < texto.size() &&
                (texto[depois] == '>' || texto[depois] == ' ' || texto[depois] == '\t' ||
                 texto[depois] == '\r' || texto[depois] == '\n' || texto[depois] == '/'))
                break;
            abre = texto.find("<" + tag, depois);
        }
        if (abre == std::string::npos)
            break;
        const std::size_t fim = texto.find(fecha, abre);
        saida.append(texto, de, abre - de);
        // With no closing tag, everything from the start tag onward is dropped.
        if (fim == std::string::npos)
            return saida;
        de = fim + fecha.size();
    }
    if (de < texto.size())
        saida.append(texto, de, std::string::npos);
    return saida;
}

// The start tag at the beginning of a group.
std::string EtiquetaInicial(const std::string &grupo) {
    const std::size_t fim = grupo.find('>');
    return fim == std::string::npos ? grupo : grupo.substr(0, fim + 1);
}

} // namespace

bool TRetConsReciDFe::LerXML() {
    try {
        const std::string raiz = "retConsReci" + FtagGrupoMsg;
        Leitor.Grupo = Leitor.Arquivo;
        const std::string grupo = Leitor.rExtrai(1, raiz);
        if (grupo.empty())
            return false;

        // Only the start tag is kept here, so versao cannot be taken from an element inside the
        // group.
        Leitor.Grupo = EtiquetaInicial(grupo);
        versao = Leitor.rAtributo("versao");

        // Protocols repeat tpAmb, cStat, xMotivo and similar fields, so they are removed before
        // the root's own fields are read.
        Leitor.Grupo = SemElementos(grupo, "prot" + FtagGrupoMsg);
        bool ok = false;
        tpAmb = CodigoParaTipoAmbiente(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
        verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
        nRec = Leitor.rCampo(tcStr, "nRec").AsString();
        cStat = Leitor.rCampo(tcInt, "cStat").AsInteger();
        xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
        cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
        cMsg = Leitor.rCampo(tcInt, "cMsg").AsInteger();
        xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();

        if (cStat == 104)
            LerProtocolos();
        return true;
    } catch (...) {
        return false;
    }
}

void TRetConsReciDFe::LerProtocolos() {
    const std::string tagProt = "prot" + FtagGrupoMsg;
    // Fetches the n-th protocol, counting from 1, until one comes back empty. ProtDFe is not
    // cleared here, so each call adds to it.
    for (int n = 1;; ++n) {
        const std::string protocolo = Leitor.rExtrai(1, tagProt, "", n);
        if (protocolo.empty())
            return;
        TProtDFeCollectionItem &item = ProtDFe.New();
        item.XMLprotDFe = protocolo;
        // A protocol without infProt keeps only its raw text.
        if (Leitor.rExtrai(2, "infProt").empty())
            continue;
        item.Id = Leitor.rAtributo("Id", "infProt");
        bool ok = false;
        item.tpAmb = CodigoParaTipoAmbiente(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
        item.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
        item.chDFe = Leitor.rCampo(tcStr, "ch" + FtagGrupoMsg).AsString();
        item.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
        item.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
        item.digVal = Leitor.rCampo(tcStr, "digVal").AsString();
        item.cStat = Leitor.rCampo(tcInt, "cStat").AsInteger();
        item.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
        item.cMsg = Leitor.rCampo(tcInt, "cMsg").AsInteger();
        item.xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
    }
}

} // namespace orvo
