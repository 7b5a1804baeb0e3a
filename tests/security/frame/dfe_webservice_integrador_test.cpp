/*
 * Drives a status-service call through the integrator route instead of HTTPS, with both ends
 * simulated inside the test. The fixture points a TOrvoIntegrador at an in/out folder pair under a
 * temporary folder and gives it a fake timer. Every sleep of that timer runs the folder side,
 * which takes the command file the integrator wrote, keeps its text in `comando`, and writes a
 * reply carrying `retorno`. ServicoPeloIntegrador supplies the service's URL, action and message
 * and names the integrator component and method, so Executar builds the envelope, sends it as a
 * command and parses the reply. The last two tests check that the component–integrator link is
 * undone whichever side is destroyed first.
 */
#include "security/frame/frame_fakes.h"

#include "platform/util/crypto.h"
#include "platform/util/files.h"
#include "security/frame/dfe_webservice.h"
#include "security/integrator/orvo_integrador.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace orvo {
namespace {

using testing::ComponenteTeste;
using testing::PastaTemporaria;
namespace fs = std::filesystem;

// The message body the service sends; the first test finds it again inside the envelope that
// travels base64-encoded in the command.
const std::string kDados = "<consStatServ versao=\"4.00\"><tpAmb>2</tpAmb></consStatServ>";

// Status service whose overrides supply every piece Executar asks for; the reply the tests check
// comes from the folder side, not from the URL set here.
class ServicoPeloIntegrador : public TDFeWebService {
public:
    using TDFeWebService::TDFeWebService;
    std::string NomeClasse() const override { return "TNFeStatusServicoTeste"; }

protected:
    void DefinirURL() override {
        FPURL = "https://127.0.0.1:1/ws/NfeStatusServico4";
        FPVersaoServico = "4.00";
    }
    void DefinirServicoEAction() override {
        FPServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
        FPSoapAction = FPServico + "/nfeStatusServicoNF";
    }
    void DefinirDadosMsg() override { FPDadosMsg = kDados; }
    std::string GerarVersaoDadosSoap() override { return "<versaoDados>4.00</versaoDados>"; }
    // Runs the base preparation first, then overrides component and method. The first test expects
    // the method in the command as HNfeStatusServico2Soap12, with an H in front of the name given
    // here.
    void PrepararParametrosIntegrador() override {
        TDFeWebService::PrepararParametrosIntegrador();
        FPDFeOwner.Integrador()->NomeComponente = "NFCE";
        FPDFeOwner.Integrador()->SetNomeMetodo("NfeStatusServico2Soap12", true);
    }
    // Copies the raw reply into the returned text and counts the call as successful only when
    // status 107 appears in it.
    bool TratarResposta() override {
        FPRetWS = FPRetornoWS;
        return FPRetornoWS.find("<cStat>107</cStat>") != std::string::npos;
    }
};

// Steady time that moves on every wait; the folder side then answers the
// command waiting in the input folder with the reply the test set.
class TempoComIntegrador final : public IntegratorTimer {
public:
    std::chrono::steady_clock::time_point now() override { return agora_; }
    // Advances the clock by exactly the requested wait instead of blocking, then lets the folder
    // side answer. A polling loop in the integrator therefore finds its reply after a wait, and no
    // real time passes.
    void sleep(std::chrono::milliseconds d) override {
        agora_ += d;
        ladoDoIntegrador();
    }
    // Starts as a no-op, so waits that happen before the fixture installs its handler do nothing.
    std::function<void()> ladoDoIntegrador = [] {};

private:
    // Starts at the clock's epoch; only sleep moves it.
    std::chrono::steady_clock::time_point agora_{};
};

class RotaIntegrador : public ::testing::Test {
protected:
    RotaIntegrador() {
        // Saving is turned off so the calls write no files, and UF SP is what the first test
        // expects to arrive as cUF 35.
        dfe.Configuracoes().Geral().Salvar = false;
        dfe.Configuracoes().WebServices().SetUF("SP");
        fs::create_directories(pasta.caminho() / "in");
        fs::create_directories(pasta.caminho() / "out");
        integrador->SetPastaInput((pasta.caminho() / "in").string());
        integrador->SetPastaOutput((pasta.caminho() / "out").string());
        integrador->SetTimer(tempo);
        // Each .xml file in the input folder is read into `comando` and removed, and a reply named
        // r.xml is written to the output folder. The reply echoes the integrator's current session
        // number in Identificador, with `retorno` inside its retorno element.
        tempo.ladoDoIntegrador = [this] {
            for (const auto &e : fs::directory_iterator(pasta.caminho() / "in")) {
                if (e.path().extension() != ".xml")
                    continue;
                comando = readFile(e.path());
                fs::remove(e.path());
                std::ofstream(pasta.caminho() / "out" / "r.xml")
                    << "<Integrador><Identificador><Valor>" << integrador->NumeroSessao()
                    << "</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo><Valor>ok"
                       "</Valor></IntegradorResposta><Resposta><retorno>"
                    << retorno << "</retorno></Resposta></Integrador>";
            }
        };
        // Linked last, after the folders and the timer have been set on the integrator.
        dfe.SetIntegrador(integrador.get());
    }

