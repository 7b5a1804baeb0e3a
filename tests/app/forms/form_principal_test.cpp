// The main window offscreen, with fake dialogs and the taxpayer test
// certificate in a temporary store: controls, settings, the configuration
// list, close, the command-line rules, the status pop-up during an operation
// and "Visualizar  DANFE"; against the authority simulator, what each
// operation leaves in view, and an invoice authorised whose DANFE PDF was
// not written.

#include "app/e2e/programa_instalado_support.h"
#include "app/forms/certificate_picker_dialog.h"
#include "app/forms/form_principal.h"
#include "app/forms/janela_de_teste.h"

#include "platform/report/preview.h"
#include "platform/types/profile_file.h"
#include "platform/util/file_lock.h"
#include "platform/util/files.h"
#include "printing/danfe/danfe_rl.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"
#include "support/fixtures.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// The serial number the fixture writes to orvo-nfe.ini; with the test taxpayer certificate
// imported into the temporary store, the window starts with no failure, as the tests assert.
constexpr const char *kSerie = "009F2B3C4D5E6F7081";

// An environment variable set while it lives, put back as it was after.
class VariavelDeAmbiente {
public:
    // The earlier value is read before setenv overwrites it, so the destructor can put it back; a
    // variable that was unset is remembered as no value and unset again.
    VariavelDeAmbiente(const char *nome, const std::string &valor) : nome_(nome) {
        if (const char *antes = std::getenv(nome))
            antes_ = antes;
        ::setenv(nome, valor.c_str(), 1);
    }
    // Not copyable: a copy would restore the variable a second time.
    VariavelDeAmbiente(const VariavelDeAmbiente &) = delete;
    VariavelDeAmbiente &operator=(const VariavelDeAmbiente &) = delete;
    ~VariavelDeAmbiente() {
        if (antes_)
            ::setenv(nome_, antes_->c_str(), 1);
        else
            ::unsetenv(nome_);
    }

private:
    // Not owned: the callers pass string literals, which outlive the object.
    const char *nome_;
    std::optional<std::string> antes_;
};

// Fake dialogs that also note, for each standard error box, whether the
// data folder was free when it was shown.
class DialogosQueOlhamAPasta : public testing::DialogosFalsos {
public:
    explicit DialogosQueOlhamAPasta(fs::path trava) : trava_(std::move(trava)) {}
    // Tries the data folder's lock at the moment the box appears and notes whether it could be
    // had. It then forwards to the base, so the box is still recorded in caixas.
    void ErroPadrao(const std::string &texto) override {
        pastaLivreNaCaixa.push_back(FileLock::TryAcquire(trava_).has_value());
        DialogosFalsos::ErroPadrao(texto);
    }
    std::vector<bool> pastaLivreNaCaixa;

private:
    fs::path trava_;
};

// A stand-in viewer's script that writes `pdf` and names it, as the viewer
// does when it prints.
std::string scriptQueGrava(const fs::path &pdf) {
    // Three shell lines: make the PDF's folder, write a one-line PDF header into the file, and
    // print the file's path on standard output. The window takes that printed path as where the
    // viewer put the PDF. A script that prints nothing, or prints a path that does not exist, is
    // reported as a failure in VisualizarDanfeEmPdfDizOndeFicou.
    return "mkdir -p '" + pdf.parent_path().string() + "'\necho '%PDF-1.4' > '" + pdf.string() +
           "'\necho '" + pdf.string() + "'\n";
}

// Ends the program whose process id is in `arquivoDoPid` (written by the
// program itself) when the test still waits for it after `prazo`: a wait
// that its own limit did not end fails the test instead of hanging it.
class EncerraSeDemorar {
public:
    // The watcher thread starts in the initializer and sleeps until parar is called or prazo
    // passes. On a time-out it reads the process id and sends SIGKILL, noting that it did.
    EncerraSeDemorar(fs::path arquivoDoPid, std::chrono::seconds prazo)
        : vigia_([this, arquivoDoPid = std::move(arquivoDoPid), prazo] {
              std::unique_lock<std::mutex> trava(mutex_);
              // wait_for with a predicate returns true when parado_ was set, even if that happened
              // before the wait began, and a spurious wake-up does not end it early.
              if (condicao_.wait_for(trava, prazo, [this] { return parado_; }))
                  return;
              // Stays 0 when the file is missing or unreadable, and then nothing is killed.
              pid_t pid = 0;
              std::ifstream(arquivoDoPid) >> pid;
              // Only the program that named itself: never a group, never 0.
              if (pid > 1 && ::kill(pid, SIGKILL) == 0)
                  encerrou_ = true;
          }) {}
    // The thread captures this, so the object must be neither copied nor moved.
    EncerraSeDemorar(const EncerraSeDemorar &) = delete;
    EncerraSeDemorar &operator=(const EncerraSeDemorar &) = delete;
    // Joins the thread before the members it uses are destroyed.
    ~EncerraSeDemorar() { parar(); }

    // Stops watching; true when the program had to be ended.
    bool parar() {
        {
            // parado_ is set under the mutex the watcher waits with, so the wake-up cannot be
            // missed; the notify follows once the lock is released.
            const std::lock_guard<std::mutex> trava(mutex_);
            parado_ = true;
        }
        condicao_.notify_all();
        // Joinable only on the first call; a later call just returns the same result.
        if (vigia_.joinable())
            vigia_.join();
        // Read after the join, so the watcher has finished writing it.
        return encerrou_;
    }

private:
    std::mutex mutex_;
    std::condition_variable condicao_;
    bool parado_ = false;
    bool encerrou_ = false;
    // Declared last: members are built in declaration order, so the mutex, the condition and the
    // flags exist before the thread that uses them starts.
    std::thread vigia_;
};

