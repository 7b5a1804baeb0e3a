#include "serialization/dom/libxml_support.h"
#include "support/formas_xml.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace orvo {
namespace {

using libxml::InputEncoding;

// Texts the look lets through that are no well-formed document: the parse
// stops at libxml2's first fatal error and gives that one, not whatever it
// would have met reading on.
TEST(ParseEntry, StopsAtTheFirstFatalError) {
    const struct {
        std::string xml;
        std::string error;
    } cases[] = {
        {"<?xml version=\"2.0\"?>\n<r>\n<a></r>\n", "Unsupported version '2.0'"},
        {"<r>\n<a>\n</r>\n<b>", "Opening and ending tag mismatch: a line 2 and r"},
        {"<r>]]></r><a>", "Sequence ']]>' not allowed in content"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        std::string error;
        EXPECT_FALSE(libxml::ParseMemory(c.xml, InputEncoding::Utf8, error));
        EXPECT_EQ(error, c.error);
    }
}

xmlEntity *CountLookup(void *ctx, const xmlChar *) {
    ++*static_cast<int *>(libxml::CallerState(ctx));
    return nullptr;
}

// After its first fatal error libxml2 reads nothing more: an entity
// reference after it is never looked up, though libxml2 looks references
// up with its other handlers switched off.
TEST(ParseEntry, ReadsNothingPastTheFirstFatalError) {
    for (const std::string prolog : {"<?xml version=\"2.0\"?>", "<r><a></r>"}) {
        SCOPED_TRACE(prolog);
        int lookups = 0;
        libxml::SaxHooks hooks;
        hooks.state = &lookups;
        hooks.set = [](xmlSAXHandler &sax) { sax.getEntity = CountLookup; };
        const libxml::ParseResult parsed =
            libxml::Parse(prolog + "<r>" + testing::Repetido("&e;", 100) + "</r>",
                          InputEncoding::Utf8, libxml::kSafeParseOptions, hooks);
        EXPECT_EQ(parsed.outcome, libxml::ParseOutcome::Malformed);
        EXPECT_FALSE(parsed.doc);
        EXPECT_EQ(lookups, 0);
    }
    // Without an error before it, the first is: it is the first error.
    int lookups = 0;
    libxml::SaxHooks hooks;
    hooks.state = &lookups;
    hooks.set = [](xmlSAXHandler &sax) { sax.getEntity = CountLookup; };
    libxml::Parse("<r>&e;&e;</r>", InputEncoding::Utf8, libxml::kSafeParseOptions, hooks);
    EXPECT_EQ(lookups, 1);
}

// The outcome says who refused the text; the callers test it, never the
// wording.
TEST(ParseEntry, OutcomeTellsWhoRefused) {
    const std::string defaults = testing::PadroesDeAtributo(300);
    const std::string brokenComment =
        "Documento XML recusado: comentário com \"--\" antes do seu fim";
    const struct {
        const char *name;
        std::string xml;
        libxml::ParseOutcome outcome;
        std::string error;
    } cases[] = {
        {"document", "<?xml version=\"1.0\"?><r a='1'><b/>texto</r>", libxml::ParseOutcome::Parsed,
         ""},
        {"tag of 65 attributes in a section",
         "<r><![CDATA[<x" + testing::Atributos(65) + "/>]]></r>", libxml::ParseOutcome::Parsed, ""},
        {"comment with \"--\", then defaults for every <x>",
         "<!-- a -- b --><!DOCTYPE r [" + defaults + "]><r>" + testing::Repetido("<x/>", 100) +
             "</r>",
         libxml::ParseOutcome::Refused, brokenComment},
        {"comment full of \"--\"", "<r><!--" + testing::Repetido("--", 1000) + "--></r>",
         libxml::ParseOutcome::Refused, brokenComment},
        {"document type", "<!DOCTYPE r><r/>", libxml::ParseOutcome::Refused,
         "Documento XML com DTD não é aceito"},
        {"65 attributes", "<r" + testing::Atributos(65) + "/>", libxml::ParseOutcome::Refused,
         "Documento XML recusado: elemento <r> com mais de 64 atributos"},
        {"empty", "", libxml::ParseOutcome::Malformed, "Documento XML vazio."},
        {"unclosed tag", "<r><a></r>", libxml::ParseOutcome::Malformed,
         "Opening and ending tag mismatch: a line 1 and r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const libxml::ParseResult parsed =
            libxml::Parse(c.xml, InputEncoding::Utf8, libxml::kSafeParseOptions);
        EXPECT_EQ(parsed.outcome, c.outcome);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.doc != nullptr, c.outcome == libxml::ParseOutcome::Parsed);
    }
}

// Stopping libxml2 from its error handler, wherever in its reading the
// error comes: each text ends as not well-formed, with a reason, and
// nothing of libxml2's is read after it was freed (the sanitizers watch).
TEST(ParseEntry, StopsCleanlyWhereverTheErrorComes) {
    const std::string texts[] = {
        "<r>]]></r>",
        "<r a='1' a='2'/>",
        "<r>&e;</r>",
        "<r>&</r>",
        "<r a='&'/>",
        "<r a='<'/>",
        "<r>&#0;</r>",
        "<r>\x01</r>",
        "<r>\xff\xfe</r>",
        "<r><!--\x01--></r>",
        "<r><![CDATA[\x02]]></r>",
        "<r><?pi \x03?></r>",
        "<r><?xml version='1.0'?></r>",
        "<r",
        "<r a=1/>",
        "<r/>x",
        "<r/><r/>",
        "<r></s>",
        "<1r/>",
        "<r><![CDATA[x</r>",
        "<r><!-- x</r>",
        "texto",
        "<r>" + testing::Repetido("<a>", 300) + testing::Repetido("</b>", 300) + "</r>",
    };
    for (const std::string &xml : texts) {
        SCOPED_TRACE(xml.substr(0, 60));
        for (const InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Declared}) {
            const libxml::ParseResult parsed =
                libxml::Parse(xml, encoding, libxml::kSafeParseOptions);
            EXPECT_EQ(parsed.outcome, libxml::ParseOutcome::Malformed);
            EXPECT_FALSE(parsed.error.empty());
            EXPECT_FALSE(parsed.doc);
        }
    }
}

const std::string kBom = "\xEF\xBB\xBF";

// The look starts where libxml2 starts: after the one byte-order mark it
// skips whatever the entry. A text with more than one is refused, whatever
// follows, so the marks never hide a text from the look.
TEST(ParseEntry, ByteOrderMarksHideNothing) {
    const std::string hostis[] = {
        "<r" + testing::Atributos(65) + "/>",
        "<r" + testing::Declaracoes(33) + "/>",
        "<r>" + testing::Repetido("<q" + testing::Declaracoes(11) + ">", 3) +
            testing::Repetido("</q>", 3) + "</r>",
    };
    for (const InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Declared}) {
        for (int marcas = 1; marcas <= 3; ++marcas) {
            for (const std::string &xml : hostis) {
                SCOPED_TRACE(std::to_string(marcas) + " " + xml.substr(0, 40));
                const libxml::ParseResult r =
                    libxml::Parse(testing::Repetido(kBom, static_cast<std::size_t>(marcas)) + xml,
                                  encoding, libxml::kSafeParseOptions);
                EXPECT_EQ(r.outcome, libxml::ParseOutcome::Refused);
                EXPECT_EQ(r.error.rfind("Documento XML recusado: ", 0), 0u) << r.error;
            }
        }
        const std::string bom2 = "Documento XML recusado: mais de uma marca de ordem de bytes "
                                 "(BOM) no início";
        EXPECT_EQ(libxml::Parse(kBom + kBom + "<r/>", encoding, libxml::kSafeParseOptions).error,
                  bom2);
        const libxml::ParseResult uma =
            libxml::Parse(kBom + "<?xml version=\"1.0\"?><r" + testing::Declaracoes(32) + "/>",
                          encoding, libxml::kSafeParseOptions);
        EXPECT_EQ(uma.outcome, libxml::ParseOutcome::Parsed) << uma.error;
    }
}

