// The receipt component's operations: which report, summarised or not, and
// where the output goes; the component settings and the PDF names.

#include "printing/nfce/danfce_fortes.h"
#include "printing/nfce/danfce_test_support.h"

#include "model/codes/nfe_descriptions.h"
#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "support/run_command.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvo {
namespace {

using namespace testing::recibo;
using teste_servicos::ComponenteDeTeste;

// Exposes the position of the invoice a PDF operation is rendering.
class ReciboObservado : public TOrvoNFeDANFCeFortes {
public:
    // Returns the base class's protected index unchanged, so the collection tests can check that
    // it reads 0 after a run, whether the run finished or threw part way.
    int indice() const { return IndexImpressaoIndividual; }
};

// Runs the step and returns the message of any std::exception it throws, or an empty string when
// it returns normally. A throw with an empty message therefore looks the same as no throw.
// Exceptions not derived from std::exception pass through and fail the test.
std::string mensagemDe(const std::function<void()> &passo) {
    try {
        passo();
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// The texts of a display list, one per line.
std::string textos(const report::DisplayList &lista) {
    // Walks every page and item in placing order and keeps only Text items, each followed by "\n".
    // Barcodes and lines add nothing, so the substring searches below see only printed words.
    std::string todos;
    for (const report::Page &p : lista.pages)
        for (const report::Item &i : p.items)
            if (i.kind == report::ItemKind::Text)
                todos += i.text + "\n";
    return todos;
}

TEST(ReciboComponente, SettingsDefaults) {
    TOrvoNFeDANFCeFortes d;
    EXPECT_EQ(d.LarguraBobina, 302);
    EXPECT_TRUE(d.ImprimeDescAcrescItem);
    EXPECT_TRUE(d.ImprimeItens);
    EXPECT_FALSE(d.ImprimeQRCodeLateral);
    EXPECT_FALSE(d.ImprimeLogoLateral);
    EXPECT_EQ(d.EspacoFinal, 38);
    // By default the payment is described by its type and then its card brand, without the
    // authorisation code.
    EXPECT_EQ(d.DescricaoPagamentos, (TDescricaoPagamentos{TDescricaoPagamento::icaTipo,
                                                           TDescricaoPagamento::icaBandeira}));
    // Neither the one-line nor the two-line item layout is on by default, so items print in the
    // standard layout.
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());
    EXPECT_FALSE(d.FormularioContinuo);
    EXPECT_TRUE(d.FormatarNumeroDocumento);
    EXPECT_EQ(d.TamanhoLogoHeight, 50);
    EXPECT_EQ(d.TamanhoLogoWidth, 77);
    EXPECT_EQ(d.FonteLinhaItem.family, "Lucida Console");
    EXPECT_EQ(d.FonteLinhaItem.size, 7);
    EXPECT_EQ(d.NomeClasse(), "TOrvoNFeDANFCeFortes");
}

TEST(ReciboComponente, LineLayoutSettersAreExclusive) {
    TOrvoNFeDANFCEClass d;
    // Setting one layout to true clears the other, so the later true call wins.
    d.SetImprimeEmDuasLinhas(true);
    d.SetImprimeEmUmaLinha(true);
    EXPECT_TRUE(d.ImprimeEmUmaLinha());
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());
    d.SetImprimeEmDuasLinhas(true);
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
    EXPECT_TRUE(d.ImprimeEmDuasLinhas());
    // False leaves the other as it is.
    d.SetImprimeEmUmaLinha(false);
    EXPECT_TRUE(d.ImprimeEmDuasLinhas());
    d.SetImprimeEmDuasLinhas(false);
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());
}

