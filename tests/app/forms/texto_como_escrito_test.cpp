// Texts that come from outside the program (a request's key, a folder's name,
// a setting, a certificate's subject, a card's label, the authority's answer)
// are shown as the characters they hold in every box, label, tooltip and
// panel, never as markup; and every box fits the screen. The same holds for
// what Qt's own dialogs draw (the file and print dialogs' questions, the
// tooltips of the file dialogs' folder panel): one rule for the whole
// process, set where the application starts. The boxes of the dialogs need a
// screen: no_servidor_x.sh runs them on an X server (ctest's
// caixas_no_servidor_x).

#include "app/forms/certificate_picker_dialog.h"
#include "app/forms/form_status.h"
#include "app/forms/guarda_de_modais.h"
#include "app/forms/pin_dialog.h"
#include "app/forms/user_dialogs.h"
#include "platform/certstore/cert_store.h"
#include "platform/report/plain_text.h"
#include "platform/report/preview.h"
#include "platform/util/files.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"
#include "support/app/texto_marcacao.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

struct Entrada {
    const char *nome;
    std::string texto;
};

// What a file or a request may hold: a plain line, and texts that Qt draws
// as markup when they are given in its automatic format, the dangerous ones
// last, so that a build that draws markup fails on the mild ones first.
std::vector<Entrada> Entradas() {
    return {
        {"linha simples", "Arquivo não encontrado: /tmp/pedido.ini"},
        {"negrito", "<b>x</b>"},
        {"fonte", "<font size=7 color=blue>OK</font>"},
        {"tabelas aninhadas", testing::TabelasAninhadas(4)},
        {"figura enorme", "<img width=30000 height=20000>"},
        {"figura de /dev/zero", "<img src=/dev/zero>"},
    };
}

// True when Qt draws a text of this format as its characters (Qt's own rule
// for a text of automatic format).
bool DesenhaComoTexto(Qt::TextFormat formato, const QString &texto) {
    return formato == Qt::PlainText || (formato == Qt::AutoText && !Qt::mightBeRichText(texto));
}

bool DesenhaComoTexto(const QLabel &rotulo) {
    return DesenhaComoTexto(rotulo.textFormat(), rotulo.text());
}

// The tooltip shown now: the label Qt shows as a tooltip window.
QLabel *DicaMostrada() {
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        auto *rotulo = qobject_cast<QLabel *>(janela);
        if (rotulo != nullptr && rotulo->windowType() == Qt::ToolTip && rotulo->isVisible())
            return rotulo;
    }
    return nullptr;
}

// A tooltip showing `texto`: drawn as written, on one line when the screen
// is wide enough for it, else in lines within the screen, all inside it.
void ConfereDica(const QLabel *dica, const std::string &texto) {
    ASSERT_NE(dica, nullptr) << "nenhuma dica na tela";
    EXPECT_TRUE(DesenhaComoTexto(*dica)) << "a dica desenha o texto como marcação";
    // A line the screen cannot hold is broken with line feeds.
    EXPECT_EQ(QString(dica->text()).remove(QLatin1Char('\n')).toStdString(), texto);
    const QRect tela = dica->screen()->geometry();
    const int linha = dica->fontMetrics().horizontalAdvance(QString::fromStdString(texto)) +
                      dica->width() - dica->contentsRect().width() + 2 * dica->margin() +
                      std::max(dica->indent(), 0);
    if (linha < tela.width()) {
        EXPECT_LT(dica->height(), 2 * dica->fontMetrics().lineSpacing())
            << "a dica não ficou numa linha";
    }
    // The window as it lies on the screen (the offscreen platform makes up a
    // frame around it).
    const QRect janela = dica->frameGeometry();
    EXPECT_TRUE(tela.contains(janela))
        << janela.width() << "x" << janela.height() << " em " << janela.x() << "," << janela.y();
}

// A box as it was about to be drawn, and its size on the screen.
struct Caixa {
    std::string titulo;
    std::string texto;
    std::string detalhes;
    bool comoTexto = false;
    bool textoCabe = false;
    QSize tamanho;
    QSize tela;
};

