/*
 * Builds the certificate selection dialog and the picker callback that runs it.
 * DescreverCertificado turns a certificate into the four column texts. The constructor adds one
 * row per request certificate, sizes the columns, selects the first row and wires the buttons.
 * adicionarLinha grows the table and FCertificados together, so a row index is also an index into
 * FCertificados, with the request's certificates first and imported ones after.
 * SeletorDeCertificados depends on that order: an index past the request's count means an imported
 * certificate, which it reports through serieImportada.
 */
#include "app/forms/certificate_picker_dialog.h"

#include "app/forms/user_dialogs.h"
#include "app/forms/widgets.h"
#include "model/validation/validador.h"
#include "platform/report/plain_text.h"
#include "security/crypto/dados_certificado.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace orvo {

namespace {

// Gives the UTC calendar day of a moment as dd/mm/yyyy, or "?" when the certificate has no such
// date; the 16-byte buffer holds the ten characters and the terminator.
std::string Data(const std::optional<std::chrono::sys_seconds> &momento) {
    if (!momento)
        return "?";
    // floor, rather than a cast, keeps a moment late in a day on that day and rounds moments
    // before the epoch down to the right day.
    const std::chrono::year_month_day dia{std::chrono::floor<std::chrono::days>(*momento)};
    char texto[16];
    std::snprintf(texto, sizeof texto, "%02u/%02u/%04d", unsigned(dia.day()), unsigned(dia.month()),
                  int(dia.year()));
    return texto;
}

} // namespace

LinhaCertificado DescreverCertificado(const certstore::Certificate &c) {
    LinhaCertificado l;
    // The common name as it is written, else the whole subject.
    l.titular = c.subjectCommonName();
    if (l.titular.empty())
        l.titular = c.subjectName();
    // The ICP-Brasil fields, else the number after the name in the subject
    // ("NOME:CNPJ").
    std::string documento = c.icpBrasilCnpj();
    if (documento.empty())
        documento = c.icpBrasilCpf();
    if (documento.empty())
        documento = TDadosCertificado::GetCNPJFromSubjectName(c.subjectName());
    // Whichever of the three sources gave a number is masked; the fallbacks only run while the
    // previous one came back empty.
    l.documento = MascararCNPJCPF(documento);
    l.numeroSerie = c.serialNumber();
    // A missing end shows as "?", for example "? a 31/12/2030".
    l.validade = Data(c.notBefore()) + " a " + Data(c.notAfter());
    return l;
}

TFormCertificados::TFormCertificados(const certstore::CertificatePickerRequest &pedido,
                                     Dialogos &dialogos, ImportadorPfx importador, QWidget *parent)
    : QDialog(parent), FDialogos(dialogos), FImportador(std::move(importador)) {
    setObjectName("FormCertificados");
    setWindowTitle(
        QString::fromStdString(pedido.title.empty() ? "Selecione um Certificado" : pedido.title));
    // Only a starting size: ajustarColunas widens it once the rows are in.
    resize(720, 320);

    auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(report::plainLabel(QString::fromStdString(pedido.text), this));
    // No rows and four columns, matching the four header labels and the four texts adicionarLinha
    // puts in each row.
    FLista = Filho<QTableWidget>(this, 0, 4);
    FLista->setObjectName("ListaCertificados");
    FLista->setHorizontalHeaderLabels({"Titular", "CNPJ/CPF", "Número de Série", "Validade"});
    FLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLista->setSelectionMode(QAbstractItemView::SingleSelection);
    FLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLista->verticalHeader()->hide();
    // Every column in sight: the holder's name takes what the others leave.
    FLista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FLista->setWordWrap(false);
    layout->addWidget(FLista, 1);

    auto botoes = std::make_unique<QHBoxLayout>();
    FImportar = Filho<QPushButton>(this, QString("Importar arquivo PFX..."));
    FImportar->setObjectName("BotaoImportarPfx");
    FSelecionar = Filho<QPushButton>(this, QString("Selecionar"));
    FSelecionar->setObjectName("BotaoSelecionar");
    FSelecionar->setDefault(true);
    QPushButton *cancelar = Filho<QPushButton>(this, QString("Cancelar"));
    cancelar->setObjectName("BotaoCancelar");
    botoes->addWidget(FImportar);
    botoes->addStretch(1);
    botoes->addWidget(FSelecionar);
    botoes->addWidget(cancelar);
    // Ownership of the inner layout passes to the outer one, and setLayout gives the outer one to
    // the dialog, so the unique_ptrs are released rather than destroyed.
    layout->addLayout(botoes.release());
    setLayout(layout.release());

    for (const auto &c : pedido.certificates)
        adicionarLinha(c);
    // Runs after every row is added, because the column widths are measured from the rows present.
    ajustarColunas();
    // With an empty request nothing is selected, and Selecionar does nothing until a certificate
    // is imported.
    if (!FCertificados.empty())
        FLista->selectRow(0);

    // An import failure (bad password, unreadable file) becomes an error dialog, so no exception
    // leaves the slot into Qt's event loop.
    QObject::connect(FImportar, &QPushButton::clicked, [this] {
        try {
            ImportarClick();
        } catch (const std::exception &e) {
            FDialogos.ErroPadrao(e.what());
        }
    });
    // currentRow is -1 with no selection; the bounds check keeps FEscolha a valid FCertificados
    // index. FEscolha is set only here, so a cancelled dialog leaves it empty.
    const auto aceitar = [this] {
        const int linha = FLista->currentRow();
        if (linha < 0 || static_cast<std::size_t>(linha) >= FCertificados.size())
            return;
        FEscolha = static_cast<std::size_t>(linha);
        accept();
    };
    QObject::connect(FSelecionar, &QPushButton::clicked, aceitar);
    QObject::connect(FLista, &QTableWidget::cellDoubleClicked, aceitar);
    QObject::connect(cancelar, &QPushButton::clicked, [this] { reject(); });
}

