#include "app/forms/traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace orvo {

bool CarregarTraducoesQt() {
    QCoreApplication *aplicacao = QCoreApplication::instance();
    if (aplicacao == nullptr)
        return false;
    static const char *const kPropriedade = "orvo.traducoesCarregadas";
    if (aplicacao->property(kPropriedade).toBool())
        return true;
    // Only the texts: numbers and dates keep their own fixed formats.
    const QLocale portugues(QLocale::Portuguese, QLocale::Brazil);
    auto tradutor = std::make_unique<QTranslator>(aplicacao);
    const bool carregou = tradutor->load(portugues, "qtbase", "_",
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                          QCoreApplication::installTranslator(tradutor.get());
    if (carregou)
        tradutor.release(); // owned by the application from here on
    aplicacao->setProperty(kPropriedade, carregou);
    return carregou;
}

} // namespace orvo
