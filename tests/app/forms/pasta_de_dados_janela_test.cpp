// The window and a host system on one data folder, against the authority
// simulator: the window holds the folder only while the engine works, never
// while it waits for a person (the voiding dialog, a file dialog, an input
// box, a box the engine shows, the certificate picker at start-up, a window
// left open by a command line), and a wait for another run shows in the
// window, which keeps answering and can stop it.

#include "app/e2e/programa_instalado_support.h"
#include "app/forms/form_inutiliza.h"
#include "app/forms/form_principal.h"
#include "app/forms/janela_de_teste.h"

#include "platform/exceptions.h"
#include "platform/report/preview.h"
#include "platform/types/profile_file.h"
#include "platform/util/file_lock.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "printing/danfe/danfe_rl.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"
#include "support/fixtures.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

constexpr const char *kSerie = "009F2B3C4D5E6F7081";

// Stand-in dialogs that let the test act while the window waits for the
// person: `aoEsperar` runs once, at the first question or box of its kind
// ("arquivo", "texto", "info").
class DialogosQueEsperam : public testing::DialogosFalsos {
public:
    std::optional<std::string> AbrirArquivo(const PedidoArquivo &pedido) override {
        esperando("arquivo");
        return DialogosFalsos::AbrirArquivo(pedido);
    }
    std::optional<std::string> PedirTexto(const std::string &titulo,
                                          const std::string &rotulo) override {
        esperando("texto");
        return DialogosFalsos::PedirTexto(titulo, rotulo);
    }
    void MensagemInfo(const std::string &texto) override {
        esperando("info");
        DialogosFalsos::MensagemInfo(texto);
    }

    std::string tipo;
    std::function<void()> aoEsperar;

private:
    void esperando(const std::string &qual) {
        if (qual == tipo && aoEsperar)
            std::exchange(aoEsperar, {})();
    }
};

