// The receipt as laid out: which bands print, their texts and formats, read
// from the display list handed to the preview (nothing is rasterised).

#include "printing/nfce/danfce_form.h"
#include "printing/nfce/danfce_test_support.h"

#include "platform/report/report_types.h"
#include "platform/report/text_metrics.h"
#include "platform/util/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace orvo {
namespace {

using namespace testing::recibo;

// One band case: a preparation run on the fixture and the invoice before printing, band names that
// must and must not appear, and whether the summarised operation prints it.
struct CasoBandas {
    const char *nome;
    std::function<void(ReciboDeTeste &, TNFe &)> preparar;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
    bool resumido = false;
};

TEST(ReciboLayout, BandsPrintByTheirConditions) {
    const std::vector<CasoBandas> casos = {
        {"normal",
         [](ReciboDeTeste &, TNFe &) {},
         {"lTitulo", "lCabItem", "mLinhaItem", "mLinhaTotal", "lTotalItem", "lValorTotal",
          "lTitFormaPagto", "lMeioPagamento", "lTroco", "lChaveDeAcesso", "lConsumidor",
          "imgQRCode", "lSistema", "lProtocolo", "lDataAutorizacao"},
         {"lMsgContingencia", "imgQRCodeLateral", "lValDescItem", "lValFreteItem", "lValAcrescItem",
          "lDescontos", "lFrete", "lAcrescimos", "lValorAPagar", "mMsgContingencia",
          "lMensagemFiscal", "lNFeCancelada"}},
        {"resumido",
         [](ReciboDeTeste &, TNFe &nfe) { nfe.Det[0].Prod.vDesc = Currency(1); },
         {"lTitulo", "lValorTotal", "lMeioPagamento", "lChaveDeAcesso", "lConsumidor", "imgQRCode",
          "lSistema"},
         {"lCabItem", "mLinhaItem", "lTotalItem", "lValDescItem"},
         true},
        {"ImprimeItens falso",
         [](ReciboDeTeste &r, TNFe &) { r.danfce.ImprimeItens = false; },
         {"lValorTotal", "imgQRCode"},
         {"lCabItem", "mLinhaItem"}},
        {"QR lateral",
         [](ReciboDeTeste &r, TNFe &) { r.danfce.ImprimeQRCodeLateral = true; },
         {"imgQRCodeLateral", "lConsumidorLat", "lNumeroSerieLat", "lProtocoloLat"},
         {"imgQRCode", "lConsumidor", "lNumeroSerie"}},
        {"homologação",
         [](ReciboDeTeste &, TNFe &nfe) { nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao; },
         {"lMsgContingencia", "lMensagemFiscal"},
         {"mMsgContingencia"}},
        {"contingência sem protocolo",
         [](ReciboDeTeste &, TNFe &nfe) {
             // Offline emission with no protocol and no status: the contingency notices print and
             // the key stays, while the protocol, authorisation date and fiscal message bands go.
             nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
             nfe.procNFe.nProt.clear();
             nfe.procNFe.cStat = 0;
         },
         {"lMsgContingencia", "mMsgContingencia", "lChaveDeAcesso"},
         {"lProtocolo", "lDataAutorizacao", "lMensagemFiscal"}},
        {"desconto, frete e acréscimo por item",
         [](ReciboDeTeste &, TNFe &nfe) {
             nfe.Det[0].Prod.vDesc = Currency(1);
             nfe.Det[1].Prod.vFrete = Currency(2);
             nfe.Det[2].Prod.vOutro = Currency(3);
         },
         {"lValDescItem", "lTitLiqDesc", "lValFreteItem", "lTitLiqFrete", "lValAcrescItem",
          "lTitLiqAcresc"},
         {}},
        {"sem linhas de desconto e acréscimo",
         [](ReciboDeTeste &r, TNFe &nfe) {
             // With per-item lines off, the item still prints but none of its discount, freight or
             // surcharge lines do.
             r.danfce.ImprimeDescAcrescItem = false;
             nfe.Det[0].Prod.vDesc = Currency(1);
             nfe.Det[1].Prod.vFrete = Currency(2);
             nfe.Det[2].Prod.vSeg = Currency(3);
         },
         {"mLinhaItem"},
         {"lValDescItem", "lValFreteItem", "lValAcrescItem"}},
        {"totais de desconto, frete e acréscimo",
         [](ReciboDeTeste &, TNFe &nfe) {
             // Invoice-level discount, freight and insurance bring the total adjustment lines and
             // the value-to-pay line.
             nfe.Total.ICMSTot.vDesc = Currency(1);
             nfe.Total.ICMSTot.vFrete = Currency(2);
             nfe.Total.ICMSTot.vSeg = Currency(3);
         },
         {"lDescontos", "lFrete", "lAcrescimos", "lValorAPagar"},
         {}},
    };
    for (const CasoBandas &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ReciboDeTeste r;
        TNFe nfe;
        preencherNFCe(nfe);
        caso.preparar(r, nfe);
        // Cleared so the size check below counts only the receipt printed for this case.
        r.visualizacao.mostrados.clear();
        if (caso.resumido)
            r.danfce.ImprimirDANFEResumido(&nfe);
        else
            r.danfce.ImprimirDANFE(&nfe);
        // The preview is on by default in the fixture, so the receipt is read from the single
        // display list handed to it.
        ASSERT_EQ(r.visualizacao.mostrados.size(), 1u);
        const report::DisplayList &lista = r.visualizacao.mostrados.back();
        for (const std::string &nome : caso.presentes)
            EXPECT_TRUE(tem(lista, nome)) << nome;
        for (const std::string &nome : caso.ausentes)
            EXPECT_FALSE(tem(lista, nome)) << nome;
    }
}

TEST(ReciboLayout, HeaderAndFiscalMessagesOfTestEnvironmentAndContingency) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nfe.procNFe.xMsg = "Mensagem da SEFAZ";
    // In the test environment both notice bands carry the two-line warning. The fiscal message
    // band adds the SEFAZ text as a third line.
    auto lista = r.venda(nfe);
    EXPECT_EQ(corrido(lista, "lTitulo"),
              "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA");
    EXPECT_EQ(texto(lista, "lMsgContingencia"),
              "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO\nSEM VALOR FISCAL");
    EXPECT_EQ(texto(lista, "lMensagemFiscal"),
              "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO\nSEM VALOR FISCAL\nMensagem da SEFAZ");
    // The notice band is shaded.
    bool sombreada = false;
    // True if any item of the notice band is filled with grey 192.
    for (const report::Item *item : itens(lista, "rlbMsgContingencia"))
        sombreada = sombreada || item->fill == QColor(192, 192, 192);
    EXPECT_TRUE(sombreada);

