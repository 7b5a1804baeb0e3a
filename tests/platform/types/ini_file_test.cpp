/*
 * Checks IniFile, the in-memory INI document, through its public calls: parsing text into sections
 * and entries, typed reads and writes, saving with a chosen line end, erasing sections and
 * deleting keys, and loading from disk or from a text-or-path argument. Most tests build a
 * document from literal text or from nothing, change it, then compare reads or the output of
 * Text() with expected strings. One test applies thousands of random changes to both IniFile and
 * PlainIni, a small linear-search model defined here, and requires the same text from each. The
 * IniFileOnDisk fixture gives the disk tests a per-process temporary folder and removes it
 * afterwards.
 */
#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvo {
namespace {

using Lines = std::vector<std::string>;

// Covers the parser's edge cases in one text: a comment and a key before any section, blanks
// around names and values, an empty value, a key containing a space, a line without "=", a section
// repeated in other letters, a name padded inside its brackets, and a value that itself contains
// "=".
const char *const kSample = "; comment before any section\n"
                            "stray=ignored\n"
                            "[Ide]\n"
                            "  natOp =  Venda de mercadoria  \n"
                            "tpEmis=1\n"
                            "vazio=\n"
                            "nome composto = x\n"
                            "semIgual\n"
                            "; comment inside\n"
                            "\n"
                            "[EMIT]\n"
                            "CNPJ=12345678000195\n"
                            "[ide]\n"
                            "serie = 2\n"
                            "tpemis=9\n"
                            "[ Dest ]\n"
                            "xNome=Fulano=de Tal\n";

TEST(IniFile, ParsesSectionsEntriesAndComments) {
    const IniFile ini(kSample);
    // Three sections, not four: [ide] folds into [Ide] and "[ Dest ]" is trimmed to "Dest". Each
    // section is listed under its first spelling, in the order it first appeared.
    EXPECT_EQ(ini.ReadSections(), (Lines{"Ide", "EMIT", "Dest"}));
    // The repeated [ide] continues [Ide]; the first of two equal keys wins.
    EXPECT_EQ(ini.ReadSection("IDE"),
              (Lines{"natOp", "tpEmis", "vazio", "nome composto", "serie", "tpemis"}));
    // Values are trimmed on both sides and rebuilt as "key=value". The "semIgual" line stays in
    // the section as it stands, so it is listed here even though no read finds it as a key.
    EXPECT_EQ(ini.ReadSectionValues("Ide"),
              (Lines{"natOp=Venda de mercadoria", "tpEmis=1", "vazio=", "nome composto=x",
                     "semIgual", "serie=2", "tpemis=9"}));
    struct Case {
        const char *section, *key, *expected;
    };
    // Every row reads with the default "<def>", so an expected "<def>" means the lookup found
    // nothing. Lookups fold both the section and the key, and only the first "=" splits name from
    // value.
    const Case cases[] = {
        {"Ide", "natOp", "Venda de mercadoria"},
        {"IDE", "NATOP", "Venda de mercadoria"},
        {"ide", "tpEmis", "1"},
        {"Ide", "serie", "2"},
        {"Ide", "nome composto", "x"},
        {"Ide", "vazio", ""},         // present with an empty value
        {"Ide", "semIgual", "<def>"}, // a line without "=" is no key
        {"Ide", "ausente", "<def>"},
        {"Ausente", "natOp", "<def>"},
        {"emit", "cnpj", "12345678000195"},
        {"Dest", "xNome", "Fulano=de Tal"},
        {"dest", "xnome", "Fulano=de Tal"},
        {"Ide", "stray", "<def>"}, // lines before the first section are ignored
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected)
            << c.section << "/" << c.key;
    // ValueExists tells an empty value from an absent key, which a ReadString with a "" default
    // cannot do.
    EXPECT_TRUE(ini.ValueExists("IDE", "VAZIO"));
    EXPECT_FALSE(ini.ValueExists("Ide", "semIgual"));
    EXPECT_FALSE(ini.ValueExists("Nada", "x"));
    EXPECT_TRUE(ini.SectionExists("dEsT"));
    // Matching compares whole folded names, so a prefix such as "Des" does not match.
    EXPECT_FALSE(ini.SectionExists("Des"));
    // An absent section gives an empty list, not an error.
    EXPECT_TRUE(ini.ReadSection("Nada").empty());
}

TEST(IniFile, IntegerReadsAcceptDecimalAndHexadecimal) {
    struct Case {
        const char *value;
        int expected;
    };
    // Accepted: an optional sign, then decimal, "0x"/"0X" hex or "$" hex. Hex is taken as a 32-bit
    // pattern, so "$FFFFFFFF" gives -1, but a decimal beyond int range gives the default. For
    // "$1f": 1*16 + 15 = 31. Any leftover character, including an inner blank or a point, rejects
    // the whole value.
    const Case cases[] = {
        {"10", 10},
        {"-5", -5},
        {"+3", 3},
        {"0x1F", 31},
        {"0X10", 16},
        {"$1f", 31},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", 99},
        {"abc", 99},
        {"12a", 99},
        {"0x", 99},
        {"$", 99},
        {"0xG1", 99},
        {"1.5", 99},
        {"2147483648", 99},
        {"$100000000", 99},
        {"1 2", 99},
    };
    // A single document is reused, and each WriteString replaces the previous value of N/v.
    IniFile ini;
    for (const auto &c : cases) {
        ini.WriteString("N", "v", c.value);
        EXPECT_EQ(ini.ReadInteger("N", "v", 99), c.expected) << c.value;
    }
    EXPECT_EQ(ini.ReadInteger("N", "ausente", 42), 42);
    // A value written with trailing blanks still reads.
    ini.WriteString("N", "v", "15  ");
    // The blanks were written through WriteString as given; the reader drops them before
    // converting.
    EXPECT_EQ(ini.ReadInteger("N", "v", 0), 15);

    struct Case64 {
        const char *value;
        std::int64_t expected;
    };
    // ReadInt64 keeps the same rules at 64 bits: 2^32 reads in full, all-ones hex wraps to -1, and
    // 2^63 in decimal or a 65-bit hex falls back to 77.
    const Case64 cases64[] = {
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"$7FFFFFFFFFFFFFFF", INT64_MAX},   {"0xFFFFFFFFFFFFFFFF", -1},
        {"4294967296", 4294967296LL},       {"9223372036854775808", 77},
        {"$10000000000000000", 77},         {"", 77},
    };
    for (const auto &c : cases64) {
        ini.WriteString("N", "v", c.value);
        EXPECT_EQ(ini.ReadInt64("N", "v", 77), c.expected) << c.value;
    }
}

