// What the window leaves on record, against the authority simulator and the
// real viewer: the processed voiding of the "Inutilizar" dialog filed in
// NFE/Enviados and named in the dialog's answer (and still there, alone,
// after the next start), and "Visualizar  DANFE" with ImprimirEmPDF=1 on a
// filed invoice changed after signing, which orvo-danfe prints with the mark.

#include "app/e2e/programa_instalado_support.h"
#include "app/forms/form_inutiliza.h"
#include "app/forms/form_principal.h"
#include "app/forms/janela_de_teste.h"

#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "services/documents/nota_fiscal.h"
#include "support/app/fake_dialogs.h"
#include "support/app/qt_application.h"
#include "support/run_command.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

constexpr const char *kSerie = "009F2B3C4D5E6F7081";
constexpr const char *kCnpj = "11222333000181";

class RegistrosDaJanela : public ::testing::Test {
protected:
    RegistrosDaJanela() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() /
               ("orvo-registros-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        pastas.instalacao = raiz / "instalacao";
        pastas.dados = raiz / "dados";
        fs::create_directories(pastas.instalacao);
        fs::create_directories(pastas.dados);
        fs::create_directory_symlink(ORVO_SCHEMAS_DIR, pastas.instalacao / "Schemas");
        store.import(testing::testTaxpayerCertificate());
        programa("");
        writeFile(pastas.dados / "config.ini",
                  std::string("[CONFIG]\nCNPJ=") + kCnpj + "\nESTADO=RS\nAMBIENTENFE=2\n");
    }
    ~RegistrosDaJanela() override { fs::remove_all(raiz); }

    void programa(const std::string &extra) const {
        writeFile(pastas.dados / "orvo-nfe.ini",
                  std::string("[Certificado]\nNumSerie=") + kSerie +
                      "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
                      "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n" + extra);
    }

    std::unique_ptr<TFormPrincipal> criar() {
        return testing::criarJanela(pastas, {}, true, dialogos);
    }

    fs::path enviados() const { return pastas.dados / "NFE" / "Enviados"; }

    // Every file of the folder whose name holds `parte` (none when the
    // folder does not exist).
    static std::vector<fs::path> arquivosCom(const fs::path &pasta, const std::string &parte) {
        std::vector<fs::path> achados;
        std::error_code ec;
        for (const auto &f : fs::directory_iterator(pasta, ec))
            if (f.path().filename().string().find(parte) != std::string::npos)
                achados.push_back(f.path());
        return achados;
    }

    struct Inutilizacao {
        std::string ano;  // as the dialog proposed it
        std::string memo; // after the click
    };

    // Voids the range in the window's "Inutilizar" dialog, as a clerk does:
    // the fields, "Inutilizar", the answer read, "Fechar".
    Inutilizacao inutilizar(TFormPrincipal &form, const char *serie, const char *inicio,
                            const char *fim) {
        Inutilizacao feita;
        bool aberto = false;
        QTimer::singleShot(0, [&] {
            auto *dialogo = dynamic_cast<TFormInutiliza *>(QApplication::activeModalWidget());
            if (dialogo == nullptr)
                return;
            aberto = true;
            feita.ano = dialogo->EditAno().text().toStdString();
            dialogo->EditSerie().setText(serie);
            dialogo->EditNumIni().setText(inicio);
            dialogo->EditNumFin().setText(fim);
            dialogo->EditJustificativa().setText("Numeracao pulada por falha no sistema");
            dialogo->Button2().click();
            feita.memo = dialogo->MemoResp().toPlainText().toStdString();
            dialogo->ButtonInutilizar().click();
        });
        form.findChild<QPushButton *>("ButtonInutilizar")->click();
        EXPECT_TRUE(aberto) << "o diálogo de inutilização não abriu";
        return feita;
    }

    // The digits of the voiding's Id: state 43, the year's last two digits,
    // the CNPJ, model 55, the series and the two numbers.
    static std::string idDaFaixa(const std::string &ano, int serie, int inicio, int fim) {
        const auto zeros = [](int valor, std::size_t largura) {
            std::string texto = std::to_string(valor);
            return std::string(largura - texto.size(), '0') + texto;
        };
        return "43" + ano.substr(2, 2) + kCnpj + "55" + zeros(serie, 3) + zeros(inicio, 9) +
               zeros(fim, 9);
    }

    static std::string ultimaLinha(const std::string &texto) {
        const std::size_t quebra = texto.find_last_of('\n');
        return quebra == std::string::npos ? texto : texto.substr(quebra + 1);
    }

