// Answers lost between orvo-nfe and the authority, tried as the host system
// meets them: one run of the program per operation, the exit code read, the
// results looked for in the data folder. The authority simulator records a
// request and then resets the connection, answers after the program's
// time-out, refuses the synchronous mode or answers the receipt query with a
// failure; or it never gets the request at all. On both HTTPS engines the
// settings can choose.
//
// After the authority recorded it: exit 0 (3 when something local failed)
// and everything filed as if the answer had come. Before: exit 1, nothing at
// the authority, and the request sent again is authorised once.

#include "app/e2e/programa_do_host.h"
#include "platform/types/profile_file.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A delay of the authority's answer well past the program's time-out for
// these runs (3 s).
constexpr const char *kAtrasoAlemDoLimite = "\"seconds\":5";

using testing::Modelo;

class RespostasPerdidasBase : public testing::ProgramaDoHost {
protected:
    RespostasPerdidasBase() : ProgramaDoHost("orvo-perdidas") {}

    // How many batches went asynchronously (receipts handed out).
    int recibosNaAutoridade() const {
        const std::string estado = sim.state();
        const auto pos = estado.find("\"receipt\":");
        return pos == std::string::npos ? -1 : std::stoi(estado.substr(pos + 10));
    }

    // A result that only the working folder holds is lost at the next start.
    void nadaSoNaTemp() const {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(temp(), ec)) {
            const std::string nome = e.path().filename().string();
            EXPECT_FALSE(nome.ends_with("-nfe.xml") || nome.ends_with("-can.xml") ||
                         nome.ends_with("-procEventoNFe.xml"))
                << "deixado em Temp: " << nome;
        }
    }

    // The processed invoice filed for the request: its key, protocol written
    // back and nfeProc in "Enviados" carrying that protocol.
    std::string conferirAutorizada(const fs::path &arquivado) const {
        const std::string chave = valor(arquivado, "ChaveAcesso", "id");
        const std::string nProt = valor(arquivado, "ProtocoloRecebimento", "nProt");
        EXPECT_EQ(chave.size(), 44u) << arquivado;
        EXPECT_EQ(nProt.size(), 15u) << arquivado;
        const fs::path xml = enviados() / (chave + "-nfe.xml");
        EXPECT_TRUE(fs::exists(xml)) << arvore();
        if (fs::exists(xml)) {
            const std::string texto = readFile(xml);
            EXPECT_NE(texto.find("<nfeProc"), std::string::npos);
            EXPECT_NE(texto.find("<nProt>" + nProt + "</nProt>"), std::string::npos);
        }
        return chave;
    }

    // Issues an invoice with no fault on the way; its filed request.
    fs::path emitir(const std::string &nome, const std::string &nNF) const {
        const auto r = rodar({"-opENVIAR", "-ini" + pedido(nome, nNF)});
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        return enviados() / nome;
    }
};

// The HTTPS engine the program uses by default, and the other one, with the
// error number each shows for a connection reset.
struct MotorHttp {
    const char *nome;
    const char *codigoConexaoRedefinida;
};

void PrintTo(const MotorHttp &motor, std::ostream *saida) {
    *saida << motor.nome;
}

class RespostasPerdidas : public RespostasPerdidasBase,
                          public ::testing::WithParamInterface<MotorHttp> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparar(GetParam().nome)); }
};

INSTANTIATE_TEST_SUITE_P(Motores, RespostasPerdidas,
                         ::testing::Values(MotorHttp{"WinHttp", "12030"},
                                           MotorHttp{"OpenSSL", "10054"}),
                         [](const auto &info) { return std::string(info.param.nome); });

struct Falha {
    const char *servico;
    const char *tipo;
    const char *quando;
    const char *extra = "";
};

