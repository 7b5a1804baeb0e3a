// The landscape DANFE laid out as display lists and as PDF: slot families,
// the strips of page 1, the item columns under the settings and the key.

#include "printing/danfe/danfe_paisagem.h"
#include "printing/danfe/retrato_nota_support.h"

#include "model/nfe.h"
#include "model/validation/access_key.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/types/datetime.h"
#include "platform/util/strings.h"
#include "support/printing/portas_falsas.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orvo {
namespace {

using report::DisplayList;
using report::Item;
using testing::ItensDe;
using testing::NotaParaDanfe;
using testing::TextoDaPagina;
using testing::TextoDe;

class PaisagemPreparada : public TfrlDANFeRLPaisagem {
public:
    PaisagemPreparada(TNFe &nfe, TOrvoNFeDANFeRL &danfe) {
        fpNFe = &nfe;
        fpDANFe = &danfe;
    }
    DisplayList Preparar() { return RLNFe.prepare(); }
};

class PaisagemTeste : public ::testing::Test {
protected:
    void SetUp() override {
        danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
        danfe.MargemSuperior = danfe.MargemInferior = 0;
        danfe.MargemEsquerda = danfe.MargemDireita = 0;
    }
    DisplayList preparar() {
        PaisagemPreparada formulario(nfe, danfe);
        return formulario.Preparar();
    }
    // Every line of that element on page 1, joined by "/".
    static std::string linhas(const DisplayList &lista, const std::string &nome) {
        std::string texto;
        for (const Item *item : ItensDe(lista.pages.at(0), nome))
            texto += (texto.empty() ? "" : "/") + item->text;
        return texto;
    }
    static std::string texto(const DisplayList &lista, const std::string &nome, int pagina = 0) {
        const Item *item = TextoDe(lista.pages.at(static_cast<std::size_t>(pagina)), nome);
        return item ? item->text : std::string("<ausente>");
    }
    void duplicatas(int n) {
        for (int i = 1; i <= n; ++i) {
            TDupCollectionItem &dup = nfe.Cobr.Dup.Add();
            dup.nDup = "D" + std::to_string(i);
            dup.dVenc = EncodeDateTime(2026, 4, 1, 0, 0, 0);
            dup.vDup = i;
        }
    }