// Each test gets its own install and data folders under a fresh root, a temporary certificate
// store holding the test certificate, and default settings for the program and the company. The
// root is removed afterwards.
class JanelaPrincipal : public ::testing::Test {
protected:
    JanelaPrincipal() {
        // The process id plus a counter gives a different root to every test, even to several
        // tests in one process.
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() /
               ("orvo-janela-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        // Clears anything a crashed earlier run left under the same name.
        fs::remove_all(raiz);
        pastas.instalacao = raiz / "instalacao";
        pastas.dados = raiz / "dados";
        fs::create_directories(pastas.instalacao);
        fs::create_directories(pastas.dados);
        store.import(testing::testTaxpayerCertificate());
        programa("[Certificado]\nNumSerie=" + std::string(kSerie) + "\n");
        empresa("[CONFIG]\nCNPJ=11222333000181\nRAZAO=EMPRESA TESTE LTDA\nESTADO=SP\n");
    }
    ~JanelaPrincipal() override { fs::remove_all(raiz); }

    void programa(const std::string &texto) const {
        writeFile(pastas.dados / "orvo-nfe.ini", texto);
    }
    void empresa(const std::string &texto) const { writeFile(pastas.dados / "config.ini", texto); }

    // Builds the window with these arguments; interativo false means a run without a screen. The
    // tests read dialogos after each call to check the boxes and file dialogs.
    std::unique_ptr<TFormPrincipal> criar(std::vector<std::string> argumentos = {},
                                          bool interativo = true) {
        return testing::criarJanela(pastas, std::move(argumentos), interativo, dialogos);
    }

    // A window with these stand-in dialogs, as a person at a screen starts it.
    std::unique_ptr<TFormPrincipal> criarCom(std::unique_ptr<testing::DialogosFalsos> falsos) {
        // The raw pointer is taken before the unique_ptr is moved into the options, a move that
        // leaves falsos empty.
        dialogos = falsos.get();
        OpcoesFormPrincipal opcoes;
        // The program path lies in the install folder, where the window looks for orvo-danfe, as
        // the VisualizarDanfe message shows.
        opcoes.argumentos = {(pastas.instalacao / "orvo-nfe").string()};
        opcoes.pastas = pastas;
        opcoes.dialogos = std::move(falsos);
        return std::make_unique<TFormPrincipal>(std::move(opcoes));
    }

    static void mostrar(TFormPrincipal &form) { testing::mostrarJanela(form); }

    // The window's settings for issuing against `sim` (`maisPrograma` added to
    // orvo-nfe.ini), the company and the schemas.
    void paraEmitirNo(const testing::AuthoritySimulator &sim,
                      const std::string &maisPrograma = "") const {
        // IniServicos points at the simulator's table of services and ArquivoCA at the test root
        // CA, so the window's requests go to the simulator.
        programa("[Certificado]\nNumSerie=" + std::string(kSerie) +
                 "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
                 "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n" + maisPrograma);
        // ESTADO=RS with AMBIENTENFE=2, which the configuration list shows as homologation.
        empresa("[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
        // The symlink can be made once per root; a second call in the same test would fail because
        // the link already exists.
        fs::create_directory_symlink(ORVO_SCHEMAS_DIR, pastas.instalacao / "Schemas");
    }
    // A request of the test's own with this text; its path.
    std::string pedido(const std::string &nome, const std::string &texto) const {
        writeFile(raiz / nome, texto);
        return (raiz / nome).string();
    }
    // The tab in view, and the text of "Respostas".
    static std::string aVista(TFormPrincipal &form) {
        // The objectName of the tab page in view, such as TabSheetRespostas or TabSheetWebBrowser.
        return form.PageControlLog().currentWidget()->objectName().toStdString();
    }
    static std::string respostas(TFormPrincipal &form) {
        return form.MemoRespostasWidget().toPlainText().toStdString();
    }

    // The first line of the configuration list that starts with inicio. When none does, it returns
    // a text naming the prefix, so EXPECT_EQ fails with a readable value.
    static std::string linha(const TFormPrincipal &form, const std::string &inicio) {
        // ListBoxConfig is reached through a non-const accessor, hence the cast.
        auto &lista = const_cast<TFormPrincipal &>(form).ListBoxConfig();
        for (int i = 0; i < lista.count(); ++i)
            if (lista.item(i)->text().toStdString().starts_with(inicio))
                return lista.item(i)->text().toStdString();
        return "(sem linha " + inicio + ")";
    }

    // Declared first, so the application exists before anything that needs it.
    QApplication &app = testing::aplicacaoQt();
    testing::TemporaryCertStore store;
    fs::path raiz;
    ProgramFolders pastas;
    // Null until a window is made with criar or criarCom.
    testing::DialogosFalsos *dialogos = nullptr;
};

// Checks a window started without arguments: captions, names, tab order, the three-by-three grid
// of buttons, the tabs and their controls, and the file dialog's title and starting folder.
TEST_F(JanelaPrincipal, ControlesComNomesLegendasETamanhos) {
    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");
    EXPECT_EQ(form->windowTitle().toStdString(), "NF-e/NFC-e 4.00  - Ver. 2019-04-01");
    // The standard size, wider only where the captions need it.
    EXPECT_GE(form->width(), 513);
    EXPECT_EQ(form->height(), 531);
    EXPECT_EQ(form->font().family().toStdString(), "Segoe UI");
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    const std::pair<const char *, const char *> botoes[] = {
        {"BitBtnSelecionaCertificado", "&Selecionar Certificado"},
        {"BitBtnStatusServ", "S&tatus Serviço"},
        {"BitBtnGerarNFe", "&Gerar NF-e"},
        {"BitBtnCancelaNFe", "&Cancelar NF-e"},
        {"BitBtnImpXML", "&Importar XML"},
        {"Button1", "Visualizar  DANFE"},
        {"ButtonInutilizar", "Inutilizar"},
        {"ButtonConsultapelachave", "Consulta pela chave"},
        {"ButtonCCE", "Carta de Correção"},
        {"BitBtn1", "&Gerar NF-e por XML"},
    };
    // Tab order starts at the serial field and then follows the buttons in the order listed.
    std::vector<QWidget *> ordem{form->findChild<QLineEdit *>("EditCert_NumSerie")};
    for (const auto &[nome, legenda] : botoes) {
        auto *botao = form->findChild<QPushButton *>(nome);
        ASSERT_NE(botao, nullptr) << nome;
        EXPECT_EQ(botao->text().toStdString(), legenda);
        ordem.push_back(botao);
    }
    // Tab order: the certificate, then the buttons row by row.
    for (std::size_t i = 0; i + 1 < ordem.size(); ++i)
        EXPECT_EQ(testing::proximoNoTab(ordem[i]), ordem[i + 1])
            << ordem[i]->objectName().toStdString();
    // Three columns, three rows.
    auto *status = form->findChild<QPushButton *>("BitBtnStatusServ");
    auto *cancelar = form->findChild<QPushButton *>("BitBtnCancelaNFe");
    auto *porXml = form->findChild<QPushButton *>("BitBtn1");
    EXPECT_EQ(status->y(), cancelar->y());
    EXPECT_EQ(status->x(), form->findChild<QPushButton *>("ButtonConsultapelachave")->x());
    EXPECT_GT(porXml->y(), cancelar->y());
    EXPECT_EQ(porXml->x(), cancelar->x());

    EXPECT_TRUE(form->EditCert_NumSerie().isReadOnly());
    EXPECT_EQ(form->EditCert_NumSerie().text().toStdString(), kSerie);
    EXPECT_TRUE(form->LabelCert_Validade().font().bold());
    EXPECT_TRUE(form->LabelCert_Validade().text().startsWith("Válido até: "))
        << form->LabelCert_Validade().text().toStdString();
    // Only the length is compared, so any date written as dd/mm/yyyy after the prefix passes.
    EXPECT_EQ(form->LabelCert_Validade().text().size(), QString("Válido até: 01/01/2030").size());

    QTabWidget &paginas = form->PageControlLog();
    EXPECT_EQ(paginas.objectName().toStdString(), "PageControlLog");
    EXPECT_EQ(paginas.height(), 313);
    // QRect::bottom is one less than top plus height, so the +1 gives the tab widget's lower edge,
    // flush with the window's 531 pixels.
    EXPECT_EQ(paginas.geometry().bottom() + 1, 531);
    EXPECT_EQ(paginas.currentIndex(), 0);
    const std::pair<const char *, const char *> abas[] = {
        {"Respostas", "MemoRespostas"},
        {"XML", "WebBrowserResposta"},
        {"Log", "MemoLog"},
        {"Retorno WS", "MemoRespostaWS"},
        {"Configurações", "ListBoxConfig"},
        {"RetornoConsulta NFe 2.01", "TreeViewRetornoConsulta"},
        {"XML Resposta 2", "WBResposta"},
    };
    ASSERT_EQ(paginas.count(), 7);
    // Checks each tab's caption and, somewhere inside its page, the control named beside it.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(paginas.tabText(i).toStdString(), abas[i].first);
        const QWidget *controle = form->findChild<QWidget *>(abas[i].second);
        ASSERT_NE(controle, nullptr) << abas[i].second;
        EXPECT_TRUE(paginas.widget(i)->isAncestorOf(controle)) << abas[i].second;
    }
    for (QPlainTextEdit *memo : {&form->MemoRespostasWidget(), &form->MemoRespostaWSWidget()}) {
        EXPECT_EQ(memo->font().family().toStdString(), "Courier New");
        EXPECT_EQ(memo->font().pixelSize(), 13);
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    EXPECT_EQ(form->OpenDialogIniNFe().titulo,
              "Selecione o Arquivo de Nota Fiscal para Processamento");
    // The folder is created at start and becomes the open dialog's first folder.
    EXPECT_TRUE(fs::is_directory(pastas.dados / "Arquivos XML"));
    EXPECT_EQ(form->OpenDialogIniNFe().pastaInicial, (pastas.dados / "Arquivos XML").string());
}

// Each filter is pairs of caption and pattern joined by '|'. false selects XML files and true
// selects INI files, each with a matching default extension.
TEST_F(JanelaPrincipal, FiltroDeAbertura) {
    auto form = criar();
    form->AjustarFiltroAbertura(false);
    EXPECT_EQ(form->OpenDialogIniNFe().filtro,
              "Arquivos XML de Nota Fiscal|*.xml|Todos os Arquivos|*.*");
    EXPECT_EQ(form->OpenDialogIniNFe().extensaoPadrao, "*.xml");
    form->AjustarFiltroAbertura(true);
    EXPECT_EQ(form->OpenDialogIniNFe().filtro,
              "Arquivos de Nota Fiscal|*.ini|Todos os Arquivos|*.*");
    EXPECT_EQ(form->OpenDialogIniNFe().extensaoPadrao, "*.ini");
}

// The cases show where each setting comes from. -fm overrides the form of emission. AMBIENTENFE=1
// is production, and without it the run is homologation. An unknown or missing ESTADO falls back
// to RS. The list shows the default form and form 2 as captions, and form 9 as the bare number.
TEST_F(JanelaPrincipal, ListaDeConfiguracaoEComponente) {
    const struct {
        const char *configIni;
        std::vector<std::string> argumentos;
        const char *formaEmissao;
        TpcnTipoEmissao tipo;
        const char *ambiente;
        TpcnTipoAmbiente tipoAmbiente;
        const char *uf;
    } casos[] = {
        {"[CONFIG]\nESTADO=SP\n",
         {},
         "Normal (Default)",
         TpcnTipoEmissao::teNormal,
         "2",
         TpcnTipoAmbiente::taHomologacao,
         "SP"},
        {"[CONFIG]\nESTADO=XX\nAMBIENTENFE=1\n",
         {"-fm9"},
         "9",
         TpcnTipoEmissao::teOffLine,
         "1",
         TpcnTipoAmbiente::taProducao,
         "RS"},
        {"",
         {"-fm2"},
         "Contingência",
         TpcnTipoEmissao::teContingencia,
         "2",
         TpcnTipoAmbiente::taHomologacao,
         "RS"},
    };
    for (const auto &c : casos) {
        // Each case rewrites config.ini before its window is made, since the window reads the file
        // as it starts.
        empresa(c.configIni);
        auto form = criar(c.argumentos);
        ASSERT_EQ(form->FalhaInicio(), "") << c.configIni;
        EXPECT_EQ(linha(*form, "- Forma de Emissão"),
                  std::string("- Forma de Emissão: ") + c.formaEmissao);
        EXPECT_EQ(linha(*form, "- Ambiente"), std::string("- Ambiente: ") + c.ambiente);
        auto &cfg = form->Motor().OrvoNFePrincipal().Configuracoes();
        EXPECT_EQ(cfg.Geral().FormaEmissao, c.tipo) << c.formaEmissao;
        EXPECT_EQ(cfg.WebServices().Ambiente, c.tipoAmbiente) << c.ambiente;
        EXPECT_EQ(cfg.WebServices().UF(), c.uf) << c.configIni;
        EXPECT_FALSE(cfg.WebServices().Visualizar);
        EXPECT_TRUE(cfg.Geral().Salvar);
    }
    // The -ini value appears as the request file, and the generated-XML folder is NFE/Temp under
    // the data folder, with a trailing slash.
    auto form = criar({"-ini/pedidos/nota.ini"});
    EXPECT_EQ(form->ListBoxConfig().item(0)->text().toStdString(), "Dados do Emitente");
    EXPECT_EQ(linha(*form, "- Número Série"), std::string("- Número Série Certificado: ") + kSerie);
    EXPECT_EQ(linha(*form, "- Arquivo de Dados NFe"), "- Arquivo de Dados NFe: /pedidos/nota.ini");
    EXPECT_EQ(linha(*form, "- Diretório XML Gerados"),
              "- Diretório XML Gerados: " + (pastas.dados / "NFE" / "Temp").string() + "/");
}

// A close with the serial unchanged leaves orvo-nfe.ini byte for byte as it was, CRLF line ends
// and password included. With mode 0600 the log stays empty.
TEST_F(JanelaPrincipal, FechamentoGravaONumeroDeSerieEMantemASenha) {
    const std::string original =
        "[Certificado]\r\nNumSerie=" + std::string(kSerie) + "\r\nSenha=senha-antiga\r\n";
    programa(original);
    ::chmod((pastas.dados / "orvo-nfe.ini").c_str(), 0600);
    {
        auto form = criar();
        ASSERT_EQ(form->FalhaInicio(), "");
        EXPECT_TRUE(form->MemoLog().toPlainText().isEmpty());
        form->close();
    }
    EXPECT_EQ(readFile(pastas.dados / "orvo-nfe.ini"), original);

    // Readable by others: a warning in the log, never the password itself.
    ::chmod((pastas.dados / "orvo-nfe.ini").c_str(), 0644);
    // Mode 0644 lets others read the file: the log warns, and neither the log nor the
    // configuration list shows the password.
    auto form = criar();
    const std::string log = form->MemoLog().toPlainText().toStdString();
    EXPECT_NE(log.find("guarda a senha do certificado"), std::string::npos) << log;
    EXPECT_EQ(log.find("senha-antiga"), std::string::npos);
    for (int i = 0; i < form->ListBoxConfig().count(); ++i)
        EXPECT_FALSE(form->ListBoxConfig().item(i)->text().contains("senha-antiga"));
}

// With no serial, the certificate selector opens as a modal dialog while the window is being made.
// The serial chosen there is written on close, and Senha and the LF line ends stay.
TEST_F(JanelaPrincipal, SemNumeroDeSerieOSeletorAbreEAEscolhaEGravada) {
    programa("[Certificado]\nNumSerie=\nSenha=x\n");
    std::string listado;
    // Scheduled before criar: the modal selector runs its own event loop inside the window's
    // construction, and this timer fires there. An ASSERT that fails inside the lambda only leaves
    // the lambda.
    QTimer::singleShot(0, [&listado] {
        auto *seletor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(seletor, nullptr);
        auto *lista = seletor->findChild<QTableWidget *>("ListaCertificados");
        ASSERT_NE(lista, nullptr);
        ASSERT_EQ(lista->rowCount(), 1);
        // One row per certificate: the holder name joined to the CNPJ, the formatted CNPJ, and the
        // serial.
        listado = lista->item(0, 0)->text().toStdString() + "|" +
                  lista->item(0, 1)->text().toStdString() + "|" +
                  lista->item(0, 2)->text().toStdString();
        lista->selectRow(0);
        seletor->findChild<QPushButton *>("BotaoSelecionar")->click();
    });
    auto form = criar();
    EXPECT_EQ(listado,
              std::string("EMPRESA TESTE LTDA:11222333000181|11.222.333/0001-81|") + kSerie);
    ASSERT_EQ(form->FalhaInicio(), "");
    EXPECT_EQ(form->EditCert_NumSerie().text().toStdString(), kSerie);
    form->close();
    const std::string depois = readFile(pastas.dados / "orvo-nfe.ini");
    EXPECT_EQ(depois, "[Certificado]\nNumSerie=" + std::string(kSerie) + "\nSenha=x\n");
}

TEST_F(JanelaPrincipal, FalhaNoInicio) {
    // Without a screen nobody can choose a certificate: the run with an
    // operation ends with code 2.
    programa("[Certificado]\nNumSerie=\n");
    auto semTela = criar({"-opENVIAR", "-i/x.ini"}, false);
    EXPECT_NE(semTela->FalhaInicio().find("Nenhum certificado configurado"), std::string::npos);
    // The operation asked for is dropped once the start has failed.
    EXPECT_EQ(semTela->Operacao(), TOperacaoNFe::opNenhum);
    mostrar(*semTela);
    EXPECT_FALSE(semTela->isVisible());
    // The exit code says nothing was executed, since the failure came before any operation.
    EXPECT_EQ(semTela->ExitCode(), CodigoSaida::nadaExecutado);
    // A start-up that failed runs nothing and leaves the data folder free.
    EXPECT_TRUE(FileLock::TryAcquire(pastas.ArquivoDeTrava()).has_value());

    // Interactive: the box, and the window stays open.
    programa("[Certificado]\nNumSerie=0BADC0FFEE\n");
    auto interativo = criar();
    EXPECT_NE(interativo->FalhaInicio().find("0BADC0FFEE"), std::string::npos)
        << interativo->FalhaInicio();
    EXPECT_EQ(interativo->EditCert_NumSerie().text().toStdString(), "0BADC0FFEE");
    // After a failed start the title lacks the version text that a good start shows.
    EXPECT_EQ(interativo->windowTitle().toStdString(), "NF-e/NFC-e 4.00 ");
    mostrar(*interativo);
    EXPECT_TRUE(interativo->isVisible());
    // The failure is shown once, in the standard box, with the same text as FalhaInicio.
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].tipo, "padrao");
    EXPECT_EQ(dialogos->caixas[0].texto, interativo->FalhaInicio());
    EXPECT_TRUE(FileLock::TryAcquire(pastas.ArquivoDeTrava()).has_value());
    interativo->close();
    // The serial that could not be used is kept for the next start.
    EXPECT_EQ(ProfileFile(pastas.dados / "orvo-nfe.ini").ReadString("Certificado", "NumSerie", ""),
              "0BADC0FFEE");
}