    // A processed voiding as the official schema and xmlsec1 take it.
    static void conferirDocumento(const fs::path &arquivo) {
        const auto esquema = testing::runCommand(
            {"xmllint", "--noout", "--schema",
             (fs::path(ORVO_SCHEMAS_DIR) / "procInutNFe_v4.00.xsd").string(), arquivo.string()});
        EXPECT_EQ(esquema.exitCode, 0) << esquema.err;
        const auto assinatura = testing::runCommand({"xmlsec1", "--verify", "--trusted-pem",
                                                     testing::testRootCa().certPem.string(),
                                                     "--id-attr:Id", "infInut", arquivo.string()});
        EXPECT_EQ(assinatura.exitCode, 0) << assinatura.out << assinatura.err;
    }

    QApplication &app = testing::aplicacaoQt();
    testing::AuthoritySimulator sim;
    testing::TemporaryCertStore store;
    fs::path raiz;
    ProgramFolders pastas;
    testing::DialogosFalsos *dialogos = nullptr;
};

TEST_F(RegistrosDaJanela, InutilizacaoAceitaFicaEmEnviadosComONomeNaResposta) {
    std::string primeiroId;
    std::string primeiroTexto;
    {
        auto form = criar();
        ASSERT_EQ(form->FalhaInicio(), "");

        const Inutilizacao primeira = inutilizar(*form, "7", "10", "12");
        ASSERT_TRUE(dialogos->caixas.empty()) << dialogos->caixas[0].texto;
        primeiroId = idDaFaixa(primeira.ano, 7, 10, 12);
        const fs::path primeiro = enviados() / (primeiroId + "-procInutNFe.xml");
        EXPECT_EQ(ultimaLinha(primeira.memo), "Inutilização arquivada em: " + primeiro.string())
            << primeira.memo;
        ASSERT_TRUE(fs::is_regular_file(primeiro)) << primeira.memo;
        primeiroTexto = readFile(primeiro);
        EXPECT_NE(primeiroTexto.find("<cStat>102</cStat>"), std::string::npos) << primeiroTexto;
        EXPECT_NE(primeiroTexto.find("<nProt>"), std::string::npos);
        conferirDocumento(primeiro);
        EXPECT_EQ(arquivosCom(pastas.dados / "NFE" / "Temp", "procInutNFe"),
                  std::vector<fs::path>{});

        // Another range: a record of its own beside the first, untouched.
        const Inutilizacao segunda = inutilizar(*form, "8", "20", "21");
        ASSERT_TRUE(dialogos->caixas.empty()) << dialogos->caixas[0].texto;
        const fs::path segundo =
            enviados() / (idDaFaixa(segunda.ano, 8, 20, 21) + "-procInutNFe.xml");
        EXPECT_EQ(ultimaLinha(segunda.memo), "Inutilização arquivada em: " + segundo.string());
        conferirDocumento(segundo);
        EXPECT_EQ(readFile(primeiro), primeiroTexto);

        // The first range again: the authority says it is voided already
        // (563). The refusal shows in the box, which names where that answer
        // was filed: beside the accepted voiding, whose record keeps its name.
        const Inutilizacao repetida = inutilizar(*form, "7", "10", "12");
        ASSERT_EQ(dialogos->caixas.size(), 1u);
        const std::string caixa = dialogos->caixas[0].texto;
        EXPECT_EQ(dialogos->caixas[0].tipo, "padrao");
        EXPECT_TRUE(repetida.memo.empty()) << repetida.memo;
        EXPECT_NE(caixa.find("Já existe pedido de Inutilização"), std::string::npos) << caixa;
        const std::string marca = "Resposta da inutilização arquivada em: ";
        const std::size_t onde = caixa.find(marca);
        ASSERT_NE(onde, std::string::npos) << caixa;
        const fs::path recusa = caixa.substr(onde + marca.size());
        EXPECT_EQ(recusa.parent_path(), enviados()) << caixa;
        EXPECT_NE(recusa, primeiro);
        ASSERT_TRUE(fs::is_regular_file(recusa)) << caixa;
        EXPECT_NE(readFile(recusa).find("<cStat>563</cStat>"), std::string::npos);
        conferirDocumento(recusa);
        EXPECT_EQ(readFile(primeiro), primeiroTexto);
        EXPECT_EQ(arquivosCom(enviados(), "procInutNFe").size(), 3u);
        form->close();
    }

    // The next start finds nothing of it to recover.
    auto depois = criar();
    ASSERT_EQ(depois->FalhaInicio(), "");
    EXPECT_EQ(arquivosCom(pastas.dados / "NFE" / "Temp", "procInutNFe"), std::vector<fs::path>{});
    EXPECT_EQ(arquivosCom(pastas.dados / "NFE" / "Recuperados", "procInutNFe"),
              std::vector<fs::path>{});
    EXPECT_EQ(depois->MemoLog().toPlainText().toStdString().find("recuperado"), std::string::npos)
        << depois->MemoLog().toPlainText().toStdString();
    EXPECT_EQ(readFile(enviados() / (primeiroId + "-procInutNFe.xml")), primeiroTexto);
    depois->close();
}

