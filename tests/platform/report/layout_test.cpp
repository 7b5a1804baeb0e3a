/*
 * Tests the report layout engine. Bands and elements are added to a Report, prepare() lays them
 * out into a DisplayList of pages of positioned items, and the tests check positions in layout
 * units converted from millimetres by mmToUnits. The helpers give each band a label that carries
 * the band's name, so the order of texts on a page shows the band order, and detail bands rewrite
 * that label in beforePrint from the record number. Hooks on bands and on the report run during
 * prepare and may change visibility, geometry, margins, titles and page breaks, and the tests
 * check that each change takes effect where it should. Further tests cover chained jobs, images,
 * font resolution and text wrapping.
 */
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <string>
#include <vector>

using namespace orvo::report;

namespace {

// The same margin on every side makes kTop, kBottom and the left edge all derive from this one
// value.
constexpr double kMargin = 10.0; // mm, every side

void useA4(Report &report) {
    report.page = PageSetup::a4();
    report.page.marginTopMm = report.page.marginBottomMm = kMargin;
    report.page.marginLeftMm = report.page.marginRightMm = kMargin;
}

// A band whose one label carries the band's name.
Band &named(Band &band) {
    // The label takes the band's name as its own name, which lets numbered find it again with
    // find<Label>(band.name()).
    Label &label = band.add<Label>(band.name());
    // The label spans 200 units across and the band's full height.
    label.setBounds(0, 0, 200, band.height);
    label.text = band.name();
    return band;
}

// Detail band whose label reads name + record number.
Band &numbered(Band &band) {
    named(band);
    // Runs before each print of the band, so the third record reads "D3". Any later assignment to
    // beforePrint replaces this hook.
    band.beforePrint = [](Band &self, BandContext &context) {
        self.find<Label>(self.name())->text = self.name() + std::to_string(context.record);
    };
    return band;
}

// A record source that says yes while n <= count. For example, records(3) accepts 1, 2 and 3 and
// refuses 4, which gives the details D1 to D3.
Group::RecordSource records(int count) {
    return [count](int n) { return n <= count; };
}

std::vector<std::string> texts(const Page &page) {
    std::vector<std::string> out;
    for (const Item &item : page.items)
        if (item.kind == ItemKind::Text)
            out.push_back(item.text);
    return out;
}

const Item *findText(const Page &page, const std::string &text) {
    for (const Item &item : page.items)
        if (item.kind == ItemKind::Text && item.text == text)
            return &item;
    return nullptr;
}

int countPrefix(const Page &page, const std::string &prefix) {
    int n = 0;
    for (const std::string &text : texts(page))
        n += text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// The top and bottom of A4's printable area (297 mm tall) in layout units.
const double kTop = mmToUnits(kMargin);
const double kBottom = mmToUnits(297 - kMargin);

} // namespace

// The bands are added out of order, but prepare prints them by kind: page header, title, column
// header, details, summary, page footer.
TEST(ReportLayout, BandsComeInTheirOrderOnOnePage) {
    Report report;
    useA4(report);
    named(report.addBand(BandKind::PageFooter, "PF", 40));
    named(report.addBand(BandKind::Summary, "S", 20));
    named(report.addBand(BandKind::ColumnHeader, "CH", 20));
    named(report.addBand(BandKind::Title, "T", 30));
    named(report.addBand(BandKind::PageHeader, "PH", 50));
    report.body().next = records(3);
    numbered(report.body().addDetail("D", 20));

    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 1u);
    const Page &page = list.pages[0];
    EXPECT_EQ(texts(page),
              (std::vector<std::string>{"PH", "T", "CH", "D1", "D2", "D3", "S", "PF"}));
    EXPECT_NEAR(findText(page, "PH")->rect.top(), kTop, 1e-9);
    // D1 starts below PH, T and CH: 50 + 30 + 20 = 100 units.
    EXPECT_NEAR(findText(page, "D1")->rect.top(), kTop + 100, 1e-9);
    // S follows three details of 20 units each: 100 + 60 = 160.
    EXPECT_NEAR(findText(page, "S")->rect.top(), kTop + 160, 1e-9);
    // The page footer sits on the bottom margin.
    EXPECT_NEAR(findText(page, "PF")->rect.bottom(), kBottom, 1e-9);
    // Elements start at the left margin.
    EXPECT_NEAR(findText(page, "PH")->rect.left(), mmToUnits(kMargin), 1e-9);
}

