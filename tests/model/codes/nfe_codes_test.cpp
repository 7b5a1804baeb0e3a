/*
 * Checks that each NF-e code table in model/codes/nfe_codes.h converts in both directions: each
 * enum member writes to its exact text, and each text reads back to its member. Most tables go
 * through expectPairs, which gets the pairs and the member-to-text and text-to-member functions.
 * The text-to-member functions take a bool out-parameter first and the text second. Other tests
 * pin the cases a plain round trip cannot show: enum ordinals that differ from list order, texts
 * that read to one member, members valued 255, the member returned for unmatched text, and letter
 * case on reading.
 */
#include "model/codes/nfe_codes.h"

#include "code_test_support.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Tables for the identification, issuer and legal-act fields. A member paired with "" writes as
// empty text, and empty text reads back to that member.
TEST(NFeCodes, IdentificationAndIssuerTables) {
    using enum TpcnIndicadorPagamento;
    // The empty-text member ipNenhum is listed last here, so unmatched text does not fall back to
    // it; UnmatchedTextsGiveTheFirstEntrysMember expects ipVista.
    expectPairs<TpcnIndicadorPagamento>(
        {{ipVista, "0"}, {ipPrazo, "1"}, {ipOutras, "2"}, {ipNenhum, ""}},
        IndicadorPagamentoParaCodigo, CodigoParaIndicadorPagamento);
    using enum TpcnFinalidadeNFe;
    expectPairs<TpcnFinalidadeNFe>({{fnNormal, "1"},
                                    {fnComplementar, "2"},
                                    {fnAjuste, "3"},
                                    {fnDevolucao, "4"},
                                    {fnCredito, "5"},
                                    {fnDebito, "6"}},
                                   FinalidadeNFeParaCodigo, CodigoParaFinalidadeNFe);
    using enum TpcnDestinoOperacao;
    expectPairs<TpcnDestinoOperacao>({{doInterna, "1"}, {doInterestadual, "2"}, {doExterior, "3"}},
                                     DestinoOperacaoParaCodigo, CodigoParaDestinoOperacao);
    using enum TpcnConsumidorFinal;
    expectPairs<TpcnConsumidorFinal>({{cfNao, "0"}, {cfConsumidorFinal, "1"}},
                                     ConsumidorFinalParaCodigo, CodigoParaConsumidorFinal);
    using enum TpcnPresencaComprador;
    expectPairs<TpcnPresencaComprador>({{pcNao, "0"},
                                        {pcPresencial, "1"},
                                        {pcInternet, "2"},
                                        {pcTeleatendimento, "3"},
                                        {pcEntregaDomicilio, "4"},
                                        {pcPresencialForaEstabelecimento, "5"},
                                        {pcOutros, "9"}},
                                       PresencaCompradorParaCodigo, CodigoParaPresencaComprador);
    using enum TindIntermed;
    // iiSemOperacao, paired with "", is listed first; unmatched text such as "2" reads back to it.
    expectPairs<TindIntermed>(
        {{iiSemOperacao, ""}, {iiOperacaoSemIntermediador, "0"}, {iiOperacaoComIntermediador, "1"}},
        IndicadorIntermediadorParaCodigo, CodigoParaIndicadorIntermediador);
    using enum TpcnECFModRef;
    // These codes are letter-and-digit pairs; "2E" is not among them and reads as the empty member
    // ECFModRefVazio.
    expectPairs<TpcnECFModRef>(
        {{ECFModRefVazio, ""}, {ECFModRef2B, "2B"}, {ECFModRef2C, "2C"}, {ECFModRef2D, "2D"}},
        ECFModRefParaCodigo, CodigoParaECFModRef);
    using enum TpcnIndicadorProcesso;
    expectPairs<TpcnIndicadorProcesso>({{ipSEFAZ, "0"},
                                        {ipJusticaFederal, "1"},
                                        {ipJusticaEstadual, "2"},
                                        {ipSecexRFB, "3"},
                                        {ipCONFAZ, "4"},
                                        {ipOutros, "9"}},
                                       IndicadorProcessoParaCodigo, CodigoParaIndicadorProcesso);
    using enum TtpAto;
    // Codes are zero padded to two digits, so "8" does not match "08" and reads as taNenhum.
    expectPairs<TtpAto>({{taNenhum, ""},
                         {taTermoAcordo, "08"},
                         {taRegimeEspecial, "10"},
                         {taAutorizacaoEspecifica, "12"},
                         {taAjusteSNIEF, "14"},
                         {taConvenioICMS, "15"}},
                        TipoAtoParaCodigo, CodigoParaTipoAto);
}

