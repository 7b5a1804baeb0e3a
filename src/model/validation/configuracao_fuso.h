#pragma once
// What the document utilities read of the web-service settings of a DFe
// component's configuration tree. The configuration tree's TWebServicesConf
// implements it.

#include "platform/util/timezone.h"

#include <string>

namespace orvo {

class WebServicesConfFuso {
public:
    virtual ~WebServicesConfFuso() = default;
    // How the UTC offset is found (ModoDeteccao) and the manual offset text
    // (TimeZoneStr, "-03:00" form).
    virtual const TTimeZoneConf &TimeZoneConf() const = 0;
    // The configured state abbreviation.
    virtual std::string UF() const = 0;
};

} // namespace orvo
