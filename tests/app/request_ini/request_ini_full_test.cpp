// Whole requests, read from files as hosts write them, become NF-e XML that
// the writer produces, the signer signs and the official schema accepts.

#include "app/request_ini/request_ini_reader.h"

#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "security/ssl_facade.h"
#include "serialization/writer/nfe_writer.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// Schema file that `Validar` checks each signed XML against; the tests fail if the XML does not
// conform.
const char *kSchema = ORVO_SCHEMAS_DIR "/nfe_v4.00.xsd";

// Loads a request fixture by name from the fixtures directory's request_ini folder, as the UTF-8
// text that `hostFile` then re-encodes.
std::string fixture(const std::string &name) {
    return readFile(fs::path(ORVO_FIXTURES_DIR) / "request_ini" / name);
}

// Each test gets a comma-decimal process locale, a private temporary folder and a fixed clock
// shared by the reader's context and the writer, all set in SetUp and undone in TearDown.
class FullRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // Numbers must not follow the process locale.
        const char *old = std::setlocale(LC_ALL, nullptr);
        oldLocale_ = old ? old : "C";
        std::setlocale(LC_ALL, "pt_BR.UTF-8");
        // The process id in the folder name keeps test processes running at once from sharing or
        // deleting each other's files.
        folder_ = fs::temp_directory_path() / ("orvo-full-request-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // The Nfce test expects `dEmi` to equal exactly this instant, so the reader must take the
        // emission time from this clock.
        relogio_.Set(EncodeDateTime(2024, 3, 15, 10, 20, 30));
        // The context keeps only a pointer, so `relogio_` must outlive every reader built from
        // `contexto_`.
        contexto_.Relogio = &relogio_;
        // This numeric code is what the XML must carry as cNF, which NfeWithEverySection checks.
        contexto_.CodigoNumerico = 12345678;
    }
    void TearDown() override {
        std::setlocale(LC_ALL, oldLocale_.c_str());
        fs::remove_all(folder_);
    }

    // The request as a Windows host saves it: Windows-1252 with CR LF.
    fs::path hostFile(const std::string &name) {
        // The converted file is written into the per-test folder, so the reader sees Windows-1252
        // bytes and CR LF line ends; NfeWithEverySection asserts that the encoding is detected as
        // such.
        const fs::path path = folder_ / name;
        writeFile(path, replaceCrLf(utf8ToWin1252(fixture(name))));
        return path;
    }
    // Puts a '\r' before every '\n', so "a\nb" becomes "a\r\nb"; text that already had "\r\n"
    // would get "\r\r\n".
    static std::string replaceCrLf(const std::string &text) {
        std::string out;
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }

    // Writes, signs and validates; returns the signed XML.
    std::string writeSignValidate(TNFe &nfe) {
        // The version is taken after reading, because `readAll` may set it in `configuracoes_`
        // (the Nfce test expects 4.00).
        nfe.infNFe.Versao = VersaoDFParaNumero(configuracoes_.Geral().VersaoDF);
        TNFeW writer(nfe);
        TTimeZoneConf zone;
        zone.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
        writer.TimeZoneConf = zone;
        writer.Relogio = &relogio_;
        writer.GerarXml();
        // Any alert from the writer fails the test, even when the XML is still produced.
        EXPECT_EQ(writer.Gerador.ListaDeAlertas, std::vector<std::string>{});

        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        const auto &cert = orvo::testing::testTaxpayerCertificate();
        ssl.SetArquivoPFX(cert.pfx.string());
        ssl.SetSenha(cert.password);
        // Signs the `infNFe` element inside `NFe` with the test taxpayer's PFX and password, using
        // OpenSSL and libxml2.
        const std::string signedXml =
            ssl.Assinar(writer.Gerador.ArquivoFormatoXML, "NFe", "infNFe");
        std::string erro;
        // On failure the schema error and the whole signed XML are printed, to locate the
        // offending element.
        EXPECT_TRUE(ssl.Validar(signedXml, kSchema, erro)) << erro << "\n" << signedXml;
        return signedXml;
    }

    static bool has(const std::string &xml, const std::string &part) {
        return xml.find(part) != std::string::npos;
    }

    fs::path folder_;
    std::string oldLocale_;
    FixedClock relogio_;
    TConfiguracoesNFe configuracoes_;
    RequestIniContext contexto_;
};

