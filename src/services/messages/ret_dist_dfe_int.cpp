/*
 * Parses the distribution answer with the text-scanning reader. LerXml reads the root's fields and
 * then walks each docZip in order. It unpacks each document's Base64 content under a per-document
 * cap and a running cap for the whole answer, then hands the text to lerDocumento. lerDocumento
 * passes the unpacked text to four readers in turn; each one fills its own part of the item and
 * sets item.XML when it finds its element. A failure inside the read comes out as Exception, and
 * the items already appended stay in the collection.
 */
#include "services/messages/ret_dist_dfe_int.h"

#include "platform/exceptions.h"
#include "platform/util/compress.h"
#include "platform/util/crypto.h"
#include "platform/util/encoding.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace orvo {

namespace {

using enum TpcnTipoCampo;

constexpr const char *kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Prepends the UTF-8 declaration unless the element already begins with one, so every item.XML set
// here starts with a declaration.
std::string comDeclaracao(const std::string &elemento) {
    return elemento.starts_with("<?xml") ? elemento : kDeclaracao + elemento;
}

// Names and reasons: references decoded once by the reader, then taken as
// UTF-8, or as Windows-1252 when the bytes are not UTF-8.
std::string textoNome(TLeitor &leitor, const char *tag) {
    return toUtf8FromUtf8OrWin1252(leitor.rCampo(tcStr, tag).AsString());
}

std::string texto(TLeitor &leitor, const char *tag) {
    return leitor.rCampo(tcStr, tag).AsString();
}

int inteiro(TLeitor &leitor, const char *tag) {
    return leitor.rCampo(tcInt, tag).AsInteger();
}

TDateTime dataHora(TLeitor &leitor, const char *tag) {
    return leitor.rCampo(tcDatHor, tag).AsDateTime();
}

// ok is discarded, so an unknown code still yields whatever CodigoParaTipoAmbiente returns.
TpcnTipoAmbiente ambiente(TLeitor &leitor) {
    bool ok = false;
    return CodigoParaTipoAmbiente(ok, texto(leitor, "tpAmb"));
}

// The document type selects the event-code mapping. Here too, ok is ignored.
TpcnTpEvento tipoEvento(TLeitor &leitor, const std::string &tpDFe) {
    bool ok = false;
    return CodigoParaTipoEventoDFe(ok, texto(leitor, "tpEvento"), tpDFe);
}

std::string minusculas(const std::string &s) {
    return lowerAscii(s);
}

} // namespace

// Base64 is decoded first. Bytes that begin with the ZIP local-header signature are refused;
// anything else goes to decompress, with maximo as the output cap.
std::string DescompactarDocumentoDistribuido(const std::string &InfZip, std::size_t maximo) {
    const std::string bytes = base64Decode(InfZip);
    if (bytes.starts_with(std::string("PK\x03\x04", 4)))
        throw Exception("Documento compactado no formato ZIP: formato não suportado");
    return decompress(bytes, maximo);
}

TRetDistDFeInt::TRetDistDFeInt(std::string AtpDFe)
    : FtpDFe(std::move(AtpDFe)), FdocZip(std::make_unique<TdocZipCollection>()) {}

bool TRetDistDFeInt::LerXMLFromFile(const std::string &CaminhoArquivo) {
    // The file is opened in binary mode so its bytes reach the reader unchanged. A file that
    // cannot be opened raises Exception before LerXml runs.
    std::ifstream arquivo(CaminhoArquivo, std::ios::binary);
    if (!arquivo)
        throw Exception("Arquivo não encontrado: " + CaminhoArquivo);
    std::ostringstream conteudo;
    conteudo << arquivo.rdbuf();
    Leitor.Arquivo = conteudo.str();
    return LerXml();
}

