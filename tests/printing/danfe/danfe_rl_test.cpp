/*
 * Tests invoice printing and PDF output of the DANFe component, using small test templates placed
 * in the template table so that what each report saw can be recorded. Each template's beforePrint
 * stores a record in a shared spy: template kind, key, PDF offset, cancelled mark and individual
 * index. The template can also be told to throw on one key. The fixture links the component to
 * fake printer and preview ports, a scratch PDF folder and an NF-e component. Tests load invoices,
 * call an operation, then check jobs, pages, files, names and the spy. SetUp must register the
 * test templates before any print call, and TearDown restores the previous factories.
 */
#include "printing/danfe/danfe_rl.h"
#include "printing/danfe/danfe_rl_form.h"

#include "platform/exceptions.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/types/datetime.h"
#include "platform/util/strings.h"
#include "services/documents/notas_fiscais.h"
#include "services/orvo_nfe.h"
#include "support/printing/portas_falsas.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvo {
namespace {

using testing::ImpressoraFalsa;
using testing::PastaDeTeste;
using testing::PreviewFalso;

// What the test templates saw when their report was prepared.
struct Preparo {
    TModeloDANFeRL modelo;
    std::string chave;
    // The fpAuxDiferencaPDF the form saw: 0 when printing, 10 during PDF file runs in these tests.
    int auxDiferencaPDF;
    bool cancelada;
    // The individual index at render time. During a file run it counts the invoice's position, and
    // it is back to 0 afterwards.
    int indiceImpressao;
};

struct Espiao {
    std::vector<Preparo> preparos;
    // Each ModeloDeTeste constructor raises this count and its destructor lowers it. TearDown
    // expects 0, so a form left alive on any path fails the test.
    int formulariosVivos = 0;
    std::string falharNaChave; // the template raises while preparing this key
};

// The templates are built by factories with no access to the fixture, so they reach the spy
// through this function-local static. SetUp resets it before each test.
Espiao &espiao() {
    static Espiao e;
    return e;
}

// A small template: the key and "fl. n/m" on every page, one page per item.
class ModeloDeTeste : public TfrlDANFeRL {
public:
    // The key label and page field sit on a page header band, so every page repeats them. next
    // yields records while the record number does not pass the item count, and the 900-high detail
    // band gives each item its own page.
    explicit ModeloDeTeste(TModeloDANFeRL modelo) : modelo_(modelo) {
        ++espiao().formulariosVivos;
        report::Band &cabecalho = RLNFe.addBand(report::BandKind::PageHeader, "rlbCabecalho", 40);
        report::Label &chave = cabecalho.add<report::Label>("rllChave");
        chave.setBounds(0, 0, 500, 20);
        report::PageField &folha = cabecalho.add<report::PageField>("rllFolha");
        folha.setBounds(550, 0, 100, 20);
        folha.prefix = "fl. ";
        RLNFe.body().next = [this](int registro) { return registro <= fpNFe->Det.Count(); };
        RLNFe.body()
            .addDetail("rlbItem", 900)
            .add<report::Label>("rllItem")
            .setBounds(0, 0, 200, 20);
        // The lambda holds a reference to the label, which the band owns and which lives as long
        // as the form.
        RLNFe.beforePrint = [this, &chave](report::Report &) {
            chave.text = onlyDigits(fpNFe->infNFe.ID);
            // The throw comes before the record is pushed, so a failing key never shows up in
            // preparos.
            if (chave.text == espiao().falharNaChave)
                throw EOrvoException("falha no modelo");
            // Outside a PDF run the document information is the template's.
            if (RLPDFFilter1.info.title.empty())
                RLPDFFilter1.info.title = "modelo " + chave.text;
            espiao().preparos.push_back({modelo_, chave.text, fpAuxDiferencaPDF, fpDANFe->Cancelada,
                                         fpDANFe->IndiceImpressaoIndividual()});
        };
    }
    ~ModeloDeTeste() override { --espiao().formulariosVivos; }

private:
    TModeloDANFeRL modelo_;
};

// SetUp and TearDown walk this array by index, so anteriores_ lines up with it entry for entry.
constexpr std::array kModelos{TModeloDANFeRL::mdRetrato, TModeloDANFeRL::mdPaisagem,
                              TModeloDANFeRL::mdSimplificado, TModeloDANFeRL::mdEtiqueta};

// A 44-character key: a fixed 25-digit prefix, the number padded to 9 digits by zeroFill (invoice
// 2 gives 000000002), then fixed digits.
std::string chaveDaNota(int nNF) {
    return "3526031122233300018155001" + zeroFill(nNF, 9) + "1" + "12345678" + "9";
}

// A component with the test templates in the table and fake ports, linked to
// an NF-e component holding invoices 1, 2 and 3 of 1, 2 and 3 items (pages).
class DANFeRLTeste : public ::testing::Test {
protected:
    // RegistrarModelo returns the factory it replaces; keeping them lets TearDown restore them for
    // other tests.
    void SetUp() override {
        espiao() = Espiao{};
        for (TModeloDANFeRL modelo : kModelos)
            anteriores_.push_back(TfrlDANFeRL::RegistrarModelo(
                modelo, [modelo] { return std::make_unique<ModeloDeTeste>(modelo); }));
        danfe.SetPortaImpressora(&impressora);
        danfe.SetPortaPreview(&preview);
        danfe.SetPathPDF(pasta.texto());
        danfe.SetOrvoNFe(&componente);
    }
    // Restores in kModelos order so each kind gets back its own previous factory.
    void TearDown() override {
        for (std::size_t i = 0; i < kModelos.size(); ++i)
            TfrlDANFeRL::RegistrarModelo(kModelos[i], std::move(anteriores_[i]));
        EXPECT_EQ(espiao().formulariosVivos, 0) << "every form is freed";
    }

