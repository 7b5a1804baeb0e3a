#include "platform/report/pdf_writer.h"

#include "platform/exceptions.h"
#include "platform/report/progress.h"
#include "platform/util/files.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <charconv>
#include <cstdio>
#include <optional>

namespace orvo::report {

namespace {

// The integer after `key` in `text` (e.g. "/Size 15"), searching from `from`.
std::optional<long long> numberAfter(const std::string &text, std::string_view key,
                                     std::size_t from = 0) {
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

std::string utf16HexString(const std::string &text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    for (char16_t unit : QString::fromStdString(text).toStdU16String()) {
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += digits[(unit >> shift) & 0xF];
    }
    return hex + ">";
}

[[noreturn]] void noInfo() {
    throw EOrvoException("Erro ao gerar PDF: informações do documento não encontradas");
}

} // namespace

std::string addPdfKeywords(const std::string &pdf, const std::string &keywords) {
    const std::size_t trailer = pdf.rfind("trailer");
    const std::size_t startxref = pdf.rfind("startxref");
    if (trailer == std::string::npos || startxref == std::string::npos)
        noInfo();
    const auto size = numberAfter(pdf, "/Size", trailer);
    const auto root = numberAfter(pdf, "/Root", trailer);
    const auto info = numberAfter(pdf, "/Info", trailer);
    const auto previous = numberAfter(pdf, "startxref", startxref);
    if (!size || !root || !info || !previous)
        noInfo();
    const std::string header = std::to_string(*info) + " 0 obj";
    std::size_t object = pdf.find("\n" + header);
    if (object == std::string::npos)
        noInfo();
    ++object;
    const std::size_t objectEnd = pdf.find("endobj", object);
    const std::size_t open = pdf.find("<<", object);
    const std::size_t close = objectEnd == std::string::npos ? std::string::npos
                                                             : pdf.rfind(">>", objectEnd);
    if (open == std::string::npos || close == std::string::npos || close < open ||
        open > objectEnd)
        noInfo();
    const std::string entries = pdf.substr(open + 2, close - open - 2);

    std::string update = pdf;
    if (!update.empty() && update.back() != '\n')
        update += '\n';
    const std::size_t offset = update.size();
    update += header + "\n<<" + entries + "/Keywords " + utf16HexString(keywords) +
              "\n>>\nendobj\n";
    const std::size_t xref = update.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
    update += "xref\n" + std::to_string(*info) + " 1\n" + entry;
    update += "trailer\n<<\n/Size " + std::to_string(*size) + "\n/Root " +
              std::to_string(*root) + " 0 R\n/Info " + std::to_string(*info) + " 0 R\n/Prev " +
              std::to_string(*previous) + "\n>>\nstartxref\n" + std::to_string(xref) +
              "\n%%EOF\n";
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
                writer.setPageLayout(paperLayout(list.pages[i]));
                writer.newPage();
            }
            paintPage(painter, list.pages[i]);
            progress.setValue(static_cast<int>(i + 1));
        }
        painter.end();
    }
    std::string pdf(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!info.keywords.empty())
        pdf = addPdfKeywords(pdf, info.keywords);
    return pdf;
}

void writePdf(const DisplayList &list, QIODevice &device, const PdfInfo &info, bool showProgress) {
    const std::string pdf = renderPdf(list, info, showProgress);
    if (device.write(pdf.data(), static_cast<qint64>(pdf.size())) !=
        static_cast<qint64>(pdf.size()))
        throw EOrvoException("Erro ao gravar o PDF: " + device.errorString().toStdString());
}

void writePdfFile(const DisplayList &list, const std::filesystem::path &path, const PdfInfo &info,
                  bool showProgress) {
    writeFileAtomic(path, renderPdf(list, info, showProgress));
}

} // namespace orvo::report
