// A request INI from a careless or hostile host: counts far beyond what the
// layout holds, words where numbers belong, dates the layout cannot carry.
// Each is refused before anything is built for it, with the section and key
// named, and promptly.

#include "app/request_ini/request_ini_test_support.h"

#include "platform/exceptions.h"

#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace orvo {
namespace {

using teste::PedidoLido;

const std::string kIde = "[ide]\ndEmi=2024-03-15\n";

struct Recusa {
    const char *descricao;
    std::string pedido;
    const char *mensagem; // the whole message
};

TEST(PedidoRecusado, ContagensValoresEDatasComSecaoEChave) {
    const Recusa casos[] = {
        {"itens além do leiaute",
         kIde + "[DadosNota]\nnum_itens_na_nota=2000000000\n"
                "[det nItem=1]\ncProd=1\n[det nItem=2]\ncProd=2\n[det nItem=3]\ncProd=3\n",
         "[DadosNota] num_itens_na_nota: 2000000000 excede o limite de 990 do leiaute"},
        {"um item a mais", kIde + "[DadosNota]\nnum_itens_na_nota=991\n",
         "[DadosNota] num_itens_na_nota: 991 excede o limite de 990 do leiaute"},
        {"notas referenciadas", kIde + "[DadosNota]\nnum_notasreferenciadas=27000166\n",
         "[DadosNota] num_notasreferenciadas: 27000166 excede o limite de 999 do leiaute"},
        {"parcelas", kIde + "indPag=1\n[DadosNota]\ntPag=15\nnum_parcelas=2147483647\n",
         "[DadosNota] num_parcelas: 2147483647 excede o limite de 120 do leiaute"},
        {"lacres", kIde + "[vol]\nqVol=1\nlacres=100000000\n[transp]\nmodFrete=1\n",
         "[vol] lacres: 100000000 excede o limite de 5000 do leiaute"},
        {"lotes de um item",
         kIde + "[DadosNota]\nnum_itens_na_nota=1\n[det nItem=1]\nQtdLotes=999999\n",
         "[det nItem=1] QtdLotes: 999999 excede o limite de 500 do leiaute"},
        {"contagem que não é número", kIde + "[DadosNota]\nnum_itens_na_nota=muitos\n",
         "[DadosNota] num_itens_na_nota: 'muitos' não é um número válido"},
        {"série com letras", kIde + "serie=ABC\n", "[ide] serie: 'ABC' não é um número válido"},
        {"número com letras", kIde + "nNF=12a\n", "[ide] nNF: '12a' não é um número válido"},
        {"modelo decimal", kIde + "mod=55.0\n",
         "[ide] mod: '55.0' não é um código válido (válidos: 55, 65)"},
        {"município com letras", kIde + "[enderEmit]\ncMun=x\n",
         "[enderEmit] cMun: 'x' não é um número válido"},
        {"série de nota referenciada",
         kIde + "[DadosNota]\nnum_notasreferenciadas=1\n[NFref=1]\nserie=A1\n",
         "[NFref=1] serie: 'A1' não é um número válido"},
        {"pedido vazio", "", "[ide] dEmi: '' não é uma data válida"},
        {"ano antes do leiaute", "[ide]\ndEmi=1012-03-07\n",
         "[ide] dEmi: '1012-03-07' não é uma data válida"},
        {"ano depois do leiaute", "[ide]\ndEmi=4048-01-01\n",
         "[ide] dEmi: '4048-01-01' não é uma data válida"},
        {"NFC-e fora do leiaute", "[ide]\nmod=65\ndEmi=1999-12-31\n",
         "[ide] dEmi: '1999-12-31' não é uma data válida"},
        {"saída fora do leiaute", kIde + "dSaiEnt=2100-01-01\n",
         "[ide] dSaiEnt: '2100-01-01' não é uma data válida"},
        {"vencimento de parcela",
         kIde +
             "indPag=1\n[DadosNota]\ntPag=15\nnum_parcelas=1\n[dup=1]\nnDup=1\ndVenc=3024-05-15\n",
         "[dup=1] dVenc: '3024-05-15' não é uma data válida"},
        {"fabricação de lote",
         kIde + "[DadosNota]\nnum_itens_na_nota=1\n[det nItem=1]\nQtdLotes=1\n"
                "[lote=1-1]\ndFab=01/01/4048\n",
         "[lote=1-1] dFab: '01/01/4048' não é uma data válida"},
    };
    for (const Recusa &c : casos) {
        PedidoLido p(c.pedido);
        const auto tempo = testing::CpuDe([&] {
            try {
                p.LerTudo();
                ADD_FAILURE() << c.descricao << ": lido sem erro";
            } catch (const EConvertError &e) {
                EXPECT_EQ(std::string(e.what()), c.mensagem) << c.descricao;
            }
        });
        EXPECT_LT(tempo, testing::PrazoLinear(std::chrono::seconds(2))) << c.descricao;
        // Nothing was built for a refused count; at most the entry whose
        // value was refused.
        EXPECT_LE(p.nfe.Det.Count(), 1) << c.descricao;
        EXPECT_LE(p.nfe.Ide.NFref.Count(), 1) << c.descricao;
        EXPECT_LE(p.nfe.Cobr.Dup.Count(), 1) << c.descricao;
    }
}

// Every number of the request is taken as written or refused: a decimal
// comma or a letter in a value, a quantity or an integer key of any reader
// ends the reading with the section and key named, where it was once read
// as 0 and the invoice went out with it.
TEST(PedidoRecusado, ValoresLidosComoEscritosOuRecusados) {
    const std::string item = "[DadosNota]\nnum_itens_na_nota=1\n[det nItem=1]\nICMS_CST=102\n";
    const std::string importacao = item + "ndi=2401234567\ndDI=2024-03-01\ndDesemb=2024-03-02\n";
    const std::string ponto = "' não é um número válido (o separador decimal é o ponto)";
    const struct {
        std::string pedido;
        std::string mensagem;
    } casos[] = {
        {item + "vUnCom=29,90\n", "[det nItem=1] vUnCom: '29,90" + ponto},
        {item + "vUnTrib=abc\n", "[det nItem=1] vUnTrib: 'abc" + ponto},
        {item + "qCom=abc\n", "[det nItem=1] qCom: 'abc" + ponto},
        {item + "qCom=1,5\n", "[det nItem=1] qCom: '1,5" + ponto},
        {item + "vTotTrib=12,00\n", "[det nItem=1] vTotTrib: '12,00" + ponto},
        {item + "ICMS_pCredSN=2,5\n", "[det nItem=1] ICMS_pCredSN: '2,5" + ponto},
        {item + "IPI_vIPI=1,00\n", "[det nItem=1] IPI_vIPI: '1,00" + ponto},
        {item + "IPI_qSelo=dez\n", "[det nItem=1] IPI_qSelo: 'dez' não é um número válido"},
        {item + "combu_cProdANP=ANP1\n",
         "[det nItem=1] combu_cProdANP: 'ANP1' não é um número válido"},
        {item + "combu_qTemp=1,5\n", "[det nItem=1] combu_qTemp: '1,5" + ponto},
        {importacao + "nAdicao=abc\n", "[det nItem=1] nAdicao: 'abc' não é um número válido"},
        {importacao + "nSeqAdic=1a\n", "[det nItem=1] nSeqAdic: '1a' não é um número válido"},
        {importacao + "vDescDI=5,00\n", "[det nItem=1] vDescDI: '5,00" + ponto},
        {item + "QtdLotes=1\n[lote=1-1]\nqLote=2,5\n", "[lote=1-1] qLote: '2,5" + ponto},
        {"[ICMSTot]\nvNF=70,00\n", "[ICMSTot] vNF: '70,00" + ponto},
        {"[ICMSTot]\nvTotTrib=12,00\n", "[ICMSTot] vTotTrib: '12,00" + ponto},
        {"[ISSQNtot]\nvServ=1.000,00\n", "[ISSQNtot] vServ: '1.000,00" + ponto},
        {"[retTrib]\nvIRRF=x\n", "[retTrib] vIRRF: 'x" + ponto},
        {"[avulsa]\nCNPJ=11222333000181\nvDAR=3,10\n", "[avulsa] vDAR: '3,10" + ponto},
        {"indPag=sim\n[DadosNota]\ntPag=15\n", "[ide] indPag: 'sim' não é um número válido"},
        {"indPag=1\n[DadosNota]\ntPag=15\nnum_parcelas=1\n[dup=1]\nnDup=1\n"
         "dVenc=2024-04-15\nvDup=10,00\n",
         "[dup=1] vDup: '10,00" + ponto},
        {"indPag=1\n[DadosNota]\ntPag=15\n[fat]\nnFat=1\nvDesc=1,00\n",
         "[fat] vDesc: '1,00" + ponto},
        {"[obsCont=1]\nTipoCampo=fisco\nxCampo=A\n",
         "[obsCont=1] TipoCampo: 'fisco' não é um número válido"},
        {"[enderEmit]\nCEP=9OO2O-008\n", "[enderEmit] CEP: '9OO2O-008' não é um número válido"},
        {"[enderDest]\nCEP=90.160-091\n", "[enderDest] CEP: '90.160-091' não é um número válido"},
        {"[transp]\nmodFrete=1\n[vol]\nqVol=abc\n", "[vol] qVol: 'abc' não é um número válido"},
        {"[transp]\nmodFrete=1\n[vol]\npesoL=1,5\n", "[vol] pesoL: '1,5" + ponto},
        {"[transp]\nmodFrete=1\n[retTransp]\nvServ=9,90\n", "[retTransp] vServ: '9,90" + ponto},
    };
    for (const auto &c : casos) {
        PedidoLido p(kIde + c.pedido);
        try {
            p.LerTudo();
            ADD_FAILURE() << c.pedido << ": lido sem erro";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem) << c.pedido;
        }
    }

