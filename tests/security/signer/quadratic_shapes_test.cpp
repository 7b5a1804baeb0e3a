// Shapes no invoice, event or answer holds, which the XML parser or the
// canonicalisation before a digest would read in time quadratic in their
// size: an element with a hundred thousand attributes, a hundred thousand
// namespace declarations used by as many prefixed elements, thousands of
// declarations in scope of every element of a signed part. Every way into
// the parser refuses them at once, with the reason.

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "security/signer/schema_validator.h"
#include "security/signer/xml_signer_core.h"
#include "serialization/dom/xml_document.h"
#include "serialization/reader/nfe_reader.h"
#include "support/security/signer_test_support.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace orvo {
namespace {

using namespace orvo::testing;

constexpr const char *kRecusado = "Documento XML recusado: ";

// `n` attributes a0="" a1="" ..., each after a blank.
std::string Attributes(int n, const std::string &prefix = "a", const std::string &value = "") {
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * (prefix.size() + value.size() + 10));
    for (int i = 0; i < n; ++i)
        out += " " + prefix + std::to_string(i) + "=\"" + value + "\"";
    return out;
}

// `n` empty elements, named with prefix p0, p1, ... or all alike.
std::string Elements(int n, const std::string &prefix) {
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * (prefix.size() + 12));
    for (int i = 0; i < n; ++i)
        out += "<" + (prefix.empty() ? std::string("x") : prefix + std::to_string(i) + ":x") + "/>";
    return out;
}

class QuadraticShapes : public ::testing::Test {
protected:
    CertificateCryptoPort crypto{TaxpayerCertificate()};

    std::string SignedInvoice() {
        xmlsign::SignRequest request;
        request.docElement = "NFe";
        request.infElement = "infNFe";
        return xmlsign::Sign(NfeWithItems(1), request, crypto);
    }
};

// One way into the parser: true when it refused the text with a reason that
// starts as the pre-scan's.
struct Entrada {
    const char *nome;
    std::function<std::string(const std::string &)> ler; // the error text, empty when read
};

