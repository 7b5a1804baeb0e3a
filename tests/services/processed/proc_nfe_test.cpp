// The processed invoice (nfeProc): assembled from the two texts, or from the
// stored invoice with a stored receipt answer, a stored query answer or the
// protocol fields.

#include "services/events/events_test_support.h"
#include "services/processed/proc_nfe.h"
#include "services/processed/processed_test_support.h"

#include "model/validation/access_key.h"
#include "platform/types/datetime.h"
#include "platform/util/timezone.h"
#include "serialization/dom/xml_document.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using namespace processed_test;

// Namespace carried by every test NFe; Esperado also puts it on the nfeProc root element.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// The builder writes this declaration once at the head of each assembled text. Esperado shows that
// a declaration inside a stored invoice does not appear a second time.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Only the state and the invoice number vary between keys. The date, the test issuer's CNPJ, the
// numeric code 12345678, model 55 and the two parameters passed as 1 stay fixed, so two calls
// differ only where the test needs them to.
std::string Chave(int uf, int numero) {
    return MontarChaveAcesso(uf, EncodeDate(2024, 5, 10), events_test::kCnpjEmitente, 1, numero, 1,
                             12345678, 55);
}

// A short stand-in for a signed invoice: what matters here is where the NFe
// element starts and ends.
std::string Nota(const std::string &chave) {
    // The key sits in the infNFe Id after the "NFe" prefix. The receipt and field tests show the
    // builder reads chNFe from there.
    return "<NFe xmlns=\"" + kNs + "\"><infNFe Id=\"NFe" + chave +
           "\" versao=\"4.00\"><ide><nNF>1</nNF></ide></infNFe></NFe>";
}

// The Id is "ID" followed by nProt, and xMotivo is "Motivo " followed by the status. A different
// cStat or key per call lets the receipt tests mix several protocols in one answer and still tell
// which one was chosen.
std::string Protocolo(const std::string &chave, const std::string &nProt, int cStat) {
    return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt +
           "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + chave +
           "</chNFe><dhRecbto>2024-05-20T10:31:01-03:00</dhRecbto><nProt>" + nProt +
           "</nProt><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Motivo " +
           std::to_string(cStat) + "</xMotivo></infProt></protNFe>";
}

// The exact output expected from GerarXML: declaration, nfeProc at version 4.00, then the NFe
// element and the protNFe text back to back, with nothing between them.
std::string Esperado(const std::string &nfe, const std::string &prot) {
    return kDeclaracao + "<nfeProc versao=\"4.00\" xmlns=\"" + kNs + "\">" + nfe + prot +
           "</nfeProc>";
}

// tzPCN mode makes the offset follow the state. The field cases show -03:00 for key state 35,
// -04:00 when verAplic starts with AM, and -05:00 for key state 12 under an SVRS verAplic.
TTimeZoneConf FusoDoEstado() {
    TTimeZoneConf fuso;
    fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    return fuso;
}

// When both texts are set, the builder copies the NFe element's bytes and the protocol text
// unchanged.
TEST(ProcNFeTextos, EmbrulhaANotaEOProtocoloComoEstao) {
    const std::string chave = Chave(35, 1);
    const std::string nfe = Nota(chave);
    const std::string prot = Protocolo(chave, "135240000000001", 100);
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    // Declaration, wrapper and trailing text around the NFe element are dropped.
    montador.Proc.XML_NFe = kDeclaracao + "<enviNFe><idLote>1</idLote>" + nfe + "</enviNFe>\r\n";
    montador.Proc.XML_prot = prot;
    // This path names no file, yet the build succeeds, so the stored-invoice path is not read when
    // both texts are given.
    montador.Proc.PathNFe = "/nao/existe.xml";
    ASSERT_TRUE(montador.GerarXML()) << montador.Gerador.ListaDeAlertas.front();
    EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, Esperado(nfe, prot));
}

TEST(ProcNFeTextos, UmTextoSoDaFalsoEApagaOTextoAnterior) {
    const std::string chave = Chave(35, 1);
    // On pass 0 only XML_NFe is set, and on pass 1 only XML_prot. With no paths to fall back on,
    // one text alone is not enough.
    for (int qual = 0; qual < 2; ++qual) {
        MontadorProcNFe montador;
        montador.Proc.Versao = "4.00";
        (qual == 0 ? montador.Proc.XML_NFe : montador.Proc.XML_prot) =
            qual == 0 ? Nota(chave) : Protocolo(chave, "135240000000001", 100);
        // Stale output from an earlier build shows that GerarXML clears ArquivoFormatoXML even
        // when it fails.
        montador.Gerador.ArquivoFormatoXML = "texto de uma montagem anterior";
        EXPECT_FALSE(montador.GerarXML()) << qual;
        EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, "") << qual;
    }
}