// The cases are INUTILIZA with and without a screen, a lower-case ENVIAR, ENVIAR without a
// request, CCE, and IMPORTAR without a screen. With a screen the window stays open; without one it
// closes. Either way the exit code says nothing ran, and no file dialog was opened.
TEST_F(JanelaPrincipal, OperacoesQueNaoExecutamNada) {
    const struct {
        std::vector<std::string> argumentos;
        bool interativo;
        bool continuaAberta;
    } casos[] = {
        {{"-opINUTILIZA"}, true, true},
        {{"-opINUTILIZA"}, false, false},
        {{"-openviar", "-i/x.ini"}, true, true},
        {{"-opENVIAR"}, false, false},
        {{"-opCCE"}, true, true},
        {{"-opIMPORTAR"}, false, false},
    };
    for (const auto &c : casos) {
        auto form = criar(c.argumentos, c.interativo);
        ASSERT_EQ(form->FalhaInicio(), "");
        mostrar(*form);
        EXPECT_EQ(form->isVisible(), c.continuaAberta) << c.argumentos[0];
        EXPECT_EQ(form->ExitCode(), CodigoSaida::nadaExecutado) << c.argumentos[0];
        EXPECT_TRUE(dialogos->arquivosPedidos.empty()) << c.argumentos[0];
        form->close();
    }
}

