#pragma once
// Texts the printed documents show in place of a code. None of these raises:
// a value without a text gives the empty text or a text ending in
// "NÃO DEFINIDO"/"NÃO DEFINIDA".

#include "model/codes/nfe_codes.h"
#include "model/codes/nfe_layout_codes.h"

#include <string>
#include <string_view>

namespace orvo {

// xPag (the payment's own description) replaces the text of fpOutro when set.
std::string MeioPagamentoParaDescricao(TpcnFormaPagamento tPag, std::string_view xPag);
// Empty for the not-informed 255.
std::string BandeiraCartaoParaDescricao(TpcnBandeiraCartao tBand);
std::string IndicadorProcessoParaDescricao(TpcnIndicadorProcesso indProc);
// ve400 has its own texts for the first two modalities.
std::string ModalidadeFreteParaDescricao(TpcnModalidadeFrete modFrete, TpcnVersaoDF versao);

// Vehicle and weapon details of an item.
std::string TipoOperacaoVeiculoParaDescricao(TpcnTipoOperacao tpOP);
std::string CondicaoVeiculoParaDescricao(TpcnCondicaoVeiculo condVeic);
std::string TipoArmaParaDescricao(TpcnTipoArma tpArma);
std::string CondicaoVINParaDescricao(std::string_view VIN);
std::string RestricaoVeiculoParaDescricao(int tpRest);
std::string EspecieVeiculoParaDescricao(int espVeic);
std::string TipoVeiculoParaDescricao(int tpVeic);
std::string CorDENATRANParaDescricao(std::string_view cCorDENATRAN);
std::string CombustivelVeiculoParaDescricao(std::string_view tpComb);

} // namespace orvo