TEST_P(RespostasPerdidas, EmissaoComRespostaPerdidaDepoisDaAutorizacaoEhArquivada) {
    const struct {
        const char *descricao;
        Modelo modelo;
        Falha falha;
    } casos[] = {
        {"NF-e, conexão redefinida", Modelo::NFe, {"NfeAutorizacao", "reset", "after"}},
        {"NF-e, resposta depois do tempo limite",
         Modelo::NFe,
         {"NfeAutorizacao", "delay", "after", kAtrasoAlemDoLimite}},
        {"NFC-e, conexão redefinida", Modelo::NFCe, {"NfeAutorizacao", "reset", "after"}},
        {"NFC-e, resposta depois do tempo limite",
         Modelo::NFCe,
         {"NfeAutorizacao", "delay", "after", kAtrasoAlemDoLimite}},
    };
    int numero = 500;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nome = "nota" + std::to_string(++numero) + ".ini";
        const int antes = notasNaAutoridade();
        sim.fault(c.falha.servico, c.falha.tipo, 1, c.falha.quando, c.falha.extra);
        const auto r =
            rodar({"-opENVIAR", "-ini" + pedido(nome, std::to_string(numero), c.modelo)});
        sim.clearFaults();

        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        EXPECT_EQ(notasNaAutoridade(), antes + 1);
        conferirAutorizada(enviados() / nome);
        EXPECT_FALSE(fs::exists(naoEnviados() / nome));
        nadaSoNaTemp();
    }
}

TEST_P(RespostasPerdidas, EmissaoPerdidaAntesDaAutoridadeFalhaEONovoEnvioAutorizaUmaVez) {
    const struct {
        const char *descricao;
        Modelo modelo;
        const char *tipo;
        bool semModoSincrono = false;
    } casos[] = {
        {"NF-e, conexão redefinida", Modelo::NFe, "reset"},
        {"NF-e, conexão fechada", Modelo::NFe, "drop"},
        {"NFC-e, conexão redefinida", Modelo::NFCe, "reset"},
        {"NF-e assíncrona (776), conexão redefinida", Modelo::NFe, "reset", true},
    };
    int numero = 600;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nome = "nota" + std::to_string(++numero) + ".ini";
        const int antes = notasNaAutoridade();
        if (c.semModoSincrono)
            sim.fault("NfeAutorizacao", "no-sync", 1, "before");
        sim.fault("NfeAutorizacao", c.tipo, 1, "before");
        auto r = rodar({"-opENVIAR", "-ini" + pedido(nome, std::to_string(numero), c.modelo)});
        sim.clearFaults();

        EXPECT_EQ(r.exitCode, 1) << r.err << arvore();
        EXPECT_EQ(notasNaAutoridade(), antes);
        const fs::path naoEnviado = naoEnviados() / nome;
        ASSERT_TRUE(fs::exists(naoEnviado)) << arvore();
        const std::string chave = valor(naoEnviado, "ChaveAcesso", "id");
        ASSERT_EQ(chave.size(), 44u);
        // The error file tells the host that the outcome is open, and why.
        const fs::path erro = naoEnviados() / ("ErroNota" + std::to_string(numero) + "-1.txt");
        ASSERT_TRUE(fs::exists(erro)) << arvore();
        const std::string texto = readFile(erro);
        EXPECT_NE(texto.find("Situa"), std::string::npos) << texto;
        EXPECT_NE(texto.find(chave), std::string::npos) << texto;
        // The engine's own error number, as the user has always seen it.
        if (std::string(c.tipo) == "reset") {
            EXPECT_NE(texto.find(GetParam().codigoConexaoRedefinida), std::string::npos) << texto;
        }
        nadaSoNaTemp();

        // The request as it was filed, sent again: the same key, authorised once.
        r = rodar({"-opENVIAR", "-ini" + naoEnviado.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        EXPECT_EQ(notasNaAutoridade(), antes + 1);
        EXPECT_EQ(conferirAutorizada(enviados() / nome), chave);
        nadaSoNaTemp();
    }
}

// An authority without the synchronous mode answers 776: the same signed
// batch goes asynchronously and its receipt is queried; a receipt answer
// that is neither "processed" nor "in process", or none at all, is settled
// by the query by key.
TEST_P(RespostasPerdidas, LoteAssincronoQuandoAAutorizadoraNaoTemOModoSincrono) {
    const struct {
        const char *descricao;
        std::vector<Falha> falhas;
    } casos[] = {
        {"recibo processado", {}},
        {"recibo respondido com 656",
         {{"NfeRetAutorizacao", "cstat", "after",
           R"("cStat":656,"xMotivo":"Rejeição: Consumo Indevido")"}}},
        {"recibo respondido com 108",
         {{"NfeRetAutorizacao", "cstat", "after",
           R"("cStat":108,"xMotivo":"Serviço Paralisado Momentaneamente")"}}},
        {"recibo respondido com 999",
         {{"NfeRetAutorizacao", "cstat", "after",
           R"("cStat":999,"xMotivo":"Rejeição: Erro não catalogado")"}}},
        {"protocolo 204 no recibo",
         {{"NfeRetAutorizacao", "cstat", "after",
           R"("cStat":204,"xMotivo":"Rejeição: Duplicidade de NF-e","target":"protocol")"}}},
        {"resposta do recibo perdida", {{"NfeRetAutorizacao", "reset", "after"}}},
        {"resposta do lote assíncrono perdida", {{"NfeAutorizacao", "reset", "after"}}},
    };
    int numero = 700;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nome = "nota" + std::to_string(++numero) + ".ini";
        const int notas = notasNaAutoridade();
        const int recibos = recibosNaAutoridade();
        sim.fault("NfeAutorizacao", "no-sync", 1, "before");
        for (const Falha &f : c.falhas)
            sim.fault(f.servico, f.tipo, 1, f.quando, f.extra);
        const auto r = rodar({"-opENVIAR", "-ini" + pedido(nome, std::to_string(numero))});
        sim.clearFaults();

        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        EXPECT_EQ(notasNaAutoridade(), notas + 1);
        EXPECT_EQ(recibosNaAutoridade(), recibos + 1);
        conferirAutorizada(enviados() / nome);
        nadaSoNaTemp();
    }
}