class JanelaEHostNaMesmaPasta : public ::testing::Test {
protected:
    JanelaEHostNaMesmaPasta() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() / ("orvo-janela-host-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(contador++));
        fs::remove_all(raiz);
        fs::create_directories(dados());
        fs::create_directories(raiz / "xdg");
        testing::instalarPrograma(raiz / "host");
        // The window's install folder has the schemas and no viewer: an
        // invoice it issues ends with the engine's box saying so.
        fs::create_directories(raiz / "janela");
        fs::create_directory_symlink(ORVO_SCHEMAS_DIR, raiz / "janela" / "Schemas");
        store.import(testing::testTaxpayerCertificate());
        writeFile(dados() / "orvo-nfe.ini",
                  "[Certificado]\nNumSerie=" + std::string(kSerie) +
                      "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
                      "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n");
        writeFile(dados() / "config.ini",
                  "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
    }
    ~JanelaEHostNaMesmaPasta() override { fs::remove_all(raiz); }

    void SetUp() override {
        const auto &cert = testing::testTaxpayerCertificate();
        const auto r = host({"--importar-pfx", cert.pfx.string()}, cert.password + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    fs::path dados() const { return raiz / "dados"; }
    ProgramFolders pastasDaJanela() const { return {raiz / "janela", dados()}; }

    // orvo-nfe of the host's install folder on the shared data folder; it
    // gives up on the folder after a few seconds.
    testing::CommandResult host(const std::vector<std::string> &argumentos,
                                const std::string &entrada = "") const {
        return testing::rodarPrograma({raiz / "host", dados(), raiz / "xdg"}, argumentos,
                                      {"ORVO_NFE_ESPERA=3"}, entrada);
    }

    // The sample request with this number, as nota-<nNF>.ini.
    fs::path pedido(const std::string &nNF) const {
        std::string texto = testing::readFixture("engine/nfe_rs.ini");
        texto.replace(texto.find("nNF=101"), 7, "nNF=" + nNF);
        const fs::path arquivo = raiz / ("nota-" + nNF + ".ini");
        writeFile(arquivo, texto);
        return arquivo;
    }

    // `criarMotor`: the window's engine (none: its own).
    std::unique_ptr<TFormPrincipal>
    janela(std::unique_ptr<DialogosQueEsperam> dialogos, std::vector<std::string> argumentos = {},
           std::function<std::unique_ptr<TProcessoNFe>(EngineHost &)> criarMotor = {}) const {
        OpcoesFormPrincipal opcoes;
        argumentos.insert(argumentos.begin(), (raiz / "janela" / "orvo-nfe").string());
        opcoes.argumentos = std::move(argumentos);
        opcoes.pastas = pastasDaJanela();
        opcoes.dialogos = std::move(dialogos);
        opcoes.criarMotor = std::move(criarMotor);
        return std::make_unique<TFormPrincipal>(std::move(opcoes));
    }

    bool pastaLivre() const {
        return FileLock::TryAcquire(pastasDaJanela().ArquivoDeTrava()).has_value();
    }

    QApplication &app = testing::aplicacaoQt();
    testing::AuthoritySimulator sim;
    testing::TemporaryCertStore store;
    fs::path raiz;
};

// While the window waits for the person, a host's issuing runs at once and
// is authorised; the window's own work afterwards is not disturbed.
TEST_F(JanelaEHostNaMesmaPasta, HostEmiteEnquantoAJanelaEsperaPelaPessoa) {
    const struct {
        const char *botao;
        const char *espera; // "dialogo" for the voiding dialog, else the stand-in's kind
        bool escolhePedido; // the file dialog answers with a request of the window's
    } casos[] = {
        {"ButtonInutilizar", "dialogo", false},
        {"BitBtnGerarNFe", "arquivo", false},
        {"ButtonConsultapelachave", "texto", false},
        {"BitBtnGerarNFe", "info", true},
    };
    int numero = 400;
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.botao) + " / " + c.espera);
        const std::string nNF = std::to_string(++numero);
        const fs::path doHost = pedido(nNF);
        std::optional<testing::CommandResult> resultado;
        bool pastaLivreNaEspera = false;
        const auto rodarHost = [&] {
            pastaLivreNaEspera = pastaLivre();
            resultado = host({"-opENVIAR", "-ini" + doHost.string()});
        };

        auto dialogos = std::make_unique<DialogosQueEsperam>();
        DialogosQueEsperam &falsos = *dialogos;
        falsos.tipo = c.espera;
        falsos.aoEsperar = rodarHost;
        if (c.escolhePedido)
            falsos.arquivos.push_back(pedido(std::to_string(++numero)).string());
        auto form = janela(std::move(dialogos));
        ASSERT_EQ(form->FalhaInicio(), "");
        if (std::string(c.espera) == "dialogo") {
            QTimer::singleShot(0, [&] {
                auto *dialogo = dynamic_cast<TFormInutiliza *>(QApplication::activeModalWidget());
                ASSERT_NE(dialogo, nullptr);
                rodarHost();
                dialogo->ButtonInutilizar().click();
            });
        }
        form->findChild<QPushButton *>(c.botao)->click();

        ASSERT_TRUE(resultado.has_value()) << "o host não rodou";
        EXPECT_TRUE(pastaLivreNaEspera);
        EXPECT_EQ(resultado->exitCode, 0) << resultado->err;
        EXPECT_EQ(resultado->err.find("Aguardando"), std::string::npos) << resultado->err;
        const fs::path arquivado = dados() / "NFE" / "Enviados" / doHost.filename();
        EXPECT_EQ(ProfileFile(arquivado).ReadString("ProtocoloRecebimento", "nProt", "").size(),
                  15u)
            << arquivado;
        if (c.escolhePedido) {
            // The window's invoice was authorised and filed too, and its
            // boxes came once the folder was free: the viewer not found, and
            // the DANFE not printed, naming the invoice.
            ASSERT_EQ(falsos.caixas.size(), 2u);
            EXPECT_EQ(falsos.caixas[0].tipo, "info");
            EXPECT_NE(falsos.caixas[0].texto.find("Não foi encontrado o arquivo"),
                      std::string::npos);
            EXPECT_EQ(falsos.caixas[1].tipo, "padrao");
            EXPECT_TRUE(falsos.caixas[1].texto.starts_with("O DANFE "));
            EXPECT_NE(falsos.caixas[1].texto.find("(protocolo "), std::string::npos)
                << falsos.caixas[1].texto;
            EXPECT_NE(falsos.caixas[1].texto.find("não foi encontrado o arquivo"),
                      std::string::npos);
            EXPECT_EQ(ProfileFile(dados() / "NFE" / "Enviados" /
                                  ("nota-" + std::to_string(numero) + ".ini"))
                          .ReadString("ProtocoloRecebimento", "nProt", "")
                          .size(),
                      15u);
        } else {
            EXPECT_TRUE(falsos.caixas.empty()) << falsos.caixas[0].texto;
        }
        EXPECT_TRUE(pastaLivre());
        form->close();
    }
}

