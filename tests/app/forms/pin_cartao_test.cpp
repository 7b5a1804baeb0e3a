// The smart card's PIN at the main window: a SoftHSM2 token whose key needs a
// login, the program's own PIN dialog answered as a person would, and the
// runs without a screen. The token is logged out before every test.

#include "app/e2e/programa_instalado_support.h"
#include "app/forms/form_principal.h"
#include "app/forms/janela_de_teste.h"
#include "app/forms/pin_dialog.h"

#include "platform/certstore/token_store.h"
#include "platform/types/profile_file.h"
#include "platform/util/file_lock.h"
#include "platform/util/files.h"
#include "security/ssl_facade.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"
#include "support/test_token.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

const char *const kPinErrado =
    "O cartão não pode ser acessado porque o PIN errado foi apresentado.";

// Answers every PIN dialog that opens, in order: a text is typed and OK
// clicked; nothing clicks "Cancelar". Records what each dialog showed.
class RespondePin {
public:
    struct Visto {
        std::string titulo;
        std::string rotulo;
        std::string aviso; // empty when the warning is hidden
        bool mascarado = false;
        std::string ok;
        std::string cancelar;
    };

    explicit RespondePin(std::deque<std::optional<std::string>> respostas)
        : respostas_(std::move(respostas)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { responder(); });
        timer_.start();
    }

    std::vector<Visto> vistos;
    // Runs while the dialog of that order (0 the first) is open, before it
    // is answered.
    std::function<void(std::size_t)> enquantoAberto;

private:
    void responder() {
        auto *dialogo = dynamic_cast<TFormPinCartao *>(QApplication::activeModalWidget());
        if (dialogo == nullptr || dialogo->property("respondido").toBool())
            return;
        dialogo->setProperty("respondido", true);
        Visto v;
        v.titulo = dialogo->windowTitle().toStdString();
        v.rotulo = dialogo->findChild<QLabel *>("LabelToken")->text().toStdString();
        if (dialogo->LabelAviso().isVisibleTo(dialogo))
            v.aviso = dialogo->LabelAviso().text().toStdString();
        v.mascarado = dialogo->EditPin().echoMode() == QLineEdit::Password;
        v.ok = dialogo->BotaoOk().text().toStdString();
        v.cancelar = dialogo->BotaoCancelar().text().toStdString();
        vistos.push_back(v);
        if (enquantoAberto)
            enquantoAberto(vistos.size() - 1);
        std::optional<std::string> resposta;
        if (!respostas_.empty()) {
            resposta = respostas_.front();
            respostas_.pop_front();
        }
        if (!resposta) {
            dialogo->BotaoCancelar().click();
            return;
        }
        EXPECT_FALSE(dialogo->BotaoOk().isEnabled()); // nothing typed yet
        dialogo->EditPin().setText(QString::fromStdString(*resposta));
        dialogo->BotaoOk().click();
    }

    std::deque<std::optional<std::string>> respostas_;
    QTimer timer_;
};

