// The status, batch, receipt and query messages posted through the one-call
// frame to the authority simulator over TLS with the client certificate, and
// its answers read back by the answer readers; the protocols end up in
// processed invoices that the official schema accepts.

#include "security/frame/dfe_webservice.h"
#include "security/frame/orvo_dfe.h"
#include "security/ssl_facade.h"
#include "services/events/env_evento.h"
#include "services/events/events_test_support.h"
#include "services/events/ret_env_evento.h"
#include "services/messages/cons_reci_dfe.h"
#include "services/messages/cons_sit_nfe.h"
#include "services/messages/cons_stat_serv.h"
#include "services/messages/message_util.h"
#include "services/messages/ret_cons_reci_dfe.h"
#include "services/messages/ret_cons_sit_nfe.h"
#include "services/messages/ret_cons_stat_serv.h"
#include "services/messages/ret_env_dfe.h"
#include "services/processed/proc_nfe.h"
#include "services/processed/processed_test_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using namespace processed_test;
using A = TpcnTipoAmbiente;

// The text the "special-text" fault is expected to put into xMotivo. It mixes accented letters, an
// ampersand, markup and an apostrophe, so an exact match shows the text came back through the
// simulator's answer and the readers unchanged.
const std::string kTextoEspecial = "Rejeição & teste <b>negrito</b> d'água";
// The verAplic that every simulator answer is expected to carry; the status test compares it.
const char *const kServicoSimulador = "ORVO-SIM-1.0";

// One service row: which entry of the address table to look up, which namespace and action to post
// under, and which element to cut out of the SOAP answer.
struct ServicoWeb {
    const char *nome;     // key of the address table
    const char *versao;   // of the address table and the message
    const char *wsdl;     // last part of the service namespace
    const char *operacao; // SOAP operation
    const char *resposta; // root element of the answer
};

// Status, batch, receipt and query are table version 4.00. The event service is looked up and sent
// as 1.00, although its namespace name ends in 4.
const ServicoWeb kStatus{"NfeStatusServico", "4.00", "NFeStatusServico4", "nfeStatusServicoNF",
                         "retConsStatServ"};
const ServicoWeb kAutorizacao{"NfeAutorizacao", "4.00", "NFeAutorizacao4", "nfeAutorizacaoLote",
                              "retEnviNFe"};
const ServicoWeb kRetAutorizacao{"NfeRetAutorizacao", "4.00", "NFeRetAutorizacao4",
                                 "nfeRetAutorizacaoLote", "retConsReciNFe"};
const ServicoWeb kConsulta{"NfeConsultaProtocolo", "4.00", "NFeConsultaProtocolo4", "nfeConsultaNF",
                           "retConsSitNFe"};
const ServicoWeb kEvento{"RecepcaoEvento", "1.00", "NFeRecepcaoEvento4", "nfeRecepcaoEvento",
                         "retEnvEvento"};

// One call of the NF-e services of São Paulo in homologation, reduced to what
// the frame needs: the address, the action, the message and the answer's root
// element cut out of the SOAP envelope.
class ChamadaTeste : public TDFeWebService {
public:
    // servico_ is a by-value member, so the call keeps its own copy of the row. The message text
    // is moved in.
    ChamadaTeste(TOrvoDFe &dono, const ServicoWeb &servico, std::string dados)
        : TDFeWebService(dono), servico_(servico), dados_(std::move(dados)) {}

