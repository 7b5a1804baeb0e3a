// Reading the event messages into the event model, and finding the answer of
// each event.

#include "services/events/events_test_support.h"
#include "services/events/ret_env_evento.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using namespace orvo::events_test;
using T = TpcnTpEvento;

// LerXml is expected to return esperado. The reader is returned by value for the test to inspect.
TRetEventoNFe Ler(const std::string &xml, bool esperado = true) {
    TRetEventoNFe ret;
    ret.XmlRetorno = xml;
    EXPECT_EQ(ret.LerXml(), esperado);
    return ret;
}

// A batch answer holds two retEvento. The first is accepted with a protocol number. The second is
// rejected, and three pending keys are read.
TEST(RetEventoNFe, RespostaDoLoteComDoisEventos) {
    const TRetEventoNFe ret = Ler(Fixture("responses", "retEnvEvento_128.xml"));
    EXPECT_EQ(ret.idLote, 4201);
    EXPECT_EQ(ret.versao, "1.00");
    EXPECT_EQ(ret.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ret.verAplic, "SP_EVENTOS_PL_100");
    EXPECT_EQ(ret.cOrgao, 35);
    EXPECT_EQ(ret.cStat, 128);
    EXPECT_EQ(ret.xMotivo, "Lote de Evento Processado");
    // The answer has no evento, so InfEvento stays empty.
    EXPECT_TRUE(ret.InfEvento.chNFe.empty());
    ASSERT_EQ(ret.retEvento.Count(), 2);

    const TRetInfEvento &aceito = ret.retEvento[0].RetInfEvento;
    EXPECT_EQ(aceito.Id, "ID135240000099001");
    EXPECT_EQ(aceito.cStat, 135);
    EXPECT_EQ(aceito.nProt, "135240000099001");
    EXPECT_EQ(aceito.tpEvento, T::teCCe);
    EXPECT_EQ(aceito.xEvento, "Carta de Correção registrada");
    // The CPFDest element is stored in the CNPJDest field.
    EXPECT_EQ(aceito.CNPJDest, "52998224725"); // from CPFDest
    EXPECT_EQ(aceito.emailDest, "compras@example.com.br");
    EXPECT_EQ(aceito.dhRegEvento, EncodeDateTime(2024, 5, 20, 10, 31, 2, 0));
    // The element as it stands, in UTF-8.
    EXPECT_EQ(aceito.XML.rfind("<infEvento Id=\"ID135240000099001\">", 0), 0u) << aceito.XML;
    EXPECT_NE(aceito.XML.find("<xEvento>Carta de Correção registrada</xEvento>"),
              std::string::npos);
    EXPECT_TRUE(aceito.chNFePend.Empty());

    const TRetInfEvento &rejeitado = ret.retEvento[1].RetInfEvento;
    EXPECT_EQ(rejeitado.cStat, 573);
    EXPECT_EQ(rejeitado.xMotivo, "Rejeição: Duplicidade de evento");
    // A rejected event has no protocol number, and nProt stays empty.
    EXPECT_EQ(rejeitado.nProt, "");
    EXPECT_EQ(rejeitado.tpEvento, T::teCancelamento);
    EXPECT_EQ(rejeitado.cOrgaoAutor, 35);
    EXPECT_NE(rejeitado.XML.find("<cStat>573</cStat>"), std::string::npos);
    ASSERT_EQ(rejeitado.chNFePend.Count(), 3);
    EXPECT_EQ(rejeitado.chNFePend[0].ChavePend, "35240511222333000181550010000001031123456782");
    EXPECT_EQ(rejeitado.chNFePend[2].ChavePend, "35240511222333000181550010000001051123456787");
}

