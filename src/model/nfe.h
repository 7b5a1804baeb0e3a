#pragma once
// TNFe: one NF-e (model 55) or NFC-e (model 65) in memory, group by group as
// the XML of the national layout nests it. Every group is owned by value and
// every list owns its items; nothing is shared between two invoices.

#include "model/nfe_header.h"
#include "model/nfe_items.h"
#include "model/nfe_list.h"
#include "model/nfe_totals.h"
#include "model/proc_nfe.h"
#include "model/signature.h"

namespace orvo {

class TNFe {
public:
    TinfNFe infNFe;             // infNFe A01
    TIde Ide;                   // ide B01
    TEmit Emit;                 // emit C01
    TAvulsa Avulsa;             // avulsa D01
    TDest Dest;                 // dest E01
    TRetirada Retirada;         // retirada F01
    TEntrega Entrega;           // entrega G01
    TautXMLCollection autXML;   // autXML G50
    TDetCollection Det;         // det H01
    TTotal Total;               // total W01
    TCobr Cobr;                 // cobr Y01
    TpagCollection pag;         // pag YA01
    TTransp Transp;             // transp X01
    TinfIntermed infIntermed;   // infIntermed YB01
    TInfAdic InfAdic;           // infAdic Z01
    TExporta exporta;           // exporta ZA01
    TCompra compra;             // compra ZB01
    Tcana cana;                 // cana ZC01
    TinfNFeSupl infNFeSupl;     // infNFeSupl ZX01
    TSignature signature;       // Signature XS01
    TProcNFe procNFe;           // protNFe
    TinfRespTec infRespTec;     // infRespTec #081
    Tagropecuario agropecuario; // agropecuario ZF01

    TNFe();

    // Makes this invoice a deep copy of Source: every group and list item is
    // copied, none is shared.
    void Assign(const TNFe &Source) { *this = Source; }

    bool operator==(const TNFe &) const = default;
};

} // namespace orvo
