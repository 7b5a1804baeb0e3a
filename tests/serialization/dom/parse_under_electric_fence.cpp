// The parse entry on every kind of fatal error libxml2 raises, run in a
// process with Electric Fence preloaded and every freed block unmapped
// (EF_PROTECT_FREE=1): a read of memory libxml2 already freed faults at
// once, though neither the sanitizers nor valgrind see it inside libxml2
// (which is not instrumented). Built without sanitizers, so that Electric
// Fence owns the allocator; each text is parsed by this program run again
// with Electric Fence preloaded, so that a fault names its text and one
// parse's freed blocks never fill the next one's address space.
#include "serialization/dom/libxml_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace orvo {
namespace {

using libxml::InputEncoding;
using libxml::ParseOutcome;

// How a text reaches the parse entry: the entry, the declared encoding, and
// how "ação" is written in it.
struct Entrada {
    const char *nome;
    InputEncoding entrada;
    const char *codificacao;
    std::string acao;
};

const Entrada kEntradas[] = {
    {"UTF-8", InputEncoding::Utf8, "UTF-8", "a\xC3\xA7\xC3\xA3o"},
    {"declarada UTF-8", InputEncoding::Declared, "UTF-8", "a\xC3\xA7\xC3\xA3o"},
    {"declarada windows-1252", InputEncoding::Declared, "windows-1252", "a\xE7\xE3o"},
    {"declarada ISO-8859-1", InputEncoding::Declared, "ISO-8859-1", "a\xE7\xE3o"},
};

// One fatal error inside <r>, with libxml2's reason in UTF-8 texts. Some are
// no error in a one-byte encoding, where every byte is a character.
struct Erro {
    const char *tipo;
    std::string trecho;
    // The start of libxml2's first fatal error; none for a namespace error,
    // which libxml2 does not count as fatal.
    const char *motivo;
    bool soEmUtf8 = false;
};

std::vector<Erro> Erros() {
    return {
        {"]]> no texto", "x]]>y", "Sequence ']]>' not allowed in content"},
        {"NUL no texto", std::string("x\0y", 3), "Char 0x0 out of allowed range"},
        {"caractere de controle no texto", "x\x01y", "PCDATA invalid Char value 1"},
        {"UTF-8 inválido no texto", "x\xFF\xFEy", "Input is not proper UTF-8", true},
        {"UTF-8 inválido no atributo", "<b a='\xC3('/>", "Input is not proper UTF-8", true},
        {"UTF-8 inválido no nome", "<b\xC3/>", "Input is not proper UTF-8", true},
        {"< no atributo", "<b a='<'/>", "Unescaped '<' not allowed in attributes values"},
        {"controle no atributo", "<b a='\x02'/>", "invalid character in attribute value"},
        {"entidade indefinida", "&indefinida;", "Entity 'indefinida' not defined"},
        {"& solto", "x & y", "xmlParseEntityRef: no name"},
        {"referência a caractere 0", "&#0;", "xmlParseCharRef: invalid xmlChar value 0"},
        {"referência a substituto", "&#xD800;", "xmlParseCharRef: invalid xmlChar value 55296"},
        {"referência grande demais", "&#x110000;",
         "xmlParseCharRef: character reference out of bounds"},
        {"atributo repetido", "<b a='1' a='2'/>", "Attribute a redefined"},
        {"namespace repetido", "<b xmlns:p='u' xmlns:p='v'/>", "Attribute xmlns:p redefined"},
        {"marcas trocadas", "<b></c>", "Opening and ending tag mismatch: b"},
        {"marca sem fim", "<b a='1'", "attributes construct error"},
        {"comentário sem fim", "<!-- sem fim", "Comment not terminated"},
        {"controle no comentário", "<!-- \x03 -->", "xmlParseComment: invalid xmlChar value 3"},
        {"CDATA sem fim", "<![CDATA[ sem fim", "CData section not finished"},
        {"controle na CDATA", "<![CDATA[\x04]]>", "Unregistered error message"},
        {"instrução sem fim", "<?pi sem fim", "ParsePI: PI pi never end"},
        {"controle na instrução", "<?pi \x05?>", "ParsePI: PI pi never end"},
        {"segunda declaração XML", "<?xml version='1.0'?>",
         "XML declaration allowed only at the start of the document"},
        {"nome de 60.000 caracteres", "<b" + std::string(60000, 'n') + "/>", "Name too long"},
        {"prefixo indefinido", "<p:b/>", nullptr},
        {"texto depois da raiz", "</r>texto<r>", "Extra content at the end of the document"},
        {"elemento depois da raiz", "</r><s/><r>", "Extra content at the end of the document"},
        {"aninhamento além do limite",
         [] {
             std::string s;
             for (int i = 0; i < 300; ++i)
                 s += "<b>";
             return s;
         }(),
         "Excessive depth in document"},
    };
}

// 200 KB of text, with "ação" in the entry's encoding.
std::string Preenchimento(const Entrada &e) {
    const std::string frase = "Texto de preenchimento com " + e.acao + " e nada mais. ";
    std::string texto;
    while (texto.size() < 200 * 1024)
        texto += frase;
    return texto;
}

std::string Documento(const Entrada &e, const Erro &erro, bool depois) {
    const std::string preenchimento = Preenchimento(e);
    return std::string("<?xml version=\"1.0\" encoding=\"") + e.codificacao + "\"?>\n<r>" +
           (depois ? preenchimento + erro.trecho : erro.trecho + preenchimento) + "</r>\n";
}

// Starts this program again as a child under Electric Fence, to do `tarefa`
// (see main).
pid_t Filho(const std::string &tarefa) {
    std::vector<std::string> ambiente;
    for (char **v = environ; *v != nullptr; ++v)
        ambiente.emplace_back(*v);
    ambiente.emplace_back("LD_PRELOAD=" ORVO_EFENCE_LIB);
    ambiente.emplace_back("EF_PROTECT_FREE=1");
    ambiente.emplace_back("EF_ALLOW_MALLOC_0=1");
    std::vector<char *> envp;
    for (std::string &a : ambiente)
        envp.push_back(a.data());
    envp.push_back(nullptr);
    std::string programa = "/proc/self/exe";
    std::string opcao = "--filho";
    std::string argumento = tarefa;
    char *argv[] = {programa.data(), opcao.data(), argumento.data(), nullptr};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execve(programa.c_str(), argv, envp.data());
        _exit(127);
    }
    return pid;
}

