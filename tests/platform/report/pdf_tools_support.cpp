/*
 * Test helpers that inspect finished PDFs by running the pdfinfo, pdftotext, pdftoppm and zbarimg
 * command-line tools and parsing what they print. Each wrapper around a PDF tool records a
 * non-fatal gtest failure on a nonzero exit and still returns its output. The calling test
 * therefore shows the tool's error message and then its own mismatch. Barcode reading renders one
 * page, or a cropped area of it, to a grey PNG in a temporary folder, and zbarimg reads that image
 * before the folder goes away.
 */
#include "platform/report/pdf_tools_support.h"

#include "support/run_command.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace orvo::testing {

std::string pdfInfo(const std::string &path) {
    // -l 100 makes pdfinfo print a "Page N size" line for each of the first 100 pages, which the
    // page-size checks read.
    const CommandResult result = runCommand({"pdfinfo", "-l", "100", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// Returns the text after the first line that starts with the field name and a colon, with the
// padding spaces removed. For "Pages:          2" and field "Pages" it gives "2". Returns empty
// when no line matches.
std::string pdfInfoField(const std::string &info, const std::string &field) {
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(field + ":", 0) != 0)
            continue;
        std::size_t p = field.size() + 1;
        while (p < line.size() && line[p] == ' ')
            ++p;
        return line.substr(p);
    }
    return {};
}

std::string pdfText(const std::string &path) {
    // "-" sends the extracted text to standard output instead of to a file.
    const CommandResult result = runCommand({"pdftotext", "-enc", "UTF-8", path, "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

namespace {

// With `binary` each symbol's bytes as they are encoded (one symbol a
// page); otherwise one text line per symbol.
std::vector<std::string> zbarSymbols(const std::string &png, bool binary = true) {
    // --raw prints only the decoded data, without the symbology name in front of it.
    std::vector<std::string> command{"zbarimg", "--quiet", "--raw"};
    if (binary)
        command.push_back("-Sbinary");
    command.push_back(png);
    const CommandResult read = runCommand(command);
    std::vector<std::string> symbols;
    std::istringstream lines(read.out);
    std::string line;
    // Blank lines are dropped, so empty output gives an empty list.
    while (std::getline(lines, line))
        if (!line.empty())
            symbols.push_back(line);
    return symbols;
}

} // namespace

std::vector<std::string> readBarcodes(const std::string &path, int page, const QRectF &area,
                                      int dpi) {
    // The area is in layout units at 96 per inch. At 300 dpi the scale is 3.125, so a left edge of
    // 28 units crops from pixel 88 (87.5 rounded).
    const double scale = dpi / 96.0;
    // The folder and its PNG exist until this function returns, which is after zbarimg has read
    // the image.
    QTemporaryDir folder;
    const std::string prefix = folder.filePath("page").toStdString();
    const auto px = [scale](double units) { return std::to_string(std::lround(units * scale)); };
    // -singlefile writes prefix.png with no page-number suffix, which is the name passed to
    // zbarSymbols below.
    const CommandResult rendered = runCommand({"pdftoppm",
                                               "-r",
                                               std::to_string(dpi),
                                               "-gray",
                                               "-png",
                                               "-singlefile",
                                               "-f",
                                               std::to_string(page),
                                               "-l",
                                               std::to_string(page),
                                               "-x",
                                               px(area.left()),
                                               "-y",
                                               px(area.top()),
                                               "-W",
                                               px(area.width()),
                                               "-H",
                                               px(area.height()),
                                               path,
                                               prefix});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    return zbarSymbols(prefix + ".png");
}

std::vector<std::string> readPageBarcodes(const std::string &path, int page, int dpi) {
    QTemporaryDir folder;
    const std::string prefix = folder.filePath("page").toStdString();
    const CommandResult rendered =
        runCommand({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-png", "-singlefile", "-f",
                    std::to_string(page), "-l", std::to_string(page), path, prefix});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    // Reads in text mode, one line per symbol, since a whole page may hold several symbols.
    return zbarSymbols(prefix + ".png", false);
}

std::vector<PdfWord> pdfWords(const std::string &path) {
    const CommandResult result = runCommand({"pdftotext", "-enc", "UTF-8", "-bbox", path, "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // &amp; is replaced last, so an escaped entity such as &amp;lt; becomes the literal &lt; and
    // not <. Each search resumes after the inserted character, so replaced text is never scanned
    // again.
    const auto unescape = [](std::string text) {
        for (const auto &[entity, character] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                                {"&gt;", ">"},
                                                {"&quot;", "\""},
                                                {"&apos;", "'"},
                                                {"&amp;", "&"}}) {
            for (std::size_t at = text.find(entity); at != std::string::npos;
                 at = text.find(entity, at + character.size()))
                text.replace(at, entity.size(), character);
        }
        return text;
    };
    const auto attribute = [](const std::string &tag, const std::string &name) {
        // Matches a space, the name, an equals sign and a quote, so "xMin" cannot match inside a
        // longer name. An absent attribute reads as 0.
        const std::size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos)
            return 0.0;
        // The number as written, whatever the process's locale.
        const char *first = tag.data() + at + name.size() + 3;
        double value = 0;
        std::from_chars(first, tag.data() + tag.size(), value);
        return value;
    };
    std::vector<PdfWord> words;
    int page = 0;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Each <page> tag starts the next page. Words before the first tag keep page 0, and the
        // first page's words get page 1.
        if (line.find("<page ") != std::string::npos) {
            ++page;
            continue;
        }
        const std::size_t open = line.find("<word ");
        if (open == std::string::npos)
            continue;
        const std::size_t close = line.find('>', open);
        const std::size_t end = line.find("</word>", close);
        // A word is skipped unless its opening tag's end and its </word> sit on the same line.
        if (close == std::string::npos || end == std::string::npos)
            continue;
        const std::string tag = line.substr(open, close - open);
        PdfWord word;
        word.page = page;
        // Corners are in points from the page's top left, as pdftotext -bbox writes them.
        word.box = QRectF(QPointF(attribute(tag, "xMin"), attribute(tag, "yMin")),
                          QPointF(attribute(tag, "xMax"), attribute(tag, "yMax")));
        word.text = unescape(line.substr(close + 1, end - close - 1));
        words.push_back(std::move(word));
    }
    return words;
}

std::vector<std::string> overlappingWords(const std::vector<PdfWord> &words, int page,
                                          double tolerance) {
    std::vector<std::string> found;
    // Compares each unordered pair of words once, so the work grows with the square of the word
    // count.
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const PdfWord &a = words[i];
            const PdfWord &b = words[j];
            if (a.page != page || b.page != page)
                continue;
            // Two words share a line when their vertical centres differ by less than half the
            // shorter height. across is their horizontal overlap: 5 for words spanning 10 to 30
            // and 25 to 40, and negative when they are apart.
            const double height = std::min(a.box.height(), b.box.height());
            const bool sameLine = std::abs(a.box.center().y() - b.box.center().y()) < height / 2;
            const double across =
                std::min(a.box.right(), b.box.right()) - std::max(a.box.left(), b.box.left());
            // Each overlapping pair is reported as "first x second", in the order pdftotext
            // emitted the words.
            if (sameLine && across > tolerance)
                found.push_back(a.text + " x " + b.text);
        }
    return found;
}

} // namespace orvo::testing
