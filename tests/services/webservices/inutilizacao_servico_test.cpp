// The voiding service before and after the authority: what is refused before
// anything is sent, and the processed document of a scripted answer.

#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

const std::string kCnpj = "11222333000181";
const std::string kJustificativa = "Quebra de sequencia na emissao";

std::string Resposta(int cStat, const std::string &xMotivo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4\">"
           "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut>"
           "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>35</cUF><dhRecbto>2024-05-10T14:30:05-03:00</dhRecbto>"
           "</infInut></retInutNFe></nfeResultMsg></soap:Body></soap:Envelope>";
}

class InutilizacaoRoteirizada : public ::testing::Test {
protected:
    InutilizacaoRoteirizada() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.Arquivos().Salvar = true;
        cfg.Arquivos().PathInu = c.pasta().texto() + "inu";
        c.nfe.OnTransmit = [this](const std::string &dados, const std::string &,
                                  const std::string &, const std::string &, std::string &resp,
                                  int &http, int &) {
            enviados.push_back(dados);
            resp = resposta;
            http = 200;
        };
    }

    ComponenteDeTeste c;
    std::vector<std::string> enviados;
    std::string resposta = Resposta(102, "Inutilizacao de numero homologado");
};

TEST_F(InutilizacaoRoteirizada, PedidosRecusadosAntesDeEnviar) {
    struct Caso {
        const char *nome;
        std::string cnpj;
        std::string justificativa;
        int modelo;
        std::string mensagem;
    };
    const std::string curta =
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no "
        "minimo 15 caracteres";
    const Caso casos[] = {
        // 14 characters after trimming, 16 bytes: counted as characters.
        {"14 caracteres", kCnpj, "   Inutilização a  ", 55, curta},
        {"vazia", kCnpj, " \t ", 55,
         "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
        {"modelo 59", kCnpj, kJustificativa, 59, "Modelo Inválido: 59"},
        {"CNPJ com digito errado", "11.222.333/0001-82", kJustificativa, 55,
         "CNPJ: 11222333000182, inválido."},
    };
    for (const Caso &caso : casos) {
        try {
            c.nfe.WebServices().Inutiliza(caso.cnpj, caso.justificativa, 24, caso.modelo, 1, 10,
                                          12);
            ADD_FAILURE() << caso.nome << ": nada foi recusado";
        } catch (const EOrvoDFeException &e) {
            EXPECT_EQ(std::string(e.what()), caso.mensagem) << caso.nome;
        }
    }
    EXPECT_TRUE(enviados.empty());
}

TEST_F(InutilizacaoRoteirizada, JustificativaDeQuinzeCaracteresComAcentosSegue) {
    ASSERT_TRUE(c.nfe.Inutilizar(kCnpj, "  Inutilização ab ", 24, 1, 10, 12));
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_NE(enviados[0].find("<xJust>Inutilização ab</xJust>"), std::string::npos);
    EXPECT_EQ(c.nfe.WebServices().Inutilizacao().Justificativa(), "Inutilização ab");
}

TEST_F(InutilizacaoRoteirizada, FaixaJaInutilizadaLevantaOMotivoEGuardaAResposta) {
    resposta = Resposta(563, "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa");
    try {
        c.nfe.Inutilizar(kCnpj, kJustificativa, 2024, 1, 10, 12);
        ADD_FAILURE() << "563 tomado por sucesso";
    } catch (const EOrvoDFeException &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa");
    }
    const TNFeInutilizacao &inu = c.nfe.WebServices().Inutilizacao();
    EXPECT_EQ(inu.cStat(), 563);
    EXPECT_FALSE(inu.FaixaJaInutilizada());
    EXPECT_EQ(inu.ID(), "ID35241122233300018155001000000010000000012");
    // The range is voided at the authority: the request and the answer that
    // says so are kept under the range's name.
    EXPECT_NE(inu.XML_ProcInutNFe().find("<cStat>563</cStat>"), std::string::npos);
    EXPECT_EQ(inu.NomeArquivo(),
              c.pasta().texto() + "inu/35241122233300018155001000000010000000012-procInutNFe.xml");
    EXPECT_TRUE(std::filesystem::exists(inu.NomeArquivo()));
}

// The first attempt's answer is lost; the same range sent again is refused
// as already voided (563, or 256 for a number inside it): the lost attempt
// voided it. Another range, or a refusal that says nothing of the range,
// settles nothing.
TEST_F(InutilizacaoRoteirizada, RecusaDaFaixaDepoisDeUmaRespostaPerdidaEhFaixaInutilizada) {
    struct Caso {
        const char *nome;
        int cStat;
        int numeroFinalDoReenvio;
        bool inutilizada;
    };
    const Caso casos[] = {
        {"563 da mesma faixa", 563, 12, true},
        {"256 da mesma faixa", 256, 12, true},
        {"563 de outra faixa", 563, 13, false},
        {"215 da mesma faixa", 215, 12, false},
    };
    int serie = 1;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++serie;
        resposta.clear(); // lost: the request may have reached the authority
        try {
            c.nfe.Inutilizar(kCnpj, kJustificativa, 24, serie, 10, 12);
            ADD_FAILURE() << "resposta perdida tomada por sucesso";
        } catch (const EOrvoNFeSituacaoIndefinida &e) {
            const std::string texto = e.what();
            EXPECT_NE(
                texto.find("Situação indefinida da inutilização da numeração 10 a 12 (série " +
                           std::to_string(serie) + ", modelo 55)"),
                std::string::npos)
                << texto;
            EXPECT_NE(texto.find("Envie o mesmo pedido de novo"), std::string::npos) << texto;
        }

        resposta = Resposta(caso.cStat, "Rejeicao: faixa ja inutilizada");
        const TNFeInutilizacao &inu = c.nfe.WebServices().Inutilizacao();
        try {
            EXPECT_TRUE(
                c.nfe.Inutilizar(kCnpj, kJustificativa, 24, serie, 10, caso.numeroFinalDoReenvio));
            EXPECT_TRUE(caso.inutilizada) << inu.Msg();
            EXPECT_NE(inu.Msg().find("já inutilizada pelo pedido anterior"), std::string::npos)
                << inu.Msg();
            EXPECT_NE(inu.Msg().find(std::to_string(caso.cStat) + " - Rejeicao"), std::string::npos)
                << inu.Msg();
        } catch (const EOrvoDFeException &e) {
            EXPECT_FALSE(caso.inutilizada) << e.what();
            EXPECT_EQ(std::string(e.what()), "Rejeicao: faixa ja inutilizada");
        }
        EXPECT_EQ(inu.FaixaJaInutilizada(), caso.inutilizada);
        // Only a 563 is kept, as the answer of its range.
        EXPECT_EQ(inu.XML_ProcInutNFe().empty(), caso.cStat != 563);
    }
}

