// The certificate picker: the list, and a PFX imported from it (file and
// password through fake dialogs, into a temporary store).

#include "app/forms/certificate_picker_dialog.h"

#include "app/forms/pfx_import.h"
#include "platform/certstore/cert_store.h"
#include "platform/util/files.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

class SeletorCertificados : public ::testing::Test {
protected:
    static certstore::Certificate importar(const std::string &arquivo, const std::string &senha) {
        return ImportarPfx(arquivo, senha);
    }

    QApplication &app = testing::aplicacaoQt();
    testing::TemporaryCertStore store;
    testing::DialogosFalsos dialogos;
};

TEST_F(SeletorCertificados, ListaTitularDocumentoSerieEValidade) {
    store.import(testing::testTaxpayerCertificate());
    store.import(testing::testPersonCertificate());
    certstore::CertificatePickerRequest pedido;
    pedido.title = "Selecione um Certificado";
    pedido.text = "Selecione o Certificado que deseja utilizar:";
    pedido.certificates =
        certstore::CertStore::open(certstore::StoreScope::currentUser, "My")->certificates();
    TFormCertificados form(pedido, dialogos, importar);
    EXPECT_EQ(form.windowTitle().toStdString(), "Selecione um Certificado");
    ASSERT_EQ(form.Lista().rowCount(), 2);
    EXPECT_EQ(form.BotaoImportar().text().toStdString(), "Importar arquivo PFX...");
    for (int linha = 0; linha < 2; ++linha) {
        const LinhaCertificado esperado = DescreverCertificado(pedido.certificates[linha]);
        EXPECT_EQ(form.Lista().item(linha, 0)->text().toStdString(), esperado.titular);
        EXPECT_EQ(form.Lista().item(linha, 1)->text().toStdString(), esperado.documento);
        EXPECT_EQ(form.Lista().item(linha, 2)->text().toStdString(), esperado.numeroSerie);
    }
    const LinhaCertificado empresa = DescreverCertificado(
        *certstore::Certificate::fromPem(testing::testTaxpayerCertificate().pemText()));
    EXPECT_EQ(empresa.titular, "EMPRESA TESTE LTDA:11222333000181");
    EXPECT_EQ(empresa.documento, "11.222.333/0001-81");
    EXPECT_EQ(empresa.numeroSerie, "009F2B3C4D5E6F7081");
    EXPECT_EQ(empresa.validade.size(), std::string("01/01/2024 a 01/01/2051").size());
    const LinhaCertificado pessoa = DescreverCertificado(
        *certstore::Certificate::fromPem(testing::testPersonCertificate().pemText()));
    EXPECT_EQ(pessoa.documento, "529.982.247-25");
}

