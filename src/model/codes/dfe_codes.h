#pragma once
// Code tables common to every electronic fiscal document of the family
// (NF-e, NFC-e, CT-e, MDF-e...): enumerations, their code-text conversions,
// the state lists, the distributed-document schema and the per-model
// event-code registry.
//
// Conversions come in pairs: XParaCodigo(member) -> code text and
// CodigoParaX(ok, text) -> member (see code_table.h for the search rules).

#include "model/codes/code_table.h"
#include "platform/enum_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

ORVO_ENUM(TpcnTipoImpressao, tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe,
          tiMsgEletronica)

ORVO_ENUM(TpcnTipoEmissao, teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS,
          teSVCSP, teOffLine)

ORVO_ENUM(TpcnTipoAmbiente, taProducao, taHomologacao)

ORVO_ENUM(TpcnProcessoEmissao, peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte,
          peContribuinteAplicativoFisco)

ORVO_ENUM(TpcnOrigemMercadoria, oeNacional, oeEstrangeiraImportacaoDireta,
          oeEstrangeiraAdquiridaBrasil, oeNacionalConteudoImportacaoSuperior40,
          oeNacionalProcessosBasicos, oeNacionalConteudoImportacaoInferiorIgual40,
          oeEstrangeiraImportacaoDiretaSemSimilar, oeEstrangeiraAdquiridaBrasilSemSimilar,
          oeNacionalConteudoImportacaoSuperior70, oeReservadoParaUsoFuturo, oeVazio)

ORVO_ENUM(TpcnCSOSNIcms, csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203,
          csosn300, csosn400, csosn500, csosn900)

ORVO_ENUM(TpcnCstPis, pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50,
          pis51, pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66,
          pis67, pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99)

ORVO_ENUM(TpcnCstCofins, cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49,
          cof50, cof51, cof52, cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65,
          cof66, cof67, cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99)

ORVO_ENUM(TpcnRegTribISSQN, RTISSMicroempresaMunicipal, RTISSEstimativa,
          RTISSSociedadeProfissionais, RTISSCooperativa, RTISSMEI, RTISSMEEPP, RTISSNenhum)

ORVO_ENUM(TpcnindIEDest, inContribuinte, inIsento, inNaoContribuinte)

ORVO_ENUM(TpcnindIncentivo, iiSim, iiNao)

ORVO_ENUM(TSituacaoDFe, snAutorizado, snDenegado, snCancelado, snEncerrado)

ORVO_ENUM(TpcteModal, mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario,
          mdMultimodal)

ORVO_ENUM(TtpIntegra, tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado)

ORVO_ENUM(TIndicadorEx, tieNenhum, tieSim, tieNao)

ORVO_ENUM(TpcnTipoNFe, tnEntrada, tnSaida)

ORVO_ENUM(TpcnCSTIcms, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70,
          cst80, cst81, cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN,
          cstRep60, cst02, cst15, cst53, cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73,
          cst74)

// Field kinds of the string-building XML writer and of the tag reader.
ORVO_ENUM(TpcnTipoCampo, tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6,
          tcDe7, tcDe8, tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr,
          tcStrOrig, tcNumStr, tcInt64, tcDe1, tcDatBol)

// When the NF-e writer emits the Signature element.
ORVO_ENUM(TpcnTagAssinatura, taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada)

// Position and layout of the receipt stub of the printed invoice.
ORVO_ENUM(TPosRecibo, prCabecalho, prRodape, prEsquerda)
ORVO_ENUM(TPosReciboLayout, prlPadrao, prlBarra)

