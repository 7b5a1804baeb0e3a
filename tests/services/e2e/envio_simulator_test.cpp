// The component's batch send against the authority simulator over TLS with
// the client certificate: synchronous, asynchronous with the receipt loop,
// zipped, NFC-e, rejections, and answers lost before or after the authority
// recorded the invoice. Every stored nfeProc is checked against the official
// schema and by xmlsec1.

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/util/files.h"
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

// Drives the component's Enviar against a fresh simulator per test: synchronously, asynchronously,
// zipped, for NFC-e, and under faults injected before or after the simulator records the batch.
// The constructor points the component at the simulator with the seeded CSC. It also routes waits
// to a callback that fills esperas and gathers log lines, so tests can count receipt queries and
// waits. NFe and NFCe add a filled document with the given number. ConferirGuardada then reads its
// stored file and checks the nfeProc, the protocol number, the procNFe schema and the xmlsec1
// verification. LerArquivo returns a file's whole content, read in binary.
std::string LerArquivo(const std::filesystem::path &caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

class EnvioNoSimulador : public ::testing::Test {
protected:
    EnvioNoSimulador() {
        // The same id and CSC are given to the component below, so the NFC-e QR hashes verify.
        sim.seedCsc("11222333", teste::kIdCscDeTeste, teste::kCscDeTeste);
        auto &cfg = c.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, sim);
        cfg.Geral().SetIdCSC(std::to_string(teste::kIdCscDeTeste));
        cfg.Geral().SetCSC(teste::kCscDeTeste);
        cfg.WebServices().SetTentativas(3);
        cfg.Arquivos().Salvar = true;
        cfg.Geral().ValidarDigest = false; // as the application runs
        // Each wait the component asks for is recorded here in milliseconds.
        c.nfe.WebServices().SetEsperar([this](unsigned ms) { esperas.push_back(ms); });
        c.nfe.OnGerarLog = [this](const std::string &linha, bool &) { log.push_back(linha); };
    }

    // The number sets nNF; distinct numbers give distinct keys within a test.
    NotaFiscal &NFe(int numero) {
        NotaFiscal &nota = c.nfe.NotasFiscais().Add();
        teste::PreencherNFeLimpa(nota.NFe(), DefaultClock().Now());
        nota.NFe().Ide.nNF = numero;
        return nota;
    }

    NotaFiscal &NFCe(int numero) {
        // Switches the component's model to NFC-e; nothing here switches it back.
        c.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
        NotaFiscal &nota = c.nfe.NotasFiscais().Add();
        teste::PreencherNFCeLimpa(nota.NFe(), DefaultClock().Now());
        nota.NFe().Ide.nNF = numero;
        return nota;
    }

    // The stored nfeProc of the document: schema-valid and verified by xmlsec1.
    void ConferirGuardada(NotaFiscal &nota) {
        const std::string caminho = nota.CalcularNomeArquivoCompleto();
        ASSERT_TRUE(std::filesystem::exists(caminho)) << caminho;
        const std::string xml = LerArquivo(caminho);
        EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
        // The stored nProt must be the one read into procNFe.
        EXPECT_NE(xml.find("<nProt>" + nota.NFe().procNFe.nProt + "</nProt>"), std::string::npos);
        auto ssl = events_test::FacadeDeTeste();
        std::string erro;
        EXPECT_TRUE(ssl->Validar(xml, events_test::Schema("procNFe_v4.00.xsd"), erro)) << erro;
        std::string saida;
        // Exit status 0 from xmlsec1 means the signature verified; otherwise its output is shown.
        EXPECT_EQ(processed_test::VerificarNFeComXmlsec(xml, saida), 0) << saida;
    }

    testing::AuthoritySimulator sim;
    ComponenteDeTeste c;
    std::vector<unsigned> esperas;
    std::vector<std::string> log;
};

