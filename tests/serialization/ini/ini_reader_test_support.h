#pragma once
// Table-driven checks of the INI reader: each row names a section, a key,
// the value written there, and the model field it must land in with its
// expected value as text.

#include "model/nfe.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "serialization/ini/nfe_ini_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvo::testing {

inline std::string show(const std::string &v) {
    return v;
}
inline std::string show(int v) {
    return std::to_string(v);
}
inline std::string show(Currency v) {
    return v.ToString();
}
inline std::string show(double v) {
    return formatGeneral(v);
}
template <typename E>
requires std::is_enum_v<E> std::string show(E v) {
    return std::string(enumName(v));
}
inline std::string showDate(TDateTime v) {
    return v == 0 ? std::string("0") : dateTimeToBr(v);
}

// The field as text, from the filled model.
#define INI_FIELD(expr) [](const ::orvo::TNFe &n) { return ::orvo::testing::show(n.expr); }
#define INI_DATE(expr) [](const ::orvo::TNFe &n) { return ::orvo::testing::showDate(n.expr); }

struct FieldCase {
    std::string section;
    std::string key;
    std::string value;    // as written in the INI text
    std::string expected; // the field afterwards
    std::function<std::string(const TNFe &)> field;
};

// The INI text of the rows, sections in the order they first appear.
inline std::string iniText(const std::vector<FieldCase> &rows, std::string_view extra = {}) {
    std::vector<std::string> order;
    for (const FieldCase &r : rows) {
        bool seen = false;
        for (const std::string &s : order)
            seen = seen || s == r.section;
        if (!seen)
            order.push_back(r.section);
    }
    std::string text;
    for (const std::string &s : order) {
        text += "[" + s + "]\n";
        for (const FieldCase &r : rows)
            if (r.section == s)
                text += r.key + "=" + r.value + "\n";
    }
    return text + std::string(extra);
}

// Reads the rows' INI text into `nfe` and checks every row.
inline void expectFields(TNFe &nfe, const std::vector<FieldCase> &rows,
                         std::string_view extra = {}) {
    TNFeIniReader reader(nfe);
    ASSERT_TRUE(reader.LerIni(iniText(rows, extra)));
    for (const FieldCase &r : rows)
        EXPECT_EQ(r.field(nfe), r.expected) << "[" << r.section << "] " << r.key << "=" << r.value;
}

// Reads INI text into a fresh model.
inline TNFe readIni(std::string_view text) {
    TNFe nfe;
    TNFeIniReader reader(nfe);
    reader.LerIni(text);
    return nfe;
}

} // namespace orvo::testing