// Event type of every DFe event.
ORVO_ENUM(TpcnTpEvento, teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao,
          teManifDestCiencia, teManifDestDesconhecimento, teManifDestOperNaoRealizada,
          teEncerramento, teEPEC, teInclusaoCondutor, teMultiModal, teRegistroPassagem,
          teRegistroPassagemBRId, teEPECNFe, teRegistroCTe, teRegistroPassagemNFeCancelado,
          teRegistroPassagemNFeRFID, teCTeCancelado, teMDFeCancelado, teVistoriaSuframa,
          tePedProrrog1, tePedProrrog2, teCanPedProrrog1, teCanPedProrrog2, teEventoFiscoPP1,
          teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2, teRegistroPassagemNFe,
          teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado, tePrestDesacordo, teGTV,
          teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2, teMDFeAutorizadoComCTe,
          teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
          teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
          teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC,
          teLiberacaoPrazoCanc, teAutorizadoRedespacho, teautorizadoRedespIntermed,
          teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona,
          teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
          teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
          teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
          teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
          teCancPrestDesacordo, teInsucessoEntregaCTe, teCancInsucessoEntregaCTe,
          teInsucessoEntregaNFe, teCancInsucessoEntregaNFe, teConcFinanceira, teCancConcFinanceira,
          teRegistroPassagemMDFe)

// Schema of a document returned by the distribution service.
ORVO_ENUM(TSchemaDFe, schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe,
          schprocCTeOS, schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe,
          schprocBPe, schprocEventoBPe, schprocGTVe, schprocCTeSimp)

// --- Code-pair conversions -------------------------------------------------