    // In production, offline and with no protocol, the notice changes to contingency, and the memo
    // adds the pending-authorisation line.
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    nfe.procNFe.nProt.clear();
    nfe.procNFe.xMsg.clear();
    lista = r.venda(nfe);
    EXPECT_EQ(texto(lista, "lMsgContingencia"), "EMITIDA EM CONTINGÊNCIA");
    EXPECT_EQ(texto(lista, "mMsgContingencia"), "EMITIDA EM CONTINGÊNCIA\nPendente de Autorização");
    // The number is zero-padded to nine digits, and in contingency the line ends with the via,
    // here the company's.
    EXPECT_EQ(corrido(lista, "lNumeroSerie"),
              "NFC-e nº 000000077 Série 001 20/03/2024 18:05:09 Via Empresa");
    // The consumer via, and the raw number "77" once formatting is off.
    r.danfce.ViaConsumidor = true;
    r.danfce.FormatarNumeroDocumento = false;
    lista = r.venda(nfe);
    EXPECT_EQ(corrido(lista, "lNumeroSerie"),
              "NFC-e nº 77 Série 001 20/03/2024 18:05:09 Via Consumidor");
}

TEST(ReciboLayout, ProtocolAndAuthorisationDate) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    auto lista = r.venda(nfe);
    // Authorised in production, the number line carries no via, unlike the contingency line above.
    EXPECT_EQ(corrido(lista, "lNumeroSerie"), "NFC-e nº 000000077 Série 001 20/03/2024 18:05:09");
    EXPECT_EQ(corrido(lista, "lProtocolo"), "Protocolo de Autorização: 135240000000077");
    EXPECT_EQ(corrido(lista, "lDataAutorizacao"), "Data de Autorização 20/03/2024 18:05:30");

    // Without a receipt time the date line goes while the protocol stays.
    nfe.procNFe.dhRecbto = 0;
    lista = r.venda(nfe);
    EXPECT_TRUE(tem(lista, "lProtocolo"));
    EXPECT_FALSE(tem(lista, "lDataAutorizacao"));

    r.danfce.ImprimeQRCodeLateral = true;
    // A protocol of only blanks counts as none in the lateral layout: the protocol band is dropped
    // and the number memo carries the via.
    nfe.procNFe.nProt = "  ";
    lista = r.venda(nfe);
    // One line each (the blank before each line break is dropped by the memo).
    EXPECT_EQ(texto(lista, "lNumeroSerieLat"),
              "NFC-e nº 000000077\nSérie 001\n20/03/2024 18:05:09\n Via Empresa");
    EXPECT_FALSE(tem(lista, "lProtocoloLat"));
}

