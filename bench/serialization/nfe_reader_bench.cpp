// Reading an NF-e and writing its INI form next to their floors, measured in
// alternating rounds inside one benchmark so that both sides see the same
// machine state:
//   read       vs  a bare libxml2 parse of the same bytes ("razao");
//   INI write  vs  the XML writer on the same model ("razao");
//   INI read   vs  the XML read of the same invoice ("razao");
//   per item   the cost per det group at 990 items over that at 41 items,
//              for read, XML write, INI write and INI read ("por_item");
//   repeated groups (vol, autXML, dup, detPag, obsCont, NFref): the read
//              beside the bare parse at 5,000 / 4,000 groups, and the cost per
//              group at 2,000 groups over that at 100 ("por_grupo").

#include "common/nfe_amostra.h"
#include "serialization/ini/nfe_ini_reader.h"
#include "serialization/ini/nfe_ini_writer.h"
#include "serialization/reader/nfe_reader.h"
#include "serialization/writer/nfe_writer.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace orvo;

namespace {

namespace fs = std::filesystem;
using orvo::bench::kRaiz;
using orvo::bench::LerArquivo;
using Relogio = orvo::bench::RelogioDaThread;

std::string Nfe(int itens) {
    return orvo::bench::NfeDeItens(itens);
}

// A repeated group: where its copies go in the 1-item NF-e and one copy.
struct Repetido {
    const char *nome;
    const char *antesDe; // the copies go in front of this text
    const char *grupo;
    const char *envolve; // the parent written around the copies, when the document lacks it
};

const Repetido kRepetidos[] = {
    {"vol", "</transp>", "<vol><qVol>1</qVol><esp>CAIXA</esp><pesoL>1.000</pesoL></vol>", ""},
    {"autXML", "<det nItem", "<autXML><CNPJ>11222333000181</CNPJ></autXML>", ""},
    {"dup", "<pag>", "<dup><nDup>001</nDup><dVenc>2026-12-30</dVenc><vDup>1.00</vDup></dup>",
     "cobr"},
    {"detPag", "</pag>", "<detPag><tPag>01</tPag><vPag>10.00</vPag></detPag>", ""},
    {"obsCont", "</infAdic>", "<obsCont xCampo=\"campo\"><xTexto>texto</xTexto></obsCont>", ""},
    {"NFref", "</ide>",
     "<NFref><refNFe>35261211222333000181550010000000011123456788</refNFe></NFref>", ""},
};

std::string ComRepetidos(const Repetido &r, int n) {
    std::string nfe = Nfe(1);
    std::string copias;
    for (int i = 0; i < n; ++i)
        copias += r.grupo;
    if (*r.envolve != '\0')
        copias = std::string("<") + r.envolve + ">" + copias + "</" + r.envolve + ">";
    nfe.insert(nfe.find(r.antesDe), copias);
    return nfe;
}

constexpr int kOpcoesParse = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void Analisar(const std::string &xml) {
    xmlDoc *doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", kOpcoesParse);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

void Ler(const std::string &xml) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = xml;
    leitor.LerXml();
    benchmark::DoNotOptimize(nfe.Det.Count());
}

TNFe Modelo(const std::string &xml) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = xml;
    leitor.LerXml();
    return nfe;
}

