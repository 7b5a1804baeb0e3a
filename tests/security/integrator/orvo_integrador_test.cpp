/*
 * Tests TOrvoIntegrador, which talks to an external integrator through files. It writes a command
 * into the input folder and waits for the reply that carries the same session number in the output
 * folder. It then backs up both files and logs the exchange with sensitive values masked. The
 * first group of tests runs against IntegratorStandIn on real temporary folders; it answers in
 * several modes and records each command it took. The second group injects TempoSimulado,
 * FixedClock and FixedRandom so that deadlines, rewritten file names and session numbers are
 * fixed, and plays the integrator from inside each simulated wait. The remaining tests cover
 * MascararDadosSensiveis, the default folders and TIntegradorResposta on their own.
 */
#include "security/integrator/orvo_integrador.h"

#include "platform/types/datetime.h"
#include "platform/util/files.h"
#include "support/heap_peak.h"
#include "support/integrator_standin.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sys/stat.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Owns a unique temporary root with Input, Output and Gravados. Backup and the log file appear
// under it only when the integrator writes them. The destructor removes the whole tree and ignores
// errors.
class Pastas {
public:
    Pastas() {
        std::string modelo = (fs::temp_directory_path() / "orvo-integrador-XXXXXX").string();
        // mkdtemp edits the template in place. On failure the constructor throws before any folder
        // is created.
        if (!mkdtemp(modelo.data()))
            throw std::runtime_error("mkdtemp");
        raiz = modelo;
        fs::create_directories(raiz / "Input");
        fs::create_directories(raiz / "Output");
        fs::create_directories(raiz / "Gravados");
    }
    ~Pastas() {
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }
    // Lists the regular files under sub recursively, as paths relative to sub, in sorted order.
    // Files in subfolders (such as Backup's) therefore appear as "folder/name", the order does not
    // depend on the directory, and a missing folder gives an empty list.
    std::vector<std::string> arquivos(const std::string &sub) const {
        std::vector<std::string> nomes;
        if (fs::exists(raiz / sub))
            for (const auto &e : fs::recursive_directory_iterator(raiz / sub))
                if (e.is_regular_file())
                    nomes.push_back(fs::relative(e.path(), raiz / sub).string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
    fs::path raiz;
};

// The integrator is never pointed at Gravados, so only IntegratorStandIn writes there.
void configurar(TOrvoIntegrador &integrador, const Pastas &pastas) {
    integrador.SetPastaInput((pastas.raiz / "Input").string());
    integrador.SetPastaOutput((pastas.raiz / "Output").string());
    integrador.SetPastaBackup((pastas.raiz / "Backup").string());
    integrador.ArqLOG = (pastas.raiz / "integrador.log").string();
}

// IntegratorStandIn takes commands from Input, answers into Output in the way modo selects, and
// copies each command it takes into Gravados.
testing::IntegratorStandInOptions opcoesStandIn(const Pastas &pastas, const std::string &modo) {
    testing::IntegratorStandInOptions opcoes;
    opcoes.input = pastas.raiz / "Input";
    opcoes.output = pastas.raiz / "Output";
    opcoes.mode = modo;
    opcoes.record = pastas.raiz / "Gravados";
    return opcoes;
}

// Returns an empty string when no log file was written.
std::string lerLog(const Pastas &pastas) {
    return fs::exists(pastas.raiz / "integrador.log") ? readFile(pastas.raiz / "integrador.log")
                                                      : std::string();
}

// --------------------------------------------------------------- real folders

struct CasoTroca {
    // The IntegratorStandIn mode; it also becomes the name of the test instance.
    std::string modo;
    std::string resultado;            // what Enviar returns
    std::string erro;                 // the exception's message, when it fails
    std::size_t respostasOutraSessao; // replies left in Output
};

class TrocaComStandIn : public ::testing::TestWithParam<CasoTroca> {};

TEST_P(TrocaComStandIn, MatchesTheReplyAndCleansUp) {
    const CasoTroca &caso = GetParam();
    Pastas pastas;
    testing::IntegratorStandIn standIn(opcoesStandIn(pastas, caso.modo));
    TOrvoIntegrador integrador;
    configurar(integrador, pastas);
    integrador.NomeComponente = "Teste";
    integrador.NomeMetodo = "MetodoTeste";
    // versaoDados becomes the second parameter, after the numeroSessao parameter the integrator
    // adds first, as the command check below shows.
    integrador.Parametros.SetValue("versaoDados", "4.00");

    // An empty erro means the exchange must succeed.
    if (caso.erro.empty()) {
        EXPECT_EQ(integrador.Enviar(true), caso.resultado);
        ASSERT_GE(integrador.Respostas.Count(), 1);
        // The first entry of Respostas is the reply up to its first '|'. "OK" and "COMPLETO" have
        // no bar, and substr up to npos keeps them whole.
        EXPECT_EQ(integrador.Respostas.Strings(0),
                  caso.resultado.substr(0, caso.resultado.find('|')));
    } else {
        try {
            integrador.Enviar(true);
            ADD_FAILURE() << "no exception";
        } catch (const EIntegradorException &e) {
            EXPECT_EQ(std::string(e.what()), caso.erro);
        }
    }

    // The command reached the integrator whole, as an .xml file, with the
    // session number as its first parameter.
    const auto gravados = pastas.arquivos("Gravados");
    // Exactly one command file is recorded in every mode, including the late reply and the reply
    // for another session.
    ASSERT_EQ(gravados.size(), 1u);
    EXPECT_TRUE(gravados[0].ends_with(".xml"));
    const std::string numero = std::to_string(integrador.NumeroSessao());
    // The recorded name begins with the method name in lower case and a dash; rfind at position 0
    // is a prefix test.
    EXPECT_EQ(gravados[0].rfind("metodoteste-", 0), 0u) << gravados[0];
    const std::string comando = readFile(pastas.raiz / "Gravados" / gravados[0]);
    EXPECT_NE(comando.find("<Identificador><Valor>" + numero +
                           "</Valor></Identificador>"
                           "<Componente Nome=\"Teste\"><Metodo Nome=\"MetodoTeste\"><Parametros>"
                           "<Parametro><Nome>numeroSessao</Nome><Valor>" +
                           numero +
                           "</Valor></Parametro><Parametro><Nome>versaoDados</Nome>"
                           "<Valor>4.00</Valor></Parametro></Parametros></Metodo></Componente>"
                           "</Integrador>"),
              std::string::npos)
        << comando;

    // The integrator leaves Input empty. Output keeps only a reply for a different session, which
    // mode "other" leaves behind, so its count there is 1.
    EXPECT_TRUE(pastas.arquivos("Input").empty());
    EXPECT_EQ(pastas.arquivos("Output").size(), caso.respostasOutraSessao);

    // Backups: the command and the reply, private to the user.
    const auto backups = pastas.arquivos("Backup");
    // Two backups: the command and the reply.
    ASSERT_EQ(backups.size(), 2u);
    const fs::path pastaDia = pastas.raiz / "Backup" / fs::path(backups[0]).parent_path();
    // The backup subfolder allows only its owner, with rwx for the owner and nothing for group or
    // others. Each backup file is owner read and write only.
    EXPECT_EQ(fs::status(pastaDia).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const auto &nome : backups)
        EXPECT_EQ(fs::status(pastas.raiz / "Backup" / nome).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    // The reply backup is named from the method name in its original case, a 14-digit timestamp,
    // "resposta" and the session number, for example MetodoTeste-<14 digits>-resposta-42.xml.
    // Exactly one of the two backups matches.
    const std::regex nomeResposta("/MetodoTeste-[0-9]{14}-resposta-" + numero + "\\.xml$");
    EXPECT_EQ(
        std::count_if(backups.begin(), backups.end(),
                      [&](const std::string &n) { return std::regex_search(n, nomeResposta); }),
        1)
        << backups[0] << " " << backups[1];
}

// The name generator gives instance names such as
// Modos/TrocaComStandIn.MatchesTheReplyAndCleansUp/late.
INSTANTIATE_TEST_SUITE_P(
    Modos, TrocaComStandIn,
    ::testing::Values(CasoTroca{"answer", "OK", "", 0}, CasoTroca{"late", "OK", "", 0},
                      CasoTroca{"other", "OK", "", 1}, CasoTroca{"halves", "COMPLETO", "", 0},
                      CasoTroca{"erro", "", "<Mensagem>Falha no validador</Mensagem>", 0}),
    [](const auto &info) { return info.param.modo; });

// For code EE, Enviar returns the whole reply text rather than a parsed retorno. The code, its
// message and the session identifier remain readable through ComandoIntegrador(), and
// UltimaResposta() holds the same text.
TEST(TrocaComStandIn, CodeEEReturnsTheWholeReply) {
    Pastas pastas;
    testing::IntegratorStandIn standIn(opcoesStandIn(pastas, "ee"));
    TOrvoIntegrador integrador;
    configurar(integrador, pastas);
    integrador.NomeMetodo = "MetodoTeste";
    const std::string resposta = integrador.Enviar(false);
    EXPECT_EQ(resposta.rfind("<Integrador>", 0), 0u);
    EXPECT_EQ(integrador.ComandoIntegrador().IntegradorResposta.Codigo, "EE");
    EXPECT_EQ(integrador.ComandoIntegrador().IntegradorResposta.Valor, "Erro no processamento");
    EXPECT_EQ(integrador.ComandoIntegrador().IntegradorResposta.Identificador,
              integrador.NumeroSessao());
    EXPECT_EQ(integrador.UltimaResposta(), resposta);
}

// With no NomeMetodo, Enviar still builds the command (the generator holds an empty Metodo Nome)
// but throws before anything reaches Input. The log records the exception with its class name.
TEST(TrocaComStandIn, EmptyMethodNameStopsAfterTheCommandWasBuilt) {
    Pastas pastas;
    TOrvoIntegrador integrador;
    configurar(integrador, pastas);
    integrador.NomeComponente = "Teste";
    try {
        integrador.Enviar(true);
        FAIL() << "no exception";
    } catch (const EIntegradorException &e) {
        EXPECT_STREQ(e.what(), "NomeMetodo não definido");
    }
    EXPECT_NE(integrador.Gerador().ArquivoFormatoXML.find("<Metodo Nome=\"\">"), std::string::npos);
    EXPECT_TRUE(pastas.arquivos("Input").empty());
    EXPECT_NE(lerLog(pastas).find("EIntegradorException: NomeMetodo não definido"),
              std::string::npos);
}

// --------------------------------------------------------------- injected time

// Steady time that moves only when the exchange waits; after every wait the
// test's folder side runs with the time elapsed since the start.
class TempoSimulado final : public IntegratorTimer {
public:
    std::chrono::steady_clock::time_point now() override { return agora_; }
    // inicio_ stays at the epoch, so aoEsperar receives the total simulated time waited so far.
    void sleep(std::chrono::milliseconds d) override {
        agora_ += d;
        if (aoEsperar)
            aoEsperar(agora_ - inicio_);
    }
    // If this is left unset, waits only move time forward.
    std::function<void(std::chrono::steady_clock::duration)> aoEsperar;

private:
    std::chrono::steady_clock::time_point inicio_{};
    std::chrono::steady_clock::time_point agora_{};
};

// Fills every requested byte with one value, which makes anything drawn from RandomSource fixed.
// With 0, the drawn session number is 0 unless OnGetNumeroSessao replaces it.
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(std::uint8_t valor) : valor_(valor) {}
    void Fill(std::uint8_t *data, std::size_t size) override { std::fill_n(data, size, valor_); }

private:
    std::uint8_t valor_;
};

class TrocaComTempoSimulado : public ::testing::Test {
protected:
    // The fixed wall clock makes the timestamps in file names predictable, as the rewritten
    // command name in the second test shows.
    TrocaComTempoSimulado() : relogio(EncodeDateTime(2026, 3, 4, 10, 20, 30, 0)) {
        configurar(integrador, pastas);
        integrador.SetTimer(tempo);
        integrador.SetClock(relogio);
    }
    // Writes into Output a reply for session sessao, with corpo as its retorno. The fixed file
    // name means that a second call overwrites the first.
    void responder(int sessao, const std::string &corpo) {
        std::ofstream(pastas.raiz / "Output" / "resposta.xml")
            << "<Integrador><Identificador><Valor>" << sessao
            << "</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo><Valor>x</Valor>"
               "</IntegradorResposta><Resposta><retorno>"
            << corpo << "</retorno></Resposta></Integrador>";
    }
    Pastas pastas;
    TempoSimulado tempo;
    FixedClock relogio;
    TOrvoIntegrador integrador;
};

// The wait deadline is the larger of 25 s and the timeout, unless timeOutComando is nonzero, in
// which case that value alone is used. Timeout 10 with 0 gives 25 s, 40 with 0 gives 40 s, and
// either with 60 gives 60 s.
TEST_F(TrocaComTempoSimulado, DeadlineIsAtLeast25SecondsAndTimeOutComandoWins) {
    struct Caso {
        int timeout, timeOutComando, segundos;
    };
    for (const Caso &c : {Caso{10, 0, 25}, Caso{40, 0, 40}, Caso{10, 60, 60}, Caso{40, 60, 60}}) {
        SCOPED_TRACE(std::to_string(c.timeout) + "/" + std::to_string(c.timeOutComando));
        // A fresh timer per case restarts time at zero, so fim measures only this case's wait.
        TempoSimulado relogioDoCaso;
        std::chrono::steady_clock::duration fim{};
        // The last elapsed time seen is the moment the exchange gave up.
        relogioDoCaso.aoEsperar = [&](auto decorrido) { fim = decorrido; };
        integrador.SetTimer(relogioDoCaso);
        integrador.SetTimeout(c.timeout);
        try {
            integrador.ComandoIntegrador().EnviaComando(7, "Metodo-1", "<Integrador/>",
                                                        c.timeOutComando);
            ADD_FAILURE() << "no exception";
        } catch (const EComandoIntegradorException &e) {
            EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
        }
        // ErroTimeout reports that the failure was a timeout. The command is still removed from
        // Input although no reply came.
        EXPECT_TRUE(integrador.ErroTimeout());
        // Elapsed time must reach the deadline but stay under half a second past it, so waits may
        // overshoot by less than 500 ms.
        EXPECT_GE(fim, std::chrono::seconds(c.segundos));
        EXPECT_LT(fim, std::chrono::seconds(c.segundos) + 500ms);
        EXPECT_TRUE(pastas.arquivos("Input").empty());
    }
}

// A command nobody takes is deleted and written again under a new name. A reply for session 42
// that arrives after the rewrite still completes the exchange.
TEST_F(TrocaComTempoSimulado, UntakenCommandIsRewrittenAndALaterReplyStillMatches) {
    std::vector<std::string> vistos;
    // Collects each distinct Input name. The reply is written only after 7 s have passed and both
    // names have been seen, so it always follows the rewrite.
    tempo.aoEsperar = [&](auto decorrido) {
        for (const auto &nome : pastas.arquivos("Input"))
            if (std::find(vistos.begin(), vistos.end(), nome) == vistos.end())
                vistos.push_back(nome);
        if (decorrido >= 7s && pastas.arquivos("Output").empty() && vistos.size() == 2)
            responder(42, "tarde");
    };
    EXPECT_EQ(integrador.ComandoIntegrador().EnviaComando(42, "Metodo-20260304102030",
                                                          "<Integrador/>", 0),
              "tarde");
    // Both names are in lower case. The rewrite adds a suffix taken from the fixed clock's time to
    // the first name.
    EXPECT_EQ(vistos, (std::vector<std::string>{"metodo-20260304102030-42.xml",
                                                "metodo-20260304102030-42-102030.xml"}));
    EXPECT_TRUE(pastas.arquivos("Input").empty());
    EXPECT_TRUE(pastas.arquivos("Output").empty());
    const std::string log = lerLog(pastas);
    // Both the deletion of the untaken command and the deletion of the consumed reply are logged.
    EXPECT_NE(log.find("Apagando arquivo não processado: "), std::string::npos);
    EXPECT_NE(log.find("Apagando arquivo: "), std::string::npos);
}

// A retorno that starts with a backslash and a quote loses those two characters. The rest is
// returned unchanged and split into Respostas at every '|'.
TEST_F(TrocaComTempoSimulado, ReplyLosesLeadingBackslashQuoteAndIsSplitAtBars) {
    FixedRandom aleatorio(0);
    integrador.SetRandomSource(aleatorio);
    // Replaces the drawn session number with 555, the number the reply carries.
    integrador.OnGetNumeroSessao = [](int &n) { n = 555; };
    integrador.NomeMetodo = "Metodo";
    tempo.aoEsperar = [&](auto) {
        if (!pastas.arquivos("Input").empty() && pastas.arquivos("Output").empty())
            responder(555, "\\\"a|b||c");
    };
    EXPECT_EQ(integrador.Enviar(false), "a|b||c");
    // Text() ends each part with a newline, and the empty part between "||" is kept: a, b, empty,
    // c.
    EXPECT_EQ(integrador.Respostas.Text(), "a\nb\n\nc\n");
}

// A reply is taken whole or refused whole: one with more parts than the
// protocol has, or a file larger than any reply, is refused with its
// message, promptly and without splitting it; at the limits it is still read.
TEST_F(TrocaComTempoSimulado, OversizedRepliesAreRefusedNotSplit) {
    FixedRandom aleatorio(0);
    integrador.SetRandomSource(aleatorio);
    integrador.OnGetNumeroSessao = [](int &n) { n = 555; };
    integrador.NomeMetodo = "Metodo";
    const fs::path arquivoGrande = pastas.raiz / "Output" / "grande.xml";
    std::string trintaEDuas;
    // Builds "1|2|...|32", which has exactly kMaximoPartesRespostaIntegrador parts, the largest
    // reply that is accepted.
    for (int i = 1; i <= kMaximoPartesRespostaIntegrador; ++i)
        trintaEDuas += (i > 1 ? "|" : "") + std::to_string(i);
    struct Caso {
        const char *descricao;
        std::function<void()> responder;
        std::string mensagem; // empty: read
    };
    std::string barras;
    // 4194304 copies of "a|" make 8 MiB with 4194304 bars, so the text has 4194305 parts counting
    // the empty one after the last bar.
    for (int i = 0; i < 4 * 1024 * 1024; ++i)
        barras += "a|";
    const Caso casos[] = {
        {"8 MB de partes", [&] { responder(555, barras); },
         "Resposta do Integrador com 4194305 partes; o máximo é 32"},
        {"uma parte a mais", [&] { responder(555, trintaEDuas + "|33"); },
         "Resposta do Integrador com 33 partes; o máximo é 32"},
        {"arquivo maior que qualquer resposta",
         [&] {
             std::ofstream(arquivoGrande) << "<Integrador><Identificador><Valor>555</Valor>"
                                             "</Identificador><Resposta><retorno>a|b";
             // resize_file pads the unfinished markup with zero bytes to one byte past
             // kTamanhoMaximoRespostaIntegrador. The expected message is the size refusal, not a
             // parse error.
             fs::resize_file(arquivoGrande, kTamanhoMaximoRespostaIntegrador + 1);
         },
         "Resposta do Integrador excede o tamanho máximo de 32 MiB: " + arquivoGrande.string()},
        {"as partes todas", [&] { responder(555, trintaEDuas); }, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        // Output is emptied and Respostas cleared before each case, so no earlier reply can answer
        // it and every count starts at zero.
        for (const std::string &nome : pastas.arquivos("Output"))
            fs::remove(pastas.raiz / "Output" / nome);
        integrador.Respostas.Clear();
        // Answers only while a command waits and Output is empty, so the reply never comes before
        // the command and is not rewritten while it is still unread.
        tempo.aoEsperar = [&](auto) {
            if (!pastas.arquivos("Input").empty() && pastas.arquivos("Output").empty())
                c.responder();
        };
        std::string erro;
        std::optional<std::size_t> pico;
        // CPU time must fit a linear budget. The memory peak, when it can be measured, must stay
        // under 12 times the 8 MiB text.
        const auto cpu = testing::CpuDe([&] {
            pico = testing::PicoDeMemoria([&] {
                try {
                    integrador.Enviar(false);
                } catch (const Exception &e) {
                    erro = e.what();
                }
            });
        });
        EXPECT_EQ(erro, c.mensagem);
        EXPECT_LT(cpu, testing::PrazoLinear(std::chrono::seconds(2)));
        // The reply, its backup, its log line and their copies; never a
        // string per part.
        if (pico) {
            EXPECT_LT(*pico, 12 * barras.size());
        }
        if (c.mensagem.empty()) {
            // The accepted reply has 32 parts, the last being "32". Every refused reply leaves
            // Respostas empty.
            ASSERT_EQ(integrador.Respostas.Count(), kMaximoPartesRespostaIntegrador);
            EXPECT_EQ(integrador.Respostas.Strings(31), "32");
        } else {
            EXPECT_EQ(integrador.Respostas.Count(), 0);
        }
    }
}

// The replacements 0 and -3 are ignored and the drawn number stands, which is 0 with
// FixedRandom(0); 17 is taken. In each case NumeroSessao() equals what GerarNumeroSessao returned.
TEST_F(TrocaComTempoSimulado, SessionNumberReplacementNotAboveZeroIsIgnored) {
    FixedRandom aleatorio(0);
    integrador.SetRandomSource(aleatorio);
    for (int substituto : {0, -3, 17}) {
        integrador.OnGetNumeroSessao = [&](int &n) { n = substituto; };
        const int sorteado = integrador.GerarNumeroSessao();
        EXPECT_EQ(sorteado, substituto > 0 ? substituto : 0);
        EXPECT_EQ(integrador.NumeroSessao(), sorteado);
    }
}

// Card fields and the validator key must appear as **** in the OnGravarLog lines and in the log
// file, both as command parameters and as reply elements, while Tipo stays readable.
TEST_F(TrocaComTempoSimulado, CardDataAndValidatorKeyNeverReachTheLog) {
    integrador.NomeMetodo = "EnviarStatusPagamento";
    integrador.OnGetNumeroSessao = [](int &n) { n = 9; };
    integrador.Parametros.SetValue("ChaveAcessoValidador", "C07F3E9A-SEGREDO");
    integrador.Parametros.SetValue("Bin", "412345");
    integrador.Parametros.SetValue("DonoCartao", "MARIA DA SILVA");
    integrador.Parametros.SetValue("DataExpiracao", "12/29");
    integrador.Parametros.SetValue("UltimosQuatroDigitos", "4321");
    integrador.Parametros.SetValue("Tipo", "CREDITO");
    std::vector<std::string> linhasDoGancho;
    // Collects every line passed to the hook; the bool argument is left unchanged.
    integrador.OnGravarLog = [&](const std::string &linha, bool &) {
        linhasDoGancho.push_back(linha);
    };
    tempo.aoEsperar = [&](auto) {
        if (!pastas.arquivos("Input").empty() && pastas.arquivos("Output").empty())
            responder(9, "<Bin>412345</Bin><DonoCartao>MARIA DA SILVA</DonoCartao>");
    };
    integrador.Enviar(false);

    std::string ganchos;
    for (const auto &l : linhasDoGancho)
        ganchos += l + "\n";
    const std::string arquivoLog = lerLog(pastas);
    // The same checks run once on the hook lines and once on the file text.
    for (const std::string *texto :
         std::initializer_list<const std::string *>{&ganchos, &arquivoLog}) {
        for (const char *segredo : {"SEGREDO", "412345", "MARIA", "12/29", "4321"})
            EXPECT_EQ(texto->find(segredo), std::string::npos) << segredo << "\n" << *texto;
        EXPECT_NE(texto->find("<Nome>Bin</Nome><Valor>****</Valor>"), std::string::npos);
        EXPECT_NE(texto->find("<Bin>****</Bin>"), std::string::npos);
        EXPECT_NE(texto->find("CREDITO"), std::string::npos); // other values stay readable
    }
    // The backups keep the exchange as it was.
    const auto backups = pastas.arquivos("Backup");
    ASSERT_EQ(backups.size(), 2u);
    // Both the command and the reply carry the raw bin, so backups[0], the first in sorted order,
    // must hold it.
    EXPECT_NE(readFile(pastas.raiz / "Backup" / backups[0]).find("412345"), std::string::npos);
}

// The values of card data and the validator's key, as a parameter or as an
// element of their own, in any letter case and with spaces around the name;
// a value with markup inside, another name or a missing closing tag stays.
// A long text is masked in one pass.
TEST(MascararDadosSensiveis, SoOsValoresDosNomesSensiveis) {
    struct Caso {
        std::string texto, esperado;
    };
    // The cases, in order: the parameter form; mixed case with whitespace around the name; a name
    // that is not sensitive; markup inside the value; the element form with a closing tag in
    // another case; a wrong closing tag, after which the next complete element is masked and an
    // unclosed one is kept; an empty value masked next to an element with attributes that is kept;
    // and a stray '<'.
    const Caso casos[] = {
        {"<Nome>Bin</Nome><Valor>412345</Valor>", "<Nome>Bin</Nome><Valor>****</Valor>"},
        {"<nome> DonoCartao\n</NOME>\t<valor>MARIA</VALOR>",
         "<nome> DonoCartao\n</NOME>\t<valor>****</VALOR>"},
        {"<Nome>Tipo</Nome><Valor>CREDITO</Valor>", "<Nome>Tipo</Nome><Valor>CREDITO</Valor>"},
        {"<Nome>Bin</Nome><Valor>4<b/>1</Valor>", "<Nome>Bin</Nome><Valor>4<b/>1</Valor>"},
        {"<ChaveAcessoValidador>C07F</ChaveAcessoValidador><x>1</x><dataexpiracao>12/29"
         "</DataExpiracao>",
         "<ChaveAcessoValidador>****</ChaveAcessoValidador><x>1</x><dataexpiracao>****"
         "</DataExpiracao>"},
        {"<Bin>1</Bins><Bin>2</Bin><Bin>3", "<Bin>1</Bins><Bin>****</Bin><Bin>3"},
        {"<UltimosQuatroDigitos></UltimosQuatroDigitos><Bin a='1'>9</Bin>",
         "<UltimosQuatroDigitos>****</UltimosQuatroDigitos><Bin a='1'>9</Bin>"},
        {"sem marcação <", "sem marcação <"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(MascararDadosSensiveis(c.texto), c.esperado) << c.texto;

    std::string longo;
    std::string esperado;
    // Each of the 200000 units ends with a stray '<' before <Nome>. The whole text must be masked
    // within a linear CPU budget and give exactly the unit-by-unit result.
    for (int i = 0; i < 200000; ++i) {
        longo += "<Nome>Bin</Nome> <Valor>412345</Valor><Bin>9</Bin><<Nome>";
        esperado += "<Nome>Bin</Nome> <Valor>****</Valor><Bin>****</Bin><<Nome>";
    }
    std::string mascarado;
    EXPECT_LT(testing::CpuDe([&] { mascarado = MascararDadosSensiveis(longo); }),
              testing::PrazoLinear(std::chrono::seconds(1)));
    EXPECT_EQ(mascarado, esperado);
}

// The defaults end in orvo-nfe/integrador/Input/ and Output/. The setters trim surrounding spaces
// and add a trailing slash only when it is missing.
TEST(IntegradorPastas, DefaultsFollowXdgAndSettersAddTheSlash) {
    TOrvoIntegrador integrador;
    EXPECT_TRUE(integrador.PastaInput().ends_with("/orvo-nfe/integrador/Input/"));
    EXPECT_TRUE(integrador.PastaOutput().ends_with("/orvo-nfe/integrador/Output/"));
    integrador.SetPastaInput("  /tmp/entrada ");
    integrador.SetPastaOutput("/tmp/saida/");
    EXPECT_EQ(integrador.PastaInput(), "/tmp/entrada/");
    EXPECT_EQ(integrador.PastaOutput(), "/tmp/saida/");
}

// LerResposta fills the identifier and status from an Integrador root. Under another root,
// Identificador stays at 0 after Clear.
TEST(IntegradorResposta, ReadsIdentificationAndStatus) {
    TIntegradorResposta r;
    r.LerResposta("<Integrador><Identificador><Valor>12</Valor></Identificador>"
                  "<IntegradorResposta><Codigo>AP</Codigo><Valor>ok</Valor>"
                  "</IntegradorResposta></Integrador>");
    EXPECT_EQ(r.Identificador, 12);
    EXPECT_EQ(r.Codigo, "AP");
    EXPECT_EQ(r.Valor, "ok");
    r.Clear();
    r.LerResposta("<Outro><Identificador><Valor>12</Valor></Identificador></Outro>");
    EXPECT_EQ(r.Identificador, 0);
}

} // namespace
} // namespace orvo