TEST_F(EnvioNoSimulador, SincronoAutorizaEGuardaONfeProc) {
    NotaFiscal &nota = NFe(101);
    // True as the third argument asks for the synchronous send, so no waits are expected.
    ASSERT_TRUE(c.nfe.Enviar(1, false, true));
    auto &envio = c.nfe.WebServices().Enviar();
    EXPECT_EQ(envio.cStat(), 100);
    // Protocol numbers are 15 characters long.
    EXPECT_EQ(envio.Protocolo().size(), 15u);
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_EQ(nota.NFe().procNFe.digVal, nota.NFe().signature.DigestValue);
    EXPECT_NE(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_TRUE(esperas.empty());
    ConferirGuardada(nota);
    EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
}

TEST_F(EnvioNoSimulador, AssincronoConsultaORecibo105AteProcessar) {
    // The simulator answers the first two receipt queries as not yet processed.
    sim.setReceiptPolls(2);
    c.nfe.Configuracoes().WebServices().SetIntervaloTentativas(1500);
    NotaFiscal &a = NFe(201);
    NotaFiscal &b = NFe(202);
    ASSERT_TRUE(c.nfe.Enviar(2, false, false));
    EXPECT_EQ(a.cStat(), 100);
    EXPECT_EQ(b.cStat(), 100);
    // Two answers 105, then 104: two waits of the interval between three calls.
    EXPECT_EQ(esperas, (std::vector<unsigned>{1500, 1500}));
    // Counts the receipt queries in the log; none may carry an error marker.
    int tentativas = 0;
    for (const std::string &linha : log)
        if (linha.find("Consultando o recibo") != std::string::npos) {
            ++tentativas;
            EXPECT_EQ(linha.find("ERRO: "), std::string::npos);
        }
    EXPECT_EQ(tentativas, 3);
    EXPECT_EQ(c.nfe.WebServices().Retorno().cStat(), 100);
    ConferirGuardada(a);
    ConferirGuardada(b);
}

TEST_F(EnvioNoSimulador, ZipadoAutoriza) {
    NotaFiscal &nota = NFe(301);
    // The fourth argument asks for the zipped batch.
    ASSERT_TRUE(c.nfe.Enviar(3, false, true, true));
    EXPECT_EQ(nota.cStat(), 100);
    ConferirGuardada(nota);
}

TEST_F(EnvioNoSimulador, NFCeComSincronoFalsoTerminaNaResposta) {
    NotaFiscal &nota = NFCe(77);
    // Asynchronous is requested, yet an NFC-e ends on the first answer, with no waits and no
    // receipt query in the log.
    ASSERT_TRUE(c.nfe.Enviar(4, false, false));
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 100);
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_TRUE(esperas.empty());
    for (const std::string &linha : log)
        EXPECT_EQ(linha.find("Consultando o recibo"), std::string::npos) << linha;
    ConferirGuardada(nota);
}

TEST_F(EnvioNoSimulador, TextosEspeciaisDoMotivoChegamIntactosAoNfeProc) {
    sim.fault("NfeAutorizacao", "special-text");
    NotaFiscal &nota = NFe(401);
    ASSERT_TRUE(c.nfe.Enviar(5, false, true));
    // Msg holds the reason unescaped, while XMLOriginal holds it escaped once, as XML text
    // requires.
    EXPECT_EQ(nota.Msg(), "Rejeição & teste <b>negrito</b> d'água");
    EXPECT_NE(nota.XMLOriginal().find("&amp; teste &lt;b&gt;negrito&lt;/b&gt; d'água"),
              std::string::npos);
    ConferirGuardada(nota);
}

TEST_F(EnvioNoSimulador, RespostaPerdidaDepoisDoRegistroAutorizaPelaConsulta) {
    // Each fault loses or spoils the answer after the simulator has recorded the invoice.
    const std::vector<std::string> falhas = {"drop", "http500", "empty", "not-xml", "truncated"};
    int numero = 500;
    for (const std::string &falha : falhas) {
        SCOPED_TRACE(falha);
        // Cleared so each batch carries only the new document; numero runs 501 to 505 and serves
        // as both nNF and batch number.
        c.nfe.NotasFiscais().Clear();
        NotaFiscal &nota = NFe(++numero);
        sim.fault("NfeAutorizacao", falha, 1, "after");
        ASSERT_TRUE(c.nfe.Enviar(numero, false, true));
        EXPECT_EQ(nota.cStat(), 100);
        EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 100);
        // The protocol obtained later must match the one stored in procNFe.
        EXPECT_EQ(c.nfe.WebServices().Enviar().Protocolo(), nota.NFe().procNFe.nProt);
        ConferirGuardada(nota);
    }
}

