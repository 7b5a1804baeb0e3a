/*
 * Exercises TOrvoXmlWriter through a small test subclass. GerarCampo turns a typed value into an
 * element according to its kind, size limits and occurrence; GerarCampoCNPJCPF picks and checks a
 * tax id; RegistrarAlerta formats problems into ListaDeAlertas. The fixture keeps one writer per
 * test, so alerts and option changes build up across the calls inside a test unless cleared.
 * Alerta rebuilds expected alerts in the default format, and Xml turns a missing node into
 * (nenhum) so absent elements compare as text.
 */
#include "serialization/dom/xml_writer.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvo {
namespace {

using K = TTipoCampoXml;

// A small message writer: an envEvento root with a few fields.
class TEventoTeste : public TOrvoXmlWriter {
public:
    using TOrvoXmlWriter::Opcoes;
    std::string CNPJ;
    std::string Justificativa;

    // Clears alerts and the document first, so every call rebuilds from scratch; success simply
    // means no field raised an alert.
    bool GerarXml() override {
        ListaDeAlertas().clear();
        Document().Clear();
        auto root = CriarElemento("envEvento");
        root->SetNamespace("http://www.portalfiscal.inf.br/nfe");
        root->SetAttribute("versao", "1.00");
        Document().SetRoot(std::move(root));
        TOrvoXmlNode *evento = Document().Root();
        // idLote is fixed at 42, while the CNPJ and xJust fields come from the public members each
        // test sets.
        evento->AppendChild(GerarCampo(K::tcxInteiro, "HP03", "idLote", 1, 15, 1, 42));
        evento->AppendChild(GerarCampoCNPJCPF("HP10", "HP11", CNPJ));
        evento->AppendChild(
            GerarCampo(K::tcxTexto, "HP20", "xJust", 15, 255, 1, Justificativa, "Justificativa"));
        return ListaDeAlertas().empty();
    }

protected:
    std::unique_ptr<TOrvoXmlWriterOptions> CriarOpcoes() override {
        return std::make_unique<TOrvoXmlWriterOptions>();
    }
};

// Null becomes (nenhum) so EXPECT_EQ can compare present and absent nodes through the same string.
std::string Xml(const std::unique_ptr<TOrvoXmlNode> &node) {
    return node ? node->OuterXml() : std::string("(nenhum)");
}

// Mirrors the default FormatoAlerta with %TAGNIVEL% replaced by nothing, which is why every result
// starts with TAG: ID:.
std::string Alerta(const std::string &id, const std::string &tag, const std::string &descricao,
                   const std::string &mensagem) {
    return "TAG: ID:" + id + "/" + tag + "(" + descricao + ") - " + mensagem + ".";
}

class XmlWriter : public ::testing::Test {
protected:
    TEventoTeste writer;
    // Returns a reference to the writer's live list, so a check made after more calls sees the
    // later alerts too.
    const std::vector<std::string> &alertas() { return writer.ListaDeAlertas(); }
};

TEST_F(XmlWriter, NewWriterDefaults) {
    const TOrvoXmlWriterOptions &opcoes = writer.Opcoes();
    EXPECT_EQ(opcoes.DecimalChar, '.');
    EXPECT_FALSE(opcoes.SomenteValidar);
    EXPECT_TRUE(opcoes.RetirarEspacos);
    EXPECT_TRUE(opcoes.RetirarAcentos);
    EXPECT_FALSE(opcoes.IdentarXML);
    EXPECT_FALSE(opcoes.SuprimirDecimais);
    EXPECT_EQ(opcoes.FormatoAlerta, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_EQ(opcoes.QuebraLinha, ";");
    EXPECT_EQ(writer.Document().SaveOptions().ToInt(), 6);
    EXPECT_EQ(writer.PrefixoPadrao(), "");
    EXPECT_EQ(writer.ObterNomeArquivo(), "");
    EXPECT_TRUE(alertas().empty());
}

// Occurrence 1 with no value still emits an empty element plus a Nenhum valor informado alert;
// occurrence 0 drops the empty field silently, and -1 drops even a 50-character value without any
// size alert.
TEST_F(XmlWriter, PresenceBySizeAndOccurrence) {
    const std::string descricao = "Identificação do estrangeiro";
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "HP30", "idEstrangeiro", 5, 20, 1, "", descricao)),
              "<idEstrangeiro></idEstrangeiro>");
    ASSERT_EQ(alertas().size(), 1u);
    EXPECT_EQ(alertas()[0], Alerta("HP30", "idEstrangeiro", descricao, "Nenhum valor informado"));

    writer.ListaDeAlertas().clear();
    EXPECT_EQ(writer.GerarCampo(K::tcxTexto, "HP30", "idEstrangeiro", 5, 20, 0, "", descricao),
              nullptr);
    EXPECT_EQ(writer.GerarCampo(K::tcxTexto, "HP30", "idEstrangeiro", 5, 20, -1,
                                std::string(50, 'x'), descricao),
              nullptr);
    EXPECT_TRUE(alertas().empty());
}

