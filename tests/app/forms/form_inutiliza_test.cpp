// The voiding dialog with fake message boxes and a fake voiding service.

#include "app/forms/form_inutiliza.h"

#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/types/datetime.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvo {
namespace {

// The dialog is built with a fixed CNPJ, a service lambda, the fake dialogs and a fixed clock. The
// lambda keeps the request it got and throws EOrvoDFeException with falha's text when falha is
// set. Otherwise it answers with two fixed texts and registro, so each test drives the outcome
// through these members.
class DialogoInutilizacao : public ::testing::Test {
protected:
    // The clock is fixed, so the year field's default is predictable: 2031, as
    // JanelaEValoresIniciais expects.
    DialogoInutilizacao()
        : relogio(EncodeDateTime(2031, 7, 4, 10, 0, 0, 0)),
          form(
              "11222333000181",
              [this](const PedidoInutilizacao &p) {
                  // Kept before the throw, so a call that fails still leaves the request to
                  // inspect.
                  pedido = p;
                  if (falha)
                      throw EOrvoDFeException(*falha);
                  return RespostaInutilizacao{"<retInutNFe>102</retInutNFe>", "<soap>x</soap>",
                                              registro};
              },
              dialogos, relogio) {
        // Shown, so that focus moves and isVisible mean something in the checks below.
        form.show();
    }

    void preencher(const char *ano, const char *serie, const char *modelo, const char *ini,
                   const char *fim, const char *justificativa) {
        form.EditAno().setText(ano);
        form.EditSerie().setText(serie);
        form.EditModelo().setText(modelo);
        form.EditNumIni().setText(ini);
        form.EditNumFin().setText(fim);
        // Decoded as UTF-8, so a justification with accented letters reaches the dialog as
        // characters; the length rule counts characters, not bytes.
        form.EditJustificativa().setText(QString::fromUtf8(justificativa));
    }

    // Declared first, so the application exists before any widget. form is declared after dialogos
    // and relogio, which it is built with. pedido, falha and registro come later, but the lambda
    // reads them only when a click runs.
    QApplication &app = testing::aplicacaoQt();
    testing::DialogosFalsos dialogos;
    FixedClock relogio;
    TFormInutiliza form;
    std::optional<PedidoInutilizacao> pedido;
    std::optional<std::string> falha;
    std::string registro; // the line the service's answer ends the memo with
};

TEST_F(DialogoInutilizacao, JanelaEValoresIniciais) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Inutiliza Numeração NFe");
    EXPECT_EQ(form.size(), QSize(428, 322));
    EXPECT_EQ(form.font().family().toStdString(), "Tahoma");
    EXPECT_EQ(form.EditAno().text().toStdString(), "2031");
    EXPECT_EQ(form.EditModelo().text().toStdString(), "55");
    EXPECT_TRUE(form.EditSerie().text().isEmpty());
    EXPECT_TRUE(form.MemoResp().toPlainText().isEmpty());
    EXPECT_EQ(form.Button2().text().toStdString(), "Inutilizar");
    EXPECT_EQ(form.ButtonInutilizar().text().toStdString(), "Fechar");
    EXPECT_EQ(form.MemoResp().height(), 89);
    EXPECT_EQ(form.findChild<QLineEdit *>("EditJustificativa"), &form.EditJustificativa());

    // Tab order: top to bottom, then the two buttons.
    const QWidget *esperado[] = {&form.EditAno(),    &form.EditSerie(),
                                 &form.EditModelo(), &form.EditNumIni(),
                                 &form.EditNumFin(), &form.EditJustificativa(),
                                 &form.Button2(),    &form.ButtonInutilizar()};
    // Each widget's successor in the tab chain is compared with the next entry, up to the last
    // pair.
    for (std::size_t i = 0; i + 1 < std::size(esperado); ++i)
        EXPECT_EQ(testing::proximoNoTab(esperado[i]), esperado[i + 1]) << i;
}

// The mirror runs one way: typing the first number copies it to the last, not back.
TEST_F(DialogoInutilizacao, NumeroInicialEspelhadoNoFinal) {
    form.EditNumIni().setText("123");
    EXPECT_EQ(form.EditNumFin().text().toStdString(), "123");
    form.EditNumFin().setText("130");
    EXPECT_EQ(form.EditNumIni().text().toStdString(), "123");
}