TEST_P(RespostasPerdidas, EventoComRespostaPerdidaDepoisDoRegistroEhArquivado) {
    const struct {
        const char *descricao;
        bool cancelamento;
        const char *tipo;
        const char *extra;
    } casos[] = {
        {"cancelamento, conexão redefinida", true, "reset", ""},
        {"cancelamento, resposta depois do tempo limite", true, "delay", kAtrasoAlemDoLimite},
        {"carta de correção, conexão redefinida", false, "reset", ""},
        {"carta de correção, resposta depois do tempo limite", false, "delay", kAtrasoAlemDoLimite},
    };
    int numero = 800;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nNF = std::to_string(++numero);
        const fs::path nota = emitir("nota" + nNF + ".ini", nNF);
        const std::string chave = valor(nota, "ChaveAcesso", "id");
        ASSERT_EQ(chave.size(), 44u) << arvore();
        const int antes = eventosNaAutoridade();

        sim.fault("RecepcaoEvento", c.tipo, 1, "after", c.extra);
        if (c.cancelamento) {
            const auto r = rodar({"-opCANCELAR", "-ini" + nota.string()});
            sim.clearFaults();
            EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
            EXPECT_EQ(valor(nota, "protocoloCancelamento", "nProt").size(), 15u) << arvore();
            EXPECT_TRUE(fs::exists(enviados() / (chave + "-can.xml"))) << arvore();
        } else {
            const std::string cce = pedidoCCe("cce" + nNF + ".ini", chave, nNF);
            const auto r = rodar({"-opCCE", "-ini" + cce});
            sim.clearFaults();
            EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
            EXPECT_EQ(valor(enviados() / ("cce" + nNF + ".ini"), "protocoloCCE", "nProt").size(),
                      15u)
                << arvore();
            const fs::path proc = enviados() / ("110110" + chave + "01-procEventoNFe.xml");
            ASSERT_TRUE(fs::exists(proc)) << arvore();
            EXPECT_NE(readFile(proc).find("<retEvento"), std::string::npos);
        }
        EXPECT_EQ(eventosNaAutoridade(), antes + 1);
        nadaSoNaTemp();
    }
}

