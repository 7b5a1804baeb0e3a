#pragma once
// Two invoices that break none of the business rules (an NF-e and an NFC-e of
// layout 4.00 in homologation, issuer in SP with CNPJ 11222333000181), their
// key set by the NF-e writer, and the rule context that goes with them.

#include "model/nfe.h"
#include "platform/types/clock.h"
#include "services/documents/regras_negocio.h"

#include <string>

namespace orvo::teste {

// 2026-03-10 14:00:00, the moment the rule tests stand at.
TDateTime MomentoDasRegras();

// NF-e number 1234: two counted items (ICMS 00 with a GTIN, ICMS 20 with
// relieved ICMS and a lot), a recipient with a CPF, billing with two
// instalments, a cheque payment, a carrier and two parties allowed to
// download. Issued one hour before `agora`.
void PreencherNFeLimpa(TNFe &nfe, TDateTime agora);

// NFC-e number 77: one item (CSOSN 102, CFOP 5102), cash with change, no
// freight, the QR-code supplement. Issued two minutes before `agora`.
void PreencherNFCeLimpa(TNFe &nfe, TDateTime agora);

// The CSC the NFC-e QR code is signed with (the simulator is seeded with it
// for the issuer's CNPJ root).
inline constexpr int kIdCscDeTeste = 1;
inline constexpr const char *kCscDeTeste = "CSC-DE-TESTE";

// Writes the invoice with the NF-e writer (date-times in the state's own
// zone), which sets infNFe.ID and cDV; the XML text. An NFC-e gets its QR
// code first. Raises when the writer reports alerts, unless `semAlertas` is
// false (an invoice changed on purpose only needs its key).
std::string GerarXmlDaNota(TNFe &nfe, bool semAlertas = true);

// SP (35), homologation, normal emission, the computer's own zone, `relogio`.
ContextoRegrasNegocio ContextoDasNotas(const Clock &relogio);

} // namespace orvo::teste
