#pragma once
// ValorCampo: the value of one XML field as the field writer takes it and
// the tag reader gives it back: text, boolean, 32- or 64-bit integer, money,
// double or date-time. TDateTime is a double in C++, so a date-time travels
// tagged (ValorCampo::DataHora) to stay apart from a plain double.

#include "platform/types/currency.h"
#include "platform/types/datetime.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orvo {

class ValorCampo {
public:
    struct DataHoraMarcada {
        TDateTime Valor = 0;
        bool operator==(const DataHoraMarcada &) const = default;
    };
    using Dados =
        std::variant<std::string, bool, int, std::int64_t, Currency, double, DataHoraMarcada>;

    ValorCampo() = default;
    ValorCampo(std::string valor) : dados_(std::move(valor)) {}
    ValorCampo(std::string_view valor) : dados_(std::string(valor)) {}
    ValorCampo(const char *valor) : dados_(std::string(valor)) {}
    ValorCampo(bool valor) : dados_(valor) {}
    // Any integer type: held as int when it always fits, else as int64.
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) ValorCampo(I valor) {
        if constexpr (std::is_signed_v<I> ? sizeof(I) <= sizeof(int) : sizeof(I) < sizeof(int))
            dados_ = static_cast<int>(valor);
        else
            dados_ = static_cast<std::int64_t>(valor);
    }
    ValorCampo(Currency valor) : dados_(valor) {}
    ValorCampo(double valor) : dados_(valor) {}
    ValorCampo(DataHoraMarcada valor) : dados_(valor) {}

    static ValorCampo DataHora(TDateTime valor) { return ValorCampo(DataHoraMarcada{valor}); }

    const Dados &Valor() const { return dados_; }
    bool EhTexto() const { return std::holds_alternative<std::string>(dados_); }
    bool EhDataHora() const { return std::holds_alternative<DataHoraMarcada>(dados_); }

    // Text form: integers in decimal, money and doubles with "." and no
    // grouping (shortest form), date-times as "dd/mm/yyyy hh:nn:ss",
    // booleans as "true" or "false".
    std::string AsString() const;
    // Numbers convert directly (a fraction is rounded half away from zero);
    // a text must hold a number. Raise EConvertError otherwise.
    int AsInteger() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

    bool operator==(const ValorCampo &) const = default;

private:
    Dados dados_{std::string()};
};

} // namespace orvo
