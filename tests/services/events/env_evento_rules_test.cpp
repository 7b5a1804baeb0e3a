// The writer's rules: author document, event Id, occurrence limits, request
// file names and the UTC offsets of the date-time texts.

#include "services/events/env_evento.h"
#include "services/events/events_test_support.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvo {
namespace {

using namespace orvo::events_test;
using T = TpcnTpEvento;

// Each test starts with an empty batch that has idLote 12, version 1.00 and its own per-state
// offset setting. Novo appends events, and Gerar writes the envEvento text from whatever events
// the batch holds at that moment.
class EnvEventoRegras : public ::testing::Test {
protected:
    EnvEventoRegras() {
        lote.idLote = 12;
        lote.Versao = "1.00";
        lote.Opcoes().TimeZoneConf = FusoDoEstado();
    }

    // Appends an event to lote.Evento, filled so that it is valid as it stands. The reference
    // returned lets each test change single fields, such as CNPJ or detEvento, before it calls
    // Gerar.
    TInfEvento &Novo(T tipo, const std::string &chave, int sequencia = 1) {
        TInfEvento &inf = lote.Evento.New().InfEvento;
        inf.tpAmb = TpcnTipoAmbiente::taHomologacao;
        inf.CNPJ = kCnpjEmitente;
        inf.chNFe = chave;
        // A fixed moment keeps the dhEvento text the same in every run.
        inf.dhEvento = EncodeDateTime(2024, 5, 20, 10, 30, 0, 0);
        inf.tpEvento = tipo;
        inf.nSeqEvento = sequencia;
        // Every event gets a correction text, so tests that use CCe events need not set one.
        inf.detEvento.xCorrecao = "Correcao de teste com texto suficiente";
        // An empty argument stores the 525-character standard text, as the InfEvento test below
        // shows.
        inf.detEvento.SetxCondUso("");
        return inf;
    }

    std::string Gerar() {
        // The writer is expected to succeed even when it raises alerts; those are read afterwards
        // with TemAlerta.
        EXPECT_TRUE(lote.GerarXml());
        return lote.XmlEnvio();
    }

    // Matches by substring, so a test can look for a full message or only a distinctive part of
    // it, such as "Máximo 20".
    bool TemAlerta(const std::string &trecho) const {
        const auto &alertas = lote.ListaDeAlertas();
        return std::any_of(alertas.begin(), alertas.end(), [&](const std::string &a) {
            return a.find(trecho) != std::string::npos;
        });
    }

