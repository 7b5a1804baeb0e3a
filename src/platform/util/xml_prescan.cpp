#include "platform/util/xml_prescan.h"

#include <algorithm>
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

// The first character XML does not allow in t[from, to), or kNone.
Pos firstForbidden(std::string_view t, Pos from, Pos to, bool singleByte) {
    for (Pos i = from; i < to; ++i)
        if (forbiddenAt(t, i, singleByte))
            return i;
    return kNone;
}

// Just past a character XML does not allow at i, with the bytes libxml2
// reads to name it: it shows a broken UTF-8 character by its first four
// bytes, and takes one with fewer than four bytes left for the end of the
// text, raising no error there.
Pos pastFault(std::string_view t, Pos i) {
    return std::min(t.size(), i + 4);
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
    // inside the tag, within the bytes up to `reach`.
    bool clean = true;
    bool empty = false;
    // Just past the last byte the look read: the end, the byte where the
    // reading stopped, or a fault in a value with the bytes libxml2 shows.
    Pos reach = 0;
};

StartTag readStartTag(std::string_view t, Pos lt, bool singleByte) {
    StartTag tag;
    Pos p = lt + 1;
    while (p < t.size() && !endsName(t[p]))
        ++p;
    tag.name = t.substr(lt + 1, p - lt - 1);
    tag.clean = nameAsRead(tag.name);
    // Where the reading stops short of the end, the byte it stopped at was
    // read too: the parser's error is there.
    const auto stopAt = [&](Pos at) {
        tag.clean = false;
        tag.end = at;
        tag.reach = std::max(tag.reach, std::min(t.size(), at + 1));
        return tag;
    };
    if (tag.name.empty())
        return stopAt(p); // the parser reads no attribute of a tag without a name
    for (;;) {
        const Pos before = p;
        p = skipBlanks(t, p);
        if (p >= t.size())
            return stopAt(p);
        if (t[p] == '>') {
            ++p;
            break;
        }
        if (t[p] == '/') {
            if (byteAt(t, p + 1) != '>')
                return stopAt(p + 1);
            p += 2;
            tag.empty = true;
            break;
        }
        if (p == before)
            tag.clean = false; // the parser wants a blank before each attribute
        const Pos nameAt = p;
        while (p < t.size() && !endsName(t[p]))
            ++p;
        const std::string_view attribute = t.substr(nameAt, p - nameAt);
        if (attribute.empty())
            return stopAt(p);
        if (!nameAsRead(attribute))
            tag.clean = false;
        p = skipBlanks(t, p);
        if (p >= t.size() || t[p] != '=')
            return stopAt(p);
        p = skipBlanks(t, p + 1);
        if (p >= t.size() || (t[p] != '"' && t[p] != '\''))
            return stopAt(p);
        const char quote = t[p++];
        ++tag.attributes;
        if (attribute == "xmlns" || attribute.starts_with("xmlns:"))
            ++tag.declarations;
        // A value ends at its quote, or, for the parser, at a "<".
        while (p < t.size() && t[p] != quote && t[p] != '<') {
            if (forbiddenAt(t, p, singleByte)) {
                tag.clean = false;
                tag.reach = std::max(tag.reach, pastFault(t, p));
            }
            ++p;
        }
        if (p >= t.size() || t[p] != quote)
            return stopAt(p);
        ++p;
    }
    tag.end = p;
    tag.reach = std::max(tag.reach, p);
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
// Where the text breaks the grammar (a control character in a comment, a
// tag it cannot end, an end tag of another element, text outside the root
// element), the look stops and the parser gets the text only up to and
// with that spot: the parser meets the fault and says why the text is no
// document, and whatever it would do there, nothing after it reaches the
// parser. The look never reads on with a guess of its own. Until there it
// reads exactly what libxml2 reads, in the encoding libxml2 reads the bytes
// in.
Look walk(std::string_view t, Pos i, bool singleByte) {
    struct Open {
        std::string_view name;
        std::size_t declarations;
    };
    // Stopped: the parser may read the bytes before `upTo`.
    const auto stop = [&](Pos upTo) { return Look{{}, std::min(upTo, t.size())}; };
    const auto refuse = [](std::string reason) { return Look{std::move(reason), 0}; };
    std::vector<Open> open;
    std::size_t inScope = 0;
    bool rootRead = false;
    for (;;) {
        const Pos lt = t.find('<', i);
        if (open.empty()) {
            const Pos text = skipBlanks(t, i);
            if (text < (lt == kNone ? t.size() : lt))
                return stop(text + 1); // text outside the root element
        }
        if (lt == kNone)
            return stop(t.size());
        const std::string_view rest = t.substr(lt);
        if (rest.starts_with("<?")) {
            // An instruction's target is a name; its text ends at the first
            // "?>".
            const unsigned char target = byteAt(t, lt + 2);
            if (target < 0x80 && !nameStart(static_cast<char>(target)))
                return stop(lt + 3);
            const Pos close = t.find("?>", lt + 2);
            if (close == kNone)
                return stop(t.size());
            if (const Pos fault = firstForbidden(t, lt + 2, close, singleByte); fault != kNone)
                return stop(pastFault(t, fault));
            i = close + 2;
        } else if (rest.starts_with("<!--")) {
            const Pos dashes = t.find("--", lt + 4);
            if (dashes == kNone)
                return stop(t.size());
            if (const Pos fault = firstForbidden(t, lt + 4, dashes, singleByte); fault != kNone)
                return stop(pastFault(t, fault));
            if (byteAt(t, dashes + 2) != '>')
                return refuse(brokenComment());
            i = dashes + 3;
        } else if (rest.starts_with("<![CDATA[")) {
            if (open.empty())
                return stop(lt + 9); // a section outside the root element
            const Pos close = t.find("]]>", lt + 9);
            if (close == kNone)
                return stop(t.size());
            if (const Pos fault = firstForbidden(t, lt + 9, close, singleByte); fault != kNone)
                return stop(pastFault(t, fault));
            i = close + 3;
        } else if (rest.starts_with("<!")) {
            if (openingCutShort(t, lt))
                return stop(t.size());
            return refuse(markupDeclaration(t, lt));
        } else if (rest.starts_with("</")) {
            Pos p = lt + 2;
            while (p < t.size() && !endsName(t[p]))
                ++p;
            const std::string_view name = t.substr(lt + 2, p - lt - 2);
            p = skipBlanks(t, p);
            if (open.empty() || name != open.back().name || byteAt(t, p) != '>')
                return stop(p + 1);
            inScope -= open.back().declarations;
            open.pop_back();
            i = p + 1;
        } else if (open.empty() && rootRead) {
            return stop(lt + 1); // an element after the root element
        } else {
            const StartTag tag = readStartTag(t, lt, singleByte);
            if (tag.attributes > kMaxAttributesPerElement)
                return refuse(tooManyAttributes(tag.name));
            if (inScope + tag.declarations > kMaxNamespacesInScope)
                return refuse(tooManyNamespaces(tag.name));
            if (!tag.clean)
                return stop(tag.reach);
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

// The XML declaration at `start` ("<?xml" and a blank), read by the XML
// 1.0 grammar: version, then optional encoding and standalone, each after a
// blank, blanks around "=" and before "?>". libxml2 does not check every
// blank (told to ignore the declared encoding, it reads a standalone
// straight after the encoding and goes on), so the look reads the
// declaration itself and refuses one out of the grammar, naming what it met
// and where, rather than leave it to the parser. Only a version number is
// taken as libxml2 takes it (a digit, "." and digits): libxml2 reads on
// past "1." as past "1.0", and stops at any other itself.
class Declaration {
public:
    Declaration(std::string_view t, Pos start) : t_(t), start_(start) {}

    // Empty when whole: then `end` is past its "?>" and `encoding` holds the
    // name it declares (empty when none). Otherwise the refusal.
    std::string Read(Pos &end, std::string_view &encoding) {
        Pos p = skipBlanks(t_, start_ + 5);
        if (!nameAndEquals(p, "version") || !version(p))
            return fault_;
        // After each value, a blank before the next pseudo-attribute.
        Pos blanks = skipBlanks(t_, p);
        if (blanks > p && t_.substr(blanks).starts_with("encoding")) {
            p = blanks;
            if (!nameAndEquals(p, "encoding") || !encodingName(p, encoding))
                return fault_;
            blanks = skipBlanks(t_, p);
        }
        if (blanks > p && t_.substr(blanks).starts_with("standalone")) {
            p = blanks;
            if (!nameAndEquals(p, "standalone") || !standalone(p))
                return fault_;
            blanks = skipBlanks(t_, p);
        }
        if (t_.substr(blanks, 2) != "?>") {
            for (const std::string_view name : {"encoding", "standalone"})
                if (blanks == p && t_.substr(p).starts_with(name)) {
                    fail(p, "falta um espaço antes de " + std::string(name));
                    return fault_;
                }
            fail(blanks, "\"?>\" esperado");
            return fault_;
        }
        end = blanks + 2;
        return {};
    }

private:
    bool fail(Pos at, std::string_view what) {
        fault_ = std::string(kRefused) + "declaração XML inválida: " + std::string(what) +
                 " (posição " + std::to_string(at - start_ + 1) + " da declaração)";
        return false;
    }

    // `name`, blanks, "=", blanks, at p.
    bool nameAndEquals(Pos &p, std::string_view name) {
        if (!t_.substr(p).starts_with(name))
            return fail(p, std::string(name) + " esperado");
        p = skipBlanks(t_, p + name.size());
        if (byteAt(t_, p) != '=')
            return fail(p, "\"=\" esperado depois de " + std::string(name));
        p = skipBlanks(t_, p + 1);
        return true;
    }

    // A quoted value at p, made of the characters `valid` takes (valid(c, k):
    // character c at k from the value's start) and ended by the quote it
    // opened with, into `read`; `what` names it in a refusal.
    template <typename Valid>
    bool quoted(Pos &p, std::string_view what, Valid valid, std::string_view &read) {
        const char quote = static_cast<char>(byteAt(t_, p));
        if (quote != '"' && quote != '\'')
            return fail(p, "aspas esperadas no valor de " + std::string(what));
        Pos k = p + 1;
        while (k < t_.size() && t_[k] != quote && valid(t_[k], k - p - 1))
            ++k;
        if (k >= t_.size() || t_[k] != quote)
            return fail(k, "valor de " + std::string(what) + " inválido");
        read = t_.substr(p + 1, k - p - 1);
        p = k + 1;
        return true;
    }

    // A digit, ".", then digits.
    bool version(Pos &p) {
        const Pos at = p + 1;
        std::string_view read;
        if (!quoted(
                p, "version", [](char c, std::size_t k) { return k == 1 ? c == '.' : digit(c); },
                read))
            return false;
        return read.size() >= 2 || fail(at + read.size(), "valor de version inválido");
    }

    bool encodingName(Pos &p, std::string_view &encoding) {
        const Pos at = p + 1;
        if (!quoted(
                p, "encoding",
                [](char c, std::size_t k) {
                    return letter(c) || (k > 0 && (digit(c) || c == '.' || c == '_' || c == '-'));
                },
                encoding))
            return false;
        return !encoding.empty() || fail(at, "valor de encoding inválido");
    }

    bool standalone(Pos &p) {
        const Pos at = p + 1;
        std::string_view read;
        if (!quoted(
                p, "standalone", [](char c, std::size_t) { return letter(c); }, read))
            return false;
        return read == "yes" || read == "no" || fail(at, "standalone só aceita yes ou no");
    }

    std::string_view t_;
    Pos start_;
    std::string fault_;
};

// The parser reads a text in UTF-16, UTF-32 or EBCDIC when its first bytes
// say so, whatever it was told.
bool notAsciiMarkup(std::string_view t, Pos p) {
    const std::string_view start = t.substr(p, 4);
    return start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE") ||
           start == "\x4C\x6F\xA7\x94" || start.find('\0') != std::string_view::npos;
}

} // namespace

Look Read(std::string_view text, Encoding encoding) {
    const auto refused = [](std::string reason) { return Look{std::move(reason), 0}; };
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
            return refused(kRefused +
                           std::string("mais de uma marca de ordem de bytes (BOM) no início"));
    }
    if (notAsciiMarkup(text, 0) || notAsciiMarkup(text, start))
        return refused(kEncodingRefused);
    bool singleByte = false;
    if (text.substr(start, 5) == "<?xml" && blank(static_cast<char>(byteAt(text, start + 5)))) {
        std::string_view declared;
        if (std::string fault = Declaration(text, start).Read(start, declared); !fault.empty())
            return refused(std::move(fault));
        if (encoding == Encoding::Declared && !declared.empty()) {
            if (!asciiMarkup(declared))
                return refused(kEncodingRefused + " (o documento declara " + std::string(declared) +
                               ")");
            singleByte = !utf8Named(declared);
        }
    }
    return walk(text, start, singleByte);
}

std::string Refusal(std::string_view text, Encoding encoding) {
    return Read(text, encoding).refusal;
}

} // namespace orvo::xmlprescan
