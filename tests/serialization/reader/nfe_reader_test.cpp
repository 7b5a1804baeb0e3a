// The start of the reader (Id and version), the kinds of read and the
// groups of the document head.

#include "serialization/reader/nfe_reader_test_support.h"

#include "platform/exceptions.h"

namespace orvo {
namespace {

using namespace testing;

// Exercises TNFeR by wrapping test text in an NFe element with comInfNFe, then either setting
// Leitor.Arquivo on a reader bound to a model and calling LerXml, or passing the text to lerNFe
// and inspecting the returned TNFe. Tests that need a pre-filled model or the thrown exception
// build the reader by hand, because the model must exist before reading and is changed in place.
// The cases cover the Id and versao checks, which run before any group is read, the
// version-dependent choice of identification fields, how absent and present groups treat earlier
// model values, character references, date errors and reuse of one reader. comInfNFe writes the
// closing infNFe tag itself, so the opening passed in must be an unclosed infNFe start tag.
std::string comInfNFe(const std::string &abertura, const std::string &conteudo = "") {
    return "<NFe>" + abertura + conteudo + "</infNFe></NFe>";
}

// Each case breaks the start in one way: an Id with no digits after its prefix, a missing or empty
// Id, or a versao that is a letter, absent or has two dots. The versao cases use Id NFe3524, which
// passes, so only versao can be blamed.
TEST(TNFeRInicio, IdWithoutDigitsOrVersaoNotANumberStopsWithItsMessage) {
    struct Caso {
        const char *abertura;
        const char *mensagem;
    } casos[] = {
        {"<infNFe Id=\"NFe\" versao=\"4.00\">", "Não encontrei o atributo: Id"},
        {"<infNFe versao=\"4.00\">", "Não encontrei o atributo: Id"},
        {"<infNFe Id=\"\" versao=\"4.00\">", "Não encontrei o atributo: Id"},
        {"<infNFe Id=\"NFe3524\" versao=\"x\">", "Não encontrei o atributo: versao"},
        {"<infNFe Id=\"NFe3524\">", "Não encontrei o atributo: versao"},
        {"<infNFe Id=\"NFe3524\" versao=\"4.00.1\">", "Não encontrei o atributo: versao"},
    };
    // A fresh model and reader per case, so a cUF left by one case cannot hide a failure in the
    // next.
    for (const auto &c : casos) {
        TNFe nfe;
        TNFeR leitor(nfe);
        leitor.Leitor.Arquivo = comInfNFe(c.abertura, "<ide><cUF>35</cUF></ide>");
        try {
            // LerXml must throw; reaching the next line means the bad start was accepted.
            leitor.LerXml();
            ADD_FAILURE() << "sem erro: " << c.abertura;
        } catch (const EOrvoDFeException &e) {
            EXPECT_STREQ(e.what(), c.mensagem) << c.abertura;
        }
        // Nothing after the start was read.
        EXPECT_EQ(nfe.Ide.cUF, 0) << c.abertura;
    }
}

// EXPECT_THROW with Exception passes only if the thrown object can be caught as Exception, so
// callers catching the general type also stop on a bad start.
TEST(TNFeRInicio, TheErrorsAreGeneralExceptionsToo) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = comInfNFe("<infNFe Id=\"NFe\" versao=\"4.00\">");
    EXPECT_THROW(leitor.LerXml(), Exception);
}

// Single and double quotes and either attribute order are accepted; '4,00' with a comma still
// gives 4.0, and the long numeric key keeps its NFe prefix in ID.
TEST(TNFeRInicio, VersionAcceptsEitherDecimalSeparatorAndIdKeepsItsPrefix) {
    struct Caso {
        const char *abertura;
        const char *id;
        double versao;
    } casos[] = {
        {"<infNFe Id=\"NFe35240512345678000195550010000012341123456786\" versao=\"4.00\">",
         "NFe35240512345678000195550010000012341123456786", 4.0},
        {"<infNFe versao='4,00' Id='NFe1'>", "NFe1", 4.0},
        {"<infNFe Id=\"NFe1\" versao=\"3.10\">", "NFe1", 3.1},
    };
    for (const auto &c : casos) {
        const TNFe nfe = lerNFe(comInfNFe(c.abertura));
        EXPECT_EQ(nfe.infNFe.ID, c.id);
        EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, c.versao);
    }
}

