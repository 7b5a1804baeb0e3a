// What every DANFE form lays out alike, on the prepared display lists: barcode
// modules wide enough for 300 dpi, item rows that hold their text, the
// homologation mark beneath the additional data, the departure time, the
// printing time in the document's own zone.

#include "printing/danfe/danfe_blocos.h"
#include "printing/danfe/danfe_etiqueta.h"
#include "printing/danfe/danfe_paisagem.h"
#include "printing/danfe/danfe_retrato.h"
#include "printing/danfe/danfe_simplificado.h"
#include "printing/danfe/retrato_nota_support.h"

#include "model/nfe.h"
#include "platform/report/display_list.h"
#include "platform/types/clock.h"
#include "platform/types/datetime.h"
#include "platform/util/timezone.h"
#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using report::DisplayList;
using report::Item;
using testing::ItensDe;
using testing::NotaParaDanfe;

template <class Modelo> class Preparado : public Modelo {
public:
    Preparado(TNFe &nfe, TOrvoNFeDANFeRL &danfe) {
        this->fpNFe = &nfe;
        this->fpDANFe = &danfe;
    }
    DisplayList Preparar() { return this->RLNFe.prepare(); }
};

template <class Modelo> DisplayList preparar(TNFe &nfe, TOrvoNFeDANFeRL &danfe) {
    Preparado<Modelo> formulario(nfe, danfe);
    return formulario.Preparar();
}

// Every Code 128 symbol of every form, the stub's included, has modules of
// at least 0.25 mm: wide enough to read from a 300 dpi print.
TEST(FormasDanfe, Code128ModulesAtLeastAQuarterMillimetre) {
    constexpr double kMmPorUnidade = 25.4 / 96.0;
    struct Caso {
        const char *nome;
        DisplayList (*preparar)(TNFe &, TOrvoNFeDANFeRL &);
        int simbolos;
    };
    for (const Caso &c : {Caso{"retrato", &preparar<TfrlDANFeRLRetrato>, 3},
                          Caso{"paisagem", &preparar<TfrlDANFeRLPaisagem>, 2},
                          Caso{"simplificado", &preparar<TfrlDANFeRLSimplificado>, 1},
                          Caso{"etiqueta", &preparar<TfrlDANFeRLEtiqueta>, 1}}) {
        SCOPED_TRACE(c.nome);
        TNFe nfe = NotaParaDanfe(3);
        nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA; // the contingency key's symbol too
        TOrvoNFeDANFeRL danfe;
        danfe.PosCanhotoLayout = TPosReciboLayout::prlBarra;
        const DisplayList lista = c.preparar(nfe, danfe);
        int simbolos = 0;
        for (const Item &item : lista.pages.at(0).items) {
            if (item.kind != report::ItemKind::Barcode || item.modulesHigh != 1)
                continue;
            ++simbolos;
            ASSERT_GT(item.modulesWide, 0);
            EXPECT_GE(item.rect.width() / item.modulesWide * kMmPorUnidade, 0.25)
                << item.name << " " << item.text;
        }
        // Contingency (and stub) symbols only where the form has them; the
        // simplified forms print the key alone.
        EXPECT_EQ(simbolos, c.simbolos);
    }
}

// The texts of a landscape item row stay above the row's bottom rule however
// long the description; the additional information in a row of its own
// grows that row too.
TEST(FormasDanfe, LandscapeRowsHoldTheirText) {
    TNFe nfe = NotaParaDanfe(4);
    std::string longa;
    for (int i = 0; i < 40; ++i)
        longa += " PALAVRA" + std::to_string(i);
    nfe.Det.GetItem(1).Prod.xProd = "PARAFUSO" + longa;
    nfe.Det.GetItem(2).infAdProd = "LOTE" + longa;
    for (const TinfAdcProd onde : {TinfAdcProd::infDescricao, TinfAdcProd::infSeparadamente}) {
        SCOPED_TRACE(static_cast<int>(onde));
        TOrvoNFeDANFeRL danfe;
        danfe.ExibeInforAdicProduto = onde;
        const DisplayList lista = preparar<TfrlDANFeRLPaisagem>(nfe, danfe);
        const report::Page &pagina = lista.pages.at(0);
        std::vector<double> regras;
        for (const char *nome : {"rlsBaseItem", "rlsBaseInfAd"})
            for (const Item *linha : ItensDe(pagina, nome))
                regras.push_back(linha->rect.top());
        ASSERT_GE(regras.size(), 4u);
        std::vector<const Item *> textos = ItensDe(pagina, "txtDescricao");
        for (const Item *t : ItensDe(pagina, "rlmInfAdProduto"))
            textos.push_back(t);
        ASSERT_GT(textos.size(), 8u); // the long texts wrap
        for (const Item *texto : textos)
            for (const double regra : regras)
                EXPECT_FALSE(texto->rect.top() < regra - 0.01 &&
                             texto->rect.bottom() > regra + 0.01)
                    << texto->text << " atravessa a linha em " << regra;
        EXPECT_EQ(ItensDe(pagina, "rlmInfAdProduto").empty(),
                  onde != TinfAdcProd::infSeparadamente);
    }
}

