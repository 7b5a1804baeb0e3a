// Requests sent again after an answer was lost, as a host does it: one run
// of orvo-nfe per operation against the authority simulator, the exit code
// read and the data folder looked at.
//
// A number the authority holds under a key whose answer was lost is filed
// as the request's invoice only when the XML kept of that key is the invoice
// the request describes now; a request edited in between is told apart. And
// a record the data folder already holds with the same content is filed
// once, however often the run that settles it is repeated.

#include "app/e2e/programa_do_host.h"
#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

using testing::Modelo;

class Reenvio : public testing::ProgramaDoHost {
protected:
    Reenvio() : ProgramaDoHost("orvo-reenvio") {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparar()); }

    // The files of "Enviados" whose name starts with `inicio` (a record and
    // any copy of it moved aside).
    std::vector<std::string> arquivados(const std::string &inicio) const {
        std::vector<std::string> nomes;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(enviados(), ec)) {
            const std::string nome = e.path().filename().string();
            if (nome.starts_with(inicio))
                nomes.push_back(nome);
        }
        return nomes;
    }

    // A run whose answer and query are both lost after the authority
    // authorised: it ends 1 with the request in "Não Enviados"; the key.
    std::string emitirPerdendoRespostas(const std::string &nome, const std::string &nNF,
                                        Modelo modelo) {
        sim.fault("NfeAutorizacao", "reset", 1, "after");
        sim.fault("NfeConsultaProtocolo", "http500", 10, "before");
        const auto r = rodar({"-opENVIAR", "-ini" + pedido(nome, nNF, modelo)});
        sim.clearFaults();
        EXPECT_EQ(r.exitCode, 1) << r.err << arvore();
        const std::string chave = valor(naoEnviados() / nome, "ChaveAcesso", "id");
        EXPECT_EQ(chave.size(), 44u) << arvore();
        return chave;
    }
};

// After run 1 lost its answers the host sends its request again, as it was
// or with the item's price raised, either its own copy (no key: a new key,
// refused with 539 naming the authorised one) or the one filed in "Não
// Enviados" (the same key signed anew).
TEST_F(Reenvio, NumeroAutorizadoComOutroConteudoNaoEhDadoAoPedido) {
    const struct {
        const char *descricao;
        Modelo modelo;
        bool editado;
        bool doArquivado; // the request filed in "Não Enviados", with its key
    } casos[] = {
        {"NF-e editada, sem a chave", Modelo::NFe, true, false},
        {"NFC-e editada, sem a chave", Modelo::NFCe, true, false},
        {"NF-e editada, pedido arquivado com a chave", Modelo::NFe, true, true},
        {"NF-e igual, sem a chave", Modelo::NFe, false, false},
        {"NFC-e igual, sem a chave", Modelo::NFCe, false, false},
        {"NFC-e igual, pedido arquivado com a chave", Modelo::NFCe, false, true},
    };
    int numero = 300;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nNF = std::to_string(++numero);
        const std::string nome = "nota" + nNF + ".ini";
        const std::string chave = emitirPerdendoRespostas(nome, nNF, c.modelo);
        ASSERT_EQ(chave.size(), 44u);
        const std::string precoAutorizado = precoDoPedido(readFile(pedido(nome, nNF, c.modelo)));
        const int antes = notasNaAutoridade();

        std::string reenviado = pedido(nome, nNF, c.modelo, c.editado ? "32.90" : "");
        if (c.doArquivado) {
            std::string texto = readFile(naoEnviados() / nome);
            if (c.editado)
                substituir(texto, precoAutorizado, "32.90");
            fs::remove(naoEnviados() / nome);
            writeFile(reenviado, texto);
        }
        const auto r = rodar({"-opENVIAR", "-ini" + reenviado});
        EXPECT_EQ(notasNaAutoridade(), antes);

        // What the authority holds under the key is filed once, with its
        // protocol and the content it was authorised with.
        const std::vector<std::string> registros = arquivados(chave + "-nfe");
        ASSERT_EQ(registros.size(), 1u) << arvore();
        const std::string xml = readFile(enviados() / (chave + "-nfe.xml"));
        EXPECT_NE(xml.find("<protNFe"), std::string::npos);
        EXPECT_NE(xml.find("<vNF>" + precoAutorizado + "</vNF>"), std::string::npos) << xml;

        if (!c.editado) {
            EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
            EXPECT_EQ(valor(enviados() / nome, "ChaveAcesso", "id"), chave);
            EXPECT_EQ(valor(enviados() / nome, "ProtocoloRecebimento", "nProt").size(), 15u);
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.err << arvore();
        EXPECT_FALSE(fs::exists(enviados() / nome)) << arvore();
        const fs::path devolvido = naoEnviados() / nome;
        ASSERT_TRUE(fs::exists(devolvido)) << arvore();
        EXPECT_EQ(valor(devolvido, "ProtocoloRecebimento", "nProt"), "") << arvore();
        EXPECT_EQ(valor(devolvido, "ProtocoloRecebimento", "cStat"), "") << arvore();
        if (!c.doArquivado) {
            EXPECT_NE(valor(devolvido, "ChaveAcesso", "id"), chave);
        }
        const fs::path erro = naoEnviados() / ("ErroNota" + nNF + "-1.txt");
        ASSERT_TRUE(fs::exists(erro)) << arvore();
        const std::string texto = testing::textoDoArquivoDeErro(erro);
        EXPECT_NE(texto.find("autorizada com a chave " + chave), std::string::npos) << texto;
        EXPECT_NE(texto.find("com outro conteúdo"), std::string::npos) << texto;
        std::string autorizado = precoAutorizado;
        substituir(autorizado, ".", ",");
        EXPECT_NE(texto.find("vNF " + autorizado + " autorizado, 32,90 no pedido"),
                  std::string::npos)
            << texto;
    }
}

