#pragma once
// The readers of a host's request INI: section by section into one invoice
// model, the component's configuration and a small reader context.
//
//   ProfileFile ini(path);
//   RequestIniContext context;             // numeric code, clock, callbacks
//   RequestIniReader reader(ini, nfe, configuracoes, context);
//   reader.readAll();                      // every reader, in issuing order
//
// The readers never check required data: missing keys reach the XML writer
// and the schema check. A value the host wrote is read as meant or raises
// EConvertError naming its section and key: a date that is no date, a number
// that is no number, a code that is none of its table's (host_values.h).

#include "app/request_ini/request_values.h"
#include "model/codes/codes.h"
#include "model/nfe.h"
#include "model/validation/validador.h"
#include "platform/types/clock.h"
#include "platform/types/profile_file.h"
#include "security/config/configuracoes_nfe.h"

#include <functional>
#include <string>

namespace orvo {

// Who made the software: placed in infRespTec for issuers outside "RS".
struct MakerIdentification {
    std::string CNPJ;
    std::string xContato;
    std::string email;
    std::string fone;

    bool empty() const { return CNPJ.empty(); }
};

// What the readers need from, and report to, the engine that runs them.
struct RequestIniContext {
    // Ide.cNF of the invoice being read.
    int CodigoNumerico = 0;
    // Set by CarregarIde for model 65.
    bool HeNFCe = false;
    // Set by the item reader when an item has CFOP "5929"; stays set.
    bool TemCFOP5929 = false;
    // "Now" for dates, times and NFC-e emission. Never null.
    const Clock *Relogio = &DefaultClock();
    // Called with tiNFCe when an NFC-e is read and a print component is
    // linked to the NF-e component; empty when none is.
    std::function<void(TpcnTipoImpressao)> DefinirTipoDANFE;
    // From the program settings; empty when none is configured.
    MakerIdentification Fabricante;
};

class RequestIniReader {
public:
    // None of the arguments is owned; all must outlive the reader.
    RequestIniReader(const ProfileFile &ini, TNFe &nfe, TConfiguracoesNFe &configuracoes,
                     RequestIniContext &context);

    // The readers in the order issuing runs them: identification, emitter,
    // authorised parties, recipient, the operation's destination, places,
    // separate issue, totals, payment, additional information, items, and
    // transport (skipped for CFOP 5929, which makes the sale an internal,
    // in-person sale to a final consumer without freight).
    void readAll();

    void CarregarIde();
    void CarregarEmit();
    void CarregarAutXML();
    void CarregarDest();
    // [ide] "idDest", or internal/interstate from the UFs already read.
    void readDestination();
    void CarregarEntrega();
    void CarregarRetirada();
    void CarregarAvulsa();
    void CarregarTotal();
    void CarregarPag();
    void CarregarInfAdic();
    void CarregarDets();
    void CarregarDet(int nItem);
    void CarregarTransp();

private:
    bool isNFCe() const { return nfe_.Ide.modelo == 65; }
    TDateTime now() const { return context_.Relogio->Now(); }

    void readIntermediary();
    // An item with CFOP 5929 makes the sale in person (indPres 1), which
    // takes no intermediary: indIntermed 1 (or an infIntermed group) is
    // refused naming the item's CFOP.
    void refuseIntermediaryInPerson() const;
    void readReferencedDocuments();
    void readPaymentNFe(TpagCollectionItem &pag);
    void readPaymentOther(TpagCollectionItem &pag);
    void readInstallments();
    void readBill();
    void readIcms(const std::string &section, TDetCollectionItem &item);
    void readDifal(const std::string &section, TDetCollectionItem &item);
    void readIpi(const std::string &section, TDetCollectionItem &item);
    void readPisCofins(const std::string &section, TDetCollectionItem &item);
    void readImportDeclaration(const std::string &section, TProd &prod);
    void readMedicineBatches(const std::string &section, int nItem, TProd &prod);
    void readFuel(const std::string &section, TProd &prod);

    const ProfileFile &ini_;
    RequestValues values_;
    TNFe &nfe_;
    TConfiguracoesNFe &configuracoes_;
    RequestIniContext &context_;
    TOrvoValidador validador_;
};

} // namespace orvo
