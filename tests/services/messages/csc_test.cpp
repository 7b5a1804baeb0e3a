// The NFC-e security-code request and answer: the revocation data only for a
// revocation, the identifier in six digits, values escaped as text, and the
// codes of an answer in their order.

#include "services/messages/adm_csc_nfce.h"
#include "services/messages/ret_adm_csc_nfce.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using Op = TpcnIndOperacao;

// corpo is the expected text from indOp to the end of the body, placed between tpAmb and the
// closing tag.
struct CasoPedido {
    const char *nome;
    Op operacao;
    std::string raiz;
    int idCsc;
    std::string codigo;
    std::string corpo; // what follows tpAmb
};

// indOp is written as 1, 2 or 3. dadosCsc is written only for a revocation, so the id and code of
// the query case are dropped. idCsc is padded to six digits (2 gives "000002"). raizCNPJ keeps its
// punctuation. &, < and > are escaped, while quotes are left as they are.
TEST(AdmCSCNFCe, DadosDoCscSoNaRevogacao) {
    const CasoPedido casos[] = {
        {"consulta", Op::ioConsultaCSC, "11222333", 2, "IGNORADO",
         "<indOp>1</indOp><raizCNPJ>11222333</raizCNPJ>"},
        {"novo", Op::ioNovoCSC, "11222333", 0, "", "<indOp>2</indOp><raizCNPJ>11222333</raizCNPJ>"},
        {"revogação", Op::ioRevogaCSC, "11222333", 2, "ABC-123",
         "<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000002</idCsc>"
         "<codigoCsc>ABC-123</codigoCsc></dadosCsc>"},
        {"pontuação fica como está", Op::ioConsultaCSC, "11.222.333/", 0, "",
         "<indOp>1</indOp><raizCNPJ>11.222.333/</raizCNPJ>"},
        {"marcação é escapada", Op::ioRevogaCSC, "1&2<3>", 123456, "A&B<C>\"'",
         "<indOp>3</indOp><raizCNPJ>1&amp;2&lt;3&gt;</raizCNPJ><dadosCsc><idCsc>123456</idCsc>"
         "<codigoCsc>A&amp;B&lt;C&gt;\"'</codigoCsc></dadosCsc>"},
    };
    for (const auto &c : casos) {
        // Labels every failure inside the loop with the case name.
        SCOPED_TRACE(c.nome);
        TAdmCSCNFCe pedido;
        pedido.Versao = "1.00";
        pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
        pedido.indOP = c.operacao;
        pedido.raizCNPJ = c.raiz;
        pedido.idCsc = c.idCsc;
        pedido.codigoCsc = c.codigo;
        EXPECT_EQ(pedido.GerarXML(),
                  "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                  "<tpAmb>2</tpAmb>" +
                      c.corpo + "</admCscNFCe>");
    }
}

// Two dadosCsc are read in document order, with "000001" parsed to 1. A second read on the same
// object replaces the earlier state: the code list becomes empty. That second text has no
// namespace and is still accepted.
TEST(RetAdmCSCNFCe, DoisCodigosNaOrdemELeituraNova) {
    TRetAdmCSCNFCe ret;
    ret.XmlRetorno = "<retAdmCscNFCe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                     "<tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat><xMotivo>Consulta "
                     "realizada</xMotivo><dadosCsc><idCsc>000001</idCsc><codigoCsc>PRIMEIRO"
                     "</codigoCsc></dadosCsc><dadosCsc><idCsc>000002</idCsc><codigoCsc>SEGUNDO"
                     "</codigoCsc></dadosCsc></retAdmCscNFCe>";
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.versao, "1.00");
    EXPECT_EQ(ret.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ret.indOP, Op::ioConsultaCSC);
    EXPECT_EQ(ret.cStat, 150);
    EXPECT_EQ(ret.xMotivo, "Consulta realizada");
    ASSERT_EQ(ret.dadosCsc.Count(), 2);
    EXPECT_EQ(ret.dadosCsc.Items(0).idCsc, 1);
    EXPECT_EQ(ret.dadosCsc.Items(0).codigoCsc, "PRIMEIRO");
    EXPECT_EQ(ret.dadosCsc.Items(1).idCsc, 2);
    EXPECT_EQ(ret.dadosCsc.Items(1).codigoCsc, "SEGUNDO");

    ret.XmlRetorno = "<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb><indOp>3</indOp>"
                     "<cStat>149</cStat><xMotivo>Rejeição</xMotivo></retAdmCscNFCe>";
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.indOP, Op::ioRevogaCSC);
    EXPECT_EQ(ret.cStat, 149);
    EXPECT_EQ(ret.dadosCsc.Count(), 0);
}

TEST(RetAdmCSCNFCe, TextoVazioOuQuebradoDaFalso) {
    // An empty text and an unterminated root both return false.
    for (const char *texto : {"", "<retAdmCscNFCe><cStat>150</cStat>"}) {
        TRetAdmCSCNFCe ret;
        ret.XmlRetorno = texto;
        EXPECT_FALSE(ret.LerXml()) << texto;
    }
}

} // namespace
} // namespace orvo
