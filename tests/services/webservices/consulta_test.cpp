// The query service's key setter and the way it takes the processed events
// out of an answer text.

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// A valid key of state 35 with the test issuer's CNPJ.
const std::string kChave = "35261211222333000181550010000000011000000010";

// The "NFe" prefix is stripped and the 44 digits are kept. A rejected value throws a message
// quoting the value exactly as given, and the key stored earlier stays in place.
TEST(ConsultaChave, GuardaOsDigitosEMensagemComOValorComoVeio) {
    ComponenteDeTeste c;
    TNFeConsulta &consulta = c.nfe.WebServices().Consulta();
    std::string chave = kChave;
    int digito = 0;
    ASSERT_TRUE(DigitoChaveAcesso(chave.substr(0, 43), digito));
    // The check digit of kChave is recomputed, so the test key is valid whatever its last digit
    // was.
    chave[43] = static_cast<char>('0' + digito);

    consulta.SetNFeChave("NFe" + chave);
    EXPECT_EQ(consulta.NFeChave(), chave);

    std::string errada = chave;
    // (digito + 1) % 10 always differs from digito; for example, 9 becomes 0.
    errada[43] = static_cast<char>('0' + (digito + 1) % 10);
    // The rejected values are a wrong check digit, only 43 digits, a space padded back to 44
    // characters, and letters.
    const std::vector<std::string> invalidas = {errada, chave.substr(0, 43),
                                                "35 " + chave.substr(2) + "1", "abc"};
    for (const std::string &valor : invalidas) {
        SCOPED_TRACE(valor);
        try {
            consulta.SetNFeChave(valor);
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoNFeException &e) {
            EXPECT_EQ(std::string(e.what()), "Chave \"" + valor + "\" inválida.");
        }
        EXPECT_EQ(consulta.NFeChave(), chave);
    }
}