TEST(ReciboComponente, PaymentDescriptionByParts) {
    using P = TDescricaoPagamento;
    TpagCollectionItem cartao;
    cartao.tPag = TpcnFormaPagamento::fpCartaoCredito;
    cartao.tBand = TpcnBandeiraCartao::bcVisa;
    cartao.cAut = "A1B2";
    // The expected texts are built from the same description functions the component uses, so the
    // cases check only how the parts are joined.
    const std::string meio = MeioPagamentoParaDescricao(cartao.tPag, "");
    const std::string bandeira = BandeiraCartaoParaDescricao(cartao.tBand);
    TpagCollectionItem semAutorizacao = cartao;
    semAutorizacao.cAut.clear();
    TpagCollectionItem semBandeira = cartao;
    semBandeira.tBand = bcNaoInformado;

    struct Caso {
        TDescricaoPagamentos partes;
        const TpagCollectionItem *pagamento;
        std::string esperado;
    };
    // Type and brand each add their text plus one blank, even when no brand is given (the lone " "
    // case). The authorisation adds "- Aut: " and the code, and adds nothing when cAut is empty.
    // With no parts selected the result is empty.
    const Caso casos[] = {
        {{P::icaTipo, P::icaBandeira}, &cartao, meio + " " + bandeira + " "},
        {{P::icaTipo, P::icaBandeira, P::icaAutorizacao},
         &cartao,
         meio + " " + bandeira + " - Aut: A1B2"},
        {{P::icaAutorizacao}, &cartao, "- Aut: A1B2"},
        {{P::icaAutorizacao}, &semAutorizacao, ""},
        {{P::icaBandeira}, &semBandeira, " "},
        {{P::icaTipo}, &semBandeira, meio + " "},
        {{}, &cartao, ""},
    };
    TOrvoNFeDANFCEClass d;
    for (const Caso &caso : casos) {
        d.DescricaoPagamentos = caso.partes;
        // The expected text is streamed so that a failing case names itself.
        EXPECT_EQ(d.ManterDescricaoPagamentos(*caso.pagamento), caso.esperado) << caso.esperado;
    }
}

TEST(ReciboComponente, PaperWidthFromTheRollWidth) {
    // A roll width of 302 gives 80 mm of paper and 280 gives 74 mm. The loop then checks that a
    // real sale receipt's first page has the same width.
    EXPECT_EQ(TOrvoNFeDANFCeFortes::LarguraPapelMm(302), 80);
    EXPECT_EQ(TOrvoNFeDANFCeFortes::LarguraPapelMm(280), 74);

    for (const auto &[bobina, mm] : {std::pair{302, 80.0}, std::pair{280, 74.0}}) {
        ReciboDeTeste r;
        r.danfce.LarguraBobina = bobina;
        TNFe nfe;
        preencherNFCe(nfe);
        const auto lista = r.venda(nfe);
        ASSERT_FALSE(lista.pages.empty());
        EXPECT_EQ(lista.pages[0].widthMm, mm);
        // Without continuous paper the form's 400 mm pages.
        EXPECT_EQ(lista.pages[0].heightMm, 400);
    }
}

