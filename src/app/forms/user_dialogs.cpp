/*
 * Provides the two forms of the Dialogos interface. DialogosQt shows modal Qt boxes and dialogs
 * parented to `dono_`. DialogosSemTela writes every message to standard error and answers every
 * question with nothing. CriarDialogos uses TemTela to choose between them each time it is called.
 */
#include "app/forms/user_dialogs.h"

#include "app/forms/pin_dialog.h"
#include "platform/report/plain_text.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <iostream>

namespace orvo {

namespace {

QString Q(const std::string &texto) {
    return QString::fromStdString(texto);
}

// "Arquivos ini|*.ini|Todos|*.*" -> "Arquivos ini (*.ini);;Todos (*.*)"
QString FiltroQt(const std::string &filtro) {
    const QStringList partes = Q(filtro).split('|');
    QStringList filtros;
    // The parts are taken in description/pattern pairs; an odd last part without a pattern is
    // dropped.
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2)
        filtros << partes[i] + " (" + QString(partes[i + 1]).replace(';', ' ') + ")";
    return filtros.join(";;");
}

class DialogosQt final : public Dialogos {
public:
    explicit DialogosQt(QWidget *dono) : dono_(dono) {}

    // Every box shows its text as written (report::showMessage).
    void MensagemSimples(const std::string &texto) override {
        report::showMessage(dono_, QMessageBox::Information, QApplication::applicationName(),
                            Q(texto));
    }
    void MensagemErro(const std::string &texto) override {
        report::showMessage(dono_, QMessageBox::Critical, "ATENÇÃO", Q(texto));
    }
    void MensagemInfo(const std::string &texto) override {
        report::showMessage(dono_, QMessageBox::Information, "ATENÇÃO", Q(texto));
    }
    void ErroPadrao(const std::string &texto) override {
        report::showMessage(dono_, QMessageBox::Critical, QApplication::applicationName(),
                            Q(texto));
    }
    std::optional<std::string> AbrirArquivo(const PedidoArquivo &pedido) override {
        QFileDialog dialogo(dono_, Q(pedido.titulo), Q(pedido.pastaInicial),
                            FiltroQt(pedido.filtro));
        dialogo.setFileMode(QFileDialog::ExistingFile);
        QString extensao = Q(pedido.extensaoPadrao);
        // "*.ini" and ".ini" both become "ini", the form setDefaultSuffix takes, without a leading
        // dot.
        dialogo.setDefaultSuffix(extensao.remove("*.").remove('.'));
        // An accepted dialog that returns no file is treated like a cancel.
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
            return std::nullopt;
        // ExistingFile mode allows one file, so only the first entry is used.
        return dialogo.selectedFiles().first().toStdString();
    }
    std::optional<std::string> PedirTexto(const std::string &titulo,
                                          const std::string &rotulo) override {
        return pedir(titulo, rotulo, QLineEdit::Normal);
    }
    std::optional<std::string> PedirSenha(const std::string &titulo,
                                          const std::string &rotulo) override {
        return pedir(titulo, rotulo, QLineEdit::Password);
    }
    std::optional<std::string> PedirPinCartao(const std::string &token,
                                              const std::string &aviso) override {
        return PedirPinCartaoNaTela(dono_, token, aviso);
    }
    bool Interativo() const override { return true; }

private:
    // Shared by PedirTexto and PedirSenha, which differ only in the echo mode. An accepted dialog
    // with an empty field returns an empty string, not nullopt.
    std::optional<std::string> pedir(const std::string &titulo, const std::string &rotulo,
                                     QLineEdit::EchoMode modo) {
        QInputDialog dialogo(dono_);
        dialogo.setWindowTitle(Q(titulo));
        dialogo.setLabelText(Q(rotulo));
        dialogo.setTextEchoMode(modo);
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialogo.textValue().toStdString();
    }

    // Not owned; it is the parent of every box and dialog, and may be nullptr, as main passes it,
    // which makes them top-level windows.
    QWidget *dono_;
};

// Every question answers nullopt, as if it had been cancelled, so callers need no separate path
// when there is no screen. The error and information messages carry the "ATENÇÃO: " prefix that
// the Qt form puts in the caption.
class DialogosSemTela final : public Dialogos {
public:
    void MensagemSimples(const std::string &texto) override { escrever(texto); }
    void MensagemErro(const std::string &texto) override { escrever("ATENÇÃO: " + texto); }
    void MensagemInfo(const std::string &texto) override { escrever("ATENÇÃO: " + texto); }
    void ErroPadrao(const std::string &texto) override { escrever(texto); }
    std::optional<std::string> AbrirArquivo(const PedidoArquivo &) override { return std::nullopt; }
    std::optional<std::string> PedirTexto(const std::string &, const std::string &) override {
        return std::nullopt;
    }
    std::optional<std::string> PedirSenha(const std::string &, const std::string &) override {
        return std::nullopt;
    }
    std::optional<std::string> PedirPinCartao(const std::string &, const std::string &) override {
        return std::nullopt;
    }
    bool Interativo() const override { return false; }

private:
    // std::endl flushes after each message, so the line is written even if the process ends
    // abruptly afterwards.
    static void escrever(const std::string &texto) { std::cerr << texto << std::endl; }
};

} // namespace

bool TemTela() {
    // qobject_cast gives null when there is no application at all, or when it is only a
    // QCoreApplication or a QGuiApplication, which cannot show widgets.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return false;
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma == "offscreen" || plataforma == "minimal")
        return false;
    // Even on a real platform, no primary screen means nothing can be shown.
    return QGuiApplication::primaryScreen() != nullptr;
}

std::unique_ptr<Dialogos> CriarDialogos(QWidget *dono) {
    if (TemTela())
        return std::make_unique<DialogosQt>(dono);
    return std::make_unique<DialogosSemTela>();
}

} // namespace orvo