// orvo-danfe itself, in the install folder, on an invoice filed in
// NFE/Enviados: changed after signing it is printed with the mark and ends
// with 4, which the window reports as printed, naming the PDF; a request
// whose XML is missing ends with 1, and the box holds the viewer's message
// alone.
TEST_F(RegistrosDaJanela, VisualizarDanfeDeXmlAlteradoDizQueSaiuComAMarca) {
    fs::create_directories(pastas.instalacao);
    testing::instalarVisualizadorDaCompilacao(pastas.instalacao);
    programa("[Impressao]\nImprimirEmPDF=1\n");
    const char *antes = std::getenv("ORVO_NFE_DIR");
    const std::optional<std::string> dadosAntes =
        antes ? std::optional<std::string>(antes) : std::nullopt;
    ::setenv("ORVO_NFE_DIR", pastas.dados.c_str(), 1);
    const auto restaurar = scopeExit([&dadosAntes] {
        if (dadosAntes)
            ::setenv("ORVO_NFE_DIR", dadosAntes->c_str(), 1);
        else
            ::unsetenv("ORVO_NFE_DIR");
    });

    fs::create_directories(enviados());
    teste_servicos::ComponenteDeTeste componente;
    NotaFiscal &nota = componente.AdicionarNFe();
    nota.Assinar();
    const std::string chave = nota.NumID();
    ASSERT_TRUE(nota.GravarXML(chave + "-nfe.xml", enviados().string() + "/"));
    const fs::path xml = enviados() / (chave + "-nfe.xml");
    std::string texto = readFile(xml);
    const std::size_t total = texto.find("<vNF>");
    ASSERT_NE(total, std::string::npos);
    texto.replace(total, texto.find("</vNF>", total) - total, "<vNF>7.00");
    writeFile(xml, texto);
    const fs::path pedido = enviados() / "pedido.ini";
    writeFile(pedido, "[ChaveAcesso]\r\nid=" + chave +
                          "\r\n[ProtocoloRecebimento]\r\nnProt=143260000000001\r\n");

    auto form = criar();
    ASSERT_EQ(form->FalhaInicio(), "");
    dialogos->arquivos.push_back(pedido.string());
    form->findChild<QPushButton *>("Button1")->click();
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    const std::string caixa = dialogos->caixas[0].texto;
    const fs::path pdf = pastas.dados / "pdf" / (chave + "-nfe.pdf");
    EXPECT_EQ(caixa.rfind("A assinatura do XML desta NF-e não confere: o DANFE foi gravado com a "
                          "marca \"DOCUMENTO COM ASSINATURA INVÁLIDA\".\r\n",
                          0),
              0u)
        << caixa;
    EXPECT_NE(caixa.find("\r\nAssinatura inválida em " + xml.string() + ": "), std::string::npos)
        << caixa;
    EXPECT_TRUE(caixa.ends_with("\r\nDANFE gravado em PDF:\r\n" + pdf.string())) << caixa;
    ASSERT_TRUE(fs::is_regular_file(pdf));
    const auto pdfTexto = testing::runCommand({"pdftotext", "-layout", pdf.string(), "-"});
    EXPECT_NE(pdfTexto.out.find("DOCUMENTO COM ASSINATURA INVÁLIDA"), std::string::npos);

    // Nothing printed: the viewer's own message, nothing else of its
    // standard error.
    fs::remove(xml);
    dialogos->caixas.clear();
    dialogos->arquivos.push_back(pedido.string());
    form->findChild<QPushButton *>("Button1")->click();
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].texto,
              "O DANFE em PDF não foi gerado: Arquivo não encontrado: " + xml.string() + ".");
    form->close();
}

} // namespace
} // namespace orvo