    std::string NomeClasse() const override { return "ChamadaTeste"; }

protected:
    // The version string is parsed with stod, so "4.00" becomes 4.0 and "1.00" becomes 1.0.
    // LerServicoDeParams uses that number with the name, NFe, SP and homologation to fill FPURL
    // from the table set in the fixture.
    void DefinirURL() override {
        double versao = std::stod(servico_.versao);
        FPDFeOwner.LerServicoDeParams("NFe", "SP", A::taHomologacao, servico_.nome, versao, FPURL);
        FPVersaoServico = servico_.versao;
    }
    // For kStatus the service is the portal's wsdl namespace ending in NFeStatusServico4, and the
    // action adds "/nfeStatusServicoNF". With the header element cleared, the envelope gets no
    // header element.
    void DefinirServicoEAction() override {
        FPServico = std::string("http://www.portalfiscal.inf.br/nfe/wsdl/") + servico_.wsdl;
        FPSoapAction = FPServico + "/" + servico_.operacao;
        FPHeaderElement.clear();
    }
    void DefinirDadosMsg() override { FPDadosMsg = dados_; }
    // Takes the span from the first "<root" through the end of the first "</root>". When either
    // tag is missing it returns false, which makes Executar report failure.
    bool TratarResposta() override {
        const std::string abre = std::string("<") + servico_.resposta;
        const std::string fecha = std::string("</") + servico_.resposta + ">";
        const auto inicio = FPRetornoWS.find(abre);
        const auto fim = FPRetornoWS.find(fecha);
        if (inicio == std::string::npos || fim == std::string::npos)
            return false;
        // Length worked through: with the opening tag at 100 and "</retConsStatServ>" (18
        // characters) at 400, the length is 400 + 18 - 100 = 318. The cut therefore ends just
        // after the closing '>'.
        FPRetWS = FPRetornoWS.substr(inicio, fim + fecha.size() - inicio);
        return true;
    }

private:
    ServicoWeb servico_;
    std::string dados_;
};

class MensagensNoSimulador : public ::testing::Test {
protected:
    // Both members are built before this body runs, so the simulator's table path is already
    // there. The client PFX and password authenticate the TLS call. The test root CA lets the
    // simulator's server certificate verify. OpenSSL handles crypto and HTTP, libxml2 handles
    // signing, and all three Salvar flags are turned off.
    MensagensNoSimulador() {
        TConfiguracoes &cfg = componente_.Configuracoes();
        cfg.Arquivos().SetIniServicos(sim_.tablePath().string());
        cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        cfg.Certificados().SetArquivoPFX(orvo::testing::testTaxpayerCertificate().pfx.string());
        cfg.Certificados().SetSenha(orvo::testing::testTaxpayerCertificate().password);
        cfg.WebServices().SetArquivoCA(orvo::testing::testRootCa().certPem.string());
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().Ambiente = A::taHomologacao;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.Arquivos().Salvar = false;
    }

    // The answer's root element; the test fails when the call does not end well.
    std::string Chamar(const ServicoWeb &servico, const std::string &dados) {
        ChamadaTeste chamada(componente_, servico, dados);
        // The result is only checked with EXPECT, so a failed call does not stop the test. The
        // caller's reader checks then run on whatever RetWS holds.
        const bool ok = chamada.Executar();
        EXPECT_TRUE(ok) << chamada.Msg() << "\n" << chamada.RetornoWS();
        return chamada.RetWS();
    }

    // Builds the enviNFe text. indSinc is "1" for a synchronous batch and "0" otherwise, so
    // Lote(2, false, …) gives "<idLote>2</idLote><indSinc>0</indSinc>". Each invoice is cut from
    // its "<NFe" onward, which drops any declaration before it. If an invoice has no "<NFe",
    // substr gets npos and throws std::out_of_range.
    static std::string Lote(int idLote, bool sincrono, const std::vector<std::string> &notas) {
        std::string lote = "<enviNFe " + mensagens::AtributoNamespaceNFe() +
                           " versao=\"4.00\"><idLote>" + std::to_string(idLote) +
                           "</idLote><indSinc>" + (sincrono ? "1" : "0") + "</indSinc>";
        for (const std::string &nota : notas)
            lote += nota.substr(nota.find("<NFe"));
        return lote + "</enviNFe>";
    }

    // Returns the raw retConsReciNFe text rather than a parsed object. Callers feed it to
    // TRetConsReciDFe, and one test also writes it to a file.
    std::string ConsultaRecibo(const std::string &nRec) {
        TConsReciDFe pedido("4.00", mensagens::AtributoNamespaceNFe(), "NFe");
        pedido.tpAmb = A::taHomologacao;
        pedido.nRec = nRec;
        EXPECT_TRUE(pedido.GerarXML());
        return Chamar(kRetAutorizacao, pedido.Gerador.ArquivoFormatoXML);
    }

