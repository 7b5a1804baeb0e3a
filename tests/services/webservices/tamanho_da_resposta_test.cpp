// Answers far past what the authority sends, as any way in hands them over
// (here the transmission hook): a status answer of two million empty
// elements, a query answer of two million empty processed events. Each is
// refused for its size before anything reads it, as an answer missing:
// the outcome stays to be settled, with the reason.

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/formas_xml.h"
#include "support/heap_peak.h"
#include "support/services/services_support.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

TEST(TamanhoDaResposta, RespostasGrandesDemaisFicamSemResposta) {
    struct Caso {
        const char *nome;
        std::string resposta;
        std::function<void(TOrvoNFe &)> chamar;
        std::function<const TNFeWebService &(TOrvoNFe &)> servico;
    };
    const std::string chave = teste_servicos::ChaveDeTeste();
    const Caso casos[] = {
        {"status com dois milhões de elementos vazios",
         teste_servicos::EnvelopeSoap(
             "nfeResultMsg", "<retConsStatServ versao=\"4.00\"" + teste_servicos::kNsNFe +
                                 "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>107</cStat>"
                                 "<xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>" +
                                 testing::Repetido("<a/>", 2000000) + "</retConsStatServ>"),
         [](TOrvoNFe &nfe) { nfe.WebServices().StatusServico().Executar(); },
         [](TOrvoNFe &nfe) -> const TNFeWebService & { return nfe.WebServices().StatusServico(); }},
        {"consulta com dois milhões de eventos vazios",
         teste_servicos::EnvelopeSoap(
             "nfeResultMsg", "<retConsSitNFe versao=\"4.00\"" + teste_servicos::kNsNFe +
                                 "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
                                 "<xMotivo>Autorizado</xMotivo><cUF>35</cUF><chNFe>" +
                                 chave + "</chNFe>" +
                                 testing::Repetido("<procEventoNFe/>", 2000000) +
                                 "</retConsSitNFe>"),
         [chave](TOrvoNFe &nfe) { nfe.Consultar(chave); },
         [](TOrvoNFe &nfe) -> const TNFeWebService & { return nfe.WebServices().Consulta(); }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ComponenteDeTeste c;
        ResponderSempre(c, "SP", caso.resposta);
        std::string erro;
        std::optional<std::size_t> pico;
        const auto cpu = testing::CpuDe([&] {
            pico = testing::PicoDeMemoria([&] {
                try {
                    caso.chamar(c.nfe);
                } catch (const EOrvoDFeException &e) {
                    erro = e.what();
                }
            });
        });
        // Refused before it is read: no time nor memory spent on its elements.
        EXPECT_LT(cpu, testing::PrazoLinear(std::chrono::milliseconds(500)));
        if (pico) {
            EXPECT_LT(*pico, 8 * caso.resposta.size());
        }
        const std::string motivo =
            "resposta de " + std::to_string(caso.resposta.size()) + " bytes, acima do limite de ";
        EXPECT_EQ(erro.rfind("Resposta do webservice inválida: " + motivo, 0), 0u) << erro;
        const TNFeWebService &servico = caso.servico(c.nfe);
        EXPECT_TRUE(servico.RespostaIncerta());
        EXPECT_EQ(servico.MotivoIncerteza().rfind(motivo, 0), 0u) << servico.MotivoIncerteza();
    }
}

} // namespace
} // namespace orvo
