// Answers far larger than the authority sends: the readers take time linear
// in the answer (thread CPU time), read the many repeated groups one at a
// time in memory a small multiple of the answer, and a distribution answer
// cannot unpack into more than its cap.

#include "services/events/events_test_support.h"
#include "services/events/ret_env_evento.h"
#include "services/messages/message_util.h"
#include "services/messages/ret_adm_csc_nfce.h"
#include "services/messages/ret_cons_cad.h"
#include "services/messages/ret_cons_reci_dfe.h"
#include "services/messages/ret_cons_sit_nfe.h"
#include "services/messages/ret_cons_stat_serv.h"
#include "services/messages/ret_dist_dfe_int.h"

#include "platform/exceptions.h"
#include "platform/util/compress.h"
#include "platform/util/crypto.h"
#include "serialization/dom/xml_document.h"

#include "support/heap_peak.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvo {
namespace {

using events_test::Fixture;
using testing::CpuDe;
using testing::PicoDeMemoria;
using testing::PrazoLinear;

// The most a reader may hold at once, as a multiple of the answer's size:
// the answer cut in parts, the tree of one part at a time, and the model it
// fills, which keeps each group's text (an event twice, as its answer and
// as its XML). A tree of the whole answer takes a hundred times its size.
constexpr std::size_t kMultiploDeMemoria = 16;

// The text from the first `de` to the end of the last `ate` of the fixture.
std::string Trecho(const std::string &texto, const std::string &de, const std::string &ate) {
    const std::size_t a = texto.find(de);
    const std::size_t b = texto.rfind(ate);
    return texto.substr(a, b + ate.size() - a);
}

// The fixture with its repeated groups (from `de` to the last `ate`) replaced
// by `n` copies of its first group, each copy's `marca` numbered.
std::string Repetido(const std::string &arquivo, const std::string &de, const std::string &ate,
                     const std::string &marca, int n) {
    const std::string texto = Fixture("responses", arquivo);
    const std::string todos = Trecho(texto, de, ate);
    const std::string umGrupo = todos.substr(0, todos.find(ate) + ate.size());
    std::string grupos;
    grupos.reserve(umGrupo.size() * static_cast<std::size_t>(n) + 16 * n);
    for (int i = 1; i <= n; ++i) {
        std::string g = umGrupo;
        g.replace(g.find(marca), marca.size(), marca + "-" + std::to_string(i));
        grupos += g;
    }
    std::string saida = texto;
    saida.replace(saida.find(todos), todos.size(), grupos);
    return saida;
}

// Each CPU budget below (`otimizado`, for the optimised build) is at least
// three times what its whole test takes in the checking build on a machine
// loaded with about twice as many jobs as it has cores, where a thread's
// CPU time also grows: a green change must not fail on a busy machine. A
// quadratic reading of these answers still takes many minutes.

// Reads the answer `xml` with `ler`, in thread CPU time linear in the answer
// and, where the allocations can be followed, holding at most
// kMultiploDeMemoria times it at once; what `ler` returned.
bool LidoNoOrcamento(const std::string &xml, const std::function<bool()> &ler,
                     std::chrono::seconds otimizado) {
    bool lido = false;
    std::optional<std::size_t> pico;
    EXPECT_LT(CpuDe([&] { pico = PicoDeMemoria([&] { lido = ler(); }); }), PrazoLinear(otimizado));
    if (pico) {
        EXPECT_LT(*pico, kMultiploDeMemoria * xml.size())
            << *pico << ": resposta de " << xml.size() << " bytes";
    }
    return lido;
}

TEST(RespostaGrande, ReciboComDezMilProtocolos) {
    TRetConsReciDFe ret("NFe");
    ret.Leitor.Arquivo = Repetido("retConsReciNFe_104.xml", "<protNFe", "</protNFe>",
                                  "Autorizado o uso da NF-e", 10000);
    bool lido = false;
    EXPECT_LT(CpuDe([&] { lido = ret.LerXML(); }), PrazoLinear(std::chrono::seconds(2)));
    ASSERT_TRUE(lido);
    ASSERT_EQ(ret.ProtDFe.Count(), 10000);
    EXPECT_EQ(ret.ProtDFe.Items(9999).xMotivo, "Autorizado o uso da NF-e-10000");
    EXPECT_EQ(ret.ProtDFe.Items(9999).nProt, "135240000000501");
    EXPECT_EQ(ret.cStat, 104);
}

TEST(RespostaGrande, CadastroComDezMilContribuintes) {
    TRetConsCad ret;
    ret.XmlRetorno = Repetido("retConsCad_112.xml", "<infCad>", "</infCad>", "BANCO TESTE", 10000);
    ASSERT_TRUE(LidoNoOrcamento(
        ret.XmlRetorno, [&] { return ret.LerXML(); }, std::chrono::seconds(7)));
    ASSERT_EQ(ret.InfCad.Count(), 10000);
    EXPECT_EQ(ret.InfCad.Items(9999).xFant, "BANCO TESTE-10000");
    EXPECT_EQ(ret.InfCad.Items(9999).cMun, 3550308);
    EXPECT_EQ(ret.cStat, 112);
}

TEST(RespostaGrande, ConsultaComMilEventos) {
    TRetConsSitNFe ret("4.00");
    ret.XmlRetorno = Repetido("retConsSitNFe_eventos.xml", "<procEventoNFe", "</procEventoNFe>",
                              "Rua das Flores", 1000);
    ASSERT_TRUE(LidoNoOrcamento(
        ret.XmlRetorno, [&] { return ret.LerXml(); }, std::chrono::seconds(4)));
    ASSERT_EQ(ret.procEventoNFe.Count(), 1000);
    const TRetEventoNFe &ultimo = ret.procEventoNFe.Items(999).RetEventoNFe;
    EXPECT_NE(ultimo.XmlRetorno.find("Rua das Flores-1000"), std::string::npos);
    EXPECT_EQ(ret.protNFe.nProt, "135240000000501");
}

TEST(RespostaGrande, LoteDeEventosComDezMilRetornos) {
    TRetEventoNFe ret;
    ret.XmlRetorno = Repetido("retEnvEvento_duas_cce.xml", "<retEvento", "</retEvento>",
                              "Evento registrado e vinculado a NF-e", 10000);
    ASSERT_TRUE(LidoNoOrcamento(
        ret.XmlRetorno, [&] { return ret.LerXml(); }, std::chrono::seconds(5)));
    ASSERT_EQ(ret.retEvento.Count(), 10000);
    EXPECT_EQ(ret.retEvento.Items(9999).RetInfEvento.xMotivo,
              "Evento registrado e vinculado a NF-e-10000");
    EXPECT_EQ(ret.cStat, 128);
}

TEST(RespostaGrande, CscComDezMilCodigos) {
    std::string xml = "<retAdmCscNFCe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                      "<tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat><xMotivo>Consulta "
                      "realizada</xMotivo>";
    for (int i = 1; i <= 10000; ++i)
        xml += "<dadosCsc><idCsc>" + std::to_string(i) +
               "</idCsc><codigoCsc>0123456789ABCDEF0123456789ABCDEF</codigoCsc></dadosCsc>";
    xml += "</retAdmCscNFCe>";
    TRetAdmCSCNFCe ret;
    ret.XmlRetorno = xml;
    ASSERT_TRUE(LidoNoOrcamento(
        ret.XmlRetorno, [&] { return ret.LerXml(); }, std::chrono::seconds(3)));
    ASSERT_EQ(ret.dadosCsc.Count(), 10000);
    EXPECT_EQ(ret.dadosCsc.Items(9999).idCsc, 10000);
}

// The answer split in parts keeps everything around the parts (but a group
// that held only parts after the first of its name), reads each part with
// the namespaces of its ancestors, and takes only the outermost elements of
// the name: never one inside a comment, a CDATA section or an attribute
// value.
TEST(RespostaEmPartes, CortaOsElementosEMantemOResto) {
    const std::string xml =
        "<?xml version=\"1.0\"?><!-- <infCad>comentário</infCad> -->"
        "<ns:r xmlns:ns=\"urn:a\" a='1 > 0'><ns:infCons q=\"<x>\"><ns:cStat>1</ns:cStat>"
        "<ns:infCad><ns:IE>1</ns:IE><ns:infCad>dentro</ns:infCad></ns:infCad>"
        "<![CDATA[<infCad>texto</infCad>]]><ns:infCad/>"
        "<ns:infCad  ><ns:IE>3</ns:IE></ns:infCad ></ns:infCons>"
        "<ns:infCons><ns:infCad><ns:IE>4</ns:IE></ns:infCad></ns:infCons></ns:r>";
    const mensagens::RespostaEmPartes partes(xml, "infCad");
    EXPECT_EQ(partes.Esqueleto(),
              "<?xml version=\"1.0\"?><!-- <infCad>comentário</infCad> -->"
              "<ns:r xmlns:ns=\"urn:a\" a='1 > 0'><ns:infCons q=\"<x>\"><ns:cStat>1</ns:cStat>"
              "<![CDATA[<infCad>texto</infCad>]]></ns:infCons></ns:r>");
    ASSERT_EQ(partes.Quantidade(), 4u);
    std::vector<std::string> lidos;
    for (std::size_t i = 0; i < partes.Quantidade(); ++i) {
        EXPECT_EQ(partes.Ancestrais(i), (std::vector<std::string>{"r", "infCons"}));
        partes.Ler(i, [&](const TOrvoXmlNode *no) {
            lidos.push_back(no->LocalName() + ":" + no->Content());
        });
    }
    EXPECT_EQ(lidos,
              (std::vector<std::string>{"infCad:1dentro", "infCad:", "infCad:3", "infCad:4"}));
    EXPECT_EQ(partes.OrdemDoPai(0), 0u);
    EXPECT_EQ(partes.OrdemDoPai(2), 0u);
    EXPECT_EQ(partes.OrdemDoPai(3), 1u);

    for (const char *quebrado :
         {"<r><infCad></r>", "<r><infCad>", "<r a=\"1></r>", "<r></s>", "<r><!-- </r>", "</r>"}) {
        EXPECT_THROW(mensagens::RespostaEmPartes(quebrado, "infCad"), EOrvoXmlException)
            << quebrado;
    }
}

// Twenty documents that each unpack to just under the cap of one document:
// together they pass the cap of the answer, so the first ones are read and
// the rest refused with a message, promptly.
TEST(RespostaGrande, DistribuicaoComVinteDocumentosNoLimite) {
    const std::string resumo =
        "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>"
        "35240511222333000181550010000005011123456780</chNFe><xNome>";
    const std::string fim = "</xNome><vNF>1.00</vNF></resNFe>";
    std::string documento = resumo;
    documento.append(kTamanhoMaximoDocumentoDistribuido - resumo.size() - fim.size() - 16, 'A');
    documento += fim;
    const std::string dados = base64Encode(compress(documento));
    std::string lote;
    for (int i = 1; i <= 20; ++i)
        lote += "<docZip NSU=\"0000000000000" + std::to_string(10 + i) +
                "\" schema=\"resNFe_v1.01.xsd\">" + dados + "</docZip>";
    TRetDistDFeInt ret;
    ret.Leitor.Arquivo = "<retDistDFeInt versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/"
                         "nfe\"><tpAmb>2</tpAmb><cStat>138</cStat><loteDistDFeInt>" +
                         lote + "</loteDistDFeInt></retDistDFeInt>";
    EXPECT_LT(ret.Leitor.Arquivo.size(), 500u * 1024u);
    const auto tempo = CpuDe([&] {
        try {
            ret.LerXml();
            ADD_FAILURE() << "lida sem erro";
        } catch (const Exception &e) {
            EXPECT_NE(std::string(e.what()).find("excedem juntos 64 MiB"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("NSU 000000000000015"), std::string::npos)
                << e.what();
        }
    });
    EXPECT_LT(tempo, PrazoLinear(std::chrono::seconds(7)));
    const std::size_t cabem = kTamanhoMaximoRespostaDistribuida / documento.size();
    ASSERT_EQ(static_cast<std::size_t>(ret.docZip().Count()), cabem);
    EXPECT_EQ(ret.docZip().Items(0).resDFe.chDFe, "35240511222333000181550010000005011123456780");
    EXPECT_EQ(ret.docZip().Items(static_cast<int>(cabem) - 1).NSU, "000000000000014");
}

// The densest answers the caps let through (every element empty: a tree
// node each, or a part read and kept each) are read in time linear in them
// and in memory well under 256 MiB: the caps are small enough for the
// readers that build a tree of the whole answer or keep every part.
TEST(RespostaGrande, DensasNoLimiteCabemNaMemoria) {
    using mensagens::PorteDaResposta;
    constexpr std::size_t k256MiB = 256u * 1024u * 1024u;
    // As many copies of `elemento` as the caps of `porte` let through, and
    // one more refused.
    auto encher = [](const std::string &abre, const std::string &elemento, const std::string &fecha,
                     PorteDaResposta porte) {
        const std::size_t maximo = mensagens::TamanhoMaximoDaResposta(porte);
        std::size_t elementos = 0;
        for (const std::string &parte : {abre, fecha})
            for (std::size_t i = parte.find('<'); i != std::string::npos;
                 i = parte.find('<', i + 1))
                elementos += parte[i + 1] != '/';
        std::string xml = abre;
        while (xml.size() + elemento.size() + fecha.size() <= maximo &&
               elementos < mensagens::ElementosMaximosDaResposta(porte)) {
            xml += elemento;
            ++elementos;
        }
        EXPECT_EQ(mensagens::RecusaPorTamanho(xml + fecha, porte), "");
        EXPECT_NE(mensagens::RecusaPorTamanho(xml + elemento + fecha, porte), "");
        return xml + fecha;
    };
    struct Caso {
        const char *nome;
        std::string xml;
        std::function<bool(const std::string &)> ler;
    };
    const Caso casos[] = {
        {"status",
         encher("<retConsStatServ versao=\"4.00\"><cStat>107</cStat>", "<a/>", "</retConsStatServ>",
                PorteDaResposta::Curta),
         [](const std::string &xml) {
             TRetConsStatServ ret;
             ret.XmlRetorno = xml;
             return ret.LerXml();
         }},
        {"consulta",
         encher("<retConsSitNFe versao=\"4.00\"><cStat>100</cStat>", "<procEventoNFe/>",
                "</retConsSitNFe>", PorteDaResposta::Consulta),
         [](const std::string &xml) {
             TRetConsSitNFe ret("4.00");
             ret.XmlRetorno = xml;
             return ret.LerXml();
         }},
        {"cadastro",
         encher("<retConsCad versao=\"2.00\"><infCons><cStat>111</cStat>", "<infCad/>",
                "</infCons></retConsCad>", PorteDaResposta::Consulta),
         [](const std::string &xml) {
             TRetConsCad ret;
             ret.XmlRetorno = xml;
             return ret.LerXML();
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::optional<std::size_t> pico;
        EXPECT_LT(CpuDe([&] { pico = PicoDeMemoria([&] { EXPECT_TRUE(caso.ler(caso.xml)); }); }),
                  PrazoLinear(std::chrono::seconds(2)));
        if (pico) {
            EXPECT_LT(*pico, k256MiB) << *pico << ": resposta de " << caso.xml.size() << " bytes";
        }
    }
}

} // namespace
} // namespace orvo
