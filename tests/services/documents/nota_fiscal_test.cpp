// One invoice document: defaults, texts, file names, validation, signing
// and saving.

#include "platform/util/files.h"
#include "services/danfe_report_base.h"
#include "support/security/signer_test_support.h"
#include "support/serialization/nfe_writer_support.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// Minimal print component: it names its class and appends a text with the invoice number (-1 for a
// null invoice) to the stream; it overrides nothing else, so Imprimir reaches the base class's
// not-implemented error.
class ImpressaoGravada : public DANFeReportBase {
public:
    std::string NomeClasse() const override { return "ImpressaoGravada"; }
    void ImprimirDANFEPDF(std::string &AStream, TNFe *ANFe) override {
        AStream += "PDF de " + std::to_string(ANFe ? ANFe->Ide.nNF : -1);
    }
};

// Runs f and returns the what() text of any std::exception it throws, or a fixed marker when
// nothing is thrown, so error messages can be compared with EXPECT_EQ.
std::string mensagemDe(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nenhuma exceção)";
}

// Lists every regular file under the folder recursively; a missing folder gives an empty list
// instead of an exception.
std::vector<std::filesystem::path> arquivosEm(const std::filesystem::path &pasta) {
    std::vector<std::filesystem::path> r;
    if (std::filesystem::exists(pasta))
        for (const auto &e : std::filesystem::recursive_directory_iterator(pasta))
            if (e.is_regular_file())
                r.push_back(e.path());
    return r;
}