// Each row names an operation and holds a lambda that calls it; the stream overloads write into
// the string. The row also says whether the cancellation receipt is expected, whether the items
// are summarised away, and where the output must land.
TEST(ReciboComponente, OperationTable) {
    enum class Saida { Impressora, Arquivo, Buffer };
    struct Caso {
        const char *operacao;
        std::function<void(TOrvoNFeDANFCeFortes &, TNFe *, std::string &)> chamar;
        bool cancelamento;
        bool resumido;
        Saida saida;
    };
    const Caso casos[] = {
        {"ImprimirDANFE", [](auto &d, TNFe *n, std::string &) { d.ImprimirDANFE(n); }, false, false,
         Saida::Impressora},
        {"ImprimirDANFEResumido",
         [](auto &d, TNFe *n, std::string &) { d.ImprimirDANFEResumido(n); }, false, true,
         Saida::Impressora},
        {"ImprimirDANFECancelado",
         [](auto &d, TNFe *n, std::string &) { d.ImprimirDANFECancelado(n); }, true, true,
         Saida::Impressora},
        {"ImprimirEVENTO", [](auto &d, TNFe *n, std::string &) { d.ImprimirEVENTO(n); }, true, true,
         Saida::Impressora},
        {"ImprimirDANFEPDF", [](auto &d, TNFe *n, std::string &) { d.ImprimirDANFEPDF(n); }, false,
         false, Saida::Arquivo},
        {"ImprimirDANFEPDF(stream)",
         [](auto &d, TNFe *n, std::string &s) { d.ImprimirDANFEPDF(s, n); }, false, false,
         Saida::Buffer},
        {"ImprimirDANFEResumidoPDF",
         [](auto &d, TNFe *n, std::string &) { d.ImprimirDANFEResumidoPDF(n); }, false, true,
         Saida::Arquivo},
        {"ImprimirDANFEResumidoPDF(stream)",
         [](auto &d, TNFe *n, std::string &s) { d.ImprimirDANFEResumidoPDF(s, n); }, false, true,
         Saida::Buffer},
        {"ImprimirEVENTOPDF", [](auto &d, TNFe *n, std::string &) { d.ImprimirEVENTOPDF(n); }, true,
         true, Saida::Arquivo},
        {"ImprimirEVENTOPDF(stream)",
         [](auto &d, TNFe *n, std::string &s) { d.ImprimirEVENTOPDF(s, n); }, true, true,
         Saida::Buffer},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.operacao);
        // A fresh fixture and folder for each row, so jobs and files from one row cannot satisfy
        // the next.
        ReciboDeTeste r;
        testing::PastaDeTeste pasta;
        r.danfce.MostraPreview = false;
        r.danfce.SetPathPDF(pasta.caminho().string());
        TNFe nfe;
        preencherNFCe(nfe);
        // The buffer starts non-empty so that the stream rows prove the PDF is appended after
        // existing bytes instead of replacing them.
        std::string buffer = "antes";
        caso.chamar(r.danfce, &nfe, buffer);

        std::string saida;
        // Sale and cancellation operations alike name the file after the access key plus
        // "-nfe.pdf".
        const auto arquivo =
            pasta.caminho() / "35240311222333000181650010000000771876543210-nfe.pdf";
        switch (caso.saida) {
        case Saida::Impressora:
            ASSERT_EQ(r.impressora.trabalhos.size(), 1u);
            saida = textos(r.impressora.trabalhos[0]);
            EXPECT_FALSE(std::filesystem::exists(arquivo));
            break;
        case Saida::Arquivo:
            EXPECT_TRUE(r.impressora.trabalhos.empty());
            ASSERT_TRUE(std::filesystem::exists(arquivo));
            EXPECT_EQ(r.danfce.ArquivoPDF(), arquivo.string());
            saida = textoDoPdf(arquivo);
            break;
        case Saida::Buffer:
            EXPECT_TRUE(r.impressora.trabalhos.empty());
            EXPECT_FALSE(std::filesystem::exists(arquivo));
            ASSERT_TRUE(buffer.starts_with("antes%PDF"));
            // The first 5 characters are "antes", so they are skipped before the PDF bytes are
            // read.
            saida = textoDosBytes(buffer.substr(5));
            break;
        }
        // Cancellation rows must show "DOCUMENTO CANCELADO" and lack the sale title; sale rows the
        // reverse.
        EXPECT_EQ(saida.find("DOCUMENTO CANCELADO") != std::string::npos, caso.cancelamento)
            << saida;
        EXPECT_EQ(saida.find("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR") !=
                      std::string::npos,
                  !caso.cancelamento);
        // The item check runs only for sale receipts: "PAO DE QUEIJO" is missing exactly when the
        // row is summarised.
        if (!caso.cancelamento) {
            EXPECT_EQ(saida.find("PAO DE QUEIJO") == std::string::npos, caso.resumido);
        }
        EXPECT_TRUE(r.visualizacao.mostrados.empty());
        // After any operation the component points at the invoice that was passed in.
        EXPECT_EQ(r.danfce.NFeAtual(), &nfe);
    }
}

// With ImprimeItens off, a full sale prints like a summarised one: no item lines, yet the total is
// still printed.
TEST(ReciboComponente, ImprimeItensFalsePrintsTheSummarisedReceipt) {
    ReciboDeTeste r;
    r.danfce.ImprimeItens = false;
    TNFe nfe;
    preencherNFCe(nfe);
    const std::string texto = textos(r.venda(nfe));
    EXPECT_EQ(texto.find("PAO DE QUEIJO"), std::string::npos);
    EXPECT_NE(texto.find("VALOR TOTAL R$"), std::string::npos);
}

