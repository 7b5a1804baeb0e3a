// envEvento texts of representative event types against stored texts, each
// evento signed and checked by xmlsec1, and each text checked against the
// official schemas.

#include "services/events/env_evento.h"
#include "services/events/events_test_support.h"

#include "platform/types/datetime.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace orvo {
namespace {

using namespace orvo::events_test;
using T = TpcnTpEvento;

// Appends a new evento to the batch and fills the header fields every case shares: homologation
// environment, the emitter's CNPJ, the fixed timestamp, the type and the sequence (1 unless
// given). It returns the new InfEvento, and each builder below fills its detEvento through that
// reference.
TInfEvento &NovoEvento(TEventoNFe &lote, T tipo, const std::string &chave, int sequencia = 1) {
    TInfEvento &inf = lote.Evento.New().InfEvento;
    inf.tpAmb = TpcnTipoAmbiente::taHomologacao;
    inf.CNPJ = kCnpjEmitente;
    inf.chNFe = chave;
    // A fixed timestamp keeps the generated text identical on every run, so it can be compared
    // byte for byte with the stored text.
    inf.dhEvento = EncodeDateTime(2024, 5, 20, 10, 30, 15, 0);
    inf.tpEvento = tipo;
    inf.nSeqEvento = sequencia;
    return inf;
}

void CartaDeCorrecao(TEventoNFe &lote) {
    TInfEvento &inf = NovoEvento(lote, T::teCCe, Chave(55, 1, 101));
    inf.detEvento.xCorrecao = "Endereco de entrega: Rua das Flores, 100";
    // Per the SetxCondUso test at the end of the document, an empty text stores kCondicaoUsoCCe.
    // So the stored CCe text carries the official conditions without this file having to repeat
    // them.
    inf.detEvento.SetxCondUso("");
}

void Cancelamento(TEventoNFe &lote) {
    TInfEvento &inf = NovoEvento(lote, T::teCancelamento, Chave(55, 1, 102));
    inf.detEvento.nProt = "135240000012345";
    inf.detEvento.xJust = "Pedido cancelado pelo cliente antes da entrega";
}

void Manifestacao(TEventoNFe &lote) {
    TInfEvento &inf =
        NovoEvento(lote, T::teManifDestOperNaoRealizada, Chave(55, 1, 103, "11444777000161"));
    // This overrides the authority code that NovoEvento leaves at its default, and the same is
    // done for EPEC below.
    inf.SetcOrgao(91);
    inf.detEvento.xJust = "Mercadoria devolvida na portaria";
}

void Encerramento(TEventoNFe &lote) {
    // Only the header is filled. Its case expects the batch schema to reject the text
    // (esquemaGeral false) and names no detail schema.
    NovoEvento(lote, T::teEncerramento, Chave(55, 1, 104));
}

void EPEC(TEventoNFe &lote, int modelo) {
    TInfEvento &inf = NovoEvento(lote, T::teEPECNFe, Chave(modelo, 1, 105));
    inf.SetcOrgao(91);
    TDetEvento &d = inf.detEvento;
    d.cOrgaoAutor = 35;
    d.verAplic = "OrvoNFe-1.0";
    d.dhEmi = EncodeDateTime(2024, 5, 20, 9, 0, 0, 0);
    d.tpNF = TpcnTipoNFe::tnSaida;
    d.IE = "110042490114";
    // Only model 55 gets a destination and vST. The model 65 case therefore writes a shorter
    // detail and is checked against the batch schema only.
    if (modelo == 55) {
        d.dest.UF = "RJ";
        d.dest.CNPJCPF = "52.998.224/725"; // a CPF with punctuation
        d.dest.IE = "";
        d.vST = Currency(12.5);
    }
    d.vNF = Currency(1500.75);
    d.vICMS = Currency(270.14);
}

void AtorInteressado(TEventoNFe &lote) {
    TInfEvento &inf = NovoEvento(lote, T::teAtorInteressadoNFe, Chave(55, 1, 106));
    TDetEvento &d = inf.detEvento;
    d.cOrgaoAutor = 35;
    d.tpAutor = TpcnTipoAutor::taEmpresaEmitente;
    d.verAplic = "OrvoNFe-1.0";
    d.autXML.New().CNPJCPF = "11.444.777/0001-61";
    d.tpAutorizacao = TAutorizacao::taPermite;
    // The next event keeps its accents too.
    TInfEvento &cce = NovoEvento(lote, T::teCCe, Chave(55, 1, 106), 2);
    cce.detEvento.xCorrecao = "Correção da razão social do transportador";
    cce.detEvento.SetxCondUso("");
}

void InsucessoEntrega(TEventoNFe &lote) {
    TInfEvento &inf = NovoEvento(lote, T::teInsucessoEntregaNFe, Chave(55, 1, 107));
    TDetEvento &d = inf.detEvento;
    d.cOrgaoAutor = 92;
    d.verAplic = "OrvoNFe-1.0";
    d.dhTentativaEntrega = EncodeDateTime(2024, 5, 19, 16, 45, 0, 0);
    d.nTentativa = 1;
    d.tpMotivo = TtpMotivo::tmOutro;
    d.xJustMotivo = "Endereco nao localizado pelo entregador";
    d.hashTentativaEntrega = "aGFzaC1kYS10ZW50YXRp";
    d.UF = "AM";
}

void Conciliacao(TEventoNFe &lote) {
    TInfEvento &inf = NovoEvento(lote, T::teConcFinanceira, Chave(55, 1, 108));
    TDetEvento &d = inf.detEvento;
    d.verAplic = "OrvoNFe-1.0";
    TdetPagCollectionItem &pag = d.detPag.New();
    pag.indPag = TpcnIndicadorPagamento::ipVista;
    pag.tPag = TpcnFormaPagamento::fpCartaoCredito;
    pag.vPag = Currency(1500.75);
    pag.dPag = EncodeDate(2024, 5, 21);
    pag.CNPJPag = "11444777000161";
    pag.UFPag = "SP";
    pag.tBand = bcNaoInformado;
    pag.cAut = "AUT123456";
}

void PedidoProrrogacao(TEventoNFe &lote) {
    TInfEvento &inf = NovoEvento(lote, T::tePedProrrog1, Chave(55, 1, 109));
    TDetEvento &d = inf.detEvento;
    d.nProt = "135240000012399";
    TitemPedidoCollectionItem &um = d.itemPedido.New();
    um.numItem = 1;
    um.qtdeItem = Currency(1.5);
    TitemPedidoCollectionItem &dois = d.itemPedido.New();
    dois.numItem = 2;
    dois.qtdeItem = Currency(10);
}

// One parameterized case. nome forms both the fixture file name and the test name. esquemaGeral is
// the expected result of validating the whole signed batch, so false asserts a rejection. An empty
// esquemaTipo skips the per-evento detail check.
struct CasoGolden {
    const char *nome;
    std::function<void(TEventoNFe &)> preencher;
    bool esquemaGeral;       // the text must satisfy envEvento_v1.00.xsd
    const char *esquemaTipo; // detail schema of the type, or empty
};

const CasoGolden kCasos[] = {
    {"cce", CartaDeCorrecao, true, "e110110_v1.00.xsd"},
    {"cancelamento", Cancelamento, true, "e110111_v1.00.xsd"},
    {"manifestacao", Manifestacao, true, "e210240_v1.00.xsd"},
    {"encerramento", Encerramento, false, ""},
    {"epec55", [](TEventoNFe &l) { EPEC(l, 55); }, true, "e110140_v1.00.xsd"},
    {"epec65", [](TEventoNFe &l) { EPEC(l, 65); }, true, ""},
    {"ator_interessado", AtorInteressado, true, ""},
    {"insucesso_entrega", InsucessoEntrega, true, ""},
    {"conciliacao", Conciliacao, true, ""},
    {"prorrogacao", PedidoProrrogacao, true, "e111500_v1.00.xsd"},
};

// gtest uses this to print a case, so failure output shows the case name rather than the struct's
// raw bytes.
void PrintTo(const CasoGolden &caso, std::ostream *os) {
    *os << caso.nome;
}

class EnvEventoGolden : public ::testing::TestWithParam<CasoGolden> {};

TEST_P(EnvEventoGolden, TextoAssinaturaEEsquemas) {
    const CasoGolden &caso = GetParam();
    TEventoNFe lote;
    lote.idLote = 4201;
    lote.Versao = "1.00";
    // The time zone option is set before generating, so the offsets written into the date-times
    // match those in the stored text.
    lote.Opcoes().TimeZoneConf = FusoDoEstado();
    caso.preencher(lote);
    ASSERT_TRUE(lote.GerarXml());

    const std::string nomeFixture = std::string("envEvento_") + caso.nome + ".xml";
    const auto caminho = std::filesystem::path(ORVO_FIXTURES_DIR) / "requests" / nomeFixture;
    // When no stored text exists, the generated one is written to the temp directory with a
    // trailing newline and the test fails. A maintainer can inspect that file and copy it into the
    // fixtures.
    if (!std::filesystem::exists(caminho)) {
        writeFile(std::filesystem::temp_directory_path() / nomeFixture, lote.XmlEnvio() + "\n");
        FAIL() << "sem texto esperado: " << caminho;
    }
    std::string esperado = Fixture("requests", nomeFixture);
    // Stored files end in newlines but XmlEnvio does not, so trailing newlines are stripped before
    // the comparison.
    while (!esperado.empty() && esperado.back() == '\n')
        esperado.pop_back();
    EXPECT_EQ(lote.XmlEnvio(), esperado);

    auto ssl = FacadeDeTeste();
    const std::string assinado = AssinarCadaEvento(*ssl, lote.XmlEnvio());
    const auto eventos = Eventos(assinado);
    // Each built evento must come back signed. Otherwise the loop below would silently check fewer
    // events than the batch holds.
    ASSERT_EQ(static_cast<int>(eventos.size()), lote.Evento.Count());
    for (const std::string &evento : eventos) {
        std::string saida;
        EXPECT_EQ(VerificarComXmlsec(evento, saida), 0) << saida;
        // An empty esquemaTipo (first byte '\0') means the type has no detail schema to check.
        if (*caso.esquemaTipo != '\0') {
            std::string erro;
            EXPECT_TRUE(
                ssl->Validar(DetEventoComoDocumento(evento), Schema(caso.esquemaTipo), erro))
                << erro;
        }
    }
    std::string erro;
    // The validation result is compared to esquemaGeral rather than asserted true, so the
    // encerramento case passes only if the batch schema rejects it.
    EXPECT_EQ(ssl->Validar(assinado, Schema("envEvento_v1.00.xsd"), erro), caso.esquemaGeral)
        << erro;
}

// The name generator uses nome, so each instance reports as
// Tipos/EnvEventoGolden.TextoAssinaturaEEsquemas/<nome>.
INSTANTIATE_TEST_SUITE_P(Tipos, EnvEventoGolden, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace orvo