// In homologation the mark lies beneath the additional data (drawn first) in
// a pale grey, so that the text over it stays readable, in both A4 forms.
TEST(FormasDanfe, HomologationMarkBeneathTheAdditionalData) {
    struct Caso {
        const char *nome;
        DisplayList (*preparar)(TNFe &, TOrvoNFeDANFeRL &);
        const char *caixa;
    };
    for (const Caso &c : {Caso{"retrato", &preparar<TfrlDANFeRLRetrato>, "rmObsComplementares"},
                          Caso{"paisagem", &preparar<TfrlDANFeRLPaisagem>, "rlmDadosAdicionais"}}) {
        SCOPED_TRACE(c.nome);
        TNFe nfe = NotaParaDanfe(2);
        nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        std::string texto;
        for (int i = 0; i < 60; ++i)
            texto += "OBSERVACAO" + std::to_string(i) + " ";
        nfe.InfAdic.infCpl = texto;
        TOrvoNFeDANFeRL danfe;
        const DisplayList lista = c.preparar(nfe, danfe);
        const report::Page &pagina = lista.pages.at(0);
        std::size_t marca = pagina.items.size();
        std::size_t primeiraLinha = pagina.items.size();
        for (std::size_t i = 0; i < pagina.items.size(); ++i) {
            if (pagina.items[i].name == "rllHomologacao" && marca == pagina.items.size())
                marca = i;
            if (pagina.items[i].name == c.caixa && primeiraLinha == pagina.items.size())
                primeiraLinha = i;
        }
        ASSERT_LT(marca, pagina.items.size());
        ASSERT_LT(primeiraLinha, pagina.items.size());
        EXPECT_EQ(pagina.items[marca].text, "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL");
        EXPECT_LT(marca, primeiraLinha);
        EXPECT_GE(pagina.items[marca].font.color.lightness(), 200);
    }
}

// "HORA DA SAÍDA": the time of the departure date-time (of hSaiEnt in layout
// 2.00), empty when that time is zero; the same text in both A4 forms.
TEST(FormasDanfe, DepartureTimeEmptyWhenZero) {
    struct Caso {
        const char *nome;
        double versao;
        TDateTime dSaiEnt;
        TDateTime hSaiEnt;
        const char *hora;
    };
    for (const Caso &c :
         {Caso{"data sem hora", 4.0, EncodeDate(2026, 3, 11), 0, ""},
          Caso{"data e hora", 4.0, EncodeDateTime(2026, 3, 11, 14, 5, 9), 0, "14:05:09"},
          Caso{"sem data", 4.0, 0, EncodeTime(9, 0, 0), ""},
          Caso{"layout 2.00", 2.0, EncodeDate(2026, 3, 11), EncodeTime(7, 45, 0), "07:45:00"},
          Caso{"layout 2.00 sem hora", 2.0, EncodeDate(2026, 3, 11), 0, ""}}) {
        SCOPED_TRACE(c.nome);
        TNFe nfe = NotaParaDanfe(1);
        nfe.infNFe.Versao = c.versao;
        nfe.Ide.dSaiEnt = c.dSaiEnt;
        nfe.Ide.hSaiEnt = c.hSaiEnt;
        EXPECT_EQ(HoraSaidaDANFe(nfe), c.hora);
        TOrvoNFeDANFeRL danfe;
        for (const DisplayList &lista : {preparar<TfrlDANFeRLRetrato>(nfe, danfe),
                                         preparar<TfrlDANFeRLPaisagem>(nfe, danfe)}) {
            const Item *hora = testing::TextoDe(lista.pages.at(0), "rllHoraSaida");
            ASSERT_NE(hora, nullptr);
            EXPECT_EQ(hora->text, c.hora);
        }
    }
}

