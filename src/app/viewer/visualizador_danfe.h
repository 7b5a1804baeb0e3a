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

#include "app/engine/engine_settings.h"

#include <ostream>
#include <string>
#include <vector>

namespace orvo {

// How orvo-danfe is called, in Portuguese (without a final line break).
std::string UsoVisualizadorDANFE();

// Runs the viewer for `argumentos` (argv, the program's name first). Returns
// the exit code: 0, or 1 with a message on `erros`. PDF paths go to `saida`,
// one per line. (orvo-danfe answers "--help" and "-h" before it comes here.)
int ExecutarVisualizadorDANFE(const std::vector<std::string> &argumentos,
                              const ProgramFolders &pastas, bool temTela, std::ostream &saida,
                              std::ostream &erros);

} // namespace orvo