TEST(ReciboLayout, ConsumerLineByIdentification) {
    struct Caso {
        const char *nome;
        std::string cnpjcpf, estrangeiro, xNome;
        std::string consumidor;
        bool mostraNome;
    };
    // A foreign ID, a CPF of 11 digits and a CNPJ of 14 digits each get their own label and mask.
    // With none of them the consumer is unidentified and the name is hidden even though xNome is
    // set.
    const Caso casos[] = {
        {"estrangeiro", "", "AB123456", "JOHN DOE", "CONSUMIDOR Id. Estrangeiro: AB123456", true},
        {"CPF", "12345678909", "", "MARIA", "CONSUMIDOR CPF: 123.456.789-09", true},
        {"CNPJ", "11222333000181", "", "EMPRESA", "CONSUMIDOR CNPJ: 11.222.333/0001-81", true},
        {"nenhum", "", "", "NOME SEM DOCUMENTO", "CONSUMIDOR NÃO IDENTIFICADO", false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ReciboDeTeste r;
        TNFe nfe;
        preencherNFCe(nfe);
        nfe.Dest.CNPJCPF = caso.cnpjcpf;
        nfe.Dest.idEstrangeiro = caso.estrangeiro;
        nfe.Dest.xNome = caso.xNome;
        nfe.Dest.EnderDest.xLgr = " RUA A ";
        nfe.Dest.EnderDest.nro = "10";
        nfe.Dest.EnderDest.xMun = "SANTOS";
        const auto lista = r.venda(nfe);
        EXPECT_EQ(corrido(lista, "lConsumidor"), caso.consumidor);
        EXPECT_EQ(tem(lista, "lNomeConsumidor"), caso.mostraNome);
        if (caso.mostraNome) {
            EXPECT_EQ(texto(lista, "lNomeConsumidor"), caso.xNome);
        }
        // The address prints in every case, with the blanks around the street trimmed.
        EXPECT_EQ(corrido(lista, "lEnderecoConsumidor"), "RUA A 10 SANTOS");
    }
}

TEST(ReciboLayout, ItemDiscountThenFreightShowsTheNetValueOnlyUnderTheFreight) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    TProd &p = nfe.Det[2].Prod; // vProd 15
    p.vDesc = Currency(1);
    p.vFrete = Currency(2);
    const auto lista = r.venda(nfe);
    // Item three has vProd 15: 15 - 1 + 2 = 16. The net value appears only under the freight, the
    // last adjustment, and the discount band gets no net line.
    EXPECT_EQ(texto(lista, "lTitDescItem"), "Desconto");
    EXPECT_EQ(texto(lista, "lValDescItem"), "-1,00");
    EXPECT_FALSE(tem(lista, "lTitLiqDesc"));
    EXPECT_EQ(texto(lista, "lValFreteItem"), "+2,00");
    EXPECT_EQ(texto(lista, "lTitLiqFrete"), "Valor Líquido");
    EXPECT_EQ(texto(lista, "lValLiqFrete"), "16,00");
    // The discount band is one line high, the freight band two.
    const auto desconto = itens(lista, "lValDescItem");
    const auto frete = itens(lista, "lValFreteItem");
    const auto liquido = itens(lista, "lValLiqFrete");
    ASSERT_EQ(desconto.size(), 1u);
    ASSERT_EQ(frete.size(), 1u);
    ASSERT_EQ(liquido.size(), 1u);
    // The freight band starts about one line (12 units) below the discount band, within 2.5 units.
    EXPECT_NEAR(frete[0]->rect.top() - desconto[0]->rect.top(), 12, 2.5);
    EXPECT_GT(liquido[0]->rect.top(), frete[0]->rect.top());
}

TEST(ReciboLayout, ItemNetValuesOfDiscountAndSurcharge) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    nfe.Det[0].Prod.vDesc = Currency(1);  // vProd 5
    nfe.Det[1].Prod.vSeg = Currency(0.5); // vProd 10
    nfe.Det[1].Prod.vOutro = Currency(1); // with freight 2
    nfe.Det[1].Prod.vFrete = Currency(2);
    const auto lista = r.venda(nfe);
    // Item one: 5 - 1 = 4,00 net under its only adjustment.
    EXPECT_EQ(texto(lista, "lValLiqDesc"), "4,00");
    EXPECT_EQ(texto(lista, "lValFreteItem"), "+2,00");
    // On item two the freight is followed by a surcharge, so the net line moves under the
    // surcharge. The surcharge is insurance 0,50 plus other 1,00.
    EXPECT_FALSE(tem(lista, "lTitLiqFrete"));
    EXPECT_EQ(texto(lista, "lTitAcrescItem"), "Acréscimo");
    EXPECT_EQ(texto(lista, "lValAcrescItem"), "+1,50");
    // vProd + freight and insurance + other charges.
    EXPECT_EQ(texto(lista, "lValLiqAcresc"), "13,50");
}

TEST(ReciboLayout, TotalsAndPayments) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    nfe.Total.ISSQNtot.vServ = Currency(4);
    nfe.Total.ICMSTot.vDesc = Currency(1.5);
    nfe.Total.ICMSTot.vFrete = Currency(2);
    nfe.Total.ICMSTot.vSeg = Currency(1);
    nfe.Total.ICMSTot.vOutro = Currency(1000);
    nfe.Total.ICMSTot.vNF = Currency(1031.5);
    auto &cartao = nfe.pag.Add();
    cartao.tPag = TpcnFormaPagamento::fpCartaoCredito;
    cartao.tBand = TpcnBandeiraCartao::bcVisa;
    cartao.vPag = Currency(1000);
    const auto lista = r.venda(nfe);
    EXPECT_EQ(texto(lista, "lTitTotalItens"), "QTD. TOTAL DE ITENS");
    EXPECT_EQ(texto(lista, "lQtdTotalItens"), "003");
    EXPECT_EQ(texto(lista, "lTitValorTotal"), "VALOR TOTAL R$");
    // Amounts use "." for thousands and "," for decimals.
    EXPECT_EQ(texto(lista, "lValorTotal"), "34,00");
    EXPECT_EQ(texto(lista, "lTitDescontos"), "Descontos R$");
    EXPECT_EQ(texto(lista, "lDescontos"), "-1,50");
    EXPECT_EQ(texto(lista, "lFrete"), "+2,00");
    // The surcharges total is insurance 1 plus other 1.000, so 1.001,00; the freight of 2 has its
    // own line.
    EXPECT_EQ(texto(lista, "lAcrescimos"), "+1.001,00");
    EXPECT_EQ(texto(lista, "lTitValorAPagar"), "VALOR A PAGAR R$");
    // Taken from vNF as set: 34 - 1,50 + 2 + 1.001 would give 1.035,50, so the value is not
    // recomputed from the lines above.
    EXPECT_EQ(texto(lista, "lValorAPagar"), "1.031,50");
    EXPECT_EQ(texto(lista, "lTitFormaPagto"), "FORMA DE PAGAMENTO");
    EXPECT_EQ(texto(lista, "lTitValorPago"), "Valor Pago");
    // The fixture's cash payment comes first. Each description is type plus blank plus brand plus
    // blank, so cash with no brand ends in two blanks.
    EXPECT_EQ(texto(lista, "lMeioPagamento"), "Dinheiro  \nCartão de Crédito Visa ");
    EXPECT_EQ(texto(lista, "lValorPago"), "35,00\n1.000,00");
}

