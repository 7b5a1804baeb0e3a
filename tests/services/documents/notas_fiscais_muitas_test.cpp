// A host's text of thousands of documents is split in time linear in its
// size: each document is looked for from where the last one ended, and the
// rest of the text is never copied. A text of an invoice that holds more
// distinct names than the parser keeps is refused as soon as it meets them.

#include "platform/exceptions.h"
#include "serialization/dom/libxml_support.h"
#include "support/formas_xml.h"
#include "support/services/services_support.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;
using testing::CpuDe;
using testing::PrazoLinear;

// `n` small invoices one after another, each with its own number, and, when
// `processadas`, every other one inside nfeProc with its protocol.
std::string Documentos(int n, bool processadas) {
    std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (int i = 1; i <= n; ++i) {
        const std::string nfe =
            "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
            "versao=\"4.00\" Id=\"NFe35240511222333000181550010000005011123456780\"><ide><nNF>" +
            std::to_string(i) + "</nNF></ide></infNFe></NFe>";
        if (processadas && i % 2 == 0)
            texto += "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                     nfe + "<protNFe versao=\"4.00\"><infProt><nProt>" + std::to_string(i) +
                     "</nProt></infProt></protNFe></nfeProc>\n";
        else
            texto += nfe + "\n";
    }
    return texto;
}

TEST(NotasFiscaisMuitas, CarregaMilharesDeDocumentosEmTempoLinear) {
    struct Caso {
        int n;
        bool processadas;
    };
    {
        // What the first document read sets up once is not the split's cost.
        ComponenteDeTeste t;
        ASSERT_TRUE(t.nfe.NotasFiscais().LoadFromString(Documentos(2, true), false));
    }
    for (const Caso c : {Caso{8000, false}, Caso{16000, true}}) {
        SCOPED_TRACE(std::to_string(c.n) + (c.processadas ? " com nfeProc" : " NFe"));
        const std::string texto = Documentos(c.n, c.processadas);
        ComponenteDeTeste t;
        TNotasFiscais &notas = t.nfe.NotasFiscais();
        bool carregado = false;
        const auto tempo = CpuDe([&] { carregado = notas.LoadFromString(texto, false); });
        // One budget per thousand documents: the whole text searched again
        // for each document takes many times more at these counts.
        EXPECT_LT(tempo, PrazoLinear(std::chrono::milliseconds(400) * (c.n / 1000)));
        ASSERT_TRUE(carregado);
        ASSERT_EQ(notas.Count(), c.n);
        for (int i : {0, c.n / 2 - 1, c.n - 2, c.n - 1}) {
            EXPECT_EQ(notas[i].NFe().Ide.nNF, i + 1);
            const std::string &original = notas[i].XMLOriginal();
            const bool processada = c.processadas && (i + 1) % 2 == 0;
            EXPECT_TRUE(original.ends_with(processada ? "</nfeProc>" : "</NFe>")) << original;
            EXPECT_EQ(original.find("<nNF>"), original.rfind("<nNF>")) << original;
        }
        if (c.processadas) {
            EXPECT_EQ(notas[c.n - 1].NFe().procNFe.nProt, std::to_string(c.n));
        }
    }
}

TEST(NotasFiscaisMuitas, NotaDeNomesDistintosRecusadaDeImediato) {
    const std::string parte =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
        "versao=\"4.00\" Id=\"NFe35240511222333000181550010000005011123456780\">";
    std::string texto =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + parte + "<ide><nNF>1</nNF></ide>";
    const testing::FormaDistinta forma = testing::FormaDistinta::Elementos;
    for (std::size_t k = 0; k < testing::PartesPara(forma, 4u * 1024u * 1024u); ++k)
        texto += testing::ParteDistinta(forma, k);
    texto += "</infNFe></NFe>";
    ComponenteDeTeste t;
    TNotasFiscais &notas = t.nfe.NotasFiscais();
    std::string erro;
    const auto tempo = CpuDe([&] {
        try {
            notas.LoadFromString(texto, false);
        } catch (const EOrvoDFeException &e) {
            erro = e.what();
        }
    });
    EXPECT_EQ(erro, libxml::TooManyNames());
    EXPECT_LT(tempo, PrazoLinear(std::chrono::milliseconds(600)));
}

} // namespace
} // namespace orvo
