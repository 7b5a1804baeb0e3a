#pragma once
// NF-e tables that identify documents and messages: document model, layout
// and QR-code versions, web-service layouts with their service names and
// message schemas, schema names, NF-e event codes and the codes of the event
// messages and of the CSC administration. Also the enumerations of this family
// that carry no conversion.

#include "model/codes/code_table.h"
#include "model/codes/dfe_codes.h"
#include "platform/enum_names.h"

#include <string>
#include <string_view>

namespace orvo {

ORVO_ENUM(TpcnModeloDF, moNFe, moNFCe)
ORVO_ENUM(TpcnVersaoDF, ve200, ve300, ve310, ve400)
ORVO_ENUM(TpcnVersaoQrCode, veqr000, veqr100, veqr200, veqr300)

ORVO_ENUM(TLayOut, LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao,
          LayNfeConsulta, LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento,
          LayNFeEventoAN, LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao,
          LayNfeRetAutorizacao, LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC, LayNFeURLQRCode,
          LayURLConsultaNFe, LayURLConsultaNFCe)

ORVO_ENUM(TSchemaNFe, schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe,
          schEnvConfRecebto, schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad,
          schenvEvento, schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt,
          scheventoEPEC, schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1,
          schCanPedProrrog2, schManifDestConfirmacao, schManifDestCiencia,
          schManifDestDesconhecimento, schManifDestOperNaoRealizada, schCompEntrega,
          schCancCompEntrega, schAtorInteressadoNFe, schInsucessoEntregaNFe,
          schCancInsucessoEntregaNFe, schConcFinanceira, schCancConcFinanceira)

ORVO_ENUM(TpcnTipoAutor, taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB,
          taOutros)
ORVO_ENUM(TAutorizacao, taNaoPermite, taPermite, taNaoInformar)
ORVO_ENUM(TtpMotivo, tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro)
ORVO_ENUM(TpcnIndOperacao, ioConsultaCSC, ioNovoCSC, ioRevogaCSC)

// Enumerations without conversions.
ORVO_ENUM(TpcnPercentualTributos, ptValorProdutos, ptValorNF, ptPersonalizado)
ORVO_ENUM(TpcnImprimeDescAcrescItem, idaiSempre, idaiNunca, idaiComValor)
ORVO_ENUM(TImprimirUnidQtdeValor, iuComercial, iuTributavel, iuComercialETributavel)
ORVO_ENUM(TpcnindISSRet, iirSim, iirNao)
ORVO_ENUM(TForcarGeracaoTag, fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre)
ORVO_ENUM(TStatusOrvoNFe, stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao,
          stNFeConsulta, stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro,
          stNFeEmail, stNFeCCe, stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe,
          stDistDFeInt, stEnvioWebService)
ORVO_ENUM(TpcnInformacoesDePagamento, eipNunca, eipAdicionais, eipQuadro)

std::string ModeloDFParaCodigo(TpcnModeloDF v);
TpcnModeloDF CodigoParaModeloDF(bool &ok, std::string_view s);
std::span<const CodePair<TpcnModeloDF>> readCodes(TpcnModeloDF);
// "NFCe" for moNFCe, "NFe" for every other value.
std::string ModeloDFParaSigla(TpcnModeloDF v);

std::string VersaoDFParaTexto(TpcnVersaoDF v);
// 2.0, 3.0, 3.1, 4.0; 0 for a value outside the members.
double VersaoDFParaNumero(TpcnVersaoDF v);
// Below 3.0 ve200, below 3.1 ve300, below 4.0 ve310, else ve400; ok is always true.
TpcnVersaoDF NumeroParaVersaoDF(bool &ok, double numero);

std::string VersaoQrCodeParaCodigo(TpcnVersaoQrCode v);
double VersaoQrCodeParaNumero(TpcnVersaoQrCode v);

std::string LayOutParaServico(TLayOut v);
TLayOut ServicoParaLayOut(bool &ok, std::string_view s);
std::span<const CodePair<TLayOut>> readCodes(TLayOut);
TSchemaNFe LayOutParaSchemaNFe(TLayOut v);
// Member name without "sch": schconsReciNFe -> "consReciNFe".
std::string SchemaNFeParaNome(TSchemaNFe v);
// "e" + event code for the event schemas, empty for the rest.
std::string SchemaEventoParaNome(TSchemaNFe v);

// NF-e event-code reader (registered under "NFe" in the event-code registry).
TpcnTpEvento CodigoParaTipoEventoNFe(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTpEvento>> readCodes(TpcnTpEvento);

std::string TipoAutorParaCodigo(TpcnTipoAutor v);
TpcnTipoAutor CodigoParaTipoAutor(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoAutor>> readCodes(TpcnTipoAutor);

std::string AutorizacaoParaCodigo(TAutorizacao v);
TAutorizacao CodigoParaAutorizacao(bool &ok, std::string_view s);
std::span<const CodePair<TAutorizacao>> readCodes(TAutorizacao);

std::string MotivoInsucessoParaCodigo(TtpMotivo v);
TtpMotivo CodigoParaMotivoInsucesso(bool &ok, std::string_view s);
std::span<const CodePair<TtpMotivo>> readCodes(TtpMotivo);

std::string OperacaoCSCParaCodigo(TpcnIndOperacao v);
TpcnIndOperacao CodigoParaOperacaoCSC(bool &ok, std::string_view s);
std::span<const CodePair<TpcnIndOperacao>> readCodes(TpcnIndOperacao);

} // namespace orvo