TEST(ReciboLayout, ChangeFromTheInvoiceElseFromTheComponent) {
    struct Caso {
        double daNota, doComponente;
        const char *esperado; // nullptr: no change line
    };
    // The invoice's change wins when it is not zero. Otherwise the component's is used, and with
    // both at zero no change line prints.
    const Caso casos[] = {{5, 3, "5,00"}, {0, 3, "3,00"}, {0, 0, nullptr}};
    for (const Caso &caso : casos) {
        ReciboDeTeste r;
        TNFe nfe;
        preencherNFCe(nfe);
        nfe.pag.vTroco = Currency(caso.daNota);
        r.danfce.vTroco = Currency(caso.doComponente);
        const auto lista = r.venda(nfe);
        if (caso.esperado) {
            EXPECT_EQ(texto(lista, "lTitTroco"), "Troco R$");
            EXPECT_EQ(texto(lista, "lTroco"), caso.esperado);
        } else {
            EXPECT_FALSE(tem(lista, "lTroco"));
        }
    }
}

TEST(ReciboLayout, TaxLineBySetting) {
    struct Caso {
        const char *nome;
        TpcnTributos tributos;
        double federal, estadual, municipal, vTotTrib;
        std::string esperado; // empty: no line
    };
    // Separately with parts: the total is the sum of the parts, 1 + 2 + 3,50 = 6,50, not vTotTrib
    // 9. With every part at zero the line falls back to vTotTrib. A zero total, or trbNenhum,
    // prints no line.
    const Caso casos[] = {
        {"separados", TpcnTributos::trbSeparadamente, 1, 2, 3.5, 9,
         "Tributos Incidentes Lei Federal 12.741/12 - Total R$ 6,50 Federal R$ 1,00 Estadual R$ "
         "2,00 Municipal R$ 3,50"},
        {"separados sem partes", TpcnTributos::trbSeparadamente, 0, 0, 0, 4.5,
         "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 4,50"},
        {"total", TpcnTributos::trbNormal, 1, 2, 3, 4.5,
         "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 4,50"},
        {"total zero", TpcnTributos::trbNormal, 0, 0, 0, 0, ""},
        {"nenhum", TpcnTributos::trbNenhum, 1, 2, 3, 4.5, ""},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ReciboDeTeste r;
        TNFe nfe;
        preencherNFCe(nfe);
        r.danfce.ImprimeTributos = caso.tributos;
        r.danfce.vTribFed = Currency(caso.federal);
        r.danfce.vTribEst = Currency(caso.estadual);
        r.danfce.vTribMun = Currency(caso.municipal);
        nfe.Total.ICMSTot.vTotTrib = Currency(caso.vTotTrib);
        const auto lista = r.venda(nfe);
        // The memo may wrap the line: its pieces joined by blanks give it back.
        std::string linha = texto(lista, "lTributos");
        for (char &c : linha)
            if (c == '\n')
                c = ' ';
        std::string esperado = caso.esperado;
        EXPECT_EQ(linha.size() > 0, !esperado.empty());
        if (!esperado.empty()) {
            // Blanks are removed from both sides, since wrapping may drop or add blanks where a
            // line breaks.
            std::string semBrancos, esperadoSemBrancos;
            for (char c : linha)
                if (c != ' ')
                    semBrancos += c;
            for (char c : esperado)
                if (c != ' ')
                    esperadoSemBrancos += c;
            EXPECT_EQ(semBrancos, esperadoSemBrancos);
        }
    }
}

TEST(ReciboLayout, ObservationsAndDelivery) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    auto lista = r.venda(nfe);
    EXPECT_FALSE(tem(lista, "mObsContrib"));

    // A delivery address without street prints nothing of the delivery.
    nfe.Entrega.xNome = "JOSE";
    nfe.Entrega.xMun = "SANTOS";
    nfe.Entrega.UF = "SP";
    lista = r.venda(nfe);
    EXPECT_FALSE(tem(lista, "mObsContrib"));

    auto &obs = nfe.InfAdic.obsCont.Add();
    obs.xCampo = "Caixa";
    // A "|" in a field's text or in infCpl becomes a line break, and a field prints as "xCampo:
    // text".
    obs.xTexto = "03|Operador 7";
    nfe.InfAdic.infCpl = "Volte sempre|Obrigado";
    // With a street the delivery block appears: a heading, the name, then street, number, city and
    // state on one line.
    nfe.Entrega.xLgr = "RUA B";
    nfe.Entrega.nro = "5";
    lista = r.venda(nfe);
    EXPECT_EQ(texto(lista, "mObsContrib"),
              "Caixa: 03\nOperador 7\nVolte sempre\nObrigado\nINFORMAÇÕES SOBRE A ENTREGA\nJOSE\n"
              "RUA B 5 SANTOS SP");

    // With ImprimeInfContr off the fields are dropped, so the memo starts with infCpl.
    r.danfce.ImprimeInfContr = false;
    lista = r.venda(nfe);
    EXPECT_EQ(texto(lista, "mObsContrib").rfind("Volte sempre", 0), 0u);
}

