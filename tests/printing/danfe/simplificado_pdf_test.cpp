// The narrow DANFE templates as PDF, read back with the PDF tools: paper
// width, the key in groups of four and the key barcode. The pages are kept
// as PNGs for a person to look at.

#include "printing/danfe/retrato_nota_support.h"

#include "model/validation/access_key.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/util/strings.h"
#include "support/printing/portas_falsas.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

namespace orvo {
namespace {

using testing::NotaParaDanfe;
using testing::PastaDeTeste;

// Page 1 as a PNG at 100 dpi under artefatos/danfe_<pasta>/ beside the test
// binaries.
void salvarPng(const std::string &pdf, const std::string &pasta, const std::string &nome) {
    const std::filesystem::path destino =
        std::filesystem::current_path() / "artefatos" / ("danfe_" + pasta);
    std::filesystem::create_directories(destino);
    const testing::CommandResult r = testing::runCommand(
        {"pdftoppm", "-r", "100", "-png", "-f", "1", "-l", "1", pdf, (destino / nome).string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Width and height of page 1 in points ("255.118 x 1234.5 pts"), read
// whatever the process locale.
std::pair<double, double> tamanhoPagina(const std::string &arquivo) {
    const std::string campo = testing::pdfInfoField(testing::pdfInfo(arquivo), "Page    1 size");
    double largura = 0;
    double altura = 0;
    const char *fim = campo.data() + campo.size();
    const auto lida = std::from_chars(campo.data(), fim, largura);
    const char *x = std::find(lida.ptr, fim, 'x');
    if (x != fim) {
        const char *inicio = x + 1;
        while (inicio != fim && *inicio == ' ')
            ++inicio;
        std::from_chars(inicio, fim, altura);
    }
    return {largura, altura};
}

struct Layout {
    const char *nome;
    TpcnTipoImpressao tipo;
    bool etiqueta;
    double larguraPt;
    const char *trecho; // a text only that layout prints
};

class NarrowPdfTeste : public ::testing::TestWithParam<Layout> {
protected:
    PastaDeTeste pasta;
    TOrvoNFeDANFeRL danfe;
};

TEST_P(NarrowPdfTeste, PaperKeyAndBarcode) {
    const Layout &l = GetParam();
    danfe.SetPathPDF(pasta.texto());
    danfe.MostraStatus = false;
    danfe.SetTipoDANFE(l.tipo);
    danfe.Etiqueta = l.etiqueta;
    TNFe nfe = NotaParaDanfe(4);
    danfe.ImprimirDANFEPDF(&nfe);
    const std::string arquivo = danfe.ArquivoPDF();
    ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
    salvarPng(arquivo, l.nome, "nfe_4_itens");

    const std::string info = testing::pdfInfo(arquivo);
    EXPECT_EQ(testing::pdfInfoField(info, "Pages"), "1");
    const auto [largura, altura] = tamanhoPagina(arquivo);
    EXPECT_NEAR(largura, l.larguraPt, 0.1);
    EXPECT_GT(altura, 0);

    const std::string chave = onlyDigits(nfe.infNFe.ID);
    const std::string texto = testing::pdfText(arquivo);
    EXPECT_NE(texto.find(ChaveAcessoEmBlocos(chave)), std::string::npos) << texto;
    EXPECT_NE(texto.find(l.trecho), std::string::npos) << texto;

    // The key band within the first 400 units of the page.
    const QRectF area(0, 0, largura * 96 / 72, std::min(400.0, altura * 96 / 72));
    EXPECT_EQ(testing::readBarcodes(arquivo, 1, area), std::vector<std::string>{chave});
}

INSTANTIATE_TEST_SUITE_P(
    Danfe, NarrowPdfTeste,
    ::testing::Values(Layout{"simplificado", TpcnTipoImpressao::tiSimplificado, false, 255.1,
                             "PARAFUSO SEXTAVADO ACO 4"},
                      Layout{"simplificado_etiqueta", TpcnTipoImpressao::tiSimplificado, true,
                             255.1, "VALOR TOTAL DA NOTA FISCAL:"},
                      Layout{"etiqueta", TpcnTipoImpressao::tiRetrato, true, 311.8,
                             "Chave de Acesso para Consulta"}),
    [](const ::testing::TestParamInfo<Layout> &info) { return std::string(info.param.nome); });

} // namespace
} // namespace orvo
