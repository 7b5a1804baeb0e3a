/*
 * Renders a display list to PDF through QPdfWriter, then patches the result with an incremental
 * update. renderPdf paints every page into a memory buffer, switching the page layout before each
 * new page. It passes the bytes, together with each page's size in points, to completePdf.
 * completePdf reads the trailer and cross-reference table through PdfObjects, then rewrites two
 * kinds of object: the Info dictionary, to add /Keywords, and each page whose media box differs
 * from the wanted size. Those objects are appended with a new xref section whose /Prev points at
 * the old one.
 */
#include "platform/report/pdf_writer.h"

#include "platform/exceptions.h"
#include "platform/report/progress.h"
#include "platform/util/files.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>
#include <map>
#include <optional>
#include <sstream>

namespace orvo::report {

namespace {

// The integer after `key` in `text` (e.g. "/Size 15"), searching from `from`.
std::optional<long long> numberAfter(const std::string &text, std::string_view key,
                                     std::size_t from = 0) {
    // Only spaces, CR and LF may sit between the key and the digits. The result is nothing when
    // the key is absent or no number follows, so "/Size 15" gives 15.
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t p = at + key.size();
    while (p < text.size() && (text[p] == ' ' || text[p] == '\r' || text[p] == '\n'))
        ++p;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data() + p, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + p)
        return std::nullopt;
    return value;
}

// Each UTF-16 code unit becomes four uppercase hex digits after the FEFF byte-order mark, so
// non-ASCII text survives as a PDF hex string; for example, "é" gives <FEFF00E9>.
std::string utf16HexString(const std::string &text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    for (char16_t unit : QString::fromStdString(text).toStdU16String()) {
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += digits[(unit >> shift) & 0xF];
    }
    return hex + ">";
}

// The value is written with four fixed decimals and without locale, so 595.27559 becomes
// "595.2756". If formatting fails, the result is "0".
std::string number(double value) {
    char buffer[32];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

[[noreturn]] void unreadable() {
    throw EOrvoException("Erro ao gerar PDF: estrutura do documento não reconhecida");
}

// The objects of a finished PDF, found through its cross-reference table.
class PdfObjects {
public:
    // The last "trailer" and "startxref" belong to the newest section. /Size, /Root and the
    // startxref offset must be positive, and that offset must land on "xref" inside the file.
    // /Info is optional and stays -1 when absent. Only the table at that offset is read.
    explicit PdfObjects(const std::string &pdf) : pdf_(pdf) {
        const std::size_t trailer = pdf.rfind("trailer");
        const std::size_t startxref = pdf.rfind("startxref");
        if (trailer == std::string::npos || startxref == std::string::npos)
            unreadable();
        size_ = numberAfter(pdf, "/Size", trailer).value_or(-1);
        root_ = numberAfter(pdf, "/Root", trailer).value_or(-1);
        info_ = numberAfter(pdf, "/Info", trailer).value_or(-1);
        xref_ = numberAfter(pdf, "startxref", startxref).value_or(-1);
        if (size_ <= 0 || root_ <= 0 || xref_ <= 0 ||
            static_cast<std::size_t>(xref_) >= pdf.size() ||
            pdf.compare(static_cast<std::size_t>(xref_), 4, "xref") != 0)
            unreadable();
        readTable(static_cast<std::size_t>(xref_) + 4);
    }

    long long size() const { return size_; }
    long long root() const { return root_; }
    long long info() const { return info_; }
    long long xref() const { return xref_; }

    // The dictionary of object `n`, without its "<<" and ">>".
    std::string dictionary(long long n) const {
        // Starting from the object's offset, this takes the first "<<" and the last ">>" before
        // "endobj", so nested dictionaries stay inside the result. An object missing from the
        // table, or one without these markers, raises.
        const auto found = offsets_.find(n);
        if (found == offsets_.end())
            unreadable();
        const std::size_t end = pdf_.find("endobj", found->second);
        const std::size_t open = pdf_.find("<<", found->second);
        const std::size_t close = end == std::string::npos ? end : pdf_.rfind(">>", end);
        if (open == std::string::npos || close == std::string::npos || close < open || open > end)
            unreadable();
        return pdf_.substr(open + 2, close - open - 2);
    }

    // The object numbers in the array after `key` ("/Kids [6 0 R 13 0 R]").
    static std::vector<long long> references(const std::string &dictionary, std::string_view key) {
        // The array is read as "object generation R" triples, keeping the object numbers, and
        // reading stops at the first token that does not fit. For example, "/Kids [6 0 R 13 0 R]"
        // gives {6, 13}. A missing key or bracket raises.
        const std::size_t at = dictionary.find(key);
        const std::size_t open = at == std::string::npos ? at : dictionary.find('[', at);
        const std::size_t close = open == std::string::npos ? open : dictionary.find(']', open);
        if (close == std::string::npos)
            unreadable();
        std::istringstream in(dictionary.substr(open + 1, close - open - 1));
        std::vector<long long> refs;
        long long object = 0, generation = 0;
        std::string r;
        while (in >> object >> generation >> r)
            refs.push_back(object);
        return refs;
    }

private:
    // Each subsection header "first count" is followed by count entries of "offset generation
    // type". Entry i describes object first + i, and only "n" (in use) entries are recorded.
    // Reading stops at the first token that is not a number.
    void readTable(std::size_t at) {
        const std::size_t end = pdf_.find("trailer", at);
        if (end == std::string::npos)
            unreadable();
        std::istringstream in(pdf_.substr(at, end - at));
        long long first = 0, count = 0;
        while (in >> first >> count) {
            for (long long i = 0; i < count; ++i) {
                long long offset = 0, generation = 0;
                std::string type;
                if (!(in >> offset >> generation >> type))
                    unreadable();
                if (type == "n")
                    offsets_[first + i] = static_cast<std::size_t>(offset);
            }
        }
    }

    // The referenced string must outlive this object.
    const std::string &pdf_;
    long long size_ = -1, root_ = -1, info_ = -1, xref_ = -1;
    std::map<long long, std::size_t> offsets_;
};

// The page dictionary with its media box set to `size`, its top edge kept
// (the page content is drawn from the top); nothing when it is exact.
std::optional<std::string> exactMediaBox(const std::string &page, const QSizeF &size) {
    // Parsing uses the classic locale so that '.' is the decimal point, and sizes within 0.001 pt
    // count as exact. The new box keeps x0 and the top y1. For example, [0 0 596 842] wanted at
    // 595.2756 x 841.8898 becomes [0.0000 0.1102 595.2756 842.0000].
    const std::size_t at = page.find("/MediaBox");
    const std::size_t open = at == std::string::npos ? at : page.find('[', at);
    const std::size_t close = open == std::string::npos ? open : page.find(']', open);
    if (close == std::string::npos)
        unreadable();
    std::istringstream in(page.substr(open + 1, close - open - 1));
    in.imbue(std::locale::classic());
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!(in >> x0 >> y0 >> x1 >> y1))
        unreadable();
    if (std::fabs(x1 - x0 - size.width()) < 0.001 && std::fabs(y1 - y0 - size.height()) < 0.001)
        return std::nullopt;
    return page.substr(0, open + 1) + number(x0) + " " + number(y1 - size.height()) + " " +
           number(x0 + size.width()) + " " + number(y1) + page.substr(close);
}

} // namespace

