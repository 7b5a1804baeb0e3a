// Answers under their service's caps whose shape the look before the parser
// refuses: a comment holding "--" and then a document type with hundreds of
// default attributes for an element the answer repeats (libxml2 stops
// calling back at the comment, but still adds the defaults to every such
// element), and a comment full of "--" (libxml2 copies the comment again at
// each one). Each is refused with the look's reason, as an answer missing:
// the outcome stays to be settled.

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/formas_xml.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

std::string Envelope(const std::string &conteudo) {
    return teste_servicos::EnvelopeSoap("nfeResultMsg", conteudo);
}

// The prolog of the shape: the broken comment, then the document type with
// `n` defaults for <x>.
std::string ComentarioEDtd(const std::string &raiz, int n) {
    return "<!-- a -- b --><!DOCTYPE " + raiz + " [" + testing::PadroesDeAtributo(n) + "]>";
}

TEST(RespostasRecusadas, FormasQueOExameRecusaFicamSemResposta) {
    const std::string chave = teste_servicos::ChaveDeTeste();
    const std::string status = "<retConsStatServ versao=\"4.00\"" + teste_servicos::kNsNFe +
                               "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>107</cStat>"
                               "<xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>";
    const std::string consulta = "<retConsSitNFe versao=\"4.00\"" + teste_servicos::kNsNFe +
                                 "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
                                 "<xMotivo>Autorizado</xMotivo><cUF>35</cUF><chNFe>" +
                                 chave + "</chNFe>";
    const auto chamarStatus = [](TOrvoNFe &nfe) { nfe.WebServices().StatusServico().Executar(); };
    const auto servicoStatus = [](TOrvoNFe &nfe) -> const TNFeWebService & {
        return nfe.WebServices().StatusServico();
    };
    const auto chamarConsulta = [chave](TOrvoNFe &nfe) { nfe.Consultar(chave); };
    const auto servicoConsulta = [](TOrvoNFe &nfe) -> const TNFeWebService & {
        return nfe.WebServices().Consulta();
    };
    const std::string comentario = "Documento XML recusado: comentário com \"--\" antes do seu fim";
    struct Caso {
        const char *nome;
        std::string resposta;
        std::function<void(TOrvoNFe &)> chamar;
        std::function<const TNFeWebService &(TOrvoNFe &)> servico;
        std::string motivo;
    };
    const Caso casos[] = {
        {"status com comentário quebrado e DTD de padrões",
         Envelope(ComentarioEDtd("retConsStatServ", 300) + status + testing::Repetido("<x/>", 200) +
                  "</retConsStatServ>"),
         chamarStatus, servicoStatus, comentario},
        {"status com comentário cheio de --",
         Envelope(status + "<!--" + testing::Repetido("--", 5000) + "--></retConsStatServ>"),
         chamarStatus, servicoStatus, comentario},
        {"consulta com comentário quebrado e DTD de padrões",
         Envelope(ComentarioEDtd("retConsSitNFe", 300) + consulta + testing::Repetido("<x/>", 200) +
                  "</retConsSitNFe>"),
         chamarConsulta, servicoConsulta, comentario},
        {"consulta com comentário cheio de --",
         Envelope(consulta + "<!--" + testing::Repetido("--", 5000) + "--></retConsSitNFe>"),
         chamarConsulta, servicoConsulta, comentario},
        {"status com DTD", Envelope("<!DOCTYPE retConsStatServ>" + status + "</retConsStatServ>"),
         chamarStatus, servicoStatus, "Documento XML com DTD não é aceito"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ComponenteDeTeste c;
        ResponderSempre(c, "SP", caso.resposta);
        std::string erro;
        try {
            caso.chamar(c.nfe);
            ADD_FAILURE() << "resposta recusada tomada por resposta";
        } catch (const EOrvoDFeException &e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, "Resposta do webservice inválida: " + caso.motivo);
        const TNFeWebService &servico = caso.servico(c.nfe);
        EXPECT_TRUE(servico.RespostaIncerta());
        EXPECT_EQ(servico.MotivoIncerteza(), caso.motivo);
    }
}

} // namespace
} // namespace orvo