TEST_F(XmlWriter, SizeAlertsCarryTheValue) {
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "A1", "a", 2, 10, 1, "x")), "<a>x</a>");
    EXPECT_TRUE(alertas().empty()); // one character is never too short here
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "A2", "b", 5, 10, 1, "abc", "Bê")), "<b>abc</b>");
    // Occurrence 0 does not hide a non-empty value: abcdef is written and still alerts for
    // exceeding the maximum of 3.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "A3", "c", 1, 3, 0, "abcdef")), "<c>abcdef</c>");
    // Sizes count characters, not bytes.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "A4", "d", 1, 4, 1, "ação", "", false)),
              "<d>ação</d>");
    // Only A2 and A3 alert, each quoting the offending value in brackets; ação counts four
    // characters (more bytes) and so fits the maximum of 4.
    ASSERT_EQ(alertas().size(), 2u);
    EXPECT_EQ(alertas()[0], Alerta("A2", "b", "Bê", "Tamanho menor que o mínimo permitido [abc]"));
    EXPECT_EQ(alertas()[1], Alerta("A3", "c", "", "Tamanho maior que o máximo permitido [abcdef]"));
}

TEST_F(XmlWriter, DecimalKinds) {
    struct Case {
        K kind;
        // Held as a ValorXml, so one row can carry an int, a double or a string and GerarCampo
        // converts it by kind.
        ValorXml value;
        std::int16_t occurrence;
        char decimal;
        bool suppress;
        const char *expected;
    };
    // The rows show several rules. Separator and SuprimirDecimais are read on each call, and
    // suppression drops only an all-zero fraction (10, but 10.50). 1.005 rounds up to 1.01, and
    // text input accepts a comma (2,5). Unparsable text is written as zero, and a zero with
    // occurrence 0 gives no element.
    const Case cases[] = {
        {K::tcxDec2, 10, 1, '.', false, "<v>10.00</v>"},
        {K::tcxDec2, 10.0, 1, '.', true, "<v>10</v>"},
        {K::tcxDec2, 10, 1, ',', false, "<v>10,00</v>"},
        {K::tcxDec2, 0, 1, '.', false, "<v>0.00</v>"},
        {K::tcxDec2, 0.0, 0, '.', false, "(nenhum)"},
        {K::tcxDec2, 10.5, 1, '.', true, "<v>10.50</v>"},
        {K::tcxDec2, 1.005, 1, '.', false, "<v>1.01</v>"},
        {K::tcxDec3, std::string("2,5"), 1, '.', false, "<v>2.500</v>"},
        {K::tcxDec4, std::string("abc"), 1, '.', false, "<v>0.0000</v>"},
        {K::tcxDec10, 0.1234567891, 1, '.', false, "<v>0.1234567891</v>"},
        {K::tcxDec2, -3.5, 1, '.', false, "<v>-3.50</v>"},
    };
    for (const auto &c : cases) {
        // Options live on the writer, so each row sets both of them to keep the previous row's
        // setting from leaking in.
        writer.Opcoes().DecimalChar = c.decimal;
        writer.Opcoes().SuprimirDecimais = c.suppress;
        EXPECT_EQ(Xml(writer.GerarCampo(c.kind, "W16", "v", 1, 15, c.occurrence, c.value)),
                  c.expected);
    }
    EXPECT_TRUE(alertas().empty());

    // Minimum and maximum count the separator; the text is filled to the minimum.
    writer.Opcoes().DecimalChar = '.';
    writer.Opcoes().SuprimirDecimais = false;
    // W17 pads 1.50 with leading zeros up to 001.50; W18 still writes 100.00 despite the maximum
    // of 4 but alerts, quoting the value as 100.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxDec2, "W17", "v", 5, 5, 1, 1.5)), "<v>001.50</v>");
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxDec2, "W18", "v", 1, 4, 1, 100.0)), "<v>100.00</v>");
    ASSERT_EQ(alertas().size(), 1u);
    EXPECT_EQ(alertas()[0], Alerta("W18", "v", "", "Tamanho maior que o máximo permitido [100]"));
}

