// A host's run on an X server without a session bus: the cancellation's
// event preview waits for a person with the data folder free, so that
// another host run goes ahead meanwhile; closing it ends the run with the
// code it has without a screen.

#include "app/e2e/programa_do_host.h"
#include "app/e2e/servidor_x.h"
#include "platform/util/file_lock.h"
#include "platform/util/scope_exit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

class PreviewNaTela : public testing::ProgramaDoHost {
protected:
    PreviewNaTela() : ProgramaDoHost("orvo-preview-tela") {}

    // orvo-nfe as a host runs it at a desk: DISPLAY set, no session bus.
    testing::CommandResult rodarNaTela(const std::vector<std::string> &argumentos) const {
        std::vector<std::string> argv = x.NaMesa(
            true, {"ORVO_NFE_DIR=" + dados().string(), "XDG_DATA_HOME=" + (raiz / "xdg").string(),
                   "XDG_RUNTIME_DIR=" + (raiz / "run").string(), "timeout", "120",
                   (instalacao() / "orvo-nfe").string()});
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return testing::runCommand(argv);
    }

    testing::ServidorX x;
};

TEST_F(PreviewNaTela, CancelamentoDoHostMostraOPreviewComAPastaLivre) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    ASSERT_NO_FATAL_FAILURE(preparar());
    fs::create_directories(raiz / "run");
    fs::permissions(raiz / "run", fs::perms::owner_all);
    const std::string nota = pedido("nota.ini", "120");
    ASSERT_EQ(rodar({"-opENVIAR", "-ini" + nota}).exitCode, 0);
    const fs::path arquivado = enviados() / "nota.ini";
    const std::string chave = valor(arquivado, "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u) << arvore();

    auto cancelamento = std::async(std::launch::async, [&] {
        return rodarNaTela({"-opCANCELAR", "-ini" + arquivado.string()});
    });
    // Whatever happens below, no window is left waiting for nobody.
    const auto fechar = scopeExit([&] {
        for (int i = 0;
             i < 50 && cancelamento.valid() &&
             cancelamento.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready;
             ++i)
            x.janelas({"fechar", ""});
    });

    ASSERT_EQ(x.janelas({"esperar", "DANFe", "90"}), 0) << "o preview do evento não abriu";
    // The preview is open: the cancellation is filed and the folder free.
    EXPECT_EQ(valor(arquivado, "protocoloCancelamento", "nProt").size(), 15u) << arvore();
    EXPECT_TRUE(fs::exists(enviados() / (chave + "-can.xml"))) << arvore();
    EXPECT_TRUE(FileLock::TryAcquire(dados() / "orvo-nfe.lock").has_value());
    const std::string outra = pedido("outra.ini", "121");
    const auto host = testing::rodarPrograma({instalacao(), dados(), raiz / "xdg"},
                                             {"-opENVIAR", "-ini" + outra}, {"ORVO_NFE_ESPERA=5"});
    EXPECT_EQ(host.exitCode, 0) << host.err;
    EXPECT_EQ(valor(enviados() / "outra.ini", "ProtocoloRecebimento", "nProt").size(), 15u)
        << arvore();
    EXPECT_EQ(cancelamento.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "o cancelamento terminou sem que o preview fosse fechado";

    // The person closes the preview, then the box that says it was cancelled.
    EXPECT_EQ(x.janelas({"fechar", "DANFe"}), 0);
    EXPECT_EQ(x.janelas({"esperar", "ATENÇÃO", "30"}), 0) << "a caixa do cancelamento não abriu";
    EXPECT_EQ(x.janelas({"fechar", "ATENÇÃO"}), 0);
    ASSERT_EQ(cancelamento.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto r = cancelamento.get();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(enviados() / "ErroImpressao120-1.txt")) << arvore();
}

} // namespace
} // namespace orvo