TEST(ProcNFeTextos, SemElementoNFeNaoMonta) {
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    // This text has an NFe tag but neither the portal namespace nor an infNFe Id, and the builder
    // treats it as having no NFe element.
    montador.Proc.XML_NFe = "<NFe><infNFe/></NFe>";
    montador.Proc.XML_prot = Protocolo(Chave(35, 1), "135240000000001", 100);
    EXPECT_FALSE(montador.GerarXML());
    EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, "");
}

// The receipt answer holds protocols for keys 1, 2 and 3. Matching chNFe against the key read from
// the stored invoice picks the third one, and chNFe and nProt are then filled from it.
TEST(ProcNFeRecibo, TomaOProtocoloDaChaveDaNotaEDescartaOsAvisosAnteriores) {
    PastaTemporaria pasta;
    const std::string chave = Chave(35, 3);
    const std::string prot3 = Protocolo(chave, "135240000000003", 100);
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    // The stored invoice starts with a declaration. Esperado shows only one declaration in the
    // output, so the builder takes just the NFe element from the file.
    montador.Proc.PathNFe = pasta.Gravar("nota.xml", kDeclaracao + Nota(chave));
    montador.Proc.PathRetConsReciNFe = pasta.Gravar(
        "recibo.xml",
        kDeclaracao + "<retConsReciNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><cStat>104</cStat>" +
            Protocolo(Chave(35, 1), "135240000000001", 100) +
            Protocolo(Chave(35, 2), "135240000000002", 302) + prot3 + "</retConsReciNFe>");
    ASSERT_TRUE(montador.GerarXML());
    EXPECT_TRUE(montador.Gerador.ListaDeAlertas.empty());
    EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, Esperado(Nota(chave), prot3));
    EXPECT_EQ(montador.Proc.chNFe, chave);
    EXPECT_EQ(montador.Proc.nProt, "135240000000003");
}

// Neither protocol carries the invoice's key (number 3). The preset nProt matches neither of them,
// and it does not let either protocol stand in for the missing one.
TEST(ProcNFeRecibo, NumeroDeProtocoloJaPreenchidoNaoFazUmProtocoloAlheioServir) {
    PastaTemporaria pasta;
    const std::string chave = Chave(35, 3);
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    montador.Proc.nProt = "135240000000999";
    montador.Proc.PathNFe = pasta.Gravar("nota.xml", Nota(chave));
    montador.Proc.PathRetConsReciNFe = pasta.Gravar(
        "recibo.xml", "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat>" +
                          Protocolo(Chave(35, 1), "135240000000001", 100) +
                          Protocolo(Chave(35, 2), "135240000000002", 100) + "</retConsReciNFe>");
    EXPECT_FALSE(montador.GerarXML());
    EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, "");
    // Both of the two alerts must report the missing protocol number.
    ASSERT_EQ(montador.Gerador.ListaDeAlertas.size(), 2u);
    for (const std::string &alerta : montador.Gerador.ListaDeAlertas)
        EXPECT_NE(
            alerta.find("ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado"),
            std::string::npos)
            << alerta;
}

// The query fixture answers with status 101 and has no infCanc. The written protocol therefore has
// an Id of bare "ID", empty dhRecbto and nProt, and empty cMsg and xMsg. digVal, verAplic and the
// reason come from the answer.
TEST(ProcNFeConsulta, CanceladaSemInfCancDeixaIdDataENumeroVazios) {
    PastaTemporaria pasta;
    const std::string chave = "35240511222333000181550010000005011123456780";
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    montador.Proc.PathNFe = pasta.Gravar("nota.xml", Nota(chave));
    montador.Proc.PathRetConsSitNFe = pasta.Gravar(
        "situacao.xml", events_test::Fixture("responses", "retConsSitNFe_101_sem_infCanc.xml"));
    ASSERT_TRUE(montador.GerarXML());
    const std::string prot =
        "<protNFe versao=\"4.00\"><infProt Id=\"ID\"><tpAmb>2</tpAmb>"
        "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
        chave +
        "</chNFe><dhRecbto></dhRecbto><nProt></nProt><digVal>xJLGarF/fJJomx3HwEwqrddmaqk=</digVal>"
        "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cMsg></cMsg>"
        "<xMsg></xMsg></infProt></protNFe>";
    EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, Esperado(Nota(chave), prot));
}