// The holder is the common name as written, whatever the subject's one-line
// text escapes in it; the CNPJ after the name as always.
TEST_F(SeletorCertificados, TitularComoEscritoNoCertificado) {
    const auto pasta = testing::testCertificatesDir();
    const std::string chave = (pasta / "titular.key").string();
    const std::string pem = (pasta / "titular.pem").string();
    testing::openssl(
        {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", chave});
    // The subject before its last common name (openssl's -subj form) and
    // that name as written, the holder the list shows (none when empty: the
    // holder is then the whole subject).
    const struct {
        std::string antes;
        std::string nome;
    } casos[] = {
        {"/C=BR/O=ICP-Brasil", "EMPRESA TESTE LTDA:11222333000181"},
        {"/C=BR/O=ICP-Brasil", "JOSÉ DA CONCEIÇÃO, ME:11222333000181"},
        {"/C=BR/O=ICP-Brasil", "A+B COMÉRCIO LTDA:11222333000181"},
        {"/C=BR/O=ICP-Brasil", "<b>EMPRESA & FILHOS</b> LTDA:11222333000181"},
        {"/C=BR/O=ICP-Brasil", "AÇÃO \"BOA\"; LOJA #1 = 2:11222333000181"},
        {"/C=BR/O=ICP-Brasil", " ESPAÇOS NAS PONTAS :11222333000181"},
        // As long as a common name may be (64 characters).
        {"/C=BR/O=ICP-Brasil", "COMÉRCIO, INDÚSTRIA E SERVIÇOS DO VALE LTDA ME:11222333000181"},
        // Two common names: the last, the most specific, is the holder's.
        {"/C=BR/O=ICP-Brasil/CN=AC EMISSORA, SÉRIE 2", "MARIA & JOÃO, ME:11222333000181"},
        // None: the subject, whole.
        {"/C=BR/O=ICP-Brasil/OU=SEM NOME, ÓRGÃO", ""},
    };
    certstore::CertificatePickerRequest pedido;
    for (const auto &caso : casos) {
        // The name as openssl's -subj reads it: "/", "=", "+" and "\\" escaped.
        std::string escapado;
        for (const char c : caso.nome) {
            if (c == '/' || c == '=' || c == '\\' || c == '+')
                escapado += '\\';
            escapado += c;
        }
        const std::string sujeito = caso.antes + (caso.nome.empty() ? "" : "/CN=" + escapado);
        testing::openssl(
            {"req", "-x509", "-utf8", "-key", chave, "-days", "30", "-subj", sujeito, "-out", pem});
        const auto certificado = certstore::Certificate::fromPem(readFile(pem));
        ASSERT_TRUE(certificado.has_value()) << sujeito;
        pedido.certificates.push_back(*certificado);
    }
    TFormCertificados form(pedido, dialogos, importar);
    ASSERT_EQ(form.Lista().rowCount(), static_cast<int>(std::size(casos)));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const auto &caso = casos[i];
        const std::string titular =
            caso.nome.empty() ? pedido.certificates[i].subjectName() : caso.nome;
        SCOPED_TRACE(titular);
        const int linha = static_cast<int>(i);
        EXPECT_EQ(DescreverCertificado(pedido.certificates[i]).titular, titular);
        EXPECT_EQ(form.Lista().item(linha, 0)->text().toStdString(), titular);
        if (!caso.nome.empty()) {
            EXPECT_EQ(form.Lista().item(linha, 1)->text().toStdString(), "11.222.333/0001-81");
        }
        // The tooltip, where a name cut short is read whole: as written too.
        EXPECT_EQ(form.Lista().item(linha, 0)->toolTip().toStdString(), titular);
    }
    // Without a common name the subject still names what the certificate is.
    EXPECT_NE(pedido.certificates.back().subjectName().find("SEM NOME"), std::string::npos);
}

TEST_F(SeletorCertificados, CnpjSoNoNomeMascaradoETodasAsColunasAVista) {
    // A long holder's name whose CNPJ is only in the subject ("NOME:CNPJ").
    const auto pasta = testing::testCertificatesDir();
    const std::string chave = (pasta / "so-nome.key").string();
    const std::string pem = (pasta / "so-nome.pem").string();
    testing::openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj",
                      "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=COMERCIO DE PRODUTOS "
                      "ALIMENTICIOS DO VALE LTDA:11222333000181",
                      "-keyout", chave, "-out", pem});
    const auto soNome = certstore::Certificate::fromPem(readFile(pem));
    ASSERT_TRUE(soNome.has_value());
    ASSERT_EQ(soNome->icpBrasilCnpj(), "");
    EXPECT_EQ(DescreverCertificado(*soNome).documento, "11.222.333/0001-81");

    certstore::CertificatePickerRequest pedido;
    pedido.certificates = {
        *soNome, *certstore::Certificate::fromPem(testing::testPersonCertificate().pemText())};
    TFormCertificados form(pedido, dialogos, importar);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.Lista().item(0, 1)->text().toStdString(), "11.222.333/0001-81");
    EXPECT_EQ(form.Lista().item(1, 1)->text().toStdString(), "529.982.247-25");
    // Every column lies inside the list's visible width, and those after the
    // name show their whole text.
    const QHeaderView &cabecalho = *form.Lista().horizontalHeader();
    const int visivel = form.Lista().viewport()->width();
    for (int coluna = 0; coluna < 4; ++coluna) {
        EXPECT_GE(cabecalho.sectionViewportPosition(coluna), 0) << coluna;
        EXPECT_LE(cabecalho.sectionViewportPosition(coluna) + cabecalho.sectionSize(coluna),
                  visivel)
            << coluna;
    }
    for (int coluna = 1; coluna < 4; ++coluna)
        for (int linha = 0; linha < 2; ++linha)
            EXPECT_GE(cabecalho.sectionSize(coluna), form.Lista().fontMetrics().horizontalAdvance(
                                                         form.Lista().item(linha, coluna)->text()))
                << linha << "," << coluna;
    EXPECT_EQ(form.Lista().horizontalScrollBar()->maximum(), 0);
}

