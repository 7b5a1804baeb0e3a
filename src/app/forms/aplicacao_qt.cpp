#include "app/forms/aplicacao_qt.h"

#include "platform/report/plain_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>

#include <cstring>

namespace orvo {

namespace {

QtMessageHandler gAnterior = nullptr;

// Qt's own diagnostics, in English and meant for a developer: the platform
// plugins' lines (a display that could not be reached, a session bus that is
// missing), and the runtime folder it picked by itself when XDG_RUNTIME_DIR
// is not set. Hosts read standard error; what matters there the programs say
// themselves, in Portuguese.
bool mensagemDoProprioQt(const QMessageLogContext &contexto, const QString &texto) {
    if (contexto.category != nullptr && std::strncmp(contexto.category, "qt.", 3) == 0)
        return true;
    return texto.startsWith(QLatin1String("QStandardPaths: "));
}

void semMensagensDoQt(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto) {
    if (tipo != QtFatalMsg && tipo != QtCriticalMsg && mensagemDoProprioQt(contexto, texto))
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
    gAnterior = qInstallMessageHandler(semMensagensDoQt);
    aplicacao_ = std::make_unique<QApplication>(argc_, argv_.data());
    QApplication::setApplicationName(QString::fromStdString(nome));
    report::showTextsAsWritten(*aplicacao_);
}

AplicacaoQt::~AplicacaoQt() {
    aplicacao_.reset();
    qInstallMessageHandler(gAnterior);
    gAnterior = nullptr;
}

bool AplicacaoQt::TelaInacessivel() const {
    return escolha_.pedeTela && QGuiApplication::platformName() == "offscreen";
}

} // namespace orvo
