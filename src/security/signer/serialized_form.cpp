/*
 * Checks in one forward pass whether a text is in the form described in the header, and records
 * where the root and each requested element start and end. Scanner reads tags and character data
 * with byte tables that mark where a plain run stops. A stack of open elements matches end tags
 * and counts children, and per-path match depths turn those counts into offsets. Any byte outside
 * the accepted forms ends the scan with no layout.
 */
#include "security/signer/serialized_form.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvo::xmlsign {

namespace {

using namespace std::string_view_literals;

// Sentinel for an offset not yet found.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

using ByteSet = std::array<bool, 256>;

constexpr ByteSet Bytes(std::string_view members) {
    ByteSet set{};
    for (char c : members)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

// Bytes that end a run of plain character data: markup, references and what
// the serialiser writes otherwise (">" escaped, CR and LF as references).
constexpr ByteSet kContentStop = Bytes("<&>\r\n");

// Bytes that end a run of plain attribute text: the closing quote,
// references, and everything the serialiser writes in another form.
constexpr ByteSet kAttributeStop = [] {
    // Control bytes (tab, CR and LF among them) and all bytes from 0x7F up also stop, so only
    // printable ASCII runs through.
    ByteSet stop = Bytes("\"&<>");
    for (int c = 0; c < 256; ++c)
        if (c < 0x20 || c >= 0x7F)
            stop[static_cast<std::size_t>(c)] = true;
    return stop;
}();

// Bytes that end an element or attribute name.
constexpr ByteSet kNameStop = Bytes(" \t\r\n/>=");

// The references the serialiser writes back as they stand.
constexpr std::array kContentReferences = {"&amp;"sv, "&lt;"sv, "&gt;"sv, "&#10;"sv, "&#13;"sv};
constexpr std::array kAttributeReferences = {"&amp;"sv, "&lt;"sv,  "&gt;"sv, "&quot;"sv,
                                             "&#10;"sv, "&#13;"sv, "&#9;"sv};

// Returns the length of the listed reference that starts at `at`, or 0; the bounded rest keeps the
// comparison inside the text.
template <std::size_t N>
std::size_t KnownReference(const char *at, const char *end,
                           const std::array<std::string_view, N> &known) {
    const std::string_view rest(at, static_cast<std::size_t>(end - at));
    for (std::string_view reference : known)
        if (rest.starts_with(reference))
            return reference.size();
    return 0;
}

class Scanner {
public:
    Scanner(std::string_view text, std::span<const ElementPath> paths)
        : begin_(text.data()), end_(text.data() + text.size()), paths_(paths),
          matched_(paths.size(), 0) {
        layout_.elements.resize(paths.size(), ElementSpan{kNone, kNone, kNone});
        // Path {0,2,2} ends at depth 4, counting the root as 1; nothing deeper than deepest_ needs
        // path work.
        for (const ElementPath &path : paths)
            deepest_ = std::max(deepest_, path.size() + 1);
    }

    std::optional<SerializedLayout> Run() {
        const char *at = SkipProlog();
        // The first markup after the prolog must be a start tag, so a comment or DOCTYPE before
        // the root refuses the text.
        if (at == nullptr || !StartsElement(at))
            return std::nullopt;
        while (true) {
            // Each round reads one tag and the text after it; running out while elements are still
            // open refuses the text.
            if (at == end_ || *at != '<')
                return std::nullopt;
            if (at + 1 < end_ && at[1] == '/') {
                at = EndTag(at);
                if (at == nullptr)
                    return std::nullopt;
                // The root's end tag leaves the loop before CharacterData runs, so anything after
                // it is checked only as blanks.
                if (open_.empty())
                    break;
            } else {
                if (!StartsElement(at))
                    return std::nullopt;
                at = StartTag(at);
                if (at == nullptr)
                    return std::nullopt;
            }
            at = CharacterData(at);
            if (at == nullptr)
                return std::nullopt;
        }
        for (; at != end_; ++at)
            if (!IsBlank(*at))
                return std::nullopt;
        for (const ElementSpan &span : layout_.elements)
            if (span.end == kNone)
                return std::nullopt;
        return std::move(layout_);
    }

private:
    // name points into the text, so the text must outlive the scan; children gives the index of
    // the next child.
    struct OpenElement {
        const char *name;
        std::size_t nameSize;
        std::size_t children; // child elements seen so far
    };

    std::size_t Offset(const char *at) const { return static_cast<std::size_t>(at - begin_); }

    // Past the declaration and the blanks before the root; null when
    // anything else stands there.
    const char *SkipProlog() const {
        const std::string_view text(begin_, Offset(end_));
        std::size_t at = 0;
        // A declaration is recognised only when "<?xml" is followed by a blank, so
        // "<?xml-stylesheet" is left in place and then refused as not a start tag.
        if (text.starts_with("<?xml") && text.size() > 5 && IsBlank(text[5])) {
            at = text.find("?>", 5);
            if (at == std::string_view::npos)
                return nullptr;
            at += 2;
        }
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        return at < text.size() ? begin_ + at : nullptr;
    }

    // Rejects end tags, comments, DOCTYPE, CDATA and processing instructions.
    bool StartsElement(const char *at) const {
        return at + 1 < end_ && *at == '<' && at[1] != '/' && at[1] != '!' && at[1] != '?';
    }

    const char *Name(const char *at) const {
        while (at != end_ && !kNameStop[static_cast<unsigned char>(*at)])
            ++at;
        return at;
    }

    // Reads the start tag at `at`; returns the position past it.
    const char *StartTag(const char *at) {
        const char *name = at + 1;
        // Name stops at '/', so an empty-element tag such as "<a/>" fails the check below that
        // only a space or '>' may follow.
        const char *i = Name(name);
        Opened(at, name, static_cast<std::size_t>(i - name));
        bool attributeSeen = false;
        while (i != end_) {
            if (*i == '>')
                return i + 1;
            // Exactly one space separates attributes; a tab, a line break or a space before '>'
            // refuses the tag.
            if (*i != ' ')
                return nullptr;
            const char *attributeName = ++i;
            i = Name(i);
            if (i == attributeName || end_ - i < 2 || i[0] != '=' || i[1] != '"')
                return nullptr;
            const std::string_view attribute(attributeName,
                                             static_cast<std::size_t>(i - attributeName));
            i += 2;
            // All namespace declarations must come before the first other attribute, and the xml
            // prefix may not be declared.
            if (attribute == "xmlns" || attribute.starts_with("xmlns:")) {
                if (attributeSeen || attribute == "xmlns:xml")
                    return nullptr;
                i = NamespaceValue(i);
            } else {
                attributeSeen = true;
                i = AttributeValue(i);
            }
            if (i == nullptr)
                return nullptr;
        }
        return nullptr;
    }

    // A namespace name: printable ASCII without references, not empty.
    const char *NamespaceValue(const char *at) const {
        const char *i = at;
        while (i != end_ && !kAttributeStop[static_cast<unsigned char>(*i)])
            ++i;
        // An empty value, a reference, a non-ASCII byte or input that ends inside the value all
        // fail.
        if (i == at || i == end_ || *i != '"')
            return nullptr;
        return i + 1;
    }

    const char *AttributeValue(const char *at) const {
        const char *i = at;
        while (i != end_) {
            const char c = *i;
            if (!kAttributeStop[static_cast<unsigned char>(c)]) {
                ++i;
            } else if (c == '"') {
                return i + 1;
            } else if (c == '&') {
                // Only references that the serialiser writes back unchanged are skipped; "&apos;"
                // or "&#x41;" refuses the value.
                const std::size_t size = KnownReference(i, end_, kAttributeReferences);
                if (size == 0)
                    return nullptr;
                i += size;
            } else {
                return nullptr;
            }
        }
        return nullptr;
    }

    // Stops at the next '<' and returns it; tab and non-ASCII bytes pass unchanged here, unlike in
    // attribute values.
    const char *CharacterData(const char *at) const {
        const char *i = at;
        while (i != end_) {
            const char c = *i;
            if (!kContentStop[static_cast<unsigned char>(c)]) {
                ++i;
            } else if (c == '<') {
                return i;
            } else if (c == '&') {
                const std::size_t size = KnownReference(i, end_, kContentReferences);
                if (size == 0)
                    return nullptr;
                i += size;
            } else {
                return nullptr;
            }
        }
        // Only the text after the root may end the input.
        return i;
    }

    // Reads the end tag at `at`, which closes the innermost open element:
    // its name, then ">" with no blank before it.
    const char *EndTag(const char *at) {
        if (open_.empty())
            return nullptr;
        const OpenElement &element = open_.back();
        const char *name = at + 2;
        // At least name size plus one bytes must follow "</" so the '>' check stays in range; with
        // "a" open, "</a>" passes and "</ab>" fails.
        if (static_cast<std::size_t>(end_ - name) <= element.nameSize ||
            name[element.nameSize] != '>')
            return nullptr;
        for (std::size_t i = 0; i < element.nameSize; ++i)
            if (name[i] != element.name[i])
                return nullptr;
        const char *past = name + element.nameSize + 1;
        Closed(at, past);
        return past;
    }

    // Path bookkeeping: `matched_[p]` is how many open elements, from the
    // root down, lie on path p.
    void Opened(const char *at, const char *name, std::size_t nameSize) {
        const std::size_t depth = open_.size() + 1; // 1 = the root
        std::size_t index = 0;
        // The new element's index is its parent's child count before the increment, so siblings
        // are numbered 0, 1, 2 in order.
        if (open_.empty())
            layout_.root.start = Offset(at);
        else
            index = open_.back().children++;
        open_.push_back({name, nameSize, 0});
        // No element below the deepest path can lie on one, so the loop is skipped.
        if (depth > deepest_)
            return;
        for (std::size_t p = 0; p < paths_.size(); ++p) {
            const ElementPath &path = paths_[p];
            // A path advances only when the parent lies on it and this child's index is its next
            // step; the root matches every path. For {0,2,2} the counts go 1, 2, 3, 4 down through
            // the first child and two third children, and 4 - 1 equals the path size, which marks
            // the target.
            if (depth > 1 &&
                (matched_[p] != depth - 1 || depth - 2 >= path.size() || path[depth - 2] != index))
                continue;
            matched_[p] = depth;
            if (depth - 1 == path.size())
                layout_.elements[p].start = Offset(at);
        }
    }

    void Closed(const char *at, const char *past) {
        const std::size_t depth = open_.size();
        open_.pop_back();
        if (depth == 1) {
            layout_.root.endTag = Offset(at);
            layout_.root.end = Offset(past);
        }
        if (depth > deepest_)
            return;
        for (std::size_t p = 0; p < paths_.size(); ++p) {
            // Only paths whose deepest matched element is this one unwind by a level, so a later
            // sibling cannot reuse the step.
            if (matched_[p] != depth)
                continue;
            if (depth - 1 == paths_[p].size()) {
                layout_.elements[p].endTag = Offset(at);
                layout_.elements[p].end = Offset(past);
            }
            matched_[p] = depth - 1;
        }
    }

    const char *begin_;
    const char *end_;
    std::span<const ElementPath> paths_;
    std::vector<std::size_t> matched_;
    std::size_t deepest_ = 1; // the deepest level a path reaches (1 = the root)
    std::vector<OpenElement> open_;
    SerializedLayout layout_;
};

} // namespace

std::optional<SerializedLayout> LocateInSerializedForm(std::string_view text,
                                                       std::span<const ElementPath> paths) {
    return Scanner(text, paths).Run();
}

} // namespace orvo::xmlsign
