// NFC-e QR-code addresses and contingency keys against values computed
// apart by nfce_qrcode_expected.py (inputs and outputs in the .tsv files
// beside this test).

#include "platform/util/crypto.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "services/orvo_nfe.h"
#include "support/run_command.h"
#include "support/services/services_support.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvo {
namespace {

using teste_servicos::PastaTemporaria;

// lerTabela reads a tab-separated table beside this test, dropping empty lines and lines starting
// with '#'. Each line becomes a vector of its fields, in column order.
std::vector<std::vector<std::string>> lerTabela(const std::string &nome) {
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/tests/services/" + nome);
    // A missing file is reported but does not stop the function; it returns an empty table, which
    // callers catch with ASSERT_FALSE(tabela.empty()).
    EXPECT_TRUE(in) << nome;
    std::vector<std::vector<std::string>> linhas;
    std::string linha;
    while (std::getline(in, linha)) {
        if (linha.empty() || linha[0] == '#')
            continue;
        std::vector<std::string> campos;
        std::stringstream ss(linha);
        std::string campo;
        while (std::getline(ss, campo, '\t'))
            campos.push_back(campo);
        // getline on the string stream drops a final empty field. "a\tb\t" splits into {"a","b"},
        // so an empty field is appended to make {"a","b",""}. That keeps the column count the
        // callers assert.
        if (!linha.empty() && linha.back() == '\t')
            campos.emplace_back();
        linhas.push_back(campos);
    }
    return linhas;
}

// One fixed emission time is shared by documento and by the explicit-values call, so both
// overloads work from the same instant.
const TDateTime kEmissao = EncodeDateTime(2024, 3, 20, 18, 5, 9, 0);

// A component with the test address table, the states' own offsets and the
// test CSC.
class QRCodeTest : public ::testing::Test {
protected:
    // The component gets tzPCN time-zone detection, CSC id and token, and OpenSSL with the test
    // certificate, which the version 3 offline signature needs. It also gets one params section
    // per state and environment. Under [NFCe_SP_P], each URL key has a version suffix; the
    // consultation test shows that the plain key serves version 1 and "_2.00" serves version 2.
    QRCodeTest() {
        auto &conf = nfe.Configuracoes();
        conf.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
        conf.Geral().SetIdCSC("000001");
        conf.Geral().SetCSC(teste_servicos::kCSCTeste);
        conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        const auto &cert = orvo::testing::testTaxpayerCertificate();
        conf.Certificados().SetArquivoPFX(cert.pfx.string());
        conf.Certificados().SetSenha(cert.password);
        for (const char *linha : {
                 "[NFCe_SP_P]",
                 "URL-QRCode=https://qr.sp.example/v1",
                 "URL-QRCode_2.00=https://qr.sp.example/v2",
                 "URL-QRCode_3.00=https://qr.sp.example/v3",
                 "URL-ConsultaNFCe=https://qr.sp.example/consulta",
                 "URL-ConsultaNFCe_2.00=https://qr.sp.example/consulta2",
                 "[NFCe_RS_P]",
                 "URL-QRCode=https://qr.rs.example/NFCE-COM.aspx?p=",
                 "[NFCe_RS_H]",
                 "URL-QRCode=https://qr-h.rs.example/qrcode",
             })
            conf.WebServices().Params.Add(linha);
    }

    // documento maps one table row to a document. Columns: r[1] layout version, r[3] state code,
    // r[4] environment ("1" is production, anything else homologation), r[5] access key, r[6]
    // recipient document, r[7] vNF, r[8] vICMS, r[9] digest value. r[0] is the case name, r[2] the
    // QR version code and r[10] the expected URL.
    static TNFe documento(const std::vector<std::string> &r) {
        TNFe n;
        n.infNFe.Versao = parseDecimal(r[1]);
        n.Ide.cUF = parseInt(r[3]);
        n.Ide.tpAmb = r[4] == "1" ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
        // The table holds the bare key; the document ID needs the "NFe" prefix in front of it.
        n.infNFe.ID = "NFe" + r[5];
        n.Dest.CNPJCPF = r[6];
        n.Ide.dEmi = kEmissao;
        n.Total.ICMSTot.vNF = Currency::FromString(r[7]);
        n.Total.ICMSTot.vICMS = Currency::FromString(r[8]);
        n.signature.DigestValue = r[9];
        return n;
    }

    void configurarVersao(const std::string &codigo) {
        // The code is cast straight to the enum, so column 2 must hold the enum's numeric value.
        nfe.Configuracoes().Geral().VersaoQRCode = static_cast<TpcnVersaoQrCode>(parseInt(codigo));
    }

