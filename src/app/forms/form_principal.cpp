#include "app/forms/form_principal.h"

#include "app/forms/certificate_picker_dialog.h"
#include "app/forms/form_inutiliza.h"
#include "app/forms/pfx_import.h"
#include "app/forms/query_tree.h"
#include "app/forms/widgets.h"
#include "app/viewer/visualizador_danfe.h"
#include "model/codes/dfe_codes.h"
#include "platform/exceptions.h"
#include "platform/report/plain_text.h"
#include "platform/report/preview.h"
#include "platform/types/profile_file.h"
#include "platform/util/datetime_text.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "printing/danfe/danfe_rl.h"
#include "printing/nfce/danfce_fortes.h"
#include "security/ssl_facade.h"
#include "services/webservices/web_services.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDomDocument>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace orvo {

namespace fs = std::filesystem;

namespace {

// Posted to the window after a command-line operation: closes it once the
// event loop takes it, after the operation's handler has returned.
const QEvent::Type kEventoFechar = static_cast<QEvent::Type>(QEvent::User + 7);

QString Q(const std::string &texto) {
    return QString::fromStdString(texto);
}

QPlainTextEdit *Memo(QWidget *dono, const char *nome, bool courier) {
    QPlainTextEdit *memo = Filho<QPlainTextEdit>(dono);
    memo->setObjectName(nome);
    if (courier) {
        QFont fonte("Courier New");
        fonte.setPixelSize(13);
        memo->setFont(fonte);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return memo;
}

// The XML views show the document indented and cannot be edited.
QPlainTextEdit *VisaoXml(QWidget *dono, const char *nome) {
    QPlainTextEdit *visao = Filho<QPlainTextEdit>(dono);
    visao->setObjectName(nome);
    visao->setReadOnly(true);
    visao->setLineWrapMode(QPlainTextEdit::NoWrap);
    return visao;
}

// A tab page holding one control that fills it.
void Aba(QTabWidget *paginas, const char *nome, const char *titulo, QWidget *conteudo) {
    QWidget *pagina = Filho<QWidget>(paginas);
    pagina->setObjectName(nome);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    conteudo->setParent(pagina);
    layout->addWidget(conteudo);
    pagina->setLayout(layout.release());
    paginas->addTab(pagina, Q(titulo));
}

// A preview nobody could look at: nothing is shown and nothing waits.
class PreviewSemTela final : public report::PreviewPort {
public:
    void preview(const report::DisplayList &, const report::PreviewOptions &) override {}
};

// A print component's preview at a screen: while the engine works with the
// data folder held, the pages are kept and shown through `porta` once the
// folder is released; otherwise at once.
class PreviewAdiavel final : public report::PreviewPort {
public:
    PreviewAdiavel(std::function<report::PreviewPort &()> porta,
                   std::function<bool(std::function<void()>)> adiar)
        : porta_(std::move(porta)), adiar_(std::move(adiar)) {}

    void preview(const report::DisplayList &paginas,
                 const report::PreviewOptions &opcoes) override {
        if (!adiar_([this, paginas, opcoes] { porta_().preview(paginas, opcoes); }))
            porta_().preview(paginas, opcoes);
    }

private:
    std::function<report::PreviewPort &()> porta_;
    std::function<bool(std::function<void()>)> adiar_;
};

// How the certificate back-end says that no certificate of the serial
// number is in the store.
constexpr std::string_view kSerieForaDoRepositorio = "Certificado Série: \"";

CodigoSaida CodigoDoResultado(OperationResult r) {
    switch (r) {
    case OperationResult::Sucesso:
        return CodigoSaida::sucesso;
    case OperationResult::Falha:
        return CodigoSaida::falha;
    case OperationResult::SucessoImpressaoFalhou:
    case OperationResult::SucessoFalhaLocal:
        return CodigoSaida::falhaImpressao;
    }
    return CodigoSaida::falha;
}

} // namespace

TFormPrincipal::TFormPrincipal(OpcoesFormPrincipal opcoes, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FOpcoes(std::move(opcoes)), FRelogio(FOpcoes.relogio ? *FOpcoes.relogio : DefaultClock()),
      FDialogos(FOpcoes.dialogos ? std::move(FOpcoes.dialogos) : CriarDialogos(this)) {
    setObjectName("FormPrincipal");
    setWindowTitle("NF-e/NFC-e 4.00 ");
    setFont(QFont("Segoe UI"));
    FLinhaDeComando = TemOperacao(FOpcoes.argumentos);
    // A command-line run without a screen shows nothing to anybody: no
    // control is made (nor the fonts they are measured with loaded).
    FComControles = !FLinhaDeComando || FDialogos->Interativo();
    if (FComControles) {
        criarControles();
        // Without a screen nobody sees the window: its sizes are left alone.
        if (FDialogos->Interativo())
            dimensionar();
    }
    FOpenDialogIniNFe.titulo = "Selecione o Arquivo de Nota Fiscal para Processamento";
    AjustarFiltroAbertura(true);
    FormCreate();
}

TFormPrincipal::~TFormPrincipal() {
    // The serial edit reports leaving it while the window's children are
    // destroyed, after this object is gone: nobody listens by then.
    if (FEditCertNumSerie != nullptr)
        FEditCertNumSerie->disconnect();
    std::error_code ec;
    fs::remove(ArquivoExibicao(), ec);
}

void TFormPrincipal::criarControles() {
    FGrupoCertificado = Filho<QGroupBox>(this, QString(" Certificado "));
    FGrupoCertificado->setObjectName("GroupBoxCertificado");
    FGrupoCertificado->setGeometry(8, 4, 497, 72);
    FLabelNumSerie = report::plainLabel(QString("Número de Série"), FGrupoCertificado);
    FEditCertNumSerie = Filho<QLineEdit>(FGrupoCertificado);
    FEditCertNumSerie->setObjectName("EditCert_NumSerie");
    FEditCertNumSerie->setReadOnly(true);
    FBitBtnSelecionaCertificado =
        Filho<QPushButton>(FGrupoCertificado, QString("&Selecionar Certificado"));
    FBitBtnSelecionaCertificado->setObjectName("BitBtnSelecionaCertificado");
    FLabelCertValidade = report::plainLabel(QString("Válido até..."), FGrupoCertificado);
    FLabelCertValidade->setObjectName("LabelCert_Validade");
    QFont negrito = font();
    negrito.setBold(true);
    FLabelCertValidade->setFont(negrito);

    struct Botao {
        const char *nome;
        const char *legenda;
        void (TFormPrincipal::*clique)();
    };
    const Botao botoes[3][3] = {
        {{"BitBtnStatusServ", "S&tatus Serviço", &TFormPrincipal::BitBtnStatusServClick},
         {"BitBtnGerarNFe", "&Gerar NF-e", &TFormPrincipal::BitBtnGerarNFeClick},
         {"BitBtnCancelaNFe", "&Cancelar NF-e", &TFormPrincipal::BitBtnCancelaNFeClick}},
        {{"BitBtnImpXML", "&Importar XML", &TFormPrincipal::BitBtnImpXMLClick},
         {"Button1", "Visualizar  DANFE", &TFormPrincipal::Button1Click},
         {"ButtonInutilizar", "Inutilizar", &TFormPrincipal::ButtonInutilizarClick}},
        {{"ButtonConsultapelachave", "Consulta pela chave",
          &TFormPrincipal::ButtonConsultapelachaveClick},
         {"ButtonCCE", "Carta de Correção", &TFormPrincipal::ButtonCCEClick},
         {"BitBtn1", "&Gerar NF-e por XML", &TFormPrincipal::BitBtn1Click}},
    };
    QWidget *anterior = FBitBtnSelecionaCertificado;
    setTabOrder(FEditCertNumSerie, FBitBtnSelecionaCertificado);
    for (int linha = 0; linha < 3; ++linha) {
        for (int coluna = 0; coluna < 3; ++coluna) {
            const Botao &b = botoes[linha][coluna];
            QPushButton *botao = Filho<QPushButton>(this, Q(b.legenda));
            botao->setObjectName(b.nome);
            FBotoes.push_back(botao);
            QObject::connect(botao, &QPushButton::clicked,
                             [this, clique = b.clique] { (this->*clique)(); });
            setTabOrder(anterior, botao);
            anterior = botao;
        }
    }
    QObject::connect(FBitBtnSelecionaCertificado, &QPushButton::clicked,
                     [this] { BitBtnSelecionaCertificadoClick(); });
    QObject::connect(FEditCertNumSerie, &QLineEdit::editingFinished,
                     [this] { executar([this] { AjustarCertificado(false, ""); }); });

    FPageControlLog = Filho<QTabWidget>(this);
    FPageControlLog->setObjectName("PageControlLog");
    // Every tab in sight: the window widens rather than scroll the tabs.
    FPageControlLog->setUsesScrollButtons(false);
    FPageControlLog->setElideMode(Qt::ElideNone);
    setTabOrder(anterior, FPageControlLog);
    FMemoRespostas = Memo(FPageControlLog, "MemoRespostas", true);
    Aba(FPageControlLog, "TabSheetRespostas", "Respostas", FMemoRespostas);
    FWebBrowserResposta = VisaoXml(FPageControlLog, "WebBrowserResposta");
    Aba(FPageControlLog, "TabSheetWebBrowser", "XML", FWebBrowserResposta);
    FMemoLog = Memo(FPageControlLog, "MemoLog", false);
    Aba(FPageControlLog, "TabSheetLog", "Log", FMemoLog);
    FMemoRespostaWS = Memo(FPageControlLog, "MemoRespostaWS", true);
    Aba(FPageControlLog, "TabSheetRetornoWS", "Retorno WS", FMemoRespostaWS);
    FListBoxConfig = Filho<QListWidget>(FPageControlLog);
    FListBoxConfig->setObjectName("ListBoxConfig");
    Aba(FPageControlLog, "TabSheetConfig", "Configurações", FListBoxConfig);
    FTreeViewRetornoConsulta = Filho<QTreeWidget>(FPageControlLog);
    FTreeViewRetornoConsulta->setObjectName("TreeViewRetornoConsulta");
    FTreeViewRetornoConsulta->setHeaderHidden(true);
    Aba(FPageControlLog, "TabSheetRetornoConsulta", "RetornoConsulta NFe 2.01",
        FTreeViewRetornoConsulta);
    FWBResposta = VisaoXml(FPageControlLog, "WBResposta");
    Aba(FPageControlLog, "TabSheetWBResposta", "XML Resposta 2", FWBResposta);
}

std::string TFormPrincipal::numSerie() const {
    return FComControles ? FEditCertNumSerie->text().toStdString() : FTextos.numSerie;
}

void TFormPrincipal::definirNumSerie(const std::string &serie) {
    if (FComControles)
        FEditCertNumSerie->setText(Q(serie));
    else
        FTextos.numSerie = serie;
}

void TFormPrincipal::dimensionar() {
    constexpr int kLargura = 513;
    constexpr int kAltura = 531;
    constexpr int kAlturaAbas = 313;
    constexpr int kMargem = 8;

    // The certificate group: label, the serial (room for 40 digits) and the
    // button in one row, the validity below the serial.
    const QFontMetrics metricas = FEditCertNumSerie->fontMetrics();
    const int larguraRotulo =
        std::max(104, FLabelNumSerie->fontMetrics().horizontalAdvance(FLabelNumSerie->text()) + 4);
    const int larguraSerie = std::max(196, metricas.horizontalAdvance(QString(40, u'0')) + 16);
    const int larguraBotaoCert = std::max(165, FBitBtnSelecionaCertificado->sizeHint().width());
    const int xSerie = 10 + larguraRotulo + 4;
    const int xBotaoCert = xSerie + larguraSerie + kMargem;
    const int larguraGrupo = xBotaoCert + larguraBotaoCert + 10;

    // Three columns of buttons wide enough for their captions.
    int larguraBotao = 160;
    for (const QPushButton *botao : FBotoes)
        larguraBotao = std::max(larguraBotao, botao->sizeHint().width());

    const int largura = std::max({kLargura, FPageControlLog->minimumSizeHint().width(),
                                  larguraGrupo + 2 * kMargem, 3 * larguraBotao + 4 * kMargem});

    FGrupoCertificado->setGeometry(kMargem, 4, largura - 2 * kMargem, 72);
    FLabelNumSerie->setGeometry(10, 24, larguraRotulo, 17);
    FEditCertNumSerie->setGeometry(xSerie, 20, larguraSerie, 23);
    const int xBotao = FGrupoCertificado->width() - 10 - larguraBotaoCert;
    FBitBtnSelecionaCertificado->setGeometry(xBotao, 19, larguraBotaoCert, 25);
    FLabelCertValidade->setGeometry(xSerie, 48, xBotao - xSerie, 17);

    larguraBotao = (largura - 4 * kMargem) / 3;
    for (std::size_t i = 0; i < FBotoes.size(); ++i) {
        const int linha = static_cast<int>(i / 3);
        const int coluna = static_cast<int>(i % 3);
        FBotoes[i]->setGeometry(kMargem + coluna * (larguraBotao + kMargem), 84 + linha * 40,
                                larguraBotao, 33);
    }
    FPageControlLog->setGeometry(0, kAltura - kAlturaAbas, largura, kAlturaAbas);
    setFixedSize(largura, kAltura);

    if (const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        move(area.x() + (area.width() - largura) / 2, area.y() + (area.height() - kAltura) / 2);
    }
}

// --- Start-up --------------------------------------------------------------------

void TFormPrincipal::FormCreate() {
    try {
        // A data folder that cannot be written stops the start-up here,
        // named, before anything else fails for it.
        VerificarPastaDeDados(FOpcoes.pastas);
        FMotor =
            FOpcoes.criarMotor ? FOpcoes.criarMotor(*this) : std::make_unique<TProcessoNFe>(*this);
        // The component asks the person through the program's dialogs: the
        // certificate picker and a smart card's PIN.
        FInterfaceUsuario = std::make_unique<TInterfaceUsuario>(*FDialogos);
        FInterfaceUsuario->SetSeletor(SeletorDeCertificados(
            this, *FDialogos,
            FOpcoes.importarPfx ? FOpcoes.importarPfx
                                : [](const std::string &arquivo,
                                     const std::string &s) { return ImportarPfx(arquivo, s); },
            FSerieImportada));
        FMotor->OrvoNFePrincipal().SetInterfaceUsuario(FInterfaceUsuario.get());
        semPreviewSemTela();
        adiarPreviewsNaTela();
        FConfigIni = FOpcoes.pastas.dados / kArquivoConfiguracaoPrograma;
        if (FComControles)
            FPageControlLog->setCurrentIndex(0);
        LerConfiguracao();
        // Emptying the working folder is the start-up's only work there.
        travarPastaDeDados();
        FMotor->ClearTempDir();
        setWindowTitle(windowTitle() + " - Ver. 2019-04-01");
        FOperacao = OperacaoDoParametro(ValorParametro(FOpcoes.argumentos, "-op", ""));
    } catch (const EPastaSemGravacao &e) {
        FFalhaInicio = e.what();
        if (FLinhaDeComando)
            GravarErroDeInicio(FOpcoes.pastas, ValorParametro(FOpcoes.argumentos, "-ini", ""),
                               FFalhaInicio, FRelogio);
    } catch (const std::exception &e) {
        FFalhaInicio = e.what();
        if (FFalhaInicio.empty())
            FFalhaInicio = "Falha ao iniciar o programa.";
    }
    // A command-line run without a screen keeps the data folder until it
    // ends; the window holds it only while it works there, and after a
    // failed start-up nothing does.
    if (!FLinhaDeComando || FDialogos->Interativo() || !FFalhaInicio.empty())
        FTrava.Release();
}

void TFormPrincipal::travarPastaDeDados() {
    if (FTrava.Held())
        return;
    const bool naTela = FDialogos->Interativo();
    const auto ocultar = scopeExit([this] { FStatus.OcultarStatus(); });
    FileLock::Pause pausa;
    if (naTela)
        pausa = [this](std::chrono::milliseconds intervalo) { return esperarNaTela(intervalo); };
    FTrava = TravarPastaDeDados(
        FOpcoes.pastas, EsperaPelaPastaDeDados(),
        [this, naTela](const std::string &aviso) {
            std::cerr << aviso << std::endl;
            if (naTela)
                FStatus.MostrarEspera(aviso);
        },
        pausa);
}

bool TFormPrincipal::esperarNaTela(std::chrono::milliseconds intervalo) {
    QEventLoop laco;
    QTimer::singleShot(intervalo, &laco, &QEventLoop::quit);
    laco.exec();
    return !FStatus.EsperaCancelada();
}

void TFormPrincipal::semPreviewSemTela() {
    if (FDialogos->Interativo())
        return;
    FPreviewSemTela = std::make_unique<PreviewSemTela>();
    for (TOrvoDFeDANFeReport *impressora : {&FMotor->ImpressoraA4(), &FMotor->ImpressoraNFCe()}) {
        if (auto *a4 = dynamic_cast<TOrvoNFeDANFeRL *>(impressora))
            a4->SetPortaPreview(FPreviewSemTela.get());
        if (auto *cupom = dynamic_cast<TOrvoNFeDANFCeFortes *>(impressora)) {
            cupom->TelaDisponivel = [] { return false; };
            cupom->PortaVisualizacao = FPreviewSemTela.get();
        }
    }
}

void TFormPrincipal::adiarPreviewsNaTela() {
    if (!FDialogos->Interativo())
        return;
    // The receipt component previews nothing in an operation (it prints or
    // writes its PDF); the A4 one previews the event reports.
    auto *a4 = dynamic_cast<TOrvoNFeDANFeRL *>(&FMotor->ImpressoraA4());
    if (a4 == nullptr)
        return;
    // The preview it had (the modal one unless another was set), made only
    // when first shown.
    report::PreviewPort *anterior = a4->PortaPreviewDefinida();
    FPreviewAdiavel = std::make_unique<PreviewAdiavel>(
        [this, a4, anterior]() -> report::PreviewPort & {
            if (anterior != nullptr)
                return *anterior;
            if (!FPreviewDaTela)
                FPreviewDaTela = std::make_unique<report::QtPreview>(&a4->PortaImpressora());
            return *FPreviewDaTela;
        },
        [this](std::function<void()> mostrar) { return adiarAteLiberar(std::move(mostrar)); });
    a4->SetPortaPreview(FPreviewAdiavel.get());
}

void TFormPrincipal::LerConfiguracao() {
    FConfigPrograma = LerConfiguracaoPrograma(FConfigIni);
    // The password is handed to the configuration below and not kept here.
    const std::string senha = std::exchange(FConfigPrograma.Senha, std::string());
    if (FConfigPrograma.senhaLegivelPorOutros) {
        const std::string aviso = "Aviso: " + FConfigIni.string() +
                                  " guarda a senha do certificado e pode ser lido por outros "
                                  "usuários; remova a chave Senha ou restrinja o arquivo "
                                  "(chmod 600).";
        AdicionarLog(aviso);
        if (!FLinhaDeComando)
            std::cerr << aviso << std::endl;
    }
    FInternalConfig = LerConfiguracaoEmpresa(FOpcoes.pastas.dados / kArquivoConfiguracaoEmpresa);

    // The component: state, environment, emission form, folders and the
    // program's own settings. Done before the certificate, so that the
    // folders are right even when no certificate can be loaded.
    TConfiguracoesNFe &cfg = FMotor->OrvoNFePrincipal().Configuracoes();
    if (cfg.Geral().SSLCryptLib() == TSSLCryptLib::cryNone) {
        // The certificate store, signing on libxml2 and the system's HTTPS
        // engine, unless the component came with a back-end of its own.
        cfg.Geral().SetSSLLib(TSSLLib::libWinCrypt);
        cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    }
    if (!FConfigPrograma.HttpLib.empty()) {
        const std::string lib = lowerAscii(FConfigPrograma.HttpLib);
        if (lib == "winhttp")
            cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        else if (lib == "openssl")
            cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        else
            throw EOrvoException("Biblioteca HTTP desconhecida em " + FConfigIni.string() +
                                 " [WebServices] HttpLib: " + FConfigPrograma.HttpLib +
                                 " (use WinHttp ou OpenSSL)");
    }
    if (FConfigPrograma.TimeOut > 0)
        cfg.WebServices().SetTimeOut(FConfigPrograma.TimeOut);
    if (FConfigPrograma.Tentativas > 0)
        cfg.WebServices().SetTentativas(FConfigPrograma.Tentativas);
    cfg.WebServices().SetUF(FInternalConfig.UF);
    bool ok = false;
    const TpcnTipoAmbiente ambiente =
        CodigoParaTipoAmbiente(ok, std::to_string(FInternalConfig.Ambiente));
    cfg.WebServices().Ambiente = ok ? ambiente : TpcnTipoAmbiente::taHomologacao;
    cfg.WebServices().Visualizar = false;
    const std::string formaEmissao = ValorParametro(FOpcoes.argumentos, "-fm", "1");
    const TpcnTipoEmissao tipoEmissao = CodigoParaTipoEmissao(ok, formaEmissao);
    if (ok)
        cfg.Geral().FormaEmissao = tipoEmissao;
    cfg.Geral().Salvar = true;
    if (!FConfigPrograma.IniServicos.empty())
        cfg.Arquivos().SetIniServicos(FConfigPrograma.IniServicos);
    if (!FConfigPrograma.ArquivoCA.empty())
        cfg.WebServices().SetArquivoCA(FConfigPrograma.ArquivoCA);
    EngineSettings settings;
    settings.pastas = FOpcoes.pastas;
    settings.CSC = FConfigPrograma.CSC;
    if (!FConfigPrograma.IdCSC.empty())
        settings.IdCSC = FConfigPrograma.IdCSC;
    settings.Fabricante.CNPJ = FConfigPrograma.RespTecCNPJ;
    settings.Fabricante.xContato = FConfigPrograma.RespTecContato;
    settings.Fabricante.email = FConfigPrograma.RespTecEmail;
    settings.Fabricante.fone = FConfigPrograma.RespTecFone;
    settings.ImprimirEmPDF = FConfigPrograma.ImprimirEmPDF;
    settings.limiteDoVisualizador = LimiteDoVisualizador();
    FMotor->AplicarConfiguracao(settings);
    if (FLinhaDeComando && OperacaoDoParametro(ValorParametro(FOpcoes.argumentos, "-op", "")) ==
                               TOperacaoNFe::opEnviar)
        FMotor->AdiantarEmissao();

    definirNumSerie(FConfigPrograma.NumSerie);
    AjustarCertificado(numSerie().empty(), senha);

    const fs::path pastaXml = FOpcoes.pastas.dados / "Arquivos XML";
    forceDirectories(pastaXml);
    FOpenDialogIniNFe.pastaInicial = pastaXml.string();

    DadosListaConfiguracao dados;
    dados.numeroSerie = numSerie();
    dados.empresa = FInternalConfig;
    dados.formaEmissao = formaEmissao;
    dados.pastaXml = cfg.Arquivos().PathSalvar();
    dados.arquivoDados = ValorParametro(FOpcoes.argumentos, "-ini", "");
    // Made without controls too: an emission form it cannot name (-fm)
    // stops the start-up.
    const std::vector<std::string> linhas = LinhasConfiguracao(dados);
    if (FComControles) {
        FListBoxConfig->clear();
        for (const std::string &linha : linhas)
            FListBoxConfig->addItem(Q(linha));
    }
    FIniNFE = dados.arquivoDados;
}

void TFormPrincipal::AjustarCertificado(bool selecionar, const std::string &senha) {
    TOrvoNFe &nfe = FMotor->OrvoNFePrincipal();
    if (selecionar && !FDialogos->Interativo()) {
        definirNumSerie("");
        throw EOrvoException("Nenhum certificado configurado: informe [Certificado] NumSerie em " +
                             FConfigIni.string() +
                             " ou importe um certificado com \"orvo-nfe --importar-pfx "
                             "<arquivo>\". Sem tela não é possível escolher um certificado.");
    }
    try {
        if (selecionar) {
            TDFeSSL *ssl = nfe.SSL().Fachada();
            if (ssl == nullptr)
                throw EOrvoException("Seleção de certificado indisponível.");
            std::string serie = ssl->SelecionarCertificado();
            if (serie.empty())
                serie = FSerieImportada;
            // Cancelled: the certificate that was there stays.
            if (serie.empty())
                serie = numSerie();
            definirNumSerie(serie);
            if (!serie.empty())
                nfe.Configuracoes().Certificados().SetNumeroSerie(serie);
        } else {
            nfe.Configuracoes().Certificados().SetNumeroSerie(numSerie());
            if (!trim(senha).empty())
                nfe.Configuracoes().Certificados().SetSenha(senha);
        }
    } catch (const std::exception &) {
        definirNumSerie("");
    }
    // Loads the certificate: one that cannot be used shows at start-up.
    std::string validade;
    try {
        validade = "Válido até: " + dateToBr(nfe.SSL().CertDataVenc());
    } catch (const EOrvoDFeException &e) {
        const std::string mensagem = e.what();
        if (!mensagem.starts_with(kSerieForaDoRepositorio))
            throw;
        throw EOrvoDFeException(mensagem + " O número de série vem de [Certificado] NumSerie em " +
                                FConfigIni.string() +
                                ": informe o de um certificado do repositório do usuário ou "
                                "importe o certificado com \"orvo-nfe --importar-pfx "
                                "<arquivo>\".");
    }
    if (FComControles)
        FLabelCertValidade->setText(Q(validade));
}

void TFormPrincipal::AjustarFiltroAbertura(bool requestIni) {
    if (requestIni) {
        FOpenDialogIniNFe.filtro = "Arquivos de Nota Fiscal|*.ini|Todos os Arquivos|*.*";
        FOpenDialogIniNFe.extensaoPadrao = "*.ini";
    } else {
        FOpenDialogIniNFe.filtro = "Arquivos XML de Nota Fiscal|*.xml|Todos os Arquivos|*.*";
        FOpenDialogIniNFe.extensaoPadrao = "*.xml";
    }
}

// --- Command line and shut-down --------------------------------------------------

void TFormPrincipal::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (FMostrado)
        return;
    FMostrado = true;
    // After the window has been painted.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TFormPrincipal::FormShow() {
    if (!FFalhaInicio.empty()) {
        if (FLinhaDeComando)
            encerrarLinhaDeComando(CodigoSaida::nadaExecutado, FFalhaInicio);
        else
            FDialogos->ErroPadrao(FFalhaInicio);
        return;
    }
    if (!FLinhaDeComando)
        return;

    // What cannot run: without a screen the run ends, with one the window
    // stays open for the user.
    const auto nadaExecutado = [this](const std::string &mensagem) {
        if (!FDialogos->Interativo()) {
            encerrarLinhaDeComando(CodigoSaida::nadaExecutado, mensagem);
        } else {
            FCodigoSaida = CodigoSaida::nadaExecutado;
            AdicionarLog(mensagem);
        }
    };
    using Operacao = OperationResult (TProcessoNFe::*)(const std::string &);
    Operacao operacao = nullptr;
    switch (FOperacao) {
    case TOperacaoNFe::opEnviar:
        operacao = &TProcessoNFe::GerarNFe;
        break;
    case TOperacaoNFe::opCancelar:
        operacao = &TProcessoNFe::CancelarNFe;
        break;
    case TOperacaoNFe::opCCE:
        operacao = &TProcessoNFe::GerarCCE;
        break;
    case TOperacaoNFe::opImportar:
        if (!FDialogos->Interativo()) {
            nadaExecutado(kImportarSemTela);
            return;
        }
        FCodigoSaida = CodigoSaida::nadaExecutado;
        BitBtnImpXMLClick();
        encerrarLinhaDeComando(FCodigoSaida);
        return;
    case TOperacaoNFe::opInutilizar:
        nadaExecutado(kInutilizaSoPelaJanela);
        return;
    case TOperacaoNFe::opNenhum:
        nadaExecutado("Operação desconhecida: \"" + ValorParametro(FOpcoes.argumentos, "-op", "") +
                      "\" (use -opENVIAR, -opCANCELAR, -opCCE ou -opIMPORTAR).");
        return;
    }
    if (FIniNFE.empty()) {
        nadaExecutado("Arquivo do pedido não informado: use -ini<arquivo>.");
        return;
    }
    executar([this, operacao] {
        naPastaDeDados([this, operacao] { resultado((FMotor.get()->*operacao)(FIniNFE)); });
    });
    encerrarLinhaDeComando(FCodigoSaida);
}

CodigoSaida TFormPrincipal::ExecutarSemJanela() {
    FMostrado = true;
    FormShow();
    // The close the operation posted is done here: no event loop runs.
    QCoreApplication::removePostedEvents(this, kEventoFechar);
    if (!FOcupado)
        GravarConfiguracao();
    return FCodigoSaida;
}

void TFormPrincipal::encerrarLinhaDeComando(CodigoSaida codigo, const std::string &mensagem) {
    FCodigoSaida = codigo;
    if (!mensagem.empty())
        std::cerr << mensagem << std::endl;
    QCoreApplication::postEvent(this, std::make_unique<QEvent>(kEventoFechar).release());
}

bool TFormPrincipal::event(QEvent *e) {
    if (e->type() == kEventoFechar) {
        close();
        return true;
    }
    return QWidget::event(e);
}

void TFormPrincipal::closeEvent(QCloseEvent *e) {
    if (FOcupado) {
        e->ignore();
        return;
    }
    GravarConfiguracao();
    e->accept();
}

void TFormPrincipal::GravarConfiguracao() {
    // A serial that could not be used at start-up leaves the edit empty; the
    // stored one is kept for the next start rather than wiped.
    const std::string serie = numSerie();
    if (!serie.empty() && !FConfigIni.empty()) {
        try {
            GravarNumeroSerie(FConfigIni, serie);
        } catch (const std::exception &e) {
            std::cerr << e.what() << std::endl;
        }
    }
    iniciarProgramaEncerramento();
}

void TFormPrincipal::iniciarProgramaEncerramento() {
    const std::string &programa = FConfigPrograma.ProgramaEncerramento;
    if (programa.empty())
        return;
    try {
        if (const auto motivo = MotivoRecusaProgramaEncerramento(programa))
            throw EOrvoException("Programa de encerramento não iniciado: " + *motivo);
        IniciarProgramaDestacado(programa, {});
    } catch (const std::exception &e) {
        AdicionarLog(e.what());
        if (!FLinhaDeComando)
            std::cerr << e.what() << std::endl;
    }
}

// --- Buttons ------------------------------------------------------------------------

void TFormPrincipal::executar(const std::function<void()> &acao) {
    if (FOcupado)
        return;
    FOcupado = true;
    FFalhasDeImpressao.clear();
    const auto livre = scopeExit([this] { FOcupado = false; });
    try {
        if (!FMotor)
            throw EOrvoException(FFalhaInicio.empty() ? "Programa não iniciado." : FFalhaInicio);
        acao();
    } catch (const EEsperaInterrompida &e) {
        // The person chose to stop: nothing ran, and nobody needs a box.
        FCodigoSaida = CodigoSaida::nadaExecutado;
        AdicionarLog(e.what());
        std::cerr << e.what() << std::endl;
    } catch (const std::exception &e) {
        falhou(e.what());
    } catch (...) {
        falhou("Erro desconhecido.");
    }
}

void TFormPrincipal::naPastaDeDados(const std::function<void()> &trabalho) {
    const bool travou = !FTrava.Held();
    if (travou && FDialogos->Interativo())
        entregarPinAntes();
    travarPastaDeDados();
    const bool adiando = FDialogos->Interativo() && !FAdiando;
    if (adiando)
        FAdiando = true;
    // With the folder held no PIN dialog opens.
    const bool semPin = FInterfaceUsuario->SemDialogoDePin();
    FInterfaceUsuario->SetSemDialogoDePin(true);
    // Released before any box the work kept for later is shown.
    const auto fim = [this, travou, adiando, semPin] {
        FInterfaceUsuario->SetSemDialogoDePin(semPin);
        if (travou)
            FTrava.Release();
        if (!adiando)
            return;
        FAdiando = false;
        for (const auto &mostrar : std::exchange(FAdiados, {})) {
            try {
                mostrar();
            } catch (const std::exception &e) {
                // What the engine did stands; only the showing failed, and
                // the run says so as it says of a print that failed.
                AdicionarLog(e.what());
                std::cerr << e.what() << std::endl;
                if (FCodigoSaida == CodigoSaida::sucesso)
                    FCodigoSaida = CodigoSaida::falhaImpressao;
            }
        }
    };
    try {
        trabalho();
    } catch (...) {
        fim();
        throw;
    }
    fim();
}

bool TFormPrincipal::adiarAteLiberar(std::function<void()> mostrar) {
    if (!FAdiando)
        return false;
    FAdiados.push_back(std::move(mostrar));
    return true;
}

void TFormPrincipal::entregarPinAntes() {
    TDFeSSL *ssl = FMotor->OrvoNFePrincipal().SSL().Fachada();
    if (ssl == nullptr)
        return;
    try {
        ssl->EntregarPinDoCartao();
    } catch (const std::exception &) {
        // The engine meets it again, with the folder held and no dialog, and
        // reports it as the operation's failure (a PIN not given included).
    }
}

void TFormPrincipal::caixa(void (Dialogos::*mostrar)(const std::string &),
                           const std::string &texto) {
    if (!adiarAteLiberar([this, mostrar, texto] { (FDialogos.get()->*mostrar)(texto); }))
        (FDialogos.get()->*mostrar)(texto);
}

void TFormPrincipal::resultado(OperationResult r) {
    FOperacaoExecutada = true;
    FCodigoSaida = CodigoDoResultado(r);
    if (r == OperationResult::Falha)
        respostasAVista();
    // Accepted, but its document was not printed: told as a failure is, the
    // accepted answer left on "XML".
    if (r == OperationResult::SucessoImpressaoFalhou && !FFalhasDeImpressao.empty()) {
        SetMemoRespostas(FFalhasDeImpressao);
        respostasAVista();
        if (FDialogos->Interativo())
            caixa(&Dialogos::ErroPadrao, FFalhasDeImpressao);
    }
}

void TFormPrincipal::falhou(const std::string &mensagem) {
    FStatus.OcultarStatus();
    FCodigoSaida = CodigoSaida::falha;
    // "Respostas" holds this failure, not what an earlier operation answered.
    SetMemoRespostas(mensagem);
    respostasAVista();
    FDialogos->ErroPadrao(mensagem);
}

void TFormPrincipal::respostasAVista() {
    // An operation that failed has its message on "Respostas" (a refusal
    // there alone), and no earlier answer may stay in view in its place.
    if (FComControles)
        FPageControlLog->setCurrentWidget(FMemoRespostas->parentWidget());
}

std::optional<std::string> TFormPrincipal::escolherArquivo(bool requestIni) {
    AjustarFiltroAbertura(requestIni);
    const auto arquivo = FDialogos->AbrirArquivo(FOpenDialogIniNFe);
    if (!arquivo || !fs::is_regular_file(*arquivo))
        return std::nullopt;
    return arquivo;
}

void TFormPrincipal::BitBtnSelecionaCertificadoClick() {
    executar([this] { AjustarCertificado(true, ""); });
}

void TFormPrincipal::BitBtnStatusServClick() {
    executar([this] {
        SetMemoRespostas("");
        naPastaDeDados([this] { FMotor->StatusServico(); });
    });
}

// The buttons that work on a file: the person chooses it with the data
// folder free, the engine works on it with the folder locked.

void TFormPrincipal::BitBtnGerarNFeClick() {
    executar([this] {
        SetMemoRespostas("");
        if (const auto arquivo = escolherArquivo(true))
            naPastaDeDados([&] { resultado(FMotor->GerarNFe(*arquivo)); });
    });
}

void TFormPrincipal::BitBtnCancelaNFeClick() {
    executar([this] {
        SetMemoRespostas("");
        if (const auto arquivo = escolherArquivo(true))
            naPastaDeDados([&] { resultado(FMotor->CancelarNFe(*arquivo)); });
    });
}

void TFormPrincipal::BitBtnImpXMLClick() {
    executar([this] {
        SetMemoRespostas("");
        if (const auto arquivo = escolherArquivo(false))
            naPastaDeDados([&] { resultado(FMotor->ImportarXml(*arquivo)); });
    });
}

void TFormPrincipal::BitBtn1Click() {
    executar([this] {
        if (const auto arquivo = escolherArquivo(false))
            naPastaDeDados([&] { resultado(FMotor->GerarNFePorXML(*arquivo)); });
    });
}

void TFormPrincipal::ButtonCCEClick() {
    executar([this] {
        AjustarFiltroAbertura(true);
        // The folders as start-up set them, whatever an earlier operation left.
        FMotor->AplicarConfiguracao(FMotor->Configuracao());
        if (const auto arquivo = escolherArquivo(true))
            naPastaDeDados([&] { resultado(FMotor->GerarCCE(*arquivo)); });
    });
}

void TFormPrincipal::ButtonInutilizarClick() {
    executar([this] {
        // The dialog stays open as long as the person likes: the data folder
        // is locked only while a voiding is sent.
        const Inutilizador doMotor = InutilizadorDoMotor(*FMotor);
        const Inutilizador naPasta = [this, doMotor](const PedidoInutilizacao &pedido) {
            RespostaInutilizacao resposta;
            naPastaDeDados([&] { resposta = doMotor(pedido); });
            return resposta;
        };
        TFormInutiliza form(FInternalConfig.CNPJ, naPasta, *FDialogos, FRelogio, this);
        if (FDialogos->Interativo())
            form.exec();
    });
}

void TFormPrincipal::Button1Click() {
    executar([this] {
        const fs::path visualizador = FOpcoes.pastas.Visualizador();
        if (!fs::is_regular_file(visualizador)) {
            nadaImpresso("Não foi encontrado o arquivo: " + visualizador.string() + "\r\n" +
                         "para imprimir o DANFE");
            return;
        }
        const auto arquivo =
            FDialogos->AbrirArquivo({"", "Arquivos ini|*.ini", "", FOpenDialogIniNFe.pastaInicial});
        if (!arquivo)
            return;
        const ProfileFile pedido(*arquivo);
        const auto protocolo = pedido.Value("ProtocoloRecebimento", "nProt");
        if (!protocolo || trim(*protocolo).empty())
            nadaImpresso("Esta NF-e não foi autorizada");
        else if (FConfigPrograma.ImprimirEmPDF)
            gerarDanfeEmPdf(visualizador, *arquivo);
        else
            IniciarVisualizador(visualizador, *arquivo);
    });
}

void TFormPrincipal::nadaImpresso(const std::string &texto) {
    SetMemoRespostas(texto);
    respostasAVista();
    MensagemSimples(texto);
}

void TFormPrincipal::gerarDanfeEmPdf(const fs::path &visualizador, const std::string &pedido) {
    // The viewer writes the PDF and prints its path, one per line; its
    // message, when it has one, goes to standard error.
    MostrarStatus("Gerando o DANFE em PDF...");
    const auto ocultar = scopeExit([this] { OcultarStatus(); });
    const ExecucaoDoVisualizador execucao =
        ExecutarVisualizador(visualizador, pedido, FMotor->Configuracao().limiteDoVisualizador);
    OcultarStatus();
    if (const auto motivo = MotivoDoPdfNaoGravado(execucao)) {
        nadaImpresso(TextoDoPdfNaoGravado(*motivo));
        return;
    }
    const std::vector<std::string> arquivos = PdfsDoVisualizador(execucao);
    std::string texto;
    // Printed all the same, with the mark on every page.
    if (execucao.codigo == kVisualizadorAssinaturaInvalida)
        texto = TextoDoPdfComAssinaturaInvalida(execucao) + "\r\n";
    texto += arquivos.size() == 1 ? "DANFE gravado em PDF:" : "DANFE gravado em PDFs:";
    for (const std::string &a : arquivos)
        texto += "\r\n" + a;
    MensagemSimples(texto);
}

void TFormPrincipal::ButtonConsultapelachaveClick() {
    executar([this] {
        const auto chave = FDialogos->PedirTexto("WebServices Consultar", "Chave da NF-e:");
        if (!chave)
            return;
        TNFeConsulta &consulta = FMotor->OrvoNFePrincipal().WebServices().Consulta();
        consulta.SetNFeChave(*chave);
        naPastaDeDados([&consulta] { consulta.Executar(); });
        SetMemoRespostas(consulta.RetWS());
        SetMemoRespostaWS(consulta.RetornoWS());
        LoadXML(*FMemoRespostas, *FWBResposta);
        LoadConsulta201(*FTreeViewRetornoConsulta, consulta.RetWS());
    });
}

// --- Display -------------------------------------------------------------------------

fs::path TFormPrincipal::ArquivoExibicao() const {
    // Named after the process: runs on one data folder never share it.
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    return FOpcoes.pastas.dados / ("temp-" + pid + ".xml");
}

void TFormPrincipal::LoadXML(QPlainTextEdit &memo, QPlainTextEdit &visao) {
    const std::string texto = memo.toPlainText().toStdString();
    writeFileAtomic(ArquivoExibicao(), texto);
    const std::string exibido = readFile(ArquivoExibicao());
    QDomDocument documento;
    if (documento.setContent(QByteArray::fromStdString(exibido)))
        visao.setPlainText(documento.toString(2));
    else
        visao.setPlainText(Q(exibido));
}

// --- EngineHost ----------------------------------------------------------------------

void TFormPrincipal::definirMemo(QPlainTextEdit *memo, std::string &semControles,
                                 const std::string &texto) {
    if (FComControles)
        memo->setPlainText(Q(texto));
    else
        semControles = texto;
}

void TFormPrincipal::SetMemoRespostas(const std::string &texto) {
    definirMemo(FMemoRespostas, FTextos.memoRespostas, texto);
}

std::string TFormPrincipal::MemoRespostas() const {
    return FComControles ? FMemoRespostas->toPlainText().toStdString() : FTextos.memoRespostas;
}

void TFormPrincipal::SetMemoRespostaWS(const std::string &texto) {
    definirMemo(FMemoRespostaWS, FTextos.memoRespostaWS, texto);
}

void TFormPrincipal::LoadXML() {
    // No view to show the answer in: no display file either.
    if (!FComControles)
        return;
    LoadXML(*FMemoRespostas, *FWebBrowserResposta);
    FPageControlLog->setCurrentWidget(FWebBrowserResposta->parentWidget());
}

void TFormPrincipal::AdicionarLog(const std::string &linha) {
    // The host of a command-line run reads the log on standard error.
    if (FLinhaDeComando)
        std::cerr << linha << std::endl;
    if (FComControles)
        FMemoLog->appendPlainText(Q(linha));
}

void TFormPrincipal::MostrarStatus(const std::string &texto) {
    // Without a screen no pop-up is made for nobody to see.
    if (FDialogos->Interativo())
        FStatus.MostrarStatus(texto);
}

void TFormPrincipal::OcultarStatus() {
    FStatus.OcultarStatus();
}

void TFormPrincipal::MensagemErro(const std::string &texto) {
    caixa(&Dialogos::MensagemErro, texto);
}

void TFormPrincipal::MensagemInfo(const std::string &texto) {
    caixa(&Dialogos::MensagemInfo, texto);
}

void TFormPrincipal::MensagemSimples(const std::string &texto) {
    caixa(&Dialogos::MensagemSimples, texto);
}

void TFormPrincipal::IniciarVisualizador(const fs::path &programa, const std::string &argumento) {
    IniciarProgramaDestacado(programa, {argumento});
}

bool TFormPrincipal::TelaParaOVisualizador() const {
    // The viewer starts on the display this process has, or on none.
    return TemTela();
}

ExecucaoDoVisualizador TFormPrincipal::ExecutarVisualizador(const fs::path &programa,
                                                            const std::string &argumento,
                                                            std::chrono::milliseconds limite) {
    return ExecutarVisualizadorEmPdf(programa, argumento, limite);
}

void TFormPrincipal::ImpressaoFalhou(const std::string &mensagem) {
    FFalhasDeImpressao += (FFalhasDeImpressao.empty() ? "" : "\r\n") + mensagem;
}

} // namespace orvo
