// The DANFE viewer as the program starts it: orvo-danfe in a process of its
// own, without a screen, given the request INI filed beside the processed
// invoice. It writes the PDF and prints its path, or ends with 1 and a
// message.

#include "platform/util/files.h"
#include "support/run_command.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

class VisualizadorDANFE : public ::testing::Test {
protected:
    VisualizadorDANFE() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() /
               ("orvo-danfe-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        fs::create_directories(raiz / "dados");
        fs::create_directories(raiz / "Enviados");
    }
    ~VisualizadorDANFE() override { fs::remove_all(raiz); }

    // A signed invoice of model 55 or 65 filed as key + "-nfe.xml" in
    // Enviados/, and a request naming it; returns the key.
    std::string arquivar(bool nfce) {
        teste_servicos::ComponenteDeTeste componente;
        NotaFiscal &nota = nfce ? componente.AdicionarNFCe() : componente.AdicionarNFe();
        nota.Assinar();
        const std::string chave = nota.NumID();
        EXPECT_TRUE(nota.GravarXML(chave + "-nfe.xml", (raiz / "Enviados").string() + "/"));
        pedido(chave);
        return chave;
    }

    fs::path pedido(const std::string &chave) const {
        const fs::path arquivo = raiz / "Enviados" / "pedido.ini";
        writeFile(arquivo, "[ChaveAcesso]\r\nid=" + chave + "\r\n");
        return arquivo;
    }

    testing::CommandResult rodar(const std::vector<std::string> &argumentos) const {
        std::vector<std::string> argv = {"env",
                                         "QT_QPA_PLATFORM=offscreen",
                                         "ORVO_NFE_DIR=" + (raiz / "dados").string(),
                                         "timeout",
                                         "120",
                                         (programFolder() / "orvo-danfe").string()};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return testing::runCommand(argv);
    }

    static std::string textoDoPdf(const std::string &pdf) {
        return testing::runCommand({"pdftotext", "-layout", pdf, "-"}).out;
    }

    static std::string emGruposDeQuatro(const std::string &chave) {
        std::string texto;
        for (std::size_t i = 0; i < chave.size(); i += 4)
            texto += (i ? " " : "") + chave.substr(i, 4);
        return texto;
    }

    fs::path raiz;
};

TEST_F(VisualizadorDANFE, NotaEModeloDoCupomViramPdf) {
    for (const bool nfce : {false, true}) {
        SCOPED_TRACE(nfce ? "NFC-e" : "NF-e");
        const std::string chave = arquivar(nfce);
        const auto r = rodar({(raiz / "Enviados" / "pedido.ini").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_FALSE(r.out.empty());
        const std::string pdf = r.out.substr(0, r.out.find('\n'));
        EXPECT_EQ(fs::path(pdf).filename().string(), chave + "-nfe.pdf");
        // Under the data folder, by the print components' naming.
        EXPECT_EQ(pdf.rfind((raiz / "dados").string(), 0), 0u) << pdf;
        ASSERT_TRUE(fs::exists(pdf));
        const std::string texto = textoDoPdf(pdf);
        if (nfce)
            EXPECT_NE(texto.find("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR"),
                      std::string::npos);
        else
            EXPECT_NE(texto.find(emGruposDeQuatro(chave)), std::string::npos) << texto;
    }
}

TEST_F(VisualizadorDANFE, EntradasRecusadas) {
    const std::string chave = arquivar(false);
    const fs::path xml = raiz / "Enviados" / (chave + "-nfe.xml");
    const fs::path pedidoArquivado = raiz / "Enviados" / "pedido.ini";
    struct Caso {
        const char *nome;
        std::function<std::vector<std::string>()> preparar;
        std::string mensagem;
    };
    const std::vector<Caso> casos = {
        {"sem argumento", [] { return std::vector<std::string>{}; },
         "Uso: orvo-danfe <pedido arquivado>"},
        {"dois argumentos",
         [&] {
             return std::vector<std::string>{pedidoArquivado.string(), "-x"};
         },
         "Uso: orvo-danfe <pedido arquivado>"},
        {"pedido inexistente",
         [&] { return std::vector<std::string>{(raiz / "nada.ini").string()}; },
         "Arquivo não encontrado: " + (raiz / "nada.ini").string()},
        {"chave de 43 dígitos",
         [&] {
             pedido(chave.substr(1));
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Chave de acesso inválida: " + chave.substr(1)},
        {"chave com letra",
         [&] {
             pedido(chave.substr(0, 43) + "A");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Chave de acesso inválida: " + chave.substr(0, 43) + "A"},
        {"XML ausente",
         [&] {
             pedido(chave);
             fs::rename(xml, raiz / "guardado.xml");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Arquivo não encontrado: " + xml.string()},
        {"XML que não é de nota",
         [&] {
             writeFile(xml, "<?xml version=\"1.0\"?><retConsStatServ><cStat>107</cStat>"
                            "</retConsStatServ>");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "O XML informado não é de nota fiscal eletrônica."},
        {"arquivo que não é XML",
         [&] {
             writeFile(xml, "isto não é XML");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "O XML informado não é de nota fiscal eletrônica."},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto r = rodar(caso.preparar());
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(caso.mensagem), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

} // namespace
} // namespace orvo
