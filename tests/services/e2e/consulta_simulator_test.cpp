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
#include "services/webservices/nfe_env_evento.h"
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

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, not an
// exception.
std::string LerArquivo(const std::filesystem::path &caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

class ConsultaNoSimulador : public ::testing::Test {
protected:
    // Up to three attempts are allowed, and the wait hook does nothing, so retries run without
    // pausing. Saving is on so stored files can be read back. Digest validation is on so a
    // DigestValue that differs in an answer is refused.
    ConsultaNoSimulador() {
        auto &cfg = c.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, sim);
        cfg.WebServices().SetTentativas(3);
        cfg.Arquivos().Salvar = true;
        cfg.Geral().ValidarDigest = true;
        c.nfe.WebServices().SetEsperar([](unsigned) {});
        c.nfe.OnGerarLog = [this](const std::string &linha, bool &) { log.push_back(linha); };
    }

    // An NF-e authorised through the batch send.
    NotaFiscal &Emitida(int numero) {
        // Clearing first leaves the new note as the only one in the collection, so Enviar and a
        // later keyless Consultar act on it alone.
        c.nfe.NotasFiscais().Clear();
        NotaFiscal &nota = c.nfe.NotasFiscais().Add();
        teste::PreencherNFeLimpa(nota.NFe(), DefaultClock().Now());
        nota.NFe().Ide.nNF = numero;
        // EXPECT is used instead of ASSERT because gtest's ASSERT macros cannot be used in a
        // function that returns a reference. The note is returned even when the send failed.
        EXPECT_TRUE(c.nfe.Enviar(numero, false, true));
        EXPECT_EQ(nota.cStat(), 100);
        return nota;
    }

    // Checks an nfeProc in two ways: against the procNFe 4.00 schema with a fresh test facade, and
    // by xmlsec1 on the signature, which must give a zero result.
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
    // The bare NFe element is cut out of the nfeProc, from "<NFe " up to and including "</NFe>".
    // That closing tag's six characters are the + 6. Only the closing tag's position is asserted.
    const std::size_t inicio = proc.find("<NFe ");
    const std::size_t fim = proc.find("</NFe>");
    ASSERT_NE(fim, std::string::npos);
    const std::string assinado = proc.substr(inicio, fim + 6 - inicio);
    c.nfe.NotasFiscais().Clear();
    NotaFiscal &carregada = c.nfe.NotasFiscais().Add();
    ASSERT_TRUE(carregada.LerXML(assinado));
    // A cStat of 0 shows the loaded note carries no authorisation, so everything checked
    // afterwards comes from the query.
    ASSERT_EQ(carregada.cStat(), 0);

    // Without a key, Consultar queries the notes in the collection, here just the loaded one.
    ASSERT_TRUE(c.nfe.Consultar());
    TNFeConsulta &consulta = c.nfe.WebServices().Consulta();
    EXPECT_EQ(consulta.cStat(), 100);
    EXPECT_EQ(consulta.Protocolo(), nProt);
    EXPECT_EQ(consulta.NFeChave(), carregada.NumID());
    EXPECT_EQ(carregada.cStat(), 100);
    EXPECT_EQ(carregada.NFe().procNFe.nProt, nProt);
    ASSERT_NE(carregada.XMLOriginal().find("<nfeProc"), std::string::npos);
    ConferirNfeProc(carregada.XMLOriginal());
    // The file stored under the note's computed name must hold the same protocol and pass the same
    // checks as the XML in memory.
    const std::string guardado = LerArquivo(carregada.CalcularNomeArquivoCompleto());
    EXPECT_NE(guardado.find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    ConferirNfeProc(guardado);
    // Nothing but the authorisation: no combined text.
    EXPECT_TRUE(consulta.RetNFeDFe().empty());
}

TEST_F(ConsultaNoSimulador, ApostrofoDoMotivoChegaIntactoAoNfeProc) {
    NotaFiscal &nota = Emitida(12);
    // With the special-text fault, the query answer carries a reason containing an ampersand,
    // markup and an apostrophe.
    sim.fault("NfeConsultaProtocolo", "special-text");
    ASSERT_TRUE(c.nfe.Consultar());
    // Msg holds the decoded text, while the stored XML holds it escaped. The ampersand and angle
    // brackets become entities, and the apostrophe stays literal and is never turned into a double
    // quote.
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
    // With the wrong-digval fault, the answer carries a DigestValue that differs from the note's.
    // With ValidarDigest on, the query raises.
    sim.fault("NfeConsultaProtocolo", "wrong-digval");
    try {
        c.nfe.Consultar();
        // Reached only when Consultar returned without throwing.
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoNFeException &e) {
        EXPECT_EQ(std::string(e.what()),
                  "DigestValue do documento " + nota.NumID() + " não confere.");
    }
    // The refused answer must leave both the XML and the protocol record equal to the copies taken
    // before the query.
    EXPECT_EQ(nota.XMLOriginal(), antes);
    EXPECT_TRUE(nota.NFe().procNFe == procAntes);
}

TEST_F(ConsultaNoSimulador, ChaveDesconhecidaNaoAnexaNemLevanta) {
    NotaFiscal &nota = Emitida(14);
    std::string chave = nota.NumID();
    // Another number under the same issuer: the authority does not know it.
    c.nfe.NotasFiscais().Clear();
    // A second note, number 15, is signed but never sent, so the authority has no record of its
    // key.
    NotaFiscal &outra = c.nfe.NotasFiscais().Add();
    teste::PreencherNFeLimpa(outra.NFe(), DefaultClock().Now());
    outra.NFe().Ide.nNF = 15;
    outra.Assinar();
    ASSERT_TRUE(c.nfe.Consultar());
    // The unknown key comes back as the authority's status code, without a protocol and without an
    // exception. The note keeps cStat 0 and gets no nfeProc.
    EXPECT_EQ(c.nfe.WebServices().Consulta().cStat(), 217);
    EXPECT_EQ(outra.cStat(), 0);
    EXPECT_EQ(outra.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_TRUE(c.nfe.WebServices().Consulta().Protocolo().empty());

    // A key clears the collection.
    ASSERT_TRUE(c.nfe.Consultar(chave));
    EXPECT_EQ(c.nfe.NotasFiscais().Count(), 0);
    EXPECT_EQ(c.nfe.WebServices().Consulta().cStat(), 100);
}

// --- Events ----------------------------------------------------------------------

class OperacoesDeEventoNoSimulador : public ConsultaNoSimulador {
protected:
    OperacoesDeEventoNoSimulador() {
        auto &arquivos = c.nfe.Configuracoes().Arquivos();
        // Events are saved to files, which ConferirProcEvento reads back through
        // RetInfEvento.NomeArquivo.
        arquivos.SalvarEvento = true;
    }

    // Appends one correction letter to the CCe batch, dated now in the configured time zone for
    // SP. Letters accumulate until the batch is cleared.
    void CartaCorrecao(const std::string &chave, int sequencia, const std::string &texto) {
        TInfEvento &cce = c.nfe.CartaCorrecao().CCe().Evento.New().InfEvento;
        cce.chNFe = chave;
        cce.CNPJ = events_test::kCnpjEmitente;
        cce.dhEvento = AgoraNoFusoConfigurado(c.nfe.Configuracoes(), DefaultClock(), "SP");
        cce.nSeqEvento = sequencia;
        cce.detEvento.xCorrecao = texto;
    }

    // The stored processed event: schema-valid, its signature verified by
    // xmlsec1, and its answer the one of its own key and sequence.
    void ConferirProcEvento(const TInfEventoCollectionItem &item) {
        // Every failure below is tagged with the event id, so when this runs in a loop the failing
        // event can be told apart.
        SCOPED_TRACE(item.InfEvento.id);
        ASSERT_FALSE(item.RetInfEvento.NomeArquivo.empty());
        const std::string xml = LerArquivo(item.RetInfEvento.NomeArquivo);
        auto ssl = events_test::FacadeDeTeste();
        std::string erro;
        EXPECT_TRUE(ssl->Validar(xml, events_test::Schema("procEventoNFe_v1.00.xsd"), erro))
            << erro;
        std::string saida;
        EXPECT_EQ(events_test::VerificarComXmlsec(xml, saida), 0) << saida;
        // Everything from the first retEvento onwards is the answer part. Finding this item's key,
        // sequence and protocol there shows each item got its own answer and not a neighbour's.
        const std::size_t ret = xml.find("<retEvento");
        ASSERT_NE(ret, std::string::npos);
        const std::string resposta = xml.substr(ret);
        EXPECT_NE(resposta.find("<chNFe>" + item.InfEvento.chNFe + "</chNFe>"), std::string::npos);
        EXPECT_NE(resposta.find("<nSeqEvento>" + std::to_string(item.InfEvento.nSeqEvento) +
                                "</nSeqEvento>"),
                  std::string::npos);
        EXPECT_NE(resposta.find("<nProt>" + item.RetInfEvento.nProt + "</nProt>"),
                  std::string::npos);
        // rfind starting at position 0 tests for a prefix, so the item's XML must begin with an
        // XML declaration.
        EXPECT_EQ(item.RetInfEvento.XML.rfind("<?xml", 0), 0u);
    }
};

TEST_F(OperacoesDeEventoNoSimulador, CartasDeDuasNotasESequenciasDeUmaTemCadaUmaSuaResposta) {
    const std::string a = Emitida(31).NumID();
    const std::string b = Emitida(32).NumID();
    // With the notes cleared, only the two letters, one for A and one for B, go out in batch 71.
    c.nfe.NotasFiscais().Clear();
    CartaCorrecao(a, 1, "Correcao do endereco do destinatario da nota A");
    CartaCorrecao(b, 1, "Correcao do endereco do destinatario da nota B");
    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(71));
    // Sequences 1 and 2 of one invoice in a single batch.
    c.nfe.CartaCorrecao().CCe().Evento.Clear();
    CartaCorrecao(a, 2, "Segunda correcao do endereco da nota A");
    CartaCorrecao(a, 3, "Terceira correcao do endereco da nota A");
    // Batch 71's two files are read now, while EventoNFe still holds its items. They must differ,
    // one per note.
    const std::vector<std::string> primeiros = {
        LerArquivo(c.nfe.EventoNFe().Evento.Items(0).RetInfEvento.NomeArquivo),
        LerArquivo(c.nfe.EventoNFe().Evento.Items(1).RetInfEvento.NomeArquivo)};
    EXPECT_NE(primeiros[0], primeiros[1]);
    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(72));

    const TInfEventoCollection &enviados = c.nfe.EventoNFe().Evento;
    ASSERT_EQ(enviados.Count(), 2);
    // idLote follows the latest batch sent.
    EXPECT_EQ(c.nfe.EventoNFe().idLote, 72);
    for (const TInfEventoCollectionItem &item : enviados) {
        EXPECT_EQ(item.RetInfEvento.cStat, 135);
        ConferirProcEvento(item);
    }
    // Two events in one batch must get distinct protocols.
    EXPECT_NE(enviados.Items(0).RetInfEvento.nProt, enviados.Items(1).RetInfEvento.nProt);
    // The sent message: two evento elements, each signed on its own.
    const std::string &dados = c.nfe.WebServices().EnvEvento().DadosMsg();
    EXPECT_EQ(events_test::Eventos(dados).size(), 2u);
    // Each evento element of the sent message is verified by xmlsec1 on its own, which shows each
    // one carries its own signature.
    for (const std::string &evento : events_test::Eventos(dados)) {
        std::string saida;
        EXPECT_EQ(events_test::VerificarComXmlsec(evento, saida), 0) << saida;
    }
}