TEST(IniFile, FloatAndBoolReads) {
    struct Case {
        const char *value;
        double expected;
    };
    // Either "." or "," counts as the decimal mark. A value holding both, such as "1.234,56", is
    // rejected rather than read with a thousands separator. Exponents are accepted and a trailing
    // blank is dropped.
    const Case cases[] = {{"12.5", 12.5}, {"12,5", 12.5},     {"-0,125", -0.125},
                          {"4.00", 4.0},  {"1e3", 1000.0},    {"", -1.0},
                          {"abc", -1.0},  {"1.234,56", -1.0}, {"3.5 ", 3.5}};
    IniFile ini;
    for (const auto &c : cases) {
        ini.WriteString("F", "v", c.value);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "v", -1.0), c.expected) << c.value;
    }
    // WriteFloat drops binary noise: 0.1 + 0.2 is 0.30000000000000004 as a double, yet the text
    // written is "0.3".
    ini.WriteFloat("F", "w", 1234.5);
    EXPECT_EQ(ini.ReadString("F", "w", ""), "1234.5");
    ini.WriteFloat("F", "w", 0.1 + 0.2);
    EXPECT_EQ(ini.ReadString("F", "w", ""), "0.3");

    struct BoolCase {
        const char *value;
        bool def, expected;
    };
    // Any integer other than zero is true ("-1", "2"). Both an empty value and text that is not an
    // integer ("True", "x") give the default, so each of those cases is tried with the default
    // that shows it.
    const BoolCase bools[] = {{"1", false, true},     {"0", true, false}, {"-1", false, true},
                              {"2", false, true},     {"", true, true},   {"", false, false},
                              {"True", false, false}, {"x", true, true}};
    for (const auto &c : bools) {
        ini.WriteString("B", "v", c.value);
        EXPECT_EQ(ini.ReadBool("B", "v", c.def), c.expected) << c.value << " def " << c.def;
    }
    // Booleans are written as "1" and "0", the same form the reader takes.
    ini.WriteBool("B", "w", true);
    EXPECT_EQ(ini.ReadString("B", "w", ""), "1");
    ini.WriteBool("B", "w", false);
    EXPECT_EQ(ini.ReadString("B", "w", ""), "0");
    ini.WriteInteger("B", "i", -17);
    // 9000000000 does not fit in 32 bits, so reading it back checks that WriteInt64 keeps all 64.
    ini.WriteInt64("B", "j", 9000000000LL);
    EXPECT_EQ(ini.ReadString("B", "i", ""), "-17");
    EXPECT_EQ(ini.ReadInt64("B", "j", 0), 9000000000LL);
}

