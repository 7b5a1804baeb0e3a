// An answer the CSC administration or the distribution cannot read (the
// result element present, but no status in it): the call ends as an
// undetermined outcome with its reason, never as a refusal without text.

#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

TEST(RespostasIlegiveis, SemStatusEhSituacaoIndefinidaComOMotivo) {
    struct Caso {
        const char *nome;
        std::string resposta;
        std::function<void(TOrvoNFe &)> chamar;
        std::function<const TNFeWebService &(TOrvoNFe &)> servico;
        std::string motivo;
        TpcnModeloDF modelo; // NFC-e codes at a state; distribution at the national one
    };
    const auto csc = [](TOrvoNFe &nfe) {
        nfe.AdministrarCSC("11222333", TpcnIndOperacao::ioConsultaCSC, 0, "");
    };
    const auto servicoCsc = [](TOrvoNFe &nfe) -> const TNFeWebService & {
        return nfe.WebServices().AdministrarCSCNFCe();
    };
    const auto distribuicao = [](TOrvoNFe &nfe) {
        nfe.DistribuicaoDFePorUltNSU(35, "11222333000181", "0");
    };
    const auto servicoDist = [](TOrvoNFe &nfe) -> const TNFeWebService & {
        return nfe.WebServices().DistribuicaoDFe();
    };
    const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    const Caso casos[] = {
        {"CSC sem cStat",
         teste_servicos::EnvelopeSoap("admCscNFCeResult", "<retAdmCscNFCe versao=\"1.00\"" + ns +
                                                              "><tpAmb>2</tpAmb></retAdmCscNFCe>"),
         csc, servicoCsc, "retorno da administração do CSC sem cStat", TpcnModeloDF::moNFCe},
        {"CSC que não é XML",
         teste_servicos::EnvelopeSoap("admCscNFCeResult", "Servico em manutencao"), csc, servicoCsc,
         "retorno da administração do CSC sem cStat", TpcnModeloDF::moNFCe},
        {"distribuição sem cStat",
         teste_servicos::EnvelopeSoap("nfeDistDFeInteresseResult",
                                      "<retDistDFeInt versao=\"1.01\"" + ns +
                                          "><tpAmb>2</tpAmb></retDistDFeInt>"),
         distribuicao, servicoDist, "retorno da distribuição sem cStat", TpcnModeloDF::moNFe},
        {"distribuição que não é XML",
         teste_servicos::EnvelopeSoap("nfeDistDFeInteresseResult", "Servico em manutencao"),
         distribuicao, servicoDist, "retorno da distribuição sem cStat", TpcnModeloDF::moNFe},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ComponenteDeTeste c;
        c.nfe.Configuracoes().Geral().SetModeloDF(caso.modelo);
        ResponderSempre(c, "AM", caso.resposta);
        try {
            caso.chamar(c.nfe);
            ADD_FAILURE() << "resposta ilegível tomada por resposta";
        } catch (const EOrvoDFeException &e) {
            EXPECT_EQ(std::string(e.what()), "Resposta do webservice inválida: " + caso.motivo);
        }
        const TNFeWebService &servico = caso.servico(c.nfe);
        EXPECT_TRUE(servico.RespostaIncerta());
        EXPECT_EQ(servico.MotivoIncerteza(), caso.motivo);
    }
}

} // namespace
} // namespace orvo
