/*
 * Builds the inutNFe request that voids a range of numbers, and reads stored voidings back.
 * GerarXML derives the Id from the fields, shortens ano and appends a Signature read earlier.
 * LerXMLFromString fills the fields from the request part. It then reads the same text again as a
 * retInutNFe answer to fill RetInutNFe.
 */
#include "services/messages/inut_nfe.h"

#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_document.h"
#include "serialization/writer/signature_writer.h"
#include "services/messages/message_util.h"

#include <algorithm>

namespace orvo {

using namespace mensagens;

std::string TinutNFe::GerarXML() {
    const std::string documento = onlyDigits(CNPJ);
    // Mato Grosso voids numbers of producers identified by CPF; the Id keeps
    // its fixed width by filling the CPF to 14 digits.
    const bool comCPF = cUF == 51 && documento.size() == 11;
    const std::string parteDocumento = comCPF ? "000" + documento : documento;

    // Example: cUF 35, ano 2024, a 14-digit CNPJ, modelo 55, serie 1 and numbers 10 to 20 give ID,
    // 35, 24, the CNPJ, 55, 001, 000000010, 000000020. ano 24 gives the same "24", since
    // zeroFill(24, 4) is 0024.
    ID = "ID" + zeroFill(cUF, 2) + zeroFill(ano, 4).substr(2, 2) + parteDocumento +
         zeroFill(modelo, 2) + zeroFill(serie, 3) + zeroFill(nNFIni, 9) + zeroFill(nNFFin, 9);
    // The reduction comes after the Id, so a call with 2024 and a later call with 24 build the
    // same Id. Values of 2000 or below are written unchanged.
    if (ano > 2000)
        ano -= 2000;

    std::string xml = "<inutNFe " + AtributoNamespaceNFe() + " versao=\"" +
                      EscaparAtributo(Versao) + "\"><infInut Id=\"" + EscaparAtributo(ID) + "\">";
    xml += Elemento("tpAmb", TipoAmbienteParaCodigo(tpAmb));
    xml += "<xServ>INUTILIZAR</xServ>";
    xml += Elemento("cUF", std::to_string(cUF));
    xml += Elemento("ano", std::to_string(ano));
    // The CPF element appears only in the case above. Any other document, whatever its length,
    // goes under CNPJ.
    xml += Elemento(comCPF ? "CPF" : "CNPJ", documento);
    xml += Elemento("mod", std::to_string(modelo));
    xml += Elemento("serie", std::to_string(serie));
    xml += Elemento("nNFIni", std::to_string(nNFIni));
    xml += Elemento("nNFFin", std::to_string(nNFFin));
    // Free text typed by the user: escaped so that it can neither break the
    // document nor add elements to the signed request.
    xml += Elemento("xJust", xJust);
    xml += "</infInut>";
    // URI is set only by reading a stored voiding. The writer's line breaks are removed so the
    // request stays one line.
    if (!signature.URI.empty()) {
        SignatureWriter assinatura;
        assinatura.GerarXML(signature);
        std::string bloco = assinatura.Gerador.ArquivoFormatoXML;
        std::erase(bloco, '\r');
        std::erase(bloco, '\n');
        xml += bloco;
    }
    xml += "</inutNFe>";
    return xml;
}

std::string TinutNFe::ObterNomeArquivo() const {
    // Without an ID, before GerarXML or a read, the name is just "-ped-inu.xml".
    return onlyDigits(ID) + "-ped-inu.xml";
}

bool TinutNFe::LerXML(const std::string &CaminhoArquivo) {
    try {
        // A file that cannot be read also ends in the catch, giving false.
        return LerXMLFromString(readFile(CaminhoArquivo));
    } catch (...) {
        return false;
    }
}

bool TinutNFe::LerXMLFromString(const std::string &AXML) {
    try {
        TOrvoXmlDocument documento;
        documento.LoadFromXml(AXML);
        const TOrvoXmlNode *raiz = documento.Root();
        // A document without a root changes nothing and counts as read.
        if (raiz == nullptr)
            return true;
        XML = AXML;

        const TOrvoXmlNode *inut = raiz;
        // The name is compared in lower case, so either spelling of the root is accepted. For any
        // other root the root itself is taken as the inutNFe.
        if (lowerAscii(raiz->LocalName()) == "procinutnfe") {
            Versao = Atributo(raiz, "versao");
            inut = Filho(raiz, "inutNFe");
        }
        if (inut != nullptr) {
            if (const TOrvoXmlNode *inf = Filho(inut, "infInut")) {
                ID = Atributo(inf, "Id");
                tpAmb = Ambiente(inf, "tpAmb");
                cUF = Inteiro(inf, "cUF");
                ano = Inteiro(inf, "ano");
                modelo = Inteiro(inf, "mod");
                serie = Inteiro(inf, "serie");
                nNFIni = Inteiro(inf, "nNFIni");
                nNFFin = Inteiro(inf, "nNFFin");
                CNPJ = Texto(inf, "CNPJ");
                // A CNPJ element that is missing or blank falls back to CPF.
                if (trim(CNPJ).empty())
                    CNPJ = Texto(inf, "CPF");
                xJust = Texto(inf, "xJust");
            }
            if (const TOrvoXmlNode *assinatura = inut->Childrens().Find("Signature"))
                LerAssinaturaNo(assinatura, signature);
        }

        TRetInutNFe resposta;
        resposta.XmlRetorno = AXML;
        // When the text held no infInut, as for a bare retInutNFe, the answer's Id and tpAmb fill
        // in. The versao and XmlRetorno already in RetInutNFe survive the replacement, and an
        // empty xJust in the answer takes the request's.
        if (resposta.LerXml()) {
            if (ID.empty()) {
                ID = resposta.Id;
                tpAmb = resposta.tpAmb;
            }
            resposta.versao = RetInutNFe.versao;
            resposta.XmlRetorno = RetInutNFe.XmlRetorno;
            RetInutNFe = resposta;
            if (RetInutNFe.xJust.empty())
                RetInutNFe.xJust = xJust;
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace orvo