TEST_F(XmlWriter, IntegerTextAndDigitKinds) {
    // Text that is not an integer is written as 0 under occurrence 1 and gives no element under
    // occurrence 0.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxInteiro, "I1", "v", 1, 9, 1, "abc")), "<v>0</v>");
    EXPECT_EQ(writer.GerarCampo(K::tcxInteiro, "I2", "v", 1, 9, 0, "abc"), nullptr);
    // The minimum of 3 pads 7 to 007, and a double counts as an integer only when whole, so 3.5
    // below becomes 0.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxInteiro, "I3", "v", 3, 9, 1, 7)), "<v>007</v>");
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxInteiro, "I4", "v", 1, 9, 1, 3.0)), "<v>3</v>");
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxInteiro, "I5", "v", 1, 9, 1, 3.5)), "<v>0</v>");
    // tcxInteiro64 keeps a value past 32 bits intact, 2^40 here.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxInteiro64, "I6", "v", 1, 15, 1, std::int64_t{1} << 40)),
              "<v>1099511627776</v>");
    // tcxNumeroTexto pads digit text to the minimum, and a blank value under occurrence 0 counts
    // as empty.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxNumeroTexto, "I7", "v", 4, 9, 1, "12")), "<v>0012</v>");
    EXPECT_EQ(writer.GerarCampo(K::tcxNumeroTexto, "I8", "v", 4, 9, 0, " "), nullptr);
    // With the false argument, tcxTextoOriginal keeps inner and edge spaces as given.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTextoOriginal, "I9", "v", 0, 9, 1, " a  b ", "", false)),
              "<v> a  b </v>");
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxLogico, "L1", "v", 1, 5, 1, true)), "<v>true</v>");
    // A boolean false still counts as a value, so occurrence 0 writes it.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxLogico, "L2", "v", 1, 5, 0, false)), "<v>false</v>");
    EXPECT_TRUE(alertas().empty());

    // D1 gives no element yet still alerts Conteúdo inválido, and D2 keeps 12a in the output while
    // alerting; only all-digit text such as 0123 passes silently.
    EXPECT_EQ(writer.GerarCampo(K::tcxDigitos, "D1", "v", 0, 9, 0, ""), nullptr);
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxDigitos, "D2", "v", 0, 9, 1, "12a")), "<v>12a</v>");
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxDigitos, "D3", "v", 0, 9, 1, "0123")), "<v>0123</v>");
    ASSERT_EQ(alertas().size(), 2u);
    EXPECT_EQ(alertas()[0], Alerta("D1", "v", "", "Conteúdo inválido"));
    EXPECT_EQ(alertas()[1], Alerta("D2", "v", "", "Conteúdo inválido"));
}

