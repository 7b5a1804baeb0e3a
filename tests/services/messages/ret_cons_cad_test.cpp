// The taxpayer-registry answer: root fields, the records in order with their
// address, and the zero-filling of the documents.

#include "services/events/events_test_support.h"
#include "services/messages/ret_cons_cad.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using events_test::Fixture;

// Ler puts a fixture from the responses folder into XmlRetorno and parses it. A failed parse is
// only a non-fatal failure labelled with the file name, so the object is still returned and the
// field checks below still run.
TRetConsCad Ler(const std::string &arquivo) {
    TRetConsCad ret;
    ret.XmlRetorno = Fixture("responses", arquivo);
    EXPECT_TRUE(ret.LerXML()) << arquivo;
    return ret;
}

TEST(RetConsCad, RaizERegistrosNaOrdemDoDocumento) {
    const TRetConsCad ret = Ler("retConsCad_112.xml");
    EXPECT_EQ(ret.versao, "2.00");
    EXPECT_EQ(ret.verAplic, "SP-CAD-1.0");
    EXPECT_EQ(ret.cStat, 112);
    EXPECT_EQ(ret.UF, "SP");
    EXPECT_EQ(ret.CNPJ, "00000000000191");
    // The root carries a CNPJ here, so the CPF must come back as an empty string and not as a copy
    // of the other document field.
    EXPECT_EQ(ret.CPF, "");
    EXPECT_EQ(ret.cUF, 35);
    EXPECT_EQ(ret.dhCons, EncodeDateTime(2024, 5, 10, 9, 15, 0, 0));
    // ASSERT rather than EXPECT, because Items(0) and Items(1) below would index past the
    // collection if fewer than two records were read.
    ASSERT_EQ(ret.InfCad.Count(), 2);

    const TInfCadCollectionItem &banco = ret.InfCad.Items(0);
    EXPECT_EQ(banco.IE, "111222333444");
    EXPECT_EQ(banco.CNPJ, "00000000000191");
    EXPECT_EQ(banco.CPF, "");
    EXPECT_EQ(banco.cSit, 1);
    EXPECT_EQ(banco.indCredCTe, 4);
    EXPECT_EQ(banco.xFant, "BANCO TESTE");
    EXPECT_EQ(banco.CNAE, 6422100);
    EXPECT_EQ(banco.dIniAtiv, EncodeDate(1990, 1, 15));
    EXPECT_EQ(banco.dUltSit, EncodeDate(2020, 3, 2));
    // A date absent from the record reads as 0, not as some default date; the second record shows
    // the same field filled.
    EXPECT_EQ(banco.dBaixa, 0);
    EXPECT_EQ(banco.xLgr, "RUA DAS FLORES");
    EXPECT_EQ(banco.xCpl, "SALA 2");
    EXPECT_EQ(banco.cMun, 3550308);
    EXPECT_EQ(banco.CEP, "01001000");

    // Only a CPF: no CNPJ is made up, and without ender the address is empty.
    const TInfCadCollectionItem &produtor = ret.InfCad.Items(1);
    EXPECT_EQ(produtor.CNPJ, "");
    EXPECT_EQ(produtor.CPF, "00123456789");
    // The closing date is read per record. Here it appears only on the second record, after the
    // first record's zero.
    EXPECT_EQ(produtor.dBaixa, EncodeDate(2023, 11, 30));
    EXPECT_EQ(produtor.xLgr, "");
    EXPECT_EQ(produtor.cMun, 0);
}

TEST(RetConsCad, SemInfConsSoAVersao) {
    const TRetConsCad ret = Ler("retConsCad_sem_infCons.xml");
    EXPECT_EQ(ret.versao, "2.00");
    // Without infCons, only the version attribute of the root is read: cStat stays at its initial
    // 0 and no records are added.
    EXPECT_EQ(ret.cStat, 0);
    EXPECT_EQ(ret.InfCad.Count(), 0);
}

TEST(RetConsCad, SegundaLeituraSubstituiOsRegistrosEMantemARaiz) {
    TRetConsCad ret;
    ret.XmlRetorno = Fixture("responses", "retConsCad_112.xml");
    ASSERT_TRUE(ret.LerXML());
    // A second parse on the same object with one record must replace the two records of the first
    // parse, not append to them. cStat is overwritten with 111.
    ret.XmlRetorno = "<retConsCad versao=\"2.00\"><infCons><cStat>111</cStat><infCad><IE>9</IE>"
                     "</infCad></infCons></retConsCad>";
    ASSERT_TRUE(ret.LerXML());
    EXPECT_EQ(ret.cStat, 111);
    ASSERT_EQ(ret.InfCad.Count(), 1);
    EXPECT_EQ(ret.InfCad.Items(0).IE, "9");

    // A document without infCons leaves the root fields and the records of the previous parse
    // untouched. cStat keeps 111 and one record remains.
    ret.XmlRetorno = Fixture("responses", "retConsCad_sem_infCons.xml");
    ASSERT_TRUE(ret.LerXML());
    EXPECT_EQ(ret.cStat, 111);
    EXPECT_EQ(ret.InfCad.Count(), 1);
}

TEST(RetConsCad, TextoVazioOuInvalidoDaFalso) {
    TRetConsCad ret;
    // XmlRetorno was never set, so the empty text must give false rather than an empty result.
    EXPECT_FALSE(ret.LerXML());
    // Truncated, unclosed XML must also give false.
    ret.XmlRetorno = "<retConsCad><infCons>";
    EXPECT_FALSE(ret.LerXML());
}

} // namespace
} // namespace orvo