// Well-formed texts the look reads to their end as libxml2 does (bytes of a
// one-byte encoding, names outside ASCII), beside the hostile shapes it
// still refuses after the same start.
TEST(ParseEntry, ReadsWellFormedTextsOutsideAsciiToTheEnd) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const struct {
        const char *nome;
        std::string abre, fecha;
        InputEncoding entrada;
    } inicios[] = {
        {"Latin-1 num comentário", latin1 + "<r><!-- a\xF5 -->", "</r>", InputEncoding::Declared},
        {"Latin-1 num atributo", latin1 + "<r a='\xF5'>", "</r>", InputEncoding::Declared},
        {"windows-1252 no texto",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>a\xE7\xE3o \x80", "</r>",
         InputEncoding::Declared},
        {"nome fora do ASCII", "<a\xC3\xA7\xC3\xA3o>", "</a\xC3\xA7\xC3\xA3o>",
         InputEncoding::Utf8},
        {"nome fora do ASCII, declarado", "<?xml version=\"1.0\"?><\xC3\xA9 x='1'>", "</\xC3\xA9>",
         InputEncoding::Declared},
    };
    const std::string secao = "<![CDATA[<!x]]>";
    const std::string irmaos = testing::Repetido("<x" + testing::Declaracoes(1) + "/>", 33);
    const std::string recusado = "Documento XML recusado: ";
    for (const auto &inicio : inicios) {
        SCOPED_TRACE(inicio.nome);
        for (const std::string &meio : {secao, irmaos, secao + irmaos}) {
            const libxml::ParseResult r = libxml::Parse(inicio.abre + meio + inicio.fecha,
                                                        inicio.entrada, libxml::kSafeParseOptions);
            EXPECT_EQ(r.outcome, libxml::ParseOutcome::Parsed) << r.error;
        }
        const struct {
            std::string meio, motivo;
        } hostis[] = {
            {"<x" + testing::Atributos(65) + "/>",
             recusado + "elemento <x> com mais de 64 atributos"},
            {"<x" + testing::Declaracoes(33) + "/>",
             recusado + "elemento <x> com mais de 32 declarações de namespace em vigor"},
            {"<!-- a -- b -->", recusado + "comentário com \"--\" antes do seu fim"},
            {"<!ENTITY e 'x'>", recusado + "declaração de marcação <!ENTITY não é aceita"},
        };
        for (const auto &h : hostis) {
            const libxml::ParseResult r = libxml::Parse(inicio.abre + h.meio + inicio.fecha,
                                                        inicio.entrada, libxml::kSafeParseOptions);
            EXPECT_EQ(r.outcome, libxml::ParseOutcome::Refused);
            EXPECT_EQ(r.error, h.motivo);
        }
    }
}

