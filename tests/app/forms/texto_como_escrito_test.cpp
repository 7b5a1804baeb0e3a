// Texts that come from outside the program (a request's key, a folder's name,
// a setting, a certificate's subject, a card's label, the authority's answer)
// are shown as the characters they hold in every box, label, tooltip and
// panel, never as markup; and every box fits the screen. The boxes of the
// program's dialogs need a screen: no_servidor_x.sh runs them on an X server
// (ctest's caixas_no_servidor_x).

#include "app/forms/certificate_picker_dialog.h"
#include "app/forms/form_status.h"
#include "app/forms/pin_dialog.h"
#include "app/forms/user_dialogs.h"
#include "platform/certstore/cert_store.h"
#include "platform/report/preview.h"
#include "platform/util/files.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"
#include "support/app/texto_marcacao.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

// The characters a tooltip shows: Qt reads it as HTML when it looks like
// HTML, else as it is.
std::string TextoDaDica(const QString &dica) {
    if (!Qt::mightBeRichText(dica))
        return dica.toStdString();
    QTextDocument documento;
    documento.setHtml(dica);
    return documento.toPlainText().toStdString();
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

// Records each box the application shows and answers it with OK. A box that
// would draw markup is emptied before it is laid out, so that a build that
// draws markup fails here instead of reading /dev/zero or laying out tables.
class LeitorDeCaixas : public QObject {
public:
    LeitorDeCaixas() {
        QApplication::instance()->installEventFilter(this);
        QObject::connect(&vigia_, &QTimer::timeout, [this] {
            auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (caixa == nullptr || !caixa->isVisible())
                return;
            if (!caixas.empty()) {
                // The box itself: a window manager's frame is drawn around
                // it (and the offscreen platform makes one up).
                caixas.back().tamanho = caixa->size();
                // Laid out in the label's width, the text takes no more than the
                // label: nothing is cut at its edge.
                const auto *rotulo = caixa->findChild<QLabel *>("qt_msgbox_label");
                caixas.back().textoCabe =
                    rotulo != nullptr && rotulo->minimumSizeHint().width() <= rotulo->width() &&
                    rotulo->heightForWidth(rotulo->width()) <= rotulo->height();
                caixas.back().tela = caixa->screen()->availableGeometry().size();
            }
            caixa->button(QMessageBox::Ok)->click();
        });
        vigia_.start(20);
    }
    ~LeitorDeCaixas() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *objeto, QEvent *evento) override {
        auto *caixa = qobject_cast<QMessageBox *>(objeto);
        if (caixa != nullptr && evento->type() == QEvent::Polish) {
            const bool comoTexto = DesenhaComoTexto(caixa->textFormat(), caixa->text());
            caixas.push_back({caixa->windowTitle().toStdString(),
                              caixa->text().toStdString(),
                              caixa->detailedText().toStdString(),
                              comoTexto,
                              false,
                              {},
                              {}});
            if (!comoTexto)
                caixa->setText(QString());
        }
        return false;
    }

    std::vector<Caixa> caixas;

private:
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

// A text taller than the screen allows, or with a run without spaces wider
// than a box: the box shows its beginning and its end, never cut at its
// edge, and keeps the whole text in its details.
TEST(TextoComoEscrito, CaixaCabeNaTela) {
    testing::aplicacaoQt();
    report::PreviewOptions opcoes;
    opcoes.caption = "DANFe";
    report::PreviewDialog preview(report::DisplayList{}, opcoes, nullptr);
    std::string linhas;
    for (int i = 0; i < 3000; ++i)
        linhas += "Linha " + std::to_string(i) + " de uma resposta longa\n";
    const std::unique_ptr<Dialogos> dialogos = CriarDialogos(nullptr);
    for (const std::string &texto :
         {"Arquivo não encontrado: /tmp/" + testing::TabelasAninhadas(16) + "/pedido.ini",
          "config.ini [CONFIG] AMBIENTENFE: '" + testing::TabelasAninhadas(24) +
              "' não é um ambiente válido (use 1 produção ou 2 homologação).",
          testing::TabelasAninhadas(3000), linhas, std::string(20000, 'W')}) {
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
            EXPECT_TRUE(caixa.detalhes == texto) << "os detalhes não guardam o texto inteiro";
            ASSERT_GT(caixa.texto.size(), 3u);
            EXPECT_LT(caixa.texto.size(), texto.size());
            const std::size_t corte = caixa.texto.find(" … ");
            ASSERT_NE(corte, std::string::npos) << "a caixa não diz que cortou o texto";
            const std::string comeco = caixa.texto.substr(0, corte);
            const std::string fim = caixa.texto.substr(corte + std::string(" … ").size());
            EXPECT_FALSE(comeco.empty());
            EXPECT_FALSE(fim.empty());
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
    for (const Entrada &entrada : Entradas()) {
        SCOPED_TRACE(entrada.nome);
        const QString texto = QString::fromStdString(entrada.texto);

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
        const QList<QLabel *> rotulos = seletor.findChildren<QLabel *>();
        ASSERT_EQ(rotulos.size(), 1);
        EXPECT_TRUE(DesenhaComoTexto(*rotulos[0])) << "texto do seletor";
        EXPECT_EQ(rotulos[0]->text(), texto);
        const std::string assunto = pedido.certificates[0].subjectName();
        EXPECT_EQ(TextoDaDica(seletor.Lista().item(0, 0)->toolTip()), assunto);
    }
}

} // namespace
} // namespace orvo