TEST(ReportLayout, DetailsPaginateBetweenHeadersAndReservedFooter) {
    Report report;
    useA4(report);
    named(report.addBand(BandKind::PageHeader, "PH", 100));
    named(report.addBand(BandKind::ColumnHeader, "CH", 30));
    named(report.addBand(BandKind::PageFooter, "PF", 50));
    report.body().next = records(25);
    numbered(report.body().addDetail("D", 100));

    const DisplayList list = report.prepare();
    // Whole 100-unit details fit between the headers (100 + 30) and the footer's reserved 50
    // units. That gives 8 per page, so 25 records fill 4 pages as 8 + 8 + 8 + 1.
    const int perPage = static_cast<int>((kBottom - 50 - (kTop + 130)) / 100);
    ASSERT_EQ(perPage, 8);
    ASSERT_EQ(list.pages.size(), 4u);
    int record = 0;
    for (const Page &page : list.pages) {
        const std::vector<std::string> t = texts(page);
        EXPECT_EQ(t.front(), "PH");
        EXPECT_EQ(t[1], "CH");
        EXPECT_EQ(t.back(), "PF");
        // On the last page this is 25 - 24 = 1.
        EXPECT_EQ(countPrefix(page, "D"), std::min(perPage, 25 - record));
        for (const Item &item : page.items) {
            if (item.text.rfind("D", 0) != 0)
                continue;
            EXPECT_EQ(item.text, "D" + std::to_string(++record)); // none lost, none twice
            // Every detail stays inside the body area, between the headers and the reserved
            // footer.
            EXPECT_GE(item.rect.top(), kTop + 130 - 1e-9);
            EXPECT_LE(item.rect.bottom(), kBottom - 50 + 1e-9);
        }
        EXPECT_NEAR(findText(page, "PF")->rect.bottom(), kBottom, 1e-9);
    }
    EXPECT_EQ(record, 25);
}

// The header hook runs before each page's body is laid out, so hiding the footer there frees its
// 50 units on that page. The flag stays false for every later page.
TEST(ReportLayout, HeaderHookHidingFootersFromPageTwoFreesTheirSpace) {
    Report report;
    useA4(report);
    Band &footer = named(report.addBand(BandKind::PageFooter, "PF", 50));
    Band &header = named(report.addBand(BandKind::PageHeader, "PH", 100));
    named(report.addBand(BandKind::ColumnHeader, "CH", 30));
    std::vector<int> headerPages;
    header.beforePrint = [&](Band &, BandContext &context) {
        headerPages.push_back(context.page);
        if (context.page >= 2)
            footer.visible = false;
    };
    report.body().next = records(17);
    numbered(report.body().addDetail("D", 100));

    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 2u);
    // The header hook runs exactly once per page.
    EXPECT_EQ(headerPages, (std::vector<int>{1, 2}));
    EXPECT_NE(findText(list.pages[0], "PF"), nullptr);
    EXPECT_EQ(findText(list.pages[1], "PF"), nullptr);
    // Page 1 still reserves the footer: 8 details, as in the test above.
    EXPECT_EQ(countPrefix(list.pages[0], "D"), 8);
    EXPECT_EQ(countPrefix(list.pages[1], "D"), 9); // the footer's 50 units went to the body
}