TEST_F(OperacoesDeEventoNoSimulador, CartaRepetidaEhSuaPropriaRespostaEOutraNaMesmaSequencia573) {
    const std::string a = Emitida(33).NumID();
    CartaCorrecao(a, 1, "Correcao do endereco do destinatario da nota");
    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(73));
    const std::string protocolo = c.nfe.EventoNFe().Evento.Items(0).RetInfEvento.nProt;
    // The same letter again: the authority's 573 is for this very event.
    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(74));
    const TInfEventoCollectionItem &item = c.nfe.EventoNFe().Evento.Items(0);
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.nProt, protocolo);
    ConferirProcEvento(item);

    // Another correction under the same sequence is refused.
    c.nfe.CartaCorrecao().CCe().Evento.Clear();
    CartaCorrecao(a, 1, "Correcao da quantidade do primeiro item");
    // A different text under sequence 1 still gives a successful send. The item, however, holds
    // the refusal code, with no file name and no XML stored.
    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(75));
    const TInfEventoCollectionItem &outra = c.nfe.EventoNFe().Evento.Items(0);
    EXPECT_EQ(outra.RetInfEvento.cStat, 573);
    EXPECT_TRUE(outra.RetInfEvento.NomeArquivo.empty());
    EXPECT_TRUE(outra.RetInfEvento.XML.empty());
}

