#include "app/forms/aplicacao_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>

#include <cstring>

namespace orvo {

namespace {

QtMessageHandler gAnterior = nullptr;

// Passes everything on but the platform plugins' warnings.
void semAvisosDePlataforma(QtMsgType tipo, const QMessageLogContext &contexto,
                           const QString &texto) {
    if (tipo != QtFatalMsg && contexto.category != nullptr &&
        std::strncmp(contexto.category, "qt.qpa.", 7) == 0)
        return;
    if (gAnterior != nullptr)
        gAnterior(tipo, contexto, texto);
    else
        qt_message_output(tipo, contexto, texto);
}

} // namespace

AplicacaoQt::AplicacaoQt(int argc, char **argv, const std::string &nome)
    : escolha_(EscolherPlataforma(std::vector<std::string>(argv, argv + argc))) {
    textos_.assign(argv, argv + argc);
    if (!escolha_.plataformas.empty()) {
        textos_.emplace_back("-platform");
        textos_.push_back(escolha_.plataformas);
    }
    for (std::string &texto : textos_)
        argv_.push_back(texto.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(textos_.size());
    gAnterior = qInstallMessageHandler(semAvisosDePlataforma);
    aplicacao_ = std::make_unique<QApplication>(argc_, argv_.data());
    qInstallMessageHandler(gAnterior);
    gAnterior = nullptr;
    QApplication::setApplicationName(QString::fromStdString(nome));
}

AplicacaoQt::~AplicacaoQt() = default;

bool AplicacaoQt::TelaInacessivel() const {
    return escolha_.pedeTela && QGuiApplication::platformName() == "offscreen";
}

} // namespace orvo