    // The same keys written with "." as decimal mark, or left empty, read
    // as before: the value, or what an empty value always gave.
    PedidoLido p(kIde + "indPag=\n[DadosNota]\nnum_itens_na_nota=1\ntPag=15\n"
                        "[det nItem=1]\nICMS_CST=102\nqCom=1.5\nvUnCom=29.9\nvTotTrib=\n"
                        "IPI_qSelo=\ncombu_cProdANP=210203001\n"
                        "[ICMSTot]\nvNF=70.00\nvTotTrib=\n[enderEmit]\nCEP=\n"
                        "[transp]\nmodFrete=1\n[vol]\nqVol=3\npesoL=\n");
    p.LerTudo();
    const TProd &prod = p.nfe.Det[0].Prod;
    EXPECT_EQ(prod.qCom, Currency(1.5));
    EXPECT_EQ(prod.vUnCom, 29.9);
    EXPECT_EQ(prod.comb.cProdANP, 210203001);
    EXPECT_EQ(p.nfe.Det[0].Imposto.IPI.qSelo, 0);
    EXPECT_EQ(p.nfe.Det[0].Imposto.vTotTrib, Currency());
    EXPECT_EQ(p.nfe.Total.ICMSTot.vNF, Currency(70));
    EXPECT_EQ(p.nfe.Emit.EnderEmit.CEP, 0);
    // An empty indPag counts as 0, a cash sale; only an absent one sells on
    // credit.
    EXPECT_EQ(p.nfe.pag[0].indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(p.nfe.Cobr.Fat.nFat, "");
    ASSERT_EQ(p.nfe.Transp.Vol.Count(), 1);
    EXPECT_EQ(p.nfe.Transp.Vol[0].qVol, 3);
    EXPECT_EQ(p.nfe.Transp.Vol[0].pesoL, Currency());
}

// At the limits the groups are still read, and what is no number where a
// number is optional (an empty value) keeps its default.
TEST(PedidoRecusado, NosLimitesAindaLe) {
    std::string pedido = kIde + "serie=\nnNF= 7 \n[DadosNota]\nnum_itens_na_nota=990\n"
                                "num_notasreferenciadas=999\n";
    for (int i = 1; i <= 990; ++i)
        pedido +=
            "[det nItem=" + std::to_string(i) + "]\ncProd=P" + std::to_string(i) + "\nvProd=1.00\n";
    for (int i = 1; i <= 999; ++i)
        pedido += "[NFref=" + std::to_string(i) + "]\nrefNFe=" + std::to_string(i) + "\n";
    PedidoLido p(pedido);
    // A thousand sections are found in time linear in the file.
    EXPECT_LT(testing::CpuDe([&] { p.LerTudo(); }), testing::PrazoLinear(std::chrono::seconds(2)));
    EXPECT_EQ(p.nfe.Ide.serie, 18);
    EXPECT_EQ(p.nfe.Ide.nNF, 7);
    ASSERT_EQ(p.nfe.Det.Count(), 990);
    EXPECT_EQ(p.nfe.Det[989].Prod.cProd, "P990");
    ASSERT_EQ(p.nfe.Ide.NFref.Count(), 999);
    EXPECT_EQ(p.nfe.Ide.NFref[998].refNFe, "999");
}

} // namespace
} // namespace orvo
