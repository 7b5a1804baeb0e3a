// The status service and one NF-e authorised by the simulator with the
// certificate on a token: the TLS client certificate and the signature both
// come from the token's key.

#include "platform/certstore/token_store.h"
#include "platform/types/datetime.h"
#include "security/ssl_facade.h"
#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/run_command.h"
#include "support/services/notas_limpas.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"
#include "support/test_token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

class CertificadoA3NoSimulador : public ::testing::Test {
protected:
    // The empty PFX path and the certificate's serial number point the component at the
    // certificate on the token. The token's PIN is given as the password. The service table and
    // the CA come from the simulator and the test root, so the TLS handshake with the simulator
    // can succeed.
    CertificadoA3NoSimulador() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        cfg.Certificados().SetArquivoPFX("");
        cfg.Certificados().SetNumeroSerie(
            testing::opensslSerial(token.certificate->certPem.string()));
        cfg.Certificados().SetSenha(token.pin);
        cfg.Arquivos().SetIniServicos(sim.tablePath().string());
        cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        // All three Salvar flags are cleared, and nothing in these tests reads saved files.
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.Arquivos().Salvar = false;
    }

    // Members are built in declaration order. The temporary store, the token and its module
    // therefore exist before the simulator and the component are constructed, and the constructor
    // body runs after all of them.
    testing::TemporaryCertStore store;
    const testing::TestToken &token = testing::testToken();
    testing::UseTestTokenModule modulo;
    testing::AuthoritySimulator sim;
    teste_servicos::ComponenteDeTeste c;
};

TEST_F(CertificadoA3NoSimulador, StatusEAutorizacaoComAChaveDoToken) {
    auto &status = c.nfe.WebServices().StatusServico();
    ASSERT_TRUE(status.Executar()) << status.Msg();
    EXPECT_EQ(status.cStat(), 107);
    // The facade is checked after the status call has gone out. It must report an A3 certificate
    // type, so the TLS session used the token's key.
    ASSERT_NE(c.nfe.SSL().Fachada(), nullptr);
    EXPECT_EQ(c.nfe.SSL().Fachada()->CertTipo(), TSSLTipoCertificado::tpcA3);

    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    teste::PreencherNFeLimpa(nota.NFe(), DefaultClock().Now());
    nota.NFe().Ide.nNF = 301;
    // This send signs the note with the token key and authenticates over TLS with that same key.
    // The returned protocol number is expected to have fifteen characters.
    ASSERT_TRUE(c.nfe.Enviar(1, false, true));
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_EQ(nota.NFe().procNFe.nProt.size(), 15u);
}

TEST_F(CertificadoA3NoSimulador, PinNaoApareceEmNenhumaLinhaDoLog) {
    std::vector<std::string> linhas;
    // Every log line the component emits is collected, so the loop at the end can scan all of them
    // for either PIN.
    c.nfe.OnGerarLog = [&](const std::string &linha, bool &) { linhas.push_back(linha); };

    // A send that signs with the token key and authenticates with it over TLS.
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    teste::PreencherNFeLimpa(nota.NFe(), DefaultClock().Now());
    nota.NFe().Ide.nNF = 302;
    ASSERT_TRUE(c.nfe.Enviar(1, false, true));
    EXPECT_EQ(nota.cStat(), 100);

    // A refused PIN goes through the error path of the log as well.
    const std::string pinErrado = "73914265";
    auto &certificados = c.nfe.Configuracoes().Certificados();
    // Logging out the token's certificate ends the session opened with the right PIN. The next
    // call then has to log in with the PIN now configured.
    if (auto t = certstore::TokenStore::findBySerialNumber(certificados.NumeroSerie()))
        certstore::TokenStore::logout(t->certificate);
    certificados.SetSenha(pinErrado);
    std::string erro;
    try {
        // The refused PIN is expected as an exception. If none is thrown, erro stays empty and the
        // expectation below fails.
        c.nfe.WebServices().StatusServico().Executar();
    } catch (const std::exception &e) {
        erro = e.what();
    }
    EXPECT_EQ(erro, "O cartão não pode ser acessado porque o PIN errado foi apresentado.");

    ASSERT_FALSE(linhas.empty());
    bool erroRegistrado = false;
    for (const auto &linha : linhas) {
        // Each line is checked for both the good PIN and the refused one, including the line that
        // reports the failure.
        EXPECT_EQ(linha.find(token.pin), std::string::npos) << linha;
        EXPECT_EQ(linha.find(pinErrado), std::string::npos) << linha;
        erroRegistrado = erroRegistrado || linha.find("PIN errado") != std::string::npos;
    }
    // At least one line must name the PIN error, which shows the error path wrote to the log.
    EXPECT_TRUE(erroRegistrado);
}

} // namespace
} // namespace orvo