// A window whose status texts click another button, as a user would while
// the operation runs.
class JanelaComCliqueDuranteStatus : public TFormPrincipal {
public:
    using TFormPrincipal::TFormPrincipal;
    // The base runs first, so its pop-up exists when the visibility is read. Then Button1,
    // 'Visualizar  DANFE', is clicked while the operation is still running.
    void MostrarStatus(const std::string &texto) override {
        TFormPrincipal::MostrarStatus(texto);
        textos.push_back(texto);
        popupDuranteOperacao = Status().Form() != nullptr && Status().Form()->isVisible();
        findChild<QPushButton *>("Button1")->click();
    }
    std::vector<std::string> textos;
    bool popupDuranteOperacao = false;
};

// The request's key is invalid, so Gerar NF-e fails after its first status text. The click made
// during it opens no box, the pop-up is gone afterwards and the window is no longer busy. The
// failure is filed as ErroNota7-1.txt, matching nNF=7 and serie=1 of the request.
TEST_F(JanelaPrincipal, CliqueDuranteOperacaoNaoIniciaOutraEPopupSomeAposFalha) {
    const fs::path pedido = raiz / "nota.ini";
    writeFile(pedido, "[ide]\nnNF=7\nserie=1\n[CHAVEACESSO]\nID=chave-invalida\n");
    auto falsos = std::make_unique<testing::DialogosFalsos>();
    dialogos = falsos.get();
    // The fake file dialog hands out this path when the window asks for a request.
    falsos->arquivos.push_back(pedido.string());
    OpcoesFormPrincipal opcoes;
    opcoes.argumentos = {(pastas.instalacao / "orvo-nfe").string()};
    opcoes.pastas = pastas;
    opcoes.dialogos = std::move(falsos);
    JanelaComCliqueDuranteStatus form(std::move(opcoes));
    ASSERT_EQ(form.FalhaInicio(), "");

    form.findChild<QPushButton *>("BitBtnGerarNFe")->click();
    EXPECT_EQ(form.textos, std::vector<std::string>{"Gerando XML..."});
    EXPECT_TRUE(form.popupDuranteOperacao);
    // "Visualizar  DANFE" would have said that the viewer is missing.
    EXPECT_TRUE(dialogos->caixas.empty());
    EXPECT_EQ(form.Status().Form(), nullptr);
    EXPECT_FALSE(form.Ocupado());
    EXPECT_TRUE(fs::exists(pastas.dados / "NFE" / "Não Enviados" / "ErroNota7-1.txt"));
    EXPECT_FALSE(form.MemoRespostasWidget().toPlainText().isEmpty());

    // Once it has ended, the same click works.
    form.findChild<QPushButton *>("Button1")->click();
    // This box is the missing-viewer message, since no orvo-danfe is installed here.
    EXPECT_EQ(dialogos->caixas.size(), 1u);
}

// A window that notes, at each status text, whether a pop-up is up.
class JanelaQueVeOStatus : public TFormPrincipal {
public:
    using TFormPrincipal::TFormPrincipal;
    void MostrarStatus(const std::string &texto) override {
        TFormPrincipal::MostrarStatus(texto);
        textos.push_back(texto);
        // Once any status text has seen a pop-up, popup stays true.
        popup = popup || Status().Form() != nullptr;
    }
    std::vector<std::string> textos;
    bool popup = false;
};

// Without a screen no child widget is made. ExecutarSemJanela runs the operation from the
// arguments and returns falha; the status text is noted with no pop-up, and the failure is filed.
TEST_F(JanelaPrincipal, SemTelaAOperacaoRodaSemJanelaNemPopup) {
    const fs::path pedido = raiz / "nota.ini";
    writeFile(pedido, "[ide]\nnNF=7\nserie=1\n[CHAVEACESSO]\nID=chave-invalida\n");
    auto falsos = std::make_unique<testing::DialogosFalsos>();
    falsos->interativo = false;
    dialogos = falsos.get();
    OpcoesFormPrincipal opcoes;
    opcoes.argumentos = {(pastas.instalacao / "orvo-nfe").string(), "-opENVIAR",
                         "-ini" + pedido.string()};
    opcoes.pastas = pastas;
    opcoes.dialogos = std::move(falsos);
    JanelaQueVeOStatus form(std::move(opcoes));
    ASSERT_EQ(form.FalhaInicio(), "");
    EXPECT_FALSE(form.ComControles());
    EXPECT_TRUE(form.findChildren<QWidget *>().isEmpty()) << "controls made for nobody";

    EXPECT_EQ(form.ExecutarSemJanela(), CodigoSaida::falha);
    EXPECT_EQ(form.textos, std::vector<std::string>{"Gerando XML..."});
    EXPECT_FALSE(form.popup);
    EXPECT_TRUE(fs::exists(pastas.dados / "NFE" / "Não Enviados" / "ErroNota7-1.txt"));
    // The serial kept; the close the operation posted does nothing more
    // once the events run.
    EXPECT_EQ(ProfileFile(pastas.dados / "orvo-nfe.ini").ReadString("Certificado", "NumSerie", ""),
              kSerie);
    // Delivers the close the operation posted, then runs any events it causes.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    // WA_WState_Created stays false: no native window was ever made for this form.
    EXPECT_FALSE(form.testAttribute(Qt::WA_WState_Created)) << "a window nobody sees was made";
    EXPECT_EQ(form.ExitCode(), CodigoSaida::falha);
}

// Without orvo-danfe, the box names the missing path and no file is asked for. Once the viewer
// exists, a request whose nProt is blank or absent is refused as not authorised, and an authorised
// one is handed to the viewer as its first argument.
TEST_F(JanelaPrincipal, VisualizarDanfe) {
    const fs::path visualizador = pastas.instalacao / "orvo-danfe";
    const fs::path registro = raiz / "visualizador.txt";
    const fs::path autorizado = raiz / "autorizado.ini";
    writeFile(autorizado, "[ProtocoloRecebimento]\nnProt=143240000000001\n");
    const fs::path semProtocolo = raiz / "sem.ini";
    writeFile(semProtocolo, "[ProtocoloRecebimento]\nnProt=   \n");
    const fs::path semChave = raiz / "semchave.ini";
    writeFile(semChave, "[ide]\nnNF=1\n");

    auto form = criar();
    form->findChild<QPushButton *>("Button1")->click();
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].texto, "Não foi encontrado o arquivo: " + visualizador.string() +
                                             "\r\npara imprimir o DANFE");
    EXPECT_TRUE(dialogos->arquivosPedidos.empty());

    // This viewer writes its first argument to registro, so the test can see what it was given.
    writeFile(visualizador, "#!/bin/sh\nprintf '%s' \"$1\" > '" + registro.string() + "'\n");
    ::chmod(visualizador.c_str(), 0755);
    for (const fs::path &pedido : {semProtocolo, semChave}) {
        dialogos->caixas.clear();
        dialogos->arquivos.push_back(pedido.string());
        form->findChild<QPushButton *>("Button1")->click();
        ASSERT_EQ(dialogos->caixas.size(), 1u) << pedido;
        EXPECT_EQ(dialogos->caixas[0].tipo, "simples");
        EXPECT_EQ(dialogos->caixas[0].texto, "Esta NF-e não foi autorizada");
    }
    EXPECT_EQ(dialogos->arquivosPedidos.back().filtro, "Arquivos ini|*.ini");

    dialogos->caixas.clear();
    dialogos->arquivos.push_back(autorizado.string());
    form->findChild<QPushButton *>("Button1")->click();
    EXPECT_TRUE(dialogos->caixas.empty());
    // The viewer runs as a separate process; this polls up to 100 times 50 ms, five seconds in
    // all, for its file.
    for (int i = 0; i < 100 && !fs::exists(registro); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readFile(registro), autorizado.string());
}