// Tables for the item, import, vehicle and weapon fields.
TEST(NFeCodes, ItemTables) {
    using enum TpcnIndEscala;
    // Codes are letters; reading also accepts "s" and "n" (see LetterCaseIsIgnoredWhenReading).
    expectPairs<TpcnIndEscala>({{ieRelevante, "S"}, {ieNaoRelevante, "N"}, {ieNenhum, ""}},
                               IndicadorEscalaParaCodigo, CodigoParaIndicadorEscala);
    using enum TpcnTipoViaTransp;
    // Codes from 10 up are two characters, and "14" lies past the last one, 13.
    expectPairs<TpcnTipoViaTransp>({{tvMaritima, "1"},
                                    {tvFluvial, "2"},
                                    {tvLacustre, "3"},
                                    {tvAerea, "4"},
                                    {tvPostal, "5"},
                                    {tvFerroviaria, "6"},
                                    {tvRodoviaria, "7"},
                                    {tvConduto, "8"},
                                    {tvMeiosProprios, "9"},
                                    {tvEntradaSaidaFicta, "10"},
                                    {tvCourier, "11"},
                                    {tvEmMaos, "12"},
                                    {tvPorReboque, "13"}},
                                   TipoViaTranspParaCodigo, CodigoParaTipoViaTransp);
    using enum TpcnTipoIntermedio;
    expectPairs<TpcnTipoIntermedio>(
        {{tiContaPropria, "1"}, {tiContaOrdem, "2"}, {tiEncomenda, "3"}}, TipoIntermedioParaCodigo,
        CodigoParaTipoIntermedio);
    using enum TpcnTipoOperacao;
    // toOutros is declared fourth but writes as "0", below the other codes.
    expectPairs<TpcnTipoOperacao>({{toVendaConcessionaria, "1"},
                                   {toFaturamentoDireto, "2"},
                                   {toVendaDireta, "3"},
                                   {toOutros, "0"}},
                                  TipoOperacaoVeiculoParaCodigo, CodigoParaTipoOperacaoVeiculo);
    // toOutros has ordinal 3 but code "0", so the conversion must go through the table rather than
    // formatting the ordinal.
    static_assert(static_cast<int>(toOutros) == 3);
    using enum TpcnCondicaoVeiculo;
    expectPairs<TpcnCondicaoVeiculo>({{cvAcabado, "1"}, {cvInacabado, "2"}, {cvSemiAcabado, "3"}},
                                     CondicaoVeiculoParaCodigo, CodigoParaCondicaoVeiculo);
    using enum TpcnTipoArma;
    expectPairs<TpcnTipoArma>({{taUsoPermitido, "0"}, {taUsoRestrito, "1"}}, TipoArmaParaCodigo,
                              CodigoParaTipoArma);
    using enum TindImport;
    expectPairs<TindImport>({{iiNacional, "0"}, {iiImportado, "1"}}, IndicadorImportacaoParaCodigo,
                            CodigoParaIndicadorImportacao);
}

