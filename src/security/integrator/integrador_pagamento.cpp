/*
 * Builds the payment integrator's command XML from request records, reads its answers back into
 * answer records, and runs each operation. Every writer follows the same order: iniciar opens the
 * method and the Parametros group, parametro adds one field at a time, and terminar closes the
 * method and reports success only when the generator raised no alert. For each operation, trocar
 * numbers the request with a new session number, logs the generated command and sends it, then
 * passes the integrator's reply text to the answer type's SetXML.
 */
#include "security/integrator/integrador_pagamento.h"

#include "platform/util/strings.h"

#include <charconv>

namespace orvo {

namespace {

// The component name passed to every method the writers open.
constexpr std::string_view kComponente = "VFP-e";

using enum TpcnTipoCampo;

// These helpers read one tag through rCampo as text, as an integer, or as a two-decimal number, so
// whatever rCampo yields for a missing tag is returned unchanged.
std::string texto(TLeitor &leitor, const char *tag) {
    return leitor.rCampo(tcStr, tag).AsString();
}
int inteiro(TLeitor &leitor, const char *tag) {
    return leitor.rCampo(tcInt, tag).AsInteger();
}
double decimal(TLeitor &leitor, const char *tag) {
    return leitor.rCampo(tcDe2, tag).AsDouble();
}

// Sets both the file and the current group to the full XML before any field is read.
void carregar(TLeitor &leitor, const std::string &XML) {
    leitor.Arquivo = XML;
    leitor.Grupo = XML;
}

// Only the text is lower-cased, so the part must already be lower case; for example, "<Retorno>"
// matches "retorno".
bool contemSemCaixa(const std::string &texto, std::string_view parte) {
    return lowerAscii(texto).find(parte) != std::string::npos;
}

// Generates the command with writer W built on the record, with indentation turned off, and
// returns the generated text.
template <typename W, typename R> std::string comandoDe(const R &registro) {
    W writer(registro);
    writer.Opcoes().IdentarXML = false;
    writer.GerarXml();
    return writer.Gerador.ArquivoFormatoXML;
}

} // namespace

// std::to_chars with no format gives the shortest text that reads back to the same double, and the
// decimal point then becomes a comma. For example, 12.5 gives "12,5" and 10.0 gives "10".
std::string TextoValorTotalVenda(double valor) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, valor);
    return replaceAll(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)), ".", ",");
}

// ---------------------------------------------------------------- writers

void TPagamentoWriterBase::iniciar(int Identificador, const std::string &Metodo,
                                   const std::string &ChaveAcessoValidador) {
    // Clearing the output, the alerts and the levels lets each generation start from empty.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.clear();
    Gerador.ReiniciarNiveis();
    // AdicionarParametros stays false while the method is opened and becomes true only in
    // terminar, just before FinalizarMetodo.
    metodo_.AdicionarParametros = false;
    metodo_.GerarMetodo(Identificador, std::string(kComponente), Metodo);
    construtor_.GerarConstructor("chaveAcessoValidador", ChaveAcessoValidador);
    Gerador.wGrupo("Parametros");
}

void TPagamentoWriterBase::parametro(const std::string &Nome, const ValorCampo &Valor,
                                     TpcnTipoCampo Tipo) {
    parametro_.GerarParametro(Nome, Valor, Tipo, true);
}

bool TPagamentoWriterBase::terminar() {
    metodo_.AdicionarParametros = true;
    metodo_.FinalizarMetodo();
    // Success means no alert was raised anywhere from iniciar up to this point.
    return Gerador.ListaDeAlertas.empty();
}

