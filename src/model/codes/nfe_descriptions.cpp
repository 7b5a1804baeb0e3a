/*
 * Turns NF-e codes into the Portuguese texts that printed documents show. Enumerated codes
 * (payment, card brand, process indicator, freight, vehicle operation and condition, weapon) live
 * in constant tables that are handed to the shared lookup helpers. Vehicle fields that arrive as
 * integers or code text are searched here, row by row, in tables keyed by number or text. When a
 * code has no row, the result is the code followed by a "not defined" suffix. The freight texts
 * depend on the layout version, so each freight row holds both texts and the version picks which
 * one is used.
 */
#include "model/codes/nfe_descriptions.h"

#include "platform/util/numbers.h"

#include <span>

namespace orvo {

namespace {

namespace meio_pagamento {
using enum TpcnFormaPagamento;
constexpr CodePair<TpcnFormaPagamento> tabela[] = {
    {fpDinheiro, "Dinheiro"},
    {fpCheque, "Cheque"},
    {fpCartaoCredito, "Cartão de Crédito"},
    {fpCartaoDebito, "Cartão de Débito"},
    {fpCreditoLoja, "Cartão da Loja (Private Label)"},
    {fpValeAlimentacao, "Vale Alimentação"},
    {fpValeRefeicao, "Vale Refeição"},
    {fpValePresente, "Vale Presente"},
    {fpValeCombustivel, "Vale Combustível"},
    {fpDuplicataMercantil, "Duplicata Mercantil"},
    {fpBoletoBancario, "Boleto Bancário"},
    {fpDepositoBancario, "Deposito Bancário"},
    {fpPagamentoInstantaneo, "PIX - Dinâmico"},
    {fpTransfBancario, "Transferência Bancária"},
    {fpProgramaFidelidade, "Programa Fidelidade"},
    {fpSemPagamento, "Sem Pagamento"},
    {fpRegimeEspecial, "Regime Especial NFF"},
    {fpOutro, "Outro"},
    {fpPagamentoInstantaneoEstatico, "PIX - Estático"},
    {fpCreditoEmLojaPorDevolucao, "Crédito em Loja"},
    {fpFalhaHardware, "Falha de hardware do sistema emissor"},
};
} // namespace meio_pagamento

namespace bandeira_cartao {
using enum TpcnBandeiraCartao;
// The array type fixes 28 rows. More initializers than that fail to compile, while fewer would
// leave the last rows value-initialized, so the count and the rows must be changed together.
constexpr std::array<CodePair<TpcnBandeiraCartao>, 28> tabela = {{
    {bcVisa, "Visa"},
    {bcMasterCard, "MasterCard"},
    {bcAmericanExpress, "AmericanExpress"},
    {bcSorocred, "Sorocred"},
    {bcDinersClub, "Diners Club"},
    {bcElo, "Elo"},
    {bcHipercard, "Hipercard"},
    {bcAura, "Aura"},
    {bcCabal, "Cabal"},
    {bcAlelo, "Alelo"},
    {bcBanesCard, "BanesCard"},
    {bcCalCard, "CalCard"},
    {bcCredz, "Credz"},
    {bcDiscover, "Discover"},
    {bcGoodCard, "GoodCard"},
    {bcGreenCard, "GreenCard"},
    {bcHiper, "Hiper"},
    {bcJcB, "JcB"},
    {bcMais, "Mais"},
    {bcMaxVan, "MaxVan"},
    {bcPolicard, "Policard"},
    {bcRedeCompras, "RedeCompras"},
    {bcSodexo, "Sodexo"},
    {bcValeCard, "ValeCard"},
    {bcVerocheque, "Verocheque"},
    {bcVR, "VR"},
    {bcTicket, "Ticket"},
    {bcOutros, "Outros"},
}};
// A static_assert: when this check on the table fails, the build stops, so editing the card-brand
// enumeration needs a matching edit here.
static_assert(codes::coversMembersInOrder(tabela));
} // namespace bandeira_cartao

namespace indicador_processo {
using enum TpcnIndicadorProcesso;
constexpr std::array<CodePair<TpcnIndicadorProcesso>, 6> tabela = {{
    {ipSEFAZ, "SEFAZ"},
    {ipJusticaFederal, "JUSTIÇA FEDERAL"},
    {ipJusticaEstadual, "JUSTIÇA ESTADUAL"},
    {ipSecexRFB, "SECEX / RFB"},
    {ipCONFAZ, "CONFAZ"},
    {ipOutros, "OUTROS"},
}};
static_assert(codes::coversMembersInOrder(tabela));
} // namespace indicador_processo

// Layout 4.00 renamed the first two modalities.
namespace modalidade_frete {
using enum TpcnModalidadeFrete;
// Holds a modality's two version texts in one row, so adding a modality means giving both texts at
// once.
struct Linha {
    TpcnModalidadeFrete modalidade;
    std::string_view ateVersao310;
    std::string_view versao400;
};
constexpr Linha linhas[] = {
    {mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
    {mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
    {mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
    {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
    {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
    {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"},
};
// Both columns are built from the same rows, so the two versions always list the same modalities.
constexpr auto ateVersao310 = codes::column(linhas, &Linha::modalidade, &Linha::ateVersao310);
constexpr auto versao400 = codes::column(linhas, &Linha::modalidade, &Linha::versao400);
} // namespace modalidade_frete

namespace tipo_operacao {
using enum TpcnTipoOperacao;
constexpr CodePair<TpcnTipoOperacao> tabela[] = {
    {toVendaConcessionaria, "1-VENDA CONCESSIONÁRIA"},
    {toFaturamentoDireto, "2-FAT. DIRETO CONS. FINAL"},
    {toVendaDireta, "3-VENDA DIRETA"},
    {toOutros, "0-OUTROS"},
};
} // namespace tipo_operacao

namespace condicao_veiculo {
using enum TpcnCondicaoVeiculo;
constexpr CodePair<TpcnCondicaoVeiculo> tabela[] = {
    {cvAcabado, "1-ACABADO"}, {cvInacabado, "2-INACABADO"}, {cvSemiAcabado, "3-SEMI-ACABADO"}};
} // namespace condicao_veiculo

namespace tipo_arma {
using enum TpcnTipoArma;
constexpr CodePair<TpcnTipoArma> tabela[] = {{taUsoPermitido, "0-USO PERMITIDO"},
                                             {taUsoRestrito, "1-USO RESTRITO"}};
} // namespace tipo_arma

struct TextoPorTexto {
    std::string_view codigo;
    std::string_view texto;
};

// Matched exactly against the whole text, so a lower-case "r" or a padded " R" has no row.
constexpr TextoPorTexto kCondicaoVIN[] = {{"R", "R-REMARCADO"}, {"N", "N-NORMAL"}};

struct TextoPorNumero {
    int codigo;
    std::string_view texto;
};

// The codes skip 5 to 8, so the table is searched rather than indexed by the number.
constexpr TextoPorNumero kRestricao[] = {
    {0, "0-NÃO HÁ"},
    {1, "1-ALIENAÇÃO FIDUCIÁRIA"},
    {2, "2-RESERVA DE DOMICÍLIO"},
    {3, "3-RESERVA DE DOMÍNIO"},
    {4, "4-PENHOR DE VEÍCULOS"},
    {9, "9-OUTRAS"},
};

constexpr TextoPorNumero kEspecie[] = {
    {1, "01-PASSAGEIRO"}, {2, "02-CARGA"},    {3, "03-MISTO"},   {4, "04-CORRIDA"},
    {5, "05-TRAÇÃO"},     {6, "06-ESPECIAL"}, {7, "07-COLEÇÃO"},
};

constexpr TextoPorNumero kTipoVeiculo[] = {
    {1, "01-BICICLETA"},
    {2, "02-CICLOMOTOR"},
    {3, "03-MOTONETA"},
    {4, "04-MOTOCICLETA"},
    {5, "05-TRICICLO"},
    {6, "06-AUTOMÓVEL"},
    {7, "07-MICROONIBUS"},
    {8, "08-ONIBUS"},
    {9, "09-BONDE"},
    {10, "10-REBOQUE"},
    {11, "11-SEMI-REBOQUE"},
    {12, "12-CHARRETE"},
    {13, "13-CAMIONETA"},
    {14, "14-CAMINHÃO"},
    {15, "15-CARROÇA"},
    {16, "16-CARRO DE MÃO"},
    {17, "17-CAMINHÃO TRATOR"},
    {18, "18-TRATOR DE RODAS"},
    {19, "19-TRATOR DE ESTEIRAS"},
    {20, "20-TRATOR MISTO"},
    {21, "21-QUADRICICLO"},
    {22, "22-CHASSI/PLATAFORMA"},
    {23, "23-CAMINHONETE"},
    {24, "24-SIDE-CAR"},
    {25, "25-UTILITÁRIO"},
    {26, "26-MOTOR-CASA"},
};

constexpr TextoPorNumero kCorDENATRAN[] = {
    {1, "01-AMARELO"}, {2, "02-AZUL"},    {3, "03-BEGE"},      {4, "04-BRANCA"},
    {5, "05-CINZA"},   {6, "06-DOURADA"}, {7, "07-GRENÁ"},     {8, "08-LARANJA"},
    {9, "09-MARROM"},  {10, "10-PRATA"},  {11, "11-PRETA"},    {12, "12-ROSA"},
    {13, "13-ROXA"},   {14, "14-VERDE"},  {15, "15-VERMELHA"}, {16, "16-FANTASIA"},
};

constexpr TextoPorNumero kCombustivel[] = {
    {1, "01-ÁLCOOL"},
    {2, "02-GASOLINA"},
    {3, "03-DIESEL"},
    {4, "04-GASOGÊNIO"},
    {5, "05-GÁS METANO"},
    {6, "06-ELETRICO/F INTERNA"},
    {7, "07-ELETRICO/F EXTERNA"},
    {8, "08-GASOLINA/GNC"},
    {9, "09-ÁLCOOL/GNC"},
    {10, "10-DIESEL / GNC"},
    {11, "11-VIDE CAMPO OBSERVAÇÃO"},
    {12, "12-ÁLCOOL/GNV"},
    {13, "13-GASOLINA/GNV"},
    {14, "14-DIESEL/GNV"},
    {15, "15-GÁS NATURAL VEICULAR"},
    {16, "16-ÁLCOOL/GASOLINA"},
    {17, "17-GASOLINA/ÁLCOOL/GNV"},
    {18, "18-GASOLINA/ELÉTRICO"},
};

// The two spellings agree with the noun of each field; the vehicle functions below each pick one.
constexpr std::string_view kNaoDefinido = "NÃO DEFINIDO";
constexpr std::string_view kNaoDefinida = "NÃO DEFINIDA";

// The listed text of the number; otherwise `semTexto` followed by `sufixo`.
std::string descricao(int numero, std::span<const TextoPorNumero> tabela, std::string_view semTexto,
                      std::string_view sufixo) {
    // A linear scan where the first matching row wins, so a duplicated code would hide any later
    // row with that code.
    for (const auto &linha : tabela)
        if (linha.codigo == numero)
            return std::string(linha.texto);
    // Unlisted code: tpRest 7 has no row in kRestricao, so the result is "7" followed directly by
    // kNaoDefinido.
    std::string texto(semTexto);
    texto.append(sufixo);
    return texto;
}

std::string descricao(int numero, std::span<const TextoPorNumero> tabela, std::string_view sufixo) {
    // std::to_string builds a temporary string, and it lives until this whole call has returned,
    // so the string_view parameter stays valid.
    return descricao(numero, tabela, std::to_string(numero), sufixo);
}

// A code text read as a decimal integer (0 when it is not one); an unlisted
// code keeps its own text in front of the suffix.
std::string descricao(std::string_view codigo, std::span<const TextoPorNumero> tabela,
                      std::string_view sufixo) {
    // "04" parses to 4 and gives "04-BRANCA". "X" parses to 0, and neither table used with this
    // overload lists 0, so the result is "X" followed by the suffix.
    return descricao(parseIntDef(codigo, 0), tabela, codigo, sufixo);
}

} // namespace

std::string MeioPagamentoParaDescricao(TpcnFormaPagamento tPag, std::string_view xPag) {
    // When xPag is empty, fpOutro still gets the table text "Outro". Every other payment form
    // ignores xPag.
    if (tPag == TpcnFormaPagamento::fpOutro && !xPag.empty())
        return std::string(xPag);
    return BuscarCodigoPorEnumerado<TpcnFormaPagamento>(tPag, meio_pagamento::tabela);
}

std::string BandeiraCartaoParaDescricao(TpcnBandeiraCartao tBand) {
    return TextoPorOrdinal(tBand, bandeira_cartao::tabela);
}

std::string IndicadorProcessoParaDescricao(TpcnIndicadorProcesso indProc) {
    return TextoPorOrdinal(indProc, indicador_processo::tabela);
}

std::string ModalidadeFreteParaDescricao(TpcnModalidadeFrete modFrete, TpcnVersaoDF versao) {
    // Every version other than ve400, including ve200 and ve300, uses the older texts.
    // mfContaEmitente gives "0 - EMITENTE" at ve310 but "0 - REMETENTE" at ve400.
    if (versao == TpcnVersaoDF::ve400)
        return BuscarCodigoPorEnumerado<TpcnModalidadeFrete>(modFrete, modalidade_frete::versao400);
    return BuscarCodigoPorEnumerado<TpcnModalidadeFrete>(modFrete, modalidade_frete::ateVersao310);
}

ORVO_CODE_PAIR_TO_TEXT(TpcnTipoOperacao, TipoOperacaoVeiculoParaDescricao, tipo_operacao::tabela)
ORVO_CODE_PAIR_TO_TEXT(TpcnCondicaoVeiculo, CondicaoVeiculoParaDescricao, condicao_veiculo::tabela)
ORVO_CODE_PAIR_TO_TEXT(TpcnTipoArma, TipoArmaParaDescricao, tipo_arma::tabela)

std::string CondicaoVINParaDescricao(std::string_view VIN) {
    // Any text other than exactly "R" or "N", including the empty text, gives "NÃO DEFINIDA".
    for (const auto &linha : kCondicaoVIN)
        if (linha.codigo == VIN)
            return std::string(linha.texto);
    return std::string(kNaoDefinida);
}

std::string RestricaoVeiculoParaDescricao(int tpRest) {
    // The integer overload puts the number itself in front of the suffix.
    return descricao(tpRest, kRestricao, kNaoDefinido);
}

std::string EspecieVeiculoParaDescricao(int espVeic) {
    return descricao(espVeic, kEspecie, kNaoDefinida);
}

std::string TipoVeiculoParaDescricao(int tpVeic) {
    return descricao(tpVeic, kTipoVeiculo, kNaoDefinido);
}

std::string CorDENATRANParaDescricao(std::string_view cCorDENATRAN) {
    // The color code arrives as text, so the text overload is used. An unlisted code keeps its
    // original spelling, leading zeros included, in front of the suffix.
    return descricao(cCorDENATRAN, kCorDENATRAN, kNaoDefinida);
}

std::string CombustivelVeiculoParaDescricao(std::string_view tpComb) {
    // Fuel codes 11 and above still match, because the scan compares numbers and the table has no
    // fixed width: "18" gives "18-GASOLINA/ELÉTRICO".
    return descricao(tpComb, kCombustivel, kNaoDefinido);
}

} // namespace orvo
