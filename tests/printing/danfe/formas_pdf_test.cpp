// What every DANFE form prints alike, read back from the PDF: the invoice's
// approximate taxes, the item's additional information once per item, the
// page label and the service-tax block, captions that stay in their cells
// and barcodes that read at 300 dpi.

#include "printing/danfe/retrato_nota_support.h"

#include "platform/report/pdf_tools_support.h"
#include "platform/report/report_types.h"
#include "platform/util/strings.h"
#include "printing/base/dfe_report_fortes.h"
#include "services/orvo_nfe.h"
#include "support/printing/portas_falsas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace orvo {
namespace {

using testing::NotaParaDanfe;
using testing::PastaDeTeste;

enum class Forma { Retrato, Paisagem, Simplificado, Etiqueta };

const char *nomeDe(Forma forma) {
    switch (forma) {
    case Forma::Retrato:
        return "retrato";
    case Forma::Paisagem:
        return "paisagem";
    case Forma::Simplificado:
        return "simplificado";
    case Forma::Etiqueta:
        return "etiqueta";
    }
    return "";
}

class FormasPdfTeste : public ::testing::Test {
protected:
    // The DANFE of `nfe` in `forma` as a PDF file; the component keeps its
    // default margins unless a test changes them first.
    std::string pdf(Forma forma, TNFe &nfe) {
        danfe.SetPathPDF(pasta.texto());
        danfe.MostraStatus = false;
        switch (forma) {
        case Forma::Retrato:
            danfe.SetTipoDANFE(TpcnTipoImpressao::tiRetrato);
            danfe.Etiqueta = false;
            break;
        case Forma::Paisagem:
            danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
            break;
        case Forma::Simplificado:
            danfe.SetTipoDANFE(TpcnTipoImpressao::tiSimplificado);
            danfe.Etiqueta = false;
            break;
        case Forma::Etiqueta:
            danfe.SetTipoDANFE(TpcnTipoImpressao::tiRetrato);
            danfe.Etiqueta = true;
            break;
        }
        danfe.ImprimirDANFEPDF(&nfe);
        return danfe.ArquivoPDF();
    }