// Tables for the ICMS, PIS/COFINS ST and ISSQN fields of an item.
TEST(NFeCodes, ItemTaxTables) {
    using enum TpcnDeterminacaoBaseIcms;
    // dbiNenhum, paired with "", sits last; unmatched "4" therefore reads as
    // dbiMargemValorAgregado, the first entry.
    expectPairs<TpcnDeterminacaoBaseIcms>({{dbiMargemValorAgregado, "0"},
                                           {dbiPauta, "1"},
                                           {dbiPrecoTabelado, "2"},
                                           {dbiValorOperacao, "3"},
                                           {dbiNenhum, ""}},
                                          DeterminacaoBaseICMSParaCodigo,
                                          CodigoParaDeterminacaoBaseICMS);
    using enum TpcnDeterminacaoBaseIcmsST;
    // dbisNaoInformado, valued 255, is left out here; NotInformedValue255 covers its empty text.
    expectPairs<TpcnDeterminacaoBaseIcmsST>({{dbisPrecoTabelado, "0"},
                                             {dbisListaNegativa, "1"},
                                             {dbisListaPositiva, "2"},
                                             {dbisListaNeutra, "3"},
                                             {dbisMargemValorAgregado, "4"},
                                             {dbisPauta, "5"},
                                             {dbisValordaOperacao, "6"}},
                                            DeterminacaoBaseICMSSTParaCodigo,
                                            CodigoParaDeterminacaoBaseICMSST);
    using enum TpcnMotivoDesoneracaoICMS;
    // Codes skip from 12 to 16 and then to 90, so "13", "14", "15" and "91" are unmatched and read
    // as mdiTaxi.
    expectPairs<TpcnMotivoDesoneracaoICMS>({{mdiTaxi, "1"},
                                            {mdiDeficienteFisico, "2"},
                                            {mdiProdutorAgropecuario, "3"},
                                            {mdiFrotistaLocadora, "4"},
                                            {mdiDiplomaticoConsular, "5"},
                                            {mdiAmazoniaLivreComercio, "6"},
                                            {mdiSuframa, "7"},
                                            {mdiVendaOrgaosPublicos, "8"},
                                            {mdiOutros, "9"},
                                            {mdiDeficienteCondutor, "10"},
                                            {mdiDeficienteNaoCondutor, "11"},
                                            {mdiOrgaoFomento, "12"},
                                            {mdiOlimpiadaRio2016, "16"},
                                            {mdiSolicitadoFisco, "90"}},
                                           MotivoDesoneracaoICMSParaCodigo,
                                           CodigoParaMotivoDesoneracaoICMS);
    using enum TmotRedAdRem;
    expectPairs<TmotRedAdRem>({{motTranspColetivo, "1"}, {motOutros, "9"}},
                              MotivoReducaoAdRemParaCodigo, CodigoParaMotivoReducaoAdRem);
    using enum TIndSomaPISST;
    expectPairs<TIndSomaPISST>({{ispNenhum, ""}, {ispPISSTNaoCompoe, "0"}, {ispPISSTCompoe, "1"}},
                               IndicadorSomaPISSTParaCodigo, CodigoParaIndicadorSomaPISST);
    using enum TIndSomaCOFINSST;
    expectPairs<TIndSomaCOFINSST>(
        {{iscNenhum, ""}, {iscCOFINSSTNaoCompoe, "0"}, {iscCOFINSSTCompoe, "1"}},
        IndicadorSomaCOFINSSTParaCodigo, CodigoParaIndicadorSomaCOFINSST);
    using enum TpcnISSQNcSitTrib;
    // Situation codes are single letters; "n" reads as ISSQNcSitTribNORMAL because letter case is
    // ignored.
    expectPairs<TpcnISSQNcSitTrib>({{ISSQNcSitTribVazio, ""},
                                    {ISSQNcSitTribNORMAL, "N"},
                                    {ISSQNcSitTribRETIDA, "R"},
                                    {ISSQNcSitTribSUBSTITUTA, "S"},
                                    {ISSQNcSitTribISENTA, "I"}},
                                   SituacaoTributariaISSQNParaCodigo,
                                   CodigoParaSituacaoTributariaISSQN);
    using enum TpcnindISS;
    // Codes run from 1 to 7 without gaps; "8" is unmatched and reads as iiExigivel.
    expectPairs<TpcnindISS>({{iiExigivel, "1"},
                             {iiNaoIncidencia, "2"},
                             {iiIsencao, "3"},
                             {iiExportacao, "4"},
                             {iiImunidade, "5"},
                             {iiExigSuspDecisaoJudicial, "6"},
                             {iiExigSuspProcessoAdm, "7"}},
                            IndicadorISSParaCodigo, CodigoParaIndicadorISS);
}

