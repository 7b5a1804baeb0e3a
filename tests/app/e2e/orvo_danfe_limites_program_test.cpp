// A filed invoice changed after signing into a shape whose signature check
// would take minutes: thousands of namespace declarations on its root and
// thousands of empty elements in its signed part, which the canonical form
// would sort again for every element. orvo-danfe refuses it (or prints it
// with the invalid-signature mark) in about the time a good reprint takes.

#include "platform/util/files.h"
#include "support/formas_xml.h"
#include "support/run_command.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace orvo {
namespace {

namespace fs = std::filesystem;

std::chrono::microseconds CpuDosFilhos() {
    rusage uso{};
    ::getrusage(RUSAGE_CHILDREN, &uso);
    return std::chrono::seconds(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
           std::chrono::microseconds(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec);
}

// A signed NF-e filed as key + "-nfe.xml" in Enviados/ of a folder of its
// own, and the request naming it.
class VisualizadorDANFELimites : public ::testing::Test {
protected:
    void SetUp() override {
        raiz = fs::temp_directory_path() /
               ("orvo-danfe-limites-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(raiz);
        fs::create_directories(raiz / "dados");
        fs::create_directories(raiz / "Enviados");
        teste_servicos::ComponenteDeTeste componente;
        NotaFiscal &nota = componente.AdicionarNFe();
        nota.Assinar();
        const std::string chave = nota.NumID();
        ASSERT_TRUE(nota.GravarXML(chave + "-nfe.xml", (raiz / "Enviados").string() + "/"));
        xml = raiz / "Enviados" / (chave + "-nfe.xml");
        pedido = raiz / "Enviados" / "pedido.ini";
        writeFile(pedido, "[ChaveAcesso]\r\nid=" + chave + "\r\n");
    }
    void TearDown() override { fs::remove_all(raiz); }

    fs::path raiz;
    fs::path xml;
    fs::path pedido;
};

TEST_F(VisualizadorDANFELimites, FormaQuadraticaNaAssinaturaERecusadaDepressa) {

    auto rodar = [&] {
        const auto antes = CpuDosFilhos();
        const testing::CommandResult r = testing::runCommand(
            {"env", "QT_QPA_PLATFORM=offscreen", "ORVO_NFE_DIR=" + (raiz / "dados").string(),
             "timeout", "600", (programFolder() / "orvo-danfe").string(), pedido.string()});
        return std::make_pair(r, CpuDosFilhos() - antes);
    };
    const auto [boa, cpuDaBoa] = rodar();
    ASSERT_EQ(boa.exitCode, 0) << boa.err;

    const std::string original = readFile(xml);
    std::string declaracoes;
    for (int i = 0; i < 2000; ++i)
        declaracoes += " xmlns:p" + std::to_string(i) + "=\"urn:p\"";
    std::string vazios;
    for (int i = 0; i < 4000; ++i)
        vazios += "<x/>";
    std::string alterado = original;
    alterado.replace(alterado.find("<NFe ") + 4, 0, declaracoes);
    alterado.replace(alterado.find("</infNFe>"), 0, vazios);
    writeFile(xml, alterado);

    const auto [r, cpu] = rodar();
    EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 4) << r.exitCode << r.err;
    EXPECT_NE(r.err.find("Documento XML recusado: elemento <NFe> com mais de 64 atributos"),
              std::string::npos)
        << r.err;
    EXPECT_LT(cpu, 3 * cpuDaBoa) << "reimpressão boa: " << cpuDaBoa.count() << " us";
}

// A filed invoice changed into a shape the look before the parser refuses:
// a comment holding "--" and then a document type with hundreds of default
// attributes for an element the invoice repeats, or a comment full of "--".
// orvo-danfe prints nothing and ends with 1, with the look's reason.
TEST_F(VisualizadorDANFELimites, FormaQueOExameRecusaNaoImprime) {
    const std::string original = readFile(xml);

    const std::string padroes = testing::PadroesDeAtributo(300);
    std::string vazios;
    for (int i = 0; i < 200; ++i)
        vazios += "<x/>";
    std::string hifens;
    for (int i = 0; i < 5000; ++i)
        hifens += "--";
    const std::size_t raizDoXml =
        original.starts_with("<?xml") ? original.find('<', original.find("?>")) : 0;
    std::string comDtd = original;
    comDtd.replace(comDtd.find("</infNFe>"), 0, vazios);
    comDtd.insert(raizDoXml, "<!-- a -- b --><!DOCTYPE x [" + padroes + "]>");
    std::string comHifens = original;
    comHifens.replace(comHifens.find("</infNFe>"), 0, "<!--" + hifens + "-->");

    for (const std::string &alterado : {comDtd, comHifens}) {
        writeFile(xml, alterado);
        const testing::CommandResult r = testing::runCommand(
            {"env", "QT_QPA_PLATFORM=offscreen", "ORVO_NFE_DIR=" + (raiz / "dados").string(),
             "timeout", "600", (programFolder() / "orvo-danfe").string(), pedido.string()});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The look's reason alone, naming the file.
        EXPECT_EQ(r.err, "Erro ao ler " + xml.string() +
                             ": Documento XML recusado: comentário com \"--\" antes do seu fim\n");
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
} // namespace orvo
