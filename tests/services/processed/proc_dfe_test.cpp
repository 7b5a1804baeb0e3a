// The generic processed document: a document element and its protocol inside
// a group element, from the caller's texts, the protocol fields or a stored
// answer.

#include "services/events/events_test_support.h"
#include "services/processed/proc_dfe.h"
#include "services/processed/processed_test_support.h"

#include "platform/exceptions.h"
#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using namespace processed_test;

// Two keys that differ in their number part, so the receipt tests can tell one protocol from
// another.
const std::string kNsAtributo = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
const std::string kChave = "35240511222333000181550010000005011123456780";
const std::string kOutraChave = "35240511222333000181550010000005021123456787";

// Nota is the full file text with an XML declaration. Elemento is the same element without it,
// which is the form GerarXML embeds in the group.
std::string Nota(const std::string &chave) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe " + kNsAtributo + "><infNFe Id=\"NFe" +
           chave + "\" versao=\"4.00\"/></NFe>";
}

std::string Elemento(const std::string &chave) {
    return "<NFe " + kNsAtributo + "><infNFe Id=\"NFe" + chave + "\" versao=\"4.00\"/></NFe>";
}

// Version, namespace attribute, group element name and document element name, with tzPCN time-zone
// detection for protocol dates.
TProcDFe NovoProc() {
    TTimeZoneConf fuso;
    fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    return TProcDFe("4.00", kNsAtributo, "nfeProc", "NFe", fuso);
}

std::string Grupo(const std::string &conteudo) {
    return "<nfeProc " + kNsAtributo + " versao=\"4.00\">" + conteudo + "</nfeProc>";
}

// With XML_DFe and XML_prot given, the nonexistent PathDFe is never read. The declaration and
// trailing newline are dropped, and the protocol text goes in verbatim.
TEST(ProcDFe, TextosDoChamadorSemLerArquivo) {
    TProcDFe proc = NovoProc();
    proc.PathDFe = "/nao/existe.xml";
    proc.XML_DFe = Nota(kChave) + "\n";
    proc.XML_prot = "<protNFe versao=\"4.00\"><infProt/></protNFe>";
    EXPECT_EQ(proc.GerarXML(), Grupo(Elemento(kChave) + proc.XML_prot));
}

TEST(ProcDFe, ProtocoloDosCamposComOFusoDoEstadoDoAplicativo) {
    PastaTemporaria pasta;
    TProcDFe proc = NovoProc();
    proc.PathDFe = pasta.Gravar("nota.xml", Nota(kChave));
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.verAplic = "MS_NFE_400";
    proc.dhRecbto = EncodeDateTime(2024, 5, 20, 10, 31, 1, 0);
    // Only the digits of nProt are kept, giving 135240000000501, and the Id is "ID" followed by
    // those digits. The date gets the -04:00 offset of the state in verAplic. xMotivo is escaped,
    // cMsg is written as 0 and xMsg is empty, and chDFe is filled from the document's key.
    proc.nProt = "1352-4000 0000501";
    proc.digVal = "abc=";
    proc.cStat = 100;
    proc.xMotivo = "Autorizado & <ok>";
    EXPECT_EQ(proc.GerarXML(),
              Grupo(Elemento(kChave) +
                    "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000501\"><tpAmb>2</tpAmb>"
                    "<verAplic>MS_NFE_400</verAplic><chNFe>" +
                    kChave +
                    "</chNFe><dhRecbto>2024-05-20T10:31:01-04:00</dhRecbto>"
                    "<nProt>135240000000501</nProt><digVal>abc=</digVal><cStat>100</cStat>"
                    "<xMotivo>Autorizado &amp; &lt;ok&gt;</xMotivo><cMsg>0</cMsg><xMsg></xMsg>"
                    "</infProt></protNFe>"));
    EXPECT_EQ(proc.chDFe, kChave);
}

TEST(ProcDFe, ConsultaCanceladaTomaDataENumeroDoCancelamento) {
    PastaTemporaria pasta;
    TProcDFe proc = NovoProc();
    proc.PathDFe = pasta.Gravar("nota.xml", Nota(kChave));
    // From a cancelled-status answer, the protocol is built with cStat 101, the cancellation's
    // date and number, and an empty cMsg.
    proc.PathRetConsSitDFe =
        pasta.Gravar("sit.xml", events_test::Fixture("responses", "retConsSitNFe_101.xml"));
    EXPECT_EQ(proc.GerarXML(),
              Grupo(Elemento(kChave) +
                    "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000777\"><tpAmb>2</tpAmb>"
                    "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
                    kChave +
                    "</chNFe><dhRecbto>2024-05-20T15:00:00-03:00</dhRecbto>"
                    "<nProt>135240000000777</nProt><digVal>xJLGarF/fJJomx3HwEwqrddmaqk=</digVal>"
                    "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
                    "<cMsg></cMsg><xMsg></xMsg></infProt></protNFe>"));
}

