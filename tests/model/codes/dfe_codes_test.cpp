#include "model/codes/dfe_codes.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(TipoAmbiente, ConvertsBothWays) {
    bool ok = false;
    EXPECT_EQ(TipoAmbienteParaCodigo(TpcnTipoAmbiente::taHomologacao), "2");
    EXPECT_EQ(CodigoParaTipoAmbiente(ok, "2"), TpcnTipoAmbiente::taHomologacao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaTipoAmbiente(ok, "3"), TpcnTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace orvo
