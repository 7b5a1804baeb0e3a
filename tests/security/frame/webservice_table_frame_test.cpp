/*
 * Tests the lookup of web-service addresses and message versions. The embedded table
 * OrvoNFeServicos is checked for its shape, then resolved for every state, environment, model and
 * service, plus special keys and error cases. LookupFrame then loads small tables of its own into
 * Params to pin down the rules. A versioned key is taken when its version is not above the
 * request, and letter case is ignored. Usar redirects to another section, and loops or missing
 * sections are reported. The table is read once until reloaded, an override file replaces it, and
 * schema files set the message version.
 */
#include "security/frame/frame_fakes.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "security/frame/webservice_table.h"

#include <gtest/gtest.h>

#include <set>

namespace orvo {
namespace {

using testing::ComponenteTeste;
using testing::PastaTemporaria;

// The 27 federation units, in the order the loop visits them.
const char *const kEstados[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                "RJ", "RN", "RO", "RS", "RR", "SC", "SE", "SP", "TO"};
// The seven services every state is resolved for.
const char *const kServicos[] = {"NfeAutorizacao",       "NfeRetAutorizacao", "NfeInutilizacao",
                                 "NfeConsultaProtocolo", "NfeStatusServico",  "RecepcaoEvento",
                                 "NfeConsultaCadastro"};

// Returns the EOrvoDFeException text, or (sem exceção) when the call succeeds; any other exception
// escapes and fails the test.
std::string mensagemDe(const std::function<void()> &f) {
    try {
        f();
    } catch (const EOrvoDFeException &e) {
        return e.what();
    }
    return "(sem exceção)";
}

TEST(WebServiceTableFrame, EmbeddedTextHasTheDocumentedShape) {
    const std::string_view texto = RecursoServicos("OrvoNFeServicos");
    ASSERT_FALSE(texto.empty());
    // The embedded text must open with the NFe block banner and its first section, and hold the
    // NFC-e banner further on.
    EXPECT_EQ(texto.rfind(";;;;;;;;;;;;;; ENDERECOS DA NFe ;;;;;;;;;;;;;;;;\r\n[NFe_AC_P]\r\n", 0),
              0u);
    EXPECT_NE(
        texto.find("\r\n;;;;;;;;;;;;;; ENDERECOS DA NFCe ;;;;;;;;;;;;;;;;\r\n[NFCe_AC_P]\r\n"),
        std::string_view::npos);
    // Every byte is ASCII and every line feed follows a carriage return, so the text uses CRLF
    // line endings throughout.
    for (std::size_t i = 0; i < texto.size(); ++i) {
        ASSERT_LT(static_cast<unsigned char>(texto[i]), 0x80) << "byte " << i;
        if (texto[i] == '\n') {
            ASSERT_TRUE(i > 0 && texto[i - 1] == '\r') << "byte " << i;
        }
    }
    const IniFile ini(texto);
    const auto secoes = ini.ReadSections();
    // 127 sections. The 54 NFe state sections (27 states, P and H) fill indexes 0 to 53, the other
    // NFe sections follow up to NFe_AN_H at 63, NFC-e starts at 64, and SOAP_V4_BA is the last
    // section.
    EXPECT_EQ(secoes.size(), 127u);
    EXPECT_EQ(secoes.front(), "NFe_AC_P");
    EXPECT_EQ(secoes[53], "NFe_TO_H");
    EXPECT_EQ(secoes[54], "NFe_SVAN_P");
    EXPECT_EQ(secoes[63], "NFe_AN_H");
    EXPECT_EQ(secoes[64], "NFCe_AC_P");
    EXPECT_EQ(secoes.back(), "SOAP_V4_BA");
    EXPECT_TRUE(ini.SectionExists("NFCe_SVAN_H"));
    // A section may exist with no keys at all.
    EXPECT_TRUE(ini.ReadSection("NFCe_SVAN_H").empty());
    // NFe_BA_H names its companion section through SoapAction. NFe_MA_H redirects through Usar but
    // still holds its own registry key at version 2.0, which the production section spells 2.00.
    EXPECT_EQ(ini.ReadString("NFe_BA_H", "SoapAction", ""), "SOAP_V4_BA");
    EXPECT_EQ(ini.ReadString("NFe_MA_H", "Usar", ""), "NFe_SVAN_H");
    EXPECT_TRUE(ini.ValueExists("NFe_MA_H", "NfeConsultaCadastro_2.0"));
    EXPECT_TRUE(ini.ValueExists("NFe_MA_P", "NfeConsultaCadastro_2.00"));
    EXPECT_EQ(ini.ReadString("NFCe_BA_P", "Usar", ""), "NFCe_SVRS_P");
    // The national section redirects nowhere.
    EXPECT_FALSE(ini.ValueExists("NFe_AN_P", "Usar"));

    // Asking for any other resource throws.
    EXPECT_THROW(RecursoServicos("OutroRecurso"), EOrvoException);
}

// Every state, environment, model and service of layout 4.00 resolves to an
// HTTPS address, or to the message of a service the authority does not offer.
TEST(WebServiceTableFrame, EveryStateEnvironmentModelAndServiceResolves) {
    ComponenteTeste dfe;
    // Sets that decide the expected result: NFC-e states offering the registry, NFC-e states with
    // their own sections, and NFe states with their own servers. Every other state is expected on
    // SVRS, with MA handled apart for NFe.
    const std::set<std::string> nfceComCadastro = {"GO", "MG", "MS", "PR", "SP"};
    const std::set<std::string> nfceProprias = {"AM", "GO", "MG", "MS", "MT", "PR", "RS", "SP"};
    const std::set<std::string> nfeProprias = {"AM", "BA", "GO", "MG", "MS",
                                               "MT", "PE", "PR", "RS", "SP"};
    int resolvidos = 0;
    for (const char *uf : kEstados)
        for (auto amb : {TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao})
            for (const std::string modelo : {"NFe", "NFCe"})
                for (const std::string servico : kServicos) {
                    SCOPED_TRACE(modelo + " " + uf + " " + servico +
                                 (amb == TpcnTipoAmbiente::taProducao ? " P" : " H"));
                    const std::string letra = amb == TpcnTipoAmbiente::taProducao ? "P" : "H";
                    double versao = 4.0;
                    std::string url;
                    // The NFC-e registry is offered in only five states. Elsewhere the error names
                    // the state's own section when it has one, or else NFCe_SVRS with the
                    // environment letter.
                    if (modelo == "NFCe" && servico == "NfeConsultaCadastro" &&
                        !nfceComCadastro.count(uf)) {
                        const std::string secao = nfceProprias.count(uf)
                                                      ? "NFCe_" + std::string(uf) + "_" + letra
                                                      : "NFCe_SVRS_" + letra;
                        EXPECT_EQ(mensagemDe([&] {
                                      dfe.LerServicoDeParams(modelo, uf, amb, servico, versao, url);
                                  }),
                                  "URL para o serviço \"NfeConsultaCadastro\" não encontrada na "
                                  "sessão \"" +
                                      secao + "\" no arquivo \"OrvoNFeServicos\"");
                        continue;
                    }
                    dfe.LerServicoDeParams(modelo, uf, amb, servico, versao, url);
                    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
                    // Only the NFe registry of MA and AM answers with a 2-series key, which sets
                    // the version to 2.0; every other lookup keeps 4.0.
                    const bool doisSeries = servico == "NfeConsultaCadastro" && modelo == "NFe" &&
                                            (std::string(uf) == "MA" || std::string(uf) == "AM");
                    EXPECT_DOUBLE_EQ(versao, doisSeries ? 2.0 : 4.0);
                    // MA is left out of the SVRS check because its other NFe services resolve to a
                    // different host, which is checked just below.
                    const bool viaSvrs = modelo == "NFe"
                                             ? !nfeProprias.count(uf) && std::string(uf) != "MA"
                                             : !nfceProprias.count(uf);
                    if (viaSvrs) {
                        EXPECT_NE(url.find("svrs.rs.gov.br"), std::string::npos) << url;
                    }
                    if (modelo == "NFe" && std::string(uf) == "MA" &&
                        servico != "NfeConsultaCadastro") {
                        EXPECT_NE(url.find("sefazvirtual"), std::string::npos) << url;
                    }
                    ++resolvidos;
                }
    // 27 states x 2 environments x 2 models x 7 services = 756 lookups. Subtracting the 22 states
    // without an NFC-e registry in each of 2 environments gives 756 - 44 = 712 resolved.
    EXPECT_EQ(resolvidos, 27 * 2 * 2 * 7 - 22 * 2);
}

TEST(WebServiceTableFrame, RoutingAndEdgeCases) {
    ComponenteTeste dfe;
    double versao = 4.0;
    std::string url, svrs;
    // AC production resolves to exactly the URL of the NFe_SVRS_P key, which
    // LerServicoChaveDeParams reads from the named section directly.
    dfe.LerServicoDeParams("NFe", "AC", TpcnTipoAmbiente::taProducao, "NfeAutorizacao", versao,
                           url);
    double v2 = 4.0;
    dfe.LerServicoChaveDeParams("NFe_SVRS_P", "NfeAutorizacao", v2, svrs);
    EXPECT_EQ(url, svrs);
    EXPECT_FALSE(url.empty());
    EXPECT_DOUBLE_EQ(versao, 4.0);

    // The NFC-e page keys stand in the state's own section, never in SVRS.
    versao = 1.0;
    // Page keys such as URL-QRCode keep the requested version and need not be HTTPS; RN gives the
    // same consultation address in both environments.
    dfe.LerServicoDeParams("NFCe", "BA", TpcnTipoAmbiente::taHomologacao, "URL-QRCode", versao,
                           url);
    EXPECT_EQ(url, "http://hnfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx");
    EXPECT_DOUBLE_EQ(versao, 1.0);
    for (auto amb : {TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao}) {
        versao = 2.0;
        dfe.LerServicoDeParams("NFCe", "RN", amb, "URL-ConsultaNFCe", versao, url);
        EXPECT_EQ(url, "www.set.rn.gov.br/nfce/consulta");
        EXPECT_DOUBLE_EQ(versao, 2.0);
    }
    versao = 2.0;
    dfe.LerServicoDeParams("NFCe", "MG", TpcnTipoAmbiente::taProducao, "URL-QRCode", versao, url);
    EXPECT_EQ(url, "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml");

    // MA's registry: its own 2-series key by the best-version rule, not SVAN.
    for (auto amb : {TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao}) {
        versao = 4.0;
        // Asked for 4.0, the version comes back as 2.0, the version of the key that answered.
        dfe.LerServicoDeParams("NFe", "MA", amb, "NfeConsultaCadastro", versao, url);
        EXPECT_EQ(url, "https://sistemas.sefaz.ma.gov.br/wscadastro/CadConsultaCadastro2?wsdl");
        EXPECT_DOUBLE_EQ(versao, 2.0);
    }

    // Events of message version 1.00 find their own key.
    versao = 1.0;
    // Event services resolve at message versions 1.00 and 1.01, as do NFC-e EPEC and CSC
    // administration in the states tried, all over HTTPS.
    dfe.LerServicoDeParams("NFe", "AN", TpcnTipoAmbiente::taProducao, "RecepcaoEvento", versao,
                           url);
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    EXPECT_DOUBLE_EQ(versao, 1.0);
    versao = 1.01;
    dfe.LerServicoDeParams("NFe", "AN", TpcnTipoAmbiente::taHomologacao, "NFeDistribuicaoDFe",
                           versao, url);
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    versao = 1.0;
    dfe.LerServicoDeParams("NFCe", "SP", TpcnTipoAmbiente::taProducao, "EventoEPEC", versao, url);
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    for (const char *uf : {"GO", "AM"}) {
        versao = 1.0;
        dfe.LerServicoDeParams("NFCe", uf, TpcnTipoAmbiente::taHomologacao, "AdministrarCSCNFCe",
                               versao, url);
        EXPECT_EQ(url.rfind("https://", 0), 0u) << uf;
    }

    // BA names its SOAP actions through the companion section.
    std::string servico, action;
    versao = 4.0;
    // This overload also returns the service and the action. BA fills the action from its
    // companion section and leaves the service empty.
    dfe.LerServicoDeParams("NFe", "BA", TpcnTipoAmbiente::taProducao, "NfeStatusServico", versao,
                           url, servico, action);
    EXPECT_EQ(action,
              "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    EXPECT_EQ(servico, "");

    // The error names the service, the section actually searched and the file. NFCe_SVAN_P exists
    // but lacks the key, and NFe_SVC-RS_H has no NfeInutilizacao.
    EXPECT_EQ(mensagemDe([&] {
                  double v = 4.0;
                  dfe.LerServicoDeParams("NFCe", "SVAN", TpcnTipoAmbiente::taProducao,
                                         "NfeStatusServico", v, url);
              }),
              "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFCe_SVAN_P\" "
              "no arquivo \"OrvoNFeServicos\"");
    EXPECT_EQ(mensagemDe([&] {
                  double v = 4.0;
                  dfe.LerServicoDeParams("NFe", "SVC-RS", TpcnTipoAmbiente::taHomologacao,
                                         "NfeInutilizacao", v, url);
              }),
              "URL para o serviço \"NfeInutilizacao\" não encontrada na sessão \"NFe_SVC-RS_H\" "
              "no arquivo \"OrvoNFeServicos\"");
    // An unknown state names the section it would have used; an empty model or an empty UF is
    // refused before any lookup.
    EXPECT_EQ(mensagemDe([&] {
                  double v = 4.0;
                  dfe.LerServicoDeParams("NFe", "XX", TpcnTipoAmbiente::taHomologacao,
                                         "NfeStatusServico", v, url);
              }),
              "Sessão \"NFe_XX_H\", não encontrada no arquivo \"OrvoNFeServicos\"");
    EXPECT_EQ(mensagemDe([&] {
                  double v = 4.0;
                  dfe.LerServicoDeParams("", "SP", TpcnTipoAmbiente::taHomologacao, "X", v, url);
              }),
              "ModeloDFe não pode ser vazio");
    EXPECT_EQ(mensagemDe([&] {
                  double v = 4.0;
                  dfe.LerServicoDeParams("NFe", "", TpcnTipoAmbiente::taHomologacao, "X", v, url);
              }),
              "UF não pode ser vazia");
}

// --- The lookup over a table of the test's own -----------------------------------

class LookupFrame : public ::testing::Test {
protected:
    ComponenteTeste dfe;
    // Replaces the table text in Params. The next lookup reads it, but a table already loaded
    // stays until CarregarParamsServicos runs.
    void tabela(const std::string &texto) {
        dfe.Configuracoes().WebServices().Params.SetText(texto);
    }
};

TEST_F(LookupFrame, VersionChoice) {
    tabela("[NFe_SP_H]\n"
           "nfestatusservico_3.10=https://h/310\n"
           "NFESTATUSSERVICO_4.00=https://h/400\n"
           "NfeStatusServico=https://h/bare-sp\n"
           "NfeConsultaCadastro_3.10=https://h/cad310\n"
           "NfeConsultaCadastro_4.00=https://h/cad400\n"
           "Usar=NFe_SVRS_H\n"
           "[NFe_SVRS_H]\n"
           "NfeConsultaCadastro=https://h/cad-svrs\n"
           "NfeDuplo_2.00=https://h/primeiro\n"
           "NfeDuplo_2.0=https://h/segundo\n");
    struct Caso {
        const char *servico;
        double pedida;
        const char *url;
        double versao;
    };
    // Key names match in any letter case. 4.0 takes the 4.00 key, 4.5 takes the highest key not
    // above it (4.00), and 3.5 takes 3.10 and reports 3.1. For 2.5 no versioned key is low enough,
    // so the bare key answers and the version stays 2.5. SP's registry has no key at or below 2.5
    // and no bare key, so Usar leads to SVRS. Two keys for version 2.0 resolve to the first one
    // listed.
    for (const Caso &c : {Caso{"NfeStatusServico", 4.0, "https://h/400", 4.0},
                          Caso{"NfeStatusServico", 4.5, "https://h/400", 4.0},
                          Caso{"NfeStatusServico", 3.5, "https://h/310", 3.1},
                          Caso{"NfeStatusServico", 2.5, "https://h/bare-sp", 2.5},
                          Caso{"NfeConsultaCadastro", 2.5, "https://h/cad-svrs", 2.5},
                          Caso{"NfeDuplo", 4.0, "https://h/primeiro", 2.0}}) {
        double versao = c.pedida;
        std::string url;
        dfe.LerServicoDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, c.servico, versao,
                               url);
        EXPECT_EQ(url, c.url) << c.servico << " " << c.pedida;
        EXPECT_DOUBLE_EQ(versao, c.versao) << c.servico << " " << c.pedida;
    }
    // LerVersaoDeParams and LerURLDeParams give the version part and the URL part of the same
    // choice.
    EXPECT_DOUBLE_EQ(dfe.LerVersaoDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao,
                                           "NfeStatusServico", 3.5),
                     3.1);
    EXPECT_EQ(
        dfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.0),
        "https://h/400");
}

