// The parse entry on hostile texts beside a well-formed NF-e, per byte:
// - a spot where the look stops (a broken declaration, text outside the
//   root, a control character in a comment, a tag it cannot end...)
//   followed by one element with 100,000 attributes, or by 2,000 namespace
//   declarations over 4,000 siblings, which libxml2 alone reads in quadratic
//   time. Each costs, per byte, no more than the NF-e of 990 items does
//   ("razao", the hostile text's time per byte over the NF-e's): the entry
//   reads it in one linear look and hands libxml2 at most the bytes before
//   the spot.
// - texts of 2 and 8 MB whose every part brings a name, a prefix, a
//   namespace URI, an instruction target or a short value of its own, which
//   libxml2 keeps in a dictionary whose lookups slow down with their
//   number; parsed without the dictionary of the document model and with
//   the one of the signature's parse. Each costs, per byte, at most three
//   times what the NF-e costs.
// - texts of 2, 8 and 32 MB of siblings each with an `xml:id` of its own,
//   which libxml2 would register in a table of IDs whose lookups slow down
//   with their number; with both option sets, at most three times the NF-e
//   per byte.

#include "common/nfe_amostra.h"
#include "serialization/dom/libxml_support.h"
#include "support/formas_xml.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using Relogio = orvo::bench::RelogioDaThread;

struct Parada {
    const char *nome;
    const char *inicio;
};

const Parada kParadas[] = {
    {"declaracao", "<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"no\"?><r>"},
    {"texto_fora_da_raiz", "<r/>texto<r>"},
    {"controle_no_comentario", "<r><!-- \x01 -->"},
    {"instrucao_sem_alvo", "<r><? x?>"},
    {"marca_sem_espaco", "<r><v a='1'b='2'/>"},
    {"fim_de_outro_elemento", "<r><v></w>"},
    {"comentario_sem_fim", "<r><!--"},
    {"secao_sem_fim", "<r><![CDATA["},
};

double Parse(const std::string &xml, int options = orvo::libxml::kSafeParseOptions) {
    const auto t0 = Relogio::now();
    const orvo::libxml::ParseResult r =
        orvo::libxml::Parse(xml, orvo::libxml::InputEncoding::Utf8, options);
    benchmark::DoNotOptimize(r.outcome);
    return std::chrono::duration<double, std::micro>(Relogio::now() - t0).count();
}

// Times `hostil` beside the NF-e of 990 items, both parsed with `opcoes`,
// and puts their times and "razao" (the hostile text's time per byte over
// the NF-e's) into the counters; returns razao. Each timed parse follows an
// untimed one of the same text, so that what the allocator leaves over from
// the other is not counted.
double RazaoPorByte(benchmark::State &state, const std::string &hostil, int opcoes) {
    const std::string nfe = orvo::bench::NfeDeItens(990);
    double hostilUs = 0;
    double nfeUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Parse(hostil, opcoes);
        state.ResumeTiming();
        hostilUs += Parse(hostil, opcoes);
        state.PauseTiming();
        Parse(nfe, opcoes);
        state.ResumeTiming();
        nfeUs += Parse(nfe, opcoes);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hostil_us"] = hostilUs / n;
    state.counters["nfe_us"] = nfeUs / n;
    const double razao =
        (hostilUs / static_cast<double>(hostil.size())) / (nfeUs / static_cast<double>(nfe.size()));
    state.counters["razao"] = razao;
    return razao;
}

// The document model's options (0), without the dictionary, or the
// signature's (1), with it.
int OpcoesDoDicionario(std::int64_t comDicionario) {
    return comDicionario == 0 ? orvo::libxml::kSafeParseOptions
                              : XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

// range(0): the spot; range(1): 0 for the attributes, 1 for the declarations.
void BM_EntradaHostil(benchmark::State &state) {
    const Parada &parada = kParadas[state.range(0)];
    const std::string custoso = state.range(1) == 0
                                    ? "<x" + orvo::testing::Atributos(100000) + "/>"
                                    : "<q" + orvo::testing::Declaracoes(2000) + ">" +
                                          orvo::testing::Repetido("<p0:e/>", 4000) + "</q>";
    const std::string hostil = parada.inicio + custoso + "</r>";
    state.SetLabel(std::string(parada.nome) + (state.range(1) == 0 ? "/atributos" : "/escopo"));
    if (RazaoPorByte(state, hostil, orvo::libxml::kSafeParseOptions) > 1)
        state.SkipWithError("a hostile text costs more per byte than a well-formed NF-e");
}

BENCHMARK(BM_EntradaHostil)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kParadas) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

// range(0): the shape (testing::kFormasDistintas); range(1): megabytes;
// range(2): 0 without the dictionary, 1 with it.
void BM_NomesDistintos(benchmark::State &state) {
    const orvo::testing::FormaDistinta forma =
        orvo::testing::kFormasDistintas[static_cast<std::size_t>(state.range(0))];
    const std::size_t bytes = static_cast<std::size_t>(state.range(1)) * 1024 * 1024;
    const int opcoes = OpcoesDoDicionario(state.range(2));
    const std::string hostil =
        orvo::testing::ComPartes(forma, orvo::testing::PartesPara(forma, bytes));
    state.SetLabel(std::string(orvo::testing::NomeDaForma(forma)) + "/" +
                   std::to_string(state.range(1)) + "MB" +
                   (state.range(2) == 0 ? "/sem_dicionario" : "/com_dicionario"));
    if (RazaoPorByte(state, hostil, opcoes) > 3)
        state.SkipWithError(
            "a text of distinct names costs more than three times an NF-e per byte");
}

BENCHMARK(BM_NomesDistintos)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(orvo::testing::kFormasDistintas) - 1,
                                               1),
                   {2, 8},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

// range(0): megabytes; range(1): 0 without the dictionary, 1 with it.
void BM_IdsXml(benchmark::State &state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
    const std::string hostil =
        orvo::testing::ComValoresDe("xml:id", orvo::testing::ValoresPara("xml:id", bytes));
    state.SetLabel("xml_id/" + std::to_string(state.range(0)) + "MB" +
                   (state.range(1) == 0 ? "/sem_dicionario" : "/com_dicionario"));
    if (RazaoPorByte(state, hostil, OpcoesDoDicionario(state.range(1))) > 3)
        state.SkipWithError("a text of distinct xml:id values costs more than three times an "
                            "NF-e per byte");
}

BENCHMARK(BM_IdsXml)->ArgsProduct({{2, 8, 32}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
