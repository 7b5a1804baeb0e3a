#pragma once
// Key lists of the INI form that the reader and the writer walk alike.

#include "model/nfe.h"

#include <string_view>

namespace orvo::nfeini {

// [gIBSCBSMonoiii]: one key per field of the single-phase group, in the
// order of the document.
struct MonoKey {
    std::string_view key;
    double TgIBSCBSMono::*field;
};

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

} // namespace orvo::nfeini