    // Invoice n gets n items and therefore n pages, so the default three invoices make 1 + 2 + 3 =
    // 6 pages.
    void carregarNotas(int quantas = 3) {
        for (int n = 1; n <= quantas; ++n) {
            TNFe &nfe = componente.NotasFiscais().Add().NFe();
            nfe.infNFe.ID = "NFe" + chaveDaNota(n);
            nfe.Ide.nNF = n;
            nfe.Ide.modelo = 55;
            for (int item = 0; item < n; ++item)
                nfe.Det.Add();
        }
    }
    TNFe &nota(int i) { return componente.NotasFiscais().Items(i).NFe(); }

    // Keys in the order forms were prepared, which is the order the invoices were rendered.
    std::vector<std::string> chavesPreparadas() const {
        std::vector<std::string> chaves;
        for (const Preparo &p : espiao().preparos)
            chaves.push_back(p.chave);
        return chaves;
    }

    PastaDeTeste pasta;
    TOrvoNFe componente;
    TOrvoNFeDANFeRL danfe;
    ImpressoraFalsa impressora;
    PreviewFalso preview;

private:
    std::vector<TFabricaDANFeRL> anteriores_;
};

// --- Template choice ------------------------------------------------------------------

TEST(TfrlDANFeRL, TemplateChoiceByTypeThenLabelFlag) {
    using enum TpcnTipoImpressao;
    using enum TModeloDANFeRL;
    struct Caso {
        TpcnTipoImpressao tipo;
        bool etiqueta;
        TModeloDANFeRL esperado;
    };
    // Landscape and simplified types win over the label flag. Otherwise the flag picks the label
    // template, and every other type, NFC-e included, falls back to portrait.
    const Caso casos[] = {
        {tiPaisagem, false, mdPaisagem},         {tiPaisagem, true, mdPaisagem},
        {tiSimplificado, false, mdSimplificado}, {tiSimplificado, true, mdSimplificado},
        {tiRetrato, true, mdEtiqueta},           {tiNFCe, true, mdEtiqueta},
        {tiSemGeracao, true, mdEtiqueta},        {tiRetrato, false, mdRetrato},
        {tiSemGeracao, false, mdRetrato},        {tiNFCe, false, mdRetrato},
        {tiMsgEletronica, false, mdRetrato},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string(enumName(caso.tipo)) + (caso.etiqueta ? " etiqueta" : ""));
        EXPECT_EQ(TfrlDANFeRL::EscolherModelo(caso.tipo, caso.etiqueta), caso.esperado);
    }
    EXPECT_EQ(TfrlDANFeRL::NomeModelo(mdPaisagem), "TfrlDANFeRLPaisagem");
    EXPECT_EQ(TfrlDANFeRL::NomeModelo(mdEtiqueta), "TfrlDANFeRLEtiqueta");
}

