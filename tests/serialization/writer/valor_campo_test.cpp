/*
 * Tests which alternative ValorCampo stores for each input type and how it converts to text,
 * numbers, currency, dates and booleans.
 */
#include "serialization/writer/valor_campo.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(ValorCampo, IntegerTypesAndTextForms) {
    // short and int are stored as int, unsigned int and long long as int64, and float is widened
    // to double.
    EXPECT_TRUE(std::holds_alternative<int>(ValorCampo(short{-3}).Valor()));
    EXPECT_TRUE(std::holds_alternative<int>(ValorCampo(7).Valor()));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(ValorCampo(7u).Valor()));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(ValorCampo(5000000000LL).Valor()));
    EXPECT_TRUE(std::holds_alternative<bool>(ValorCampo(true).Valor()));
    EXPECT_TRUE(std::holds_alternative<double>(ValorCampo(1.5f).Valor()));

    EXPECT_EQ(ValorCampo(5000000000LL).AsString(), "5000000000");
    EXPECT_EQ(ValorCampo(12.5).AsString(), "12.5");
    // A raw currency of -12500 prints as -1.25, so raw units are ten-thousandths; a date-time
    // prints as dd/mm/yyyy hh:mm:ss.
    EXPECT_EQ(ValorCampo(Currency::FromRaw(-12500)).AsString(), "-1.25");
    EXPECT_EQ(ValorCampo::DataHora(EncodeDateTime(2024, 5, 10, 8, 5, 3)).AsString(),
              "10/05/2024 08:05:03");
    EXPECT_EQ(ValorCampo(false).AsString(), "false");
}

TEST(ValorCampo, Conversions) {
    // Text is trimmed before parsing, and trailing junk throws EConvertError; halves round away
    // from zero, so 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(ValorCampo("  42 ").AsInteger(), 42);
    EXPECT_EQ(ValorCampo(2.5).AsInteger(), 3);
    EXPECT_EQ(ValorCampo(-2.5).AsInt64(), -3);
    EXPECT_THROW(ValorCampo("4x").AsInteger(), EConvertError);
    // 5000000000 does not fit in an int, so AsInteger throws instead of truncating.
    EXPECT_THROW(ValorCampo(5000000000LL).AsInteger(), EConvertError);
    // A comma is accepted as the decimal separator, and currency rounds to four places, so 1.23456
    // becomes raw 12346.
    EXPECT_DOUBLE_EQ(ValorCampo("1,25").AsDouble(), 1.25);
    EXPECT_EQ(ValorCampo("1.23456").AsCurrency(), Currency::FromRaw(12346));
    EXPECT_EQ(ValorCampo(3).AsCurrency(), Currency(3));
    EXPECT_EQ(ValorCampo("10/05/2024").AsDateTime(), EncodeDate(2024, 5, 10));
    EXPECT_TRUE(ValorCampo("TRUE").AsBoolean());
    EXPECT_THROW(ValorCampo("talvez").AsBoolean(), EConvertError);
}

} // namespace
} // namespace orvo