TEST_P(RespostasPerdidas, EventoPerdidoAntesDaAutoridadeFalhaEONovoEnvioRegistraUmaVez) {
    for (const bool cancelamento : {true, false}) {
        SCOPED_TRACE(cancelamento ? "cancelamento" : "carta de correção");
        const std::string nNF = cancelamento ? "901" : "902";
        const fs::path nota = emitir("nota" + nNF + ".ini", nNF);
        const std::string chave = valor(nota, "ChaveAcesso", "id");
        ASSERT_EQ(chave.size(), 44u) << arvore();
        const int antes = eventosNaAutoridade();

        sim.fault("RecepcaoEvento", "reset", 1, "before");
        std::string pedidoEvento = cancelamento ? nota.string() : pedidoCCe("cce.ini", chave, nNF);
        const std::string operacao = cancelamento ? "-opCANCELAR" : "-opCCE";
        auto r = rodar({operacao, "-ini" + pedidoEvento});
        sim.clearFaults();
        EXPECT_EQ(r.exitCode, 1) << r.err << arvore();
        EXPECT_EQ(eventosNaAutoridade(), antes);
        nadaSoNaTemp();

        // The correction letter's request went to "Não Enviados"; the
        // cancellation's stays where it is.
        if (!cancelamento)
            pedidoEvento = (naoEnviados() / "cce.ini").string();
        ASSERT_TRUE(fs::exists(pedidoEvento)) << arvore();
        r = rodar({operacao, "-ini" + pedidoEvento});
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        EXPECT_EQ(eventosNaAutoridade(), antes + 1);
        if (cancelamento) {
            EXPECT_TRUE(fs::exists(enviados() / (chave + "-can.xml"))) << arvore();
        } else {
            EXPECT_TRUE(fs::exists(enviados() / ("110110" + chave + "01-procEventoNFe.xml")))
                << arvore();
        }
        nadaSoNaTemp();
    }
}