TEST_F(LookupFrame, CircularRedirectionInAnyLetterCase) {
    // Usar values match section names in any case. The loop is caught when the search returns to
    // the starting section, which is named as written in the Usar that led back to it.
    tabela("[NFe_A_H]\nUsar=nfe_b_h\n[NFe_B_H]\nUsar=NFE_A_H\n");
    std::string url;
    double versao = 4.0;
    EXPECT_EQ(mensagemDe([&] {
                  dfe.LerServicoDeParams("NFe", "A", TpcnTipoAmbiente::taHomologacao,
                                         "NfeStatusServico", versao, url);
              }),
              "Redirecionamento circular detectado: Sessão \"NFE_A_H\" no arquivo "
              "\"OrvoNFeServicos\"");
}

TEST_F(LookupFrame, RedirectionToAMissingSection) {
    // A redirect to a section that does not exist reports that section, not the one that
    // redirected.
    tabela("[NFe_A_H]\nUsar=NFe_Z_H\n");
    std::string url;
    double versao = 4.0;
    EXPECT_EQ(mensagemDe([&] {
                  dfe.LerServicoDeParams("NFe", "A", TpcnTipoAmbiente::taHomologacao,
                                         "NfeStatusServico", versao, url);
              }),
              "Sessão \"NFe_Z_H\", não encontrada no arquivo \"OrvoNFeServicos\"");
}