// For an authorised answer, the Id suffix, dhRecbto and nProt are taken from the answer's own
// protocol.
TEST(ProcNFeConsulta, AutorizadaTomaDataENumeroDoProtocolo) {
    PastaTemporaria pasta;
    const std::string chave = "35240511222333000181550010000005011123456780";
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    montador.Proc.PathNFe = pasta.Gravar("nota.xml", Nota(chave));
    montador.Proc.PathRetConsSitNFe =
        pasta.Gravar("situacao.xml", events_test::Fixture("responses", "retConsSitNFe_100.xml"));
    ASSERT_TRUE(montador.GerarXML());
    const std::string &xml = montador.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find("<infProt Id=\"ID135240000000501\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<dhRecbto>2024-05-20T10:31:01-03:00</dhRecbto><nProt>135240000000501"),
              std::string::npos)
        << xml;
}

// One case per row: nome names the test instance, id is the expected infProt Id, and the rest are
// inputs or expected output texts.
struct CasoCampos {
    const char *nome;
    const char *versao;
    const char *verAplic;
    int uf;
    const char *nProt;
    const char *dhRecbto; // as written
    const char *id;
};

// Version 2.00 writes dhRecbto without an offset and 4.00 with one. An nProt already starting with
// "ID" is used as the Id without a second prefix. An AM verAplic gives -04:00 even with a state-35
// key. An SVRS verAplic falls back to the key's state (12), which gives -05:00.
const CasoCampos kCampos[] = {
    {"Versao200SemFuso", "2.00", "SP_NFE_PL009_V4", 35, "135240000000501", "2024-05-20T10:31:01",
     "ID135240000000501"},
    {"Versao400ComFuso", "4.00", "SP_NFE_PL009_V4", 35, "135240000000501",
     "2024-05-20T10:31:01-03:00", "ID135240000000501"},
    {"NumeroComIDUsadoComoEsta", "4.00", "SP_NFE_PL009_V4", 35, "ID135240000000501",
     "2024-05-20T10:31:01-03:00", "ID135240000000501"},
    {"EstadoDaVersaoDoAplicativo", "4.00", "AM_NFE_4", 35, "135240000000501",
     "2024-05-20T10:31:01-04:00", "ID135240000000501"},
    {"AutorizadorVirtualUsaOEstadoDaChave", "4.00", "SVRS202405", 12, "135240000000501",
     "2024-05-20T10:31:01-05:00", "ID135240000000501"},
};

class ProcNFeCampos : public ::testing::TestWithParam<CasoCampos> {};

// The protocol is written from TProcNFe's fields rather than from a stored answer. Its versao and
// the nfeProc versao both follow proc.Versao, an unset cMsg comes out as 0, and an unset xMsg
// comes out empty.
TEST_P(ProcNFeCampos, ProtocoloEscritoDosCampos) {
    const CasoCampos &caso = GetParam();
    PastaTemporaria pasta;
    const std::string chave = Chave(caso.uf, 501);
    MontadorProcNFe montador(FusoDoEstado());
    TProcNFe &proc = montador.Proc;
    proc.Versao = caso.versao;
    proc.PathNFe = pasta.Gravar("nota.xml", Nota(chave));
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.verAplic = caso.verAplic;
    // A local time with no offset; the written offset comes from the configuration given to the
    // constructor.
    proc.dhRecbto = EncodeDateTime(2024, 5, 20, 10, 31, 1, 0);
    proc.nProt = caso.nProt;
    proc.digVal = "xJLGarF/fJJomx3HwEwqrddmaqk=";
    proc.cStat = 100;
    proc.xMotivo = "Autorizado o uso da NF-e";
    ASSERT_TRUE(montador.GerarXML());
    const std::string prot = std::string("<protNFe versao=\"") + caso.versao + "\"><infProt Id=\"" +
                             caso.id + "\"><tpAmb>2</tpAmb><verAplic>" + caso.verAplic +
                             "</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>" + caso.dhRecbto +
                             "</dhRecbto><nProt>" + caso.nProt +
                             "</nProt><digVal>xJLGarF/fJJomx3HwEwqrddmaqk=</digVal><cStat>100"
                             "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg>0</cMsg>"
                             "<xMsg></xMsg></infProt></protNFe>";
    EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, kDeclaracao + "<nfeProc versao=\"" + caso.versao +
                                                      "\" xmlns=\"" + kNs + "\">" + Nota(chave) +
                                                      prot + "</nfeProc>");
}

