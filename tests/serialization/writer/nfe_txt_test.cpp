/*
 * Tests how the TXT layout tables are built and how written values become TXT records.
 * MontarLayoutTXT builds the upper-cased layout text for one version. LinhasLayoutTXT splits it
 * into rows, and the helpers here split each row into its key and its record. A TGerador that
 * holds those rows and the NF-e TXT output takes values through gtNivel, which opens a group, and
 * gtCampo, which writes a field. gtAjustarRegistros then turns what was collected into the
 * finished CR LF text, beginning with the A record that carries the given id.
 */
#include "serialization/writer/nfe_txt.h"

#include "platform/util/strings.h"
#include "serialization/writer/gerador.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The non-empty rows of a layout, keys and alignment blanks dropped.
std::vector<std::string> registros(std::string_view versao) {
    std::vector<std::string> linhas;
    for (const std::string &l : LinhasLayoutTXT(MontarLayoutTXT(versao)))
        if (!l.empty())
            linhas.push_back(trim(l.substr(l.find('>') + 1)));
    return linhas;
}

std::vector<std::string> chaves(std::string_view versao) {
    std::vector<std::string> linhas;
    for (const std::string &l : LinhasLayoutTXT(MontarLayoutTXT(versao)))
        if (!l.empty())
            linhas.push_back(l.substr(0, l.find('>') + 1));
    return linhas;
}

// The lines of a finished TXT text (each ended by CR LF).
std::vector<std::string> linhasTXT(const std::string &texto) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // Each CR LF ends one line, and the search resumes two characters past it.
    for (std::size_t p; (p = texto.find("\r\n", inicio)) != std::string::npos; inicio = p + 2)
        linhas.push_back(texto.substr(inicio, p - inicio));
    // Text after the last CR LF is reported as a failure and left out of the lines.
    EXPECT_EQ(inicio, texto.size()) << "texto sem CR LF no fim";
    return linhas;
}

// A field writer with the 4.00 layout loaded, as the NF-e writer sets it up.
struct GeradorTXT {
    TGerador g;
    explicit GeradorTXT(std::string_view versao = "4.00") {
        // The writer reads its record rows from LayoutArquivoTXT, so this line is what enables TXT
        // output; a TGerador without it writes no text.
        g.LayoutArquivoTXT = LinhasLayoutTXT(MontarLayoutTXT(versao));
        g.SaidaTXT = &SaidaTXTNFe();
    }
    std::vector<std::string> ajustar(const std::string &id = "NFe123") {
        // The id replaces the ^ID^ place of the A record, which is always the first line returned.
        gtAjustarRegistros(g, id);
        return linhasTXT(g.ArquivoFormatoTXT);
    }
};

// ------------------------------------------------------------ layouts

TEST(NFeTXTLayout, TablesOfTheTwoVersionsBuilt) {
    const std::string texto = MontarLayoutTXT("4.00");
    // The two versions differ in row count: 130 rows for 4.00 and 118 for 3.10.
    EXPECT_EQ(registros("4.00").size(), 130u);
    EXPECT_EQ(registros("3.10").size(), 118u);
    // Every row upper-cased and ended by LF CR.
    EXPECT_EQ(texto.rfind("<B>", 0), 0u);
    EXPECT_EQ(texto.substr(texto.size() - 2), "\n\r");
    EXPECT_EQ(texto, upperAscii(texto));
    const std::vector<std::string> linhas = LinhasLayoutTXT(texto);
    // 260 is twice 130: an empty entry follows each row, which is why registros and chaves skip
    // empty lines.
    ASSERT_EQ(linhas.size(), 260u);
    EXPECT_EQ(linhas[1], "");
    EXPECT_EQ(linhas[3], "");

    // Older layouts and unknown texts have no table.
    for (const char *versao : {"2.00", "1.10", "3.00", "4.0", "4", ""})
        EXPECT_EQ(MontarLayoutTXT(versao), "") << versao;
}