std::string completePdf(const std::string &pdf, const std::string &keywords,
                        const std::vector<QSizeF> &pageSizesPt) {
    const PdfObjects objects(pdf);
    std::vector<std::pair<long long, std::string>> changed;
    if (!keywords.empty()) {
        // Keywords are appended to the existing Info dictionary, so a PDF without one cannot take
        // them.
        if (objects.info() <= 0)
            unreadable();
        changed.emplace_back(objects.info(), objects.dictionary(objects.info()) + "/Keywords " +
                                                 utf16HexString(keywords) + "\n");
    }
    const auto pagesRoot = numberAfter(objects.dictionary(objects.root()), "/Pages");
    if (!pagesRoot)
        unreadable();
    const std::vector<long long> kids =
        PdfObjects::references(objects.dictionary(*pagesRoot), "/Kids");
    // Sizes are matched to the entries of the catalog's /Pages /Kids array by position; surplus
    // entries on either side are left alone.
    for (std::size_t i = 0; i < kids.size() && i < pageSizesPt.size(); ++i)
        if (auto page = exactMediaBox(objects.dictionary(kids[i]), pageSizesPt[i]))
            changed.emplace_back(kids[i], std::move(*page));
    // With nothing to change, the original bytes are returned untouched.
    if (changed.empty())
        return pdf;

    std::string update = pdf;
    // This guarantees that the first appended "N 0 obj" starts on its own line.
    if (update.back() != '\n')
        update += '\n';
    std::string table = "xref\n";
    for (const auto &[object, body] : changed) {
        char entry[32];
        // Each changed object gets its own one-entry subsection. Its entry is the fixed 20 bytes
        // of a 10-digit offset, generation 00000, "n" and CRLF, and the offset taken before the
        // body is appended points at the object's header.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", update.size());
        table += std::to_string(object) + " 1\n" + entry;
        update += std::to_string(object) + " 0 obj\n<<" + body + ">>\nendobj\n";
    }
    const std::size_t xref = update.size();
    // /Size stays the same because only existing object numbers are replaced, and /Prev chains to
    // the earlier table so readers still find the unchanged objects.
    update += table + "trailer\n<<\n/Size " + std::to_string(objects.size()) + "\n/Root " +
              std::to_string(objects.root()) + " 0 R\n";
    if (objects.info() > 0)
        update += "/Info " + std::to_string(objects.info()) + " 0 R\n";
    update += "/Prev " + std::to_string(objects.xref()) + "\n>>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF\n";
    return update;
}

