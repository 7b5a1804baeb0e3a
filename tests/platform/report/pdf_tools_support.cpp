#include "platform/report/pdf_tools_support.h"

#include "support/run_command.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <sstream>

namespace orvo::testing {

std::string pdfInfo(const std::string &path) {
    const CommandResult result = runCommand({"pdfinfo", "-l", "100", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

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
    const CommandResult result = runCommand({"pdftotext", "-enc", "UTF-8", path, "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

std::vector<std::string> readBarcodes(const std::string &path, int page, const QRectF &area) {
    constexpr double scale = 600.0 / 96.0;
    QTemporaryDir folder;
    const std::string prefix = folder.filePath("page").toStdString();
    const auto px = [](double units) { return std::to_string(std::lround(units * scale)); };
    const CommandResult rendered = runCommand({"pdftoppm", "-r",
                                               "600",      "-gray",
                                               "-png",     "-singlefile",
                                               "-f",       std::to_string(page),
                                               "-l",       std::to_string(page),
                                               "-x",       px(area.left()),
                                               "-y",       px(area.top()),
                                               "-W",       px(area.width()),
                                               "-H",       px(area.height()),
                                               path,       prefix});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    const CommandResult read =
        runCommand({"zbarimg", "--quiet", "--raw", "-Sbinary", prefix + ".png"});
    std::vector<std::string> symbols;
    std::istringstream lines(read.out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            symbols.push_back(line);
    return symbols;
}

} // namespace orvo::testing