// Where libxml2 stops at its first fatal error the look stops too: what
// follows is never parsed, however costly it would be to read.
TEST(ParseEntry, NothingAfterTheFirstFatalErrorIsRead) {
    const std::string custoso = "<x" + testing::Atributos(20000) + "/>" +
                                testing::Repetido("<q" + testing::Declaracoes(30) + ">", 2000);
    const struct {
        std::string inicio, motivo;
    } casos[] = {
        {"<r><v></w>", "Opening and ending tag mismatch: v line 1 and w"},
        {"<r><!-- \x01 -->", "xmlParseComment: invalid xmlChar value 1"},
        {"<r><v a='1'b='2'/>", "attributes construct error"},
        {"<r><!-- \xF5 -->", "Input is not proper UTF-8, indicate encoding !"},
        {"<r><? x?>", "xmlParsePI : no target name"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.inicio);
        libxml::ParseResult r;
        const auto cpu = testing::CpuDe([&] {
            r = libxml::Parse(c.inicio + custoso + "</r>", InputEncoding::Utf8,
                              libxml::kSafeParseOptions);
        });
        EXPECT_EQ(r.outcome, libxml::ParseOutcome::Malformed);
        EXPECT_EQ(r.error.rfind(c.motivo, 0), 0u) << r.error;
        EXPECT_LT(cpu, testing::PrazoLinear(std::chrono::milliseconds(300)));
    }
}