std::string renderPdf(const DisplayList &list, const PdfInfo &info, bool showProgress) {
    if (list.pages.empty())
        throw EOrvoException("Erro ao gerar PDF: relatório sem páginas");
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // The resolution equals kUnitsPerInch, so item coordinates map directly to device units
        // and paintPage scales fonts to the same DPI.
        writer.setResolution(static_cast<int>(kUnitsPerInch));
        writer.setTitle(QString::fromStdString(info.title));
        writer.setCreator(QString::fromStdString(info.creator));
        writer.setPageLayout(paperLayout(list.pages.front()));
        ProgressWindow progress(showProgress, "Gerando PDF", static_cast<int>(list.pages.size()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EOrvoException("Erro ao gerar PDF");
        for (std::size_t i = 0; i < list.pages.size(); ++i) {
            if (i > 0) {
                // The layout must change before newPage so that the new page takes its own paper
                // size; the first page's layout is set before painting begins.
                writer.setPageLayout(paperLayout(list.pages[i]));
                writer.newPage();
            }
            paintPage(painter, list.pages[i]);
            progress.setValue(static_cast<int>(i + 1));
        }
        painter.end();
    }
    std::vector<QSizeF> sizes;
    for (const Page &page : list.pages)
        sizes.emplace_back(page.widthMm * 72 / kMmPerInch, page.heightMm * 72 / kMmPerInch);
    return completePdf(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                       info.keywords, sizes);
}

void writePdf(const DisplayList &list, QIODevice &device, const PdfInfo &info, bool showProgress) {
    const std::string pdf = renderPdf(list, info, showProgress);
    // A short write raises with the device's error text.
    if (device.write(pdf.data(), static_cast<qint64>(pdf.size())) !=
        static_cast<qint64>(pdf.size()))
        throw EOrvoException("Erro ao gravar o PDF: " + device.errorString().toStdString());
}

void writePdfFile(const DisplayList &list, const std::filesystem::path &path, const PdfInfo &info,
                  bool showProgress) {
    // The whole PDF is rendered before writeFileAtomic is called, so a rendering error never
    // reaches the file.
    writeFileAtomic(path, renderPdf(list, info, showProgress));
}

void PdfWriter::write(const DisplayList &list) const {
    if (fileName.empty())
        throw EOrvoException("Erro ao gerar PDF: arquivo não informado");
    writePdfFile(list, fileName, info, showProgress);
}

void PdfWriter::write(const DisplayList &list, QIODevice &device) const {
    writePdf(list, device, info, showProgress);
}

} // namespace orvo::report
