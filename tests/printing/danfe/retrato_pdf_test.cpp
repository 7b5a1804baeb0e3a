// The portrait DANFE as PDF, read back with the PDF tools: texts per page,
// page numbering, the key barcode on every page and the contingency barcode.

#include "printing/danfe/retrato_nota_support.h"

#include "model/validation/access_key.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/util/strings.h"
#include "services/orvo_nfe.h"
#include "support/printing/portas_falsas.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <filesystem>
#include <string>
#include <vector>

namespace orvo {
namespace {

using testing::NotaParaDanfe;
using testing::PastaDeTeste;

// The text of each page of a PDF (pdftotext splits pages by form feeds).
std::vector<std::string> paginasDoPdf(const std::string &arquivo) {
    // Characters collect into the current page until a form feed closes it. The form feed itself
    // is not kept.
    std::vector<std::string> paginas;
    std::string atual;
    for (char c : testing::pdfText(arquivo)) {
        if (c == '\f') {
            paginas.push_back(atual);
            atual.clear();
        } else {
            atual += c;
        }
    }
    // Text after the last form feed counts as a page only if it holds more than whitespace. A
    // trailing feed therefore adds no empty page, and the count can match pdfinfo's.
    if (!trim(atual).empty())
        paginas.push_back(atual);
    return paginas;
}

int contar(const std::string &texto, const std::string &trecho) {
    int n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}

// Where the artefacts for a person go: beside the test binaries.
std::filesystem::path pastaArtefatos() {
    // The folder is relative to the working directory. create_directories leaves an existing
    // folder as it is.
    std::filesystem::path pasta = std::filesystem::current_path() / "artefatos" / "danfe_retrato";
    std::filesystem::create_directories(pasta);
    return pasta;
}

// Pages `primeira` to `ultima` as PNGs at 100 dpi under the artefact folder.
void salvarPngs(const std::string &pdf, const std::string &nome, int primeira, int ultima) {
    const std::string prefixo = (pastaArtefatos() / nome).string();
    // pdftoppm adds the page number to the prefix for each PNG. A failure is reported with its
    // error output but does not stop the test.
    const testing::CommandResult r =
        testing::runCommand({"pdftoppm", "-r", "100", "-png", "-f", std::to_string(primeira), "-l",
                             std::to_string(ultima), pdf, prefixo});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

class RetratoPdfTeste : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test writes its PDF into its own test folder.
        danfe.SetPathPDF(pasta.texto());
        danfe.MostraStatus = false;
    }
    std::string gerarPdf(TNFe &nfe) {
        // The file name is read back from the component after printing, so the test follows
        // whatever name the component chose.
        danfe.ImprimirDANFEPDF(&nfe);
        return danfe.ArquivoPDF();
    }

