/*
 * Checks the integrator's payment commands in both directions. The writers turn records into XML
 * commands that must match golden fixtures. The readers fill records from reply XML. The helpers
 * pagamento and statusPagamento build sample records, and each test then changes one field at a
 * time. The last test runs a real exchange through TOrvoIntegrador on temporary folders, with an
 * injected timer whose every sleep plays the other side: it takes the command from the input
 * folder and writes a reply into the output folder. It then reads the log file to check that card
 * data and the fixed validator key are absent.
 */
#include "security/integrator/integrador_pagamento.h"

#include "platform/util/files.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// A validator key other than kChaveAcessoValidadorFixa. The writers format the sale total one way
// for the fixed key and another way for any other key, as the second test shows.
const std::string kOutraChave = "11111111-2222-3333-4444-555555555555";

// Fills every field the enviarpagamento fixture expects. Only the validator key varies, so the
// same record can exercise both ways of writing the total.
TEnviarPagamento pagamento(const std::string &chave) {
    TEnviarPagamento p;
    p.Identificador = 123;
    p.ChaveAcessoValidador = chave;
    p.ChaveRequisicao = "26359854-5698-1365-9856-965478231456";
    p.Estabelecimento = "10";
    p.SerialPOS = "ABC123";
    p.CNPJ = "12345678000195";
    p.IcmsBase = 2.5;
    p.ValorTotalVenda = 10.5;
    p.HabilitarMultiplosPagamentos = true;
    p.HabilitarControleAntiFraude = false;
    p.CodigoMoeda = "BRL";
    p.EmitirCupomNFCE = false;
    p.OrigemPagamento = "Mesa 1";
    return p;
}

// Sample status record. Its bin, holder, expiry and last four digits are the exact values the log
// test later searches for, so changing one here must be matched in that test's list of secrets.
TStatusPagamento statusPagamento() {
    TStatusPagamento s;
    s.Identificador = 124;
    s.ChaveAcessoValidador = kOutraChave;
    s.CodigoAutorizacao = "20551";
    s.Bin = "412345";
    s.DonoCartao = "MARIA DA SILVA";
    s.DataExpiracao = "12/29";
    s.InstituicaoFinanceira = "Banco";
    s.Parcelas = 1;
    s.CodigoPagamento = "12846";
    s.ValorPagamento = 1250.5;
    s.IDFila = 1674068;
    s.Tipo = "1";
    s.UltimosQuatroDigitos = 4321;
    return s;
}

// Each writer must reproduce its fixture exactly.
TEST(PagamentoWriters, EachWritesItsGoldenCommand) {
    TVerificarStatusValidador verificar;
    verificar.Identificador = 125;
    verificar.ChaveAcessoValidador = kOutraChave;
    verificar.IDFila = 1674068;
    verificar.CNPJ = "12345678000195";
    TRespostaFiscal fiscal;
    fiscal.Identificador = 126;
    fiscal.ChaveAcessoValidador = kOutraChave;
    fiscal.IDFila = 1674068;
    fiscal.ChaveAcesso = "35170408723218000186599000113100000279731880";
    fiscal.Nsu = "1674068";
    fiscal.NumerodeAprovacao = "1234";
    fiscal.Bandeira = "VISA";
    fiscal.Adquirente = "STONE";
    fiscal.CNPJ = "12345678000195";
    // The ampersand makes the fixture comparison also cover how the writer renders a markup
    // character.
    fiscal.ImpressaoFiscal = "Impressao & cia";
    fiscal.NumeroDocumento = "1674";

    struct Caso {
        const char *fixture;
        std::function<std::string()> comando;
    };
    // The lambdas defer building each command until the loop runs, so a mismatch is reported under
    // the SCOPED_TRACE of its own fixture. The last two capture the local records by reference, so
    // those records must outlive the loop.
    const Caso casos[] = {
        {"requests/integrador_enviarpagamento.xml",
         [] { return pagamento(kOutraChave).AsXMLString(); }},
        {"requests/integrador_enviarstatuspagamento.xml",
         [] { return statusPagamento().AsXMLString(); }},
        {"requests/integrador_verificarstatusvalidador.xml",
         [&] { return verificar.AsXMLString(); }},
        {"requests/integrador_respostafiscal.xml", [&] { return fiscal.AsXMLString(); }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.fixture);
        std::string esperado = testing::readFixture(caso.fixture);
        // Strips any run of trailing '\n' or '\r', so a fixture saved with "\r\n" or a final
        // newline still matches. An empty fixture stays empty because the emptiness check runs
        // first.
        while (!esperado.empty() && (esperado.back() == '\n' || esperado.back() == '\r'))
            esperado.pop_back();
        EXPECT_EQ(caso.comando(), esperado);
    }
}