TEST_F(XmlWriter, DateAndTimeKinds) {
    // One moment, 2024-05-01 10:20:30, is written in all eight date and time layouts and read back
    // in each.
    const DataHoraXml momento{EncodeDateTime(2024, 5, 1, 10, 20, 30)};
    const std::pair<K, const char *> cases[] = {
        {K::tcxData, "2024-05-01"},
        {K::tcxDataHora, "2024-05-01T10:20:30"},
        {K::tcxHora, "10:20:30"},
        {K::tcxDataCompacta, "20240501"},
        {K::tcxHoraCompacta, "102030"},
        {K::tcxDataBR, "01/05/2024"},
        {K::tcxDataHoraCompacta, "20240501102030"},
        {K::tcxDataUSA, "05/01/2024"},
    };
    TOrvoXmlDocument doc;
    for (const auto &[kind, text] : cases) {
        EXPECT_EQ(Xml(writer.GerarCampo(kind, "B09", "v", 0, 30, 1, momento)),
                  std::string("<v>") + text + "</v>");
        // What the writer writes, the reader of the same kind reads back.
        doc.LoadFromXml(std::string("<v>") + text + "</v>");
        // LerCampoTipado returns a variant that must hold DataHoraXml for these kinds; std::get
        // throws if it does not.
        const TDateTime lido = std::get<DataHoraXml>(LerCampoTipado(doc.Root(), kind)).Valor;
        // A time-only layout loses the date and a date-only one loses the time, so the expectation
        // is cut the same way with TimeOf or DateOf.
        const bool soHora = kind == K::tcxHora || kind == K::tcxHoraCompacta;
        const bool soData = kind == K::tcxData || kind == K::tcxDataCompacta ||
                            kind == K::tcxDataBR || kind == K::tcxDataUSA;
        EXPECT_EQ(lido, soHora   ? TimeOf(momento.Valor)
                        : soData ? DateOf(momento.Valor)
                                 : momento.Valor)
            << text;
    }
    EXPECT_TRUE(alertas().empty());

    // A zero date counts as no value: with occurrence 1 it gives an empty element and an alert,
    // and with occurrence 0 it gives no element, for date and time kinds alike.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxData, "B10", "dEmi", 10, 10, 1, DataHoraXml{0})),
              "<dEmi></dEmi>");
    EXPECT_EQ(writer.GerarCampo(K::tcxData, "B11", "dSaiEnt", 10, 10, 0, DataHoraXml{0}), nullptr);
    EXPECT_EQ(writer.GerarCampo(K::tcxHora, "B12", "hSaiEnt", 8, 8, 0, DataHoraXml{0}), nullptr);
    ASSERT_EQ(alertas().size(), 1u);
    EXPECT_EQ(alertas()[0], Alerta("B10", "dEmi", "", "Nenhum valor informado"));
}

TEST_F(XmlWriter, TextIsCleanedAndEscapedByTheDocument) {
    // Default options at work: \r\n becomes a single ;, the accents are removed, the run of three
    // spaces collapses, and & < > come out escaped in the serialized node.
    EXPECT_EQ(
        Xml(writer.GerarCampo(K::tcxTexto, "X1", "xObs", 1, 60, 1, "Linha 1\r\nAção   & <cia>")),
        "<xObs>Linha 1;Acao &amp; &lt;cia&gt;</xObs>");
    // These option changes affect only later calls; a lone \n is replaced by the new QuebraLinha
    // as well.
    writer.Opcoes().RetirarAcentos = false;
    writer.Opcoes().QuebraLinha = " | ";
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "X2", "xObs", 1, 60, 1, "Ação\nfim")),
              "<xObs>Ação | fim</xObs>");
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "X3", "xObs", 1, 60, 1, "a   b", "", false)),
              "<xObs>a   b</xObs>");
    // Only a value that is a whole CDATA section is written as one.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "ZX02", "qrCode", 1, 600, 1,
                                    "<![CDATA[https://x/?p=1&q=2]]>", "", false)),
              "<qrCode><![CDATA[https://x/?p=1&q=2]]></qrCode>");
    // Text that merely mentions CDATA is not treated as a section and stays plain.
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "X4", "xObs", 1, 60, 1, "sem CDATA aqui")),
              "<xObs>sem CDATA aqui</xObs>");
    EXPECT_TRUE(alertas().empty());
}

TEST_F(XmlWriter, AttributePrefixAndValidationOnly) {
    // The ninth argument is read as name = value with the spaces around both trimmed, giving
    // nItem="1".
    EXPECT_EQ(
        Xml(writer.GerarCampo(K::tcxTexto, "P1", "det", 1, 9, 1, "x", "", true, " nItem = 1 ")),
        "<det nItem=\"1\">x</det>");
    // The default prefix goes on both the opening and closing tag until it is reset to empty.
    writer.SetPrefixoPadrao("nfe");
    EXPECT_EQ(Xml(writer.GerarCampo(K::tcxTexto, "P2", "tag", 1, 9, 1, "y")),
              "<nfe:tag>y</nfe:tag>");
    writer.SetPrefixoPadrao("");
    // With SomenteValidar the field is still checked and its alert recorded, but no node is
    // returned.
    writer.Opcoes().SomenteValidar = true;
    EXPECT_EQ(writer.GerarCampo(K::tcxTexto, "P3", "tag", 3, 9, 1, "ab"), nullptr);
    ASSERT_EQ(alertas().size(), 1u);
    EXPECT_EQ(alertas()[0], Alerta("P3", "tag", "", "Tamanho menor que o mínimo permitido [ab]"));
}

