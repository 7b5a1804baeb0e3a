/*
 * Checks StringList as a list of lines that can also be read as name=value pairs. Lookups by name
 * ignore letter case and stop at the first match. SetValue can replace, append or delete a line.
 * Index-based access checks its bounds, and SetText and LoadFromFile split on every kind of line
 * break. Saving writes UTF-8 lines that each end in \n.
 */
#include "platform/exceptions.h"
#include "platform/types/string_list.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace orvo {
namespace {

using Lines = std::vector<std::string>;

TEST(StringList, NameValueAccess) {
    StringList list;
    list.Add("UF=SP");
    list.Add("semIgual");
    list.Add("URL=https://x/y?a=1");
    list.Add("uf=RJ");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Names(0), "UF");
    // A line with no '=' has an empty name and an empty value.
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.ValueFromIndex(1), "");
    EXPECT_EQ(list.Names(2), "URL");
    EXPECT_EQ(list.ValueFromIndex(2), "https://x/y?a=1");
    EXPECT_EQ(list.Values("uf"), "SP"); // first match, letter case ignored
    EXPECT_EQ(list.Values("url"), "https://x/y?a=1");
    // Values matches only names, so a line with no '=' is not found by its text. IndexOf compares
    // whole lines, ignoring case.
    EXPECT_EQ(list.Values("semIgual"), "");
    EXPECT_EQ(list.IndexOfName("URL"), 2);
    EXPECT_EQ(list.IndexOfName("semIgual"), -1);
    EXPECT_EQ(list.IndexOf("SEMIGUAL"), 1);
    EXPECT_EQ(list.IndexOf("nada"), -1);

    list.SetValue("Uf", "MG"); // replaces the first line named uf
    // The replaced line takes the name as spelled in the call, "Uf". The later "uf=RJ" line is
    // left as it was.
    EXPECT_EQ(list.Lines(), (Lines{"Uf=MG", "semIgual", "URL=https://x/y?a=1", "uf=RJ"}));
    list.SetValue("novo", "1"); // appended
    list.SetValue("URL", "");   // an empty value deletes the line
    list.SetValue("ausente", "");
    // An empty value for a name that is not in the list adds nothing.
    EXPECT_EQ(list.Lines(), (Lines{"Uf=MG", "semIgual", "uf=RJ", "novo=1"}));
}

TEST(StringList, IndexedEditsCheckTheirIndex) {
    StringList list;
    list.Add("b");
    list.Insert(0, "a");
    // Insert accepts an index equal to Count, which appends.
    list.Insert(2, "c");
    list.SetStrings(1, "B");
    EXPECT_EQ(list.Lines(), (Lines{"a", "B", "c"}));
    list.Delete(0);
    EXPECT_EQ(list.Strings(0), "B");
    EXPECT_THROW(list.Strings(2), EArgumentOutOfRange);
    EXPECT_THROW(list.Strings(-1), EArgumentOutOfRange);
    EXPECT_THROW(list.Delete(2), EArgumentOutOfRange);
    // After the Delete two lines remain, so 2 would still be a valid Insert index but 3 is past
    // the end.
    EXPECT_THROW(list.Insert(3, "x"), EArgumentOutOfRange);
    EXPECT_THROW(list.Names(5), EArgumentOutOfRange);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

TEST(StringList, TextSplitsOnEveryLineBreak) {
    struct Case {
        const char *text;
        Lines lines;
    };
    // Each of \r\n, \n and \r ends a line. A final break adds no empty line, but "\n" alone is one
    // empty line.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\n", {""}},
    };
    for (const auto &c : cases) {
        StringList list;
        list.SetText(c.text);
        EXPECT_EQ(list.Lines(), c.lines) << c.text;
    }
    StringList list;
    list.SetText("x=1\r\ny=2");
    // Text ends every line with \n, whatever breaks were read.
    EXPECT_EQ(list.Text(), "x=1\ny=2\n");
}

TEST(StringList, Files) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvo_strlist_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    StringList list;
    list.Add("cidade=São Paulo");
    list.Add("uf=SP");
    list.SaveToFile(dir / "a.txt");
    EXPECT_EQ(readFile(dir / "a.txt"), "cidade=São Paulo\nuf=SP\n");
    StringList back;
    back.LoadFromFile(dir / "a.txt");
    EXPECT_EQ(back.Lines(), list.Lines());
    // A leading UTF-8 byte order mark and CRLF breaks are dropped on load.
    std::ofstream(dir / "b.txt", std::ios::binary) << "\xEF\xBB\xBF"
                                                      "a=1\r\nb=2\r\n";
    back.LoadFromFile(dir / "b.txt");
    EXPECT_EQ(back.Lines(), (Lines{"a=1", "b=2"}));
    // This file's bytes are not valid UTF-8, yet the value compares equal to the UTF-8 literal, so
    // loading converts the text. The name lookup ignores case.
    std::ofstream(dir / "c.txt", std::ios::binary) << "cidade=S\xE3o Paulo\r\n";
    back.LoadFromFile(dir / "c.txt");
    EXPECT_EQ(back.Values("CIDADE"), "São Paulo");
    EXPECT_THROW(back.LoadFromFile(dir / "nada.txt"), Exception);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace orvo