bool TEnviarPagamentoW::GerarXml() {
    const TEnviarPagamento &p = pagamento_;
    iniciar(p.Identificador, "EnviarPagamento", p.ChaveAcessoValidador);
    parametro("ChaveRequisicao", p.ChaveRequisicao);
    parametro("Estabelecimento", p.Estabelecimento);
    parametro("SerialPos", p.SerialPOS);
    parametro("Cnpj", p.CNPJ);
    parametro("IcmsBase", p.IcmsBase, tcDe2);
    // With the fixed validator access key, ValorTotalVenda is sent as comma text such as "12,5";
    // otherwise it goes out as a two-decimal number, like IcmsBase.
    if (p.ChaveAcessoValidador == kChaveAcessoValidadorFixa)
        parametro("ValorTotalVenda", TextoValorTotalVenda(p.ValorTotalVenda));
    else
        parametro("ValorTotalVenda", p.ValorTotalVenda, tcDe2);
    parametro("HabilitarMultiplosPagamentos", p.HabilitarMultiplosPagamentos, tcBoolStr);
    parametro("HabilitarControleAntiFraude", p.HabilitarControleAntiFraude, tcBoolStr);
    parametro("CodigoMoeda", p.CodigoMoeda);
    parametro("EmitirCupomNFCE", p.EmitirCupomNFCE, tcBoolStr);
    parametro("OrigemPagamento", p.OrigemPagamento);
    return terminar();
}

bool TStatusPagamentoW::GerarXml() {
    const TStatusPagamento &s = status_;
    // This method name is the same one that EnviarStatusPagamento passes to trocar.
    iniciar(s.Identificador, "EnviarStatusPagamento", s.ChaveAcessoValidador);
    parametro("CodigoAutorizacao", s.CodigoAutorizacao);
    parametro("Bin", s.Bin);
    parametro("DonoCartao", s.DonoCartao);
    parametro("DataExpiracao", s.DataExpiracao);
    parametro("InstituicaoFinanceira", s.InstituicaoFinanceira);
    parametro("Parcelas", s.Parcelas, tcInt);
    parametro("CodigoPagamento", s.CodigoPagamento);
    parametro("ValorPagamento", s.ValorPagamento, tcDe2);
    // idFila is written in lower case here and in the other writers, and the readers also read
    // "idFila".
    parametro("idFila", s.IDFila, tcInt);
    parametro("Tipo", s.Tipo);
    parametro("UltimosQuatroDigitos", s.UltimosQuatroDigitos, tcInt);
    return terminar();
}

bool TVerificarStatusValidadorW::GerarXml() {
    const TVerificarStatusValidador &v = verificar_;
    iniciar(v.Identificador, "VerificarStatusValidador", v.ChaveAcessoValidador);
    parametro("idFila", v.IDFila, tcInt);
    // Here the parameter is named "cnpj" in lower case, unlike "Cnpj" and "CNPJ" in the other
    // writers.
    parametro("cnpj", v.CNPJ);
    return terminar();
}

bool TRespostaFiscalW::GerarXml() {
    const TRespostaFiscal &r = resposta_;
    iniciar(r.Identificador, "RespostaFiscal", r.ChaveAcessoValidador);
    parametro("idFila", r.IDFila, tcInt);
    parametro("ChaveAcesso", r.ChaveAcesso);
    parametro("Nsu", r.Nsu);
    parametro("NumerodeAprovacao", r.NumerodeAprovacao);
    parametro("Bandeira", r.Bandeira);
    parametro("Adquirente", r.Adquirente);
    parametro("CNPJ", r.CNPJ);
    parametro("ImpressaoFiscal", r.ImpressaoFiscal);
    parametro("NumeroDocumento", r.NumeroDocumento);
    return terminar();
}

// Each AsXMLString regenerates the command from the record's current fields on every call.
std::string TEnviarPagamento::AsXMLString() const {
    return comandoDe<TEnviarPagamentoW>(*this);
}
// Among the request records, only TEnviarPagamento can be read back from XML.
void TEnviarPagamento::SetAsXMLString(const std::string &Value) {
    TEnviarPagamentoR(*this).LerXml(Value);
}
std::string TStatusPagamento::AsXMLString() const {
    return comandoDe<TStatusPagamentoW>(*this);
}
std::string TVerificarStatusValidador::AsXMLString() const {
    return comandoDe<TVerificarStatusValidadorW>(*this);
}
std::string TRespostaFiscal::AsXMLString() const {
    return comandoDe<TRespostaFiscalW>(*this);
}

