/*
 * Checks the Portuguese descriptions produced for NF-e codes. Enum-based descriptions are compared
 * member by member, and some tables are also checked against enumNames for completeness. Number-
 * and text-based descriptions are checked for padded labels. An unknown number or text is echoed
 * before "NÃO DEFINIDO"/"NÃO DEFINIDA" with no separator. Freight-mode labels depend on the
 * document version.
 */
#include "model/codes/nfe_descriptions.h"

#include "code_test_support.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// One description per payment-method member; the second argument is extra text for fpOutro.
TEST(Descricoes, MeiosDePagamento) {
    using enum TpcnFormaPagamento;
    const std::pair<TpcnFormaPagamento, const char *> meios[] = {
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
    // The table must have as many rows as enumNames lists for the enum, so a new member without a
    // description fails here.
    ASSERT_EQ(std::size(meios), enumNames(TpcnFormaPagamento{}).size());
    for (const auto &[meio, texto] : meios)
        EXPECT_EQ(MeioPagamentoParaDescricao(meio, ""), texto);
    // For fpOutro, a non-empty second argument replaces "Outro"; with "" the default label is
    // returned.
    EXPECT_EQ(MeioPagamentoParaDescricao(fpOutro, "Permuta"), "Permuta");
    // For other members the extra text is ignored.
    EXPECT_EQ(MeioPagamentoParaDescricao(fpDinheiro, "Permuta"), "Dinheiro");
}

// Brand names are indexed by ordinal: bcVisa is 0 and bcOutros is 27, the last of 28 entries.
TEST(Descricoes, BandeirasDeCartao) {
    const char *bandeiras[] = {
        "Visa",       "MasterCard", "AmericanExpress", "Sorocred",    "Diners Club", "Elo",
        "Hipercard",  "Aura",       "Cabal",           "Alelo",       "BanesCard",   "CalCard",
        "Credz",      "Discover",   "GoodCard",        "GreenCard",   "Hiper",       "JcB",
        "Mais",       "MaxVan",     "Policard",        "RedeCompras", "Sodexo",      "ValeCard",
        "Verocheque", "VR",         "Ticket",          "Outros"};
    // The 28 names must equal the enumNames count, so bcNaoInformado (255) is not counted there.
    ASSERT_EQ(std::size(bandeiras), enumNames(TpcnBandeiraCartao{}).size());
    // Each index is cast straight to the enum, which relies on members 0 to 27 being declared in
    // this order.
    for (std::size_t i = 0; i < std::size(bandeiras); ++i)
        EXPECT_EQ(BandeiraCartaoParaDescricao(static_cast<TpcnBandeiraCartao>(i)), bandeiras[i]);
    EXPECT_EQ(BandeiraCartaoParaDescricao(TpcnBandeiraCartao::bcOutros), "Outros");
    // The 255 "not informed" member has an empty description.
    EXPECT_EQ(BandeiraCartaoParaDescricao(bcNaoInformado), "");
}

TEST(Descricoes, IndicadorProcesso) {
    using enum TpcnIndicadorProcesso;
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipSEFAZ), "SEFAZ");
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipJusticaFederal), "JUSTIÇA FEDERAL");
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipJusticaEstadual), "JUSTIÇA ESTADUAL");
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipSecexRFB), "SECEX / RFB");
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipCONFAZ), "CONFAZ");
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipOutros), "OUTROS");
}