// Records each box the application shows and answers it with `resposta`,
// and each other label about to be drawn as markup. A box or a label that
// would draw markup is emptied before it is laid out, so that a build that
// draws markup fails here instead of reading /dev/zero or laying out tables.
// A widget is read when it is polished, after whatever the application does
// then (its own filter of the application's events is called before the
// widget's filters); a box when its label is polished: after the box itself,
// before either is laid out.
class LeitorDeCaixas : public QObject {
public:
    explicit LeitorDeCaixas(QMessageBox::StandardButton resposta = QMessageBox::Ok)
        : conferente_(*this) {
        QApplication::instance()->installEventFilter(this);
        QObject::connect(&vigia_, &QTimer::timeout, [this, resposta] {
            auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (caixa == nullptr || !caixa->isVisible())
                return;
            if (!caixas.empty()) {
                // The box itself: a window manager's frame is drawn around
                // it (and the offscreen platform makes one up).
                caixas.back().tamanho = caixa->size();
                // Laid out in the label's width, the text takes no more than the
                // label: nothing is cut at its edge.
                const QLabel *rotulo = RotuloDoTexto(*caixa);
                caixas.back().textoCabe =
                    rotulo != nullptr && rotulo->minimumSizeHint().width() <= rotulo->width() &&
                    rotulo->heightForWidth(rotulo->width()) <= rotulo->height();
                caixas.back().tela = caixa->screen()->availableGeometry().size();
            }
            caixa->button(resposta)->click();
        });
        vigia_.start(20);
    }
    ~LeitorDeCaixas() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *objeto, QEvent *evento) override {
        // Read after the application's filters, by a filter of the widget.
        if (evento->type() == QEvent::Polish && qobject_cast<QLabel *>(objeto) != nullptr)
            objeto->installEventFilter(&conferente_);
        return false;
    }

    std::vector<Caixa> caixas;
    std::vector<std::string> rotulosComMarcacao;
    std::vector<const QLabel *> rotulosLidos; // other than a box's text, when polished

private:
    // The label of a box that holds its text.
    static QLabel *RotuloDoTexto(const QMessageBox &caixa) {
        for (QLabel *rotulo : caixa.findChildren<QLabel *>())
            if (!rotulo->text().isEmpty() && rotulo->text() == caixa.text())
                return rotulo;
        return nullptr;
    }

    class Conferente : public QObject {
    public:
        explicit Conferente(LeitorDeCaixas &leitor) : leitor_(leitor) {}
        bool eventFilter(QObject *objeto, QEvent *evento) override {
            auto *rotulo = qobject_cast<QLabel *>(objeto);
            if (rotulo == nullptr || evento->type() != QEvent::Polish)
                return false;
            objeto->removeEventFilter(this);
            auto *caixa = qobject_cast<QMessageBox *>(rotulo->parent());
            if (caixa != nullptr && RotuloDoTexto(*caixa) == rotulo) {
                const bool comoTexto = DesenhaComoTexto(caixa->textFormat(), caixa->text());
                leitor_.caixas.push_back({caixa->windowTitle().toStdString(),
                                          caixa->text().toStdString(),
                                          caixa->detailedText().toStdString(),
                                          comoTexto,
                                          false,
                                          {},
                                          {}});
                if (!comoTexto)
                    caixa->setText(QString());
            } else {
                leitor_.rotulosLidos.push_back(rotulo);
                if (!DesenhaComoTexto(*rotulo)) {
                    leitor_.rotulosComMarcacao.push_back(rotulo->text().toStdString());
                    rotulo->setText(QString());
                }
            }
            return false;
        }

    private:
        LeitorDeCaixas &leitor_;
    };

    Conferente conferente_;
    QTimer vigia_;
};

void ConfereTamanho(const Caixa &caixa) {
    EXPECT_FALSE(caixa.tamanho.isEmpty());
    EXPECT_LE(caixa.tamanho.width(), caixa.tela.width());
    EXPECT_LE(caixa.tamanho.height(), caixa.tela.height());
}

void ConfereCaixa(const Caixa &caixa, const std::string &titulo, const std::string &texto) {
    EXPECT_EQ(caixa.titulo, titulo);
    EXPECT_TRUE(caixa.comoTexto) << "a caixa desenha o texto como marcação";
    EXPECT_TRUE(caixa.textoCabe) << "o texto não cabe na caixa";
    EXPECT_EQ(caixa.texto, texto);
    EXPECT_TRUE(caixa.detalhes.empty()) << caixa.detalhes;
    ConfereTamanho(caixa);
}

// A box of Qt's own dialogs about the file `nome`: drawn as written, the
// name whole in its text or, when cut, in its details, and inside the
// screen.
void ConfereCaixaQueNomeia(const Caixa &caixa, const std::string &nome) {
    EXPECT_TRUE(caixa.comoTexto) << "a caixa desenha o nome como marcação";
    EXPECT_TRUE(caixa.textoCabe) << "o texto não cabe na caixa";
    EXPECT_NE((caixa.detalhes.empty() ? caixa.texto : caixa.detalhes).find(nome), std::string::npos)
        << caixa.texto;
    ConfereTamanho(caixa);
}