TEST_F(LookupFrame, TableIsReadOnceFromParams) {
    tabela("[NFe_SP_H]\nNfeStatusServico_4.00=https://primeira\n");
    EXPECT_EQ(
        dfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.0),
        "https://primeira");
    // Changing Params after the first lookup has no effect until CarregarParamsServicos reloads
    // the table.
    tabela("[NFe_SP_H]\nNfeStatusServico_4.00=https://segunda\n");
    EXPECT_EQ(
        dfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.0),
        "https://primeira");
    dfe.CarregarParamsServicos(false);
    EXPECT_EQ(
        dfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.0),
        "https://segunda");
}

TEST_F(LookupFrame, OverrideFileWinsOverTheEmbeddedTable) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta.texto() + "OrvoNFeServicos.ini";
    // A file written on Windows arrives in its code page.
    writeFile(arquivo, "; endere\xe7os de teste\r\n[NFe_SP_H]\r\n"
                       "NfeStatusServico_4.00=https://127.0.0.1:8443/status\r\n");
    // The path is trimmed, and the file's single-byte code-page text is converted, so the comment
    // line reads back as UTF-8.
    dfe.Configuracoes().Arquivos().SetIniServicos(" " + arquivo + " ");
    EXPECT_EQ(
        dfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.0),
        "https://127.0.0.1:8443/status");
    EXPECT_EQ(dfe.Configuracoes().WebServices().Params.Strings(0), "; endereços de teste");
    // Only the file's table is loaded: the embedded sections are not there.
    EXPECT_FALSE(dfe.IniParams().SectionExists("NFe_SVRS_H"));

    // An empty or missing file leaves the embedded table in place.
    ComponenteTeste outro;
    writeFile(pasta.texto() + "vazio.ini", "");
    outro.Configuracoes().Arquivos().SetIniServicos(pasta.texto() + "vazio.ini");
    EXPECT_NE(
        outro.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.0)
            .find("fazenda.sp.gov.br"),
        std::string::npos);
}

