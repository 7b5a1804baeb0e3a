/*
 * Converts the one alternative held in ValorCampo into whatever type the caller asks for. The
 * visit-based methods build, on each call, a visitor with one lambda per alternative. Text is
 * trimmed and parsed, and fractions reach integers only through arredondar. The failures detected
 * here raise EConvertError through naoConverte, quoting the value's text. AsInteger narrows
 * AsInt64, while AsCurrency, AsDateTime and AsBoolean test their own alternative and text first
 * and hand the rest to AsDouble.
 */
#include "serialization/writer/valor_campo.h"

#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <cmath>
#include <limits>

namespace orvo {

namespace {

// The deduction guide lets Overloaded{...} take the lambdas' types, and the using-declaration puts
// all their call operators into one overload set for std::visit.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Marked [[noreturn]] so that the text lambdas may end on this call without a return.
[[noreturn]] void naoConverte(const std::string &texto, const char *tipo) {
    throw EConvertError("Não foi possível converter '" + texto + "' em " + tipo);
}

std::int64_t arredondar(double v, const std::string &texto) {
    const double r = std::round(v); // halves away from zero
    // -9.2233720368547758e18 is -2^63, which a double holds exactly. The upper bound is exclusive
    // because 2^63 itself is outside int64, and casting such a double would be undefined. So 2.5
    // becomes 3, -2.5 becomes -3, and NaN or infinity raise.
    if (!std::isfinite(r) || r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        naoConverte(texto, "inteiro");
    return static_cast<std::int64_t>(r);
}

} // namespace

std::string ValorCampo::AsString() const {
    return std::visit(Overloaded{
                          [](const std::string &s) { return s; },
                          [](bool b) { return std::string(b ? "true" : "false"); },
                          [](int i) { return std::to_string(i); },
                          [](std::int64_t i) { return std::to_string(i); },
                          [](Currency c) { return c.ToString('.'); },
                          [](double d) { return formatGeneral(d, '.'); },
                          [](DataHoraMarcada d) { return dateTimeToBr(d.Valor); },
                      },
                      dados_);
}

std::int64_t ValorCampo::AsInt64() const {
    return std::visit(Overloaded{
                          [](const std::string &s) -> std::int64_t {
                              if (auto v = tryParseInt64(trim(s)))
                                  return *v;
                              // The message quotes the untrimmed text.
                              naoConverte(s, "inteiro");
                          },
                          [](bool b) -> std::int64_t { return b ? 1 : 0; },
                          [](int i) -> std::int64_t { return i; },
                          [](std::int64_t i) { return i; },
                          [this](Currency c) { return arredondar(c.ToDouble(), AsString()); },
                          [this](double d) { return arredondar(d, AsString()); },
                          [this](DataHoraMarcada d) { return arredondar(d.Valor, AsString()); },
                      },
                      dados_);
}

int ValorCampo::AsInteger() const {
    const std::int64_t v = AsInt64();
    // An int64 such as 3000000000 fits AsInt64 but exceeds int, so it raises here.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        naoConverte(AsString(), "inteiro");
    return static_cast<int>(v);
}

double ValorCampo::AsDouble() const {
    return std::visit(Overloaded{
                          [](const std::string &s) -> double {
                              if (auto v = tryParseDecimal(trim(s)))
                                  return *v;
                              naoConverte(s, "número");
                          },
                          [](bool b) -> double { return b ? 1 : 0; },
                          [](int i) -> double { return i; },
                          [](std::int64_t i) { return static_cast<double>(i); },
                          [](Currency c) { return c.ToDouble(); },
                          [](double d) { return d; },
                          [](DataHoraMarcada d) { return d.Valor; },
                      },
                      dados_);
}

Currency ValorCampo::AsCurrency() const {
    if (const auto *c = std::get_if<Currency>(&dados_))
        return *c;
    if (const auto *s = std::get_if<std::string>(&dados_))
        return Currency::FromString(*s);
    // Integers become Currency directly rather than through double; booleans, doubles and
    // date-times go through AsDouble.
    if (const auto *i = std::get_if<int>(&dados_))
        return Currency(*i);
    if (const auto *i = std::get_if<std::int64_t>(&dados_))
        return Currency(*i);
    return Currency(AsDouble());
}

TDateTime ValorCampo::AsDateTime() const {
    if (const auto *d = std::get_if<DataHoraMarcada>(&dados_))
        return d->Valor;
    if (const auto *s = std::get_if<std::string>(&dados_))
        return parseDateTime(*s, DateOrder::DayMonthYear);
    // Numbers are taken as the date-time value itself, so a boolean gives 1 or 0.
    return AsDouble();
}

bool ValorCampo::AsBoolean() const {
    if (const auto *b = std::get_if<bool>(&dados_))
        return *b;
    if (const auto *s = std::get_if<std::string>(&dados_)) {
        // Trimmed and lower-cased, so " TRUE " gives true and "yes" raises.
        const std::string t = lowerAscii(trim(*s));
        if (t == "true" || t == "1")
            return true;
        if (t == "false" || t == "0")
            return false;
        naoConverte(*s, "booleano");
    }
    // Any non-zero number is true, e.g. 0.5.
    return AsDouble() != 0;
}

} // namespace orvo
