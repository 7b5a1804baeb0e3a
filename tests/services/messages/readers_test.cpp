// The answer readers over stored answers of the authority: the status, the
// batch send, the receipt query and the query by key.

#include "services/events/events_test_support.h"
#include "services/messages/ret_cons_reci_dfe.h"
#include "services/messages/ret_cons_sit_nfe.h"
#include "services/messages/ret_cons_stat_serv.h"
#include "services/messages/ret_env_dfe.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orvo {
namespace {

using events_test::Fixture;
using events_test::Schema;
using A = TpcnTipoAmbiente;

// Feeds stored authority answers and inline XML to four answer readers, checks the fields each one
// fills, and first checks that the stored files validate against the official schemas. Each reader
// section pairs a case struct (a name, the input text and a checker lambda) with a parameterized
// suite. The suite body loads the text, calls the reader and then runs the checker, and the case
// name becomes the test-name suffix. The status, send and query-by-key readers take their input in
// XmlRetorno and read it with LerXml. The receipt reader takes it through Leitor.Arquivo and
// LerXML. The three keys are used as protocol and event keys in the receipt and situation cases.
const std::string kChave1 = "35240511222333000181550010000005011123456780";
const std::string kChave2 = "35240511222333000181550010000005021123456787";
const std::string kChave3 = "35240511222333000181550010000005031123456784";

std::string Resposta(const std::string &nome) {
    return Fixture("responses", nome);
}

// The year, the month and a zero millisecond part are fixed, so cases give only the day and the
// time of day.
TDateTime Em(int dia, int hora, int minuto, int segundo) {
    return EncodeDateTime(2024, 5, dia, hora, minuto, segundo, 0);
}

TEST(RespostasGuardadas, ValidamNoEsquemaOficial) {
    const std::pair<const char *, const char *> arquivos[] = {
        {"retConsStatServ_107.xml", "retConsStatServ_v4.00.xsd"},
        {"retConsStatServ_108.xml", "retConsStatServ_v4.00.xsd"},
        {"retConsReciNFe_105.xml", "retConsReciNFe_v4.00.xsd"},
        {"retConsReciNFe_104.xml", "retConsReciNFe_v4.00.xsd"},
        {"retConsReciNFe_sem_cMsg_raiz.xml", "retConsReciNFe_v4.00.xsd"},
        {"retEnviNFe_103.xml", "retEnviNFe_v4.00.xsd"},
        {"retEnviNFe_104.xml", "retEnviNFe_v4.00.xsd"},
        {"retEnviNFe_225.xml", "retEnviNFe_v4.00.xsd"},
        {"retConsSitNFe_100.xml", "retConsSitNFe_v4.00.xsd"},
        {"retConsSitNFe_101.xml", "retConsSitNFe_v4.00.xsd"},
        {"retConsSitNFe_101_sem_infCanc.xml", "retConsSitNFe_v4.00.xsd"},
        {"retConsSitNFe_217.xml", "retConsSitNFe_v4.00.xsd"},
        {"retConsSitNFe_eventos.xml", "retConsSitNFe_v4.00.xsd"},
    };
    // Validar writes the reason for a failure into erro, which is printed next to the file name.
    auto ssl = events_test::FacadeDeTeste();
    for (const auto &[arquivo, esquema] : arquivos) {
        std::string erro;
        EXPECT_TRUE(ssl->Validar(Resposta(arquivo), Schema(esquema), erro))
            << arquivo << ": " << erro;
    }
}

// ---- retConsStatServ

struct CasoStatus {
    const char *nome;
    std::string texto;
    bool resultado;
    std::function<void(const TRetConsStatServ &)> conferir;
};

// Every status case states whether LerXml must succeed. The two failing cases, non-XML text and
// empty text, must still leave cStat at 0.
const CasoStatus kStatus[] = {
    {"EmOperacaoSemRetorno", Resposta("retConsStatServ_107.xml"), true,
     [](const TRetConsStatServ &r) {
         EXPECT_EQ(r.versao, "4.00");
         EXPECT_EQ(r.tpAmb, A::taHomologacao);
         EXPECT_EQ(r.verAplic, "SP_NFE_PL009_V4");
         EXPECT_EQ(r.cStat, 107);
         EXPECT_EQ(r.xMotivo, "Servico em Operacao");
         EXPECT_EQ(r.cUF, 35);
         EXPECT_EQ(r.dhRecbto, Em(20, 10, 30, 15));
         EXPECT_EQ(r.tMed, 1);
         // A missing return time reads as 0.0, and a missing observation reads as an empty string.
         EXPECT_EQ(r.dhRetorno, 0.0);
         EXPECT_EQ(r.xObs, "");
     }},
    {"ParalisadoComRetorno", Resposta("retConsStatServ_108.xml"), true,
     [](const TRetConsStatServ &r) {
         EXPECT_EQ(r.tpAmb, A::taProducao);
         EXPECT_EQ(r.cStat, 108);
         EXPECT_EQ(r.cUF, 51);
         EXPECT_EQ(r.tMed, 30);
         EXPECT_EQ(r.dhRetorno, Em(20, 11, 45, 0));
         // The escaped ampersand in the stored observation comes back unescaped.
         EXPECT_EQ(r.xObs, "Manutencao programada & atualizacao");
     }},
    {"NaoEXml", "Servico indisponivel <html", false,
     [](const TRetConsStatServ &r) { EXPECT_EQ(r.cStat, 0); }},
    {"Vazio", "", false, [](const TRetConsStatServ &r) { EXPECT_EQ(r.cStat, 0); }},
};

class LeituraStatus : public ::testing::TestWithParam<CasoStatus> {};

TEST_P(LeituraStatus, Campos) {
    TRetConsStatServ ret;
    ret.XmlRetorno = GetParam().texto;
    EXPECT_EQ(ret.LerXml(), GetParam().resultado);
    // The checker runs even when reading fails, so it also pins which fields stay at their
    // defaults.
    GetParam().conferir(ret);
}

// Each case name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Respostas, LeituraStatus, ::testing::ValuesIn(kStatus),
                         [](const auto &info) { return std::string(info.param.nome); });

