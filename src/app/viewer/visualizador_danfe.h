#pragma once
// orvo-danfe: the DANFE viewer the program starts after issuing an NF-e.
//
//   orvo-danfe <pedido arquivado>
//   orvo-danfe --forma <retrato|paisagem|simplificado> <pedido arquivado>
//   orvo-danfe --help | -h
//
// The request INI filed by the program names the invoice by its access key
// ([ChaveAcesso] "id"); the processed invoice (key + "-nfe.xml") lies beside
// it. The invoice is printed with the program's settings: model 55 on the A4
// component with the template of its tpImp (or the form asked for with
// --forma), model 65 on the receipt component. With a screen the preview
// opens; without one, or with [Impressao] "ImprimirEmPDF", the PDF is
// written and its path printed.
//
// What is printed is checked first: an invoice whose signature does not
// verify (digest or signature value) is printed with the mark "DOCUMENTO
// COM ASSINATURA INVÁLIDA" on every page and a line on standard error; an
// invoice whose cancellation is known (appended to its file, or in key +
// "-can.xml" or another event file named by its key beside it) is printed
// as cancelled. Times are printed in the zone of the emission time.
//
// The PDF is key + "-nfe.pdf"; a form asked for with --forma other than the
// invoice's own is key + "-nfe-" + the form's name + ".pdf", so that the
// forms of one invoice never replace each other.
//
// When it prints nothing, the reason goes to standard error, naming the file;
// when it shows windows (a screen, and no PDF asked for), the same text is
// also shown to the person in a box, and the viewer ends once it is answered.
// A command line it cannot follow is told the same way by its cause, one line
// naming the argument at fault where there is one; standard error has the
// usage after it, the box the cause alone.

#include "app/engine/engine_host.h"
#include "app/engine/engine_settings.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace orvo {

class Dialogos;

// How orvo-danfe is called, in Portuguese (without a final line break).
std::string UsoVisualizadorDANFE();

// Its exit codes are kVisualizadorImprimiu, kVisualizadorFalhou and
// kVisualizadorAssinaturaInvalida (app/engine/engine_host.h), which the
// program reads when it waits for the PDF.

// Where the viewer runs. With a screen the preview opens unless the settings
// ask for the PDF; then every failure that prints nothing is also given to
// `mostrarFalha`, which shows it to the person and returns once answered.
// When the settings cannot be read (nor the data folder found), a screen is
// enough: the person there would otherwise see nothing.
struct TelaDoVisualizador {
    bool temTela = false;
    std::function<void(const std::string &texto)> mostrarFalha;
};

// orvo-danfe's screen: failures go to the error box of `dialogos` ("ATENÇÃO")
// when a person can answer it.
TelaDoVisualizador TelaComCaixa(Dialogos &dialogos);

// Runs the viewer for `argumentos` (argv, the program's name first) in the
// folders `resolverPastas` gives. Returns one of the exit codes above, with a
// message on `erros` for all but the first. PDF paths go to `saida`, one per
// line. (orvo-danfe answers "--help" and "-h" before it comes here.)
int ExecutarVisualizadorDANFE(const std::vector<std::string> &argumentos,
                              const std::function<ProgramFolders()> &resolverPastas,
                              const TelaDoVisualizador &tela, std::ostream &saida,
                              std::ostream &erros);

} // namespace orvo