TEST(ReciboComponente, JobTitlesAndPdfNames) {
    ReciboDeTeste r;
    r.danfce.MostraPreview = false;
    TNFe nfe;
    preencherNFCe(nfe);
    // The key of the invoice preencherNFCe fills, the same one the file names elsewhere use.
    const std::string chave = "35240311222333000181650010000000771876543210";
    r.danfce.ImprimirDANFE(&nfe);
    r.danfce.ImprimirDANFECancelado(&nfe);
    ASSERT_EQ(r.impressora.trabalhos.size(), 2u);
    // A sale job is titled with the key plus "-nfe.xml"; a cancellation job adds "-cancelado"
    // before it.
    EXPECT_EQ(r.impressora.trabalhos[0].title, chave + "-nfe.xml");
    EXPECT_EQ(r.impressora.trabalhos[1].title, chave + "-cancelado-nfe.xml");

    // The cancellation receipt's PDF keeps the sale's name.
    testing::PastaDeTeste pasta;
    r.danfce.SetPathPDF(pasta.caminho().string());
    r.danfce.ImprimirEVENTOPDF(&nfe);
    EXPECT_EQ(r.danfce.ArquivoPDF(), (pasta.caminho() / (chave + "-nfe.pdf")).string());

    // A document name with a folder wins over PathPDF; a missing folder is made.
    r.danfce.SetNomeDocumento((pasta.caminho() / "outra" / "recibo").string());
    r.danfce.ImprimirDANFEPDF(&nfe);
    const auto escolhido = pasta.caminho() / "outra" / "recibo.pdf";
    EXPECT_EQ(r.danfce.ArquivoPDF(), escolhido.string());
    EXPECT_TRUE(std::filesystem::exists(escolhido));
    // Once a document name is set, print jobs are titled with its file name instead of the key.
    r.danfce.ImprimirDANFE(&nfe);
    EXPECT_EQ(r.impressora.trabalhos.back().title, "recibo.pdf");
}

TEST(ReciboComponente, PdfCarriesTheSystemAsCreator) {
    ReciboDeTeste r;
    testing::PastaDeTeste pasta;
    r.danfce.SetPathPDF(pasta.caminho().string());
    r.danfce.Sistema = "Loja Exemplo";
    TNFe nfe;
    preencherNFCe(nfe);
    r.danfce.ImprimirDANFEPDF(&nfe);
    // Calls the external pdfinfo tool, so this test needs it on the path.
    testing::CommandResult info = testing::runCommand({"pdfinfo", r.danfce.ArquivoPDF()});
    // "Creator:         Loja Exemplo" with the blanks squeezed.
    info.out = std::regex_replace(info.out, std::regex(": +"), ": ");
    // The line breaks on both sides make the whole Creator line match, not just a prefix of a
    // longer value.
    EXPECT_NE(info.out.find("\nCreator: Loja Exemplo\n"), std::string::npos) << info.out;
}

TEST(ReciboComponente, CollectionOfThreeGivesThreeFilesAndKeepsTheLastName) {
    garantirAplicacao();
    ComponenteDeTeste t;
    ReciboObservado d;
    d.MostraStatus = false;
    testing::PastaDeTeste pasta;
    d.SetPathPDF(pasta.caminho().string());
    std::vector<std::string> chaves;
    for (int i = 0; i < 3; ++i) {
        TNFe &nfe = t.nfe.NotasFiscais().Add().NFe();
        preencherNFCe(nfe);
        // The number and the ID change together, so each invoice has its own key. substr(3) drops
        // the "NFe" prefix to give the key used in the file name.
        nfe.Ide.nNF = 100 + i;
        nfe.infNFe.ID =
            "NFe3524031122233300018165001000000" + std::to_string(100 + i) + "1876543210";
        chaves.push_back(nfe.infNFe.ID.substr(3));
    }
    d.SetOrvoNFe(&t.nfe);
    d.ImprimirDANFEPDF();
    for (const std::string &chave : chaves)
        EXPECT_TRUE(std::filesystem::exists(pasta.caminho() / (chave + "-nfe.pdf"))) << chave;
    // After the run, ArquivoPDF names the last file written, the index is back at 0 and the
    // current invoice is the third.
    EXPECT_EQ(d.ArquivoPDF(), (pasta.caminho() / (chaves[2] + "-nfe.pdf")).string());
    EXPECT_EQ(d.indice(), 0);
    EXPECT_EQ(d.NFeAtual(), &t.nfe.NotasFiscais().Items(2).NFe());

    // Printing without an invoice takes the first one only.
    testing::ImpressoraFalsa impressora;
    // A fresh fake printer, so only this call's jobs are counted.
    d.PortaImpressora = &impressora;
    d.MostraPreview = false;
    d.ImprimirDANFE();
    ASSERT_EQ(impressora.trabalhos.size(), 1u);
    EXPECT_EQ(impressora.trabalhos[0].title, chaves[0] + "-nfe.xml");
}