// The boxes of the program's dialogs and of the preview, each with every
// text.
TEST(TextoComoEscrito, Caixas) {
    testing::aplicacaoQt();
    if (!TemTela())
        GTEST_SKIP() << "as caixas dos diálogos só abrem com tela (caixas_no_servidor_x)";
    const auto dialogos = CriarDialogos(nullptr);
    report::PreviewOptions opcoes;
    opcoes.caption = "DANFe";
    report::PreviewDialog preview(report::DisplayList{}, opcoes, nullptr);
    struct Mostra {
        const char *nome;
        std::string titulo;
        std::function<void(const std::string &)> mostrar;
    };
    const std::string programa = QApplication::applicationName().toStdString();
    const std::vector<Mostra> mostras = {
        {"MensagemErro", "ATENÇÃO", [&](const std::string &t) { dialogos->MensagemErro(t); }},
        {"MensagemInfo", "ATENÇÃO", [&](const std::string &t) { dialogos->MensagemInfo(t); }},
        {"MensagemSimples", programa, [&](const std::string &t) { dialogos->MensagemSimples(t); }},
        {"ErroPadrao", programa, [&](const std::string &t) { dialogos->ErroPadrao(t); }},
        {"erro do preview", "DANFe", [&](const std::string &t) { preview.showError(t); }},
    };
    for (const Entrada &entrada : Entradas()) {
        for (const Mostra &mostra : mostras) {
            SCOPED_TRACE(std::string(entrada.nome) + " em " + mostra.nome);
            LeitorDeCaixas leitor;
            mostra.mostrar(entrada.texto);
            ASSERT_EQ(leitor.caixas.size(), 1u);
            ConfereCaixa(leitor.caixas[0], mostra.titulo, entrada.texto);
        }
    }
}

// A text taller than the screen allows (in lines, paragraphs or TABs), or
// with a run without spaces wider than a box: the box shows its beginning
// and its end with " … " in place of what it leaves out, never cut at its
// edge, and keeps the whole text in its details. caixas_em_tela_grande runs
// it on a wide screen too.
TEST(TextoComoEscrito, CaixaCabeNaTela) {
    testing::aplicacaoQt();
    report::PreviewOptions opcoes;
    opcoes.caption = "DANFe";
    report::PreviewDialog preview(report::DisplayList{}, opcoes, nullptr);
    std::string linhas;
    for (int i = 0; i < 3000; ++i)
        linhas += "Linha " + std::to_string(i) + " de uma resposta longa\n";
    std::string paragrafos;
    for (int i = 0; i < 300; ++i)
        paragrafos += "x\u2029";
    // A run wider than any box, but narrower than two: cut in two, its
    // halves would fit.
    const int larguraDoW = QFontMetrics(QApplication::font("QMessageBox")).horizontalAdvance('W');
    const std::string corrida = "Chave: " + std::string(1330 / larguraDoW, 'W');
    const std::unique_ptr<Dialogos> dialogos = CriarDialogos(nullptr);
    for (const std::string &texto :
         {"Arquivo não encontrado: /tmp/" + testing::TabelasAninhadas(16) + "/pedido.ini",
          "config.ini [CONFIG] AMBIENTENFE: '" + testing::TabelasAninhadas(24) +
              "' não é um ambiente válido (use 1 produção ou 2 homologação).",
          testing::TabelasAninhadas(3000), linhas, std::string(20000, 'W'),
          "Chave de acesso inválida em /tmp/pedido.ini ([ChaveAcesso] id): x" +
              std::string(800, '\t') + "y",
          paragrafos, corrida}) {
        SCOPED_TRACE(texto.substr(0, 30));
        for (const bool naTela : {false, true}) {
            if (naTela && !TemTela())
                continue;
            LeitorDeCaixas leitor;
            if (naTela)
                dialogos->MensagemErro(texto);
            else
                preview.showError(texto);
            ASSERT_EQ(leitor.caixas.size(), 1u);
            const Caixa &caixa = leitor.caixas[0];
            EXPECT_TRUE(caixa.comoTexto);
            EXPECT_TRUE(caixa.textoCabe) << "o texto não cabe na caixa";
            // (The details read a paragraph separator back as a line feed.)
            EXPECT_TRUE(caixa.detalhes == QString::fromStdString(texto)
                                              .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                                              .toStdString())
                << "os detalhes não guardam o texto inteiro";
            const std::size_t corte = caixa.texto.find(" … ");
            if (corte == std::string::npos) {
                // The next texts are checked all the same.
                ADD_FAILURE() << "a caixa não diz que cortou o texto";
                continue;
            }
            const std::string comeco = caixa.texto.substr(0, corte);
            const std::string fim = caixa.texto.substr(corte + std::string(" … ").size());
            EXPECT_FALSE(comeco.empty());
            EXPECT_FALSE(fim.empty());
            EXPECT_LT(comeco.size() + fim.size(), texto.size()) << "\" … \" sem nada cortado";
            EXPECT_TRUE(texto.starts_with(comeco)) << "a caixa não mostra o começo do texto";
            EXPECT_TRUE(texto.ends_with(fim)) << "a caixa não mostra o fim do texto";
            ConfereTamanho(caixa);
        }
    }
}

