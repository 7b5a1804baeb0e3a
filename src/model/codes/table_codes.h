#pragma once
// Table-driven code tables: one code text per member, indexed by ordinal.
// Member to text reads the entry; text to member compares exactly (letter
// case counts, nothing trimmed) and raises EOrvoException with
// "Valor string inválido para <type>: <text>" when no entry equals.
//
// Most of these enumerations name their members after their codes
// (ct200450 is "200450"); their tables are generated from the member names.

#include "model/codes/code_table.h"
#include "platform/enum_names.h"

#include <string>
#include <string_view>

namespace orvo {

// Agricultural transit guide.
ORVO_ENUM(TtpGuia, tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal)

// Debit-note and credit-note types.
ORVO_ENUM(TtpNFDebito, tdNenhum, tdTransferenciaCreditoCooperativa, tdAnulacao,
          tdDebitosNaoProcessadas, tdMultaJuros, tdTransferenciaCreditoSucessao)
ORVO_ENUM(TtpNFCredito, tcNenhum, tc01)

// Selective tax: CST and tax classification.
ORVO_ENUM(TCSTIS, cstisNenhum, cstis000)
ORVO_ENUM(TcClassTribIS, ctisNenhum, ctis000001)

// Kind of government entity of a government purchase.
ORVO_ENUM(TtpEnteGov, tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios)

// IBS/CBS CST.
ORVO_ENUM(TCSTIBSCBS, cstNenhum, cst000, cst010, cst011, cst200, cst210, cst220, cst221, cst400,
          cst410, cst510, cst550, cst620, cst800, cst810, cst820)

// IBS/CBS tax classification. ct200450 ("200450") stands where 200050 would;
// stored files and peers carry it as it is.
ORVO_ENUM(TcClassTrib, ctNenhum, ct000001, ct000002, ct000003, ct000004, ct010001, ct011001,
          ct011002, ct011003, ct011004, ct011005, ct200001, ct200002, ct200003, ct200004, ct200005,
          ct200006, ct200007, ct200008, ct200009, ct200010, ct200011, ct200012, ct200013, ct200014,
          ct200015, ct200016, ct200017, ct200018, ct200019, ct200020, ct200021, ct200022, ct200023,
          ct200024, ct200025, ct200026, ct200027, ct200028, ct200029, ct200030, ct200031, ct200032,
          ct200033, ct200034, ct200035, ct200036, ct200037, ct200038, ct200039, ct200040, ct200041,
          ct200042, ct200043, ct200044, ct200045, ct200046, ct200047, ct200048, ct200049, ct200450,
          ct200051, ct200052, ct210001, ct210002, ct210003, ct220001, ct220002, ct220003, ct221001,
          ct400001, ct410001, ct410002, ct410003, ct410004, ct410005, ct410006, ct410007, ct410008,
          ct410009, ct410010, ct410011, ct410012, ct410013, ct410014, ct410015, ct410016, ct410017,
          ct410018, ct410019, ct410020, ct510001, ct510002, ct550001, ct550002, ct550003, ct550004,
          ct550005, ct550006, ct550007, ct550008, ct550009, ct550010, ct550011, ct550012, ct550013,
          ct550014, ct550015, ct550016, ct550017, ct550018, ct550019, ct550020, ct620001, ct620002,
          ct620003, ct620004, ct620005, ct800001, ct800002, ct810001, ct820001, ct820002, ct820003,
          ct820004, ct820005)

// Presumed-credit code.
ORVO_ENUM(TcCredPres, cpNenhum, cp00)

std::string TipoGuiaParaCodigo(TtpGuia v);
TtpGuia CodigoParaTipoGuia(std::string_view s);

std::string TipoNFDebitoParaCodigo(TtpNFDebito v);
TtpNFDebito CodigoParaTipoNFDebito(std::string_view s);

std::string TipoNFCreditoParaCodigo(TtpNFCredito v);
TtpNFCredito CodigoParaTipoNFCredito(std::string_view s);

std::string CSTISParaCodigo(TCSTIS v);
TCSTIS CodigoParaCSTIS(std::string_view s);

std::string ClassTribISParaCodigo(TcClassTribIS v);
TcClassTribIS CodigoParaClassTribIS(std::string_view s);

std::string TipoEnteGovParaCodigo(TtpEnteGov v);
TtpEnteGov CodigoParaTipoEnteGov(std::string_view s);

std::string CSTIBSCBSParaCodigo(TCSTIBSCBS v);
TCSTIBSCBS CodigoParaCSTIBSCBS(std::string_view s);

std::string ClassTribParaCodigo(TcClassTrib v);
TcClassTrib CodigoParaClassTrib(std::string_view s);

std::string CredPresParaCodigo(TcCredPres v);
TcCredPres CodigoParaCredPres(std::string_view s);

} // namespace orvo