TEST_F(OperacoesDeEventoNoSimulador, CancelamentoEConsultaDepoisDaOProtocoloDoEvento) {
    // With AtualizarXMLCancelado on, the query after the cancellation is expected to replace the
    // note's protocol with the event's.
    c.nfe.Configuracoes().Geral().AtualizarXMLCancelado = true;
    NotaFiscal &nota = Emitida(34);
    ASSERT_TRUE(c.nfe.Cancelamento("Cancelamento por erro de digitacao no pedido", 81));
    const TInfEventoCollectionItem &evento = c.nfe.EventoNFe().Evento.Items(0);
    EXPECT_EQ(evento.RetInfEvento.cStat, 135);
    // The cancellation event carries the note's authorisation protocol in detEvento.
    EXPECT_EQ(evento.InfEvento.detEvento.nProt, nota.NFe().procNFe.nProt);
    ConferirProcEvento(evento);

    ASSERT_TRUE(c.nfe.Consultar());
    TNFeConsulta &consulta = c.nfe.WebServices().Consulta();
    EXPECT_EQ(consulta.cStat(), 101);
    EXPECT_EQ(consulta.Protocolo(), evento.RetInfEvento.nProt);
    EXPECT_EQ(nota.cStat(), 101);
    EXPECT_EQ(nota.NFe().procNFe.nProt, evento.RetInfEvento.nProt);
    ConferirNfeProc(nota.XMLOriginal());
    // After the cancellation, RetNFeDFe holds combined text that starts with NFeDFe wrapping
    // procNFe.
    EXPECT_NE(consulta.RetNFeDFe().find("<NFeDFe><procNFe versao="), std::string::npos);
}