TEST(ReportLayout, NewPageBeforeAndPageOneOnlyBands) {
    Report report;
    useA4(report);
    Band &stub = named(report.addBand(BandKind::PageHeader, "stub", 40));
    // context.print drops the stub from every page but the first, and it then takes no space on
    // those pages.
    stub.beforePrint = [](Band &, BandContext &context) { context.print = context.page == 1; };
    named(report.addBand(BandKind::PageHeader, "PH", 60));
    report.body().next = records(6);
    Band &detail = numbered(report.body().addDetail("D", 30));
    // Replaces the hook numbered installed. Record 4 asks for a page break before itself.
    detail.beforePrint = [](Band &self, BandContext &context) {
        self.find<Label>("D")->text = "D" + std::to_string(context.record);
        context.newPageBefore = context.record == 4;
    };
    Band &summary = named(report.addBand(BandKind::Summary, "S", 30));
    // newPageBefore set on the band itself forces the summary onto a page of its own.
    summary.newPageBefore = true;

    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 3u);
    EXPECT_EQ(texts(list.pages[0]), (std::vector<std::string>{"stub", "PH", "D1", "D2", "D3"}));
    EXPECT_EQ(texts(list.pages[1]), (std::vector<std::string>{"PH", "D4", "D5", "D6"}));
    EXPECT_EQ(texts(list.pages[2]), (std::vector<std::string>{"PH", "S"}));
    // On page 2 only PH (60 units) stands above D4, because the stub is skipped there.
    EXPECT_NEAR(findText(list.pages[1], "D4")->rect.top(), kTop + 60, 1e-9);
}

// The summary is the first band after the header on the only page, so its break request adds no
// empty page.
TEST(ReportLayout, NewPageBeforeOnAFreshPageAddsNoBlankPage) {
    Report report;
    useA4(report);
    named(report.addBand(BandKind::PageHeader, "PH", 60));
    Band &first = named(report.addBand(BandKind::Summary, "S", 30));
    first.newPageBefore = true;
    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 1u);
    EXPECT_EQ(texts(list.pages[0]), (std::vector<std::string>{"PH", "S"}));
}

TEST(ReportLayout, ChainedReportsNumberTheirPagesPerReport) {
    // The reports are owned here, so each stays alive at a fixed address until job.prepare() runs.
    std::vector<std::unique_ptr<Report>> reports;
    ReportJob job("três notas");
    // This int shadows the records() helper, so the lambda below builds its own record source.
    for (int records : {12, 3, 25}) {
        auto report = std::make_unique<Report>();
        useA4(*report);
        Band &header = report->addBand(BandKind::PageHeader, "PH", 40);
        PageField &field = header.add<PageField>("folha");
        field.setBounds(0, 0, 100, 20);
        field.prefix = "fl. ";
        // Each report gets its own number of 100-unit records, giving 2, 1 and 3 pages with these
        // settings.
        report->body().next = [records](int n) { return n <= records; };
        numbered(report->body().addDetail("D", 100));
        job.add(*report);
        reports.push_back(std::move(report));
    }
    const DisplayList list = job.prepare();
    std::vector<std::string> fields;
    std::vector<int> owners;
    for (const Page &page : list.pages) {
        fields.push_back(texts(page).front());
        owners.push_back(page.report);
    }
    // PageField writes prefix + page/total, counted within each report and not across the job.
    EXPECT_EQ(fields, (std::vector<std::string>{"fl. 1/2", "fl. 2/2", "fl. 1/1", "fl. 1/3",
                                                "fl. 2/3", "fl. 3/3"}));
    // page.report is the index of the report that made the page, in the order of job.add.
    EXPECT_EQ(owners, (std::vector<int>{0, 0, 1, 2, 2, 2}));
    EXPECT_EQ(list.title, "três notas");
}

