// Events whose answer never arrives, against the authority simulator: the
// request lost before the authority recorded it, or the answer lost after
// it did. The component settles both by the query by key: a registered
// event is taken as answered (its protocol and the authority's own
// procEventoNFe), one never registered is reported as undetermined and
// registers once when sent again; a 573 for this very event is its answer,
// for another content it stays a refusal.

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/util/files.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

const std::string kNProt = "135240000000901";

class EventosPerdidos : public ::testing::Test {
protected:
    EventosPerdidos() {
        auto &cfg = c.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, sim);
        cfg.WebServices().SetUF("SP");
        cfg.Arquivos().SalvarEvento = true;
        cfg.Arquivos().PathEvento = c.pasta().texto() + "eventos";
        c.nfe.OnGerarLog = [this](const std::string &linha, bool &) { log.push_back(linha); };
    }

    // One event of the given type for the key, as the application fills it.
    TInfEvento &Evento(const std::string &chave, TpcnTpEvento tipo, int sequencia = 1) {
        TInfEventoCollection &eventos = c.nfe.EventoNFe().Evento;
        eventos.Clear();
        TInfEvento &inf = eventos.Add().InfEvento;
        inf.chNFe = chave;
        inf.CNPJ = events_test::kCnpjEmitente;
        inf.dhEvento = AgoraNoFusoConfigurado(c.nfe.Configuracoes(), DefaultClock(), "SP");
        inf.tpEvento = tipo;
        inf.nSeqEvento = sequencia;
        if (tipo == TpcnTpEvento::teCancelamento) {
            inf.detEvento.nProt = kNProt;
            inf.detEvento.xJust = "Cliente desistiu da compra no balcao";
        } else {
            inf.detEvento.xCorrecao = "Correcao do endereco de entrega da mercadoria";
            inf.detEvento.SetxCondUso("");
        }
        return inf;
    }

    const TRetInfEvento &Resultado() { return c.nfe.EventoNFe().Evento.Items(0).RetInfEvento; }

    // The protocols of the events the authority holds for the key.
    std::vector<std::string> ProtocolosNaAutoridade(const std::string &chave) {
        ConsultaSituacaoNFe &consulta = c.nfe.WebServices().ConsultaSituacao();
        consulta.SetChave(chave);
        consulta.Executar();
        std::vector<std::string> protocolos;
        for (const auto &item : consulta.Retorno().procEventoNFe)
            for (const auto &ret : item.RetEventoNFe.retEvento)
                protocolos.push_back(ret.RetInfEvento.nProt);
        return protocolos;
    }

    // The processed event as kept and saved: the event and its protocol,
    // valid by the official schema of its type.
    void ConferirProcessado(const std::string &schema) {
        const TRetInfEvento &ret = Resultado();
        ASSERT_FALSE(ret.XML.empty());
        EXPECT_NE(ret.XML.find("<nProt>" + ret.nProt + "</nProt>"), std::string::npos) << ret.XML;
        auto ssl = events_test::FacadeDeTeste();
        std::string erro;
        EXPECT_TRUE(ssl->Validar(ret.XML, events_test::Schema(schema), erro)) << erro << ret.XML;
        ASSERT_FALSE(ret.NomeArquivo.empty());
        EXPECT_EQ(readFile(ret.NomeArquivo), ret.XML);
    }

    testing::AuthoritySimulator sim;
    ComponenteDeTeste c;
    std::vector<std::string> log;
};

const std::vector<std::string> kFalhasDeTransporte = {"drop", "http500", "empty", "not-xml",
                                                      "truncated"};

TEST_F(EventosPerdidos, RespostaPerdidaDepoisDoRegistroEhAssentadaPelaConsulta) {
    struct Caso {
        TpcnTpEvento tipo;
        const char *schema;
    };
    const Caso casos[] = {{TpcnTpEvento::teCancelamento, "procEventoCancNFe_v1.00.xsd"},
                          {TpcnTpEvento::teCCe, "procCCeNFe_v1.00.xsd"}};
    int numero = 100;
    for (const Caso &caso : casos)
        for (const std::string &falha : kFalhasDeTransporte) {
            SCOPED_TRACE(falha + " " + caso.schema);
            const std::string chave = events_test::Chave(55, 1, ++numero);
            sim.seedInvoice(chave, 100, kNProt);
            Evento(chave, caso.tipo);
            sim.fault("RecepcaoEvento", falha, 1, "after");

            ASSERT_TRUE(c.nfe.EnviarEvento(1));

            const TRetInfEvento &ret = Resultado();
            EXPECT_EQ(ret.cStat, 135) << ret.xMotivo;
            const std::vector<std::string> registrados = ProtocolosNaAutoridade(chave);
            ASSERT_EQ(registrados.size(), 1u);
            EXPECT_EQ(ret.nProt, registrados[0]);
            ConferirProcessado(caso.schema);
        }
}

