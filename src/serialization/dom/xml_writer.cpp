/*
 * Turns typed field values into unattached XML elements of a writer-owned document, while
 * collecting validation messages as alert strings. GerarCampo converts a variant value into text
 * according to the field kind. It decides whether the value counts as empty, checks its length
 * against Min/Max, records one alert and returns a new element or none. GerarCampoCNPJCPF picks
 * CPF or CNPJ by digit count and delegates to GerarCampo. Options are created lazily by Opcoes on
 * first use. CriarElemento prefixes names with FPrefixoPadrao when it is set.
 */
#include "serialization/dom/xml_writer.h"

#include "model/validation/validador.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <cmath>
#include <optional>

namespace orvo {

namespace {

using K = TTipoCampoXml;

// Merges the lambdas into one visitor for std::visit. The deduction guide lets it be built
// straight from a braced list of lambdas.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// The value as plain text: numbers with "." and no grouping, dates as
// dd/mm/yyyy hh:nn:ss, Booleans as True or False.
std::string ValorComoTexto(const ValorXml &valor) {
    return std::visit(Overloaded{
                          [](const std::string &v) { return v; },
                          [](std::int32_t v) { return std::to_string(v); },
                          [](std::int64_t v) { return std::to_string(v); },
                          [](double v) { return formatGeneral(v); },
                          [](const DataHoraXml &v) { return dateTimeToBr(v.Valor); },
                          [](bool v) { return std::string(v ? "True" : "False"); },
                      },
                      valor);
}

// No value for Booleans, non-finite doubles and text that tryParseDecimal rejects. A date gives
// its serial number. Callers substitute 0 when there is no value.
std::optional<double> ValorComoDecimal(const ValorXml &valor) {
    return std::visit(
        Overloaded{
            [](const std::string &v) { return tryParseDecimal(trim(v)); },
            [](std::int32_t v) { return std::optional<double>(v); },
            [](std::int64_t v) { return std::optional<double>(v); },
            [](double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; },
            [](const DataHoraXml &v) { return std::optional<double>(v.Valor); },
            [](bool) { return std::optional<double>(); },
        },
        valor);
}

// Text is read day-first. Unparseable text gives 0 instead of raising, so GerarCampo sees it as an
// empty date through DataZero.
TDateTime ValorComoDataHora(const ValorXml &valor) {
    return std::visit(Overloaded{
                          [](const std::string &v) -> TDateTime {
                              try {
                                  return parseDateTime(v, DateOrder::DayMonthYear);
                              } catch (const EConvertError &) {
                                  return 0;
                              }
                          },
                          [](std::int32_t v) -> TDateTime { return v; },
                          [](std::int64_t v) -> TDateTime { return static_cast<double>(v); },
                          [](double v) -> TDateTime { return std::isfinite(v) ? v : 0; },
                          [](const DataHoraXml &v) -> TDateTime { return v.Valor; },
                          [](bool) -> TDateTime { return 0; },
                      },
                      valor);
}

// Text counts as true only when NormalizarTextoLogico turns it into "True". Numbers and dates
// count as true when they are not zero.
bool ValorComoLogico(const ValorXml &valor) {
    return std::visit(
        Overloaded{
            [](const std::string &v) { return NormalizarTextoLogico(trim(v)) == "True"; },
            [](std::int32_t v) { return v != 0; },
            [](std::int64_t v) { return v != 0; },
            [](double v) { return v != 0; },
            [](const DataHoraXml &v) { return v.Valor != 0; },
            [](bool v) { return v; },
        },
        valor);
}

// Left-filled with zeros to the minimum (after the sign of a negative number);
// a longer text is kept whole.
std::string ZerosAEsquerda(const std::string &texto, int minimo) {
    // Length is measured in UTF-8 characters. Example: "-5" with minimum 4 becomes "-" plus
    // zeroFill("5", 3), giving "-005" (four characters). "12345" with minimum 3 is returned
    // unchanged.
    if (minimo <= 0 || utf8Length(texto) >= static_cast<std::size_t>(minimo))
        return texto;
    if (!texto.empty() && texto.front() == '-')
        return concat({"-", zeroFill(std::string_view(texto).substr(1),
                                     static_cast<std::size_t>(minimo - 1))});
    return zeroFill(texto, static_cast<std::size_t>(minimo));
}

// True at exactly 00:00:00, with milliseconds ignored. Time fields treat midnight as empty.
bool HoraZero(TDateTime valor) {
    const DateTimeParts parts = DecodeDateTime(valor);
    return parts.hour == 0 && parts.minute == 0 && parts.second == 0;
}

// True when the day part is zero, which is what ValorComoDataHora returns for unreadable text,
// Booleans and non-finite doubles.
bool DataZero(TDateTime valor) {
    return DateOf(valor) == 0;
}

} // namespace

// sgSemTagVazia keeps empty elements as an open/close pair instead of a self-closing tag.
// sgSemDeclaracao omits the XML declaration.
TOrvoXmlWriter::TOrvoXmlWriter() : FDocument(std::make_unique<TOrvoXmlDocument>()) {
    FDocument->SetSaveOptions(
        {TOpcaoGravacaoXml::sgSemDeclaracao, TOpcaoGravacaoXml::sgSemTagVazia});
}

TOrvoXmlWriter::~TOrvoXmlWriter() = default;

// Created by CriarOpcoes on the first call and reused after that. GerarCampo and RegistrarAlerta
// both read options through here.
TOrvoXmlWriterOptions &TOrvoXmlWriter::Opcoes() {
    if (!FOpcoes)
        FOpcoes = CriarOpcoes();
    return *FOpcoes;
}

// With FPrefixoPadrao "ns" and AName "CPF" the name becomes "ns:CPF", which CreateElement keeps as
// the element's whole name.
std::unique_ptr<TOrvoXmlNode> TOrvoXmlWriter::CriarElemento(const std::string &AName,
                                                            const std::string &ANamespace,
                                                            const std::string &APrefix) {
    if (!FPrefixoPadrao.empty())
        return FDocument->CreateElement(FPrefixoPadrao + ":" + AName, ANamespace, APrefix);
    return FDocument->CreateElement(AName, ANamespace, APrefix);
}

std::unique_ptr<TOrvoXmlNode>
TOrvoXmlWriter::GerarCampo(TTipoCampoXml Tipo, const std::string &ID, const std::string &TAG,
                           std::int16_t Min, std::int16_t Max, std::int16_t Ocorrencia,
                           const ValorXml &Valor, const std::string &Descricao, bool ParseTexto,
                           const std::string &Atributo) {
    // A negative occurrence skips everything: no conversion, no alert, no element.
    if (Ocorrencia < 0)
        return nullptr;
    TOrvoXmlWriterOptions &opcoes = Opcoes();
    const std::string id = trim(ID);
    const std::string tag = trim(TAG);
    const std::string atributo = trim(Atributo);
    // Copied to int so the decimal branch can widen both bounds for the decimal mark.
    int minimo = Min;
    int maximo = Max;

    std::string texto;
    bool vazio = false;
    switch (Tipo) {
    case K::tcxTexto:
    case K::tcxDigitos:
        texto = trim(ValorComoTexto(Valor));
        vazio = texto.empty();
        // This alert is recorded before the length checks below, so one field can produce two
        // alerts.
        if (Tipo == K::tcxDigitos && !isDigitsOnly(texto))
            RegistrarAlerta(id, tag, Descricao, "Conteúdo inválido");
        break;
    case K::tcxTextoOriginal:
        texto = ValorComoTexto(Valor);
        vazio = texto.empty();
        break;
    // vazio is taken before padding. An empty value with Min 3 becomes "000" but still counts as
    // empty, so a required field gets "Nenhum valor informado" and an element with no content.
    case K::tcxNumeroTexto:
        texto = trim(ValorComoTexto(Valor));
        vazio = texto.empty();
        texto = ZerosAEsquerda(texto, minimo);
        break;
    // Unparseable text becomes 0. Zero counts as empty only when the field is optional; a required
    // field writes "0", padded. For example, 7 with Min 3 gives "007".
    case K::tcxInteiro:
    case K::tcxInteiro64: {
        const std::string bruto = trim(ValorComoTexto(Valor));
        const std::optional<std::int64_t> inteiro =
            Tipo == K::tcxInteiro ? std::optional<std::int64_t>(tryParseInt(bruto))
                                  : tryParseInt64(bruto);
        const std::int64_t numero = inteiro.value_or(0);
        texto = ZerosAEsquerda(std::to_string(numero), minimo);
        vazio = numero == 0 && Ocorrencia == 0;
        break;
    }
    case K::tcxDec2:
    case K::tcxDec3:
    case K::tcxDec4:
    case K::tcxDec5:
    case K::tcxDec6:
    case K::tcxDec7:
    case K::tcxDec8:
    case K::tcxDec10: {
        const int casas = CasasDecimais(Tipo);
        // Min and Max count digits only. Unless decimals are suppressed, each bound gets one more
        // position for the decimal mark.
        if (!opcoes.SuprimirDecimais) {
            ++minimo;
            ++maximo;
        }
        const double numero = ValorComoDecimal(Valor).value_or(0.0);
        // With SuprimirDecimais, a whole number is written without decimals (3.0 gives "3") and
        // the bounds stay unwidened. A fractional number still gets casas places.
        if (opcoes.SuprimirDecimais && numero == std::trunc(numero))
            texto = std::to_string(std::llround(numero));
        else
            texto = formatDecimal(numero, casas, opcoes.DecimalChar);
        texto = ZerosAEsquerda(texto, minimo);
        vazio = numero == 0 && Ocorrencia == 0;
        break;
    }
    case K::tcxData:
    case K::tcxDataHora:
    case K::tcxDataCompacta:
    case K::tcxDataBR:
    case K::tcxDataHoraCompacta:
    case K::tcxDataUSA: {
        const TDateTime valor = ValorComoDataHora(Valor);
        // Emptiness depends only on the day part, so a value carrying only a time of day is empty
        // for every date kind. The default branch below covers tcxDataUSA.
        vazio = DataZero(valor);
        switch (Tipo) {
        case K::tcxData:
            texto = dateToIso(valor);
            break;
        case K::tcxDataHora:
            texto = dateTimeToIso(valor);
            break;
        case K::tcxDataCompacta:
            texto = formatDateTime("yyyymmdd", valor);
            break;
        case K::tcxDataBR:
            texto = dateToBr(valor);
            break;
        case K::tcxDataHoraCompacta:
            texto = formatDateTime("yyyymmddhhnnss", valor);
            break;
        default:
            texto = formatDateTime("mm/dd/yyyy", valor);
            break;
        }
        break;
    }
    case K::tcxHora:
    case K::tcxHoraCompacta: {
        const TDateTime valor = ValorComoDataHora(Valor);
        // A time of 00:00:00 counts as empty, so an optional time field at midnight produces no
        // element.
        vazio = HoraZero(valor);
        texto = formatDateTime(Tipo == K::tcxHora ? "hh:nn:ss" : "hhnnss", valor);
        break;
    }
    case K::tcxLogico:
        // Never empty. The value is always written in lowercase.
        texto = ValorComoLogico(Valor) ? "true" : "false";
        break;
    }

    // Counts UTF-8 characters, not bytes, so an accented letter counts once.
    const int tamanho = static_cast<int>(utf8Length(texto));
    std::string mensagem;
    // The "too short" message needs at least two characters, so a one-character value never gets
    // it. "Too long" replaces any earlier message. Example: Max 5 and "abcdef" gives "Tamanho
    // maior que o máximo permitido [abcdef]".
    if (Ocorrencia == 1 && vazio && minimo > 0)
        mensagem = "Nenhum valor informado";
    else if (tamanho < minimo && tamanho >= 2)
        mensagem = "Tamanho menor que o mínimo permitido";
    if (tamanho > maximo)
        mensagem = "Tamanho maior que o máximo permitido";
    // The original value is appended in brackets, except for the missing-value message and for
    // empty values.
    if (!mensagem.empty() && mensagem.find("Nenhum valor informado") == std::string::npos && !vazio)
        mensagem += " [" + ValorComoTexto(Valor) + "]";
    // Called even with an empty message; RegistrarAlerta drops blank messages.
    RegistrarAlerta(id, tag, Descricao, mensagem);

    // In validation-only mode all conversions and alerts still run, but no element is built.
    if (opcoes.SomenteValidar)
        return nullptr;
    // An empty required field gives an element with no content. An empty optional field gives
    // none.
    if (vazio)
        return Ocorrencia == 1 ? CriarElemento(tag) : nullptr;

    auto elemento = CriarElemento(tag);
    // With ParseTexto the text goes through LimparTextoXml using the writer's options. Otherwise
    // it is set as is, and SetContent escapes it unless it is one whole CDATA section.
    elemento->SetContent(ParseTexto
                             ? LimparTextoXml(opcoes.RetirarEspacos, texto, opcoes.RetirarAcentos,
                                              true, opcoes.QuebraLinha)
                             : texto);
    // Atributo is read as "name=value", trimmed on both sides. "versao = 1.00" gives
    // versao="1.00". Without "=", the whole text is the name and the value is empty.
    if (!atributo.empty()) {
        const auto igual = atributo.find('=');
        elemento->SetAttribute(trim(atributo.substr(0, igual)),
                               igual == std::string::npos ? std::string()
                                                          : trim(atributo.substr(igual + 1)));
    }
    return elemento;
}

std::unique_ptr<TOrvoXmlNode> TOrvoXmlWriter::GerarCampoCNPJCPF(const std::string &IdCNPJ,
                                                                const std::string &IdCPF,
                                                                const std::string &CNPJCPF,
                                                                bool Obrigatorio,
                                                                bool PreencheZeros) {
    // Only the digits are kept, so "123.456.789-09" gives 11 digits and is treated as a CPF.
    std::string digitos = onlyDigits(trim(CNPJCPF));
    const std::size_t informados = digitos.size();
    std::size_t n = informados;
    const std::int16_t ocorrencia = Obrigatorio ? 1 : 0;
    std::unique_ptr<TOrvoXmlNode> elemento;
    // 1 to 11 digits means CPF; 0 or more than 11 means CNPJ. With PreencheZeros, "123" becomes
    // "00000000123".
    if (n >= 1 && n <= 11) {
        if (PreencheZeros && n != 11) {
            digitos = zeroFill(digitos, 11);
            n = 11;
        }
        elemento = GerarCampo(K::tcxTexto, IdCPF, "CPF", 0, 11, ocorrencia, digitos, "", true);
        // Validity is checked on the padded digits, so a short number that was padded is checked
        // as an 11-digit CPF.
        if (!MensagemValidacaoCPF(digitos).empty())
            RegistrarAlerta(IdCPF, "CPF", "CPF", "Conteúdo inválido");
    } else {
        // Zero digits are padded only when the field is required. An optional empty value stays
        // empty and gets no CNPJ validity check.
        if (PreencheZeros && n != 14 && (Obrigatorio || n > 0)) {
            digitos = zeroFill(digitos, 14); // a longer text keeps its first 14 digits
            n = 14;
        }
        elemento = GerarCampo(K::tcxTexto, IdCNPJ, "CNPJ", 0, 14, ocorrencia, digitos, "", true);
        if (n > 0 && !MensagemValidacaoCNPJ(digitos).empty())
            RegistrarAlerta(IdCNPJ, "CNPJ", "CNPJ", "Conteúdo inválido");
    }
    // Cutting a longer number to 14 digits does not make it a valid one.
    const bool cortado = informados > 14;
    // The combined alert covers unpadded lengths other than 11 or 14, such as 12 digits. It also
    // covers inputs longer than 14, e.g. 15 digits cut to 14 by padding.
    if ((n != 0 && n != 11 && n != 14) || cortado)
        RegistrarAlerta(IdCNPJ + "-" + IdCPF, "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
    return elemento;
}

// Fills the placeholders of FormatoAlerta in this order and clears %TAGNIVEL%. With format "%TAG%:
// %MSG%", TAG "CPF" and message "Conteúdo inválido", the alert is "CPF: Conteúdo inválido". A
// blank message adds nothing to the list.
void TOrvoXmlWriter::RegistrarAlerta(const std::string &ID, const std::string &TAG,
                                     const std::string &Descricao, const std::string &Mensagem) {
    std::string alerta = Opcoes().FormatoAlerta;
    alerta = replaceAll(alerta, "%TAGNIVEL%", "");
    alerta = replaceAll(alerta, "%TAG%", TAG);
    alerta = replaceAll(alerta, "%ID%", ID);
    alerta = replaceAll(alerta, "%MSG%", Mensagem);
    alerta = replaceAll(alerta, "%DESCRICAO%", trim(Descricao));
    if (!trim(Mensagem).empty())
        FListaDeAlertas.push_back(alerta);
}

} // namespace orvo