// Every spot where the look stops before the end of a text, followed by
// what libxml2 alone reads in quadratic time (one element with 100,000
// attributes; 2,000 namespace declarations over 4,000 siblings): libxml2
// never reads past the spot, so the text ends refused or malformed at once,
// never parsed.
TEST(ParseEntry, NoSpotWhereTheLookStopsLetsTheParserReadOn) {
    const std::string atributos = "<x" + testing::Atributos(100000) + "/>";
    const std::string escopo =
        "<q" + testing::Declaracoes(2000) + ">" + testing::Repetido("<p0:e/>", 4000) + "</q>";
    const struct {
        const char *nome;
        std::string inicio;
    } paradas[] = {
        {"declaração sem espaço antes de standalone",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"no\"?><r>"},
        {"declaração sem espaço antes de encoding", "<?xml version='1.0'encoding='UTF-8'?><r>"},
        {"declaração fora da forma", "<?xml version=\"1.0\" x ?><r>"},
        {"texto antes da raiz", "texto<r>"},
        {"texto depois da raiz", "<r/>texto<r>"},
        {"elemento depois da raiz", "<r/><r>"},
        {"seção fora da raiz", "<![CDATA[x]]><r>"},
        {"controle num comentário", "<r><!-- \x01 -->"},
        {"UTF-8 quebrado num comentário", "<r><!-- \xF5 -->"},
        {"controle numa seção", "<r><![CDATA[\x02]]>"},
        {"controle numa instrução", "<r><?pi \x03?>"},
        {"UTF-8 quebrado numa instrução", "<r><?pi \xED\xA0\x80?>"},
        {"instrução sem alvo", "<r><? x?>"},
        {"marca sem espaço entre atributos", "<r><v a='1'b='2'/>"},
        {"valor com \"<\"", "<r><v a=\"<\"/>"},
        {"valor com controle", "<r><v a='\x04'/>"},
        {"marca sem fim", "<r><v a='1'"},
        {"fim de outro elemento", "<r><v></w>"},
        {"\"<!\" curto", "<r><!-"},
        {"comentário sem fim", "<r><!--"},
        {"seção sem fim", "<r><![CDATA["},
    };
    for (const auto &parada : paradas) {
        for (const std::string *custoso : {&atributos, &escopo}) {
            for (const InputEncoding entrada : {InputEncoding::Utf8, InputEncoding::Declared}) {
                SCOPED_TRACE(std::string(parada.nome) + (custoso == &escopo ? ", escopo" : "") +
                             (entrada == InputEncoding::Utf8 ? ", UTF-8" : ", declarada"));
                libxml::ParseResult r;
                const auto cpu = testing::CpuDe([&] {
                    r = libxml::Parse(parada.inicio + *custoso + "</r>", entrada,
                                      libxml::kSafeParseOptions);
                });
                EXPECT_TRUE(r.outcome == libxml::ParseOutcome::Refused ||
                            r.outcome == libxml::ParseOutcome::Malformed)
                    << static_cast<int>(r.outcome) << " " << r.error;
                EXPECT_FALSE(r.error.empty());
                EXPECT_LT(cpu, testing::PrazoLinear(std::chrono::milliseconds(60)));
            }
        }
    }
}

// The option sets of the document model (without the dictionary) and of
// the signature's parse (with it, where short texts and values go too).
struct Analisador {
    const char *nome;
    int opcoes;
    bool curtosNoDicionario;
};
const Analisador kAnalisadores[] = {
    {"sem dicionário", libxml::kSafeParseOptions, false},
    {"com dicionário", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING, true},
};