TEST_F(EnvioNoSimulador, RespostaPerdidaAntesDoRegistroAvisaEOReenvioAutorizaAMesmaChave) {
    const std::vector<std::string> falhas = {"drop", "http500", "empty", "not-xml", "truncated"};
    int numero = 600;
    for (const std::string &falha : falhas) {
        SCOPED_TRACE(falha);
        c.nfe.NotasFiscais().Clear();
        NotaFiscal &nota = NFe(++numero);
        // With "before" nothing is recorded, so the send throws with an undefined situation.
        sim.fault("NfeAutorizacao", falha, 1, "before");
        try {
            c.nfe.Enviar(numero, false, true);
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoNFeSituacaoIndefinida &e) {
            const std::string texto = e.what();
            EXPECT_NE(texto.find(nota.NumID()), std::string::npos) << texto;
            // The message must name the key and the status 217 and speak of the same signed XML.
            EXPECT_NE(texto.find("217"), std::string::npos) << texto;
            EXPECT_NE(texto.find("mesmo XML assinado"), std::string::npos) << texto;
        }
        const std::string chave = nota.NumID();
        const std::string digest = nota.NFe().signature.DigestValue;
        // The status stays 0 because the situation is unknown, not rejected.
        EXPECT_EQ(nota.cStat(), 0);
        // The signed XML stays where it was saved; no nfeProc is stored.
        EXPECT_EQ(LerArquivo(nota.CalcularNomeArquivoCompleto()).find("<nfeProc"),
                  std::string::npos);
        EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);

        // The resend with the same number keeps both key and digest and is authorised.
        ASSERT_TRUE(c.nfe.Enviar(numero, false, true));
        EXPECT_EQ(nota.NumID(), chave);
        EXPECT_EQ(nota.NFe().signature.DigestValue, digest);
        EXPECT_EQ(nota.cStat(), 100);
        ConferirGuardada(nota);
    }
}

TEST_F(EnvioNoSimulador, ProtocoloComOutroDigestOuOutraChaveSeResolvePelaConsulta) {
    // Each fault returns a protocol that does not match the sent document, through a wrong digVal
    // or another key.
    for (const std::string falha : {"wrong-digval", "foreign-key"}) {
        SCOPED_TRACE(falha);
        c.nfe.NotasFiscais().Clear();
        // 701 and 702 keep the two documents apart; both go in batch 7.
        NotaFiscal &nota = NFe(falha == "wrong-digval" ? 701 : 702);
        sim.fault("NfeAutorizacao", falha);
        ASSERT_TRUE(c.nfe.Enviar(7, false, true));
        EXPECT_EQ(nota.cStat(), 100);
        EXPECT_EQ(nota.NFe().procNFe.digVal, nota.NFe().signature.DigestValue);
        ConferirGuardada(nota);
    }
}

TEST_F(EnvioNoSimulador, DuplicidadeDoMesmoXmlAutorizaEDeOutroAvisaSemMexerNosArquivos) {
    NotaFiscal &nota = NFe(801);
    ASSERT_TRUE(c.nfe.Enviar(8, false, true));
    const std::string caminho = nota.CalcularNomeArquivoCompleto();
    // The stored nfeProc, compared after each resend.
    const std::string guardado = LerArquivo(caminho);

    // The same XML again: 204, settled by the query as authorised.
    ASSERT_TRUE(c.nfe.Enviar(8, false, true));
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_EQ(LerArquivo(caminho), guardado);

    // Another XML under the same key: 204, authorised with another digest.
    nota.NFe().InfAdic.infCpl = "outro texto";
    try {
        c.nfe.Enviar(8, false, true);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoNFeSituacaoIndefinida &e) {
        const std::string texto = e.what();
        EXPECT_NE(texto.find("outro XML"), std::string::npos) << texto;
        // The message carries the current local digest.
        EXPECT_NE(texto.find(nota.NFe().signature.DigestValue), std::string::npos) << texto;
    }
    // The stored authorised file is left as it was.
    EXPECT_EQ(LerArquivo(caminho), guardado);
}

TEST_F(EnvioNoSimulador, RejeicoesDoLoteChegamComOStatusEOMotivo) {
    // 16-digit batch number: the schema rejects the batch (225).
    NFe(901);
    try {
        c.nfe.Enviar("1234567890123456", false, true);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        // The message is the status, " - " and the reason.
        EXPECT_EQ(std::string(e.what()), "225 - " + c.nfe.WebServices().Enviar().xMotivo());
    }
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 225);
}

// An authority without the synchronous mode refuses it with 776 and records
// nothing: the batch as it was signed goes again asynchronously. An NFC-e is
// only ever sent synchronously, so for it the 776 stays the answer.
TEST_F(EnvioNoSimulador, SemOModoSincronoOMesmoLoteAssinadoVaiAssincrono) {
    sim.fault("NfeAutorizacao", "no-sync");
    NotaFiscal &a = NFe(1301);
    NotaFiscal &b = NFe(1302);
    // Signed first so the digests can be compared after the fallback, showing that the same signed
    // XML was authorised.
    c.nfe.NotasFiscais().Assinar();
    const std::string digestA = a.NFe().signature.DigestValue;
    const std::string digestB = b.NFe().signature.DigestValue;
    ASSERT_TRUE(c.nfe.Enviar(13, false, true));
    EXPECT_EQ(a.cStat(), 100);
    EXPECT_EQ(b.cStat(), 100);
    EXPECT_EQ(a.NFe().procNFe.digVal, digestA);
    EXPECT_EQ(b.NFe().procNFe.digVal, digestB);
    // Status 103 with a receipt shows the batch went asynchronously.
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 103);
    EXPECT_FALSE(c.nfe.WebServices().Retorno().Recibo().empty());
    bool avisado = false;
    for (const std::string &linha : log)
        avisado = avisado || linha.find("(776)") != std::string::npos;
    EXPECT_TRUE(avisado);
    ConferirGuardada(a);
    ConferirGuardada(b);

    // The fault is injected again for the NFC-e part.
    sim.fault("NfeAutorizacao", "no-sync");
    c.nfe.NotasFiscais().Clear();
    NotaFiscal &cupom = NFCe(78);
    try {
        c.nfe.Enviar(14, false, true);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("776 - ", 0), 0u) << e.what();
    }
    // The NFC-e stays without a status and no receipt is kept.
    EXPECT_EQ(cupom.cStat(), 0);
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 776);
    EXPECT_TRUE(c.nfe.WebServices().Enviar().Recibo().empty());
}

