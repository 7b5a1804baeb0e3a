#pragma once
// Bands and groups of a report.

#include "platform/report/elements.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace orvo::report {

class Report;

enum class BandKind {
    PageHeader,   // top of every page
    Title,        // once, on the first page after the page headers
    ColumnHeader, // every page, after page headers and title
    Detail,       // once per record of its group
    GroupHeader,  // once, before the records of its group
    GroupFooter,  // once, after the records of its group
    Summary,      // once, after everything of its group (or of the report)
    PageFooter    // bottom of every page
};

// What a hook sees and may change for one printing of a band.
struct BandContext {
    Report &report;
    int page = 1;               // page number within the current report
    int record = 0;             // record number of the band's group (1-based; 0 outside records)
    bool print = true;          // false: skip the band this time
    bool newPageBefore = false; // true: start a new page before the band
};

class Band {
public:
    using Hook = std::function<void(Band &, BandContext &)>;

    Band(BandKind kind, std::string name, double height)
        : height(height), kind_(kind), name_(std::move(name)) {}
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    BandKind kind() const { return kind_; }
    const std::string &name() const { return name_; }

    template <class T> T &add(std::string name) {
        auto element = std::make_unique<T>(std::move(name));
        T &ref = *element;
        elements_.push_back(std::move(element));
        return ref;
    }
    Element *find(std::string_view name) const;
    template <class T> T *find(std::string_view name) const {
        return dynamic_cast<T *>(find(name));
    }
    const std::vector<std::unique_ptr<Element>> &elements() const { return elements_; }

    double height;
    bool visible = true;
    bool growing = false;       // grows with its memos
    bool newPageBefore = false; // always start on a fresh page
    FrameSides frame;
    QColor background = Qt::transparent;
    Hook beforePrint;
    Hook afterPrint;

private:
    BandKind kind_;
    std::string name_;
    std::vector<std::unique_ptr<Element>> elements_;
};

// Records of a group: `next(n)` tells whether record n (1, 2, ...) exists;
// without it the group has exactly one record. Per record the group prints
// its detail bands and nested groups in the order they were added; its
// headers come before the first record, its footers and summaries after the
// last.
class Group {
public:
    using RecordSource = std::function<bool(int record)>;

    explicit Group(std::string name) : name_(std::move(name)) {}
    Group(const Group &) = delete;
    Group &operator=(const Group &) = delete;

    const std::string &name() const { return name_; }

    Band &addHeader(std::string name, double height);
    Band &addDetail(std::string name, double height);
    Band &addFooter(std::string name, double height);
    Band &addSummary(std::string name, double height);
    Group &addGroup(std::string name);

    Band *findBand(std::string_view name) const;

    RecordSource next;

    using Child = std::variant<Band *, Group *>;
    const std::vector<std::unique_ptr<Band>> &headers() const { return headers_; }
    const std::vector<Child> &children() const { return children_; }
    const std::vector<std::unique_ptr<Band>> &footers() const { return footers_; }
    const std::vector<std::unique_ptr<Band>> &summaries() const { return summaries_; }

private:
    std::string name_;
    std::vector<std::unique_ptr<Band>> headers_;
    std::vector<std::unique_ptr<Band>> details_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<Child> children_;
    std::vector<std::unique_ptr<Band>> footers_;
    std::vector<std::unique_ptr<Band>> summaries_;
};

} // namespace orvo::report