// Measures first, with every column Interactive, so resizeColumnsToContents gives each column's
// natural width; only then does the holder's column become Stretch, whose width would follow the
// dialog rather than its text.
void TFormCertificados::ajustarColunas() {
    QHeaderView *cabecalho = FLista->horizontalHeader();
    cabecalho->setSectionResizeMode(QHeaderView::Interactive);
    FLista->resizeColumnsToContents();
    int conteudo = 0;
    for (int coluna = 0; coluna < FLista->columnCount(); ++coluna)
        conteudo += FLista->columnWidth(coluna);
    cabecalho->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int coluna = 1; coluna < FLista->columnCount(); ++coluna)
        cabecalho->setSectionResizeMode(coluna, QHeaderView::ResizeToContents);
    // Wide enough for every column, within the screen.
    const int margens = 2 * FLista->frameWidth() + FLista->verticalScrollBar()->sizeHint().width() +
                        layout()->contentsMargins().left() + layout()->contentsMargins().right() +
                        8;
    // Never narrower than the starting 720. For example, columns summing 900 with 40 of margins
    // give 940; on a screen 800 wide the cap makes it 760.
    int largura = std::max(720, conteudo + margens);
    // screen() can be null before the dialog is shown, so the primary screen is used; with
    // neither, the width is not capped.
    if (const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen())
        largura = std::min(largura, tela->availableGeometry().width() * 95 / 100);
    resize(largura, height());
}

void TFormCertificados::adicionarLinha(const certstore::Certificate &certificado) {
    const LinhaCertificado l = DescreverCertificado(certificado);
    const int linha = FLista->rowCount();
    FLista->insertRow(linha);
    // Same order as the header labels.
    const std::string colunas[] = {l.titular, l.documento, l.numeroSerie, l.validade};
    for (int coluna = 0; coluna < 4; ++coluna)
        FLista->setItem(
            linha, coluna,
            std::make_unique<QTableWidgetItem>(QString::fromStdString(colunas[coluna])).release());
    // A name cut short by a narrow screen can still be read whole, as
    // written.
    FLista->item(linha, 0)->setToolTip(QString::fromStdString(l.titular));
    // Pushed after its row is inserted, keeping row i and FCertificados[i] the same certificate.
    FCertificados.push_back(certificado);
}

// Cancelling the file or the password returns with nothing changed; an exception from the importer
// goes up to the button's handler, which shows it.
void TFormCertificados::ImportarClick() {
    const auto arquivo =
        FDialogos.AbrirArquivo({"Importar arquivo PFX",
                                "Certificados PFX|*.pfx;*.p12|Todos os Arquivos|*.*", "*.pfx", ""});
    if (!arquivo)
        return;
    const auto senha = FDialogos.PedirSenha("Importar arquivo PFX", "Senha do certificado:");
    if (!senha)
        return;
    const certstore::Certificate importado = FImportador(*arquivo, *senha);
    // A certificate already listed, compared by thumbprint, is only selected, so the same one
    // never gets two rows.
    for (std::size_t i = 0; i < FCertificados.size(); ++i) {
        if (FCertificados[i].thumbprint() == importado.thumbprint()) {
            FLista->selectRow(static_cast<int>(i));
            return;
        }
    }
    adicionarLinha(importado);
    ajustarColunas();
    // The row just appended.
    FLista->selectRow(FLista->rowCount() - 1);
}

// dialogos and serieImportada are captured by reference and must outlive the picker; the importer
// is copied into each dialog it opens.
certstore::CertificatePicker SeletorDeCertificados(QWidget *dono, Dialogos &dialogos,
                                                   ImportadorPfx importador,
                                                   std::string &serieImportada) {
    return [dono, &dialogos, importador = std::move(importador), &serieImportada](
               const certstore::CertificatePickerRequest &pedido) -> std::optional<std::size_t> {
        // Cleared on every call, so a serial from an earlier pick is never read as this one's.
        serieImportada.clear();
        // Without interaction the picker answers "none" and shows nothing.
        if (!dialogos.Interativo())
            return std::nullopt;
        TFormCertificados form(pedido, dialogos, importador, dono);
        if (form.exec() != QDialog::Accepted || !form.Escolha())
            return std::nullopt;
        const std::size_t escolha = *form.Escolha();
        // For example, with three request certificates and one imported, choosing row 3 puts
        // FCertificados[3]'s serial number in serieImportada and returns none.
        if (escolha < pedido.certificates.size())
            return escolha;
        serieImportada = form.Certificados()[escolha].serialNumber();
        return std::nullopt;
    };
}

} // namespace orvo
