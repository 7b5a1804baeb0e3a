/*
 * Declares the NF-e enumerations through ORVO_ENUM, grouped by the part of the invoice they
 * describe. For each one it declares a text writer, a text reader that reports success through ok,
 * and a readCodes overload that returns a span of code pairs. nfe_codes.cpp defines all of them
 * from one table per enumeration. The readCodes parameter is unnamed, so the value passed only
 * selects the overload. Three enumerations also admit a not-informed value outside their members,
 * declared here as constants.
 */
#pragma once
// NF-e code tables of the invoice's own fields: identification, issuer,
// referenced documents, items, vehicles, weapons, fuel, item taxes, transport
// and payment. Every pair is a code-pair conversion (see code_table.h).

#include "model/codes/code_table.h"
#include "platform/enum_names.h"

#include <string>
#include <string_view>

namespace orvo {

// Identification, issuer and referenced documents.
ORVO_ENUM(TpcnIndicadorPagamento, ipVista, ipPrazo, ipOutras, ipNenhum)
ORVO_ENUM(TpcnFinalidadeNFe, fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito)
ORVO_ENUM(TpcnDestinoOperacao, doInterna, doInterestadual, doExterior)
ORVO_ENUM(TpcnConsumidorFinal, cfNao, cfConsumidorFinal)
ORVO_ENUM(TpcnPresencaComprador, pcNao, pcPresencial, pcInternet, pcTeleatendimento,
          pcEntregaDomicilio, pcPresencialForaEstabelecimento, pcOutros)
ORVO_ENUM(TindIntermed, iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador)
ORVO_ENUM(TpcnCRT, crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI)
ORVO_ENUM(TpcnECFModRef, ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D)
ORVO_ENUM(TpcnIndicadorProcesso, ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ,
          ipOutros)
ORVO_ENUM(TtpAto, taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF,
          taConvenioICMS)

// Items, import declarations, vehicles, weapons and fuel.
ORVO_ENUM(TpcnIndicadorTotal, itSomaTotalNFe, itNaoSomaTotalNFe)
ORVO_ENUM(TpcnIndEscala, ieRelevante, ieNaoRelevante, ieNenhum)
ORVO_ENUM(TpcnTipoViaTransp, tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria,
          tvRodoviaria, tvConduto, tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos,
          tvPorReboque)
ORVO_ENUM(TpcnTipoIntermedio, tiContaPropria, tiContaOrdem, tiEncomenda)
ORVO_ENUM(TpcnTipoOperacao, toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros)
ORVO_ENUM(TpcnCondicaoVeiculo, cvAcabado, cvInacabado, cvSemiAcabado)
ORVO_ENUM(TpcnTipoArma, taUsoPermitido, taUsoRestrito)
ORVO_ENUM(TindImport, iiNacional, iiImportado)

// Item taxes.
ORVO_ENUM(TpcnDeterminacaoBaseIcms, dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado,
          dbiValorOperacao, dbiNenhum)
ORVO_ENUM(TpcnDeterminacaoBaseIcmsST, dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva,
          dbisListaNeutra, dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao)
ORVO_ENUM(TpcnMotivoDesoneracaoICMS, mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario,
          mdiFrotistaLocadora, mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa,
          mdiVendaOrgaosPublicos, mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor,
          mdiOrgaoFomento, mdiOlimpiadaRio2016, mdiSolicitadoFisco)
ORVO_ENUM(TmotRedAdRem, motTranspColetivo, motOutros)
ORVO_ENUM(TpcnCstIpi, ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52,
          ipi53, ipi54, ipi55)
ORVO_ENUM(TIndSomaPISST, ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe)
ORVO_ENUM(TIndSomaCOFINSST, iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe)
ORVO_ENUM(TpcnISSQNcSitTrib, ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA,
          ISSQNcSitTribSUBSTITUTA, ISSQNcSitTribISENTA)
ORVO_ENUM(TpcnindISS, iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade,
          iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm)

// Transport and payment.
ORVO_ENUM(TpcnModalidadeFrete, mfContaEmitente, mfContaDestinatario, mfContaTerceiros,
          mfProprioRemetente, mfProprioDestinatario, mfSemFrete)
ORVO_ENUM(TpcnFormaPagamento, fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja,
          fpValeAlimentacao, fpValeRefeicao, fpValePresente, fpValeCombustivel,
          fpDuplicataMercantil, fpBoletoBancario, fpDepositoBancario, fpPagamentoInstantaneo,
          fpTransfBancario, fpProgramaFidelidade, fpSemPagamento, fpRegimeEspecial, fpOutro,
          fpPagamentoInstantaneoEstatico, fpCreditoEmLojaPorDevolucao, fpFalhaHardware)
ORVO_ENUM(TpcnBandeiraCartao, bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub,
          bcElo, bcHipercard, bcAura, bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover,
          bcGoodCard, bcGreenCard, bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras,
          bcSodexo, bcValeCard, bcVerocheque, bcVR, bcTicket, bcOutros)

// "Not informed" (255, outside the members, empty code text) of the three
// enumerations that allow it. A model field of these types may hold it.
inline constexpr auto dbisNaoInformado =
    static_cast<TpcnDeterminacaoBaseIcmsST>(kValorNaoInformado);
// Like the ST base constant above, it equals no declared member, so a switch over
// TpcnMotivoDesoneracaoICMS needs a default branch to reach it.
inline constexpr auto mdiNaoInformado = static_cast<TpcnMotivoDesoneracaoICMS>(kValorNaoInformado);
// It reaches the empty text through the last entry of the card-brand table.
inline constexpr auto bcNaoInformado = static_cast<TpcnBandeiraCartao>(kValorNaoInformado);

// Writing ipNenhum gives the empty text, and ipVista gives "0".
std::string IndicadorPagamentoParaCodigo(TpcnIndicadorPagamento v);
TpcnIndicadorPagamento CodigoParaIndicadorPagamento(bool &ok, std::string_view s);
std::span<const CodePair<TpcnIndicadorPagamento>> readCodes(TpcnIndicadorPagamento);

// With no empty entry in its table, an empty finalidade text finds no match, unlike the
// neighbouring indicators that keep "" for an absent value.
std::string FinalidadeNFeParaCodigo(TpcnFinalidadeNFe v);
TpcnFinalidadeNFe CodigoParaFinalidadeNFe(bool &ok, std::string_view s);
std::span<const CodePair<TpcnFinalidadeNFe>> readCodes(TpcnFinalidadeNFe);

std::string DestinoOperacaoParaCodigo(TpcnDestinoOperacao v);
TpcnDestinoOperacao CodigoParaDestinoOperacao(bool &ok, std::string_view s);
std::span<const CodePair<TpcnDestinoOperacao>> readCodes(TpcnDestinoOperacao);

std::string ConsumidorFinalParaCodigo(TpcnConsumidorFinal v);
TpcnConsumidorFinal CodigoParaConsumidorFinal(bool &ok, std::string_view s);
std::span<const CodePair<TpcnConsumidorFinal>> readCodes(TpcnConsumidorFinal);

std::string PresencaCompradorParaCodigo(TpcnPresencaComprador v);
TpcnPresencaComprador CodigoParaPresencaComprador(bool &ok, std::string_view s);
std::span<const CodePair<TpcnPresencaComprador>> readCodes(TpcnPresencaComprador);

// iiSemOperacao writes the empty text, while both operation members write a digit, "0" or "1".
std::string IndicadorIntermediadorParaCodigo(TindIntermed v);
TindIntermed CodigoParaIndicadorIntermediador(bool &ok, std::string_view s);
std::span<const CodePair<TindIntermed>> readCodes(TindIntermed);

// Round-trip example: reading "" gives crtRegimeNormal, and writing that member back gives "3". An
// empty CRT therefore does not come back unchanged after a read and a write.
std::string CRTParaCodigo(TpcnCRT v);
TpcnCRT CodigoParaCRT(bool &ok, std::string_view s);
std::span<const CodePair<TpcnCRT>> readCodes(TpcnCRT);

std::string ECFModRefParaCodigo(TpcnECFModRef v);
TpcnECFModRef CodigoParaECFModRef(bool &ok, std::string_view s);
std::span<const CodePair<TpcnECFModRef>> readCodes(TpcnECFModRef);

// ipOutros writes "9", and ipCONFAZ writes "4".
std::string IndicadorProcessoParaCodigo(TpcnIndicadorProcesso v);
TpcnIndicadorProcesso CodigoParaIndicadorProcesso(bool &ok, std::string_view s);
std::span<const CodePair<TpcnIndicadorProcesso>> readCodes(TpcnIndicadorProcesso);

// taTermoAcordo writes "08" with its leading zero, and taNenhum writes the empty text.
std::string TipoAtoParaCodigo(TtpAto v);
TtpAto CodigoParaTipoAto(bool &ok, std::string_view s);
std::span<const CodePair<TtpAto>> readCodes(TtpAto);

// Member position does not set the code: itSomaTotalNFe, declared first, writes "1".
std::string IndicadorTotalParaCodigo(TpcnIndicadorTotal v);
TpcnIndicadorTotal CodigoParaIndicadorTotal(bool &ok, std::string_view s);
std::span<const CodePair<TpcnIndicadorTotal>> readCodes(TpcnIndicadorTotal);

// Reads single letters: "S" gives ieRelevante and "N" gives ieNaoRelevante. ieNenhum stands for
// the empty text.
std::string IndicadorEscalaParaCodigo(TpcnIndEscala v);
TpcnIndEscala CodigoParaIndicadorEscala(bool &ok, std::string_view s);
std::span<const CodePair<TpcnIndEscala>> readCodes(TpcnIndEscala);

std::string TipoViaTranspParaCodigo(TpcnTipoViaTransp v);
TpcnTipoViaTransp CodigoParaTipoViaTransp(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoViaTransp>> readCodes(TpcnTipoViaTransp);

std::string TipoIntermedioParaCodigo(TpcnTipoIntermedio v);
TpcnTipoIntermedio CodigoParaTipoIntermedio(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoIntermedio>> readCodes(TpcnTipoIntermedio);

// The names carry Veiculo although the type is TpcnTipoOperacao. toOutros writes "0" even though
// it is declared last.
std::string TipoOperacaoVeiculoParaCodigo(TpcnTipoOperacao v);
TpcnTipoOperacao CodigoParaTipoOperacaoVeiculo(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoOperacao>> readCodes(TpcnTipoOperacao);

std::string CondicaoVeiculoParaCodigo(TpcnCondicaoVeiculo v);
TpcnCondicaoVeiculo CodigoParaCondicaoVeiculo(bool &ok, std::string_view s);
std::span<const CodePair<TpcnCondicaoVeiculo>> readCodes(TpcnCondicaoVeiculo);

std::string TipoArmaParaCodigo(TpcnTipoArma v);
TpcnTipoArma CodigoParaTipoArma(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoArma>> readCodes(TpcnTipoArma);

std::string IndicadorImportacaoParaCodigo(TindImport v);
TindImport CodigoParaIndicadorImportacao(bool &ok, std::string_view s);
std::span<const CodePair<TindImport>> readCodes(TindImport);

// dbiNenhum writes the empty text, and dbiMargemValorAgregado writes "0".
std::string DeterminacaoBaseICMSParaCodigo(TpcnDeterminacaoBaseIcms v);
TpcnDeterminacaoBaseIcms CodigoParaDeterminacaoBaseICMS(bool &ok, std::string_view s);
std::span<const CodePair<TpcnDeterminacaoBaseIcms>> readCodes(TpcnDeterminacaoBaseIcms);

std::string DeterminacaoBaseICMSSTParaCodigo(TpcnDeterminacaoBaseIcmsST v);
TpcnDeterminacaoBaseIcmsST CodigoParaDeterminacaoBaseICMSST(bool &ok, std::string_view s);
// Besides the seven declared members, it accepts dbisNaoInformado and writes it as the empty text.
std::span<const CodePair<TpcnDeterminacaoBaseIcmsST>> readCodes(TpcnDeterminacaoBaseIcmsST);

std::string MotivoDesoneracaoICMSParaCodigo(TpcnMotivoDesoneracaoICMS v);
TpcnMotivoDesoneracaoICMS CodigoParaMotivoDesoneracaoICMS(bool &ok, std::string_view s);
// mdiNaoInformado writes the empty text, mdiOlimpiadaRio2016 writes "16" and mdiSolicitadoFisco
// writes "90".
std::span<const CodePair<TpcnMotivoDesoneracaoICMS>> readCodes(TpcnMotivoDesoneracaoICMS);

std::string MotivoReducaoAdRemParaCodigo(TmotRedAdRem v);
TmotRedAdRem CodigoParaMotivoReducaoAdRem(bool &ok, std::string_view s);
std::span<const CodePair<TmotRedAdRem>> readCodes(TmotRedAdRem);

// Member order is not numeric order: ipi99 is declared before ipi01, so comparing two members with
// < does not compare their codes.
std::string CSTIPIParaCodigo(TpcnCstIpi v);
TpcnCstIpi CodigoParaCSTIPI(bool &ok, std::string_view s);
std::span<const CodePair<TpcnCstIpi>> readCodes(TpcnCstIpi);

std::string IndicadorSomaPISSTParaCodigo(TIndSomaPISST v);
TIndSomaPISST CodigoParaIndicadorSomaPISST(bool &ok, std::string_view s);
std::span<const CodePair<TIndSomaPISST>> readCodes(TIndSomaPISST);

std::string IndicadorSomaCOFINSSTParaCodigo(TIndSomaCOFINSST v);
TIndSomaCOFINSST CodigoParaIndicadorSomaCOFINSST(bool &ok, std::string_view s);
std::span<const CodePair<TIndSomaCOFINSST>> readCodes(TIndSomaCOFINSST);

// Reads the letter codes N, R, S and I. ISSQNcSitTribVazio stands for the empty text.
std::string SituacaoTributariaISSQNParaCodigo(TpcnISSQNcSitTrib v);
TpcnISSQNcSitTrib CodigoParaSituacaoTributariaISSQN(bool &ok, std::string_view s);
std::span<const CodePair<TpcnISSQNcSitTrib>> readCodes(TpcnISSQNcSitTrib);

std::string IndicadorISSParaCodigo(TpcnindISS v);
TpcnindISS CodigoParaIndicadorISS(bool &ok, std::string_view s);
std::span<const CodePair<TpcnindISS>> readCodes(TpcnindISS);

// mfSemFrete writes "9", and mfProprioDestinatario writes "4".
std::string ModalidadeFreteParaCodigo(TpcnModalidadeFrete v);
TpcnModalidadeFrete CodigoParaModalidadeFrete(bool &ok, std::string_view s);
std::span<const CodePair<TpcnModalidadeFrete>> readCodes(TpcnModalidadeFrete);

// Named MeioPagamento although the type is TpcnFormaPagamento. fpFalhaHardware, the last member,
// writes "22".
std::string MeioPagamentoParaCodigo(TpcnFormaPagamento v);
TpcnFormaPagamento CodigoParaMeioPagamento(bool &ok, std::string_view s);
std::span<const CodePair<TpcnFormaPagamento>> readCodes(TpcnFormaPagamento);

std::string BandeiraCartaoParaCodigo(TpcnBandeiraCartao v);
TpcnBandeiraCartao CodigoParaBandeiraCartao(bool &ok, std::string_view s);
// bcNaoInformado writes the empty text, and reading "" gives back that constant rather than a
// declared member.
std::span<const CodePair<TpcnBandeiraCartao>> readCodes(TpcnBandeiraCartao);

} // namespace orvo