// With the fixed validator key the total is written with a decimal comma and no trailing zeros
// (10.5 gives "10,5", 12.0 gives "12", 0.1 gives "0,1"). With any other key it is written with a
// point and two decimals (10.5 gives "10.50", 12.0 gives "12.00").
TEST(PagamentoWriters, TotalOfTheFixedValidatorKeyGoesWithADecimalComma) {
    struct Caso {
        std::string chave;
        double valor;
        std::string enviado;
    };
    for (const Caso &c : {Caso{std::string(kChaveAcessoValidadorFixa), 10.5, "10,5"},
                          Caso{std::string(kChaveAcessoValidadorFixa), 12.0, "12"},
                          Caso{std::string(kChaveAcessoValidadorFixa), 0.1, "0,1"},
                          Caso{kOutraChave, 10.5, "10.50"}, Caso{kOutraChave, 12.0, "12.00"}}) {
        TEnviarPagamento p = pagamento(c.chave);
        p.ValorTotalVenda = c.valor;
        // Searches for the name and value together, so the check fails if the total lands under
        // another parameter name.
        EXPECT_NE(
            p.AsXMLString().find("<Nome>ValorTotalVenda</Nome><Valor>" + c.enviado + "</Valor>"),
            std::string::npos)
            << c.chave << " " << c.valor;
    }
}

// A 100-character value makes GerarXml return false, yet the value is still written whole into
// ArquivoFormatoXML. The untouched record returns true, which shows that the length alone causes
// the false result.
TEST(PagamentoWriters, ValueOver99CharactersIsWrittenAndReported) {
    TStatusPagamento s = statusPagamento();
    s.DonoCartao = std::string(100, 'A');
    TStatusPagamentoW writer(s);
    EXPECT_FALSE(writer.GerarXml());
    EXPECT_NE(writer.Gerador.ArquivoFormatoXML.find("<Valor>" + s.DonoCartao + "</Valor>"),
              std::string::npos);
    EXPECT_TRUE(TStatusPagamentoW(statusPagamento()).GerarXml());
}

