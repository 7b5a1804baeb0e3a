// The event service and the component's event operations over a replaced
// transport: where a batch goes, what each event type carries, the limits of
// the batch and how missing data is completed.

#include "model/codes/nfe_layout_codes.h"
#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/util/numbers.h"
#include "platform/util/timezone.h"
#include "services/documents/nota_fiscal.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// Wraps a reply body in a SOAP 1.2 envelope under an nfeResultMsg element. The scripted transport
// returns this as the authority's answer.
std::string Soap(const std::string &conteudo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/x\">" +
           conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The fixture is a test component in the homologation environment with saving turned off. Its
// transmit hook records every posted body and URL, and it answers through `responder` or, when
// that is empty, with the batch-processed reply.
class EventosRoteirizados : public ::testing::Test {
protected:
    EventosRoteirizados() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        // All three Salvar flags are cleared, so no test depends on file output.
        cfg.Arquivos().Salvar = false;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        // This hook stands in for the network. Each call appends the posted data and URL, fills
        // resp and reports HTTP 200. responder is read at call time, so a test can set it after
        // construction.
        c.nfe.OnTransmit = [this](const std::string &dados, const std::string &url,
                                  const std::string &, const std::string &, std::string &resp,
                                  int &http, int &) {
            enviados.push_back(dados);
            urls.push_back(url);
            // With no responder, every post gets Lote128, including a situation query.
            resp = responder ? responder(dados) : Soap(Lote128());
            http = 200;
        };
    }

    // A retEnvEvento with cStat 128 and no retEvento inside. The batch is accepted, but no event
    // gets a result of its own.
    static std::string Lote128() {
        return "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
               "<idLote>1</idLote><tpAmb>2</tpAmb><verAplic>T</verAplic><cOrgao>35</cOrgao>"
               "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo></retEnvEvento>";
    }

    // Appends a new event to the component's own list and gives it a type, key, the test emitter's
    // CNPJ and a fixed 2024-05-20 10:00 time. It returns a reference so the caller can fill the
    // detail or clear fields.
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
        // versao is passed in as 4.0. The lookup reads the services table for the model name,
        // section and environment, using the service the layout maps to, and only the URL is kept.
        // The TOrvoDFe:: qualifier calls that class's version of the lookup.
        double versao = 4.0;
        std::string url, servico, acao;
        c.nfe.TOrvoDFe::LerServicoDeParams(modelo, secao, TpcnTipoAmbiente::taHomologacao,
                                           LayOutParaServico(layout), versao, url, servico, acao);
        return url;
    }

    // Runs EnviarEvento and returns the exception text, or an empty string when the call returns
    // normally. This lets tests compare error messages directly.
    std::string Mensagem(std::int64_t lote) {
        try {
            c.nfe.EnviarEvento(lote);
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    }

    ComponenteDeTeste c;
    // Posted bodies in transmission order; the tests count them to prove whether anything was
    // sent.
    std::vector<std::string> enviados;
    std::vector<std::string> urls;
    // When empty, the hook answers with Lote128.
    std::function<std::string(const std::string &)> responder;
};

// For each case this configures UF, model and emission form, then adds a single event whose key
// starts with the case's UF code. It checks the layout and URL the event service picked against
// the table entry for the expected section.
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
    // The same CC-e goes to RS when emission is normal and to SVC-AN under teSVCAN. EPEC goes to
    // SP with LayNFCeEPEC for NFC-e but to AN with LayNFeEventoAN for NF-e. Financial
    // reconciliation goes to SP for NFC-e and to SVRS for NF-e.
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
        // Events are cleared each round, so the first (and only) event is the one routed.
        c.nfe.EventoNFe().Evento.Clear();
        // NFC-e cases build a model-65 key and the rest model 55. The key's first two digits are
        // then overwritten with ufKey, e.g. "43" for the RS cases, so the replacement relies on a
        // two-digit code.
        const int modeloChave = caso.modelo == TpcnModeloDF::moNFCe ? 65 : 55;
        std::string chave = events_test::Chave(modeloChave, 1, 10);
        chave.replace(0, 2, std::to_string(caso.ufKey));
        Evento(caso.tipo, chave);
        enviados.clear();
        Mensagem(1); // the detail may not validate; the address is set before
        // The service object is read after the call, so its layout and URL are the ones chosen for
        // this round.
        TNFeEnvEvento &envio = c.nfe.WebServices().EnvEvento();
        EXPECT_EQ(envio.Layout(), caso.layout);
        const std::string esperado =
            Endereco(caso.modelo == TpcnModeloDF::moNFCe ? "NFCe" : "NFe", caso.secao, caso.layout);
        // Guards against a missing table entry: two empty URLs would otherwise compare equal.
        EXPECT_FALSE(esperado.empty());
        EXPECT_EQ(envio.URL(), esperado);
    }
}

