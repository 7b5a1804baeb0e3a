// Answers read in parts whose parts sit under ever-changing ancestors, below
// a root with a very large namespace declaration: what the parts need of
// their surroundings is kept once per answer, so the readers take time
// linear in the answer and memory a small multiple of it; surroundings that
// every part would have to carry at that cost are refused with the reason.

#include "services/events/events_test_support.h"
#include "services/events/ret_env_evento.h"
#include "services/messages/message_util.h"
#include "services/messages/ret_adm_csc_nfce.h"
#include "services/messages/ret_cons_cad.h"
#include "services/messages/ret_cons_sit_nfe.h"

#include "platform/exceptions.h"
#include "serialization/dom/xml_document.h"

#include "support/heap_peak.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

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

// As for the other large answers: the most a reader may hold at once.
constexpr std::size_t kMultiploDeMemoria = 16;

// A namespace declaration of about 60 KiB.
std::string DeclaracaoGrande(const std::string &prefixo) {
    return " xmlns" + (prefixo.empty() ? std::string() : ":" + prefixo) +
           "=\"urn:" + std::string(60 * 1024, 'n') + "\"";
}

// `xml` with `declaracao` on its root and, at the end of the root, `n` empty
// `parte` elements, each in a group of its own whose name alternates between
// two, so that no part has the ancestors of the part before it.
std::string Aninhada(std::string xml, const std::string &raiz, const std::string &parte,
                     const std::string &declaracao, int n) {
    const std::size_t abre = xml.find("<" + raiz);
    xml.insert(xml.find('>', abre), declaracao);
    std::string grupos;
    for (int i = 0; i < n; ++i)
        grupos += i % 2 == 0 ? "<a><" + parte + "/></a>" : "<b><" + parte + "/></b>";
    xml.insert(xml.rfind("</" + raiz + ">"), grupos);
    return xml;
}

std::string Csc() {
    std::string xml = "<retAdmCscNFCe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                      "<tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat><xMotivo>Consulta "
                      "realizada</xMotivo>";
    for (int i = 1; i <= 2; ++i)
        xml += "<dadosCsc><idCsc>" + std::to_string(i) +
               "</idCsc><codigoCsc>0123456789ABCDEF0123456789ABCDEF</codigoCsc></dadosCsc>";
    return xml + "</retAdmCscNFCe>";
}

// One reader over the nesting shape: the answer it reads, and how it reads
// it, giving the number of groups read, or nothing when it refused.
struct Leitor {
    std::string nome, raiz, parte, base;
    std::function<std::optional<int>(const std::string &)> ler;
};

std::vector<Leitor> Leitores() {
    return {
        {"consulta com eventos", "retConsSitNFe", "procEventoNFe",
         Fixture("responses", "retConsSitNFe_eventos.xml"),
         [](const std::string &xml) -> std::optional<int> {
             TRetConsSitNFe ret("4.00");
             ret.XmlRetorno = xml;
             if (!ret.LerXml())
                 return std::nullopt;
             EXPECT_EQ(ret.protNFe.nProt, "135240000000501");
             for (int i = 0; i < ret.procEventoNFe.Count(); ++i)
                 EXPECT_EQ(ret.procEventoNFe.Items(i).RetEventoNFe.retEvento.Count(), 1);
             return ret.procEventoNFe.Count();
         }},
        {"lote de eventos", "retEnvEvento", "retEvento",
         Fixture("responses", "retEnvEvento_duas_cce.xml"),
         [](const std::string &xml) -> std::optional<int> {
             TRetEventoNFe ret;
             ret.XmlRetorno = xml;
             if (!ret.LerXml())
                 return std::nullopt;
             EXPECT_EQ(ret.cStat, 128);
             return ret.retEvento.Count();
         }},
        {"cadastro", "retConsCad", "infCad", Fixture("responses", "retConsCad_112.xml"),
         [](const std::string &xml) -> std::optional<int> {
             TRetConsCad ret;
             ret.XmlRetorno = xml;
             if (!ret.LerXML())
                 return std::nullopt;
             EXPECT_EQ(ret.cStat, 112);
             return ret.InfCad.Count();
         }},
        {"CSC", "retAdmCscNFCe", "dadosCsc", Csc(),
         [](const std::string &xml) -> std::optional<int> {
             TRetAdmCSCNFCe ret;
             ret.XmlRetorno = xml;
             if (!ret.LerXml())
                 return std::nullopt;
             EXPECT_EQ(ret.cStat, 150);
             return ret.dadosCsc.Count();
         }},
    };
}

// Reads `xml` with `ler` within a CPU budget of `orcamento` (optimised
// build) and, where allocations can be followed, kMultiploDeMemoria times
// the answer; what `ler` gave.
std::optional<int>
LidoNoOrcamento(const std::string &xml, std::chrono::milliseconds orcamento,
                const std::function<std::optional<int>(const std::string &)> &ler) {
    std::optional<int> lido;
    std::optional<std::size_t> pico;
    EXPECT_LT(CpuDe([&] { pico = PicoDeMemoria([&] { lido = ler(xml); }); }),
              PrazoLinear(orcamento));
    if (pico) {
        EXPECT_LT(*pico, kMultiploDeMemoria * xml.size())
            << *pico << ": resposta de " << xml.size() << " bytes";
    }
    return lido;
}