TEST(NotaFiscalTest, NewDocumentTakesItsDefaultsFromTheConfiguration) {
    TOrvoNFe nfe;
    auto &conf = nfe.Configuracoes();
    conf.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    conf.Geral().VersaoDF = TpcnVersaoDF::ve310;
    conf.Geral().FormaEmissao = TpcnTipoEmissao::teOffLine;
    conf.WebServices().Ambiente = TpcnTipoAmbiente::taProducao;

    // Settings made before Add are copied into the new TNFe: NFC-e gives modelo 65 and ve310 gives
    // version 3.1, alongside fixed defaults such as country 1058 "BRASIL" and "SEM NUMERO".
    const TNFe &sem = nfe.NotasFiscais().Add().NFe();
    EXPECT_EQ(sem.Ide.verProc, "OrvoNFe");
    EXPECT_EQ(sem.Ide.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(sem.Ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(sem.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(sem.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(sem.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(sem.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(sem.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(sem.Ide.modelo, 65);
    EXPECT_EQ(sem.infNFe.Versao, 3.1);
    EXPECT_EQ(sem.Ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(sem.Ide.tpEmis, TpcnTipoEmissao::teOffLine);
    // tpImp keeps TNFe's own default while no print component is attached; after SetDANFE, a new
    // invoice takes the component's print type.
    EXPECT_EQ(sem.Ide.tpImp, TNFe().Ide.tpImp);

    ImpressaoGravada impressao;
    impressao.SetTipoDANFE(TpcnTipoImpressao::tiNFCe);
    nfe.SetDANFE(&impressao);
    EXPECT_EQ(nfe.NotasFiscais().Add().NFe().Ide.tpImp, TpcnTipoImpressao::tiNFCe);
}

TEST(NotaFiscalTest, XMLOriginalSetter) {
    ComponenteDeTeste t;
    t.nfe.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal &nota = t.AdicionarNFe();

    const std::string declarado = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>ação</a>";
    // Text already declared as UTF-8 is kept unchanged.
    nota.SetXMLOriginal(declarado);
    EXPECT_EQ(nota.XMLOriginal(), declarado);

    // Text that already holds a Signature is taken as signed, so the signed and original texts
    // become the same.
    nota.SetXMLOriginal("<NFe><Signature>x</Signature></NFe>");
    EXPECT_EQ(nota.XMLAssinado(), nota.XMLOriginal());

    // A text without signature empties the signed text, so reading it signs
    // the model anew.
    nota.SetXMLOriginal("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>a\xE7\xE3o</a>");
    // ISO-8859-1 input is converted to UTF-8, and its declaration is rewritten to say so.
    EXPECT_EQ(nota.XMLOriginal(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ação</a>");
    EXPECT_NE(nota.XMLAssinado().find("<SignatureValue>"), std::string::npos);
}

TEST(NotaFiscalTest, FileNames) {
    ComponenteDeTeste t;
    NotaFiscal &nota = t.AdicionarNFe();
    // Before GerarXML there is no valid key, so naming the file throws.
    EXPECT_EQ(mensagemDe([&] { nota.CalcularNomeArquivoCompleto(); }),
              "ID Inválido. Impossível Salvar XML");

    nota.GerarXML();
    const std::string chave = nota.NumID();
    ASSERT_EQ(chave.size(), 44u);
    struct Caso {
        std::string nome, pasta, esperado;
    };
    // An absolute name ignores the folder; a relative name with no folder is kept as is; the
    // folder is trimmed and gets exactly one separator; an empty name becomes "<key>-nfe.xml" in
    // the folder.
    const Caso casos[] = {
        {"/x/y/nota.xml", "/outra", "/x/y/nota.xml"},
        {"sub/nota.xml", "", "sub/nota.xml"},
        {"nota.xml", "  /var/pasta  ", "/var/pasta/nota.xml"},
        {"nota.xml", "/var/pasta/", "/var/pasta/nota.xml"},
        {"", "/var/pasta", "/var/pasta/" + chave + "-nfe.xml"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(nota.CalcularNomeArquivoCompleto(c.nome, c.pasta), c.esperado)
            << c.nome << " | " << c.pasta;

    const std::string padrao = nota.CalcularNomeArquivoCompleto();
    // With no arguments, the name lies in an "nfe/" subfolder of the configured folder and ends in
    // the key's default name.
    EXPECT_TRUE(padrao.starts_with(t.pasta().texto() + "nfe/")) << padrao;
    EXPECT_TRUE(padrao.ends_with("/" + chave + "-nfe.xml")) << padrao;
}

TEST(NotaFiscalTest, AKeyChangeRenamesTheFileInItsFolder) {
    ComponenteDeTeste t;
    NotaFiscal &nota = t.AdicionarNFe();
    // GerarXML leaves an empty NomeArq empty and keeps a chosen name while the key is unchanged;
    // once nNF changes the key, the name becomes the new key's default name in the same folder.
    nota.GerarXML();
    EXPECT_EQ(nota.NomeArq(), "") << "an empty name stays empty";

    nota.SetNomeArq("/pasta/escolhida/nome-livre.xml");
    nota.GerarXML();
    EXPECT_EQ(nota.NomeArq(), "/pasta/escolhida/nome-livre.xml") << "same key, same name";

    nota.NFe().Ide.nNF = 4321;
    nota.GerarXML();
    EXPECT_EQ(nota.NomeArq(), "/pasta/escolhida/" + nota.NumID() + "-nfe.xml");
}

TEST(NotaFiscalTest, ValidarWithoutNFeElementRaisesTheShortOrTheLongText) {
    ComponenteDeTeste t;
    NotaFiscal &nota = t.AdicionarNFe();
    nota.SetXMLOriginal("<outro/>");
    const std::string curto = "Falha na validação dos dados da nota: 1234\r\n";

    // Without ExibirErroSchema, the exception carries only the short text naming nNF 1234; with
    // it, the detail follows after a blank line, and ErroValidacao and ErroValidacaoCompleto hold
    // the short and long texts.
    t.nfe.Configuracoes().Geral().ExibirErroSchema = false;
    EXPECT_EQ(mensagemDe([&] { nota.Validar(); }), curto);
    t.nfe.Configuracoes().Geral().ExibirErroSchema = true;
    EXPECT_EQ(mensagemDe([&] { nota.Validar(); }), curto + "\r\nNFe não encontrada no XML");
    EXPECT_EQ(nota.ErroValidacao(), curto);
    EXPECT_EQ(nota.ErroValidacaoCompleto(), curto + "\r\nNFe não encontrada no XML");
}

TEST(NotaFiscalTest, ValidarReportsASchemaFailure) {
    ComponenteDeTeste t;
    NotaFiscal &nota = t.AdicionarNFe();
    // An empty emitter name lets generation finish with alerts, but schema validation then throws,
    // and the full error begins with the short one and adds detail.
    nota.NFe().Emit.xNome = "";
    testing::PreencherAssinaturaFicticia(nota.NFe());
    nota.GerarXML();
    EXPECT_FALSE(nota.Alertas().empty());
    EXPECT_THROW(nota.Validar(), EOrvoNFeException);
    EXPECT_TRUE(nota.ErroValidacaoCompleto().starts_with(nota.ErroValidacao()));
    EXPECT_GT(nota.ErroValidacaoCompleto().size(), nota.ErroValidacao().size());
}

TEST(NotaFiscalTest, SignedNFeValidatesAndVerifies) {
    ComponenteDeTeste t;
    t.nfe.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal &nota = t.AdicionarNFe();
    // With saving off, signing makes the signed text the original and sets URI to "#NFe" plus the
    // key; an NF-e gets no QR code, the invoice passes validation and both verifiers, and no file
    // is written.
    nota.Assinar();

    EXPECT_EQ(nota.XMLAssinado(), nota.XMLOriginal());
    EXPECT_EQ(nota.NFe().signature.URI, "#NFe" + nota.NumID());
    EXPECT_FALSE(nota.NFe().signature.DigestValue.empty());
    EXPECT_TRUE(nota.NFe().infNFeSupl.qrCode.empty()) << "an NF-e gets no QR code";
    EXPECT_NO_THROW(nota.Validar());
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
    std::string saida;
    EXPECT_EQ(testing::XmlsecVerify(nota.XMLAssinado(), "infNFe", saida), 0) << saida;
    EXPECT_TRUE(arquivosEm(t.pasta().caminho()).empty());

    // Changing xNome after signing must break verification, with the error naming nNF 1234.
    nota.SetXMLAssinado(testing::ReplaceFirst(nota.XMLAssinado(), "<xNome>", "<xNome>OUTRA "));
    EXPECT_FALSE(nota.VerificarAssinatura());
    EXPECT_TRUE(
        nota.ErroValidacao().starts_with("Falha na validação da assinatura da nota: 1234\r\n"))
        << nota.ErroValidacao();
}

// Canonical XML without comments keeps processing instructions: one inside
// infNFe (or SignedInfo) of an invoice read back is part of what is signed,
// with or without a declaration before it, so one added after signing breaks
// the signature and one signed in place verifies, here as with xmlsec1. One
// outside infNFe, or a comment, changes nothing.
TEST(NotaFiscalTest, ProcessingInstructionsOfAnInvoiceReadBackAreSigned) {
    ComponenteDeTeste t;
    t.nfe.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal &nota = t.AdicionarNFe();
    nota.Assinar();
    const std::string assinada = nota.XMLAssinado();
    // The XML declaration, up to and including the first "?>", which is cut off later to test
    // input without one.
    const std::string declaracao = assinada.substr(0, assinada.find("?>") + 2);
    ASSERT_EQ(declaracao.rfind("<?xml ", 0), 0u) << assinada;
    // The whole start tag of infNFe with its attributes, so a processing instruction can be placed
    // right after it.
    const std::string inicioInfNFe =
        assinada.substr(assinada.find("<infNFe "), assinada.find('>', assinada.find("<infNFe ")) +
                                                       1 - assinada.find("<infNFe "));

    struct Caso {
        const char *onde;
        std::string de;
        std::string para;
        bool assinada; // inside infNFe or SignedInfo
    };
    const Caso casos[] = {
        {"before the end of infNFe", "</infNFe>", "<?pi x?></infNFe>", true},
        {"without data, right after the start of infNFe", inicioInfNFe, inicioInfNFe + "<?pi?>",
         true},
        {"in a nested element", "<xNome>", "<xNome><?pi a  b ?>", true},
        {"between two elements of infNFe", "</ide>", "</ide><?pi x?>", true},
        {"in SignedInfo", "<SignedInfo>", "<SignedInfo><?pi x?>", true},
        {"between infNFe and Signature", "</infNFe>", "</infNFe><?pi x?>", false},
        {"before the root", "<NFe ", "<?pi x?><NFe ", false},
        {"a comment before the end of infNFe", "</infNFe>", "<!-- x --></infNFe>", false},
    };
    // Loads the text into a fresh component and reports whether its signature checks; any failure
    // must be a DigestValue or SignatureValue mismatch rather than a load or parse error.
    auto conferida = [](const std::string &texto) {
        ComponenteDeTeste lida;
        EXPECT_TRUE(lida.nfe.NotasFiscais().LoadFromString(texto, false));
        if (lida.nfe.NotasFiscais().Count() != 1)
            return false;
        NotaFiscal &nota = lida.nfe.NotasFiscais().Items(0);
        const bool valida = nota.VerificarAssinatura();
        EXPECT_TRUE(valida ||
                    nota.ErroValidacao().find("DigestValue não confere") != std::string::npos ||
                    nota.ErroValidacao().find("SignatureValue não confere") != std::string::npos)
            << nota.ErroValidacao();
        return valida;
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.onde);
        const std::string acrescentada = testing::ReplaceFirst(assinada, c.de, c.para);
        std::string saida;
        // xmlsec1 must accept the text exactly when the insertion lies outside the signed part,
        // and the component's own check must agree, with or without the declaration.
        EXPECT_EQ(testing::XmlsecVerify(acrescentada, "infNFe", saida) == 0, !c.assinada) << saida;
        EXPECT_EQ(conferida(acrescentada), !c.assinada);
        EXPECT_EQ(conferida(acrescentada.substr(declaracao.size())), !c.assinada)
            << "sem declaração";
        // Re-signing is skipped for the SignedInfo case; every other case re-signs the altered
        // text, which must keep the insertion and verify both ways.
        if (c.de == "<SignedInfo>")
            continue;
        // Signs the altered text again with "NFe" as the document element and "infNFe" as the
        // signed element, leaving the remaining arguments empty.
        const std::string assinadaCom =
            t.nfe.SSL().Assinar(acrescentada, "NFe", "infNFe", "", "", "", "", "");
        ASSERT_NE(assinadaCom.find(c.para), std::string::npos) << assinadaCom;
        EXPECT_EQ(testing::XmlsecVerify(assinadaCom, "infNFe", saida), 0) << saida;
        EXPECT_TRUE(conferida(assinadaCom));
        EXPECT_TRUE(conferida(assinadaCom.substr(declaracao.size()))) << "sem declaração";
    }
}

TEST(NotaFiscalTest, SignedNFCeCarriesItsQRCodeAndStillVerifies) {
    ComponenteDeTeste t;
    t.nfe.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal &nota = t.AdicionarNFCe();
    // Characters the writer escapes and the signer may serialise otherwise.
    nota.NFe().InfAdic.infCpl = "Obs \"aspas\" 'apos' > fim & cia";
    nota.Assinar();

    const TNFe &n = nota.NFe();
    // For an NFC-e, signing fills qrCode from GetURLQRCode and urlChave with the consultation URL,
    // and places infNFeSupl before Signature inside the signed text.
    EXPECT_EQ(n.infNFeSupl.qrCode, t.nfe.GetURLQRCode(n));
    EXPECT_TRUE(n.infNFeSupl.qrCode.starts_with(
        "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + nota.NumID() + "|2|1|1|"))
        << n.infNFeSupl.qrCode;
    EXPECT_EQ(n.infNFeSupl.urlChave, "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");

    const std::string &xml = nota.XMLAssinado();
    EXPECT_EQ(xml, nota.XMLOriginal());
    const auto supl = xml.find("<infNFeSupl>");
    ASSERT_NE(supl, std::string::npos);
    EXPECT_LT(supl, xml.find("<Signature"));
    EXPECT_NE(xml.find(testing::Conteudo(xml, "qrCode")), std::string::npos);
    // The DigestValue in the text equals the one stored back into the TNFe.
    EXPECT_EQ(testing::Conteudo(xml, "DigestValue"), n.signature.DigestValue);

    EXPECT_NO_THROW(nota.Validar());
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
    std::string saida;
    EXPECT_EQ(testing::XmlsecVerify(xml, "infNFe", saida), 0) << saida;
}

TEST(NotaFiscalTest, NFCeWithoutCSCIsNotSigned) {
    ComponenteDeTeste t;
    t.nfe.Configuracoes().Geral().SetCSC("");
    NotaFiscal &nota = t.AdicionarNFCe();
    // With an empty CSC, Assinar throws before producing anything, so the original text stays
    // empty and no file is written.
    EXPECT_EQ(mensagemDe([&] { nota.Assinar(); }), "CSC (token) da NFC-e não configurado.");
    EXPECT_EQ(nota.XMLOriginal(), "");
    EXPECT_TRUE(arquivosEm(t.pasta().caminho()).empty());
}

TEST(NotaFiscalTest, SavingOnSigningFollowsTheFileSettings) {
    ComponenteDeTeste t;
    auto &arquivos = t.nfe.Configuracoes().Arquivos();
    // With SalvarApenasNFeProcessadas set, signing writes nothing; once it is cleared, signing
    // saves to NomeArq, and the file holds exactly the signed text.
    arquivos.Salvar = true;
    arquivos.SalvarApenasNFeProcessadas = true;
    NotaFiscal &nota = t.AdicionarNFe();
    nota.Assinar();
    EXPECT_TRUE(arquivosEm(t.pasta().caminho()).empty());

    arquivos.SalvarApenasNFeProcessadas = false;
    nota.SetNomeArq(t.pasta().texto() + "escolhido.xml");
    nota.Assinar();
    const auto arquivos2 = arquivosEm(t.pasta().caminho());
    ASSERT_EQ(arquivos2.size(), 1u);
    EXPECT_EQ(arquivos2[0].filename(), "escolhido.xml");
    EXPECT_EQ(readFile(arquivos2[0]), nota.XMLAssinado());
}

TEST(NotaFiscalTest, ReadingXMLAssinadoSignsFirst) {
    ComponenteDeTeste t;
    t.nfe.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal &nota = t.AdicionarNFe();
    // Reading XMLAssinado from a note that was never signed signs it first.
    EXPECT_NE(nota.XMLAssinado().find("<SignatureValue>"), std::string::npos);
}

TEST(NotaFiscalTest, PrintingNeedsAPrintComponent) {
    ComponenteDeTeste t;
    NotaFiscal &nfe = t.AdicionarNFe();
    // Without a print component, the error names DANFe or DANFCe according to the configured
    // model.
    EXPECT_EQ(mensagemDe([&] { nfe.Imprimir(); }), "Componente DANFe não associado.");
    t.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_EQ(mensagemDe([&] { nfe.ImprimirPDF(); }), "Componente DANFCe não associado.");

    ImpressaoGravada impressao;
    t.nfe.SetDANFE(&impressao);
    std::string buffer = "resto anterior";
    // ImprimirPDF replaces the buffer's earlier content instead of appending to it.
    EXPECT_TRUE(nfe.ImprimirPDF(buffer));
    EXPECT_EQ(buffer, "PDF de 1234");
    EXPECT_EQ(mensagemDe([&] { nfe.Imprimir(); }),
              "ImprimirDANFE não implementado em: ImpressaoGravada");
    // Sending e-mail needs its own component, even when a print component is attached.
    EXPECT_EQ(mensagemDe([&] { nfe.EnviarEmail("a@b.example", "Nota"); }),
              "Componente OrvoMail não associado");
}

TEST(NotaFiscalTest, WritesXMLTXTAndBuffer) {
    ComponenteDeTeste t;
    NotaFiscal &nota = t.AdicionarNFe();
    std::string buffer = "antes";
    // GravarStream replaces the buffer with the original XML.
    EXPECT_TRUE(nota.GravarStream(buffer));
    EXPECT_EQ(buffer, nota.XMLOriginal());

    // An empty name writes "<key>-nfe.xml" into the given folder and stores that path in NomeArq.
    EXPECT_TRUE(nota.GravarXML("", t.pasta().texto() + "xml"));
    EXPECT_EQ(nota.NomeArq(), t.pasta().texto() + "xml/" + nota.NumID() + "-nfe.xml");
    EXPECT_EQ(readFile(nota.NomeArq()), nota.XMLOriginal());

    // The TXT form is written under a ".txt" name with no XML declaration, while NomeArq becomes
    // the given ".xml" name in that folder.
    EXPECT_TRUE(nota.GravarTXT("nota.xml", t.pasta().texto() + "txt"));
    const std::string txt = readFile(t.pasta().texto() + "txt/nota.txt");
    EXPECT_TRUE(txt.starts_with("NOTA FISCAL|") || txt.starts_with("A|")) << txt.substr(0, 40);
    EXPECT_EQ(txt.find("<?xml"), std::string::npos);
    EXPECT_EQ(nota.NomeArq(), t.pasta().texto() + "txt/nota.xml");
}

} // namespace
} // namespace orvo