// The window's cancellation opens the event's preview once the data folder
// is released: while it is open a host's issuing runs at once; the box that
// says the invoice was cancelled comes after it. The test closes the preview
// as a person would (on an X server too: no_servidor_x.sh).
TEST_F(JanelaEHostNaMesmaPasta, PreviewDoCancelamentoComAPastaLivre) {
    const fs::path nota = pedido("130");
    ASSERT_EQ(host({"-opENVIAR", "-ini" + nota.string()}).exitCode, 0);
    const fs::path arquivado = dados() / "NFE" / "Enviados" / nota.filename();
    ASSERT_TRUE(fs::exists(arquivado));
    const fs::path doHost = pedido("131");

    auto dialogos = std::make_unique<DialogosQueEsperam>();
    DialogosQueEsperam &falsos = *dialogos;
    falsos.arquivos.push_back(arquivado.string());
    std::optional<testing::CommandResult> resultado;
    bool pastaLivreNoPreview = false;
    std::size_t caixasNoPreview = 99;
    const auto noPreview = [&] {
        pastaLivreNoPreview = pastaLivre();
        caixasNoPreview = falsos.caixas.size();
        resultado = host({"-opENVIAR", "-ini" + doHost.string()});
    };
    if (std::getenv("ORVO_TESTE_NA_TELA") != nullptr) {
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    }
    auto form = janela(std::move(dialogos));
    ASSERT_EQ(form->FalhaInicio(), "");
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto *preview = dynamic_cast<report::PreviewDialog *>(QApplication::activeModalWidget());
        if (preview == nullptr)
            return;
        vigia.stop();
        EXPECT_GT(preview->pageCount(), 0);
        noPreview();
        preview->close();
    });
    vigia.start(50);
    form->findChild<QPushButton *>("BitBtnCancelaNFe")->click();
    vigia.stop();

    ASSERT_TRUE(resultado.has_value()) << "o preview do evento não abriu";
    EXPECT_TRUE(pastaLivreNoPreview);
    EXPECT_EQ(resultado->exitCode, 0) << resultado->err;
    EXPECT_EQ(ProfileFile(dados() / "NFE" / "Enviados" / doHost.filename())
                  .ReadString("ProtocoloRecebimento", "nProt", "")
                  .size(),
              15u);
    // Cancelled and filed before the preview; its box after it.
    EXPECT_EQ(ProfileFile(arquivado).ReadString("protocoloCancelamento", "nProt", "").size(), 15u);
    EXPECT_EQ(caixasNoPreview, 0u);
    ASSERT_EQ(falsos.caixas.size(), 1u);
    EXPECT_EQ(falsos.caixas[0].texto, "Nota Fiscal Eletrônica cancelada com sucesso.");
    EXPECT_EQ(form->ExitCode(), CodigoSaida::sucesso);
    EXPECT_TRUE(pastaLivre());
    form->close();
}