TEST(NFeTXTLayout, RowsTypedFromTheLayouts) {
    const std::vector<std::string> r400 = registros("4.00");
    const std::vector<std::string> k400 = chaves("4.00");
    EXPECT_EQ(r400[0], "NOTA FISCAL|1");
    EXPECT_EQ(k400[0], "<B>");
    EXPECT_EQ(r400[1], "A|4.00|^ID^");
    EXPECT_EQ(r400[2], "B|CUF¨|CNF¨|NATOP¨|MOD¨|SERIE¨|NNF¨|DHEMI¨|DHSAIENT¨|TPNF¨|IDDEST¨|CMUNFG¨|"
                       "TPIMP¨|TPEMIS¨|CDV¨|TPAMB¨|FINNFE¨|INDFINAL¨|INDPRES¨|PROCEMI¨|VERPROC¨|"
                       "DHCONT¨|XJUST¨");
    EXPECT_EQ(r400[46], "N|");
    EXPECT_EQ(k400[46], "<N01>");
    EXPECT_EQ(r400[93], "UA3|VIPIDEVOL¨");
    EXPECT_EQ(k400[93], "<U60>");
    EXPECT_EQ(r400[125], "ZB|SAFRA¨|REF¨|QTOTMES¨|QTOTANT¨|QTOTGER¨|VFOR¨|VTOTDED¨|VLIQFOR¨");
    EXPECT_EQ(k400[125], "<ZC>");
    EXPECT_EQ(r400[129], "ZD07|IDCSRT¨|HASHCSRT¨");

    const std::vector<std::string> r310 = registros("3.10");
    const std::vector<std::string> k310 = chaves("3.10");
    EXPECT_EQ(r310[1], "A|3.10|^ID^");
    EXPECT_THAT(r310[2], HasSubstr("|NATOP¨|INDPAG¨|MOD¨|"));
    // Returns the first 3.10 row whose key and record name both match, or "(ausente)" so that
    // absent records can be asserted.
    const auto linha310 = [&](const std::string &chave, const std::string &nome) {
        for (std::size_t i = 0; i < r310.size(); ++i)
            if (k310[i] == chave && r310[i].substr(0, r310[i].find('|')) == nome)
                return r310[i];
        return std::string("(ausente)");
    };
    EXPECT_EQ(linha310("<F01>", "F"), "F|XLGR¨|NRO¨|XCPL¨|XBAIRRO¨|CMUN¨|XMUN¨|UF¨");
    EXPECT_EQ(linha310("<K01>", "K"), "K|NLOTE¨|QLOTE¨|DFAB¨|DVAL¨|VPMC¨");
    // In 3.10 the N row has no bar at all, while in 4.00 it is "N|".
    EXPECT_EQ(linha310("<N01>", "N"), "N");
    EXPECT_EQ(linha310("<N08>", "N08"), "N08|ORIG¨|CST¨|VBCSTRET¨|VICMSSTRET¨");
    EXPECT_EQ(linha310("<UA>", "UA"), "UA|IMPOSTODEVOL¨|PDEVOL¨|IPI¨|VIPIDEVOL¨");
    EXPECT_EQ(linha310("<YA>", "YA"), "YA|TPAG¨|VPAG¨|CARD¨|CNPJ¨|TBAND¨|CAUT¨");
    // Rows 3.10 shares with 4.00.
    EXPECT_EQ(linha310("<I52>", "I52"), "I52|NRE¨|CHNFE¨|QEXPORT¨");
    EXPECT_EQ(linha310("<ZC>", "ZB"), r400[125]);
    EXPECT_EQ(linha310("<X26>", "X33"), "X33|NLACRE¨");
    // Records 4.00 added.
    for (const auto &[chave, nome] :
         std::vector<std::pair<std::string, std::string>>{{"<F01>", "F02B"},
                                                          {"<I80>", "I80"},
                                                          {"<U50>", "UA"},
                                                          {"<YA01A>", "YA01"},
                                                          {"<ZD01>", "ZD01"}})
        EXPECT_EQ(linha310(chave, nome), "(ausente)") << chave;
}

// ------------------------------------------------------------ records

TEST(NFeTXTRegistros, FieldsFillTheRowsOfTheirGroup) {
    GeradorTXT t;
    t.g.gtNivel("B01");
    t.g.gtCampo("cUF", "35");
    t.g.gtCampo("natOp", "VENDA");
    t.g.gtNivel("O07");
    t.g.gtCampo("CST", "50");
    t.g.gtCampo("vBC", "100.00");
    t.g.gtCampo("pIPI", "5.0000");
    t.g.gtCampo("vIPI", "5.00");
    t.g.gtNivel("W01");
    // cUF and natOp go to the first and third places of the B row. vIPI fills both O10 and O11,
    // because a field fills every row of its group that names it. W, which has no field, still
    // appears.
    EXPECT_THAT(t.ajustar("NFe35240311222333000181550010000012341123456781"),
                ElementsAre("A|4.00|NFe35240311222333000181550010000012341123456781",
                            "B|35||VENDA|||||||||||||||||||", "O07|50|5.00",
                            "O10|100.00|5.0000|5.00", "O11|||5.00", "W"));
}

TEST(NFeTXTRegistros, UntouchedCopiesAreDroppedAndEmptyValuesClosePlaces) {
    GeradorTXT t;
    t.g.gtNivel("C01");
    t.g.gtCampo("xNome", "EMITENTE");
    t.g.gtCampo("xFant", "");
    t.g.gtCampo("CNPJ", "11222333000181");
    t.g.gtNivel("Q01");
    t.g.gtNivel("Q05");
    t.g.gtCampo("CST", "99");
    t.g.gtCampo("vBC", "10.00");
    // An empty xFant still closes its place. Q01, opened with no field, gives a bare "Q". vBC
    // fills Q07 as well as the Q05 group's own row.
    EXPECT_THAT(t.ajustar(), ElementsAre("C|EMITENTE||||||", "C02|11222333000181", "Q", "Q05|99|",
                                         "Q07|10.00||"));
}

