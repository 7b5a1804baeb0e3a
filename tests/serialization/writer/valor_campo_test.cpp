#include "serialization/writer/valor_campo.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(TValorCampo, IntegerTypesAndTextForms) {
    EXPECT_TRUE(std::holds_alternative<int>(TValorCampo(short{-3}).Valor()));
    EXPECT_TRUE(std::holds_alternative<int>(TValorCampo(7).Valor()));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(TValorCampo(7u).Valor()));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(TValorCampo(5000000000LL).Valor()));
    EXPECT_TRUE(std::holds_alternative<bool>(TValorCampo(true).Valor()));
    EXPECT_TRUE(std::holds_alternative<double>(TValorCampo(1.5f).Valor()));

    EXPECT_EQ(TValorCampo(5000000000LL).AsString(), "5000000000");
    EXPECT_EQ(TValorCampo(12.5).AsString(), "12.5");
    EXPECT_EQ(TValorCampo(Currency::FromRaw(-12500)).AsString(), "-1.25");
    EXPECT_EQ(TValorCampo::DataHora(EncodeDateTime(2024, 5, 10, 8, 5, 3)).AsString(),
              "10/05/2024 08:05:03");
    EXPECT_EQ(TValorCampo(false).AsString(), "false");
}

TEST(TValorCampo, Conversions) {
    EXPECT_EQ(TValorCampo("  42 ").AsInteger(), 42);
    EXPECT_EQ(TValorCampo(2.5).AsInteger(), 3);
    EXPECT_EQ(TValorCampo(-2.5).AsInt64(), -3);
    EXPECT_THROW(TValorCampo("4x").AsInteger(), EConvertError);
    EXPECT_THROW(TValorCampo(5000000000LL).AsInteger(), EConvertError);
    EXPECT_DOUBLE_EQ(TValorCampo("1,25").AsDouble(), 1.25);
    EXPECT_EQ(TValorCampo("1.23456").AsCurrency(), Currency::FromRaw(12346));
    EXPECT_EQ(TValorCampo(3).AsCurrency(), Currency(3));
    EXPECT_EQ(TValorCampo("10/05/2024").AsDateTime(), EncodeDate(2024, 5, 10));
    EXPECT_TRUE(TValorCampo("TRUE").AsBoolean());
    EXPECT_THROW(TValorCampo("talvez").AsBoolean(), EConvertError);
}

} // namespace
} // namespace orvo
