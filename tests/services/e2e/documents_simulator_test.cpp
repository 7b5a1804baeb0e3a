// A signed NF-e and a signed NFC-e of the document collection, each put into
// a hand-made enviNFe and posted through the one-call frame to the authority
// simulator over TLS with the client certificate: both are authorised, so
// schema, signature, certificate and the NFC-e QR-code hash under the CSC
// the simulator holds are all accepted.

#include "security/frame/dfe_webservice.h"
#include "services/orvo_nfe.h"
#include "support/serialization/nfe_writer_support.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

// Posts a signed NF-e or NFC-e through AutorizacaoTeste, after loteCom has wrapped it into a
// synchronous enviNFe with batch 1. The overrides supply the service URL from the simulator's
// table, the SOAP action, the message body and the reading of retEnviNFe. TratarResposta keeps the
// retEnviNFe, copies out its protNFe and succeeds only on batch status 104, after which autorizar
// checks the protocol's status, key and digest. conteudo, used for those checks, returns the text
// of the first attribute-less <tag> element, or an empty string when that opening tag is missing.
// Each test gets its own simulator seeded with a CSC and a component set up for it.
std::string conteudo(const std::string &xml, const std::string &tag) {
    const auto ini = xml.find("<" + tag + ">");
    if (ini == std::string::npos)
        return {};
    // Skips "<", the name and ">"; for cStat that is 5 + 2 = 7 characters past ini.
    const auto valor = ini + tag.size() + 2;
    // Without a closing tag, npos minus valor stays huge and substr returns the rest of the text.
    return xml.substr(valor, xml.find("</" + tag + ">", valor) - valor);
}

// The synchronous batch send, reduced to what the frame needs.
class AutorizacaoTeste : public TDFeWebService {
public:
    // Model and batch are kept for DefinirURL and DefinirDadosMsg.
    AutorizacaoTeste(TOrvoNFe &dono, std::string modelo, std::string enviNFe)
        : TDFeWebService(dono), modelo_(std::move(modelo)), enviNFe_(std::move(enviNFe)) {}

    std::string NomeClasse() const override { return "AutorizacaoTeste"; }

    // Empty until TratarResposta finds a protNFe in the answer.
    std::string protNFe;

protected:
    void DefinirURL() override {
        double versao = 4.0;
        // Looks up the authorisation service of the given model for SP homologation, version 4.0,
        // and writes it into FPURL.
        FPDFeOwner.LerServicoDeParams(modelo_, "SP", TpcnTipoAmbiente::taHomologacao,
                                      "NfeAutorizacao", versao, FPURL);
        FPVersaoServico = "4.00";
    }
    void DefinirServicoEAction() override {
        FPServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
        FPSoapAction = FPServico + "/nfeAutorizacaoLote";
        // No header element is set, so the envelope goes without a SOAP header.
        FPHeaderElement.clear();
    }
    void DefinirDadosMsg() override { FPDadosMsg = enviNFe_; }
    bool TratarResposta() override {
        const auto inicio = FPRetornoWS.find("<retEnviNFe");
        const auto fim = FPRetornoWS.find("</retEnviNFe>");
        // Without both tags the answer counts as failed.
        if (inicio == std::string::npos || fim == std::string::npos)
            return false;
        // 13 is the length of "</retEnviNFe>", so the closing tag is kept.
        FPRetWS = FPRetornoWS.substr(inicio, fim + 13 - inicio);
        const auto prot = FPRetWS.find("<protNFe");
        if (prot != std::string::npos)
            protNFe = FPRetWS.substr(prot, FPRetWS.find("</protNFe>", prot) + 10 - prot);
        return conteudo(FPRetWS, "cStat") == "104";
    }

private:
    std::string modelo_;
    std::string enviNFe_;
};

std::string loteCom(const std::string &xmlAssinado) {
    // The XML declaration is cut through its "?>" because a declaration cannot appear inside the
    // enviNFe element.
    const std::string semDeclaracao = xmlAssinado.starts_with("<?xml")
                                          ? xmlAssinado.substr(xmlAssinado.find("?>") + 2)
                                          : xmlAssinado;
    return "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
           "<idLote>1</idLote><indSinc>1</indSinc>" +
           semDeclaracao + "</enviNFe>";
}

class DocumentosNoSimulador : public ::testing::Test {
protected:
    DocumentosNoSimulador() {
        // The CSC is seeded on the simulator so it can check the NFC-e QR-code hash.
        sim.seedCsc("11222333", 1, teste_servicos::kCSCTeste);
        auto &cfg = t.nfe.Configuracoes();
        cfg.Arquivos().SetIniServicos(sim.tablePath().string());
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.WebServices().Salvar = false;
        // Saving is off on both sides, so these tests write nothing to disk.
        cfg.Arquivos().Salvar = false;
    }

    void autorizar(NotaFiscal &nota, const std::string &modelo) {
        nota.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        nota.Assinar();
        nota.Validar();
        AutorizacaoTeste servico(t.nfe, modelo, loteCom(nota.XMLAssinado()));
        // A failing ASSERT returns from autorizar only; the calling test keeps running.
        ASSERT_TRUE(servico.Executar()) << servico.RetornoWS();
        EXPECT_EQ(conteudo(servico.protNFe, "cStat"), "100") << servico.protNFe;
        EXPECT_EQ(conteudo(servico.protNFe, "chNFe"), nota.NumID());
        // The protocol's digVal must equal the digest of the signature that was sent.
        EXPECT_EQ(conteudo(servico.protNFe, "digVal"), nota.NFe().signature.DigestValue);
    }

    testing::AuthoritySimulator sim;
    teste_servicos::ComponenteDeTeste t;
};

TEST_F(DocumentosNoSimulador, SignedNFeIsAuthorised) {
    autorizar(t.AdicionarNFe(), "NFe");
}

TEST_F(DocumentosNoSimulador, SignedNFCeWithItsQRCodeIsAuthorised) {
    NotaFiscal &nota = t.AdicionarNFCe();
    autorizar(nota, "NFCe");
    EXPECT_NE(nota.NFe().infNFeSupl.qrCode.find("|2|2|1|"), std::string::npos)
        << nota.NFe().infNFeSupl.qrCode;
}

TEST_F(DocumentosNoSimulador, NFCeHashedUnderAnotherCSCIsRefused) {
    // A CSC other than the seeded one, so the QR hash cannot match.
    t.nfe.Configuracoes().Geral().SetCSC("OUTRO-CSC-QUALQUER");
    NotaFiscal &nota = t.AdicionarNFCe();
    nota.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nota.Assinar();
    AutorizacaoTeste servico(t.nfe, "NFCe", loteCom(nota.XMLAssinado()));
    // The result of Executar is ignored; only the protocol status 464 is checked.
    servico.Executar();
    EXPECT_EQ(conteudo(servico.protNFe, "cStat"), "464") << servico.RetornoWS();
}

} // namespace
} // namespace orvo