TEST(ReciboLayout, FinalBlankSpaceFollowsTheCreditLine) {
    for (int espaco : {0, 38}) {
        SCOPED_TRACE(espaco);
        ReciboDeTeste r;
        // On continuous paper the page is cut to the content, which gives a single page whose end
        // depends on EspacoFinal.
        r.danfce.FormularioContinuo = true;
        r.danfce.EspacoFinal = espaco;
        TNFe nfe;
        preencherNFCe(nfe);
        const auto lista = r.venda(nfe);
        ASSERT_EQ(lista.pages.size(), 1u);
        const auto sistema = itens(lista, "lSistema");
        ASSERT_EQ(sistema.size(), 1u);
        EXPECT_EQ(sistema[0]->text, "OrvoNFe        ");
        // The page bottom less a 2 mm margin; the gap between it and the credit line must equal
        // EspacoFinal in units.
        const double fim = lista.pages[0].heightUnits() - report::mmToUnits(2);
        EXPECT_NEAR(fim - sistema[0]->rect.bottom(), espaco, 0.01);
    }
}

TEST(ReciboLayout, AccessKeyOrNotSentNotice) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    auto lista = r.venda(nfe);
    EXPECT_EQ(texto(lista, "lTitConsulteChave"), "Consulte pela Chave de Acesso em");
    EXPECT_EQ(texto(lista, "lURLConsulta"), "https://www.nfce.fazenda.sp.gov.br/consulta");
    EXPECT_EQ(corrido(lista, "lChaveDeAcesso"),
              "3524 0311 2223 3300 0181 6500 1000 0000 7718 7654 3210");

    // Status 0 in normal emission replaces the key with a red not-sent notice.
    nfe.procNFe.cStat = 0;
    lista = r.venda(nfe);
    const auto aviso = itens(lista, "lChaveDeAcesso");
    ASSERT_EQ(aviso.size(), 1u);
    EXPECT_EQ(aviso[0]->text, "NFC-E NÃO ENVIADA PARA SEFAZ");
    EXPECT_EQ(aviso[0]->font.color, QColor(Qt::red));

    // In contingency without a status the key still prints.
    nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    lista = r.venda(nfe);
    EXPECT_EQ(corrido(lista, "lChaveDeAcesso").substr(0, 4), "3524");
}

TEST(ReciboLayout, ConsultationAddressShrinksOnePointAtATimeDownToFive) {
    struct Caso {
        std::size_t caracteres;
        double tamanho;
    };
    // 5 units per character at 10 points over the usable width of 78 mm
    // (294.8 units): 45 characters fit at 13 points, 60 at 9, 200 at none.
    const Caso casos[] = {{45, 13}, {60, 9}, {200, 5}};
    for (const Caso &caso : casos) {
        ReciboDeTeste r;
        // With 5 units per character at 10 points: 45 characters take 292,5 at 13 points but 315
        // at 14; 60 take 270 at 9 but 300 at 10; 200 exceed 294,8 even at 5, the floor.
        r.danfce.MedidaTexto = larguraFixa(5);
        TNFe nfe;
        preencherNFCe(nfe);
        nfe.infNFeSupl.urlChave = std::string(caso.caracteres, 'x');
        const auto lista = r.venda(nfe);
        const auto url = itens(lista, "lURLConsulta");
        ASSERT_FALSE(url.empty());
        EXPECT_EQ(url[0]->font.size, caso.tamanho) << caso.caracteres;
    }
}

TEST(ReciboLayout, ItemLinesByLayout) {
    // Every character 5 units wide at 10 points; the item font has 7 points.
    ReciboDeTeste r;
    r.danfce.MedidaTexto = larguraFixa(5);
    TNFe nfe;
    preencherNFCe(nfe);
    nfe.Det[0].infAdProd = "lote 12";
    // In the default layout the first memo holds number, code and description, and the item's
    // additional information follows on its own line.
    auto lista = r.venda(nfe);
    // The additional information follows the description after a line break.
    EXPECT_EQ(texto(lista, "mLinhaItem"),
              "001 A1 CAFE EXPRESSO\nlote 12\n002 A2 PAO DE QUEIJO\n003 A3 SUCO DE LARANJA 300ML");
    // The item totals are 5, 10 and 15.
    EXPECT_EQ(texto(lista, "lTotalItem"), "5,00\n10,00\n15,00");
    // Quantity, unit and unit value spread over the second line.
    const auto segunda = itens(lista, "mLinhaTotal");
    ASSERT_EQ(segunda.size(), 3u);
    const std::string &colunas = segunda[1]->text;
    EXPECT_EQ(trim(colunas).substr(0, 1), "2");
    EXPECT_NE(colunas.find("UN X 5,00"), std::string::npos);
    // At 7 points a character is 3,5 units. The second line is padded with blanks until one more
    // character would reach the width less 10.
    const double limite = segunda[1]->rect.width() - 10;
    EXPECT_LT(utf8Length(colunas) * 3.5, limite);
    EXPECT_GE((utf8Length(colunas) + 1) * 3.5, limite);

    // In the one-line layout the second-line memos and the totals column go; each line ends with
    // quantity, unit, unit value and total, and reaches at least the width less 40.
    r.danfce.SetImprimeEmUmaLinha(true);
    lista = r.venda(nfe);
    EXPECT_FALSE(tem(lista, "mLinhaTotal"));
    EXPECT_FALSE(tem(lista, "lTotalItem"));
    const auto umaLinha = itens(lista, "mLinhaItem");
    ASSERT_EQ(umaLinha.size(), 3u);
    EXPECT_TRUE(umaLinha[2]->text.starts_with("003 A3 SUCO DE LARANJA"));
    EXPECT_TRUE(umaLinha[2]->text.ends_with(" 3 UN X 5,00 15,00"));
    EXPECT_GE(utf8Length(umaLinha[2]->text) * 3.5, umaLinha[2]->rect.width() - 40);

    // In the two-line layout the description is padded with blanks and the additional information
    // is left out.
    r.danfce.SetImprimeEmDuasLinhas(true);
    lista = r.venda(nfe);
    const auto duasLinhas = itens(lista, "mLinhaItem");
    ASSERT_EQ(duasLinhas.size(), 3u);
    EXPECT_TRUE(duasLinhas[0]->text.starts_with("001 A1 CAFE EXPRESSO   "));
    EXPECT_EQ(duasLinhas[0]->text.find("lote"), std::string::npos);
    EXPECT_TRUE(tem(lista, "mLinhaTotal"));
}

