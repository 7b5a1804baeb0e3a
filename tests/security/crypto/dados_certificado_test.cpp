#include "security/crypto/dados_certificado.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(TDadosCertificado, SubjectNameGivesRazaoSocialAndNumber) {
    struct Case {
        const char *subject;
        const char *razao;
        const char *cnpj;
    };
    const Case cases[] = {
        {"CN=EMPRESA TESTE LTDA:11222333000181, OU=Certificado PJ A1, O=ICP-Brasil, C=BR",
         "EMPRESA TESTE LTDA", "11222333000181"},
        // A CPF is kept too; the 14 characters after ":" reach into the next part.
        {"CN=FULANO DE TAL:52998224725, OU=Certificado PF A1, C=BR", "FULANO DE TAL",
         "52998224725"},
        // Wrong check digits: no number.
        {"CN=EMPRESA ERRADA:11222333000182, C=BR", "EMPRESA ERRADA", ""},
        // No ":": the name runs to the next ",".
        {"CN=EMPRESA VENCIDA LTDA, OU=Certificado PJ A1, C=BR", "EMPRESA VENCIDA LTDA", ""},
        {"CN=SO O NOME", "SO O NOME", ""},
        {"OU=Sem Nome Comum, C=BR", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subject);
        TDadosCertificado d;
        d.SetSubjectName(c.subject);
        EXPECT_EQ(d.SubjectName(), c.subject);
        EXPECT_EQ(d.RazaoSocial, c.razao);
        EXPECT_EQ(d.CNPJ, c.cnpj);
    }
}

TEST(TDadosCertificado, IssuerNameGivesCertificadora) {
    struct Case {
        const char *issuer;
        const char *certificadora;
    };
    const Case cases[] = {
        {"CN=AC ORVO TESTE RFB v1, OU=Autoridade Certificadora de Teste, O=ICP-Brasil, C=BR",
         "AC ORVO TESTE"},
        {"CN=AC SEM SIGLA v5, O=ICP-Brasil, C=BR", "AC SEM SIGLA v5"},
        {"CN= AC SOLTA ", "AC SOLTA"},
        {"O=ICP-Brasil, C=BR", ""},
    };
    for (const auto &c : cases) {
        TDadosCertificado d;
        d.SetIssuerName(c.issuer);
        EXPECT_EQ(d.Certificadora, c.certificadora) << c.issuer;
    }
}

TEST(TDadosCertificado, OnlyAChangedNameRecomputes) {
    TDadosCertificado d;
    d.SetSubjectName("CN=EMPRESA TESTE LTDA:11222333000181, C=BR");
    d.CNPJ = "11444777000161"; // filled from elsewhere (ICP-Brasil data)
    d.SetSubjectName("CN=EMPRESA TESTE LTDA:11222333000181, C=BR");
    EXPECT_EQ(d.CNPJ, "11444777000161");
    d.Clear();
    EXPECT_EQ(d.SubjectName(), "");
    EXPECT_EQ(d.CNPJ, "");
    EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcDesconhecido);
    d.SetSubjectName("CN=EMPRESA TESTE LTDA:11222333000181, C=BR");
    EXPECT_EQ(d.CNPJ, "11222333000181");
}

TEST(TListaCertificados, OwnsItsRecords) {
    TListaCertificados lista;
    lista.New().NumeroSerie = "01";
    auto outro = std::make_unique<TDadosCertificado>();
    outro->NumeroSerie = "02";
    EXPECT_EQ(lista.Add(std::move(outro)), 1);
    EXPECT_EQ(lista.GetObject(1).NumeroSerie, "02");
    auto terceiro = std::make_unique<TDadosCertificado>();
    terceiro->NumeroSerie = "03";
    lista.SetObject(0, std::move(terceiro));
    EXPECT_EQ(lista.GetObject(0).NumeroSerie, "03");
    EXPECT_THROW(lista.GetObject(2), EArgumentOutOfRange);
}

} // namespace
} // namespace orvo
