// Answers that come over HTTPS with the client certificate (the loopback
// server plays the authority, each service's answer a file it serves), under
// their service's caps, in shapes the look before the parser refuses: a
// comment holding "--" and then a document type with hundreds of default
// attributes for an element the answer repeats, and a comment full of "--".
// Each call ends as an answer missing, with the look's reason.

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/formas_xml.h"
#include "support/loopback_https_server.h"
#include "support/services/services_support.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_servicos::ComponenteDeTeste;

// Starts with a space so it can follow the versao attribute directly.
const std::string kNs = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// Wraps an answer in a SOAP 1.2 envelope with an nfeResultMsg body; the result starts with the XML
// declaration.
std::string Envelope(const std::string &conteudo) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg>" +
           conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// A comment whose body holds "--", then an internal DTD subset filled by PadroesDeAtributo(300)
// for the given root. The cases using it also repeat <x/> 200 times inside that root.
std::string ComentarioEDtd(const std::string &raiz) {
    const std::string padroes = testing::PadroesDeAtributo(300);
    return "<!-- a -- b --><!DOCTYPE " + raiz + " [" + padroes + "]>";
}

// The reason expected from the first four cases and the default motivo in casos.
const std::string kComentarioQuebrado =
    "Documento XML recusado: comentário com \"--\" antes do seu fim";

// The folder name carries the process id, and any leftover with that name is removed first. The
// server serves files from it. servicos.ini maps the status and query services of section NFe_SP_H
// to the served URLs, with CRLF line ends.
TEST(RespostasRecusadasPorHttps, FicamSemRespostaComOMotivoDoExame) {
    const fs::path pasta =
        fs::temp_directory_path() / ("orvo-respostas-recusadas-" + std::to_string(::getpid()));
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    testing::LoopbackServerOptions opcoes;
    opcoes.certFile = testing::testServerCertificate().certPem.string();
    opcoes.keyFile = testing::testServerCertificate().keyPem.string();
    opcoes.caFile = testing::testRootCa().certPem.string();
    opcoes.filesDir = pasta.string();
    testing::LoopbackHttpsServer servidor(opcoes);
    writeFile(pasta / "servicos.ini",
              "[NFe_SP_H]\r\nNfeStatusServico_4.00=" + servidor.url("/files/status.xml") +
                  "\r\nNfeConsultaProtocolo_4.00=" + servidor.url("/files/consulta.xml") + "\r\n");

    // 43 digits plus the check digit from DigitoChaveAcesso make the 44-digit key that the query
    // answer names.
    std::string chave = "3526121122233300018155001000000001100000001";
    int digito = 0;
    ASSERT_TRUE(DigitoChaveAcesso(chave, digito));
    chave += static_cast<char>('0' + digito);
    // status and consulta are left open; each case appends its own tail and closing tag.
    const std::string status = "<retConsStatServ versao=\"4.00\"" + kNs +
                               "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>107</cStat>"
                               "<xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>";
    const std::string consulta = "<retConsSitNFe versao=\"4.00\"" + kNs +
                                 "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
                                 "<xMotivo>Autorizado</xMotivo><cUF>35</cUF><chNFe>" +
                                 chave + "</chNFe>";
    // 5000 repetitions of "--" put 10000 hyphens inside one comment.
    const std::string hifens = "<!--" + testing::Repetido("--", 5000) + "-->";
    // What the call raised.
    std::string erro;
    // Returning without an exception counts as a failure. The thrown message goes into erro. The
    // service is returned so its uncertainty state can be read after the throw.
    const auto chamarStatus = [&erro](TOrvoNFe &nfe) -> const TNFeWebService & {
        try {
            nfe.WebServices().StatusServico().Executar();
            ADD_FAILURE() << "resposta recusada tomada por resposta";
        } catch (const EOrvoDFeException &e) {
            erro = e.what();
        }
        return nfe.WebServices().StatusServico();
    };
    const auto chamarConsulta = [&chave, &erro](TOrvoNFe &nfe) -> const TNFeWebService & {
        try {
            nfe.Consultar(chave);
            ADD_FAILURE() << "resposta recusada tomada por resposta";
        } catch (const EOrvoDFeException &e) {
            erro = e.what();
        }
        return nfe.WebServices().Consulta();
    };
    // Only the byte-order-mark case sets its own motivo; the others keep kComentarioQuebrado.
    const struct {
        const char *nome;
        const char *arquivo;
        std::string resposta;
        std::function<const TNFeWebService &(TOrvoNFe &)> chamar;
        std::string motivo = kComentarioQuebrado;
    } casos[] = {
        {"status com comentário quebrado e DTD de padrões", "status.xml",
         Envelope(ComentarioEDtd("retConsStatServ") + status + testing::Repetido("<x/>", 200) +
                  "</retConsStatServ>"),
         chamarStatus},
        {"status com comentário cheio de --", "status.xml",
         Envelope(status + hifens + "</retConsStatServ>"), chamarStatus},
        {"consulta com comentário quebrado e DTD de padrões", "consulta.xml",
         Envelope(ComentarioEDtd("retConsSitNFe") + consulta + testing::Repetido("<x/>", 200) +
                  "</retConsSitNFe>"),
         chamarConsulta},
        {"consulta com comentário cheio de --", "consulta.xml",
         Envelope(consulta + hifens + "</retConsSitNFe>"), chamarConsulta},
        // Two byte-order marks before attributes past the limit: whatever
        // takes the marks off, the look still sees the attributes.
        {"consulta com duas marcas de ordem de bytes", "consulta.xml",
         "\xEF\xBB\xBF\xEF\xBB\xBF" +
             Envelope(consulta + "<x" + testing::Atributos(5000) + "/></retConsSitNFe>"),
         chamarConsulta, "Documento XML recusado: elemento <x> com mais de 64 atributos"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The file is rewritten before a fresh component is built, so each case's call reads only
        // its own answer. erro is cleared below so that a case that does not throw fails the
        // comparison.
        writeFile(pasta / caso.arquivo, caso.resposta);
        ComponenteDeTeste c;
        auto &cfg = c.nfe.Configuracoes();
        cfg.Arquivos().SetIniServicos((pasta / "servicos.ini").string());
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.Arquivos().Salvar = false;
        erro.clear();
        const TNFeWebService &servico = caso.chamar(c.nfe);
        // The exception message is the fixed prefix plus the reason. The service marks its answer
        // as uncertain and gives that same reason.
        EXPECT_EQ(erro, "Resposta do webservice inválida: " + caso.motivo);
        EXPECT_TRUE(servico.RespostaIncerta());
        EXPECT_EQ(servico.MotivoIncerteza(), caso.motivo);
    }
    fs::remove_all(pasta);
}

} // namespace
} // namespace orvo