TEST(IniFile, WritesKeepOrderAndSaveWithAnEmptyLineAfterEachSection) {
    IniFile ini("[B]\nx=1\n[A]\ny=2\n");
    ini.WriteString("a", "Y", "3");  // existing key: updated in place, name kept
    ini.WriteString("A", "z", " 4"); // new key appended
    ini.WriteString("C", "k", "v");  // new section appended
    ini.WriteString("b", "x", "");   // present, empty
    // Sections and keys keep their first spelling and their insertion order. Text() adds an empty
    // line after every section and writes each value verbatim, so " 4" is saved with its leading
    // blank.
    EXPECT_EQ(ini.Text(), "[B]\nx=\n\n[A]\ny=3\nz= 4\n\n[C]\nk=v\n\n");
    // Read back, the value loses its leading blank.
    EXPECT_EQ(IniFile(ini.Text()).ReadString("A", "z", ""), "4");
    // An empty document saves as empty text, not as a lone line end.
    EXPECT_EQ(IniFile().Text(), "");
    // The line end is passed to Text(). A section with no entries still gets its header and the
    // empty line after it.
    EXPECT_EQ(IniFile("[A]\nx=1\n[B]\n").Text("\r\n"), "[A]\r\nx=1\r\n\r\n[B]\r\n\r\n");
}

TEST(IniFile, EraseSectionAndDeleteKey) {
    IniFile ini("[A]\na=1\n[B]\nb=1\nc=2\n[C]\nd=1\n");
    // Erasing by folded name removes the section with all its entries, and lookups in later
    // sections still work afterwards.
    ini.EraseSection("b");
    EXPECT_EQ(ini.ReadSections(), (Lines{"A", "C"}));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadString("C", "d", ""), "1"); // later sections still found
    ini.WriteString("B", "b", "new");
    // Writing to an erased section appends it at the end, not at its old place.
    EXPECT_EQ(ini.ReadSections(), (Lines{"A", "C", "B"}));
    // DeleteKey removes only the entry; the section stays and saves as a bare header.
    ini.DeleteKey("c", "D");
    EXPECT_TRUE(ini.SectionExists("C"));
    EXPECT_FALSE(ini.ValueExists("C", "d"));
    ini.DeleteKey("Nada", "x"); // absent: nothing happens
    ini.EraseSection("Nada");
    EXPECT_EQ(ini.Text(), "[A]\na=1\n\n[C]\n\n[B]\nb=new\n\n");
}