TEST(ReciboComponente, FailureOnTheSecondInvoiceResetsThePositionAndPasses) {
    garantirAplicacao();
    ComponenteDeTeste t;
    ReciboObservado d;
    d.MostraStatus = false;
    testing::PastaDeTeste pasta;
    d.SetPathPDF(pasta.caminho().string());
    for (int i = 0; i < 3; ++i) {
        TNFe &nfe = t.nfe.NotasFiscais().Add().NFe();
        preencherNFCe(nfe);
        nfe.Ide.nNF = 200 + i;
        nfe.infNFe.ID =
            "NFe3524031122233300018165001000000" + std::to_string(200 + i) + "1876543210";
    }
    // Without a stored QR code and without a CSC the second one cannot be drawn.
    t.nfe.NotasFiscais().Items(1).NFe().infNFeSupl.qrCode.clear();
    // An empty CSC leaves no way to build the missing QR code, so drawing the second invoice
    // throws.
    t.nfe.Configuracoes().Geral().SetCSC("");
    d.SetOrvoNFe(&t.nfe);
    EXPECT_EQ(mensagemDe([&] { d.ImprimirDANFEPDF(); }), "CSC (token) da NFC-e não configurado.");
    // The exception leaves the index at 0 and ArquivoPDF naming the first invoice's file (number
    // 200); no file for number 201 was written.
    EXPECT_EQ(d.indice(), 0);
    EXPECT_EQ(d.ArquivoPDF(),
              (pasta.caminho() / "35240311222333000181650010000002001876543210-nfe.pdf").string());
    EXPECT_FALSE(std::filesystem::exists(pasta.caminho() /
                                         "35240311222333000181650010000002011876543210-nfe.pdf"));
}

TEST(ReciboComponente, Failures) {
    garantirAplicacao();
    TOrvoNFeDANFCeFortes d;
    std::string buffer;
    // No OrvoNFe component is linked, so each of these calls must raise EOrvoException with this
    // message. A normal return is recorded as a failure; another exception type fails the test by
    // escaping.
    const std::vector<std::pair<const char *, std::function<void()>>> semNota = {
        {"ImprimirDANFE", [&] { d.ImprimirDANFE(); }},
        {"ImprimirDANFEResumido", [&] { d.ImprimirDANFEResumido(); }},
        {"ImprimirDANFECancelado", [&] { d.ImprimirDANFECancelado(); }},
        {"ImprimirDANFEPDF", [&] { d.ImprimirDANFEPDF(); }},
        {"ImprimirDANFEPDF(stream)", [&] { d.ImprimirDANFEPDF(buffer); }},
        {"ImprimirEVENTOPDF", [&] { d.ImprimirEVENTOPDF(); }},
    };
    for (const auto &[nome, passo] : semNota) {
        try {
            passo();
            ADD_FAILURE() << nome << " did not raise";
        } catch (const EOrvoException &e) {
            EXPECT_EQ(std::string(e.what()), "Componente OrvoNFe não atribuído") << nome;
        }
    }
    // The voiding operations are not supported by this receipt class, and the message names the
    // class.
    EXPECT_EQ(mensagemDe([&] { d.ImprimirINUTILIZACAO(); }),
              "ImprimirINUTILIZACAO não implementado em: TOrvoNFeDANFCeFortes");
    EXPECT_EQ(mensagemDe([&] { d.ImprimirINUTILIZACAOPDF(); }),
              "ImprimirINUTILIZACAOPDF não implementado em: TOrvoNFeDANFCeFortes");

    // A linked component with an empty collection fails on the missing invoice.
    ComponenteDeTeste t;
    d.SetOrvoNFe(&t.nfe);
    // With a linked component but an empty collection, the test requires only that some message is
    // raised, not which one.
    EXPECT_NE(mensagemDe([&] { d.ImprimirDANFE(); }), "");
}

