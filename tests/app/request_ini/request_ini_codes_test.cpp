// Every code a host writes into a request is read as one of its table's
// codes or refuses the request with its section and key: never the table's
// first member (a production invoice, a card payment filed as cash), never
// a group silently left out.

#include "app/request_ini/request_ini_test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using teste::PedidoLido;

// A sale of one item of CST 00 (unless `item` gives another): `ide` goes
// into [ide], `item` into the item, `resto` after it, and a "tPag=" line of
// `resto` into [DadosNota]. The emitter's regime is `crt`.
std::string Pedido(const std::string &ide, const std::string &item = "", std::string resto = "",
                   const std::string &crt = "3") {
    std::string dadosNota;
    if (resto.starts_with("tPag=")) {
        dadosNota = resto.substr(0, resto.find('\n') + 1);
        resto.erase(0, dadosNota.size());
    }
    const std::string cst = item.find("ICMS_CST=") == std::string::npos ? "ICMS_CST=00\n" : "";
    return "[ide]\ndEmi=2024-03-15\n" + ide + "[emit]\nCRT=" + crt +
           "\n[DadosNota]\nnum_itens_na_nota=1\n" + dadosNota + "[det nItem=1]\n" + cst + item +
           resto;
}

// Reading the whole of `pedido` refuses it with exactly `mensagem`.
void EsperarRecusa(const std::string &pedido, const std::string &mensagem) {
    PedidoLido p(pedido);
    try {
        p.LerTudo();
        ADD_FAILURE() << mensagem << ": lido sem erro";
    } catch (const EConvertError &e) {
        EXPECT_EQ(std::string(e.what()), mensagem);
    }
}

TEST(CodigosDoPedido, CodigoQueNaoEDaTabelaRecusaOPedido) {
    const std::string codigo = "' não é um código válido";
    const struct {
        std::string pedido;
        std::string mensagem;
    } casos[] = {
        {Pedido("tpAmb=x\n"), "[ide] tpAmb: 'x" + codigo + " (válidos: 1, 2)"},
        {Pedido("tpAmb=2,0\n"), "[ide] tpAmb: '2,0" + codigo + " (válidos: 1, 2)"},
        {Pedido("tpAmb=3\n"), "[ide] tpAmb: '3" + codigo + " (válidos: 1, 2)"},
        {Pedido("finNFe=7\n"), "[ide] finNFe: '7" + codigo + " (válidos: 1, 2, 3, 4, 5, 6)"},
        {Pedido("mod=57\n"), "[ide] mod: '57" + codigo + " (válidos: 55, 65)"},
        {Pedido("tpNF=2\n"), "[ide] tpNF: '2" + codigo + " (válidos: 0, 1)"},
        {Pedido("tpEmis=0\n"), "[ide] tpEmis: '0" + codigo + " (válidos: 1, 2, 3, 4, 5, 6, 7, 9)"},
        // SVC-SP is no emission form of the layout.
        {Pedido("tpEmis=8\n"), "[ide] tpEmis: '8" + codigo + " (válidos: 1, 2, 3, 4, 5, 6, 7, 9)"},
        {Pedido("tpImp=retrato\n"),
         "[ide] tpImp: 'retrato" + codigo + " (válidos: 0, 1, 2, 3, 4, 5)"},
        {Pedido("procEmi=4\n"), "[ide] procEmi: '4" + codigo + " (válidos: 0, 1, 2, 3)"},
        {Pedido("indFinal=S\n"), "[ide] indFinal: 'S" + codigo + " (válidos: 0, 1)"},
        {Pedido("indPres=6\n"), "[ide] indPres: '6" + codigo + " (válidos: 0, 1, 2, 3, 4, 5, 9)"},
        {Pedido("indPres=2\nindIntermed=2\n"),
         "[ide] indIntermed: '2" + codigo + " (válidos: 0, 1)"},
        {Pedido("idDest=4\n"), "[ide] idDest: '4" + codigo + " (válidos: 1, 2, 3)"},
        {Pedido("", "", "", "5"), "[emit] CRT: '5" + codigo + " (válidos: 1, 2, 3, 4)"},
        {Pedido("", "", "[dest]\nindIEDest=7\n"),
         "[dest] indIEDest: '7" + codigo + " (válidos: 1, 2, 9)"},
        {Pedido("", "", "tPag=abc\n"), "[DadosNota] tPag: 'abc" + codigo},
        {Pedido("", "", "tPag=3,0\n"), "[DadosNota] tPag: '3,0" + codigo},
        // Even where the finality files the payment as none.
        {Pedido("finNFe=4\n", "", "tPag=06\n"), "[DadosNota] tPag: '06" + codigo},
        {Pedido("mod=65\n", "", "tPag=abc\n"), "[DadosNota] tPag: 'abc" + codigo},
        {Pedido("", "", "[transp]\nmodFrete=x\n"),
         "[transp] modFrete: 'x" + codigo + " (válidos: 0, 1, 2, 3, 4, 9)"},
        {Pedido("", "indTot=2\n"), "[det nItem=1] indTot: '2" + codigo + " (válidos: 0, 1)"},
        {Pedido("", "ICMS_orig=x\n"),
         "[det nItem=1] ICMS_orig: 'x" + codigo + " (válidos: 0, 1, 2, 3, 4, 5, 6, 7, 8)"},
        // 9 is reserved: no origin of the layout.
        {Pedido("", "ICMS_orig=9\n"),
         "[det nItem=1] ICMS_orig: '9" + codigo + " (válidos: 0, 1, 2, 3, 4, 5, 6, 7, 8)"},
        {Pedido("", "ICMS_modBC=4\n"),
         "[det nItem=1] ICMS_modBC: '4" + codigo + " (válidos: 0, 1, 2, 3)"},
        {Pedido("", "ICMS_modBCST=7\n"),
         "[det nItem=1] ICMS_modBCST: '7" + codigo + " (válidos: 0, 1, 2, 3, 4, 5, 6)"},
        // An unknown ICMS code no longer drops the item's ICMS group.
        {Pedido("", "ICMS_CST=77\n"), "[det nItem=1] ICMS_CST: '77" + codigo},
        {Pedido("", "ICMS_CST=077\n"), "[det nItem=1] ICMS_CST: '077" + codigo},
        // Codes of other documents: never signed as another code of the layout.
        {Pedido("", "ICMS_CST=45\n"), "[det nItem=1] ICMS_CST: '45" + codigo},
        {Pedido("", "ICMS_CST=80\n"), "[det nItem=1] ICMS_CST: '80" + codigo},
        {Pedido("", "ICMS_CST=81\n"), "[det nItem=1] ICMS_CST: '81" + codigo},
        {Pedido("", "ICMS_CST=91\n"), "[det nItem=1] ICMS_CST: '91" + codigo},
        {Pedido("", "ICMS_CST=SN\n"), "[det nItem=1] ICMS_CST: 'SN" + codigo},
        {Pedido("", "ICMS_CST=245\n"), "[det nItem=1] ICMS_CST: '245" + codigo},
        {Pedido("", "ICMS_CST=000\n", "", "1"),
         "[det nItem=1] ICMS_CST: '000" + codigo +
             " (válidos: 101, 102, 103, 201, 202, 203, 300, 400, 500, 900)"},
        {Pedido("", "IPI_CST=06\n"), "[det nItem=1] IPI_CST: '06" + codigo},
        {Pedido("", "PIS_CST=10\n"), "[det nItem=1] PIS_CST: '10" + codigo},
        {Pedido("", "COFINS_CST=x\n"), "[det nItem=1] COFINS_CST: 'x" + codigo},
    };
    for (const auto &c : casos)
        EsperarRecusa(c.pedido, c.mensagem);
}