// How each task ended (waitpid's status), the children run a few at a time.
std::vector<int> NosFilhos(const std::vector<std::string> &tarefas) {
    const std::size_t deUmaVez = std::max(2U, std::thread::hardware_concurrency());
    std::vector<int> status(tarefas.size(), -1);
    std::map<pid_t, std::size_t> rodando;
    std::size_t proxima = 0;
    while (proxima < tarefas.size() || !rodando.empty()) {
        while (proxima < tarefas.size() && rodando.size() < deUmaVez) {
            rodando[Filho(tarefas[proxima])] = proxima;
            ++proxima;
        }
        int s = 0;
        const pid_t pid = waitpid(-1, &s, 0);
        if (pid < 0)
            break;
        if (auto it = rodando.find(pid); it != rodando.end()) {
            status[it->second] = s;
            rodando.erase(it);
        }
    }
    return status;
}

// In the child: reads a block after freeing it (through a pointer the
// compiler cannot follow).
int LeLiberado() {
    static char *volatile bloco = nullptr;
    bloco = static_cast<char *>(std::malloc(64));
    bloco[0] = 'x';
    std::free(bloco);
    return bloco[0] == 'x' ? 0 : 1;
}

// In the child: parses the text of entry `e`, error `k`, before or after
// the padding, and says by its exit code whether it ended as it should.
int Analisa(std::size_t e, std::size_t k, bool depois) {
    const Entrada &entrada = kEntradas[e];
    const Erro erro = Erros()[k];
    const libxml::ParseResult r =
        libxml::Parse(Documento(entrada, erro, depois), entrada.entrada, libxml::kSafeParseOptions);
    if (erro.soEmUtf8 && std::strcmp(entrada.codificacao, "UTF-8") != 0)
        return r.outcome == ParseOutcome::Parsed ? 0 : 3;
    if (erro.motivo == nullptr)
        return 0;
    if (r.outcome != ParseOutcome::Malformed || r.doc)
        return 2;
    if (r.error.rfind(erro.motivo, 0) != 0) {
        std::fprintf(stderr, "motivo: %s\n", r.error.c_str());
        return 4;
    }
    return 0;
}

// The harness itself: without Electric Fence unmapping freed blocks, a read
// of freed memory goes unseen and every text below would pass.
TEST(ParseUnderElectricFence, ReadOfFreedMemoryFaults) {
    const int status = NosFilhos({"liberado"})[0];
    ASSERT_TRUE(WIFSIGNALED(status)) << "Electric Fence did not unmap a freed block";
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

// Every fatal error, before and after 200 KB of text, in both entries and
// the encodings a file declares: the parse ends without a fault, as not
// well-formed, with libxml2's first error as the reason.
TEST(ParseUnderElectricFence, EveryFatalErrorEndsWithoutFault) {
    const std::vector<Erro> erros = Erros();
    std::vector<std::string> tarefas;
    std::vector<std::string> nomes;
    for (std::size_t e = 0; e < std::size(kEntradas); ++e) {
        for (std::size_t k = 0; k < erros.size(); ++k) {
            for (const int depois : {0, 1}) {
                tarefas.push_back(std::to_string(e) + ":" + std::to_string(k) + ":" +
                                  std::to_string(depois));
                nomes.push_back(std::string(kEntradas[e].nome) + ", " + erros[k].tipo +
                                (depois ? ", depois do texto" : ", antes do texto"));
            }
        }
    }
    const std::vector<int> status = NosFilhos(tarefas);
    for (std::size_t i = 0; i < tarefas.size(); ++i) {
        SCOPED_TRACE(nomes[i]);
        EXPECT_TRUE(WIFEXITED(status[i]))
            << "sinal " << (WIFSIGNALED(status[i]) ? WTERMSIG(status[i]) : 0);
        EXPECT_TRUE(WIFEXITED(status[i]) && WEXITSTATUS(status[i]) == 0)
            << "saída " << WEXITSTATUS(status[i]);
    }
}

} // namespace
} // namespace orvo

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--filho") == 0) {
        const std::string tarefa = argv[2];
        if (tarefa == "liberado")
            return orvo::LeLiberado();
        std::size_t e = 0, k = 0;
        int depois = 0;
        if (std::sscanf(tarefa.c_str(), "%zu:%zu:%d", &e, &k, &depois) != 3)
            return 126;
        return orvo::Analisa(e, k, depois != 0);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