// ---- retEnviNFe

struct CasoEnvio {
    const char *nome;
    std::string texto;
    std::function<void(const TretEnvDFe &)> conferir;
};

const CasoEnvio kEnvio[] = {
    {"AssincronoComReciboNaRaiz", Resposta("retEnviNFe_103.xml"),
     [](const TretEnvDFe &r) {
         EXPECT_EQ(r.versao, "4.00");
         EXPECT_EQ(r.tpAmb, A::taHomologacao);
         EXPECT_EQ(r.cStat, 103);
         EXPECT_EQ(r.cUF, 35);
         // In this answer the receipt sits directly under the root, and the reader still fills
         // infRec from it.
         EXPECT_EQ(r.infRec.nRec, "351000000012345");
         EXPECT_EQ(r.infRec.tMed, 3);
         EXPECT_EQ(r.infRec.dhRecbto, Em(20, 10, 30, 45));
     }},
    {"ReciboDentroDeInfRec",
     "<retEnviNFe versao=\"3.10\"><cStat>103</cStat><dhRecbto>2024-05-20T10:00:00</dhRecbto>"
     "<infRec><nRec>351000000000001</nRec><dhRecbto>2024-05-20T10:00:09</dhRecbto><tMed>1</tMed>"
     "</infRec></retEnviNFe>",
     [](const TretEnvDFe &r) { EXPECT_EQ(r.infRec.dhRecbto, Em(20, 10, 0, 9)); }},
    {"SincronoSemRecibo", Resposta("retEnviNFe_104.xml"),
     [](const TretEnvDFe &r) {
         // Without a receipt, every infRec field keeps its default: an empty number, a zero wait
         // time and a 0.0 time.
         EXPECT_EQ(r.cStat, 104);
         EXPECT_EQ(r.xMotivo, "Lote processado");
         EXPECT_EQ(r.infRec.nRec, "");
         EXPECT_EQ(r.infRec.tMed, 0);
         EXPECT_EQ(r.infRec.dhRecbto, 0.0);
     }},
    {"Rejeitado", Resposta("retEnviNFe_225.xml"),
     [](const TretEnvDFe &r) {
         EXPECT_EQ(r.cStat, 225);
         EXPECT_EQ(r.xMotivo, "Rejeicao: Falha no Schema XML do lote de NFe");
         EXPECT_EQ(r.infRec.nRec, "");
     }},
};