// A processed event fills InfEvento from evento and adds a single retEvento. idLote stays 0
// because the text has none.
TEST(RetEventoNFe, EventoProcessado) {
    const TRetEventoNFe ret = Ler(Fixture("responses", "procEventoNFe_cancelamento.xml"));
    EXPECT_EQ(ret.versao, "1.00");
    EXPECT_EQ(ret.idLote, 0);
    const TInfEvento &inf = ret.InfEvento;
    EXPECT_EQ(inf.id, "ID1101113524051122233300018155001000000102112345678501");
    EXPECT_EQ(inf.tpEvento, T::teCancelamento);
    EXPECT_EQ(inf.CNPJ, kCnpjEmitente);
    // cOrgao is compared here with the state of the key, 35.
    EXPECT_EQ(inf.cOrgao(), 35);
    EXPECT_EQ(inf.dhEvento, EncodeDateTime(2024, 5, 20, 10, 30, 15, 0));
    EXPECT_EQ(inf.versaoEvento, "1.00");
    EXPECT_EQ(inf.detEvento.nProt, "135240000012345");
    EXPECT_EQ(inf.detEvento.xJust, "Pedido cancelado pelo cliente antes da entrega");
    // Absent xCondUso reads through the setter: the correction-letter text.
    EXPECT_EQ(inf.detEvento.xCondUso().size(), 525u);
    ASSERT_EQ(ret.retEvento.Count(), 1);
    EXPECT_EQ(ret.retEvento[0].RetInfEvento.nProt, "135240000099002");
    // The event's own Signature, inside evento, is kept with the event.
    EXPECT_EQ(ret.signature.URI, "#" + inf.id);
    EXPECT_EQ(ret.signature.DigestValue, "q1Y1yJ2nP0m0Hq3qgqkq2Gv1fQk=");
    EXPECT_EQ(ret.signature.SignatureValue, "c2lnbmF0dXJl");
}

// A signed evento on its own fills InfEvento and the signature but no retEvento. The CPF of the
// author is stored in the CNPJ field.
TEST(RetEventoNFe, EventoAssinadoSemResposta) {
    const TRetEventoNFe ret = Ler(Fixture("responses", "evento_ator_interessado.xml"));
    EXPECT_EQ(ret.InfEvento.tpEvento, T::teAtorInteressadoNFe);
    EXPECT_EQ(ret.InfEvento.CNPJ, "52998224725"); // from CPF
    const TDetEvento &d = ret.InfEvento.detEvento;
    EXPECT_EQ(d.tpAutor, TpcnTipoAutor::taEmpresaDestinataria);
    EXPECT_EQ(d.tpAutorizacao, TAutorizacao::taPermite);
    // Although the text has more than one autXML, only the first is read.
    ASSERT_EQ(d.autXML.Count(), 1); // only the first one
    EXPECT_EQ(d.autXML[0].CNPJCPF, "11444777000161");
    EXPECT_TRUE(ret.retEvento.Empty());
    EXPECT_EQ(ret.signature.URI, "#ID1101503524051122233300018155001000000106112345678401");
    EXPECT_EQ(ret.signature.DigestValue, "ZGlnZXN0bw==");
    EXPECT_EQ(ret.signature.SignatureValue, "YXNzaW5hdHVyYQ==");
    EXPECT_EQ(ret.signature.X509Certificate, "Y2VydGlmaWNhZG8=");
}