TEST(ReportLayout, UnlimitedHeightMakesOnePageAsTallAsItsContent) {
    Report report;
    report.page = PageSetup::custom(80, 400);
    report.page.unlimitedHeight = true;
    report.page.marginTopMm = 2;
    report.page.marginBottomMm = 20;
    named(report.addBand(BandKind::PageHeader, "PH", 50));
    named(report.addBand(BandKind::PageFooter, "PF", 30));
    report.body().next = records(100);
    Band &detail = numbered(report.body().addDetail("D", 20));
    detail.newPageBefore = true; // roll paper has no page breaks

    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 1u);
    const Page &page = list.pages[0];
    EXPECT_DOUBLE_EQ(page.widthMm, 80);
    // The page is as tall as its margins and content: 2 mm + (50 header + 100 × 20 details + 30
    // footer) units + 20 mm.
    EXPECT_NEAR(page.heightMm, 2 + unitsToMm(50 + 100 * 20 + 30) + 20, 1e-9);
    EXPECT_EQ(countPrefix(page, "D"), 100);
    EXPECT_EQ(texts(page).back(), "PF");
    // On a roll the footer follows straight after the last detail: 2 mm + 50 + 2000 units, not on
    // a bottom margin.
    EXPECT_NEAR(findText(page, "PF")->rect.top(), mmToUnits(2) + 50 + 2000, 1e-9);
}

TEST(ReportLayout, GrowingMemoTallerThanAPageContinuesBetweenLines) {
    Report report;
    useA4(report);
    named(report.addBand(BandKind::PageHeader, "PH", 80));
    named(report.addBand(BandKind::PageFooter, "PF", 40));
    Band &band = report.body().addDetail("texto", 30);
    // A growing band lets the memo expand past the band's 30 units and continue across pages.
    band.growing = true;
    Memo &memo = band.add<Memo>("memo");
    memo.setBounds(0, 0, 500, 20);
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "linha " + std::to_string(i) + "\n";
    // Dropping the final newline avoids an empty 151st line.
    text.pop_back();
    memo.text = text;
    Label &after = band.add<Label>("depois");
    after.setBounds(0, 20, 100, 10);
    after.text = "fim";

    const DisplayList list = report.prepare();
    ASSERT_GE(list.pages.size(), 2u);
    int line = 0;
    for (const Page &page : list.pages) {
        for (const Item &item : page.items) {
            // Each wrapped line is a separate item named "memo", which is what lets the memo break
            // between lines.
            if (item.name != "memo")
                continue;
            EXPECT_EQ(item.text, "linha " + std::to_string(++line));
            EXPECT_GE(item.rect.top(), kTop + 80 - 1e-9);
            EXPECT_LE(item.rect.bottom(), kBottom - 40 + 1e-9);
        }
        EXPECT_EQ(texts(page).front(), "PH");
        EXPECT_EQ(texts(page).back(), "PF");
    }
    EXPECT_EQ(line, 150);
    // What lay below the memo comes after its last line.
    const Page &last = list.pages.back();
    const Item *end = findText(last, "fim");
    ASSERT_NE(end, nullptr);
    // The label placed at top 20, below the memo, moves down past the memo's last line.
    EXPECT_GE(end->rect.top(), findText(last, "linha 150")->rect.bottom() - 1e-9);
}

TEST(ReportLayout, BandThatDoesNotFitMovesWhole) {
    Report report;
    useA4(report);
    report.body().next = records(2);
    // This band is 600 units tall, with labels at its top and bottom. The test expects two pages,
    // each holding both labels, so a band that does not fit is carried over whole and never split.
    Band &band = report.body().addDetail("D", 600);
    band.add<Label>("a").setBounds(0, 0, 10, 10);
    band.find<Label>("a")->text = "topo";
    band.add<Label>("b").setBounds(0, 590, 10, 10);
    band.find<Label>("b")->text = "base";

    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 2u);
    for (const Page &page : list.pages)
        EXPECT_EQ(texts(page), (std::vector<std::string>{"topo", "base"}));
}