// A host's cancellation at a screen whose event preview fails once the data
// folder is released: the cancellation stays filed, the box that says so
// still comes, and the run ends with 3. No error file is written, since the
// folder is no longer this run's: the failure goes to the log and to
// standard error only.
TEST_F(JanelaEHostNaMesmaPasta, PreviewDoCancelamentoQueFalhaComAPastaLivre) {
    const fs::path nota = pedido("140");
    ASSERT_EQ(host({"-opENVIAR", "-ini" + nota.string()}).exitCode, 0);
    const fs::path arquivado = dados() / "NFE" / "Enviados" / nota.filename();
    const std::string chave = ProfileFile(arquivado).ReadString("ChaveAcesso", "id", "");
    ASSERT_EQ(chave.size(), 44u);

    // The A4 component's preview, as one that finds no screen to open on.
    class PreviewQueFalha : public report::PreviewPort {
    public:
        explicit PreviewQueFalha(std::function<void()> aoMostrar)
            : aoMostrar_(std::move(aoMostrar)) {}
        void preview(const report::DisplayList &paginas, const report::PreviewOptions &) override {
            paginasPedidas += static_cast<int>(paginas.pages.size());
            aoMostrar_();
            throw EOrvoException("Visualização indisponível: não há tela");
        }
        int paginasPedidas = 0;

    private:
        std::function<void()> aoMostrar_;
    };
    auto dialogos = std::make_unique<DialogosQueEsperam>();
    DialogosQueEsperam &falsos = *dialogos;
    bool pastaLivreNoPreview = false;
    std::string cancelamentoNoPreview;
    std::size_t caixasNoPreview = 99;
    PreviewQueFalha preview([&] {
        pastaLivreNoPreview = pastaLivre();
        cancelamentoNoPreview =
            ProfileFile(arquivado).ReadString("protocoloCancelamento", "nProt", "");
        caixasNoPreview = falsos.caixas.size();
    });

    std::ostringstream erros;
    std::streambuf *const errosAntes = std::cerr.rdbuf(erros.rdbuf());
    const auto restaurar = scopeExit([errosAntes] { std::cerr.rdbuf(errosAntes); });
    auto form =
        janela(std::move(dialogos), {"-opCANCELAR", "-ini" + arquivado.string()},
               [&preview](EngineHost &host) {
                   auto motor = std::make_unique<TProcessoNFe>(host);
                   dynamic_cast<TOrvoNFeDANFeRL &>(motor->ImpressoraA4()).SetPortaPreview(&preview);
                   return motor;
               });
    ASSERT_EQ(form->FalhaInicio(), "");
    testing::mostrarJanela(*form);
    std::cerr.rdbuf(errosAntes);

    // The run ended, with 3.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitCode(), CodigoSaida::falhaImpressao);
    // The preview was asked for once the folder was free, with the
    // cancellation already filed and before its box.
    EXPECT_GT(preview.paginasPedidas, 0);
    EXPECT_TRUE(pastaLivreNoPreview);
    EXPECT_EQ(cancelamentoNoPreview.size(), 15u);
    EXPECT_EQ(caixasNoPreview, 0u);
    // What the engine filed stands.
    EXPECT_EQ(ProfileFile(arquivado).ReadString("protocoloCancelamento", "nProt", ""),
              cancelamentoNoPreview);
    EXPECT_TRUE(fs::exists(dados() / "NFE" / "Enviados" / (chave + "-can.xml")));
    ASSERT_EQ(falsos.caixas.size(), 1u);
    EXPECT_EQ(falsos.caixas[0].texto, "Nota Fiscal Eletrônica cancelada com sucesso.");
    // The failure in the log and on standard error, in no file.
    const std::string log = form->MemoLog().toPlainText().toStdString();
    EXPECT_NE(log.find("Visualização indisponível: não há tela"), std::string::npos) << log;
    EXPECT_NE(erros.str().find("Visualização indisponível: não há tela"), std::string::npos)
        << erros.str();
    for (const auto &entrada : fs::recursive_directory_iterator(raiz)) {
        EXPECT_FALSE(entrada.path().filename().string().starts_with("Erro")) << entrada.path();
    }
    EXPECT_TRUE(pastaLivre());
}