TEST(PagamentoReaders, ReadTheirAnswers) {
    // Common head of every reply: session identifier 77 plus the integrator's code and value,
    // which each reader stores in IntegradorResposta.
    const std::string cabecalho = "<Integrador><Identificador><Valor>77</Valor></Identificador>"
                                  "<IntegradorResposta><Codigo>AP</Codigo><Valor>ok</Valor>"
                                  "</IntegradorResposta>";

    // For a payment reply, retorno, IDPagamento (parsed to the number 991), Mensagem and
    // StatusPagamento are read from inside Resposta, and the head goes to IntegradorResposta.
    TRespostaPagamento pagamento;
    pagamento.SetXML(cabecalho + "<Resposta><retorno>Pago</retorno><IDPagamento>991"
                                 "</IDPagamento><Mensagem>Aprovado</Mensagem><StatusPagamento>"
                                 "Aguardando</StatusPagamento></Resposta></Integrador>");
    EXPECT_EQ(pagamento.IDPagamento, 991);
    EXPECT_EQ(pagamento.Mensagem, "Aprovado");
    EXPECT_EQ(pagamento.StatusPagamento, "Aguardando");
    EXPECT_EQ(pagamento.Retorno, "Pago");
    EXPECT_EQ(pagamento.IntegradorResposta.Identificador, 77);
    EXPECT_EQ(pagamento.IntegradorResposta.Codigo, "AP");

    // For a validator status reply, Parcelas, UltimosQuatroDigitos and idFila are parsed into
    // integers and "1250.50" into the double 1250.5. The lower-case idFila tag fills IDFila.
    TRespostaVerificarStatusValidador verificar;
    verificar.SetXML(cabecalho +
                     "<Resposta><CodigoAutorizacao>20551</CodigoAutorizacao><Bin>412345</Bin>"
                     "<DonoCartao>MARIA</DonoCartao><DataExpiracao>12/29</DataExpiracao>"
                     "<InstituicaoFinanceira>Banco</InstituicaoFinanceira><Parcelas>3"
                     "</Parcelas><UltimosQuatroDigitos>4321</UltimosQuatroDigitos>"
                     "<CodigoPagamento>12846</CodigoPagamento><ValorPagamento>1250.50"
                     "</ValorPagamento><idFila>1674068</idFila><Tipo>1</Tipo><retorno>ok"
                     "</retorno></Resposta></Integrador>");
    EXPECT_EQ(verificar.CodigoAutorizacao, "20551");
    EXPECT_EQ(verificar.Bin, "412345");
    EXPECT_EQ(verificar.DonoCartao, "MARIA");
    EXPECT_EQ(verificar.DataExpiracao, "12/29");
    EXPECT_EQ(verificar.InstituicaoFinanceira, "Banco");
    EXPECT_EQ(verificar.Parcelas, 3);
    EXPECT_EQ(verificar.UltimosQuatroDigitos, 4321);
    EXPECT_EQ(verificar.CodigoPagamento, "12846");
    EXPECT_DOUBLE_EQ(verificar.ValorPagamento, 1250.5);
    EXPECT_EQ(verificar.IDFila, 1674068);
    EXPECT_EQ(verificar.Tipo, "1");
    EXPECT_EQ(verificar.Retorno, "ok");
    EXPECT_EQ(verificar.IntegradorResposta.Valor, "ok");

    // Status and fiscal answers: a bare text is the answer itself; with
    // "retorno" or "Integrador" in it, the retorno field is.
    struct Caso {
        std::string xml, esperado;
        int identificador;
    };
    // Plain text with no markup becomes the answer and leaves identifier 0. The full reply yields
    // "31" with identifier 77. An upper-case RETORNO tag is still read, giving "8".
    for (const Caso &c : {Caso{"Pagamento registrado", "Pagamento registrado", 0},
                          Caso{cabecalho + "<retorno>31</retorno></Integrador>", "31", 77},
                          Caso{"<RETORNO>8</RETORNO>", "8", 0}}) {
        TRespostaStatusPagamento status;
        status.SetXML(c.xml);
        EXPECT_EQ(status.Retorno, c.esperado);
        EXPECT_EQ(status.IntegradorResposta.Identificador, c.identificador);
        // XML() gives back the text exactly as it was set, whether or not it was parsed.
        EXPECT_EQ(status.XML(), c.xml);
        TRetornoRespostaFiscal fiscal;
        fiscal.SetXML(c.xml);
        EXPECT_EQ(fiscal.IdRespostaFiscal, c.esperado);
        EXPECT_EQ(fiscal.IntegradorResposta.Identificador, c.identificador);
    }
}

// SetAsXMLString accepts the lower-case tags identificador, chaveAcessoValidador and
// chaveRequisicao, and turns "2.50" and "10.50" into doubles. OrigemPagamento starts as "antes" to
// show that unread fields are reset.
TEST(PagamentoReaders, PaymentCommandReadsBackIntoTheRecord) {
    TEnviarPagamento lido;
    lido.OrigemPagamento = "antes";
    lido.SetAsXMLString("<identificador>5</identificador><chaveAcessoValidador>k"
                        "</chaveAcessoValidador><chaveRequisicao>r</chaveRequisicao>"
                        "<Estabelecimento>10</Estabelecimento><CNPJ>123</CNPJ><SerialPOS>S"
                        "</SerialPOS><IcmsBase>2.50</IcmsBase><ValorTotalVenda>10.50"
                        "</ValorTotalVenda>");
    EXPECT_EQ(lido.Identificador, 5);
    EXPECT_EQ(lido.ChaveAcessoValidador, "k");
    EXPECT_EQ(lido.ChaveRequisicao, "r");
    EXPECT_EQ(lido.Estabelecimento, "10");
    EXPECT_EQ(lido.CNPJ, "123");
    EXPECT_EQ(lido.SerialPOS, "S");
    EXPECT_DOUBLE_EQ(lido.IcmsBase, 2.5);
    EXPECT_DOUBLE_EQ(lido.ValorTotalVenda, 10.5);
    EXPECT_EQ(lido.OrigemPagamento, ""); // the record is cleared first
}

