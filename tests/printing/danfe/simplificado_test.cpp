// The simplified and label DANFE laid out as display lists: the message
// line's rules, the label variant, items, duplicates and the logo box.

#include "printing/danfe/danfe_etiqueta.h"
#include "printing/danfe/danfe_simplificado.h"
#include "printing/danfe/retrato_nota_support.h"

#include "model/codes/dfe_codes.h"
#include "model/nfe.h"
#include "model/validation/access_key.h"
#include "platform/types/datetime.h"
#include "platform/util/strings.h"
#include "printing/base/picture_mask.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace orvo {
namespace {

using report::DisplayList;
using report::Item;
using report::ItemKind;
using testing::ItensDe;
using testing::NotaParaDanfe;
using testing::TextoDaPagina;
using testing::TextoDe;

// A template run on its own with the invoice and the component.
template <class T> class Preparado : public T {
public:
    // Keeps only the addresses of the invoice and the component. Both must outlive the form, and
    // changes made to them before Preparar are what the layout reads.
    Preparado(TNFe &nfe, TOrvoNFeDANFeRL &danfe) {
        this->fpNFe = &nfe;
        this->fpDANFe = &danfe;
    }
    // Lays out the form's report band by band without printing or previewing it. The returned list
    // holds every named item with its rectangle and text.
    DisplayList Preparar() { return this->RLNFe.prepare(); }
};

// Duplicate i gets number "00" followed by i, day i of the month and a value of 10 × i. So the
// 16th reads "0016" and is worth 160, and DuplicateLinesStayInsideTheirBand expects a last value
// of 10 × the number of lines filled.
void adicionarDuplicatas(TNFe &nfe, int quantidade) {
    for (int i = 1; i <= quantidade; ++i) {
        TDupCollectionItem &dup = nfe.Cobr.Dup.Add();
        dup.nDup = "00" + std::to_string(i);
        dup.dVenc = EncodeDateTime(2026, 4, i, 0, 0, 0);
        dup.vDup = 10 * i;
    }
}

// Each test edits nfe and danfe and then calls preparar. Every call builds a new form, so one
// case's result never carries into the next, though the settings on danfe do.
class SimplificadoTeste : public ::testing::Test {
protected:
    // The margins are zeroed so that the positions asserted below, such as the emitter memo's top
    // of 3, are not shifted by a margin.
    void SetUp() override {
        danfe.MargemSuperior = danfe.MargemInferior = 0;
        danfe.MargemEsquerda = danfe.MargemDireita = 0;
    }
    // The title is copied out before the form is destroyed on return. The default template is the
    // simplified one, and the label tests pass TfrlDANFeRLEtiqueta.
    template <class T = TfrlDANFeRLSimplificado> DisplayList preparar() {
        Preparado<T> formulario(nfe, danfe);
        DisplayList lista = formulario.Preparar();
        titulo = formulario.RLNFe.title;
        return lista;
    }
    // Only page 0 is searched. A missing item reads "<ausente>", which lets a case require that a
    // line is not emitted at all, as opposed to emitted empty.
    static std::string texto(const DisplayList &lista, const std::string &nome) {
        const Item *item = TextoDe(lista.pages.at(0), nome);
        return item ? item->text : std::string("<ausente>");
    }

    // The lines of a memo joined by blanks.
    static std::string linhasDe(const DisplayList &lista, const std::string &nome) {
        std::string texto;
        for (const Item *item : ItensDe(lista.pages.at(0), nome))
            texto += (texto.empty() ? "" : " ") + item->text;
        return texto;
    }