// The printing time of the A4 forms stands in the zone of the document's
// emission, read on a machine whose clock runs in UTC (15:00): the offset its
// filed dhEmi carries, whatever the setting says, when the component holds
// the document (the very invoice, or a copy of it read back from its XML);
// otherwise the offset its dhEmi is written with under the setting.
TEST(FormasDanfe, PrintingTimeInTheZoneOfTheEmission) {
    enum class NaColecao { Nenhuma, MesmaNota, CopiaPelaChave, SemXML };
    struct Caso {
        const char *nome;
        NaColecao colecao;
        TTimeZoneModoDeteccao modo;
        const char *manual;
        int cUF;
        const char *hora;
    };
    const Caso casos[] = {
        {"XML a -03:00, o ajuste em +01:00", NaColecao::MesmaNota, TTimeZoneModoDeteccao::tzManual,
         "+01:00", 35, "12:00:00"},
        {"cópia lida do XML", NaColecao::CopiaPelaChave, TTimeZoneModoDeteccao::tzManual, "+01:00",
         35, "12:00:00"},
        {"na coleção sem XML", NaColecao::SemXML, TTimeZoneModoDeteccao::tzManual, "-02:00", 35,
         "13:00:00"},
        {"fora da coleção, fuso manual", NaColecao::Nenhuma, TTimeZoneModoDeteccao::tzManual,
         "-02:00", 35, "13:00:00"},
        {"fora da coleção, fuso do Acre", NaColecao::Nenhuma, TTimeZoneModoDeteccao::tzPCN, "", 12,
         "10:00:00"},
        {"fora da coleção, fuso do Amazonas", NaColecao::Nenhuma, TTimeZoneModoDeteccao::tzPCN, "",
         13, "11:00:00"},
    };
    for (const Caso &c : casos) {
        for (const bool paisagem : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (paisagem ? " (paisagem)" : " (retrato)"));
            FixedClock relogioUtc(EncodeDateTime(2026, 3, 10, 15, 0, 0), 0);
            TOrvoNFe componente;
            componente.SetRelogio(relogioUtc);
            TTimeZoneConf &fuso = componente.Configuracoes().WebServices().TimeZoneConf();
            fuso.SetModoDeteccao(c.modo);
            fuso.SetTimeZoneStr(c.manual);
            TOrvoNFeDANFeRL danfe;
            danfe.SetOrvoNFe(&componente);
            danfe.Usuario = "MARIA";

            TNFe copia = NotaParaDanfe(3);
            copia.Ide.cUF = c.cUF;
            TNFe *impressa = &copia;
            if (c.colecao != NaColecao::Nenhuma) {
                NotaFiscal &nota = componente.NotasFiscais().Add();
                nota.NFe() = copia;
                if (c.colecao != NaColecao::SemXML)
                    nota.SetXMLOriginal("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe "
                                        "Id=\"" +
                                        copia.infNFe.ID +
                                        "\"><ide><dhEmi>2026-03-10T14:30:00-03:00</dhEmi></ide>"
                                        "</infNFe></NFe>");
                if (c.colecao != NaColecao::CopiaPelaChave)
                    impressa = &nota.NFe();
            }
            const DisplayList lista = paisagem ? preparar<TfrlDANFeRLPaisagem>(*impressa, danfe)
                                               : preparar<TfrlDANFeRLRetrato>(*impressa, danfe);
            const auto usuario = ItensDe(lista.pages.at(0), "rllUsuario");
            ASSERT_FALSE(usuario.empty());
            EXPECT_EQ(usuario[0]->text,
                      std::string("DATA / HORA DA IMPRESSÃO: 10/03/2026 ") + c.hora + " - MARIA");
        }
    }
}

} // namespace
} // namespace orvo
