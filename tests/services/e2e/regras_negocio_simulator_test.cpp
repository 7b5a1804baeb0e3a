// The clean invoices of the business-rule tests, signed and sent in an
// enviNFe through the one-call frame to the authority simulator over TLS with
// the client certificate: the authority authorises them, so they are real
// invoices. Invoices changed in their XML text get from the authority the
// same rejection that the local check gives for the same text read back.

#include "platform/util/strings.h"
#include "security/frame/dfe_webservice.h"
#include "security/frame/orvo_dfe.h"
#include "security/ssl_facade.h"
#include "serialization/reader/nfe_reader.h"
#include "services/documents/regras_negocio.h"
#include "services/events/events_test_support.h"
#include "support/services/notas_limpas.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvo {
namespace {

// The batch-send call of the NF-e services, reduced to what the frame needs:
// address of the invoice's model, action, the enviNFe text and the answer.
class AutorizacaoTeste : public TDFeWebService {
public:
    AutorizacaoTeste(TOrvoDFe &dono, std::string modelo, std::string enviNFe)
        : TDFeWebService(dono), modelo_(std::move(modelo)), enviNFe_(std::move(enviNFe)) {}

    std::string NomeClasse() const override { return "AutorizacaoTeste"; }

protected:
    void DefinirURL() override {
        double versao = 4.0;
        FPDFeOwner.LerServicoDeParams(modelo_, "SP", TpcnTipoAmbiente::taHomologacao,
                                      "NfeAutorizacao", versao, FPURL);
        FPVersaoServico = "4.00";
    }
    void DefinirServicoEAction() override {
        FPServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
        FPSoapAction = FPServico + "/nfeAutorizacaoLote";
        FPHeaderElement.clear();
    }
    void DefinirDadosMsg() override { FPDadosMsg = enviNFe_; }
    bool TratarResposta() override { return FPRetornoWS.find("<retEnviNFe") != std::string::npos; }

private:
    std::string modelo_;
    std::string enviNFe_;
};

// The text of the first <tag> element after `de`; empty when there is none.
std::string Conteudo(const std::string &xml, const std::string &tag, std::size_t de = 0) {
    const std::size_t inicio = xml.find("<" + tag + ">", de);
    if (inicio == std::string::npos)
        return "";
    const std::size_t valor = inicio + tag.size() + 2;
    return xml.substr(valor, xml.find("</" + tag + ">", valor) - valor);
}

std::string SemDeclaracao(const std::string &xml) {
    if (xml.rfind("<?xml", 0) != 0)
        return xml;
    return xml.substr(xml.find("?>") + 2);
}

class RegrasNoSimulador : public ::testing::Test {
protected:
    RegrasNoSimulador() {
        sim.seedCsc("11222333", teste::kIdCscDeTeste, teste::kCscDeTeste);
        TConfiguracoes &cfg = componente.Configuracoes();
        cfg.Arquivos().SetIniServicos(sim.tablePath().string());
        cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        cfg.Certificados().SetArquivoPFX(testing::testTaxpayerCertificate().pfx.string());
        cfg.Certificados().SetSenha(testing::testTaxpayerCertificate().password);
        cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.Arquivos().Salvar = false;
    }

    // Signs the invoice text, sends it alone in a synchronous batch and gives
    // the authority's status: the invoice's own when the batch carries a
    // protocol, the batch's otherwise.
    int Enviar(const std::string &xml, const std::string &modelo) {
        const std::string assinado = assinador->Assinar(xml, "NFe", "infNFe");
        const std::string enviNFe = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                    "versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc>" +
                                    SemDeclaracao(assinado) + "</enviNFe>";
        AutorizacaoTeste servico(componente, modelo, enviNFe);
        EXPECT_TRUE(servico.Executar()) << servico.RetornoWS();
        const std::string &retorno = servico.RetornoWS();
        const std::size_t protocolo = retorno.find("<infProt");
        const std::string cStat = protocolo == std::string::npos
                                      ? Conteudo(retorno, "cStat")
                                      : Conteudo(retorno, "cStat", protocolo);
        EXPECT_FALSE(cStat.empty()) << retorno;
        ultimoAssinado = assinado;
        return cStat.empty() ? -1 : std::stoi(cStat);
    }

    // The local check of a signed invoice text read back into a fresh model.
    std::vector<int> CodigosLocais(const std::string &assinado) {
        TNFe lida;
        TNFeR leitor(lida);
        leitor.Leitor.Arquivo = assinado;
        EXPECT_TRUE(leitor.LerXml());
        return ValidarRegrasNegocio(lida, teste::ContextoDasNotas(DefaultClock())).Codigos;
    }

    testing::AuthoritySimulator sim;
    TOrvoDFe componente;
    std::unique_ptr<TDFeSSL> assinador = events_test::FacadeDeTeste();
    std::string ultimoAssinado;
};

TEST_F(RegrasNoSimulador, AsNotasLimpasSaoAutorizadas) {
    const TDateTime agora = DefaultClock().Now();
    TNFe nfe, nfce;
    teste::PreencherNFeLimpa(nfe, agora);
    teste::PreencherNFCeLimpa(nfce, agora);

    EXPECT_EQ(Enviar(teste::GerarXmlDaNota(nfe), "NFe"), 100);
    EXPECT_EQ(CodigosLocais(ultimoAssinado), std::vector<int>{});
    EXPECT_EQ(Enviar(teste::GerarXmlDaNota(nfce), "NFCe"), 100);
    EXPECT_EQ(CodigosLocais(ultimoAssinado), std::vector<int>{});
}

TEST_F(RegrasNoSimulador, NotaAlteradaRecebeDaAutoridadeARejeicaoDaChecagemLocal) {
    struct Caso {
        const char *nome;
        int nNF;
        std::function<std::string(const std::string &, const TNFe &)> alterar;
        int codigo;
    };
    const Caso casos[] = {
        {"ambiente de produção", 2001,
         [](const std::string &xml, const TNFe &) {
             return replaceAll(xml, "<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>");
         },
         252},
        {"dígito da chave", 2002,
         [](const std::string &xml, const TNFe &n) {
             std::string chave = onlyDigits(n.infNFe.ID);
             chave.back() = chave.back() == '9' ? '0' : static_cast<char>(chave.back() + 1);
             return replaceAll(xml, "Id=\"" + n.infNFe.ID + "\"", "Id=\"NFe" + chave + "\"");
         },
         253},
        {"número fora da chave", 2003,
         [](const std::string &xml, const TNFe &) {
             return replaceAll(xml, "<nNF>2003</nNF>", "<nNF>2004</nNF>");
         },
         502},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TNFe nfe;
        teste::PreencherNFeLimpa(nfe, DefaultClock().Now());
        nfe.Ide.nNF = caso.nNF;
        nfe.Cobr.Fat.nFat = std::to_string(caso.nNF);
        const std::string original = teste::GerarXmlDaNota(nfe);
        const std::string alterado = caso.alterar(original, nfe);
        ASSERT_NE(alterado, original);

        EXPECT_EQ(Enviar(alterado, "NFe"), caso.codigo);
        EXPECT_EQ(CodigosLocais(ultimoAssinado), std::vector<int>{caso.codigo});
    }
}

} // namespace
} // namespace orvo