TEST_F(LookupFrame, SchemaFilesChooseTheVersion) {
    PastaTemporaria pasta;
    // Only files named after the component's schema count; outro_v4.00.xsd and leiame.txt are
    // never returned.
    for (const char *nome :
         {"consStatServ_v3.10.xsd", "consStatServ_v4.00.xsd", "outro_v4.00.xsd", "leiame.txt"})
        writeFile(pasta.texto() + nome, "<xs:schema/>");
    ComponenteTeste comp("consStatServ");
    comp.Configuracoes().Arquivos().SetPathSchemas(pasta.caminho().string());

    struct Caso {
        double pedida;
        double versao;
        const char *arquivo;
    };
    // As with the table, the highest file version not above the request is chosen: 5.0 gets 4.00
    // and 3.5 gets 3.10. 3.0 is below every file, so it gets version 0 and no file name.
    for (const Caso &c :
         {Caso{4.0, 4.0, "consStatServ_v4.00.xsd"}, Caso{3.5, 3.1, "consStatServ_v3.10.xsd"},
          Caso{5.0, 4.0, "consStatServ_v4.00.xsd"}, Caso{3.0, 0, ""}}) {
        double versao = c.pedida;
        std::string arq;
        comp.LocalizarArquivoSchema("consStatServ", versao, arq);
        EXPECT_DOUBLE_EQ(versao, c.versao) << c.pedida;
        EXPECT_EQ(arq, *c.arquivo ? pasta.texto() + c.arquivo : std::string()) << c.pedida;
    }
    // Version 0 matches no file.
    double semVersao = 0;
    std::string arq;
    comp.LocalizarArquivoSchema("consStatServ", semVersao, arq);
    EXPECT_EQ(arq, "");

    // The lookup takes the message version from the schema files.
    comp.Configuracoes().WebServices().Params.SetText(
        "[NFe_SP_H]\nNfeStatusServico_4.00=https://h/400\nNfeStatusServico=https://h/bare\n");
    // The schema folder holds 3.10 and 4.00, so 3.5 becomes 3.1; the table's 4.00 key is above
    // that, so the bare key answers.
    double versao = 3.5;
    std::string url;
    comp.LerServicoDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico",
                            versao, url);
    EXPECT_EQ(url, "https://h/bare");
    EXPECT_DOUBLE_EQ(versao, 3.1);
}