// The CST IPI enum is declared in the order 00, 49, 50, 99, 01…05, 51…55, not in code order.
TEST(NFeCodes, CSTIPIListIsNotInCodeOrder) {
    using enum TpcnCstIpi;
    // The pairs follow the declaration order, so the text for a member depends on the table, not
    // on its position.
    expectPairs<TpcnCstIpi>({{ipi00, "00"},
                             {ipi49, "49"},
                             {ipi50, "50"},
                             {ipi99, "99"},
                             {ipi01, "01"},
                             {ipi02, "02"},
                             {ipi03, "03"},
                             {ipi04, "04"},
                             {ipi05, "05"},
                             {ipi51, "51"},
                             {ipi52, "52"},
                             {ipi53, "53"},
                             {ipi54, "54"},
                             {ipi55, "55"}},
                            CSTIPIParaCodigo, CodigoParaCSTIPI);
    // ipi49 is declared second, so its ordinal is 1 even though its code is "49".
    EXPECT_EQ(static_cast<int>(ipi49), 1);
    // ipi01 comes after ipi00, ipi49, ipi50 and ipi99, giving ordinal 4.
    EXPECT_EQ(static_cast<int>(ipi01), 4);
    // No CST code is empty, so "" is unmatched and reads as ipi00, the first entry.
    expectNotFound(CodigoParaCSTIPI, "", ipi00);
}

// Tables for freight mode, payment method and card brand.
TEST(NFeCodes, TransportAndPaymentTables) {
    using enum TpcnModalidadeFrete;
    // Codes 5 to 8 are not used; "5" reads as mfContaEmitente.
    expectPairs<TpcnModalidadeFrete>({{mfContaEmitente, "0"},
                                      {mfContaDestinatario, "1"},
                                      {mfContaTerceiros, "2"},
                                      {mfProprioRemetente, "3"},
                                      {mfProprioDestinatario, "4"},
                                      {mfSemFrete, "9"}},
                                     ModalidadeFreteParaCodigo, CodigoParaModalidadeFrete);
    using enum TpcnFormaPagamento;
    // Payment codes are two zero-padded digits. 20, 21 and 22 are declared after 99, so list order
    // and code order differ. "06" falls in the gap between 05 and 10, and "1" lacks the leading
    // zero; the lookup matches neither, so both read as fpDinheiro.
    expectPairs<TpcnFormaPagamento>({{fpDinheiro, "01"},
                                     {fpCheque, "02"},
                                     {fpCartaoCredito, "03"},
                                     {fpCartaoDebito, "04"},
                                     {fpCreditoLoja, "05"},
                                     {fpValeAlimentacao, "10"},
                                     {fpValeRefeicao, "11"},
                                     {fpValePresente, "12"},
                                     {fpValeCombustivel, "13"},
                                     {fpDuplicataMercantil, "14"},
                                     {fpBoletoBancario, "15"},
                                     {fpDepositoBancario, "16"},
                                     {fpPagamentoInstantaneo, "17"},
                                     {fpTransfBancario, "18"},
                                     {fpProgramaFidelidade, "19"},
                                     {fpSemPagamento, "90"},
                                     {fpRegimeEspecial, "98"},
                                     {fpOutro, "99"},
                                     {fpPagamentoInstantaneoEstatico, "20"},
                                     {fpCreditoEmLojaPorDevolucao, "21"},
                                     {fpFalhaHardware, "22"}},
                                    MeioPagamentoParaCodigo, CodigoParaMeioPagamento);
    using enum TpcnBandeiraCartao;
    // Brands 01 to 27 follow declaration order and bcOutros writes as "99". "28" is unmatched and
    // reads as bcVisa.
    expectPairs<TpcnBandeiraCartao>(
        {{bcVisa, "01"},        {bcMasterCard, "02"}, {bcAmericanExpress, "03"},
         {bcSorocred, "04"},    {bcDinersClub, "05"}, {bcElo, "06"},
         {bcHipercard, "07"},   {bcAura, "08"},       {bcCabal, "09"},
         {bcAlelo, "10"},       {bcBanesCard, "11"},  {bcCalCard, "12"},
         {bcCredz, "13"},       {bcDiscover, "14"},   {bcGoodCard, "15"},
         {bcGreenCard, "16"},   {bcHiper, "17"},      {bcJcB, "18"},
         {bcMais, "19"},        {bcMaxVan, "20"},     {bcPolicard, "21"},
         {bcRedeCompras, "22"}, {bcSodexo, "23"},     {bcValeCard, "24"},
         {bcVerocheque, "25"},  {bcVR, "26"},         {bcTicket, "27"},
         {bcOutros, "99"}},
        BandeiraCartaoParaCodigo, CodigoParaBandeiraCartao);
}

