#pragma once
// The certificate selection dialog as a callback: the application shows the
// list and answers with the position of the chosen certificate, or nothing
// when the user cancels. Without a callback, selection counts as cancelled.

#include "platform/certstore/certificate.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvo::certstore {

struct CertificatePickerRequest {
    std::string title;                     // window title
    std::string text;                      // line above the list
    std::vector<Certificate> certificates; // the store's certificates, in store order
};

using CertificatePicker =
    std::function<std::optional<std::size_t>(const CertificatePickerRequest &request)>;

} // namespace orvo::certstore