// Each instance is named by its case's nome, so a failure shows which row failed.
INSTANTIATE_TEST_SUITE_P(Casos, ProcNFeCampos, ::testing::ValuesIn(kCampos),
                         [](const auto &info) { return std::string(info.param.nome); });

// The process-wide configuration is switched to manual +05:00. The builder, constructed with
// FusoDoEstado, must still write -03:00 for a state-35 key.
TEST(ProcNFeCampos, OFusoVemDaConfiguracaoPassadaENaoDoProcesso) {
    const TTimeZoneConf anterior = processTimeZoneConf();
    TTimeZoneConf outro;
    outro.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    outro.SetTimeZoneStr("+05:00");
    setProcessTimeZoneConf(outro);

    PastaTemporaria pasta;
    MontadorProcNFe montador(FusoDoEstado());
    montador.Proc.Versao = "4.00";
    montador.Proc.PathNFe = pasta.Gravar("nota.xml", Nota(Chave(35, 1)));
    montador.Proc.verAplic = "SP_NFE";
    montador.Proc.nProt = "135240000000001";
    montador.Proc.dhRecbto = EncodeDateTime(2024, 5, 20, 10, 31, 1, 0);
    const bool ok = montador.GerarXML();
    // The process configuration is restored before any assertion. An ASSERT that fails returns at
    // once, and restoring first keeps the changed zone from reaching later tests.
    setProcessTimeZoneConf(anterior);
    ASSERT_TRUE(ok);
    EXPECT_NE(montador.Gerador.ArquivoFormatoXML.find("<dhRecbto>2024-05-20T10:31:01-03:00<"),
              std::string::npos);
}

TEST(ProcNFeCampos, TextoDaAutoridadeSaiEscapadoEBemFormado) {
    PastaTemporaria pasta;
    MontadorProcNFe montador(FusoDoEstado());
    montador.Proc.Versao = "4.00";
    montador.Proc.PathNFe = pasta.Gravar("nota.xml", Nota(Chave(35, 1)));
    montador.Proc.verAplic = "SP_NFE";
    montador.Proc.nProt = "135240000000001";
    // &, < and > in xMotivo, and ' and " in xMsg, must be escaped in the output and read back
    // unchanged.
    montador.Proc.xMotivo = "A & B <c>";
    montador.Proc.xMsg = "d'agua \"x\"";
    ASSERT_TRUE(montador.GerarXML());
    TOrvoXmlDocument documento;
    // Parsing with the project's DOM checks that the output is well formed. The content
    // comparisons then prove the escaping round-trips.
    ASSERT_NO_THROW(documento.LoadFromXml(montador.Gerador.ArquivoFormatoXML));
    const TOrvoXmlNode *inf =
        documento.Root()->Childrens().FindAnyNs("protNFe")->Childrens().FindAnyNs("infProt");
    ASSERT_NE(inf, nullptr);
    EXPECT_EQ(inf->Childrens().FindAnyNs("xMotivo")->Content(), "A & B <c>");
    EXPECT_EQ(inf->Childrens().FindAnyNs("xMsg")->Content(), "d'agua \"x\"");
}

// consulta is encoded like recibo; nProt is preset before building; avisos lists expected alert
// fragments in the order they must appear.
struct CasoAviso {
    const char *nome;
    bool nota;          // the invoice file exists
    bool chave;         // and carries a key
    const char *recibo; // "": no path; "-": a path to no file; else the answer
    const char *consulta;
    const char *nProt;
    std::vector<std::string> avisos;
};

// Each row removes one piece. A missing invoice file reports the file and then the key. A file
// without a key reports only the key, because nProt is set. With no answer, no key and no
// protocol, the key alert is joined by a combined RECIBO/SITUAÇÃO alert. A receipt path with no
// file, a receipt without the invoice's protocol, and a query path with no file each give their
// own single alert.
const CasoAviso kAvisos[] = {
    {"NotaAusente",
     false,
     false,
     "",
     "",
     "1",
     {"ID:XR04/NFE(NFE) - Arquivo não encontrado",
      "ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado"}},
    {"NotaSemChave",
     true,
     false,
     "",
     "",
     "1",
     {"ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado"}},
    {"SemRespostaSemChaveSemProtocolo",
     true,
     false,
     "",
     "",
     "",
     {"ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado",
      "ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado"}},
    {"ReciboAusente",
     true,
     true,
     "-",
     "",
     "",
     {"ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado"}},
    {"ReciboSemProtocoloDaNota",
     true,
     true,
     "<retConsReciNFe><protNFe><infProt><chNFe>1</chNFe><nProt>2</nProt></infProt></protNFe></"
     "retConsReciNFe>",
     "",
     "",
     {"ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado"}},
    {"ConsultaAusente",
     true,
     true,
     "",
     "-",
     "",
     {"ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado"}},
};