    TEventoNFe lote;
};

// Resuming one character past each match also counts overlapping matches. For example, "aa" in
// "aaa" is found at 0 and at 1, giving 2.
int Contar(const std::string &texto, const std::string &trecho) {
    int n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}

TEST_F(EnvEventoRegras, LoteVazioTemSoVersaoEIdLote) {
    // With no events the text holds only the root with its namespace and versao, and idLote. No
    // alert is raised.
    EXPECT_EQ(Gerar(), "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                       "versao=\"1.00\"><idLote>12</idLote></envEvento>");
    EXPECT_TRUE(lote.ListaDeAlertas().empty());
}

// The CNPJ field of the event decides whether CNPJ or CPF is written, together with the event type
// and the series of the key. In a CCe on series 920, a 14-digit value with leading zeros becomes
// an 11-digit CPF, but a manifestation keeps it as CNPJ. Punctuation is stripped. An empty field
// takes the issuer CNPJ from the key.
TEST_F(EnvEventoRegras, DocumentoDoAutor) {
    struct Caso {
        const char *nome;
        T tipo;
        int serie;
        std::string cnpj;
        std::string esperado;
    };
    const Caso casos[] = {
        {"CPF com zeros e série 920", T::teCCe, 920, "00052998224725", "<CPF>52998224725</CPF>"},
        {"o mesmo numa manifestação", T::teManifDestCiencia, 920, "00052998224725",
         "<CNPJ>00052998224725</CNPJ>"},
        {"série 1", T::teCCe, 1, "00052998224725", "<CNPJ>00052998224725</CNPJ>"},
        {"pontuação", T::teCCe, 1, "11.222.333/0001-81", "<CNPJ>11222333000181</CNPJ>"},
        {"sem documento: o emitente da chave", T::teCCe, 1, "", "<CNPJ>11222333000181</CNPJ>"},
        {"CPF de 11 dígitos", T::teCCe, 1, "529.982.247-25", "<CPF>52998224725</CPF>"},
    };
    for (const Caso &c : casos) {
        // The events are cleared for each case, so every text holds a single event and its author
        // element.
        lote.Evento.Clear();
        Novo(c.tipo, Chave(55, c.serie, 1)).CNPJ = c.cnpj;
        EXPECT_NE(Gerar().find(c.esperado), std::string::npos) << c.nome;
    }

    lote.Evento.Clear();
    // This value differs from the valid issuer CNPJ only in its last digit. The event is still
    // written, but an HP10 alert is raised.
    Novo(T::teCCe, Chave(55, 1, 1)).CNPJ = "11222333000182";
    Gerar();
    EXPECT_TRUE(TemAlerta("ID:HP10/CNPJ(CNPJ(MF)) - Conteúdo inválido"));
}

// The Id is "ID", then the type code 110110 of the CCe, then the digits of the key, then the
// sequence padded to two digits. Sequence 1 gives "01", and 100 is written in full as "100". A key
// with separators is reduced to its digits. A 43-character key still yields an Id but raises
// alerts.
TEST_F(EnvEventoRegras, IdDoEvento) {
    const std::string chave = Chave(55, 1, 7);
    std::string comPontos;
    // Puts "." before each position that is a multiple of 4 but not of 8, and " " before each
    // multiple of 8. For example, "abcdefghij" becomes "abcd.efgh ij".
    for (std::size_t i = 0; i < chave.size(); ++i)
        comPontos += (i > 0 && i % 4 == 0 ? (i % 8 == 0 ? " " : ".") : "") + chave.substr(i, 1);
    struct Caso {
        std::string chave;
        int sequencia;
        std::string id;
        bool alerta;
    };
    const Caso casos[] = {
        {chave, 1, "ID110110" + chave + "01", false},
        {chave, 12, "ID110110" + chave + "12", false},
        {chave, 100, "ID110110" + chave + "100", false},
        {comPontos, 3, "ID110110" + chave + "03", false},
        {chave.substr(0, 43), 1, "ID110110" + chave.substr(0, 43) + "01", true},
    };
    for (const Caso &c : casos) {
        lote.Evento.Clear();
        Novo(T::teCCe, c.chave, c.sequencia);
        const std::string xml = Gerar();
        EXPECT_EQ(lote.Evento[0].InfEvento.id, c.id);
        EXPECT_NE(xml.find("<infEvento Id=\"" + c.id + "\">"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<nSeqEvento>" + std::to_string(c.sequencia) + "</nSeqEvento>"),
                  std::string::npos);
        EXPECT_EQ(TemAlerta("ID:HP07/ID() - ID de Evento inválido"), c.alerta) << c.id;
    }
    // After the loop the remaining event is the one with the 43-character key: 2 + 6 + 43 + 2 = 53
    // characters.
    EXPECT_EQ(lote.Evento[0].InfEvento.id.size(), 53u);
    // The alerts are those of the last Gerar, so the short key also raised HP12.
    EXPECT_TRUE(TemAlerta("ID:HP12/chNFe() - Chave de NF-e inválida"));
}

// Twenty events is the limit and raises no alert. A 21st event is still written out, and one
// occurrence alert is added.
TEST_F(EnvEventoRegras, MaisDeVinteEventosSaoEscritosComUmAlerta) {
    for (int i = 1; i <= 20; ++i)
        Novo(T::teCCe, Chave(55, 1, i));
    Gerar();
    EXPECT_FALSE(TemAlerta("Máximo 20"));

    Novo(T::teCCe, Chave(55, 1, 21));
    const std::string xml = Gerar();
    EXPECT_EQ(Contar(xml, "<evento "), 21);
    EXPECT_EQ(std::count_if(lote.ListaDeAlertas().begin(), lote.ListaDeAlertas().end(),
                            [](const std::string &a) {
                                return a.find("ID:#1/evento() - Número de ocorrências maior que o "
                                              "máximo permitido - Máximo 20.") != std::string::npos;
                            }),
              1);
    // Generating again rebuilds the text and the alerts from the events.
    EXPECT_EQ(Contar(Gerar(), "<evento "), 21);
    // Still exactly one alert after the second generation, so the alert list is rebuilt, not
    // appended to.
    EXPECT_EQ(std::count_if(
                  lote.ListaDeAlertas().begin(), lote.ListaDeAlertas().end(),
                  [](const std::string &a) { return a.find("Máximo 20") != std::string::npos; }),
              1);
}

// Each detail list has its own maximum: 990 itemPedido, 1 autXML and 100 detPag. Both the exact
// limit and one item more are tried. Only the second raises the alert, and every item is written
// in both cases.
TEST_F(EnvEventoRegras, LimitesDasListasDoDetalhe) {
    struct Caso {
        T tipo;
        int limite;
        const char *alerta;
    };
    const Caso casos[] = {
        {T::tePedProrrog1, 990,
         "ID:#1/itemPedido() - Número de ocorrências maior que o máximo "
         "permitido - Máximo 990."},
        {T::teAtorInteressadoNFe, 1,
         "ID:#1/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 1."},
        {T::teConcFinanceira, 100,
         "ID:#1/detPag() - Número de ocorrências maior que o máximo permitido - Máximo 100."},
    };
    for (const Caso &c : casos) {
        for (int quantidade : {c.limite, c.limite + 1}) {
            lote.Evento.Clear();
            TDetEvento &d = Novo(c.tipo, Chave(55, 1, 1)).detEvento;
            // Only the list that belongs to the event type is filled.
            for (int i = 1; i <= quantidade; ++i) {
                if (c.tipo == T::tePedProrrog1) {
                    d.itemPedido.New().numItem = i;
                } else if (c.tipo == T::teAtorInteressadoNFe) {
                    d.autXML.New().CNPJCPF = "11444777000161";
                } else {
                    d.detPag.New().vPag = Currency(i);
                }
            }
            const std::string xml = Gerar();
            EXPECT_EQ(TemAlerta(c.alerta), quantidade > c.limite) << c.alerta << quantidade;
            // "<itemPedido " ends with a space because that element carries an attribute. The
            // others are matched with their bare opening tag.
            const char *elemento = c.tipo == T::tePedProrrog1          ? "<itemPedido "
                                   : c.tipo == T::teAtorInteressadoNFe ? "<autXML>"
                                                                       : "<detPag>";
            EXPECT_EQ(Contar(xml, elemento), quantidade);
        }
    }
}

// The name depends on the type passed in, not on the type of the stored event. CCe, cancellation
// and manifestation names begin with idLote (12). The other names begin with the key of the first
// event. Both cancellation types share a name, and so do both manifestation types shown.
TEST_F(EnvEventoRegras, NomeDoArquivoDoPedido) {
    const std::string chave = Chave(55, 1, 5);
    Novo(T::teCCe, chave);
    struct Caso {
        T tipo;
        std::string nome;
    };
    const Caso casos[] = {
        {T::teCCe, "12-cce.xml"},
        {T::teCancelamento, "12-can-eve.xml"},
        {T::teCancSubst, "12-can-eve.xml"},
        {T::teManifDestConfirmacao, "12-man-des.xml"},
        {T::teManifDestOperNaoRealizada, "12-man-des.xml"},
        {T::teEPECNFe, chave + "-ped-epec.xml"},
        {T::tePedProrrog2, chave + "-ped-prorr.xml"},
        {T::teCanPedProrrog1, chave + "-can-prorr.xml"},
        {T::teComprEntregaNFe, chave + "-comp-entr.xml"},
        {T::teCancComprEntregaNFe, chave + "-can-entr.xml"},
        {T::teAtorInteressadoNFe, chave + "-ator-inter.xml"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(lote.ObterNomeArquivo(c.tipo), c.nome);

    // These types have no file name, and the call throws EventoException with a fixed message.
    for (T semNome : {T::teInsucessoEntregaNFe, T::teConcFinanceira, T::teEncerramento}) {
        try {
            lote.ObterNomeArquivo(semNome);
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << "sem exceção para " << TipoEventoParaCodigo(semNome);
        } catch (const EventoException &e) {
            EXPECT_STREQ(e.what(), "Obter nome do arquivo de Evento não Implementado!");
        }
    }
}

// Restores the process-wide time-zone setting when the test ends.
class FusoDoProcesso {
public:
    // anterior_ is captured in the member initializer, before the body installs the new setting,
    // so the destructor puts back the setting that was in force before. Copying is deleted, so the
    // restore runs exactly once.
    explicit FusoDoProcesso(const TTimeZoneConf &conf) : anterior_(processTimeZoneConf()) {
        setProcessTimeZoneConf(conf);
    }
    ~FusoDoProcesso() { setProcessTimeZoneConf(anterior_); }
    FusoDoProcesso(const FusoDoProcesso &) = delete;
    FusoDoProcesso &operator=(const FusoDoProcesso &) = delete;

private:
    TTimeZoneConf anterior_;
};

// A manual +01:00 process-wide setting keeps the per-state offsets distinct from any fallback. The
// offset is taken from the state of the receiving authority (cOrgao) and the moment of the event:
// January or July, and so with or without summer time.
TEST_F(EnvEventoRegras, DeslocamentoDoEstadoDoOrgao) {
    TTimeZoneConf manual;
    manual.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    manual.SetTimeZoneStr("+01:00");
    const FusoDoProcesso processo(manual);

    struct Caso {
        int cOrgao;
        TDateTime quando;
        std::string texto;
    };
    const TDateTime verao = EncodeDateTime(2018, 1, 15, 8, 0, 0, 0);
    const TDateTime inverno = EncodeDateTime(2018, 7, 15, 8, 0, 0, 0);
    const Caso casos[] = {
        {91, verao, "2018-01-15T08:00:00-02:00"},   // the national authority keeps DF's time
        {90, inverno, "2018-07-15T08:00:00-03:00"}, //
        {13, verao, "2018-01-15T08:00:00-04:00"},   // AM
        {35, verao, "2018-01-15T08:00:00-02:00"},   // SP in summer time
    };
    for (const Caso &c : casos) {
        lote.Evento.Clear();
        TInfEvento &inf = Novo(T::teCCe, Chave(55, 1, 1));
        inf.SetcOrgao(c.cOrgao);
        inf.dhEvento = c.quando;
        EXPECT_NE(Gerar().find("<dhEvento>" + c.texto + "</dhEvento>"), std::string::npos)
            << c.cOrgao;
    }

    // Without a setting of its own the writer follows the process-wide one.
    lote.Opcoes().TimeZoneConf.reset();
    EXPECT_NE(Gerar().find("<dhEvento>2018-01-15T08:00:00+01:00</dhEvento>"), std::string::npos);
}

// For the EPEC, cOrgaoAutor 13 sets the offset of dhEmi (-04:00). For the failed-delivery event,
// cOrgaoAutor is 92 and the detail UF "AC" sets the offset (-05:00) of both delivery timestamps.
TEST_F(EnvEventoRegras, DatasDoDetalheSeguemOEstadoDoAutorOuDoDetalhe) {
    TInfEvento &epec = Novo(T::teEPECNFe, Chave(55, 1, 1));
    epec.detEvento.cOrgaoAutor = 13;
    epec.detEvento.dhEmi = EncodeDateTime(2024, 5, 20, 9, 0, 0, 0);
    TInfEvento &insucesso = Novo(T::teInsucessoEntregaNFe, Chave(55, 1, 2));
    insucesso.detEvento.cOrgaoAutor = 92;
    insucesso.detEvento.UF = "AC";
    insucesso.detEvento.dhTentativaEntrega = EncodeDateTime(2024, 5, 19, 16, 0, 0, 0);
    insucesso.detEvento.dhHashTentativaEntrega = EncodeDateTime(2024, 5, 19, 16, 5, 0, 0);
    const std::string xml = Gerar();
    EXPECT_NE(xml.find("<dhEmi>2024-05-20T09:00:00-04:00</dhEmi>"), std::string::npos);
    EXPECT_NE(xml.find("<dhTentativaEntrega>2024-05-19T16:00:00-05:00</dhTentativaEntrega>"),
              std::string::npos);
    EXPECT_NE(
        xml.find("<dhHashTentativaEntrega>2024-05-19T16:05:00-05:00</dhHashTentativaEntrega>"),
        std::string::npos);
}

TEST_F(EnvEventoRegras, ApagarAcentosFicaDesligadoDepoisDoAtorInteressado) {
    TInfEvento &cce = Novo(T::teCCe, Chave(55, 1, 1));
    cce.detEvento.xCorrecao = "Correção do endereço";
    // By default accents are removed from the detail texts.
    EXPECT_NE(Gerar().find("<xCorrecao>Correcao do endereco</xCorrecao>"), std::string::npos);

    lote.Evento.Clear();
    Novo(T::teAtorInteressadoNFe, Chave(55, 1, 1)).detEvento.tpAutorizacao =
        TAutorizacao::taNaoPermite;
    // Generating a batch with an AtorInteressado event turns RetirarAcentos off in the shared
    // options.
    Gerar();
    EXPECT_FALSE(lote.Opcoes().RetirarAcentos);

    // A later batch on the same options keeps accents too.
    lote.Evento.Clear();
    Novo(T::teCCe, Chave(55, 1, 1)).detEvento.xCorrecao = "Correção do endereço";
    // The option stays off, so the accents of this later CCe are written as given.
    EXPECT_NE(Gerar().find("<xCorrecao>Correção do endereço</xCorrecao>"), std::string::npos);
}

TEST(InfEvento, OrgaoTituloECodigo) {
    TInfEvento inf;
    inf.chNFe = "43240511222333000181550010000000011123456785";
    // Without a set value, cOrgao comes from the first two digits of the key, here 43.
    EXPECT_EQ(inf.cOrgao(), 43);
    inf.SetcOrgao(91);
    EXPECT_EQ(inf.cOrgao(), 91);
    // Setting zero goes back to deriving from the key. A key that does not start with two digits
    // gives 0.
    inf.SetcOrgao(0);
    inf.chNFe = "X3";
    EXPECT_EQ(inf.cOrgao(), 0);

    inf.tpEvento = T::teCancConcFinanceira;
    EXPECT_EQ(inf.DescEvento(), "Cancelamento Conciliação Financeira");
    EXPECT_EQ(inf.TipoEvento(), "110751");
    inf.tpEvento = T::teGTV;
    // DescEvento is empty for a type without a description, while DescricaoTipoEvento gives "Não
    // Definido" for the same type.
    EXPECT_EQ(inf.DescEvento(), "");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(T::teCCe), "CARTA DE CORREÇÃO ELETRÔNICA");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(T::teCTeCancelado), "CT-e Cancelado");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(T::teGTV), "Não Definido");

    TDetEvento d;
    // xCondUso stays empty until set. An empty argument stores the standard text, and any other
    // text is kept as given.
    EXPECT_EQ(d.xCondUso(), "");
    d.SetxCondUso("");
    EXPECT_EQ(d.xCondUso().size(), 525u);
    d.SetxCondUso("Texto proprio");
    EXPECT_EQ(d.xCondUso(), "Texto proprio");
}

} // namespace
} // namespace orvo
