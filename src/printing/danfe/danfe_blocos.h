#pragma once
// What the A4 DANFE forms print alike, written once: the texts of the
// recipient, pick-up and delivery, tax totals, service tax, transport and
// stub blocks, the item row's unit, quantity and unit value, the item's
// additional-information row and the protocol text. Every form (portrait,
// landscape, simplified, label) takes these texts from here and only places
// them in its own geometry; the blocks of the portrait and the landscape
// share their field names (danfe_grid.h), so that one function fills both.
//
// Dates and times of the DANFE are formatted by the three functions at the
// top, and only by them.

#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "printing/danfe/danfe_grid.h"

#include <string>

namespace orvo {

class TNFe;
class TOrvoNFeDANFeRL;
struct TProd;
struct TRetirada;
struct TEntrega;

namespace report {
class Memo;
class Band;
class Report;
} // namespace report

// --- Formats -----------------------------------------------------------------------------

std::string DataDANFe(TDateTime valor);     // DD/MM/YYYY
std::string DataHoraDANFe(TDateTime valor); // DD/MM/YYYY hh:nn:ss
std::string HoraDANFe(TDateTime valor);     // hh:nn:ss
std::string DinheiroDANFe(Currency valor);  // ,0.00
std::string DinheiroDANFe(double valor);    // ,0.00
std::string PesoDANFe(Currency valor);      // ,0.000
// The CEP masked; empty for 0.
std::string CepDANFe(int valor);

// --- Identification ----------------------------------------------------------------------

// "Nº " + the number, grouped "000.000.000" with FormatarNumeroDocumento.
std::string NumeroDocumentoDANFe(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe);
// The component's Protocolo when set, else nProt + " " + dhRecbto (the
// date-time only when it is not zero).
std::string ProtocoloDANFe(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe);
// "Data / Hora da entrada em contingência: ... Motivo contingência: ..."
// when the invoice has both; empty otherwise.
std::string EntradaContingenciaDANFe(const TNFe &nfe);
// The stub's summary: TextoResumoCanhoto, or emission date, recipient and
// total.
std::string ResumoCanhotoDANFe(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe);

// --- Recipient and places ----------------------------------------------------------------

// "DATA SAÍDA / ENTRADA": the date of dSaiEnt; empty when zero.
std::string DataSaidaDANFe(const TNFe &nfe);
// "HORA DA SAÍDA": the time of hSaiEnt for layout 2.00, of dSaiEnt
// otherwise; empty when that time is zero (a departure date without time).
std::string HoraSaidaDANFe(const TNFe &nfe);
// The recipient block (fields rllDestNome ... rllHoraSaida).
void PreencherDestinatario(GradeBloco &grade, const TNFe &nfe);
// A pick-up or delivery block (fields Nome, CNPJ, IE, Endereco, Bairro,
// CEP, Cidade, UF, Fone).
void PreencherLocal(GradeBloco &grade, const TRetirada &local);
void PreencherLocal(GradeBloco &grade, const TEntrega &local);

// --- Totals ------------------------------------------------------------------------------

// The tax totals (fields rllBaseICMS ... rllTotalNF, vTotTrib as the
// invoice's total) and the visibility of the approximate-tax field: shown
// only with vTotTrib > 0 and ImprimeTributos = trbNormal. Returns whether it
// is shown; the form places the row's dividers for either case.
bool PreencherImpostos(GradeBloco &grade, const TNFe &nfe, const TOrvoNFeDANFeRL &danfe);
// The service-tax block (fields rllISSQNInscricao ... rllISSQNValor).
void PreencherISSQN(GradeBloco &grade, const TNFe &nfe);
// The service-tax block is printed with ExibeDadosISSQN, or when it has
// values and the issuer a municipal registration.
bool ISSQNVisivel(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe);

// --- Transport ---------------------------------------------------------------------------

// The carrier and the volumes, one line of the six volume fields per volume
// (the frame grows by a field height per further volume). Returns whether
// lines were added.
bool PreencherTransporte(GradeBloco &grade, report::Band &banda, const TNFe &nfe);

// --- Items -------------------------------------------------------------------------------

struct UnidadesItemDANFe {
    std::string unidade;
    std::string quantidade;
    std::string valorUnitario;
};
// Unit, quantity and unit value of an item by ImprimeValor.
UnidadesItemDANFe UnidadesItem(const TProd &prod, TOrvoNFeDANFeRL &danfe);
// The text of the item's own additional-information row: infAdProd trimmed,
// the line-break marker as CR LF; empty (no row) unless ExibeInforAdicProduto
// is infSeparadamente. With infDescricao the text is part of the description
// (ManterXProd) and has no row of its own.
std::string InfAdProdutoSeparado(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe, int item);

// --- Text measure ------------------------------------------------------------------------

// Every field caption of the report's bands that is wider than its cell
// gets a smaller type, half a point at a time down to 3 points, so that it
// stays inside with a unit of blank before each rule.
void ConterLegendas(report::Report &relatorio);

// Height of a memo's text in its font and width.
double AlturaTextoDANFe(const report::Memo &memo);

} // namespace orvo
