#pragma once
// TFormPrincipal: the program's main window. It reads the settings, selects
// the certificate, takes the operation from the command line or a button,
// drives the operations engine and shows its results; it is the engine's
// host (memos, XML view, status pop-up, boxes, viewer).
//
// A command-line run ("-op...") carries out exactly one operation once the
// window is shown and then closes the window; ExitCode() tells the host
// program how it went (see CodigoSaida). Without a screen such a run makes
// no control at all: what the window would show is kept as text, and the
// accessors of the controls below are not to be used.

#include "app/engine/engine_host.h"
#include "app/engine/engine_settings.h"
#include "app/engine/processo_nfe.h"
#include "app/forms/command_line.h"
#include "app/forms/form_status.h"
#include "app/forms/interface_usuario.h"
#include "app/forms/program_settings.h"
#include "app/forms/user_dialogs.h"
#include "platform/types/clock.h"

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace orvo {

namespace report {
class PreviewPort;
}

struct OpcoesFormPrincipal {
    // The program's arguments, argument 0 (the program path) included.
    std::vector<std::string> argumentos;
    ProgramFolders pastas;
    // The dialogs; none: the Qt dialogs, or standard error without a screen.
    std::unique_ptr<Dialogos> dialogos;
    // Builds the engine for its host; none: the engine with its own parts.
    std::function<std::unique_ptr<TProcessoNFe>(EngineHost &)> criarMotor;
    // Imports a PFX file into the user's store (the picker's import button).
    std::function<certstore::Certificate(const std::string &, const std::string &)> importarPfx;
    const Clock *relogio = nullptr;
};

class TFormPrincipal : public QWidget, public EngineHost {
public:
    explicit TFormPrincipal(OpcoesFormPrincipal opcoes, QWidget *parent = nullptr);
    ~TFormPrincipal() override;

    // --- Start-up, command line, shut-down -----------------------------------

    // The message of the start-up step that failed; empty when start-up ran
    // to its end.
    const std::string &FalhaInicio() const { return FFalhaInicio; }
    // Some argument names an operation ("-op..."): the run must end.
    bool ExecucaoPorLinhaDeComando() const { return FLinhaDeComando; }
    TOperacaoNFe Operacao() const { return FOperacao; }
    const std::string &IniNFE() const { return FIniNFE; }
    const TInternalConfig &InternalConfig() const { return FInternalConfig; }
    const std::filesystem::path &ConfigIni() const { return FConfigIni; }
    CodigoSaida ExitCode() const { return FCodigoSaida; }

    // The command-line operation (runs once the window is shown).
    void FormShow();
    // A command-line run without a screen: the operation at once, the window
    // never shown, the settings stored as the close stores them; the exit
    // code.
    CodigoSaida ExecutarSemJanela();
    // Stores the certificate serial and starts the program named for the close.
    void GravarConfiguracao();
    void AjustarFiltroAbertura(bool requestIni);
    // Shows the text of the memo as XML in the view, through the display file.
    void LoadXML(QPlainTextEdit &memo, QPlainTextEdit &visao);

    // --- Buttons --------------------------------------------------------------

    void BitBtnSelecionaCertificadoClick();
    void BitBtnStatusServClick();
    void BitBtnGerarNFeClick();
    void BitBtnCancelaNFeClick();
    void BitBtnImpXMLClick();
    void BitBtn1Click();
    void ButtonCCEClick();
    void ButtonInutilizarClick();
    void Button1Click();
    void ButtonConsultapelachaveClick();

    // True while an operation runs: clicks that arrive meanwhile start nothing.
    bool Ocupado() const { return FOcupado; }

    // --- EngineHost -------------------------------------------------------------

    void SetMemoRespostas(const std::string &texto) override;
    std::string MemoRespostas() const override;
    void SetMemoRespostaWS(const std::string &texto) override;
    void LoadXML() override;
    void AdicionarLog(const std::string &linha) override;
    void MostrarStatus(const std::string &texto) override;
    void OcultarStatus() override;
    void MensagemErro(const std::string &texto) override;
    void MensagemInfo(const std::string &texto) override;
    void MensagemSimples(const std::string &texto) override;
    void IniciarVisualizador(const std::filesystem::path &programa,
                             const std::string &argumento) override;
    bool TelaParaOVisualizador() const override;
    ExecucaoDoVisualizador ExecutarVisualizador(const std::filesystem::path &programa,
                                                const std::string &argumento,
                                                std::chrono::milliseconds limite) override;
    void ImpressaoFalhou(const std::string &mensagem) override;

    // --- Parts --------------------------------------------------------------------

    TProcessoNFe &Motor() { return *FMotor; }
    Dialogos &Dialogs() { return *FDialogos; }
    ControleStatus &Status() { return FStatus; }
    QLineEdit &EditCert_NumSerie() { return *FEditCertNumSerie; }
    QLabel &LabelCert_Validade() { return *FLabelCertValidade; }
    QTabWidget &PageControlLog() { return *FPageControlLog; }
    QPlainTextEdit &MemoRespostasWidget() { return *FMemoRespostas; }
    QPlainTextEdit &MemoRespostaWSWidget() { return *FMemoRespostaWS; }
    QPlainTextEdit &MemoLog() { return *FMemoLog; }
    QPlainTextEdit &WebBrowserResposta() { return *FWebBrowserResposta; }
    QPlainTextEdit &WBResposta() { return *FWBResposta; }
    QListWidget &ListBoxConfig() { return *FListBoxConfig; }
    QTreeWidget &TreeViewRetornoConsulta() { return *FTreeViewRetornoConsulta; }
    // The request-INI dialog as last set up.
    const PedidoArquivo &OpenDialogIniNFe() const { return FOpenDialogIniNFe; }
    // The display file of the XML views.
    std::filesystem::path ArquivoExibicao() const;
    // False for a command-line run without a screen: nobody sees the window.
    bool ComControles() const { return FComControles; }

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // What the window would show, kept when it has no controls.
    struct TextosSemControles {
        std::string numSerie;
        std::string memoRespostas;
        std::string memoRespostaWS;
    };

    void criarControles();
    // The serial of the certificate group's edit.
    std::string numSerie() const;
    void definirNumSerie(const std::string &serie);
    // The memo's text, or what stands for it without controls.
    void definirMemo(QPlainTextEdit *memo, std::string &semControles, const std::string &texto);
    // Widens the window where the captions, the tabs or a 40-digit serial
    // do not fit the standard size, places the controls and centres the
    // window on its screen.
    void dimensionar();
    // "Visualizar  DANFE" with the PDF setting: runs the viewer, waits for it
    // and says where the PDF went.
    void gerarDanfeEmPdf(const std::filesystem::path &visualizador, const std::string &pedido);
    // "Visualizar  DANFE" that prints nothing: the reason on "Respostas", in
    // view, and in its box.
    void nadaImpresso(const std::string &texto);
    void FormCreate();
    void LerConfiguracao();
    void AjustarCertificado(bool selecionar, const std::string &senha);
    // The chosen file when the dialog was confirmed and the file exists.
    std::optional<std::string> escolherArquivo(bool requestIni);
    // Runs a button's work: nothing while another one runs, and no exception
    // leaves it (the standard box shows it; a wait the person stopped only
    // goes to the log).
    void executar(const std::function<void()> &acao);
    // Runs the engine's part of an operation, after the person has chosen
    // what it works on, with the data folder's lock. The boxes and previews
    // the engine shows meanwhile wait, in their order, until the lock is
    // released: nothing holds the folder while a person looks at them.
    void naPastaDeDados(const std::function<void()> &trabalho);
    // During naPastaDeDados at a screen: `mostrar` is kept to be shown once
    // the folder is released (true). Otherwise false, and nothing is kept.
    bool adiarAteLiberar(std::function<void()> mostrar);
    // At a screen, before the data folder is taken: a certificate that needs
    // a smart card's PIN and holds none asks for it now, so that no PIN
    // dialog waits for the person with the folder held. A failure is left
    // for the engine to meet and report.
    void entregarPinAntes();
    // A box of the engine, now or, during naPastaDeDados at a screen, once
    // the folder is released.
    void caixa(void (Dialogos::*mostrar)(const std::string &), const std::string &texto);
    void resultado(OperationResult r);
    void respostasAVista();
    // An operation that ended with an exception: the standard error box.
    void falhou(const std::string &mensagem);
    void encerrarLinhaDeComando(CodigoSaida codigo, const std::string &mensagem = {});
    void iniciarProgramaEncerramento();
    // Without a screen the print components preview nothing (their PDF
    // files are still written).
    void semPreviewSemTela();
    // At a screen the A4 component's previews go through adiarAteLiberar.
    void adiarPreviewsNaTela();
    // Takes the data folder's lock unless this window holds it already. At a
    // screen the wait for another run shows in the status pop-up, which can
    // stop it, and the window keeps answering meanwhile.
    void travarPastaDeDados();
    // One pause of that wait at a screen: the events run; false once the
    // person has stopped waiting.
    bool esperarNaTela(std::chrono::milliseconds intervalo);

    OpcoesFormPrincipal FOpcoes;
    const Clock &FRelogio;
    std::unique_ptr<Dialogos> FDialogos;
    // Installed in the component at start-up; outlives the engine.
    std::unique_ptr<TInterfaceUsuario> FInterfaceUsuario;
    std::unique_ptr<TProcessoNFe> FMotor;
    FileLock FTrava;
    // Inside naPastaDeDados at a screen: the engine's boxes and previews are
    // kept for later, in order.
    bool FAdiando = false;
    std::vector<std::function<void()>> FAdiados;
    std::unique_ptr<report::PreviewPort> FPreviewSemTela;
    std::unique_ptr<report::PreviewPort> FPreviewDaTela;
    std::unique_ptr<report::PreviewPort> FPreviewAdiavel;
    ControleStatus FStatus;
    ConfiguracaoPrograma FConfigPrograma;
    TInternalConfig FInternalConfig;
    std::filesystem::path FConfigIni;
    std::string FIniNFE;
    TOperacaoNFe FOperacao = TOperacaoNFe::opNenhum;
    std::string FSerieImportada;
    std::string FFalhaInicio;
    bool FLinhaDeComando = false;
    bool FComControles = true;
    TextosSemControles FTextos;
    bool FMostrado = false;
    bool FOcupado = false;
    // What the operation running now could not print, as its error file says.
    std::string FFalhasDeImpressao;
    bool FOperacaoExecutada = false;
    CodigoSaida FCodigoSaida = CodigoSaida::sucesso;
    PedidoArquivo FOpenDialogIniNFe;

    QGroupBox *FGrupoCertificado = nullptr;
    QLabel *FLabelNumSerie = nullptr;
    std::vector<QPushButton *> FBotoes; // the operations, row by row
    QLineEdit *FEditCertNumSerie = nullptr;
    QPushButton *FBitBtnSelecionaCertificado = nullptr;
    QLabel *FLabelCertValidade = nullptr;
    QTabWidget *FPageControlLog = nullptr;
    QPlainTextEdit *FMemoRespostas = nullptr;
    QPlainTextEdit *FWebBrowserResposta = nullptr;
    QPlainTextEdit *FMemoLog = nullptr;
    QPlainTextEdit *FMemoRespostaWS = nullptr;
    QListWidget *FListBoxConfig = nullptr;
    QTreeWidget *FTreeViewRetornoConsulta = nullptr;
    QPlainTextEdit *FWBResposta = nullptr;
};

} // namespace orvo