TEST_F(OperacoesDeEventoNoSimulador, CancelamentoRecusadoOuSemRespostaTrazOMotivo) {
    Emitida(35);
    // This fault answers the event batch with the status and reason given in the JSON.
    // Cancelamento raises with exactly that reason.
    sim.fault("RecepcaoEvento", "cstat", 1, "before",
              R"("cStat":491,"xMotivo":"Rejeição: Lote de teste recusado","target":"batch")");
    try {
        c.nfe.Cancelamento("Cancelamento por erro de digitacao no pedido", 82);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoException &e) {
        EXPECT_EQ(std::string(e.what()), "Rejeição: Lote de teste recusado");
    }
    // When answers are dropped, the cancellation still raises with a message. That message must
    // not contain the earlier rejection, so no stale reason is reused.
    sim.fault("RecepcaoEvento", "drop", 5);
    try {
        c.nfe.Cancelamento("Cancelamento por erro de digitacao no pedido", 83);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoException &e) {
        EXPECT_FALSE(std::string(e.what()).empty());
        EXPECT_EQ(std::string(e.what()).find("Rejeição"), std::string::npos) << e.what();
    }
}

TEST_F(OperacoesDeEventoNoSimulador, ExtrairEventosSemDocumentosGravaUmArquivoPorEvento) {
    const std::string a = Emitida(36).NumID();
    CartaCorrecao(a, 1, "Primeira correcao do endereco da nota");
    CartaCorrecao(a, 2, "Segunda correcao do endereco da nota");
    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(75));
    std::vector<std::string> nomes;
    for (const TInfEventoCollectionItem &item : c.nfe.EventoNFe().Evento)
        nomes.push_back(item.RetInfEvento.NomeArquivo);
    // Both event files share one folder, taken from the first file's path.
    const std::filesystem::path pasta = std::filesystem::path(nomes[0]).parent_path();

    // The check runs twice: once with a plain answer and once with the trailing-blank fault. The
    // files are removed first, so finding them afterwards shows the query wrote them.
    for (const std::string &falha : {std::string(), std::string("trailing-blank")}) {
        SCOPED_TRACE(falha);
        for (const std::string &nome : nomes)
            std::filesystem::remove(nome);
        if (!falha.empty())
            sim.fault("NfeConsultaProtocolo", falha);
        // With the second argument true, the query has to write one procEventoNFe file per event
        // in the answer, although no note is loaded.
        ASSERT_TRUE(c.nfe.Consultar(a, true));
        int arquivos = 0;
        for (const auto &entrada : std::filesystem::directory_iterator(pasta))
            if (entrada.path().string().ends_with("-procEventoNFe.xml"))
                ++arquivos;
        // Exactly two event files in the folder: no duplicate and no leftover.
        EXPECT_EQ(arquivos, 2);
        for (const std::string &nome : nomes) {
            ASSERT_TRUE(std::filesystem::exists(nome)) << nome;
            const std::string xml = LerArquivo(nome);
            auto ssl = events_test::FacadeDeTeste();
            std::string erro;
            EXPECT_TRUE(ssl->Validar(xml, events_test::Schema("procEventoNFe_v1.00.xsd"), erro))
                << erro;
        }
    }
}