    TNFe nfe = NotaParaDanfe(3);
    TOrvoNFeDANFeRL danfe;
};

TEST_F(PaisagemTeste, DuplicatesInRowsOfFiveWithTheShortTitleBelowSix) {
    struct Caso {
        int duplicatas;
        int impressas;
        double moldura;
        const char *titulo;
    };
    for (const Caso &c :
         {Caso{16, 15, 51, "DUPLICATA"}, Caso{3, 3, 27, "DUPL"}, Caso{6, 6, 39, "DUPLICATA"}}) {
        SCOPED_TRACE(c.duplicatas);
        nfe = NotaParaDanfe(1);
        duplicatas(c.duplicatas);
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        EXPECT_EQ(texto(lista, "rllTituloDuplicatas"), c.titulo);
        const auto moldura = ItensDe(p, "rlsMolduraDuplicatas");
        ASSERT_EQ(moldura.size(), 1u);
        EXPECT_DOUBLE_EQ(moldura[0]->rect.height(), c.moldura);
        for (int i = 1; i <= 15; ++i) {
            const Item *num = TextoDe(p, "rllFatNum" + std::to_string(i));
            EXPECT_EQ(num != nullptr && !num->text.empty(), i <= c.impressas) << i;
        }
        EXPECT_EQ(TextoDaPagina(p).find("D16"), std::string::npos);
        // Slot 6 opens the second row of five.
        if (c.impressas >= 6) {
            EXPECT_DOUBLE_EQ(
                TextoDe(p, "rllFatNum6")->rect.top() - TextoDe(p, "rllFatNum1")->rect.top(), 12);
        }
    }
}

TEST_F(PaisagemTeste, StripsOnPageOneOnlyAndFullWidthHeaderAfter) {
    nfe = NotaParaDanfe(90);
    const DisplayList lista = preparar();
    ASSERT_GE(lista.pages.size(), 2u);
    EXPECT_DOUBLE_EQ(lista.pages[0].widthMm, 297);
    const auto chave1 = ItensDe(lista.pages[0], "rlsMolduraChave");
    const auto chave2 = ItensDe(lista.pages[1], "rlsMolduraChave");
    ASSERT_EQ(chave1.size(), 1u);
    ASSERT_EQ(chave2.size(), 1u);
    EXPECT_FALSE(ItensDe(lista.pages[0], "pnlCanhoto").empty());
    EXPECT_FALSE(ItensDe(lista.pages[0], "pnlDivisao").empty());
    EXPECT_NE(TextoDaPagina(lista.pages[0]).find("RECEBEMOS DE COMERCIO DE FERRAGENS"),
              std::string::npos);
    EXPECT_TRUE(ItensDe(lista.pages[1], "pnlCanhoto").empty());
    EXPECT_TRUE(ItensDe(lista.pages[1], "pnlDivisao").empty());
    EXPECT_EQ(TextoDaPagina(lista.pages[1]).find("RECEBEMOS DE"), std::string::npos);
    // Page 1: the bands right of the strips; page 2: from the left edge, the
    // key box and the item header 73 units wider, ending where page 1's do.
    const double w = TfrlDANFeRLPaisagem::kLarguraCanhoto + TfrlDANFeRLPaisagem::kLarguraDivisao;
    EXPECT_DOUBLE_EQ(chave2[0]->rect.width(), chave1[0]->rect.width() + w);
    EXPECT_DOUBLE_EQ(chave2[0]->rect.right(), chave1[0]->rect.right());
    const auto cab1 = ItensDe(lista.pages[0], "rlsMolduraCabecalhoItens");
    const auto cab2 = ItensDe(lista.pages[1], "rlsMolduraCabecalhoItens");
    ASSERT_EQ(cab1.size(), 1u);
    ASSERT_EQ(cab2.size(), 1u);
    EXPECT_DOUBLE_EQ(cab1[0]->rect.left(), w);
    EXPECT_DOUBLE_EQ(cab2[0]->rect.left(), 0);
    EXPECT_DOUBLE_EQ(cab2[0]->rect.width(), 997 + w);
    EXPECT_DOUBLE_EQ(cab2[0]->rect.height(), 35);
}

TEST_F(PaisagemTeste, NetValueSwapAndPercentage) {
    danfe.ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiSempre;
    TProd &prod = nfe.Det.GetItem(0).Prod;
    prod.vDesc = 5;
    {
        danfe.ImprimeTotalLiquido = true;
        const DisplayList lista = preparar();
        EXPECT_EQ(linhas(lista, "txtValorTotalLegenda"), "VALOR/DESCONTO");
        EXPECT_EQ(linhas(lista, "txtValorDescontoLegenda"), "VALOR/LÍQUIDO");
        EXPECT_EQ(texto(lista, "txtValorTotal"), "5,00");
        EXPECT_EQ(texto(lista, "txtValorDesconto"), "20,00");
    }
    {
        danfe.ImprimeDescPorPercentual = true;
        const DisplayList lista = preparar();
        EXPECT_EQ(linhas(lista, "txtValorDescontoLegenda"), "PERC.(%)/DESCONTO");
        // 5 of 10 x 2,50.
        EXPECT_EQ(texto(lista, "txtValorDesconto"), "20,00");
        EXPECT_EQ(texto(lista, "txtValorTotal"), "25,00");
        EXPECT_FALSE(danfe.ImprimeTotalLiquido);
    }
}

TEST_F(PaisagemTeste, GtinColumnBetweenCodeAndDescription) {
    nfe.Det.GetItem(0).Prod.cEAN = "7891234567895";
    for (bool ean : {false, true}) {
        SCOPED_TRACE(ean);
        danfe.SetExibeEAN(ean);
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        const Item *codigo = TextoDe(p, "txtCodigo");
        const Item *descricao = TextoDe(p, "txtDescricao");
        ASSERT_NE(codigo, nullptr);
        ASSERT_NE(descricao, nullptr);
        const Item *gtin = TextoDe(p, "txtEAN");
        ASSERT_EQ(gtin != nullptr, ean);
        if (ean) {
            EXPECT_EQ(gtin->text, "7891234567895");
            EXPECT_GT(gtin->rect.left(), codigo->rect.right());
            EXPECT_GT(descricao->rect.left(), gtin->rect.right());
            EXPECT_NE(TextoDaPagina(p).find("EAN"), std::string::npos);
        }
    }
}

TEST_F(PaisagemTeste, CaptionsOfTheLandscape) {
    nfe.infNFe.Versao = 3.10;
    nfe.Ide.indPag = TpcnIndicadorPagamento::ipVista;
    const DisplayList lista = preparar();
    const std::string tudo = TextoDaPagina(lista.pages.at(0));
    for (const char *legenda :
         {"CNPJ", "BASE CÁLC. ICMS SUBSTITUIÇÃO", "VALOR DO ICMS SUBSTITUIÇÃO",
          "OUTRAS DESPESAS ACESSÓRIAS", "Consulta de autenticidade no portal nacional da NF-e",
          "PAGAMENTO À VISTA", "SÉRIE 1", "DESTINATÁRIO\r\n/ REMETENTE"})
        EXPECT_NE(tudo.find(legenda), std::string::npos) << legenda;
    EXPECT_EQ(texto(lista, "rllCNPJ"), "11.222.333/0001-81");
}

TEST_F(PaisagemTeste, CancelledBandOnlyThroughCancelada) {
    nfe.procNFe.cStat = 135;
    DisplayList lista = preparar();
    EXPECT_EQ(texto(lista, "rllXmotivo"), "NF-e CANCELADA");
    EXPECT_TRUE(ItensDe(lista.pages.at(0), "rllCanceladaDenegada").empty());
    danfe.Cancelada = true;
    lista = preparar();
    EXPECT_EQ(texto(lista, "rllCanceladaDenegada"), "NF-e CANCELADA");
}

TEST(PaisagemPdf, LandscapePageKeyAndBarcode) {
    testing::PastaDeTeste pasta;
    TOrvoNFeDANFeRL danfe;
    danfe.SetPathPDF(pasta.texto());
    danfe.MostraStatus = false;
    danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
    TNFe nfe = NotaParaDanfe(60);
    danfe.ImprimirDANFEPDF(&nfe);
    const std::string arquivo = danfe.ArquivoPDF();
    ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
    const std::filesystem::path destino =
        std::filesystem::current_path() / "artefatos" / "danfe_paisagem";
    std::filesystem::create_directories(destino);
    const testing::CommandResult png =
        testing::runCommand({"pdftoppm", "-r", "100", "-png", "-f", "1", "-l", "2", arquivo,
                             (destino / "nfe_60_itens").string()});
    EXPECT_EQ(png.exitCode, 0) << png.err;

    const std::string info = testing::pdfInfo(arquivo);
    EXPECT_EQ(testing::pdfInfoField(info, "Page    1 size"), "841.89 x 595.276 pts (A4)");
    const std::string chave = onlyDigits(nfe.infNFe.ID);
    const std::string texto = testing::pdfText(arquivo);
    EXPECT_NE(texto.find(ChaveAcessoEmBlocos(chave)), std::string::npos);
    EXPECT_NE(texto.find("DANFE"), std::string::npos);
    // The key box: top right of the page on both pages.
    for (int pagina : {1, 2}) {
        SCOPED_TRACE(pagina);
        EXPECT_EQ(testing::readBarcodes(arquivo, pagina, QRectF(560, 20, 560, 90)),
                  std::vector<std::string>{chave});
    }
}

} // namespace
} // namespace orvo