std::string TipoImpressaoParaCodigo(TpcnTipoImpressao v);
TpcnTipoImpressao CodigoParaTipoImpressao(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoImpressao>> readCodes(TpcnTipoImpressao);

std::string TipoEmissaoParaCodigo(TpcnTipoEmissao v);
TpcnTipoEmissao CodigoParaTipoEmissao(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoEmissao>> readCodes(TpcnTipoEmissao);

std::string TipoAmbienteParaCodigo(TpcnTipoAmbiente v);
TpcnTipoAmbiente CodigoParaTipoAmbiente(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoAmbiente>> readCodes(TpcnTipoAmbiente);

std::string ProcessoEmissaoParaCodigo(TpcnProcessoEmissao v);
TpcnProcessoEmissao CodigoParaProcessoEmissao(bool &ok, std::string_view s);
std::span<const CodePair<TpcnProcessoEmissao>> readCodes(TpcnProcessoEmissao);

std::string OrigemMercadoriaParaCodigo(TpcnOrigemMercadoria v);
TpcnOrigemMercadoria CodigoParaOrigemMercadoria(bool &ok, std::string_view s);
std::span<const CodePair<TpcnOrigemMercadoria>> readCodes(TpcnOrigemMercadoria);

std::string CSOSNParaCodigo(TpcnCSOSNIcms v);
TpcnCSOSNIcms CodigoParaCSOSN(bool &ok, std::string_view s);
std::span<const CodePair<TpcnCSOSNIcms>> readCodes(TpcnCSOSNIcms);

// Writes the plain CST of the group; the shared, other-state and repass
// members read back only from their own texts ("10part", "91", "41rep"...).
std::string CSTICMSParaCodigo(TpcnCSTIcms v);
TpcnCSTIcms CodigoParaCSTICMS(bool &ok, std::string_view s);
std::span<const CodePair<TpcnCSTIcms>> readCodes(TpcnCSTIcms);

std::string CSTPISParaCodigo(TpcnCstPis v);
TpcnCstPis CodigoParaCSTPIS(bool &ok, std::string_view s);
std::span<const CodePair<TpcnCstPis>> readCodes(TpcnCstPis);

std::string CSTCOFINSParaCodigo(TpcnCstCofins v);
TpcnCstCofins CodigoParaCSTCOFINS(bool &ok, std::string_view s);
std::span<const CodePair<TpcnCstCofins>> readCodes(TpcnCstCofins);

std::string RegimeTributarioISSQNParaCodigo(TpcnRegTribISSQN v);
TpcnRegTribISSQN CodigoParaRegimeTributarioISSQN(bool &ok, std::string_view s);
std::span<const CodePair<TpcnRegTribISSQN>> readCodes(TpcnRegTribISSQN);

std::string IndicadorIEDestParaCodigo(TpcnindIEDest v);
TpcnindIEDest CodigoParaIndicadorIEDest(bool &ok, std::string_view s);
std::span<const CodePair<TpcnindIEDest>> readCodes(TpcnindIEDest);

std::string IndicadorIncentivoParaCodigo(TpcnindIncentivo v);
TpcnindIncentivo CodigoParaIndicadorIncentivo(bool &ok, std::string_view s);
std::span<const CodePair<TpcnindIncentivo>> readCodes(TpcnindIncentivo);

TSituacaoDFe CodigoParaSituacaoDFe(bool &ok, std::string_view s);
std::span<const CodePair<TSituacaoDFe>> readCodes(TSituacaoDFe);

TpcteModal CodigoParaModalTransporte(bool &ok, std::string_view s);
std::span<const CodePair<TpcteModal>> readCodes(TpcteModal);

std::string TipoIntegracaoPagamentoParaCodigo(TtpIntegra v);
TtpIntegra CodigoParaTipoIntegracaoPagamento(bool &ok, std::string_view s);
std::span<const CodePair<TtpIntegra>> readCodes(TtpIntegra);

std::string IndicadorExParaCodigo(TIndicadorEx v);
TIndicadorEx CodigoParaIndicadorEx(bool &ok, std::string_view s);
std::span<const CodePair<TIndicadorEx>> readCodes(TIndicadorEx);

std::string TipoNFeParaCodigo(TpcnTipoNFe v);
TpcnTipoNFe CodigoParaTipoNFe(bool &ok, std::string_view s);
std::span<const CodePair<TpcnTipoNFe>> readCodes(TpcnTipoNFe);

// --- ICMS group suffixes of the NF-e writer ---------------------------------

// Suffix of the Simples Nacional ICMS group element ("101", "102", ...).
std::string CSOSNParaSufixoGrupo(TpcnCSOSNIcms v);
// Suffix of that group's field identifier ("10c" ... "10h").
std::string CSOSNParaSufixoId(TpcnCSOSNIcms v);
// Suffix of the ICMS group's field identifier ("02" ... "16", "10a", "10b").
std::string CSTICMSParaSufixoId(TpcnCSTIcms v);

// --- Event types ------------------------------------------------------------

// Six-character event code ("110111"); "-99999" for teNaoMapeado.
std::string TipoEventoParaCodigo(TpcnTpEvento v);
// Name of the event, used as a folder name ("Cancelamento"); empty for some.
std::string TipoEventoParaNome(TpcnTpEvento v);

// Event-code reader of one document model.
using TStrToTpEvento = TpcnTpEvento (*)(bool &ok, std::string_view s);

struct TStrToTpEventoDFe {
    TStrToTpEvento StrToTpEventoMethod = nullptr;
    std::string NomeDFe; // upper-cased
};

// The registered readers, one per document model. The NF-e reader is there
// under "NFE" from the first use on.
const std::vector<TStrToTpEventoDFe> &ConversoresTipoEvento();

// Registers a reader under a model name (letter case ignored); the first
// registration of a name stays.
void RegistrarConversorTipoEvento(TStrToTpEvento converter, std::string_view nomeDFe);

// Reads an event code with the reader of the named model; teNaoMapeado with
// ok=false when the model has no reader.
TpcnTpEvento CodigoParaTipoEventoDFe(bool &ok, std::string_view s, std::string_view nomeDFe);

// --- States -----------------------------------------------------------------

inline constexpr std::array<std::string_view, 27> SiglasUF = {
    "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
    "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

inline constexpr std::array<int, 27> CodigosUF = {12, 27, 16, 13, 29, 23, 53, 32, 52,
                                                  21, 51, 50, 31, 15, 25, 41, 26, 22,
                                                  33, 24, 43, 11, 14, 42, 35, 28, 17};

// State abbreviation of an IBGE state code; empty when the code is unknown.
std::string CodigoIBGEParaSiglaUF(int codigo);

// IBGE state code of a state abbreviation in upper case ("SP" -> 35); 0 for
// any other text.
int SiglaUFParaCodigoIBGE(std::string_view sigla);

// --- Distributed documents --------------------------------------------------

// Schema of a distributed document from its schema attribute
// ("resNFe_v1.01.xsd" -> schresNFe). Raises Exception when none fits.
TSchemaDFe CodigoParaSchemaDFe(std::string_view s);

} // namespace orvo