// A code key is checked wherever it is written, also where the request
// does not use it (the NFC-e prints a receipt and carries no freight, an item
// of CFOP 5929 has no transport, a Simples Nacional item without an ICMS code
// has no ICMS group): a malformed code refuses the request all the same.
TEST(CodigosDoPedido, CodigoConferidoEmQualquerContexto) {
    const std::string codigo = "' não é um código válido";
    const struct {
        std::string pedido;
        std::string mensagem;
    } casos[] = {
        {Pedido("mod=65\ntpImp=retrato\n"),
         "[ide] tpImp: 'retrato" + codigo + " (válidos: 0, 1, 2, 3, 4, 5)"},
        {Pedido("mod=65\n", "", "[transp]\nmodFrete=x\n"),
         "[transp] modFrete: 'x" + codigo + " (válidos: 0, 1, 2, 3, 4, 9)"},
        {Pedido("", "CFOP=5929\n", "[transp]\nmodFrete=8\n"),
         "[transp] modFrete: '8" + codigo + " (válidos: 0, 1, 2, 3, 4, 9)"},
        {Pedido("indPres=1\nindIntermed=x\n"),
         "[ide] indIntermed: 'x" + codigo + " (válidos: 0, 1)"},
        {Pedido("", "ICMS_CST=\nICMS_orig=x\n", "", "1"),
         "[det nItem=1] ICMS_orig: 'x" + codigo + " (válidos: 0, 1, 2, 3, 4, 5, 6, 7, 8)"},
        {Pedido("", "ICMS_CST=\nICMS_modBC=9\n", "", "1"),
         "[det nItem=1] ICMS_modBC: '9" + codigo + " (válidos: 0, 1, 2, 3)"},
        {Pedido("", "ICMS_CST=\nICMS_modBCST=x\n", "", "2"),
         "[det nItem=1] ICMS_modBCST: 'x" + codigo + " (válidos: 0, 1, 2, 3, 4, 5, 6)"},
    };
    for (const auto &c : casos)
        EsperarRecusa(c.pedido, c.mensagem);
    // Well written, they keep the rules of their context.
    PedidoLido nfce(Pedido("mod=65\ntpImp=1\n", "", "[transp]\nmodFrete=0\n"));
    nfce.LerTudo();
    EXPECT_EQ(nfce.nfe.Ide.tpImp, TpcnTipoImpressao::tiNFCe);
    EXPECT_EQ(nfce.nfe.Transp.modFrete, TpcnModalidadeFrete::mfSemFrete);
}

