#pragma once
// PDF output of a display list (QPdfWriter): one PDF page per page with its
// own paper size, texts kept as text, and Title, Creator and Keywords in the
// document information.

#include "platform/report/display_list.h"

#include <QSizeF>

#include <filesystem>
#include <string>
#include <vector>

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

// A PDF output set up ahead of a run (file name, progress window, document
// information) and then handed the pages.
class PdfWriter {
public:
    // Writes into fileName; raises EOrvoException when no name is set.
    void write(const DisplayList &list) const;
    // Writes into `device` instead.
    void write(const DisplayList &list, QIODevice &device) const;

    std::filesystem::path fileName;
    bool showProgress = false;
    PdfInfo info;
};

// Completes a finished PDF by an incremental update (the original bytes stay
// as they are): /Keywords joins the document information when `keywords` is
// not empty, and each page whose media box the writer rounded to whole points
// gets its exact size (`pageSizesPt`, in page order), keeping its top edge.
// Raises EOrvoException when the file's structure cannot be read.
std::string completePdf(const std::string &pdf, const std::string &keywords,
                        const std::vector<QSizeF> &pageSizesPt);

} // namespace orvo::report
