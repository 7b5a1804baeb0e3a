/*
 * Defines the code tables behind the conversion functions declared in the header, one constexpr
 * array of member-and-text pairs per enumeration. Three tables are written out entry by entry. The
 * rest are generated from the member names by cutting the given prefix, and compile-time checks
 * hold those generated tables to the rule that only the leading entry has an empty code. Each
 * ORVO_CODE_TABLE line then ties an enumeration to its pair of function names and its table.
 */
#include "model/codes/table_codes.h"

namespace orvo {

namespace {

namespace tipo_guia {
using enum TtpGuia;
// Entries follow the declaration order of TtpGuia, since tables are indexed by ordinal; tpgNenhum
// takes the empty code.
constexpr std::array<CodePair<TtpGuia>, 8> tabela = {{
    {tpgNenhum, ""},
    {tpgGTA, "1"},
    {tpgTTA, "2"},
    {tpgDTA, "3"},
    {tpgATV, "4"},
    {tpgPTV, "5"},
    {tpgGTV, "6"},
    {tpgGuiaFlorestal, "7"},
}};
} // namespace tipo_guia

namespace tipo_nf_debito {
using enum TtpNFDebito;
constexpr std::array<CodePair<TtpNFDebito>, 6> tabela = {{
    {tdNenhum, ""},
    {tdTransferenciaCreditoCooperativa, "01"},
    {tdAnulacao, "02"},
    {tdDebitosNaoProcessadas, "03"},
    {tdMultaJuros, "04"},
    {tdTransferenciaCreditoSucessao, "05"},
}};
} // namespace tipo_nf_debito

namespace tipo_ente_gov {
using enum TtpEnteGov;
// TtpEnteGov has no none member, so all four entries carry a code and none is empty.
constexpr std::array<CodePair<TtpEnteGov>, 4> tabela = {{
    {tcgUniao, "1"},
    {tcgEstados, "2"},
    {tcgDistritoFederal, "3"},
    {tcgMunicipios, "4"},
}};
} // namespace tipo_ente_gov

// The member names carry the codes: the "none" member (ordinal 0) has the
// empty code, every other member the digits after its prefix.
constexpr auto kTipoNFCredito = codes::codesFromNames<TtpNFCredito>("tc");
static_assert(codes::onlyLeadingCodesEmpty(kTipoNFCredito, 1));
constexpr auto kCSTIS = codes::codesFromNames<TCSTIS>("cstis");
static_assert(codes::onlyLeadingCodesEmpty(kCSTIS, 1));
constexpr auto kClassTribIS = codes::codesFromNames<TcClassTribIS>("ctis");
static_assert(codes::onlyLeadingCodesEmpty(kClassTribIS, 1));
constexpr auto kCSTIBSCBS = codes::codesFromNames<TCSTIBSCBS>("cst");
static_assert(codes::onlyLeadingCodesEmpty(kCSTIBSCBS, 1));
constexpr auto kClassTrib = codes::codesFromNames<TcClassTrib>("ct");
static_assert(codes::onlyLeadingCodesEmpty(kClassTrib, 1));
// Fixes the member count, so adding or removing a TcClassTrib member fails the build until this
// number changes too.
static_assert(kClassTrib.size() == 126);
constexpr auto kCredPres = codes::codesFromNames<TcCredPres>("cp");
static_assert(codes::onlyLeadingCodesEmpty(kCredPres, 1));

} // namespace

ORVO_CODE_TABLE(TtpGuia, TipoGuiaParaCodigo, CodigoParaTipoGuia, tipo_guia::tabela)
ORVO_CODE_TABLE(TtpNFDebito, TipoNFDebitoParaCodigo, CodigoParaTipoNFDebito, tipo_nf_debito::tabela)
ORVO_CODE_TABLE(TtpNFCredito, TipoNFCreditoParaCodigo, CodigoParaTipoNFCredito, kTipoNFCredito)
ORVO_CODE_TABLE(TCSTIS, CSTISParaCodigo, CodigoParaCSTIS, kCSTIS)
ORVO_CODE_TABLE(TcClassTribIS, ClassTribISParaCodigo, CodigoParaClassTribIS, kClassTribIS)
ORVO_CODE_TABLE(TtpEnteGov, TipoEnteGovParaCodigo, CodigoParaTipoEnteGov, tipo_ente_gov::tabela)
ORVO_CODE_TABLE(TCSTIBSCBS, CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS, kCSTIBSCBS)
ORVO_CODE_TABLE(TcClassTrib, ClassTribParaCodigo, CodigoParaClassTrib, kClassTrib)
ORVO_CODE_TABLE(TcCredPres, CredPresParaCodigo, CodigoParaCredPres, kCredPres)

} // namespace orvo