// A certificate whose subject's common name is `nome`.
certstore::Certificate CertificadoDe(const std::string &nome) {
    std::string escapado;
    for (const char c : nome) {
        if (c == '/' || c == '=' || c == '\\' || c == '+')
            escapado += '\\';
        escapado += c;
    }
    const auto pasta = testing::testCertificatesDir();
    const std::string chave = (pasta / "texto-como-escrito.key").string();
    const std::string pem = (pasta / "texto-como-escrito.pem").string();
    testing::openssl({"req", "-x509", "-utf8", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                      "-subj", "/C=BR/CN=" + escapado, "-keyout", chave, "-out", pem});
    return *certstore::Certificate::fromPem(readFile(pem));
}

// The labels and tooltips that show what a card, a certificate or an
// operation wrote.
TEST(TextoComoEscrito, RotulosEDicas) {
    testing::aplicacaoQt();
    testing::DialogosFalsos dialogos;
    LeitorDeCaixas guarda;
    for (const Entrada &entrada : Entradas()) {
        SCOPED_TRACE(entrada.nome);
        const QString texto = QString::fromStdString(entrada.texto);
        guarda.rotulosLidos.clear();

        TFormPinCartao pin(entrada.texto, entrada.texto);
        const auto *token = pin.findChild<QLabel *>("LabelToken");
        ASSERT_NE(token, nullptr);
        EXPECT_TRUE(DesenhaComoTexto(*token)) << "PIN: rótulo do cartão";
        EXPECT_EQ(token->text(), "Digite o PIN do cartão \"" + texto + "\":");
        EXPECT_TRUE(DesenhaComoTexto(pin.LabelAviso())) << "PIN: aviso";
        EXPECT_EQ(pin.LabelAviso().text(), texto);

        TFormStatus status;
        status.PanelStatus().setText(texto);
        EXPECT_TRUE(DesenhaComoTexto(status.PanelStatus())) << "painel de status";
        EXPECT_TRUE(DesenhaComoTexto(status.PanelTituloStatus())) << "título do status";

        certstore::CertificatePickerRequest pedido;
        pedido.text = entrada.texto;
        // The subject escapes "<" and ">" as "\\<" and "\\>", but Qt still
        // reads a tag with attributes in it as HTML. (A common name holds at
        // most 64 characters.)
        pedido.certificates = {CertificadoDe(
            entrada.texto.size() <= 64 ? entrada.texto : testing::TabelasAninhadas(3))};
        TFormCertificados seletor(
            pedido, dialogos,
            [](const std::string &, const std::string &) -> certstore::Certificate {
                throw std::runtime_error("nada a importar");
            });
        // Polished as when they are shown: what the application's rule
        // does to each label then is what is drawn.
        for (QWidget *form : std::initializer_list<QWidget *>{&pin, &status, &seletor})
            form->ensurePolished();
        const QList<QLabel *> rotulos = seletor.findChildren<QLabel *>();
        ASSERT_EQ(rotulos.size(), 1);
        for (const QLabel *rotulo :
             std::initializer_list<const QLabel *>{token, &pin.LabelAviso(), &status.PanelStatus(),
                                                   &status.PanelTituloStatus(), rotulos[0]})
            EXPECT_NE(std::find(guarda.rotulosLidos.begin(), guarda.rotulosLidos.end(), rotulo),
                      guarda.rotulosLidos.end())
                << "rótulo não lido ao ser polido: " << rotulo->objectName().toStdString();
        EXPECT_TRUE(DesenhaComoTexto(*rotulos[0])) << "texto do seletor";
        EXPECT_EQ(rotulos[0]->text(), texto);
        // The holder's tooltip holds the name as written.
        const std::string titular = DescreverCertificado(pedido.certificates[0]).titular;
        const QString dica = seletor.Lista().item(0, 0)->toolTip();
        EXPECT_EQ(dica.toStdString(), titular);
        // Shown, the holder's name takes one line, as a name without
        // markup always did.
        QToolTip::showText(QPoint(10, 10), dica, &seletor.Lista());
        ConfereDica(DicaMostrada(), titular);
        QToolTip::hideText();
    }
    EXPECT_TRUE(guarda.rotulosComMarcacao.empty())
        << ::testing::PrintToString(guarda.rotulosComMarcacao);
}

