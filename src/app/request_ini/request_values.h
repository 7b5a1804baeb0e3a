#pragma once
// How the values of a request INI are read: integers, decimals, money,
// dates and times as a Windows host writes them, whatever the process locale,
// and the small text helpers the request readers share.

#include "model/codes/codes.h"
#include "model/host_values/host_values.h"
#include "platform/types/clock.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "platform/types/profile_file.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// ---------------------------------------------------------------- value texts

// Integers, decimals, money and codes are read as every host value is
// (model/host_values/host_values.h).
// "dd/mm/yyyy", optionally followed by a blank and "hh:nn[:ss]".
std::optional<TDateTime> requestShortDateTime(std::string_view text);
// "hh:nn[:ss]".
std::optional<TDateTime> requestTime(std::string_view text);

// ---------------------------------------------------------------- helpers

// Without ".", "-" and "/", then without surrounding blanks.
std::string LimparDocumento(std::string_view text);
// Leading blanks dropped and every run of blanks reduced to one.
std::string CompactarEspacos(std::string_view text);
// Only the decimal digits.
std::string SomenteNumeros(std::string_view text);
// The date of a "YYYY-MM-DD" text: characters 1-4, 6-7 and 9-10 only. Raises
// EConvertError "'<texto>' não é uma data válida" when they give no date.
TDateTime DataIni(std::string_view text);
// DataIni plus the clock's current time of day, to the second.
TDateTime DataHoraIni(std::string_view text, const Clock &clock);
// True when the text's integer value is not 0 (no integer counts as 0).
bool CodigoParaIndPag(std::string_view text);
// True when the section exists and one of its keys holds a non-blank value.
bool SecaoPreenchida(const ProfileFile &ini, std::string_view section);
// The integer of a key a host writes: absent or empty (blanks only) gives
// the default; any other text that is no integer raises EConvertError
// "[section] key: '<text>' não é um número válido".
int requestNumber(const ProfileFile &ini, std::string_view section, std::string_view key,
                  int defaultValue);

// ---------------------------------------------------------------- limits

// The most sections or keys a request may count for each repeated group: the
// layout's bounds for the groups they fill.
namespace limites {
inline constexpr int Itens = 990;              // det
inline constexpr int NotasReferenciadas = 999; // NFref
inline constexpr int Parcelas = 120;           // dup
inline constexpr int Lacres = 5000;            // lacres of a volume
inline constexpr int Lotes = 500;              // batches of an item
// The years the layout's dates can hold.
inline constexpr int AnoMinimo = 2000;
inline constexpr int AnoMaximo = 2099;
} // namespace limites

// ---------------------------------------------------------------- typed reads

// Typed reads over one request file. An absent key gives the default; a text
// key present with an empty value gives the empty text; integer, decimal,
// money, date and time keys treat an empty value as absent. A number the
// host wrote is read as written or refused: never taken as 0.
class RequestValues {
public:
    RequestValues(const ProfileFile &ini, const Clock &clock) : ini_(ini), clock_(clock) {}

    const ProfileFile &Ini() const { return ini_; }
    const Clock &RequestClock() const { return clock_; }

    bool Exists(std::string_view section, std::string_view key) const {
        return ini_.ValueExists(section, key);
    }
    std::string Text(std::string_view section, std::string_view key,
                     std::string_view defaultValue = "") const {
        return ini_.ReadString(section, key, defaultValue);
    }
    // An integer key: absent or empty gives the default; any other text that
    // is no integer raises EConvertError naming the section and the key.
    int Number(std::string_view section, std::string_view key, int defaultValue) const {
        return requestNumber(ini_, section, key, defaultValue);
    }
    // How many sections or keys to read: as Number, and a count above
    // `limit` raises EConvertError naming the section, the key and the
    // limit. A count below 1 reads nothing.
    int Count(std::string_view section, std::string_view key, int defaultValue, int limit) const;
    // DataIni of the key's text (absent reads as empty); a text that gives
    // no date, or a year outside limites::AnoMinimo..AnoMaximo, raises
    // EConvertError "[section] key: '<text>' não é uma data válida".
    TDateTime Date(std::string_view section, std::string_view key) const;
    // Date plus the clock's current time of day, to the second.
    TDateTime DateAndTime(std::string_view section, std::string_view key) const;
    // A decimal key ("." the only decimal mark): absent or empty gives 0; any
    // other text that is no such number raises EConvertError "[section] key:
    // '<text>' não é um número válido (o separador decimal é o ponto)".
    double Decimal(std::string_view section, std::string_view key) const;
    // A money, quantity or rate key, read as hostMoney: absent or empty
    // gives the default; any other text that is no such number raises as
    // Decimal does.
    Currency Money(std::string_view section, std::string_view key,
                   Currency defaultValue = Currency()) const;
    // An invalid value also gives the default; a date whose year lies
    // outside limites::AnoMinimo..AnoMaximo raises EConvertError naming the
    // section and the key.
    TDateTime ShortDateTime(std::string_view section, std::string_view key,
                            TDateTime defaultValue) const;
    TDateTime Time(std::string_view section, std::string_view key, TDateTime defaultValue) const;
    // A code key: absent or blank gives the default code's member; any
    // other text that is no code of E's table raises EConvertError
    // "[section] key: '<text>' não é um código válido" (readHostCode).
    template <typename E>
    E Code(std::string_view section, std::string_view key, std::string_view defaultCode) const {
        return readHostCode<E>(section, key, Text(section, key), defaultCode);
    }
    // The same without a default: nothing when absent or blank.
    template <typename E>
    std::optional<E> Code(std::string_view section, std::string_view key) const {
        return readHostCode<E>(section, key, Text(section, key));
    }
    // LimparDocumento of the text.
    std::string Document(std::string_view section, std::string_view key) const;
    // The text trimmed; "S/N" when blank.
    std::string NumberOrSN(std::string_view section, std::string_view key) const;
    // "-" removed, then an integer: absent or empty gives 0; any other text
    // that is no integer raises as Number does.
    int PostalCode(std::string_view section, std::string_view key) const;

private:
    [[noreturn]] static void invalidDate(std::string_view section, std::string_view key,
                                         std::string_view text);

    const ProfileFile &ini_;
    const Clock &clock_;
};

} // namespace orvo