// Each copy of a group's rows takes only the values written while it is
// the latest: a field one item never writes stays empty in its record.
TEST(NFeTXTRegistros, EachItemFillsOnlyItsOwnRecords) {
    GeradorTXT t;
    t.g.gtNivel("H01");
    t.g.gtCampo("nItem", "1");
    t.g.gtNivel("I01");
    t.g.gtCampo("cProd", "A1");
    t.g.gtNivel("H01");
    t.g.gtCampo("nItem", "2");
    t.g.gtNivel("I01");
    t.g.gtCampo("cProd", "B2");
    t.g.gtCampo("indEscala", "S");
    // Setting IDNivel directly makes the second H01 copy current again, so infAdProd fills item
    // 2's H record and leaves item 1's empty.
    t.g.IDNivel = "H01";
    t.g.gtCampo("infAdProd", "SO DO SEGUNDO");
    const std::vector<std::string> linhas = t.ajustar();
    ASSERT_EQ(linhas.size(), 4u);
    EXPECT_EQ(linhas[0], "H|1|");
    EXPECT_EQ(linhas[1], "I|A1||||||||||||||||||||||||");
    EXPECT_EQ(linhas[2], "H|2|SO DO SEGUNDO");
    EXPECT_EQ(linhas[3], "I|B2||||||||||||||||||||||S||");
}

TEST(NFeTXTRegistros, BarsAndLineBreaksInValuesBecomeBlanks) {
    GeradorTXT t;
    t.g.gtNivel("Z01");
    t.g.gtCampo("infAdFisco", "A|B");
    t.g.gtCampo("infCpl", "linha 1\r\nlinha 2\nlinha 3\rfim & <ok>");
    t.g.gtNivel("Z04");
    t.g.gtCampo("xCampo", "^ID^");
    t.g.gtCampo("xTexto", "|Z|X¨");
    // A bar and each CR LF, LF or CR become one blank. &, <, >, ¨ and a literal ^ID^ in a value
    // pass through unchanged.
    EXPECT_THAT(t.ajustar(),
                ElementsAre("Z|A B|linha 1 linha 2 linha 3 fim & <ok>", "Z04|^ID^| Z X¨"));
}

TEST(NFeTXTRegistros, RecordNamesWithAFinalLetterKeepItLowerCase) {
    GeradorTXT t;
    // The F and G rows, none of whose fields is given, are dropped.
    for (const char *id : {"C01", "E01", "F01", "G01", "N10a", "N10h", "U50", "U60", "YA01a"}) {
        t.g.gtNivel(id);
        for (const char *tag :
             {"CPF", "idEstrangeiro", "xNome", "Orig", "pDevol", "vIPIDevol", "tPag"})
            t.g.gtCampo(tag, "X");
    }
    // The layout is upper-cased, but record names ending in a letter print it lower-case, e.g.
    // C02a and N10h. tPag lands in the second place of YA01.
    EXPECT_THAT(t.ajustar(),
                ElementsAre("C|X||||||", "C02a|X", "E|X|||||", "E03|X", "E03a|X", "F02a|X",
                            "F02b|X", "G02a|X", "G02b|X", "GA03|X", "N10a|X||||||||||||||",
                            "N10h|X|||||||||||||||||", "UA|X", "UA3|X", "YA01||X|"));
}

TEST(NFeTXTRegistros, NothingWithoutALayoutOrAGroup) {
    // No layout (the option off): nothing is copied or filled.
    TGerador sem;
    sem.SaidaTXT = &SaidaTXTNFe();
    sem.gtNivel("B01");
    sem.gtCampo("cUF", "35");
    gtAjustarRegistros(sem, "NFe1");
    // The writer had no layout rows, so the groups and fields written above leave the text empty.
    EXPECT_EQ(sem.ArquivoFormatoTXT, "");

    // A closing group leaves no current group: later values fill nothing.
    GeradorTXT t;
    t.g.gtNivel("YA01a");
    t.g.gtCampo("vPag", "10.00");
    // An empty id closes YA01a, so the later vPag and vTroco fill nothing, and vPag keeps 10.00.
    t.g.gtNivel("");
    t.g.gtCampo("vPag", "99.00");
    t.g.gtCampo("vTroco", "1.00");
    EXPECT_THAT(t.ajustar(), ElementsAre("YA01|||10.00"));
}

TEST(NFeTXTRegistros, Layout310HasTheNotaFiscalLineOnlyWhereItsKeyIsOpened) {
    GeradorTXT t("3.10");
    t.g.gtNivel("B01");
    t.g.gtCampo("indPag", "0");
    t.g.gtNivel("N01");
    // In 3.10 indPag is the fourth field of B (CUF, CNF, NATOP, INDPAG), hence "B||||0". No NOTA
    // FISCAL line is printed because its key was never opened.
    EXPECT_THAT(t.ajustar("NFe1"), ElementsAre("A|3.10|NFe1", "B||||0|||||||||||||||||||", "N"));
}

} // namespace
} // namespace orvo