    PastaDeTeste pasta;
    TOrvoNFeDANFeRL danfe;
};

int contar(const std::string &texto, const std::string &trecho) {
    int n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}

// The approximate taxes are the invoice's total in the landscape as in the
// portrait; without them the field is left out of both.
TEST_F(FormasPdfTeste, ApproximateTaxesAreTheInvoiceTotalInBothA4Forms) {
    struct Caso {
        Forma forma;
        const char *legenda;
    };
    for (const Caso &c : {Caso{Forma::Retrato, "VALOR APROX. DOS TRIBUTOS"},
                          Caso{Forma::Paisagem, "VALOR APROXIMADO DOS TRIBUTOS"}}) {
        for (const double tributos : {34.57, 0.0}) {
            SCOPED_TRACE(std::string(nomeDe(c.forma)) + " " + std::to_string(tributos));
            TNFe nfe = NotaParaDanfe(3);
            nfe.Total.ICMSTot.vTotTrib = tributos;
            const std::string texto = testing::pdfText(pdf(c.forma, nfe));
            EXPECT_EQ(contar(texto, c.legenda), tributos > 0 ? 1 : 0) << texto;
            EXPECT_EQ(contar(texto, "34,57"), tributos > 0 ? 1 : 0) << texto;
        }
    }
}

// Each item's additional information is printed exactly once in every form
// that lists items, wherever the setting puts it (in the description or in a
// row of its own), and nowhere with infNenhum.
TEST_F(FormasPdfTeste, ItemInformationOncePerItemInEveryForm) {
    for (const Forma forma : {Forma::Retrato, Forma::Paisagem, Forma::Simplificado}) {
        for (const TinfAdcProd onde :
             {TinfAdcProd::infDescricao, TinfAdcProd::infSeparadamente, TinfAdcProd::infNenhum}) {
            SCOPED_TRACE(std::string(nomeDe(forma)) + " " + std::to_string(static_cast<int>(onde)));
            TNFe nfe = NotaParaDanfe(6);
            for (int i = 0; i < nfe.Det.Count(); ++i)
                nfe.Det.GetItem(i).infAdProd =
                    "LOTE L" + std::to_string(7100 + i) + " VALIDADE 2027";
            danfe.ExibeInforAdicProduto = onde;
            const std::string texto = testing::pdfText(pdf(forma, nfe));
            for (int i = 0; i < nfe.Det.Count(); ++i)
                EXPECT_EQ(contar(texto, "L" + std::to_string(7100 + i)),
                          onde == TinfAdcProd::infNenhum ? 0 : 1)
                    << "item " << i + 1 << "\n"
                    << texto;
        }
    }
}

// Both A4 forms label their pages "fl. n/m" and leave the service-tax block
// out unless it has values and the issuer a municipal registration, or the
// setting asks for it.
TEST_F(FormasPdfTeste, PageLabelAndServiceTaxBlockAlikeInBothA4Forms) {
    for (const Forma forma : {Forma::Retrato, Forma::Paisagem}) {
        for (const bool exibe : {false, true}) {
            SCOPED_TRACE(std::string(nomeDe(forma)) + (exibe ? " com ISSQN" : " sem ISSQN"));
            TNFe nfe = NotaParaDanfe(3);
            danfe.ExibeDadosISSQN = exibe;
            const std::string texto = testing::pdfText(pdf(forma, nfe));
            EXPECT_NE(texto.find("fl. 1/1"), std::string::npos) << texto;
            EXPECT_EQ(texto.find("FOLHA"), std::string::npos) << texto;
            EXPECT_EQ(texto.find("INSCRIÇÃO MUNICIPAL") != std::string::npos, exibe) << texto;
        }
    }
}

// The box (points) of the first run of words that reads `frase`.
QRectF caixaDaFrase(const std::vector<testing::PdfWord> &palavras, const std::string &frase) {
    std::vector<std::string> partes;
    for (std::size_t inicio = 0; inicio < frase.size();) {
        const std::size_t fim = std::min(frase.find(' ', inicio), frase.size());
        partes.push_back(frase.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    for (std::size_t i = 0; i + partes.size() <= palavras.size(); ++i) {
        bool igual = true;
        for (std::size_t k = 0; k < partes.size() && igual; ++k)
            igual = palavras[i + k].text == partes[k];
        if (!igual)
            continue;
        QRectF caixa = palavras[i].box;
        for (std::size_t k = 1; k < partes.size(); ++k)
            caixa = caixa.united(palavras[i + k].box);
        return caixa;
    }
    return {};
}

// A retail invoice (Simples Nacional, approximate taxes): no text of page 1
// overlaps another in either A4 form, and the captions the clerk saw running
// out stay inside their cells with blank before each rule.
TEST_F(FormasPdfTeste, CaptionsStayInsideTheirCells) {
    danfe.MargemEsquerda = 0;
    danfe.MargemSuperior = 0;
    for (const Forma forma : {Forma::Retrato, Forma::Paisagem}) {
        SCOPED_TRACE(nomeDe(forma));
        TNFe nfe = NotaParaDanfe(5);
        nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
        nfe.Total.ICMSTot.vTotTrib = 34;
        const std::vector<testing::PdfWord> palavras = testing::pdfWords(pdf(forma, nfe));
        ASSERT_FALSE(palavras.empty());
        const std::vector<std::string> cruzadas = testing::overlappingWords(palavras, 1);
        EXPECT_TRUE(cruzadas.empty()) << ::testing::PrintToString(cruzadas);
        if (forma != Forma::Retrato)
            continue;
        // Cells of the portrait in layout units (no margins): a caption
        // keeps a unit of blank from each rule.
        const auto pontos = [](double unidades) { return unidades * 72.0 / 96.0; };
        struct Celula {
            const char *legenda;
            double esquerda;
            double direita;
        };
        for (const Celula &c : {Celula{"VALOR APROX. DOS TRIBUTOS", 460, 573},
                                Celula{"BASE DE CÁLCULO DO ICMS", 0, 112},
                                Celula{"CSOSN", 282, 307}, Celula{"/ CST", 282, 307}}) {
            SCOPED_TRACE(c.legenda);
            const QRectF caixa = caixaDaFrase(palavras, c.legenda);
            ASSERT_FALSE(caixa.isNull());
            EXPECT_GE(caixa.left(), pontos(c.esquerda + 1));
            EXPECT_LE(caixa.right(), pontos(c.direita - 1));
        }
    }
}

// The keys a DANFE's first page carries as barcodes, sorted: the access key
// and, in contingency, the contingency key.
std::vector<std::string> ChavesEsperadas(const TNFe &nfe, bool contingencia) {
    std::vector<std::string> chaves{onlyDigits(nfe.infNFe.ID)};
    if (contingencia)
        chaves.push_back(TOrvoNFe::GerarChaveContingencia(nfe));
    std::sort(chaves.begin(), chaves.end());
    return chaves;
}

// What zbarimg reads on the first page at 300 dpi, sorted.
std::vector<std::string> CodigosDaPrimeiraPagina(const std::string &arquivo) {
    std::vector<std::string> lidos = testing::readPageBarcodes(arquivo, 1, 300);
    std::sort(lidos.begin(), lidos.end());
    return lidos;
}

// Every barcode of every DANFE form reads back from a 300 dpi rendering of
// its page: the key (in the stub's bar layout too) and the contingency key.
TEST_F(FormasPdfTeste, EveryBarcodeReadsAt300Dpi) {
    struct Caso {
        const char *nome;
        Forma forma;
        bool contingencia;
        bool canhotoBarra;
    };
    for (const Caso &c : {Caso{"retrato, canhoto com barras", Forma::Retrato, false, true},
                          Caso{"retrato FS-DA", Forma::Retrato, true, false},
                          Caso{"paisagem FS-DA", Forma::Paisagem, true, false},
                          Caso{"simplificado", Forma::Simplificado, false, false},
                          Caso{"etiqueta", Forma::Etiqueta, false, false}}) {
        SCOPED_TRACE(c.nome);
        TNFe nfe = NotaParaDanfe(3);
        if (c.contingencia)
            nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
        danfe.PosCanhotoLayout =
            c.canhotoBarra ? TPosReciboLayout::prlBarra : TPosReciboLayout::prlPadrao;
        const std::string arquivo = pdf(c.forma, nfe);
        const std::string chave = onlyDigits(nfe.infNFe.ID);
        // zbarimg reports a symbol once however often the page holds it:
        // the stub's copy of the key is read from the stub alone.
        EXPECT_EQ(CodigosDaPrimeiraPagina(arquivo), ChavesEsperadas(nfe, c.contingencia));
        if (c.canhotoBarra) {
            EXPECT_EQ(testing::readBarcodes(arquivo, 1, QRectF(440, 20, 330, 100), 300),
                      std::vector<std::string>{chave});
        }
    }
}

// A cancelled invoice reprinted in every form carries the cancellation mark,
// and the mark lies on neither barcode: every barcode still reads at 300 dpi
// and in the A4 forms no word of the mark stands in the key's box above the
// "CHAVE DE ACESSO" caption, where the barcode is.
TEST_F(FormasPdfTeste, CancellationMarkHidesNoBarcode) {
    struct Caso {
        const char *nome;
        Forma forma;
        bool contingencia;
    };
    // The A4 forms without margins, so that boxes are where the layout puts
    // them; the simplified form's margins are its barcode's quiet zones.
    const double esquerda = danfe.MargemEsquerda;
    const double superior = danfe.MargemSuperior;
    for (const Caso &c :
         {Caso{"retrato", Forma::Retrato, false}, Caso{"retrato FS-DA", Forma::Retrato, true},
          Caso{"paisagem", Forma::Paisagem, false}, Caso{"paisagem FS-DA", Forma::Paisagem, true},
          Caso{"simplificado", Forma::Simplificado, false}}) {
        SCOPED_TRACE(c.nome);
        const bool a4 = c.forma != Forma::Simplificado;
        danfe.MargemEsquerda = a4 ? 0 : esquerda;
        danfe.MargemSuperior = a4 ? 0 : superior;
        TNFe nfe = NotaParaDanfe(3);
        if (c.contingencia)
            nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
        danfe.Cancelada = true;
        const std::string arquivo = pdf(c.forma, nfe);
        danfe.Cancelada = false;
        EXPECT_NE(testing::pdfText(arquivo).find("CANCELADA"), std::string::npos);
        EXPECT_EQ(CodigosDaPrimeiraPagina(arquivo), ChavesEsperadas(nfe, c.contingencia));
        if (!a4)
            continue;
        const std::vector<testing::PdfWord> palavras = testing::pdfWords(arquivo);
        const QRectF legenda = caixaDaFrase(palavras, "CHAVE DE ACESSO");
        ASSERT_FALSE(legenda.isNull());
        // The key's box: from the caption's left edge to the page's right,
        // 45 points above the caption (the barcode's height and its blank).
        const QRectF barras(legenda.left() - 4, legenda.top() - 45, 1000, 45);
        for (const testing::PdfWord &p : palavras) {
            if (p.page == 1 && p.text.find("CANCELADA") != std::string::npos) {
                EXPECT_FALSE(p.box.intersects(barras)) << p.text;
            }
        }
    }
}

// A document whose signature did not verify carries the mark on every page
// of every form, the receipt's single roll too.
TEST_F(FormasPdfTeste, InvalidSignatureMarkOnEveryPage) {
    danfe.MarcarAssinaturaInvalida = true;
    for (const Forma forma : {Forma::Retrato, Forma::Paisagem, Forma::Simplificado}) {
        SCOPED_TRACE(nomeDe(forma));
        TNFe nfe = NotaParaDanfe(forma == Forma::Simplificado ? 3 : 90);
        const std::string arquivo = pdf(forma, nfe);
        const std::vector<testing::PdfWord> palavras = testing::pdfWords(arquivo);
        int paginas = 0;
        for (const testing::PdfWord &p : palavras)
            paginas = std::max(paginas, p.page);
        if (forma != Forma::Simplificado) {
            EXPECT_GE(paginas, 2);
        }
        // The mark's words, one line on every page.
        for (int pagina = 1; pagina <= paginas; ++pagina) {
            SCOPED_TRACE(pagina);
            const QRectF marca = caixaDaFrase(
                [&] {
                    std::vector<testing::PdfWord> daPagina;
                    for (const testing::PdfWord &p : palavras)
                        if (p.page == pagina)
                            daPagina.push_back(p);
                    return daPagina;
                }(),
                "DOCUMENTO COM ASSINATURA INVÁLIDA");
            EXPECT_FALSE(marca.isNull());
        }
    }
    danfe.MarcarAssinaturaInvalida = false;
    TNFe nfe = NotaParaDanfe(3);
    EXPECT_EQ(testing::pdfText(pdf(Forma::Retrato, nfe)).find("ASSINATURA INVÁLIDA"),
              std::string::npos);
}

// The positions in `palavras` of the first run of words that reads `frase`;
// empty when none does.
std::vector<std::size_t> palavrasDaFrase(const std::vector<testing::PdfWord> &palavras,
                                         const std::string &frase) {
    std::vector<std::string> partes;
    for (std::size_t inicio = 0; inicio < frase.size();) {
        const std::size_t fim = std::min(frase.find(' ', inicio), frase.size());
        partes.push_back(frase.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    for (std::size_t i = 0; i + partes.size() <= palavras.size(); ++i) {
        std::vector<std::size_t> posicoes;
        for (std::size_t k = 0; k < partes.size() && palavras[i + k].text == partes[k]; ++k)
            posicoes.push_back(i + k);
        if (posicoes.size() == partes.size())
            return posicoes;
    }
    return {};
}

// Width and height of page 1 in points.
QSizeF tamanhoDaPagina(const std::string &arquivo) {
    const std::string campo = testing::pdfInfoField(testing::pdfInfo(arquivo), "Page    1 size");
    double largura = 0;
    double altura = 0;
    const char *fim = campo.data() + campo.size();
    const auto [depoisDaLargura, erro] = std::from_chars(campo.data(), fim, largura);
    if (erro == std::errc() && depoisDaLargura + 3 < fim)
        std::from_chars(depoisDaLargura + 3, fim, altura);
    return {largura, altura};
}

// On the narrow forms the invalid-signature mark is read whole: every word
// of it lies inside the page, none lies on another word of the page (the
// recipient's above all) and the key's barcode still reads.
TEST_F(FormasPdfTeste, InvalidSignatureMarkWholeOnTheNarrowForms) {
    danfe.MarcarAssinaturaInvalida = true;
    for (const Forma forma : {Forma::Simplificado, Forma::Etiqueta}) {
        SCOPED_TRACE(nomeDe(forma));
        TNFe nfe = NotaParaDanfe(3);
        const std::string arquivo = pdf(forma, nfe);
        const QSizeF pagina = tamanhoDaPagina(arquivo);
        ASSERT_GT(pagina.width(), 0);
        const QRectF dentro(0, 0, pagina.width(), pagina.height());
        const std::vector<testing::PdfWord> palavras = testing::pdfWords(arquivo);
        const std::vector<std::size_t> marca =
            palavrasDaFrase(palavras, TDFeReportFortes::kMarcaAssinaturaInvalida);
        ASSERT_EQ(marca.size(), 4u);
        ASSERT_NE(caixaDaFrase(palavras, nfe.Dest.xNome), QRectF());
        for (const std::size_t i : marca) {
            const testing::PdfWord &m = palavras[i];
            EXPECT_TRUE(dentro.contains(m.box)) << m.text;
            for (std::size_t j = 0; j < palavras.size(); ++j) {
                if (std::find(marca.begin(), marca.end(), j) != marca.end())
                    continue;
                const QRectF comum = m.box.intersected(palavras[j].box);
                EXPECT_FALSE(comum.width() > 0.5 && comum.height() > 1)
                    << m.text << " x " << palavras[j].text;
            }
        }
        EXPECT_EQ(CodigosDaPrimeiraPagina(arquivo), ChavesEsperadas(nfe, false));
    }
    danfe.MarcarAssinaturaInvalida = false;
}

} // namespace
} // namespace orvo
