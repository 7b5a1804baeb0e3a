// TNFeW: the document as a whole: access key, envelope, NFC-e supplement,
// Signature, protocol and the item loop.

#include "serialization/writer/nfe_writer.h"

#include "model/validation/access_key.h"
#include "model/validation/dfe_util.h"
#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/xml_text.h"
#include "serialization/writer/nfe_txt.h"
#include "serialization/writer/nfe_writer_internal.h"
#include "serialization/writer/signature_writer.h"

namespace orvo {

using namespace nfew;

namespace {

// The key of an invoice's Id without its "NFe": letters of an alphanumeric
// CNPJ stay in place.
std::string ChaveDoId(std::string_view id) {
    // Only a leading "NFe" is removed. Every other character that is not a letter or digit is then
    // dropped, so the key with "NFe" in front and the bare key give the same text.
    if (id.starts_with("NFe"))
        id.remove_prefix(3);
    return onlyLettersAndDigits(id);
}

} // namespace

// Both settings are made once, here. GerarXml clears the outputs, levels and alerts but never
// these, so they hold for every document written through this writer.
TNFeW::TNFeW(TNFe &nfe) : NFe(nfe) {
    Gerador.FIgnorarTagNivel =
        std::string("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
    Gerador.Opcoes.QuebraLinha = std::string(1, '|');
}

// The instant itself goes into the offset lookup along with the state abbreviation, so the offset
// can depend on the date as well as the state. A TimeZoneConf set on the writer takes precedence
// over the process-wide setting.
std::string TNFeW::DataHoraComFuso(TDateTime valor, int cUF) const {
    const std::string uf = CodigoIBGEParaSiglaUF(cUF);
    const std::string fuso =
        TimeZoneConf ? utcOffsetTextFor(*TimeZoneConf, uf, valor) : utcOffsetTextFor(uf, valor);
    return dateTimeToIsoWithOffset(valor, fuso);
}

// Reads whatever Id the model holds at the time of the call. After GerarXml that is "NFe" plus the
// newly built key, so the name is the key followed by "-nfe.xml".
std::string TNFeW::ObterNomeArquivo() const {
    return ChaveDoId(NFe.infNFe.ID) + "-nfe.xml";
}

bool TNFeW::GerarXml() {
    // Alerts from an earlier run are cleared first, because the result is judged only by the list
    // being empty at the end.
    Gerador.ListaDeAlertas.clear();

    // For example, version 4.0 gives "4.00". The same text goes into the versao attributes, the
    // protocol and the TXT layout.
    FVersao = formatDecimal(Versao(), 2, '.');
    const std::string atributoVersao = "versao=\"" + FVersao + "\"";
    // From 3.10, percentages are written with four decimals, and below that with two. Below 2.00,
    // the ten-decimal kind falls back to four. So 3.10 gives tcDe4 and tcDe10, and 1.10 gives
    // tcDe2 and tcDe4.
    FUsar_tcDe4 = aPartirDe(Versao(), 3.10);
    FormatoValor4ou2 = FUsar_tcDe4 ? tcDe4 : tcDe2;
    FormatoValor10ou4 = abaixoDe(Versao(), 2.00) ? tcDe4 : tcDe10;

    // Access key: the separate-issue office's CNPJ stands for the issuer
    // when there is one.
    const std::string documentoEmitente =
        NFe.Avulsa.CNPJ.empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
    // A tpEmis code that does not parse as an integer enters the key as 0.
    const int tipoEmissao = parseIntDef(TipoEmissaoParaCodigo(NFe.Ide.tpEmis), 0);
    // When Aleatorio is null, the process-wide default source is passed in its place.
    FChaveNFe = MontarChaveAcesso(NFe.Ide.cUF, NFe.Ide.dEmi, documentoEmitente, NFe.Ide.serie,
                                  NFe.Ide.nNF, tipoEmissao, NFe.Ide.cNF, NFe.Ide.modelo, -1,
                                  Aleatorio ? *Aleatorio : DefaultRandomSource());
    // The Id, cDV and cNF are written back into the model from the built key. This lets the groups
    // written later (Ide, the Signature URI) and ObterNomeArquivo all read this same key.
    NFe.infNFe.ID = "NFe" + FChaveNFe;
    NFe.Ide.cDV = DigitoDaChave(NFe.infNFe.ID);
    NFe.Ide.cNF = CodigoNumericoDaChave(NFe.infNFe.ID);

    // With GerarTXTSimultaneamente the TXT form is written alongside, record
    // by record from the layout rows of FVersao, and closed with infNFe.ID at
    // the end.
    Gerador.LayoutArquivoTXT.clear();
    if (Opcoes.GerarTXTSimultaneamente) {
        Gerador.LayoutArquivoTXT = LinhasLayoutTXT(MontarLayoutTXT(FVersao));
        Gerador.SaidaTXT = &SaidaTXTNFe();
    }
    // Clearing the outputs and the levels lets a second GerarXml on the same writer start from an
    // empty document.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ArquivoFormatoTXT.clear();
    Gerador.ReiniciarNiveis();
    // Room for the whole document up front: an item takes about 1.5 kB.
    Gerador.ArquivoFormatoXML.reserve(8192 + 2048 * static_cast<std::size_t>(NFe.Det.Count()));

    // A non-empty protocol number selects the distribution form: nfeProc wraps NFe and is followed
    // by protNFe. Without it, NFe is the root.
    const bool comProtocolo = !NFe.procNFe.nProt.empty();
    const std::string atributoNamespace = std::string("xmlns=\"") + NAMESPACE_NFE + "\"";
    if (comProtocolo)
        Gerador.wGrupo("nfeProc " + atributoVersao + " " + atributoNamespace);

    // infNFe is closed before infNFeSupl and Signature, so both are siblings of infNFe inside NFe.
    Gerador.wGrupo("NFe " + atributoNamespace);
    Gerador.wGrupo("infNFe " + atributoVersao + " Id=\"" + xmlEscape(NFe.infNFe.ID) + "\"");
    GerarInfNFe();
    Gerador.wGrupo("/infNFe");
    GerarInfNFeSupl();
    GerarSignature();
    Gerador.wGrupo("/NFe");

    if (comProtocolo) {
        GerarProtNFe();
        Gerador.wGrupo("/nfeProc");
    }
    gtAjustarRegistros(Gerador, NFe.infNFe.ID);

    // The XML is produced whether or not alerts were raised; false only means the list is not
    // empty.
    return Gerador.ListaDeAlertas.empty();
}

void TNFeW::GerarInfNFe() {
    GerarIde();
    GerarEmit();
    GerarAvulsa();

    // Dest is left out only for a model-65 document with no CNPJ/CPF, no foreign id and a state
    // other than "EX".
    if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() ||
        NFe.Dest.EnderDest.UF == "EX" || NFe.Ide.modelo != 65)
        GerarDest();

    GerarRetirada();
    GerarEntrega();
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();

    // Model 55 gets pag only from 4.00. Other models get it from 3.00, so a model 65 at 3.10
    // writes it and a model 55 at 3.10 does not.
    if ((aPartirDe(Versao(), 3.00) && NFe.Ide.modelo != 55) || aPartirDe(Versao(), 4.00))
        GerarPag();
    if (aPartirDe(Versao(), 4.00))
        GerarInfIntermed();

    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();

    if (aPartirDe(Versao(), 4.00))
        GerarInfRespTec();

    GerarAgropecuario();
}

void TNFeW::GerarDet() {
    for (int i = 0; i < NFe.Det.Count(); ++i) {
        const auto &det = NFe.Det[i];
        // The nItem attribute comes from the product data, not from the loop index i.
        Gerador.wGrupo("det nItem=\"" + std::to_string(det.Prod.nItem) + "\"", "H01");
        GerarProd(i);
        GerarImposto(i);
        if (acimaDeZero(det.pDevol))
            GerarImpostoDevol(i);
        // The current group ID is set back to H01 before infAdProd, whatever the product and tax
        // writers left in it.
        Gerador.IDNivel = "H01";
        Campo(Gerador, tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
              "Informações adicionais do Produto");
        GerarObsItem(i);
        Gerador.wGrupo("/det");
    }
    // The limit is checked after every item has been written. A 991-item invoice is still written
    // in full, but the alert makes GerarXml return false.
    if (NFe.Det.Count() > 990)
        Gerador.wAlerta("H02", "nItem", "Numero do item", MensagemMaximo(990));
}

void TNFeW::GerarInfNFeSupl() {
    const std::string &qrCode = NFe.infNFeSupl.qrCode;
    if (qrCode.empty())
        return;
    Gerador.wGrupo("infNFeSupl");
    // A QR code containing "?p=" is written as is. Any other text is wrapped in CDATA. An empty
    // qrCode writes no infNFeSupl at all.
    const std::string valor =
        qrCode.find("?p=") != std::string::npos ? qrCode : "<![CDATA[" + qrCode + "]]>";
    Gerador.wCampo(tcStr, "ZX02", "qrCode", 100, 600, 1, valor,
                   "Texto com o QR-Code impresso no DANFE NFC-e.", false);
    if (aPartirDe(Versao(), 4.00))
        Gerador.wCampo(tcStr, "ZX03", "urlChave", 21, 85, 1, NFe.infNFeSupl.urlChave,
                       "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    Gerador.wGrupo("/infNFeSupl");
}

void TNFeW::GerarSignature() {
    const TSignature &s = NFe.signature;
    // With a mixed state, such as only DigestValue set, both flags are false. Neither conditional
    // option then writes a Signature.
    const bool todosPreenchidos =
        !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
    const bool todosVazios =
        s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();

    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
    case TpcnTagAssinatura::taSempre:
        gerar = true;
        break;
    case TpcnTagAssinatura::taNunca:
        gerar = false;
        break;
    case TpcnTagAssinatura::taSomenteSeAssinada:
        gerar = todosPreenchidos;
        break;
    case TpcnTagAssinatura::taSomenteParaNaoAssinada:
        gerar = todosVazios;
        break;
    }
    if (!gerar)
        return;

    // The URI in the model is overwritten with "#NFe" plus the key on every write, so it always
    // matches the current Id.
    NFe.signature.URI = "#NFe" + ChaveDoId(NFe.infNFe.ID);
    // The Signature keeps its own field writer; its alerts stay there.
    SignatureWriter assinatura;
    assinatura.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    assinatura.GerarXML(NFe.signature);
    Gerador.wTexto(assinatura.Gerador.ArquivoFormatoXML);
}

void TNFeW::GerarProtNFe() {
    // Every text of the protocol comes from outside (the authority's answer
    // or a stored file): escape each one.
    const TProcNFe &p = NFe.procNFe;
    // From 3.10 the receipt time carries the offset of the issuer's state (Ide.cUF). Before 3.10
    // it is written without an offset.
    const std::string dhRecbto = aPartirDe(Versao(), 3.10)
                                     ? DataHoraComFuso(p.dhRecbto, NFe.Ide.cUF)
                                     : dateTimeToIso(p.dhRecbto);
    std::string texto;
    texto += "<protNFe versao=\"" + FVersao + "\">";
    texto += p.Id.empty() ? "<infProt>" : "<infProt Id=\"" + xmlEscape(p.Id) + "\">";
    texto += "<tpAmb>" + xmlEscape(TipoAmbienteParaCodigo(p.tpAmb)) + "</tpAmb>";
    texto += "<verAplic>" + xmlEscape(p.verAplic) + "</verAplic>";
    texto += "<chNFe>" + xmlEscape(p.chNFe) + "</chNFe>";
    texto += "<dhRecbto>" + xmlEscape(dhRecbto) + "</dhRecbto>";
    texto += "<nProt>" + xmlEscape(p.nProt) + "</nProt>";
    texto += "<digVal>" + xmlEscape(p.digVal) + "</digVal>";
    // cStat and cMsg are integers turned into digits, so they go in unescaped.
    texto += "<cStat>" + std::to_string(p.cStat) + "</cStat>";
    texto += "<xMotivo>" + xmlEscape(p.xMotivo) + "</xMotivo>";
    // The two fields are written as a pair. For example, cMsg 0 with a non-empty xMsg still writes
    // <cMsg>0</cMsg>.
    if (p.cMsg > 0 || !p.xMsg.empty()) {
        texto += "<cMsg>" + std::to_string(p.cMsg) + "</cMsg>";
        texto += "<xMsg>" + xmlEscape(p.xMsg) + "</xMsg>";
    }
    texto += "</infProt>";
    texto += "</protNFe>";
    Gerador.wTexto(texto);
}

void TNFeW::AjustarMunicipio(int &cMun, std::string &xMun, std::string &UF, int cPais,
                             const std::string &IDcMun) {
    // Any country code other than 1058 overwrites the caller's code, name and state with 9999999,
    // "EXTERIOR" and "EX". This happens before, and regardless of, the normalisation option.
    if (cPais != 1058) {
        cMun = 9999999;
        xMun = "EXTERIOR";
        UF = "EX";
    }
    if (!Opcoes.NormatizarMunicipios)
        return;

    try {
        // A code of 0 is looked up by name and state. An empty name is looked up by code, and the
        // state is replaced only when a name is found. A foreign address matches neither branch.
        if (cMun == 0 && xMun != "EXTERIOR") {
            cMun = CodigoMunicipioPorNome(xMun, UF, Opcoes.PathArquivoMunicipios);
        } else if (xMun.empty() && cMun != 9999999) {
            std::string uf;
            std::string municipio;
            NomeMunicipioPorCodigo(cMun, Opcoes.PathArquivoMunicipios, false, uf, municipio);
            if (!municipio.empty()) {
                xMun = municipio;
                UF = uf;
            }
        }
    } catch (const Exception &) {
        // A name the lookup cannot search (empty, unknown state) or an
        // unreadable table: the document is still written.
        Gerador.wAlerta(IDcMun, "cMun", "Código IBGE do município", std::string(ERR_MSG_INVALIDO));
    }
}

} // namespace orvo
