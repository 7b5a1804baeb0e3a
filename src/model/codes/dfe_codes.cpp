/*
 * Defines the code tables of the shared document layout and the conversions built on them. Most
 * tables are code-pair lists handed to the ORVO_CODE_PAIR macros at the end of the file. Some
 * lists are generated from member names, and some are split from rows with several columns. Event
 * types use a table-driven code list read by ordinal, and their names are derived from member
 * names. Static asserts check the shape of the generated tables at compile time. A registry of
 * event readers, one per document model, and the UF and schema lookups complete the file.
 */
#include "model/codes/dfe_codes.h"

#include "model/codes/nfe_layout_codes.h"

#include <algorithm>

namespace orvo {

namespace {

namespace tipo_impressao {
using enum TpcnTipoImpressao;
// Each text is the digit of tpImp. An unknown text reads back as tiSemGeracao with ok=false,
// because that entry comes first.
constexpr CodePair<TpcnTipoImpressao> tabela[] = {
    {tiSemGeracao, "0"},   {tiRetrato, "1"}, {tiPaisagem, "2"},
    {tiSimplificado, "3"}, {tiNFCe, "4"},    {tiMsgEletronica, "5"},
};
} // namespace tipo_impressao

namespace tipo_emissao {
using enum TpcnTipoEmissao;
// No entry has the code "0", so reading "0" gives teNormal, the first entry, with ok=false.
constexpr CodePair<TpcnTipoEmissao> tabela[] = {
    {teNormal, "1"}, {teContingencia, "2"}, {teSCAN, "3"},  {teDPEC, "4"},    {teFSDA, "5"},
    {teSVCAN, "6"},  {teSVCRS, "7"},        {teSVCSP, "8"}, {teOffLine, "9"},
};
} // namespace tipo_emissao

namespace tipo_ambiente {
using enum TpcnTipoAmbiente;
// Only the two environments are listed; any other text reads as taProducao with ok=false.
constexpr CodePair<TpcnTipoAmbiente> tabela[] = {{taProducao, "1"}, {taHomologacao, "2"}};
} // namespace tipo_ambiente

namespace processo_emissao {
using enum TpcnProcessoEmissao;
constexpr CodePair<TpcnProcessoEmissao> tabela[] = {
    {peAplicativoContribuinte, "0"},
    {peAvulsaFisco, "1"},
    {peAvulsaContribuinte, "2"},
    {peContribuinteAplicativoFisco, "3"},
};
} // namespace processo_emissao

namespace origem_mercadoria {
using enum TpcnOrigemMercadoria;
// oeVazio carries the empty code, so an empty text reads back as oeVazio with ok=true. An unknown
// text such as "A" gives oeNacional with ok=false.
constexpr CodePair<TpcnOrigemMercadoria> tabela[] = {
    {oeNacional, "0"},
    {oeEstrangeiraImportacaoDireta, "1"},
    {oeEstrangeiraAdquiridaBrasil, "2"},
    {oeNacionalConteudoImportacaoSuperior40, "3"},
    {oeNacionalProcessosBasicos, "4"},
    {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
    {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
    {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
    {oeNacionalConteudoImportacaoSuperior70, "8"},
    {oeReservadoParaUsoFuturo, "9"},
    {oeVazio, ""},
};
} // namespace origem_mercadoria

// csosnVazio is empty, every other member carries the digits of its name.
constexpr auto kCSOSN = codes::codesFromNames<TpcnCSOSNIcms>("csosn");
// The generated table gives csosn101, for example, the code "101". The assert holds only if the
// first member has no digits after the prefix and every later member is named csosn followed by
// digits.
static_assert(codes::onlyLeadingCodesEmpty(kCSOSN, 1));

constexpr auto kCSTPIS = codes::codesFromNames<TpcnCstPis>("pis");
// Zero empty codes are allowed, so every PIS member must be named pis followed only by digits, or
// the build stops.
static_assert(codes::onlyLeadingCodesEmpty(kCSTPIS, 0));

constexpr auto kCSTCOFINS = codes::codesFromNames<TpcnCstCofins>("cof");
// The same rule applies to COFINS with the prefix "cof".
static_assert(codes::onlyLeadingCodesEmpty(kCSTCOFINS, 0));

// The ICMS CST reads and writes through two different lists: the shared,
// other-state and repass members write the plain CST of their group but read
// back only from their own texts. cst01, cst12, cst13, cst14, cst21, cst72,
// cst73 and cst74 have no entry.
namespace cst_icms {
using enum TpcnCSTIcms;
// Each row holds a member, the text written to the document and the text that reads back to that
// member.
struct Linha {
    TpcnCSTIcms cst;
    std::string_view escrito;
    std::string_view lido;
};
// Reading uses the lido column, so "10" gives cst10 and only "10part" gives cstPart10. If the
// written column were searched instead, "10" would match both entries and the last one, cstPart10,
// would win.
constexpr Linha linhas[] = {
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
// These build CodePair arrays at compile time, one per column, in row order.
constexpr auto escrita = codes::column(linhas, &Linha::cst, &Linha::escrito);
constexpr auto leitura = codes::column(linhas, &Linha::cst, &Linha::lido);
} // namespace cst_icms

namespace regime_issqn {
using enum TpcnRegTribISSQN;
constexpr CodePair<TpcnRegTribISSQN> tabela[] = {
    {RTISSNenhum, "0"},      {RTISSMicroempresaMunicipal, "1"},
    {RTISSEstimativa, "2"},  {RTISSSociedadeProfissionais, "3"},
    {RTISSCooperativa, "4"}, {RTISSMEI, "5"},
    {RTISSMEEPP, "6"},
};
} // namespace regime_issqn

namespace indicador_ie_dest {
using enum TpcnindIEDest;
// Code 9 is the non-contributor. "3" has no entry and reads as inContribuinte with ok=false.
constexpr CodePair<TpcnindIEDest> tabela[] = {
    {inContribuinte, "1"}, {inIsento, "2"}, {inNaoContribuinte, "9"}};
} // namespace indicador_ie_dest

namespace indicador_incentivo {
using enum TpcnindIncentivo;
constexpr CodePair<TpcnindIncentivo> tabela[] = {{iiSim, "1"}, {iiNao, "2"}};
} // namespace indicador_incentivo

namespace situacao_dfe {
using enum TSituacaoDFe;
constexpr CodePair<TSituacaoDFe> tabela[] = {
    {snAutorizado, "1"}, {snDenegado, "2"}, {snCancelado, "3"}, {snEncerrado, "4"}};
} // namespace situacao_dfe

namespace modal_cte {
using enum TpcteModal;
constexpr CodePair<TpcteModal> tabela[] = {
    {mdRodoviario, "01"},  {mdAereo, "02"},      {mdAquaviario, "03"},
    {mdFerroviario, "04"}, {mdDutoviario, "05"}, {mdMultimodal, "06"},
};
} // namespace modal_cte

namespace tipo_integracao {
using enum TtpIntegra;
// tiNaoInformado comes first and has the empty code, so an empty text and an unknown text both
// give it; only ok tells them apart.
constexpr CodePair<TtpIntegra> tabela[] = {
    {tiNaoInformado, ""}, {tiPagIntegrado, "1"}, {tiPagNaoIntegrado, "2"}};
} // namespace tipo_integracao

namespace indicador_ex {
using enum TIndicadorEx;
// tieNao is "0" and comes last. An unknown text gives tieNenhum with ok=false.
constexpr CodePair<TIndicadorEx> tabela[] = {{tieNenhum, ""}, {tieSim, "1"}, {tieNao, "0"}};
} // namespace indicador_ex

namespace tipo_nfe {
using enum TpcnTipoNFe;
constexpr CodePair<TpcnTipoNFe> tabela[] = {{tnEntrada, "0"}, {tnSaida, "1"}};
} // namespace tipo_nfe

// Suffixes of the Simples Nacional ICMS group: element name and field id.
namespace sufixo_csosn {
using enum TpcnCSOSNIcms;
// Only the member-to-text direction is defined for these columns, so members that share a suffix
// never clash. For example, csosn102, csosn103, csosn300 and csosn400 all have group "102".
// csosnVazio has no row and gives the empty text.
struct Linha {
    TpcnCSOSNIcms csosn;
    std::string_view grupo;
    std::string_view id;
};
constexpr Linha linhas[] = {
    {csosn101, "101", "10c"}, {csosn102, "102", "10d"}, {csosn103, "102", "10d"},
    {csosn300, "102", "10d"}, {csosn400, "102", "10d"}, {csosn201, "201", "10e"},
    {csosn202, "202", "10f"}, {csosn203, "202", "10f"}, {csosn500, "500", "10g"},
    {csosn900, "900", "10h"},
};
constexpr auto grupo = codes::column(linhas, &Linha::csosn, &Linha::grupo);
constexpr auto id = codes::column(linhas, &Linha::csosn, &Linha::id);
} // namespace sufixo_csosn

namespace sufixo_cst_icms {
using enum TpcnCSTIcms;
// cst40, cst41 and cst50 share "06". Members without a row, cstVazio and cstICMSSN among them,
// give the empty text, since this table is only written.
constexpr CodePair<TpcnCSTIcms> tabela[] = {
    {cst00, "02"},     {cst10, "03"},     {cst20, "04"}, {cst30, "05"},      {cst40, "06"},
    {cst41, "06"},     {cst50, "06"},     {cst51, "07"}, {cst60, "08"},      {cst70, "09"},
    {cst80, "10"},     {cst81, "11"},     {cst90, "12"}, {cstPart10, "10a"}, {cstPart90, "10a"},
    {cstRep41, "10b"}, {cstRep60, "10b"}, {cst02, "13"}, {cst15, "14"},      {cst53, "15"},
    {cst61, "16"},
};
} // namespace sufixo_cst_icms

namespace tipo_evento {
using enum TpcnTpEvento;
// This table is read by ordinal: the entry at each ordinal is that member's code. The size must
// therefore equal the member count, and the entries must follow declaration order. Some codes
// repeat, e.g. "110112" for both teEncerramento and teCancSubst, but writing by ordinal still
// gives each member its own entry.
constexpr std::array<CodePair<TpcnTpEvento>, 79> codigos = {{
    {teNaoMapeado, "-99999"},
    {teCCe, "110110"},
    {teCancelamento, "110111"},
    {teManifDestConfirmacao, "210200"},
    {teManifDestCiencia, "210210"},
    {teManifDestDesconhecimento, "210220"},
    {teManifDestOperNaoRealizada, "210240"},
    {teEncerramento, "110112"},
    {teEPEC, "110113"},
    {teInclusaoCondutor, "110114"},
    {teMultiModal, "110160"},
    {teRegistroPassagem, "310620"},
    {teRegistroPassagemBRId, "510620"},
    {teEPECNFe, "110140"},
    {teRegistroCTe, "610600"},
    {teRegistroPassagemNFeCancelado, "610501"},
    {teRegistroPassagemNFeRFID, "610550"},
    {teCTeCancelado, "610601"},
    {teMDFeCancelado, "610611"},
    {teVistoriaSuframa, "990900"},
    {tePedProrrog1, "111500"},
    {tePedProrrog2, "111501"},
    {teCanPedProrrog1, "111502"},
    {teCanPedProrrog2, "111503"},
    {teEventoFiscoPP1, "411500"},
    {teEventoFiscoPP2, "411501"},
    {teEventoFiscoCPP1, "411502"},
    {teEventoFiscoCPP2, "411503"},
    {teRegistroPassagemNFe, "610500"},
    {teConfInternalizacao, "990910"},
    {teCTeAutorizado, "000000"},
    {teMDFeAutorizado, "610610"},
    {tePrestDesacordo, "610110"},
    {teGTV, "110170"},
    {teMDFeAutorizado2, "310610"},
    {teNaoEmbarque, "110115"},
    {teMDFeCancelado2, "310611"},
    {teMDFeAutorizadoComCTe, "610614"},
    {teRegPasNfeProMDFe, "610510"},
    {teRegPasNfeProMDFeCte, "610514"},
    {teRegPasAutMDFeComCte, "610554"},
    {teCancelamentoMDFeAutComCTe, "610615"},
    {teAverbacaoExportacao, "790700"},
    {teAutCteComplementar, "240130"},
    {teCancCteComplementar, "240131"},
    {teCTeSubstituicao, "240140"},
    {teCTeAnulacao, "240150"},
    {teLiberacaoEPEC, "240160"},
    {teLiberacaoPrazoCanc, "240170"},
    {teAutorizadoRedespacho, "440130"},
    {teautorizadoRedespIntermed, "440140"},
    {teAutorizadoSubcontratacao, "440150"},
    {teautorizadoServMultimodal, "440160"},
    {teCancSubst, "110112"},
    {teAlteracaoPoltrona, "110116"},
    {teComprEntrega, "110180"},
    {teCancComprEntrega, "110181"},
    {teInclusaoDFe, "110115"},
    {teAutorizadoSubstituicao, "240140"},
    {teAutorizadoAjuste, "240150"},
    {teLiberacaoPrazoCancelado, "240170"},
    {tePagamentoOperacao, "110116"},
    {teExcessoBagagem, "110117"},
    {teEncerramentoFisco, "310112"},
    {teComprEntregaNFe, "110130"},
    {teCancComprEntregaNFe, "110131"},
    {teAtorInteressadoNFe, "110150"},
    {teComprEntregaCTe, "610130"},
    {teCancComprEntregaCTe, "610131"},
    {teConfirmaServMDFe, "110117"},
    {teAlteracaoPagtoServMDFe, "110118"},
    {teCancPrestDesacordo, "610111"},
    {teInsucessoEntregaCTe, "110190"},
    {teCancInsucessoEntregaCTe, "110191"},
    {teInsucessoEntregaNFe, "110192"},
    {teCancInsucessoEntregaNFe, "110193"},
    {teConcFinanceira, "110750"},
    {teCancConcFinanceira, "110751"},
    {teRegistroPassagemMDFe, "510630"},
}};
static_assert(codes::coversMembersInOrder(codigos), "one event code per member, in order");

// Event names: the member name without "te", except these.
constexpr TpcnTpEvento semNome[] = {
    teComprEntrega,           teCancComprEntrega,        teInclusaoDFe,
    teAutorizadoSubstituicao, teAutorizadoAjuste,        teLiberacaoPrazoCancelado,
    tePagamentoOperacao,      teConfirmaServMDFe,        teAlteracaoPagtoServMDFe,
    teInsucessoEntregaNFe,    teCancInsucessoEntregaNFe,
};
// These are names that stripping "te" would get wrong. The first two would start in lowercase and
// fail the capital-letter check below, and teCancSubst gets a longer name.
constexpr CodePair<TpcnTpEvento> nomesProprios[] = {
    {teautorizadoRedespIntermed, "AutorizadoRedespIntermed"},
    {teautorizadoServMultimodal, "AutorizadoServMultimodal"},
    {teCancSubst, "CancelamentoPorSubstituicao"},
};

// With the 79 members proved by the event-code assert and the 11 listed in semNome, this is 68,
// the size asserted below.
constexpr std::size_t kNomes = codes::memberCount<TpcnTpEvento>() - std::size(semNome);

constexpr bool temNome(TpcnTpEvento e) {
    for (auto s : semNome)
        if (s == e)
            return false;
    return true;
}

// An own name from nomesProprios wins. Otherwise the name is the member name without its "te"
// prefix, so teCCe gives "CCe". A name without that prefix gives the empty text, which the assert
// below rejects.
constexpr std::string_view nomeDe(TpcnTpEvento e) {
    for (const auto &p : nomesProprios)
        if (p.value == e)
            return p.code;
    const auto nome = enumName(e);
    return nome.substr(0, 2) == "te" ? nome.substr(2) : std::string_view{};
}

// Walks the members in declaration order and skips those without a name. The n < kNomes check
// keeps every write inside the array.
constexpr std::array<CodePair<TpcnTpEvento>, kNomes> gerarNomes() {
    std::array<CodePair<TpcnTpEvento>, kNomes> t{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < codes::memberCount<TpcnTpEvento>(); ++i) {
        const auto e = static_cast<TpcnTpEvento>(i);
        if (temNome(e) && n < kNomes)
            t[n++] = {e, nomeDe(e)};
    }
    return t;
}

// This is evaluated at compile time, so the asserts that follow check the finished table.
constexpr auto nomes = gerarNomes();
static_assert(nomes.size() == 68);
// Every name must be non-empty and start with a capital letter from A to Z.
static_assert(std::all_of(nomes.begin(), nomes.end(), [](const auto &p) {
    return !p.code.empty() && p.code[0] >= 'A' && p.code[0] <= 'Z';
}));
} // namespace tipo_evento

// The readers registered per document model; the NF-e reader from the start.
std::vector<TStrToTpEventoDFe> &registro() {
    // The list is a function-local static, built on the first call whatever the order in which
    // other static objects are initialized.
    static std::vector<TStrToTpEventoDFe> conversores{{&CodigoParaTipoEventoNFe, "NFE"}};
    return conversores;
}

} // namespace

// Each use defines the member-to-text conversion and the text-to-member conversion with its ok
// flag. The _TO_TEXT form defines only the first. The _FROM_TEXT form defines only the second,
// plus readCodes for that table.
ORVO_CODE_PAIR(TpcnTipoImpressao, TipoImpressaoParaCodigo, CodigoParaTipoImpressao,
               tipo_impressao::tabela)
ORVO_CODE_PAIR(TpcnTipoEmissao, TipoEmissaoParaCodigo, CodigoParaTipoEmissao, tipo_emissao::tabela)
ORVO_CODE_PAIR(TpcnTipoAmbiente, TipoAmbienteParaCodigo, CodigoParaTipoAmbiente,
               tipo_ambiente::tabela)
ORVO_CODE_PAIR(TpcnProcessoEmissao, ProcessoEmissaoParaCodigo, CodigoParaProcessoEmissao,
               processo_emissao::tabela)
ORVO_CODE_PAIR(TpcnOrigemMercadoria, OrigemMercadoriaParaCodigo, CodigoParaOrigemMercadoria,
               origem_mercadoria::tabela)
ORVO_CODE_PAIR(TpcnCSOSNIcms, CSOSNParaCodigo, CodigoParaCSOSN, kCSOSN)
ORVO_CODE_PAIR_TO_TEXT(TpcnCSTIcms, CSTICMSParaCodigo, cst_icms::escrita)
ORVO_CODE_PAIR_FROM_TEXT(TpcnCSTIcms, CodigoParaCSTICMS, cst_icms::leitura)
ORVO_CODE_PAIR(TpcnCstPis, CSTPISParaCodigo, CodigoParaCSTPIS, kCSTPIS)
ORVO_CODE_PAIR(TpcnCstCofins, CSTCOFINSParaCodigo, CodigoParaCSTCOFINS, kCSTCOFINS)
ORVO_CODE_PAIR(TpcnRegTribISSQN, RegimeTributarioISSQNParaCodigo, CodigoParaRegimeTributarioISSQN,
               regime_issqn::tabela)
ORVO_CODE_PAIR(TpcnindIEDest, IndicadorIEDestParaCodigo, CodigoParaIndicadorIEDest,
               indicador_ie_dest::tabela)
ORVO_CODE_PAIR(TpcnindIncentivo, IndicadorIncentivoParaCodigo, CodigoParaIndicadorIncentivo,
               indicador_incentivo::tabela)
ORVO_CODE_PAIR_FROM_TEXT(TSituacaoDFe, CodigoParaSituacaoDFe, situacao_dfe::tabela)
ORVO_CODE_PAIR_FROM_TEXT(TpcteModal, CodigoParaModalTransporte, modal_cte::tabela)
ORVO_CODE_PAIR(TtpIntegra, TipoIntegracaoPagamentoParaCodigo, CodigoParaTipoIntegracaoPagamento,
               tipo_integracao::tabela)
ORVO_CODE_PAIR(TIndicadorEx, IndicadorExParaCodigo, CodigoParaIndicadorEx, indicador_ex::tabela)
ORVO_CODE_PAIR(TpcnTipoNFe, TipoNFeParaCodigo, CodigoParaTipoNFe, tipo_nfe::tabela)

ORVO_CODE_PAIR_TO_TEXT(TpcnCSOSNIcms, CSOSNParaSufixoGrupo, sufixo_csosn::grupo)
ORVO_CODE_PAIR_TO_TEXT(TpcnCSOSNIcms, CSOSNParaSufixoId, sufixo_csosn::id)
ORVO_CODE_PAIR_TO_TEXT(TpcnCSTIcms, CSTICMSParaSufixoId, sufixo_cst_icms::tabela)

std::string TipoEventoParaCodigo(TpcnTpEvento v) {
    // Reads by ordinal from the table-driven event list. Every member has an entry, so
    // teNaoMapeado gives "-99999" and no member gives the empty text.
    return TextoPorOrdinal(v, tipo_evento::codigos);
}

// Members listed in semNome have no entry here and give the empty text.
ORVO_CODE_PAIR_TO_TEXT(TpcnTpEvento, TipoEventoParaNome, tipo_evento::nomes)

const std::vector<TStrToTpEventoDFe> &ConversoresTipoEvento() {
    return registro();
}

void RegistrarConversorTipoEvento(TStrToTpEvento converter, std::string_view nomeDFe) {
    // A null reader is ignored.
    if (converter == nullptr)
        return;
    auto &conversores = registro();
    // Names are stored in upper case, so "nfe" and "NFE" are the same model.
    const auto nome = upperAscii(nomeDFe);
    // A model already registered keeps its first reader. A second registration for it, "NFE"
    // included, changes nothing.
    for (const auto &c : conversores)
        if (c.NomeDFe == nome)
            return;
    conversores.push_back({converter, nome});
}

TpcnTpEvento CodigoParaTipoEventoDFe(bool &ok, std::string_view s, std::string_view nomeDFe) {
    // The name is upper-cased like the registered names, then the first reader of that model reads
    // the text and sets ok.
    const auto nome = upperAscii(nomeDFe);
    for (const auto &c : registro())
        if (c.NomeDFe == nome)
            return c.StrToTpEventoMethod(ok, s);
    // With no reader for the model, the result is ok=false and teNaoMapeado, and s is not read.
    ok = false;
    return TpcnTpEvento::teNaoMapeado;
}

std::string CodigoIBGEParaSiglaUF(int codigo) {
    // CodigosUF and SiglasUF are searched as parallel lists: the result is the acronym at the
    // index of the first equal code. An unknown code gives the empty text.
    for (std::size_t i = 0; i < CodigosUF.size(); ++i)
        if (CodigosUF[i] == codigo)
            return std::string(SiglasUF[i]);
    return {};
}

int SiglaUFParaCodigoIBGE(std::string_view sigla) {
    // The comparison is exact and case-sensitive, so an unknown acronym, or one in lowercase,
    // gives 0.
    for (std::size_t i = 0; i < SiglasUF.size(); ++i)
        if (SiglasUF[i] == sigla)
            return CodigosUF[i];
    return 0;
}

TSchemaDFe CodigoParaSchemaDFe(std::string_view s) {
    // Only the part before the first underscore counts, so "resNFe_v1.01" becomes "resNFe".
    // Without an underscore the whole text is kept.
    std::string nome(s.substr(0, s.find('_')));
    // The prefix is added unless the text already begins with lowercase "sch", so "resNFe" becomes
    // "schresNFe". The member is then looked up by name, ignoring letter case.
    if (nome.substr(0, 3) != "sch")
        nome.insert(0, "sch");
    TSchemaDFe schema{};
    if (codes::enumFromNameIgnoreCase(nome, schema))
        return schema;
    // An unknown name raises, and the message quotes the prefixed text.
    throw Exception("\"" + nome + "\" não é um valor TSchemaDFe válido.");
}

} // namespace orvo