    // Returns the text between <Valor> and </Valor> of the named parameter in the captured
    // command, or the marker <ausente> when the parameter is missing. A failed expectation then
    // prints a readable value instead of a slice of the whole command.
    std::string parametro(const std::string &nome) const {
        const std::string abre = "<Parametro><Nome>" + nome + "</Nome><Valor>";
        const std::size_t p = comando.find(abre);
        if (p == std::string::npos)
            return "<ausente>";
        const std::size_t inicio = p + abre.size();
        return comando.substr(inicio, comando.find("</Valor>", inicio) - inicio);
    }

    PastaTemporaria pasta;
    ComponenteTeste dfe;
    TempoComIntegrador tempo;
    // Held by pointer so a test can destroy the integrator while the component still exists.
    std::unique_ptr<TOrvoIntegrador> integrador = std::make_unique<TOrvoIntegrador>();
    std::string comando;
    std::string retorno;
};

TEST_F(RotaIntegrador, EnvelopeGoesAsBase64AndTheSeventhPartIsTheAnswer) {
    const std::string soap = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
    // Seven pipe-separated fields; the seventh is the base64 of the SOAP reply, and the test
    // expects RetornoWS to be that reply decoded.
    retorno = "1|0|Processado|a|b|c|" + base64Encode(soap);
    ServicoPeloIntegrador ws(dfe);
    EXPECT_TRUE(ws.Executar());
    EXPECT_EQ(ws.RetornoWS(), soap);

    // The command must open with the component and the method and list numeroSessao as the first
    // parameter; the full command is printed on failure.
    EXPECT_NE(comando.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico2Soap12\">"
                           "<Parametros><Parametro><Nome>numeroSessao</Nome>"),
              std::string::npos)
        << comando;
    EXPECT_EQ(parametro("numeroSessao"), std::to_string(integrador->NumeroSessao()));
    EXPECT_EQ(parametro("versaoDados"), "4.00");
    EXPECT_EQ(parametro("cUF"), "35");
    EXPECT_LT(comando.find("<Nome>numeroSessao</Nome>"), comando.find("<Nome>versaoDados</Nome>"));
    // The dados parameter is the whole SOAP envelope in base64, and that envelope carries kDados.
    EXPECT_EQ(base64Decode(parametro("dados")), ws.EnvelopeSoap());
    EXPECT_NE(ws.EnvelopeSoap().find(kDados), std::string::npos);
}

TEST_F(RotaIntegrador, ShortRepliesAndPartsThatAreNotBase64) {
    struct Caso {
        std::string retorno, erro, retornoWS;
    };
    // Replies with two fields, or with no pipes at all, are invalid. The three- and six-field
    // replies raise their third field as the error. With seven fields the seventh becomes
    // RetornoWS, and it is kept as it arrived when it is not base64, as in the plain XML and
    // abc=== cases.
    for (const Caso &c : {Caso{"1|0", "Resposta do Integrador inválida", ""},
                          Caso{"sem barras", "Resposta do Integrador inválida", ""},
                          Caso{"1|0|Rejeicao: certificado", "Rejeicao: certificado", ""},
                          Caso{"1|0|Falha|a|b|c", "Falha", ""},
                          Caso{"1|0|ok|a|b|c|<cStat>107</cStat>", "", "<cStat>107</cStat>"},
                          Caso{"1|0|ok|a|b|c|abc===", "", "abc==="}}) {
        SCOPED_TRACE(c.retorno);
        retorno = c.retorno;
        ServicoPeloIntegrador ws(dfe);
        // A case either finishes with no error expected and the given RetornoWS, or throws an
        // exception whose text contains the expected error. A new service object per case keeps
        // state from passing between cases.
        try {
            ws.Executar();
            EXPECT_EQ(c.erro, "");
            EXPECT_EQ(ws.RetornoWS(), c.retornoWS);
        } catch (const std::exception &e) {
            EXPECT_NE(c.erro, "");
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
    }
}

TEST_F(RotaIntegrador, LinkClearsItselfWhenTheIntegratorIsDestroyed) {
    ServicoPeloIntegrador ws(dfe);
    EXPECT_TRUE(dfe.UsaIntegrador());
    EXPECT_TRUE(ws.UsaIntegrador());
    // Clear on the service empties the method name left on the shared integrator.
    integrador->NomeMetodo = "algo";
    ws.Clear();
    EXPECT_EQ(integrador->NomeMetodo, "");
    // Destroying the integrator unlinks it from the component, and through the component from the
    // service, so both report no integrator and the pointer reads null.
    integrador.reset();
    EXPECT_FALSE(dfe.UsaIntegrador());
    EXPECT_FALSE(ws.UsaIntegrador());
    EXPECT_EQ(dfe.Integrador(), nullptr);
}

TEST(RotaIntegradorVinculo, ComponentDestroyedFirstNoLongerListens) {
    auto integrador = std::make_unique<TOrvoIntegrador>();
    ComponenteTeste segundo;
    {
        // Both components register with the same integrator; the first one unregisters when its
        // scope closes.
        ComponenteTeste primeiro;
        primeiro.SetIntegrador(integrador.get());
        segundo.SetIntegrador(integrador.get());
    }
    // A listener left behind by the first component would write into freed
    // memory here (the test build runs under AddressSanitizer).
    integrador.reset();
    EXPECT_FALSE(segundo.UsaIntegrador());
}

} // namespace
} // namespace orvo