TEST(ReciboComponente, WithoutPrinterOrWithImprimirEmPDFThePdfIsWritten) {
    // The printer name is empty for "no printer". tela is what TelaDisponivel answers, and gravado
    // says a PDF must be written instead of a print job or preview.
    struct Caso {
        const char *nome;
        std::string impressora;
        bool emPDF;
        bool preview;
        bool tela;
        bool gravado; // else printed or previewed
    };
    // The PDF is written when there is no printer and no preview, when ImprimirEmPDF is on without
    // a preview, or when a preview is wanted but no screen exists. A preview with a screen wins
    // even over ImprimirEmPDF.
    const Caso casos[] = {
        {"sem impressora", "", false, false, false, true},
        {"ImprimirEmPDF", "Bobina", true, false, false, true},
        {"sem tela para a visualização", "", false, true, false, true},
        {"visualização com tela", "", false, true, true, false},
        {"ImprimirEmPDF com visualização", "Bobina", true, true, true, false},
        {"impressora", "Bobina", false, false, false, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        garantirAplicacao();
        ComponenteDeTeste t;
        std::vector<std::string> registro;
        // Collects log lines. Writing the PDF must log exactly one line naming the file, and the
        // other paths must log nothing.
        t.nfe.OnGerarLog = [&](const std::string &linha, bool &) { registro.push_back(linha); };
        ReciboDeTeste r;
        testing::PastaDeTeste pasta;
        r.danfce.SetOrvoNFe(&t.nfe);
        // The "novas" folder does not exist yet, so the PDF cases also prove that the write
        // creates it.
        r.danfce.SetPathPDF((pasta.caminho() / "novas").string());
        r.impressora.nome = caso.impressora;
        r.danfce.ImprimirEmPDF = caso.emPDF;
        r.danfce.MostraPreview = caso.preview;
        r.danfce.TelaDisponivel = [&] { return caso.tela; };
        TNFe nfe;
        preencherNFCe(nfe);
        r.danfce.ImprimirDANFECancelado(&nfe);
        const auto arquivo =
            pasta.caminho() / "novas" / "35240311222333000181650010000000771876543210-nfe.pdf";
        EXPECT_EQ(std::filesystem::exists(arquivo), caso.gravado);
        if (caso.gravado) {
            EXPECT_EQ(r.danfce.ArquivoPDF(), arquivo.string());
            ASSERT_EQ(registro.size(), 1u);
            EXPECT_EQ(registro[0], "NFC-e gravada em PDF: " + arquivo.string());
            EXPECT_NE(textoDoPdf(arquivo).find("DOCUMENTO CANCELADO"), std::string::npos);
            EXPECT_TRUE(r.impressora.trabalhos.empty());
            EXPECT_TRUE(r.visualizacao.mostrados.empty());
        } else {
            EXPECT_TRUE(registro.empty());
            // When no file is written, exactly one output happens, and it is a preview exactly
            // when the preview was asked for.
            EXPECT_EQ(r.impressora.trabalhos.size() + r.visualizacao.mostrados.size(), 1u);
            EXPECT_EQ(r.visualizacao.mostrados.size(), caso.preview ? 1u : 0u);
        }
    }
}

TEST(ReciboComponente, CopiesGoToThePrinter) {
    ReciboDeTeste r;
    r.danfce.MostraPreview = false;
    r.danfce.SetNumCopias(2);
    TNFe nfe;
    preencherNFCe(nfe);
    r.danfce.ImprimirDANFE(&nfe);
    // The copy count set on the component reaches the fake printer unchanged.
    EXPECT_EQ(r.impressora.copias, 2);
}

} // namespace
} // namespace orvo
