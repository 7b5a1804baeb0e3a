/*
 * Builds a processed fiscal document: the document element followed by its protocol, inside a
 * group element whose tag, namespace text and version come from the constructor. GerarXML gathers
 * missing texts first. It reads the document file and takes its key from it. It then takes the
 * protocol from the fields, a stored receipt answer (ProtocoloDoRecibo) or a stored situation
 * answer, using the processado helpers. Missing files and a missing key raise EOrvoDFeException,
 * while an unreadable receipt answer only yields empty text.
 */
#include "services/processed/proc_dfe.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"
#include "services/processed/protocolo.h"

#include <filesystem>

namespace orvo {

namespace {

constexpr const char *kNaoEncontrado = "Arquivo não encontrado";

std::string LerArquivoExistente(const std::string &caminho) {
    std::error_code erro;
    // The error_code overload never throws. A missing path, a directory or a failed check all
    // count as not found.
    if (caminho.empty() || !std::filesystem::is_regular_file(caminho, erro))
        throw EOrvoDFeException(kNaoEncontrado);
    return readFile(caminho);
}

} // namespace

TProcDFe::TProcDFe(std::string AVersao, std::string ANameSpace, std::string AGrupo,
                   std::string ADocumento, TTimeZoneConf fuso)
    : FusoHorario(std::move(fuso)), FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)),
      FGrupo(std::move(AGrupo)), FDocumento(std::move(ADocumento)) {}

// FusoHorario and the construction values are not copied, so the target keeps its own tags,
// version and time zone.
void TProcDFe::Assign(const TProcDFe &Source) {
    PathDFe = Source.PathDFe;
    PathRetConsReciDFe = Source.PathRetConsReciDFe;
    PathRetConsSitDFe = Source.PathRetConsSitDFe;
    Id = Source.Id;
    tpAmb = Source.tpAmb;
    verAplic = Source.verAplic;
    chDFe = Source.chDFe;
    dhRecbto = Source.dhRecbto;
    nProt = Source.nProt;
    digVal = Source.digVal;
    cStat = Source.cStat;
    xMotivo = Source.xMotivo;
    cMsg = Source.cMsg;
    xMsg = Source.xMsg;
    XML_DFe = Source.XML_DFe;
    XML_prot = Source.XML_prot;
}

std::string TProcDFe::GerarXML() {
    // Gathering runs only when both texts are empty. With just one set, nothing is read and the
    // check below returns empty text.
    if (XML_DFe.empty() && XML_prot.empty()) {
        // nProt is reduced to digits before any protocol is built from it.
        nProt = onlyDigits(nProt);
        const std::string documento = LerArquivoExistente(PathDFe);
        chDFe = processado::ChaveDoDocumento(documento, FDocumento);
        if (trim(chDFe).empty())
            throw EOrvoDFeException("Numero da chave da DFe: Nenhum valor informado");

        const bool recibo = !PathRetConsReciDFe.empty();
        const bool consulta = !PathRetConsSitDFe.empty();
        std::string protocolo;
        // When both answer paths are set, no branch runs and the protocol stays empty, so the
        // result is empty text.
        if (!recibo && !consulta) {
            const processado::CamposProtocolo campos{tpAmb,  verAplic, chDFe,   dhRecbto, nProt,
                                                     digVal, cStat,    xMotivo, cMsg,     xMsg};
            protocolo = processado::ProtocoloDosCampos(
                FDocumento, FVersao, campos, processado::FusoDoProtocolo(campos, FusoHorario));
        } else if (recibo && !consulta) {
            // ProtocoloDoRecibo also overwrites nProt with the number it finds.
            protocolo = ProtocoloDoRecibo(LerArquivoExistente(PathRetConsReciDFe));
        } else if (consulta && !recibo) {
            protocolo = processado::ProtocoloDaConsulta(LerArquivoExistente(PathRetConsSitDFe),
                                                        FDocumento, FVersao);
        }
        // Both texts are stored even when the protocol came out empty. A later call then skips
        // gathering and returns empty text without rereading the files.
        XML_DFe = documento;
        XML_prot = protocolo;
    }
    if (XML_DFe.empty() || XML_prot.empty())
        return {};
    // The document element must start as "<tag xmlns", with the namespace directly after the tag
    // name.
    const std::string elemento = processado::ElementoDoDocumento(XML_DFe, FDocumento);
    if (elemento.empty())
        return {};
    // The namespace text is inserted as given; only the version is escaped.
    return "<" + FGrupo + " " + FNameSpace + " versao=\"" + mensagens::EscaparAtributo(FVersao) +
           "\">" + elemento + XML_prot + "</" + FGrupo + ">";
}

// The protocol of this document's key among the answer's protocols; empty
// when none matches, its number is blank or the answer does not read.
std::string TProcDFe::ProtocoloDoRecibo(const std::string &resposta) {
    // Any load or read failure is caught below and gives empty text.
    try {
        TOrvoXmlDocument documento;
        documento.LoadFromXml(resposta);
        const TOrvoXmlNode *raiz = documento.Root();
        if (raiz == nullptr)
            return {};
        const std::string tagChave = "ch" + FDocumento;
        // Only direct children of the root named prot<tag> are examined, in any namespace.
        for (const TOrvoXmlNode *protocolo : raiz->Childrens().FindAllAnyNs("prot" + FDocumento)) {
            const TOrvoXmlNode *inf = mensagens::Filho(protocolo, "infProt");
            // The infProt key must equal chDFe exactly. For example, a document with Id="NFe3519…"
            // gives chDFe "3519…".
            if (mensagens::Texto(inf, tagChave.c_str()) != chDFe)
                continue;
            nProt = mensagens::Texto(inf, "nProt");
            // A matching protocol with a blank number ends the search with empty text. Later
            // protocols are not tried.
            if (trim(nProt).empty())
                return {};
            return protocolo->OuterXml();
        }
    } catch (...) {
    }
    return {};
}

} // namespace orvo