bool TRetDistDFeInt::LerXml() {
    try {
        // XML keeps the full answer. Grupo starts as the whole text so that the first rExtrai
        // searches all of it.
        XML = Leitor.Arquivo;
        Leitor.Grupo = Leitor.Arquivo;
        const std::string raiz = Leitor.rExtrai(1, "retDistDFeInt");
        if (raiz.empty())
            return false;

        // Grupo is cut to the opening tag so that rAtributo reads versao from the root element
        // itself rather than from a child; for '<retDistDFeInt versao="1.01" ...>' it gives 1.01.
        // Grupo is then widened back to the whole root.
        Leitor.Grupo = raiz.substr(0, raiz.find('>') + 1);
        versao = Leitor.rAtributo("versao");
        Leitor.Grupo = raiz;
        tpAmb = ambiente(Leitor);
        verAplic = texto(Leitor, "verAplic");
        cStat = inteiro(Leitor, "cStat");
        xMotivo = textoNome(Leitor, "xMotivo");
        dhResp = dataHora(Leitor, "dhResp");
        ultNSU = texto(Leitor, "ultNSU");
        maxNSU = texto(Leitor, "maxNSU");

        // resta below is the room left for this answer. For example, after 60 MiB have been
        // unpacked, resta is 4 MiB and the next document is capped at min(16, 4) = 4 MiB.
        std::size_t descompactado = 0; // by the documents read so far
        for (int n = 1;; ++n) {
            // Each pass asks for the n-th docZip. The first empty result ends the loop, so an
            // answer with no documents returns true with nothing appended.
            const std::string doc = Leitor.rExtrai(2, "docZip", "", n);
            if (doc.empty())
                break;
            const std::size_t resta = kTamanhoMaximoRespostaDistribuida - descompactado;
            // The item is appended before it is unpacked. If the unpack fails for any reason other
            // than the whole-answer cap, the item stays in the collection with the fields set so
            // far.
            TdocZipCollectionItem &item = FdocZip->New();
            item.NSU = Leitor.rAtributo("NSU");
            item.schema = CodigoParaSchemaDFe(Leitor.rAtributo("schema"));
            // The Base64 text runs from the end of the opening tag up to </docZip. Without a
            // closing tag, it runs to the end of doc.
            const std::size_t inicio = doc.find('>') + 1;
            const std::size_t fim = doc.find("</docZip", inicio);
            item.InfZip =
                doc.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
            std::string conteudo;
            try {
                conteudo = DescompactarDocumentoDistribuido(
                    item.InfZip, std::min(kTamanhoMaximoDocumentoDistribuido, resta));
            } catch (const Exception &e) {
                // Only the cap of the whole answer is told apart.
                if (resta >= kTamanhoMaximoDocumentoDistribuido ||
                    std::string_view(e.what()).find("excedem o tamanho máximo") ==
                        std::string_view::npos)
                    throw;
                // This point is reached only when resta, rather than the per-document cap, limited
                // this document and the failure was the size one. For example, with resta at 4 MiB
                // a 5 MiB document lands here, while at resta 64 MiB the original error goes on.
                // The message shows 64 MiB and n - 1 documents read.
                const std::string mensagem =
                    "Os documentos da resposta excedem juntos " +
                    std::to_string(kTamanhoMaximoRespostaDistribuida / 1024 / 1024) +
                    " MiB descompactados: lidos " + std::to_string(n - 1) +
                    ", os demais (a partir do NSU " + item.NSU + ") foram recusados";
                FdocZip->Delete(FdocZip->Count() - 1); // `item` is gone from here on
                throw Exception(mensagem);
            }
            // Only unpacks that succeed count toward the running total.
            descompactado += conteudo.size();
            lerDocumento(item, conteudo);
        }
        return true;
    } catch (const std::exception &e) {
        // Any std::exception, including those from decoding or unpacking, leaves this method as
        // Exception with the same message.
        throw Exception(e.what());
    }
}

void TRetDistDFeInt::lerDocumento(TdocZipCollectionItem &item, const std::string &conteudo) {
    // Each document gets a fresh reader, so the answer's Leitor and its Grupo stay where the
    // docZip loop left them.
    TLeitor leitor;
    leitor.Arquivo = conteudo;
    // Normally exactly one of these applies; XML keeps the last that did.
    lerResumoNFe(item, leitor);
    lerResumoEvento(item, leitor);
    lerDocumentoCompleto(item, leitor);
    lerEventoCompleto(item, leitor);
}

bool TRetDistDFeInt::lerResumoNFe(TdocZipCollectionItem &item, TLeitor &leitor) {
    // Tag names follow FtpDFe; with the default NFe, the summary is resNFe and its key is chNFe.
    const std::string resumo = leitor.rExtrai(1, "res" + FtpDFe);
    if (resumo.empty())
        return false;
    item.XML = comDeclaracao(resumo);
    TresDFe &r = item.resDFe;
    r.chDFe = texto(leitor, ("ch" + FtpDFe).c_str());
    r.CNPJCPF = leitor.rCampoCNPJCPF();
    r.xNome = textoNome(leitor, "xNome");
    r.IE = texto(leitor, "IE");
    r.dhEmi = dataHora(leitor, "dhEmi");
    bool ok = false;
    // ok is discarded here, and again for cSitNFe below.
    r.tpNF = CodigoParaTipoNFe(ok, texto(leitor, "tpNF"));
    r.vNF = leitor.rCampo(tcDe2, "vNF").AsCurrency();
    r.digVal = texto(leitor, "digVal");
    r.dhRecbto = dataHora(leitor, "dhRecbto");
    r.nProt = texto(leitor, "nProt");
    // The status tag is always cSitNFe, whatever FtpDFe is.
    r.cSitDFe = CodigoParaSituacaoDFe(ok, texto(leitor, "cSitNFe"));
    return true;
}

