/*
 * Checks the DFe code tables through the helpers in code_test_support.h. expectPairs converts each
 * member to its code and back, and expectNotFound checks that an unmatched text yields the first
 * entry's member with ok false. The file also covers the ICMS tables whose written and read texts
 * differ, the group and id suffixes, the full event-type table by ordinal, the per-model registry
 * of event readers, the state lists and the schema-name reader. The registry is process-wide
 * state, and readers registered by one test stay registered for the tests that follow.
 */
#include "model/codes/dfe_codes.h"

#include "code_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace orvo {
namespace {

// TtpIntegra and TIndicadorEx carry an empty code for their not-informed member, and that member
// must also be read back from the empty text.
TEST(DfeCodes, SimpleTablesConvertBothWays) {
    using enum TpcnTipoImpressao;
    expectPairs<TpcnTipoImpressao>({{tiSemGeracao, "0"},
                                    {tiRetrato, "1"},
                                    {tiPaisagem, "2"},
                                    {tiSimplificado, "3"},
                                    {tiNFCe, "4"},
                                    {tiMsgEletronica, "5"}},
                                   TipoImpressaoParaCodigo, CodigoParaTipoImpressao);
    using enum TpcnTipoEmissao;
    expectPairs<TpcnTipoEmissao>({{teNormal, "1"},
                                  {teContingencia, "2"},
                                  {teSCAN, "3"},
                                  {teDPEC, "4"},
                                  {teFSDA, "5"},
                                  {teSVCAN, "6"},
                                  {teSVCRS, "7"},
                                  {teSVCSP, "8"},
                                  {teOffLine, "9"}},
                                 TipoEmissaoParaCodigo, CodigoParaTipoEmissao);
    using enum TpcnTipoAmbiente;
    expectPairs<TpcnTipoAmbiente>({{taProducao, "1"}, {taHomologacao, "2"}}, TipoAmbienteParaCodigo,
                                  CodigoParaTipoAmbiente);
    using enum TpcnProcessoEmissao;
    expectPairs<TpcnProcessoEmissao>({{peAplicativoContribuinte, "0"},
                                      {peAvulsaFisco, "1"},
                                      {peAvulsaContribuinte, "2"},
                                      {peContribuinteAplicativoFisco, "3"}},
                                     ProcessoEmissaoParaCodigo, CodigoParaProcessoEmissao);
    using enum TpcnOrigemMercadoria;
    // oeVazio is the only member of this table with an empty code, and it converts both ways like
    // the others.
    expectPairs<TpcnOrigemMercadoria>({{oeNacional, "0"},
                                       {oeEstrangeiraImportacaoDireta, "1"},
                                       {oeEstrangeiraAdquiridaBrasil, "2"},
                                       {oeNacionalConteudoImportacaoSuperior40, "3"},
                                       {oeNacionalProcessosBasicos, "4"},
                                       {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
                                       {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
                                       {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
                                       {oeNacionalConteudoImportacaoSuperior70, "8"},
                                       {oeReservadoParaUsoFuturo, "9"},
                                       {oeVazio, ""}},
                                      OrigemMercadoriaParaCodigo, CodigoParaOrigemMercadoria);
    using enum TpcnindIEDest;
    // Codes need not be consecutive: inNaoContribuinte is "9".
    expectPairs<TpcnindIEDest>({{inContribuinte, "1"}, {inIsento, "2"}, {inNaoContribuinte, "9"}},
                               IndicadorIEDestParaCodigo, CodigoParaIndicadorIEDest);
    using enum TpcnindIncentivo;
    expectPairs<TpcnindIncentivo>({{iiSim, "1"}, {iiNao, "2"}}, IndicadorIncentivoParaCodigo,
                                  CodigoParaIndicadorIncentivo);
    using enum TtpIntegra;
    expectPairs<TtpIntegra>({{tiNaoInformado, ""}, {tiPagIntegrado, "1"}, {tiPagNaoIntegrado, "2"}},
                            TipoIntegracaoPagamentoParaCodigo, CodigoParaTipoIntegracaoPagamento);
    using enum TIndicadorEx;
    // tieNao is "0" even though it comes after tieSim's "1".
    expectPairs<TIndicadorEx>({{tieNenhum, ""}, {tieSim, "1"}, {tieNao, "0"}},
                              IndicadorExParaCodigo, CodigoParaIndicadorEx);
    using enum TpcnTipoNFe;
    expectPairs<TpcnTipoNFe>({{tnEntrada, "0"}, {tnSaida, "1"}}, TipoNFeParaCodigo,
                             CodigoParaTipoNFe);
}

// These tables are checked only in the reading direction. One ok flag is reused, and each read
// sets it.
TEST(DfeCodes, ReadOnlyTables) {
    bool ok = false;
    using enum TSituacaoDFe;
    const std::pair<const char *, TSituacaoDFe> situacoes[] = {
        {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}};
    for (const auto &[code, member] : situacoes) {
        EXPECT_EQ(CodigoParaSituacaoDFe(ok, code), member);
        EXPECT_TRUE(ok);
    }
    // "5" has no entry, so the first member, snAutorizado, comes back with ok false.
    expectNotFound(CodigoParaSituacaoDFe, "5", snAutorizado);

    using enum TpcteModal;
    const std::pair<const char *, TpcteModal> modais[] = {
        {"01", mdRodoviario},  {"02", mdAereo},      {"03", mdAquaviario},
        {"04", mdFerroviario}, {"05", mdDutoviario}, {"06", mdMultimodal}};
    for (const auto &[code, member] : modais) {
        EXPECT_EQ(CodigoParaModalTransporte(ok, code), member);
        EXPECT_TRUE(ok);
    }
    // Modal codes are two digits compared as text, so "1" does not match "01".
    expectNotFound(CodigoParaModalTransporte, "1", mdRodoviario);
}

// Every miss returns the first entry of its table, which is not always the member with the lowest
// code. For CSOSN it is csosnVazio, and for the payment-integration table it is the not-informed
// member. A leading space is not trimmed, and an empty text gets no special default.
TEST(DfeCodes, UnmatchedTextsGiveTheFirstEntrysMember) {
    expectNotFound(CodigoParaTipoAmbiente, "3", TpcnTipoAmbiente::taProducao);
    expectNotFound(CodigoParaTipoAmbiente, " 2", TpcnTipoAmbiente::taProducao);
    expectNotFound(CodigoParaTipoImpressao, "6", TpcnTipoImpressao::tiSemGeracao);
    expectNotFound(CodigoParaTipoEmissao, "0", TpcnTipoEmissao::teNormal);
    expectNotFound(CodigoParaProcessoEmissao, "", TpcnProcessoEmissao::peAplicativoContribuinte);
    expectNotFound(CodigoParaOrigemMercadoria, "10", TpcnOrigemMercadoria::oeNacional);
    expectNotFound(CodigoParaCSOSN, "104", TpcnCSOSNIcms::csosnVazio);
    expectNotFound(CodigoParaIndicadorIEDest, "", TpcnindIEDest::inContribuinte);
    expectNotFound(CodigoParaIndicadorIncentivo, "0", TpcnindIncentivo::iiSim);
    expectNotFound(CodigoParaTipoIntegracaoPagamento, "3", TtpIntegra::tiNaoInformado);
    expectNotFound(CodigoParaIndicadorEx, "2", TIndicadorEx::tieNenhum);
    expectNotFound(CodigoParaTipoNFe, "2", TpcnTipoNFe::tnEntrada);
}

// The ISSQN list starts with RTISSNenhum, whose code is "0" even though its value is the last in
// the enum.
TEST(DfeCodes, RegimeTributarioISSQNListStartsWithTheLastMember) {
    using enum TpcnRegTribISSQN;
    expectPairs<TpcnRegTribISSQN>({{RTISSNenhum, "0"},
                                   {RTISSMicroempresaMunicipal, "1"},
                                   {RTISSEstimativa, "2"},
                                   {RTISSSociedadeProfissionais, "3"},
                                   {RTISSCooperativa, "4"},
                                   {RTISSMEI, "5"},
                                   {RTISSMEEPP, "6"}},
                                  RegimeTributarioISSQNParaCodigo, CodigoParaRegimeTributarioISSQN);
    // Ordinal 6 confirms that RTISSNenhum is declared last, so the member returned on a miss is
    // not ordinal 0.
    static_assert(static_cast<int>(RTISSNenhum) == 6);
    expectNotFound(CodigoParaRegimeTributarioISSQN, "7", RTISSNenhum);
}

// Each CSOSN code is the digits of its member's name, and csosnVazio maps to the empty text.
TEST(DfeCodes, CSOSNCodesAreTheDigitsOfTheNames) {
    using enum TpcnCSOSNIcms;
    expectPairs<TpcnCSOSNIcms>({{csosnVazio, ""},
                                {csosn101, "101"},
                                {csosn102, "102"},
                                {csosn103, "103"},
                                {csosn201, "201"},
                                {csosn202, "202"},
                                {csosn203, "203"},
                                {csosn300, "300"},
                                {csosn400, "400"},
                                {csosn500, "500"},
                                {csosn900, "900"}},
                               CSOSNParaCodigo, CodigoParaCSOSN);
}

// Neither table has an empty entry, so "" misses and falls back to pis01 or cof01. Codes are
// compared as written, so "1" does not match "01", and "10" falls in a gap in the list.
TEST(DfeCodes, PISAndCOFINSHaveNoEmptyEntry) {
    using enum TpcnCstPis;
    expectPairs<TpcnCstPis>(
        {{pis01, "01"}, {pis02, "02"}, {pis03, "03"}, {pis04, "04"}, {pis05, "05"}, {pis06, "06"},
         {pis07, "07"}, {pis08, "08"}, {pis09, "09"}, {pis49, "49"}, {pis50, "50"}, {pis51, "51"},
         {pis52, "52"}, {pis53, "53"}, {pis54, "54"}, {pis55, "55"}, {pis56, "56"}, {pis60, "60"},
         {pis61, "61"}, {pis62, "62"}, {pis63, "63"}, {pis64, "64"}, {pis65, "65"}, {pis66, "66"},
         {pis67, "67"}, {pis70, "70"}, {pis71, "71"}, {pis72, "72"}, {pis73, "73"}, {pis74, "74"},
         {pis75, "75"}, {pis98, "98"}, {pis99, "99"}},
        CSTPISParaCodigo, CodigoParaCSTPIS);
    using enum TpcnCstCofins;
    expectPairs<TpcnCstCofins>(
        {{cof01, "01"}, {cof02, "02"}, {cof03, "03"}, {cof04, "04"}, {cof05, "05"}, {cof06, "06"},
         {cof07, "07"}, {cof08, "08"}, {cof09, "09"}, {cof49, "49"}, {cof50, "50"}, {cof51, "51"},
         {cof52, "52"}, {cof53, "53"}, {cof54, "54"}, {cof55, "55"}, {cof56, "56"}, {cof60, "60"},
         {cof61, "61"}, {cof62, "62"}, {cof63, "63"}, {cof64, "64"}, {cof65, "65"}, {cof66, "66"},
         {cof67, "67"}, {cof70, "70"}, {cof71, "71"}, {cof72, "72"}, {cof73, "73"}, {cof74, "74"},
         {cof75, "75"}, {cof98, "98"}, {cof99, "99"}},
        CSTCOFINSParaCodigo, CodigoParaCSTCOFINS);
    expectNotFound(CodigoParaCSTPIS, "", pis01);
    expectNotFound(CodigoParaCSTPIS, "10", pis01);
    expectNotFound(CodigoParaCSTCOFINS, "", cof01);
    expectNotFound(CodigoParaCSTCOFINS, "1", cof01);
}

// Writing gives the plain CST, while reading needs the member's own text, so several members write
// the same code but are read back from distinct texts.
TEST(DfeCodes, CSTICMSWritesThePlainCSTButReadsOnlyItsOwnText) {
    using enum TpcnCSTIcms;
    struct Case {
        TpcnCSTIcms member;
        const char *written;
        const char *read;
    };
    // cstICMSOutraUF writes "90" but is read only from "91". The Part and Rep members write plain
    // digits and are read from those digits followed by "part" or "rep".
    const Case cases[] = {
        {cstVazio, "", ""},           {cst00, "00", "00"},       {cst10, "10", "10"},
        {cst20, "20", "20"},          {cst30, "30", "30"},       {cst40, "40", "40"},
        {cst41, "41", "41"},          {cst45, "45", "45"},       {cst50, "50", "50"},
        {cst51, "51", "51"},          {cst60, "60", "60"},       {cst70, "70", "70"},
        {cst80, "80", "80"},          {cst81, "81", "81"},       {cst90, "90", "90"},
        {cstICMSOutraUF, "90", "91"}, {cstICMSSN, "SN", "SN"},   {cstPart10, "10", "10part"},
        {cstPart90, "90", "90part"},  {cstRep41, "41", "41rep"}, {cstRep60, "60", "60rep"},
        {cst02, "02", "02"},          {cst15, "15", "15"},       {cst53, "53", "53"},
        {cst61, "61", "61"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(CSTICMSParaCodigo(c.member), c.written);
        bool ok = false;
        EXPECT_EQ(CodigoParaCSTICMS(ok, c.read), c.member);
        EXPECT_TRUE(ok);
    }
    bool ok = false;
    // Reading back what cstPart10 wrote gives cst10.
    EXPECT_EQ(CodigoParaCSTICMS(ok, CSTICMSParaCodigo(cstPart10)), cst10);
    // Reading ignores case, so "sn", "10PART" and "41Rep" are all found.
    EXPECT_EQ(CodigoParaCSTICMS(ok, "sn"), cstICMSSN);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaCSTICMS(ok, "10PART"), cstPart10);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaCSTICMS(ok, "41Rep"), cstRep41);
    EXPECT_TRUE(ok);
    // "01" and "72" miss even though cst01 and cst72 exist, because those members have no readable
    // text. Misses fall back to cstVazio.
    expectNotFound(CodigoParaCSTICMS, "99", cstVazio);
    expectNotFound(CodigoParaCSTICMS, "01", cstVazio);
    expectNotFound(CodigoParaCSTICMS, "72", cstVazio);
    // These members have no written code either, and each gives "".
    for (auto member : {cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74})
        EXPECT_EQ(CSTICMSParaCodigo(member), "");
}

// Several CSOSN members share a group and an id: 103, 300 and 400 use those of 102, and 203 uses
// those of 202.
TEST(DfeCodes, ICMSGroupSuffixes) {
    using enum TpcnCSOSNIcms;
    struct Case {
        TpcnCSOSNIcms member;
        const char *grupo;
        const char *id;
    };
    const Case cases[] = {
        {csosnVazio, "", ""},     {csosn101, "101", "10c"}, {csosn102, "102", "10d"},
        {csosn103, "102", "10d"}, {csosn300, "102", "10d"}, {csosn400, "102", "10d"},
        {csosn201, "201", "10e"}, {csosn202, "202", "10f"}, {csosn203, "202", "10f"},
        {csosn500, "500", "10g"}, {csosn900, "900", "10h"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CSOSNParaSufixoGrupo(c.member), c.grupo) << enumName(c.member);
        EXPECT_EQ(CSOSNParaSufixoId(c.member), c.id) << enumName(c.member);
    }

    using enum TpcnCSTIcms;
    // CST ids are shared as well, with 40, 41 and 50 all giving "06". The Part members give "10a"
    // and the Rep members "10b". Members such as cst45, cstICMSOutraUF and cstICMSSN give "".
    const std::pair<TpcnCSTIcms, const char *> ids[] = {
        {cst00, "02"},     {cst10, "03"},      {cst20, "04"},      {cst30, "05"},
        {cst40, "06"},     {cst41, "06"},      {cst50, "06"},      {cst51, "07"},
        {cst60, "08"},     {cst70, "09"},      {cst80, "10"},      {cst81, "11"},
        {cst90, "12"},     {cstPart10, "10a"}, {cstPart90, "10a"}, {cstRep41, "10b"},
        {cstRep60, "10b"}, {cst02, "13"},      {cst15, "14"},      {cst53, "15"},
        {cst61, "16"},     {cst45, ""},        {cstVazio, ""},     {cstICMSOutraUF, ""},
        {cstICMSSN, ""},   {cst01, ""},        {cst74, ""},
    };
    for (const auto &[member, id] : ids)
        EXPECT_EQ(CSTICMSParaSufixoId(member), id) << enumName(member);
}

// One row per TpcnTpEvento member, holding its expected ordinal, code and name; an empty name
// means the member has none.
struct EventoCase {
    int ordinal;
    TpcnTpEvento member;
    const char *code;
    const char *name;
};

// clang-format off
const EventoCase kEventos[] = {
    {0, TpcnTpEvento::teNaoMapeado, "-99999", "NaoMapeado"},
    {1, TpcnTpEvento::teCCe, "110110", "CCe"},
    {2, TpcnTpEvento::teCancelamento, "110111", "Cancelamento"},
    {3, TpcnTpEvento::teManifDestConfirmacao, "210200", "ManifDestConfirmacao"},
    {4, TpcnTpEvento::teManifDestCiencia, "210210", "ManifDestCiencia"},
    {5, TpcnTpEvento::teManifDestDesconhecimento, "210220", "ManifDestDesconhecimento"},
    {6, TpcnTpEvento::teManifDestOperNaoRealizada, "210240", "ManifDestOperNaoRealizada"},
    {7, TpcnTpEvento::teEncerramento, "110112", "Encerramento"},
    {8, TpcnTpEvento::teEPEC, "110113", "EPEC"},
    {9, TpcnTpEvento::teInclusaoCondutor, "110114", "InclusaoCondutor"},
    {10, TpcnTpEvento::teMultiModal, "110160", "MultiModal"},
    {11, TpcnTpEvento::teRegistroPassagem, "310620", "RegistroPassagem"},
    {12, TpcnTpEvento::teRegistroPassagemBRId, "510620", "RegistroPassagemBRId"},
    {13, TpcnTpEvento::teEPECNFe, "110140", "EPECNFe"},
    {14, TpcnTpEvento::teRegistroCTe, "610600", "RegistroCTe"},
    {15, TpcnTpEvento::teRegistroPassagemNFeCancelado, "610501", "RegistroPassagemNFeCancelado"},
    {16, TpcnTpEvento::teRegistroPassagemNFeRFID, "610550", "RegistroPassagemNFeRFID"},
    {17, TpcnTpEvento::teCTeCancelado, "610601", "CTeCancelado"},
    {18, TpcnTpEvento::teMDFeCancelado, "610611", "MDFeCancelado"},
    {19, TpcnTpEvento::teVistoriaSuframa, "990900", "VistoriaSuframa"},
    {20, TpcnTpEvento::tePedProrrog1, "111500", "PedProrrog1"},
    {21, TpcnTpEvento::tePedProrrog2, "111501", "PedProrrog2"},
    {22, TpcnTpEvento::teCanPedProrrog1, "111502", "CanPedProrrog1"},
    {23, TpcnTpEvento::teCanPedProrrog2, "111503", "CanPedProrrog2"},
    {24, TpcnTpEvento::teEventoFiscoPP1, "411500", "EventoFiscoPP1"},
    {25, TpcnTpEvento::teEventoFiscoPP2, "411501", "EventoFiscoPP2"},
    {26, TpcnTpEvento::teEventoFiscoCPP1, "411502", "EventoFiscoCPP1"},
    {27, TpcnTpEvento::teEventoFiscoCPP2, "411503", "EventoFiscoCPP2"},
    {28, TpcnTpEvento::teRegistroPassagemNFe, "610500", "RegistroPassagemNFe"},
    {29, TpcnTpEvento::teConfInternalizacao, "990910", "ConfInternalizacao"},
    {30, TpcnTpEvento::teCTeAutorizado, "000000", "CTeAutorizado"},
    {31, TpcnTpEvento::teMDFeAutorizado, "610610", "MDFeAutorizado"},
    {32, TpcnTpEvento::tePrestDesacordo, "610110", "PrestDesacordo"},
    {33, TpcnTpEvento::teGTV, "110170", "GTV"},
    {34, TpcnTpEvento::teMDFeAutorizado2, "310610", "MDFeAutorizado2"},
    {35, TpcnTpEvento::teNaoEmbarque, "110115", "NaoEmbarque"},
    {36, TpcnTpEvento::teMDFeCancelado2, "310611", "MDFeCancelado2"},
    {37, TpcnTpEvento::teMDFeAutorizadoComCTe, "610614", "MDFeAutorizadoComCTe"},
    {38, TpcnTpEvento::teRegPasNfeProMDFe, "610510", "RegPasNfeProMDFe"},
    {39, TpcnTpEvento::teRegPasNfeProMDFeCte, "610514", "RegPasNfeProMDFeCte"},
    {40, TpcnTpEvento::teRegPasAutMDFeComCte, "610554", "RegPasAutMDFeComCte"},
    {41, TpcnTpEvento::teCancelamentoMDFeAutComCTe, "610615", "CancelamentoMDFeAutComCTe"},
    {42, TpcnTpEvento::teAverbacaoExportacao, "790700", "AverbacaoExportacao"},
    {43, TpcnTpEvento::teAutCteComplementar, "240130", "AutCteComplementar"},
    {44, TpcnTpEvento::teCancCteComplementar, "240131", "CancCteComplementar"},
    {45, TpcnTpEvento::teCTeSubstituicao, "240140", "CTeSubstituicao"},
    {46, TpcnTpEvento::teCTeAnulacao, "240150", "CTeAnulacao"},
    {47, TpcnTpEvento::teLiberacaoEPEC, "240160", "LiberacaoEPEC"},
    {48, TpcnTpEvento::teLiberacaoPrazoCanc, "240170", "LiberacaoPrazoCanc"},
    {49, TpcnTpEvento::teAutorizadoRedespacho, "440130", "AutorizadoRedespacho"},
    {50, TpcnTpEvento::teautorizadoRedespIntermed, "440140", "AutorizadoRedespIntermed"},
    {51, TpcnTpEvento::teAutorizadoSubcontratacao, "440150", "AutorizadoSubcontratacao"},
    {52, TpcnTpEvento::teautorizadoServMultimodal, "440160", "AutorizadoServMultimodal"},
    {53, TpcnTpEvento::teCancSubst, "110112", "CancelamentoPorSubstituicao"},
    {54, TpcnTpEvento::teAlteracaoPoltrona, "110116", "AlteracaoPoltrona"},
    {55, TpcnTpEvento::teComprEntrega, "110180", ""},
    {56, TpcnTpEvento::teCancComprEntrega, "110181", ""},
    {57, TpcnTpEvento::teInclusaoDFe, "110115", ""},
    {58, TpcnTpEvento::teAutorizadoSubstituicao, "240140", ""},
    {59, TpcnTpEvento::teAutorizadoAjuste, "240150", ""},
    {60, TpcnTpEvento::teLiberacaoPrazoCancelado, "240170", ""},
    {61, TpcnTpEvento::tePagamentoOperacao, "110116", ""},
    {62, TpcnTpEvento::teExcessoBagagem, "110117", "ExcessoBagagem"},
    {63, TpcnTpEvento::teEncerramentoFisco, "310112", "EncerramentoFisco"},
    {64, TpcnTpEvento::teComprEntregaNFe, "110130", "ComprEntregaNFe"},
    {65, TpcnTpEvento::teCancComprEntregaNFe, "110131", "CancComprEntregaNFe"},
    {66, TpcnTpEvento::teAtorInteressadoNFe, "110150", "AtorInteressadoNFe"},
    {67, TpcnTpEvento::teComprEntregaCTe, "610130", "ComprEntregaCTe"},
    {68, TpcnTpEvento::teCancComprEntregaCTe, "610131", "CancComprEntregaCTe"},
    {69, TpcnTpEvento::teConfirmaServMDFe, "110117", ""},
    {70, TpcnTpEvento::teAlteracaoPagtoServMDFe, "110118", ""},
    {71, TpcnTpEvento::teCancPrestDesacordo, "610111", "CancPrestDesacordo"},
    {72, TpcnTpEvento::teInsucessoEntregaCTe, "110190", "InsucessoEntregaCTe"},
    {73, TpcnTpEvento::teCancInsucessoEntregaCTe, "110191", "CancInsucessoEntregaCTe"},
    {74, TpcnTpEvento::teInsucessoEntregaNFe, "110192", ""},
    {75, TpcnTpEvento::teCancInsucessoEntregaNFe, "110193", ""},
    {76, TpcnTpEvento::teConcFinanceira, "110750", "ConcFinanceira"},
    {77, TpcnTpEvento::teCancConcFinanceira, "110751", "CancConcFinanceira"},
    {78, TpcnTpEvento::teRegistroPassagemMDFe, "510630", "RegistroPassagemMDFe"},
};
// clang-format on

TEST(TipoEvento, EveryMemberHasItsCodeAndName) {
    // Both this table and the enum's name list must hold 79 entries, so a member added to the enum
    // without a row here fails at once.
    ASSERT_EQ(std::size(kEventos), 79u);
    ASSERT_EQ(enumNames(TpcnTpEvento{}).size(), 79u);
    int semNome = 0;
    for (const auto &e : kEventos) {
        SCOPED_TRACE(e.code);
        // The ordinal check ties each row to the member's position, so a row out of order fails.
        EXPECT_EQ(static_cast<int>(e.member), e.ordinal);
        EXPECT_EQ(TipoEventoParaCodigo(e.member), e.code);
        EXPECT_EQ(TipoEventoParaNome(e.member), e.name);
        if (std::string_view(e.name).empty())
            ++semNome;
    }
    // Eleven members have no name, and the count catches a name gained or lost anywhere in the
    // table.
    EXPECT_EQ(semNome, 11);
}

// Codes are not unique: teCancSubst and teEncerramento both write "110112". Names also differ from
// the member spelling for teCancSubst and for the two members spelled with a lowercase "a".
TEST(TipoEvento, SharedCodesAndNameExceptions) {
    using enum TpcnTpEvento;
    EXPECT_EQ(TipoEventoParaCodigo(teCancSubst), "110112");
    EXPECT_EQ(TipoEventoParaCodigo(teEncerramento), "110112");
    EXPECT_EQ(TipoEventoParaNome(teCancSubst), "CancelamentoPorSubstituicao");
    EXPECT_EQ(TipoEventoParaNome(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
    EXPECT_EQ(TipoEventoParaNome(teautorizadoServMultimodal), "AutorizadoServMultimodal");
    EXPECT_EQ(TipoEventoParaNome(teInsucessoEntregaNFe), "");
    // 79 is one past the last member, and it gives "" for both the code and the name.
    EXPECT_EQ(TipoEventoParaCodigo(static_cast<TpcnTpEvento>(79)), "");
    EXPECT_EQ(TipoEventoParaNome(static_cast<TpcnTpEvento>(79)), "");
}

// This reader knows only "110112" and maps it to teEncerramento, which differs from the NFe
// reader's answer for the same code.
TpcnTpEvento leitorDeTeste(bool &ok, std::string_view s) {
    ok = s == "110112";
    return ok ? TpcnTpEvento::teEncerramento : TpcnTpEvento::teNaoMapeado;
}

// This reader accepts every text as teGTV. Had it replaced the NFe reader, "110111" would read as
// teGTV.
TpcnTpEvento outroLeitor(bool &ok, std::string_view) {
    ok = true;
    return TpcnTpEvento::teGTV;
}

// The NFe reader is present as the first entry before any registration, and model names are
// matched without regard to case.
TEST(ConversoresTipoEvento, TheNFeReaderIsThereFromTheFirstUse) {
    const auto &conversores = ConversoresTipoEvento();
    ASSERT_FALSE(conversores.empty());
    EXPECT_EQ(conversores.front().NomeDFe, "NFE");
    bool ok = false;
    // For the shared code "110112" the NFe reader gives teCancSubst, not teEncerramento.
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110112", "NFe"), TpcnTpEvento::teCancSubst);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110111", "nfe"), TpcnTpEvento::teCancelamento);
    EXPECT_TRUE(ok);
    // "110113" appears in the event table but is not accepted by the NFe reader, so it gives
    // teNaoMapeado with ok false.
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110113", "NFE"), TpcnTpEvento::teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST(ConversoresTipoEvento, SharedCodesResolvePerModel) {
    // The registration stays for the rest of the process, and no other test uses this name.
    RegistrarConversorTipoEvento(leitorDeTeste, "mdfeTeste");
    bool ok = false;
    // Lookup ignores case, so "MDFETESTE" finds the reader registered as "mdfeTeste", while "NFe"
    // still reaches the NFe reader.
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110112", "MDFETESTE"), TpcnTpEvento::teEncerramento);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110112", "NFe"), TpcnTpEvento::teCancSubst);
    EXPECT_TRUE(ok);
}

// A second registration under an existing name, in any case, is ignored, and a null reader is not
// registered. The size is compared with its value at the start, so earlier registrations do not
// matter.
TEST(ConversoresTipoEvento, TheFirstRegistrationOfANameStays) {
    const auto antes = ConversoresTipoEvento().size();
    RegistrarConversorTipoEvento(outroLeitor, "nfe");
    RegistrarConversorTipoEvento(nullptr, "SemLeitor");
    EXPECT_EQ(ConversoresTipoEvento().size(), antes);
    bool ok = false;
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110111", "NFe"), TpcnTpEvento::teCancelamento);
    EXPECT_TRUE(ok);
    // No two registered entries may share a name.
    std::set<std::string> nomes;
    for (const auto &c : ConversoresTipoEvento())
        EXPECT_TRUE(nomes.insert(c.NomeDFe).second) << c.NomeDFe;
}

// A model with no reader, or one whose registration was refused, reads every code as teNaoMapeado
// with ok false.
TEST(ConversoresTipoEvento, UnregisteredModelGivesNaoMapeado) {
    bool ok = true;
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110111", "CTe"), TpcnTpEvento::teNaoMapeado);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, "110111", "SemLeitor"), TpcnTpEvento::teNaoMapeado);
    EXPECT_FALSE(ok);
}

// CodigosUF and SiglasUF are parallel lists in the same order, so index i pairs a state's code
// with its abbreviation.
TEST(Estados, ListsAndIBGECodes) {
    const std::pair<int, const char *> estados[] = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
        {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
        {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
        {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};
    ASSERT_EQ(SiglasUF.size(), 27u);
    ASSERT_EQ(CodigosUF.size(), 27u);
    for (std::size_t i = 0; i < std::size(estados); ++i) {
        EXPECT_EQ(CodigosUF[i], estados[i].first);
        EXPECT_EQ(SiglasUF[i], estados[i].second);
        EXPECT_EQ(CodigoIBGEParaSiglaUF(estados[i].first), estados[i].second);
        EXPECT_EQ(SiglaUFParaCodigoIBGE(estados[i].second), estados[i].first);
    }
    // A code with no state, including zero and negative values, gives "".
    EXPECT_EQ(CodigoIBGEParaSiglaUF(99), "");
    EXPECT_EQ(CodigoIBGEParaSiglaUF(0), "");
    EXPECT_EQ(CodigoIBGEParaSiglaUF(-43), "");
    // The abbreviation must match exactly, so lower case, a leading space, an extra letter or an
    // unknown pair gives 0.
    for (const char *outro : {"", "sp", "EX", " SP", "SPX"})
        EXPECT_EQ(SiglaUFParaCodigoIBGE(outro), 0) << outro;
}

// The reader takes the text before the first underscore and prefixes "sch" unless it already
// begins with it. It then matches member names without regard to case, so "resnfe" still gives
// schresNFe.
TEST(SchemaDFe, SchemaAttributeGivesTheMember) {
    using enum TSchemaDFe;
    const std::pair<const char *, TSchemaDFe> cases[] = {
        {"procEventoNFe_v1.00.xsd", schprocEventoNFe},
        {"resNFe_v1.01.xsd", schresNFe},
        {"schresNFe", schresNFe},
        {"resnfe", schresNFe},
        {"resEvento_v1.01.xsd", schresEvento},
        {"procCTeSimp_v4.00.xsd", schprocCTeSimp},
        {"procGTVe_v4.00.xsd", schprocGTVe},
        {"schprocMDFe_x_y", schprocMDFe},
    };
    for (const auto &[text, member] : cases)
        EXPECT_EQ(CodigoParaSchemaDFe(text), member) << text;
}

// The "sch" check is case-sensitive, so "SCHresNFe" gets a second prefix, while an empty text or
// one starting with an underscore leaves just "sch". The failure must be a plain Exception, and
// catching EOrvoException first makes a throw of that type fail the test.
TEST(SchemaDFe, UnknownSchemaRaisesTheBaseException) {
    const std::pair<const char *, const char *> cases[] = {
        {"abc_v1.00.xsd", "\"schabc\" não é um valor TSchemaDFe válido."},
        {"SCHresNFe", "\"schSCHresNFe\" não é um valor TSchemaDFe válido."},
        {"", "\"sch\" não é um valor TSchemaDFe válido."},
        {"_resNFe", "\"sch\" não é um valor TSchemaDFe válido."},
    };
    for (const auto &[text, message] : cases) {
        try {
            CodigoParaSchemaDFe(text);
            ADD_FAILURE() << "no exception for " << text;
        } catch (const EOrvoException &) {
            ADD_FAILURE() << "must not be the pack's exception";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

} // namespace
} // namespace orvo
