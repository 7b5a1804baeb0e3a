/*
 * Tests the configuration tree of the frame component: defaults, normalising setters, the SSL
 * preset, forwarding of changed settings to the security facade, storage-folder building, INI
 * persistence with encrypted passwords, and copying. ComponenteTeste pairs a component with a fake
 * facade that records each forwarded "Name=value" in chamadas and refuses those listed in recusar,
 * so tests read forwarding order and rollback straight from that list. GetPathFrame works inside a
 * temporary folder because GetPath creates the folders it returns. A free TConfiguracoes stands
 * for a tree without owner, which gets no section name and no folder defaults.
 */
#include "security/frame/frame_fakes.h"

#include "model/validation/dfe_util.h"
#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/util/crypto.h"
#include "platform/util/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace orvo {
namespace {

using testing::ComponenteTeste;
using testing::PastaTemporaria;
namespace fs = std::filesystem;

TEST(ConfiguracoesFrame, FreshNFeTreeHasTheDocumentedDefaults) {
    ComponenteTeste dfe;
    auto &c = dfe.ConfNFe();
    EXPECT_EQ(c.SessaoIni(), "NFe");
    EXPECT_EQ(c.ChaveCryptINI(), "");
    EXPECT_EQ(c.WebServices().ResourceName, "OrvoNFeServicos");
    // SP with code 35 is the starting state; the UF setter tests below go from it.
    EXPECT_EQ(c.WebServices().UF(), "SP");
    EXPECT_EQ(c.WebServices().UFCodigo(), 35);
    EXPECT_EQ(c.WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000u);
    EXPECT_EQ(c.WebServices().AguardarConsultaRet, 0u);
    EXPECT_EQ(c.WebServices().TimeOut(), 5000);
    EXPECT_FALSE(c.WebServices().TimeOutPorThread());
    EXPECT_EQ(c.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(c.WebServices().QuebradeLinha, "|");
    EXPECT_FALSE(c.WebServices().Salvar);
    EXPECT_FALSE(c.WebServices().Visualizar);
    EXPECT_EQ(c.WebServices().TimeZoneConf().ModoDeteccao(), TTimeZoneModoDeteccao::tzSistema);
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libNone);
    EXPECT_EQ(c.Geral().SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(c.Geral().FormaEmissao, TpcnTipoEmissao::teNormal);
    EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_TRUE(c.Geral().Salvar);
    EXPECT_TRUE(c.Geral().ExibirErroSchema);
    EXPECT_TRUE(c.Geral().RetirarAcentos);
    EXPECT_TRUE(c.Geral().RetirarEspacos);
    EXPECT_FALSE(c.Geral().IdentarXML);
    EXPECT_TRUE(c.Geral().ValidarDigest);
    EXPECT_EQ(c.Geral().FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_EQ(c.Geral().ModeloDF(), TpcnModeloDF::moNFe);
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(c.Geral().VersaoDF, TpcnVersaoDF::ve400);
    EXPECT_EQ(c.Geral().VersaoQRCode, TpcnVersaoQrCode::veqr200);
    EXPECT_TRUE(c.Geral().CamposFatObrigatorios);
    EXPECT_EQ(c.Geral().ForcarGerarTagRejeicao938, TForcarGeracaoTag::fgtNunca);
    EXPECT_TRUE(c.Certificados().VerificarValidade);
    EXPECT_EQ(c.Certificados().Senha(), "");
    EXPECT_TRUE(c.Arquivos().Salvar);
    EXPECT_EQ(c.Arquivos().OrdenacaoPath.Count(), 0);
    EXPECT_EQ(c.RespTec().IdCSRT, 0);

    // Folder defaults sit under the program folder and end with a slash.
    const std::string programa = programFolder().string() + "/";
    EXPECT_EQ(c.Arquivos().PathSalvar(), programa + "Docs/");
    EXPECT_EQ(c.Arquivos().PathSchemas(), programa + "Schemas/");
    EXPECT_EQ(c.Arquivos().IniServicos(), programa + "OrvoNFeServicos.ini");
}

TEST(ConfiguracoesFrame, TreeWithoutOwnerAppliesNoFolderDefaults) {
    TConfiguracoes c;
    EXPECT_EQ(c.SessaoIni(), "");
    // Without an owner the tree keeps the generic resource name and empty paths.
    EXPECT_EQ(c.WebServices().ResourceName, "OrvoServicos");
    EXPECT_EQ(c.Arquivos().PathSalvar(), "");
    EXPECT_EQ(c.Arquivos().IniServicos(), "");
    c.Arquivos().SetPathSalvar("  /var/docs ");
    // SetPathSalvar trims the spaces and adds the trailing slash.
    EXPECT_EQ(c.Arquivos().PathSalvar(), "/var/docs/");
    // Forwarding needs an owner; without one the setter simply stores.
    c.WebServices().SetProxyHost("proxy");
    EXPECT_EQ(c.WebServices().ProxyHost(), "proxy");

    // A named session can be created with a null owner; it then carries only the section name.
    auto nomeada = TConfiguracoes::CreateNomearSessao(nullptr, "CTe");
    EXPECT_EQ(nomeada->SessaoIni(), "CTe");
}

TEST(ConfiguracoesFrame, NormalisingSetters) {
    ComponenteTeste dfe;
    auto &ws = dfe.ConfNFe().WebServices();
    auto &geral = dfe.ConfNFe().Geral();

    // Values below 1 fall back to 5: 0 and -3 give 5, while 1 and 7 stay.
    for (const auto &[valor, esperado] : {std::pair{0, 5}, {-3, 5}, {1, 1}, {7, 7}}) {
        ws.SetTentativas(valor);
        EXPECT_EQ(ws.Tentativas(), esperado) << valor;
    }
    // Intervals below 1000 become 1000: 200 and 0 give 1000, 2500 stays.
    for (const auto &[valor, esperado] :
         {std::pair{200u, 1000u}, {0u, 1000u}, {1000u, 1000u}, {2500u, 2500u}}) {
        ws.SetIntervaloTentativas(valor);
        EXPECT_EQ(ws.IntervaloTentativas(), esperado) << valor;
    }

    ws.SetUF("RS");
    EXPECT_EQ(ws.UF(), "RS");
    EXPECT_EQ(ws.UFCodigo(), 43);
    // Lowercase, unknown, empty or padded UFs are ignored: RS and its code 43 stay.
    for (const char *invalida : {"rs", "sp", "XX", "", "RS "}) {
        ws.SetUF(invalida);
        EXPECT_EQ(ws.UF(), "RS") << invalida;
        EXPECT_EQ(ws.UFCodigo(), 43) << invalida;
    }
    ws.SetUF("TO");
    EXPECT_EQ(ws.UFCodigo(), 17);

    // IdCSC is trimmed, kept as digits and left-padded to six: "12" gives 000012, " 7 " gives
    // 000007 and "abc" gives 000000.
    for (const auto &[valor, esperado] : {std::pair{"12", "000012"},
                                          {"1", "000001"},
                                          {"abc", "000000"},
                                          {"123456", "123456"},
                                          {" 7 ", "000007"}}) {
        geral.SetIdCSC(valor);
        EXPECT_EQ(geral.IdCSC(), esperado) << valor;
    }
    geral.SetCSC("  ABCD-1234  ");
    EXPECT_EQ(geral.CSC(), "ABCD-1234");

    auto &cert = dfe.ConfNFe().Certificados();
    // Spaces are removed and hex letters raised before the serial is stored and forwarded.
    cert.SetNumeroSerie(" 0a 1b 2c ff ");
    EXPECT_EQ(cert.NumeroSerie(), "0A1B2CFF");
    EXPECT_TRUE(dfe.Fake().recebeu("NumeroSerie=0A1B2CFF"));

    geral.SetModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 65);
    geral.SetModeloDF(TpcnModeloDF::moNFe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 55);

    geral.FormaEmissao = TpcnTipoEmissao::teOffLine;
    EXPECT_EQ(geral.FormaEmissaoCodigo(), 9);

    // A format without markers, or empty, falls back to the default; one with %MSG% is kept.
    geral.SetFormatoAlerta("sem marcadores");
    EXPECT_EQ(geral.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    geral.SetFormatoAlerta("");
    EXPECT_EQ(geral.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    geral.SetFormatoAlerta("Erro: %MSG%");
    EXPECT_EQ(geral.FormatoAlerta(), "Erro: %MSG%");

    auto &arq = dfe.ConfNFe().Arquivos();
    // Setting day also sets month, and clearing month also clears day.
    arq.SetSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.SetSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorDia());
}

TEST(ConfiguracoesFrame, BackEndsRecomputeThePresetAndForwardToTheFacade) {
    ComponenteTeste dfe;
    auto &geral = dfe.ConfNFe().Geral();
    auto &fake = dfe.Fake();

    // One WinCrypt back end alone makes the preset libCustom; it becomes libWinCrypt only once
    // crypto, HTTP and XML signing all match it.
    geral.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom);
    geral.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    geral.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libWinCrypt);
    // Each back end is forwarded once, in the order it was set.
    EXPECT_EQ(fake.chamadas,
              (std::vector<std::string>{"SSLCryptLib=cryWinCrypt", "SSLHttpLib=httpWinHttp",
                                        "SSLXmlSignLib=xsLibXml2"}));

    // Changing one back end away from the preset turns it back into libCustom.
    geral.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom);

