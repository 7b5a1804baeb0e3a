// The engine as it is created and configured: the component's stored
// settings, the two print components and what the program settings change.

#include "app/engine/engine_test_support.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// These checks cover the defaults the engine has right after construction, before any program
// settings are applied.
TEST(TProcessoNFe, ComponentesComoOProgramaOsGuarda) {
    teste_motor::HostFalso host;
    TProcessoNFe motor(host);

    auto &conf = motor.OrvoNFePrincipal().Configuracoes();
    EXPECT_EQ(conf.WebServices().UF(), "RS");
    EXPECT_FALSE(conf.Geral().ValidarDigest);
    EXPECT_EQ(conf.Geral().FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_EQ(conf.WebServices().QuebradeLinha, "|");
    EXPECT_EQ(conf.RespTec().IdCSRT, 0);

    TOrvoDFeDANFeReport &nfce = motor.ImpressoraNFCe();
    EXPECT_EQ(nfce.NomeClasse(), "TOrvoNFeDANFCeFortes");
    // The component's DANFE starts as the NFC-e report, even though HeNFCe starts false.
    EXPECT_EQ(motor.OrvoNFePrincipal().DANFE(), &nfce);
    EXPECT_EQ(nfce.TipoDANFE(), TpcnTipoImpressao::tiNFCe);
    EXPECT_FALSE(nfce.MostraPreview);
    EXPECT_TRUE(nfce.FormularioContinuo);
    // The NFC-e report's margins are small fractional values, unlike the A4 report's whole-number
    // margins.
    EXPECT_DOUBLE_EQ(nfce.MargemSuperior, 0.8);
    EXPECT_DOUBLE_EQ(nfce.MargemInferior, 0.8);
    EXPECT_DOUBLE_EQ(nfce.MargemEsquerda, 0.9);
    EXPECT_DOUBLE_EQ(nfce.MargemDireita, 0.51);

    TOrvoDFeDANFeReport &a4 = motor.ImpressoraA4();
    EXPECT_EQ(a4.NomeClasse(), "TOrvoNFeDANFeRL");
    EXPECT_DOUBLE_EQ(a4.MargemSuperior, 8);
    EXPECT_DOUBLE_EQ(a4.MargemInferior, 8);
    EXPECT_DOUBLE_EQ(a4.MargemEsquerda, 6);
    EXPECT_DOUBLE_EQ(a4.MargemDireita, 5.1);
    EXPECT_FALSE(motor.HeNFCe);
}

TEST(TProcessoNFe, ConfiguracaoDoProgramaDefinePastasEPDF) {
    teste_motor::HostFalso host;
    TProcessoNFe motor(host);
    EngineSettings settings;
    // The first folder supplies the schemas, and the second supplies the save, result and print
    // folders.
    settings.pastas = {"/opt/orvo", "/srv/orvo"};
    settings.ImprimirEmPDF = true;

    motor.AplicarConfiguracao(settings);

    const auto &arquivos = motor.OrvoNFePrincipal().Configuracoes().Arquivos();
    // The second folder plus "NFE/Temp/" gives /srv/orvo/NFE/Temp/, with a trailing slash.
    EXPECT_EQ(arquivos.PathSalvar(), "/srv/orvo/NFE/Temp/");
    EXPECT_EQ(arquivos.PathSchemas(), "/opt/orvo/Schemas/");
    // ImprimirEmPDF and the program folder are pushed to both print components.
    for (TOrvoDFeDANFeReport *p : {&motor.ImpressoraNFCe(), &motor.ImpressoraA4()}) {
        EXPECT_TRUE(p->ImprimirEmPDF);
        EXPECT_EQ(p->PastaPrograma, "/srv/orvo");
    }
    // PastaResultado(false) is the sent folder under the second entry.
    EXPECT_EQ(motor.PastaResultado(false), "/srv/orvo/NFE/Enviados/");
}

} // namespace
} // namespace orvo