    // Sends consSitNFe for the key and returns the parsed answer by value. A failed read is only
    // an EXPECT failure, so the returned fields may be defaults.
    TRetConsSitNFe ConsultaChave(const std::string &chave) {
        TConsSitNFe pedido;
        pedido.tpAmb = A::taHomologacao;
        pedido.chNFe = chave;
        pedido.Versao = "4.00";
        TRetConsSitNFe ret("4.00");
        ret.XmlRetorno = Chamar(kConsulta, pedido.GerarXML());
        EXPECT_TRUE(ret.LerXml()) << ret.XmlRetorno;
        return ret;
    }

    orvo::testing::AuthoritySimulator sim_;
    TOrvoDFe componente_;
};

// Joins the signed invoice and a protocol into an nfeProc and validates the result against
// procNFe_v4.00.xsd. The ASSERT only returns from this function, so the calling test goes on.
void ConferirProcNFe(const std::string &assinada, const std::string &protocolo) {
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    montador.Proc.XML_NFe = assinada;
    montador.Proc.XML_prot = protocolo;
    ASSERT_TRUE(montador.GerarXML());
    auto ssl = events_test::FacadeDeTeste();
    std::string erro;
    EXPECT_TRUE(ssl->Validar(montador.Gerador.ArquivoFormatoXML,
                             events_test::Schema("procNFe_v4.00.xsd"), erro))
        << erro;
}

// Status for SP (cUF 35) must answer 107. dhRecbto must be set, while dhRetorno is expected to
// read 0.0.
TEST_F(MensagensNoSimulador, StatusDoServico) {
    TConsStatServ pedido("4.00", mensagens::AtributoNamespaceNFe(), "", true);
    pedido.tpAmb = A::taHomologacao;
    pedido.cUF = 35;
    TRetConsStatServ ret;
    ret.XmlRetorno = Chamar(kStatus, pedido.GerarXML());
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.versao, "4.00");
    EXPECT_EQ(ret.tpAmb, A::taHomologacao);
    EXPECT_EQ(ret.verAplic, kServicoSimulador);
    EXPECT_EQ(ret.cStat, 107);
    EXPECT_EQ(ret.xMotivo, "Serviço em Operação");
    EXPECT_EQ(ret.cUF, 35);
    EXPECT_GT(ret.dhRecbto, 0.0);
    EXPECT_EQ(ret.dhRetorno, 0.0);

    // After the fault, only xMotivo changes; cStat stays 107.
    sim_.fault("NfeStatusServico", "special-text");
    TRetConsStatServ especial;
    especial.XmlRetorno = Chamar(kStatus, pedido.GerarXML());
    ASSERT_TRUE(especial.LerXml());
    EXPECT_EQ(especial.xMotivo, kTextoEspecial);
    EXPECT_EQ(especial.cStat, 107);
}

// A synchronous batch answers once. That same text is read as a batch, which gives 104 and no
// receipt number, and again by TRetConsSitNFe, which picks up the protNFe inside it.
TEST_F(MensagensNoSimulador, LoteSincronoTrazOProtocoloDaNota) {
    const std::string nota = NotaAssinada(101);
    const std::string resposta = Chamar(kAutorizacao, Lote(1, true, {nota}));

    TretEnvDFe envio;
    envio.XmlRetorno = resposta;
    ASSERT_TRUE(envio.LerXml());
    EXPECT_EQ(envio.cStat, 104);
    EXPECT_EQ(envio.cUF, 35);
    EXPECT_EQ(envio.infRec.nRec, "");

    TRetConsSitNFe protocolo("4.00");
    protocolo.XmlRetorno = resposta;
    ASSERT_TRUE(protocolo.LerXml());
    EXPECT_EQ(protocolo.protNFe.cStat, 100) << protocolo.protNFe.xMotivo;
    EXPECT_EQ(protocolo.protNFe.chDFe, ChaveDaNota(101));
    EXPECT_EQ(protocolo.protNFe.nProt.size(), 15u);
    // digVal must equal the digest of the signed invoice sent, which ties the protocol to that
    // exact text.
    EXPECT_EQ(protocolo.protNFe.digVal, DigestValue(nota));
    ConferirProcNFe(nota, protocolo.XMLprotNFe);
}