// The display file is temp-<pid>.xml in the data folder. LoadXML writes the answer there, switches
// to the XML tab and shows the answer indented. Text that does not parse is shown unchanged. The
// file goes when the window is destroyed.
TEST_F(JanelaPrincipal, ExibicaoDoXmlNaPastaDeDados) {
    auto form = criar();
    // One display file per run, in the data folder, gone with the window.
    const fs::path exibicao = form->ArquivoExibicao();
    EXPECT_EQ(exibicao, pastas.dados / ("temp-" + std::to_string(::getpid()) + ".xml"));
    form->SetMemoRespostas("<retConsStatServ><cStat>107</cStat></retConsStatServ>");
    form->LoadXML();
    EXPECT_EQ(readFile(exibicao), "<retConsStatServ><cStat>107</cStat></retConsStatServ>");
    EXPECT_EQ(form->PageControlLog().currentWidget()->objectName().toStdString(),
              "TabSheetWebBrowser");
    EXPECT_EQ(form->WebBrowserResposta().toPlainText().toStdString(),
              "<retConsStatServ>\n  <cStat>107</cStat>\n</retConsStatServ>\n");
    EXPECT_FALSE(fs::exists(pastas.instalacao / exibicao.filename()));

    // Text that is not XML is shown as it is.
    form->SetMemoRespostas("Rejeicao: texto");
    // The two-argument form reads from the given memo and shows the result in the given view, here
    // WBResposta, writing the same display file.
    form->LoadXML(form->MemoRespostasWidget(), form->WBResposta());
    EXPECT_EQ(form->WBResposta().toPlainText().toStdString(), "Rejeicao: texto");
    EXPECT_EQ(readFile(exibicao), "Rejeicao: texto");
    form.reset();
    EXPECT_FALSE(fs::exists(exibicao));
}

// The closing program named in [Encerramento] runs on close only when it passes the window's
// check. One writable by everyone (0777) is refused with a log line, and one with 0755 runs. Each
// script appends its own path to marca, so the final content proves which ran and how often.
TEST_F(JanelaPrincipal, ProgramaDeEncerramentoSoQuandoSeguro) {
    const fs::path marca = raiz / "encerrou.txt";
    const auto script = [&marca](const fs::path &arquivo, unsigned modo) {
        writeFile(arquivo, "#!/bin/sh\necho \"$0\" >> '" + marca.string() + "'\n");
        ::chmod(arquivo.c_str(), modo);
    };
    // Scripts of the old kind beside the program and the data are never run.
    script(pastas.instalacao / "token.bat", 0755);
    script(pastas.dados / "token.bat", 0755);
    script(pastas.dados / "token.lnk", 0755);

    const fs::path inseguro = raiz / "inseguro.sh";
    script(inseguro, 0777);
    programa("[Certificado]\nNumSerie=" + std::string(kSerie) +
             "\n[Encerramento]\nPrograma=" + inseguro.string() + "\n");
    {
        auto form = criar();
        form->close();
        EXPECT_NE(form->MemoLog().toPlainText().toStdString().find(
                      "Programa de encerramento não iniciado"),
                  std::string::npos)
            << form->MemoLog().toPlainText().toStdString();
    }
    // A program that had been launched would run on its own, so it gets time to write before the
    // check that nothing did.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marca));

    const fs::path seguro = raiz / "seguro.sh";
    script(seguro, 0755);
    programa("[Certificado]\nNumSerie=" + std::string(kSerie) +
             "\n[Encerramento]\nPrograma=" + seguro.string() + "\n");
    // The window is destroyed at the end of this statement, after close.
    criar()->close();
    // Polls up to five seconds for the closing program.
    for (int i = 0; i < 100 && !fs::exists(marca); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Exactly one line: only the 0755 script ran, once, and the .bat and .lnk files did not.
    EXPECT_EQ(readFile(marca), seguro.string() + "\n");
}

// Without a screen the preview is skipped and nothing waits; at one, outside
// an operation, the modal preview opens at once.
TEST_F(JanelaPrincipal, SemTelaNenhumaVisualizacaoEsperaPorAlguem) {
    // One empty page is enough to open a preview.
    report::DisplayList paginas;
    paginas.pages.emplace_back();
    for (const bool interativo : {false, true}) {
        SCOPED_TRACE(interativo);
        auto form = criar({}, interativo);
        auto *a4 = dynamic_cast<TOrvoNFeDANFeRL *>(&form->Motor().ImpressoraA4());
        ASSERT_NE(a4, nullptr);
        bool aberto = false;
        // The preview is modal and runs its own event loop, so this 20 ms timer fires inside it
        // and closes any preview dialog it finds.
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *preview =
                    dynamic_cast<report::PreviewDialog *>(QApplication::activeModalWidget())) {
                aberto = true;
                preview->close();
            }
        });
        vigia.start(20);
        // At a screen this blocks in the preview's modal loop until the timer closes it.
        a4->PortaPreview().preview(paginas, {});
        EXPECT_EQ(aberto, interativo);
    }
}

TEST_F(JanelaPrincipal, TodasAsAbasAVistaSerieDe40DigitosEJanelaCentrada) {
    auto form = criar();
    form->show();
    // Lets the show finish, so the geometry measured below is the laid-out one.
    QCoreApplication::processEvents();
    const QTabBar &barra = *form->PageControlLog().tabBar();
    ASSERT_EQ(barra.count(), 7);
    for (int i = 0; i < barra.count(); ++i)
        EXPECT_TRUE(barra.rect().contains(barra.tabRect(i)))
            << barra.tabText(i).toStdString() << " fora da faixa de abas";
    EXPECT_LE(barra.geometry().right(), form->PageControlLog().width());
    EXPECT_LE(form->PageControlLog().geometry().right(), form->width());

    // A 40-digit serial is read whole.
    QLineEdit &serie = form->EditCert_NumSerie();
    const QString quarenta = "1234567890123456789012345678901234567890";
    // The 40 digits must fit in the field's content width with more than 8 pixels left over.
    EXPECT_LT(serie.fontMetrics().horizontalAdvance(quarenta), serie.contentsRect().width() - 8);
    EXPECT_LE(serie.geometry().right(),
              form->findChild<QPushButton *>("BitBtnSelecionaCertificado")->geometry().left());

    // Centred on its screen.
    const QRect area = form->screen()->availableGeometry();
    // Within 2 pixels of the available area's centre on each axis.
    EXPECT_LE(std::abs(form->geometry().center().x() - area.center().x()), 2);
    EXPECT_LE(std::abs(form->geometry().center().y() - area.center().y()), 2);
    EXPECT_GT(form->x(), area.x());
}

// Cancelling the selector opened from the button leaves the serial, its expiry label and the saved
// file as they were, and shows no box.
TEST_F(JanelaPrincipal, SeletorCanceladoMantemSerieEValidade) {
    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");
    const QString validade = form->LabelCert_Validade().text();
    bool abriu = false;
    // Scheduled before the click, which blocks in the selector's modal loop, where this timer
    // fires.
    QTimer::singleShot(0, [&abriu] {
        auto *seletor = QApplication::activeModalWidget();
        ASSERT_NE(seletor, nullptr);
        abriu = seletor->objectName() == "FormCertificados";
        seletor->findChild<QPushButton *>("BotaoCancelar")->click();
    });
    form->findChild<QPushButton *>("BitBtnSelecionaCertificado")->click();
    EXPECT_TRUE(abriu);
    EXPECT_EQ(form->EditCert_NumSerie().text().toStdString(), kSerie);
    EXPECT_EQ(form->LabelCert_Validade().text(), validade);
    EXPECT_TRUE(dialogos->caixas.empty());
    form->close();
    EXPECT_EQ(ProfileFile(pastas.dados / "orvo-nfe.ini").ReadString("Certificado", "NumSerie", ""),
              kSerie);
}

