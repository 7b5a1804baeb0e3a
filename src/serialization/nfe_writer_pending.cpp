// TNFeW: groups whose writers are not in place yet. The IPI, II, PIS,
// PISST, COFINS, COFINSST, ISSQN and ICMSUFDest groups, impostoDevol,
// obsItem and the specific-product groups (veicProd, med, arma, comb) are
// written by their own source files, which replace these empty bodies; until
// then an invoice carries none of them.

#include "serialization/nfe_writer.h"

namespace orvo {

void TNFeW::GerarIPI(int) {}
void TNFeW::GerarII(int) {}
void TNFeW::GerarPIS(int) {}
void TNFeW::GerarPISST(int) {}
void TNFeW::GerarCOFINS(int) {}
void TNFeW::GerarCOFINSST(int) {}
void TNFeW::GerarISSQN(int) {}
void TNFeW::GerarICMSUFDest(int) {}
void TNFeW::GerarImpostoDevol(int) {}
void TNFeW::GerarObsItem(int) {}
void TNFeW::GerarVeicProd(int) {}
void TNFeW::GerarMed(int) {}
void TNFeW::GerarArma(int) {}
void TNFeW::GerarComb(int) {}

} // namespace orvo