TEST_F(XmlWriter, RegistrarAlerta) {
    // A message made only of spaces records nothing, so just one alert remains.
    writer.RegistrarAlerta("HP29", "CPF", "CPF", "Conteúdo inválido");
    writer.RegistrarAlerta("HP29", "CPF", "CPF", "   ");
    ASSERT_EQ(alertas().size(), 1u);
    EXPECT_EQ(alertas()[0], "TAG: ID:HP29/CPF(CPF) - Conteúdo inválido.");
    // Placeholders match case-sensitively, so %tag% stays as written; %TAGNIVEL% has no value and
    // vanishes, and the description is trimmed.
    writer.Opcoes().FormatoAlerta = "[%TAGNIVEL%] %ID% %TAG% %DESCRICAO% %MSG% %tag%";
    writer.RegistrarAlerta("A", "B", "  C  ", "D");
    EXPECT_EQ(alertas()[1], "[] A B C D %tag%");
}

TEST_F(XmlWriter, CnpjCpf) {
    struct Case {
        const char *text;
        bool required;
        bool fill;
        const char *xml;
        std::vector<std::string> alerts;
    };
    const std::string cpfInvalido = Alerta("HP11", "CPF", "CPF", "Conteúdo inválido");
    const std::string cnpjInvalido = Alerta("HP10", "CNPJ", "CNPJ", "Conteúdo inválido");
    const std::string tamanhoInvalido =
        Alerta("HP10-HP11", "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
    // Punctuation is stripped, 3 or 11 digits are read as CPF (HP11) and 12 or more as CNPJ
    // (HP10), and fill pads with zeros to 11 or 14. Without fill a short value stays as is and
    // also gets the joined HP10-HP11 size alert. An empty required value becomes an all-zero CNPJ
    // with an alert, while an empty optional one gives no element.
    const Case cases[] = {
        {"123.456.789-09", true, true, "<CPF>12345678909</CPF>", {}},
        {"123.456.789-00", true, true, "<CPF>12345678900</CPF>", {cpfInvalido}},
        {"191", true, true, "<CPF>00000000191</CPF>", {}},
        {"191", true, false, "<CPF>191</CPF>", {cpfInvalido, tamanhoInvalido}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"112223330001", true, true, "<CNPJ>00112223330001</CNPJ>", {cnpjInvalido}},
        {"112223330001", true, false, "<CNPJ>112223330001</CNPJ>", {cnpjInvalido, tamanhoInvalido}},
        {"", true, true, "<CNPJ>00000000000000</CNPJ>", {cnpjInvalido}},
        {"", false, true, "(nenhum)", {}},
        // Cut to its first 14 digits, which happen to form a valid CNPJ.
        {"112223330001819", true, true, "<CNPJ>11222333000181</CNPJ>", {tamanhoInvalido}},
    };
    for (const auto &c : cases) {
        // Alerts are cleared on every row so each row's list is compared on its own.
        writer.ListaDeAlertas().clear();
        EXPECT_EQ(Xml(writer.GerarCampoCNPJCPF("HP10", "HP11", c.text, c.required, c.fill)), c.xml)
            << c.text;
        EXPECT_EQ(alertas(), c.alerts) << c.text;
    }
}

TEST_F(XmlWriter, GerarXmlBuildsTheDocumentAndStartsEachRunClean) {
    // A valid CNPJ and a justification of at least 15 characters make the first run alert-free;
    // the default options strip the accent from digitação.
    writer.CNPJ = "11222333000181";
    writer.Justificativa = "Cancelamento por erro de digitação";
    EXPECT_TRUE(writer.GerarXml());
    // Document().Xml() ends with a newline, unlike the OuterXml strings of single nodes.
    EXPECT_EQ(writer.Document().Xml(),
              "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
              "<idLote>42</idLote><CNPJ>11222333000181</CNPJ>"
              "<xJust>Cancelamento por erro de digitacao</xJust></envEvento>\n");

    // curta has 5 characters against the xJust minimum of 15, so GerarXml returns false.
    writer.Justificativa = "curta";
    EXPECT_FALSE(writer.GerarXml());
    ASSERT_EQ(alertas().size(), 1u);
    EXPECT_EQ(alertas()[0], Alerta("HP20", "xJust", "Justificativa",
                                   "Tamanho menor que o mínimo permitido [curta]"));

    writer.Justificativa = "Justificativa suficiente";
    // The clear at the start of GerarXml removes the earlier alert, so this run ends with none.
    EXPECT_TRUE(writer.GerarXml());
    EXPECT_TRUE(alertas().empty());
}

} // namespace
} // namespace orvo