TEST(ReciboLayout, FittedDescriptionReachesTheWidthLessForty) {
    const auto medida = larguraFixa(10); // 10 units per character at 10 points
    report::FontStyle fonte;
    fonte.size = 10;
    struct Caso {
        std::string descricao;
        double largura;
        std::string esperado;
    };
    // "001 A1 " is 7 characters: at 140 units the line must reach 100, so the
    // description takes 10 characters (the first length tried); at 220 the
    // line must reach 180 and it takes 11.
    const Caso casos[] = {
        {"PAO", 140, "001 A1 PAO       "},
        {"  CAFE EXPRESSO DOBRADO  ", 140, "001 A1 CAFE EXPRE"},
        {"CAFE EXPRESSO DOBRADO", 220, "001 A1 CAFE EXPRES"},
        {"CAFE", 40, ""},
        {"CAFE", 10, ""},
    };
    // "[DesProd]" is replaced by the fitted description. "PAO" is padded with 7 blanks to 10
    // characters. Leading blanks are trimmed before cutting ("CAFE EXPRE" is 10). At widths 40 and
    // 10 the width less forty is not positive, so the result is empty.
    for (const Caso &caso : casos)
        EXPECT_EQ(TOrvoNFeDANFCeFortesFr::DescricaoAjustada("001 A1 [DesProd]", caso.descricao,
                                                            caso.largura, fonte, medida),
                  caso.esperado)
            << caso.descricao << " " << caso.largura;
}

TEST(ReciboLayout, ColumnLegendIsSpreadToTheLabelWidth) {
    ReciboDeTeste r;
    r.danfce.MedidaTexto = larguraFixa(5); // bold 9 points: 4.5 units per character
    TNFe nfe;
    preencherNFCe(nfe);
    const auto lista = r.venda(nfe);
    const auto legenda = itens(lista, "lCabItem");
    ASSERT_EQ(legenda.size(), 1u);
    const std::string &texto = legenda[0]->text;
    // The legend is padded like the item lines: shorter than the width less 10 at 4,5 units per
    // character, yet one more character would reach it. No "|" remains.
    const double limite = legenda[0]->rect.width() - 10;
    EXPECT_LT(utf8Length(texto) * 4.5, limite);
    EXPECT_GE((utf8Length(texto) + 1) * 4.5, limite);
    EXPECT_TRUE(texto.starts_with("#"));
    EXPECT_TRUE(texto.ends_with("Vl Total"));
    EXPECT_EQ(texto.find('|'), std::string::npos);
}

TEST(ReciboLayout, LateralBandIsAsTallAsItsTextsOrItsQRCode) {
    ReciboDeTeste r;
    r.danfce.ImprimeQRCodeLateral = true;
    TNFe nfe;
    preencherNFCe(nfe);
    auto lista = r.venda(nfe);
    const auto qr = itens(lista, "imgQRCodeLateral");
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_EQ(qr[0]->text, nfe.infNFeSupl.qrCode);
    // The lateral QR code fits in 144 by 120 units, and what follows starts below it.
    EXPECT_LE(qr[0]->rect.width(), 144.01);
    EXPECT_LE(qr[0]->rect.height(), 120.01);
    // What follows the lateral band starts below the QR code.
    const auto sistemaCurto = itens(lista, "lSistema");
    ASSERT_EQ(sistemaCurto.size(), 1u);
    EXPECT_GE(sistemaCurto[0]->rect.top(), qr[0]->rect.bottom());

    // Many texts beside the QR code make the band taller than the code.
    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Dest.xNome = "MARIA DA SILVA";
    nfe.Dest.EnderDest.xLgr = "RUA DAS LARANJEIRAS NUMERO MUITO COMPRIDO";
    nfe.Dest.EnderDest.xMun = "SAO JOSE DOS CAMPOS";
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nfe.procNFe.xMsg = "Mensagem de interesse do contribuinte enviada pela SEFAZ";
    lista = r.venda(nfe);
    const auto fiscal = itens(lista, "lMensagemFiscalLat");
    ASSERT_FALSE(fiscal.empty());
    const auto sistema = itens(lista, "lSistema");
    ASSERT_EQ(sistema.size(), 1u);
    // Long texts beside the code run below its bottom edge, and the next band then starts below
    // the texts. The fiscal message prints only in its lateral band.
    EXPECT_GT(fiscal.back()->rect.bottom(), itens(lista, "imgQRCodeLateral")[0]->rect.bottom());
    EXPECT_GE(sistema[0]->rect.top(), fiscal.back()->rect.bottom());
    EXPECT_FALSE(tem(lista, "lMensagemFiscal"));
}

