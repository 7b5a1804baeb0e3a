#pragma once
// A preview or a dialog that waits for a person where the test did not
// answer it fails the test instead of waiting: a modal widget that stays on
// top while the event loop runs for kPrazoSegundos is closed (rejected, when
// it is a dialog), and the running test fails naming it. The tests answer
// the boxes and dialogs they expect within a fraction of a second, and the
// slowest waits for a dialog to become active for ten seconds at most.
//
// Included by a test program, it guards every test of the program from the
// moment its application is created (the tests create it on first use,
// testing::aplicacaoQt()): the application starts it and ends it.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace orvo::testing {

class GuardaDeModais {
public:
    static constexpr int kIntervaloMs = 250;
    static constexpr int kPrazoSegundos = 30;

    // `prazoSegundos`: another bound, for the guard's own test.
    explicit GuardaDeModais(int prazoSegundos = kPrazoSegundos) : prazo_(prazoSegundos) {
        QObject::connect(&relogio_, &QTimer::timeout, [this] { conferir(); });
        relogio_.start(kIntervaloMs);
    }
    GuardaDeModais(const GuardaDeModais &) = delete;
    GuardaDeModais &operator=(const GuardaDeModais &) = delete;

    int prazoSegundos() const { return prazo_; }
    // The modal widget whose time the guard counts: the one on top at its
    // last look, null when none was.
    const QWidget *emVista() const { return visto_.data(); }

    // The modal widget as the failure names it: its class (the program's
    // own, also where it declares no Qt class of its own), its title and, for
    // a box, the beginning of its text.
    static std::string Descrever(const QWidget &modal) {
        std::string classe = modal.metaObject()->className();
        int estado = 0;
        const std::unique_ptr<char, void (*)(void *)> tipo(
            abi::__cxa_demangle(typeid(modal).name(), nullptr, nullptr, &estado), std::free);
        if (estado == 0 && tipo && classe != tipo.get())
            classe = std::string(tipo.get()) + " (" + classe + ")";
        std::string descricao = classe + " \"" + modal.windowTitle().toStdString() + "\"";
        if (const auto *caixa = qobject_cast<const QMessageBox *>(&modal))
            descricao += ": " + caixa->text().left(200).toStdString();
        return descricao;
    }

private:
    // Time is counted in the loop's turns: a test that keeps the loop from
    // running (a program it waits for) spends none of the modal's time.
    void conferir() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != visto_.data()) {
            visto_ = modal;
            voltas_ = 0;
            return;
        }
        if (modal == nullptr || ++voltas_ < prazo_ * 1000 / kIntervaloMs)
            return;
        voltas_ = 0;
        ADD_FAILURE() << "aberto à espera de uma pessoa por " << prazo_
                      << " s, sem resposta do teste; fechado: " << Descrever(*modal);
        if (auto *dialogo = qobject_cast<QDialog *>(modal))
            dialogo->done(QDialog::Rejected);
        else
            modal->close();
    }

    const int prazo_;
    QTimer relogio_;
    QPointer<QWidget> visto_;
    int voltas_ = 0;
};

namespace guarda_de_modais {

inline std::unique_ptr<GuardaDeModais> &instancia() {
    static std::unique_ptr<GuardaDeModais> guarda;
    return guarda;
}
// Ended with the application, while its event dispatcher still runs.
inline void encerrar() {
    instancia().reset();
}
inline void iniciar() {
    instancia() = std::make_unique<GuardaDeModais>();
    qAddPostRoutine(&encerrar);
}
// Called by each application as it is created (at once, if one runs).
inline const bool registrada = (qAddPreRoutine(&iniciar), true);

} // namespace guarda_de_modais

} // namespace orvo::testing