// The correction-letter button puts the save and schema folders back to those set at start, so
// values left by an earlier operation do not carry over, even when the file dialog is then
// cancelled.
TEST_F(JanelaPrincipal, CartaDeCorrecaoVoltaAsPastasDoInicio) {
    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");
    auto &arquivos = form->Motor().OrvoNFePrincipal().Configuracoes().Arquivos();
    const std::string salvar = arquivos.PathSalvar();
    const std::string schemas = arquivos.PathSchemas();
    EXPECT_EQ(salvar, (pastas.dados / "NFE" / "Temp").string() + "/");
    // As an earlier operation might have left them.
    arquivos.SetPathSalvar((raiz / "outra").string() + "/");
    arquivos.SetPathSchemas((raiz / "outros-schemas").string() + "/");

    // The file dialog is cancelled: the folders are back all the same.
    form->findChild<QPushButton *>("ButtonCCE")->click();
    EXPECT_EQ(arquivos.PathSalvar(), salvar);
    EXPECT_EQ(arquivos.PathSchemas(), schemas);
    // One file dialog was asked for, with the INI filter; no file was queued, so it came back
    // cancelled.
    ASSERT_EQ(dialogos->arquivosPedidos.size(), 1u);
    EXPECT_EQ(dialogos->arquivosPedidos[0].filtro,
              "Arquivos de Nota Fiscal|*.ini|Todos os Arquivos|*.*");
    EXPECT_TRUE(dialogos->caixas.empty());
}

// The simulator is seeded with an authorised invoice for this key, and the window is set to use
// the simulator.
TEST_F(JanelaPrincipal, ConsultaPelaChaveMostraRespostaXmlEArvore) {
    testing::AuthoritySimulator sim;
    const std::string chave = "43261211222333000181550010000000071123456783";
    sim.seedInvoice(chave, 100, "143260000000077", "dGVzdGU=");
    programa("[Certificado]\nNumSerie=" + std::string(kSerie) +
             "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
             "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n");
    empresa("[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
    fs::create_directory_symlink(ORVO_SCHEMAS_DIR, pastas.instalacao / "Schemas");
    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");

    // Cancelling the input box queries nothing.
    form->findChild<QPushButton *>("ButtonConsultapelachave")->click();
    // The fake input box records 'title|prompt'; with no text queued it answers as cancelled.
    EXPECT_EQ(dialogos->textosPedidos,
              std::vector<std::string>{"WebServices Consultar|Chave da NF-e:"});
    EXPECT_TRUE(form->MemoRespostasWidget().toPlainText().isEmpty());

    // The key queued here is what the next input box returns.
    dialogos->textos.push_back(chave);
    form->findChild<QPushButton *>("ButtonConsultapelachave")->click();
    // The streamed text is evaluated only on failure, when caixas is not empty, so caixas[0] is
    // valid there.
    ASSERT_TRUE(dialogos->caixas.empty()) << dialogos->caixas[0].texto;
    const std::string resposta = form->MemoRespostasWidget().toPlainText().toStdString();
    EXPECT_EQ(resposta.find("<retConsSitNFe"), 0u) << resposta;
    EXPECT_NE(resposta.find("<cStat>100</cStat>"), std::string::npos) << resposta;
    EXPECT_NE(resposta.find("143260000000077"), std::string::npos) << resposta;
    const std::string retornoWS = form->MemoRespostaWSWidget().toPlainText().toStdString();
    EXPECT_NE(retornoWS.find("retConsSitNFe"), std::string::npos) << retornoWS;
    // The second XML view shows the answer indented; the first is untouched.
    const std::string xml = form->WBResposta().toPlainText().toStdString();
    EXPECT_EQ(xml.find("<retConsSitNFe"), 0u) << xml;
    EXPECT_NE(xml.find("\n  <cStat>100</cStat>"), std::string::npos) << xml;
    EXPECT_TRUE(form->WebBrowserResposta().toPlainText().isEmpty());
    EXPECT_EQ(readFile(form->ArquivoExibicao()), resposta);

    // The tree: the answer's elements and texts, without the signature.
    const QTreeWidget &arvore = form->TreeViewRetornoConsulta();
    ASSERT_EQ(arvore.topLevelItemCount(), 1);
    // Tree items carry a leading blank before each element name or text.
    const QTreeWidgetItem *raizArvore = arvore.topLevelItem(0);
    EXPECT_EQ(raizArvore->text(0).toStdString(), " retConsSitNFe");
    std::vector<std::string> filhos;
    const QTreeWidgetItem *cStat = nullptr;
    for (int i = 0; i < raizArvore->childCount(); ++i) {
        filhos.push_back(raizArvore->child(i)->text(0).toStdString());
        if (filhos.back() == " cStat")
            cStat = raizArvore->child(i);
    }
    ASSERT_NE(cStat, nullptr) << ::testing::PrintToString(filhos);
    ASSERT_EQ(cStat->childCount(), 1);
    EXPECT_EQ(cStat->child(0)->text(0).toStdString(), " 100");
    EXPECT_EQ(std::count(filhos.begin(), filhos.end(), " protNFe"), 1);
    // Signature elements are left out of the tree.
    EXPECT_EQ(std::count(filhos.begin(), filhos.end(), " Signature"), 0);
}

// What is in view after each operation is that operation's own answer: a
// refusal, which shows no box, leaves "Respostas" with its reason in view,
// never the earlier invoice's or event's success on "XML".
TEST_F(JanelaPrincipal, OperacaoRecusadaDeixaRespostasAVista) {
    testing::AuthoritySimulator sim;
    paraEmitirNo(sim);
    // A viewer that prints: the good invoice ends without a print failure.
    writeFile(pastas.instalacao / "orvo-danfe",
              "#!/bin/sh\n" + scriptQueGrava(pastas.dados / "pdf" / "boa-nfe.pdf"));
    ::chmod((pastas.instalacao / "orvo-danfe").c_str(), 0755);
    const std::string nota = testing::readFixture("engine/nfe_rs.ini");
    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");
    mostrar(*form);
    const auto aVista = [&form] { return JanelaPrincipal::aVista(*form); };
    const auto respostas = [&form] { return JanelaPrincipal::respostas(*form); };
    // The person closes the cancellation's event preview.
    QTimer fechaPreview;
    // Rejects any modal preview every 20 ms, as the person closing it would.
    QObject::connect(&fechaPreview, &QTimer::timeout, [] {
        if (auto *preview =
                dynamic_cast<report::PreviewDialog *>(QApplication::activeModalWidget()))
            preview->reject();
    });
    fechaPreview.start(20);
    // Each click starts with no boxes and one file queued for the window's file dialog.
    const auto clicar = [&](const char *botao, const std::string &arquivo) {
        dialogos->caixas.clear();
        dialogos->arquivos.push_back(arquivo);
        form->findChild<QPushButton *>(botao)->click();
    };

    // The fixture request is authorised and printed, so the XML tab with the authorisation is in
    // view.
    clicar("BitBtnGerarNFe", pedido("boa.ini", nota));
    ASSERT_EQ(aVista(), "TabSheetWebBrowser") << respostas();
    ASSERT_NE(
        form->WebBrowserResposta().toPlainText().toStdString().find("Autorizado o uso da NF-e"),
        std::string::npos);

    // "Visualizar  DANFE" of a request without a protocol prints nothing:
    // its box, and the same text on "Respostas", in view.
    writeFile(pastas.instalacao / "orvo-danfe", "#!/bin/sh\nexit 0\n");
    ::chmod((pastas.instalacao / "orvo-danfe").c_str(), 0755);
    // The raw fixture request carries no protocol, so the viewer is not started.
    clicar("Button1", pedido("sem-protocolo.ini", nota));
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].texto, "Esta NF-e não foi autorizada");
    EXPECT_EQ(aVista(), "TabSheetRespostas");
    EXPECT_EQ(respostas(), "Esta NF-e não foi autorizada");

    // An operation that ends with an exception (a key the query refuses):
    // its standard box, and its own message on "Respostas", in view, in
    // place of the answer the person was looking at.
    form->PageControlLog().setCurrentWidget(form->WebBrowserResposta().parentWidget());
    dialogos->caixas.clear();
    // A three-digit key, which the query refuses with an exception. The XML tab, put in view just
    // above, makes the switch to Respostas visible.
    dialogos->textos.push_back("123");
    form->findChild<QPushButton *>("ButtonConsultapelachave")->click();
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].tipo, "padrao");
    EXPECT_NE(dialogos->caixas[0].texto.find("123"), std::string::npos);
    EXPECT_EQ(aVista(), "TabSheetRespostas");
    EXPECT_EQ(respostas(), dialogos->caixas[0].texto);

    // "Gerar NF-e por XML" given a request INI fails in its box, which names
    // the same failure as "Respostas".
    clicar("BitBtn1", pedido("nao-e-xml.ini", nota));
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(aVista(), "TabSheetRespostas");
    EXPECT_EQ(respostas(), dialogos->caixas[0].texto);

    std::string recusada = nota;
    // The lengths 7 and 12 are those of 'nNF=101' and 'vUnCom=29.90'. The new number keeps this
    // request apart from the invoice already authorised, and the decimal comma in vUnCom gets it
    // refused without a box, with a reason that names vUnCom.
    recusada.replace(recusada.find("nNF=101"), 7, "nNF=102");
    recusada.replace(recusada.find("vUnCom=29.90"), 12, "vUnCom=29,90");
    clicar("BitBtnGerarNFe", pedido("recusada.ini", recusada));
    EXPECT_TRUE(dialogos->caixas.empty()) << dialogos->caixas[0].texto;
    EXPECT_EQ(aVista(), "TabSheetRespostas");
    EXPECT_NE(respostas().find("vUnCom"), std::string::npos) << respostas();

    // A cancellation registered, then a correction letter without [cce].
    clicar("BitBtnCancelaNFe", (pastas.dados / "NFE" / "Enviados" / "boa.ini").string());
    ASSERT_EQ(aVista(), "TabSheetWebBrowser") << respostas();
    ASSERT_NE(form->WebBrowserResposta().toPlainText().toStdString().find(
                  "Evento registrado e vinculado a NF-e"),
              std::string::npos)
        << form->WebBrowserResposta().toPlainText().toStdString();
    // A correction letter whose request has no [cce] section: no box, and the reason appears on
    // Respostas.
    clicar("ButtonCCE", pedido("sem-cce.ini", "[ide]\nnNF=101\n"));
    EXPECT_TRUE(dialogos->caixas.empty()) << dialogos->caixas[0].texto;
    EXPECT_EQ(aVista(), "TabSheetRespostas");
    EXPECT_NE(respostas().find("cce"), std::string::npos) << respostas();
}