TEST_F(LookupFrame, EmptySchemaFolderIsReported) {
    PastaTemporaria pasta;
    dfe.Configuracoes().Arquivos().SetPathSchemas(pasta.caminho().string());
    double versao = 4.0;
    std::string arq;
    // The message ends with CRLF followed by the folder with its trailing slash.
    EXPECT_EQ(mensagemDe([&] { dfe.LocalizarArquivoSchema("consStatServ", versao, arq); }),
              "Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta.texto());
}

TEST_F(LookupFrame, VersionTexts) {
    // Numbers print with two decimals, and 0 prints as empty. Text accepts a comma as decimal
    // separator, and unreadable or empty text reads as 0. A schema file name without _v gives an
    // empty version.
    EXPECT_EQ(dfe.VersaoNumeroParaTexto(4.0), "4.00");
    EXPECT_EQ(dfe.VersaoNumeroParaTexto(3.1), "3.10");
    EXPECT_EQ(dfe.VersaoNumeroParaTexto(0), "");
    EXPECT_DOUBLE_EQ(dfe.VersaoTextoParaNumero("4,00"), 4.0);
    EXPECT_DOUBLE_EQ(dfe.VersaoTextoParaNumero("3.10"), 3.1);
    EXPECT_DOUBLE_EQ(dfe.VersaoTextoParaNumero("x"), 0);
    EXPECT_DOUBLE_EQ(dfe.VersaoTextoParaNumero(""), 0);
    EXPECT_EQ(dfe.VersaoTextoDoArquivoSchema("consStatServ_v4.00.xsd"), "4.00");
    EXPECT_EQ(dfe.VersaoTextoDoArquivoSchema("nfe.xsd"), "");
    EXPECT_EQ(dfe.VersaoTextoDoArquivoSchema("e110111_v1.00"), "1.0");
}

} // namespace
} // namespace orvo