TEST_F(DANFeRLTeste, EveryOperationRunsTheTemplateChosenAtThatCall) {
    carregarNotas(1);
    struct Caso {
        TpcnTipoImpressao tipo;
        bool etiqueta;
        TModeloDANFeRL esperado;
    };
    const Caso casos[] = {
        {TpcnTipoImpressao::tiPaisagem, true, TModeloDANFeRL::mdPaisagem},
        {TpcnTipoImpressao::tiSimplificado, false, TModeloDANFeRL::mdSimplificado},
        {TpcnTipoImpressao::tiRetrato, true, TModeloDANFeRL::mdEtiqueta},
        {TpcnTipoImpressao::tiNFCe, false, TModeloDANFeRL::mdRetrato},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(enumName(caso.tipo));
        danfe.SetTipoDANFE(caso.tipo);
        danfe.Etiqueta = caso.etiqueta;
        espiao().preparos.clear();
        danfe.ImprimirDANFE();
        danfe.ImprimirDANFEPDF();
        std::string stream;
        danfe.ImprimirDANFEPDF(stream, &nota(0));
        // Printing, the file PDF and the stream each prepare one form for the single invoice,
        // giving three records per case. All of them must use the template chosen from that call's
        // type and flag.
        ASSERT_EQ(espiao().preparos.size(), 3u);
        for (const Preparo &p : espiao().preparos)
            EXPECT_EQ(p.modelo, caso.esperado);
    }
}

TEST_F(DANFeRLTeste, TemplateMissingFromTheTableIsNamed) {
    carregarNotas(1);
    // An empty factory removes the landscape template, so the error names the missing class as
    // NomeModelo spells it.
    TFabricaDANFeRL paisagem = TfrlDANFeRL::RegistrarModelo(TModeloDANFeRL::mdPaisagem, {});
    danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
    try {
        danfe.ImprimirDANFE();
        FAIL() << "no exception";
    } catch (const EOrvoNFeException &e) {
        EXPECT_STREQ(e.what(), "Modelo de DANFE não disponível: TfrlDANFeRLPaisagem");
    }
    TfrlDANFeRL::RegistrarModelo(TModeloDANFeRL::mdPaisagem, std::move(paisagem));
}

TEST(TOrvoNFeDANFeRL, ExibeEanIsOffWhilePortrait) {
    TOrvoNFeDANFeRL danfe;
    ASSERT_EQ(danfe.TipoDANFE(), TpcnTipoImpressao::tiRetrato);
    // In portrait the setter has no effect.
    danfe.SetExibeEAN(true);
    EXPECT_FALSE(danfe.ExibeEAN());

    danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
    danfe.SetExibeEAN(true);
    EXPECT_TRUE(danfe.ExibeEAN());
    danfe.SetTipoDANFE(TpcnTipoImpressao::tiSimplificado);
    EXPECT_TRUE(danfe.ExibeEAN()) << "only portrait turns it off";
    danfe.SetTipoDANFE(TpcnTipoImpressao::tiRetrato);
    // Switching to portrait clears the flag, and switching away does not bring it back.
    EXPECT_FALSE(danfe.ExibeEAN());
    danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
    EXPECT_FALSE(danfe.ExibeEAN()) << "stays off until set again";
}

TEST(TOrvoNFeDANFeRL, DefaultsAndFontFamilies) {
    TOrvoNFeDANFeRL danfe;
    EXPECT_EQ(danfe.LarguraCodProd, 54);
    EXPECT_EQ(danfe.AltLinhaComun, 30);
    EXPECT_EQ(danfe.EspacoEntreProdutos, 7);
    EXPECT_EQ(danfe.Fonte.Nome, TNomeFonte::nfTimesNewRoman);
    EXPECT_EQ(danfe.Fonte.TamanhoFonteRazaoSocial, 8);
    EXPECT_EQ(danfe.Fonte.TamanhoFonteEndereco, 0);
    EXPECT_EQ(FamiliaDaFonte(TNomeFonte::nfTimesNewRoman), "Times New Roman");
    EXPECT_EQ(FamiliaDaFonte(TNomeFonte::nfCourierNew), "Courier New");
    EXPECT_EQ(FamiliaDaFonte(TNomeFonte::nfArial), "Arial");
}