TEST(ReportLayout, BandMovedToANewPageTakesTheGeometryItsHeadersSetThere) {
    // A header hook that widens the layout from page 2 on: the row that did
    // not fit on page 1 is laid out again on page 2, like every row after it.
    Report report;
    useA4(report);
    Band &header = named(report.addBand(BandKind::PageHeader, "PH", 100));
    report.body().next = records(12);
    Band &row = numbered(report.body().addDetail("D", 100));
    Label &label = *row.find<Label>("D");
    // On page 1 the label is offset 50 units and 200 wide. From page 2 the header hook makes it
    // start at 0 and 400 wide.
    label.setBounds(50, 0, 200, 100);
    header.beforePrint = [&](Band &, BandContext &context) {
        if (context.page >= 2)
            label.setBounds(0, 0, 400, 100);
    };

    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 2u);
    const double left = mmToUnits(kMargin);
    for (std::size_t p = 0; p < list.pages.size(); ++p)
        for (const Item &item : list.pages[p].items) {
            if (item.text.rfind("D", 0) != 0)
                continue;
            SCOPED_TRACE(item.text);
            EXPECT_DOUBLE_EQ(item.rect.left(), p == 0 ? left + 50 : left);
            EXPECT_DOUBLE_EQ(item.rect.width(), p == 0 ? 200 : 400);
        }
    // The first row on page 2 follows the last row on page 1, so the row that did not fit was
    // neither lost nor printed with page 1's geometry.
    EXPECT_NE(findText(list.pages[1], "D" + std::to_string(countPrefix(list.pages[0], "D") + 1)),
              nullptr);
}

TEST(ReportLayout, ElementsArePlacedAsDesigned) {
    Report report;
    useA4(report);
    named(report.addBand(BandKind::PageHeader, "PH", 50));
    Band &band = report.body().addDetail("D", 120);
    band.growing = true;
    Label &rotated = band.add<Label>("rot");
    // A rotated label keeps its designed box, offset by the margin and the header's 50 units.
    rotated.setBounds(10, 20, 15, 100);
    rotated.rotation = 90;
    rotated.text = "DADOS";
    Label &right = band.add<Label>("dir");
    right.setBounds(300, 0, 200, 12);
    // With autoSize and right alignment, the box shrinks to the text's width but keeps its right
    // edge at 300 + 200 = 500.
    right.align = HAlign::Right;
    right.autoSize = true;
    right.text = "R$ 1.234,50";
    Memo &memo = band.add<Memo>("memo");
    memo.setBounds(100, 0, 80, 14);
    memo.text = "um texto longo que ocupa varias linhas neste memo estreito";
    Label &below = band.add<Label>("abaixo");
    below.setBounds(100, 30, 80, 12);
    below.text = "abaixo";
    Shape &line = band.add<Shape>("linha");
    line.shape = ShapeKind::HorizontalLine;
    line.setBounds(0, 110, 700, 4);
    line.dotted = true;

    const DisplayList list = report.prepare();
    const Page &page = list.pages.at(0);
    const double x0 = mmToUnits(kMargin), y0 = kTop + 50;

    const Item *rot = findText(page, "DADOS");
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(rot->rotation, 90);
    EXPECT_EQ(rot->rect, QRectF(x0 + 10, y0 + 20, 15, 100));

    const Item *money = findText(page, "R$ 1.234,50");
    ASSERT_NE(money, nullptr);
    EXPECT_NEAR(money->rect.right(), x0 + 500, 1e-9);
    EXPECT_NEAR(money->rect.width(), textWidth(right.font, right.text), 1e-9);

    TextMeasure measure(memo.font);
    const auto lines = measure.wrap(memo.text, memo.width);
    ASSERT_GT(lines.size(), 2u);
    // How far the memo grew: its wrapped lines times the line height, minus its designed 14 units.
    // The elements below shift by this amount.
    const double growth = lines.size() * measure.lineHeight() - memo.height;
    EXPECT_NEAR(findText(page, "abaixo")->rect.top(), y0 + 30 + growth, 1e-9);

    for (const Item &item : page.items) {
        if (item.name != "linha")
            continue;
        EXPECT_EQ(item.kind, ItemKind::Line);
        EXPECT_TRUE(item.dotted);
        // 112 is the designed top 110 plus half of the 4-unit height, shifted by the memo's
        // growth. The line is drawn at the middle of its box.
        EXPECT_NEAR(item.rect.top(), y0 + growth + 112, 1e-9);
        EXPECT_NEAR(item.rect.width(), 700, 1e-9);
    }
}