class LeituraEnvio : public ::testing::TestWithParam<CasoEnvio> {};

TEST_P(LeituraEnvio, Campos) {
    TretEnvDFe ret;
    ret.XmlRetorno = GetParam().texto;
    // Every send case must read successfully, so all failing inputs live in the separate test
    // below.
    ASSERT_TRUE(ret.LerXml());
    GetParam().conferir(ret);
}

INSTANTIATE_TEST_SUITE_P(Respostas, LeituraEnvio, ::testing::ValuesIn(kEnvio),
                         [](const auto &info) { return std::string(info.param.nome); });

// Empty text and a root that is never closed both give false, even though the partial text holds a
// cStat.
TEST(LeituraEnvio, TextoVazioOuQuebradoDaFalso) {
    TretEnvDFe ret;
    EXPECT_FALSE(ret.LerXml());
    ret.XmlRetorno = "<retEnviNFe><cStat>103</cStat>";
    EXPECT_FALSE(ret.LerXml());
}

// ---- retConsReciNFe

struct CasoRecibo {
    const char *nome;
    std::string texto;
    bool resultado;
    std::function<void(const TRetConsReciDFe &)> conferir;
};

const CasoRecibo kRecibo[] = {
    {"EmProcessamento", Resposta("retConsReciNFe_105.xml"), true,
     [](const TRetConsReciDFe &r) {
         EXPECT_EQ(r.versao, "4.00");
         EXPECT_EQ(r.tpAmb, A::taHomologacao);
         EXPECT_EQ(r.verAplic, "SP_NFE_PL009_V4");
         EXPECT_EQ(r.nRec, "351000000012345");
         EXPECT_EQ(r.cStat, 105);
         EXPECT_EQ(r.xMotivo, "Lote em processamento");
         EXPECT_EQ(r.cUF, 35);
         // No protocol elements means an empty collection, not an error.
         EXPECT_EQ(r.ProtDFe.Count(), 0);
     }},
    {"TresProtocolos", Resposta("retConsReciNFe_104.xml"), true,
     [](const TRetConsReciDFe &r) {
         EXPECT_EQ(r.cStat, 104);
         // cMsg and xMsg are taken from the root of this answer.
         EXPECT_EQ(r.cMsg, 12);
         EXPECT_EQ(r.xMsg, "Mensagem ao contribuinte");
         ASSERT_EQ(r.ProtDFe.Count(), 3);
         const TProtDFeCollectionItem &p1 = r.ProtDFe[0];
         EXPECT_EQ(p1.Id, "ID135240000000501");
         EXPECT_EQ(p1.tpAmb, A::taHomologacao);
         EXPECT_EQ(p1.chDFe, kChave1);
         EXPECT_EQ(p1.nProt, "135240000000501");
         EXPECT_EQ(p1.digVal, "xJLGarF/fJJomx3HwEwqrddmaqk=");
         EXPECT_EQ(p1.cStat, 100);
         EXPECT_EQ(p1.dhRecbto, Em(20, 10, 31, 1));
         EXPECT_EQ(p1.cMsg, 0);
         EXPECT_EQ(p1.xMsg, "");
         // XMLprotDFe holds the raw protNFe element, from its opening tag through its closing tag.
         EXPECT_EQ(
             p1.XMLprotDFe.find("<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000501\">"), 0u);
         EXPECT_TRUE(p1.XMLprotDFe.ends_with("</protNFe>"));
         EXPECT_EQ(r.ProtDFe[1].chDFe, kChave2);
         EXPECT_EQ(r.ProtDFe[1].cStat, 302);
         EXPECT_EQ(r.ProtDFe[1].nProt, "135240000000502");
         EXPECT_EQ(r.ProtDFe[2].chDFe, kChave3);
         EXPECT_EQ(r.ProtDFe[2].cStat, 539);
         // A protocol without nProt or Id still becomes an item, with those fields left empty.
         EXPECT_EQ(r.ProtDFe[2].nProt, "");
         EXPECT_EQ(r.ProtDFe[2].Id, "");
     }},
    {"ProtocoloSemInfProt", Resposta("retConsReciNFe_sem_infProt.xml"), true,
     [](const TRetConsReciDFe &r) {
         ASSERT_EQ(r.ProtDFe.Count(), 1);
         // A protNFe with no infProt still adds an item with its raw text, and all parsed fields
         // keep their defaults.
         EXPECT_EQ(r.ProtDFe[0].XMLprotDFe, "<protNFe versao=\"4.00\"></protNFe>");
         EXPECT_EQ(r.ProtDFe[0].chDFe, "");
         EXPECT_EQ(r.ProtDFe[0].cStat, 0);
     }},
    {"SemRaiz", Resposta("retConsStatServ_107.xml"), false,
     [](const TRetConsReciDFe &r) {
         EXPECT_EQ(r.cStat, 0);
         EXPECT_EQ(r.versao, "");
         EXPECT_EQ(r.ProtDFe.Count(), 0);
     }},
    {"DentroDoEnvelopeComAtributos", Resposta("retConsReciNFe_soap.xml"), true,
     [](const TRetConsReciDFe &r) {
         EXPECT_EQ(r.versao, "4.00");
         EXPECT_EQ(r.cStat, 104);
         ASSERT_EQ(r.ProtDFe.Count(), 1);
         EXPECT_EQ(r.ProtDFe[0].nProt, "135240000000501");
     }},
    {"RaizSemMensagemNaoTomaADoProtocolo", Resposta("retConsReciNFe_sem_cMsg_raiz.xml"), true,
     [](const TRetConsReciDFe &r) {
         EXPECT_EQ(r.cMsg, 0);
         EXPECT_EQ(r.xMsg, "");
         EXPECT_EQ(r.cStat, 104);
         EXPECT_EQ(r.xMotivo, "Lote processado");
         ASSERT_EQ(r.ProtDFe.Count(), 1);
         EXPECT_EQ(r.ProtDFe[0].cMsg, 200);
         EXPECT_EQ(r.ProtDFe[0].xMsg, "Mensagem do protocolo");
     }},
    {"RaizDepoisDosProtocolos",
     "<retConsReciNFe versao=\"4.00\"><protNFe versao=\"4.00\"><infProt><chNFe>" + kChave1 +
         "</chNFe><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
         "<cStat>104</cStat><xMotivo>Lote processado</xMotivo></retConsReciNFe>",
     true,
     [](const TRetConsReciDFe &r) {
         EXPECT_EQ(r.cStat, 104);
         EXPECT_EQ(r.xMotivo, "Lote processado");
         ASSERT_EQ(r.ProtDFe.Count(), 1);
         EXPECT_EQ(r.ProtDFe[0].cStat, 100);
     }},
};