// The CRT table has two texts for crtRegimeNormal, so only the writing side can be checked one
// member at a time.
TEST(NFeCodes, CRTHoldsRegimeNormalTwice) {
    using enum TpcnCRT;
    // crtRegimeNormal always writes as "3", never as the empty text that also reads back to it.
    EXPECT_EQ(CRTParaCodigo(crtRegimeNormal), "3");
    EXPECT_EQ(CRTParaCodigo(crtSimplesNacional), "1");
    EXPECT_EQ(CRTParaCodigo(crtSimplesExcessoReceita), "2");
    EXPECT_EQ(CRTParaCodigo(crtMEI), "4");
    bool ok = false;
    // Both the empty text and "3" read as crtRegimeNormal and report a match.
    for (const char *code : {"", "3"}) {
        EXPECT_EQ(CodigoParaCRT(ok, code), crtRegimeNormal) << code;
        EXPECT_TRUE(ok) << code;
    }
    EXPECT_EQ(CodigoParaCRT(ok, "4"), crtMEI);
    EXPECT_TRUE(ok);
    // "5" is outside the table and reads as crtRegimeNormal.
    expectNotFound(CodigoParaCRT, "5", crtRegimeNormal);
}

// The table lists itNaoSomaTotalNFe first although its ordinal is 1, so the fallback is the first
// listed member, not ordinal 0.
TEST(NFeCodes, IndicadorTotalListStartsWithTheSecondMember) {
    using enum TpcnIndicadorTotal;
    expectPairs<TpcnIndicadorTotal>({{itNaoSomaTotalNFe, "0"}, {itSomaTotalNFe, "1"}},
                                    IndicadorTotalParaCodigo, CodigoParaIndicadorTotal);
    EXPECT_EQ(static_cast<int>(itNaoSomaTotalNFe), 1);
    // Unmatched text, including the empty text, reads as itNaoSomaTotalNFe rather than
    // itSomaTotalNFe.
    expectNotFound(CodigoParaIndicadorTotal, "x", itNaoSomaTotalNFe);
    expectNotFound(CodigoParaIndicadorTotal, "", itNaoSomaTotalNFe);
}

// Three enums have a "not informed" member valued 255 that writes as empty text and reads back
// from it.
TEST(NFeCodes, NotInformedValue255) {
    static_assert(static_cast<int>(dbisNaoInformado) == 255);
    static_assert(static_cast<int>(mdiNaoInformado) == 255);
    static_assert(static_cast<int>(bcNaoInformado) == 255);
    // The card-brand enum takes one byte, so 255 is the largest value it can hold.
    static_assert(sizeof(TpcnBandeiraCartao) == 1);

    // Writing each 255 member gives empty text.
    EXPECT_EQ(DeterminacaoBaseICMSSTParaCodigo(dbisNaoInformado), "");
    EXPECT_EQ(MotivoDesoneracaoICMSParaCodigo(mdiNaoInformado), "");
    EXPECT_EQ(BandeiraCartaoParaCodigo(bcNaoInformado), "");

    bool ok = false;
    // Reading empty text gives the 255 member and reports a match. ok is reset before each call so
    // every check sees a fresh result.
    EXPECT_EQ(CodigoParaDeterminacaoBaseICMSST(ok, ""), dbisNaoInformado);
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(CodigoParaMotivoDesoneracaoICMS(ok, ""), mdiNaoInformado);
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(CodigoParaBandeiraCartao(ok, ""), bcNaoInformado);
    EXPECT_TRUE(ok);

    // Unmatched text reads as the first listed member, not as the empty-text 255 member.
    expectNotFound(CodigoParaDeterminacaoBaseICMSST, "7",
                   TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado);
    expectNotFound(CodigoParaBandeiraCartao, "28", TpcnBandeiraCartao::bcVisa);
}

