#pragma once
// PDF output of a display list (QPdfWriter): one PDF page per page with its
// own paper size, texts kept as text, and Title, Creator and Keywords in the
// document information.

#include "platform/report/display_list.h"

#include <filesystem>
#include <string>

class QIODevice;

namespace orvo::report {

struct PdfInfo {
    std::string title;
    std::string creator;
    std::string keywords;
};

// The PDF as bytes. Raises EOrvoException for a list without pages.
std::string renderPdf(const DisplayList &list, const PdfInfo &info, bool showProgress = false);

// Writes the PDF into `device` (open for writing) at its current position.
void writePdf(const DisplayList &list, QIODevice &device, const PdfInfo &info,
              bool showProgress = false);

// Writes the PDF as a whole into `path` (temporary file, then renamed).
void writePdfFile(const DisplayList &list, const std::filesystem::path &path, const PdfInfo &info,
                  bool showProgress = false);

// Adds /Keywords to the document information of a finished PDF by an
// incremental update (the original bytes stay as they are). Raises
// EOrvoException when the file has no document information to extend.
std::string addPdfKeywords(const std::string &pdf, const std::string &keywords);

} // namespace orvo::report
