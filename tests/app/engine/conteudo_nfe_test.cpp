// Whether an authorised invoice is the one a request describes now: what is
// compared, what each signing makes anew and is not, and how the values
// that differ are told.

#include "app/engine/conteudo_nfe.h"

#include "platform/exceptions.h"
#include "platform/util/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvo {
namespace {

// A signed NFC-e cut down to a few values of each kind.
const std::string kNFe =
    R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe">)"
    R"(<infNFe versao="4.00" Id="NFe43240311222333000181650010000000771123456781">)"
    R"(<ide><cUF>43</cUF><cNF>12345678</cNF><nNF>77</nNF>)"
    R"(<dhEmi>2024-03-15T10:20:30-03:00</dhEmi><dhSaiEnt>2024-03-15T11:00:00-03:00</dhSaiEnt>)"
    R"(<cDV>1</cDV></ide>)"
    R"(<dest><CNPJ>87958674000181</CNPJ></dest>)"
    R"(<det nItem="1"><prod><cProd>001</cProd><vUnCom>29.90</vUnCom></prod>)"
    R"(<imposto><ICMS><ICMSSN102><CSOSN>102</CSOSN></ICMSSN102></ICMS>)"
    R"(<PIS><PISNT><CST>07</CST></PISNT></PIS></imposto></det>)"
    R"(<total><ICMSTot><vProd>29.90</vProd><vNF>29.90</vNF></ICMSTot></total>)"
    R"(<infRespTec><CNPJ>11222333000181</CNPJ><hashCSRT>aGFzaA==</hashCSRT></infRespTec>)"
    R"(</infNFe><infNFeSupl><qrCode>https://qr/?p=4324|2|2|1|ABC</qrCode></infNFeSupl>)"
    R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo/>)"
    R"(<SignatureValue>c2ln</SignatureValue></Signature></NFe>)";

// Applies each pair in order to a copy of the XML, replacing every occurrence, so a later pair
// sees the text the earlier ones made. The expectation marks the test failed when a pair's source
// text is not found, so a mistyped case cannot leave the XML unchanged and pass by chance.
std::string trocado(std::vector<std::pair<std::string, std::string>> trocas,
                    std::string xml = kNFe) {
    for (const auto &[de, para] : trocas) {
        EXPECT_NE(xml.find(de), std::string::npos) << de;
        xml = replaceAll(xml, de, para);
    }
    return xml;
}

TEST(DiferencasDeConteudo, ComparaTudoMenosOQueCadaAssinaturaFazDeNovo) {
    // These swaps stand for a fresh signing of the same request. The Id's tail is replaced whole
    // so it carries the new cNF and cDV, the emission time changes but not its date or zone, and
    // the QR code, hashCSRT and SignatureValue get new text. The first case expects no difference
    // from all of them together.
    const std::string assinadaDeNovo = trocado({
        {"<cNF>12345678</cNF>", "<cNF>87654321</cNF>"},
        {"000000771123456781", "000000771876543219"},
        {"<cDV>1</cDV>", "<cDV>9</cDV>"},
        {"T10:20:30-03:00", "T16:41:05-03:00"},
        {"|ABC</qrCode>", "|XYZ</qrCode>"},
        {"aGFzaA==", "b3V0cm8="},
        {"c2ln", "b3V0cmE="},
    });
    // Each case lists the request text, whether the request's own exit time (dhSaiEnt) is
    // compared, and the exact description expected, with "" meaning no differences.
    const struct {
        const char *descricao;
        std::string pedido;
        bool horaDaSaidaNoPedido;
        std::string esperado;
    } casos[] = {
        {"o mesmo pedido assinado de novo", assinadaDeNovo, false, ""},
        {"a hora da saída que o programa deu",
         trocado({{"T11:00:00", "T12:30:00"}}, assinadaDeNovo), false, ""},
        {"a hora da saída que o pedido dá", trocado({{"T11:00:00", "T12:30:00"}}, assinadaDeNovo),
         true,
         "dhSaiEnt 2024-03-15T11:00:00-03:00 autorizado, 2024-03-15T12:30:00-03:00 no pedido"},
        {"a data de emissão", trocado({{"2024-03-15T16", "2024-03-16T16"}}, assinadaDeNovo), false,
         "dhEmi 2024-03-15T10:20:30-03:00 autorizado, 2024-03-16T16:41:05-03:00 no pedido"},
        {"o fuso da emissão", trocado({{"T16:41:05-03:00", "T16:41:05-02:00"}}, assinadaDeNovo),
         false, "dhEmi 2024-03-15T10:20:30-03:00 autorizado, 2024-03-15T16:41:05-02:00 no pedido"},
        {"o preço do item, o total antes", trocado({{"29.90", "32.90"}}, assinadaDeNovo), false,
         "vNF 29,90 autorizado, 32,90 no pedido; item 1 vUnCom 29,90 autorizado, 32,90 no "
         "pedido; vProd 29,90 autorizado, 32,90 no pedido"},
        {"o destinatário", trocado({{"87958674000181", "11222333000181"}}, assinadaDeNovo), false,
         "dest CNPJ 87958674000181 autorizado, 11222333000181 no pedido"},
        {"o imposto do item", trocado({{"<CST>07</CST>", "<CST>08</CST>"}}, assinadaDeNovo), false,
         "item 1 PIS CST 07 autorizado, 08 no pedido"},
        {"um valor vazio", trocado({{"<cProd>001</cProd>", "<cProd></cProd>"}}, assinadaDeNovo),
         false, "item 1 cProd 001 autorizado, (vazio) no pedido"},
        {"um item a mais no pedido",
         trocado({{"</det>", "</det><det nItem=\"2\"><prod><cProd>002</cProd></prod></det>"}},
                 assinadaDeNovo),
         false,
         "item 2 nItem (ausente) autorizado, 2 no pedido; item 2 cProd (ausente) autorizado, 002 "
         "no pedido"},
        {"um valor que só o autorizado tem",
         trocado({{"<dest><CNPJ>87958674000181</CNPJ></dest>", ""}}, assinadaDeNovo), false,
         "dest CNPJ 87958674000181 autorizado, (ausente) no pedido"},
    };
    // SCOPED_TRACE labels any failure with the case's description, since the cases share one test
    // body.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        // DescreverDiferencas is called with its default limit. The price case yields three
        // differences, all shown, and in the order vNF, the item's vUnCom, then vProd rather than
        // document order. Decimal points appear as commas, an empty value as "(vazio)" and a
        // missing one as "(ausente)".
        EXPECT_EQ(DescreverDiferencas(DiferencasDeConteudo(kNFe, c.pedido, c.horaDaSaidaNoPedido)),
                  c.esperado);
    }
}

