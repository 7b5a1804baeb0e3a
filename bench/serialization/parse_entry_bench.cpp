// The parse entry on hostile texts beside a well-formed NF-e, per byte: a
// spot where the look stops (a broken declaration, text outside the root, a
// control character in a comment, a tag it cannot end...) followed by one
// element with 100,000 attributes, or by 2,000 namespace declarations over
// 4,000 nested elements, which libxml2 alone reads in quadratic time. Each
// costs, per byte, no more than the NF-e of 990 items does ("razao", the
// hostile text's time per byte over the NF-e's): the entry reads it in one
// linear look and hands libxml2 at most the bytes before the spot.

#include "common/nfe_amostra.h"
#include "serialization/dom/libxml_support.h"
#include "support/formas_xml.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

double Parse(const std::string &xml) {
    const auto t0 = Relogio::now();
    const orvo::libxml::ParseResult r = orvo::libxml::Parse(xml, orvo::libxml::InputEncoding::Utf8,
                                                            orvo::libxml::kSafeParseOptions);
    benchmark::DoNotOptimize(r.outcome);
    return std::chrono::duration<double, std::micro>(Relogio::now() - t0).count();
}

// range(0): the spot; range(1): 0 for the attributes, 1 for the declarations.
void BM_EntradaHostil(benchmark::State &state) {
    const Parada &parada = kParadas[state.range(0)];
    const std::string custoso = state.range(1) == 0
                                    ? "<x" + orvo::testing::Atributos(100000) + "/>"
                                    : "<q" + orvo::testing::Declaracoes(2000) + ">" +
                                          orvo::testing::Repetido("<p0:e>", 4000) +
                                          orvo::testing::Repetido("</p0:e>", 4000) + "</q>";
    const std::string hostil = parada.inicio + custoso + "</r>";
    const std::string nfe = orvo::bench::NfeDeItens(990);
    double hostilUs = 0;
    double nfeUs = 0;
    // Each timed parse follows an untimed one of the same text, so that what
    // the allocator leaves over from the other is not counted.
    for (auto _ : state) {
        state.PauseTiming();
        Parse(hostil);
        state.ResumeTiming();
        hostilUs += Parse(hostil);
        state.PauseTiming();
        Parse(nfe);
        state.ResumeTiming();
        nfeUs += Parse(nfe);
    }
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(std::string(parada.nome) + (state.range(1) == 0 ? "/atributos" : "/escopo"));
    state.counters["hostil_us"] = hostilUs / n;
    state.counters["nfe_us"] = nfeUs / n;
    const double razao =
        (hostilUs / static_cast<double>(hostil.size())) / (nfeUs / static_cast<double>(nfe.size()));
    state.counters["razao"] = razao;
    if (razao > 1)
        state.SkipWithError("a hostile text costs more per byte than a well-formed NF-e");
}

BENCHMARK(BM_EntradaHostil)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kParadas) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