// With ImprimirEmPDF=1, each case runs a different viewer script and checks the single 'simples'
// box. The box gives the printed path when the PDF was written. Otherwise it gives the reason: the
// viewer's standard error, no path printed, a path that does not exist, a kill by signal, or a
// viewer that cannot be started.
TEST_F(JanelaPrincipal, VisualizarDanfeEmPdfDizOndeFicou) {
    const fs::path visualizador = pastas.instalacao / "orvo-danfe";
    const fs::path pdf =
        pastas.dados / "pdf" / "43261211222333000181550010000000071123456783-nfe.pdf";
    const fs::path sumiu = raiz / "sumiu" / "43261211222333000181550010000000071123456783-nfe.pdf";
    const fs::path autorizado = raiz / "autorizado.ini";
    writeFile(autorizado, "[ProtocoloRecebimento]\nnProt=143240000000001\n");
    programa("[Certificado]\nNumSerie=" + std::string(kSerie) + "\n[Impressao]\nImprimirEmPDF=1\n");
    // The viewer's script (not executable when empty), the box, and whether
    // a PDF was written.
    const struct {
        std::string script;
        std::string caixa;
        bool gravou;
    } casos[] = {
        {scriptQueGrava(pdf), "DANFE gravado em PDF:\r\n" + pdf.string(), true},
        {"echo 'Chave de acesso inválida: 123' >&2\nexit 1\n",
         "O DANFE em PDF não foi gerado: Chave de acesso inválida: 123.", false},
        {"exit 0\n", "O DANFE em PDF não foi gerado: o visualizador não disse onde gravou o PDF.",
         false},
        {"echo '" + sumiu.string() + "'\n",
         "O DANFE em PDF não foi gerado: o visualizador disse ter gravado " + sumiu.string() +
             ", que não existe.",
         false},
        {"kill -9 $$\n",
         "O DANFE em PDF não foi gerado: o visualizador foi encerrado pelo sinal 9 (SIGKILL).",
         false},
        {"",
         "O DANFE em PDF não foi gerado: Não foi possível iniciar " + visualizador.string() + ": " +
             std::strerror(EACCES) + ".",
         false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.script);
        // Removed each time, so a PDF left by an earlier case cannot satisfy this one.
        fs::remove_all(pastas.dados / "pdf");
        // An empty script is left without execute permission by the chmod below, so starting it
        // fails with EACCES, the error the last case expects.
        writeFile(visualizador, "#!/bin/sh\n" + c.script);
        ::chmod(visualizador.c_str(), c.script.empty() ? 0644 : 0755);
        // A fresh window per case, so each one's boxes and tab start from scratch.
        auto form = criar();
        // Starts on the XML tab, so a switch to Respostas on failure can be seen.
        form->PageControlLog().setCurrentWidget(form->WebBrowserResposta().parentWidget());
        dialogos->arquivos.push_back(autorizado.string());
        form->findChild<QPushButton *>("Button1")->click();
        ASSERT_EQ(dialogos->caixas.size(), 1u);
        EXPECT_EQ(dialogos->caixas[0].tipo, "simples");
        EXPECT_EQ(dialogos->caixas[0].texto, c.caixa);
        EXPECT_EQ(form->Status().Form(), nullptr);
        // What printed nothing is on "Respostas" too, in view.
        const std::string tab = form->PageControlLog().currentWidget()->objectName().toStdString();
        if (c.gravou) {
            EXPECT_EQ(tab, "TabSheetWebBrowser");
            EXPECT_TRUE(fs::is_regular_file(pdf));
        } else {
            EXPECT_EQ(tab, "TabSheetRespostas");
            EXPECT_EQ(form->MemoRespostasWidget().toPlainText().toStdString(), c.caixa);
        }
    }
}