    TOrvoNFe nfe;
};

TEST_F(QRCodeTest, DocumentAndExplicitValuesGiveTheIndependentlyComputedAddress) {
    const auto tabela = lerTabela("nfce_qrcode_expected.tsv");
    ASSERT_FALSE(tabela.empty());
    for (const auto &r : tabela) {
        SCOPED_TRACE(r[0]);
        ASSERT_EQ(r.size(), 11u);
        configurarVersao(r[2]);
        const TNFe n = documento(r);
        // Both overloads, from the document and from explicit values, must yield the same expected
        // URL for every row.
        EXPECT_EQ(nfe.GetURLQRCode(n), r[10]);
        EXPECT_EQ(nfe.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, r[5], r[6], kEmissao,
                                   n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, r[9],
                                   n.infNFe.Versao),
                  r[10]);
    }
}

TEST_F(QRCodeTest, VersionsOneAndTwoWithoutCSCRaiseAndVersionThreeNeedsNone) {
    const auto tabela = lerTabela("nfce_qrcode_expected.tsv");
    // With an empty CSC, rows whose name starts with "v3" must still give their expected URL.
    // Every other row must raise the exact configuration message.
    nfe.Configuracoes().Geral().SetCSC("");
    for (const auto &r : tabela) {
        SCOPED_TRACE(r[0]);
        configurarVersao(r[2]);
        const TNFe n = documento(r);
        if (r[0].starts_with("v3")) {
            EXPECT_EQ(nfe.GetURLQRCode(n), r[10]);
            continue;
        }
        try {
            nfe.GetURLQRCode(n);
            // This line is reached only when no exception was thrown.
            ADD_FAILURE() << "no exception";
        } catch (const EOrvoNFeException &e) {
            EXPECT_STREQ(e.what(), "CSC (token) da NFC-e não configurado.");
        }
        // VerificarCSC must raise for the same versions that GetURLQRCode refused.
        EXPECT_THROW(nfe.VerificarCSC(n.infNFe.Versao), EOrvoNFeException);
    }
}

TEST_F(QRCodeTest, VersionChoice) {
    struct Caso {
        TpcnVersaoQrCode configurada;
        TpcnVersaoDF layout;
        TpcnVersaoQrCode esperada;
    };
    using enum TpcnVersaoQrCode;
    using enum TpcnVersaoDF;
    // For layouts older than 4.00 (ve310, ve200), the result is veqr000 whatever is configured.
    // For ve400, a configured veqr000 becomes veqr100, and versions 1, 2 and 3 are kept.
    for (const Caso c : {Caso{veqr200, ve310, veqr000}, Caso{veqr300, ve200, veqr000},
                         Caso{veqr000, ve400, veqr100}, Caso{veqr100, ve400, veqr100},
                         Caso{veqr200, ve400, veqr200}, Caso{veqr300, ve400, veqr300}})
        EXPECT_EQ(TOrvoNFe::AjustarVersaoQRCode(c.configurada, c.layout), c.esperada);
}

TEST_F(QRCodeTest, ConsultationAddressFollowsTheAdjustedVersion) {
    nfe.Configuracoes().Geral().VersaoQRCode = TpcnVersaoQrCode::veqr200;
    // With version 2 configured, the "_2.00" consultation key is used. With version 1, the
    // unsuffixed key is used.
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, TpcnTipoAmbiente::taProducao, 4.0),
              "https://qr.sp.example/consulta2");
    nfe.Configuracoes().Geral().VersaoQRCode = TpcnVersaoQrCode::veqr100;
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, TpcnTipoAmbiente::taProducao, 4.0),
              "https://qr.sp.example/consulta");
}