// The stored authorised file wraps the NFe in nfeProc, with an XML declaration and a protNFe after
// it. Only the inner NFe is compared, so the wrapper and protocol add no differences.
TEST(DiferencasDeConteudo, AutorizadoGuardadoComoNfeProcEhComparadoPelaNFe) {
    const std::string processado = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                   R"(<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" )"
                                   R"(versao="4.00">)" +
                                   kNFe +
                                   R"(<protNFe versao="4.00"><infProt><nProt>143240000000001)"
                                   R"(</nProt></infProt></protNFe></nfeProc>)";
    EXPECT_TRUE(DiferencasDeConteudo(processado, kNFe, false).empty());
    // Only the nNF element changes, while the Id still reads 77, and exactly one difference comes
    // back. Its raw fields keep "77" and "78" as written, since comma formatting happens only in
    // the description.
    const auto diferencas =
        DiferencasDeConteudo(processado, trocado({{"<nNF>77</nNF>", "<nNF>78</nNF>"}}), false);
    ASSERT_EQ(diferencas.size(), 1u);
    EXPECT_EQ(diferencas[0].campo, "nNF");
    EXPECT_EQ(diferencas[0].autorizado, "77");
    EXPECT_EQ(diferencas[0].pedido, "78");
}

TEST(DiferencasDeConteudo, XmlQueNaoEhDeNFeNaoPassaPorIgual) {
    // A different root element, an unclosed NFe and the empty string each throw EOrvoException,
    // whether given as the authorised side or as the request.
    for (const std::string &outro :
         {std::string("<evento><x>1</x></evento>"), std::string("<NFe><infNFe>"), std::string()}) {
        SCOPED_TRACE(outro);
        EXPECT_THROW(DiferencasDeConteudo(outro, kNFe, false), EOrvoException);
        EXPECT_THROW(DiferencasDeConteudo(kNFe, outro, false), EOrvoException);
    }
}

TEST(DescreverDiferencas, MostraAsPrimeirasEContaAsOutras) {
    const std::vector<DiferencaNFe> diferencas = {
        {"vNF", "70.00", "72.00"},
        {"item 3 vUnCom", "-1.5", "10"},
        {"item 3 xProd", "CAFÉ 1.5KG", "CAFÉ"},
        {"dest CNPJ", "1", "2"},
    };
    // With a limit of 3, the fourth difference is counted as "e mais 1 valor" in the singular, and
    // with 1 the rest become "e mais 3 valores". Values made wholly of a number get a comma, so
    // -1.5 shows as -1,5, while "CAFÉ 1.5KG" keeps its point. An empty list gives "".
    EXPECT_EQ(DescreverDiferencas(diferencas, 3),
              "vNF 70,00 autorizado, 72,00 no pedido; item 3 vUnCom -1,5 autorizado, 10 no "
              "pedido; item 3 xProd CAFÉ 1.5KG autorizado, CAFÉ no pedido; e mais 1 valor");
    EXPECT_EQ(DescreverDiferencas(diferencas, 1),
              "vNF 70,00 autorizado, 72,00 no pedido; e mais 3 valores");
    EXPECT_EQ(DescreverDiferencas({}), "");
}

} // namespace
} // namespace orvo