class LeituraRecibo : public ::testing::TestWithParam<CasoRecibo> {};

TEST_P(LeituraRecibo, Campos) {
    TRetConsReciDFe ret("NFe");
    ret.Leitor.Arquivo = GetParam().texto;
    EXPECT_EQ(ret.LerXML(), GetParam().resultado);
    GetParam().conferir(ret);
}

INSTANTIATE_TEST_SUITE_P(Respostas, LeituraRecibo, ::testing::ValuesIn(kRecibo),
                         [](const auto &info) { return std::string(info.param.nome); });

// The unreadable time "ontem" makes LerXML return false without throwing. cStat, read before the
// failure, stays 104.
TEST(LeituraRecibo, UmValorQueNaoLeDaFalsoSemLancar) {
    TRetConsReciDFe ret("NFe");
    ret.Leitor.Arquivo = "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat><protNFe><infProt>"
                         "<dhRecbto>ontem</dhRecbto></infProt></protNFe></retConsReciNFe>";
    EXPECT_FALSE(ret.LerXML());
    EXPECT_EQ(ret.cStat, 104);
}

// ---- retConsSitNFe

struct CasoSituacao {
    const char *nome;
    std::string texto;
    bool resultado;
    std::function<void(const TRetConsSitNFe &)> conferir;
};