    // The default invoice has three items. Several tests replace it with NotaParaDanfe(n) for
    // another count.
    TNFe nfe = NotaParaDanfe(3);
    TOrvoNFeDANFeRL danfe;
    std::string titulo;
};

// --- Texts -----------------------------------------------------------------------------

TEST(MensagemSimplificado, LastApplicableRuleWins) {
    // Each case sets the environment, the protocol status, the component's Cancelada flag and the
    // emission type, then compares the single message line.
    struct Caso {
        const char *nome;
        TpcnTipoAmbiente ambiente;
        int cStat;
        bool cancelada;
        TpcnTipoEmissao emissao;
        std::string esperado;
    };
    const std::string contingencia =
        "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos";
    // Read down the table, later rules override earlier ones. Status 155 in homologação gives the
    // cancellation text instead of the homologação one, and a contingency emission hides the
    // denial of 110. The Cancelada flag counts only when there is a protocol status, so with cStat
    // 0 the line stays empty. With 135 and Cancelada the line shows xMotivo.
    const Caso casos[] = {
        {"autorizada", TpcnTipoAmbiente::taProducao, 100, false, TpcnTipoEmissao::teNormal, ""},
        {"homologação", TpcnTipoAmbiente::taHomologacao, 0, false, TpcnTipoEmissao::teNormal,
         "HOMOLOGAÇÂO - SEM VALOR FISCAL"},
        {"homologação autorizada", TpcnTipoAmbiente::taHomologacao, 100, false,
         TpcnTipoEmissao::teNormal, "HOMOLOGAÇÂO - SEM VALOR FISCAL"},
        {"cancelada pelo componente", TpcnTipoAmbiente::taProducao, 100, true,
         TpcnTipoEmissao::teNormal, "NF-e CANCELADA"},
        {"sem protocolo e Cancelada", TpcnTipoAmbiente::taProducao, 0, true,
         TpcnTipoEmissao::teNormal, ""},
        {"101", TpcnTipoAmbiente::taProducao, 101, false, TpcnTipoEmissao::teNormal,
         "NF-e CANCELADA"},
        {"155", TpcnTipoAmbiente::taHomologacao, 155, false, TpcnTipoEmissao::teNormal,
         "NF-e CANCELADA"},
        {"denegada", TpcnTipoAmbiente::taProducao, 110, false, TpcnTipoEmissao::teNormal,
         "NF-e DENEGADA"},
        {"135 com Cancelada", TpcnTipoAmbiente::taProducao, 135, true, TpcnTipoEmissao::teNormal,
         "Evento registrado"},
        {"FS-DA autorizada", TpcnTipoAmbiente::taProducao, 100, false, TpcnTipoEmissao::teFSDA,
         contingencia},
        {"contingência denegada", TpcnTipoAmbiente::taProducao, 110, false,
         TpcnTipoEmissao::teContingencia, contingencia},
        {"SCAN autorizada", TpcnTipoAmbiente::taProducao, 100, false, TpcnTipoEmissao::teSCAN, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe = NotaParaDanfe(1);
        nfe.Ide.tpAmb = c.ambiente;
        nfe.Ide.tpEmis = c.emissao;
        nfe.procNFe.cStat = c.cStat;
        // xMotivo is set in every case, but only the 135 row expects it to be printed.
        nfe.procNFe.xMotivo = "Evento registrado";
        EXPECT_EQ(MensagemSimplificado(nfe, c.cancelada), c.esperado);
    }
}

// Only teNormal and teSCAN pick a legend by status. An FS-DA emission, or a status not in the
// table such as 135, falls back to the default that is passed in.
TEST(LegendaProtocoloSimplificado, ByStatusForNormalAndScanOnly) {
    struct Caso {
        int cStat;
        TpcnTipoEmissao emissao;
        std::string esperado;
    };
    const Caso casos[] = {
        {100, TpcnTipoEmissao::teNormal, "Protocolo de Autorização"},
        {101, TpcnTipoEmissao::teNormal, "Protocolo de Homologação de Cancelamento"},
        {151, TpcnTipoEmissao::teSCAN, "Protocolo de Homologação de Cancelamento"},
        {155, TpcnTipoEmissao::teNormal, "Protocolo de Homologação de Cancelamento"},
        {110, TpcnTipoEmissao::teNormal, "Protocolo de Denegação de Uso"},
        {135, TpcnTipoEmissao::teNormal, "padrão"},
        {100, TpcnTipoEmissao::teFSDA, "padrão"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cStat);
        TNFe nfe = NotaParaDanfe(1);
        nfe.procNFe.cStat = c.cStat;
        nfe.Ide.tpEmis = c.emissao;
        EXPECT_EQ(LegendaProtocoloSimplificado(nfe, "padrão"), c.esperado);
    }
}

// A non-empty protocol from the component is printed as given. With an empty one, the invoice's
// nProt is followed by its receipt time. A zero receipt time drops the time part and leaves the
// number alone.
TEST(ValorProtocoloSimplificado, ComponentProtocolFirstThenInvoiceProtocol) {
    TNFe nfe = NotaParaDanfe(1);
    EXPECT_EQ(ValorProtocoloSimplificado(nfe, "999"), "999");
    EXPECT_EQ(ValorProtocoloSimplificado(nfe, ""), "135260000012345 10/03/2026 14:31:05");
    nfe.procNFe.dhRecbto = TDateTime{};
    EXPECT_EQ(ValorProtocoloSimplificado(nfe, ""), "135260000012345");
}

// Every contingency names itself in the general data: only a normal
// emission reads "EMISSÃO NORMAL".
TEST(TipoEmissaoSimplificado, EveryContingencyNamesItself) {
    // teContingencia and teFSDA print the same text, spelled without the circumflex that every
    // other contingency carries. On failure the emission's code is streamed to name the row.
    const std::vector<std::pair<TpcnTipoEmissao, std::string>> casos{
        {TpcnTipoEmissao::teNormal, "EMISSÃO NORMAL"},
        {TpcnTipoEmissao::teContingencia, "CONTINGENCIA FS-DA"},
        {TpcnTipoEmissao::teFSDA, "CONTINGENCIA FS-DA"},
        {TpcnTipoEmissao::teSCAN, "CONTINGÊNCIA SCAN"},
        {TpcnTipoEmissao::teDPEC, "CONTINGÊNCIA EPEC"},
        {TpcnTipoEmissao::teSVCAN, "CONTINGÊNCIA SVC-AN"},
        {TpcnTipoEmissao::teSVCRS, "CONTINGÊNCIA SVC-RS"},
        {TpcnTipoEmissao::teSVCSP, "CONTINGÊNCIA SVC-SP"},
        {TpcnTipoEmissao::teOffLine, "CONTINGÊNCIA OFF-LINE"}};
    for (const auto &[emissao, texto] : casos) {
        TNFe nfe = NotaParaDanfe(1);
        nfe.Ide.tpEmis = emissao;
        EXPECT_EQ(TipoEmissaoSimplificado(nfe), texto) << TipoEmissaoParaCodigo(emissao);
    }
}

// 1234.5 of a 4938 total is 25 %. A zero total prints 0,00 % instead of dividing by zero.
TEST(TributosSimplificado, ShareOfTheTotalAndZeroWithoutTotal) {
    TNFe nfe = NotaParaDanfe(1);
    nfe.Total.ICMSTot.vTotTrib = 1234.5;
    nfe.Total.ICMSTot.vNF = 4938;
    EXPECT_EQ(TributosSimplificado(nfe),
              "Valor aprox. dos tributos: 1.234,50(25,00%)(Fonte: IBPT)");
    nfe.Total.ICMSTot.vNF = 0;
    EXPECT_EQ(TributosSimplificado(nfe), "Valor aprox. dos tributos: 1.234,50(0,00%)(Fonte: IBPT)");
}

TEST(AlturaBandaDuplicatas, HoldsEveryFilledLine) {
    // Lines start 26 units down, 13 apart; 22 units a duplicate otherwise.
    const std::pair<int, double> casos[] = {{1, 39}, {2, 52}, {3, 66}, {15, 330}};
    // The lower bound covers the line layout. From three duplicates on, 22 per duplicate takes
    // over: for 3 the bound is 26 + 39 = 65, under the 66 expected, and for 15 it is 221 against
    // 330.
    for (const auto &[n, altura] : casos) {
        SCOPED_TRACE(n);
        EXPECT_DOUBLE_EQ(AlturaBandaDuplicatas(n), altura);
        EXPECT_GE(AlturaBandaDuplicatas(n), 26 + 13.0 * n);
    }
}

// --- Simplified template ---------------------------------------------------------------

TEST_F(SimplificadoTeste, FullLayoutOnOneNarrowPage) {
    // 7,50 of the invoice's 75,00 total gives the 10,00 % asserted below. That is the same total
    // the label test reads from rllTotalEtiqueta.
    nfe.Total.ICMSTot.vTotTrib = 7.5;
    const DisplayList lista = preparar();
    ASSERT_EQ(lista.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(lista.pages[0].widthMm, 90);
    EXPECT_EQ(titulo, "NF-e: 000.001.234");
    const std::string tudo = TextoDaPagina(lista.pages[0]);
    for (const char *trecho :
         {"DANFE Simplificado da NF-e", "CHAVE DE ACESSO", "Protocolo de Autorização",
          "135260000012345 10/03/2026 14:31:05", "EMISSÃO NORMAL", "0 - ENTRADA / 1 - SAÍDA",
          "Número: 000.001.234 - Série: 001", "Emissão: 10/03/2026 14:30:00", "DESTINATÁRIO",
          "CPF/CNPJ: 99.888.777/0001-66 IE: 555666777888", "PARAFUSO SEXTAVADO ACO 3",
          "Qtde Total de Itens", "Valor aprox. dos tributos: 7,50(10,00%)(Fonte: IBPT)",
          "Informações Adicionais:", "PEDIDO 4455."}) {
        EXPECT_NE(tudo.find(trecho), std::string::npos) << trecho;
    }
    EXPECT_EQ(texto(lista, "rllEntradaSaida"), "1");
    EXPECT_EQ(texto(lista, "rllCst"), "000");
    EXPECT_EQ(texto(lista, "rllLegendaCst"), "Cst");
    // The total-of-invoice caption belongs to the label variant only, and the closing rule only to
    // the full layout. Each is checked here for the opposite case.
    EXPECT_EQ(tudo.find("VALOR TOTAL DA NOTA FISCAL:"), std::string::npos);
    EXPECT_FALSE(ItensDe(lista.pages[0], "rlsLinhaFinal").empty());

    // The address: "xLgr, nro, xCpl, xBairro, xMun/ UF".
    EXPECT_NE(linhasDe(lista, "rlmEmitente")
                  .find("RUA DAS INDUSTRIAS, 1500, GALPAO 2, DISTRITO INDUSTRIAL, SAO PAULO/ SP"),
              std::string::npos);
}

TEST_F(SimplificadoTeste, PlainNumberWithoutFormatting) {
    // With formatting off, both the report title and the number line show the bare number without
    // dot groups.
    danfe.FormatarNumeroDocumento = false;
    const DisplayList lista = preparar();
    EXPECT_EQ(titulo, "NF-e: 1234");
    EXPECT_EQ(texto(lista, "rllNumeroSerie"), "Número: 1234 - Série: 001");
}

// The invoice, its billing, two duplicates and its taxes are all filled in, so every absence
// checked below comes from the label variant alone, not from missing data.
TEST_F(SimplificadoTeste, LabelVariantHasNoItemsTaxesOrBilling) {
    danfe.SetTipoDANFE(TpcnTipoImpressao::tiSimplificado);
    danfe.Etiqueta = true;
    nfe.Cobr.Fat.nFat = "FAT-1";
    adicionarDuplicatas(nfe, 2);
    nfe.Total.ICMSTot.vTotTrib = 3;
    const DisplayList lista = preparar();
    const std::string tudo = TextoDaPagina(lista.pages.at(0));
    EXPECT_EQ(texto(lista, "rllTitulo"), "DANFE Simplificado - Etiqueta");
    EXPECT_EQ(texto(lista, "rllTotalEtiqueta"), "75,00");
    EXPECT_NE(tudo.find("VALOR TOTAL DA NOTA FISCAL:"), std::string::npos);
    for (const char *ausente : {"PARAFUSO", "Descrição do Produto", "Valor aprox.", "FATURA",
                                "DUPLICATAS", "FAT-1", "Qtde Total de Itens"})
        EXPECT_EQ(tudo.find(ausente), std::string::npos) << ausente;
    EXPECT_TRUE(ItensDe(lista.pages[0], "rlsLinhaFinal").empty());
}

// Cancelada is set on the component, not the invoice. For an authorised invoice rllMsgTeste is not
// emitted at all, which texto reports as "<ausente>".
TEST_F(SimplificadoTeste, MessageLineFollowsTheInvoiceStatus) {
    struct Caso {
        const char *nome;
        int cStat;
        bool cancelada;
        TpcnTipoEmissao emissao;
        std::string mensagem;
        std::string tipoEmissao;
    };
    const Caso casos[] = {
        {"autorizada", 100, false, TpcnTipoEmissao::teNormal, "<ausente>", "EMISSÃO NORMAL"},
        {"135 e Cancelada", 135, true, TpcnTipoEmissao::teNormal, "Evento registrado",
         "EMISSÃO NORMAL"},
        {"FS-DA", 100, false, TpcnTipoEmissao::teFSDA,
         "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos",
         "CONTINGENCIA FS-DA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        nfe.procNFe.cStat = c.cStat;
        nfe.procNFe.xMotivo = "Evento registrado";
        nfe.Ide.tpEmis = c.emissao;
        danfe.Cancelada = c.cancelada;
        const DisplayList lista = preparar();
        EXPECT_EQ(texto(lista, "rllMsgTeste"), c.mensagem);
        EXPECT_EQ(texto(lista, "rllTipoEmissao"), c.tipoEmissao);
    }
}

TEST_F(SimplificadoTeste, ItemsNumberedWithThreeDigitsAndInfAd) {
    nfe = NotaParaDanfe(7);
    // Index 6 is the seventh item, so the InfAd text attaches to the description ending in 7.
    nfe.Det.GetItem(6).infAdProd = "LOTE 77";
    // With the Simples Nacional regime and CSOSN 102 on every item, the legend switches to
    // "Csosn/Cst" and the cell reads "0102".
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
    for (int i = 0; i < nfe.Det.Count(); ++i)
        nfe.Det.GetItem(i).Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    const DisplayList lista = preparar();
    std::vector<std::string> numeros;
    for (const Item *item : ItensDe(lista.pages.at(0), "rllItem"))
        numeros.push_back(item->text);
    ASSERT_EQ(numeros.size(), 7u);
    EXPECT_EQ(numeros.front(), "001");
    EXPECT_EQ(numeros.back(), "007");
    EXPECT_EQ(texto(lista, "rllLegendaCst"), "Csosn/Cst");
    EXPECT_EQ(texto(lista, "rllCst"), "0102");
    const std::string tudo = TextoDaPagina(lista.pages[0]);
    // Description, an empty line, then " InfAd: " and the text.
    EXPECT_NE(linhasDe(lista, "rlmDescricao").find("PARAFUSO SEXTAVADO ACO 7   InfAd: LOTE 77"),
              std::string::npos)
        << linhasDe(lista, "rlmDescricao");
}

TEST_F(SimplificadoTeste, DuplicateLinesStayInsideTheirBand) {
    // 16 is one more than the band holds. The expectations treat only 15 lines as filled, so the
    // last value is 150,00 and no rllFatNum16 exists.
    for (int n : {1, 2, 16}) {
        SCOPED_TRACE(n);
        nfe = NotaParaDanfe(1);
        adicionarDuplicatas(nfe, n);
        const DisplayList lista = preparar();
        const int preenchidas = std::min(n, 15);
        // Line items are numbered from 1, so the last filled line's value is rllFatValor followed
        // by the count of lines filled.
        const auto ultimo = ItensDe(lista.pages.at(0), "rllFatValor" + std::to_string(preenchidas));
        ASSERT_EQ(ultimo.size(), 1u);
        EXPECT_EQ(ultimo[0]->text, formatPicture(10.0 * preenchidas, ",0.00"));
        EXPECT_EQ(texto(lista, "rllFatData1"), "01/04/2026");
        // The band after the duplicates starts below their last line.
        const auto tributos = ItensDe(lista.pages[0], "rllTributos");
        ASSERT_FALSE(tributos.empty());
        // Comparing the tax line's top with the last duplicate's bottom shows that the band grew
        // to hold every filled line.
        EXPECT_GE(tributos.front()->rect.top(), ultimo[0]->rect.bottom());
        EXPECT_TRUE(ItensDe(lista.pages[0], "rllFatNum16").empty());
    }
}

TEST_F(SimplificadoTeste, BillingOfLayoutFourOnlyWithInvoiceNumber) {
    // The same invoice is laid out twice, first with no nFat and no billing band, then with the
    // invoice number and its values.
    const DisplayList sem = preparar();
    EXPECT_EQ(TextoDaPagina(sem.pages.at(0)).find("FATURA"), std::string::npos);
    nfe.Cobr.Fat.nFat = "FAT-1";
    nfe.Cobr.Fat.vOrig = 75;
    nfe.Cobr.Fat.vLiq = 75;
    const DisplayList com = preparar();
    EXPECT_EQ(texto(com, "RLLabelPag"), "Fatura");
    EXPECT_EQ(texto(com, "RLLabelNroFat"), "FAT-1");
    EXPECT_EQ(texto(com, "RLLabelVlrLiquido"), "75,00");
}

// --- Label template --------------------------------------------------------------------

class EtiquetaTeste : public SimplificadoTeste {
protected:
    // The base SetUp runs first so the margins stay zeroed. It then writes a 40 × 20 PNG into a
    // temporary directory. A failed ASSERT here stops the test before its body runs.
    void SetUp() override {
        SimplificadoTeste::SetUp();
        danfe.Etiqueta = true;
        ASSERT_TRUE(pasta.isValid());
        logo = pasta.filePath("logo.png").toStdString();
        QImage imagem(40, 20, QImage::Format_RGB32);
        imagem.fill(Qt::darkBlue);
        ASSERT_TRUE(imagem.save(QString::fromStdString(logo)));
    }
    // QTemporaryDir removes the directory and the logo when the fixture is destroyed.
    QTemporaryDir pasta;
    std::string logo;
};

TEST_F(EtiquetaTeste, EmitterBandComesBeforeTheKeyBand) {
    // The template is named explicitly. Etiqueta alone does not choose it in these tests.
    const DisplayList lista = preparar<TfrlDANFeRLEtiqueta>();
    ASSERT_EQ(lista.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(lista.pages[0].widthMm, 110);
    EXPECT_EQ(titulo, "NF-e: 000.001.234");
    const auto emitente = ItensDe(lista.pages[0], "rlmEmitente");
    const auto chave = ItensDe(lista.pages[0], "rllChave");
    ASSERT_FALSE(emitente.empty());
    ASSERT_EQ(chave.size(), 1u);
    EXPECT_LT(emitente.front()->rect.top(), chave[0]->rect.top());
    // The emission line must also end above the key, so the whole emitter block comes first.
    EXPECT_LT(TextoDe(lista.pages[0], "rllEmissao")->rect.bottom(), chave[0]->rect.top());
    EXPECT_EQ(texto(lista, "rllTitulo"), "DANFE Etiqueta");
    const std::string tudo = TextoDaPagina(lista.pages[0]);
    for (const char *trecho :
         {"Chave de Acesso para Consulta", "Destinatário", "Dados Adicionais",
          "Informações Adicionais:", "Número: 000.001.234 - Série: 001", "0 - ENTRADA / 1 - SAÍDA"})
        EXPECT_NE(tudo.find(trecho), std::string::npos) << trecho;
    for (const char *ausente : {"PARAFUSO", "VALOR TOTAL", "Valor aprox."})
        EXPECT_EQ(tudo.find(ausente), std::string::npos) << ausente;
    EXPECT_EQ(chave[0]->text, ChaveAcessoEmBlocos(onlyDigits(nfe.infNFe.ID)));
}

TEST_F(EtiquetaTeste, LogoBoxOfTheConfiguredSize) {
    struct Caso {
        const char *nome;
        int largura;
        int altura;
        bool posicionado;
        bool visto;
    };
    const Caso casos[] = {
        {"sem tamanho nem posição", 0, 0, false, false},
        {"tamanho do componente", 60, 30, false, true},
        {"posição da configuração", 0, 0, true, true},
    };
    // Without a size or a configured position, no image is emitted and the memo moves up to the
    // top. The component's size keeps the default corner at 5, 3. A configured rectangle replaces
    // both the place and the size.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        danfe.Logo = logo;
        danfe.TamanhoLogoWidth = c.largura;
        danfe.TamanhoLogoHeight = c.altura;
        // The configuration is reset in every case so that the position from the third case cannot
        // reach the others.
        danfe.ExpandeLogoMarcaConfig = {};
        if (c.posicionado) {
            danfe.ExpandeLogoMarcaConfig.Esquerda = 10;
            danfe.ExpandeLogoMarcaConfig.Topo = 4;
            danfe.ExpandeLogoMarcaConfig.Largura = 50;
            danfe.ExpandeLogoMarcaConfig.Altura = 25;
        }
        const DisplayList lista = preparar<TfrlDANFeRLEtiqueta>();
        const auto imagens = ItensDe(lista.pages.at(0), "rliLogo");
        ASSERT_EQ(imagens.empty(), !c.visto);
        const auto memo = ItensDe(lista.pages[0], "rlmEmitente");
        ASSERT_FALSE(memo.empty());
        if (!c.visto) {
            // The memo takes the logo's place.
            EXPECT_DOUBLE_EQ(memo.front()->rect.top(), 3);
            continue;
        }
        const QRectF esperado = c.posicionado ? QRectF(10, 4, 50, 25) : QRectF(5, 3, 60, 30);
        EXPECT_EQ(imagens.front()->kind, ItemKind::Image);
        EXPECT_EQ(imagens.front()->rect, esperado);
        // The memo starts right of the logo's right edge, so the picture never covers the
        // emitter's text.
        EXPECT_GE(memo.front()->rect.left(), esperado.right());
    }
}

TEST_F(EtiquetaTeste, CancelledInvoiceMessage) {
    // As in the simplified form, the component's Cancelada flag alone gives the cancelled message,
    // here with the default status of the test invoice.
    danfe.Cancelada = true;
    const DisplayList lista = preparar<TfrlDANFeRLEtiqueta>();
    EXPECT_EQ(texto(lista, "rllMsgTeste"), "NF-e CANCELADA");
}

} // namespace
} // namespace orvo
