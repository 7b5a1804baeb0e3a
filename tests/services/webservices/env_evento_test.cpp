// The event service and the component's event operations over a replaced
// transport: where a batch goes, what each event type carries, the limits of
// the batch and how missing data is completed.

#include "model/codes/nfe_layout_codes.h"
#include "platform/exceptions.h"
#include "platform/util/numbers.h"
#include "services/documents/nota_fiscal.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

std::string Soap(const std::string &conteudo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/x\">" +
           conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

class EventosRoteirizados : public ::testing::Test {
protected:
    EventosRoteirizados() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Arquivos().Salvar = false;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        c.nfe.OnTransmit = [this](const std::string &dados, const std::string &url,
                                  const std::string &, const std::string &, std::string &resp,
                                  int &http, int &) {
            enviados.push_back(dados);
            urls.push_back(url);
            resp = responder ? responder(dados) : Soap(Lote128());
            http = 200;
        };
    }

    static std::string Lote128() {
        return "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
               "<idLote>1</idLote><tpAmb>2</tpAmb><verAplic>T</verAplic><cOrgao>35</cOrgao>"
               "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo></retEnvEvento>";
    }

    TInfEvento &Evento(TpcnTpEvento tipo, const std::string &chave) {
        TInfEvento &ev = c.nfe.EventoNFe().Evento.New().InfEvento;
        ev.tpEvento = tipo;
        ev.chNFe = chave;
        ev.CNPJ = events_test::kCnpjEmitente;
        ev.dhEvento = EncodeDateTime(2024, 5, 20, 10, 0, 0, 0);
        return ev;
    }

    // The address the table gives for a section and layout.
    std::string Endereco(const std::string &modelo, const std::string &secao, TLayOut layout) {
        double versao = 4.0;
        std::string url, servico, acao;
        c.nfe.TOrvoDFe::LerServicoDeParams(modelo, secao, TpcnTipoAmbiente::taHomologacao,
                                           LayOutParaServico(layout), versao, url, servico, acao);
        return url;
    }

    std::string Mensagem(std::int64_t lote) {
        try {
            c.nfe.EnviarEvento(lote);
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    }

    ComponenteDeTeste c;
    std::vector<std::string> enviados;
    std::vector<std::string> urls;
    std::function<std::string(const std::string &)> responder;
};

TEST_F(EventosRoteirizados, RotaPeloPrimeiroEvento) {
    struct Caso {
        TpcnTpEvento tipo;
        int ufKey;
        int ufConfigurada;
        TpcnModeloDF modelo;
        TpcnTipoEmissao forma;
        std::string secao;
        TLayOut layout;
    };
    const std::vector<Caso> casos = {
        {TpcnTpEvento::teCCe, 43, 43, TpcnModeloDF::moNFe, TpcnTipoEmissao::teNormal, "RS",
         TLayOut::LayNFeEvento},
        {TpcnTpEvento::teCCe, 43, 43, TpcnModeloDF::moNFe, TpcnTipoEmissao::teSVCAN, "SVC-AN",
         TLayOut::LayNFeEvento},
        {TpcnTpEvento::teManifDestCiencia, 35, 35, TpcnModeloDF::moNFe, TpcnTipoEmissao::teNormal,
         "AN", TLayOut::LayNFeEventoAN},
        {TpcnTpEvento::teInsucessoEntregaNFe, 35, 35, TpcnModeloDF::moNFe,
         TpcnTipoEmissao::teNormal, "SVRS", TLayOut::LayNFeEvento},
        {TpcnTpEvento::teConcFinanceira, 35, 35, TpcnModeloDF::moNFCe, TpcnTipoEmissao::teNormal,
         "SP", TLayOut::LayNFeEvento},
        {TpcnTpEvento::teConcFinanceira, 35, 35, TpcnModeloDF::moNFe, TpcnTipoEmissao::teNormal,
         "SVRS", TLayOut::LayNFeEvento},
        {TpcnTpEvento::teEPECNFe, 35, 35, TpcnModeloDF::moNFCe, TpcnTipoEmissao::teNormal, "SP",
         TLayOut::LayNFCeEPEC},
        {TpcnTpEvento::teEPECNFe, 35, 35, TpcnModeloDF::moNFe, TpcnTipoEmissao::teNormal, "AN",
         TLayOut::LayNFeEventoAN},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(TipoEventoParaCodigo(caso.tipo) + " " + caso.secao);
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().SetUF(CodigoIBGEParaSiglaUF(caso.ufConfigurada));
        cfg.Geral().SetModeloDF(caso.modelo);
        cfg.Geral().FormaEmissao = caso.forma;
        c.nfe.EventoNFe().Evento.Clear();
        const int modeloChave = caso.modelo == TpcnModeloDF::moNFCe ? 65 : 55;
        std::string chave = events_test::Chave(modeloChave, 1, 10);
        chave.replace(0, 2, std::to_string(caso.ufKey));
        Evento(caso.tipo, chave);
        enviados.clear();
        Mensagem(1); // the detail may not validate; the address is set before
        TNFeEnvEvento &envio = c.nfe.WebServices().EnvEvento();
        EXPECT_EQ(envio.Layout(), caso.layout);
        const std::string esperado =
            Endereco(caso.modelo == TpcnModeloDF::moNFCe ? "NFCe" : "NFe", caso.secao, caso.layout);
        EXPECT_FALSE(esperado.empty());
        EXPECT_EQ(envio.URL(), esperado);
    }
}

TEST_F(EventosRoteirizados, LimitesDoLoteETiposSemSchema) {
    for (int i = 0; i < 21; ++i)
        Evento(TpcnTpEvento::teCCe, events_test::Chave(55, 1, 10 + i)).detEvento.xCorrecao =
            "Correcao de teste numero " + std::to_string(i);
    EXPECT_EQ(Mensagem(1),
              "Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");

    c.nfe.EventoNFe().Evento.Clear();
    EXPECT_EQ(Mensagem(1), "Nenhum Evento adicionado ao Lote");

    // A loaded document and an event of another key.
    NotaFiscal &nota = c.AdicionarNFe();
    nota.Assinar();
    const std::string outra = events_test::Chave(55, 9, 999);
    Evento(TpcnTpEvento::teCCe, outra).detEvento.xCorrecao = "Correcao de teste qualquer";
    EXPECT_EQ(Mensagem(1), "Não existe NFe com a chave [" + outra + "] carregada");
    EXPECT_TRUE(enviados.empty());

    c.nfe.NotasFiscais().Clear();
    c.nfe.EventoNFe().Evento.Clear();
    Evento(TpcnTpEvento::teEncerramento, events_test::Chave(55, 1, 10));
    const std::string mensagem = Mensagem(1);
    EXPECT_EQ(mensagem.rfind("Falha na validação da Mensagem do Evento: ", 0), 0u) << mensagem;
    EXPECT_TRUE(enviados.empty());
}

TEST_F(EventosRoteirizados, CancelamentoSemProtocoloConsultaAntes) {
    NotaFiscal &nota = c.AdicionarNFe();
    nota.Assinar();
    const std::string chave = nota.NumID();
    responder = [&](const std::string &dados) {
        if (dados.find("consSitNFe") != std::string::npos)
            return Soap(
                "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<tpAmb>2</tpAmb><verAplic>T</verAplic><cStat>217</cStat><xMotivo>NF-e "
                "não consta</xMotivo><cUF>35</cUF><dhRecbto>2024-05-20T10:00:00-03:00"
                "</dhRecbto><chNFe>" +
                chave + "</chNFe></retConsSitNFe>");
        return Soap(Lote128());
    };
    TInfEvento &ev = Evento(TpcnTpEvento::teCancelamento, "");
    ev.CNPJ.clear();
    ev.detEvento.xJust = "Cancelamento de teste por erro de digitacao";
    // The authority does not know the key: the query's reason is the error.
    EXPECT_EQ(Mensagem(3), "NF-e não consta");
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_NE(enviados[0].find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
    // Completed from the document: key, author and sequence.
    EXPECT_EQ(ev.chNFe, chave);
    EXPECT_EQ(ev.CNPJ, nota.NFe().Emit.CNPJCPF);
    EXPECT_EQ(ev.nSeqEvento, 1);
}

} // namespace
} // namespace orvo
