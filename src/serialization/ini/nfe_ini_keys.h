/*
 * Each table pairs INI key names with a pointer to member of the model, so one loop covers a whole
 * group: the reader assigns obj.*field for each entry, and adding a field means adding one entry
 * at the place its key belongs. The ICMS group keeps the single-phase quantities and rates as
 * Currency, while kMonoKeys holds its fields as double.
 */
#pragma once
// Key lists of the INI form that the reader and the writer walk alike, in
// the order the writer writes them. `legacy` is the older Portuguese key the
// reader also accepts (the schema key wins when both are given).

#include "model/nfe.h"
#include "platform/types/currency.h"

#include <string_view>

namespace orvo::nfeini {

// [gIBSCBSMonoiii]: one key per field of the single-phase group, in the
// order of the document.
struct MonoKey {
    std::string_view key;
    // Points at a double member, so these values are not Currency like those of the other tables.
    double TgIBSCBSMono::*field;
};

// inline constexpr gives one array for every translation unit that includes this header, usable in
// range-for loops without a separate count.
inline constexpr MonoKey kMonoKeys[] = {
    {"qBCMono", &TgIBSCBSMono::qBCMono},
    {"adRemIBS", &TgIBSCBSMono::adRemIBS},
    {"adRemCBS", &TgIBSCBSMono::adRemCBS},
    {"vIBSMono", &TgIBSCBSMono::vIBSMono},
    {"vCBSMono", &TgIBSCBSMono::vCBSMono},
    {"qBCMonoReten", &TgIBSCBSMono::qBCMonoReten},
    {"adRemIBSReten", &TgIBSCBSMono::adRemIBSReten},
    {"vIBSMonoReten", &TgIBSCBSMono::vIBSMonoReten},
    {"adRemCBSReten", &TgIBSCBSMono::adRemCBSReten},
    {"vCBSMonoReten", &TgIBSCBSMono::vCBSMonoReten},
    {"qBCMonoRet", &TgIBSCBSMono::qBCMonoRet},
    {"adRemIBSRet", &TgIBSCBSMono::adRemIBSRet},
    {"vIBSMonoRet", &TgIBSCBSMono::vIBSMonoRet},
    {"adRemCBSRet", &TgIBSCBSMono::adRemCBSRet},
    {"vCBSMonoRet", &TgIBSCBSMono::vCBSMonoRet},
    {"pDifIBS", &TgIBSCBSMono::pDifIBS},
    {"vIBSMonoDif", &TgIBSCBSMono::vIBSMonoDif},
    {"pDifCBS", &TgIBSCBSMono::pDifCBS},
    {"vCBSMonoDif", &TgIBSCBSMono::vCBSMonoDif},
    {"vTotIBSMonoItem", &TgIBSCBSMono::vTotIBSMonoItem},
    {"vTotCBSMonoItem", &TgIBSCBSMono::vTotCBSMonoItem},
};

// [ICMSnnn]: the money keys after the codes.
struct IcmsMoneyKey {
    // Schema key; when legacy is given, both names are looked up as one key list.
    std::string_view key;
    // Empty when the key has no older name, as in the entries from pBCOp on, except the three
    // retained FCP ST values.
    std::string_view legacy;
    Currency TICMS::*field;
};

// The first fifteen entries, from pRedBC to vFCPST, all carry an older name; some of those names
// (ValorBase, Aliquota, Valor) are also older keys of the transport section, so they identify a
// field only together with their section.
inline constexpr IcmsMoneyKey kIcmsMoney[] = {
    {"pRedBC", "PercentualReducao", &TICMS::pRedBC},
    {"vBC", "ValorBase", &TICMS::vBC},
    {"pICMS", "Aliquota", &TICMS::pICMS},
    {"vICMS", "Valor", &TICMS::vICMS},
    {"vBCFCP", "ValorBaseFCP", &TICMS::vBCFCP},
    {"pFCP", "PercentualFCP", &TICMS::pFCP},
    {"vFCP", "ValorFCP", &TICMS::vFCP},
    {"pMVAST", "PercentualMargemST", &TICMS::pMVAST},
    {"pRedBCST", "PercentualReducaoST", &TICMS::pRedBCST},
    {"vBCST", "ValorBaseST", &TICMS::vBCST},
    {"pICMSST", "AliquotaST", &TICMS::pICMSST},
    {"vICMSST", "ValorST", &TICMS::vICMSST},
    {"vBCFCPST", "ValorBaseFCPST", &TICMS::vBCFCPST},
    {"pFCPST", "PercentualFCPST", &TICMS::pFCPST},
    {"vFCPST", "ValorFCPST", &TICMS::vFCPST},
    {"pBCOp", {}, &TICMS::pBCOp},
    {"vBCSTRet", {}, &TICMS::vBCSTRet},
    {"pST", {}, &TICMS::pST},
    {"vICMSSTRet", {}, &TICMS::vICMSSTRet},
    {"vBCFCPSTRet", "ValorBaseFCPSTRes", &TICMS::vBCFCPSTRet},
    {"pFCPSTRet", "PercentualFCPSTRet", &TICMS::pFCPSTRet},
    {"vFCPSTRet", "ValorFCPSTRet", &TICMS::vFCPSTRet},
    {"pCredSN", {}, &TICMS::pCredSN},
    {"vCredICMSSN", {}, &TICMS::vCredICMSSN},
    {"vBCSTDest", {}, &TICMS::vBCSTDest},
    {"vICMSSTDest", {}, &TICMS::vICMSSTDest},
    {"vICMSDeson", {}, &TICMS::vICMSDeson},
    {"vICMSOp", {}, &TICMS::vICMSOp},
    {"pDif", {}, &TICMS::pDif},
    {"vICMSDif", {}, &TICMS::vICMSDif},
    {"pRedBCEfet", {}, &TICMS::pRedBCEfet},
    {"vBCEfet", {}, &TICMS::vBCEfet},
    {"pICMSEfet", {}, &TICMS::pICMSEfet},
    {"vICMSEfet", {}, &TICMS::vICMSEfet},
    {"vICMSSubstituto", {}, &TICMS::vICMSSubstituto},
    {"vICMSSTDeson", {}, &TICMS::vICMSSTDeson},
    {"pFCPDif", {}, &TICMS::pFCPDif},
    {"vFCPDif", {}, &TICMS::vFCPDif},
    {"vFCPEfet", {}, &TICMS::vFCPEfet},
    {"adRemICMS", {}, &TICMS::adRemICMS},
    {"vICMSMono", {}, &TICMS::vICMSMono},
    {"adRemICMSReten", {}, &TICMS::adRemICMSReten},
    {"vICMSMonoReten", {}, &TICMS::vICMSMonoReten},
    {"vICMSMonoDif", {}, &TICMS::vICMSMonoDif},
    {"adRemICMSRet", {}, &TICMS::adRemICMSRet},
    {"vICMSMonoRet", {}, &TICMS::vICMSMonoRet},
    {"qBCMono", {}, &TICMS::qBCMono},
    {"qBCMonoReten", {}, &TICMS::qBCMonoReten},
    {"pRedAdRem", {}, &TICMS::pRedAdRem},
    {"qBCMonoRet", {}, &TICMS::qBCMonoRet},
    {"vICMSMonoOp", {}, &TICMS::vICMSMonoOp},
};

// [Total]: the ICMS totals.
struct TotalKey {
    std::string_view key;
    // Empty for the keys that have no older name; readTotals then passes the schema key alone.
    std::string_view legacy;
    Currency TICMSTot::*field;
};

// readTotals walks this table in order over the Total section and reads vNFTot separately, outside
// the table. The qBCMono entries are quantities held as Currency, like the money values.
inline constexpr TotalKey kTotalKeys[] = {
    {"vBC", "BaseICMS", &TICMSTot::vBC},
    {"vICMS", "ValorICMS", &TICMSTot::vICMS},
    {"vICMSDeson", {}, &TICMSTot::vICMSDeson},
    {"vFCP", "ValorFCP", &TICMSTot::vFCP},
    {"vICMSUFDest", {}, &TICMSTot::vICMSUFDest},
    {"vICMSUFRemet", {}, &TICMSTot::vICMSUFRemet},
    {"vFCPUFDest", {}, &TICMSTot::vFCPUFDest},
    {"vBCST", "BaseICMSSubstituicao", &TICMSTot::vBCST},
    {"vST", "ValorICMSSubstituicao", &TICMSTot::vST},
    {"vFCPST", "ValorFCPST", &TICMSTot::vFCPST},
    {"vFCPSTRet", "ValorFCPSTRet", &TICMSTot::vFCPSTRet},
    {"qBCMono", {}, &TICMSTot::qBCMono},
    {"vICMSMono", {}, &TICMSTot::vICMSMono},
    {"qBCMonoReten", {}, &TICMSTot::qBCMonoReten},
    {"vICMSMonoReten", {}, &TICMSTot::vICMSMonoReten},
    {"qBCMonoRet", {}, &TICMSTot::qBCMonoRet},
    {"vICMSMonoRet", {}, &TICMSTot::vICMSMonoRet},
    {"vProd", "ValorProduto", &TICMSTot::vProd},
    {"vFrete", "ValorFrete", &TICMSTot::vFrete},
    {"vSeg", "ValorSeguro", &TICMSTot::vSeg},
    {"vDesc", "ValorDesconto", &TICMSTot::vDesc},
    {"vII", "ValorII", &TICMSTot::vII},
    {"vIPI", "ValorIPI", &TICMSTot::vIPI},
    {"vIPIDevol", "ValorIPIDevol", &TICMSTot::vIPIDevol},
    {"vPIS", "ValorPIS", &TICMSTot::vPIS},
    {"vCOFINS", "ValorCOFINS", &TICMSTot::vCOFINS},
    {"vOutro", "ValorOutrasDespesas", &TICMSTot::vOutro},
    {"vNF", "ValorNota", &TICMSTot::vNF},
    {"vTotTrib", {}, &TICMSTot::vTotTrib},
};

} // namespace orvo::nfeini