// Runs of writes to one section skip its lookup; whatever changed the
// sections in between, a write still lands in the section of its name.
TEST(IniFile, WritesAfterTheSectionsChangedLandInTheirSection) {
    struct Caso {
        const char *nome;
        // Receives the document after [A] has been written once and before k2 is written.
        std::function<void(IniFile &)> entre; // runs between two writes to [A]
        const char *esperado;
    };
    // In every case the second write must land in [A] as it stands at that moment. [A] is
    // recreated at the end when it is gone, reached after other sections have shifted, or found
    // again after a load or under another spelling.
    const Caso casos[] = {
        {"section erased", [](IniFile &i) { i.EraseSection("A"); }, "[B]\nb=1\n\n[A]\nk2=2\n\n"},
        {"earlier section erased",
         [](IniFile &i) {
             i.WriteString("C", "c", "1");
             // Writes to C and then A, so A is the most recent section when the earlier section B
             // is erased and A's position changes.
             i.WriteString("A", "k", "1");
             i.EraseSection("B");
         },
         "[A]\nk=1\nk2=2\n\n[C]\nc=1\n\n"},
        {"cleared", [](IniFile &i) { i.Clear(); }, "[A]\nk2=2\n\n"},
        {"loaded", [](IniFile &i) { i.LoadFromText("[Z]\nz=0\n[A]\nk=5\n"); },
         "[Z]\nz=0\n\n[A]\nk=5\nk2=2\n\n"},
        {"same section in other letters", [](IniFile &i) { i.WriteString("a", "K", "3"); },
         "[B]\nb=1\n\n[A]\nk=3\nk2=2\n\n"},
    };
    for (const Caso &c : casos) {
        // A fresh document per case keeps one case's changes out of the next.
        IniFile ini("[B]\nb=1\n");
        ini.WriteString("A", "k", "1");
        c.entre(ini);
        ini.WriteString("A", "k2", "2");
        EXPECT_EQ(ini.Text(), c.esperado) << c.nome;
    }
}

// The document's rules kept the plain way: names compared folded, a linear
// search per key. The document must behave the same after any run of
// writes, deletes and erases, in short sections and in long ones.
class PlainIni {
public:
    // Updates the first entry whose folded key matches and otherwise appends, so a key keeps the
    // spelling it was first written with, as in IniFile.
    void write(const std::string &section, const std::string &key, const std::string &value) {
        Section &s = sectionFor(section);
        for (auto &e : s.entries)
            if (foldIniName(e.first) == foldIniName(key)) {
                e.second = value;
                return;
            }
        s.entries.emplace_back(key, value);
    }
    // Removes only the first matching entry; an absent section or key leaves the model unchanged.
    void deleteKey(const std::string &section, const std::string &key) {
        if (Section *s = find(section))
            for (auto e = s->entries.begin(); e != s->entries.end(); ++e)
                if (foldIniName(e->first) == foldIniName(key)) {
                    s->entries.erase(e);
                    return;
                }
    }
    void erase(const std::string &section) {
        for (auto s = sections_.begin(); s != sections_.end(); ++s)
            if (foldIniName(s->name) == foldIniName(section)) {
                sections_.erase(s);
                return;
            }
    }
    // "<absent>" is the same default the random test passes to IniFile::ReadString, so the two
    // reads compare directly.
    std::string read(const std::string &section, const std::string &key) {
        if (Section *s = find(section))
            for (auto &e : s->entries)
                if (foldIniName(e.first) == foldIniName(key))
                    return e.second;
        return "<absent>";
    }
    // Same layout as IniFile::Text() with its defaults: a header, "key=value" lines, then an empty
    // line after each section.
    std::string text() const {
        std::string out;
        for (const Section &s : sections_) {
            out += "[" + s.name + "]\n";
            for (const auto &e : s.entries)
                out += e.first + "=" + e.second + "\n";
            out += "\n";
        }
        return out;
    }

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    Section *find(const std::string &name) {
        for (Section &s : sections_)
            if (foldIniName(s.name) == foldIniName(name))
                return &s;
        return nullptr;
    }
    // A new section keeps the spelling it was first asked for, appended after the others.
    Section &sectionFor(const std::string &name) {
        if (Section *s = find(name))
            return *s;
        return sections_.emplace_back(Section{name, {}});
    }
    std::vector<Section> sections_;
};

