// The query by access key and the event operations of the component against
// the authority simulator over TLS with the client certificate. Every stored
// nfeProc and procEventoNFe is checked against the official schema and by
// xmlsec1.

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "services/documents/nota_fiscal.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"
#include "services/processed/processed_test_support.h"
#include "services/webservices/web_services.h"
#include "support/services/notas_limpas.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

std::string LerArquivo(const std::filesystem::path &caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

class ConsultaNoSimulador : public ::testing::Test {
protected:
    ConsultaNoSimulador() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.Arquivos().SetIniServicos(sim.tablePath().string());
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.WebServices().SetTentativas(3);
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.Arquivos().Salvar = true;
        cfg.Geral().ValidarDigest = true;
        c.nfe.WebServices().SetEsperar([](unsigned) {});
        c.nfe.OnGerarLog = [this](const std::string &linha, bool &) { log.push_back(linha); };
    }

    // An NF-e authorised through the batch send.
    NotaFiscal &Emitida(int numero) {
        NotaFiscal &nota = c.nfe.NotasFiscais().Add();
        teste::PreencherNFeLimpa(nota.NFe(), DefaultClock().Now());
        nota.NFe().Ide.nNF = numero;
        EXPECT_TRUE(c.nfe.Enviar(numero, false, true));
        EXPECT_EQ(nota.cStat(), 100);
        return nota;
    }

    void ConferirNfeProc(const std::string &xml) {
        auto ssl = events_test::FacadeDeTeste();
        std::string erro;
        EXPECT_TRUE(ssl->Validar(xml, events_test::Schema("procNFe_v4.00.xsd"), erro)) << erro;
        std::string saida;
        EXPECT_EQ(processed_test::VerificarNFeComXmlsec(xml, saida), 0) << saida;
    }

    testing::AuthoritySimulator sim;
    ComponenteDeTeste c;
    std::vector<std::string> log;
};

TEST_F(ConsultaNoSimulador, DocumentoCarregadoRecebeOProtocoloEONfeProcVerifica) {
    NotaFiscal &nota = Emitida(11);
    const std::string nProt = nota.NFe().procNFe.nProt;
    // The signed invoice alone, read back as the application loads one.
    const std::string proc = nota.XMLOriginal();
    const std::size_t inicio = proc.find("<NFe ");
    const std::size_t fim = proc.find("</NFe>");
    ASSERT_NE(fim, std::string::npos);
    const std::string assinado = proc.substr(inicio, fim + 6 - inicio);
    c.nfe.NotasFiscais().Clear();
    NotaFiscal &carregada = c.nfe.NotasFiscais().Add();
    ASSERT_TRUE(carregada.LerXML(assinado));
    ASSERT_EQ(carregada.cStat(), 0);

    ASSERT_TRUE(c.nfe.Consultar());
    TNFeConsulta &consulta = c.nfe.WebServices().Consulta();
    EXPECT_EQ(consulta.cStat(), 100);
    EXPECT_EQ(consulta.Protocolo(), nProt);
    EXPECT_EQ(consulta.NFeChave(), carregada.NumID());
    EXPECT_EQ(carregada.cStat(), 100);
    EXPECT_EQ(carregada.NFe().procNFe.nProt, nProt);
    ASSERT_NE(carregada.XMLOriginal().find("<nfeProc"), std::string::npos);
    ConferirNfeProc(carregada.XMLOriginal());
    const std::string guardado = LerArquivo(carregada.CalcularNomeArquivoCompleto());
    EXPECT_NE(guardado.find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    ConferirNfeProc(guardado);
    // Nothing but the authorisation: no combined text.
    EXPECT_TRUE(consulta.RetNFeDFe().empty());
}

TEST_F(ConsultaNoSimulador, ApostrofoDoMotivoChegaIntactoAoNfeProc) {
    NotaFiscal &nota = Emitida(12);
    sim.fault("NfeConsultaProtocolo", "special-text");
    ASSERT_TRUE(c.nfe.Consultar());
    EXPECT_EQ(nota.Msg(), "Rejeição & teste <b>negrito</b> d'água");
    EXPECT_NE(nota.XMLOriginal().find("&amp; teste &lt;b&gt;negrito&lt;/b&gt; d'água"),
              std::string::npos);
    EXPECT_EQ(nota.XMLOriginal().find("d\"água"), std::string::npos);
    ConferirNfeProc(nota.XMLOriginal());
}

TEST_F(ConsultaNoSimulador, DigestDiferenteDeixaODocumentoComoEstava) {
    NotaFiscal &nota = Emitida(13);
    const std::string antes = nota.XMLOriginal();
    const TProcNFe procAntes = nota.NFe().procNFe;
    sim.fault("NfeConsultaProtocolo", "wrong-digval");
    try {
        c.nfe.Consultar();
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoNFeException &e) {
        EXPECT_EQ(std::string(e.what()),
                  "DigestValue do documento " + nota.NumID() + " não confere.");
    }
    EXPECT_EQ(nota.XMLOriginal(), antes);
    EXPECT_TRUE(nota.NFe().procNFe == procAntes);
}

TEST_F(ConsultaNoSimulador, ChaveDesconhecidaNaoAnexaNemLevanta) {
    NotaFiscal &nota = Emitida(14);
    std::string chave = nota.NumID();
    // Another number under the same issuer: the authority does not know it.
    c.nfe.NotasFiscais().Clear();
    NotaFiscal &outra = c.nfe.NotasFiscais().Add();
    teste::PreencherNFeLimpa(outra.NFe(), DefaultClock().Now());
    outra.NFe().Ide.nNF = 15;
    outra.Assinar();
    ASSERT_TRUE(c.nfe.Consultar());
    EXPECT_EQ(c.nfe.WebServices().Consulta().cStat(), 217);
    EXPECT_EQ(outra.cStat(), 0);
    EXPECT_EQ(outra.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_TRUE(c.nfe.WebServices().Consulta().Protocolo().empty());

    // A key clears the collection.
    ASSERT_TRUE(c.nfe.Consultar(chave));
    EXPECT_EQ(c.nfe.NotasFiscais().Count(), 0);
    EXPECT_EQ(c.nfe.WebServices().Consulta().cStat(), 100);
}

} // namespace
} // namespace orvo