TEST_F(EnvioNoSimulador, Recibo103AUmEnvioSincronoSegueParaAConsulta) {
    // The synchronous request is answered with a receipt instead of a protocol.
    sim.fault("NfeAutorizacao", "async");
    NotaFiscal &nota = NFe(1001);
    ASSERT_TRUE(c.nfe.Enviar(10, false, true));
    EXPECT_EQ(nota.cStat(), 100);
    // The receipt that was queried is the one the send returned.
    EXPECT_EQ(c.nfe.WebServices().Retorno().Recibo(), c.nfe.WebServices().Enviar().Recibo());
    ConferirGuardada(nota);
}

TEST_F(EnvioNoSimulador, TextoAlteradoDepoisDaAssinaturaVolta297) {
    NotaFiscal &nota = NFe(1101);
    c.nfe.NotasFiscais().Assinar();
    std::string assinado = nota.XMLAssinado();
    const std::size_t pos = assinado.find("PRODUTO UM");
    ASSERT_NE(pos, std::string::npos);
    // A replacement of the same length, 10 characters, so only the content differs from what was
    // signed.
    assinado.replace(pos, 10, "PRODUTO UN");
    nota.SetXMLAssinado(assinado);
    // Envia is called directly on the altered signed XML.
    EXPECT_THROW(c.nfe.WebServices().Envia(11, true), EOrvoDFeException);
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 297);
    EXPECT_EQ(nota.cStat(), 0);
}

TEST_F(EnvioNoSimulador, NumeroJaUsadoComOutraChaveEhRelatadoComSuaSituacao) {
    NotaFiscal &primeira = NFe(1201);
    ASSERT_TRUE(c.nfe.Enviar(12, false, true));
    const std::string chaveAutorizada = primeira.NumID();
    const std::string protocolo = primeira.NFe().procNFe.nProt;

    c.nfe.NotasFiscais().Clear();
    NotaFiscal &a = NFe(1202);
    NotaFiscal &b = NFe(1203);
    NotaFiscal &repetida = NFe(1201);
    // Raising cNF changes the key but keeps nNF at 1201.
    repetida.NFe().Ide.cNF += 1; // same number, another key
    // Asynchronous batch 13 with three documents.
    ASSERT_TRUE(c.nfe.Enviar(13, false, false));
    EXPECT_EQ(a.cStat(), 100);
    EXPECT_EQ(b.cStat(), 100);
    EXPECT_EQ(repetida.cStat(), 539);
    const std::string &msg = c.nfe.WebServices().Retorno().Msg();
    // The message starts with the list header and then "number->status-", and it names the
    // authorised key and its protocol.
    EXPECT_EQ(msg.rfind("Nota(s) não confirmadas:\r\n1201->539-", 0), 0u) << msg;
    EXPECT_NE(msg.find(chaveAutorizada), std::string::npos) << msg;
    EXPECT_NE(msg.find(protocolo), std::string::npos) << msg;
    ConferirGuardada(a);
    ConferirGuardada(b);
}

TEST_F(EnvioNoSimulador, EsperaAlemDoTimeOutDepoisDoRegistroAutorizaPelaConsulta) {
    // The time-out leaves the authority time to check and record the batch
    // even on a busy machine; only its answer comes too late.
    c.nfe.Configuracoes().WebServices().SetTimeOut(6000);
    // A 12-second delay after recording, twice the 6000 ms time-out.
    sim.fault("NfeAutorizacao", "delay", 1, "after", "\"seconds\":12");
    NotaFiscal &nota = NFe(1301);
    ASSERT_TRUE(c.nfe.Enviar(14, false, true));
    EXPECT_EQ(nota.cStat(), 100);
    ConferirGuardada(nota);
}

} // namespace
} // namespace orvo