// The nfeProc envelope carries 9.99, but Versao comes from infNFe's own attribute, 3.10.
TEST(TNFeRInicio, VersionOfInfNFeWinsOverTheEnvelopes) {
    const TNFe nfe =
        lerNFe("<nfeProc versao=\"9.99\"><NFe><infNFe Id=\"NFe1\" versao=\"3.10\"></infNFe>"
               "</NFe></nfeProc>");
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 3.1);
}

// Builds one document holding every ide and dest field whose reading depends on the version, with
// only versao varying, so the table below can compare what each version picks up.
std::string ideCompleta(const std::string &versao) {
    return comInfNFe("<infNFe Id=\"NFe1\" versao=\"" + versao + "\">",
                     "<ide><dEmi>2010-03-04</dEmi><dSaiEnt>2010-03-05</dSaiEnt>"
                     "<hSaiEnt>07:08:09</hSaiEnt><dhEmi>2024-05-10T14:30:00-03:00</dhEmi>"
                     "<dhSaiEnt>2024-05-11T15:31:01-03:00</dhSaiEnt><idDest>2</idDest>"
                     "<indFinal>1</indFinal><indPres>2</indPres><indIntermed>1</indIntermed>"
                     "</ide><dest><CNPJ>1</CNPJ><idEstrangeiro>X9</idEstrangeiro>"
                     "<indIEDest>2</indIEDest><IM>77</IM></dest>");
}

// In 2.00, dEmi and dSaiEnt come from the date-only fields with time 00:00:00, hSaiEnt is read as
// 07:08:09, and idDest, indFinal, indPres, indIntermed, idEstrangeiro and IM keep their defaults.
// From 3.10, dhEmi and dhSaiEnt fill the dates with their times, hSaiEnt stays 00:00:00, and
// indIEDest 2 reads as inIsento. Only 4.00 reads indIntermed.
TEST(TNFeRCabecalho, VersionDecidesWhichIdentificationFieldsAreRead) {
    struct Caso {
        const char *versao;
        const char *dEmi, *dSaiEnt, *hSaiEnt, *idDest, *indFinal, *indPres, *indIntermed;
        const char *idEstrangeiro, *indIEDest, *IM;
    } casos[] = {
        {"2.00", "2010-03-04T00:00:00", "2010-03-05T00:00:00", "07:08:09", "doInterna", "cfNao",
         "pcNao", "iiSemOperacao", "", "inContribuinte", ""},
        {"3.10", "2024-05-10T14:30:00", "2024-05-11T15:31:01", "00:00:00", "doInterestadual",
         "cfConsumidorFinal", "pcInternet", "iiSemOperacao", "X9", "inIsento", "77"},
        {"4.00", "2024-05-10T14:30:00", "2024-05-11T15:31:01", "00:00:00", "doInterestadual",
         "cfConsumidorFinal", "pcInternet", "iiOperacaoComIntermediador", "X9", "inIsento", "77"},
    };
    for (const auto &c : casos) {
        // Labels every failure inside the loop with the version being checked.
        SCOPED_TRACE(c.versao);
        const TNFe nfe = lerNFe(ideCompleta(c.versao));
        conferir({
            {"dEmi", dataHora(nfe.Ide.dEmi), c.dEmi},
            {"dSaiEnt", dataHora(nfe.Ide.dSaiEnt), c.dSaiEnt},
            {"hSaiEnt", hora(nfe.Ide.hSaiEnt), c.hSaiEnt},
            {"idDest", v(nfe.Ide.idDest), c.idDest},
            {"indFinal", v(nfe.Ide.indFinal), c.indFinal},
            {"indPres", v(nfe.Ide.indPres), c.indPres},
            {"indIntermed", v(nfe.Ide.indIntermed), c.indIntermed},
            {"idEstrangeiro", nfe.Dest.idEstrangeiro, c.idEstrangeiro},
            {"indIEDest", v(nfe.Dest.indIEDest), c.indIEDest},
            {"IM", nfe.Dest.IM, c.IM},
        });
    }
}

// With 4.00, hSaiEnt is not read, so the 10:11:12 set before reading survives even though the text
// holds 07:08:09.
TEST(TNFeRCabecalho, FromVersion3TheExitTimeKeepsItsModelValue) {
    TNFe nfe;
    nfe.Ide.hSaiEnt = EncodeTime(10, 11, 12);
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = ideCompleta("4.00");
    leitor.LerXml();
    EXPECT_EQ(hora(nfe.Ide.hSaiEnt), "10:11:12");
}