TEST(IniFile, BehavesAsTheLinearSearchThroughAnyRunOfChanges) {
    // Section and key names in several spellings of one folded name; "Longa"
    // gets far more keys than a short section holds.
    const std::vector<std::string> sections = {"Longa", "LONGA", "longa", "Ção",  "çÃO",
                                               "Curta", "curta", "Outra", "OUTRA"};
    // A fixed seed repeats the same sequence of changes on every run, so a reported step number
    // can be traced again.
    std::mt19937 random(20261212);
    // Draws a uniform index in [0, n-1]; n must be at least 1.
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(
            std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
    };
    const auto keyName = [&](std::size_t section) {
        // Indices 0-2 are the three spellings of "Longa" and draw from 400 key numbers, the rest
        // from 20, so one section grows long while the others stay short.
        const std::size_t range = section < 3 ? 400 : 20;
        std::string key = "Chave" + std::to_string(pick(range));
        // One key in three swaps the spelling of the prefix, e.g. "Chave17" becomes "CHAVE17";
        // substr(5) keeps only the digits.
        if (pick(3) == 0)
            key = "CHAVE" + key.substr(5);
        // The accented prefixes are added in two spellings that fold to one name.
        if (pick(5) == 0)
            key = "Ção" + key; // accented: folded apart from ASCII letters
        else if (pick(5) == 0)
            key = "çÃO" + key;
        return key;
    };
    IniFile ini;
    PlainIni plain;
    for (int step = 0; step < 6000; ++step) {
        const std::size_t section = pick(sections.size());
        const std::string key = keyName(section);
        // Out of 100 draws: 70 writes, 25 deletes, 1 erase and 4 reads.
        const int op = static_cast<int>(pick(100));
        if (op < 70) {
            const std::string value = std::to_string(step);
            ini.WriteString(sections[section], key, value);
            plain.write(sections[section], key, value);
        } else if (op < 95) {
            ini.DeleteKey(sections[section], key);
            plain.deleteKey(sections[section], key);
        } else if (op < 96) {
            ini.EraseSection(sections[section]);
            plain.erase(sections[section]);
        } else {
            EXPECT_EQ(ini.ReadString(sections[section], key, "<absent>"),
                      plain.read(sections[section], key))
                << "step " << step;
        }
        // The whole text is compared every 500 steps, starting at step 0. ASSERT stops at the
        // first mismatch so later steps do not bury it.
        if (step % 500 == 0) {
            ASSERT_EQ(ini.Text(), plain.text()) << "step " << step;
        }
    }
    EXPECT_EQ(ini.Text(), plain.text());
}

