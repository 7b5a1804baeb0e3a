#pragma once
// Date-time texts read by a layout such as "YYYY/MM/DD", "DD/MM/YYYY" or
// "MM/DD/YYYY": the layout fixes only the order of day, month and year; the
// separators and the time of day are the date parser's (platform util).

#include "platform/types/datetime.h"

#include <string_view>

namespace orvo {

// "" and "0" (after trimming) give 0; a text that does not read raises
// EConvertError.
TDateTime ParseDateByLayout(std::string_view text, std::string_view layout);

} // namespace orvo
