// A batch of correction letters written by the event writer, each evento
// signed on its own, posted through the one-call frame to the authority
// simulator over TLS with the client certificate, and the answer read back:
// each event finds its own protocol.

#include "security/frame/dfe_webservice.h"
#include "security/frame/orvo_dfe.h"
#include "security/ssl_facade.h"
#include "services/events/env_evento.h"
#include "services/events/events_test_support.h"
#include "services/events/ret_env_evento.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvo {
namespace {

using namespace orvo::events_test;
using T = TpcnTpEvento;

// The event reception call of the NF-e services, reduced to what the frame
// needs: address, action, the signed message and the answer's reading.
class RecepcaoEventoTeste : public TDFeWebService {
public:
    // Keeps its own copy of the already signed envEvento batch, moved in, to send as it is.
    RecepcaoEventoTeste(TOrvoDFe &dono, std::string envEventoAssinado)
        : TDFeWebService(dono), envEvento_(std::move(envEventoAssinado)) {}

    std::string NomeClasse() const override { return "RecepcaoEventoTeste"; }

    // Filled by TratarResposta from the retEnvEvento found in the reply.
    TRetEventoNFe Retorno;

protected:
    // Looks up the address for NFe, SP, homologation and RecepcaoEvento in the services table,
    // which the test points at the simulator; the service version is fixed at "1.00", the same as
    // the batch's Versao.
    void DefinirURL() override {
        double versao = 1.0;
        FPDFeOwner.LerServicoDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao,
                                      "RecepcaoEvento", versao, FPURL);
        FPVersaoServico = "1.00";
    }
    // The action is the service namespace plus "/nfeRecepcaoEvento", and the header element is
    // cleared so no header element is added.
    void DefinirServicoEAction() override {
        FPServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";
        FPSoapAction = FPServico + "/nfeRecepcaoEvento";
        FPHeaderElement.clear();
    }
    void DefinirDadosMsg() override { FPDadosMsg = envEvento_; }
    // Cuts from the first "<retEnvEvento" through its closing tag, whose 15 characters are added
    // to the end offset. For example, with the opening tag at 100 and the closing one at 500,
    // substr(100, 415) ends at index 514. It gives false when either tag is missing, and true only
    // when the answer parses with cStat 128.
    bool TratarResposta() override {
        const auto inicio = FPRetornoWS.find("<retEnvEvento");
        const auto fim = FPRetornoWS.find("</retEnvEvento>");
        if (inicio == std::string::npos || fim == std::string::npos)
            return false;
        FPRetWS = FPRetornoWS.substr(inicio, fim + 15 - inicio);
        Retorno.XmlRetorno = FPRetWS;
        return Retorno.LerXml() && Retorno.cStat == 128;
    }

private:
    std::string envEvento_;
};

// Three letters share one batch: two sequences for key A and one for key B, so answers must be
// told apart by sequence as well as by key.
TEST(EventosNoSimulador, CadaCartaDeCorrecaoRecebeSeuProtocolo) {
    testing::AuthoritySimulator sim;
    const std::string chaveA = Chave(55, 1, 501);
    const std::string chaveB = Chave(55, 1, 502);
    // Both invoices are seeded as authorised (100) with their own protocols, so the simulator can
    // accept events for them.
    sim.seedInvoice(chaveA, 100, "135240000000501");
    sim.seedInvoice(chaveB, 100, "135240000000502");

    TEventoNFe lote;
    lote.idLote = 88;
    lote.Versao = "1.00";
    lote.Opcoes().TimeZoneConf = FusoDoEstado();
    struct Evento {
        std::string chave;
        int sequencia;
    };
    const Evento eventos[] = {{chaveA, 1}, {chaveA, 2}, {chaveB, 1}};
    for (const Evento &e : eventos) {
        TInfEvento &inf = lote.Evento.New().InfEvento;
        inf.tpAmb = TpcnTipoAmbiente::taHomologacao;
        inf.CNPJ = kCnpjEmitente;
        inf.chNFe = e.chave;
        // A fixed event time keeps the generated batch the same on every run.
        inf.dhEvento = EncodeDateTime(2024, 5, 20, 10, 30, 0, 0);
        inf.tpEvento = T::teCCe;
        inf.nSeqEvento = e.sequencia;
        // The text includes the sequence, so each letter has different content.
        inf.detEvento.xCorrecao =
            "Correcao numero " + std::to_string(e.sequencia) + " do endereco de entrega";
        inf.detEvento.SetxCondUso("");
    }
    // The batch is generated first and then each evento is signed on its own inside it.
    ASSERT_TRUE(lote.GerarXml());
    auto assinador = FacadeDeTeste();
    const std::string assinado = AssinarCadaEvento(*assinador, lote.XmlEnvio());

    TOrvoDFe componente;
    TConfiguracoes &cfg = componente.Configuracoes();
    // The simulator's table makes DefinirURL resolve to the simulator.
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

    RecepcaoEventoTeste servico(componente, assinado);
    ASSERT_TRUE(servico.Executar()) << servico.RetornoWS();
    const TRetEventoNFe &ret = servico.Retorno;
    EXPECT_EQ(ret.cStat, 128);
    EXPECT_EQ(ret.idLote, 88);
    // One answer per event sent.
    ASSERT_EQ(ret.retEvento.Count(), 3);

    std::set<std::string> protocolos;
    for (const TInfEventoCollectionItem &item : lote.Evento) {
        const TInfEvento &inf = item.InfEvento;
        // Matches by key, type and sequence, and gives nullptr when no answer matches.
        const TRetInfEvento *resposta =
            ret.RetornoDoEvento(inf.chNFe, inf.tpEvento, inf.nSeqEvento);
        ASSERT_NE(resposta, nullptr) << inf.id;
        EXPECT_EQ(resposta->cStat, 135) << resposta->xMotivo;
        EXPECT_EQ(resposta->nSeqEvento, inf.nSeqEvento);
        EXPECT_EQ(resposta->nProt.size(), 15u);
        protocolos.insert(resposta->nProt);
    }
    // Three distinct protocols, one for each event.
    EXPECT_EQ(protocolos.size(), 3u);
}

} // namespace
} // namespace orvo