TEST(TOrvoNFeDANFeRL, SummarisedOperationsAreNotImplemented) {
    TOrvoNFeDANFeRL danfe;
    std::string stream;
    struct Caso {
        std::string mensagem;
        std::function<void()> chamada;
    };
    // Both PDF overloads report the same name in their message.
    const Caso casos[] = {
        {"ImprimirDANFEResumido não implementado em: TOrvoNFeDANFeRL",
         [&] { danfe.ImprimirDANFEResumido(); }},
        {"ImprimirDANFEResumidoPDF não implementado em: TOrvoNFeDANFeRL",
         [&] { danfe.ImprimirDANFEResumidoPDF(); }},
        {"ImprimirDANFEResumidoPDF não implementado em: TOrvoNFeDANFeRL",
         [&] { danfe.ImprimirDANFEResumidoPDF(stream); }},
    };
    for (const Caso &caso : casos) {
        try {
            caso.chamada();
            ADD_FAILURE() << "no exception for " << caso.mensagem;
        } catch (const EOrvoNFeException &e) {
            EXPECT_EQ(e.what(), caso.mensagem);
        }
    }
}

// --- Printing -----------------------------------------------------------------------------

TEST_F(DANFeRLTeste, EmptyCollectionPrintsAndWritesNothing) {
    // Preview is off, so any output would go to the fake printer. Nothing is produced, the stream
    // keeps its old text and the folder stays empty.
    danfe.MostraPreview = false;
    danfe.ImprimirDANFE();
    danfe.ImprimirDANFECancelado();
    danfe.ImprimirDANFEPDF();
    std::string stream = "anterior";
    danfe.ImprimirDANFEPDF(stream);
    EXPECT_TRUE(impressora.trabalhos.empty());
    EXPECT_TRUE(preview.mostrados.empty());
    EXPECT_TRUE(espiao().preparos.empty());
    EXPECT_EQ(danfe.ArquivoPDF(), "");
    EXPECT_EQ(stream, "anterior");
    EXPECT_TRUE(std::filesystem::is_empty(pasta.caminho()));
}

TEST_F(DANFeRLTeste, CollectionPrintsAsOneJobWithPageNumbersPerInvoice) {
    carregarNotas();
    danfe.MostraPreview = false;
    danfe.SetNumCopias(2);
    danfe.ImprimirDANFE();

    ASSERT_EQ(impressora.trabalhos.size(), 1u);
    // Copies reach the port as a count on the one job rather than as repeated pages.
    EXPECT_EQ(impressora.copias, 2);
    const report::DisplayList &trabalho = impressora.trabalhos[0];
    // Pages come from the three invoices in turn. The page field restarts for each invoice, so
    // invoice 3 reads "fl. 1/3" to "fl. 3/3".
    ASSERT_EQ(trabalho.pages.size(), 6u);
    const std::vector<std::pair<std::string, std::string>> esperado = {
        {chaveDaNota(1), "fl. 1/1"}, {chaveDaNota(2), "fl. 1/2"}, {chaveDaNota(2), "fl. 2/2"},
        {chaveDaNota(3), "fl. 1/3"}, {chaveDaNota(3), "fl. 2/3"}, {chaveDaNota(3), "fl. 3/3"},
    };
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> textos = testing::textosDaPagina(trabalho.pages[i]);
        ASSERT_GE(textos.size(), 2u);
        EXPECT_EQ(textos[0], esperado[i].first);
        EXPECT_EQ(textos[1], esperado[i].second);
    }
    EXPECT_EQ(chavesPreparadas(),
              (std::vector<std::string>{chaveDaNota(1), chaveDaNota(2), chaveDaNota(3)}));
    // Plain printing uses no PDF offset.
    for (const Preparo &p : espiao().preparos)
        EXPECT_EQ(p.auxDiferencaPDF, 0);
    EXPECT_EQ(danfe.ArquivoPDF(), "") << "printing leaves the PDF names alone";
}

TEST_F(DANFeRLTeste, GivenInvoiceAloneIsPrinted) {
    carregarNotas();
    danfe.MostraPreview = false;
    // nota(1) is the second invoice, with two items and so two pages.
    danfe.ImprimirDANFE(&nota(1));
    ASSERT_EQ(impressora.trabalhos.size(), 1u);
    EXPECT_EQ(impressora.trabalhos[0].pages.size(), 2u);
    EXPECT_EQ(chavesPreparadas(), std::vector<std::string>{chaveDaNota(2)});
}