class ProcNFeAvisos : public ::testing::TestWithParam<CasoAviso> {};

TEST_P(ProcNFeAvisos, CadaPecaQueFaltaEUmAviso) {
    const CasoAviso &caso = GetParam();
    PastaTemporaria pasta;
    // "" means no path at all, "-" means a path inside the folder where no file is written, and
    // any other value is written as the file and its path returned.
    const auto caminho = [&](const char *conteudo, const char *nome) -> std::string {
        if (*conteudo == '\0')
            return {};
        if (std::string(conteudo) == "-")
            return (pasta.Caminho() / nome).string();
        return pasta.Gravar(nome, conteudo);
    };
    MontadorProcNFe montador;
    montador.Proc.Versao = "4.00";
    // PathNFe is always set; the file exists only when the case asks for it.
    montador.Proc.PathNFe = (pasta.Caminho() / "nota.xml").string();
    if (caso.nota)
        pasta.Gravar("nota.xml", caso.chave ? Nota(Chave(35, 1)) : "<NFe xmlns=\"x\"></NFe>");
    montador.Proc.PathRetConsReciNFe = caminho(caso.recibo, "recibo.xml");
    montador.Proc.PathRetConsSitNFe = caminho(caso.consulta, "situacao.xml");
    montador.Proc.nProt = caso.nProt;
    EXPECT_FALSE(montador.GerarXML());
    EXPECT_EQ(montador.Gerador.ArquivoFormatoXML, "");
    // The alert count must match exactly, and each alert must contain the fragment at the same
    // position, so both order and extra alerts are checked.
    ASSERT_EQ(montador.Gerador.ListaDeAlertas.size(), caso.avisos.size());
    for (std::size_t i = 0; i < caso.avisos.size(); ++i)
        EXPECT_NE(montador.Gerador.ListaDeAlertas[i].find(caso.avisos[i]), std::string::npos)
            << montador.Gerador.ListaDeAlertas[i];
}

INSTANTIATE_TEST_SUITE_P(Casos, ProcNFeAvisos, ::testing::ValuesIn(kAvisos),
                         [](const auto &info) { return std::string(info.param.nome); });

// A really signed invoice must, once wrapped, pass the procNFe v4.00 schema and still verify with
// xmlsec. This shows the NFe bytes survive assembly intact.
TEST(ProcNFeNotaAssinada, ValidaNoEsquemaEAAssinaturaConfere) {
    PastaTemporaria pasta;
    const std::string assinada = NotaAssinada(7);
    MontadorProcNFe montador(FusoDoEstado());
    TProcNFe &proc = montador.Proc;
    proc.Versao = "4.00";
    proc.PathNFe = pasta.Gravar("nota.xml", assinada);
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.verAplic = "SP_NFE_PL009_V4";
    proc.dhRecbto = EncodeDateTime(2026, 12, 12, 10, 1, 2, 0);
    proc.nProt = "135260000000007";
    // digVal must be the signature's own DigestValue for the protocol to match the invoice.
    proc.digVal = DigestValue(assinada);
    proc.cStat = 100;
    proc.xMotivo = "Autorizado o uso da NF-e";
    proc.xMsg = "Obrigado";
    ASSERT_TRUE(montador.GerarXML());
    // chNFe is filled from the signed invoice's infNFe Id.
    EXPECT_EQ(proc.chNFe, ChaveDaNota(7));

    const std::string &nfeProc = montador.Gerador.ArquivoFormatoXML;
    auto ssl = events_test::FacadeDeTeste();
    std::string erro;
    EXPECT_TRUE(ssl->Validar(nfeProc, events_test::Schema("procNFe_v4.00.xsd"), erro)) << erro;
    std::string saida;
    EXPECT_EQ(VerificarNFeComXmlsec(nfeProc, saida), 0) << saida;
}

} // namespace
} // namespace orvo