// For each table, an unmatched text reads as the member of the table's first entry, whichever
// member that is.
TEST(NFeCodes, UnmatchedTextsGiveTheFirstEntrysMember) {
    // These texts fill the gaps of the desoneração table (13 to 15), lie below it ("0"), or sit
    // between 90 and the next code ("91").
    for (const char *code : {"13", "14", "15", "0", "91"})
        expectNotFound(CodigoParaMotivoDesoneracaoICMS, code, TpcnMotivoDesoneracaoICMS::mdiTaxi);
    expectNotFound(CodigoParaTipoAto, "8", TtpAto::taNenhum);
    // The gap between "05" and "10" is not filled, so "06" is unmatched.
    expectNotFound(CodigoParaMeioPagamento, "06", TpcnFormaPagamento::fpDinheiro);
    // "1" is not zero-padded, and the lookup compares text, so it does not match "01".
    expectNotFound(CodigoParaMeioPagamento, "1", TpcnFormaPagamento::fpDinheiro);
    expectNotFound(CodigoParaIndicadorPagamento, "3", TpcnIndicadorPagamento::ipVista);
    expectNotFound(CodigoParaFinalidadeNFe, "7", TpcnFinalidadeNFe::fnNormal);
    expectNotFound(CodigoParaDestinoOperacao, "0", TpcnDestinoOperacao::doInterna);
    expectNotFound(CodigoParaConsumidorFinal, "2", TpcnConsumidorFinal::cfNao);
    expectNotFound(CodigoParaPresencaComprador, "6", TpcnPresencaComprador::pcNao);
    // This table and the ones at 302, 314, 315 and 316 start with an empty-text member, so
    // unmatched text reads as that member.
    expectNotFound(CodigoParaIndicadorIntermediador, "2", TindIntermed::iiSemOperacao);
    expectNotFound(CodigoParaECFModRef, "2E", TpcnECFModRef::ECFModRefVazio);
    expectNotFound(CodigoParaIndicadorProcesso, "5", TpcnIndicadorProcesso::ipSEFAZ);
    expectNotFound(CodigoParaIndicadorEscala, "X", TpcnIndEscala::ieRelevante);
    expectNotFound(CodigoParaTipoViaTransp, "14", TpcnTipoViaTransp::tvMaritima);
    expectNotFound(CodigoParaTipoIntermedio, "4", TpcnTipoIntermedio::tiContaPropria);
    expectNotFound(CodigoParaTipoOperacaoVeiculo, "4", TpcnTipoOperacao::toVendaConcessionaria);
    expectNotFound(CodigoParaCondicaoVeiculo, "0", TpcnCondicaoVeiculo::cvAcabado);
    expectNotFound(CodigoParaTipoArma, "2", TpcnTipoArma::taUsoPermitido);
    expectNotFound(CodigoParaIndicadorImportacao, "2", TindImport::iiNacional);
    expectNotFound(CodigoParaDeterminacaoBaseICMS, "4",
                   TpcnDeterminacaoBaseIcms::dbiMargemValorAgregado);
    expectNotFound(CodigoParaMotivoReducaoAdRem, "2", TmotRedAdRem::motTranspColetivo);
    expectNotFound(CodigoParaIndicadorSomaPISST, "2", TIndSomaPISST::ispNenhum);
    expectNotFound(CodigoParaIndicadorSomaCOFINSST, "2", TIndSomaCOFINSST::iscNenhum);
    expectNotFound(CodigoParaSituacaoTributariaISSQN, "X", TpcnISSQNcSitTrib::ISSQNcSitTribVazio);
    expectNotFound(CodigoParaIndicadorISS, "8", TpcnindISS::iiExigivel);
    expectNotFound(CodigoParaModalidadeFrete, "5", TpcnModalidadeFrete::mfContaEmitente);
}

// When reading, letters in the text match the table's codes regardless of case.
TEST(NFeCodes, LetterCaseIsIgnoredWhenReading) {
    bool ok = false;
    // "2b" reads as ECFModRef2B; the table stores upper-case "2B".
    EXPECT_EQ(CodigoParaECFModRef(ok, "2b"), TpcnECFModRef::ECFModRef2B);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaSituacaoTributariaISSQN(ok, "n"), TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL);
    EXPECT_TRUE(ok);
    // "s" and "n" map to the members whose codes are "S" and "N".
    EXPECT_EQ(CodigoParaIndicadorEscala(ok, "s"), TpcnIndEscala::ieRelevante);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaIndicadorEscala(ok, "n"), TpcnIndEscala::ieNaoRelevante);
    EXPECT_TRUE(ok);
}

} // namespace
} // namespace orvo