TEST_F(InutilizacaoRoteirizada, RegistraARespostaNoLog) {
    std::vector<std::string> log;
    c.nfe.OnGerarLog = [&log](const std::string &linha, bool &) { log.push_back(linha); };
    ASSERT_TRUE(c.nfe.Inutilizar(kCnpj, kJustificativa, 24, 1, 10, 12));
    const std::string esperado =
        "Versão Layout: 4.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: SP_NFE_PL \r\n"
        "Status Código: 102 \r\nStatus Descrição: Inutilizacao de numero homologado \r\n"
        "UF: SP \r\nRecebimento: 10/05/2024 14:30:05 \r\n";
    EXPECT_NE(std::find(log.begin(), log.end(), esperado), log.end());
}

TEST_F(InutilizacaoRoteirizada, OutraRejeicaoNaoGeraDocumento) {
    resposta = Resposta(241, "Rejeicao: Um numero da faixa ja foi utilizado");
    EXPECT_THROW(c.nfe.Inutilizar(kCnpj, kJustificativa, 24, 1, 10, 12), EOrvoDFeException);
    const TNFeInutilizacao &inu = c.nfe.WebServices().Inutilizacao();
    EXPECT_EQ(inu.cStat(), 241);
    EXPECT_TRUE(inu.XML_ProcInutNFe().empty());
}

} // namespace
} // namespace orvo