std::vector<Entrada> Entradas(xmlsign::SignCryptoPort &crypto) {
    auto erro = [](const std::function<void()> &f) -> std::string {
        try {
            f();
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    };
    return {
        {"documento",
         [=](const std::string &xml) {
             return erro([&] { TOrvoXmlDocument().LoadFromXml(xml); });
         }},
        {"arquivo",
         [=](const std::string &xml) {
             const auto arquivo = std::filesystem::temp_directory_path() /
                                  ("orvo-formas-" + std::to_string(::getpid()) + ".xml");
             writeFile(arquivo, xml);
             std::string e = erro([&] { TOrvoXmlDocument().LoadFromFile(arquivo.string()); });
             std::filesystem::remove(arquivo);
             return e;
         }},
        {"fragmento",
         [=](const std::string &xml) {
             return erro([&] {
                 TOrvoXmlDocument doc("r", "", "");
                 doc.Root()->ImportXml(xml.starts_with("<?xml") ? xml.substr(xml.find("?>") + 2)
                                                                : xml);
             });
         }},
        {"leitor da NF-e",
         [=](const std::string &xml) {
             return erro([&] {
                 TNFe nfe;
                 TNFeR leitor(nfe);
                 leitor.Leitor.Arquivo = xml;
                 leitor.LerXml();
             });
         }},
        {"verificação da assinatura",
         [&crypto](const std::string &xml) {
             std::string msg;
             return xmlsign::Verify(xml, msg, "infNFe", crypto) ? std::string() : msg;
         }},
        {"forma canônica",
         [=](const std::string &xml) {
             return erro([&] { xmlsign::CanonicalElement(xml, "infNFe"); });
         }},
        {"assinatura",
         [erro, &crypto](const std::string &xml) {
             return erro([&] {
                 xmlsign::SignRequest request;
                 request.docElement = "NFe";
                 request.infElement = "infNFe";
                 xmlsign::Sign(xml, request, crypto);
             });
         }},
        {"schema",
         [](const std::string &xml) {
             std::string msg;
             return ValidarXmlComSchema(xml, kNfeSchema, msg) ? std::string() : msg;
         }},
    };
}

void RecusadoDepressa(const std::string &xml, xmlsign::SignCryptoPort &crypto,
                      const std::string &motivo, std::chrono::milliseconds prazo) {
    for (const Entrada &entrada : Entradas(crypto)) {
        SCOPED_TRACE(entrada.nome);
        std::string erro;
        EXPECT_LT(CpuDe([&] { erro = entrada.ler(xml); }), PrazoLinear(prazo));
        EXPECT_NE(erro.find(kRecusado + motivo), std::string::npos) << erro.substr(0, 300);
    }
}

TEST_F(QuadraticShapes, CemMilAtributosNumElemento) {
    const std::string xml =
        ReplaceFirst(SignedInvoice(), "<infNFe ", "<infNFe" + Attributes(100000) + " ");
    RecusadoDepressa(xml, crypto, "elemento <infNFe> com mais de 64 atributos",
                     std::chrono::milliseconds(500));
}

// The declarations all on the root, the elements that use them inside it.
TEST_F(QuadraticShapes, CemMilNamespacesUsadosPorOutrosTantosElementos) {
    std::string xml =
        ReplaceFirst(SignedInvoice(), "<NFe ", "<NFe" + Attributes(100000, "xmlns:p", "u") + " ");
    xml = ReplaceFirst(xml, "</NFe>", Elements(100000, "p") + "</NFe>");
    RecusadoDepressa(xml, crypto, "elemento <NFe> com mais de 64 atributos",
                     std::chrono::milliseconds(500));
}

// Few declarations on each element, but four thousand in scope of the
// innermost one, where a hundred thousand elements use the outermost
// prefix: each would be looked up through all of them.
TEST_F(QuadraticShapes, QuatroMilNamespacesEmVigorPorAninhamento) {
    std::string abre;
    std::string fecha;
    for (int nivel = 0; nivel < 200; ++nivel) {
        abre += "<g" + Attributes(20, "xmlns:q" + std::to_string(nivel) + "_", "u") + ">";
        fecha += "</g>";
    }
    std::string usos;
    for (int i = 0; i < 100000; ++i)
        usos += "<q0_0:x/>";
    const std::string xml =
        ReplaceFirst(SignedInvoice(), "</infNFe>", abre + usos + fecha + "</infNFe>");
    RecusadoDepressa(xml, crypto, "elemento <g> com mais de 32 declarações de namespace em vigor",
                     std::chrono::milliseconds(500));
}

// Thousands of declarations on the invoice's root and thousands of empty
// elements in the signed part: its canonical form would sort them again
// for every element. Twice the size takes at most about twice the time.
TEST_F(QuadraticShapes, FormaCanonicaComMilharesDeDeclaracoesEmDoisTamanhos) {
    const std::string assinada = SignedInvoice();
    for (const int n : {2000, 4000}) {
        SCOPED_TRACE(n);
        std::string xml =
            ReplaceFirst(assinada, "<NFe ", "<NFe" + Attributes(n, "xmlns:p", "urn:p") + " ");
        xml = ReplaceFirst(xml, "</infNFe>", Elements(2 * n, "") + "</infNFe>");
        std::string msg;
        EXPECT_LT(CpuDe([&] { EXPECT_FALSE(xmlsign::Verify(xml, msg, "infNFe", crypto)); }),
                  PrazoLinear(std::chrono::milliseconds(50 * n / 1000)));
        EXPECT_EQ(msg, std::string(kRecusado) + "elemento <NFe> com mais de 64 atributos");
    }
}

// A document type whose default attributes libxml2 adds to every element of
// their name, each costing the square of their number, hidden behind a
// comment the parser stops calling back at; a comment full of "--", copied
// again at each one. Every way into the parser refuses both with the look's
// own reason, which it gives before libxml2 reads a byte.
TEST_F(QuadraticShapes, DtdAposComentarioQuebradoEComentarioCheioDeHifens) {
    std::string padroes;
    for (int i = 0; i < 300; ++i)
        padroes += "<!ATTLIST det a" + std::to_string(i) + " CDATA \"" + std::to_string(i) + "\">";
    const std::string assinada = SignedInvoice();
    std::string hifens;
    for (int i = 0; i < 2000; ++i)
        hifens += "--";
    const struct {
        const char *nome;
        std::string xml;
    } casos[] = {
        {"comentário com -- e DTD com padrões",
         ReplaceFirst(assinada, "<NFe ", "<!-- a -- b --><!DOCTYPE NFe [" + padroes + "]><NFe ")},
        {"comentário cheio de --",
         ReplaceFirst(assinada, "</infNFe>", "<!--" + hifens + "--></infNFe>")},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const Entrada &entrada : Entradas(crypto)) {
            SCOPED_TRACE(entrada.nome);
            EXPECT_NE(entrada.ler(caso.xml).find(std::string(kRecusado) +
                                                 "comentário com \"--\" antes do seu fim"),
                      std::string::npos);
        }
    }
}

// A tag written inside a CDATA section is text: its attributes are nobody's.
TEST_F(QuadraticShapes, SecaoCdataComTagDe65AtributosPassa) {
    const std::string nfe =
        ReplaceFirst(NfeWithItems(1), "<xNome>", "<xNome><![CDATA[<x" + Attributes(65) + "/>]]>");
    xmlsign::SignRequest request;
    request.docElement = "NFe";
    request.infElement = "infNFe";
    const std::string assinada = xmlsign::Sign(nfe, request, crypto);
    std::string msg;
    EXPECT_TRUE(xmlsign::Verify(assinada, msg, "infNFe", crypto)) << msg;
    TOrvoXmlDocument doc;
    EXPECT_NO_THROW(doc.LoadFromXml(nfe));
}

// What a genuine document holds passes: a SOAP answer with every
// declaration an authority writes, an invoice with its signature.
TEST_F(QuadraticShapes, DocumentosComunsPassam) {
    const std::string resposta =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeResultMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><retConsStatServ "
        "versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cStat>107</cStat>"
        "</retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>";
    TOrvoXmlDocument doc;
    EXPECT_NO_THROW(doc.LoadFromXml(resposta));
    std::string msg;
    EXPECT_TRUE(xmlsign::Verify(SignedInvoice(), msg, "infNFe", crypto)) << msg;
}

} // namespace
} // namespace orvo