TEST_F(SeletorCertificados, ImportarPfxListaESelecionaONovo) {
    const auto &cert = testing::testTaxpayerCertificate();
    TFormCertificados form({}, dialogos, importar);
    ASSERT_EQ(form.Lista().rowCount(), 0);

    // A wrong password: the box, nothing listed.
    dialogos.arquivos.push_back(cert.pfx.string());
    dialogos.senhas.push_back("senha errada");
    form.BotaoImportar().click();
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    EXPECT_EQ(dialogos.caixas[0].tipo, "padrao");
    EXPECT_EQ(form.Lista().rowCount(), 0);

    // Cancelling the password asks nothing more.
    dialogos.arquivos.push_back(cert.pfx.string());
    form.BotaoImportar().click();
    EXPECT_EQ(form.Lista().rowCount(), 0);

    dialogos.arquivos.push_back(cert.pfx.string());
    dialogos.senhas.push_back(cert.password);
    form.BotaoImportar().click();
    ASSERT_EQ(form.Lista().rowCount(), 1);
    EXPECT_EQ(form.Lista().currentRow(), 0);
    EXPECT_EQ(form.Lista().item(0, 2)->text().toStdString(), "009F2B3C4D5E6F7081");
    EXPECT_TRUE(certstore::CertStore::open(certstore::StoreScope::currentUser, "My")
                    ->findBySerialNumber("009F2B3C4D5E6F7081")
                    .has_value());
    EXPECT_EQ(dialogos.arquivosPedidos.back().filtro,
              "Certificados PFX|*.pfx;*.p12|Todos os Arquivos|*.*");

    // The same file again selects the row it already has.
    dialogos.arquivos.push_back(cert.pfx.string());
    dialogos.senhas.push_back(cert.password);
    form.BotaoImportar().click();
    EXPECT_EQ(form.Lista().rowCount(), 1);
}

TEST_F(SeletorCertificados, CertificadoImportadoEscolhidoVemPelaSerie) {
    const auto &cert = testing::testTaxpayerCertificate();
    dialogos.arquivos.push_back(cert.pfx.string());
    dialogos.senhas.push_back(cert.password);
    std::string serieImportada = "antiga";
    const auto seletor = SeletorDeCertificados(nullptr, dialogos, importar, serieImportada);
    QTimer::singleShot(0, [] {
        auto *form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        form->findChild<QPushButton *>("BotaoImportarPfx")->click();
        form->findChild<QPushButton *>("BotaoSelecionar")->click();
    });
    EXPECT_FALSE(seletor({}).has_value());
    EXPECT_EQ(serieImportada, "009F2B3C4D5E6F7081");

    // Nobody to answer: cancelled at once.
    dialogos.interativo = false;
    EXPECT_FALSE(seletor({}).has_value());
    EXPECT_EQ(serieImportada, "");
}

} // namespace
} // namespace orvo