TEST_F(OperacoesDeEventoNoSimulador, IdDeEventoForaDoPadraoDaNomeDeDataEHoraNaPastaDoEvento) {
    const std::string a = Emitida(37).NumID();
    CartaCorrecao(a, 1, "Correcao do endereco do destinatario");
    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(76));
    const std::filesystem::path pasta =
        std::filesystem::path(c.nfe.EventoNFe().Evento.Items(0).RetInfEvento.NomeArquivo)
            .parent_path();

    // Every procEventoNFe file below the component's folders.
    const auto arquivosDeEvento = [this] {
        // Walks every folder below the component's root recursively, so an event file written
        // outside the event folder would also be found.
        std::vector<std::filesystem::path> achados;
        for (const auto &e : std::filesystem::recursive_directory_iterator(c.pasta().caminho()))
            if (e.path().string().ends_with("-procEventoNFe.xml"))
                achados.push_back(e.path());
        return achados;
    };
    // Two bad event ids, one made of path parts and one of the wrong form. Before each round the
    // event files and the captured log are cleared.
    for (const char *texto : {"../../", "ABCDEF"}) {
        SCOPED_TRACE(texto);
        for (const auto &arquivo : arquivosDeEvento())
            std::filesystem::remove(arquivo);
        log.clear();
        // This fault replaces the event Id in the query answer with the given text.
        sim.fault("NfeConsultaProtocolo", "event-id", 1, "before",
                  std::string("\"text\":\"") + texto + "\"");
        ASSERT_TRUE(c.nfe.Consultar(a, true));

        const auto achados = arquivosDeEvento();
        // A single file, in the original event folder: neither id moved the file elsewhere or
        // produced a second one.
        ASSERT_EQ(achados.size(), 1u);
        EXPECT_EQ(achados[0].parent_path(), pasta);
        const std::string nome = achados[0].filename().string();
        // yyyymmddhhnnss: fourteen digits of the time of the query.
        EXPECT_EQ(nome.size(), 14 + std::string("-procEventoNFe.xml").size()) << nome;
        // find_first_not_of returning 14 means the first fourteen characters are digits and the
        // suffix's dash comes next.
        EXPECT_EQ(nome.find_first_not_of("0123456789"), 14u) << nome;
        int linhas = 0;
        for (const std::string &linha : log)
            linhas += linha.starts_with("Id de evento inválido na resposta da consulta") ? 1 : 0;
        // Each round logs exactly one line about the invalid id.
        EXPECT_EQ(linhas, 1);
    }
}

} // namespace
} // namespace orvo
