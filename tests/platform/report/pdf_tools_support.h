#pragma once
// Reading PDFs back for the report tests: pdfinfo, pdftotext, and barcodes
// through pdftoppm and zbarimg.

#include <QRectF>

#include <string>
#include <vector>

namespace orvo::testing {

// pdfinfo's output; the test fails when pdfinfo cannot read the file.
std::string pdfInfo(const std::string &path);
// The value of one pdfinfo line ("Title", "Keywords", "Page    1 size"...).
std::string pdfInfoField(const std::string &info, const std::string &field);
// The text of the whole document (pdftotext).
std::string pdfText(const std::string &path);
// Every symbol zbarimg reads in `area` (layout units) of page `page` (1-based),
// rendered at 600 dpi; each symbol's bytes as they are encoded.
std::vector<std::string> readBarcodes(const std::string &path, int page, const QRectF &area);

} // namespace orvo::testing