// Covers four refusals in turn: more than 20 events, none at all, a key with no matching loaded
// document, and a type whose detail fails validation. The last two must refuse before anything is
// posted.
TEST_F(EventosRoteirizados, LimitesDoLoteETiposSemSchema) {
    // Keys differ through the last argument (10 to 30), and each event gets its own correction
    // text. Only the count, 21 against the maximum of 20, trips the check.
    for (int i = 0; i < 21; ++i)
        Evento(TpcnTpEvento::teCCe, events_test::Chave(55, 1, 10 + i)).detEvento.xCorrecao =
            "Correcao de teste numero " + std::to_string(i);
    EXPECT_EQ(Mensagem(1),
              "Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");

    c.nfe.EventoNFe().Evento.Clear();
    EXPECT_EQ(Mensagem(1), "Nenhum Evento adicionado ao Lote");

    // A loaded document and an event of another key.
    NotaFiscal &nota = c.AdicionarNFe();
    // After Assinar the document has its key, so an event for a different key is refused and the
    // message names that key.
    nota.Assinar();
    const std::string outra = events_test::Chave(55, 9, 999);
    Evento(TpcnTpEvento::teCCe, outra).detEvento.xCorrecao = "Correcao de teste qualquer";
    EXPECT_EQ(Mensagem(1), "Não existe NFe com a chave [" + outra + "] carregada");
    // The key check happens before transmission: nothing was posted.
    EXPECT_TRUE(enviados.empty());

    // The loaded documents are cleared, so the encerramento event is not matched against one.
    // rfind(prefix, 0) == 0 checks only that the message starts with the validation prefix.
    c.nfe.NotasFiscais().Clear();
    c.nfe.EventoNFe().Evento.Clear();
    Evento(TpcnTpEvento::teEncerramento, events_test::Chave(55, 1, 10));
    const std::string mensagem = Mensagem(1);
    EXPECT_EQ(mensagem.rfind("Falha na validação da Mensagem do Evento: ", 0), 0u) << mensagem;
    EXPECT_TRUE(enviados.empty());
}