// The checks run top to bottom and stop at the first failure. The failure shows a 'simples' box
// with its text and puts focus on that field; no request is sent and the memo is left as it was. A
// field of blanks counts as empty. The justification needs 15 characters, blanks counted, so 14
// digits fail while 13 'ç' and two blanks pass.
TEST_F(DialogoInutilizacao, VerificacoesNaOrdemComFoco) {
    const struct {
        const char *ano, *serie, *modelo, *ini, *fim, *just;
        const char *mensagem;
        // A pointer to the accessor of the field expected to get focus; nullptr in the case that
        // passes.
        QLineEdit &(TFormInutiliza::*foco)();
    } casos[] = {
        {" ", "", "", "", "", "", "Informe o ano", &TFormInutiliza::EditAno},
        {"2031", "  ", "", "", "", "", "Informe a Série", &TFormInutiliza::EditSerie},
        {"2031", "1", "", "", "", "", "Informe o Modelo", &TFormInutiliza::EditModelo},
        {"2031", "1", "55", "", "", "", "Informe Número Inicial", &TFormInutiliza::EditNumIni},
        {"2031", "1", "55", "5", "", "", "Informe Número Final", &TFormInutiliza::EditNumFin},
        {"2031", "1", "55", "5", "6", "12345678901234",
         "A justificativa tem que ter no mínimo 15 caracteres", &TFormInutiliza::EditJustificativa},
        {"2031", "1", "55", "5", "6", "ççççççççççççç  ", nullptr,
         nullptr}, // 15 characters, two of them blanks, more bytes than characters
    };
    for (const auto &c : casos) {
        dialogos.caixas.clear();
        pedido.reset();
        // Set before the click, so a refusal that cleared the memo would be seen.
        form.MemoResp().setPlainText("antes");
        preencher(c.ano, c.serie, c.modelo, c.ini, c.fim, c.just);
        form.Button2().click();
        if (c.mensagem == nullptr) {
            EXPECT_TRUE(dialogos.caixas.empty());
            EXPECT_TRUE(pedido.has_value());
            continue;
        }
        ASSERT_EQ(dialogos.caixas.size(), 1u) << c.mensagem;
        EXPECT_EQ(dialogos.caixas[0].tipo, "simples");
        EXPECT_EQ(dialogos.caixas[0].texto, c.mensagem);
        EXPECT_EQ(form.focusWidget(), &(form.*c.foco)()) << c.mensagem;
        EXPECT_FALSE(pedido.has_value()) << c.mensagem;
        EXPECT_EQ(form.MemoResp().toPlainText().toStdString(), "antes");
    }
}

// The numbers reach the request as integers, and the CNPJ is the one the dialog was built with.
// The memo holds the service's first text, two empty lines and then the second text; a non-empty
// registro is added after one more line break, as the second click shows.
TEST_F(DialogoInutilizacao, PedidoComOCnpjDaEmpresaEMemoComposto) {
    preencher("2031", "3", "65", "10", "12", "Numeracao pulada por falha");
    form.Button2().click();
    ASSERT_TRUE(pedido.has_value());
    EXPECT_EQ(pedido->CNPJ, "11222333000181");
    EXPECT_EQ(pedido->Justificativa, "Numeracao pulada por falha");
    EXPECT_EQ(pedido->Ano, 2031);
    EXPECT_EQ(pedido->Modelo, 65);
    EXPECT_EQ(pedido->Serie, 3);
    EXPECT_EQ(pedido->NumeroInicial, 10);
    EXPECT_EQ(pedido->NumeroFinal, 12);
    EXPECT_EQ(form.MemoResp().toPlainText().toStdString(),
              "<retInutNFe>102</retInutNFe>\n\n\n<soap>x</soap>");
    EXPECT_TRUE(dialogos.caixas.empty());

    // Where the record went: the memo's last line.
    registro = "Inutilização arquivada em: /d/NFE/Enviados/1-procInutNFe.xml";
    form.Button2().click();
    EXPECT_EQ(form.MemoResp().toPlainText().toStdString(),
              "<retInutNFe>102</retInutNFe>\n\n\n<soap>x</soap>\n" + registro);
}

// Unlike the checks above, a number that does not parse empties the memo and reports in the
// standard box, quoting the text '1x'.
TEST_F(DialogoInutilizacao, FalhasNaCaixaPadraoEMemoVazio) {
    // A number that is not an integer: nothing is sent.
    form.MemoResp().setPlainText("resposta anterior");
    preencher("2031", "1", "55", "1x", "2", "Numeracao pulada por falha");
    form.Button2().click();
    EXPECT_FALSE(pedido.has_value());
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    EXPECT_EQ(dialogos.caixas[0].tipo, "padrao");
    EXPECT_NE(dialogos.caixas[0].texto.find("'1x'"), std::string::npos);
    EXPECT_TRUE(form.MemoResp().toPlainText().isEmpty());

    // The service raising: the box shows its message, the dialog stays.
    dialogos.caixas.clear();
    // The exception's message goes to the box unchanged, and the memo stays empty.
    falha = "CNPJ: 11222333000100, inválido.";
    preencher("2031", "1", "55", "1", "2", "Numeracao pulada por falha");
    form.Button2().click();
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    EXPECT_EQ(dialogos.caixas[0].texto, "CNPJ: 11222333000100, inválido.");
    EXPECT_TRUE(form.MemoResp().toPlainText().isEmpty());
    EXPECT_TRUE(form.isVisible());

    // The button named ButtonInutilizar carries the caption 'Fechar' and closes the dialog;
    // Button2 is the one captioned 'Inutilizar'.
    form.ButtonInutilizar().click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace orvo