// The two entries: UTF-8 as held in a string, and the bytes of a file that
// declares its encoding.
struct Entrada {
    const char *nome;
    InputEncoding entrada;
    const char *declaracao;
};
const Entrada kEntradas[] = {
    {"UTF-8", InputEncoding::Utf8, ""},
    {"declarada", InputEncoding::Declared, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"},
};

// The parts of a text a reader's handlers were given (every element but the
// root, every instruction). A reader that builds no tree passes nothing on;
// one that builds it passes each part on to the default handlers (which
// keep short texts and values in the dictionary, where there is one).
struct PartesVistas {
    bool arvore = false;
    int partes = 0;
    startElementNsSAX2Func elemento = nullptr;
    endElementNsSAX2Func fim = nullptr;
    charactersSAXFunc texto = nullptr;
    processingInstructionSAXFunc instrucao = nullptr;
};

PartesVistas &Vistas(void *ctx) {
    return *static_cast<PartesVistas *>(libxml::CallerState(ctx));
}

void ElementoVisto(void *ctx, const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri,
                   int nNamespaces, const xmlChar **namespaces, int nAtributos, int nPadrao,
                   const xmlChar **atributos) {
    PartesVistas &vistas = Vistas(ctx);
    if (static_cast<xmlParserCtxt *>(ctx)->nameNr > 0)
        ++vistas.partes;
    if (vistas.arvore)
        vistas.elemento(ctx, local, prefixo, uri, nNamespaces, namespaces, nAtributos, nPadrao,
                        atributos);
}

void FimVisto(void *ctx, const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri) {
    if (Vistas(ctx).arvore)
        Vistas(ctx).fim(ctx, local, prefixo, uri);
}

void TextoVisto(void *ctx, const xmlChar *texto, int tamanho) {
    if (Vistas(ctx).arvore)
        Vistas(ctx).texto(ctx, texto, tamanho);
}

void InstrucaoVista(void *ctx, const xmlChar *alvo, const xmlChar *dados) {
    ++Vistas(ctx).partes;
    if (Vistas(ctx).arvore)
        Vistas(ctx).instrucao(ctx, alvo, dados);
}

libxml::ParseResult ParseComVistas(const std::string &xml, InputEncoding entrada, int opcoes,
                                   PartesVistas &vistas) {
    libxml::SaxHooks hooks;
    hooks.state = &vistas;
    hooks.set = [&vistas](xmlSAXHandler &sax) {
        vistas.elemento = sax.startElementNs;
        vistas.fim = sax.endElementNs;
        vistas.texto = sax.characters;
        vistas.instrucao = sax.processingInstruction;
        sax.startElementNs = ElementoVisto;
        sax.endElementNs = FimVisto;
        sax.characters = TextoVisto;
        sax.ignorableWhitespace = TextoVisto;
        sax.processingInstruction = InstrucaoVista;
    };
    return libxml::Parse(xml, entrada, opcoes, hooks);
}

// A text whose every part brings a name, a prefix, a namespace URI, an
// instruction target or a short value of its own (which libxml2 keeps in
// its dictionary of names, whose lookups slow down with their number)
// costs, per byte, what the same text of one repeated part costs: past the
// bound on distinct names the parser stops, refusing the text with its own
// reason, and the reader is given nothing after that spot. Short texts and
// values reach the dictionary only where the parser keeps one for the
// document (the signature's parse); elsewhere such a text is parsed whole.
// Under the bound every part is kept, declarations and values included.
TEST(ParseEntry, DistinctNamesCostWhatReadingThemCosts) {
    EXPECT_EQ(libxml::TooManyNames(),
              "Documento XML recusado: mais de 10000 nomes distintos (de elementos, atributos, "
              "prefixos, instruções e namespaces, nomes de prefixo não declarado, e textos, "
              "valores de atributo e sequências de espaços curtos)");
    for (const testing::FormaDistinta forma : testing::kFormasDistintas) {
        // Names reach the dictionary as libxml2 reads them: a reader that
        // builds nothing shows the parser's own cost. Short texts and values
        // reach it as the tree is built, and at most 62³ of them are
        // distinct here.
        const bool curta = forma == testing::FormaDistinta::TextosCurtos ||
                           forma == testing::FormaDistinta::ValoresCurtos;
        const std::size_t partes = testing::PartesPara(forma, 2u * 1024u * 1024u);
        const std::string hostil = testing::ComPartes(forma, partes);
        const std::string umaParte = testing::ComPartes(forma, partes, false);
        const std::string abaixo =
            testing::ComPartes(forma, static_cast<std::size_t>(libxml::kMaxDistinctNames) - 16);
        for (const Analisador &analisador : kAnalisadores) {
            const bool recusado = !curta || analisador.curtosNoDicionario;
            for (const Entrada &entrada : kEntradas) {
                SCOPED_TRACE(std::string(testing::NomeDaForma(forma)) + ", " + analisador.nome +
                             ", " + entrada.nome);
                PartesVistas vistas;
                vistas.arvore = curta;
                libxml::ParseResult r;
                const auto cpu = testing::CpuDe([&] {
                    r = ParseComVistas(entrada.declaracao + hostil, entrada.entrada,
                                       analisador.opcoes, vistas);
                });
                PartesVistas vistasBase;
                vistasBase.arvore = curta;
                libxml::ParseResult base;
                const auto cpuBase = testing::CpuDe([&] {
                    base = ParseComVistas(entrada.declaracao + umaParte, entrada.entrada,
                                          analisador.opcoes, vistasBase);
                });
                ASSERT_EQ(base.outcome, libxml::ParseOutcome::Parsed) << base.error;
                // Loose, for a loaded machine. Unbounded, the dictionary of
                // 2 MB of distinct element names costs several times the
                // repeated part, and four times more at twice the size
                // (TheParserAloneIsBoundToo measures 8 MB).
                EXPECT_LT(cpu, 3 * cpuBase + testing::PrazoLinear(std::chrono::milliseconds(20)))
                    << "hostil " << cpu.count() / 1000 << " us, uma parte "
                    << cpuBase.count() / 1000 << " us";
                if (recusado) {
                    EXPECT_EQ(r.outcome, libxml::ParseOutcome::Refused);
                    EXPECT_EQ(r.error, libxml::TooManyNames());
                    EXPECT_FALSE(r.doc);
                    EXPECT_LE(vistas.partes, libxml::kMaxDistinctNames);
                } else {
                    EXPECT_EQ(r.outcome, libxml::ParseOutcome::Parsed) << r.error;
                    EXPECT_EQ(vistas.partes, static_cast<int>(partes));
                }

                // Just under the bound: parsed, and written back as it came.
                const libxml::ParseResult sob =
                    libxml::Parse(entrada.declaracao + abaixo, entrada.entrada, analisador.opcoes);
                ASSERT_EQ(sob.outcome, libxml::ParseOutcome::Parsed) << sob.error;
                std::string escrito, erro;
                ASSERT_TRUE(libxml::Save(sob.doc.get(), xmlDocGetRootElement(sob.doc.get()), 0,
                                         escrito, erro))
                    << erro;
                EXPECT_TRUE(escrito == abaixo) << "escrito de volta com outro conteúdo";
            }
        }
    }
}

// libxml2 registers every `xml:id` value it reads in the document's table
// of IDs, whose lookups slow down with their number: a text of distinct
// values would cost half a minute at 32 MB. Nothing here looks an element
// up by its ID, and the parser builds no such table: in both entries and
// with both option sets, a text of distinct `xml:id` values is parsed whole
// for what the same text of `xml:lang` values costs, and is the document
// libxml2 alone builds of it, its values in the XML namespace.
TEST(ParseEntry, XmlIdValuesCostWhatOtherValuesCost) {
    const std::size_t partes = testing::ValoresPara("xml:id", 2u * 1024u * 1024u);
    const std::string ids = testing::ComValoresDe("xml:id", partes);
    const std::string linguas = testing::ComValoresDe("xml:lang", partes);
    const std::string poucos = testing::ComValoresDe("xml:id", 2000);
    for (const Analisador &analisador : kAnalisadores) {
        for (const Entrada &entrada : kEntradas) {
            SCOPED_TRACE(std::string(analisador.nome) + ", " + entrada.nome);
            const auto le = [&](const std::string &corpo) {
                return libxml::Parse(entrada.declaracao + corpo, entrada.entrada,
                                     analisador.opcoes);
            };
            // The faster of two runs each, every document freed untimed: a
            // busy machine only ever adds.
            std::chrono::nanoseconds cpu = std::chrono::nanoseconds::max();
            std::chrono::nanoseconds cpuBase = cpu;
            libxml::ParseResult r;
            for (int vez = 0; vez < 2; ++vez) {
                libxml::ParseResult base;
                cpuBase = std::min(cpuBase, testing::CpuDe([&] { base = le(linguas); }));
                ASSERT_EQ(base.outcome, libxml::ParseOutcome::Parsed) << base.error;
                base = {};
                r = {};
                cpu = std::min(cpu, testing::CpuDe([&] { r = le(ids); }));
                ASSERT_EQ(r.outcome, libxml::ParseOutcome::Parsed) << r.error;
            }
            // Loose, for a loaded machine, and for the sanitizer build, where
            // the tree costs several times more and the table, in libxml2,
            // does not: with the table, 8 MB of distinct values cost eight
            // times the same text of `xml:lang` in the optimised build, and
            // four times more at twice the size.
            EXPECT_LT(cpu, 3 * cpuBase + testing::PrazoLinear(std::chrono::milliseconds(20)))
                << "xml:id " << cpu.count() / 1000 << " us, xml:lang " << cpuBase.count() / 1000
                << " us";
            EXPECT_EQ(r.doc->ids, nullptr) << "tabela de IDs montada";
            EXPECT_EQ(xmlChildElementCount(xmlDocGetRootElement(r.doc.get())), partes);

            // The document libxml2 alone builds, but for the table.
            const libxml::ParseResult nosso = le(poucos);
            ASSERT_EQ(nosso.outcome, libxml::ParseOutcome::Parsed) << nosso.error;
            const std::string texto = entrada.declaracao + poucos;
            const libxml::DocPtr sozinho(xmlReadMemory(
                texto.data(), static_cast<int>(texto.size()), nullptr,
                entrada.entrada == InputEncoding::Utf8 ? "UTF-8" : nullptr, analisador.opcoes));
            ASSERT_TRUE(sozinho);
            std::string escrito, deles, erro;
            ASSERT_TRUE(libxml::Save(sozinho.get(), nullptr, 0, deles, erro)) << erro;
            ASSERT_TRUE(libxml::Save(nosso.doc.get(), nullptr, 0, escrito, erro)) << erro;
            EXPECT_TRUE(escrito == deles) << "outro documento que o do libxml2 sozinho";
            xmlNode *ultimo = xmlGetLastChild(xmlDocGetRootElement(nosso.doc.get()));
            ASSERT_NE(ultimo, nullptr);
            const libxml::CharPtr valor(xmlGetNsProp(ultimo, BAD_CAST "id", XML_XML_NAMESPACE));
            EXPECT_EQ(libxml::Text(valor.get()), "i1999");
        }
    }
}

// The bound is the parser's own, as every reader gets it: libxml2 alone,
// set up as the entry sets it up, for a reader that builds nothing, reads
// 8 MB of distinct names, prefixes, URIs or targets in a small multiple of
// what it takes for the same text of one repeated part, stopping where the
// bound is met.
TEST(ParseEntry, TheParserAloneIsBoundToo) {
    const int comDicionario = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    for (const testing::FormaDistinta forma :
         {testing::FormaDistinta::Elementos, testing::FormaDistinta::Atributos,
          testing::FormaDistinta::Prefixos, testing::FormaDistinta::Namespaces,
          testing::FormaDistinta::Instrucoes}) {
        SCOPED_TRACE(testing::NomeDaForma(forma));
        const std::size_t partes = testing::PartesPara(forma, 8u * 1024u * 1024u);
        const auto le = [&](const std::string &xml, bool &dentro) {
            PartesVistas vistas;
            libxml::SaxHooks hooks;
            hooks.state = &vistas;
            hooks.set = [](xmlSAXHandler &sax) {
                sax.startElementNs = ElementoVisto;
                sax.endElementNs = FimVisto;
                sax.characters = TextoVisto;
                sax.processingInstruction = InstrucaoVista;
            };
            libxml::Parser parser =
                libxml::ParserWithoutLook(xml, InputEncoding::Utf8, comDicionario, hooks);
            ASSERT_TRUE(parser);
            xmlParseDocument(parser.Context());
            libxml::DocPtr doc(parser.Context()->myDoc);
            parser.Context()->myDoc = nullptr;
            dentro = parser.WithinNameBound();
        };
        bool hostilDentro = true;
        bool baseDentro = false;
        const std::string hostil = testing::ComPartes(forma, partes);
        const auto cpu = testing::CpuDe([&] { le(hostil, hostilDentro); });
        const std::string umaParte = testing::ComPartes(forma, partes, false);
        const auto cpuBase = testing::CpuDe([&] { le(umaParte, baseDentro); });
        EXPECT_FALSE(hostilDentro);
        EXPECT_TRUE(baseDentro);
        EXPECT_LT(cpu, 3 * cpuBase + testing::PrazoLinear(std::chrono::milliseconds(20)))
            << "hostil " << cpu.count() / 1000 << " us, uma parte " << cpuBase.count() / 1000
            << " us";
    }
}

// The bound holds wherever it is met: inside the start tag of an element
// with many names, at the very last part of the text, after the root
// element.
TEST(ParseEntry, TheBoundOnNamesHoldsWhereverItIsMet) {
    std::string muitosPorMarca = "<r>";
    for (int k = 0; k <= libxml::kMaxDistinctNames; k += 60) {
        muitosPorMarca += "<e";
        for (int a = k; a < k + 60; ++a)
            muitosPorMarca += " a" + std::to_string(a) + "=\"1\"";
        muitosPorMarca += "/>";
    }
    muitosPorMarca += "</r>";
    std::string depoisDaRaiz = "<r/>";
    for (int k = 0; k <= libxml::kMaxDistinctNames; ++k)
        depoisDaRaiz +=
            testing::ParteDistinta(testing::FormaDistinta::Instrucoes, static_cast<std::size_t>(k));
    const std::size_t limite = static_cast<std::size_t>(libxml::kMaxDistinctNames);
    const struct {
        const char *nome;
        std::string xml;
    } casos[] = {
        {"60 nomes por marca", muitosPorMarca},
        {"na última parte", testing::ComPartes(testing::FormaDistinta::Elementos, limite)},
        {"depois da raiz", depoisDaRaiz},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const libxml::ParseResult r =
            libxml::Parse(c.xml, InputEncoding::Utf8, libxml::kSafeParseOptions);
        EXPECT_EQ(r.outcome, libxml::ParseOutcome::Refused) << r.error;
        EXPECT_EQ(r.error, libxml::TooManyNames());
        EXPECT_FALSE(r.doc);
    }
}

// XML declarations built from their parts: version, encoding and standalone
// each there or not, blanks between them and around "=", both quotes (and
// one that closes with the other), known, unknown and empty encodings, "?>"
// joined or apart. Whether the XML 1.0 grammar allows one is decided from
// its parts. Followed by an element over the attribute limit, none is
// parsed; followed by a small root, each one the grammar allows is, but for
// an encoding the declared entry does not read, which it refuses as such.
TEST(ParseEntry, XmlDeclarationsByTheGrammar) {
    struct Parte {
        std::string texto;
        bool valida;
    };
    struct Codificacao {
        std::string nome;
        bool valida;
        bool lida; // read by the declared entry
    };
    const Parte iguais[] = {{"=", true}, {" = ", true}, {"\t\r\n= \n", true}};
    const Parte inicios[] = {{" ", true}, {"\n\t ", true}};
    const Parte versoes[] = {{"", false},    {"1.0", true}, {"1.1", true},
                             {"2.0", false}, {"1", false},  {"1.x", false}};
    const Codificacao codificacoes[] = {
        {"UTF-8", true, true},   {"iso-8859-1", true, true},      {"windows-1252", true, true},
        {"UTF-16", true, false}, {"x-desconhecida", true, false}, {"", false, false},
        {"8bits", false, false},
    };
    const Parte separadores[] = {{"", false}, {" ", true}, {"\r\n ", true}};
    const Parte standalones[] = {{"yes", true}, {"no", true}, {"talvez", false}};
    const Parte fins[] = {{"", true}, {" ", true}, {"\n\n", true}};
    enum class Aspas { Duplas, Simples, Trocadas };

    const std::string acima = "<x" + testing::Atributos(65) + "/>";
    const std::string raiz = "<r a='1'><b/>texto</r>";
    const std::string codificacaoRecusada = "Documento XML recusado: só são aceitas as "
                                            "codificações UTF-8, ISO-8859 e Windows-125x";
    int permitidas = 0;
    int vistas = 0;
    for (const Aspas aspas : {Aspas::Duplas, Aspas::Simples, Aspas::Trocadas}) {
        const auto valor = [&](const std::string &v) {
            switch (aspas) {
            case Aspas::Duplas:
                return "\"" + v + "\"";
            case Aspas::Simples:
                return "'" + v + "'";
            default:
                return "\"" + v + "'";
            }
        };
        for (const Parte &inicio : inicios) {
            for (const Parte &igual : iguais) {
                for (int v = -1; v < static_cast<int>(std::size(versoes)); ++v) {
                    for (int c = -1; c < static_cast<int>(std::size(codificacoes)); ++c) {
                        for (int s = -1; s < static_cast<int>(std::size(standalones)); ++s) {
                            for (const Parte &fim : fins) {
                                // The separators before encoding and
                                // standalone take turns with the rest.
                                const Parte &antesC = separadores[(v + c + 3) % 3];
                                const Parte &antesS = separadores[(c + s + 4) % 3];
                                std::string d = "<?xml" + inicio.texto;
                                bool valida = aspas != Aspas::Trocadas && v >= 0;
                                bool lida = true;
                                if (v >= 0) {
                                    d += "version" + igual.texto + valor(versoes[v].texto);
                                    valida = valida && versoes[v].valida;
                                }
                                if (c >= 0) {
                                    d += antesC.texto + "encoding" + igual.texto +
                                         valor(codificacoes[c].nome);
                                    valida = valida && antesC.valida && codificacoes[c].valida;
                                    lida = codificacoes[c].lida;
                                }
                                if (s >= 0) {
                                    d += antesS.texto + "standalone" + igual.texto +
                                         valor(standalones[s].texto);
                                    valida = valida && antesS.valida && standalones[s].valida;
                                }
                                d += fim.texto + "?>";
                                permitidas += valida ? 1 : 0;
                                ++vistas;
                                for (const InputEncoding entrada :
                                     {InputEncoding::Utf8, InputEncoding::Declared}) {
                                    SCOPED_TRACE(d + (entrada == InputEncoding::Utf8
                                                          ? " (UTF-8)"
                                                          : " (declarada)"));
                                    const libxml::ParseResult hostil = libxml::Parse(
                                        d + acima, entrada, libxml::kSafeParseOptions);
                                    ASSERT_NE(hostil.outcome, libxml::ParseOutcome::Parsed);
                                    const libxml::ParseResult pequena =
                                        libxml::Parse(d + raiz, entrada, libxml::kSafeParseOptions);
                                    if (!valida) {
                                        ASSERT_NE(pequena.outcome, libxml::ParseOutcome::Parsed);
                                    } else if (entrada == InputEncoding::Utf8 || lida) {
                                        ASSERT_EQ(pequena.outcome, libxml::ParseOutcome::Parsed)
                                            << pequena.error;
                                    } else {
                                        ASSERT_EQ(pequena.error.rfind(codificacaoRecusada, 0), 0u)
                                            << pequena.error;
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // The grid holds both kinds, in numbers.
    EXPECT_GT(permitidas, 500);
    EXPECT_GT(vistas - permitidas, 500);
}

} // namespace
} // namespace orvo