    // A named preset sets all three back ends at once.
    geral.SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libOpenSSL);
    EXPECT_EQ(geral.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(geral.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(geral.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);

    // libCustom keeps the back-ends as they are.
    geral.SetSSLLib(TSSLLib::libCustom);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom);
    EXPECT_EQ(geral.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);

    // libNone clears the back ends too, as HTTP going to httpNone shows.
    geral.SetSSLLib(TSSLLib::libNone);
    EXPECT_EQ(geral.SSLHttpLib(), TSSLHttpLib::httpNone);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libNone);
}

TEST(ConfiguracoesFrame, RefusedValueLeavesTreeAndFacadeUnchanged) {
    ComponenteTeste dfe;
    auto &geral = dfe.ConfNFe().Geral();
    auto &fake = dfe.Fake();
    geral.SetSSLLib(TSSLLib::libWinCrypt);

    // recusar makes the fake throw for that exact forwarded text.
    fake.recusar = {"SSLHttpLib=httpOpenSSL"};
    fake.chamadas.clear();
    EXPECT_THROW(geral.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL), EOrvoDFeException);
    EXPECT_EQ(geral.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libWinCrypt);
    // Nothing was recorded: the refused call is not added to chamadas.
    EXPECT_TRUE(fake.chamadas.empty());

    // A preset refused half-way is taken back whole.
    EXPECT_THROW(geral.SetSSLLib(TSSLLib::libOpenSSL), EOrvoDFeException);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_EQ(geral.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(geral.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(fake.chamadas.back(), "SSLXmlSignLib=xsLibXml2");
    EXPECT_TRUE(fake.recebeu("SSLCryptLib=cryWinCrypt"));

    fake.recusar = {"TimeOut=100"};
    EXPECT_THROW(dfe.ConfNFe().WebServices().SetTimeOut(100), EOrvoDFeException);
    // Refused time-out: the tree keeps 5000.
    EXPECT_EQ(dfe.ConfNFe().WebServices().TimeOut(), 5000);

    fake.recusar = {"ArquivoPFX=/nao/existe.pfx"};
    EXPECT_THROW(dfe.ConfNFe().Certificados().SetArquivoPFX("/nao/existe.pfx"), EOrvoDFeException);
    EXPECT_EQ(dfe.ConfNFe().Certificados().ArquivoPFX(), "");
}

TEST(ConfiguracoesFrame, ChangedSettingsAreForwardedOnceAndPasswordsStayPlainOnlyOnRead) {
    ComponenteTeste dfe;
    auto &ws = dfe.ConfNFe().WebServices();
    auto &fake = dfe.Fake();
    // Repeated equal values are forwarded once, as the expected list below shows.
    ws.SetProxyHost("proxy.local");
    ws.SetProxyHost("proxy.local");
    ws.SetProxyPort("3128");
    ws.SetTimeOutPorThread(true);
    ws.SetSSLType(TSSLType::LT_TLSv1_3);
    ws.SetSSLType(TSSLType::LT_TLSv1_3);
    dfe.ConfNFe().Certificados().SetSenha("s3nh@");
    dfe.ConfNFe().Certificados().SetSenha("s3nh@");
    dfe.ConfNFe().Certificados().SetDadosPFX(std::string("\x30\x82\x00\x01", 4));
    EXPECT_EQ(fake.chamadas,
              (std::vector<std::string>{"ProxyHost=proxy.local", "ProxyPort=3128",
                                        "TimeOutPorThread=1", "SSLType=LT_TLSv1_3", "Senha=s3nh@",
                                        std::string("DadosPFX=\x30\x82\x00\x01", 13)}));
    // The password is forwarded and read back in plain text.
    EXPECT_EQ(dfe.ConfNFe().Certificados().Senha(), "s3nh@");
}

TEST(ConfiguracoesFrame, FacadeStartsFromTheTreeAtConstruction) {
    auto fake = std::make_unique<testing::FakeFacade>();
    auto *f = fake.get();
    struct Comp : TOrvoDFe {
        explicit Comp(std::unique_ptr<FrameSecurityFacade> ssl)
            : TOrvoDFe([](TOrvoDFe &d) { return std::make_unique<TConfiguracoesNFe>(&d); },
                       "urn:ns", std::move(ssl)) {}
    } comp(std::move(fake));
    // At construction every setting reaches the facade once, in this order, with empty certificate
    // sources, the default 5000 time-out and the namespace given to the constructor.
    EXPECT_EQ(f->chamadas,
              (std::vector<std::string>{
                  "URLPFX=", "ArquivoPFX=", "DadosPFX=", "NameSpaceURI=urn:ns", "NumeroSerie=",
                  "Senha=", "ProxyHost=", "ProxyPort=", "ProxyUser=", "ProxyPass=", "TimeOut=5000",
                  "TimeOutPorThread=0", "SSLCryptLib=cryNone", "SSLHttpLib=httpNone",
                  "SSLXmlSignLib=xsNone"}));
}

// --- Storage folders ------------------------------------------------------------

class GetPathFrame : public ::testing::Test {
protected:
    ComponenteTeste dfe;
    PastaTemporaria pasta;
    TArquivosConfNFe &arq = dfe.ConfNFe().Arquivos();
    // 7 March 2025 gives the levels 2025, 03, 07 and 202503 used below.
    const TDateTime data = EncodeDate(2025, 3, 7);
    // Every GetPath call builds its folders under this base.
    std::string base() const { return pasta.texto() + "base"; }
};

TEST_F(GetPathFrame, DateLevels) {
    struct Caso {
        bool ano, mes, dia;
        const char *niveis;
    };
    for (const Caso &caso :
         {Caso{false, true, false, "/202503"}, Caso{true, true, false, "/2025/03"},
          Caso{true, true, true, "/2025/03/07"}, Caso{true, false, false, "/2025"},
          Caso{false, true, true, "/202503/07"}}) {
        // The order list is cleared each time, because an order once built is kept and would
        // ignore the flags of the next case.
        arq.OrdenacaoPath.Clear();
        arq.SepararPorAno = caso.ano;
        arq.SetSepararPorMes(caso.mes);
        arq.SetSepararPorDia(caso.dia);
        const std::string path = arq.GetPath(base(), "", "", "", data);
        EXPECT_EQ(path, base() + caso.niveis);
        EXPECT_TRUE(fs::is_directory(path)) << path;
    }
}

TEST_F(GetPathFrame, LevelsInFlagOrderAndLiteral) {
    arq.SepararPorModelo = true;
    arq.SepararPorIE = true;
    arq.SepararPorCNPJ = true;
    arq.SetSepararPorMes(true);
    arq.AdicionarLiteral = true;
    // Levels follow a fixed order, CNPJ, IE, model, date, literal, whatever order the flags were
    // set in; CNPJ and IE keep only their digits.
    EXPECT_EQ(arq.GetPath(base(), "Lit", "12.345.678/0001-95", "123.456-7", data, "NFCe"),
              base() + "/12345678000195/1234567/NFCe/202503/Lit");
    // Building the path saved that order into OrdenacaoPath, five items from CNPJ to Literal.
    ASSERT_EQ(arq.OrdenacaoPath.Count(), 5);
    EXPECT_EQ(arq.OrdenacaoPath.GetItem(0).GetDisplayName(), "CNPJ");
    EXPECT_EQ(arq.OrdenacaoPath.GetItem(4).GetDisplayName(), "Literal");
    // Empty CNPJ is looked up on the certificate; an empty IE adds nothing.
    dfe.Fake().cnpj = "98.765.432/0001-10";
    // An empty model falls back to NFe, and the certificate CNPJ appears digits only.
    EXPECT_EQ(arq.GetPath(base(), "Lit", "", "", data, ""),
              base() + "/98765432000110/NFe/202503/Lit");
}

TEST_F(GetPathFrame, LiteralIsNotRepeatedAtTheEndOfTheBase) {
    arq.AdicionarLiteral = true;
    // The base already ends in NFe, so the literal is not added again; with a trailing slash it
    // is.
    EXPECT_EQ(arq.GetPath(pasta.texto() + "NFe", "NFe"), pasta.texto() + "NFe");
    EXPECT_EQ(arq.GetPath(pasta.texto() + "NFe/", "NFe"), pasta.texto() + "NFe/NFe");
    EXPECT_EQ(arq.GetPath(pasta.texto() + "x", ""), pasta.texto() + "x");
}

TEST_F(GetPathFrame, OrderOnceBuiltStaysAndExplicitOrderIsFollowed) {
    arq.SepararPorCNPJ = true;
    EXPECT_EQ(arq.GetPath(base(), "", "11222333000181"), base() + "/11222333000181");
    // Turning the flag off changes nothing, since the CNPJ level is already stored in
    // OrdenacaoPath.
    arq.SepararPorCNPJ = false;
    EXPECT_EQ(arq.GetPath(base(), "", "11222333000181"), base() + "/11222333000181");

    arq.OrdenacaoPath.Clear();
    arq.OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opData;
    arq.OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opNenhum;
    arq.OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opCNPJ;
    // Only the year is set, so the date item yields /2025; the opNenhum item adds no level.
    arq.SepararPorAno = true;
    EXPECT_EQ(arq.GetPath(base(), "", "11222333000181", "", data), base() + "/2025/11222333000181");
    EXPECT_EQ(arq.OrdenacaoPath.GetItem(1).GetDisplayName(), "(nenhum)");
    // Three items are stored, so index 3 is out of range and throws.
    EXPECT_THROW(arq.OrdenacaoPath.GetItem(3), EArgumentOutOfRange);
}

TEST_F(GetPathFrame, StartsAtPathSalvarAndNamesDocumentFolders) {
    arq.SetPathSalvar(pasta.texto() + "docs");
    // An empty base means PathSalvar.
    EXPECT_EQ(arq.GetPath("", ""), pasta.texto() + "docs/");

    arq.SepararPorModelo = true;
    arq.PathNFe = base();
    // Model 65 names the folder NFCe; 55 and 0 both give NFe.
    EXPECT_EQ(arq.GetPathNFe(data, "", "", 65), base() + "/NFCe");
    EXPECT_EQ(arq.GetPathNFe(data, "", "", 55), base() + "/NFe");
    EXPECT_EQ(arq.GetPathNFe(data, "", "", 0), base() + "/NFe");

    arq.OrdenacaoPath.Clear();
    arq.SepararPorModelo = false;
    arq.AdicionarLiteral = true;
    arq.PathInu = base();
    EXPECT_EQ(arq.GetPathInu(), base() + "/Inu");
    arq.PathEvento = base();
    EXPECT_EQ(arq.GetPathEvento(TpcnTpEvento::teCCe), base() + "/Evento/CCe");
    EXPECT_TRUE(fs::is_directory(base() + "/Evento/CCe"));

    arq.DownloadDFe.SepararPorNome = true;
    // With SepararPorNome, spaces and punctuation are dropped from the name before Down is
    // appended under PathSalvar.
    EXPECT_EQ(arq.GetPathDownload("Loja Avila & Cia", "", "", data),
              pasta.texto() + "docs/LojaAvilaCia/Down");
    // PathDownload ends up as PathSalvar.
    EXPECT_EQ(arq.DownloadDFe.PathDownload, pasta.texto() + "docs/");
}

// --- Persistence and copies -----------------------------------------------------

TEST(ConfiguracoesFrame, IniRoundTripKeepsPasswordsOnlyEncrypted) {
    ComponenteTeste origem;
    auto &c = origem.ConfNFe();
    // The key set here encrypts the passwords written below; reading needs the same key.
    c.SetChaveCryptINI("chave de teste");
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.Geral().FormaEmissao = TpcnTipoEmissao::teSVCRS;
    c.Geral().IdentarXML = true;
    c.Geral().SetIdCSC("3");
    c.Geral().SetCSC("CSC-SECRETO");
    c.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    c.Geral().VersaoQRCode = TpcnVersaoQrCode::veqr300;
    c.Geral().ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSempre;
    c.WebServices().SetUF("MG");
    c.WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    c.WebServices().SetProxyHost("proxy.local");
    c.WebServices().SetProxyPass("SenhaDoProxy1");
    c.WebServices().SetTentativas(9);
    c.WebServices().SetSSLType(TSSLType::LT_TLSv1_3);
    c.WebServices().SetArquivoCA("/srv/ca/autoridade.pem");
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-04:00");
    c.Certificados().SetSenha("SenhaDoCertificado1");
    c.Certificados().SetDadosPFX(std::string("\x01\x02\x00\xff", 4));
    c.Certificados().SetNumeroSerie("abc");
    c.Arquivos().SetPathSalvar("/srv/docs");
    c.Arquivos().SetSepararPorDia(true);
    c.Arquivos().PathNFe = "/srv/nfe";
    c.RespTec().IdCSRT = 4;
    c.RespTec().CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";

    IniFile ini;
    c.GravarIni(ini);
    const std::string texto = ini.Text();
    // No secret may appear in the text, neither plain nor as base64.
    for (const char *segredo : {"SenhaDoProxy1", "SenhaDoCertificado1", "chave de teste"}) {
        EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
        EXPECT_EQ(texto.find(base64Encode(segredo)), std::string::npos) << segredo;
    }
    // The password entries exist, but hold only the encrypted form.
    EXPECT_TRUE(ini.ValueExists("DFe", "Senha"));
    EXPECT_TRUE(ini.ValueExists("Proxy", "Senha"));
    EXPECT_EQ(ini.ReadString("DFe", "UF", ""), "MG");
    EXPECT_EQ(ini.ReadString("NFe", "PathSalvar", ""), "/srv/docs/");
    EXPECT_EQ(ini.ReadInteger("NFe", "TagNT2018005", -1), 3);

    ComponenteTeste destino;
    auto &d = destino.ConfNFe();
    // Same key as at writing, so the passwords decrypt.
    d.SetChaveCryptINI("chave de teste");
    d.LerIni(IniFile(texto));
    EXPECT_EQ(d.Geral().SSLLib(), TSSLLib::libOpenSSL);
    EXPECT_EQ(d.Geral().FormaEmissao, TpcnTipoEmissao::teSVCRS);
    EXPECT_TRUE(d.Geral().IdentarXML);
    // The written "3" is read back padded to six digits.
    EXPECT_EQ(d.Geral().IdCSC(), "000003");
    EXPECT_EQ(d.Geral().CSC(), "CSC-SECRETO");
    EXPECT_EQ(d.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(d.Geral().VersaoQRCode, TpcnVersaoQrCode::veqr300);
    EXPECT_EQ(d.Geral().ForcarGerarTagRejeicao938, TForcarGeracaoTag::fgtSempre);
    EXPECT_EQ(d.WebServices().UF(), "MG");
    EXPECT_EQ(d.WebServices().UFCodigo(), 31);
    EXPECT_EQ(d.WebServices().Ambiente, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(d.WebServices().ProxyHost(), "proxy.local");
    EXPECT_EQ(d.WebServices().ProxyPass(), "SenhaDoProxy1");
    EXPECT_EQ(d.WebServices().Tentativas(), 9);
    EXPECT_EQ(d.WebServices().SSLType(), TSSLType::LT_TLSv1_3);
    EXPECT_EQ(d.WebServices().ArquivoCA(), "/srv/ca/autoridade.pem");
    EXPECT_EQ(d.WebServices().TimeZoneConf().ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
    EXPECT_EQ(d.WebServices().TimeZoneConf().TimeZoneStr(), "-04:00");
    EXPECT_EQ(d.Certificados().Senha(), "SenhaDoCertificado1");
    EXPECT_EQ(d.Certificados().DadosPFX(), std::string("\x01\x02\x00\xff", 4));
    EXPECT_EQ(d.Certificados().NumeroSerie(), "ABC");
    EXPECT_EQ(d.Arquivos().PathSalvar(), "/srv/docs/");
    EXPECT_TRUE(d.Arquivos().SepararPorDia());
    // Month comes back set because the day flag implies it.
    EXPECT_TRUE(d.Arquivos().SepararPorMes());
    EXPECT_EQ(d.Arquivos().PathNFe, "/srv/nfe");
    EXPECT_EQ(d.RespTec().IdCSRT, 4);
    EXPECT_EQ(d.RespTec().CSRT, "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

    // Another key opens nothing: the passwords stay as they were.
    ComponenteTeste outro;
    outro.ConfNFe().SetChaveCryptINI("outra chave");
    outro.ConfNFe().LerIni(IniFile(texto));
    // The passwords are left empty, as the key does not open them.
    EXPECT_EQ(outro.ConfNFe().Certificados().Senha(), "");
    EXPECT_EQ(outro.ConfNFe().WebServices().ProxyPass(), "");
}

TEST(ConfiguracoesFrame, WithoutKeyPasswordsAreNotWritten) {
    ComponenteTeste dfe;
    dfe.ConfNFe().Certificados().SetSenha("SenhaDoCertificado1");
    dfe.ConfNFe().WebServices().SetProxyHost("proxy.local");
    dfe.ConfNFe().WebServices().SetProxyPass("SenhaDoProxy1");
    // A key of spaces counts as no key, so no password entry is written.
    dfe.ConfNFe().SetChaveCryptINI("   ");
    IniFile ini;
    dfe.ConfNFe().GravarIni(ini);
    EXPECT_FALSE(ini.ValueExists("DFe", "Senha"));
    EXPECT_FALSE(ini.ValueExists("Proxy", "Senha"));
    EXPECT_EQ(ini.Text().find("SenhaDo"), std::string::npos);
}

TEST(ConfiguracoesFrame, SectionLessKeysNeedSessaoIni) {
    TConfiguracoes c;
    IniFile ini;
    c.GravarIni(ini);
    // Without SessaoIni only the DFe and Proxy sections are written.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DFe", "Proxy"}));
}

TEST(ConfiguracoesFrame, AssignCopiesBaseOrNFeProperties) {
    ComponenteTeste origem;
    auto &o = origem.ConfNFe();
    o.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    o.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    o.Geral().Salvar = false;
    o.WebServices().SetUF("BA");
    o.WebServices().Params.Add("[NFe_BA_P]");
    o.Certificados().SetSenha("s");
    o.Certificados().SetNumeroSerie("AB");
    o.Certificados().SetArquivoPFX("/c.pfx");
    o.Arquivos().SetPathSalvar("/docs");
    o.Arquivos().OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opIE;
    o.Arquivos().PathNFe = "/nfe";
    o.RespTec().CSRT = "X";

    ComponenteTeste base;
    base.Fake().chamadas.clear();
    // Copy through the base type: only base properties follow, so ModeloDF and PathNFe keep their
    // own values.
    base.Configuracoes().Assign(origem.Configuracoes());
    EXPECT_EQ(base.ConfNFe().Geral().SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_FALSE(base.ConfNFe().Geral().Salvar);
    EXPECT_EQ(base.ConfNFe().Geral().ModeloDF(), TpcnModeloDF::moNFe); // base copy only
    EXPECT_EQ(base.ConfNFe().Arquivos().PathNFe, "");
    EXPECT_EQ(base.ConfNFe().WebServices().UF(), "BA");
    EXPECT_EQ(base.ConfNFe().WebServices().Params.Text(), "[NFe_BA_P]\n");
    EXPECT_EQ(base.ConfNFe().Certificados().Senha(), "s");
    EXPECT_EQ(base.ConfNFe().Arquivos().PathSalvar(), "/docs/");
    ASSERT_EQ(base.ConfNFe().Arquivos().OrdenacaoPath.Count(), 1);
    EXPECT_EQ(base.ConfNFe().RespTec().CSRT, "X");
    // Certificate sources reach the facade in the order that keeps them.
    std::vector<std::string> fontes;
    // rfind(n, 0) == 0 tests whether the call starts with n.
    for (const auto &c : base.Fake().chamadas)
        for (const char *n : {"DadosPFX=", "Senha=", "NumeroSerie=", "ArquivoPFX=", "URLPFX="})
            if (c.rfind(n, 0) == 0)
                fontes.push_back(c);
    // Of the certificate sources, only those set on the source are forwarded: Senha, then
    // NumeroSerie, then ArquivoPFX.
    EXPECT_EQ(fontes, (std::vector<std::string>{"Senha=s", "NumeroSerie=AB", "ArquivoPFX=/c.pfx"}));

    ComponenteTeste nfe;
    // Copy through the NFe type brings the NFe-only properties too.
    nfe.ConfNFe().Assign(origem.ConfNFe());
    EXPECT_EQ(nfe.ConfNFe().Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(nfe.ConfNFe().Arquivos().PathNFe, "/nfe");
}

TEST(ConfiguracoesFrame, LerParamsReadsTheFileOrSaysItIsMissing) {
    PastaTemporaria pasta;
    TConfiguracoes c;
    const std::string nome = pasta.texto() + "params.ini";
    try {
        c.LerParams(nome);
        FAIL() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        // The message names the file it could not find.
        EXPECT_STREQ(e.what(), ("Arquivo de Parâmetro não encontrado: " + nome).c_str());
    }
    // CRLF line ends split into two entries, the second read back as written.
    writeFile(nome, "[NFe_SP_H]\r\nUsar=NFe_SVRS_H\r\n");
    c.LerParams(nome);
    EXPECT_EQ(c.WebServices().Params.Count(), 2);
    EXPECT_EQ(c.WebServices().Params.Strings(1), "Usar=NFe_SVRS_H");
}

} // namespace
} // namespace orvo

namespace orvo {
namespace {

TEST(ConfiguracoesFrame, WebServicesServeTheConfiguredTimeZone) {
    testing::ComponenteTeste dfe;
    auto &ws = dfe.ConfNFe().WebServices();
    ws.SetUF("AM");
    ws.TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    ws.TimeZoneConf().SetTimeZoneStr("-04:00");
    // The same settings read through the WebServicesConfFuso view.
    const WebServicesConfFuso &fuso = ws;
    EXPECT_EQ(fuso.UF(), "AM");
    EXPECT_EQ(fuso.TimeZoneConf().TimeZoneStr(), "-04:00");
    // 12:00 UTC is 08:00 at UTC-04:00.
    FixedClock relogio(EncodeDateTime(2025, 6, 2, 9, 0, 0), -180);
    EXPECT_TRUE(
        SameDateTime(AgoraNoFusoConfigurado(fuso, relogio), EncodeDateTime(2025, 6, 2, 8, 0, 0)));
    // Puts back a default process time-zone configuration, so this test's manual zone does not
    // reach later tests.
    setProcessTimeZoneConf(TTimeZoneConf{});
}

} // namespace
} // namespace orvo