// An invoice authorised whose DANFE PDF the build's own viewer could not
// write is told as a failure is, once the data folder is free: the standard
// box and "Respostas" in view, both with the error file's text naming the key
// and the protocol filed, while "XML" keeps the authorisation. The next
// invoice, printed, ends with the authorisation in view and no box. The
// viewer finds the data folder held by the window each time (a script in
// front of it looks, and fails when it is free).
TEST_F(JanelaPrincipal, DanfeEmPdfNaoGeradoAposAutorizarEhMostradoComoFalha) {
    testing::AuthoritySimulator sim;
    paraEmitirNo(sim, "\n[Impressao]\nImprimirEmPDF=1\n");
    // The build's own viewer is installed and moved aside. In its place a script first runs the
    // lines that fail when the data folder is free, then execs the real viewer with the same
    // arguments.
    testing::instalarVisualizadorDaCompilacao(pastas.instalacao);
    const fs::path daCompilacao = pastas.instalacao / "orvo-danfe-da-compilacao";
    fs::rename(pastas.instalacao / "orvo-danfe", daCompilacao);
    writeFile(pastas.instalacao / "orvo-danfe",
              "#!/bin/sh\n" + testing::linhasQueExigemAPastaPresa(pastas.ArquivoDeTrava()) +
                  "exec '" + daCompilacao.string() + "' \"$@\"\n");
    ::chmod((pastas.instalacao / "orvo-danfe").c_str(), 0755);
    // The viewer finds the window's data folder as any run does.
    const VariavelDeAmbiente dadosDoVisualizador("ORVO_NFE_DIR", pastas.dados.string());
    const fs::path enviados = pastas.dados / "NFE" / "Enviados";
    const std::string nota = testing::readFixture("engine/nfe_rs.ini");

    auto falsos = std::make_unique<DialogosQueOlhamAPasta>(pastas.ArquivoDeTrava());
    DialogosQueOlhamAPasta &olham = *falsos;
    auto form = criarCom(std::move(falsos));
    ASSERT_EQ(form->FalhaInicio(), "");
    mostrar(*form);
    const auto aVista = [&form] { return JanelaPrincipal::aVista(*form); };
    const auto respostas = [&form] { return JanelaPrincipal::respostas(*form); };
    const auto xml = [&form] { return form->WebBrowserResposta().toPlainText().toStdString(); };

    // The PDF's folder is a plain file: the viewer cannot write there.
    writeFile(pastas.dados / "pdf", "não é uma pasta\n");
    dialogos->arquivos.push_back(pedido("sem-pdf.ini", nota));
    form->findChild<QPushButton *>("BitBtnGerarNFe")->click();

    // The request is filed in Enviados under its own file name, with the key and protocol the
    // authorisation gave.
    const fs::path arquivado = enviados / "sem-pdf.ini";
    ASSERT_TRUE(fs::is_regular_file(arquivado)) << respostas();
    const ProfileFile filed(arquivado);
    const std::string chave = filed.ReadString("ChaveAcesso", "id", "");
    const std::string nProt = filed.ReadString("ProtocoloRecebimento", "nProt", "");
    // A 44-character access key and a 15-character protocol number.
    ASSERT_EQ(chave.size(), 44u) << chave;
    ASSERT_EQ(nProt.size(), 15u) << nProt;
    ASSERT_EQ(dialogos->caixas.size(), 1u) << respostas();
    const std::string texto = dialogos->caixas[0].texto;
    EXPECT_EQ(dialogos->caixas[0].tipo, "padrao");
    EXPECT_TRUE(texto.starts_with("O DANFE em PDF da NF-e " + chave + " (protocolo " + nProt +
                                  ") não foi gerado: "))
        << texto;
    // The viewer's own reason, naming the folder it could not use.
    EXPECT_NE(texto.find((pastas.dados / "pdf").string()), std::string::npos) << texto;
    EXPECT_TRUE(texto.ends_with(".")) << texto;
    // The error file, named after the request's nNF=101, holds the box's text with a CRLF ending.
    EXPECT_EQ(testing::textoDoArquivoDeErro(enviados / "ErroImpressao101-1.txt"), texto + "\r\n");
    // Shown after the operation, with the data folder free.
    EXPECT_EQ(olham.pastaLivreNaCaixa, std::vector<bool>{true});
    EXPECT_EQ(aVista(), "TabSheetRespostas");
    EXPECT_EQ(respostas(), texto);
    // Authorised all the same.
    EXPECT_NE(xml().find("Autorizado o uso da NF-e"), std::string::npos) << xml();
    EXPECT_NE(xml().find(nProt), std::string::npos) << xml();
    // The exit code records the print failure even though the invoice was authorised.
    EXPECT_EQ(form->ExitCode(), CodigoSaida::falhaImpressao);
    EXPECT_TRUE(fs::is_regular_file(enviados / (chave + "-nfe.xml")));

    // The folder back: the next invoice ends as a good issue does.
    fs::remove(pastas.dados / "pdf");
    // nNF is changed to 102, so this is a second, distinct invoice.
    std::string outra = nota;
    outra.replace(outra.find("nNF=101"), 7, "nNF=102");
    dialogos->caixas.clear();
    dialogos->arquivos.push_back(pedido("com-pdf.ini", outra));
    form->findChild<QPushButton *>("BitBtnGerarNFe")->click();

    const fs::path arquivadoBom = enviados / "com-pdf.ini";
    ASSERT_TRUE(fs::is_regular_file(arquivadoBom)) << respostas();
    const std::string chaveBoa = ProfileFile(arquivadoBom).ReadString("ChaveAcesso", "id", "");
    ASSERT_EQ(chaveBoa.size(), 44u) << chaveBoa;
    EXPECT_TRUE(dialogos->caixas.empty()) << dialogos->caixas[0].texto;
    // Still one entry: this issue showed no standard box.
    EXPECT_EQ(olham.pastaLivreNaCaixa, std::vector<bool>{true});
    EXPECT_EQ(aVista(), "TabSheetWebBrowser") << respostas();
    EXPECT_EQ(respostas().find("não foi gerado"), std::string::npos) << respostas();
    EXPECT_NE(xml().find("Autorizado o uso da NF-e"), std::string::npos) << xml();
    EXPECT_TRUE(fs::is_regular_file(pastas.dados / "pdf" / (chaveBoa + "-nfe.pdf")));
    EXPECT_FALSE(fs::exists(enviados / "ErroImpressao102-1.txt"));
    // The exit code follows the last operation, now a success.
    EXPECT_EQ(form->ExitCode(), CodigoSaida::sucesso);
    form->close();
}

// ORVO_NFE_LIMITE_VISUALIZADOR, read as the window is made, bounds the wait
// for the viewer of "Visualizar  DANFE" in PDF mode: one that never ends is
// ended within seconds, and the box says it ran out of time.
TEST_F(JanelaPrincipal, VisualizadorEmPdfAlemDoLimiteEhEncerrado) {
    // The viewer writes its process id, then exec replaces the shell with sleep under the same id,
    // so the id names the process that has to be ended.
    const fs::path visualizador = pastas.instalacao / "orvo-danfe";
    const fs::path pidDoVisualizador = raiz / "visualizador.pid";
    writeFile(visualizador,
              "#!/bin/sh\necho $$ > '" + pidDoVisualizador.string() + "'\nexec sleep 600\n");
    ::chmod(visualizador.c_str(), 0755);
    const fs::path autorizado = raiz / "autorizado.ini";
    writeFile(autorizado, "[ProtocoloRecebimento]\nnProt=143240000000001\n");
    programa("[Certificado]\nNumSerie=" + std::string(kSerie) + "\n[Impressao]\nImprimirEmPDF=1\n");
    // Set only while the window is made, since the limit is read then; the window keeps the 2
    // seconds after the variable is put back.
    std::unique_ptr<TFormPrincipal> form;
    {
        const VariavelDeAmbiente limite("ORVO_NFE_LIMITE_VISUALIZADOR", "2");
        form = criar();
    }
    ASSERT_EQ(form->FalhaInicio(), "");

    // Far past the limit and its grace, short of the test's own time-out.
    EncerraSeDemorar vigia(pidDoVisualizador, std::chrono::seconds(30));
    dialogos->arquivos.push_back(autorizado.string());
    // The click blocks until the viewer ends. If the window's limit did not end the wait, the
    // watcher armed above kills the viewer after 30 s, and the test fails instead of hanging.
    form->findChild<QPushButton *>("Button1")->click();
    // false means the watcher had nothing to kill, so the 2-second limit ended the wait.
    EXPECT_FALSE(vigia.parar())
        << "a espera pelo visualizador passou de 30 s: o limite de 2 s não foi respeitado";

    ASSERT_EQ(dialogos->caixas.size(), 1u);
    const std::string texto = "O DANFE em PDF não foi gerado: o visualizador não terminou a tempo.";
    EXPECT_EQ(dialogos->caixas[0].tipo, "simples");
    EXPECT_EQ(dialogos->caixas[0].texto, texto);
    EXPECT_EQ(form->PageControlLog().currentWidget()->objectName().toStdString(),
              "TabSheetRespostas");
    EXPECT_EQ(form->MemoRespostasWidget().toPlainText().toStdString(), texto);
    EXPECT_EQ(form->Status().Form(), nullptr);
    // The viewer did start, and nothing of it is left running.
    pid_t pid = 0;
    std::ifstream(pidDoVisualizador) >> pid;
    ASSERT_GT(pid, 1);
    // Signal 0 only checks whether the process exists; errno is copied at once, before any other
    // call can change it.
    const int resultado = ::kill(pid, 0);
    const int erro = errno;
    EXPECT_EQ(resultado, -1);
    // ESRCH: no process with that id is left.
    EXPECT_EQ(erro, ESRCH) << std::strerror(erro);
}

} // namespace
} // namespace orvo
