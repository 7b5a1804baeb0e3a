// The document collection: splitting texts into documents, loading,
// batch checks and writing.

#include "platform/util/files.h"
#include "support/serialization/nfe_writer_support.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// SplitsTextsIntoTheirDocuments expects each piece's XMLOriginal to be this declaration followed
// by the piece text. That holds when the input began with a BOM and this declaration, and also
// when it had no declaration at all.
constexpr const char *kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Two invoices as the writer puts them out (without declaration), bare and
// inside nfeProc, and their keys.
struct Textos {
    // chaveA and chaveB are read before the protocol fields are set.
    // EachPieceIsReadIntoItsOwnModel relies on the nfeProc text of b still giving back chaveB.
    std::string nfeA, nfeB, procA, procB, chaveA, chaveB;
};

// Cuts everything up to and including the first "?>" when the text opens with a declaration, so
// "<?xml version=\"1.0\"?><NFe/>" gives "<NFe/>". Other texts are returned unchanged, so pieces
// can be glued back to back and compared with what the split produces.
std::string semDeclaracao(const std::string &xml) {
    return xml.starts_with("<?xml") ? xml.substr(xml.find("?>") + 2) : xml;
}

// b differs from a only by nNF 5678, so the two keys differ. The same two notes then get protocol
// data and are written again; SplitsTextsIntoTheirDocuments asserts that this second text starts
// with "<nfeProc".
Textos gerarTextos() {
    ComponenteDeTeste t;
    Textos r;
    NotaFiscal &a = t.AdicionarNFe();
    NotaFiscal &b = t.AdicionarNFe();
    b.NFe().Ide.nNF = 5678;
    r.nfeA = semDeclaracao(a.GerarXML());
    r.nfeB = semDeclaracao(b.GerarXML());
    r.chaveA = a.NumID();
    r.chaveB = b.NumID();
    for (NotaFiscal *n : {&a, &b}) {
        n->NFe().procNFe.nProt = "135240000000001";
        n->NFe().procNFe.cStat = 100;
        n->NFe().procNFe.chNFe = n->NumID();
        n->NFe().procNFe.verAplic = "SP_NFE_PL_009";
    }
    r.procA = semDeclaracao(a.GerarXML());
    r.procB = semDeclaracao(b.GerarXML());
    return r;
}

// Built once per process on first use and shared by every test. The const reference stops one test
// from changing what another sees.
const Textos &textos() {
    static const Textos t = gerarTextos();
    return t;
}