// Each row holds the label for versions 2.00, 3.00 and 3.10 and then the label for 4.00. Only
// codes 0 and 1 change between them.
TEST(Descricoes, ModalidadeFretePorVersao) {
    using enum TpcnModalidadeFrete;
    using enum TpcnVersaoDF;
    const std::tuple<TpcnModalidadeFrete, const char *, const char *> modalidades[] = {
        {mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
        {mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
        {mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
        {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
        {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
        {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"},
    };
    for (const auto &[modalidade, antiga, atual] : modalidades) {
        // The three older versions share one label set; 4.00 is checked on its own.
        for (auto versao : {ve200, ve300, ve310})
            EXPECT_EQ(ModalidadeFreteParaDescricao(modalidade, versao), antiga);
        EXPECT_EQ(ModalidadeFreteParaDescricao(modalidade, ve400), atual);
    }
}

// Vehicle operation, condition and weapon labels start with the code, a hyphen and the text.
// toOutros shows "0-" because its code, not its ordinal, is used.
TEST(Descricoes, VeiculoEArmaPorMembro) {
    using enum TpcnTipoOperacao;
    EXPECT_EQ(TipoOperacaoVeiculoParaDescricao(toVendaConcessionaria), "1-VENDA CONCESSIONÁRIA");
    EXPECT_EQ(TipoOperacaoVeiculoParaDescricao(toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL");
    EXPECT_EQ(TipoOperacaoVeiculoParaDescricao(toVendaDireta), "3-VENDA DIRETA");
    EXPECT_EQ(TipoOperacaoVeiculoParaDescricao(toOutros), "0-OUTROS");
    using enum TpcnCondicaoVeiculo;
    EXPECT_EQ(CondicaoVeiculoParaDescricao(cvAcabado), "1-ACABADO");
    EXPECT_EQ(CondicaoVeiculoParaDescricao(cvInacabado), "2-INACABADO");
    EXPECT_EQ(CondicaoVeiculoParaDescricao(cvSemiAcabado), "3-SEMI-ACABADO");
    using enum TpcnTipoArma;
    EXPECT_EQ(TipoArmaParaDescricao(taUsoPermitido), "0-USO PERMITIDO");
    EXPECT_EQ(TipoArmaParaDescricao(taUsoRestrito), "1-USO RESTRITO");
}

// The VIN condition matches whole text exactly: lower case, empty text or a trailing space all
// give "NÃO DEFINIDA".
TEST(Descricoes, CondicaoVIN) {
    EXPECT_EQ(CondicaoVINParaDescricao("R"), "R-REMARCADO");
    EXPECT_EQ(CondicaoVINParaDescricao("N"), "N-NORMAL");
    EXPECT_EQ(CondicaoVINParaDescricao("r"), "NÃO DEFINIDA");
    EXPECT_EQ(CondicaoVINParaDescricao(""), "NÃO DEFINIDA");
    EXPECT_EQ(CondicaoVINParaDescricao("N "), "NÃO DEFINIDA");
}

// Known restriction codes give "code-TEXT". Any other int, even negative, is printed as a decimal
// and followed by "NÃO DEFINIDO" with no hyphen. Example: -1 gives "-1NÃO DEFINIDO".
TEST(Descricoes, RestricaoVeiculo) {
    const std::pair<int, const char *> cases[] = {
        {0, "0-NÃO HÁ"},
        {1, "1-ALIENAÇÃO FIDUCIÁRIA"},
        {2, "2-RESERVA DE DOMICÍLIO"},
        {3, "3-RESERVA DE DOMÍNIO"},
        {4, "4-PENHOR DE VEÍCULOS"},
        {9, "9-OUTRAS"},
        {5, "5NÃO DEFINIDO"},
        {6, "6NÃO DEFINIDO"},
        {7, "7NÃO DEFINIDO"},
        {8, "8NÃO DEFINIDO"},
        {-1, "-1NÃO DEFINIDO"},
        {10, "10NÃO DEFINIDO"},
    };
    for (const auto &[codigo, texto] : cases)
        EXPECT_EQ(RestricaoVeiculoParaDescricao(codigo), texto);
}

// Known species are zero-padded to two digits ("01-PASSAGEIRO"). Unknown ones are printed unpadded
// before the feminine "NÃO DEFINIDA", so 0 gives "0NÃO DEFINIDA".
TEST(Descricoes, EspecieVeiculo) {
    const std::pair<int, const char *> cases[] = {
        {1, "01-PASSAGEIRO"}, {2, "02-CARGA"},       {3, "03-MISTO"},   {4, "04-CORRIDA"},
        {5, "05-TRAÇÃO"},     {6, "06-ESPECIAL"},    {7, "07-COLEÇÃO"}, {0, "0NÃO DEFINIDA"},
        {8, "8NÃO DEFINIDA"}, {-3, "-3NÃO DEFINIDA"}};
    for (const auto &[codigo, texto] : cases)
        EXPECT_EQ(EspecieVeiculoParaDescricao(codigo), texto);
}

// Vehicle types 1 to 26 map to tipos[0] to tipos[25].
TEST(Descricoes, TipoVeiculo) {
    const char *tipos[] = {"01-BICICLETA",
                           "02-CICLOMOTOR",
                           "03-MOTONETA",
                           "04-MOTOCICLETA",
                           "05-TRICICLO",
                           "06-AUTOMÓVEL",
                           "07-MICROONIBUS",
                           "08-ONIBUS",
                           "09-BONDE",
                           "10-REBOQUE",
                           "11-SEMI-REBOQUE",
                           "12-CHARRETE",
                           "13-CAMIONETA",
                           "14-CAMINHÃO",
                           "15-CARROÇA",
                           "16-CARRO DE MÃO",
                           "17-CAMINHÃO TRATOR",
                           "18-TRATOR DE RODAS",
                           "19-TRATOR DE ESTEIRAS",
                           "20-TRATOR MISTO",
                           "21-QUADRICICLO",
                           "22-CHASSI/PLATAFORMA",
                           "23-CAMINHONETE",
                           "24-SIDE-CAR",
                           "25-UTILITÁRIO",
                           "26-MOTOR-CASA"};
    // The loop bound 26 must match the array length, since tipos[i] is read for code i + 1.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(TipoVeiculoParaDescricao(i + 1), tipos[i]);
    // Both just above the range (27) and below it (0) give the unknown form.
    EXPECT_EQ(TipoVeiculoParaDescricao(27), "27NÃO DEFINIDO");
    EXPECT_EQ(TipoVeiculoParaDescricao(0), "0NÃO DEFINIDO");
}

// Colours take text. Both "1" and "01" give "01-AMARELO", so the text is matched by its number,
// not by its characters.
TEST(Descricoes, CorDENATRAN) {
    const char *cores[] = {"01-AMARELO", "02-AZUL",    "03-BEGE",     "04-BRANCA",
                           "05-CINZA",   "06-DOURADA", "07-GRENÁ",    "08-LARANJA",
                           "09-MARROM",  "10-PRATA",   "11-PRETA",    "12-ROSA",
                           "13-ROXA",    "14-VERDE",   "15-VERMELHA", "16-FANTASIA"};
    // std::to_string gives unpadded "1" to "16", yet each maps to the padded label.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(CorDENATRANParaDescricao(std::to_string(i + 1)), cores[i]);
    EXPECT_EQ(CorDENATRANParaDescricao("01"), "01-AMARELO");
    EXPECT_EQ(CorDENATRANParaDescricao("16"), "16-FANTASIA");
    // Unknown texts are echoed as given: "17", "AB" and "00" keep their characters before "NÃO
    // DEFINIDA", and "" gives the bare suffix.
    EXPECT_EQ(CorDENATRANParaDescricao("17"), "17NÃO DEFINIDA");
    EXPECT_EQ(CorDENATRANParaDescricao("AB"), "ABNÃO DEFINIDA");
    EXPECT_EQ(CorDENATRANParaDescricao(""), "NÃO DEFINIDA");
    EXPECT_EQ(CorDENATRANParaDescricao("00"), "00NÃO DEFINIDA");
}

// Fuel codes work like colours: text "1" to "18" maps to the padded label.
TEST(Descricoes, CombustivelVeiculo) {
    const char *combustiveis[] = {"01-ÁLCOOL",
                                  "02-GASOLINA",
                                  "03-DIESEL",
                                  "04-GASOGÊNIO",
                                  "05-GÁS METANO",
                                  "06-ELETRICO/F INTERNA",
                                  "07-ELETRICO/F EXTERNA",
                                  "08-GASOLINA/GNC",
                                  "09-ÁLCOOL/GNC",
                                  "10-DIESEL / GNC",
                                  "11-VIDE CAMPO OBSERVAÇÃO",
                                  "12-ÁLCOOL/GNV",
                                  "13-GASOLINA/GNV",
                                  "14-DIESEL/GNV",
                                  "15-GÁS NATURAL VEICULAR",
                                  "16-ÁLCOOL/GASOLINA",
                                  "17-GASOLINA/ÁLCOOL/GNV",
                                  "18-GASOLINA/ELÉTRICO"};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(CombustivelVeiculoParaDescricao(std::to_string(i + 1)), combustiveis[i]);
    // "19" is past the range and "x1" is not a number; both are echoed before "NÃO DEFINIDO".
    EXPECT_EQ(CombustivelVeiculoParaDescricao("19"), "19NÃO DEFINIDO");
    EXPECT_EQ(CombustivelVeiculoParaDescricao("x1"), "x1NÃO DEFINIDO");
}

} // namespace
} // namespace orvo