TEST_F(DANFeRLTeste, PreviewShowsTheWholeJobWithItsCaption) {
    carregarNotas();
    // MostraPreview is left at its default here, and the whole job goes to the preview only.
    danfe.ImprimirDANFE();
    EXPECT_TRUE(impressora.trabalhos.empty());
    ASSERT_EQ(preview.mostrados.size(), 1u);
    EXPECT_EQ(preview.mostrados[0].pages.size(), 6u);
    EXPECT_EQ(preview.opcoes[0].caption, "DANFe");
    EXPECT_EQ(preview.opcoes[0].pdfInfo.title, "modelo " + chaveDaNota(3))
        << "a PDF saved from the preview is written by the last form's PDF output";
}

TEST_F(DANFeRLTeste, FormsAreFreedAndCanceladaClearedWhenTheTemplateRaises) {
    carregarNotas();
    // The template throws on the second invoice, after the first form was prepared and recorded.
    espiao().falharNaChave = chaveDaNota(2);
    danfe.MostraPreview = false;
    EXPECT_THROW(danfe.ImprimirDANFECancelado(), EOrvoException);
    // Cancelada is set for the call and cleared even when the template throws.
    EXPECT_FALSE(danfe.Cancelada);
    EXPECT_EQ(espiao().formulariosVivos, 0);
    EXPECT_TRUE(impressora.trabalhos.empty());

    espiao().falharNaChave.clear();
    danfe.ImprimirDANFECancelado(&nota(0));
    // One record from invoice 1 of the failed run, plus the given invoice.
    ASSERT_EQ(espiao().preparos.size(), 2u);
    EXPECT_TRUE(espiao().preparos.back().cancelada) << "the template sees the cancelled mark";
    EXPECT_FALSE(danfe.Cancelada);
}

TEST_F(DANFeRLTeste, FixedScaleScalesTheForm) {
    carregarNotas(1);
    danfe.MostraPreview = false;
    danfe.AlterarEscalaPadrao = true;
    danfe.NovaEscala = 192;
    danfe.ImprimirDANFE();
    ASSERT_EQ(impressora.trabalhos.size(), 1u);
    const double ppi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    const report::Item *chave = nullptr;
    for (const report::Item &item : impressora.trabalhos[0].pages[0].items)
        if (item.name == "rllChave")
            chave = &item;
    ASSERT_NE(chave, nullptr);
    // The expected size is the default times NovaEscala over the screen's logical DPI; at 96 ppi a
    // scale of 192 doubles it.
    EXPECT_DOUBLE_EQ(chave->font.size, report::FontStyle{}.size * 192 / ppi);
}

// --- PDF files and stream ----------------------------------------------------------------

TEST_F(DANFeRLTeste, CollectionAsPdfFilesNamedByKeyJoinedByCrLf) {
    carregarNotas();
    danfe.ImprimirDANFEPDF();
    std::string esperado;
    for (int n = 1; n <= 3; ++n) {
        // Each invoice gets its own file, named by its key plus "-nfe.pdf".
        const std::string arquivo = pasta.texto() + chaveDaNota(n) + "-nfe.pdf";
        EXPECT_TRUE(std::filesystem::is_regular_file(arquivo)) << arquivo;
        esperado += (n > 1 ? "\r\n" : "") + arquivo;
    }
    EXPECT_EQ(danfe.ArquivoPDF(), esperado);
    EXPECT_EQ(danfe.IndiceImpressaoIndividual(), 0);
    ASSERT_EQ(espiao().preparos.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(espiao().preparos[i].indiceImpressao, i) << "position while rendering";
        // Inside file runs the template sees an offset of 10.
        EXPECT_EQ(espiao().preparos[i].auxDiferencaPDF, 10);
    }
    // The third invoice's file holds only its own three pages.
    EXPECT_EQ(testing::pdfInfoField(testing::pdfInfo(pasta.texto() + chaveDaNota(3) + "-nfe.pdf"),
                                    "Pages"),
              "3");

    // A given invoice replaces the list with its single file name.
    danfe.ImprimirDANFEPDF(&nota(1));
    EXPECT_EQ(danfe.ArquivoPDF(), pasta.texto() + chaveDaNota(2) + "-nfe.pdf");
}

