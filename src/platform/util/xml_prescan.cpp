#include "platform/util/xml_prescan.h"

#include <vector>

namespace orvo::xmlprescan {

namespace {

using Pos = std::size_t;
constexpr Pos kNone = std::string_view::npos;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that end a name in a tag.
bool endsName(char c) {
    return blank(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'';
}

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool nameStart(char c) {
    return letter(c) || c == '_' || c == ':';
}

// A name made of ASCII name characters only: the parser reads it exactly as
// this look does. Anything else may be read otherwise.
bool plainName(std::string_view name) {
    if (name.empty() || !nameStart(name[0]))
        return false;
    for (char c : name)
        if (!nameStart(c) && !digit(c) && c != '.' && c != '-')
            return false;
    return true;
}

unsigned char byteAt(std::string_view t, Pos i) {
    return i < t.size() ? static_cast<unsigned char>(t[i]) : 0;
}

// A character XML does not allow starts at t[i] (a control character, a
// surrogate, U+FFFE or U+FFFF, a code past U+10FFFF): the parser ends a
// comment, a section, an instruction or a value there and reads on after it.
bool forbiddenAt(std::string_view t, Pos i) {
    const unsigned char c = byteAt(t, i);
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    if (c == 0xED)
        return byteAt(t, i + 1) >= 0xA0;
    if (c == 0xEF)
        return byteAt(t, i + 1) == 0xBF && byteAt(t, i + 2) >= 0xBE;
    if (c == 0xF4)
        return byteAt(t, i + 1) >= 0x90;
    return c > 0xF4;
}

bool forbiddenIn(std::string_view t, Pos from, Pos to) {
    for (Pos i = from; i < to; ++i)
        if (forbiddenAt(t, i))
            return true;
    return false;
}

Pos skipBlanks(std::string_view t, Pos p) {
    while (p < t.size() && blank(t[p]))
        ++p;
    return p;
}

// A start tag read from its "<": it never reads past the next "<" of the
// text, so reading one from every "<" stays linear.
struct StartTag {
    std::string_view name;
    Pos end = 0; // just past its ">" or "/>", or where the reading stopped
    std::size_t attributes = 0;
    std::size_t declarations = 0;
    bool clean = true; // read to its end by the grammar, with plain names
    bool empty = false;
};

StartTag readStartTag(std::string_view t, Pos lt) {
    StartTag tag;
    Pos p = lt + 1;
    while (p < t.size() && !endsName(t[p]))
        ++p;
    tag.name = t.substr(lt + 1, p - lt - 1);
    tag.clean = plainName(tag.name);
    if (tag.name.empty()) {
        // The parser reads no attribute of a tag without a name.
        tag.end = p;
        return tag;
    }
    for (;;) {
        const Pos before = p;
        p = skipBlanks(t, p);
        if (p >= t.size()) {
            tag.clean = false;
            break;
        }
        if (t[p] == '>') {
            ++p;
            break;
        }
        if (t[p] == '/') {
            if (byteAt(t, p + 1) == '>') {
                p += 2;
                tag.empty = true;
                break;
            }
            tag.clean = false;
            break;
        }
        if (p == before)
            tag.clean = false; // the parser wants a blank before each attribute
        const Pos nameAt = p;
        while (p < t.size() && !endsName(t[p]))
            ++p;
        const std::string_view attribute = t.substr(nameAt, p - nameAt);
        if (attribute.empty()) {
            tag.clean = false;
            break;
        }
        if (!plainName(attribute))
            tag.clean = false;
        p = skipBlanks(t, p);
        if (p >= t.size() || t[p] != '=') {
            tag.clean = false;
            break;
        }
        p = skipBlanks(t, p + 1);
        if (p >= t.size() || (t[p] != '"' && t[p] != '\'')) {
            tag.clean = false;
            break;
        }
        const char quote = t[p++];
        ++tag.attributes;
        if (attribute == "xmlns" || attribute.starts_with("xmlns:"))
            ++tag.declarations;
        // A value ends at its quote, or, for the parser, at a "<".
        while (p < t.size() && t[p] != quote && t[p] != '<') {
            if (forbiddenAt(t, p))
                tag.clean = false;
            ++p;
        }
        if (p >= t.size() || t[p] != quote) {
            tag.clean = false;
            break;
        }
        ++p;
    }
    tag.end = p;
    return tag;
}

// The element named in a refusal, when its name can be shown.
std::string shownName(std::string_view name) {
    return plainName(name) && name.size() <= 64 ? " <" + std::string(name) + ">" : std::string();
}

std::string tooManyAttributes(std::string_view name) {
    return std::string(kRefused) + "elemento" + shownName(name) + " com mais de " +
           std::to_string(kMaxAttributesPerElement) + " atributos";
}

std::string tooManyNamespaces(std::string_view name) {
    return std::string(kRefused) + "elemento" + shownName(name) + " com mais de " +
           std::to_string(kMaxNamespacesInScope) + " declarações de namespace em vigor";
}

// The refusal of the markup declaration at lt: a "<!" that starts neither a
// comment nor a CDATA section.
std::string markupDeclaration(std::string_view t, Pos lt) {
    if (t.substr(lt, 9) == "<!DOCTYPE")
        return kDtdRefused;
    Pos p = lt + 2;
    while (p < t.size() && !endsName(t[p]) && t[p] != '[' && p - lt < 64)
        ++p;
    const std::string_view name = t.substr(lt + 2, p - lt - 2);
    return std::string(kRefused) + "declaração de marcação" +
           (plainName(name) ? " <!" + std::string(name) : std::string()) + " não é aceita";
}

std::string brokenComment() {
    return std::string(kRefused) + "comentário com \"--\" antes do seu fim";
}

// The comment at lt ("<!--") holds "--" before its end: the parser would
// stop there, or (libxml2) copy what it read so far at every "--" it meets.
bool commentBroken(std::string_view t, Pos lt) {
    const Pos dashes = t.find("--", lt + 4);
    return dashes != kNone && byteAt(t, dashes + 2) != '>';
}

// The "<!" at lt is where the text ends, cut inside the opening of a comment
// or a CDATA section: the parser stops there, with nothing after it to read.
bool openingCutShort(std::string_view t, Pos lt) {
    const std::string_view after = t.substr(lt + 2);
    return std::string_view("--").starts_with(after) ||
           std::string_view("[CDATA[").starts_with(after);
}

// From `from` on, every "<" counts, whatever surrounds it: every start tag
// with all its attributes, every declaration as in scope (nothing closes),
// every "<!" that is not a well-formed comment or a section refused.
std::string fromHereOn(std::string_view t, Pos from, std::size_t inScope) {
    for (Pos lt = t.find('<', from); lt != kNone; lt = t.find('<', lt + 1)) {
        const char next = static_cast<char>(byteAt(t, lt + 1));
        if (next == '!') {
            const std::string_view rest = t.substr(lt);
            if (rest.starts_with("<!--")) {
                if (commentBroken(t, lt))
                    return brokenComment();
            } else if (!rest.starts_with("<![CDATA[") && !openingCutShort(t, lt)) {
                return markupDeclaration(t, lt);
            }
            continue;
        }
        if (next == '/' || next == '?')
            continue;
        const StartTag tag = readStartTag(t, lt);
        if (tag.attributes > kMaxAttributesPerElement)
            return tooManyAttributes(tag.name);
        inScope += tag.declarations;
        if (inScope > kMaxNamespacesInScope)
            return tooManyNamespaces(tag.name);
    }
    return {};
}

// The text as the parser reads it, from `i` (past the XML declaration):
// elements opened and closed, what comments, sections, instructions and
// values hold skipped as text. Outside the root element the parser reads
// only blanks, comments and instructions (and, before it, the document type
// declaration): before it, anything else ends the parse; after it, any
// element or text does.
std::string walk(std::string_view t, Pos i) {
    struct Open {
        std::string_view name;
        std::size_t declarations;
    };
    std::vector<Open> open;
    std::size_t inScope = 0;
    bool rootRead = false;
    for (;;) {
        const Pos lt = t.find('<', i);
        if (open.empty() && skipBlanks(t, i) < (lt == kNone ? t.size() : lt))
            return {};
        if (lt == kNone)
            return {};
        const std::string_view rest = t.substr(lt);
        Pos end = kNone;
        if (rest.starts_with("<?")) {
            if (nameStart(static_cast<char>(byteAt(t, lt + 2))))
                if (const Pos close = t.find("?>", lt + 2);
                    close != kNone && !forbiddenIn(t, lt + 2, close))
                    end = close + 2;
        } else if (rest.starts_with("<!--")) {
            const Pos dashes = t.find("--", lt + 4);
            if (dashes != kNone && !forbiddenIn(t, lt + 4, dashes)) {
                if (byteAt(t, dashes + 2) != '>')
                    return brokenComment();
                end = dashes + 3;
            }
        } else if (rest.starts_with("<![CDATA[")) {
            if (const Pos close = t.find("]]>", lt + 9);
                !open.empty() && close != kNone && !forbiddenIn(t, lt + 9, close))
                end = close + 3;
        } else if (rest.starts_with("<!")) {
            if (openingCutShort(t, lt))
                return {};
            return markupDeclaration(t, lt);
        } else if (rest.starts_with("</")) {
            Pos p = lt + 2;
            while (p < t.size() && !endsName(t[p]))
                ++p;
            const std::string_view name = t.substr(lt + 2, p - lt - 2);
            p = skipBlanks(t, p);
            if (!open.empty() && name == open.back().name && byteAt(t, p) == '>') {
                inScope -= open.back().declarations;
                open.pop_back();
                end = p + 1;
            }
        } else if (open.empty() && rootRead) {
            return {}; // an element after the root element: the parse ends there
        } else {
            const StartTag tag = readStartTag(t, lt);
            if (tag.attributes > kMaxAttributesPerElement)
                return tooManyAttributes(tag.name);
            if (tag.clean) {
                if (inScope + tag.declarations > kMaxNamespacesInScope)
                    return tooManyNamespaces(tag.name);
                if (!tag.empty) {
                    open.push_back({tag.name, tag.declarations});
                    inScope += tag.declarations;
                }
                rootRead = true;
                end = tag.end;
            }
        }
        if (end == kNone)
            return fromHereOn(t, lt, inScope);
        i = end;
    }
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (Pos k = 0; k < prefix.size(); ++k) {
        char c = text[k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[k])
            return false;
    }
    return true;
}

// Encodings whose markup bytes are plain ASCII, as the parser names them.
bool asciiMarkup(std::string_view encoding) {
    auto is = [&](std::string_view name) {
        return encoding.size() == name.size() && startsWithNoCase(encoding, name);
    };
    return is("utf-8") || is("utf8") || is("us-ascii") || is("ascii") || is("latin1") ||
           startsWithNoCase(encoding, "iso-8859-") || startsWithNoCase(encoding, "iso_8859-") ||
           startsWithNoCase(encoding, "windows-125") || startsWithNoCase(encoding, "cp125");
}

// Reads `"` or `'`, then what `accept` takes, then the same quote.
template <typename Accept> bool quoted(std::string_view t, Pos &p, Accept accept) {
    const char quote = static_cast<char>(byteAt(t, p));
    if (quote != '"' && quote != '\'')
        return false;
    const Pos close = t.find(quote, p + 1);
    if (close == kNone || !accept(t.substr(p + 1, close - p - 1)))
        return false;
    p = close + 1;
    return true;
}

// `name` blanks "=" blanks, at p.
bool pseudoAttribute(std::string_view t, Pos &p, std::string_view name) {
    if (t.substr(p, name.size()) != name)
        return false;
    p = skipBlanks(t, p + name.size());
    if (byteAt(t, p) != '=')
        return false;
    p = skipBlanks(t, p + 1);
    return true;
}

// The XML declaration at p ("<?xml" and a blank) in the form the parser
// reads without error: version, then optional encoding and standalone. On
// success p is past its "?>".
bool readDeclaration(std::string_view t, Pos &p, std::string_view &encoding) {
    Pos q = skipBlanks(t, p + 5);
    if (!pseudoAttribute(t, q, "version") || !quoted(t, q, [](std::string_view v) {
            if (v.size() < 2 || !digit(v[0]) || v[1] != '.')
                return false;
            for (char c : v.substr(2))
                if (!digit(c))
                    return false;
            return true;
        }))
        return false;
    Pos r = skipBlanks(t, q);
    if (r > q && pseudoAttribute(t, r, "encoding")) {
        if (!quoted(t, r, [&](std::string_view v) {
                if (v.empty() || !letter(v[0]))
                    return false;
                for (char c : v)
                    if (!letter(c) && !digit(c) && c != '.' && c != '_' && c != '-')
                        return false;
                encoding = v;
                return true;
            }))
            return false;
        q = r;
        r = skipBlanks(t, q);
    }
    if (r > q && pseudoAttribute(t, r, "standalone")) {
        if (!quoted(t, r, [](std::string_view v) { return v == "yes" || v == "no"; }))
            return false;
        r = skipBlanks(t, r);
    }
    if (t.substr(r, 2) != "?>")
        return false;
    p = r + 2;
    return true;
}

// The parser reads a text in UTF-16, UTF-32 or EBCDIC when its first bytes
// say so, whatever it was told.
bool notAsciiMarkup(std::string_view t, Pos p) {
    const std::string_view start = t.substr(p, 4);
    return start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE") ||
           start == "\x4C\x6F\xA7\x94" || start.find('\0') != std::string_view::npos;
}

} // namespace

std::string Refusal(std::string_view text, Encoding encoding) {
    const std::string kEncodingRefused =
        kRefused + std::string("só são aceitas as codificações UTF-8, ISO-8859 e Windows-125x");
    Pos start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (notAsciiMarkup(text, 0) || notAsciiMarkup(text, start))
        return kEncodingRefused;
    if (text.substr(start, 5) == "<?xml" && blank(static_cast<char>(byteAt(text, start + 5)))) {
        std::string_view declared;
        if (!readDeclaration(text, start, declared)) {
            if (encoding == Encoding::Declared)
                return kRefused + std::string("declaração XML inválida");
            return fromHereOn(text, 0, 0);
        }
        if (encoding == Encoding::Declared && !declared.empty() && !asciiMarkup(declared))
            return kEncodingRefused + " (o documento declara " + std::string(declared) + ")";
    }
    return walk(text, start);
}

} // namespace orvo::xmlprescan