TEST_F(EventosPerdidos, PedidoPerdidoAntesDoRegistroAvisaEOReenvioRegistraUmaVez) {
    int numero = 200;
    for (const std::string &falha : kFalhasDeTransporte) {
        SCOPED_TRACE(falha);
        const std::string chave = events_test::Chave(55, 1, ++numero);
        sim.seedInvoice(chave, 100, kNProt);
        Evento(chave, TpcnTpEvento::teCancelamento);
        sim.fault("RecepcaoEvento", falha, 1, "before");

        try {
            c.nfe.EnviarEvento(1);
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoNFeSituacaoIndefinida &e) {
            const std::string texto = e.what();
            EXPECT_NE(texto.find("chave " + chave + ", evento 110111 sequência 1"),
                      std::string::npos)
                << texto;
            EXPECT_NE(texto.find("não o registrou"), std::string::npos) << texto;
            EXPECT_EQ(e.Chaves(), std::vector<std::string>{chave});
        }
        EXPECT_EQ(Resultado().cStat, 0);
        EXPECT_TRUE(Resultado().XML.empty());
        EXPECT_TRUE(ProtocolosNaAutoridade(chave).empty());

        // The host sends the same request again.
        Evento(chave, TpcnTpEvento::teCancelamento);
        ASSERT_TRUE(c.nfe.EnviarEvento(1));
        EXPECT_EQ(Resultado().cStat, 135);
        EXPECT_EQ(ProtocolosNaAutoridade(chave).size(), 1u);
        ConferirProcessado("procEventoCancNFe_v1.00.xsd");
    }
}

TEST_F(EventosPerdidos, DuplicidadeDoMesmoEventoEhSuaRespostaDeOutroEhRecusa) {
    const std::string chave = events_test::Chave(55, 1, 301);
    sim.seedInvoice(chave, 100, kNProt);
    Evento(chave, TpcnTpEvento::teCCe);
    ASSERT_TRUE(c.nfe.EnviarEvento(1));
    const std::string protocolo = Resultado().nProt;
    ASSERT_EQ(protocolo.size(), 15u);
    std::filesystem::remove(Resultado().NomeArquivo);

    // The same letter again (a host that never saw the answer): another
    // time, another signature, the same event.
    Evento(chave, TpcnTpEvento::teCCe);
    ASSERT_TRUE(c.nfe.EnviarEvento(1));
    EXPECT_EQ(c.nfe.WebServices().EnvEvento().EventoRetorno().retEvento[0].RetInfEvento.cStat, 573);
    EXPECT_EQ(Resultado().cStat, 135);
    EXPECT_EQ(Resultado().nProt, protocolo);
    ConferirProcessado("procCCeNFe_v1.00.xsd");

    // Another correction under the same sequence is not this event.
    TInfEvento &outra = Evento(chave, TpcnTpEvento::teCCe);
    outra.detEvento.xCorrecao = "Correcao da quantidade do item um da nota";
    ASSERT_TRUE(c.nfe.EnviarEvento(1));
    EXPECT_EQ(Resultado().cStat, 573);
    EXPECT_TRUE(Resultado().XML.empty());
    EXPECT_EQ(ProtocolosNaAutoridade(chave), std::vector<std::string>{protocolo});
}

TEST_F(EventosPerdidos, RespostaPerdidaDeUmEventoJaRegistradoComOutroConteudoEhRecusa) {
    const std::string chave = events_test::Chave(55, 1, 401);
    sim.seedInvoice(chave, 100, kNProt);
    Evento(chave, TpcnTpEvento::teCCe);
    ASSERT_TRUE(c.nfe.EnviarEvento(1));
    const std::string protocolo = Resultado().nProt;

    TInfEvento &outra = Evento(chave, TpcnTpEvento::teCCe);
    outra.detEvento.xCorrecao = "Correcao da quantidade do item um da nota";
    sim.fault("RecepcaoEvento", "drop", 1, "after");
    ASSERT_TRUE(c.nfe.EnviarEvento(1));
    EXPECT_EQ(Resultado().cStat, 573);
    EXPECT_NE(Resultado().xMotivo.find(protocolo), std::string::npos) << Resultado().xMotivo;
    EXPECT_TRUE(Resultado().XML.empty());
}

TEST_F(EventosPerdidos, ConsultaQueTambemFalhaDeixaASituacaoIndefinida) {
    const std::string chave = events_test::Chave(55, 1, 501);
    sim.seedInvoice(chave, 100, kNProt);
    Evento(chave, TpcnTpEvento::teCancelamento);
    sim.fault("RecepcaoEvento", "http500", 1, "after");
    sim.fault("NfeConsultaProtocolo", "http500", 1, "before");
    try {
        c.nfe.EnviarEvento(1);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoNFeSituacaoIndefinida &e) {
        const std::string texto = e.what();
        EXPECT_NE(texto.find("HTTP 500"), std::string::npos) << texto;
        EXPECT_NE(texto.find("a consulta pela chave falhou"), std::string::npos) << texto;
    }
    bool registrado = false;
    for (const std::string &linha : log)
        registrado = registrado || linha.find("ERRO: Situação indefinida do(s) evento(s)") == 0;
    EXPECT_TRUE(registrado);
    // The event is at the authority: sending it again settles it.
    Evento(chave, TpcnTpEvento::teCancelamento);
    ASSERT_TRUE(c.nfe.EnviarEvento(1));
    EXPECT_EQ(Resultado().cStat, 135);
    EXPECT_EQ(ProtocolosNaAutoridade(chave).size(), 1u);
}

} // namespace
} // namespace orvo