// Each case loads into a fresh component. The result is expected to be true exactly for the cases
// that list pieces. Separators, a leading BOM and trailing non-document text never reach any
// piece.
TEST(NotasFiscaisTest, SplitsTextsIntoTheirDocuments) {
    const Textos &x = textos();
    ASSERT_TRUE(x.procA.starts_with("<nfeProc"));
    ASSERT_TRUE(x.nfeA.starts_with("<NFe"));
    struct Caso {
        std::string nome, texto;
        std::vector<std::string> pecas;
    };
    const Caso casos[] = {
        {"two nfeProc with a line break", x.procA + "\r\n" + x.procB, {x.procA, x.procB}},
        {"two NFe back to back", x.nfeA + x.nfeB, {x.nfeA, x.nfeB}},
        {"BOM and UTF-8 declaration", "\xEF\xBB\xBF" + std::string(kDeclaracao) + x.nfeA, {x.nfeA}},
        {"an NFe followed by an nfeProc", x.nfeA + "\n" + x.procB, {x.nfeA, x.procB}},
        {"an nfeProc followed by an NFe", x.procA + x.nfeB, {x.procA, x.nfeB}},
        {"no closing NFe", "<NFe><infNFe>", {}},
        {"text after the last document", x.nfeA + "  <resto/>", {x.nfeA}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ComponenteDeTeste t;
        // The "no closing NFe" case expects false and zero notes, so an unfinished document yields
        // no partial note.
        EXPECT_EQ(t.nfe.NotasFiscais().LoadFromString(c.texto, false), !c.pecas.empty());
        ASSERT_EQ(t.nfe.NotasFiscais().Count(), static_cast<int>(c.pecas.size()));
        for (int i = 0; i < t.nfe.NotasFiscais().Count(); ++i)
            EXPECT_EQ(t.nfe.NotasFiscais()[i].XMLOriginal(), kDeclaracao + c.pecas[i]);
    }
}

// The nfeProc piece keeps its protocol, so Confirmada is true, while the bare NFe before it stays
// unconfirmed. Each piece fills its own model.
TEST(NotasFiscaisTest, EachPieceIsReadIntoItsOwnModel) {
    const Textos &x = textos();
    ComponenteDeTeste t;
    auto &notas = t.nfe.NotasFiscais();
    ASSERT_TRUE(notas.LoadFromString(x.nfeA + x.procB));
    ASSERT_EQ(notas.Count(), 2);
    EXPECT_EQ(notas[0].NumID(), x.chaveA);
    EXPECT_EQ(notas[1].NumID(), x.chaveB);
    EXPECT_EQ(notas[1].NFe().procNFe.nProt, "135240000000001");
    EXPECT_TRUE(notas[1].Confirmada());
    EXPECT_FALSE(notas[0].Confirmada());
}

// An empty text returns false. "<nada/>" returns true yet adds nothing, and the note added by hand
// stays: loading appends rather than clearing.
TEST(NotasFiscaisTest, ATextWithoutDocumentKeepsWhatWasLoaded) {
    ComponenteDeTeste t;
    EXPECT_FALSE(t.nfe.NotasFiscais().LoadFromString("", false));
    t.nfe.NotasFiscais().Add();
    EXPECT_TRUE(t.nfe.NotasFiscais().LoadFromString("<nada/>", false));
    EXPECT_EQ(t.nfe.NotasFiscais().Count(), 1);
}

// Documents from a file are appended after the note already present, and each records the file
// path while the earlier note keeps an empty name. A missing file throws rather than returning
// false.
TEST(NotasFiscaisTest, LoadFromFileNamesEveryDocumentOfTheFile) {
    const Textos &x = textos();
    ComponenteDeTeste t;
    const std::string arquivo = t.pasta().texto() + "duas.xml";
    std::ofstream(arquivo, std::ios::binary) << x.nfeA << "\n" << x.nfeB;
    auto &notas = t.nfe.NotasFiscais();
    notas.Add();
    ASSERT_TRUE(notas.LoadFromFile(arquivo));
    ASSERT_EQ(notas.Count(), 3);
    EXPECT_EQ(notas[0].NomeArq(), "");
    EXPECT_EQ(notas[1].NomeArq(), arquivo);
    EXPECT_EQ(notas[2].NomeArq(), arquivo);
    EXPECT_EQ(notas[2].NumID(), x.chaveB);

    EXPECT_ANY_THROW(notas.LoadFromFile(t.pasta().texto() + "nao-existe.xml"));
}

// An escaped entity in a text field is decoded once: what the XML says is
// "a &lt; b" stays that text, and is written back as it was read.
TEST(NotasFiscaisTest, EntityReferencesAreDecodedOncePerField) {
    const Textos &x = textos();
    // Swaps the writer's own infCpl element in nfeA for one holding "&amp;lt;" and escaped tags,
    // so only that field changes.
    const std::string infCpl = "<infCpl>" + testing::Conteudo(x.nfeA, "infCpl") + "</infCpl>";
    const std::string escrito = "<infCpl>a &amp;lt; b &lt;b&gt;negrito&lt;/b&gt;</infCpl>";
    std::string xml = x.nfeA;
    xml.replace(xml.find(infCpl), infCpl.size(), escrito);

    ComponenteDeTeste t;
    ASSERT_TRUE(t.nfe.NotasFiscais().LoadFromString(xml, false));
    NotaFiscal &nota = t.nfe.NotasFiscais()[0];
    // One round of decoding: "&amp;lt;" becomes the literal "&lt;" and "&lt;b&gt;" becomes "<b>".
    // A second round would have turned the first into "<".
    EXPECT_EQ(nota.NFe().InfAdic.infCpl, "a &lt; b <b>negrito</b>");
    EXPECT_EQ(testing::Contar(nota.XMLOriginal(), "b"), 0);
    // Writing escapes the text again, so the regenerated XML holds the same escaped field that was
    // read.
    EXPECT_NE(nota.GerarXML().find(escrito), std::string::npos);
}

// erros starts non-empty to show the call overwrites it. The message follows the configured model
// set by SetModeloDF, since the collection holds no document.
TEST(NotasFiscaisTest, SignatureCheckOfAnEmptyCollectionNamesTheModel) {
    ComponenteDeTeste t;
    std::string erros = "velho";
    EXPECT_FALSE(t.nfe.NotasFiscais().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFe carregada");
    t.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_FALSE(t.nfe.NotasFiscais().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFCe carregada");
}

// After a clean signing the check passes with empty text. Inserting "X" after each "<natOp>"
// breaks both signatures. The collection text is then each note's ErroValidacao plus "\r\n", in
// collection order, and the second block names number 99.
TEST(NotasFiscaisTest, SignatureCheckListsEveryFailure) {
    ComponenteDeTeste t;
    t.nfe.Configuracoes().Arquivos().Salvar = false;
    t.AdicionarNFe();
    t.AdicionarNFe().NFe().Ide.nNF = 99;
    auto &notas = t.nfe.NotasFiscais();
    notas.Assinar();
    std::string erros;
    EXPECT_TRUE(notas.VerificarAssinatura(erros)) << erros;
    EXPECT_EQ(erros, "");
    for (int i = 0; i < 2; ++i) {
        std::string xml = notas[i].XMLAssinado();
        xml.replace(xml.find("<natOp>"), 7, "<natOp>X");
        notas[i].SetXMLAssinado(xml);
    }
    EXPECT_FALSE(notas.VerificarAssinatura(erros));
    EXPECT_EQ(erros, notas[0].ErroValidacao() + "\r\n" + notas[1].ErroValidacao() + "\r\n");
    EXPECT_NE(erros.find("nota: 99"), std::string::npos);
}

// SetItem with a note already in the collection throws instead of copying it into slot 0.
// Insert(1) places a new note at index 1 and moves the old one to index 2 while keeping its
// address.
TEST(NotasFiscaisTest, DocumentsAreNotCopiedIntoAnotherSlot) {
    ComponenteDeTeste t;
    auto &notas = t.nfe.NotasFiscais();
    notas.Add();
    NotaFiscal &outra = notas.Add();
    EXPECT_THROW(notas.SetItem(0, outra), EOrvoNFeException);
    NotaFiscal &inserida = notas.Insert(1);
    EXPECT_EQ(&inserida, &notas[1]);
    EXPECT_EQ(&notas[2], &outra);
}

// Without an associated DANFE component, printing throws with this exact text. ADD_FAILURE fires
// only if the call returns normally.
TEST(NotasFiscaisTest, PrintingNeedsAPrintComponent) {
    ComponenteDeTeste t;
    try {
        t.nfe.NotasFiscais().ImprimirResumido();
        ADD_FAILURE() << "no exception";
    } catch (const EOrvoNFeException &e) {
        EXPECT_STREQ(e.what(), "Componente DANFE não associado.");
    }
}

// With no notes, GravarTXT returns false while GravarXML still succeeds. Later each note is saved
// as "<key>-nfe.xml" holding its XMLOriginal. The TXT goes to "salvar/NFe.TXT", opens with the
// note count 2, has no blank line and holds the second key.
TEST(NotasFiscaisTest, WritesEveryDocumentAndOneTXT) {
    ComponenteDeTeste t;
    auto &notas = t.nfe.NotasFiscais();
    EXPECT_FALSE(notas.GravarTXT());
    EXPECT_TRUE(notas.GravarXML(t.pasta().texto() + "vazio/"));

    t.AdicionarNFe();
    t.AdicionarNFe().NFe().Ide.nNF = 99;
    ASSERT_TRUE(notas.GravarXML(t.pasta().texto() + "xml/"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(readFile(t.pasta().texto() + "xml/" + notas[i].NumID() + "-nfe.xml"),
                  notas[i].XMLOriginal());

    ASSERT_TRUE(notas.GravarTXT());
    const std::string txt = readFile(t.pasta().texto() + "salvar/NFe.TXT");
    EXPECT_TRUE(txt.starts_with("NOTA FISCAL|2\r\n")) << txt.substr(0, 30);
    EXPECT_EQ(txt.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(txt.find(notas[1].NumID()), std::string::npos);
}

// An empty collection gives an empty INI. After one note is written, loading its INI into another
// component reproduces the same key and the same original XML.
TEST(NotasFiscaisTest, IniFormRoundTrip) {
    ComponenteDeTeste t;
    auto &notas = t.nfe.NotasFiscais();
    EXPECT_EQ(notas.GerarIni(), "");
    t.AdicionarNFe().GerarXML();
    const std::string ini = notas.GerarIni();
    ASSERT_FALSE(ini.empty());

    ComponenteDeTeste outro;
    ASSERT_TRUE(outro.nfe.NotasFiscais().LoadFromIni(ini));
    EXPECT_EQ(outro.nfe.NotasFiscais()[0].NumID(), notas[0].NumID());
    EXPECT_EQ(outro.nfe.NotasFiscais()[0].XMLOriginal(), notas[0].XMLOriginal());
}

} // namespace
} // namespace orvo
