/*
 * The voiding dialog and its link to the engine. InutilizadorDoMotor wraps the engine's voiding
 * web service in a callable: it clears the service, sends the request, and has the engine file the
 * processed voiding it wrote, then returns the service's texts or raises. TFormInutiliza builds
 * fixed-position fields and checks them in tab order on the "Inutilizar" click. It turns them into
 * a PedidoInutilizacao, hands that to the injected Inutilizador and writes the answer into the
 * read-only memo. Anything the click raises ends in the Dialogos error box.
 */
#include "app/forms/form_inutiliza.h"

#include "app/engine/processo_nfe.h"
#include "app/forms/user_dialogs.h"
#include "app/forms/widgets.h"
#include "platform/exceptions.h"
#include "platform/report/plain_text.h"
#include "platform/types/datetime.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace orvo {

namespace {

// Files what the service wrote of its last answer; the memo's line.
std::string arquivarInutilizacao(TProcessoNFe &motor, const TNFeInutilizacao &servico) {
    // Filled with why the filing failed; an empty returned path means nothing was filed.
    std::string falhas;
    const std::string arquivo =
        motor.ArquivarInutilizacao(servico.NomeArquivo(), servico.XML_ProcInutNFe(), falhas);
    if (!arquivo.empty())
        return (servico.cStat() == 102 ? "Inutilização arquivada em: "
                                       : "Resposta da inutilização arquivada em: ") +
               arquivo;
    // Trimmed so the sentence ends cleanly: falhas "disco cheio\n" gives "...: disco cheio. O que
    // foi gravado...", and a message already ending in '.' gets no second one.
    std::string motivo = trim(falhas);
    return "A inutilização não foi arquivada em " + motor.PastaResultado(false) + ": " + motivo +
           (motivo.ends_with('.') ? "" : ".") +
           " O que foi gravado será guardado em Recuperados no próximo início do programa.";
}

} // namespace

Inutilizador InutilizadorDoMotor(TProcessoNFe &motor) {
    // Captures the engine by reference: the callable must not outlive `motor`.
    return [&motor](const PedidoInutilizacao &p) {
        TWebServices &ws = motor.OrvoNFePrincipal().WebServices();
        TNFeInutilizacao &servico = ws.Inutilizacao();
        // Nothing of an earlier call is taken for this one's answer.
        servico.Clear();
        try {
            ws.Inutiliza(p.CNPJ, p.Justificativa, p.Ano, p.Modelo, p.Serie, p.NumeroInicial,
                         p.NumeroFinal);
        } catch (const EOrvoNFeSituacaoIndefinida &) {
            // An outcome that is still open passes on as it came, with nothing filed.
            throw;
        } catch (const std::exception &erro) {
            // A range voided already: refused, but its answer is kept.
            if (servico.XML_ProcInutNFe().empty())
                throw;
            // The refusal's own message, then on the next line where its answer was filed or why
            // it was not.
            throw EOrvoNFeException(std::string(erro.what()) + "\r\n" +
                                    arquivarInutilizacao(motor, servico));
        }
        // Registro starts empty and stays so when the service wrote no processed voiding.
        RespostaInutilizacao resposta{servico.RetWS(), servico.RetornoWS(), {}};
        if (!servico.XML_ProcInutNFe().empty())
            resposta.Registro = arquivarInutilizacao(motor, servico);
        return resposta;
    };
}

namespace {

// Label at x 16, three pixels lower than the edit at x 112, so that both read as one row.
QLineEdit *Linha(QWidget *dono, const char *rotulo, const char *nome, int y, int largura) {
    report::plainLabel(QString(rotulo), dono)->setGeometry(16, y + 3, 90, 17);
    QLineEdit *edit = Filho<QLineEdit>(dono);
    edit->setObjectName(nome);
    edit->setGeometry(112, y, largura, 23);
    return edit;
}

} // namespace

