// Filling an event batch from the event INI form and from event XML.

#include "services/events/env_evento.h"
#include "services/events/events_test_support.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvo {
namespace {

using namespace orvo::events_test;
using T = TpcnTpEvento;

// Builds the full path of a fixture file under ORVO_FIXTURES_DIR and returns it as a string. The
// readers take either a path or literal INI text in the same string parameter.
std::string CaminhoFixture(const std::string &pasta, const std::string &nome) {
    return (std::filesystem::path(ORVO_FIXTURES_DIR) / pasta / nome).string();
}

TEST(LerFromIni, PedidosDeProrrogacaoCompartilhamOsItens) {
    TEventoNFe lote;
    lote.Evento.New(); // replaced by the INI's events
    // The event added above must be gone afterwards, since exactly two are asserted. Reading an
    // INI replaces the batch's events rather than appending to them.
    EXPECT_TRUE(lote.LerFromIni(CaminhoFixture("events", "eventos_prorrogacao.ini")));
    EXPECT_EQ(lote.idLote, 5); // [EVENTO] wins over [CCE]
    ASSERT_EQ(lote.Evento.Count(), 2);

    const TInfEvento &um = lote.Evento[0].InfEvento;
    EXPECT_EQ(um.tpEvento, T::tePedProrrog1);
    EXPECT_EQ(um.cOrgao(), 35);
    EXPECT_EQ(um.CNPJ, "11.222.333/0001-81");
    EXPECT_EQ(um.dhEvento, EncodeDateTime(2024, 5, 20, 10, 30, 0, 0));
    EXPECT_EQ(um.versaoEvento, "1.00");
    EXPECT_EQ(um.detEvento.verAplic, "1.0");
    EXPECT_EQ(um.detEvento.nProt, "135240000012399");

    const TInfEvento &dois = lote.Evento[1].InfEvento;
    EXPECT_EQ(dois.tpEvento, T::tePedProrrog2);
    EXPECT_EQ(dois.nSeqEvento, 2);
    // Both prorrogação events are checked. The item list read from the INI must appear under each
    // of them, not only under the first.
    for (const TInfEvento *inf : {&um, &dois}) {
        // A quantity without any digit ends the list.
        ASSERT_EQ(inf->detEvento.itemPedido.Count(), 2);
        EXPECT_EQ(inf->detEvento.itemPedido[0].qtdeItem, Currency(1.5));
        EXPECT_EQ(inf->detEvento.itemPedido[0].numItem, 1);
        EXPECT_EQ(inf->detEvento.itemPedido[1].qtdeItem, Currency(2.5));
    }

    // After reading, the batch is generated. Quantities come out with two decimals, so 1.5 is
    // written as 1.50 and 2.5 as 2.50.
    lote.Versao = "1.00";
    lote.GerarXml();
    EXPECT_NE(lote.XmlEnvio().find("<itemPedido numItem=\"1\"><qtdeItem>1.50</qtdeItem>"),
              std::string::npos);
    EXPECT_NE(lote.XmlEnvio().find("<itemPedido numItem=\"2\"><qtdeItem>2.50</qtdeItem>"),
              std::string::npos);
}

TEST(LerFromIni, LoteDoCCeEOrgaoAutorPorTipo) {
    const std::string ini = CaminhoFixture("events", "eventos_cce.ini");
    // The second argument of LerFromIni changes how the same file is read. With true, both events
    // come back as teCCe and the second gets no authority code. With false, the stored types are
    // kept, and the insucesso event gets cOrgaoAutor 92.
    struct Caso {
        bool cce;
        T primeiro;
        T segundo;
        int orgaoAutorDoSegundo;
    };
    const Caso casos[] = {
        {false, T::teCancelamento, T::teInsucessoEntregaNFe, 92},
        {true, T::teCCe, T::teCCe, 0},
    };
    for (const Caso &c : casos) {
        TEventoNFe lote;
        EXPECT_TRUE(lote.LerFromIni(ini, c.cce));
        EXPECT_EQ(lote.idLote, 7);
        ASSERT_EQ(lote.Evento.Count(), 2);
        const TInfEvento &um = lote.Evento[0].InfEvento;
        const TInfEvento &dois = lote.Evento[1].InfEvento;
        EXPECT_EQ(um.tpEvento, c.primeiro);
        EXPECT_EQ(dois.tpEvento, c.segundo);
        EXPECT_EQ(um.detEvento.cOrgaoAutor, 0);
        EXPECT_EQ(dois.detEvento.cOrgaoAutor, c.orgaoAutorDoSegundo);
        EXPECT_EQ(um.nSeqEvento, 1);
        EXPECT_EQ(um.detEvento.xCorrecao, "Endereco de entrega corrigido para a Rua B");
        EXPECT_EQ(um.detEvento.xCondUso().size(), 525u); // empty key: the fixed text
    }

    TEventoNFe lote;
    // The file is read again without the flag, to check the fields of the insucesso detail that
    // the loop above does not assert.
    lote.LerFromIni(ini);
    const TDetEvento &insucesso = lote.Evento[1].InfEvento.detEvento;
    EXPECT_EQ(insucesso.nTentativa, 1);
    EXPECT_EQ(insucesso.tpMotivo, TtpMotivo::tmNaoEncontrado);
    EXPECT_EQ(insucesso.UF, "AM");
    EXPECT_EQ(insucesso.dhTentativaEntrega, EncodeDateTime(2024, 5, 19, 16, 45, 0, 0));
}

TEST(LerFromIni, EpecPartesEPagamentos) {
    TEventoNFe lote;
    EXPECT_TRUE(lote.LerFromIni(CaminhoFixture("events", "eventos_diversos.ini")));
    EXPECT_EQ(lote.idLote, 0);
    ASSERT_EQ(lote.Evento.Count(), 3);

    const TDetEvento &epec = lote.Evento[0].InfEvento.detEvento;
    EXPECT_EQ(lote.Evento[0].InfEvento.tpEvento, T::teEPECNFe);
    EXPECT_EQ(epec.cOrgaoAutor, 35);
    EXPECT_EQ(epec.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(epec.dhEmi, EncodeDateTime(2024, 5, 20, 9, 0, 0, 0));
    EXPECT_EQ(epec.dest.UF, "RJ");
    EXPECT_EQ(epec.dest.CNPJCPF, "529.982.247-25");
    EXPECT_EQ(epec.dest.IE, "ISENTO");
    EXPECT_EQ(epec.vNF, Currency(1500.75));
    EXPECT_EQ(epec.vICMS, Currency(270.14));
    EXPECT_EQ(epec.vST, Currency(0));
    // Besides showing that EPEC reads no detail texts, this shows that the empty-key rule for
    // xCondUso seen in the previous test does not apply here.
    EXPECT_EQ(epec.xCondUso(), ""); // EPEC reads no detail texts

    const TDetEvento &ator = lote.Evento[1].InfEvento.detEvento;
    EXPECT_EQ(ator.tpAutorizacao, TAutorizacao::taPermite);
    ASSERT_EQ(ator.autXML.Count(), 1);
    EXPECT_EQ(ator.autXML[0].CNPJCPF, "11444777000161");

    const TDetEvento &conciliacao = lote.Evento[2].InfEvento.detEvento;
    ASSERT_EQ(conciliacao.detPag.Count(), 1);
    const TdetPagCollectionItem &pag = conciliacao.detPag[0];
    EXPECT_EQ(pag.vPag, Currency(1500.75));
    EXPECT_EQ(pag.tPag, TpcnFormaPagamento::fpCartaoCredito);
    EXPECT_EQ(pag.dPag, EncodeDate(2024, 5, 21));
    EXPECT_EQ(pag.UFPag, "SP");
}

TEST(LerFromIni, ChaveVaziaEncerraALista) {
    TEventoNFe lote;
    // The first section's chNFe is empty, so reading stops before EVENTO002 even though that
    // section has a valid key. The call still returns true, with no events and idLote 0.
    EXPECT_TRUE(lote.LerFromIni("[EVENTO001]\nchNFe=\ntpEvento=110110\n\n[EVENTO002]\n"
                                "chNFe=35240511222333000181550010000001011123456788\n"));
    EXPECT_EQ(lote.Evento.Count(), 0);
    EXPECT_EQ(lote.idLote, 0);
}

// A date whose year the layout cannot hold is refused by section and key
// before anything converts it; the last year it holds is still read.
TEST(LerFromIni, DataForaDoLeiauteRecusadaComSecaoEChave) {
    const std::string chave = "chNFe=35240511222333000181550010000001011123456788\n";
    struct Caso {
        std::string ini;
        std::string mensagem; // empty: read
    };
    const Caso casos[] = {
        {"[EVENTO001]\n" + chave + "tpEvento=110110\ndhEvento=01/01/4048\n",
         "[EVENTO001] dhEvento: '01/01/4048' não é uma data válida"},
        {"[EVENTO001]\n" + chave + "tpEvento=110110\ndhEvento=07/03/1012 10:00:00\n",
         "[EVENTO001] dhEvento: '07/03/1012 10:00:00' não é uma data válida"},
        {"[EVENTO001]\n" + chave +
             "tpEvento=110140\ndhEvento=01/05/2024\n"
             "dhEmi=31/12/2261 23:59:59\n",
         "[EVENTO001] dhEmi: '31/12/2261 23:59:59' não é uma data válida"},
        {"[EVENTO001]\n" + chave + "tpEvento=110110\ndhEvento=31/12/2099 23:59:59\n", ""},
    };
    // A case with a message must throw EConvertError carrying exactly that text. If it is read
    // instead, the EXPECT_EQ against an empty message fails. The case with no message must be
    // read, giving one event dated 31/12/2099 23:59:59.
    for (const Caso &c : casos) {
        TEventoNFe lote;
        try {
            EXPECT_TRUE(lote.LerFromIni(c.ini));
            EXPECT_EQ(c.mensagem, "") << c.ini;
            ASSERT_EQ(lote.Evento.Count(), 1);
            EXPECT_EQ(lote.Evento[0].InfEvento.dhEvento, EncodeDateTime(2099, 12, 31, 23, 59, 59));
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
}

// An event INI refused, and the message that names why.
struct RecusaEsperada {
    std::string ini;
    std::string mensagem;
};

// Each INI must throw EConvertError with the exact message. Reaching ADD_FAILURE means it was read
// without error. An exception of another type is not caught and fails the whole test. Taking the
// array by reference lets N come from the caller's array.
template <std::size_t N> void ConferirRecusas(const RecusaEsperada (&casos)[N]) {
    for (const RecusaEsperada &c : casos) {
        TEventoNFe lote;
        try {
            lote.LerFromIni(c.ini);
            ADD_FAILURE() << c.ini << ": lido sem erro";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
}

// Payment values, EPEC values and coordinates are numbers with "." as the
// decimal mark: written any other way they are refused with the section and
// key named, never sent as 0 or as another value.
TEST(LerFromIni, ValoresQueNaoSaoNumerosRecusadosComSecaoEChave) {
    const std::string chave = "chNFe=35240511222333000181550010000001011123456788\n";
    // This shared tail appears only on decimal fields. Integer refusals later in the file end
    // right after "número válido".
    const std::string ponto = "' não é um número válido (o separador decimal é o ponto)";
    const std::string epec = "[EVENTO001]\n" + chave + "tpEvento=110140\n";
    const std::string entrega = "[EVENTO001]\n" + chave + "tpEvento=110130\n";
    const std::string insucesso = "[EVENTO001]\n" + chave + "tpEvento=110192\n";
    const std::string conciliacao = "[EVENTO001]\n" + chave + "tpEvento=110750\n";
    // The cases cover a comma decimal, thousands separators, letters, exponent notation (1e300 is
    // refused although it parses as a double), and payment sections. The last case shows the error
    // naming detPag002 even after detPag001 was read successfully.
    const RecusaEsperada casos[] = {
        {epec + "vNF=1.500,75\n", "[EVENTO001] vNF: '1.500,75" + ponto},
        {epec + "vICMS=270,14\n", "[EVENTO001] vICMS: '270,14" + ponto},
        {epec + "vST=abc\n", "[EVENTO001] vST: 'abc" + ponto},
        {epec + "vNF=1e300\n", "[EVENTO001] vNF: '1e300" + ponto},
        {entrega + "latGPS=-23,5505\n", "[EVENTO001] latGPS: '-23,5505" + ponto},
        {insucesso + "longGPS=46W\n", "[EVENTO001] longGPS: '46W" + ponto},
        {conciliacao + "[detPag001]\nvPag=1500,75\n", "[detPag001] vPag: '1500,75" + ponto},
        {conciliacao + "[detPag001]\nvPag=10.00\n[detPag002]\nvPag=R$ 5\n",
         "[detPag002] vPag: 'R$ 5" + ponto},
    };
    ConferirRecusas(casos);

    // Written with the point they are read as written; an empty value is 0.
    TEventoNFe lote;
    // latGPS with a point is kept as written. The empty longGPS of the first event becomes 0. The
    // second section's longGPS is read into its own event.
    ASSERT_TRUE(lote.LerFromIni(entrega + "latGPS=-23.5505\nlongGPS=\n[EVENTO002]\n" + chave +
                                "tpEvento=110192\nlongGPS=-46.6333\n"));
    ASSERT_EQ(lote.Evento.Count(), 2);
    EXPECT_DOUBLE_EQ(lote.Evento[0].InfEvento.detEvento.latGPS, -23.5505);
    EXPECT_DOUBLE_EQ(lote.Evento[0].InfEvento.detEvento.longGPS, 0.0);
    EXPECT_DOUBLE_EQ(lote.Evento[1].InfEvento.detEvento.longGPS, -46.6333);
}

// Sequences, authority codes, item numbers and quantities of an event INI:
// written but no number of their kind they are refused with the section and
// key named, never sent as the default.
TEST(LerFromIni, InteirosEQuantidadesQueNaoSaoNumerosRecusados) {
    const std::string evento = "[EVENTO001]\nchNFe=35240511222333000181550010000001011123456788\n";
    const std::string prorrogacao = evento + "tpEvento=111500\nnProt=135240000000001\n";
    // Both a comma ("3,5") and a point ("7.5") are refused in integer keys. Only qtdeItem, a
    // quantity, gets the decimal-separator hint in its message. idLote errors name whichever batch
    // section held it, [EVENTO] or [CCE].
    const RecusaEsperada casos[] = {
        {evento + "tpEvento=110110\nnSeqEvento=dois\n",
         "[EVENTO001] nSeqEvento: 'dois' não é um número válido"},
        {evento + "tpEvento=110110\ncOrgao=3,5\n",
         "[EVENTO001] cOrgao: '3,5' não é um número válido"},
        {"[EVENTO]\nidLote=lote 7\n" + evento + "tpEvento=110110\n",
         "[EVENTO] idLote: 'lote 7' não é um número válido"},
        {"[CCE]\nidLote=7.5\n" + evento + "tpEvento=110110\n",
         "[CCE] idLote: '7.5' não é um número válido"},
        {prorrogacao + "[itemPedido001]\nnumItem=1a\nqtdeItem=2\n",
         "[itemPedido001] numItem: '1a' não é um número válido"},
        {prorrogacao + "[itemPedido001]\nnumItem=1\nqtdeItem=1,5\n",
         "[itemPedido001] qtdeItem: '1,5' não é um número válido (o separador decimal é o "
         "ponto)"},
    };
    ConferirRecusas(casos);

    // Blank keeps the default; a quantity with the point is read as written.
    TEventoNFe lote;
    // A blank nSeqEvento leaves the sequence at 1. The item keeps numItem 2 and quantity 1.5 as
    // written.
    ASSERT_TRUE(lote.LerFromIni(prorrogacao + "nSeqEvento=\n[itemPedido001]\nnumItem=2\n"
                                              "qtdeItem=1.5\n"));
    ASSERT_EQ(lote.Evento.Count(), 1);
    EXPECT_EQ(lote.Evento[0].InfEvento.nSeqEvento, 1);
    ASSERT_EQ(lote.Evento[0].InfEvento.detEvento.itemPedido.Count(), 1);
    EXPECT_EQ(lote.Evento[0].InfEvento.detEvento.itemPedido[0].numItem, 2);
    EXPECT_EQ(lote.Evento[0].InfEvento.detEvento.itemPedido[0].qtdeItem, Currency(1.5));
}

// The codes of an event INI are one of their table's codes, or a number of
// the same value, or refused: never an unmapped event, never the table's
// first member.
TEST(LerFromIni, CodigosDaTabelaOuRecusados) {
    const std::string evento = "[EVENTO001]\nchNFe=35240511222333000181550010000001011123456788\n";
    const std::string codigo = "' não é um código válido";
    const std::string conciliacao = evento + "tpEvento=110750\n[detPag001]\nvPag=10.00\n";
    // An unknown number (110199) and a name instead of a number are both refused for tpEvento. For
    // the small enumerations the message lists the accepted codes. For tPag and tBand it does not.
    const RecusaEsperada casos[] = {
        {evento + "tpEvento=110199\n", "[EVENTO001] tpEvento: '110199" + codigo},
        {evento + "tpEvento=cancelamento\n", "[EVENTO001] tpEvento: 'cancelamento" + codigo},
        {evento + "tpEvento=110130\ntpAutor=4\n",
         "[EVENTO001] tpAutor: '4" + codigo + " (válidos: 1, 2, 3, 5, 6, 9)"},
        {evento + "tpEvento=110140\ntpNF=S\n",
         "[EVENTO001] tpNF: 'S" + codigo + " (válidos: 0, 1)"},
        {evento + "tpEvento=110150\ntpAutorizacao=2\n",
         "[EVENTO001] tpAutorizacao: '2" + codigo + " (válidos: 0, 1)"},
        {evento + "tpEvento=110192\ntpMotivo=5\n",
         "[EVENTO001] tpMotivo: '5" + codigo + " (válidos: 1, 2, 3, 4)"},
        {conciliacao + "tPag=PIX\n", "[detPag001] tPag: 'PIX" + codigo},
        {conciliacao + "indPag=3\n", "[detPag001] indPag: '3" + codigo + " (válidos: 0, 1, 2)"},
        {conciliacao + "tBand=28\n", "[detPag001] tBand: '28" + codigo},
    };
    ConferirRecusas(casos);

    // Numbers of the same value are the codes; blank keeps the default.
    TEventoNFe lote;
    // Per the assertions below, tPag 17 reads as fpPagamentoInstantaneo and tBand 2 as
    // bcMasterCard. A leading zero still matches, so tpMotivo 02 gives tmRecusa. A blank indPag
    // keeps ipNenhum.
    ASSERT_TRUE(lote.LerFromIni(conciliacao + "tPag=17\ntBand=2\nindPag=\n" + "[EVENTO002]\n" +
                                "chNFe=35240511222333000181550010000001011123456788\n"
                                "tpEvento=110192\ntpMotivo=02\n"));
    ASSERT_EQ(lote.Evento.Count(), 2);
    const TdetPagCollectionItem &pag = lote.Evento[0].InfEvento.detEvento.detPag[0];
    EXPECT_EQ(pag.tPag, TpcnFormaPagamento::fpPagamentoInstantaneo);
    EXPECT_EQ(pag.tBand, TpcnBandeiraCartao::bcMasterCard);
    EXPECT_EQ(pag.indPag, TpcnIndicadorPagamento::ipNenhum);
    EXPECT_EQ(lote.Evento[1].InfEvento.detEvento.tpMotivo, TtpMotivo::tmRecusa);
}

// Integers and money follow the request's rule: hexadecimal integers are
// read, and a value below the fourth decimal is rounded from its digits,
// halves to even (0.00005 is no 0.0001).
TEST(LerFromIni, NumerosPelaMesmaRegraDoPedido) {
    TEventoNFe lote;
    ASSERT_TRUE(lote.LerFromIni("[EVENTO]\nidLote=0x10\n[EVENTO001]\n"
                                "chNFe=35240511222333000181550010000001011123456788\n"
                                "tpEvento=110750\n[detPag001]\nvPag=0.00005\n[detPag002]\n"
                                "vPag=0.00015\n"));
    // Hexadecimal 0x10 is read as 16.
    EXPECT_EQ(lote.idLote, 16);
    ASSERT_EQ(lote.Evento[0].InfEvento.detEvento.detPag.Count(), 2);
    // The raw values count units of the fourth decimal. 0.00005 lies halfway between 0 and 1 and
    // rounds to the even 0. 0.00015 lies between 1 and 2 and rounds to the even 2, which is
    // 0.0002.
    EXPECT_EQ(lote.Evento[0].InfEvento.detEvento.detPag[0].vPag.Raw(), 0);
    EXPECT_EQ(lote.Evento[0].InfEvento.detEvento.detPag[1].vPag.Raw(), 2);
}

TEST(LerFromIni, ArgumentoInutilizavel) {
    struct Caso {
        std::string argumento;
        std::string mensagem;
    };
    // An empty string and text without any key=value line are both refused as INI. A string that
    // is neither INI nor an existing file is reported as a missing file. The catch uses the
    // Exception base, so each refusal kind is matched by message only.
    const Caso casos[] = {
        {"", "String INI informada não é válida."},
        {"<evento>sem igual</evento>", "String INI informada não é válida."},
        {"/nao/existe/eventos.ini", "Arquivo: /nao/existe/eventos.ini não encontrado."},
    };
    for (const Caso &c : casos) {
        TEventoNFe lote;
        try {
            lote.LerFromIni(c.argumento);
            ADD_FAILURE() << "sem exceção: " << c.argumento;
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
}

TEST(LerXMLFromString, EventoProcessadoComResposta) {
    TEventoNFe lote;
    const std::string xml = Fixture("responses", "procEventoNFe_cce.xml");
    EXPECT_TRUE(lote.LerXMLFromString(xml));
    // Read from the file as well: the same event once more.
    EXPECT_TRUE(lote.LerXML(CaminhoFixture("responses", "procEventoNFe_cce.xml")));
    ASSERT_EQ(lote.Evento.Count(), 2);
    for (const TInfEventoCollectionItem &item : lote.Evento) {
        EXPECT_EQ(item.XML, xml);
        EXPECT_EQ(item.InfEvento.tpEvento, T::teCCe);
        EXPECT_EQ(item.InfEvento.nSeqEvento, 2);
        EXPECT_EQ(item.InfEvento.detEvento.xCorrecao, "Endereco de entrega: Rua das Flores, 100");
        EXPECT_EQ(item.InfEvento.detEvento.xCondUso(), "Condicoes proprias de uso");
        EXPECT_EQ(item.RetInfEvento.cStat, 135);
        EXPECT_EQ(item.RetInfEvento.nProt, "135240000099010");
        EXPECT_EQ(item.RetInfEvento.xEvento, "Carta de Correção registrada");
        EXPECT_TRUE(item.RetInfEvento.chNFePend.Empty()); // pending keys stay behind
        // The signature inside the processed event comes along.
        EXPECT_EQ(item.signature.URI, "#ID1101103524051122233300018155001000000101112345678802");
        EXPECT_EQ(item.signature.DigestValue, "ZGlnZXN0bw==");
        EXPECT_EQ(item.signature.SignatureValue, "YXNzaW5hdHVyYQ==");
        EXPECT_EQ(item.signature.X509Certificate, "Y2VydGlmaWNhZG8=");
    }
}

TEST(LerXMLFromString, EventoAssinadoGuardaAAssinatura) {
    TEventoNFe lote;
    EXPECT_TRUE(lote.LerXMLFromString(Fixture("responses", "evento_ator_interessado.xml")));
    const TInfEventoCollectionItem &item = lote.Evento[0];
    EXPECT_EQ(item.signature.URI, "#ID1101503524051122233300018155001000000106112345678401");
    EXPECT_EQ(item.signature.SignatureValue, "YXNzaW5hdHVyYQ==");
    EXPECT_EQ(item.InfEvento.detEvento.autXML.Count(), 1);
    EXPECT_EQ(item.RetInfEvento.cStat, 0);
}

// Text that is not XML makes the read return false. It still appends one event holding the raw
// text, with an empty key and tpEvento teNaoMapeado.
TEST(LerXMLFromString, TextoQueNaoEXmlDeixaUmEventoVazio) {
    TEventoNFe lote;
    EXPECT_FALSE(lote.LerXMLFromString("isto não é XML"));
    ASSERT_EQ(lote.Evento.Count(), 1);
    EXPECT_EQ(lote.Evento[0].XML, "isto não é XML");
    EXPECT_TRUE(lote.Evento[0].InfEvento.chNFe.empty());
    EXPECT_EQ(lote.Evento[0].InfEvento.tpEvento, T::teNaoMapeado);
}

// A signed event read back is written again with its Signature, and that
// signature still holds over the rewritten event.
TEST(LerXMLFromString, EventoAssinadoReescritoContinuaValido) {
    TEventoNFe original;
    original.Versao = "1.00";
    original.idLote = 1;
    original.Opcoes().TimeZoneConf = FusoDoEstado();
    TInfEvento &inf = original.Evento.New().InfEvento;
    inf.tpAmb = TpcnTipoAmbiente::taHomologacao;
    inf.CNPJ = kCnpjEmitente;
    inf.chNFe = Chave(55, 1, 300);
    inf.dhEvento = EncodeDateTime(2024, 5, 20, 10, 30, 15, 0);
    inf.tpEvento = TpcnTpEvento::teCancelamento;
    inf.nSeqEvento = 1;
    inf.detEvento.nProt = "135240000012345";
    inf.detEvento.xJust = "Pedido cancelado pelo cliente antes da entrega";
    original.GerarXml();
    auto ssl = FacadeDeTeste();
    // A cancellation is built, generated and signed, and the first signed evento is taken as the
    // input to read back.
    const std::string assinado = Eventos(AssinarCadaEvento(*ssl, original.XmlEnvio())).at(0);

    // A second batch with a different idLote reads the signed evento. The regenerated evento must
    // carry the Signature element and still pass xmlsec1, which holds only if every signed field
    // is rewritten unchanged.
    TEventoNFe lote;
    lote.Versao = "1.00";
    lote.idLote = 2;
    lote.Opcoes().TimeZoneConf = FusoDoEstado();
    ASSERT_TRUE(lote.LerXMLFromString(assinado));
    lote.GerarXml();
    const auto eventos = Eventos(lote.XmlEnvio());
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_NE(eventos[0].find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
              std::string::npos);
    std::string saida;
    EXPECT_EQ(VerificarComXmlsec(eventos[0], saida), 0) << saida << "\n" << eventos[0];
}

// A stored event comes as a bare evento, inside its request batch (envEvento)
// or inside the processed event (procEventoNFe). Each fixture's evento is
// signed, given in each of those forms, read back and written again with
// the writer's default options: the signature still holds over the
// rewritten event (so every field came back as it was) and the result
// satisfies the batch schema and the schema of its type.
struct CasoArquivoDeEvento {
    const char *pasta;
    const char *nome;
    const char *esquemaTipo;
};

const CasoArquivoDeEvento kArquivosDeEvento[] = {
    {"requests", "envEvento_cce.xml", "e110110_v1.00.xsd"},
    {"requests", "envEvento_cancelamento.xml", "e110111_v1.00.xsd"},
    {"requests", "envEvento_manifestacao.xml", "e210240_v1.00.xsd"},
    {"requests", "envEvento_epec55.xml", "e110140_v1.00.xsd"},
    {"requests", "envEvento_prorrogacao.xml", "e111500_v1.00.xsd"},
    {"events", "envEvento_cancsubst.xml", "e110112_v1.00.xsd"},
    {"events", "envEvento_cancelamento_prorrogacao.xml", "e111502_v1.00.xsd"},
};

// Returns the text between the first "<tag>" and the first "</tag>", or an empty string if either
// is missing. Opening tags with attributes are not found. For tag "chNFe" (5 letters) the opening
// tag is 7 characters long, so the text starts at inicio+7 and runs for fim-inicio-7 characters.
std::string EntreTags(const std::string &texto, const std::string &tag) {
    const auto inicio = texto.find("<" + tag + ">");
    const auto fim = texto.find("</" + tag + ">");
    if (inicio == std::string::npos || fim == std::string::npos)
        return {};
    return texto.substr(inicio + tag.size() + 2, fim - inicio - tag.size() - 2);
}

TEST(LerXMLFromString, ArquivosDeCadaRaizVoltamAssinadosEValidos) {
    auto ssl = FacadeDeTeste();
    for (const CasoArquivoDeEvento &caso : kArquivosDeEvento) {
        // Each fixture is signed first, so all three forms below carry the same valid signature.
        const std::string envEvento = AssinarCadaEvento(*ssl, Fixture(caso.pasta, caso.nome));
        const std::string evento = Eventos(envEvento).at(0);
        const std::string chave = EntreTags(evento, "chNFe");
        // The response is built with the evento's own key and type, so the processed form reads as
        // consistent. Only that form is expected to yield cStat 135; the bare and batch forms give
        // 0.
        const std::string retorno =
            "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP-TESTE</verAplic>"
            "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
            "NF-e</xMotivo><chNFe>" +
            chave + "</chNFe><tpEvento>" + EntreTags(evento, "tpEvento") +
            "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-20T10:31:00-03:00"
            "</dhRegEvento><nProt>135240000099999</nProt></infEvento></retEvento>";
        const struct {
            const char *raiz;
            std::string texto;
            int cStat;
        } formas[] = {
            {"evento", evento, 0},
            {"envEvento", envEvento, 0},
            {"procEventoNFe",
             "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" +
                 evento + retorno + "</procEventoNFe>",
             135},
        };
        for (const auto &forma : formas) {
            SCOPED_TRACE(std::string(caso.nome) + " como " + forma.raiz);
            TEventoNFe lote;
            lote.Versao = "1.00";
            lote.idLote = 77;
            ASSERT_TRUE(lote.LerXMLFromString(forma.texto));
            const TInfEventoCollectionItem &item = lote.Evento[0];
            EXPECT_EQ(item.InfEvento.chNFe, chave);
            // The signature reference read back must point at the id read from the same evento.
            EXPECT_EQ(item.signature.URI, "#" + item.InfEvento.id);
            EXPECT_EQ(item.RetInfEvento.cStat, forma.cStat);

            // The batch is generated without setting options, so the writer's defaults must
            // reproduce the signed bytes for the signature to verify.
            lote.GerarXml();
            const auto escritos = Eventos(lote.XmlEnvio());
            ASSERT_EQ(escritos.size(), 1u);
            std::string saida;
            EXPECT_EQ(VerificarComXmlsec(escritos[0], saida), 0) << saida << "\n" << escritos[0];
            std::string erro;
            EXPECT_TRUE(ssl->Validar(lote.XmlEnvio(), Schema("envEvento_v1.00.xsd"), erro)) << erro;
            EXPECT_TRUE(
                ssl->Validar(DetEventoComoDocumento(escritos[0]), Schema(caso.esquemaTipo), erro))
                << erro;
        }
    }
}

TEST(LerXMLFromString, ChaveReferenciadaPedidoCanceladoEItensDoPedido) {
    TEventoNFe lote;
    // Each read appends, so indexes 0, 1 and 2 follow the order of these three files.
    ASSERT_TRUE(lote.LerXMLFromString(Fixture("events", "envEvento_cancsubst.xml")));
    ASSERT_TRUE(lote.LerXMLFromString(Fixture("events", "envEvento_cancelamento_prorrogacao.xml")));
    ASSERT_TRUE(lote.LerXMLFromString(Fixture("requests", "envEvento_prorrogacao.xml")));

    const TInfEvento &substituicao = lote.Evento[0].InfEvento;
    EXPECT_EQ(substituicao.tpEvento, T::teCancSubst);
    EXPECT_EQ(substituicao.detEvento.chNFeRef, "35240511222333000181650010000001111123456787");
    EXPECT_EQ(substituicao.detEvento.nProt, "135240000012345");

    const TInfEvento &cancelamento = lote.Evento[1].InfEvento;
    EXPECT_EQ(cancelamento.tpEvento, T::teCanPedProrrog1);
    EXPECT_EQ(cancelamento.detEvento.idPedidoCancelado,
              "ID1115003524051122233300018155001000000109112345678601");

    const TitemPedidoCollection &itens = lote.Evento[2].InfEvento.detEvento.itemPedido;
    ASSERT_EQ(itens.Count(), 2);
    EXPECT_EQ(itens[0].numItem, 1);
    EXPECT_EQ(itens[0].qtdeItem, Currency(1.5));
    EXPECT_EQ(itens[1].numItem, 2);
    EXPECT_EQ(itens[1].qtdeItem, Currency(10));
}

// The conditions of use as the authority publishes them, with accents and
// the section and ordinal signs, read from a file and written back: the
// schema's plain-letter text, exactly.
TEST(LerXMLFromString, CondicaoDeUsoAcentuadaVoltaComoOTextoSemAcentos) {
    TEventoNFe lote;
    lote.Versao = "1.00";
    ASSERT_TRUE(lote.LerXMLFromString(Fixture("events", "envEvento_cce_acentuado.xml")));
    // The accented text from the file is stored as the plain-letter kCondicaoUsoCCe and written
    // back out in that same form.
    EXPECT_EQ(lote.Evento[0].InfEvento.detEvento.xCondUso(), kCondicaoUsoCCe);
    lote.GerarXml();
    EXPECT_EQ(EntreTags(lote.XmlEnvio(), "xCondUso"), kCondicaoUsoCCe);
    auto ssl = FacadeDeTeste();
    std::string erro;
    EXPECT_TRUE(ssl->Validar(DetEventoComoDocumento(Eventos(lote.XmlEnvio()).at(0)),
                             Schema("e110110_v1.00.xsd"), erro))
        << erro;
}

TEST(SetxCondUso, SoOTextoOficialViraOTextoSemAcentos) {
    const std::string acentuado =
        EntreTags(Fixture("events", "envEvento_cce_acentuado.xml"), "xCondUso");
    ASSERT_FALSE(acentuado.empty());
    std::string quebrado = acentuado;
    // The nine characters " de 15 de" are replaced by a CRLF plus spaces. Breaks and runs of
    // blanks must not stop the text from being recognized as the official one.
    quebrado.replace(quebrado.find(" de 15 de"), 9, "\r\n  de 15 de");
    std::string outraData = acentuado;
    // Changing the year makes the text differ from the official one in content, so it must be
    // stored as given.
    outraData.replace(outraData.find("1970"), 4, "1971");
    const struct {
        std::string dado;
        std::string guardado;
    } casos[] = {
        {acentuado, kCondicaoUsoCCe},
        {quebrado, kCondicaoUsoCCe}, // line breaks and runs of blanks
        {kCondicaoUsoCCe, kCondicaoUsoCCe},
        {"", kCondicaoUsoCCe},
        {outraData, outraData}, // another text stays as given
        {"Condições próprias de uso", "Condições próprias de uso"},
    };
    for (const auto &c : casos) {
        TDetEvento d;
        d.SetxCondUso(c.dado);
        EXPECT_EQ(d.xCondUso(), c.guardado) << c.dado;
    }
}

} // namespace
} // namespace orvo
