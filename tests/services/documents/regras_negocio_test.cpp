#include "services/documents/regras_negocio.h"

#include "model/validation/dfe_util.h"
#include "services/documents/notas_limpas_support.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using namespace orvo::teste;

struct NotasDeTeste : ::testing::Test {
    FixedClock relogio{MomentoDasRegras()};
};

TEST_F(NotasDeTeste, AsNotasLimpasPassamEmTodasAsRegras) {
    TNFe nfe, nfce;
    PreencherNFeLimpa(nfe, relogio.Now());
    PreencherNFCeLimpa(nfce, relogio.Now());
    GerarXmlDaNota(nfe);
    GerarXmlDaNota(nfce);
    for (const TNFe *nota : {&nfe, &nfce}) {
        const ResultadoRegrasNegocio r = ValidarRegrasNegocio(*nota, ContextoDasNotas(relogio));
        EXPECT_TRUE(r.Valido) << r.Erros;
        EXPECT_EQ(r.Erros, "");
        EXPECT_TRUE(r.Codigos.empty());
    }
}

} // namespace
} // namespace orvo