// With one poll set, the first receipt query answers 105 and carries no protocols. The next query
// answers 104 with both protocols.
TEST_F(MensagensNoSimulador, LoteAssincronoComRecibo) {
    sim_.setReceiptPolls(1);
    const std::vector<std::string> notas = {NotaAssinada(201), NotaAssinada(202)};
    TretEnvDFe envio;
    envio.XmlRetorno = Chamar(kAutorizacao, Lote(2, false, notas));
    ASSERT_TRUE(envio.LerXml());
    ASSERT_EQ(envio.cStat, 103) << envio.xMotivo;
    EXPECT_EQ(envio.infRec.nRec.size(), 15u);
    EXPECT_EQ(envio.infRec.tMed, 1);
    EXPECT_GT(envio.infRec.dhRecbto, 0.0);

    TRetConsReciDFe emProcessamento("NFe");
    emProcessamento.Leitor.Arquivo = ConsultaRecibo(envio.infRec.nRec);
    ASSERT_TRUE(emProcessamento.LerXML());
    EXPECT_EQ(emProcessamento.cStat, 105);
    EXPECT_EQ(emProcessamento.nRec, envio.infRec.nRec);
    EXPECT_EQ(emProcessamento.ProtDFe.Count(), 0);

    // The fault reaches both the batch's xMotivo and each protocol's xMotivo. This answer is kept
    // in resposta for the file-based check below.
    sim_.fault("NfeRetAutorizacao", "special-text");
    const std::string resposta = ConsultaRecibo(envio.infRec.nRec);
    TRetConsReciDFe processado("NFe");
    processado.Leitor.Arquivo = resposta;
    ASSERT_TRUE(processado.LerXML());
    EXPECT_EQ(processado.cStat, 104);
    EXPECT_EQ(processado.xMotivo, kTextoEspecial);
    ASSERT_EQ(processado.ProtDFe.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TProtDFeCollectionItem &prot = processado.ProtDFe[i];
        EXPECT_EQ(prot.chDFe, ChaveDaNota(201 + i));
        EXPECT_EQ(prot.cStat, 100);
        EXPECT_EQ(prot.xMotivo, kTextoEspecial);
        EXPECT_EQ(prot.Id, "ID" + prot.nProt);
        EXPECT_EQ(prot.digVal, DigestValue(notas[i]));
    }

    // Messages that only the protocols carry stay theirs.
    sim_.fault("NfeRetAutorizacao", "no-root-cmsg");
    // A fresh reader on a fresh query: root cMsg and xMsg must stay 0 and empty rather than take
    // the protocols' values.
    TRetConsReciDFe soNosProtocolos("NFe");
    soNosProtocolos.Leitor.Arquivo = ConsultaRecibo(envio.infRec.nRec);
    ASSERT_TRUE(soNosProtocolos.LerXML());
    EXPECT_EQ(soNosProtocolos.cStat, 104);
    EXPECT_EQ(soNosProtocolos.cMsg, 0);
    EXPECT_EQ(soNosProtocolos.xMsg, "");
    ASSERT_EQ(soNosProtocolos.ProtDFe.Count(), 2);
    EXPECT_EQ(soNosProtocolos.ProtDFe[0].cMsg, 200);
    EXPECT_EQ(soNosProtocolos.ProtDFe[1].xMsg, "Mensagem do protocolo");

    // The stored receipt answer gives the second invoice its own protocol.
    PastaTemporaria pasta;
    // Unlike ConferirProcNFe, the builder works here from file paths. The stored answer holds two
    // protocols, and the nProt check shows it chose the one for notas[1], not the first.
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    montador.Proc.PathNFe = pasta.Gravar("nota.xml", notas[1]);
    montador.Proc.PathRetConsReciNFe = pasta.Gravar("recibo.xml", resposta);
    ASSERT_TRUE(montador.GerarXML());
    EXPECT_EQ(montador.Proc.nProt, processado.ProtDFe[1].nProt);
    auto ssl = events_test::FacadeDeTeste();
    std::string erro;
    EXPECT_TRUE(ssl->Validar(montador.Gerador.ArquivoFormatoXML,
                             events_test::Schema("procNFe_v4.00.xsd"), erro))
        << erro;
}