TEST(ReciboLayout, EmitterBlock) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    nfe.Emit.EnderEmit.fone = "1133334444";
    auto lista = r.venda(nfe);
    // The trade name prints only when ImprimeNomeFantasia is on, and then in bold at 12 points.
    EXPECT_FALSE(tem(lista, "lNomeFantasia"));
    EXPECT_EQ(corrido(lista, "lRazaoSocial"), "CNPJ: 11.222.333/0001-81 PADARIA MODELO LTDA");
    // The address memo may wrap; its pieces in order.
    std::string endereco = corrido(lista, "lEndereco");
    EXPECT_TRUE(endereco.starts_with("RUA DAS FLORES, 100 CENTRO - SAO PAULO - SP 01001-000"))
        << endereco;
    EXPECT_NE(endereco.find("Fone:"), std::string::npos);
    EXPECT_NE(endereco.find("I.E.: 111.222.333.444"), std::string::npos);
    r.danfce.ImprimeNomeFantasia = true;
    lista = r.venda(nfe);
    const auto fantasia = itens(lista, "lNomeFantasia");
    ASSERT_EQ(fantasia.size(), 1u);
    EXPECT_EQ(fantasia[0]->text, "PADARIA MODELO");
    EXPECT_TRUE(fantasia[0]->font.bold);
    EXPECT_EQ(fantasia[0]->font.size, 12);
}

TEST(ReciboLayout, CancellationReceiptTexts) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Dest.xNome = "MARIA";
    nfe.InfAdic.infCpl = "Troca em 7 dias|Obrigado";
    nfe.Emit.IM = "9876";
    auto lista = r.cancelamento(nfe);
    EXPECT_EQ(texto(lista, "lNomeFantasiaCanc"), "PADARIA MODELO");
    // Unlike the sale receipt, the cancellation receipt prints CNPJ and IE without masks and adds
    // the IM.
    EXPECT_EQ(texto(lista, "lCNPJCanc"), "CNPJ:11222333000181 IE:111222333444 IM:9876");
    const std::string titulos = texto(lista, "lTitulosCanc");
    EXPECT_TRUE(titulos.starts_with("DANFE NFC-e - Documento Auxiliar\nda Nota Fiscal"));
    EXPECT_TRUE(titulos.ends_with("\nDOCUMENTO CANCELADO"));
    EXPECT_EQ(corrido(lista, "lTitulosCanc"),
              "DANFE NFC-e - Documento Auxiliar da Nota Fiscal Eletrônica para Consumidor Final "
              "DOCUMENTO CANCELADO");
    EXPECT_FALSE(tem(lista, "lnSeparadorCanc"));
    EXPECT_EQ(corrido(lista, "lTitMsgContribuinte"),
              "AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE");
    EXPECT_EQ(texto(lista, "mMsgContribuinte"), "Troca em 7 dias\nObrigado");
    EXPECT_EQ(texto(lista, "lTitConsumidorCanc"), "CONSUMIDOR");
    EXPECT_EQ(corrido(lista, "lConsumidorCanc"), "CONSUMIDOR CPF: 123.456.789-09 MARIA");
    // Authorised in production, the fiscal title is empty.
    EXPECT_EQ(corrido(lista, "lTitMensagemFiscalCanc"), "");
    EXPECT_EQ(corrido(lista, "lNumeroSerieCanc"), "Número 000000077 - Série 001");
    EXPECT_EQ(corrido(lista, "lEmissaoViaCanc"),
              "Emissão 20/03/2024 18:05:09 - Via Estabelecimento");
    EXPECT_TRUE(corrido(lista, "lURLConsultaCanc")
                    .starts_with("Consulte pela Chave de Acesso em https://www.nfce"));
    EXPECT_EQ(texto(lista, "lTitChaveCanc"), "CHAVE DE ACESSO");
    EXPECT_EQ(corrido(lista, "lChaveDeAcessoCanc"),
              "3524 0311 2223 3300 0181 6500 1000 0000 7718 7654 3210");
    EXPECT_FALSE(tem(lista, "lNFeCanceladaCanc"));
    EXPECT_EQ(texto(lista, "lTitQRCodeCanc"), "Consulta via leitor de QR Code");
    EXPECT_EQ(itens(lista, "imgQRCodeCanc").at(0)->text, nfe.infNFeSupl.qrCode);
    EXPECT_EQ(corrido(lista, "lProtocoloCanc"),
              "Protocolo de Autorização: 135240000000077 20/03/2024 18:05:30");
    // Separator lines of pen width 2.
    const auto linha = itens(lista, "lnConsumidorCanc");
    ASSERT_EQ(linha.size(), 1u);
    // The separator line is drawn with pen width 2.
    EXPECT_EQ(linha[0]->penWidth, 2);

    nfe.InfAdic.infCpl.clear();
    nfe.Dest.CNPJCPF.clear();
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nfe.procNFe.cStat = 0;
    nfe.procNFe.dhRecbto = 0;
    r.danfce.ViaConsumidor = true;
    lista = r.cancelamento(nfe);
    EXPECT_FALSE(tem(lista, "mMsgContribuinte"));
    EXPECT_EQ(corrido(lista, "lConsumidorCanc"), "CONSUMIDOR NÃO IDENTIFICADO");
    EXPECT_EQ(corrido(lista, "lTitMensagemFiscalCanc"),
              "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    EXPECT_TRUE(corrido(lista, "lEmissaoViaCanc").ends_with(" - Via Consumidor"));
    // Status 0 replaces the key with the not-sent notice here too.
    EXPECT_EQ(corrido(lista, "lChaveDeAcessoCanc"), "NFC-E NÃO ENVIADA PARA SEFAZ");
    // Nothing after the blank; the memo drops that blank at the end of its line.
    EXPECT_EQ(corrido(lista, "lProtocoloCanc"), "Protocolo de Autorização: 135240000000077");

    nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    nfe.Dest.CNPJCPF.clear();
    nfe.Dest.idEstrangeiro = "X1";
    lista = r.cancelamento(nfe);
    EXPECT_EQ(corrido(lista, "lTitMensagemFiscalCanc"), "EMITIDA EM CONTINGÊNCIA");
    // The cancellation receipt labels a foreign ID "ID Estrangeiro", and the name kept from the
    // first pass follows it.
    EXPECT_EQ(corrido(lista, "lConsumidorCanc"), "CONSUMIDOR ID Estrangeiro: X1 MARIA");
}