TFormInutiliza::TFormInutiliza(std::string cnpjEmpresa, Inutilizador inutilizador,
                               Dialogos &dialogos, const Clock &relogio, QWidget *parent)
    : QDialog(parent), FCNPJ(std::move(cnpjEmpresa)), FInutilizador(std::move(inutilizador)),
      FDialogos(dialogos) {
    setObjectName("FormInutiliza");
    setWindowTitle("Inutiliza Numeração NFe");
    setFont(QFont("Tahoma"));
    setFixedSize(428, 322);
    setModal(true);

    // Rows are 28 pixels apart; only the number and justification edits are wider.
    FEditAno = Linha(this, "Ano", "EditAno", 12, 80);
    FEditSerie = Linha(this, "Série", "EditSerie", 40, 80);
    FEditModelo = Linha(this, "Modelo", "EditModelo", 68, 80);
    FEditNumIni = Linha(this, "Núm Inicial", "EditNumIni", 96, 120);
    FEditNumFin = Linha(this, "Núm Final", "EditNumFin", 124, 120);
    FEditJustificativa = Linha(this, "Justificativa", "EditJustificativa", 152, 300);

    FButton2 = Filho<QPushButton>(this, QString("Inutilizar"));
    FButton2->setObjectName("Button2");
    FButton2->setGeometry(112, 184, 100, 25);
    FButtonInutilizar = Filho<QPushButton>(this, QString("Fechar"));
    FButtonInutilizar->setObjectName("ButtonInutilizar");
    FButtonInutilizar->setGeometry(224, 184, 100, 25);

    report::plainLabel(QString("Resposta do webservice"), this)->setGeometry(8, 214, 200, 17);
    FMemoResp = Filho<QPlainTextEdit>(this);
    FMemoResp->setObjectName("MemoResp");
    FMemoResp->setGeometry(8, 232, 412, 89);
    FMemoResp->setReadOnly(true);

    setTabOrder(FEditAno, FEditSerie);
    setTabOrder(FEditSerie, FEditModelo);
    setTabOrder(FEditModelo, FEditNumIni);
    setTabOrder(FEditNumIni, FEditNumFin);
    setTabOrder(FEditNumFin, FEditJustificativa);
    setTabOrder(FEditJustificativa, FButton2);
    setTabOrder(FButton2, FButtonInutilizar);
    setTabOrder(FButtonInutilizar, FMemoResp);

    // Typing the initial number copies it into the final one, so a single number is voided unless
    // the final one is changed afterwards.
    QObject::connect(FEditNumIni, &QLineEdit::textChanged,
                     [this](const QString &texto) { FEditNumFin->setText(texto); });
    // Nothing raised by the click leaves the Qt slot: every exception ends in the error box.
    QObject::connect(FButton2, &QPushButton::clicked, [this] {
        try {
            Button2Click();
        } catch (const std::exception &e) {
            FDialogos.ErroPadrao(e.what());
        } catch (...) {
            FDialogos.ErroPadrao("Erro desconhecido.");
        }
    });
    QObject::connect(FButtonInutilizar, &QPushButton::clicked, [this] { close(); });

    // Runs last, once the edits it fills exist.
    FormCreate(relogio);
}

void TFormInutiliza::FormCreate(const Clock &relogio) {
    // The year comes from the injected clock, so a run with a fixed clock gets a fixed year.
    FEditAno->setText(QString::number(YearOf(relogio.Now())));
    FEditModelo->setText("55");
}

void TFormInutiliza::Button2Click() {
    struct Verificacao {
        QLineEdit *edit;
        bool falhou;
        const char *mensagem;
    };
    const auto vazio = [](const QLineEdit *edit) { return edit->text().trimmed().isEmpty(); };
    // Every condition is worked out up front, but only the first failing one is told, and its edit
    // takes the focus.
    const Verificacao verificacoes[] = {
        {FEditAno, vazio(FEditAno), "Informe o ano"},
        {FEditSerie, vazio(FEditSerie), "Informe a Série"},
        {FEditModelo, vazio(FEditModelo), "Informe o Modelo"},
        {FEditNumIni, vazio(FEditNumIni), "Informe Número Inicial"},
        {FEditNumFin, vazio(FEditNumFin), "Informe Número Final"},
        {FEditJustificativa, FEditJustificativa->text().toUcs4().size() < 15,
         "A justificativa tem que ter no mínimo 15 caracteres"},
    };
    for (const Verificacao &v : verificacoes) {
        if (v.falhou) {
            FDialogos.MensagemSimples(v.mensagem);
            v.edit->setFocus();
            return;
        }
    }

    // Cleared before sending, so a call that raises leaves no earlier answer on view.
    FMemoResp->clear();
    const auto inteiro = [](const QLineEdit *edit) {
        return parseInt(trim(edit->text().toStdString()));
    };
    PedidoInutilizacao pedido;
    pedido.CNPJ = FCNPJ;
    pedido.Justificativa = FEditJustificativa->text().toStdString();
    pedido.Ano = inteiro(FEditAno);
    pedido.Modelo = inteiro(FEditModelo);
    pedido.Serie = inteiro(FEditSerie);
    pedido.NumeroInicial = inteiro(FEditNumIni);
    pedido.NumeroFinal = inteiro(FEditNumFin);

    // May raise; the memo then stays empty and the constructor's handler shows the message.
    const RespostaInutilizacao resposta = FInutilizador(pedido);
    FMemoResp->setPlainText(QString::fromStdString(resposta.RetWS));
    // Puts an empty line between the two service texts.
    FMemoResp->appendPlainText("\n");
    FMemoResp->appendPlainText(QString::fromStdString(resposta.RetornoWS));
    if (!resposta.Registro.empty())
        FMemoResp->appendPlainText(QString::fromStdString(resposta.Registro));
}

} // namespace orvo
