/*
 * Builds a report's tree of bands and groups and looks bands up by name. Each group owns its bands
 * and subgroups through heap pointers, so returned references stay valid as lists grow.
 */
#include "platform/report/band.h"

namespace orvo::report {

// Linear scan; the first element with that name wins, null when none matches.
Element *Band::find(std::string_view name) const {
    for (const auto &element : elements_)
        if (element->name() == name)
            return element.get();
    return nullptr;
}

Band &Group::addHeader(std::string name, double height) {
    return *headers_.emplace_back(
        std::make_unique<Band>(BandKind::GroupHeader, std::move(name), height));
}

Band &Group::addDetail(std::string name, double height) {
    Band &band =
        *details_.emplace_back(std::make_unique<Band>(BandKind::Detail, std::move(name), height));
    // Only details and subgroups go into children_, keeping the order in which the two kinds were
    // added.
    children_.emplace_back(&band);
    return band;
}

Band &Group::addFooter(std::string name, double height) {
    return *footers_.emplace_back(
        std::make_unique<Band>(BandKind::GroupFooter, std::move(name), height));
}

Band &Group::addSummary(std::string name, double height) {
    return *summaries_.emplace_back(
        std::make_unique<Band>(BandKind::Summary, std::move(name), height));
}

Group &Group::addGroup(std::string name) {
    Group &group = *groups_.emplace_back(std::make_unique<Group>(std::move(name)));
    children_.emplace_back(&group);
    return group;
}

Band *Group::findBand(std::string_view name) const {
    // This group's own bands are searched before any subgroup, so a duplicate name deeper down is
    // shadowed.
    for (const auto *list : {&headers_, &details_, &footers_, &summaries_})
        for (const auto &band : *list)
            if (band->name() == name)
                return band.get();
    // Subgroups are searched depth-first in the order they were added.
    for (const auto &group : groups_)
        if (Band *band = group->findBand(name))
            return band;
    return nullptr;
}

} // namespace orvo::report
