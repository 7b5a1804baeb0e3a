#pragma once
// The certificate selection dialog: the store's certificates with subject,
// CNPJ or CPF, serial number and validity, and "Importar arquivo PFX..." to
// add one from a file (the password typed without echo).

#include "platform/certstore/certificate.h"
#include "platform/certstore/certificate_picker.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace orvo {

class Dialogos;

// Imports a PFX file (path, password) and returns its certificate; raises
// with the reason.
using ImportadorPfx =
    std::function<certstore::Certificate(const std::string &arquivo, const std::string &senha)>;

class TFormCertificados : public QDialog {
public:
    TFormCertificados(const certstore::CertificatePickerRequest &pedido, Dialogos &dialogos,
                      ImportadorPfx importador, QWidget *parent = nullptr);

    QTableWidget &Lista() { return *FLista; }
    QPushButton &BotaoImportar() { return *FImportar; }
    QPushButton &BotaoSelecionar() { return *FSelecionar; }

    // The certificates listed: the request's, then the imported ones.
    const std::vector<certstore::Certificate> &Certificados() const { return FCertificados; }
    // The row chosen when the dialog was accepted.
    std::optional<std::size_t> Escolha() const { return FEscolha; }

    // "Importar arquivo PFX...": file, password, import; the new certificate
    // is listed and selected.
    void ImportarClick();

private:
    void adicionarLinha(const certstore::Certificate &certificado);
    // The holder's name stretches, the other columns fit their contents and
    // the dialog widens (within the screen) until all of them are in sight.
    void ajustarColunas();

    Dialogos &FDialogos;
    ImportadorPfx FImportador;
    std::vector<certstore::Certificate> FCertificados;
    std::optional<std::size_t> FEscolha;
    QTableWidget *FLista;
    QPushButton *FImportar;
    QPushButton *FSelecionar;
};

// The picker of the security facade on this dialog. A certificate imported
// from the dialog and chosen there is not in the facade's list: its serial
// number goes to `serieImportada` and the picker answers "none".
certstore::CertificatePicker SeletorDeCertificados(QWidget *dono, Dialogos &dialogos,
                                                   ImportadorPfx importador,
                                                   std::string &serieImportada);

// The columns of a certificate in the list.
struct LinhaCertificado {
    std::string titular;
    std::string documento; // masked CNPJ or CPF
    std::string numeroSerie;
    std::string validade; // "dd/mm/aaaa a dd/mm/aaaa"
};
LinhaCertificado DescreverCertificado(const certstore::Certificate &certificado);

} // namespace orvo