// A loaded text may repeat a key in a section: the first is the one read
// and written, and deleting it brings the next one forward, whether the
// section is short or long.
TEST(IniFile, RepeatedKeysOfALoadedText) {
    // Zero, three and two hundred keys ahead of the duplicates give a short section and a long
    // one.
    for (const int before : {0, 3, 200}) {
        std::string text = "[A]\n";
        for (int i = 0; i < before; ++i)
            text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        // Three spellings of one folded key, with "x" between the first and the second.
        text += "Dup=1\nx=2\nDUP=3\ndup=4\n";
        IniFile ini(text);
        const std::string label = std::to_string(before) + " keys before";
        EXPECT_EQ(ini.ReadString("A", "dup", ""), "1") << label;
        ini.WriteString("A", "DUP", "one");
        EXPECT_EQ(ini.ReadString("A", "dup", ""), "one") << label;
        // Deleting removes the copy being read, so the next read finds "DUP=3".
        ini.DeleteKey("A", "dup");
        EXPECT_EQ(ini.ReadString("A", "dup", ""), "3") << label;
        ini.DeleteKey("A", "dup");
        EXPECT_EQ(ini.ReadString("A", "Dup", ""), "4") << label;
        ini.WriteString("A", "DUP", "last");
        EXPECT_EQ(ini.ReadString("A", "dup", ""), "last") << label;
        const Lines keys = ini.ReadSection("A");
        // After two deletes the remaining copy is the "dup" line, still placed after "x". The
        // write through "DUP" changed its value but kept its spelling.
        EXPECT_EQ(Lines(keys.end() - 2, keys.end()), (Lines{"x", "dup"})) << label;
        ini.DeleteKey("A", "dup");
        EXPECT_EQ(ini.ReadString("A", "Dup", "<absent>"), "<absent>") << label;
    }
}

// Writes through a section found once: prepared keys, appends that skip the
// look-up, and the text without the empty line after each section.
TEST(IniFile, WritesThroughAFoundSection) {
    IniFile ini("[A]\nx=1\n");
    bool added = true;
    // Finds or creates the section and reports through the flag whether it was added; the returned
    // id is then used by the writes below.
    const IniFile::SectionId a = ini.SectionForWrite("a", &added);
    EXPECT_FALSE(added);
    ini.WriteString(a, "X", "2"); // found: the first spelling stays
    const IniFile::SectionId b = ini.SectionForWrite("B", &added);
    EXPECT_TRUE(added);
    // AppendString adds an entry without looking for an existing key.
    ini.AppendString(b, "k", "1");
    // The key is prepared from a string_view. "Ção" and "çÃO" fold alike, so the WriteString below
    // updates this entry and keeps the "Ção" spelling.
    ini.AppendString(b, IniFile::Key(std::string_view("Ção")), "2");
    ini.WriteString(b, "çÃO", "3");
    // Passing false drops the empty line after each section.
    EXPECT_EQ(ini.Text("\r\n", false), "[A]\r\nx=2\r\n[B]\r\nk=1\r\nÇão=3\r\n");
    // Names that compare equal hash alike; the scope sets them apart.
    EXPECT_EQ(iniNameHash("Ção"), iniNameHash("çÃO"));
    // The second argument is the scope mixed into the hash; two equal folded names in the same
    // scope still hash alike.
    EXPECT_EQ(iniNameHash("INFORMAÇÕES", 7), iniNameHash("informações", 7));
    EXPECT_NE(iniNameHash("Ção", 1), iniNameHash("Ção", 2));
    // Names that differ by a letter, not only by case, hash apart here.
    EXPECT_NE(iniNameHash("Ção"), iniNameHash("Cão"));
    // A key appended twice is saved twice; the first value is read.
    ini.AppendString(b, "k", "again");
    // A lookup finds the first of the two "k" entries.
    EXPECT_EQ(ini.ReadString("B", "K", ""), "1");
    EXPECT_EQ(ini.ReadSectionValues("B"), (Lines{"k=1", "Ção=3", "k=again"}));
}

