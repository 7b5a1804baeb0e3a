/*
 * Defines the NF-e code tables declared in nfe_codes.h. Each anonymous-namespace block holds one
 * constexpr array that pairs enumeration members with the code text written to and read from the
 * documents. Each ORVO_CODE_PAIR line at the end binds one array to its enumeration's writer and
 * reader names. The arrays have internal linkage, so other files reach them only through the
 * functions those lines generate. Entry order is data, not just layout: the notes on crt and
 * indicador_total rely on the first entry being the fallback for unmatched text and on a member
 * listed twice writing its later text.
 */
#include "model/codes/nfe_codes.h"

namespace orvo {

namespace {

namespace indicador_pagamento {
using enum TpcnIndicadorPagamento;
// ipNenhum is the only entry with the empty text, so it is what an absent indicator writes and
// what an empty text matches. The three real indicators take 0 to 2 in declaration order.
constexpr CodePair<TpcnIndicadorPagamento> tabela[] = {
    {ipVista, "0"}, {ipPrazo, "1"}, {ipOutras, "2"}, {ipNenhum, ""}};
} // namespace indicador_pagamento

namespace finalidade {
using enum TpcnFinalidadeNFe;
// No entry has an empty text, so an empty finalidade matches nothing here. Codes 1 to 6 follow the
// declaration order of TpcnFinalidadeNFe one to one.
constexpr CodePair<TpcnFinalidadeNFe> tabela[] = {
    {fnNormal, "1"},    {fnComplementar, "2"}, {fnAjuste, "3"},
    {fnDevolucao, "4"}, {fnCredito, "5"},      {fnDebito, "6"},
};
} // namespace finalidade

namespace destino_operacao {
using enum TpcnDestinoOperacao;
// Three contiguous codes, 1 to 3, one per member, with no entry for an empty text.
constexpr CodePair<TpcnDestinoOperacao> tabela[] = {
    {doInterna, "1"}, {doInterestadual, "2"}, {doExterior, "3"}};
} // namespace destino_operacao

namespace consumidor_final {
using enum TpcnConsumidorFinal;
// Starts at "0" for cfNao, unlike the destination table above, which starts at "1".
constexpr CodePair<TpcnConsumidorFinal> tabela[] = {{cfNao, "0"}, {cfConsumidorFinal, "1"}};
} // namespace consumidor_final

namespace presenca_comprador {
using enum TpcnPresencaComprador;
// Codes run 0 to 5 and then jump to 9. Texts "6" to "8" have no entry, and pcOutros, the last
// member, takes "9".
constexpr CodePair<TpcnPresencaComprador> tabela[] = {
    {pcNao, "0"},
    {pcPresencial, "1"},
    {pcInternet, "2"},
    {pcTeleatendimento, "3"},
    {pcEntregaDomicilio, "4"},
    {pcPresencialForaEstabelecimento, "5"},
    {pcOutros, "9"},
};
} // namespace presenca_comprador

namespace intermediador {
using enum TindIntermed;
// The member for no operation carries the empty text, while both operation cases carry digits. An
// empty text therefore maps to iiSemOperacao and never to either operation value.
constexpr CodePair<TindIntermed> tabela[] = {
    {iiSemOperacao, ""},
    {iiOperacaoSemIntermediador, "0"},
    {iiOperacaoComIntermediador, "1"},
};
} // namespace intermediador

// crtRegimeNormal stands twice: an empty CRT reads as regime normal, and
// regime normal writes "3" (the later entry).
namespace crt {
using enum TpcnCRT;
// Five entries for four members. The "" entry also puts crtRegimeNormal first here, although
// crtSimplesNacional is first in the enum.
constexpr CodePair<TpcnCRT> tabela[] = {
    {crtRegimeNormal, ""},
    {crtSimplesNacional, "1"},
    {crtSimplesExcessoReceita, "2"},
    {crtRegimeNormal, "3"},
    {crtMEI, "4"},
};
} // namespace crt

namespace ecf_mod_ref {
using enum TpcnECFModRef;
// Codes are two-character texts, and ECFModRefVazio, listed first, carries the empty text.
constexpr CodePair<TpcnECFModRef> tabela[] = {
    {ECFModRefVazio, ""}, {ECFModRef2B, "2B"}, {ECFModRef2C, "2C"}, {ECFModRef2D, "2D"}};
} // namespace ecf_mod_ref

namespace indicador_processo {
using enum TpcnIndicadorProcesso;
// Codes 0 to 4 and then 9. ipOutros takes "9", and "5" to "8" match no entry.
constexpr CodePair<TpcnIndicadorProcesso> tabela[] = {
    {ipSEFAZ, "0"},    {ipJusticaFederal, "1"}, {ipJusticaEstadual, "2"},
    {ipSecexRFB, "3"}, {ipCONFAZ, "4"},         {ipOutros, "9"},
};
} // namespace indicador_processo

namespace tipo_ato {
using enum TtpAto;
// Codes are zero-padded two-digit texts with gaps (08, 10, 12, 14, 15). taTermoAcordo carries
// "08", not "8", and taNenhum carries the empty text.
constexpr CodePair<TtpAto> tabela[] = {
    {taNenhum, ""},           {taTermoAcordo, "08"},
    {taRegimeEspecial, "10"}, {taAutorizacaoEspecifica, "12"},
    {taAjusteSNIEF, "14"},    {taConvenioICMS, "15"},
};
} // namespace tipo_ato

// The list starts with the second member: an unmatched text gives
// itNaoSomaTotalNFe.
namespace indicador_total {
using enum TpcnIndicadorTotal;
constexpr CodePair<TpcnIndicadorTotal> tabela[] = {{itNaoSomaTotalNFe, "0"}, {itSomaTotalNFe, "1"}};
} // namespace indicador_total

namespace indicador_escala {
using enum TpcnIndEscala;
constexpr CodePair<TpcnIndEscala> tabela[] = {
    {ieRelevante, "S"}, {ieNaoRelevante, "N"}, {ieNenhum, ""}};
} // namespace indicador_escala

namespace via_transporte {
using enum TpcnTipoViaTransp;
// Thirteen members map to 1 through 13 with no zero padding: tvMaritima is "1", not "01", and
// tvEntradaSaidaFicta is "10".
constexpr CodePair<TpcnTipoViaTransp> tabela[] = {
    {tvMaritima, "1"},      {tvFluvial, "2"},
    {tvLacustre, "3"},      {tvAerea, "4"},
    {tvPostal, "5"},        {tvFerroviaria, "6"},
    {tvRodoviaria, "7"},    {tvConduto, "8"},
    {tvMeiosProprios, "9"}, {tvEntradaSaidaFicta, "10"},
    {tvCourier, "11"},      {tvEmMaos, "12"},
    {tvPorReboque, "13"},
};
} // namespace via_transporte

namespace tipo_intermedio {
using enum TpcnTipoIntermedio;
constexpr CodePair<TpcnTipoIntermedio> tabela[] = {
    {tiContaPropria, "1"}, {tiContaOrdem, "2"}, {tiEncomenda, "3"}};
} // namespace tipo_intermedio

namespace tipo_operacao {
using enum TpcnTipoOperacao;
// toOutros is declared last in the enum and listed last here, but its code is "0". The other three
// take 1 to 3, so sorting by code does not follow member order.
constexpr CodePair<TpcnTipoOperacao> tabela[] = {
    {toVendaConcessionaria, "1"},
    {toFaturamentoDireto, "2"},
    {toVendaDireta, "3"},
    {toOutros, "0"},
};
} // namespace tipo_operacao

namespace condicao_veiculo {
using enum TpcnCondicaoVeiculo;
constexpr CodePair<TpcnCondicaoVeiculo> tabela[] = {
    {cvAcabado, "1"}, {cvInacabado, "2"}, {cvSemiAcabado, "3"}};
} // namespace condicao_veiculo

namespace tipo_arma {
using enum TpcnTipoArma;
constexpr CodePair<TpcnTipoArma> tabela[] = {{taUsoPermitido, "0"}, {taUsoRestrito, "1"}};
} // namespace tipo_arma

namespace indicador_importacao {
using enum TindImport;
constexpr CodePair<TindImport> tabela[] = {{iiNacional, "0"}, {iiImportado, "1"}};
} // namespace indicador_importacao

namespace base_icms {
using enum TpcnDeterminacaoBaseIcms;
// dbiNenhum, the last member, carries the empty text. Codes 0 to 3 follow declaration order.
constexpr CodePair<TpcnDeterminacaoBaseIcms> tabela[] = {
    {dbiMargemValorAgregado, "0"}, {dbiPauta, "1"}, {dbiPrecoTabelado, "2"},
    {dbiValorOperacao, "3"},       {dbiNenhum, ""},
};
} // namespace base_icms

namespace base_icms_st {
using enum TpcnDeterminacaoBaseIcmsST;
// dbisNaoInformado is not an enumerator but the header constant cast from kValorNaoInformado. This
// eighth entry pairs that out-of-range value with the empty text, while the seven declared members
// take 0 to 6.
constexpr CodePair<TpcnDeterminacaoBaseIcmsST> tabela[] = {
    {dbisPrecoTabelado, "0"},   {dbisListaNegativa, "1"},       {dbisListaPositiva, "2"},
    {dbisListaNeutra, "3"},     {dbisMargemValorAgregado, "4"}, {dbisPauta, "5"},
    {dbisValordaOperacao, "6"}, {dbisNaoInformado, ""},
};
} // namespace base_icms_st

namespace motivo_desoneracao {
using enum TpcnMotivoDesoneracaoICMS;
// The fourteen declared members take 1 to 12, 16 and 90, and 13 to 15 have no entry. The fifteenth
// entry is the header constant mdiNaoInformado with the empty text.
constexpr CodePair<TpcnMotivoDesoneracaoICMS> tabela[] = {
    {mdiTaxi, "1"},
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
    {mdiSolicitadoFisco, "90"},
    {mdiNaoInformado, ""},
};
} // namespace motivo_desoneracao

namespace motivo_reducao_ad_rem {
using enum TmotRedAdRem;
// Only two codes, 1 and 9, and no empty entry.
constexpr CodePair<TmotRedAdRem> tabela[] = {{motTranspColetivo, "1"}, {motOutros, "9"}};
} // namespace motivo_reducao_ad_rem

namespace cst_ipi {
using enum TpcnCstIpi;
// Entries follow the enum's declaration order, which is not numeric: 00, 49, 50 and 99 come before
// 01 to 05 and 51 to 55. Every code has two digits.
constexpr CodePair<TpcnCstIpi> tabela[] = {
    {ipi00, "00"}, {ipi49, "49"}, {ipi50, "50"}, {ipi99, "99"}, {ipi01, "01"},
    {ipi02, "02"}, {ipi03, "03"}, {ipi04, "04"}, {ipi05, "05"}, {ipi51, "51"},
    {ipi52, "52"}, {ipi53, "53"}, {ipi54, "54"}, {ipi55, "55"},
};
} // namespace cst_ipi

namespace soma_pis_st {
using enum TIndSomaPISST;
// ispNenhum, first in both the enum and the table, carries the empty text. The two real indicators
// are 0 and 1.
constexpr CodePair<TIndSomaPISST> tabela[] = {
    {ispNenhum, ""}, {ispPISSTNaoCompoe, "0"}, {ispPISSTCompoe, "1"}};
} // namespace soma_pis_st

namespace soma_cofins_st {
using enum TIndSomaCOFINSST;
// Same layout as the PIS-ST table above, entry for entry.
constexpr CodePair<TIndSomaCOFINSST> tabela[] = {
    {iscNenhum, ""}, {iscCOFINSSTNaoCompoe, "0"}, {iscCOFINSSTCompoe, "1"}};
} // namespace soma_cofins_st

namespace situacao_issqn {
using enum TpcnISSQNcSitTrib;
// Letter codes N, R, S and I, with ISSQNcSitTribVazio as the empty text listed first.
constexpr CodePair<TpcnISSQNcSitTrib> tabela[] = {
    {ISSQNcSitTribVazio, ""},       {ISSQNcSitTribNORMAL, "N"}, {ISSQNcSitTribRETIDA, "R"},
    {ISSQNcSitTribSUBSTITUTA, "S"}, {ISSQNcSitTribISENTA, "I"},
};
} // namespace situacao_issqn

namespace indicador_iss {
using enum TpcnindISS;
// Seven members take codes 1 to 7 in declaration order, with no empty entry.
constexpr CodePair<TpcnindISS> tabela[] = {
    {iiExigivel, "1"},
    {iiNaoIncidencia, "2"},
    {iiIsencao, "3"},
    {iiExportacao, "4"},
    {iiImunidade, "5"},
    {iiExigSuspDecisaoJudicial, "6"},
    {iiExigSuspProcessoAdm, "7"},
};
} // namespace indicador_iss

namespace modalidade_frete {
using enum TpcnModalidadeFrete;
// Codes 0 to 4 and then 9. mfSemFrete takes "9", and 5 to 8 have no entry.
constexpr CodePair<TpcnModalidadeFrete> tabela[] = {
    {mfContaEmitente, "0"},    {mfContaDestinatario, "1"},   {mfContaTerceiros, "2"},
    {mfProprioRemetente, "3"}, {mfProprioDestinatario, "4"}, {mfSemFrete, "9"},
};
} // namespace modalidade_frete

// Not ascending: "20", "21" and "22" follow "99".
namespace meio_pagamento {
using enum TpcnFormaPagamento;
// The enum declares its members in this same order, so fpPagamentoInstantaneoEstatico follows
// fpOutro there too. No entry has an empty text.
constexpr CodePair<TpcnFormaPagamento> tabela[] = {
    {fpDinheiro, "01"},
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
    {fpFalhaHardware, "22"},
};
} // namespace meio_pagamento

namespace bandeira_cartao {
using enum TpcnBandeiraCartao;
// Brands 01 to 27 are zero-padded and contiguous, and bcOutros takes "99". The final entry is the
// header constant bcNaoInformado with the empty text.
constexpr CodePair<TpcnBandeiraCartao> tabela[] = {
    {bcVisa, "01"},        {bcMasterCard, "02"}, {bcAmericanExpress, "03"},
    {bcSorocred, "04"},    {bcDinersClub, "05"}, {bcElo, "06"},
    {bcHipercard, "07"},   {bcAura, "08"},       {bcCabal, "09"},
    {bcAlelo, "10"},       {bcBanesCard, "11"},  {bcCalCard, "12"},
    {bcCredz, "13"},       {bcDiscover, "14"},   {bcGoodCard, "15"},
    {bcGreenCard, "16"},   {bcHiper, "17"},      {bcJcB, "18"},
    {bcMais, "19"},        {bcMaxVan, "20"},     {bcPolicard, "21"},
    {bcRedeCompras, "22"}, {bcSodexo, "23"},     {bcValeCard, "24"},
    {bcVerocheque, "25"},  {bcVR, "26"},         {bcTicket, "27"},
    {bcOutros, "99"},      {bcNaoInformado, ""},
};
} // namespace bandeira_cartao

} // namespace

// The bindings follow the declarations in nfe_codes.h in name and order. Function names do not
// always follow the type: TpcnTipoOperacao gets the Veiculo names, and TpcnFormaPagamento gets the
// MeioPagamento names.
ORVO_CODE_PAIR(TpcnIndicadorPagamento, IndicadorPagamentoParaCodigo, CodigoParaIndicadorPagamento,
               indicador_pagamento::tabela)
ORVO_CODE_PAIR(TpcnFinalidadeNFe, FinalidadeNFeParaCodigo, CodigoParaFinalidadeNFe,
               finalidade::tabela)
ORVO_CODE_PAIR(TpcnDestinoOperacao, DestinoOperacaoParaCodigo, CodigoParaDestinoOperacao,
               destino_operacao::tabela)
ORVO_CODE_PAIR(TpcnConsumidorFinal, ConsumidorFinalParaCodigo, CodigoParaConsumidorFinal,
               consumidor_final::tabela)
ORVO_CODE_PAIR(TpcnPresencaComprador, PresencaCompradorParaCodigo, CodigoParaPresencaComprador,
               presenca_comprador::tabela)
ORVO_CODE_PAIR(TindIntermed, IndicadorIntermediadorParaCodigo, CodigoParaIndicadorIntermediador,
               intermediador::tabela)
ORVO_CODE_PAIR(TpcnCRT, CRTParaCodigo, CodigoParaCRT, crt::tabela)
ORVO_CODE_PAIR(TpcnECFModRef, ECFModRefParaCodigo, CodigoParaECFModRef, ecf_mod_ref::tabela)
ORVO_CODE_PAIR(TpcnIndicadorProcesso, IndicadorProcessoParaCodigo, CodigoParaIndicadorProcesso,
               indicador_processo::tabela)
ORVO_CODE_PAIR(TtpAto, TipoAtoParaCodigo, CodigoParaTipoAto, tipo_ato::tabela)
ORVO_CODE_PAIR(TpcnIndicadorTotal, IndicadorTotalParaCodigo, CodigoParaIndicadorTotal,
               indicador_total::tabela)
ORVO_CODE_PAIR(TpcnIndEscala, IndicadorEscalaParaCodigo, CodigoParaIndicadorEscala,
               indicador_escala::tabela)
ORVO_CODE_PAIR(TpcnTipoViaTransp, TipoViaTranspParaCodigo, CodigoParaTipoViaTransp,
               via_transporte::tabela)
ORVO_CODE_PAIR(TpcnTipoIntermedio, TipoIntermedioParaCodigo, CodigoParaTipoIntermedio,
               tipo_intermedio::tabela)
ORVO_CODE_PAIR(TpcnTipoOperacao, TipoOperacaoVeiculoParaCodigo, CodigoParaTipoOperacaoVeiculo,
               tipo_operacao::tabela)
ORVO_CODE_PAIR(TpcnCondicaoVeiculo, CondicaoVeiculoParaCodigo, CodigoParaCondicaoVeiculo,
               condicao_veiculo::tabela)
ORVO_CODE_PAIR(TpcnTipoArma, TipoArmaParaCodigo, CodigoParaTipoArma, tipo_arma::tabela)
ORVO_CODE_PAIR(TindImport, IndicadorImportacaoParaCodigo, CodigoParaIndicadorImportacao,
               indicador_importacao::tabela)
ORVO_CODE_PAIR(TpcnDeterminacaoBaseIcms, DeterminacaoBaseICMSParaCodigo,
               CodigoParaDeterminacaoBaseICMS, base_icms::tabela)
ORVO_CODE_PAIR(TpcnDeterminacaoBaseIcmsST, DeterminacaoBaseICMSSTParaCodigo,
               CodigoParaDeterminacaoBaseICMSST, base_icms_st::tabela)
ORVO_CODE_PAIR(TpcnMotivoDesoneracaoICMS, MotivoDesoneracaoICMSParaCodigo,
               CodigoParaMotivoDesoneracaoICMS, motivo_desoneracao::tabela)
ORVO_CODE_PAIR(TmotRedAdRem, MotivoReducaoAdRemParaCodigo, CodigoParaMotivoReducaoAdRem,
               motivo_reducao_ad_rem::tabela)
ORVO_CODE_PAIR(TpcnCstIpi, CSTIPIParaCodigo, CodigoParaCSTIPI, cst_ipi::tabela)
ORVO_CODE_PAIR(TIndSomaPISST, IndicadorSomaPISSTParaCodigo, CodigoParaIndicadorSomaPISST,
               soma_pis_st::tabela)
ORVO_CODE_PAIR(TIndSomaCOFINSST, IndicadorSomaCOFINSSTParaCodigo, CodigoParaIndicadorSomaCOFINSST,
               soma_cofins_st::tabela)
ORVO_CODE_PAIR(TpcnISSQNcSitTrib, SituacaoTributariaISSQNParaCodigo,
               CodigoParaSituacaoTributariaISSQN, situacao_issqn::tabela)
ORVO_CODE_PAIR(TpcnindISS, IndicadorISSParaCodigo, CodigoParaIndicadorISS, indicador_iss::tabela)
ORVO_CODE_PAIR(TpcnModalidadeFrete, ModalidadeFreteParaCodigo, CodigoParaModalidadeFrete,
               modalidade_frete::tabela)
ORVO_CODE_PAIR(TpcnFormaPagamento, MeioPagamentoParaCodigo, CodigoParaMeioPagamento,
               meio_pagamento::tabela)
ORVO_CODE_PAIR(TpcnBandeiraCartao, BandeiraCartaoParaCodigo, CodigoParaBandeiraCartao,
               bandeira_cartao::tabela)

} // namespace orvo
