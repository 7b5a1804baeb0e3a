/*
 * Sets up a TOrvoNFe for service tests, with its files under a temporary folder owned by each
 * object. It adds invoices built by the writer-test builders and offers helpers for a valid access
 * key, SOAP envelopes, a canned in-process answer and the simulator settings. ResponderSempre and
 * ConfigurarParaSimulador overwrite settings made by the ComponenteDeTeste constructor, so they
 * are meant to be called after it.
 */
#include "support/services/services_support.h"

#include "model/validation/access_key.h"

#include "support/serialization/nfe_writer_support.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>
#include <utility>

namespace orvo::teste_servicos {

PastaTemporaria::PastaTemporaria() {
    // The process id plus a counter shared by all instances in the process keeps folder names
    // distinct across parallel test processes and within one. remove_all clears any leftover
    // folder from an earlier process that had the same id.
    static std::atomic<int> contador{0};
    caminho_ = std::filesystem::temp_directory_path() /
               ("orvo-servicos-" + std::to_string(getpid()) + "-" + std::to_string(contador++));
    std::filesystem::remove_all(caminho_);
    std::filesystem::create_directories(caminho_);
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when the folder is already gone
    // or cannot be removed.
    std::filesystem::remove_all(caminho_, ec);
}

ComponenteDeTeste::ComponenteDeTeste() {
    auto &conf = nfe.Configuracoes();
    conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    conf.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    conf.Geral().SetIdCSC("000001");
    conf.Geral().SetCSC(kCSCTeste);
    const auto &cert = orvo::testing::testTaxpayerCertificate();
    conf.Certificados().SetArquivoPFX(cert.pfx.string());
    conf.Certificados().SetSenha(cert.password);
    conf.Arquivos().SetPathSchemas(ORVO_SCHEMAS_DIR);
    // Both members are constructed before this body runs, so the folder path is ready here. Saved
    // files go to "salvar" below it and NF-e files go to "nfe".
    conf.Arquivos().SetPathSalvar(pasta_.texto() + "salvar");
    conf.Arquivos().PathNFe = pasta_.texto() + "nfe";
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
}

NotaFiscal &ComponenteDeTeste::AdicionarNFe() {
    NotaFiscal &nota = nfe.NotasFiscais().Add();
    testing::PreencherNFe(nota.NFe());
    return nota;
}

NotaFiscal &ComponenteDeTeste::AdicionarNFCe() {
    // The model is switched to NFC-e on the shared configuration before adding the note. The
    // setting stays in place for any later additions.
    nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    NotaFiscal &nota = nfe.NotasFiscais().Add();
    testing::PreencherNFCe(nota.NFe());
    return nota;
}

std::string ChaveDeTeste() {
    std::string chave = "3526121122233300018155001000000001100000001";
    int digito = 0;
    // EXPECT_TRUE marks the test as failed but carries on. On failure digito stays 0 and the key
    // ends in '0'. The 43 digits plus the check digit give 44 characters.
    EXPECT_TRUE(DigitoChaveAcesso(chave, digito));
    return chave + static_cast<char>('0' + digito);
}

std::string EnvelopeSoap(const std::string &elemento, const std::string &conteudo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" +
           elemento + ">" + conteudo + "</" + elemento + "></soap:Body></soap:Envelope>";
}

void ResponderSempre(ComponenteDeTeste &c, const std::string &uf, std::string resposta) {
    auto &cfg = c.nfe.Configuracoes();
    cfg.WebServices().SetUF(uf);
    cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    cfg.Arquivos().Salvar = false;
    // The answer is moved into the lambda. The request arguments are ignored, so every service
    // call receives the same text with HTTP 200.
    c.nfe.OnTransmit = [resposta = std::move(resposta)](const std::string &, const std::string &,
                                                        const std::string &, const std::string &,
                                                        std::string &resp, int &http, int &) {
        resp = resposta;
        http = 200;
    };
}

void ConfigurarParaSimulador(TConfiguracoesNFe &cfg, const testing::AuthoritySimulator &sim) {
    cfg.Arquivos().SetIniServicos(sim.tablePath().string());
    cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
    cfg.WebServices().SetTimeOut(20000);
    cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
}

} // namespace orvo::teste_servicos