// The root's large declaration, used by no part, stays out of the parts:
// every reader reads its own groups as it reads them without the nesting,
// and no more, at two sizes in a budget linear in the groups.
TEST(RespostaAninhada, GruposAlternadosSobDeclaracaoGrandeNaRaiz) {
    for (const Leitor &leitor : Leitores()) {
        SCOPED_TRACE(leitor.nome);
        const std::optional<int> esperado = leitor.ler(leitor.base);
        ASSERT_TRUE(esperado.has_value());
        ASSERT_GT(*esperado, 0);
        for (int n : {3000, 6000}) {
            SCOPED_TRACE(n);
            const std::string xml =
                Aninhada(leitor.base, leitor.raiz, leitor.parte, DeclaracaoGrande("x"), n);
            EXPECT_EQ(LidoNoOrcamento(xml, std::chrono::milliseconds(n / 10), leitor.ler),
                      esperado);
        }
    }
}

// A large declaration that every part uses would have to go with each of
// them: the answer is refused, promptly, saying why, by the reader and by
// the answer cut in parts.
TEST(RespostaAninhada, DeclaracaoGrandeUsadaPorCadaParteERecusada) {
    for (const Leitor &leitor : Leitores()) {
        SCOPED_TRACE(leitor.nome);
        const std::string xml =
            Aninhada(leitor.base, leitor.raiz, "g:" + leitor.parte, DeclaracaoGrande("g"), 6000);
        EXPECT_EQ(LidoNoOrcamento(xml, std::chrono::milliseconds(600), leitor.ler), std::nullopt);
        try {
            mensagens::RespostaEmPartes partes(xml, leitor.parte);
            ADD_FAILURE() << "lida sem erro";
        } catch (const EOrvoXmlException &e) {
            EXPECT_NE(std::string(e.what()).find("declarações de namespace grandes demais"),
                      std::string::npos)
                << e.what();
        }
    }
}

// The namespace an element of a part is in, as the parser resolved it.
std::string NamespaceDe(const TOrvoXmlNode *no) {
    const xmlNode *n = no->XmlNode();
    return n->ns != nullptr ? reinterpret_cast<const char *>(n->ns->href) : "";
}

// Each part carries the declarations it uses, from whichever ancestor made
// them and as the nearest one made them, however large the others are.
TEST(RespostaAninhada, ParteLevaAsDeclaracoesQueUsa) {
    const std::string grande = DeclaracaoGrande("x") + DeclaracaoGrande("y");
    const std::string xml = "<r xmlns=\"urn:d\" xmlns:a=\"urn:a1\"" + grande +
                            "><g xmlns:a=\"urn:a2\"><p><a:q>um</a:q></p></g>"
                            "<p><a:q>dois</a:q></p><h xmlns=\"\"><p>tres</p></h>"
                            "<p xmlns:a=\"urn:a3\"><a:q>quatro</a:q></p></r>";
    const mensagens::RespostaEmPartes partes(xml, "p");
    ASSERT_EQ(partes.Quantidade(), 4u);
    EXPECT_EQ(partes.Esqueleto(), "<r xmlns=\"urn:d\" xmlns:a=\"urn:a1\"" + grande +
                                      "><g xmlns:a=\"urn:a2\"></g><h xmlns=\"\"></h></r>");
    std::vector<std::string> lidos;
    for (std::size_t i = 0; i < partes.Quantidade(); ++i)
        partes.Ler(i, [&](const TOrvoXmlNode *p) {
            const TOrvoXmlNode *q = p->Childrens().FindAnyNs("q");
            lidos.push_back(p->Content() + " " + NamespaceDe(p) + " " +
                            (q != nullptr ? NamespaceDe(q) : "-"));
        });
    EXPECT_EQ(lidos, (std::vector<std::string>{"um urn:d urn:a2", "dois urn:d urn:a1", "tres  -",
                                               "quatro urn:d urn:a3"}));
    EXPECT_EQ(partes.Ancestrais(0), (std::vector<std::string>{"r", "g"}));
    EXPECT_EQ(partes.Ancestrais(1), (std::vector<std::string>{"r"}));
    EXPECT_EQ(partes.Ancestrais(2), (std::vector<std::string>{"r", "h"}));
}

// A group that held nothing but parts leaves the skeleton once another of
// its name came before it under the same parent: the first one stays, and
// so does every group with anything else in it (text, a comment, another
// element). The parts keep their ancestors and order all the same.
TEST(RespostaAninhada, EsqueletoSemOsGruposQueSoTinhamPartes) {
    const mensagens::RespostaEmPartes partes("<r><a><p/></a>\n<a> <p/> </a><a><p/>x</a><a><!-- c "
                                             "--><p>1</p></a><a><p/><c/></a><a><p/></a></r>",
                                             "p");
    EXPECT_EQ(partes.Esqueleto(), "<r><a></a>\n<a>x</a><a><!-- c --></a><a><c/></a></r>");
    ASSERT_EQ(partes.Quantidade(), 6u);
    for (std::size_t i = 0; i < partes.Quantidade(); ++i) {
        EXPECT_EQ(partes.Ancestrais(i), (std::vector<std::string>{"r", "a"}));
        EXPECT_EQ(partes.OrdemDoPai(i), i);
    }
    std::string lido;
    partes.Ler(3, [&](const TOrvoXmlNode *p) { lido = p->Content(); });
    EXPECT_EQ(lido, "1");
}

} // namespace
} // namespace orvo
