#pragma once
// TFormInutiliza: the modal dialog in which the user voids a range of invoice
// numbers that will not be issued, in the name of the company of config.ini.

#include "platform/types/clock.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvo {

class Dialogos;
class TProcessoNFe;

struct PedidoInutilizacao {
    std::string CNPJ;
    std::string Justificativa;
    int Ano = 0;
    int Modelo = 0;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
};

struct RespostaInutilizacao {
    std::string RetWS;
    std::string RetornoWS;
    // The line that ends the memo: where the record of the voiding was filed
    // (or why it could not be); empty: none.
    std::string Registro;
};

// Runs the voiding and hands back the service's texts; failures raise.
using Inutilizador = std::function<RespostaInutilizacao(const PedidoInutilizacao &)>;

// The voiding service of the engine's component (WebServices.Inutiliza);
// the processed voiding it wrote, of an accepted range or of one voided
// already (a refusal that raises all the same, its message then naming the
// file), is filed in "Enviados" by the engine.
Inutilizador InutilizadorDoMotor(TProcessoNFe &motor);

class TFormInutiliza : public QDialog {
public:
    TFormInutiliza(std::string cnpjEmpresa, Inutilizador inutilizador, Dialogos &dialogos,
                   const Clock &relogio = DefaultClock(), QWidget *parent = nullptr);

    QLineEdit &EditAno() { return *FEditAno; }
    QLineEdit &EditSerie() { return *FEditSerie; }
    QLineEdit &EditModelo() { return *FEditModelo; }
    QLineEdit &EditNumIni() { return *FEditNumIni; }
    QLineEdit &EditNumFin() { return *FEditNumFin; }
    QLineEdit &EditJustificativa() { return *FEditJustificativa; }
    QPlainTextEdit &MemoResp() { return *FMemoResp; }
    // "Inutilizar" and "Fechar", with the names they have always had.
    QPushButton &Button2() { return *FButton2; }
    QPushButton &ButtonInutilizar() { return *FButtonInutilizar; }

    // The "Inutilizar" click.
    void Button2Click();

private:
    void FormCreate(const Clock &relogio);

    std::string FCNPJ;
    Inutilizador FInutilizador;
    Dialogos &FDialogos;
    QLineEdit *FEditAno;
    QLineEdit *FEditSerie;
    QLineEdit *FEditModelo;
    QLineEdit *FEditNumIni;
    QLineEdit *FEditNumFin;
    QLineEdit *FEditJustificativa;
    QPushButton *FButton2;
    QPushButton *FButtonInutilizar;
    QPlainTextEdit *FMemoResp;
};

} // namespace orvo