const CasoSituacao kSituacao[] = {
    {"Autorizada", Resposta("retConsSitNFe_100.xml"), true,
     [](const TRetConsSitNFe &r) {
         EXPECT_EQ(r.versao, "4.00");
         EXPECT_EQ(r.tpAmb, A::taHomologacao);
         EXPECT_EQ(r.cStat, 100);
         EXPECT_EQ(r.cUF, 35);
         EXPECT_EQ(r.chNFe, kChave1);
         EXPECT_EQ(r.dhRecbto, Em(21, 8, 0, 0));
         EXPECT_EQ(r.protNFe.nProt, "135240000000501");
         EXPECT_EQ(r.protNFe.chDFe, kChave1);
         EXPECT_EQ(r.protNFe.cStat, 100);
         EXPECT_EQ(r.protNFe.digVal, "xJLGarF/fJJomx3HwEwqrddmaqk=");
         EXPECT_EQ(r.protNFe.dhRecbto, Em(20, 10, 31, 1));
         // XMLprotNFe holds the raw protNFe element starting at offset 0.
         EXPECT_EQ(r.XMLprotNFe.find("<protNFe"), 0u);
         EXPECT_NE(r.XMLprotNFe.find("<nProt>135240000000501</nProt>"), std::string::npos);
         // Without a cancellation, retCancNFe keeps its default cStat of 0 and no events are
         // listed.
         EXPECT_EQ(r.retCancNFe.cStat, 0);
         EXPECT_EQ(r.procEventoNFe.Count(), 0);
     }},
    {"CanceladaComRetCancNFe", Resposta("retConsSitNFe_101.xml"), true,
     [](const TRetConsSitNFe &r) {
         EXPECT_EQ(r.cStat, 101);
         EXPECT_EQ(r.protNFe.nProt, "135240000000501");
         EXPECT_EQ(r.retCancNFe.cStat, 101);
         EXPECT_EQ(r.retCancNFe.nProt, "135240000000777");
         EXPECT_EQ(r.retCancNFe.chNFe, kChave1);
         EXPECT_EQ(r.retCancNFe.cUF, 35);
         EXPECT_EQ(r.retCancNFe.tpAmb, A::taHomologacao);
         EXPECT_EQ(r.retCancNFe.xMotivo, "Cancelamento de NF-e homologado");
         EXPECT_EQ(r.retCancNFe.dhRecbto, Em(20, 15, 0, 0));
     }},
    {"CanceladaComInfCancNaRaiz",
     "<retConsSitNFe versao=\"2.01\"><cStat>101</cStat><infCanc><cStat>101</cStat>"
     "<nProt>135240000000778</nProt></infCanc></retConsSitNFe>",
     true,
     [](const TRetConsSitNFe &r) {
         EXPECT_EQ(r.retCancNFe.cStat, 101);
         EXPECT_EQ(r.retCancNFe.nProt, "135240000000778");
     }},
    {"NaoEncontrada", Resposta("retConsSitNFe_217.xml"), true,
     [](const TRetConsSitNFe &r) {
         EXPECT_EQ(r.cStat, 217);
         // When the answer has no protocol, both the parsed protocol and its raw text stay empty.
         EXPECT_EQ(r.protNFe.nProt, "");
         EXPECT_EQ(r.XMLprotNFe, "");
         EXPECT_EQ(r.procEventoNFe.Count(), 0);
     }},
    {"TresEventos", Resposta("retConsSitNFe_eventos.xml"), true,
     [](const TRetConsSitNFe &r) {
         ASSERT_EQ(r.procEventoNFe.Count(), 3);
         const TpcnTpEvento tipos[] = {TpcnTpEvento::teCCe, TpcnTpEvento::teManifDestCiencia,
                                       TpcnTpEvento::teManifDestConfirmacao};
         const char *protocolos[] = {"135240000099010", "891240000000011", "891240000000012"};
         for (int i = 0; i < 3; ++i) {
             // Each processed event is read into its own RetEventoNFe. Its XML and XmlRetorno both
             // hold the raw procEventoNFe element.
             const TRetEventoNFe &e = r.procEventoNFe[i].RetEventoNFe;
             EXPECT_EQ(e.InfEvento.tpEvento, tipos[i]) << i;
             EXPECT_EQ(e.InfEvento.chNFe, kChave1) << i;
             ASSERT_EQ(e.retEvento.Count(), 1) << i;
             EXPECT_EQ(e.retEvento[0].RetInfEvento.nProt, protocolos[i]);
             EXPECT_EQ(e.retEvento[0].RetInfEvento.cStat, 135);
             EXPECT_EQ(e.XML, e.XmlRetorno);
             EXPECT_EQ(e.XmlRetorno.find("<procEventoNFe"), 0u);
         }
         EXPECT_EQ(r.procEventoNFe[0].RetEventoNFe.InfEvento.detEvento.xCorrecao,
                   "Endereco de entrega: Rua das Flores, 100");
     }},
    {"Vazio", "", false, [](const TRetConsSitNFe &r) { EXPECT_EQ(r.cStat, 0); }},
    {"NaoEXml", "<retConsSitNFe><cStat>100", false,
     [](const TRetConsSitNFe &r) { EXPECT_EQ(r.cStat, 0); }},
};