std::string GravarXml(TNFe &nfe) {
    TNFeW w(nfe);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

std::string GravarIni(TNFe &nfe) {
    return TNFeIniWriter(nfe).GravarIni();
}

void LerIni(const std::string &ini) {
    TNFe nfe;
    TNFeIniReader(nfe).LerIni(ini);
    benchmark::DoNotOptimize(nfe.Det.Count());
}

// Time of each step over every round; the steps take turns within a round.
// Each timed run follows an untimed one of the same step, so that what the
// allocator leaves over from a larger step before it is not counted.
std::vector<double> Rodadas(benchmark::State &state,
                            const std::vector<std::function<void()>> &passos) {
    std::vector<Relogio::duration> total(passos.size(), Relogio::duration::zero());
    for (auto _ : state) {
        for (std::size_t i = 0; i < passos.size(); ++i) {
            state.PauseTiming();
            passos[i]();
            state.ResumeTiming();
            const auto t0 = Relogio::now();
            passos[i]();
            total[i] += Relogio::now() - t0;
        }
    }
    std::vector<double> us;
    const double n = static_cast<double>(state.iterations());
    for (const auto &t : total)
        us.push_back(std::chrono::duration<double, std::micro>(t).count() / n);
    return us;
}

void BM_LerNFe(benchmark::State &state) {
    const std::string xml = Nfe(static_cast<int>(state.range(0)));
    const auto us = Rodadas(state, {[&] { Ler(xml); }, [&] { Analisar(xml); }});
    state.counters["ler_us"] = us[0];
    state.counters["parse_us"] = us[1];
    state.counters["razao"] = us[0] / us[1];
}

void BM_GravarIniNFe(benchmark::State &state) {
    TNFe nfe = Modelo(Nfe(static_cast<int>(state.range(0))));
    const auto us = Rodadas(state, {[&] { benchmark::DoNotOptimize(GravarIni(nfe)); },
                                    [&] { benchmark::DoNotOptimize(GravarXml(nfe)); }});
    state.counters["ini_us"] = us[0];
    state.counters["xml_us"] = us[1];
    state.counters["razao"] = us[0] / us[1];
}

// Reading the INI form of an invoice beside reading its XML ("razao"): the
// INI text is the one the INI writer makes of the same invoice.
void BM_LerIniNFe(benchmark::State &state) {
    const std::string xml = Nfe(static_cast<int>(state.range(0)));
    TNFe modelo = Modelo(xml);
    const std::string ini = GravarIni(modelo);
    const auto us = Rodadas(state, {[&] { LerIni(ini); }, [&] { Ler(xml); }});
    state.counters["ini_us"] = us[0];
    state.counters["xml_us"] = us[1];
    state.counters["razao"] = us[0] / us[1];
    if (us[0] > 1.5 * us[1])
        state.SkipWithError(("reading the INI form takes more than 1.5 times the XML read: " +
                             std::to_string(us[0]) + " us against " + std::to_string(us[1]))
                                .c_str());
}

// Cost per item at 990 items over the cost per item at 41 items.
void BM_PorItem(benchmark::State &state) {
    const std::string xml41 = Nfe(41);
    const std::string xml990 = Nfe(990);
    TNFe m41 = Modelo(xml41);
    TNFe m990 = Modelo(xml990);
    const std::string ini41 = GravarIni(m41);
    const std::string ini990 = GravarIni(m990);
    std::vector<std::function<void()>> passos;
    switch (state.range(0)) {
    case 0:
        passos = {[&] { Ler(xml41); }, [&] { Ler(xml990); }};
        break;
    case 1:
        passos = {[&] { benchmark::DoNotOptimize(GravarXml(m41)); },
                  [&] { benchmark::DoNotOptimize(GravarXml(m990)); }};
        break;
    case 2:
        passos = {[&] { benchmark::DoNotOptimize(GravarIni(m41)); },
                  [&] { benchmark::DoNotOptimize(GravarIni(m990)); }};
        break;
    default:
        passos = {[&] { LerIni(ini41); }, [&] { LerIni(ini990); }};
        break;
    }
    static const char *const kNomes[] = {"ler", "gravar_xml", "gravar_ini", "ler_ini"};
    state.SetLabel(kNomes[state.range(0)]);
    const auto us = Rodadas(state, passos);
    state.counters["us_41"] = us[0];
    state.counters["us_990"] = us[1];
    state.counters["por_item"] = (us[1] / 990.0) / (us[0] / 41.0);
}

// Reading a document of many copies of one repeated group beside its bare
// parse, and the cost per group at 2,000 copies over that at 100.
void BM_Repetidos(benchmark::State &state) {
    const Repetido &r = kRepetidos[state.range(0)];
    const int muitos = r.nome == std::string_view("autXML") ? 4000 : 5000;
    const std::string grande = ComRepetidos(r, muitos);
    const std::string base = ComRepetidos(r, 0);
    const std::string cem = ComRepetidos(r, 100);
    const std::string doisMil = ComRepetidos(r, 2000);
    state.SetLabel(std::string(r.nome) + " x" + std::to_string(muitos));
    const auto us = Rodadas(state, {[&] { Ler(grande); }, [&] { Analisar(grande); },
                                    [&] { Ler(base); }, [&] { Ler(cem); }, [&] { Ler(doisMil); }});
    state.counters["ler_us"] = us[0];
    state.counters["parse_us"] = us[1];
    state.counters["razao"] = us[0] / us[1];
    state.counters["us_0"] = us[2];
    state.counters["us_100"] = us[3];
    state.counters["us_2000"] = us[4];
    state.counters["por_grupo"] = ((us[4] - us[2]) / 2000.0) / ((us[3] - us[2]) / 100.0);
}

} // namespace

BENCHMARK(BM_LerNFe)->Arg(1)->Arg(41)->Arg(990)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GravarIniNFe)->Arg(1)->Arg(41)->Arg(990)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LerIniNFe)->Arg(1)->Arg(41)->Arg(990)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PorItem)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repetidos)
    ->DenseRange(0, static_cast<int>(std::size(kRepetidos)) - 1)
    ->Unit(benchmark::kMillisecond);