// Groups print in the order they were added. A group without a record source prints its details
// once, as record 1. A summary or footer sees the last record (3 or 2), while a group header and
// the report summary see record 0.
TEST(ReportLayout, NestedGroupsPrintRecordsInOrder) {
    Report report;
    useA4(report);
    std::vector<std::string> log;
    const auto track = [&log](Band &band) {
        band.beforePrint = [&log](Band &self, BandContext &context) {
            log.push_back(self.name() + "#" + std::to_string(context.record));
        };
    };
    Group &header = report.body().addGroup("cabecalho");
    track(header.addDetail("emitente", 20));
    track(header.addDetail("titulo", 10));
    Group &items = report.body().addGroup("itens");
    items.next = records(3);
    track(items.addDetail("item", 12));
    track(items.addSummary("espaco", 2));
    Group &payments = report.body().addGroup("pagamentos");
    payments.next = records(2);
    track(payments.addHeader("totais", 20));
    track(payments.addDetail("pagamento", 12));
    track(payments.addFooter("troco", 12));
    track(report.addBand(BandKind::Summary, "chave", 20));

    report.prepare();
    EXPECT_EQ(log, (std::vector<std::string>{"emitente#1", "titulo#1", "item#1", "item#2", "item#3",
                                             "espaco#3", "totais#0", "pagamento#1", "pagamento#2",
                                             "troco#2", "chave#0"}));
}

TEST(ReportLayout, WatermarkLiesBehindTheBandsWhereTheHooksPutIt) {
    Report report;
    useA4(report);
    Shape &mark = report.addWatermark<Shape>("marca");
    mark.setBounds(241, 100, 327, 234);
    mark.fill = Qt::lightGray;
    Band &header = named(report.addBand(BandKind::PageHeader, "PH", 40));
    header.beforePrint = [&mark](Band &, BandContext &context) {
        if (context.page >= 2)
            mark.top = 300;
    };
    report.body().next = records(2);
    Band &detail = numbered(report.body().addDetail("D", 10));
    // Each record starts a new page, so 2 records give 2 pages and the first adds no blank page.
    detail.newPageBefore = true;

    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 2u);
    // The watermark is the first item on each page, so everything else draws over it.
    EXPECT_EQ(list.pages[0].items.front().name, "marca");
    EXPECT_NEAR(list.pages[0].items.front().rect.top(), kTop + 100, 1e-9);
    EXPECT_EQ(list.pages[1].items.front().name, "marca");
    // The header hook moved the mark to 300 before page 2 was laid out.
    EXPECT_NEAR(list.pages[1].items.front().rect.top(), kTop + 300, 1e-9);
}

// An overlay lies in front of everything on every page: where it is put,
// or centred on the printable area, also on a roll as tall as its content.
TEST(ReportLayout, OverlayLiesInFrontOnEveryPage) {
    struct Caso {
        const char *nome;
        bool rolo;
        bool centrada;
    };
    // The cases cover a placed A4 overlay, a centred A4 overlay and a centred overlay on a roll as
    // tall as its content.
    for (const Caso &caso : {Caso{"A4, posta", false, false}, Caso{"A4, centrada", false, true},
                             Caso{"rolo, centrada", true, true}}) {
        SCOPED_TRACE(caso.nome);
        Report report;
        useA4(report);
        if (caso.rolo) {
            report.page = PageSetup::custom(80, 400);
            report.page.unlimitedHeight = true;
            report.page.marginTopMm = 2;
            report.page.marginBottomMm = 20;
        }
        // The second argument centres the overlay vertically. Its left edge still follows
        // setBounds.
        Label &marca = report.addOverlay<Label>("marca", caso.centrada);
        marca.setBounds(5, 40, 200, 20);
        marca.text = "MARCA";
        named(report.addBand(BandKind::PageFooter, "PF", 30));
        report.body().next = records(caso.rolo ? 100 : 2);
        Band &detail = numbered(report.body().addDetail("D", 20));
        detail.newPageBefore = !caso.rolo;

        const DisplayList list = report.prepare();
        ASSERT_EQ(list.pages.size(), caso.rolo ? 1u : 2u);
        for (const Page &page : list.pages) {
            ASSERT_FALSE(page.items.empty());
            const Item &ultimo = page.items.back();
            EXPECT_EQ(ultimo.name, "marca");
            const double topo = mmToUnits(report.page.marginTopMm);
            // The printable height, measured on the page as laid out, so on a roll it includes all
            // the content.
            const double area = mmToUnits(page.heightMm - report.page.marginBottomMm) - topo;
            EXPECT_NEAR(ultimo.rect.left(), mmToUnits(report.page.marginLeftMm) + 5, 1e-9);
            EXPECT_NEAR(ultimo.rect.top(),
                        caso.centrada ? topo + std::floor((area - 20) / 2) : topo + 40, 1e-9);
        }
    }
}

