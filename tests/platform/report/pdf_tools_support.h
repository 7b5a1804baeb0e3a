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
// rendered at `dpi` (600 unless given); each symbol's bytes as they are
// encoded.
std::vector<std::string> readBarcodes(const std::string &path, int page, const QRectF &area,
                                      int dpi = 600);
// Every symbol zbarimg reads on the whole page `page`, rendered at `dpi`, one
// text line each.
std::vector<std::string> readPageBarcodes(const std::string &path, int page, int dpi);

// One word as pdftotext -bbox reports it: its page (1-based), its box in
// points from the page's top left, its text.
struct PdfWord {
    int page = 0;
    QRectF box;
    std::string text;
};
std::vector<PdfWord> pdfWords(const std::string &path);

// The pairs of words of page `page` on one line (their boxes' middles less
// than half the smaller box apart) whose boxes overlap across by more than
// `tolerance` points, as "a x b": a text running out of its cell runs into
// the next one. Words of stacked lines are not compared, as their boxes
// (the font's whole height) may touch.
std::vector<std::string> overlappingWords(const std::vector<PdfWord> &words, int page,
                                          double tolerance = 0.2);

} // namespace orvo::testing
