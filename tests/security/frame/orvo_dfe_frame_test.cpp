/*
 * Checks the component's file writing and error reporting. The GravarFrame fixture points the save
 * folder at docs inside a temporary folder and installs an OnGerarLog hook that records each line
 * and answers with `tratar`. When the hook marks an error as handled, Gravar returns false and
 * GerarException returns instead of throwing. The tests cover how content is normalised before
 * writing, which folder a name lands in, names that would leave the folder, and platform failures.
 * They also cover message joining in GerarException, FazerLog with an empty line or no hook, the
 * mail call with no mail component, and the defaults of a bare TOrvoDFe.
 */
#include "security/frame/frame_fakes.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvo {
namespace {

using testing::ComponenteTeste;
using testing::PastaTemporaria;
namespace fs = std::filesystem;

// Declaration written in front of content that lacks one, or that replaces a declaration the
// component rewrites.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class GravarFrame : public ::testing::Test {
protected:
    GravarFrame() {
        dfe.Configuracoes().Arquivos().SetPathSalvar(pasta.texto() + "docs");
        // Every log line is recorded. `tratado` tells the component whether the error was handled
        // here, which turns a throw into a false return.
        dfe.OnGerarLog = [this](const std::string &linha, bool &tratado) {
            log.push_back(linha);
            tratado = tratar;
        };
    }
    PastaTemporaria pasta;
    ComponenteTeste dfe;
    std::vector<std::string> log;
    bool tratar = false;

    // Returns the exception text of a failed Gravar, or the marker (sem exceção), so an unexpected
    // success shows up as a mismatched message.
    std::string erroDe(const std::string &nome, const std::string &conteudo,
                       const std::string &aPath = "") {
        try {
            dfe.Gravar(nome, conteudo, aPath);
        } catch (const EOrvoDFeException &e) {
            return e.what();
        }
        return "(sem exceção)";
    }
};

TEST_F(GravarFrame, ContentCases) {
    struct Caso {
        const char *conteudo;
        bool utf8;
        std::string gravado;
    };
    // In order: the <-> markers are removed and the UTF-8 declaration is added. An existing UTF-8
    // declaration is kept whatever its quotes or case. With utf8 false, an ISO-8859-1 declaration
    // is replaced and its byte rewritten as two UTF-8 bytes. UTF-8 text without a declaration is
    // not converted again. With utf8 true, the ISO-8859-1 declaration is replaced but the bytes
    // are kept.
    const Caso casos[] = {
        {"<a>x<-><->y</a>", true, kDeclaracao + "<a>xy</a>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
        {"<?xml version='1.0' encoding='utf-8'?><a/>", false,
         "<?xml version='1.0' encoding='utf-8'?><a/>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe7</a>", false,
         kDeclaracao + "<a>\xc3\xa7</a>"},
        {"<a>\xc3\xa7</a>", false, kDeclaracao + "<a>\xc3\xa7</a>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xc3\xa7</a>", true,
         kDeclaracao + "<a>\xc3\xa7</a>"},
    };
    int i = 0;
    for (const Caso &c : casos) {
        // A separate file per case, so one case's output cannot hide another's.
        const std::string nome = "arq" + std::to_string(i++) + ".xml";
        EXPECT_TRUE(dfe.Gravar(nome, c.conteudo, "", c.utf8));
        EXPECT_EQ(readFile(pasta.texto() + "docs/" + nome), c.gravado) << c.conteudo;
    }
}

TEST_F(GravarFrame, FolderComesFromTheNameThenAPathThenPathSalvar) {
    // An absolute name ignores aPath; aPath is used with its surrounding spaces trimmed; with
    // neither, PathSalvar is used.
    EXPECT_TRUE(dfe.Gravar(pasta.texto() + "sub/a.xml", "<a/>", pasta.texto() + "outra"));
    EXPECT_TRUE(fs::exists(pasta.texto() + "sub/a.xml"));
    EXPECT_TRUE(dfe.Gravar("b.xml", "<b/>", " " + pasta.texto() + "outra "));
    EXPECT_TRUE(fs::exists(pasta.texto() + "outra/b.xml"));
    EXPECT_TRUE(dfe.Gravar("c.xml", "<c/>"));
    EXPECT_TRUE(fs::exists(pasta.texto() + "docs/c.xml"));
    // Replacing leaves no temporary file behind.
    EXPECT_TRUE(dfe.Gravar("c.xml", "<c2/>"));
    EXPECT_EQ(readFile(pasta.texto() + "docs/c.xml"), kDeclaracao + "<c2/>");
    // Counts every entry in docs; a count of 1 means the rewrite left only c.xml and no temporary
    // file.
    int arquivos = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(pasta.texto() + "docs"))
        ++arquivos;
    EXPECT_EQ(arquivos, 1);
}