// The request file itself is read by the same reader: idLote, the EPEC detail, the recipient and
// the totals.
TEST(RetEventoNFe, LoteDeEnvioDeEPECModelo55) {
    const TRetEventoNFe ret = Ler(Fixture("requests", "envEvento_epec55.xml"));
    EXPECT_EQ(ret.idLote, 4201);
    const TInfEvento &inf = ret.InfEvento;
    EXPECT_EQ(inf.tpEvento, T::teEPECNFe);
    // The cOrgao element of the file is 91, and that value is returned rather than the state of
    // the key.
    EXPECT_EQ(inf.cOrgao(), 91);
    const TDetEvento &d = inf.detEvento;
    EXPECT_EQ(d.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(d.IE, "110042490114");
    EXPECT_EQ(d.cOrgaoAutor, 35);
    EXPECT_EQ(d.dhEmi, EncodeDateTime(2024, 5, 20, 9, 0, 0, 0));
    EXPECT_EQ(d.dest.UF, "RJ");
    EXPECT_EQ(d.dest.CNPJCPF, "52998224725");
    EXPECT_EQ(d.vNF, Currency(1500.75));
    EXPECT_EQ(d.vICMS, Currency(270.14));
    EXPECT_EQ(d.vST, Currency(12.5));
}

// An empty text, a non-XML text, a truncated text and a procEventoNFe without evento all return
// false. Another root returns true but fills nothing. In every case cStat, retEvento and the key
// stay empty.
TEST(RetEventoNFe, TextosQueNaoSeLeem) {
    struct Caso {
        const char *nome;
        std::string xml;
        bool resultado;
    };
    const Caso casos[] = {
        {"vazio", "", false},
        {"não é XML", "Erro 500: serviço indisponível", false},
        {"XML cortado", "<retEnvEvento><cStat>128</cStat>", false},
        {"procEventoNFe sem evento",
         "<procEventoNFe versao=\"1.00\"><retEvento><infEvento><cStat>135</cStat></infEvento>"
         "</retEvento></procEventoNFe>",
         false},
        {"outra raiz",
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><ide><cUF>35"
         "</cUF></ide></infNFe></NFe>",
         true},
    };
    for (const Caso &c : casos) {
        TRetEventoNFe ret;
        ret.XmlRetorno = c.xml;
        EXPECT_EQ(ret.LerXml(), c.resultado) << c.nome;
        EXPECT_EQ(ret.cStat, 0) << c.nome;
        EXPECT_TRUE(ret.retEvento.Empty()) << c.nome;
        EXPECT_TRUE(ret.InfEvento.chNFe.empty()) << c.nome;
    }
}

// A second read of the same text is not cleared first, so the single retEvento of the file is
// added twice.
TEST(RetEventoNFe, LerDuasVezesAcrescentaRespostas) {
    TRetEventoNFe ret;
    ret.XmlRetorno = Fixture("responses", "procEventoNFe_cancelamento.xml");
    EXPECT_TRUE(ret.LerXml());
    EXPECT_TRUE(ret.LerXml());
    ASSERT_EQ(ret.retEvento.Count(), 2);
    EXPECT_EQ(ret.retEvento[1].RetInfEvento.nProt, "135240000099002");
}

// Answers are matched by key, type and sequence. A key with a single answer gets it whatever the
// type or sequence, as with chaveB's cancellation. A key with several answers, none matching, gets
// nullptr, and so does a key that has no answers.
TEST(RetEventoNFe, RespostaDeCadaEvento) {
    const TRetEventoNFe ret = Ler(Fixture("responses", "retEnvEvento_duas_cce.xml"));
    const std::string chaveA = "35240511222333000181550010000001011123456788";
    const std::string chaveB = "35240511222333000181550010000001021123456785";
    struct Caso {
        std::string chave;
        T tipo;
        int sequencia;
        const char *nProt; // nullptr: no answer
    };
    const Caso casos[] = {
        {chaveA, T::teCCe, 1, "135240000000001"},
        {chaveA, T::teCCe, 2, "135240000000002"},
        {chaveA, T::teCCe, 3, nullptr}, // two answers for the key, neither fits
        {chaveB, T::teCCe, 1, "135240000000003"},
        {chaveB, T::teCancelamento, 1, "135240000000003"}, // the only answer of the key
        {"35240511222333000181550010000009991123456780", T::teCCe, 1, nullptr},
    };
    for (const Caso &c : casos) {
        const TRetInfEvento *r = ret.RetornoDoEvento(c.chave, c.tipo, c.sequencia);
        if (c.nProt == nullptr) {
            EXPECT_EQ(r, nullptr) << c.sequencia;
        } else {
            ASSERT_NE(r, nullptr) << c.sequencia;
            EXPECT_EQ(r->nProt, c.nProt);
        }
    }
}

} // namespace
} // namespace orvo