TEST(ReciboLayout, CanceladaMarksBothReceipts) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    // The flag marks both receipts; only setting it prints the mark.
    r.danfce.Cancelada = true;
    EXPECT_EQ(texto(r.venda(nfe), "lNFeCancelada"), "NFC-e CANCELADA");
    EXPECT_EQ(texto(r.cancelamento(nfe), "lNFeCanceladaCanc"), "NFC-e CANCELADA");
    r.danfce.Cancelada = false;
    // The cancellation receipt alone does not set the flag.
    EXPECT_FALSE(tem(r.cancelamento(nfe), "lNFeCanceladaCanc"));
    EXPECT_FALSE(r.danfce.Cancelada);
}

TEST(ReciboLayout, QRCodeFrameAndText) {
    ReciboDeTeste r;
    TNFe nfe;
    preencherNFCe(nfe);
    const auto lista = r.venda(nfe);
    const auto qr = itens(lista, "imgQRCode");
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_EQ(qr[0]->text, nfe.infNFeSupl.qrCode);
    // Square modules, centred in the frame of 137 units height.
    EXPECT_NEAR(qr[0]->rect.width(), qr[0]->rect.height(), 0.01);
    EXPECT_LE(qr[0]->rect.height(), 137.01);
    const double largura = lista.pages[0].widthUnits() - 2 * report::mmToUnits(1);
    EXPECT_NEAR(qr[0]->rect.center().x(), report::mmToUnits(1) + largura / 2, 0.5);
}

// A receipt whose signature did not verify carries the whole mark inside the
// roll's width, on the sale receipt (QR code below or beside the consumer)
// and the cancellation receipt alike, on the continuous roll as on cut
// sheets, and the mark lies on no other text and on no QR code.
TEST(ReciboLayout, InvalidSignatureMarkWholeOnTheRoll) {
    // The mark may be split over several text items. Any non-empty text that is a substring of the
    // phrase counts as part of it, and those texts joined by blanks must give the phrase back.
    const std::string frase = TDFeReportFortes::kMarcaAssinaturaInvalida;
    struct Caso {
        const char *nome;
        bool lateral;
        bool cancelamento;
        bool continuo;
    };
    for (const Caso &caso :
         {Caso{"venda", false, false, true}, Caso{"QR code lateral", true, false, true},
          Caso{"cancelamento", false, true, true}, Caso{"venda em folha", false, false, false}}) {
        SCOPED_TRACE(caso.nome);
        ReciboDeTeste r;
        TNFe nfe;
        preencherNFCe(nfe);
        r.danfce.ImprimeQRCodeLateral = caso.lateral;
        r.danfce.FormularioContinuo = caso.continuo;
        r.danfce.MarcarAssinaturaInvalida = true;
        const report::DisplayList lista = caso.cancelamento ? r.cancelamento(nfe) : r.venda(nfe);
        ASSERT_EQ(lista.pages.size(), 1u);
        const report::Page &pagina = lista.pages[0];
        std::vector<const report::Item *> marca;
        std::vector<const report::Item *> outros;
        std::string lida;
        for (const report::Item &item : pagina.items) {
            if (item.kind == report::ItemKind::Text && !item.text.empty() &&
                frase.find(item.text) != std::string::npos) {
                marca.push_back(&item);
                lida += (lida.empty() ? "" : " ") + item.text;
            } else if (item.kind == report::ItemKind::Barcode ||
                       (item.kind == report::ItemKind::Text && !item.text.empty())) {
                outros.push_back(&item);
            }
        }
        EXPECT_EQ(lida, frase);
        const QRectF papel(0, 0, pagina.widthUnits(), pagina.heightUnits());
        for (const report::Item *m : marca) {
            // The drawn text, not its box, must fit the paper.
            const double largura = report::textWidth(m->font, m->text);
            const double meio = m->rect.center().x();
            EXPECT_GE(meio - largura / 2, papel.left()) << m->text;
            EXPECT_LE(meio + largura / 2, papel.right()) << m->text;
            EXPECT_TRUE(papel.contains(m->rect)) << m->text;
            for (const report::Item *o : outros) {
                // An overlap more than 1 unit high counts as the mark lying on that item.
                EXPECT_FALSE(m->rect.intersected(o->rect).height() > 1)
                    << m->text << " x " << o->name;
            }
        }
        // A barcode must be among the other items, so the overlap check has really covered a QR
        // code.
        EXPECT_TRUE(std::any_of(outros.begin(), outros.end(), [](const report::Item *o) {
            return o->kind == report::ItemKind::Barcode;
        }));
    }
}

} // namespace
} // namespace orvo
