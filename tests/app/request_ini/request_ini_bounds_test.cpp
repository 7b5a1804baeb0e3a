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
        {"modelo decimal", kIde + "mod=55.0\n", "[ide] mod: '55.0' não é um número válido"},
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