TEST(ProcDFe, AsDuasRespostasNaoDaoResultado) {
    PastaTemporaria pasta;
    TProcDFe proc = NovoProc();
    proc.PathDFe = pasta.Gravar("nota.xml", Nota(kChave));
    // A status answer and a receipt answer given together yield an empty result rather than a
    // choice between them.
    proc.PathRetConsSitDFe =
        pasta.Gravar("sit.xml", events_test::Fixture("responses", "retConsSitNFe_100.xml"));
    proc.PathRetConsReciDFe =
        pasta.Gravar("rec.xml", events_test::Fixture("responses", "retConsReciNFe_104.xml"));
    EXPECT_EQ(proc.GerarXML(), "");
}

std::string Recibo(const std::string &protocolos) {
    return "<retConsReciNFe " + kNsAtributo + " versao=\"4.00\"><cStat>104</cStat>" + protocolos +
           "</retConsReciNFe>";
}

std::string Prot(const std::string &chave, const std::string &nProt) {
    return "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave + "</chNFe><nProt>" + nProt +
           "</nProt><cStat>100</cStat></infProt></protNFe>";
}

TEST(ProcDFe, ReciboTomaOProtocoloDaChaveMesmoQueNaoSejaOPrimeiro) {
    PastaTemporaria pasta;
    TProcDFe proc = NovoProc();
    proc.nProt = "999";
    proc.PathDFe = pasta.Gravar("nota.xml", Nota(kChave));
    // The matching protocol is second in the receipt. It must still be chosen, and its number
    // replaces the preset nProt "999".
    proc.PathRetConsReciDFe = pasta.Gravar(
        "rec.xml", Recibo(Prot(kOutraChave, "135240000000502") + Prot(kChave, "135240000000501")));
    EXPECT_EQ(proc.GerarXML(), Grupo(Elemento(kChave) + Prot(kChave, "135240000000501")));
    EXPECT_EQ(proc.nProt, "135240000000501");
}

TEST(ProcDFe, ReciboSemAChaveNaoEmbrulhaProtocoloAlheio) {
    PastaTemporaria pasta;
    TProcDFe proc = NovoProc();
    proc.nProt = "135240000000999";
    proc.PathDFe = pasta.Gravar("nota.xml", Nota(kChave));
    // With no protocol for this key, nothing is wrapped, even though the receipt holds another
    // note's protocol.
    proc.PathRetConsReciDFe = pasta.Gravar("rec.xml", Recibo(Prot(kOutraChave, "135240000000502")));
    EXPECT_EQ(proc.GerarXML(), "");
}

TEST(ProcDFe, DocumentoSemElementoComNamespaceNaoDaResultado) {
    TProcDFe proc = NovoProc();
    // A document element without the namespace attribute gives an empty result, not an exception.
    proc.XML_DFe = "<NFe><infNFe Id=\"NFe" + kChave + "\"/></NFe>";
    proc.XML_prot = Prot(kChave, "1");
    EXPECT_EQ(proc.GerarXML(), "");
}

TEST(ProcDFe, FaltasQueLancam) {
    PastaTemporaria pasta;
    struct Caso {
        const char *nome;
        bool nota;
        const char *conteudo;
        const char *recibo; // "-": path to no file
        const char *mensagem;
    };
    // The cases are a missing document file, a document with no key, and a receipt path to a
    // missing file. An empty recibo leaves the receipt path unset.
    const Caso casos[] = {
        {"SemDocumento", false, "", "", "Arquivo não encontrado"},
        {"SemChave", true, "<NFe xmlns=\"x\"/>", "",
         "Numero da chave da DFe: Nenhum valor informado"},
        {"SemRecibo", true, "", "-", "Arquivo não encontrado"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TProcDFe proc = NovoProc();
        // PathDFe is always set, but the file is written only for cases with nota true. An empty
        // conteudo writes the valid note.
        proc.PathDFe = (pasta.Caminho() / (std::string(caso.nome) + ".xml")).string();
        if (caso.nota)
            pasta.Gravar(std::string(caso.nome) + ".xml",
                         *caso.conteudo != '\0' ? caso.conteudo : Nota(kChave));
        if (std::string(caso.recibo) == "-")
            proc.PathRetConsReciDFe = (pasta.Caminho() / "nenhum.xml").string();
        try {
            proc.GerarXML();
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoDFeException &e) {
            EXPECT_EQ(std::string(e.what()), caso.mensagem);
        }
    }
}

TEST(ProcDFe, AssignCopiaOsCamposMasNaoAConstrucao) {
    // Assign copies the data fields but not the construction values: the target keeps version
    // "4.00".
    TProcDFe origem("3.10", "xmlns=\"a\"", "cteProc", "CTe");
    origem.nProt = "1";
    origem.chDFe = kChave;
    origem.XML_prot = "<p/>";
    origem.cMsg = 7;
    TProcDFe destino = NovoProc();
    destino.Assign(origem);
    EXPECT_EQ(destino.nProt, "1");
    EXPECT_EQ(destino.chDFe, kChave);
    EXPECT_EQ(destino.XML_prot, "<p/>");
    EXPECT_EQ(destino.cMsg, 7);
    EXPECT_EQ(destino.Versao(), "4.00");
}

} // namespace
} // namespace orvo