// The host sends its own request again (no key in it) after a run whose
// answer and query were both lost: a new numeric code makes a new key, which
// the authority refuses with 539 naming the key it authorised. That key is
// filed as this request's invoice when its signed XML, with the digest the
// authority holds, is in the data folder.
TEST_P(RespostasPerdidas, ReenvioDoProprioPedidoDepoisDeRespostaPerdidaArquivaPela539) {
    enum class Guardado { NaoEnviados, Recuperados, OutroDigest, Nenhum };
    const struct {
        const char *descricao;
        Guardado guardado;
    } casos[] = {
        {"XML assinado em Não Enviados", Guardado::NaoEnviados},
        {"XML assinado em Recuperados", Guardado::Recuperados},
        {"XML guardado com outro DigestValue", Guardado::OutroDigest},
        {"XML assinado perdido", Guardado::Nenhum},
    };
    int numero = 950;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nNF = std::to_string(++numero);
        const std::string nome = "nota" + nNF + ".ini";
        sim.fault("NfeAutorizacao", "reset", 1, "after");
        sim.fault("NfeConsultaProtocolo", "http500", 10, "before");
        auto r = rodar({"-opENVIAR", "-ini" + pedido(nome, nNF)});
        sim.clearFaults();
        ASSERT_EQ(r.exitCode, 1) << r.err << arvore();
        const std::string chave = valor(naoEnviados() / nome, "ChaveAcesso", "id");
        ASSERT_EQ(chave.size(), 44u) << arvore();
        const fs::path assinado = naoEnviados() / (chave + "-nfe.xml");
        ASSERT_TRUE(fs::exists(assinado)) << arvore();
        if (c.guardado == Guardado::Recuperados) {
            fs::create_directories(recuperados());
            fs::rename(assinado, recuperados() / assinado.filename());
        } else if (c.guardado == Guardado::Nenhum) {
            fs::remove(assinado);
        } else if (c.guardado == Guardado::OutroDigest) {
            // Another XML under that key: never paired with the authority's protocol.
            std::string texto = readFile(assinado);
            const auto ini = texto.find("DigestValue>");
            ASSERT_NE(ini, std::string::npos);
            texto.replace(ini + 12, 4, "AAAA");
            writeFile(assinado, texto);
        }
        const int antes = notasNaAutoridade();

        // The host's own copy, without the key.
        r = rodar({"-opENVIAR", "-ini" + pedido(nome, nNF)});
        EXPECT_EQ(notasNaAutoridade(), antes);
        if (c.guardado == Guardado::Nenhum || c.guardado == Guardado::OutroDigest) {
            EXPECT_EQ(r.exitCode, 1) << r.err << arvore();
            const fs::path erro = naoEnviados() / ("ErroNota" + nNF + "-1.txt");
            ASSERT_TRUE(fs::exists(erro)) << arvore();
            const std::string texto = readFile(erro);
            EXPECT_EQ(texto.rfind("539 - ", 0), 0u) << texto;
            EXPECT_NE(texto.find(chave), std::string::npos) << texto;
            EXPECT_FALSE(fs::exists(enviados() / nome));
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
            EXPECT_EQ(conferirAutorizada(enviados() / nome), chave);
            const std::string xml = readFile(enviados() / (chave + "-nfe.xml"));
            EXPECT_EQ(ocorrencias(xml, "<protNFe"), 1);
        }
        nadaSoNaTemp();
    }
}

// An engine the settings name but the program does not have: nothing is
// sent, and the message names the setting.
TEST_F(RespostasPerdidasBase, MotorHttpDesconhecidoNadaEnviaETerminaComDois) {
    ASSERT_NO_FATAL_FAILURE(preparar("WinINet"));
    const std::string nota = pedido("nota.ini", "1100");
    const std::string antes = readFile(nota);
    const auto r = rodar({"-opENVIAR", "-ini" + nota});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("HttpLib: WinINet"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(nota), antes);
    EXPECT_EQ(notasNaAutoridade(), 0);
}