bool TRetDistDFeInt::lerResumoEvento(TdocZipCollectionItem &item, TLeitor &leitor) {
    // Event summaries use the fixed name resEvento; only the key tag follows FtpDFe.
    const std::string resumo = leitor.rExtrai(1, "resEvento");
    if (resumo.empty())
        return false;
    item.XML = comDeclaracao(resumo);
    TresEvento &r = item.resEvento;
    r.cOrgao = inteiro(leitor, "cOrgao");
    r.CNPJCPF = leitor.rCampoCNPJCPF();
    r.chDFe = texto(leitor, ("ch" + FtpDFe).c_str());
    r.dhEvento = dataHora(leitor, "dhEvento");
    r.tpEvento = tipoEvento(leitor, FtpDFe);
    r.nSeqEvento = static_cast<std::int8_t>(inteiro(leitor, "nSeqEvento"));
    r.xEvento = textoNome(leitor, "xEvento");
    r.dhRecbto = dataHora(leitor, "dhRecbto");
    r.nProt = texto(leitor, "nProt");
    return true;
}

bool TRetDistDFeInt::lerDocumentoCompleto(TdocZipCollectionItem &item, TLeitor &leitor) {
    // Candidate names are built from the lowercased type and the first one found wins. With NFe
    // they are nfeProc, nfeOSProc and nfeSimpProc, then GTVeProc.
    const std::string tipo = minusculas(FtpDFe);
    std::string documento;
    for (const std::string &nome :
         {tipo + "Proc", tipo + "OSProc", tipo + "SimpProc", std::string("GTVeProc")}) {
        documento = leitor.rExtrai(1, nome);
        if (!documento.empty())
            break;
    }
    if (documento.empty())
        return false;
    item.XML = comDeclaracao(documento);
    TresDFe &r = item.resDFe;

    // For CTe the info element is infCte; every other type uses inf plus the type, for example
    // infNFe.
    const std::string inf = leitor.rExtrai(2, FtpDFe == "CTe" ? "infCte" : "inf" + FtpDFe);
    // The Id attribute may use either quote. The 44 characters that follow the type prefix are
    // taken as the key; for Id="NFe..." they are the characters right after NFe.
    for (const char aspas : {'"', '\''}) {
        const std::string abertura = std::string("Id=") + aspas + FtpDFe;
        const std::size_t p = inf.find(abertura);
        if (p != std::string::npos) {
            r.chDFe = inf.substr(p + abertura.size(), 44);
            break;
        }
    }

    // The results of these extractions are not kept. Each call is made for its effect on the
    // reader before the emit, ide and total fields are read.
    leitor.rExtrai(3, "emit");
    r.CNPJCPF = leitor.rCampoCNPJCPF();
    r.xNome = textoNome(leitor, "xNome");
    r.IE = texto(leitor, "IE");

    leitor.rExtrai(3, "ide");
    r.dhEmi = dataHora(leitor, "dhEmi");
    // dhEmi is 0 when it is absent, and then the date-only dEmi is read instead.
    if (r.dhEmi == 0)
        r.dhEmi = leitor.rCampo(tcDat, "dEmi").AsDateTime();
    bool ok = false;
    r.tpNF = CodigoParaTipoNFe(ok, texto(leitor, "tpNF"));

    leitor.rExtrai(3, "total");
    r.vNF = leitor.rCampo(tcDe2, "vNF").AsCurrency();
    // A zero vNF falls back to vTPrest under vPrest.
    if (r.vNF == Currency()) {
        leitor.rExtrai(3, "vPrest");
        r.vNF = leitor.rCampo(tcDe2, "vTPrest").AsCurrency();
    }

    if (!leitor.rExtrai(2, "infProt").empty()) {
        r.digVal = texto(leitor, "digVal");
        r.dhRecbto = dataHora(leitor, "dhRecbto");
        r.nProt = texto(leitor, "nProt");
        // 100 maps to authorized, 101 to cancelled, 110 to denied and 132 to closed. Any other
        // status leaves cSitDFe as it was.
        switch (inteiro(leitor, "cStat")) {
        case 100:
            r.cSitDFe = TSituacaoDFe::snAutorizado;
            break;
        case 101:
            r.cSitDFe = TSituacaoDFe::snCancelado;
            break;
        case 110:
            r.cSitDFe = TSituacaoDFe::snDenegado;
            break;
        case 132:
            r.cSitDFe = TSituacaoDFe::snEncerrado;
            break;
        default:
            break;
        }
    }
    return true;
}

