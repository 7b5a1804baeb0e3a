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

// A name made of ASCII name characters only, which a refusal can show.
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

// A name as the look reads it: the bytes up to a blank or markup. It starts
// with an ASCII name-start character or with a byte outside ASCII, which may
// start a name (non-ASCII letters are name characters). Where libxml2's name
// ends sooner, at a character that is none, it raises a fatal error there
// (a name must be followed by a blank or markup), so reading on past it
// never makes the look see less than libxml2.
bool nameAsRead(std::string_view name) {
    return !name.empty() && (nameStart(name[0]) || static_cast<unsigned char>(name[0]) >= 0x80);
}

// A character XML does not allow starts at t[i]: a control character; in
// UTF-8 also a surrogate, U+FFFE or U+FFFF, a code past U+10FFFF or a byte
// that starts no character. libxml2 raises a fatal error there. In a
// one-byte encoding every other byte is a character (a byte the encoding
// leaves undefined ends libxml2's input there, so nothing after it is read).
bool forbiddenAt(std::string_view t, Pos i, bool singleByte) {
    const unsigned char c = byteAt(t, i);
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    if (singleByte)
        return false;
    if (c == 0xED)
        return byteAt(t, i + 1) >= 0xA0;
    if (c == 0xEF)
        return byteAt(t, i + 1) == 0xBF && byteAt(t, i + 2) >= 0xBE;
    if (c == 0xF4)
        return byteAt(t, i + 1) >= 0x90;
    return c > 0xF4;
}

bool forbiddenIn(std::string_view t, Pos from, Pos to, bool singleByte) {
    for (Pos i = from; i < to; ++i)
        if (forbiddenAt(t, i, singleByte))
            return true;
    return false;
}

Pos skipBlanks(std::string_view t, Pos p) {
    while (p < t.size() && blank(t[p]))
        ++p;
    return p;
}

// A start tag read from its "<": it never reads past the next "<" of the
// text.
struct StartTag {
    std::string_view name;
    Pos end = 0; // just past its ">" or "/>", or where the reading stopped
    std::size_t attributes = 0;
    std::size_t declarations = 0;
    // Read to its end by the grammar. Otherwise libxml2 raises a fatal error
    // inside the tag, having read at most what the look counted.
    bool clean = true;
    bool empty = false;
};

StartTag readStartTag(std::string_view t, Pos lt, bool singleByte) {
    StartTag tag;
    Pos p = lt + 1;
    while (p < t.size() && !endsName(t[p]))
        ++p;
    tag.name = t.substr(lt + 1, p - lt - 1);
    tag.clean = nameAsRead(tag.name);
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
        if (!nameAsRead(attribute))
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
            if (forbiddenAt(t, p, singleByte))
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

// The "<!" at lt is where the text ends, cut inside the opening of a comment
// or a CDATA section: the parser stops there, with nothing after it to read.
bool openingCutShort(std::string_view t, Pos lt) {
    const std::string_view after = t.substr(lt + 2);
    return std::string_view("--").starts_with(after) ||
           std::string_view("[CDATA[").starts_with(after);
}

// The text as libxml2 reads it, from `i` (past the XML declaration):
// elements opened and closed, what comments, sections, instructions and
// values hold skipped as text. Outside the root element libxml2 reads only
// blanks, comments and instructions (and, before it, the document type
// declaration): before it, anything else ends the parse; after it, any
// element or text does.
//
// The parse entry ends the parse at libxml2's first fatal error, and
// libxml2 reads nothing after it. So where the text breaks the grammar in a
// way libxml2 stops at (a control character in a comment, a tag it cannot
// end, an end tag of another element), the look stops too, and the text
// goes to libxml2, which says why it is no document; the look never reads
// on with a guess of its own. Until there it reads exactly what libxml2
// reads, in the encoding libxml2 reads the bytes in.
std::string walk(std::string_view t, Pos i, bool singleByte) {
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
            return {}; // text outside the root element
        if (lt == kNone)
            return {};
        const std::string_view rest = t.substr(lt);
        if (rest.starts_with("<?")) {
            // An instruction's target is a name; its text ends at the first
            // "?>".
            const unsigned char target = byteAt(t, lt + 2);
            if (target < 0x80 && !nameStart(static_cast<char>(target)))
                return {};
            const Pos close = t.find("?>", lt + 2);
            if (close == kNone || forbiddenIn(t, lt + 2, close, singleByte))
                return {};
            i = close + 2;
        } else if (rest.starts_with("<!--")) {
            const Pos dashes = t.find("--", lt + 4);
            if (dashes == kNone || forbiddenIn(t, lt + 4, dashes, singleByte))
                return {};
            if (byteAt(t, dashes + 2) != '>')
                return brokenComment();
            i = dashes + 3;
        } else if (rest.starts_with("<![CDATA[")) {
            const Pos close = t.find("]]>", lt + 9);
            if (open.empty() || close == kNone || forbiddenIn(t, lt + 9, close, singleByte))
                return {};
            i = close + 3;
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
            if (open.empty() || name != open.back().name || byteAt(t, p) != '>')
                return {};
            inScope -= open.back().declarations;
            open.pop_back();
            i = p + 1;
        } else if (open.empty() && rootRead) {
            return {}; // an element after the root element
        } else {
            const StartTag tag = readStartTag(t, lt, singleByte);
            if (tag.attributes > kMaxAttributesPerElement)
                return tooManyAttributes(tag.name);
            if (inScope + tag.declarations > kMaxNamespacesInScope)
                return tooManyNamespaces(tag.name);
            if (!tag.clean)
                return {};
            if (!tag.empty) {
                open.push_back({tag.name, tag.declarations});
                inScope += tag.declarations;
            }
            rootRead = true;
            i = tag.end;
        }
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

// UTF-8 as libxml2 names it in a declaration.
bool utf8Named(std::string_view encoding) {
    return encoding.size() == 5   ? startsWithNoCase(encoding, "utf-8")
           : encoding.size() == 4 ? startsWithNoCase(encoding, "utf8")
                                  : false;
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
    // libxml2 skips one byte-order mark when it detects the encoding, and a
    // second when the text is taken as UTF-8 (the switch to UTF-8 skips one
    // too). No document carries two: a second is refused, so that the look
    // never starts anywhere but where libxml2 does.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    Pos start = 0;
    if (text.starts_with(kBom)) {
        start = kBom.size();
        if (text.substr(start).starts_with(kBom))
            return kRefused + std::string("mais de uma marca de ordem de bytes (BOM) no início");
    }
    if (notAsciiMarkup(text, 0) || notAsciiMarkup(text, start))
        return kEncodingRefused;
    bool singleByte = false;
    if (text.substr(start, 5) == "<?xml" && blank(static_cast<char>(byteAt(text, start + 5)))) {
        std::string_view declared;
        if (!readDeclaration(text, start, declared)) {
            if (encoding == Encoding::Declared)
                return kRefused + std::string("declaração XML inválida");
            return {}; // libxml2 stops at the declaration with a fatal error
        }
        if (encoding == Encoding::Declared && !declared.empty()) {
            if (!asciiMarkup(declared))
                return kEncodingRefused + " (o documento declara " + std::string(declared) + ")";
            singleByte = !utf8Named(declared);
        }
    }
    return walk(text, start, singleByte);
}

} // namespace orvo::xmlprescan
