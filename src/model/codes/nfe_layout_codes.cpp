/*
 * Converts the NF-e enumerations that identify documents and messages to and from their codes,
 * names and numbers. Most of them are plain code-pair arrays handed to the shared conversion
 * macros. The layout table is indexed directly by the enum value. Compile-time checks on its size
 * and row order guard that indexing, and the subset of rows that have a service name is copied
 * into its own array at compile time. The version tables keep the text and the number side by
 * side, and a scan that returns 0 for an unknown value looks up the number.
 */
#include "model/codes/nfe_layout_codes.h"

namespace orvo {

namespace {

namespace modelo_df {
using enum TpcnModeloDF;
constexpr CodePair<TpcnModeloDF> tabela[] = {{moNFe, "55"}, {moNFCe, "65"}};
} // namespace modelo_df

namespace versao_df {
using enum TpcnVersaoDF;
struct Linha {
    TpcnVersaoDF versao;
    std::string_view texto;
    // Read only by numeroDaVersao. The text columns are built from the same rows.
    double numero;
};
constexpr Linha linhas[] = {
    {ve200, "2.00", 2.0},
    {ve300, "3.00", 3.0},
    {ve310, "3.10", 3.1},
    {ve400, "4.00", 4.0},
};
constexpr auto textos = codes::column(linhas, &Linha::versao, &Linha::texto);
} // namespace versao_df

namespace versao_qrcode {
using enum TpcnVersaoQrCode;
struct Linha {
    TpcnVersaoQrCode versao;
    std::string_view texto;
    double numero;
};
constexpr Linha linhas[] = {
    {veqr000, "0", 0.0},
    {veqr100, "1", 1.0},
    {veqr200, "2", 2.0},
    {veqr300, "3", 3.0},
};
constexpr auto textos = codes::column(linhas, &Linha::versao, &Linha::texto);
} // namespace versao_qrcode

// The number of a version; 0 for a value outside the members.
template <typename Linha, std::size_t N, typename E>
double numeroDaVersao(const Linha (&linhas)[N], E versao) {
    // Scans the rows, so a value cast from outside the members finds no row and falls to 0.0.
    for (const auto &l : linhas)
        if (l.versao == versao)
            return l.numero;
    return 0.0;
}

// Layout, service name and schema of the message sent. The three URL layouts
// have no service name.
namespace layout {
using enum TLayOut;
using enum TSchemaNFe;
struct Linha {
    TLayOut layout;
    std::string_view servico;
    TSchemaNFe schema;
};
// Row i must describe layout i, because LayOutParaSchemaNFe indexes this array by the enum value.
constexpr Linha linhas[] = {
    {LayNfeRecepcao, "NfeRecepcao", schNfe},
    {LayNfeRetRecepcao, "NfeRetRecepcao", schconsReciNFe},
    {LayNfeCancelamento, "NfeCancelamento", schcancNFe},
    {LayNfeInutilizacao, "NfeInutilizacao", schInutNFe},
    {LayNfeConsulta, "NfeConsultaProtocolo", schconsSitNFe},
    {LayNfeStatusServico, "NfeStatusServico", schconsStatServ},
    {LayNfeCadastro, "NfeConsultaCadastro", schconsCad},
    {LayNFeCCe, "RecepcaoEvento", schenvEvento},
    {LayNFeEvento, "RecepcaoEvento", schenvEvento},
    {LayNFeEventoAN, "RecepcaoEvento", schenvEvento},
    {LayNFeConsNFeDest, "NfeConsultaDest", schconsNFeDest},
    {LayNFeDownloadNFe, "NfeDownloadNF", schdownloadNFe},
    {LayNfeAutorizacao, "NfeAutorizacao", schNfe},
    {LayNfeRetAutorizacao, "NfeRetAutorizacao", schretEnviNFe},
    {LayAdministrarCSCNFCe, "AdministrarCSCNFCe", schadmCscNFCe},
    {LayDistDFeInt, "NFeDistribuicaoDFe", schdistDFeInt},
    {LayNFCeEPEC, "EventoEPEC", scheventoEPEC},
    {LayNFeURLQRCode, "", schErro},
    {LayURLConsultaNFe, "", schErro},
    {LayURLConsultaNFCe, "", schErro},
};
// With the order check below, this makes the array a complete index of TLayOut, so a new layout
// needs a row here in its declaration position.
static_assert(std::size(linhas) == codes::memberCount<TLayOut>());

constexpr bool emOrdem() {
    for (std::size_t i = 0; i < std::size(linhas); ++i)
        if (static_cast<std::size_t>(linhas[i].layout) != i)
            return false;
    return true;
}
static_assert(emOrdem(), "one row per layout, in declaration order");

// The service-name pairs: the layouts that have a service name.
constexpr std::size_t kComServico = 17;
// Copies the rows with a service name, in table order. The n < kComServico guard keeps the writes
// inside the array even if more rows gained a name.
constexpr std::array<CodePair<TLayOut>, kComServico> gerarServicos() {
    std::array<CodePair<TLayOut>, kComServico> t{};
    std::size_t n = 0;
    for (const auto &l : linhas)
        if (!l.servico.empty() && n < kComServico)
            t[n++] = {l.layout, l.servico};
    return t;
}
constexpr auto servicos = gerarServicos();
// The first 17 rows have names and the rest are empty. This check fails if the count or the order
// drifts so that LayNFCeEPEC no longer lands in the last slot.
static_assert(servicos.back().value == LayNFCeEPEC);
} // namespace layout

namespace schema_evento {
using enum TSchemaNFe;
// schcancNFe is also the cancellation layout's schema, so that one member serves both the layout
// and the event name.
constexpr CodePair<TSchemaNFe> tabela[] = {
    {schEnvCCe, "e110110"},
    {schcancNFe, "e110111"},
    {schCancSubst, "e110112"},
    {schEnvEPEC, "e110140"},
    {schPedProrrog1, "e111500"},
    {schPedProrrog2, "e111501"},
    {schCanPedProrrog1, "e111502"},
    {schCanPedProrrog2, "e111503"},
    {schManifDestConfirmacao, "e210200"},
    {schManifDestCiencia, "e210210"},
    {schManifDestDesconhecimento, "e210220"},
    {schManifDestOperNaoRealizada, "e210240"},
    {schCompEntrega, "e110130"},
    {schCancCompEntrega, "e110131"},
    {schAtorInteressadoNFe, "e110150"},
    {schInsucessoEntregaNFe, "e110192"},
    {schCancInsucessoEntregaNFe, "e110193"},
    {schConcFinanceira, "e110750"},
    {schCancConcFinanceira, "e110751"},
};
} // namespace schema_evento

// The NF-e event codes; the other members of TpcnTpEvento have no entry here.
namespace evento_nfe {
using enum TpcnTpEvento;
// The rows are not in numeric order, and teNaoMapeado has its own code, so it too converts in both
// directions.
constexpr CodePair<TpcnTpEvento> tabela[] = {
    {teNaoMapeado, "-99999"},
    {teCCe, "110110"},
    {teCancelamento, "110111"},
    {teCancSubst, "110112"},
    {teEPECNFe, "110140"},
    {tePedProrrog1, "111500"},
    {tePedProrrog2, "111501"},
    {teCanPedProrrog1, "111502"},
    {teCanPedProrrog2, "111503"},
    {teManifDestConfirmacao, "210200"},
    {teManifDestCiencia, "210210"},
    {teManifDestDesconhecimento, "210220"},
    {teManifDestOperNaoRealizada, "210240"},
    {teRegistroCTe, "610600"},
    {teMDFeAutorizadoComCTe, "610614"},
    {teAverbacaoExportacao, "790700"},
    {teVistoriaSuframa, "990900"},
    {teConfInternalizacao, "990910"},
    {teComprEntrega, "110180"},
    {teRegPasAutMDFeComCte, "610554"},
    {teRegPasNfeProMDFe, "610510"},
    {teCancelamentoMDFeAutComCTe, "610615"},
    {teMDFeAutorizado, "610610"},
    {teComprEntregaNFe, "110130"},
    {teCancComprEntregaNFe, "110131"},
    {teAtorInteressadoNFe, "110150"},
    {teComprEntregaCTe, "610130"},
    {teCancComprEntregaCTe, "610131"},
    {teCTeCancelado, "610601"},
    {teInsucessoEntregaNFe, "110192"},
    {teCancInsucessoEntregaNFe, "110193"},
    {teRegPasNfeProMDFeCte, "610514"},
    {teRegistroPassagemNFe, "610500"},
    {teConcFinanceira, "110750"},
    {teCancConcFinanceira, "110751"},
    {teRegistroPassagemMDFe, "510630"},
};
// The static_assert fixes the row count at 36, so adding or removing an event code means changing
// this number too.
static_assert(std::size(tabela) == 36);
} // namespace evento_nfe

namespace tipo_autor {
using enum TpcnTipoAutor;
// Codes 4, 7 and 8 have no member.
constexpr CodePair<TpcnTipoAutor> tabela[] = {
    {taEmpresaEmitente, "1"},
    {taEmpresaDestinataria, "2"},
    {taEmpresa, "3"},
    {taFisco, "5"},
    {taRFB, "6"},
    {taOutros, "9"},
};
} // namespace tipo_autor

namespace autorizacao {
using enum TAutorizacao;
// The empty code belongs to taNaoInformar.
constexpr CodePair<TAutorizacao> tabela[] = {
    {taNaoPermite, "0"}, {taPermite, "1"}, {taNaoInformar, ""}};
} // namespace autorizacao

namespace motivo_insucesso {
using enum TtpMotivo;
constexpr CodePair<TtpMotivo> tabela[] = {
    {tmNaoEncontrado, "1"}, {tmRecusa, "2"}, {tmInexistente, "3"}, {tmOutro, "4"}};
} // namespace motivo_insucesso

namespace operacao_csc {
using enum TpcnIndOperacao;
constexpr CodePair<TpcnIndOperacao> tabela[] = {
    {ioConsultaCSC, "1"}, {ioNovoCSC, "2"}, {ioRevogaCSC, "3"}};
} // namespace operacao_csc

} // namespace

ORVO_CODE_PAIR(TpcnModeloDF, ModeloDFParaCodigo, CodigoParaModeloDF, modelo_df::tabela)

std::string ModeloDFParaSigla(TpcnModeloDF v) {
    return v == TpcnModeloDF::moNFCe ? "NFCe" : "NFe";
}

ORVO_CODE_PAIR_TO_TEXT(TpcnVersaoDF, VersaoDFParaTexto, versao_df::textos)

double VersaoDFParaNumero(TpcnVersaoDF v) {
    return numeroDaVersao(versao_df::linhas, v);
}

TpcnVersaoDF NumeroParaVersaoDF(bool &ok, double numero) {
    ok = true;
    // Negative numbers land here too. NaN fails every comparison and ends as ve400.
    if (numero < 3.0)
        return TpcnVersaoDF::ve200;
    // 3.05 gives ve300. The literal 3.1 is not below 3.1, so it goes on to ve310.
    if (numero < 3.1)
        return TpcnVersaoDF::ve300;
    if (numero < 4.0)
        return TpcnVersaoDF::ve310;
    return TpcnVersaoDF::ve400;
}

ORVO_CODE_PAIR_TO_TEXT(TpcnVersaoQrCode, VersaoQrCodeParaCodigo, versao_qrcode::textos)

double VersaoQrCodeParaNumero(TpcnVersaoQrCode v) {
    return numeroDaVersao(versao_qrcode::linhas, v);
}

ORVO_CODE_PAIR(TLayOut, LayOutParaServico, ServicoParaLayOut, layout::servicos)

TSchemaNFe LayOutParaSchemaNFe(TLayOut v) {
    const auto i = static_cast<std::size_t>(v);
    // A value cast from outside the members gets schErro instead of reading past the array.
    return i < std::size(layout::linhas) ? layout::linhas[i].schema : TSchemaNFe::schErro;
}

std::string SchemaNFeParaNome(TSchemaNFe v) {
    const auto nome = enumName(v);
    // substr(0, 3) starts at position 0, so a name shorter than three characters is returned whole
    // rather than raising. Every listed member starts with "sch" and is stripped.
    return std::string(nome.substr(0, 3) == "sch" ? nome.substr(3) : nome);
}

ORVO_CODE_PAIR_TO_TEXT(TSchemaNFe, SchemaEventoParaNome, schema_evento::tabela)

ORVO_CODE_PAIR_FROM_TEXT(TpcnTpEvento, CodigoParaTipoEventoNFe, evento_nfe::tabela)

ORVO_CODE_PAIR(TpcnTipoAutor, TipoAutorParaCodigo, CodigoParaTipoAutor, tipo_autor::tabela)
ORVO_CODE_PAIR(TAutorizacao, AutorizacaoParaCodigo, CodigoParaAutorizacao, autorizacao::tabela)
ORVO_CODE_PAIR(TtpMotivo, MotivoInsucessoParaCodigo, CodigoParaMotivoInsucesso,
               motivo_insucesso::tabela)
ORVO_CODE_PAIR(TpcnIndOperacao, OperacaoCSCParaCodigo, CodigoParaOperacaoCSC, operacao_csc::tabela)

} // namespace orvo