// Another run holds the folder: the window says so in the status pop-up,
// keeps answering, and "Cancelar" stops the wait with nothing done. Once the
// folder is free the same click works.
TEST_F(JanelaEHostNaMesmaPasta, EsperaPorOutraExecucaoAparecePodeSerInterrompida) {
    // A limit that a stuck wait reaches long before the test's own.
    const char *antes = std::getenv("ORVO_NFE_ESPERA");
    const std::optional<std::string> esperaAntes =
        antes ? std::optional<std::string>(antes) : std::nullopt;
    ::setenv("ORVO_NFE_ESPERA", "20", 1);
    const auto restaurar = scopeExit([&esperaAntes] {
        if (esperaAntes)
            ::setenv("ORVO_NFE_ESPERA", esperaAntes->c_str(), 1);
        else
            ::unsetenv("ORVO_NFE_ESPERA");
    });

    auto dialogos = std::make_unique<DialogosQueEsperam>();
    DialogosQueEsperam &falsos = *dialogos;
    const fs::path nota = pedido("501");
    const std::string textoDoPedido = readFile(nota);
    falsos.arquivos.push_back(nota.string());
    falsos.arquivos.push_back(nota.string());
    auto form = janela(std::move(dialogos));
    ASSERT_EQ(form->FalhaInicio(), "");
    form->show();

    std::optional<FileLock> outraExecucao = FileLock::TryAcquire(pastasDaJanela().ArquivoDeTrava());
    ASSERT_TRUE(outraExecucao);
    std::string textoDaEspera;
    bool somenteOPopupRecebeCliques = false;
    int voltas = 0;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        ++voltas;
        TFormStatus *popup = form->Status().Form();
        if (popup == nullptr || popup->BotaoCancelar().isHidden() || !popup->isVisible())
            return;
        textoDaEspera = popup->PanelStatus().text().toStdString();
        somenteOPopupRecebeCliques = QApplication::activeModalWidget() == popup;
        // A few turns with the pop-up up: the window answers meanwhile.
        if (voltas >= 5)
            popup->BotaoCancelar().click();
    });
    vigia.start(20);
    form->findChild<QPushButton *>("BitBtnGerarNFe")->click();
    vigia.stop();

    EXPECT_EQ(textoDaEspera.rfind("Aguardando outra execução do orvo-nfe (processo " +
                                      std::to_string(::getpid()) + ") liberar a pasta de dados " +
                                      dados().string(),
                                  0),
              0u)
        << textoDaEspera;
    EXPECT_TRUE(somenteOPopupRecebeCliques);
    EXPECT_EQ(form->Status().Form(), nullptr);
    EXPECT_FALSE(form->Ocupado());
    EXPECT_TRUE(falsos.caixas.empty()) << falsos.caixas[0].texto;
    const std::string log = form->MemoLog().toPlainText().toStdString();
    EXPECT_NE(log.find("foi interrompida; nada foi feito."), std::string::npos) << log;
    // Nothing ran: the request as it was, nothing filed, nothing sent.
    EXPECT_EQ(readFile(nota), textoDoPedido);
    EXPECT_FALSE(fs::exists(dados() / "NFE" / "Não Enviados"));
    EXPECT_FALSE(fs::exists(dados() / "NFE" / "Enviados" / nota.filename()));

    outraExecucao.reset();
    form->findChild<QPushButton *>("BitBtnGerarNFe")->click();
    EXPECT_EQ(ProfileFile(dados() / "NFE" / "Enviados" / nota.filename())
                  .ReadString("ProtocoloRecebimento", "nProt", "")
                  .size(),
              15u);
    form->close();
}

// Start-up holds the folder only while it empties the working folder: not
// while the certificate picker waits for the person, nor while a window
// started with an operation that runs nothing stays open.
TEST_F(JanelaEHostNaMesmaPasta, InicioNaoSeguraAPastaEnquantoEsperaPelaPessoa) {
    const std::string ini = readFile(dados() / "orvo-nfe.ini");
    std::string semSerie = ini;
    semSerie.replace(semSerie.find(kSerie), std::string(kSerie).size(), "");
    writeFile(dados() / "orvo-nfe.ini", semSerie);
    fs::create_directories(dados() / "NFE" / "Temp");
    writeFile(dados() / "NFE" / "Temp" / "sobra.xml", "x");
    bool livreNoSeletor = false;
    QTimer::singleShot(0, [&] {
        auto *seletor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(seletor, nullptr);
        livreNoSeletor = pastaLivre();
        seletor->findChild<QTableWidget *>("ListaCertificados")->selectRow(0);
        seletor->findChild<QPushButton *>("BotaoSelecionar")->click();
    });
    auto escolhido = janela(std::make_unique<DialogosQueEsperam>());
    ASSERT_EQ(escolhido->FalhaInicio(), "");
    EXPECT_TRUE(livreNoSeletor);
    EXPECT_EQ(escolhido->EditCert_NumSerie().text().toStdString(), kSerie);
    // The working folder was emptied all the same.
    EXPECT_FALSE(fs::exists(dados() / "NFE" / "Temp" / "sobra.xml"));
    escolhido->close();
    writeFile(dados() / "orvo-nfe.ini", ini);

    const std::vector<std::string> abertas[] = {
        {"-opINUTILIZA"},
        {"-opENVIAR"},
        {"-openviar", "-i/x.ini"},
    };
    for (const auto &argumentos : abertas) {
        SCOPED_TRACE(argumentos[0]);
        auto form = janela(std::make_unique<DialogosQueEsperam>(), argumentos);
        ASSERT_EQ(form->FalhaInicio(), "");
        testing::mostrarJanela(*form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(pastaLivre());
        form->close();
    }
}

} // namespace
} // namespace orvo