namespace orvo {
namespace {

// Over the official schema folder: the message version of a service comes
// from its schema files, whatever key version answered in the table.
TEST(WebServiceTableFrame, MessageVersionComesFromTheOfficialSchemas) {
    // Skipped when the schema folder fixed at build time has no installed files.
    if (!std::filesystem::exists(std::filesystem::path(ORVO_SCHEMAS_DIR) / "consCad_v2.00.xsd"))
        GTEST_SKIP() << "schemas not installed";
    // Maps two services to their schema names; every other service has none and follows the
    // table's version rule alone.
    struct Componente : testing::ComponenteTeste {
        std::string NomeSchemaDoServico(const std::string &servico) override {
            if (servico == "NfeConsultaCadastro")
                return "consCad";
            if (servico == "NfeConsultaProtocolo")
                return "consSitNFe";
            return {};
        }
    } dfe;
    dfe.Configuracoes().Arquivos().SetPathSchemas(ORVO_SCHEMAS_DIR);

    // The registry's schema is version 2.00, so asking for 4.0 returns 2.0, while the URL still
    // resolves over HTTPS.
    double versao = 4.0;
    std::string url;
    dfe.LerServicoDeParams("NFe", "SP", TpcnTipoAmbiente::taProducao, "NfeConsultaCadastro", versao,
                           url);
    EXPECT_DOUBLE_EQ(versao, 2.0);
    EXPECT_EQ(url.rfind("https://", 0), 0u);

    versao = 4.0;
    dfe.LerServicoDeParams("NFe", "SP", TpcnTipoAmbiente::taProducao, "NfeConsultaProtocolo",
                           versao, url);
    EXPECT_DOUBLE_EQ(versao, 4.0);

    std::string arquivo;
    // In that folder 2.01 is the highest consSitNFe version not above 3.1, so both the version and
    // the file come from it.
    versao = 3.1;
    dfe.LocalizarArquivoSchema("consSitNFe", versao, arquivo);
    EXPECT_DOUBLE_EQ(versao, 2.01);
    EXPECT_EQ(arquivo, std::string(ORVO_SCHEMAS_DIR) + "/consSitNFe_v2.01.xsd");
}

} // namespace
} // namespace orvo