class PinDoCartao : public ::testing::Test {
protected:
    PinDoCartao() {
        static int contador = 0;
        raiz = fs::temp_directory_path() /
               ("orvo-pin-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        pastas.instalacao = raiz / "instalacao";
        pastas.dados = raiz / "dados";
        fs::create_directories(pastas.instalacao);
        fs::create_directories(pastas.dados);
        if (auto c = certstore::TokenStore::findBySerialNumber(serie))
            certstore::TokenStore::logout(c->certificate);
        programa("[Certificado]\nNumSerie=" + serie + "\n");
        writeFile(pastas.dados / "config.ini", "[CONFIG]\nCNPJ=11222333000181\nESTADO=SP\n");
    }
    ~PinDoCartao() override { fs::remove_all(raiz); }

    void programa(const std::string &texto) const {
        writeFile(pastas.dados / "orvo-nfe.ini", texto);
        fs::permissions(pastas.dados / "orvo-nfe.ini",
                        fs::perms::owner_read | fs::perms::owner_write);
    }

    std::unique_ptr<TFormPrincipal> criar(std::vector<std::string> argumentos = {},
                                          bool interativo = true) {
        return testing::criarJanela(pastas, std::move(argumentos), interativo, dialogos);
    }

    static void mostrar(TFormPrincipal &form) { testing::mostrarJanela(form); }

    // Every file under the test's folders that holds the text.
    std::vector<std::string> arquivosCom(const std::string &texto) const {
        std::vector<std::string> achados;
        for (const auto &f : fs::recursive_directory_iterator(raiz))
            if (f.is_regular_file() && readFile(f.path()).find(texto) != std::string::npos)
                achados.push_back(f.path().string());
        return achados;
    }

    QApplication &app = testing::aplicacaoQt();
    testing::TemporaryCertStore store; // empty: the certificate is only on the token
    const testing::TestToken &token = testing::testToken();
    testing::UseTestTokenModule modulo;
    std::string serie = testing::opensslSerial(token.certificate->certPem.string());
    fs::path raiz;
    ProgramFolders pastas;
    testing::DialogosFalsos *dialogos = nullptr;
};

TEST_F(PinDoCartao, UmPinErradoDepoisOCertoEOCartaoAssina) {
    RespondePin pessoa({"00000000x", token.pin});
    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");
    ASSERT_EQ(pessoa.vistos.size(), 2u);
    for (const auto &v : pessoa.vistos) {
        EXPECT_EQ(v.titulo, "PIN do cartão");
        EXPECT_NE(v.rotulo.find(token.label), std::string::npos) << v.rotulo;
        EXPECT_TRUE(v.mascarado);
        EXPECT_EQ(v.ok, "OK");
        EXPECT_EQ(v.cancelar, "Cancelar");
    }
    EXPECT_EQ(pessoa.vistos[0].aviso, "");
    // The refusal, with what the token tells of the tries left.
    EXPECT_EQ(pessoa.vistos[1].aviso.rfind(kPinErrado, 0), 0u) << pessoa.vistos[1].aviso;
    EXPECT_NE(pessoa.vistos[1].aviso.find("tentativa"), std::string::npos)
        << pessoa.vistos[1].aviso;
    EXPECT_EQ(form->EditCert_NumSerie().text().toStdString(), serie);
    EXPECT_TRUE(form->LabelCert_Validade().text().startsWith("Válido até: "));

    // Logged in once: signing asks nothing more.
    TDFeSSL &ssl = *form->Motor().OrvoNFePrincipal().SSL().Fachada();
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    const std::string assinado =
        ssl.Assinar(testing::readFixture("signer/nfe-1-item.xml"), "NFe", "infNFe");
    EXPECT_EQ(pessoa.vistos.size(), 2u);
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;

    // The PIN is in no file of the data folder, nor in the log or the list.
    form->close();
    EXPECT_EQ(arquivosCom(token.pin), std::vector<std::string>{});
    EXPECT_EQ(form->MemoLog().toPlainText().toStdString().find(token.pin), std::string::npos);
    for (int i = 0; i < form->ListBoxConfig().count(); ++i)
        EXPECT_FALSE(
            form->ListBoxConfig().item(i)->text().contains(QString::fromStdString(token.pin)));
    EXPECT_EQ(readFile(pastas.dados / "orvo-nfe.ini"), "[Certificado]\nNumSerie=" + serie + "\n");
}

TEST_F(PinDoCartao, CancelarEncerraComMensagemClara) {
    const std::string mensagem =
        "PIN do cartão \"" + token.label + "\" não informado: operação cancelada.";
    // At the window: the reason in the standard box, the window stays open.
    {
        RespondePin pessoa({std::nullopt});
        auto form = criar();
        EXPECT_EQ(pessoa.vistos.size(), 1u);
        EXPECT_EQ(form->FalhaInicio(), mensagem);
        EXPECT_EQ(form->EditCert_NumSerie().text().toStdString(), serie);
        mostrar(*form);
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(dialogos->caixas.size(), 1u);
        EXPECT_EQ(dialogos->caixas[0].texto, mensagem);
        form->close();
    }
    // A command-line run: nothing runs and it ends with 2.
    RespondePin pessoa({std::nullopt});
    const fs::path pedido = raiz / "nota.ini";
    writeFile(pedido, "[ide]\nnNF=7\n");
    auto form = criar({"-opENVIAR", "-ini" + pedido.string()});
    EXPECT_EQ(form->FalhaInicio(), mensagem);
    mostrar(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitCode(), CodigoSaida::nadaExecutado);
    EXPECT_EQ(readFile(pedido), "[ide]\nnNF=7\n");
}

TEST_F(PinDoCartao, SemTelaNenhumDialogoETerminaComDois) {
    RespondePin pessoa({token.pin});
    auto form = criar({"-opENVIAR", "-ini/x.ini"}, false);
    EXPECT_TRUE(pessoa.vistos.empty());
    EXPECT_TRUE(dialogos->pinsPedidos.empty());
    EXPECT_NE(form->FalhaInicio().find("exige o PIN do cartão"), std::string::npos)
        << form->FalhaInicio();
    EXPECT_NE(form->FalhaInicio().find(token.label), std::string::npos);
    mostrar(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitCode(), CodigoSaida::nadaExecutado);
}

TEST_F(PinDoCartao, SenhaDeArquivoAntigoAindaServeSemDialogo) {
    programa("[Certificado]\nNumSerie=" + serie + "\nSenha=" + token.pin + "\n");
    RespondePin pessoa({});
    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");
    EXPECT_TRUE(pessoa.vistos.empty());
    EXPECT_EQ(form->Motor().OrvoNFePrincipal().SSL().Fachada()->CertTipo(),
              TSSLTipoCertificado::tpcA3);
    form->close();
    // Read, never written back nor anywhere else.
    EXPECT_EQ(arquivosCom(token.pin),
              std::vector<std::string>{(pastas.dados / "orvo-nfe.ini").string()});
}

// The PIN not given at start-up: "Gerar NF-e" asks for it before the data
// folder is taken, so that while the dialog waits for the person a host's
// run on the same folder goes through at once. Once the PIN is given the
// window's invoice is issued with the card.
TEST_F(PinDoCartao, PinPedidoAntesDeTomarAPastaDeDados) {
    testing::AuthoritySimulator sim;
    fs::create_directory_symlink(ORVO_SCHEMAS_DIR, pastas.instalacao / "Schemas");
    testing::instalarPrograma(raiz / "host");
    fs::create_directories(raiz / "xdg");
    // The host holds the same certificate as a PKCS#12 in its own store: it
    // needs no PIN.
    const testing::PastasDoPrograma doHost{raiz / "host", pastas.dados, raiz / "xdg"};
    const auto &cert = testing::testTaxpayerCertificate();
    const auto importado = testing::rodarPrograma(doHost, {"--importar-pfx", cert.pfx.string()}, {},
                                                  cert.password + "\n");
    ASSERT_EQ(importado.exitCode, 0) << importado.err;
    programa("[Certificado]\nNumSerie=" + serie +
             "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
             "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n");
    writeFile(pastas.dados / "config.ini",
              "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
    const auto pedido = [this](const std::string &nNF) {
        std::string texto = testing::readFixture("engine/nfe_rs.ini");
        texto.replace(texto.find("nNF=101"), 7, "nNF=" + nNF);
        const fs::path arquivo = raiz / ("nota-" + nNF + ".ini");
        writeFile(arquivo, texto);
        return arquivo;
    };
    const auto protocolo = [this](const fs::path &pedidoArquivado) {
        return ProfileFile(pastas.dados / "NFE" / "Enviados" / pedidoArquivado.filename())
            .ReadString("ProtocoloRecebimento", "nProt", "");
    };

    const struct {
        const char *nome;
        bool pinNoInicio;      // the PIN given at start-up (else cancelled)
        bool cartaoRecolocado; // the card then taken out and put back
    } casos[] = {
        {"PIN cancelado no início", false, false},
        {"cartão retirado e recolocado", true, true},
    };
    int numero = 500;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const fs::path daJanela = pedido(std::to_string(++numero));
        const fs::path doPedidoDoHost = pedido(std::to_string(++numero));
        std::optional<testing::CommandResult> host;
        bool pastaLivre = false;
        RespondePin pessoa(
            {caso.pinNoInicio ? std::optional<std::string>(token.pin) : std::nullopt, token.pin});
        pessoa.enquantoAberto = [&](std::size_t dialogo) {
            if (dialogo != 1)
                return;
            pastaLivre = FileLock::TryAcquire(pastas.ArquivoDeTrava()).has_value();
            host = testing::rodarPrograma(doHost, {"-opENVIAR", "-ini" + doPedidoDoHost.string()},
                                          {"ORVO_NFE_ESPERA=3"});
        };
        auto form = criar();
        ASSERT_EQ(pessoa.vistos.size(), 1u);
        EXPECT_EQ(form->FalhaInicio().find("não informado") != std::string::npos, !caso.pinNoInicio)
            << form->FalhaInicio();
        if (caso.cartaoRecolocado) {
            const auto noCartao = certstore::TokenStore::findBySerialNumber(serie);
            ASSERT_TRUE(noCartao.has_value());
            certstore::TokenStore::logout(noCartao->certificate);
        }

        dialogos->arquivos.push_back(daJanela.string());
        form->findChild<QPushButton *>("BitBtnGerarNFe")->click();
        ASSERT_EQ(pessoa.vistos.size(), 2u);
        EXPECT_EQ(pessoa.vistos[1].aviso, "");
        ASSERT_TRUE(host.has_value()) << "o host não rodou";
        EXPECT_TRUE(pastaLivre);
        EXPECT_EQ(host->exitCode, 0) << host->err;
        EXPECT_EQ(protocolo(doPedidoDoHost).size(), 15u);
        EXPECT_EQ(protocolo(daJanela).size(), 15u) << form->MemoRespostas();
        form->close();
        certstore::TokenStore::logout(
            certstore::TokenStore::findBySerialNumber(serie)->certificate);
    }
}

} // namespace
} // namespace orvo
