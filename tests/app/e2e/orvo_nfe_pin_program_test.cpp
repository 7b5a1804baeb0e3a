// orvo-nfe without a screen, its certificate on a token whose key needs the
// PIN (SoftHSM2 through the system's PKCS#11 proxy): the run ends with 2 and
// says that the card's PIN is needed; nothing is asked, nothing runs.

#include "platform/util/files.h"
#include "support/run_command.h"
#include "support/test_certificates.h"
#include "support/test_token.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;

TEST(ProgramaComCartao, SemTelaOPinNecessarioTerminaComDois) {
    const testing::TestToken &token = testing::testToken(); // SOFTHSM2_CONF for the child too
    const std::string serie = testing::opensslSerial(token.certificate->certPem.string());
    const fs::path raiz =
        fs::temp_directory_path() / ("orvo-pin-programa-" + std::to_string(::getpid()));
    fs::remove_all(raiz);
    const fs::path dados = raiz / "dados";
    const fs::path instalacao = raiz / "instalacao";
    fs::create_directories(dados);
    fs::create_directories(instalacao);
    fs::create_directories(raiz / "xdg");
    std::error_code erro;
    fs::create_hard_link(programFolder() / "orvo-nfe", instalacao / "orvo-nfe", erro);
    if (erro)
        fs::copy_file(programFolder() / "orvo-nfe", instalacao / "orvo-nfe");
    writeFile(dados / "orvo-nfe.ini", "[Certificado]\nNumSerie=" + serie + "\n");
    writeFile(dados / "config.ini", "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
    const fs::path pedido = raiz / "nota.ini";
    writeFile(pedido, "[ide]\nnNF=7\nserie=1\n");

    const auto r = testing::runCommand(
        {"env", "QT_QPA_PLATFORM=offscreen", "ORVO_NFE_DIR=" + dados.string(),
         "XDG_DATA_HOME=" + (raiz / "xdg").string(), "timeout", "120",
         (instalacao / "orvo-nfe").string(), "-opENVIAR", "-ini" + pedido.string()});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("O certificado do token \"" + token.label + "\" exige o PIN do cartão"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(pedido), "[ide]\nnNF=7\nserie=1\n");
    EXPECT_FALSE(fs::exists(dados / "NFE" / "Não Enviados"));
    fs::remove_all(raiz);
}

} // namespace
} // namespace orvo