// A tooltip with a line wider than the screen is shown in lines within the
// screen, also where the line has no space to break at, and still shows its
// characters.
TEST(TextoComoEscrito, DicaMaisLargaQueATela) {
    testing::aplicacaoQt();
    std::string palavras = testing::TabelasAninhadas(3);
    for (int i = 0; i < 400; ++i)
        palavras += " palavra";
    const std::string tabelas = testing::TabelasAninhadas(16);
    for (const std::string &texto :
         {palavras, "/tmp/" + tabelas + "/" + tabelas, std::string(3000, 'W')}) {
        SCOPED_TRACE(texto.substr(0, 30));
        QToolTip::showText(QPoint(0, 0), QString::fromStdString(texto));
        ConfereDica(DicaMostrada(), texto);
        QToolTip::hideText();
        if (HasFailure())
            break; // a build that draws markup: the mild text is enough
    }
}

// Qt's own dialogs that show the program's texts or a file's name: the
// labels of the dialogs that ask for a text or a password, and the boxes of
// the file dialogs (a file that exists, one that cannot be found, a
// deletion), which Qt builds with the file's name inside.
class DialogosDoQt : public ::testing::Test {
protected:
    DialogosDoQt() {
        testing::aplicacaoQt();
        pasta = testing::testCertificatesDir().parent_path() /
                ("dialogos-do-qt-" + std::to_string(::getpid()));
        std::filesystem::remove_all(pasta);
        std::filesystem::create_directories(pasta);
    }
    ~DialogosDoQt() override { std::filesystem::remove_all(pasta); }

    // Runs `abrir` while `conduzir` is called with each dialog of type D
    // that waits for a person, the step it is at (0, 1, ...), until it
    // answers false.
    template <typename D>
    static void conduzir(const std::function<void()> &abrir,
                         const std::function<bool(D &, int)> &passo) {
        QTimer vigia;
        int vez = 0;
        bool fim = false;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto *dialogo = qobject_cast<D *>(QApplication::activeModalWidget());
            if (dialogo != nullptr && dialogo->isVisible() && !fim)
                fim = !passo(*dialogo, vez++);
        });
        vigia.start(20);
        abrir();
    }

    std::filesystem::path pasta;
};

TEST_F(DialogosDoQt, RotulosDosPedidosDeTexto) {
    if (!TemTela())
        GTEST_SKIP() << "os diálogos só abrem com tela (caixas_no_servidor_x)";
    const auto dialogos = CriarDialogos(nullptr);
    for (const Entrada &entrada : Entradas()) {
        for (const bool senha : {false, true}) {
            SCOPED_TRACE(std::string(entrada.nome) + (senha ? " (senha)" : ""));
            LeitorDeCaixas guarda;
            std::vector<std::string> rotulos;
            std::optional<std::string> resposta = "não respondido";
            conduzir<QInputDialog>(
                [&] {
                    resposta = senha ? dialogos->PedirSenha("Título", entrada.texto)
                                     : dialogos->PedirTexto("Título", entrada.texto);
                },
                [&](QInputDialog &dialogo, int) {
                    for (const QLabel *rotulo : dialogo.findChildren<QLabel *>()) {
                        EXPECT_TRUE(DesenhaComoTexto(*rotulo));
                        rotulos.push_back(rotulo->text().toStdString());
                    }
                    dialogo.reject();
                    return false;
                });
            EXPECT_EQ(resposta, std::nullopt);
            EXPECT_EQ(rotulos, std::vector<std::string>{entrada.texto});
            EXPECT_TRUE(guarda.rotulosComMarcacao.empty());
        }
    }
}

