#pragma once
// Layout of one report into pages (used by Report and ReportJob).

#include "platform/report/display_list.h"

#include <vector>

namespace orvo::report {

class Report;
class ProgressWindow;

// Runs `report` and returns its pages, numbered from 1 with the report's page
// count filled in; `index` is the report's position in its job.
std::vector<Page> layoutReport(Report &report, int index, ProgressWindow &progress);

} // namespace orvo::report