// Steady time that moves on every wait; the folder side answers the first
// command it finds.
class TempoQueResponde final : public IntegratorTimer {
public:
    // The callback that plays the folder side is moved in and is run after every sleep.
    explicit TempoQueResponde(std::function<void()> lado) : lado_(std::move(lado)) {}
    std::chrono::steady_clock::time_point now() override { return agora_; }
    // The clock moves before the callback runs, so the exchange sees time pass and its deadline
    // can be reached even if the callback never answers.
    void sleep(std::chrono::milliseconds d) override {
        agora_ += d;
        lado_();
    }

private:
    std::function<void()> lado_;
    // Starts at steady_clock's epoch; only the differences between readings matter to the
    // exchange.
    std::chrono::steady_clock::time_point agora_{};
};

// Sends a status payment with the fixed validator key through real temporary folders. It checks
// the session number written back into the record, the parsed retorno, the command's content and
// the absence of every card value from the log.
TEST(PagamentoOperacoes, StatusPaymentExchangeKeepsSecretsOutOfTheLog) {
    std::string modelo = (fs::temp_directory_path() / "orvo-pagamento-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the string's own buffer. A null return means no folder was
    // made, and the test stops there.
    ASSERT_NE(mkdtemp(modelo.data()), nullptr);
    const fs::path raiz = modelo;
    fs::create_directories(raiz / "in");
    fs::create_directories(raiz / "out");

    TOrvoIntegrador integrador;
    integrador.SetPastaInput((raiz / "in").string());
    integrador.SetPastaOutput((raiz / "out").string());
    integrador.ArqLOG = (raiz / "log.txt").string();
    std::string comandoRecebido;
    // Each sleep reads and deletes any command in the input folder and answers it with the
    // integrator's current session number, so the reply matches the session the exchange waits
    // for.
    TempoQueResponde tempo([&] {
        for (const auto &e : fs::directory_iterator(raiz / "in")) {
            comandoRecebido = readFile(e.path());
            // Deleting the command keeps later sleeps from answering the same command again.
            fs::remove(e.path());
            std::ofstream(raiz / "out" / "r.xml")
                << "<Integrador><Identificador><Valor>" << integrador.NumeroSessao()
                << "</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
                   "<Valor>ok</Valor></IntegradorResposta><Resposta><retorno>42</retorno>"
                   "</Resposta></Integrador>";
        }
    });
    // Every wait of the exchange now goes through tempo, which is what lets the callback above
    // reply.
    integrador.SetTimer(tempo);

    TStatusPagamento status = statusPagamento();
    status.ChaveAcessoValidador = std::string(kChaveAcessoValidadorFixa);
    const auto resposta = integrador.EnviarStatusPagamento(status);
    // EnviarStatusPagamento overwrites the caller's Identificador (124 in the sample) with the
    // session number.
    EXPECT_EQ(status.Identificador, integrador.NumeroSessao());
    EXPECT_EQ(resposta->Retorno, "42");
    EXPECT_EQ(resposta->IntegradorResposta.Identificador, integrador.NumeroSessao());
    // The bin does reach the command file itself; only the log must hide it.
    EXPECT_NE(comandoRecebido.find("<Valor>412345</Valor>"), std::string::npos);
    // The command is written for the VFP-e component and the EnviarStatusPagamento method, with
    // the record inside a Construtor element.
    EXPECT_NE(comandoRecebido.find("<Componente Nome=\"VFP-e\"><Metodo Nome=\""
                                   "EnviarStatusPagamento\"><Construtor>"),
              std::string::npos);

    const std::string log = readFile(raiz / "log.txt");
    // The log does contain the command text, so the checks below show that the values were masked
    // inside it rather than left out.
    EXPECT_NE(log.find("EnviarStatusPagamento( <Integrador>"), std::string::npos);
    for (const std::string &segredo :
         {std::string(kChaveAcessoValidadorFixa), std::string("412345"),
          std::string("MARIA DA SILVA"), std::string("12/29"), std::string("4321")})
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
    // The error_code overload keeps a failed cleanup from throwing at the end of the test.
    std::error_code ec;
    fs::remove_all(raiz, ec);
}

} // namespace
} // namespace orvo