// The preview's "Salvar PDF" as a person uses it, the PDF written by
// savePdf: a name that does not end in ".pdf" (in any case) is saved as
// <name>.pdf, a dot in it being no extension, and asked about by that name
// when it exists; the question names the file as written, fits the screen,
// and the file is kept unless the answer is yes; a name that is a folder
// opens it. The folder then holds what it held and the PDF, nothing else.
TEST_F(DialogosDoQt, SalvarPdf) {
    if (!TemTela())
        GTEST_SKIP() << "os diálogos de arquivo só abrem com tela (caixas_no_servidor_x)";
    report::PreviewOptions opcoes;
    opcoes.caption = "DANFe";
    // A blank A4 page: something to write.
    report::Page pagina;
    pagina.widthMm = 210;
    pagina.heightMm = 297;
    report::PreviewDialog preview(report::DisplayList{"DANFE", {pagina}}, opcoes, nullptr);
    std::vector<std::string> erros;
    preview.showError = [&](const std::string &erro) { erros.push_back(erro); };
    const auto escolherArquivo = preview.chooseFile;
    struct Caso {
        std::string digitado;
        std::vector<std::string> antes; // the folder's files, each "original"
        std::string perguntado;         // the existing file asked about; none when empty
        QMessageBox::StandardButton resposta;
        std::string gravado;   // the PDF written; none when empty
        std::string abre = {}; // a folder of the name, which the dialog opens; none when empty
    };
    const std::string tabelas = testing::TabelasAninhadas(16) + ".pdf";
    const std::string figura = "<img width=30000 height=20000>.pdf";
    const std::string fonte = "<font size=7 color=red>NOTA.pdf";
    const std::string numero = "NF 000.125.222"; // the invoice's number as the DANFE prints it
    for (const Caso &caso : std::vector<Caso>{
             {tabelas, {tabelas}, tabelas, QMessageBox::No, ""},
             {figura, {figura}, figura, QMessageBox::No, ""},
             {fonte, {fonte}, fonte, QMessageBox::No, ""},
             {"nota.pdf", {"nota.pdf"}, "nota.pdf", QMessageBox::No, ""},
             {"nota", {"nota.pdf"}, "nota.pdf", QMessageBox::Yes, "nota.pdf"},
             {"danfe ação", {}, "", QMessageBox::Ok, "danfe ação.pdf"},
             {numero, {}, "", QMessageBox::Ok, numero + ".pdf"},
             {"nota 12.2025", {}, "", QMessageBox::Ok, "nota 12.2025.pdf"},
             {"v1.2 final", {}, "", QMessageBox::Ok, "v1.2 final.pdf"},
             {"nota.v2", {}, "", QMessageBox::Ok, "nota.v2.pdf"},
             {numero, {numero + ".pdf"}, numero + ".pdf", QMessageBox::Yes, numero + ".pdf"},
             {"nota.v2", {"nota.v2", "nota.v2.pdf"}, "nota.v2.pdf", QMessageBox::No, ""},
             {"NOTA.PDF", {"NOTA.PDF"}, "NOTA.PDF", QMessageBox::No, ""},
             {"Nota.Pdf", {}, "", QMessageBox::Ok, "Nota.Pdf"},
             {"lote.2025", {}, "", QMessageBox::Ok, "", "lote.2025"},
         }) {
        SCOPED_TRACE(caso.digitado + " em " + ::testing::PrintToString(caso.antes));
        std::filesystem::remove_all(pasta);
        std::filesystem::create_directories(pasta);
        std::set<std::string> esperado(caso.antes.begin(), caso.antes.end());
        for (const std::string &nome : caso.antes)
            writeFile(pasta / nome, "original");
        for (const std::string &nome : {caso.gravado, caso.abre})
            if (!nome.empty())
                esperado.insert(nome);
        if (!caso.abre.empty())
            std::filesystem::create_directories(pasta / caso.abre);
        LeitorDeCaixas leitor(caso.resposta);
        // The dialog opens in the test's folder with the name it suggests.
        preview.chooseFile = [&](const std::string &sugerido) {
            return escolherArquivo((pasta / sugerido).string());
        };
        bool gravou = false;
        std::string aberta; // the folder the dialog shows once the name is entered
        bool digitou = false;
        int vezesInativo = 0;
        conduzir<QFileDialog>([&] { gravou = preview.savePdf(); },
                              [&](QFileDialog &dialogo, int) {
                                  // Once the question is answered or the folder opened, Cancel.
                                  if (digitou) {
                                      aberta = dialogo.directory().absolutePath().toStdString();
                                      dialogo.reject();
                                      return false;
                                  }
                                  // The name typed over the suggested one where a person types
                                  // it, in the field that has the keyboard once the dialog is
                                  // the active window (within 10 s), then Enter.
                                  if (!dialogo.isActiveWindow() && ++vezesInativo < 500)
                                      return true;
                                  auto *campo =
                                      qobject_cast<QLineEdit *>(QApplication::focusWidget());
                                  if (campo == nullptr || campo->window() != &dialogo) {
                                      ADD_FAILURE() << "o campo do nome não tem o teclado";
                                      dialogo.reject();
                                      return false;
                                  }
                                  campo->setText(QString::fromStdString(caso.digitado));
                                  digitou = true;
                                  QMetaObject::invokeMethod(&dialogo, "accept");
                                  return true;
                              });
        EXPECT_EQ(gravou, !caso.gravado.empty());
        EXPECT_TRUE(erros.empty()) << ::testing::PrintToString(erros);
        erros.clear();
        if (!caso.abre.empty()) {
            EXPECT_EQ(aberta, (pasta / caso.abre).string()) << "o nome da pasta não a abriu";
        }
        std::set<std::string> nomes;
        for (const auto &arquivo : std::filesystem::directory_iterator(pasta))
            nomes.insert(arquivo.path().filename().string());
        EXPECT_EQ(nomes, esperado);
        for (const std::string &nome : caso.antes) {
            if (nome != caso.gravado) {
                EXPECT_EQ(readFile(pasta / nome), "original") << nome;
            }
        }
        if (!caso.gravado.empty() && std::filesystem::exists(pasta / caso.gravado)) {
            EXPECT_EQ(readFile(pasta / caso.gravado).substr(0, 5), "%PDF-");
        }
        if (caso.perguntado.empty()) {
            EXPECT_TRUE(leitor.caixas.empty());
            continue;
        }
        if (leitor.caixas.size() != 1) {
            // The next names are checked all the same.
            ADD_FAILURE() << leitor.caixas.size() << " caixas em vez da pergunta";
            continue;
        }
        EXPECT_EQ(leitor.caixas[0].titulo, "Salvar PDF");
        ConfereCaixaQueNomeia(leitor.caixas[0], caso.perguntado);
        // By its whole name, not one with ".pdf" added.
        const Caixa &caixa = leitor.caixas[0];
        EXPECT_EQ(
            (caixa.detalhes.empty() ? caixa.texto : caixa.detalhes).find(caso.perguntado + ".pdf"),
            std::string::npos);
    }
    preview.chooseFile = escolherArquivo;
}