// The request filed in "Não Enviados" after a run whose answer and query
// were both lost, sent again as the host is told to: the invoice signed anew
// under the same key differs from the one authorised, whose signed XML the
// data folder keeps; that one is filed with its protocol.
TEST_P(RespostasPerdidas, NovoEnvioDoPedidoArquivadoDepoisDeRespostaPerdidaArquivaOAutorizado) {
    for (const Modelo modelo : {Modelo::NFe, Modelo::NFCe}) {
        const bool nfe = modelo == Modelo::NFe;
        SCOPED_TRACE(nfe ? "NF-e" : "NFC-e");
        const std::string nNF = nfe ? "1201" : "1202";
        const std::string nome = "nota" + nNF + ".ini";
        sim.fault("NfeAutorizacao", "reset", 1, "after");
        sim.fault("NfeConsultaProtocolo", "http500", 10, "before");
        auto r = rodar({"-opENVIAR", "-ini" + pedido(nome, nNF, modelo)});
        sim.clearFaults();
        ASSERT_EQ(r.exitCode, 1) << r.err << arvore();
        const fs::path naoEnviado = naoEnviados() / nome;
        const std::string chave = valor(naoEnviado, "ChaveAcesso", "id");
        ASSERT_EQ(chave.size(), 44u) << arvore();
        const int antes = notasNaAutoridade();

        r = rodar({"-opENVIAR", "-ini" + naoEnviado.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        EXPECT_EQ(notasNaAutoridade(), antes);
        EXPECT_EQ(conferirAutorizada(enviados() / nome), chave);
        nadaSoNaTemp();
    }
}

// Something local fails after the authority authorised: the outcome is
// still a success the host must not repeat (exit 3), the processed invoice
// is in "Enviados" and the error file says what failed.
class FalhaLocalDepoisDaAutorizacao : public RespostasPerdidasBase {
protected:
    // The answer comes well within the time-out, late enough to break
    // something here while the authority answers.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparar("WinHttp", 30000)); }

    // Runs the request and, once the authority holds the invoice, puts a
    // plain file where `pasta` was (its content moved aside).
    testing::CommandResult rodarQuebrando(const std::string &pedidoArquivo, const fs::path &pasta) {
        sim.fault("NfeAutorizacao", "delay", 1, "after", "\"seconds\":3");
        auto execucao = std::async(std::launch::async, [&] {
            return rodar({"-opENVIAR", "-ini" + pedidoArquivo});
        });
        bool registrada = false;
        for (int i = 0; i < 600 && !registrada; ++i) {
            registrada = notasNaAutoridade() > 0;
            if (!registrada)
                std::this_thread::sleep_for(50ms);
        }
        if (registrada) {
            fs::rename(pasta, pasta.string() + "-fora");
            writeFile(pasta, "no lugar da pasta");
        }
        auto r = execucao.get();
        EXPECT_TRUE(registrada) << r.err;
        return r;
    }
};

TEST_F(FalhaLocalDepoisDaAutorizacao, PedidoQueNaoPodeSerRegravadoTerminaComTres) {
    const std::string nota = pedido("nota.ini", "1001");
    const auto r = rodarQuebrando(nota, raiz / "pedidos");

    EXPECT_EQ(r.exitCode, 3) << r.err << arvore();
    EXPECT_EQ(notasNaAutoridade(), 1);
    // The request kept by the host has the key, written before the send.
    const fs::path doHost = raiz / "pedidos-fora" / "nota.ini";
    const std::string chave = valor(doHost, "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u);
    const fs::path xml = enviados() / (chave + "-nfe.xml");
    ASSERT_TRUE(fs::exists(xml)) << arvore();
    const std::string processado = readFile(xml);
    const auto ini = processado.find("<nProt>");
    ASSERT_NE(ini, std::string::npos);
    const std::string nProt = processado.substr(ini + 7, 15);
    const fs::path erro = enviados() / "ErroNota1001-1.txt";
    ASSERT_TRUE(fs::exists(erro)) << arvore();
    const std::string texto = readFile(erro);
    EXPECT_NE(texto.find("autorizada (protocolo " + nProt + ")"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Falha ao gravar o protocolo no pedido"), std::string::npos) << texto;
    EXPECT_FALSE(fs::exists(naoEnviados() / "nota.ini"));
}

TEST_F(FalhaLocalDepoisDaAutorizacao, XmlProcessadoQueNaoPodeSerGravadoNaTempVaiParaEnviados) {
    const std::string nota = pedido("nota.ini", "1002");
    const auto r = rodarQuebrando(nota, temp());

    EXPECT_EQ(r.exitCode, 3) << r.err << arvore();
    EXPECT_EQ(notasNaAutoridade(), 1);
    const fs::path arquivado = enviados() / "nota.ini";
    ASSERT_TRUE(fs::exists(arquivado)) << arvore();
    conferirAutorizada(arquivado);
    const fs::path erro = enviados() / "ErroNota1002-1.txt";
    ASSERT_TRUE(fs::exists(erro)) << arvore();
    const std::string texto = readFile(erro);
    EXPECT_NE(texto.find("autorizada (protocolo " +
                         valor(arquivado, "ProtocoloRecebimento", "nProt") + ")"),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.find("Falha ao gravar o XML processado"), std::string::npos) << texto;
    EXPECT_FALSE(fs::exists(naoEnviados() / "nota.ini"));
}

} // namespace
} // namespace orvo