// cNF absent, as in the first case, or parsing to zero with one or eight digits, is stored as -2;
// otherwise leading zeros are dropped, so 00012345 becomes 12345.
TEST(TNFeRCabecalho, NumericCodeOfZeroOrAbsentIsStoredAsMinusTwo) {
    for (const char *ide : {"<ide><cUF>35</cUF></ide>", "<ide><cNF>0</cNF></ide>",
                            "<ide><cNF>00000000</cNF></ide>"}) {
        const TNFe nfe = lerNFe(comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">", ide));
        EXPECT_EQ(nfe.Ide.cNF, -2) << ide;
    }
    const TNFe nfe =
        lerNFe(comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">", "<ide><cNF>00012345</cNF></ide>"));
    EXPECT_EQ(nfe.Ide.cNF, 12345);
}

// The text has no groups at all, only the infNFe start, so every pre-filled value shows whether
// the reader touches a group it never saw.
TEST(TNFeRCabecalho, AbsentGroupsLeaveTheModelAsItWas) {
    TNFe nfe;
    nfe.Ide.natOp = "mantida";
    nfe.Ide.NFref.New().refNFe = "mantida";
    nfe.Emit.xNome = "mantido";
    nfe.Retirada.xNome = "mantido";
    nfe.Dest.xNome = "mantido";
    nfe.autXML.New().CNPJCPF = "apagado";
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">");
    ASSERT_TRUE(leitor.LerXml());
    EXPECT_EQ(nfe.Ide.natOp, "mantida");
    EXPECT_EQ(nfe.Ide.NFref.Count(), 1);
    EXPECT_EQ(nfe.Emit.xNome, "mantido");
    EXPECT_EQ(nfe.Retirada.xNome, "mantido");
    // Without dest only the indicator changes; autXML is always cleared.
    EXPECT_EQ(nfe.Dest.xNome, "mantido");
    // The indicator becomes inNaoContribuinte, not the inContribuinte that a dest without
    // indIEDest gives, so this reset happens without any dest group.
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
    EXPECT_EQ(nfe.autXML.Count(), 0);
}

// emit holds only xNome and an enderEmit with xLgr; fields it omits, such as xFant and fone, are
// overwritten with empty text rather than kept.
TEST(TNFeRCabecalho, APresentGroupOverwritesEveryFieldItReads) {
    TNFe nfe;
    nfe.Emit.xFant = "antigo";
    nfe.Emit.EnderEmit.fone = "antigo";
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">",
                                      "<emit><xNome>Novo</xNome><enderEmit><xLgr>R</xLgr>"
                                      "</enderEmit></emit>");
    leitor.LerXml();
    EXPECT_EQ(nfe.Emit.xNome, "Novo");
    EXPECT_EQ(nfe.Emit.xFant, "");
    EXPECT_EQ(nfe.Emit.EnderEmit.fone, "");
    EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal); // the empty text's member
}

// A dest lacking indIEDest in 4.00 gets inContribuinte, and the CPF is stored in the shared
// CNPJCPF field.
TEST(TNFeRCabecalho, DestWithoutIndicatorInVersion4GivesTheEmptyTextMember) {
    const TNFe nfe =
        lerNFe(comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">", "<dest><CPF>123</CPF></dest>"));
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
    EXPECT_EQ(nfe.Dest.CNPJCPF, "123");
}

// natOp decodes named, decimal and hex references (&#65; to A, &#x42; to B, &eacute; to é) and
// leaves the unterminated &b as it is; refNFe keeps its raw text; xNome is also trimmed of its
// surrounding spaces.
TEST(TNFeRCabecalho, CharacterReferencesAreDecodedInTextButNotInRawFields) {
    const TNFe nfe =
        lerNFe(comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">",
                         "<ide><natOp>A&amp;B &lt;C&gt; &#65;&#x42; &eacute; a &b</natOp>"
                         "<NFref><refNFe>35&amp;1</refNFe></NFref></ide>"
                         "<emit><xNome>  Espa&ccedil;os  </xNome></emit>"));
    EXPECT_EQ(nfe.Ide.natOp, "A&B <C> AB é a &b");
    EXPECT_EQ(nfe.Ide.NFref[0].refNFe, "35&amp;1");
    EXPECT_EQ(nfe.Emit.xNome, "Espaços");
}