// The file dialogs of the program's window: a name that does not exist, and
// the deletion of a file, each named as written in a box that fits the
// screen; the file asked about is kept.
TEST_F(DialogosDoQt, AbrirArquivoQueNaoExisteEExcluir) {
    if (!TemTela())
        GTEST_SKIP() << "os diálogos de arquivo só abrem com tela (caixas_no_servidor_x)";
    const auto dialogos = CriarDialogos(nullptr);
    const std::string inexistente = testing::TabelasAninhadas(16) + ".ini";
    const std::string aExcluir = "<img width=30000 height=20000>.ini";
    writeFile(pasta / aExcluir, "[ChaveAcesso]\n");
    struct Caso {
        const char *nome;
        std::string arquivo;
        // A path names the file in the dialog's field from the start, whatever
        // has the keyboard.
        PedidoArquivo pedido;
        QMessageBox::StandardButton resposta;
        // Asks the dialog for what brings the box; false while it cannot yet.
        std::function<bool(QFileDialog &)> perguntar;
    };
    const std::vector<Caso> casos = {
        {"nome que não existe", inexistente,
         PedidoArquivo{"Selecione", "Arquivos ini|*.ini", "", (pasta / inexistente).string()},
         QMessageBox::Ok,
         [](QFileDialog &dialogo) {
             QMetaObject::invokeMethod(&dialogo, "accept");
             return true;
         }},
        {"excluir", aExcluir, PedidoArquivo{"Selecione", "Arquivos ini|*.ini", "", pasta.string()},
         QMessageBox::No,
         [this, &aExcluir](QFileDialog &dialogo) {
             // The folder is read in the background: the file is selected,
             // as a click selects it, once it is listed; then the Delete key
             // of the list shown (the files' list or their details).
             for (QAbstractItemView *lista : dialogo.findChildren<QAbstractItemView *>()) {
                 const auto *modelo = qobject_cast<QFileSystemModel *>(lista->model());
                 if (modelo == nullptr || !lista->isVisible())
                     continue;
                 for (QShortcut *atalho : lista->findChildren<QShortcut *>()) {
                     if (atalho->key() != QKeySequence(QKeySequence::Delete))
                         continue;
                     const QModelIndex arquivo =
                         modelo->index(QString::fromStdString((pasta / aExcluir).string()));
                     if (!arquivo.isValid())
                         return false;
                     lista->selectionModel()->select(arquivo, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
                     emit atalho->activated();
                     return true;
                 }
             }
             return false;
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        LeitorDeCaixas leitor(caso.resposta);
        std::optional<std::string> escolhido = "não respondido";
        bool perguntou = false;
        conduzir<QFileDialog>([&] { escolhido = dialogos->AbrirArquivo(caso.pedido); },
                              [&](QFileDialog &dialogo, int vez) {
                                  // Five seconds at most.
                                  if (!perguntou && vez < 250) {
                                      perguntou = caso.perguntar(dialogo);
                                      return true;
                                  }
                                  dialogo.reject();
                                  return false;
                              });
        EXPECT_TRUE(perguntou);
        EXPECT_EQ(escolhido, std::nullopt);
        ASSERT_EQ(leitor.caixas.size(), 1u);
        ConfereCaixaQueNomeia(leitor.caixas[0], caso.arquivo);
    }
    EXPECT_TRUE(std::filesystem::exists(pasta / aExcluir));
}

// The print dialog printing to a file: a file that exists, and one in a
// folder that does not exist, each named as written in the dialog's question
// or warning, in a box that fits the screen; the file is kept.
TEST_F(DialogosDoQt, ImprimirEmArquivo) {
    if (!TemTela())
        GTEST_SKIP() << "o diálogo de impressão só abre com tela (caixas_no_servidor_x)";
    struct Caso {
        std::filesystem::path arquivo;
        bool existe;
    };
    for (const Caso &caso : std::vector<Caso>{
             {pasta / "<b>nota.pdf", true},
             {pasta / (testing::TabelasAninhadas(16) + ".pdf"), true},
             {pasta / "<img width=30000 height=20000>.pdf", true},
             {pasta / testing::TabelasAninhadas(16) / "nota.pdf", false},
         }) {
        SCOPED_TRACE(caso.arquivo.string());
        if (caso.existe)
            writeFile(caso.arquivo, "original");
        QPrinter impressora;
        impressora.setOutputFileName(QString::fromStdString(caso.arquivo.string()));
        QPrintDialog dialogo(&impressora);
        LeitorDeCaixas leitor(caso.existe ? QMessageBox::No : QMessageBox::Ok);
        conduzir<QPrintDialog>(
            [&] { dialogo.exec(); },
            [](QPrintDialog &aberto, int vez) {
                // "Imprimir"; once the box is answered,
                // Cancel.
                if (vez == 0)
                    aberto.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                else
                    aberto.reject();
                return vez == 0;
            });
        ASSERT_EQ(leitor.caixas.size(), 1u);
        ConfereCaixaQueNomeia(leitor.caixas[0], caso.arquivo.string());
        EXPECT_EQ(std::filesystem::exists(caso.arquivo), caso.existe);
        if (caso.existe) {
            EXPECT_EQ(readFile(caso.arquivo), "original");
        }
        if (HasFailure())
            break; // a build that draws markup: the mild name is enough
    }
}

// The folder panel of the file dialogs: a folder's path in its tooltip is
// shown as written, on one line where the screen is wide enough, inside the
// screen.
TEST_F(DialogosDoQt, DicasDoPainelDePastas) {
    QFileDialog dialogo(nullptr, QStringLiteral("Selecione"),
                        QString::fromStdString(pasta.string()));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    std::vector<std::string> nomes = {"<b>casa", "<img src=figura.png width=300 height=200>casa",
                                      testing::TabelasAninhadas(16),
                                      "<img width=30000 height=20000>casa"};
    QList<QUrl> pastas;
    for (const std::string &nome : nomes) {
        std::filesystem::create_directories(pasta / nome);
        pastas << QUrl::fromLocalFile(QString::fromStdString((pasta / nome).string()));
    }
    dialogo.setSidebarUrls(pastas);
    dialogo.show();
    for (const std::string &nome : nomes) {
        SCOPED_TRACE(nome);
        const QString caminho = QString::fromStdString((pasta / nome).string());
        // The panel's row of the folder, found by its tooltip.
        QAbstractItemView *painel = nullptr;
        QModelIndex linha;
        for (QAbstractItemView *vista : dialogo.findChildren<QAbstractItemView *>()) {
            const QModelIndexList achadas = vista->model()->match(
                vista->model()->index(0, 0), Qt::ToolTipRole, caminho, 1, Qt::MatchExactly);
            if (!achadas.isEmpty() && vista->isVisible()) {
                painel = vista;
                linha = achadas.first();
            }
        }
        ASSERT_NE(painel, nullptr) << "a pasta não está no painel";
        // The mouse resting on the row.
        const QPoint ponto = painel->visualRect(linha).center();
        QHelpEvent evento(QEvent::ToolTip, ponto, painel->viewport()->mapToGlobal(ponto));
        QApplication::sendEvent(painel->viewport(), &evento);
        ConfereDica(DicaMostrada(), caminho.toStdString());
        QToolTip::hideText();
        if (HasFailure())
            break; // a build that draws markup: the mild name is enough
    }
}

} // namespace
} // namespace orvo