TEST(IniFile, LineEndsAndEncodings) {
    struct Case {
        const char *name;
        std::string text;
    };
    // Every line-end style, a UTF-8 text with a byte-order mark and a Windows-1252 text must give
    // the same section and the same UTF-8 values.
    const Case cases[] = {
        {"LF", "[Emit]\nxNome=Açúcar Ltda\nUF=SP\n"},
        {"CR LF", "[Emit]\r\nxNome=Açúcar Ltda\r\nUF=SP\r\n"},
        {"CR", "[Emit]\rxNome=Açúcar Ltda\rUF=SP"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Emit]\r\nxNome=Açúcar Ltda\r\nUF=SP\r\n"},
        {"Windows-1252", "[Emit]\r\nxNome=A\xE7\xFA"
                         "car Ltda\r\nUF=SP\r\n"},
    };
    for (const auto &c : cases) {
        const IniFile ini(c.text);
        EXPECT_EQ(ini.ReadSections(), (Lines{"Emit"})) << c.name;
        EXPECT_EQ(ini.ReadString("Emit", "xNome", ""), "Açúcar Ltda") << c.name;
        EXPECT_EQ(ini.ReadString("Emit", "UF", ""), "SP") << c.name;
    }
    // One stray Windows-1252 byte makes the whole text Windows-1252.
    EXPECT_EQ(IniFile("[A]\nx=Ol\xE1\ny=ç\n").ReadString("A", "y", ""), "Ã§");
    // Accented section names compare without regard to case too.
    const IniFile accents("[Informações]\nObservação=ok\n");
    EXPECT_TRUE(accents.SectionExists("INFORMAÇÕES"));
    EXPECT_EQ(accents.ReadString("informações", "OBSERVAÇÃO", ""), "ok");
}

TEST(IniFile, DateAndTimeReadsAndWrites) {
    // The default returned whenever a value does not parse in the form asked for.
    const TDateTime def = -7;
    struct Case {
        const char *value;
        TDateTime date, dateTime, time;
    };
    // ReadDate takes only d/m/yyyy. ReadDateTime also accepts a time after the date, with or
    // without seconds and milliseconds, or a time alone. ReadTime takes only a time. Impossible
    // days, year-first order, two-digit years, hour 25, empty text and trailing characters all
    // give the default. "30/12/1899" reads as 0.
    const Case cases[] = {
        {"21/10/2018", EncodeDate(2018, 10, 21), EncodeDate(2018, 10, 21), def},
        {"1/2/2020", EncodeDate(2020, 2, 1), EncodeDate(2020, 2, 1), def},
        {"21/10/2018 13:45:10", def, EncodeDateTime(2018, 10, 21, 13, 45, 10), def},
        {"21/10/2018 13:45", def, EncodeDateTime(2018, 10, 21, 13, 45, 0), def},
        {"21/10/2018 13:45:10.250", def, EncodeDateTime(2018, 10, 21, 13, 45, 10, 250), def},
        {"13:45:10", def, EncodeTime(13, 45, 10), EncodeTime(13, 45, 10)},
        {"7:05", def, EncodeTime(7, 5, 0), EncodeTime(7, 5, 0)},
        {"30/12/1899", 0.0, 0.0, def},
        {"31/02/2020", def, def, def},
        {"2018-10-21", def, def, def},
        {"21/10/18", def, def, def},
        {"25:00", def, def, def},
        {"", def, def, def},
        {"21/10/2018x", def, def, def},
    };
    IniFile ini;
    for (const auto &c : cases) {
        ini.WriteString("D", "v", c.value);
        EXPECT_EQ(ini.ReadDate("D", "v", def), c.date) << c.value;
        EXPECT_EQ(ini.ReadDateTime("D", "v", def), c.dateTime) << c.value;
        EXPECT_EQ(ini.ReadTime("D", "v", def), c.time) << c.value;
    }
    // WriteDate drops the time part, and WriteDateTime omits the time at midnight. Fields are
    // padded to two digits, so 9:8:7 becomes "09:08:07".
    ini.WriteDate("D", "d", EncodeDateTime(2018, 3, 5, 10, 0, 0));
    ini.WriteDateTime("D", "dt", EncodeDateTime(2018, 3, 5, 9, 8, 7));
    ini.WriteDateTime("D", "meia", EncodeDate(2018, 3, 5));
    ini.WriteTime("D", "t", EncodeTime(9, 8, 7));
    ini.WriteDate("D", "zero", 0);
    // "v" holds the last value written by the loop above.
    EXPECT_EQ(ini.ReadSectionValues("D"),
              (Lines{"v=21/10/2018x", "d=05/03/2018", "dt=05/03/2018 09:08:07", "meia=05/03/2018",
                     "t=09:08:07", "zero=30/12/1899"}));
}

class IniFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes running at the same time out of
        // each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("orvo_ini_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Removes the folder with everything in it, even when the test failed.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(IniFileOnDisk, SaveAndLoadRoundTrip) {
    IniFile ini;
    ini.WriteString("Geral", "Pasta", "/tmp/notas");
    ini.WriteInteger("Geral", "Ambiente", 2);
    ini.WriteString("Emitente", "xNome", "Padaria São João");
    const auto path = dir_ / "config.ini";
    // Saved in the same layout that Text() produces with its defaults.
    ini.SaveToFile(path);
    EXPECT_EQ(readFile(path),
              "[Geral]\nPasta=/tmp/notas\nAmbiente=2\n\n[Emitente]\nxNome=Padaria São João\n\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
    IniFile back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.ReadInteger("geral", "ambiente", 0), 2);
    EXPECT_EQ(back.ReadString("EMITENTE", "xNome", ""), "Padaria São João");
    // Loading text discards the sections read from the file.
    back.LoadFromText("[X]\na=1\n"); // loading replaces the document
    EXPECT_EQ(back.ReadSections(), (Lines{"X"}));
    // A missing file throws Exception instead of loading nothing.
    EXPECT_THROW(back.LoadFromFile(dir_ / "missing.ini"), Exception);
}

TEST_F(IniFileOnDisk, LoadsWindows1252File) {
    const auto path = dir_ / "pedido.ini";
    // Bytes written in binary so the "\r\n" stays as given. The test expects the loader to turn
    // the non-UTF-8 byte into the UTF-8 "João".
    std::ofstream(path, std::ios::binary) << "[Dest]\r\nxNome=Jo\xE3o\r\n";
    IniFile ini;
    ini.LoadFromFile(path);
    EXPECT_EQ(ini.ReadString("Dest", "xNome", ""), "João");
}

TEST_F(IniFileOnDisk, LoaderTakesTextOrPath) {
    IniFile ini;
    // Text given directly: each "\x" with two hex digits becomes that byte, and the result is read
    // as text, giving "consignação". "\xZZ" has no hex digits and is kept as it stands.
    LoadIniTextOrFile(ini, "[Ide]\nnatOp=Remessa em consigna\\xE7\\xE3o\nx=\\x4a\\xZZ\n");
    EXPECT_EQ(ini.ReadString("Ide", "natOp", ""), "Remessa em consignação");
    EXPECT_EQ(ini.ReadString("Ide", "x", ""), "J\\xZZ");

    const auto path = dir_ / "pedido.ini";
    std::ofstream(path, std::ios::binary) << "[Ide]\nnNF=12\n";
    // A string naming an existing file loads that file into the same document.
    LoadIniTextOrFile(ini, path.string());
    EXPECT_EQ(ini.ReadInteger("Ide", "nNF", 0), 12);

    struct Case {
        std::string arg, message;
    };
    // The test expects an empty string, a name containing "<" or ">", or 255 characters to be
    // rejected as invalid text. "[x]" without a line end, a 254-character name and a missing path
    // are instead looked up as files and reported as not found.
    const Case cases[] = {
        {"", "String INI informada não é válida."},
        {"<a>.ini", "String INI informada não é válida."},
        {std::string(255, 'a'), "String INI informada não é válida."},
        {"[x]", "Arquivo: [x] não encontrado."},
        {std::string(254, 'a'), "Arquivo: " + std::string(254, 'a') + " não encontrado."},
        {(dir_ / "nada.ini").string(),
         "Arquivo: " + (dir_ / "nada.ini").string() + " não encontrado."},
    };
    // Each argument must throw, and its message is compared exactly.
    for (const auto &c : cases) {
        try {
            LoadIniTextOrFile(ini, c.arg);
            ADD_FAILURE() << "no error for " << c.arg;
        } catch (const Exception &e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace orvo