// natOp comes before dhEmi, so it is already stored when the bad date throws. Month 13 and hour 25
// give specific messages, while a non-digit month only needs to throw EConvertError.
TEST(TNFeRCabecalho, MalformedDateStopsWithTheFieldsBeforeItRead) {
    struct Caso {
        const char *ide;
        const char *mensagem;
    } casos[] = {
        {"<ide><natOp>Venda</natOp><dhEmi>2024-13-01T10:00:00</dhEmi></ide>", "Data inválida"},
        {"<ide><natOp>Venda</natOp><dhEmi>2024-05-10T25:00:00</dhEmi></ide>", "Hora inválida"},
        {"<ide><natOp>Venda</natOp><dhEmi>2024-0x-10T10:00:00</dhEmi></ide>", ""},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        TNFeR leitor(nfe);
        leitor.Leitor.Arquivo = comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">", c.ide);
        try {
            leitor.LerXml();
            ADD_FAILURE() << "sem erro: " << c.ide;
        } catch (const EConvertError &e) {
            // An empty mensagem means any EConvertError message is accepted.
            if (*c.mensagem) {
                EXPECT_STREQ(e.what(), c.mensagem);
            }
        }
        EXPECT_EQ(nfe.Ide.natOp, "Venda");
    }
}

// The first read fills nfe with one item; then the reader's NFe pointer is moved to a fresh model
// and given a text with no det. outra must hold only the second text's values, with no item
// carried over, and nfe must keep nNF 1.
TEST(TNFeRCabecalho, AReaderServesAnotherTextAfterTheFirst) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = comInfNFe("<infNFe Id=\"NFe1\" versao=\"4.00\">",
                                      "<ide><nNF>1</nNF></ide>" + itemComImposto(""));
    // The total group is appended after the closing NFe tag, so it lies outside the document's
    // root element.
    leitor.Leitor.Arquivo += "<total></total>";
    leitor.LerXml();
    EXPECT_EQ(nfe.Det.Count(), 1);
    TNFe outra;
    leitor.NFe = &outra;
    leitor.Leitor.Arquivo =
        comInfNFe("<infNFe Id=\"NFe2\" versao=\"4.00\">", "<ide><nNF>2</nNF></ide>");
    ASSERT_TRUE(leitor.LerXml());
    EXPECT_EQ(outra.infNFe.ID, "NFe2");
    EXPECT_EQ(outra.Ide.nNF, 2);
    EXPECT_EQ(outra.Det.Count(), 0);
    EXPECT_EQ(nfe.Ide.nNF, 1);
}

// Money and quantities hold four decimals, rounded ties to even; double
// fields keep the value read; "." and "," both serve as decimal mark.
TEST(TNFeRValores, DecimalsInEitherFormAndRoundingToFourPlaces) {
    struct Caso {
        const char *texto;
        const char *moeda;   // vProd, a money field
        const char *double_; // vUnCom, a double field
    } casos[] = {
        {"10.50", "10.5", "10.5"},
        {"10,50", "10.5", "10.5"},
        {"1.234,56", "1234.56", "1234.56"},
        {"1,234.56", "1234.56", "1234.56"},
        {"0.00005", "0", "5e-05"},
        {"0.00015", "0.0002", "0.00015"},
        {"0.00025", "0.0002", "0.00025"},
        {"2.71828", "2.7183", "2.71828"},
        {"-1.23455", "-1.2346", "-1.23455"},
        {"abc", "0", "0"},
        {"", "0", "0"},
    };
    // Worked cases: 0.00015 and 0.00025 both round to 0.0002, and 0.00005 to 0. The texts 1.234,56
    // and 1,234.56 both give 1234.56. Non-numeric and empty text give 0 in both kinds of field.
    for (const auto &c : casos) {
        // The same text goes into vUnCom and vProd of one item, so each case compares the two
        // kinds of field on identical input.
        const std::string item = "<det nItem=\"1\"><prod><vUnCom>" + std::string(c.texto) +
                                 "</vUnCom><vProd>" + c.texto + "</vProd></prod></det>";
        const TNFe nfe = lerNFe(documento(item));
        ASSERT_EQ(nfe.Det.Count(), 1);
        EXPECT_EQ(v(nfe.Det[0].Prod.vProd), c.moeda) << c.texto;
        EXPECT_EQ(v(nfe.Det[0].Prod.vUnCom), c.double_) << c.texto;
    }
}

} // namespace
} // namespace orvo