bool TRetDistDFeInt::lerEventoCompleto(TdocZipCollectionItem &item, TLeitor &leitor) {
    // A full event is procEvento plus the type, for example procEventoNFe.
    const std::string evento = leitor.rExtrai(1, "procEvento" + FtpDFe);
    if (evento.empty())
        return false;
    item.XML = comDeclaracao(evento);
    TprocEvento &p = item.procEvento;
    p.Id = leitor.rAtributo("Id");
    p.cOrgao = inteiro(leitor, "cOrgao");
    p.tpAmb = ambiente(leitor);
    p.CNPJ = texto(leitor, "CNPJ");
    p.chDFe = texto(leitor, ("ch" + FtpDFe).c_str());
    p.dhEvento = dataHora(leitor, "dhEvento");
    p.tpEvento = tipoEvento(leitor, FtpDFe);
    p.nSeqEvento = inteiro(leitor, "nSeqEvento");
    p.verEvento = texto(leitor, "verEvento");

    // The detEvento fields and its CTe and emit subgroups are read only when each one is present.
    if (!leitor.rExtrai(2, "detEvento").empty()) {
        TprocEvento_DetEvento &d = p.detEvento;
        d.versao = leitor.rAtributo("versao");
        d.nProt = texto(leitor, "nProt");
        d.xJust = textoNome(leitor, "xJust");
        d.xCorrecao = textoNome(leitor, "xCorrecao");
        d.descEvento = textoNome(leitor, "descEvento");
        d.tpAutor = inteiro(leitor, "tpAutor");
        d.verAplic = texto(leitor, "verAplic");
        if (!leitor.rExtrai(3, "CTe").empty()) {
            d.CTe.chCTe = texto(leitor, "chCTe");
            bool ok = false;
            d.CTe.modal = CodigoParaModalTransporte(ok, texto(leitor, "modal"));
            d.CTe.dhEmi = dataHora(leitor, "dhEmi");
            d.CTe.nProt = texto(leitor, "nProt");
            d.CTe.dhRecbto = dataHora(leitor, "dhRecbto");
        }
        if (!leitor.rExtrai(3, "emit").empty()) {
            d.emit.CNPJ = texto(leitor, "CNPJ");
            d.emit.IE = texto(leitor, "IE");
            d.emit.xNome = textoNome(leitor, "xNome");
        }
        // The list is cleared before appending, so it holds only this event's items. The loop
        // stops at the first n with no itensAverbados.
        d.itensAverbados.Clear();
        for (int n = 1; !leitor.rExtrai(3, "itensAverbados", "", n).empty(); ++n) {
            TitensAverbadosCollectionItem &i = d.itensAverbados.New();
            i.dhEmbarque = dataHora(leitor, "dhEmbarque");
            i.dhAverbacao = dataHora(leitor, "dhAverbacao");
            i.nDue = texto(leitor, "nDue");
            i.nItem = inteiro(leitor, "nItem");
            i.nItemDue = inteiro(leitor, "nItemDue");
            i.qItem = inteiro(leitor, "qItem");
            i.motAlteracao = inteiro(leitor, "motAlteracao");
        }
    }

    // The event's answer is read from retEvento, or from retEvento plus the type (retEventoNFe)
    // when the plain name is absent.
    std::string retorno = leitor.rExtrai(2, "retEvento");
    if (retorno.empty())
        retorno = leitor.rExtrai(2, "retEvento" + FtpDFe);
    if (!retorno.empty()) {
        TprocEvento_RetInfEvento &r = p.RetinfEvento;
        r.Id = leitor.rAtributo("Id");
        r.tpAmb = ambiente(leitor);
        r.verAplic = texto(leitor, "verAplic");
        r.cOrgao = inteiro(leitor, "cOrgao");
        r.cStat = inteiro(leitor, "cStat");
        r.xMotivo = textoNome(leitor, "xMotivo");
        r.chDFe = texto(leitor, ("ch" + FtpDFe).c_str());
        r.tpEvento = tipoEvento(leitor, FtpDFe);
        r.xEvento = textoNome(leitor, "xEvento");
        r.nSeqEvento = inteiro(leitor, "nSeqEvento");
        r.CNPJDest = texto(leitor, "CNPJDest");
        r.dhRegEvento = dataHora(leitor, "dhRegEvento");
        r.nProt = texto(leitor, "nProt");
    }
    return true;
}

} // namespace orvo
