/*
 * Shared helpers for the receipt tests. `garantirAplicacao` must run before anything is rendered,
 * and both the fixture and the PDF tests call it first. `ReciboDeTeste` wires the receipt printer
 * to test ports, so that each print lands as one display list in `visualizacao`. `preencherNFCe`
 * fills a fixed three-item note, and `itens`, `tem`, `texto` and `corrido` search a display list
 * by item name. The rest run `pdftotext`, `pdfinfo`, `pdftoppm` and `zbarimg` to read back written
 * PDFs, turning each failing exit code into a test failure.
 */
#include "printing/nfce/danfce_test_support.h"

#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "support/run_command.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>

namespace orvo::testing::recibo {

// The check at the start keeps one application per process. The offscreen platform is set only if
// the variable is unset, and before the application is built, so an explicit choice wins. `argc`
// and `argv` are static because `QApplication` keeps using them for its whole lifetime, and the
// static application lives until the program exits.
void garantirAplicacao() {
    if (QCoreApplication::instance())
        return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char nome[] = "orvo_printing_tests";
    static char *argv[] = {nome, nullptr};
    static QApplication aplicacao(argc, argv);
}

ReciboDeTeste::ReciboDeTeste() {
    garantirAplicacao();
    danfce.PortaImpressora = &impressora;
    danfce.PortaVisualizacao = &visualizacao;
    // A screen is always reported as available and preview is on. Together these send
    // `ImprimirDANFE` to `visualizacao`, which `venda` relies on.
    danfce.TelaDisponivel = [] { return true; };
    danfce.MostraPreview = true;
    danfce.MostraStatus = false;
    danfce.MargemEsquerda = 1;
    danfce.MargemDireita = 1;
    danfce.MargemSuperior = 2;
    danfce.MargemInferior = 2;
}

report::DisplayList ReciboDeTeste::venda(TNFe &nfe) {
    // The list is cleared first so the count checks this print alone. If nothing was shown, the
    // expectation fails and an empty `DisplayList` is returned instead of calling `back()` on an
    // empty vector.
    visualizacao.mostrados.clear();
    danfce.ImprimirDANFE(&nfe);
    EXPECT_EQ(visualizacao.mostrados.size(), 1u);
    return visualizacao.mostrados.empty() ? report::DisplayList{} : visualizacao.mostrados.back();
}

report::DisplayList ReciboDeTeste::cancelamento(TNFe &nfe) {
    visualizacao.mostrados.clear();
    danfce.ImprimirDANFECancelado(&nfe);
    EXPECT_EQ(visualizacao.mostrados.size(), 1u);
    return visualizacao.mostrados.empty() ? report::DisplayList{} : visualizacao.mostrados.back();
}

// Three items with quantities 1, 2 and 3 at 5.00 each give 5, 10 and 15, so the totals are 30.
// Cash of 35 leaves change of 5.
void preencherNFCe(TNFe &nfe) {
    nfe.infNFe.ID = "NFe35240311222333000181650010000000771876543210";
    nfe.infNFe.Versao = 4.0;
    nfe.Ide.cUF = 35;
    nfe.Ide.modelo = 65;
    nfe.Ide.serie = 1;
    nfe.Ide.nNF = 77;
    nfe.Ide.dEmi = EncodeDateTime(2024, 3, 20, 18, 5, 9, 0);
    nfe.Ide.tpEmis = TpcnTipoEmissao::teNormal;
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    nfe.Emit.CNPJCPF = "11222333000181";
    nfe.Emit.xNome = "PADARIA MODELO LTDA";
    nfe.Emit.xFant = "PADARIA MODELO";
    nfe.Emit.IE = "111222333444";
    nfe.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
    nfe.Emit.EnderEmit.nro = "100";
    nfe.Emit.EnderEmit.xBairro = "CENTRO";
    nfe.Emit.EnderEmit.xMun = "SAO PAULO";
    nfe.Emit.EnderEmit.UF = "SP";
    nfe.Emit.EnderEmit.CEP = 1001000;
    const char *descricoes[] = {"CAFE EXPRESSO", "PAO DE QUEIJO", "SUCO DE LARANJA 300ML"};
    for (int i = 0; i < 3; ++i) {
        TProd &p = nfe.Det.Add().Prod;
        p.nItem = i + 1;
        p.cProd = "A" + std::to_string(i + 1);
        p.cEAN = "SEM GTIN";
        p.xProd = descricoes[i];
        p.uCom = "UN";
        p.qCom = Currency(i + 1);
        p.vUnCom = 5.0;
        p.vProd = Currency(5 * (i + 1));
    }
    nfe.Total.ICMSTot.vProd = Currency(30);
    nfe.Total.ICMSTot.vNF = Currency(30);
    auto &dinheiro = nfe.pag.Add();
    dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
    dinheiro.vPag = Currency(35);
    nfe.pag.vTroco = Currency(5);
    nfe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p="
                            "35240311222333000181650010000000771876543210|2|1|1|"
                            "0123456789ABCDEF0123456789ABCDEF01234567";
    nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    nfe.procNFe.nProt = "135240000000077";
    nfe.procNFe.cStat = 100;
    nfe.procNFe.dhRecbto = EncodeDateTime(2024, 3, 20, 18, 5, 30, 0);
}

// The returned pointers refer into `lista` and stay valid only while it lives. Matches come in
// page order, then item order within each page.
std::vector<const report::Item *> itens(const report::DisplayList &lista, const std::string &nome) {
    std::vector<const report::Item *> achados;
    for (const report::Page &pagina : lista.pages)
        for (const report::Item &item : pagina.items)
            if (item.name == nome)
                achados.push_back(&item);
    return achados;
}

bool tem(const report::DisplayList &lista, const std::string &nome) {
    return !itens(lista, nome).empty();
}

// Only text items with the name are joined, one per line. The result is empty when none match.
std::string texto(const report::DisplayList &lista, const std::string &nome) {
    std::string junto;
    for (const report::Item *item : itens(lista, nome)) {
        if (item->kind != report::ItemKind::Text)
            continue;
        if (!junto.empty())
            junto += '\n';
        junto += item->text;
    }
    return junto;
}

// Each line break becomes one blank, unlike `corridoDoPdf`, which also collapses runs of blanks.
std::string corrido(const report::DisplayList &lista, const std::string &nome) {
    std::string junto = texto(lista, nome);
    for (char &c : junto)
        if (c == '\n')
            c = ' ';
    return junto;
}

// Width is the `utf8Length` count times `largura`, scaled by font size over 10. For example,
// "CAFE" with `largura` 0.6 at size 10 measures 4 × 0.6 × 10 / 10 = 2.4.
TDFeReportFortes::MedidaTexto larguraFixa(double largura) {
    return [largura](const report::FontStyle &fonte, std::string_view texto) {
        return static_cast<double>(utf8Length(texto)) * largura * fonte.size / 10.0;
    };
}

// The "-" output argument makes `pdftotext` write to standard output. `textoDosBytes` also reads
// the PDF from standard input.
std::string textoDoPdf(const std::filesystem::path &arquivo) {
    const CommandResult r = runCommand({"pdftotext", "-enc", "UTF-8", arquivo.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

std::string textoDosBytes(const std::string &pdf) {
    const CommandResult r = runCommand({"pdftotext", "-enc", "UTF-8", "-", "-"}, pdf);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

namespace {

std::string pdfInfo(const std::filesystem::path &arquivo) {
    const CommandResult r = runCommand({"pdfinfo", arquivo.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Returns the rest of the first line that starts with "name:", leading blanks included, or an
// empty string when no line does. `atoi` skips those blanks and yields 0 when there is no "Pages"
// line.
std::string campo(const std::string &info, const std::string &nome) {
    std::istringstream linhas(info);
    std::string linha;
    while (std::getline(linhas, linha))
        if (linha.rfind(nome + ":", 0) == 0)
            return linha.substr(nome.size() + 1);
    return {};
}

} // namespace

int paginasDoPdf(const std::filesystem::path &arquivo) {
    return std::atoi(campo(pdfInfo(arquivo), "Pages").c_str());
}

double larguraMmDoPdf(const std::filesystem::path &arquivo) {
    // "MediaBox:   0.00   0.18   226.77   438.00": the page as drawn, exact
    // (the "Page size" line may show it rounded).
    const CommandResult r = runCommand({"pdfinfo", "-box", arquivo.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream caixa(campo(r.out, "MediaBox"));
    // The classic locale makes the decimal point always ".", whatever the global locale is. Points
    // convert to millimetres as 25.4/72, so 226.77 − 0.00 gives 80.0 mm.
    caixa.imbue(std::locale::classic());
    double x0 = 0, y0 = 0, x1 = 0;
    caixa >> x0 >> y0 >> x1;
    return (x1 - x0) * 25.4 / 72.0;
}

// Only page 1 is rendered, at 300 dpi in gray, into a scratch folder of its own. `-singlefile`
// makes the file exactly prefix + ".png". `zbarimg` reads QR codes only and prints each symbol raw
// on its own line. Blank lines are dropped.
std::vector<std::string> qrCodesDoPdf(const std::filesystem::path &arquivo) {
    PastaDeTeste pasta;
    const std::string prefixo = (pasta.caminho() / "pagina").string();
    const CommandResult imagem =
        runCommand({"pdftoppm", "-r", "300", "-gray", "-png", "-singlefile", "-f", "1", "-l", "1",
                    arquivo.string(), prefixo});
    EXPECT_EQ(imagem.exitCode, 0) << imagem.err;
    const CommandResult lido = runCommand(
        {"zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", prefixo + ".png"});
    std::vector<std::string> simbolos;
    std::istringstream linhas(lido.out);
    std::string linha;
    while (std::getline(linhas, linha))
        if (!linha.empty())
            simbolos.push_back(linha);
    return simbolos;
}

// Renders page 1 at 150 dpi. `pdftoppm` adds ".png" to the destination name, which is why the
// returned path carries it.
std::filesystem::path guardarPng(const std::filesystem::path &arquivo, const std::string &nome) {
    // build/bin/<test> -> build/artefatos/nfce/
    const std::filesystem::path pasta = programFolder().parent_path() / "artefatos" / "nfce";
    std::filesystem::create_directories(pasta);
    const std::filesystem::path destino = pasta / nome;
    const CommandResult r = runCommand({"pdftoppm", "-r", "150", "-png", "-singlefile", "-f", "1",
                                        "-l", "1", arquivo.string(), destino.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return destino.string() + ".png";
}

} // namespace orvo::testing::recibo
