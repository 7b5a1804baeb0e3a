#pragma once
// The Qt application object of orvo-nfe and orvo-danfe, started on the
// platforms EscolherPlataforma gives: a display that cannot be reached ends
// on Qt's offscreen platform instead of aborting the process.

#include "app/forms/command_line.h"

#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace orvo {

class AplicacaoQt {
public:
    // `argc` and `argv` as main() got them; the platform list is added as a
    // "-platform" argument of the application's own copy, so that nothing
    // the programs start inherits it. Qt's own diagnostic lines (a platform
    // it could not load, the runtime folder it chose by itself) are kept out
    // of standard error while the application lives: the programs say what
    // matters in Portuguese (AvisoTelaInacessivel).
    AplicacaoQt(int argc, char **argv, const std::string &nome);
    ~AplicacaoQt();
    AplicacaoQt(const AplicacaoQt &) = delete;
    AplicacaoQt &operator=(const AplicacaoQt &) = delete;

    // A display was asked for, and Qt ended on offscreen.
    bool TelaInacessivel() const;
    // The display the environment names ("DISPLAY=:0"), for the messages.
    const std::string &Tela() const { return escolha_.tela; }

private:
    PlataformaQt escolha_;
    std::vector<std::string> textos_;
    std::vector<char *> argv_;
    int argc_ = 0;
    std::unique_ptr<QApplication> aplicacao_;
};

} // namespace orvo