// Each complete procEventoNFe element comes back in document order. Whitespace between elements is
// dropped, an element cut off at the end is ignored, and a tag with a longer name such as
// procEventoNFeX is not matched. Empty text gives no events.
TEST(EventosDaResposta, SoElementosInteirosEmOrdemSemBrancos) {
    const std::string a = "<procEventoNFe versao=\"1.00\"><evento>A</evento></procEventoNFe>";
    const std::string b = "<procEventoNFe versao=\"1.00\"><evento>B</evento></procEventoNFe>";
    struct Caso {
        std::string texto;
        std::vector<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        {"<ret>" + a + b + "</ret>", {a, b}},
        {"<ret>\r\n  " + a + "\r\n  " + b + " \r\n </ret>", {a, b}},
        {"<ret>" + a + "\n \n", {a}},
        {"<ret>" + a + b.substr(0, 30), {a}},
        {"<ret><procEventoNFeX/></ret>", {}},
        {"", {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(EventosProcessadosDoTexto(caso.texto), caso.esperado);
    }
}

// --- Bringing a loaded document up to date -------------------------------------------

std::string RespostaConsulta(int cStat, const std::string &chave, const std::string &protNFe) {
    // A SOAP answer to the status query, with status cStat for the key and the given protNFe text
    // placed after chNFe; the protocol may be empty.
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">"
           "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Situacao " + std::to_string(cStat) +
           "</xMotivo><cUF>35</cUF><dhRecbto>2026-12-12T10:00:00-03:00</dhRecbto><chNFe>" + chave +
           "</chNFe>" + protNFe +
           "</retConsSitNFe></nfeResultMsg></soap:Body>"
           "</soap:Envelope>";
}

// nProt is fixed at 135260000000777, so updated invoices can be checked by it; digVal is passed in
// so it can match the invoice or differ from it.
std::string ProtNFe(const std::string &chave, int cStat, const std::string &digVal) {
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL</verAplic>"
           "<chNFe>" +
           chave +
           "</chNFe><dhRecbto>2026-12-12T09:00:00-03:00</dhRecbto><nProt>135260000000777"
           "</nProt><digVal>" +
           digVal + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Protocolo " +
           std::to_string(cStat) + "</xMotivo></infProt></protNFe>";
}

// Statuses 100 and 150 always update the invoice. A 101 answer updates only when its protocol is
// 100, and AtualizarXMLCancelado then decides whether the stored status is the protocol's (100) or
// the answer's (101). A 101 protocol, or none at all, leaves the text as signed while
// procNFe.cStat still becomes 101. A 155 answer with a 100 protocol and the flag on updates with
// 155.
TEST(ConsultaAtualizaNota, RegraDeAtualizacaoPorSituacaoEProtocolo) {
    struct Caso {
        const char *nome;
        int cStat;               // of the answer
        int cStatProtocolo;      // of its protNFe; 0: none
        bool atualizarCancelado; // Geral.AtualizarXMLCancelado
        bool atualiza;           // the document becomes an nfeProc
        int cStatDaNota;         // procNFe.cStat afterwards
    };
    const Caso casos[] = {
        {"autorizada", 100, 100, false, true, 100},
        {"autorizada fora de prazo", 150, 150, false, true, 150},
        {"cancelada com protocolo 100, sem atualizar canceladas", 101, 100, false, true, 100},
        {"cancelada com protocolo 100, atualizando canceladas", 101, 100, true, true, 101},
        {"cancelada com protocolo 101, sem atualizar canceladas", 101, 101, false, false, 101},
        {"cancelada sem protocolo, sem atualizar canceladas", 101, 0, false, false, 101},
        {"cancelada sem protocolo, atualizando canceladas", 101, 0, true, false, 101},
        {"cancelada fora de prazo, atualizando canceladas", 155, 100, true, true, 155},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ComponenteDeTeste c;
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.Arquivos().Salvar = false;
        cfg.Geral().AtualizarXMLCancelado = caso.atualizarCancelado;
        NotaFiscal &nota = c.AdicionarNFe();
        nota.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        nota.Assinar();
        const std::string chave = nota.NumID();
        // The protocol carries the signed invoice's own digest, so only the statuses decide the
        // outcome.
        const std::string digest = nota.NFe().signature.DigestValue;
        const std::string assinado = nota.XMLOriginal();
        c.nfe.OnTransmit = [&](const std::string &, const std::string &, const std::string &,
                               const std::string &, std::string &resp, int &http, int &) {
            resp = RespostaConsulta(
                caso.cStat, chave,
                caso.cStatProtocolo ? ProtNFe(chave, caso.cStatProtocolo, digest) : std::string());
            http = 200;
        };
        // Consultar returns true in every row, including rows that leave the text unchanged.
        ASSERT_TRUE(c.nfe.Consultar());
        EXPECT_EQ(nota.NFe().procNFe.cStat, caso.cStatDaNota);
        const std::string &xml = nota.XMLOriginal();
        EXPECT_EQ(xml.find("<nfeProc") != std::string::npos, caso.atualiza) << xml.substr(0, 200);
        if (!caso.atualiza) {
            // Without an update, the text must be byte for byte what signing produced.
            EXPECT_EQ(xml, assinado);
        } else {
            EXPECT_EQ(nota.NFe().procNFe.nProt, "135260000000777");
            // The status the processed invoice carries.
            EXPECT_NE(xml.find("<cStat>" + std::to_string(caso.cStatDaNota) + "</cStat>"),
                      std::string::npos);
        }
    }
}

// With ValidarDigest on, a protocol whose digVal differs from the invoice's digest makes Consultar
// throw, naming the key. The text, procNFe and the stored file all stay as they were before the
// query.
TEST(ConsultaAtualizaNota, DigestDiferenteLevantaEDeixaANotaComoEstava) {
    ComponenteDeTeste c;
    auto &cfg = c.nfe.Configuracoes();
    cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    // File saving is on, so signing writes the file that is compared after the failed query.
    cfg.Arquivos().Salvar = true;
    cfg.Geral().ValidarDigest = true;
    NotaFiscal &nota = c.AdicionarNFe();
    nota.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nota.Assinar();
    const std::string chave = nota.NumID();
    const std::string assinado = nota.XMLOriginal();
    // Signing stored the signed XML; the query must leave that file alone.
    const std::string arquivo = nota.CalcularNomeArquivoCompleto();
    const auto conteudo = [&arquivo] {
        std::ifstream in(arquivo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string gravado = conteudo();
    ASSERT_FALSE(gravado.empty());
    c.nfe.OnTransmit = [&](const std::string &, const std::string &, const std::string &,
                           const std::string &, std::string &resp, int &http, int &) {
        resp =
            RespostaConsulta(100, chave, ProtNFe(chave, 100, "b3V0cm8gZGlnZXN0ZSBxdWFscXVlcj0="));
        http = 200;
    };
    try {
        c.nfe.Consultar();
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoException &e) {
        EXPECT_EQ(std::string(e.what()), "DigestValue do documento " + chave + " não confere.");
    }
    EXPECT_EQ(nota.XMLOriginal(), assinado);
    EXPECT_EQ(nota.NFe().procNFe.cStat, 0);
    EXPECT_EQ(nota.NFe().procNFe.nProt, "");
    EXPECT_EQ(conteudo(), gravado);
}

} // namespace
} // namespace orvo