// ---------------------------------------------------------------- readers

void TEnviarPagamentoR::LerXml(const std::string &XML) {
    // Clearing first drops any values left over from an earlier read.
    pagamento_.Clear();
    carregar(Leitor, XML);
    TEnviarPagamento &p = pagamento_;
    // The flags, the currency code, the origin and the cupom option are not read back here.
    p.Identificador = inteiro(Leitor, "identificador");
    p.ChaveAcessoValidador = texto(Leitor, "chaveAcessoValidador");
    p.ChaveRequisicao = texto(Leitor, "chaveRequisicao");
    p.Estabelecimento = texto(Leitor, "Estabelecimento");
    p.CNPJ = texto(Leitor, "CNPJ");
    p.SerialPOS = texto(Leitor, "SerialPOS");
    p.IcmsBase = decimal(Leitor, "IcmsBase");
    p.ValorTotalVenda = decimal(Leitor, "ValorTotalVenda");
}

void TRespostaPagamentoR::LerXml(const std::string &XML) {
    resposta_.Clear();
    carregar(Leitor, XML);
    // Both this answer's own tags and the integrator's general answer are taken from the same XML.
    resposta_.IDPagamento = inteiro(Leitor, "IDPagamento");
    resposta_.Mensagem = texto(Leitor, "Mensagem");
    resposta_.StatusPagamento = texto(Leitor, "StatusPagamento");
    resposta_.Retorno = texto(Leitor, "retorno");
    resposta_.IntegradorResposta.LerResposta(XML);
}

void TRespostaVerificarStatusValidadorR::LerXml(const std::string &XML) {
    resposta_.Clear();
    carregar(Leitor, XML);
    TRespostaVerificarStatusValidador &r = resposta_;
    r.CodigoAutorizacao = texto(Leitor, "CodigoAutorizacao");
    r.Bin = texto(Leitor, "Bin");
    r.DonoCartao = texto(Leitor, "DonoCartao");
    r.DataExpiracao = texto(Leitor, "DataExpiracao");
    r.InstituicaoFinanceira = texto(Leitor, "InstituicaoFinanceira");
    r.Parcelas = inteiro(Leitor, "Parcelas");
    r.UltimosQuatroDigitos = inteiro(Leitor, "UltimosQuatroDigitos");
    r.CodigoPagamento = texto(Leitor, "CodigoPagamento");
    r.ValorPagamento = decimal(Leitor, "ValorPagamento");
    r.IDFila = inteiro(Leitor, "idFila");
    r.Tipo = texto(Leitor, "Tipo");
    r.Retorno = texto(Leitor, "retorno");
    r.IntegradorResposta.LerResposta(XML);
}

void TRespostaStatusPagamentoR::LerXml(const std::string &XML) {
    resposta_.Clear();
    // Text that mentions neither "retorno" nor "integrador", in any case, is not parsed at all.
    // The whole text becomes Retorno, and IntegradorResposta keeps what Clear left.
    if (!contemSemCaixa(XML, "retorno") && !contemSemCaixa(XML, "integrador")) {
        resposta_.Retorno = XML;
        return;
    }
    carregar(Leitor, XML);
    resposta_.Retorno = texto(Leitor, "retorno");
    resposta_.IntegradorResposta.LerResposta(XML);
}

void TRetornoRespostaFiscalR::LerXml(const std::string &XML) {
    resposta_.Clear();
    // This is the same guard as in the status answer, but the raw text is kept as
    // IdRespostaFiscal.
    if (!contemSemCaixa(XML, "retorno") && !contemSemCaixa(XML, "integrador")) {
        resposta_.IdRespostaFiscal = XML;
        return;
    }
    carregar(Leitor, XML);
    resposta_.IdRespostaFiscal = texto(Leitor, "retorno");
    resposta_.IntegradorResposta.LerResposta(XML);
}