// A code written as a number of the same value is that code; an absent or
// empty key keeps its default.
TEST(CodigosDoPedido, NumeroDoMesmoValorEOCodigo) {
    {
        PedidoLido p(Pedido("tpAmb=02\nfinNFe=01\nidDest=02\nindPres=01\n", "ICMS_orig=02\n",
                            "tPag=3\n[transp]\nmodFrete=09\n"));
        p.LerTudo();
        EXPECT_EQ(p.nfe.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(p.configuracoes.WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(p.nfe.Ide.finNFe, TpcnFinalidadeNFe::fnNormal);
        EXPECT_EQ(p.nfe.Ide.idDest, TpcnDestinoOperacao::doInterestadual);
        EXPECT_EQ(p.nfe.Ide.indPres, TpcnPresencaComprador::pcPresencial);
        EXPECT_EQ(p.nfe.Det[0].Imposto.ICMS.orig,
                  TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
        EXPECT_EQ(p.nfe.pag[0].tPag, TpcnFormaPagamento::fpCartaoCredito);
        EXPECT_EQ(p.nfe.Transp.modFrete, TpcnModalidadeFrete::mfSemFrete);
    }
    {
        // Empty keys: homologation, not production; no payment, not cash.
        PedidoLido p(Pedido("tpAmb=\nfinNFe=\nindPres=\n", "ICMS_orig=\nindTot=\n",
                            "tPag=\n[transp]\nmodFrete=\n"));
        p.LerTudo();
        EXPECT_EQ(p.nfe.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(p.configuracoes.WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(p.nfe.Ide.finNFe, TpcnFinalidadeNFe::fnNormal);
        EXPECT_EQ(p.nfe.Ide.indPres, TpcnPresencaComprador::pcPresencial);
        EXPECT_EQ(p.nfe.Det[0].Imposto.ICMS.orig, TpcnOrigemMercadoria::oeNacional);
        EXPECT_EQ(p.nfe.Det[0].Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
        EXPECT_EQ(p.nfe.pag[0].tPag, TpcnFormaPagamento::fpSemPagamento);
        EXPECT_EQ(p.nfe.Transp.modFrete, TpcnModalidadeFrete::mfContaEmitente);
    }
    {
        // "090" is no payment: no installments, no bill.
        PedidoLido p(Pedido("indPag=1\n", "",
                            "tPag=090\n[dup=1]\nnDup=1\n"
                            "dVenc=2024-04-15\n"));
        p.LerTudo();
        EXPECT_EQ(p.nfe.pag[0].tPag, TpcnFormaPagamento::fpSemPagamento);
        EXPECT_EQ(p.nfe.Cobr.Dup.Count(), 0);
    }
}

// The NFC-e's payment is read through the layout's table, as the NF-e's.
TEST(CodigosDoPedido, PagamentoDaNfcePelaTabelaDoLeiaute) {
    using F = TpcnFormaPagamento;
    const struct {
        const char *tPag;
        F forma;
    } casos[] = {
        {"17", F::fpPagamentoInstantaneo},
        {"3", F::fpCartaoCredito},
        {"03", F::fpCartaoCredito},
        {"16", F::fpDepositoBancario},
        {"20", F::fpPagamentoInstantaneoEstatico},
        {"98", F::fpRegimeEspecial},
        {"1", F::fpDinheiro},
    };
    for (const auto &c : casos) {
        PedidoLido p(Pedido("mod=65\n", "", std::string("tPag=") + c.tPag + "\n"));
        p.LerTudo();
        EXPECT_EQ(p.nfe.pag[0].tPag, c.forma) << c.tPag;
    }
}

// The MEI regime is read as written, and its items take a CSOSN as the
// Simples Nacional's do.
TEST(CodigosDoPedido, RegimeMeiLeOCsosnDoItem) {
    PedidoLido p(Pedido("", "ICMS_CST=102\nICMS_orig=1\nvTotTrib=2\n", "", "4"));
    p.LerTudo();
    EXPECT_EQ(p.nfe.Emit.CRT, TpcnCRT::crtMEI);
    EXPECT_EQ(p.nfe.Det[0].Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
    EXPECT_EQ(p.nfe.Det[0].Imposto.ICMS.orig, TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta);
    EXPECT_EQ(p.nfe.Det[0].Imposto.vTotTrib, Currency(2));
}

} // namespace
} // namespace orvo