// The cancellation is given no key, no CNPJ and no protocol number. The component completes them
// from the single loaded document and queries the situation first. A 217 reply stops it with the
// query's reason as the message.
TEST_F(EventosRoteirizados, CancelamentoSemProtocoloConsultaAntes) {
    NotaFiscal &nota = c.AdicionarNFe();
    nota.Assinar();
    const std::string chave = nota.NumID();
    // Answers the situation query with cStat 217 and anything else with the default batch reply.
    // chave is captured by reference and outlives every call.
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
    // Empty key, and the CNPJ set by Evento is cleared: both must come from the loaded document.
    TInfEvento &ev = Evento(TpcnTpEvento::teCancelamento, "");
    ev.CNPJ.clear();
    ev.detEvento.xJust = "Cancelamento de teste por erro de digitacao";
    // The authority does not know the key: the query's reason is the error.
    EXPECT_EQ(Mensagem(3), "NF-e não consta");
    // Only the query was posted; the cancellation itself never went out once the query failed.
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_NE(enviados[0].find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
    // Completed from the document: key, author and sequence.
    EXPECT_EQ(ev.chNFe, chave);
    EXPECT_EQ(ev.CNPJ, nota.NFe().Emit.CNPJCPF);
    // The sequence number is set to 1 before the query runs.
    EXPECT_EQ(ev.nSeqEvento, 1);
}

// For each type, the detail is filled with that type's own fields plus fields of other types. It
// is sent through the service directly, and the case then checks which elements the posted detail
// holds. That detail must also validate against the type's own schema.
TEST_F(EventosRoteirizados, CadaTipoLevaSoOsSeusCamposDeDetalheValidosNoSeuEsquema) {
    struct Caso {
        const char *nome;
        TpcnTpEvento tipo;
        std::function<void(TDetEvento &)> preencher;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
        const char *esquema; // detail schema of the type
    };
    // Every case also sets fields of other types, which must not go out.
    const auto alheios = [](TDetEvento &d) {
        // These set the CC-e text, a justification and a protocol, so each case proves the ones
        // not its own are dropped.
        d.xCorrecao = "Texto de outro tipo de evento";
        d.xJust = "Justificativa de outro tipo de evento";
        d.nProt = "135240000099999";
    };
    // For example, the CC-e must carry its xCorrecao and the xCondUso text, and must not carry
    // xJust or nProt even though alheios set them.
    const Caso casos[] = {
        {"carta de correção",
         TpcnTpEvento::teCCe,
         [&](TDetEvento &d) {
             alheios(d);
             d.xCorrecao = "Endereco de entrega: Rua das Flores, 100";
         },
         {"<xCorrecao>Endereco de entrega: Rua das Flores, 100</xCorrecao>", "<xCondUso>A Carta"},
         {"<xJust>", "<nProt>"},
         "e110110_v1.00.xsd"},
        {"cancelamento",
         TpcnTpEvento::teCancelamento,
         [&](TDetEvento &d) {
             alheios(d);
             d.nProt = "135240000012345";
             d.xJust = "Pedido cancelado pelo cliente antes da entrega";
         },
         {"<nProt>135240000012345</nProt>",
          "<xJust>Pedido cancelado pelo cliente antes da entrega</xJust>"},
         {"<xCorrecao>", "<xCondUso>"},
         "e110111_v1.00.xsd"},
        {"operação não realizada",
         TpcnTpEvento::teManifDestOperNaoRealizada,
         [&](TDetEvento &d) {
             alheios(d);
             d.xJust = "Mercadoria devolvida na portaria";
         },
         {"<xJust>Mercadoria devolvida na portaria</xJust>"},
         {"<xCorrecao>", "<nProt>"},
         "e210240_v1.00.xsd"},
        {"ciência da operação",
         TpcnTpEvento::teManifDestCiencia,
         alheios,
         {"<descEvento>"},
         {"<xCorrecao>", "<nProt>", "<xJust>"},
         "e210210_v1.00.xsd"},
        {"pedido de prorrogação",
         TpcnTpEvento::tePedProrrog1,
         [&](TDetEvento &d) {
             alheios(d);
             d.nProt = "135240000012399";
             // One requested item, expected in the output as itemPedido with numItem="2" and a
             // qtdeItem starting with 10.
             TitemPedidoCollectionItem &item = d.itemPedido.New();
             item.numItem = 2;
             item.qtdeItem = Currency(10);
         },
         {"<nProt>135240000012399</nProt>", "<itemPedido numItem=\"2\"><qtdeItem>10"},
         {"<xCorrecao>", "<xJust>"},
         "e111500_v1.00.xsd"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        enviados.clear();
        c.nfe.EventoNFe().Evento.Clear();
        // Every case uses the same key; the list is cleared just before, so only this event is in
        // the batch.
        TInfEvento &ev = Evento(caso.tipo, events_test::Chave(55, 1, 20));
        ev.tpAmb = TpcnTipoAmbiente::taHomologacao;
        ev.nSeqEvento = 1;
        caso.preencher(ev.detEvento);
        auto &servico = c.nfe.WebServices().EnvEvento();
        // The batch number is set on the service itself, since Executar here does not go through
        // EnviarEvento.
        servico.SetidLote(7);
        // The default Lote128 reply makes the run succeed.
        EXPECT_TRUE(servico.Executar());
        ASSERT_EQ(enviados.size(), 1u);
        // Eventos pulls the event elements out of the posted body; DetEventoComoDocumento makes
        // the detail a document of its own for searching and validation.
        const std::vector<std::string> eventos = events_test::Eventos(enviados[0]);
        ASSERT_EQ(eventos.size(), 1u);
        const std::string detalhe = events_test::DetEventoComoDocumento(eventos[0]);
        for (const std::string &campo : caso.presentes)
            EXPECT_NE(detalhe.find(campo), std::string::npos) << campo << "\n" << detalhe;
        for (const std::string &campo : caso.ausentes)
            EXPECT_EQ(detalhe.find(campo), std::string::npos) << campo << "\n" << detalhe;
        auto ssl = events_test::FacadeDeTeste();
        std::string erro;
        // Validation uses the test facade and the per-type schema file, and the validator's error
        // is printed on failure.
        EXPECT_TRUE(ssl->Validar(detalhe, events_test::Schema(caso.esquema), erro)) << erro;
    }
}

TEST_F(EventosRoteirizados, TipoForaDaTabelaSozinhoNoLote) {
    // A type outside the per-type table carries no detail, so the batch
    // itself fails its schema: the message names the validator's finding
    // (no "Schema do Evento não foi definido" in front of it) and nothing
    // is sent.
    TInfEvento &ev = Evento(TpcnTpEvento::teEncerramento, events_test::Chave(55, 1, 30));
    ev.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ev.nSeqEvento = 1;
    auto &servico = c.nfe.WebServices().EnvEvento();
    servico.SetidLote(8);
    std::string mensagem;
    // Executar must throw; if it returns, ADD_FAILURE records the miss.
    try {
        servico.Executar();
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoException &e) {
        mensagem = e.what();
    }
    // The refusal comes before transmission.
    EXPECT_TRUE(enviados.empty());
    auto ssl = events_test::FacadeDeTeste();
    std::string erro;
    // DadosMsg still holds the refused batch, so it is validated again against the envEvento
    // schema. The finding must mention detEvento and must be the exact tail of the thrown message.
    EXPECT_FALSE(
        ssl->Validar(servico.DadosMsg(), events_test::Schema("envEvento_v1.00.xsd"), erro));
    EXPECT_NE(erro.find("detEvento"), std::string::npos) << erro;
    EXPECT_EQ(mensagem, "Falha na validação da Mensagem do Evento: " + erro);
}

// The clock reads 15:00 with offset 0, and the component is set by hand to -03:00. Cancelamento
// posts the situation query, then the event. The event's dhEvento must be 15:00 UTC shown in
// -03:00, i.e. 12:00-03:00, not the machine's 15:00.
TEST_F(EventosRoteirizados, CancelamentoNumComputadorEmUTCLevaAHoraDoFusoConfigurado) {
    // The computer runs on UTC; the component is set to -03:00.
    FixedClock relogio(EncodeDateTime(2026, 12, 12, 15, 0, 0, 0), 0);
    c.nfe.SetRelogio(relogio);
    auto &fuso = c.nfe.Configuracoes().WebServices().TimeZoneConf();
    fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    fuso.SetTimeZoneStr("-03:00");
    NotaFiscal &nota = c.AdicionarNFe();
    // Homologation, to agree with the tpAmb 2 in the scripted replies.
    nota.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nota.Assinar();
    const std::string chave = nota.NumID();
    // The query reply reports cStat 100 with a protNFe whose digVal is the document's own
    // DigestValue, so the protocol matches the document. Any other post gets a retEvento with
    // cStat 135.
    responder = [&](const std::string &dados) {
        if (dados.find("consSitNFe") != std::string::npos)
            return Soap(
                "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<tpAmb>2</tpAmb><verAplic>T</verAplic><cStat>100</cStat><xMotivo>Autorizado"
                "</xMotivo><cUF>35</cUF><dhRecbto>2026-12-12T11:00:00-03:00</dhRecbto><chNFe>" +
                chave +
                "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>T"
                "</verAplic><chNFe>" +
                chave +
                "</chNFe><dhRecbto>2026-12-12T11:00:00-03:00</dhRecbto><nProt>135260000000001"
                "</nProt><digVal>" +
                nota.NFe().signature.DigestValue +
                "</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
                "</retConsSitNFe>");
        return Soap("<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                    "<idLote>4</idLote><tpAmb>2</tpAmb><verAplic>T</verAplic><cOrgao>35</cOrgao>"
                    "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
                    "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>T"
                    "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento "
                    "registrado</xMotivo><chNFe>" +
                    chave +
                    "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                    "<dhRegEvento>2026-12-12T12:00:01-03:00</dhRegEvento><nProt>"
                    "135260000000002</nProt></infEvento></retEvento></retEnvEvento>");
    };
    // Batch 4 matches the idLote in the event reply.
    EXPECT_TRUE(c.nfe.Cancelamento("Cancelamento de teste por erro de digitacao", 4));
    // Index 0 is the query and index 1 the event.
    ASSERT_EQ(enviados.size(), 2u);
    EXPECT_NE(enviados[1].find("<dhEvento>2026-12-12T12:00:00-03:00</dhEvento>"), std::string::npos)
        << enviados[1];
}

} // namespace
} // namespace orvo