TEST_F(DANFeRLTeste, FailureOnTheSecondPdfKeepsTheFirstNameAndResetsTheIndex) {
    carregarNotas();
    espiao().falharNaChave = chaveDaNota(2);
    EXPECT_THROW(danfe.ImprimirDANFEPDF(), EOrvoException);
    // The first file was written and stays listed, while the failing second leaves no file behind.
    EXPECT_EQ(danfe.ArquivoPDF(), pasta.texto() + chaveDaNota(1) + "-nfe.pdf");
    EXPECT_EQ(danfe.IndiceImpressaoIndividual(), 0);
    EXPECT_FALSE(std::filesystem::exists(pasta.texto() + chaveDaNota(2) + "-nfe.pdf"));
}

TEST_F(DANFeRLTeste, EachFileGoesIntoTheFolderOfItsOwnInvoice) {
    carregarNotas(2);
    nota(0).Emit.CNPJCPF = "11111111000191";
    nota(1).Emit.CNPJCPF = "22222222000191";
    // With the configuration's per-CNPJ split and UsaSeparadorPathPDF both set, each file goes
    // under a subfolder named after its issuer's CNPJ.
    componente.Configuracoes().Arquivos().SepararPorCNPJ = true;
    danfe.UsaSeparadorPathPDF = true;
    danfe.ImprimirDANFEPDF();
    EXPECT_EQ(danfe.ArquivoPDF(), pasta.texto() + "11111111000191/" + chaveDaNota(1) +
                                      "-nfe.pdf\r\n" + pasta.texto() + "22222222000191/" +
                                      chaveDaNota(2) + "-nfe.pdf");
    EXPECT_TRUE(std::filesystem::is_regular_file(pasta.texto() + "22222222000191/" +
                                                 chaveDaNota(2) + "-nfe.pdf"));
}

