/*
 * Gives each event type its titles, turns the correction letter's conditions-of-use text into the
 * schema's fixed form, and derives the authority code from the key. One table pairs each event
 * type with a plain title and an optional display title, and BuscarTitulo scans it in order.
 * DescEvento and DescricaoTipoEvento both read that table: the display title falls back to the
 * plain one, and a type missing from the table gets an empty or "Não Definido" result. SetxCondUso
 * compares its input with kCondicaoUsoCCe only after the input has been normalized.
 */
#include "services/events/evento_class.h"

#include "platform/util/numbers.h"
#include "platform/util/xml_text.h"

#include <cstring>
#include <utility>

namespace orvo {

const char *const kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
    "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
    "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
    "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
    "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

namespace {

struct TituloEvento {
    TpcnTpEvento tipo;
    const char *descricao; // plain title, written in descEvento
    const char *exibicao;  // display title
};

// Types that share a code name's purpose, such as teEPEC and teEPECNFe, share titles; a null
// display title makes DescricaoTipoEvento use the plain one.
constexpr TituloEvento kTitulos[] = {
    {TpcnTpEvento::teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {TpcnTpEvento::teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {TpcnTpEvento::teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestDesconhecimento, "Desconhecimento da Operacao",
     "DESCONHECIMENTO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {TpcnTpEvento::teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {TpcnTpEvento::teEPEC, "EPEC", "EPEC"},
    {TpcnTpEvento::teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {TpcnTpEvento::teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {TpcnTpEvento::teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {TpcnTpEvento::teRegistroPassagemBRId, "Registro de Passagem BRId",
     "REGISTRO DE PASSAGEM BRId"},
    {TpcnTpEvento::teEPECNFe, "EPEC", "EPEC"},
    {TpcnTpEvento::teRegistroCTe, "CT-e Autorizado para NF-e", nullptr},
    {TpcnTpEvento::teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado",
     nullptr},
    {TpcnTpEvento::teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", nullptr},
    {TpcnTpEvento::teCTeCancelado, "CT-e Cancelado", nullptr},
    {TpcnTpEvento::teMDFeCancelado, "MDF-e Cancelado", nullptr},
    {TpcnTpEvento::teMDFeCancelado2, "MDF-e Cancelado", nullptr},
    {TpcnTpEvento::teVistoriaSuframa, "Vistoria SUFRAMA", nullptr},
    {TpcnTpEvento::tePedProrrog1, "Pedido de Prorrogacao", nullptr},
    {TpcnTpEvento::tePedProrrog2, "Pedido de Prorrogacao", nullptr},
    {TpcnTpEvento::teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {TpcnTpEvento::teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {TpcnTpEvento::teEventoFiscoPP1, "Evento Fisco", nullptr},
    {TpcnTpEvento::teEventoFiscoPP2, "Evento Fisco", nullptr},
    {TpcnTpEvento::teEventoFiscoCPP1, "Evento Fisco", nullptr},
    {TpcnTpEvento::teEventoFiscoCPP2, "Evento Fisco", nullptr},
    {TpcnTpEvento::teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {TpcnTpEvento::teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
     nullptr},
    {TpcnTpEvento::teCTeAutorizado, "CT-e Autorizado", nullptr},
    {TpcnTpEvento::teMDFeAutorizado, "MDF-e Autorizado", nullptr},
    {TpcnTpEvento::teMDFeAutorizado2, "MDF-e Autorizado", nullptr},
    {TpcnTpEvento::teCancSubst, "Cancelamento por substituicao", nullptr},
    {TpcnTpEvento::teComprEntrega, "Comprovante de Entrega do CT-e", nullptr},
    {TpcnTpEvento::teComprEntregaNFe, "Comprovante de Entrega da NF-e", nullptr},
    {TpcnTpEvento::teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", nullptr},
    {TpcnTpEvento::teAtorInteressadoNFe, "Ator interessado na NF-e", nullptr},
    {TpcnTpEvento::teInsucessoEntregaNFe, "Insucesso na Entrega da NF-e", nullptr},
    {TpcnTpEvento::teCancInsucessoEntregaNFe, "Cancelamento Insucesso na Entrega da NF-e", nullptr},
    {TpcnTpEvento::teConcFinanceira, "ECONF", nullptr},
    {TpcnTpEvento::teCancConcFinanceira, "Cancelamento Conciliação Financeira", nullptr},
};

// A linear scan where the first entry for the type wins; nullptr means the type has no titles.
const TituloEvento *BuscarTitulo(TpcnTpEvento tipo) {
    for (const TituloEvento &t : kTitulos)
        if (t.tipo == tipo)
            return &t;
    return nullptr;
}

} // namespace

namespace {

// The conditions of use as the schema's plain-letter form writes them: the
// section and ordinal signs spelled out, accents removed, blanks collapsed.
std::string FormaSemAcentos(std::string texto) {
    // Each sign is replaced at every occurrence, so "§ 1º-A" becomes "paragrafo 1o-A"; the search
    // restarts at the replaced position, which is safe because no replacement contains a sign.
    const std::pair<const char *, const char *> sinais[] = {
        {"\u00a7", "paragrafo"}, {"\u00ba", "o"}, {"\u00b0", "o"}};
    for (const auto &[sinal, escrito] : sinais)
        for (std::size_t p = texto.find(sinal); p != std::string::npos; p = texto.find(sinal, p))
            texto.replace(p, std::strlen(sinal), escrito);
    std::string resultado;
    // After removeAccents, runs of spaces, tabs and line breaks collapse to one space and leading
    // blanks are dropped, so "art.  7º\n do" becomes "art. 7o do".
    for (const char c : removeAccents(texto)) {
        const bool branco = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (branco && (resultado.empty() || resultado.back() == ' '))
            continue;
        resultado += branco ? ' ' : c;
    }
    while (!resultado.empty() && resultado.back() == ' ')
        resultado.pop_back();
    return resultado;
}

} // namespace

void TDetEvento::SetxCondUso(const std::string &value) {
    // The accented official text (as the authority publishes it) becomes the
    // plain-letter text of the schema, which survives accent removal.
    if (value.empty() || FormaSemAcentos(value) == kCondicaoUsoCCe)
        FxCondUso = kCondicaoUsoCCe;
    else
        FxCondUso = value;
}

int TInfEvento::cOrgao() const {
    // A stored 0 means none is stored, so SetcOrgao(0) brings back the fallback to the key.
    if (FcOrgao != 0)
        return FcOrgao;
    // For a key starting "35…" with no stored authority the result is 35; a key whose first two
    // characters are not a number gives 0.
    return parseIntDef(chNFe.substr(0, 2), 0);
}

std::string TInfEvento::DescEvento() const {
    const TituloEvento *titulo = BuscarTitulo(tpEvento);
    return titulo != nullptr ? titulo->descricao : std::string();
}

std::string TInfEvento::TipoEvento() const {
    return TipoEventoParaCodigo(tpEvento);
}

std::string TInfEvento::DescricaoTipoEvento(TpcnTpEvento tipo) {
    const TituloEvento *titulo = BuscarTitulo(tipo);
    if (titulo == nullptr)
        return "Não Definido";
    // Types that have only a plain title show that plain, mixed-case title.
    return titulo->exibicao != nullptr ? titulo->exibicao : titulo->descricao;
}

} // namespace orvo