    PastaDeTeste pasta;
    TOrvoNFeDANFeRL danfe;
};

// Inside the frame of the key box (default margins: 6 mm left, 8 mm top):
// the key barcode right below the stub on page 1 and at the top of the
// others, and the contingency key's barcode below the key.
const QRectF kAreaChaveComCanhoto(454, 106, 306, 46);
// Without the stub the key box sits 74 units higher (106 − 32), with the same left edge, width and
// height.
const QRectF kAreaChaveSemCanhoto(454, 32, 306, 46);
const QRectF kAreaContingencia(454, 178, 306, 44);

TEST_F(RetratoPdfTeste, HundredItemsWithProtocolOnEveryPage) {
    TNFe nfe = NotaParaDanfe(100);
    const std::string arquivo = gerarPdf(nfe);
    const std::string chave = onlyDigits(nfe.infNFe.ID);
    ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
    // Pages 1 and 2 are saved as PNGs for a person to inspect. No assertion reads them.
    salvarPngs(arquivo, "nfe_100_itens", 1, 2);
    // The PDF is named after the key's digits followed by "-nfe.pdf".
    EXPECT_EQ(std::filesystem::path(arquivo).filename().string(), chave + "-nfe.pdf");

    const int paginas = std::stoi(testing::pdfInfoField(testing::pdfInfo(arquivo), "Pages"));
    ASSERT_GE(paginas, 2);
    const std::vector<std::string> textos = paginasDoPdf(arquivo);
    // Matching pdfinfo's count confirms the per-page split before pages are indexed by number.
    ASSERT_EQ(static_cast<int>(textos.size()), paginas);

    // Pages are numbered "fl. p/total", e.g. "fl. 2/3" on the second of three pages.
    const std::string total = "/" + std::to_string(paginas);
    for (int p = 1; p <= paginas; ++p) {
        SCOPED_TRACE("página " + std::to_string(p));
        const std::string &texto = textos[static_cast<std::size_t>(p - 1)];
        EXPECT_NE(texto.find("fl. " + std::to_string(p) + total), std::string::npos);
        const bool primeira = p == 1;
        // The receipt stub and the additional data appear only on page 1. The continuation heading
        // appears only on the following pages.
        EXPECT_EQ(texto.find("RECEBEMOS DE") != std::string::npos, primeira);
        EXPECT_EQ(texto.find("DADOS ADICIONAIS") != std::string::npos, primeira);
        EXPECT_EQ(texto.find("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS") != std::string::npos,
                  !primeira);
        EXPECT_NE(texto.find("DANFE"), std::string::npos);
        EXPECT_NE(texto.find("CHAVE DE ACESSO"), std::string::npos);

        // Exactly one barcode, decoding to the bare key, must sit in the key box on every page.
        const std::vector<std::string> codigos = testing::readBarcodes(
            arquivo, p, primeira ? kAreaChaveComCanhoto : kAreaChaveSemCanhoto);
        ASSERT_EQ(codigos.size(), 1u);
        EXPECT_EQ(codigos[0], chave);
    }

    // Every block of the grid on page 1, with its captions as printed.
    const std::string &primeira = textos[0];
    for (const char *legenda : {"IDENTIFICAÇAO DO EMITENTE",
                                "DOCUMENTO AUXILIAR DA",
                                "NOTA FISCAL ELETRÔNICA",
                                "0 - ENTRADA",
                                "1 - SAÍDA",
                                "NATUREZA DE OPERAÇÃO",
                                "PROTOCOLO DE AUTORIZAÇÃO DE USO",
                                "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.",
                                "DESTINATÁRIO / REMETENTE",
                                "NOME / RAZÃO SOCIAL",
                                "DATA DA EMISSÃO",
                                "BAIRRO / DISTRITO",
                                "DATA SAÍDA / ENTRADA",
                                "HORA DA SAÍDA",
                                "CÁLCULO DO IMPOSTO",
                                "BASE DE CÁLCULO DO ICMS",
                                "VALOR TOTAL DA NOTA",
                                "TRANSPORTADOR / VOLUMES TRANSPORTADOS",
                                "FRETE POR CONTA",
                                "PESO LÍQUIDO (Kg)",
                                "DADOS DO PRODUTO / SERVIÇOS",
                                "NCM / SH",
                                "CFOP",
                                "ALÍQUOTAS",
                                "INFORMAÇÕES COMPLEMENTARES",
                                "RESERVADO AO FISCO",
                                "DATA DE RECEBIMENTO",
                                "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
                                "Consulta de autenticidade no portal "
                                "nacional da NF-e"}) {
        EXPECT_NE(primeira.find(legenda), std::string::npos) << legenda;
    }
    // The key also appears as printed text, split into blocks by ChaveAcessoEmBlocos.
    EXPECT_NE(primeira.find(ChaveAcessoEmBlocos(chave)), std::string::npos);
    // The protocol number is followed by the receipt time from procNFe, formatted day/month/year.
    EXPECT_NE(primeira.find("135260000012345 10/03/2026 14:31:05"), std::string::npos);
    // The invoice number 1234 is printed zero-padded to nine digits in groups of three.
    EXPECT_NE(primeira.find("Nº 000.001.234"), std::string::npos);

    // Every item printed once, in order across the pages.
    std::string tudo;
    for (const std::string &t : textos)
        tudo += t;
    // The trailing newline keeps item 1 from matching items 10 to 100. A count of exactly one per
    // item shows that none is lost or repeated at a page break.
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(contar(tudo, "PARAFUSO SEXTAVADO ACO " + std::to_string(i) + "\n"), 1) << i;
}

TEST_F(RetratoPdfTeste, FortyOneOneLineItemsTakeAtMostTwoPages) {
    TNFe nfe = NotaParaDanfe(41);
    const std::string arquivo = gerarPdf(nfe);
    // Forty-one single-line items must fit within two pages.
    EXPECT_LE(std::stoi(testing::pdfInfoField(testing::pdfInfo(arquivo), "Pages")), 2);
}

TEST_F(RetratoPdfTeste, FsdaCarriesTheContingencyKeyBarcode) {
    TNFe nfe = NotaParaDanfe(5);
    // Switching to FSDA emission, with a contingency time and reason, makes the DANFE print the
    // contingency key and notice.
    nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
    nfe.Ide.dhCont = EncodeDateTime(2026, 3, 10, 13, 0, 0);
    nfe.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ AUTORIZADORA";
    const std::string arquivo = gerarPdf(nfe);
    salvarPngs(arquivo, "nfe_fsda", 1, 1);
    const std::string chaveContingencia = TOrvoNFe::GerarChaveContingencia(nfe);
    // The contingency key must be 36 characters long.
    ASSERT_EQ(chaveContingencia.size(), 36u);

    const std::vector<std::string> textos = paginasDoPdf(arquivo);
    ASSERT_FALSE(textos.empty());
    EXPECT_NE(textos[0].find("DADOS DA NF-E"), std::string::npos);
    EXPECT_NE(textos[0].find(ChaveAcessoEmBlocos(chaveContingencia)), std::string::npos);
    EXPECT_NE(
        textos[0].find("DANFE em Contingência - Impresso em decorrência de problemas técnicos"),
        std::string::npos);
    EXPECT_NE(textos[0].find("Motivo contingência: FALHA NA COMUNICACAO"), std::string::npos);

    // Page 1 carries the regular key's barcode in the key box and, alone in the area below it, the
    // contingency key's barcode.
    EXPECT_EQ(testing::readBarcodes(arquivo, 1, kAreaChaveComCanhoto),
              std::vector<std::string>{onlyDigits(nfe.infNFe.ID)});
    EXPECT_EQ(testing::readBarcodes(arquivo, 1, kAreaContingencia),
              std::vector<std::string>{chaveContingencia});
}

} // namespace
} // namespace orvo