// A run repeated after the first one settled a lost answer: the record it
// files again is the one "Enviados" holds, which stays a single file.
TEST_F(Reenvio, RegistroJaArquivadoComOMesmoConteudoFicaUmSo) {
    // The invoice: authorised with its answers lost, settled by the request
    // filed in "Não Enviados", then that run repeated from "Enviados".
    const std::string chave = emitirPerdendoRespostas("nota401.ini", "401", Modelo::NFe);
    ASSERT_EQ(chave.size(), 44u);
    for (const fs::path &pedidoArquivado :
         {naoEnviados() / "nota401.ini", enviados() / "nota401.ini"}) {
        SCOPED_TRACE(pedidoArquivado.string());
        const auto r = rodar({"-opENVIAR", "-ini" + pedidoArquivado.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        EXPECT_EQ(arquivados(chave + "-nfe"), std::vector<std::string>{chave + "-nfe.xml"})
            << arvore();
        EXPECT_EQ(arquivados("nota401"), std::vector<std::string>{"nota401.ini"}) << arvore();
    }

    // The events: registered with the answer lost, then the same request run
    // again (573 from the authority, settled by the query).
    const fs::path nota = enviados() / "nota401.ini";
    const std::string cce = pedidoCCe("cce401.ini", chave, "401");
    const struct {
        const char *descricao;
        std::vector<std::string> argumentos;
        std::vector<std::string> argumentosDeNovo;
        std::string registro;
    } casos[] = {
        {"carta de correção",
         {"-opCCE", "-ini" + cce},
         {"-opCCE", "-ini" + (enviados() / "cce401.ini").string()},
         "110110" + chave + "01-procEventoNFe"},
        {"cancelamento",
         {"-opCANCELAR", "-ini" + nota.string()},
         {"-opCANCELAR", "-ini" + nota.string()},
         chave + "-can"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        sim.fault("RecepcaoEvento", "reset", 1, "after");
        auto r = rodar(c.argumentos);
        sim.clearFaults();
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        ASSERT_EQ(arquivados(c.registro), std::vector<std::string>{c.registro + ".xml"})
            << arvore();
        const std::string primeiro = readFile(enviados() / (c.registro + ".xml"));

        r = rodar(c.argumentosDeNovo);
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        EXPECT_EQ(arquivados(c.registro), std::vector<std::string>{c.registro + ".xml"})
            << arvore();
        EXPECT_EQ(readFile(enviados() / (c.registro + ".xml")), primeiro);
    }
}

} // namespace
} // namespace orvo