class LeituraSituacao : public ::testing::TestWithParam<CasoSituacao> {};

TEST_P(LeituraSituacao, Campos) {
    TRetConsSitNFe ret("4.00");
    ret.XmlRetorno = GetParam().texto;
    EXPECT_EQ(ret.LerXml(), GetParam().resultado);
    GetParam().conferir(ret);
}

INSTANTIATE_TEST_SUITE_P(Respostas, LeituraSituacao, ::testing::ValuesIn(kSituacao),
                         [](const auto &info) { return std::string(info.param.nome); });

// A second read into the same object overwrites cStat and replaces the event list with the new
// answer's empty one. The protocol from the first read stays, because the new answer has no
// protocol to replace it.
TEST(LeituraSituacao, SegundaLeituraGuardaOProtocoloERenovaOsEventos) {
    TRetConsSitNFe ret("4.00");
    ret.XmlRetorno = Resposta("retConsSitNFe_eventos.xml");
    ASSERT_TRUE(ret.LerXml());
    ASSERT_EQ(ret.procEventoNFe.Count(), 3);

    ret.XmlRetorno = Resposta("retConsSitNFe_217.xml");
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.cStat, 217);
    EXPECT_EQ(ret.protNFe.nProt, "135240000000501");
    EXPECT_EQ(ret.protNFe.cStat, 100);
    EXPECT_EQ(ret.procEventoNFe.Count(), 0);
}

} // namespace
} // namespace orvo
