// Writing an NF-e against parsing the written text with libxml2: the
// counter "razao" is generation time / parse time.

#include "platform/util/strings.h"
#include "serialization/writer/nfe_writer.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <chrono>
#include <memory>

using namespace orvo;

namespace {

// Fills a version 4.0 model with a fixed header, issuer and recipient, then `itens` identical
// items, each 2 units at 50.00 with ICMS of 18 on a base of 100; totals are 100 per item, so 100
// items give vProd and vNF of 10,000.
void PreencherNFe(TNFe &nfe, int itens) {
    nfe.infNFe.Versao = 4.0;
    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 1234;
    ide.dEmi = EncodeDateTime(2024, 3, 15, 10, 30, 0, 0);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiRetrato;
    ide.verProc = "OrvoNFe 1.0";
    nfe.Emit.CNPJCPF = "11222333000181";
    nfe.Emit.xNome = "EMPRESA EMITENTE LTDA";
    nfe.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
    nfe.Emit.EnderEmit.nro = "100";
    nfe.Emit.EnderEmit.xBairro = "CENTRO";
    nfe.Emit.EnderEmit.cMun = 3550308;
    nfe.Emit.EnderEmit.xMun = "SAO PAULO";
    nfe.Emit.EnderEmit.UF = "SP";
    nfe.Emit.EnderEmit.CEP = 1001000;
    nfe.Emit.IE = "123456789110";
    nfe.Dest.CNPJCPF = "11144477735";
    nfe.Dest.xNome = "CLIENTE DE TESTE";
    nfe.Dest.EnderDest.xLgr = "AV PAULISTA";
    nfe.Dest.EnderDest.nro = "1000";
    nfe.Dest.EnderDest.xBairro = "BELA VISTA";
    nfe.Dest.EnderDest.cMun = 3550308;
    nfe.Dest.EnderDest.xMun = "SAO PAULO";
    nfe.Dest.EnderDest.UF = "SP";
    nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    for (int i = 0; i < itens; ++i) {
        auto &det = nfe.Det.Add();
        TProd &p = det.Prod;
        p.nItem = i + 1;
        // Each item gets its own code, "P1" to "Pn", matching its nItem.
        p.cProd = concat({"P", std::to_string(i + 1)});
        p.cEAN = "7891000315507";
        p.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i + 1);
        p.NCM = "84713012";
        p.CFOP = "5102";
        p.uCom = "UN";
        p.qCom = Currency(2);
        p.vUnCom = 50.0;
        p.vProd = Currency(100);
        p.uTrib = "UN";
        p.qTrib = Currency(2);
        p.vUnTrib = 50.0;
        TICMS &icms = det.Imposto.ICMS;
        icms.CST = TpcnCSTIcms::cst00;
        icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        icms.vBC = Currency(100);
        icms.pICMS = Currency(18);
        icms.vICMS = Currency(18);
    }
    nfe.Total.ICMSTot.vProd = Currency(100) * itens;
    nfe.Total.ICMSTot.vNF = Currency(100) * itens;
    // The single cash payment is added after the totals so that it takes the vNF just computed.
    auto &pag = nfe.pag.Add();
    pag.tPag = TpcnFormaPagamento::fpDinheiro;
    pag.vPag = nfe.Total.ICMSTot.vNF;
}

// Lets unique_ptr free each parsed document when the iteration ends; unique_ptr skips the deleter
// when the parse returned null.
struct DocDeleter {
    void operator()(xmlDoc *d) const noexcept { xmlFreeDoc(d); }
};

// The model, writer and time zone setting are built once; each iteration regenerates the XML from
// the same model and parses it, timing generation (t0 to t1) and parse (t1 to t2) apart.
void BM_GerarEAnalisarNFe(benchmark::State &state) {
    using relogio = std::chrono::steady_clock;
    TNFe nfe;
    PreencherNFe(nfe, static_cast<int>(state.range(0)));
    TNFeW w(nfe);
    TTimeZoneConf conf;
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = conf;
    std::chrono::nanoseconds gerar{0};
    std::chrono::nanoseconds analisar{0};
    for (auto _ : state) {
        const auto t0 = relogio::now();
        w.GerarXml();
        const auto t1 = relogio::now();
        const std::string &xml = w.Gerador.ArquivoFormatoXML;
        std::unique_ptr<xmlDoc, DocDeleter> doc(xmlReadMemory(
            xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET));
        const auto t2 = relogio::now();
        benchmark::DoNotOptimize(doc.get());
        // A null document means the generated text is not well-formed XML; the loop stops before
        // adding that iteration's times.
        if (!doc) {
            state.SkipWithError("texto gerado não é XML");
            break;
        }
        gerar += t1 - t0;
        analisar += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    // Nanosecond totals become microseconds per iteration: 2,000,000 ns over 100 iterations gives
    // 20 us.
    state.counters["gerar_us"] = static_cast<double>(gerar.count()) / n / 1000.0;
    state.counters["analisar_us"] = static_cast<double>(analisar.count()) / n / 1000.0;
    // The raw totals are divided directly, so the iteration count cancels out of the ratio.
    state.counters["razao"] =
        static_cast<double>(gerar.count()) / static_cast<double>(analisar.count());
}

} // namespace

// Measured with 1 item and with 100 items.
BENCHMARK(BM_GerarEAnalisarNFe)->Arg(1)->Arg(100);