// ---------------------------------------------------------------- answers

void TRespostaPagamento::Clear() {
    // Each Clear empties the integrator answer as well as the answer's own fields.
    IntegradorResposta.Clear();
    IDPagamento = 0;
    Mensagem.clear();
    StatusPagamento.clear();
    Retorno.clear();
}
// The raw text is stored before parsing, so xml_ holds it even if LerXml throws.
void TRespostaPagamento::SetXML(const std::string &Value) {
    xml_ = Value;
    TRespostaPagamentoR(*this).LerXml(Value);
}

void TRespostaStatusPagamento::Clear() {
    IntegradorResposta.Clear();
    Retorno.clear();
}
void TRespostaStatusPagamento::SetXML(const std::string &Value) {
    xml_ = Value;
    TRespostaStatusPagamentoR(*this).LerXml(Value);
}

void TRespostaVerificarStatusValidador::Clear() {
    IntegradorResposta.Clear();
    CodigoAutorizacao.clear();
    Bin.clear();
    DonoCartao.clear();
    DataExpiracao.clear();
    InstituicaoFinanceira.clear();
    Parcelas = 0;
    UltimosQuatroDigitos = 0;
    CodigoPagamento.clear();
    ValorPagamento = 0;
    IDFila = 0;
    Tipo.clear();
    Retorno.clear();
}
void TRespostaVerificarStatusValidador::SetXML(const std::string &Value) {
    xml_ = Value;
    TRespostaVerificarStatusValidadorR(*this).LerXml(Value);
}

void TRetornoRespostaFiscal::Clear() {
    IntegradorResposta.Clear();
    IdRespostaFiscal.clear();
}
void TRetornoRespostaFiscal::SetXML(const std::string &Value) {
    xml_ = Value;
    TRetornoRespostaFiscalR(*this).LerXml(Value);
}

// ---------------------------------------------------------------- operations

namespace {
// Runs one operation: assigns the request a new session number, generates and logs its XML, sends
// it under that number and method, and parses the integrator's Resposta into a new answer.
template <typename Resposta, typename Pedido>
std::unique_ptr<Resposta> trocar(TOrvoIntegrador &integrador, Pedido &pedido,
                                 const std::string &metodo) {
    auto resposta = std::make_unique<Resposta>();
    const int numero = integrador.GerarNumeroSessao();
    // The request is changed in place, so the caller's record keeps the session number that was
    // used.
    pedido.Identificador = numero;
    const std::string xml = pedido.AsXMLString();
    integrador.DoLog(metodo + "( " + xml + " )");
    integrador.ComandoIntegrador().EnviaComando(numero, metodo, xml, 0);
    // If EnviaComando throws, the exception passes through and no answer is returned.
    resposta->SetXML(integrador.ComandoIntegrador().Resposta);
    return resposta;
}
} // namespace

std::unique_ptr<TRespostaPagamento> TOrvoIntegrador::EnviarPagamento(TEnviarPagamento &Pagamento) {
    return trocar<TRespostaPagamento>(*this, Pagamento, "EnviarPagamento");
}

std::unique_ptr<TRespostaStatusPagamento>
TOrvoIntegrador::EnviarStatusPagamento(TStatusPagamento &StatusPagamento) {
    return trocar<TRespostaStatusPagamento>(*this, StatusPagamento, "EnviarStatusPagamento");
}

std::unique_ptr<TRespostaVerificarStatusValidador>
TOrvoIntegrador::VerificarStatusValidador(TVerificarStatusValidador &AVerificarStatusValidador) {
    return trocar<TRespostaVerificarStatusValidador>(*this, AVerificarStatusValidador,
                                                     "VerificarStatusValidador");
}

std::unique_ptr<TRetornoRespostaFiscal>
TOrvoIntegrador::RespostaFiscal(TRespostaFiscal &ARespostaFiscal) {
    return trocar<TRetornoRespostaFiscal>(*this, ARespostaFiscal, "RespostaFiscal");
}

} // namespace orvo