// Version 3 offline carries an RSA-SHA1 signature of its own text, checked
// here by the openssl command line against the test certificate.
TEST_F(QRCodeTest, VersionThreeOfflineIsSignedWithTheCertificate) {
    const auto tabela = lerTabela("nfce_qrcode_expected.tsv");
    std::vector<std::string> r;
    // The row is picked by name; r stays empty if no row matches, which the assertion below
    // catches.
    for (const auto &linha : tabela)
        if (linha[0] == "v2_offline_sp_lower_hex")
            r = linha;
    ASSERT_FALSE(r.empty());
    configurarVersao("3");
    TNFe n = documento(r);
    // The recipient is given formatted with dots and a dash. The signed text below must carry it
    // as the bare digits 52998224725.
    n.Dest.CNPJCPF = "529.982.247-25";

    const std::string url = nfe.GetURLQRCode(n);
    const std::string texto = r[5] + "|3|1|20|10.13|2|52998224725";
    // The signed text and a pipe come first. Everything after that pipe is the base64 signature.
    const std::string prefixo = "https://qr.sp.example/v3?p=" + texto + "|";
    ASSERT_TRUE(url.starts_with(prefixo)) << url;
    const std::string assinatura = base64Decode(url.substr(prefixo.size()));
    // 256 bytes is the signature length for a 2048-bit RSA key.
    ASSERT_EQ(assinatura.size(), 256u);

    PastaTemporaria pasta;
    // arquivo writes the bytes in binary mode to a file in the temporary folder and returns its
    // path. Calling it again with the same name overwrites the file.
    const auto arquivo = [&](const std::string &nome, const std::string &bytes) {
        const auto caminho = pasta.caminho() / nome;
        std::ofstream(caminho, std::ios::binary) << bytes;
        return caminho.string();
    };
    // The public key PEM is taken from the test certificate with openssl x509, so the check does
    // not rely on the component's own crypto code.
    const std::string chavePublica = arquivo(
        "pub.pem", orvo::testing::openssl(
                       {"x509", "-in", orvo::testing::testTaxpayerCertificate().certPem.string(),
                        "-pubkey", "-noout"}));
    // Each call rewrites sig.bin and dados.txt and runs openssl dgst -sha1 -verify, which exits
    // with 0 only when the signature matches the data.
    const auto verificar = [&](const std::string &dados) {
        return orvo::testing::runCommand({"openssl", "dgst", "-sha1", "-verify", chavePublica,
                                          "-signature", arquivo("sig.bin", assinatura),
                                          arquivo("dados.txt", dados)});
    };
    const auto ok = verificar(texto);
    EXPECT_EQ(ok.exitCode, 0) << ok.out << ok.err;
    // One extra character must make verification fail. This shows the check above rejects data the
    // signature was not made over.
    EXPECT_NE(verificar(texto + "0").exitCode, 0);
}

// --- Contingency key -----------------------------------------------------------------

TEST(ChaveContingenciaTest, KeysMatchTheIndependentlyComputedOnes) {
    // Columns of this table: r[1] recipient state, r[2] recipient city code, r[3] issuer city
    // code, r[4] note type ("1" is outgoing), r[5] emission-type code, r[6] recipient document,
    // r[7] to r[9] vNF, vICMS and vST, r[10] day in March 2024, r[11] expected key.
    const auto tabela = lerTabela("contingency_key_expected.tsv");
    ASSERT_FALSE(tabela.empty());
    for (const auto &r : tabela) {
        SCOPED_TRACE(r[0]);
        ASSERT_EQ(r.size(), 12u);
        TNFe n;
        n.Dest.EnderDest.UF = r[1];
        n.Dest.EnderDest.cMun = parseInt(r[2]);
        n.Emit.EnderEmit.cMun = parseInt(r[3]);
        n.Ide.tpNF = r[4] == "1" ? TpcnTipoNFe::tnSaida : TpcnTipoNFe::tnEntrada;
        bool ok = false;
        // CodigoParaTipoEmissao reports success through ok. Asserting it stops a bad code in the
        // table from silently becoming some default type.
        n.Ide.tpEmis = CodigoParaTipoEmissao(ok, r[5]);
        ASSERT_TRUE(ok);
        n.Dest.CNPJCPF = r[6];
        n.Total.ICMSTot.vNF = Currency::FromString(r[7]);
        n.Total.ICMSTot.vICMS = Currency::FromString(r[8]);
        n.Total.ICMSTot.vST = Currency::FromString(r[9]);
        n.Ide.dEmi = EncodeDateTime(2024, 3, parseInt(r[10]), 10, 0, 0, 0);
        EXPECT_EQ(TOrvoNFe::GerarChaveContingencia(n), r[11]);
    }
}

TEST(ChaveContingenciaTest, CheckDigitNeedsExactly35Digits) {
    // The first 35 digits of the export-sale key of the table and its digit.
    int digito = -1;
    // Exactly 35 digits give a check digit.
    EXPECT_TRUE(DigitoChaveContingencia("99200000000000000000000001500002205", digito));
    EXPECT_EQ(digito, 2);
    // Spaces are ignored: the grouped form gives the same digit 2.
    EXPECT_TRUE(DigitoChaveContingencia("9920 0000 0000 0000 0000 0000 0150 0002 205", digito));
    EXPECT_EQ(digito, 2);
    // With 34 digits the function returns false and resets the out value to 0, even though it held
    // 2 before.
    EXPECT_FALSE(DigitoChaveContingencia("9920000000000000000000000150000220", digito));
    EXPECT_EQ(digito, 0);
}

} // namespace
} // namespace orvo
