/*
 * Builds the status pop-up, a frameless, always-on-top tool window with a title strip, a status
 * strip and a hidden "Cancelar" button, and ControleStatus, which owns at most one such pop-up in
 * FForm. MostrarStatus and StatusComponente create the pop-up on demand, set its text, show it and
 * raise it, then process pending non-input events so it repaints while the caller keeps the thread
 * busy. MostrarEspera builds a taller, application-modal variant whose "Cancelar" sets
 * FEsperaCancelada. OcultarStatus, and StatusComponente with stIdle, destroy the pop-up, so the
 * next call builds a fresh one.
 */
#include "app/forms/form_status.h"

#include "app/forms/widgets.h"
#include "platform/report/plain_text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvo {

namespace {

// Makes a label owned by `dono` with a filled background of `cor`, white text and a "Segoe UI"
// font of `pixels` size; vertical centring is always added to the horizontal alignment given.
QLabel *Painel(QWidget &dono, const char *nome, const QColor &cor, int pixels, bool negrito,
               Qt::Alignment alinhamento) {
    QLabel *painel = report::plainLabel(QString(), &dono);
    painel->setObjectName(nome);
    // Without autoFillBackground the palette's Window colour would not be painted, and the strip
    // would show the black of the window behind it.
    painel->setAutoFillBackground(true);
    QPalette paleta = painel->palette();
    paleta.setColor(QPalette::Window, cor);
    paleta.setColor(QPalette::WindowText, Qt::white);
    painel->setPalette(paleta);
    QFont fonte("Segoe UI");
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    painel->setFont(fonte);
    painel->setAlignment(alinhamento | Qt::AlignVCenter);
    return painel;
}

} // namespace

TFormStatus::TFormStatus(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FormStatus");
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::black);
    setPalette(paleta);
    // The window is fixed at 521 by 62 here; ModoEspera later fixes it at 521 by 150.
    setFixedSize(521, 62);

    FTitulo = Painel(*this, "PanelTituloStatus", QColor(64, 128, 128), 11, false, Qt::AlignLeft);
    FTitulo->setText("Aguarde... Processando NF-e...");
    FTitulo->setFixedHeight(20);
    // setFixedHeight pins both the minimum and the maximum height, which is why ModoEspera has to
    // lift the maximum again.
    FStatus = Painel(*this, "PanelStatus", QColor(124, 190, 190), 16, true, Qt::AlignHCenter);
    FStatus->setFixedHeight(36);
    FStatus->clear();

    FCancelar = Filho<QPushButton>(this, QString("Cancelar"));
    FCancelar->setObjectName("BotaoCancelar");
    FCancelar->hide();

    // setLayout takes ownership of the layout, so release() hands it over. The stretch of 1 gives
    // FStatus any spare height, and the button sits at the right.
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(FTitulo);
    layout->addWidget(FStatus, 1);
    layout->addWidget(FCancelar, 0, Qt::AlignRight);
    setLayout(layout.release());
}

// Restores the minimum of 36 and lifts the maximum height, so the wrapped status text can grow
// into the taller window.
void TFormStatus::ModoEspera() {
    FStatus->setWordWrap(true);
    FStatus->setMinimumHeight(36);
    FStatus->setMaximumHeight(QWIDGETSIZE_MAX);
    FCancelar->show();
    setFixedSize(521, 150);
}

void TFormStatus::showEvent(QShowEvent *event) {
    // FisShow is set on the first show event and never cleared, so isShow reports whether the
    // pop-up has ever been shown.
    FisShow = true;
    QWidget::showEvent(event);
}

namespace {

// Centred on the screen.
void centralizar(TFormStatus &form) {
    // Without a screen the pop-up stays where it is. Example: an available area of 1920 by 1040 at
    // the origin has its centre at (959, 519), and a 521 by 62 rect has its centre at (260, 30),
    // so the pop-up moves to (699, 489).
    if (const QScreen *tela = form.screen())
        form.move(tela->availableGeometry().center() - form.rect().center());
}

} // namespace

ControleStatus::ControleStatus() = default;
ControleStatus::~ControleStatus() = default;

void ControleStatus::MostrarStatus(const std::string &texto) {
    // An existing wait pop-up from MostrarEspera is reused as it is, keeping its "Cancelar" button
    // and its modality.
    if (!FForm) {
        FForm = std::make_unique<TFormStatus>();
        centralizar(*FForm);
    }
    FForm->PanelStatus().setText(QString::fromStdString(texto));
    if (!FForm->isShow())
        FForm->show();
    FForm->raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ControleStatus::MostrarEspera(const std::string &texto) {
    // A pop-up of an operation's own takes no clicks: a new one is made.
    if (FForm && FForm->BotaoCancelar().isHidden())
        FForm.reset();
    // Only a newly built wait pop-up clears the cancel flag; a reused one keeps a click made
    // earlier.
    if (!FForm) {
        FEsperaCancelada = false;
        FForm = std::make_unique<TFormStatus>();
        FForm->ModoEspera();
        // The modality is set before the first show, because Qt applies a change of modality only
        // when the window is shown.
        FForm->setWindowModality(Qt::ApplicationModal);
        // The connection dies with the form, which this object owns, so the captured `this` stays
        // valid as long as the button can emit.
        QObject::connect(&FForm->BotaoCancelar(), &QPushButton::clicked,
                         [this] { FEsperaCancelada = true; });
        centralizar(*FForm);
    }
    FForm->PanelStatus().setText(QString::fromStdString(texto));
    if (!FForm->isShow())
        FForm->show();
    FForm->raise();
}

void ControleStatus::OcultarStatus() {
    // Destroying the form closes the window; clearing the flag makes EsperaCancelada read false
    // until the next wait.
    FForm.reset();
    FEsperaCancelada = false;
}

std::optional<std::string> TextoStatusComponente(TStatusOrvoNFe status) {
    switch (status) {
    case TStatusOrvoNFe::stNFeStatusServico:
        return "Verificando Status do serviço...";
    case TStatusOrvoNFe::stNFeRecepcao:
        return "Enviando dados da NFe...";
    case TStatusOrvoNFe::stNFeRetRecepcao:
        return "Recebendo dados da NFe...";
    case TStatusOrvoNFe::stNFeConsulta:
        return "Consultando NFe...";
    case TStatusOrvoNFe::stNFeCancelamento:
        return "Enviando cancelamento de NFe...";
    case TStatusOrvoNFe::stNFeInutilizacao:
        return "Enviando pedido de Inutilização...";
    case TStatusOrvoNFe::stNFeRecibo:
        return "Consultando Recibo de Lote...";
    case TStatusOrvoNFe::stNFeCadastro:
        return "Consultando Cadastro...";
    case TStatusOrvoNFe::stNFeEmail:
        return "Enviando Email...";
    // This branch covers stIdle and any status without a text of its own.
    default:
        return std::nullopt;
    }
}

void ControleStatus::StatusComponente(TStatusOrvoNFe status) {
    if (status == TStatusOrvoNFe::stIdle) {
        FForm.reset();
    } else {
        // Unlike MostrarStatus, this path does not centre a pop-up it creates. A status without
        // text leaves the current text, which is empty on a new pop-up.
        if (!FForm)
            FForm = std::make_unique<TFormStatus>();
        if (const auto texto = TextoStatusComponente(status))
            FForm->PanelStatus().setText(QString::fromStdString(*texto));
        if (!FForm->isShow())
            FForm->show();
        FForm->raise();
    }
    // The events are processed in both branches, also after the pop-up has been destroyed.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace orvo
