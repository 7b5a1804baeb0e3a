/*
 * Shared helpers for the event-report tests. `RelatorioA4Teste` wires a fake clock, printer port,
 * preview port and temporary PDF folder into the report component. The lookup functions then find
 * items by name in the captured display lists. Artifact helpers keep a PNG of a page in a folder
 * that outlives the test.
 */
#include "printing/events/relatorios_evento_support.h"

#include "model/nfe.h"
#include "platform/util/strings.h"
#include "support/run_command.h"

#include <QCoreApplication>

#include <filesystem>

namespace orvo::testing {

std::string ChaveDeTeste(int nNF) {
    // The key is a fixed prefix, `nNF` passed through `zeroFill` with width 9, and fixed trailing
    // digits, so each `nNF` gives a distinct key.
    return "3526031122233300018155001" + zeroFill(nNF, 9) + "1" + "12345678" + "9";
}

void PreencherNotaDeTeste(TNFe &nfe, int nNF) {
    // The ID is "NFe" followed by the key, so the ID always matches `nNF`.
    nfe.infNFe.ID = "NFe" + ChaveDeTeste(nNF);
    nfe.Ide.nNF = nNF;
    nfe.Ide.modelo = 55;
    nfe.Ide.dEmi = EncodeDateTime(2026, 3, 5, 9, 30, 0);
    nfe.Emit.xNome = "Emitente Teste Ltda";
    nfe.Emit.CNPJCPF = "11222333000181";
    nfe.Emit.IE = "110042490114";
    nfe.Emit.EnderEmit.xLgr = "Rua das Flores";
    nfe.Emit.EnderEmit.nro = "100";
    nfe.Emit.EnderEmit.xCpl = "Sala 2";
    nfe.Emit.EnderEmit.xBairro = "Centro";
    nfe.Emit.EnderEmit.CEP = 1310100;
    nfe.Emit.EnderEmit.xMun = "São Paulo";
    nfe.Emit.EnderEmit.UF = "SP";
    nfe.Emit.EnderEmit.fone = "1133334444";
    nfe.Dest.xNome = "Destinatário Teste SA";
    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Dest.IE = "ISENTO";
    nfe.Dest.EnderDest.xLgr = "Avenida Brasil";
    nfe.Dest.EnderDest.nro = "2000";
    nfe.Dest.EnderDest.xBairro = "Jardins";
    nfe.Dest.EnderDest.CEP = 20040002;
    nfe.Dest.EnderDest.xMun = "Rio de Janeiro";
    nfe.Dest.EnderDest.UF = "RJ";
    nfe.Dest.EnderDest.fone = "2122223333";
    nfe.Total.ICMSTot.vNF = Currency(1234.56);
}

RelatorioA4Teste::RelatorioA4Teste() {
    // The report reads the current time through the component, so printing-time tests depend on
    // this clock rather than on the machine.
    componente.SetRelogio(relogio);
    danfe.SetPortaImpressora(&impressora);
    danfe.SetPortaPreview(&preview);
    danfe.SetPathPDF(pasta.texto());
    danfe.SetOrvoNFe(&componente);
    // The status display is turned off so the tests run without it.
    danfe.MostraStatus = false;
}

RelatorioA4Teste::~RelatorioA4Teste() = default;

const report::DisplayList &RelatorioA4Teste::UltimaPrevia() const {
    if (preview.mostrados.empty())
        throw std::runtime_error("nenhuma prévia foi mostrada");
    return preview.mostrados.back();
}

std::string RelatorioA4Teste::Arquivo(const std::string &nome) const {
    return (pasta.caminho() / nome).string();
}

// Every page is searched, and all items with the exact name are returned, whatever their kind. The
// pointers point into `lista` and are valid only while it lives.
std::vector<const report::Item *> ItensComNome(const report::DisplayList &lista,
                                               const std::string &nome) {
    std::vector<const report::Item *> itens;
    for (const report::Page &pagina : lista.pages)
        for (const report::Item &item : pagina.items)
            if (item.name == nome)
                itens.push_back(&item);
    return itens;
}

std::string TextoDe(const report::DisplayList &lista, const std::string &nome) {
    std::string texto;
    for (const report::Item *item : ItensComNome(lista, nome)) {
        // Only text items count, so a rectangle sharing the name adds nothing.
        if (item->kind != report::ItemKind::Text)
            continue;
        if (!texto.empty())
            texto += '\n';
        texto += item->text;
    }
    // An empty result does not separate a missing cell from an empty one; `Tem` answers only
    // whether a name exists.
    return texto;
}

bool Tem(const report::DisplayList &lista, const std::string &nome) {
    return !ItensComNome(lista, nome).empty();
}

std::string PastaDeArtefatos() {
    // The folder is the sibling "artefatos" of the executable's directory, so images stay after
    // the temporary test folder is gone.
    const std::filesystem::path pasta =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() /
        "artefatos";
    std::filesystem::create_directories(pasta);
    return pasta.string();
}

void GuardarPrimeiraPaginaComoPNG(const std::string &pdf, const std::string &nome) {
    const std::string prefixo = (std::filesystem::path(PastaDeArtefatos()) / nome).string();
    const CommandResult resultado = runCommand(
        {"pdftoppm", "-r", "100", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, prefixo});
    ASSERT_EQ(resultado.exitCode, 0) << resultado.err;
    EXPECT_TRUE(std::filesystem::exists(prefixo + ".png"));
}

} // namespace orvo::testing