TEST_F(GravarFrame, NamesThatLeaveTheFolderAreRefused) {
    // Names that climb out with .. are refused whether relative, nested or absolute. Each refusal
    // is logged once, with the ERRO: prefix.
    for (const std::string &nome : {std::string("../fora.xml"), std::string("sub/../../fora.xml"),
                                    pasta.texto() + "docs/../../fora.xml"}) {
        log.clear();
        EXPECT_EQ(erroDe(nome, "<a/>"), "Nome de arquivo inválido: " + nome);
        EXPECT_EQ(log, (std::vector<std::string>{"ERRO: Nome de arquivo inválido: " + nome}));
    }
    // Nothing was created beside the temporary folder.
    EXPECT_FALSE(fs::exists(pasta.caminho().parent_path() / "fora.xml"));
    EXPECT_EQ(erroDe("", "<a/>"), "Nome de arquivo não informado");
    // A path ending in a slash has no file name and is treated like an empty name.
    EXPECT_EQ(erroDe(pasta.texto() + "docs/", "<a/>"), "Nome de arquivo não informado");

    // With the hook handling errors, the same refusal becomes a false return.
    tratar = true;
    EXPECT_FALSE(dfe.Gravar("../fora.xml", "<a/>"));
}

TEST_F(GravarFrame, PlatformFailureBecomesErroAoSalvar) {
    // A regular file where a folder is expected makes the platform fail to create arquivo/sub.
    writeFile(pasta.texto() + "arquivo", "x");
    const std::string erro = erroDe("a.xml", "<a/>", pasta.texto() + "arquivo/sub");
    // The message starts with Erro ao salvar. and CRLF, followed by the platform's detail; the log
    // line is that message with ERRO: in front.
    EXPECT_EQ(erro.rfind("Erro ao salvar.\r\n", 0), 0u) << erro;
    EXPECT_GT(erro.size(), std::string("Erro ao salvar.\r\n").size());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "ERRO: " + erro);
    tratar = true;
    EXPECT_FALSE(dfe.Gravar("a.xml", "<a/>", pasta.texto() + "arquivo/sub"));
}

TEST(OrvoDFeFrame, GerarExceptionJoinsTextsAndRespectsTheLogHook) {
    ComponenteTeste dfe;
    std::vector<std::string> log;
    bool tratar = false;
    dfe.OnGerarLog = [&](const std::string &linha, bool &tratado) {
        log.push_back(linha);
        tratado = tratar;
    };
    const std::runtime_error causa("falha de rede");
    struct Caso {
        std::string msg;
        const std::exception *e;
        std::string texto;
    };
    // Message and cause are joined by CRLF, and an empty message leaves only the cause's text.
    // Each case must throw, and its text is logged with ERRO: in front.
    for (const Caso &c :
         {Caso{"Falha", nullptr, "Falha"}, Caso{"Falha", &causa, "Falha\r\nfalha de rede"},
          Caso{"", &causa, "falha de rede"}}) {
        try {
            dfe.GerarException(c.msg, c.e);
            FAIL();
        } catch (const EOrvoDFeException &e) {
            EXPECT_EQ(e.what(), c.texto);
        }
        EXPECT_EQ(log.back(), "ERRO: " + c.texto);
    }
    tratar = true;
    // Once the hook handles errors, GerarException no longer throws.
    EXPECT_NO_THROW(dfe.GerarException("Falha"));

    log.clear();
    bool tratado = true;
    // An empty line reaches no hook and is reported as not handled, even when tratado came in as
    // true.
    dfe.FazerLog("", tratado);
    EXPECT_FALSE(tratado);
    EXPECT_TRUE(log.empty());
    // With no hook installed, any line is reported as not handled.
    dfe.OnGerarLog = nullptr;
    dfe.FazerLog("linha", tratado);
    EXPECT_FALSE(tratado);

    // No mail component is linked, so sending mail throws.
    try {
        dfe.EnviarEmail("a@b.c", "assunto", {"corpo"});
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Componente OrvoMail não associado");
    }
}

} // namespace
} // namespace orvo

namespace orvo {
namespace {

TEST(OrvoDFeFrame, BaseTreeNamesNoEmbeddedTable) {
    // A bare TOrvoDFe has no INI section, names OrvoServicos as its resource and creates its own
    // facade.
    TOrvoDFe base;
    EXPECT_EQ(base.Configuracoes().SessaoIni(), "");
    EXPECT_EQ(base.Configuracoes().WebServices().ResourceName, "OrvoServicos");
    // With no services file set, the lookup turns to the resource named OrvoServicos, and its
    // absence raises a plain EOrvoException.
    base.Configuracoes().Arquivos().SetIniServicos("");
    try {
        base.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.0);
        FAIL();
    } catch (const EOrvoException &e) {
        EXPECT_STREQ(e.what(), "Recurso não encontrado: OrvoServicos");
    }
    EXPECT_NE(base.SSL().Fachada(), nullptr);
}

} // namespace
} // namespace orvo