TEST_F(FullRequest, NfeWithEverySection) {
    contexto_.Fabricante = {"11222333000181", "Suporte OrvoNFe", "suporte@exemplo.com.br",
                            "5133334444"};
    const ProfileFile ini(hostFile("nfe_completa.ini"));
    ASSERT_EQ(ini.FileEncoding(), ProfileFile::Encoding::Windows1252);
    TNFe nfe;
    // `readAll` fills `nfe` and may also change `configuracoes_` and `contexto_`; the checks below
    // read all three.
    RequestIniReader(ini, nfe, configuracoes_, contexto_).readAll();

    // What the rules decided on the way.
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
    EXPECT_EQ(nfe.Ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(nfe.Det[0].Imposto.ICMSUFDest.pICMSInter, Currency(12));
    EXPECT_EQ(nfe.Det[1].Imposto.ICMS.CST, TpcnCSTIcms::cst20);
    EXPECT_EQ(nfe.Det[1].Prod.cEAN, "SEM GTIN");
    EXPECT_EQ(nfe.Det[1].Prod.NCM, "08528521");
    EXPECT_EQ(nfe.Retirada.nro, "S/N");
    // The accented city name survives the Windows-1252 round trip in reading; the XML check
    // expects it without the accent.
    EXPECT_EQ(nfe.Dest.EnderDest.xMun, "SÃO PAULO");

    const std::string xml = writeSignValidate(nfe);
    for (const char *part : {"<cNF>12345678</cNF>",
                             "<mod>55</mod>",
                             "<serie>1</serie>",
                             "<nNF>1234</nNF>",
                             "<dhEmi>2024-03-15T",
                             "<idDest>2</idDest>",
                             "<indFinal>1</indFinal>",
                             "<indIntermed>1</indIntermed>",
                             "<refNFe>43240211222333000181550010000000991000000019",
                             "<refNF>",
                             "<xMun>SAO PAULO</xMun>",
                             "<avulsa>",
                             "<retirada>",
                             "<entrega>",
                             "<autXML><CPF>12345678909</CPF></autXML>",
                             "<cEAN>7891000315507</cEAN>",
                             "<cEAN>SEM GTIN</cEAN>",
                             "<xProd>NOTEBOOK 14 POLEGADAS</xProd>",
                             "<DI>",
                             "<ICMS20>",
                             "<ICMSUFDest>",
                             "<pICMSInter>12.00</pICMSInter>",
                             "<retTrib>",
                             "<retTransp>",
                             "<reboque>",
                             "<nLacre>L-002</nLacre>",
                             "<nDup>002</nDup>",
                             "<tPag>15</tPag>",
                             "<vPag>1100.00</vPag>",
                             "<obsCont xCampo=\"Pedido\">",
                             "<obsFisco xCampo=\"Regime\">",
                             "<infIntermed>",
                             "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>Suporte",
                             "Entregar em horario comercial",
                             "<Signature"})
        EXPECT_TRUE(has(xml, part)) << part;
    // The fixture's recipient IE must not reach the XML.
    EXPECT_FALSE(has(xml, "ISENTO")) << "the recipient's IE outside RS is cleared";
}

TEST_F(FullRequest, Nfce) {
    // An issuer in RS carries no technical responsible.
    contexto_.Fabricante = {"11222333000181", "Suporte OrvoNFe", "suporte@exemplo.com.br",
                            "5133334444"};
    const ProfileFile ini(hostFile("nfce.ini"));
    TNFe nfe;
    std::vector<TpcnTipoImpressao> danfe;
    // Records every call, so the check below proves the reader chose the NFC-e DANFE exactly once.
    contexto_.DefinirTipoDANFE = [&](TpcnTipoImpressao t) { danfe.push_back(t); };
    RequestIniReader(ini, nfe, configuracoes_, contexto_).readAll();

    // The reader marks the context as NFC-e from the request's model.
    EXPECT_TRUE(contexto_.HeNFCe);
    EXPECT_EQ(danfe, std::vector<TpcnTipoImpressao>{TpcnTipoImpressao::tiNFCe});
    EXPECT_EQ(configuracoes_.Geral().ModeloDF(), TpcnModeloDF::moNFCe);
    EXPECT_EQ(configuracoes_.Geral().VersaoDF, TpcnVersaoDF::ve400);
    // The CSC is read into the configuration, while the check at the end proves it stays out of
    // the signed XML.
    EXPECT_EQ(configuracoes_.Geral().CSC(), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(nfe.Ide.dEmi, EncodeDateTime(2024, 3, 15, 10, 20, 30));

    const std::string xml = writeSignValidate(nfe);
    for (const char *part :
         {"versao=\"4.00\"", "<mod>65</mod>", "<tpImp>4</tpImp>",
          "<dhEmi>2024-03-15T10:20:30-03:00</dhEmi>", "<indFinal>1</indFinal>",
          "<indPres>1</indPres>", "<CSOSN>102</CSOSN>", "<modFrete>9</modFrete>", "<tPag>03</tPag>",
          "<vPag>29.90</vPag>", "<dest><CPF>12345678909</CPF>", "<Signature"})
        EXPECT_TRUE(has(xml, part)) << part;
    EXPECT_FALSE(has(xml, "<infRespTec>"));
    // The CSC is a secret: it never goes into the invoice.
    EXPECT_FALSE(has(xml, "0123456789ABCDEF0123456789ABCDEF"));
}

} // namespace
} // namespace orvo