TEST_F(DANFeRLTeste, FolderThatCannotBeCreatedStopsBeforeRendering) {
    carregarNotas(1);
    // A regular file in the middle of the path makes the folder impossible to create.
    const std::string arquivoNoCaminho = pasta.texto() + "arquivo";
    std::FILE *f = std::fopen(arquivoNoCaminho.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    danfe.SetPathPDF(arquivoNoCaminho + "/sub/");
    try {
        danfe.ImprimirDANFEPDF();
        FAIL() << "no exception";
    } catch (const EOrvoException &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erro ao gerar PDF. Diretório: " + arquivoNoCaminho + "/sub não pode ser criado");
    }
    // The folder check comes before any form is prepared, so there is no record and no file name.
    EXPECT_TRUE(espiao().preparos.empty());
    EXPECT_EQ(danfe.ArquivoPDF(), "");
}

TEST_F(DANFeRLTeste, NomeDocumentoNamesTheFile) {
    carregarNotas(1);
    // The document name replaces the key-based file name, and ".pdf" is appended.
    danfe.SetNomeDocumento("minha nota");
    danfe.ImprimirDANFEPDF();
    EXPECT_EQ(danfe.ArquivoPDF(), pasta.texto() + "minha nota.pdf");
    EXPECT_TRUE(std::filesystem::is_regular_file(danfe.ArquivoPDF()));
}

TEST_F(DANFeRLTeste, StreamOfTheCollectionHoldsEveryInvoice) {
    carregarNotas();
    std::string stream = "conteúdo anterior";
    // The collection's ImprimirPDF goes through the linked DANFe component. The earlier content is
    // replaced, since the stream starts with the PDF header.
    componente.NotasFiscais().ImprimirPDF(stream);
    ASSERT_TRUE(stream.starts_with("%PDF-"));
    const std::string arquivo = pasta.texto() + "todas.pdf";
    {
        std::FILE *f = std::fopen(arquivo.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(testing::pdfInfoField(testing::pdfInfo(arquivo), "Pages"), "6");
    const std::string texto = testing::pdfText(arquivo);
    for (const char *folha : {"fl. 1/1", "fl. 1/2", "fl. 2/2", "fl. 1/3", "fl. 3/3"})
        EXPECT_NE(texto.find(folha), std::string::npos) << folha;
    // Each search starts where the previous key was found, so the keys must appear in collection
    // order.
    std::size_t posicao = 0;
    for (int n = 1; n <= 3; ++n) {
        posicao = texto.find(chaveDaNota(n), posicao);
        EXPECT_NE(posicao, std::string::npos) << "key " << n << " in collection order";
    }
    EXPECT_EQ(danfe.ArquivoPDF(), "") << "streams leave the PDF names alone";

    // The stream for one given invoice holds only that invoice's two pages.
    danfe.ImprimirDANFEPDF(stream, &nota(1));
    std::FILE *f = std::fopen(arquivo.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(stream.data(), 1, stream.size(), f);
    std::fclose(f);
    EXPECT_EQ(testing::pdfInfoField(testing::pdfInfo(arquivo), "Pages"), "2");
}

TEST_F(DANFeRLTeste, PdfDocumentInformation) {
    carregarNotas(1);
    TNFe &nfe = nota(0);
    nfe.Ide.nNF = 1234;
    nfe.Ide.dEmi = EncodeDateTime(2026, 3, 10, 13, 0, 0, 0);
    nfe.Dest.xNome = "CLIENTE DE TESTE";
    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Total.ICMSTot.vNF = Currency(1234567.8);
    danfe.Sistema = "Sistema de teste";
    struct Caso {
        bool formatar;
        std::string numero;
    };
    // With FormatarNumeroDocumento on, the number is padded to nine digits in dot groups, 1234
    // becoming "000.001.234"; with it off, the number stays "1234".
    for (const Caso &caso : {Caso{true, "000.001.234"}, Caso{false, "1234"}}) {
        SCOPED_TRACE(caso.numero);
        danfe.FormatarNumeroDocumento = caso.formatar;
        danfe.ImprimirDANFEPDF(&nfe);
        const std::string info = testing::pdfInfo(danfe.ArquivoPDF());
        EXPECT_EQ(testing::pdfInfoField(info, "Title"), "DANFE - Nota fiscal nº " + caso.numero);
        // The keywords hold the number, the issue date as day/month/year, the recipient's name and
        // document, and the total in Brazilian format.
        EXPECT_EQ(testing::pdfInfoField(info, "Keywords"),
                  "Número:" + caso.numero +
                      "; Data de emissão: 10/03/2026; Destinatário: CLIENTE DE TESTE; CNPJ: "
                      "12345678909; Valor total: 1.234.567,80");
        EXPECT_EQ(testing::pdfInfoField(info, "Creator"), "Sistema de teste");
    }
}

// --- PDF in place of printing ---------------------------------------------------------------

TEST_F(DANFeRLTeste, PdfTakesThePrintsPlaceWhenAskedOrWithoutPrinter) {
    struct Caso {
        const char *nome;
        bool imprimirEmPDF;
        std::string impressora;
        bool mostraPreview;
        bool imprime;
        bool mostra;
    };
    // Printing happens only with a named printer and no PDF request. Every other case writes
    // files, and the preview, when on, is shown as well.
    const Caso casos[] = {
        {"printer", false, "Laser", false, true, false},
        {"asked for PDF", true, "Laser", false, false, false},
        {"no printer", false, "", false, false, false},
        {"no printer, preview", false, "", true, false, true},
        {"asked for PDF, preview", true, "Laser", true, false, true},
    };
    carregarNotas();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from an empty folder so the existence check reflects this case alone.
        std::filesystem::remove_all(pasta.caminho());
        impressora.trabalhos.clear();
        preview.mostrados.clear();
        danfe.ImprimirEmPDF = caso.imprimirEmPDF;
        impressora.nome = caso.impressora;
        danfe.MostraPreview = caso.mostraPreview;
        danfe.ImprimirDANFE();
        EXPECT_EQ(impressora.trabalhos.size(), caso.imprime ? 1u : 0u);
        EXPECT_EQ(preview.mostrados.size(), caso.mostra ? 1u : 0u);
        const bool emPDF = !caso.imprime;
        EXPECT_EQ(std::filesystem::exists(pasta.texto() + chaveDaNota(3) + "-nfe.pdf"), emPDF);
        if (emPDF) {
            // Two line feeds mean three names joined by CR LF, one per invoice.
            EXPECT_EQ(std::count(danfe.ArquivoPDF().begin(), danfe.ArquivoPDF().end(), '\n'), 2);
        }
    }
}

} // namespace
} // namespace orvo