TEST(ReportLayout, ScaleMultipliesGeometryAndFonts) {
    Report report;
    useA4(report);
    Band &band = report.addBand(BandKind::PageHeader, "PH", 40);
    Label &label = band.add<Label>("l");
    label.setBounds(10, 20, 100, 12);
    label.font.size = 8;
    label.text = "x";
    // The factor is 1.25: 40 → 50, 10 → 12.5, 20 → 25, 100 → 125 and font size 8 → 10.
    report.scaleBy(120.0 / 96.0);
    EXPECT_DOUBLE_EQ(band.height, 50);
    EXPECT_DOUBLE_EQ(label.left, 12.5);
    EXPECT_DOUBLE_EQ(label.top, 25);
    EXPECT_DOUBLE_EQ(label.width, 125);
    EXPECT_DOUBLE_EQ(label.font.size, 10);
    const DisplayList list = report.prepare();
    const Item *item = findText(list.pages[0], "x");
    EXPECT_NEAR(item->rect.left(), mmToUnits(kMargin) + 12.5, 1e-9);
}

TEST(ReportLayout, PictureFitsItsBoxByMode) {
    QImage picture(50, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Case {
        const char *mode;
        bool center, scaled, stretch, autoSize;
        QRectF expected;
    };
    // A 50×20 picture in a 100×100 box. centre gives ((100-50)/2, (100-20)/2) = (25, 40). scaled
    // keeps the aspect ratio with factor min(100/50, 100/20) = 2, so 100×40, and centring that
    // gives y = 30. stretch fills the box, and autoSize gives the box the picture's size, with
    // centre having no effect.
    const Case cases[] = {
        {"natural", false, false, false, false, {0, 0, 50, 20}},
        {"centre", true, false, false, false, {25, 40, 50, 20}},
        {"scaled", false, true, false, false, {0, 0, 100, 40}},
        {"scaled and centred", true, true, false, false, {0, 30, 100, 40}},
        {"stretch", false, false, true, false, {0, 0, 100, 100}},
        {"auto size", true, false, false, true, {0, 0, 50, 20}},
    };
    for (const Case &c : cases) {
        Report report;
        report.page = PageSetup::a4();
        Band &band = report.addBand(BandKind::Title, "T", 100);
        Image &image = band.add<Image>("img");
        image.setBounds(0, 0, 100, 100);
        image.picture = picture;
        image.center = c.center;
        image.scaled = c.scaled;
        image.stretch = c.stretch;
        image.autoSize = c.autoSize;
        const Page page = report.prepare().pages.at(0);
        ASSERT_EQ(page.items.size(), 1u) << c.mode;
        EXPECT_EQ(page.items[0].rect, c.expected) << c.mode;
    }
}

TEST(ReportImage, LoadsPicturesFromBytesByContent) {
    QImage png(8, 4, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    Image image("logo");
    // The format is detected from the bytes themselves, here PNG.
    EXPECT_TRUE(image.loadData(std::string(bytes.constData(), bytes.size())));
    EXPECT_EQ(image.picture.size(), QSize(8, 4));
    // A string holding a path is not image data, so loading fails and the image stays empty.
    EXPECT_FALSE(image.loadData("C:\\logos\\inexistente.bmp"));
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(image.loadFile("/nao/existe.png"));
}

TEST(ReportText, FamiliesResolveToMetricCompatibleFaces) {
    EXPECT_EQ(resolveFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(resolveFamily("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(resolveFamily("Courier New"), "Liberation Mono");
    FontStyle arial{"Arial", 10};
    FontStyle sans{"Liberation Sans", 10};
    FontStyle times{"Times New Roman", 10};
    FontStyle courier{"Courier New", 10};
    const std::string text = "DANFE Documento Auxiliar 0123456789";
    // Arial resolves to the same face as Liberation Sans, so the widths match exactly.
    EXPECT_DOUBLE_EQ(textWidth(arial, text), textWidth(sans, text));
    EXPECT_LT(textWidth(times, text), textWidth(arial, text));
    // A monospaced face: every character as wide as the others.
    EXPECT_NEAR(textWidth(courier, "iiii"), textWidth(courier, "WWWW"), 1e-9);
    // 10 pt at 96 dpi, whatever the screen: Qt sizes the face in whole pixels
    // (13), and Courier's advance is 0.6 em.
    EXPECT_NEAR(textWidth(courier, "W"), 0.6 * 13, 0.01);
}

TEST(ReportText, WrapKeepsEveryWordWithinTheWidth) {
    TextMeasure measure(FontStyle{"Arial", 9});
    const std::string text = "CONSUMIDOR NÃO IDENTIFICADO\r\nRua das Acácias, 100 - Centro - "
                             "São Paulo - SP\rúltima";
    // The text contains a CRLF break, a lone CR break and accented UTF-8 letters.
    const auto lines = measure.wrap(text, 120);
    std::string joined;
    for (const std::string &line : lines) {
        EXPECT_LE(measure.width(line), 120 + 1e-9) << line;
        joined += line + " ";
    }
    // Joining the lines with single spaces gives back the text with each break turned into a
    // space, so no word is lost, split or repeated.
    EXPECT_EQ(joined, "CONSUMIDOR NÃO IDENTIFICADO Rua das Acácias, 100 - Centro - São Paulo - SP "
                      "última ")
        << "lines: " << lines.size();
    // More than three lines means wrapping happened beyond the two hard breaks.
    EXPECT_GT(lines.size(), 3u);
}

// Margins set when the report starts (a template reads them from its
// component there) place the first band.
TEST(Layout, MarginsSetAtTheReportsStartApply) {
    Report report;
    report.page = PageSetup::a4();
    named(report.addBand(BandKind::PageHeader, "header", 20));
    // The report's hook runs before layout, so the margins it sets place the first band. The other
    // margins keep the a4() values.
    report.beforePrint = [](Report &self) {
        self.page.marginTopMm = 8;
        self.page.marginLeftMm = 6;
    };
    const DisplayList list = report.prepare();
    ASSERT_EQ(list.pages.size(), 1u);
    const Item *header = findText(list.pages[0], "header");
    ASSERT_NE(header, nullptr);
    EXPECT_DOUBLE_EQ(header->rect.left(), mmToUnits(6));
    EXPECT_DOUBLE_EQ(header->rect.top(), mmToUnits(8));
}

// The job's name is the title the report's start hook gave it.
TEST(Layout, TitleSetAtTheReportsStartNamesTheJob) {
    Report report;
    useA4(report);
    named(report.addBand(BandKind::PageHeader, "header", 20));
    report.beforePrint = [](Report &self) {
        self.title = "35260311222333000181550010000012341123456785";
    };
    // A report prepared on its own takes the title its hook set.
    EXPECT_EQ(report.prepare().title, "35260311222333000181550010000012341123456785");

    ReportJob job("Lote");
    job.add(report);
    // A job keeps the name it was given, even when a report sets its own title.
    EXPECT_EQ(job.prepare().title, "Lote");
}
