#pragma once
// Dialogs that answer from a script and record what the forms asked.

#include "app/forms/pin_dialog.h"
#include "app/forms/user_dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace orvo::testing {

class DialogosFalsos : public Dialogos {
public:
    struct Caixa {
        std::string tipo; // "simples", "erro", "info", "padrao"
        std::string texto;
    };

    void MensagemSimples(const std::string &texto) override {
        caixas.push_back({"simples", texto});
    }
    void MensagemErro(const std::string &texto) override { caixas.push_back({"erro", texto}); }
    void MensagemInfo(const std::string &texto) override { caixas.push_back({"info", texto}); }
    void ErroPadrao(const std::string &texto) override { caixas.push_back({"padrao", texto}); }

    // The request is logged before answering, so a test sees it even when the queue is empty.
    std::optional<std::string> AbrirArquivo(const PedidoArquivo &pedido) override {
        arquivosPedidos.push_back(pedido);
        return proxima(arquivos);
    }
    std::optional<std::string> PedirTexto(const std::string &titulo,
                                          const std::string &rotulo) override {
        textosPedidos.push_back(titulo + "|" + rotulo);
        return proxima(textos);
    }
    std::optional<std::string> PedirSenha(const std::string &titulo,
                                          const std::string &rotulo) override {
        // Password prompts share textosPedidos with text prompts, as "title|label", so a test
        // checks the order across both kinds.
        textosPedidos.push_back(titulo + "|" + rotulo);
        return proxima(senhas);
    }
    // The real PIN dialog, shown modally: tests answer it as a person would.
    std::optional<std::string> PedirPinCartao(const std::string &token,
                                              const std::string &aviso) override {
        pinsPedidos.push_back(token + "|" + aviso);
        return PedirPinCartaoNaTela(nullptr, token, aviso);
    }
    bool Interativo() const override { return interativo; }

    // Answers, taken in order; an exhausted list answers "cancelled".
    std::deque<std::optional<std::string>> arquivos;
    std::deque<std::optional<std::string>> textos;
    std::deque<std::optional<std::string>> senhas;
    // Tests set this false to make Interativo() report a session without a user.
    bool interativo = true;

    std::vector<Caixa> caixas;
    std::vector<PedidoArquivo> arquivosPedidos;
    std::vector<std::string> textosPedidos;
    std::vector<std::string> pinsPedidos; // "label|aviso"

private:
    // The front is copied before it is popped. A queued std::nullopt also reads as a cancel, but
    // only once.
    static std::optional<std::string> proxima(std::deque<std::optional<std::string>> &fila) {
        if (fila.empty())
            return std::nullopt;
        auto resposta = fila.front();
        fila.pop_front();
        return resposta;
    }
};

} // namespace orvo::testing