// The invoice is authorised through a synchronous batch, then queried by key before and after a
// cancellation event. The query moves from 100, with no cancellation and no events, to 101 with
// the event attached.
TEST_F(MensagensNoSimulador, ConsultaPorChaveAutorizadaECancelada) {
    const std::string nota = NotaAssinada(301);
    const std::string chave = ChaveDaNota(301);
    TRetConsSitNFe envio("4.00");
    envio.XmlRetorno = Chamar(kAutorizacao, Lote(3, true, {nota}));
    ASSERT_TRUE(envio.LerXml());
    ASSERT_EQ(envio.protNFe.cStat, 100) << envio.protNFe.xMotivo;
    const std::string nProt = envio.protNFe.nProt;

    const TRetConsSitNFe autorizada = ConsultaChave(chave);
    EXPECT_EQ(autorizada.cStat, 100);
    EXPECT_EQ(autorizada.chNFe, chave);
    EXPECT_EQ(autorizada.protNFe.nProt, nProt);
    EXPECT_EQ(autorizada.retCancNFe.cStat, 0);
    EXPECT_EQ(autorizada.procEventoNFe.Count(), 0);

    TEventoNFe lote;
    lote.idLote = 31;
    lote.Versao = "1.00";
    // Uses the state's time zone so dhEvento is written with that zone's offset.
    lote.Opcoes().TimeZoneConf = events_test::FusoDoEstado();
    TInfEvento &inf = lote.Evento.New().InfEvento;
    inf.tpAmb = A::taHomologacao;
    inf.CNPJ = events_test::kCnpjEmitente;
    inf.chNFe = chave;
    inf.dhEvento = EncodeDateTime(2026, 12, 12, 11, 0, 0, 0);
    inf.tpEvento = TpcnTpEvento::teCancelamento;
    inf.nSeqEvento = 1;
    // The cancellation refers to the authorisation protocol taken from the batch answer.
    inf.detEvento.nProt = nProt;
    inf.detEvento.xJust = "Cancelamento por erro na digitacao do pedido";
    ASSERT_TRUE(lote.GerarXml());
    auto ssl = events_test::FacadeDeTeste();
    TRetEventoNFe cancelamento;
    cancelamento.XmlRetorno =
        Chamar(kEvento, events_test::AssinarCadaEvento(*ssl, lote.XmlEnvio()));
    ASSERT_TRUE(cancelamento.LerXml());
    ASSERT_EQ(cancelamento.retEvento.Count(), 1);
    ASSERT_EQ(cancelamento.retEvento[0].RetInfEvento.cStat, 135)
        << cancelamento.retEvento[0].RetInfEvento.xMotivo;

    // The fault applies to the root xMotivo and the attached protNFe's xMotivo. nProt must stay
    // the authorisation protocol.
    sim_.fault("NfeConsultaProtocolo", "special-text");
    const TRetConsSitNFe cancelada = ConsultaChave(chave);
    EXPECT_EQ(cancelada.cStat, 101);
    EXPECT_EQ(cancelada.xMotivo, kTextoEspecial);
    EXPECT_EQ(cancelada.protNFe.nProt, nProt);
    EXPECT_EQ(cancelada.protNFe.xMotivo, kTextoEspecial);
    ASSERT_EQ(cancelada.procEventoNFe.Count(), 1);
    const TRetEventoNFe &evento = cancelada.procEventoNFe[0].RetEventoNFe;
    EXPECT_EQ(evento.InfEvento.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(evento.InfEvento.detEvento.nProt, nProt);
    ASSERT_EQ(evento.retEvento.Count(), 1);
    // The event returned by the query must carry the same protocol the event service gave when it
    // accepted the cancellation.
    EXPECT_EQ(evento.retEvento[0].RetInfEvento.nProt, cancelamento.retEvento[0].RetInfEvento.nProt);
    // The protocol from a cancelled invoice's query must still form a schema-valid nfeProc.
    ConferirProcNFe(nota, cancelada.XMLprotNFe);
}

} // namespace
} // namespace orvo
