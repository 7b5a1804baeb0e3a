#pragma once
// Helpers of the NF-e XML reader tests: reading a text into a fresh model and checking tables of
// read fields against their expected texts.

#include "model/nfe.h"
#include "platform/types/currency.h"
#include "platform/util/datetime_text.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "serialization/reader/nfe_reader.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace orvo::testing {

// Reads `xml` into a freshly constructed model.
inline TNFe lerNFe(const std::string &xml) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = xml;
    EXPECT_TRUE(leitor.LerXml());
    return nfe;
}

// Texts of read values, so that one table holds fields of every type.
inline std::string v(const std::string &s) {
    return s;
}
inline std::string v(const char *s) {
    return s;
}
inline std::string v(int i) {
    return std::to_string(i);
}
inline std::string v(Currency c) {
    return c.ToString('.');
}
inline std::string v(double d) {
    return formatGeneral(d, '.');
}
template <typename E>
requires std::is_enum_v<E> std::string v(E e) {
    const std::string_view nome = enumName(e);
    return nome.empty() ? std::to_string(static_cast<int>(e)) : std::string(nome);
}
inline std::string data(TDateTime d) {
    return d == 0 ? "0" : dateToIso(d);
}
inline std::string dataHora(TDateTime d) {
    return d == 0 ? "0" : dateTimeToIso(d);
}
inline std::string hora(TDateTime d) {
    return timeToText(d);
}

struct Campo {
    const char *campo;
    std::string lido;
    std::string esperado;
};

inline void conferir(const std::vector<Campo> &campos) {
    for (const Campo &c : campos)
        EXPECT_EQ(c.lido, c.esperado) << c.campo;
}

// A minimal NF-e 4.00 around the given det elements (and whatever follows
// them up to, not including, total).
inline std::string documento(const std::string &itens, const std::string &versao = "4.00",
                             const std::string &resto = "<total><ICMSTot><vNF>1.00</vNF>"
                                                        "</ICMSTot></total>") {
    return "<NFe><infNFe Id=\"NFe35240512345678000195550010000012341123456786\" versao=\"" +
           versao + "\"><ide><cUF>35</cUF><tpNF>1</tpNF></ide>" + itens + resto + "</infNFe></NFe>";
}

// One item numbered 1 holding the given imposto content.
inline std::string itemComImposto(const std::string &imposto) {
    return "<det nItem=\"1\"><prod><cProd>1</cProd></prod><imposto>" + imposto + "</imposto></det>";
}

} // namespace orvo::testing
