// The NF-e writer as a whole: access key, envelope, header groups, Signature,
// protocol and the schema of the documents it writes.

#include "serialization/writer/nfe_writer.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orvo;
using namespace orvo::testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Drives the NF-e and NFC-e writer end to end. Each test fills a TNFe through the support helpers,
// wraps it in a writer and generates the XML. It then checks whole elements, the alert list and,
// when a Signature is forced, the schema errors. The writer holds the model by reference, so a
// second Gerar on the same Escritor picks up edits made to the model in between; it also writes
// derived values back into the model, such as cNF, cDV, infNFe.ID and indIEDest below 3.10. Output
// and alerts live in the writer's Gerador and are replaced on each run, so tests copy them before
// generating again.
TTimeZoneConf FusoPorEstado() {
    TTimeZoneConf conf;
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    return conf;
}

// A writer whose date-times follow the state's official zone, whatever the
// machine's zone is.
struct Escritor {
    // The zone config is assigned before any run, so every date-time in the output uses tzPCN;
    // tests that need another mode build a TNFeW directly instead.
    explicit Escritor(TNFe &nfe) : w(nfe) { w.TimeZoneConf = FusoPorEstado(); }
    // Returns a reference into the writer's Gerador, and the next Gerar overwrites it, so callers
    // that compare two runs keep a copy, as each const std::string xml = e.Gerar() does.
    const std::string &Gerar() {
        w.GerarXml();
        return w.Gerador.ArquivoFormatoXML;
    }
    // Also a reference into Gerador; copy it before generating again when comparing alerts across
    // runs.
    const std::vector<std::string> &Alertas() const { return w.Gerador.ListaDeAlertas; }
    TNFeW w;
};

// Check digit of a 43-digit key, modulo 11 with weights 2..9 from the right.
int DigitoModulo11(const std::string &chave43) {
    // Written independently of the writer so the writer's key can be checked against it rather
    // than against itself.
    int soma = 0;
    int peso = 2;
    for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
        soma += (*it - '0') * peso;
        // After weight 9 the cycle restarts at 2, so a 43-digit key uses 2..9 five times (40
        // digits) and then 2, 3, 4 for the leading three digits.
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 or 10, which are not single digits, so both map to 0.
    // Example "12": 2*2 + 1*3 = 7, remainder 7, digit 11 - 7 = 4.
    return resto < 2 ? 0 : 11 - resto;
}

// Strips CR and LF so that a fixture stored with line breaks compares equal to the writer's
// unindented output; the argument is taken by value and edited in place.
std::string SemQuebras(std::string texto) {
    std::erase(texto, '\n');
    std::erase(texto, '\r');
    return texto;
}

// Deterministic byte source for the writer's Aleatorio hook: each call writes the same sequence
// from index 0, so a drawn cNF repeats across runs.
class AleatorioFixo final : public RandomSource {
public:
    void Fill(std::uint8_t *data, std::size_t size) override {
        // Byte i is 0x5A + 31*i, reduced mod 256 by the cast: 0x5A, 0x79, 0x98, and so on. The
        // draw test checks only that the code is consistent with the key, not which code it is.
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<std::uint8_t>(0x5A + 31 * i);
    }
};

} // namespace

// Baseline NF-e from PreencherNFe. Checks the key and the values the writer puts back into the
// model, then each header group as exact text; repeated children such as lacres and dup are
// written in order as siblings.
TEST(NFeWriter, NFeWithRecipientAndSeveralItemsIsWrittenGroupByGroup) {
    TNFe nfe;
    PreencherNFe(nfe);
    Escritor e(nfe);
    const std::string xml = e.Gerar();

    // On failure the streamed message prints the alert list, which usually explains any mismatch
    // further down.
    EXPECT_TRUE(e.w.Gerador.ListaDeAlertas.empty()) << ::testing::PrintToString(e.Alertas());
    // Key layout as used throughout: positions 0..1 cUF 35, 6..19 the issuer CNPJ, 35..42 cNF
    // 12345678, and 43 the check digit 1. That is why the two model fields checked next must match
    // it.
    EXPECT_EQ(e.w.ChaveNFe(), "35240311222333000181550010000012341123456781");
    EXPECT_EQ(nfe.infNFe.ID, "NFe35240311222333000181550010000012341123456781");
    EXPECT_EQ(nfe.Ide.cDV, 1);
    EXPECT_EQ(nfe.Ide.cNF, 12345678);
    // Recomputes the check digit from the first 43 digits with the local routine instead of
    // trusting cDV.
    EXPECT_EQ(DigitoModulo11(e.w.ChaveNFe().substr(0, 43)), 1);
    // The file name is the bare key, without the NFe prefix of the Id, followed by -nfe.xml.
    EXPECT_EQ(e.w.ObterNomeArquivo(), "35240311222333000181550010000012341123456781-nfe.xml");

    // The document starts directly at NFe, with no declaration and no nfeProc wrapper because
    // procNFe has no nProt. Version 4.00 and the Id (NFe plus key) are attributes of infNFe.
    EXPECT_TRUE(xml.starts_with("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
                                "versao=\"4.00\" Id=\"NFe3524031122233300018155001000001234112"
                                "3456781\"><ide>"));
    // dhEmi and dhSaiEnt carry -03:00, the offset tzPCN picks for cUF 35 at this date. cDV here
    // equals the key's last digit.
    EXPECT_EQ(Elemento(xml, "ide"),
              "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp>"
              "<mod>55</mod><serie>1</serie><nNF>1234</nNF>"
              "<dhEmi>2024-03-15T10:30:00-03:00</dhEmi>"
              "<dhSaiEnt>2024-03-15T11:00:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest>"
              "<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>1</cDV>"
              "<tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal><indPres>1</indPres>"
              "<indIntermed>0</indIntermed><procEmi>0</procEmi><verProc>OrvoNFe 1.0</verProc>"
              "</ide>");
    EXPECT_EQ(Elemento(xml, "emit"),
              "<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA EMITENTE LTDA</xNome>"
              "<xFant>EMITENTE</xFant><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro>"
              "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
              "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
              "<fone>1133334444</fone></enderEmit><IE>123456789110</IE><CRT>3</CRT></emit>");
    EXPECT_EQ(Elemento(xml, "dest"),
              "<dest><CPF>11144477735</CPF><xNome>CLIENTE DE TESTE</xNome><enderDest>"
              "<xLgr>AV PAULISTA</xLgr><nro>1000</nro><xBairro>BELA VISTA</xBairro>"
              "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01310100</CEP>"
              "<cPais>1058</cPais><xPais>BRASIL</xPais></enderDest><indIEDest>9</indIEDest>"
              "<email>cliente@exemplo.com.br</email></dest>");

    EXPECT_EQ(Contar(xml, "det"), 2);
    EXPECT_THAT(xml, HasSubstr("<det nItem=\"1\"><prod><cProd>001</cProd>"
                               "<cEAN>7891000315507</cEAN><xProd>PRODUTO UM</xProd>"));
    // The & in the product name is written as &amp;.
    EXPECT_THAT(xml, HasSubstr("<xProd>PRODUTO DOIS &amp; CIA</xProd><NCM>84713012</NCM>"
                               "<CEST>2106400</CEST><indEscala>S</indEscala><CFOP>5102</CFOP>"));
    EXPECT_THAT(xml, HasSubstr("<rastro><nLote>L2024</nLote><qLote>1.500</qLote>"
                               "<dFab>2024-01-10</dFab><dVal>2025-01-10</dVal></rastro></prod>"));
    EXPECT_THAT(xml, HasSubstr("</imposto><infAdProd>LOTE UNICO</infAdProd></det>"));

    // The two lacres entries become two sibling lacres groups inside vol, in model order.
    EXPECT_EQ(Elemento(xml, "transp"),
              "<transp><modFrete>0</modFrete><transporta><CNPJ>11222333000181</CNPJ>"
              "<xNome>TRANSPORTADORA X</xNome><IE>ISENTO</IE><xEnder>RUA DO PORTO, 1</xEnder>"
              "<xMun>SANTOS</xMun><UF>SP</UF></transporta><veicTransp><placa>ABC1D23</placa>"
              "<UF>SP</UF></veicTransp><vol><qVol>2</qVol><esp>CAIXA</esp>"
              "<pesoL>10.500</pesoL><pesoB>11.000</pesoB><lacres><nLacre>L-001</nLacre>"
              "</lacres><lacres><nLacre>L-002</nLacre></lacres></vol></transp>");
    EXPECT_EQ(Elemento(xml, "cobr"),
              "<cobr><fat><nFat>1234</nFat><vOrig>190.00</vOrig><vDesc>0.00</vDesc>"
              "<vLiq>190.00</vLiq></fat><dup><nDup>001</nDup><dVenc>2024-04-15</dVenc>"
              "<vDup>95.00</vDup></dup><dup><nDup>002</nDup><dVenc>2024-05-15</dVenc>"
              "<vDup>95.00</vDup></dup></cobr>");
    EXPECT_EQ(Elemento(xml, "pag"), "<pag><detPag><indPag>1</indPag><tPag>15</tPag>"
                                    "<vPag>190.00</vPag></detPag></pag>");
    EXPECT_EQ(Elemento(xml, "infAdic"), "<infAdic><infCpl>PEDIDO 55</infCpl>"
                                        "<obsCont xCampo=\"Pedido\"><xTexto>55</xTexto>"
                                        "</obsCont></infAdic>");
    EXPECT_EQ(Elemento(xml, "infRespTec"),
              "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>FULANO DE TAL</xContato>"
              "<email>fulano@exemplo.com.br</email><fone>11999998888</fone></infRespTec>");
    // infRespTec is the last group, so nothing follows infNFe: neither a Signature nor a protocol.
    EXPECT_TRUE(xml.ends_with("</infRespTec></infNFe></NFe>"));
    // No Signature for an unsigned model by default, no protocol without nProt.
    EXPECT_EQ(Contar(xml, "Signature"), 0);
    EXPECT_EQ(Contar(xml, "protNFe"), 0);
}

// A full NFC-e with every protocol field set, compared byte for byte against a stored document.
// xMsg contains <, > and & to exercise escaping inside the protocol group.
TEST(NFeWriter, NFCeWithProtocolMatchesTheExpectedDocument) {
    TNFe nfe;
    PreencherNFCe(nfe);
    TProcNFe &p = nfe.procNFe;
    p.tpAmb = TpcnTipoAmbiente::taProducao;
    p.verAplic = "SP_NFCE_PL_009_V400";
    p.chNFe = "35240311222333000181650010000000771876543210";
    p.dhRecbto = DataHora(2024, 3, 20, 18, 5, 12);
    p.nProt = "135240000000077";
    p.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
    p.cMsg = 200;
    p.xMsg = "Mensagem <da> SEFAZ & cia";
    Escritor e(nfe);
    const std::string xml = e.Gerar();

    EXPECT_THAT(e.Alertas(), IsEmpty());
    // The fixture is stored with line breaks; SemQuebras removes them so that only content is
    // compared.
    EXPECT_EQ(xml, SemQuebras(readFixture("nfe/nfce_65_autorizada.xml")));
    // The writer stores the computed check digit in the model, here 0.
    EXPECT_EQ(nfe.Ide.cDV, 0);
}

// For both models, a placeholder signature with taSempre must give no alerts and exactly one
// Signature whose Reference points at the infNFe Id. It must also give no schema errors; later
// validation tests rely on this setup.
TEST(NFeWriter, DocumentsWrittenWithoutAlertsValidateAgainstTheSchema) {
    for (const bool nfce : {false, true}) {
        SCOPED_TRACE(nfce ? "NFC-e" : "NF-e");
        TNFe nfe;
        nfce ? PreencherNFCe(nfe) : PreencherNFe(nfe);
        PreencherAssinaturaFicticia(nfe);
        Escritor e(nfe);
        // taSempre forces the Signature block; with the default option an NF-e gets none, as the
        // first test shows.
        e.w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
        const std::string xml = e.Gerar();
        EXPECT_THAT(e.Alertas(), IsEmpty());
        EXPECT_EQ(Contar(xml, "Signature"), 1);
        // The Reference URI is # plus the Id the writer stored in the model, so the Id is read
        // only after Gerar.
        EXPECT_THAT(xml, HasSubstr("<Reference URI=\"#" + nfe.infNFe.ID + "\">"));
        EXPECT_THAT(ErrosDeEsquema(xml), IsEmpty());
    }
}

// The default NF-e output fails the schema in exactly one place, and that error names Signature,
// so everything else in the unsigned document is schema-valid.
TEST(NFeWriter, UnsignedDocumentFailsTheSchemaOnlyOnTheMissingSignature) {
    TNFe nfe;
    PreencherNFe(nfe);
    Escritor e(nfe);
    const auto erros = ErrosDeEsquema(e.Gerar());
    // ASSERT stops here when the count is wrong, so erros[0] is never read out of range.
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_THAT(erros[0], HasSubstr("Signature"));
}

// A cNF of 0 makes the writer draw a code from its Aleatorio source. It writes the code into the
// key, the model and the cNF element, and recomputes the check digit to match.
TEST(NFeWriter, ZeroNumericCodeIsDrawnAndReachesTheModel) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Ide.cNF = 0;
    AleatorioFixo aleatorio;
    Escritor e(nfe);
    // A raw pointer that must stay valid for the whole run; aleatorio is declared before e, so it
    // is destroyed after it.
    e.w.Aleatorio = &aleatorio;
    const std::string xml = e.Gerar();
    const std::string chave = e.w.ChaveNFe();

    // ASSERT guards the substr calls below, which all assume a 44-digit key.
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_NE(nfe.Ide.cNF, 0);
    // Key positions 35..42 hold cNF as 8 digits with leading zeros. stoi drops the zeros, so the
    // integer comparison with the model field still holds.
    EXPECT_EQ(nfe.Ide.cNF, std::stoi(chave.substr(35, 8)));
    // Position 43 is the check digit. It must agree with the model, with the local modulo-11
    // routine and with the written cDV.
    EXPECT_EQ(nfe.Ide.cDV, chave[43] - '0');
    EXPECT_EQ(nfe.Ide.cDV, DigitoModulo11(chave.substr(0, 43)));
    EXPECT_EQ(Conteudo(xml, "cNF"), chave.substr(35, 8));
    EXPECT_EQ(Conteudo(xml, "cDV"), chave.substr(43, 1));
}

// With the avulsa group filled, the 14 digits at key positions 6..19 come from Avulsa.CNPJ, not
// from the issuer's CNPJ. The group itself is written with every field in order.
TEST(NFeWriter, SeparateIssueOfficeTakesTheIssuerPositionsOfTheKey) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Avulsa.CNPJ = "00000000000191";
    nfe.Avulsa.xOrgao = "SEFAZ";
    nfe.Avulsa.matr = "123";
    nfe.Avulsa.xAgente = "AGENTE";
    nfe.Avulsa.UF = "SP";
    nfe.Avulsa.repEmi = "REPARTICAO";
    Escritor e(nfe);
    const std::string xml = e.Gerar();
    EXPECT_EQ(e.w.ChaveNFe().substr(6, 14), "00000000000191");
    EXPECT_EQ(Elemento(xml, "avulsa"),
              "<avulsa><CNPJ>00000000000191</CNPJ><xOrgao>SEFAZ</xOrgao><matr>123</matr>"
              "<xAgente>AGENTE</xAgente><UF>SP</UF><repEmi>REPARTICAO</repEmi></avulsa>");
}

// An NFC-e without a recipient omits dest entirely, and one with only a CPF writes a minimal dest
// with indIEDest 1. An NF-e with an empty TDest still writes dest, with a zero-filled CNPJ and
// empty elements, and raises an alert for the missing name.
TEST(NFeWriter, RecipientGroupPresenceByModel) {
    {
        TNFe nfce;
        PreencherNFCe(nfce);
        Escritor e(nfce);
        EXPECT_EQ(Contar(e.Gerar(), "dest"), 0);
    }
    {
        TNFe nfce;
        PreencherNFCe(nfce);
        nfce.Dest.CNPJCPF = "11144477735";
        Escritor e(nfce);
        EXPECT_EQ(Elemento(e.Gerar(), "dest"),
                  "<dest><CPF>11144477735</CPF><indIEDest>1</indIEDest></dest>");
    }
    {
        TNFe nfe;
        PreencherNFe(nfe);
        // Resets the recipient to default values to reach model 55's mandatory-field path.
        nfe.Dest = TDest();
        Escritor e(nfe);
        const std::string dest = Elemento(e.Gerar(), "dest");
        EXPECT_THAT(dest, HasSubstr("<CNPJ>00000000000000</CNPJ><xNome/><enderDest><xLgr/>"));
        EXPECT_THAT(e.Alertas(),
                    Contains("TAG:<dest> ID:E04/xNome(Razão social ou Nome) - Nenhum valor "
                             "informado."));
    }
}

// In homologation both models replace the recipient name, but only model 65 replaces the first
// product's description. The second item added here shows that later items keep their own text.
TEST(NFeWriter, HomologationReplacesRecipientNameAndFirstNFCeProduct) {
    for (const int modelo : {55, 65}) {
        SCOPED_TRACE(modelo);
        TNFe nfe;
        modelo == 55 ? PreencherNFe(nfe) : PreencherNFCe(nfe);
        nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        nfe.Dest.CNPJCPF = "11144477735";
        nfe.Dest.xNome = "NOME REAL";
        // Copying the first product leaves the second item identical except for nItem and xProd,
        // so only those tell them apart.
        auto &segundo = nfe.Det.Add();
        segundo.Prod = nfe.Det[0].Prod;
        segundo.Prod.nItem = 2;
        segundo.Prod.xProd = "SEGUNDO";
        Escritor e(nfe);
        const std::string xml = e.Gerar();
        EXPECT_EQ(Conteudo(Elemento(xml, "dest"), "xNome"),
                  "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        // Elemento returns the first prod element, which belongs to item 1.
        const std::string primeiro = Conteudo(Elemento(xml, "prod"), "xProd");
        EXPECT_EQ(primeiro,
                  modelo == 65 ? "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                               : "PRODUTO UM");
        EXPECT_THAT(xml, HasSubstr("<xProd>SEGUNDO</xProd>"));
    }
}

// Each row puts one instant into dhEmi, dhCont and dhRecbto, so all three must show the same
// offset. The cUF 35 rows show that the offset depends on the date too: -02:00 in January 2018,
// -03:00 in March 2024. The manual row takes its offset from the string.
TEST(NFeWriter, DateTimesCarryTheOffsetOfTheConfiguredZone) {
    struct Caso {
        int cUF;
        TDateTime quando;
        TTimeZoneModoDeteccao modo;
        const char *manual;
        const char *esperado;
    };
    const Caso casos[] = {
        {35, DataHora(2024, 3, 15, 10, 30), TTimeZoneModoDeteccao::tzPCN, "",
         "2024-03-15T10:30:00-03:00"},
        {13, DataHora(2024, 3, 15, 10, 30), TTimeZoneModoDeteccao::tzPCN, "",
         "2024-03-15T10:30:00-04:00"},
        {12, DataHora(2024, 3, 15, 10, 30), TTimeZoneModoDeteccao::tzPCN, "",
         "2024-03-15T10:30:00-05:00"},
        {35, DataHora(2018, 1, 15, 9, 0), TTimeZoneModoDeteccao::tzPCN, "",
         "2018-01-15T09:00:00-02:00"},
        {29, DataHora(2018, 1, 15, 9, 0), TTimeZoneModoDeteccao::tzPCN, "",
         "2018-01-15T09:00:00-03:00"},
        {91, DataHora(2024, 3, 15, 10, 30), TTimeZoneModoDeteccao::tzPCN, "",
         "2024-03-15T10:30:00-03:00"},
        {35, DataHora(2024, 3, 15, 10, 30), TTimeZoneModoDeteccao::tzManual, "+01:00",
         "2024-03-15T10:30:00+01:00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.esperado);
        TNFe nfe;
        PreencherNFe(nfe);
        nfe.Ide.cUF = c.cUF;
        nfe.Ide.dEmi = c.quando;
        nfe.Ide.dhCont = c.quando;
        nfe.Ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ";
        // An nProt makes the protocol group, and with it dhRecbto, appear in the output.
        nfe.procNFe.nProt = "135240000000001";
        nfe.procNFe.dhRecbto = c.quando;
        // Built directly rather than through Escritor, which would force tzPCN over the mode under
        // test.
        TNFeW w(nfe);
        TTimeZoneConf conf;
        conf.SetModoDeteccao(c.modo);
        // The string is empty for the tzPCN rows; only the tzManual row supplies one.
        conf.SetTimeZoneStr(c.manual);
        w.TimeZoneConf = conf;
        w.GerarXml();
        const std::string &xml = w.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(Conteudo(xml, "dhEmi"), c.esperado);
        EXPECT_EQ(Conteudo(xml, "dhCont"), c.esperado);
        EXPECT_EQ(Conteudo(xml, "dhRecbto"), c.esperado);
    }
}

// Only nProt and xMotivo are set, yet the writer wraps NFe in nfeProc and writes every infProt
// field. Unset strings become empty elements, numbers become 0, and the zero date is written as
// 1899-12-30 with the SP offset. Quotes in xMotivo become &quot;.
TEST(NFeWriter, ProtocolWrapsTheDocumentOnlyWithAProtocolNumber) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.procNFe.nProt = "135240000000001";
    nfe.procNFe.xMotivo = "Autorizado \"o\" uso";
    Escritor e(nfe);
    const std::string xml = e.Gerar();
    EXPECT_TRUE(xml.starts_with("<nfeProc versao=\"4.00\" "
                                "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe "));
    EXPECT_TRUE(xml.ends_with("</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb>"
                              "<verAplic></verAplic><chNFe></chNFe>"
                              "<dhRecbto>1899-12-30T00:00:00-03:00</dhRecbto>"
                              "<nProt>135240000000001</nProt><digVal></digVal><cStat>0</cStat>"
                              "<xMotivo>Autorizado &quot;o&quot; uso</xMotivo></infProt>"
                              "</protNFe></nfeProc>"));
}

// One writer runs three times while the model is edited in between. At version 4.00 qrCode is
// written in CDATA and followed by urlChave; at 3.10 qrCode is the last child of infNFeSupl; an
// empty qrCode drops infNFeSupl altogether.
TEST(NFeWriter, QrCodeIsCDataUnlessItIsTheParameterForm) {
    TNFe nfe;
    PreencherNFCe(nfe);
    const std::string antigo =
        "https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe="
        "35240311222333000181650010000000771876543210&nVersao=100&tpAmb=1&cHashQRCode=AB";
    nfe.infNFeSupl.qrCode = antigo;
    Escritor e(nfe);
    std::string xml = e.Gerar();
    // Inside CDATA the & separators of the URL stay unescaped.
    EXPECT_THAT(xml, HasSubstr("<qrCode><![CDATA[" + antigo + "]]></qrCode><urlChave>"));

    // The writer reads the model on each run, so changing the version here changes the next
    // output.
    nfe.infNFe.Versao = 3.10;
    xml = e.Gerar();
    EXPECT_THAT(xml, HasSubstr("<qrCode><![CDATA[" + antigo + "]]></qrCode></infNFeSupl>"));
    EXPECT_EQ(Contar(xml, "urlChave"), 0);

    nfe.infNFeSupl.qrCode.clear();
    EXPECT_EQ(Contar(e.Gerar(), "infNFeSupl"), 0);
}

// A table of option against which signature values are present. taNunca omits even a complete
// signature, and taSempre writes one with no values at all. taSomenteSeAssinada needs all three
// values, since DigestValue alone is not enough. taSomenteParaNaoAssinada writes the block only
// while DigestValue is empty.
TEST(NFeWriter, SignatureBlockFollowsTheOption) {
    struct Caso {
        TpcnTagAssinatura opcao;
        int valores; // 0 none, 1 DigestValue only, 3 all three
        bool escrito;
    };
    using enum TpcnTagAssinatura;
    const Caso casos[] = {
        {taNunca, 3, false},
        {taSempre, 0, true},
        {taSomenteSeAssinada, 3, true},
        {taSomenteSeAssinada, 1, false},
        {taSomenteSeAssinada, 0, false},
        {taSomenteParaNaoAssinada, 0, true},
        {taSomenteParaNaoAssinada, 1, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(enumName(c.opcao)) + " " + std::to_string(c.valores));
        TNFe nfe;
        PreencherNFCe(nfe);
        if (c.valores >= 1)
            nfe.signature.DigestValue = "AAAA";
        if (c.valores == 3) {
            nfe.signature.SignatureValue = "AAAA";
            nfe.signature.X509Certificate = "AAAA";
        }
        Escritor e(nfe);
        e.w.Opcoes.GerarTagAssinatura = c.opcao;
        const std::string xml = e.Gerar();
        EXPECT_EQ(Contar(xml, "Signature"), c.escrito ? 1 : 0);
        if (c.escrito) {
            // When it is written, Signature follows infNFeSupl directly.
            EXPECT_THAT(xml, HasSubstr("</infNFeSupl><Signature "));
        }
    }
}

// 1000 references exceed the limit of 999, and 11 authorised parties exceed the limit of 10. Each
// limit gives one alert, not one per extra entry, and every entry is still written.
TEST(NFeWriter, OccurrenceLimitsAlertButWriteEveryEntry) {
    TNFe nfe;
    PreencherNFe(nfe);
    for (int i = 0; i < 1000; ++i)
        nfe.Ide.NFref.Add().refNFe = "35240311222333000181550010000012341123456781";
    for (int i = 0; i < 11; ++i)
        nfe.autXML.Add().CNPJCPF = "11222333000181";
    Escritor e(nfe);
    const std::string xml = e.Gerar();
    EXPECT_EQ(Contar(xml, "NFref"), 1000);
    EXPECT_EQ(Contar(xml, "autXML"), 11);
    EXPECT_THAT(e.Alertas(),
                ElementsAre("TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de "
                            "ocorrências maior que o máximo permitido - Máximo 999.",
                            "TAG: ID:G50/autXML() - Número de ocorrências maior que o máximo "
                            "permitido - Máximo 10."));
}

// One reference of each kind. Spaces in refNFe are dropped, and refNF mod 1 is written as 01. An
// 11-digit CNPJCPF in refNFP becomes CPF, with the unset serie written as 0. The ECF nECF and nCOO
// are zero-padded to 3 and 6 digits. The refCTe is still written, and it causes the only alert.
TEST(NFeWriter, ReferencedDocumentsOfEveryKind) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Ide.NFref.Add().refNFe = "3524 0311 2223 3300 0181 5500 1000 0012 3411 2345 6781";
    nfe.Ide.NFref.Add().refNFeSig = "35240311222333000181550010000012341123456781";
    auto &nf = nfe.Ide.NFref.Add().RefNF;
    nf.cUF = 35;
    nf.AAMM = "2402";
    nf.CNPJ = "11222333000181";
    nf.modelo = 1;
    nf.serie = 2;
    nf.nNF = 300;
    auto &nfp = nfe.Ide.NFref.Add().RefNFP;
    nfp.cUF = 35;
    nfp.AAMM = "2402";
    nfp.CNPJCPF = "11144477735";
    nfp.IE = "ISENTO";
    nfp.modelo = "04";
    nfp.nNF = 12;
    nfe.Ide.NFref.Add().refCTe = "35240311222333000181570010000000011000000010";
    auto &ecf = nfe.Ide.NFref.Add().RefECF;
    ecf.modelo = TpcnECFModRef::ECFModRef2D;
    ecf.nECF = "5";
    ecf.nCOO = "123";
    Escritor e(nfe);
    const std::string xml = e.Gerar();

    // The expected text runs from verProc, the last ide field, through every NFref to the closing
    // ide, so the order of the groups is checked too.
    const std::string esperado =
        "<NFref><refNFe>35240311222333000181550010000012341123456781</refNFe></NFref>"
        "<NFref><refNFeSig>35240311222333000181550010000012341123456781</refNFeSig></NFref>"
        "<NFref><refNF><cUF>35</cUF><AAMM>2402</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
        "<serie>2</serie><nNF>300</nNF></refNF></NFref>"
        "<NFref><refNFP><cUF>35</cUF><AAMM>2402</AAMM><CPF>11144477735</CPF><IE>ISENTO</IE>"
        "<mod>04</mod><serie>0</serie><nNF>12</nNF></refNFP></NFref>"
        "<NFref><refCTe>35240311222333000181570010000000011000000010</refCTe></NFref>"
        "<NFref><refECF><mod>2D</mod><nECF>005</nECF><nCOO>000123</nCOO></refECF></NFref>"
        "</ide>";
    EXPECT_THAT(xml, HasSubstr("<verProc>OrvoNFe 1.0</verProc>" + esperado));
    // The CT-e key above has a wrong check digit.
    EXPECT_THAT(e.Alertas(), ElementsAre("TAG:<ide><NFref> ID:B20i/refCTe(Chave de acesso do "
                                         "CT-e referenciado) - Conteúdo inválido."));
}

// For a foreign recipient with no CNPJCPF, an empty idEstrangeiro is written as an empty element.
// cMun, xMun and UF are replaced by 9999999, EXTERIOR and EX whatever the model holds, while the
// country fields are kept.
TEST(NFeWriter, ForeignRecipientAndRegistrations) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Ide.idDest = TpcnDestinoOperacao::doExterior;
    nfe.Dest.CNPJCPF.clear();
    nfe.Dest.idEstrangeiro = "";
    nfe.Dest.EnderDest.cPais = 2496;
    nfe.Dest.EnderDest.xPais = "ESTADOS UNIDOS";
    nfe.Dest.EnderDest.cMun = 3550308;
    nfe.Dest.EnderDest.xMun = "NEW YORK";
    nfe.Dest.EnderDest.UF = "NY";
    nfe.Dest.EnderDest.CEP = 0;
    // The issuer IE ISENTO is written as given.
    nfe.Emit.IE = "ISENTO";
    Escritor e(nfe);
    const std::string xml = e.Gerar();
    EXPECT_THAT(Elemento(xml, "dest"),
                HasSubstr("<dest><idEstrangeiro/><xNome>CLIENTE DE TESTE</xNome>"));
    EXPECT_THAT(Elemento(xml, "enderDest"),
                HasSubstr("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"
                          "<cPais>2496</cPais><xPais>ESTADOS UNIDOS</xPais>"));
    EXPECT_EQ(Conteudo(Elemento(xml, "emit"), "IE"), "ISENTO");
}

// Version 2.0 writes indPag in ide, writes dEmi and dSaiEnt as plain dates with hSaiEnt as a
// separate time, and omits idDest, indFinal, indPres and indIEDest. It writes neither pag nor
// infRespTec. The same Escritor is then rerun at 3.10.
TEST(NFeWriter, OlderLayoutsBranchInTheHeader) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.infNFe.Versao = 2.0;
    nfe.Ide.indPag = TpcnIndicadorPagamento::ipPrazo;
    // Only the time part is used. Its date is the zero date, yet dSaiEnt reads 2024-03-15, so the
    // written date does not come from this field.
    nfe.Ide.hSaiEnt = DataHora(1899, 12, 30, 11, 0, 0);
    nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    Escritor e(nfe);
    const std::string xml = e.Gerar();
    EXPECT_THAT(xml, HasSubstr("<natOp>VENDA DE MERCADORIA</natOp><indPag>1</indPag><mod>55</mod>"
                               "<serie>1</serie><nNF>1234</nNF><dEmi>2024-03-15</dEmi>"
                               "<dSaiEnt>2024-03-15</dSaiEnt><hSaiEnt>11:00:00</hSaiEnt>"
                               "<tpNF>1</tpNF><cMunFG>3550308</cMunFG><tpImp>1</tpImp>"));
    EXPECT_THAT(xml, HasSubstr("<finNFe>1</finNFe><procEmi>0</procEmi>"));
    // Below 3.10 the recipient's indicator is not written and becomes
    // "contribuinte" in the model; an empty IE is then the empty element.
    EXPECT_EQ(Contar(xml, "indIEDest"), 0);
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
    EXPECT_THAT(Elemento(xml, "dest"), HasSubstr("</enderDest><IE/><email>"));
    EXPECT_EQ(Contar(xml, "pag"), 0);
    EXPECT_EQ(Contar(xml, "infRespTec"), 0);

    // The model is edited and the same writer runs again.
    nfe.infNFe.Versao = 3.10;
    const std::string xml310 = e.Gerar();
    EXPECT_THAT(xml310, HasSubstr("<indPag>1</indPag>"));
    EXPECT_THAT(xml310, HasSubstr("<dhEmi>2024-03-15T10:30:00-03:00</dhEmi>"));
    // indIEDest is 1 because the 2.0 run wrote inContribuinte into the model, replacing the
    // inNaoContribuinte set above.
    EXPECT_THAT(xml310, HasSubstr("<indIEDest>1</indIEDest>"));
    // At 3.10 indPag stays in ide and no pag group is written.
    EXPECT_EQ(Contar(xml310, "pag"), 0);
}

// A set CSRT adds idCSRT, zero-padded to two digits, and hashCSRT at the end of infRespTec, and
// the CSRT itself never appears in the output. Clearing it removes hashCSRT on the next run.
TEST(NFeWriter, CsrtHashFollowsTheKey) {
    TNFe nfe;
    PreencherNFe(nfe);
    Escritor e(nfe);
    e.w.IdCSRT = 1;
    e.w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    const std::string xml = e.Gerar();
    EXPECT_THAT(Elemento(xml, "infRespTec"),
                HasSubstr("<fone>11999998888</fone><idCSRT>01</idCSRT>"
                          "<hashCSRT>vvmJNxgBgcQ6mPMAzGvmEUko34k=</hashCSRT></infRespTec>"));
    EXPECT_THAT(xml, Not(HasSubstr(e.w.CSRT)));

    e.w.CSRT.clear();
    EXPECT_EQ(Contar(e.Gerar(), "hashCSRT"), 0);
}

// Writes a small municipality file (code;UF;name per line) to a temp folder and points
// normalisation at it. A dest with cMun 0 gets its code from name and UF, and an emit with no name
// gets the name from its code, written without the file's accent. The model keeps its own values.
TEST(NFeWriter, MunicipalityNormalisation) {
    const auto pasta = std::filesystem::temp_directory_path() / "orvo_nfew_municipios";
    std::filesystem::create_directories(pasta);
    {
        std::ofstream arquivo(pasta / "OrvoIBGE.txt");
        // The inner scope closes the stream, so the file is flushed before the writer reads it.
        arquivo << "3550308;SP;São Paulo\n3304557;RJ;Rio de Janeiro\n";
    }
    TNFe nfe;
    PreencherNFe(nfe);
    // With cMun 0, the name and the UF are what the lookup has to go on.
    nfe.Dest.EnderDest.cMun = 0;
    nfe.Dest.EnderDest.xMun = "Rio de Janeiro";
    nfe.Dest.EnderDest.UF = "RJ";
    nfe.Emit.EnderEmit.xMun.clear();
    Escritor e(nfe);
    e.w.Opcoes.NormatizarMunicipios = true;
    e.w.Opcoes.PathArquivoMunicipios = pasta.string();
    std::string xml = e.Gerar();
    EXPECT_THAT(Elemento(xml, "enderDest"),
                HasSubstr("<cMun>3304557</cMun><xMun>Rio de Janeiro</xMun><UF>RJ</UF>"));
    EXPECT_THAT(Elemento(xml, "enderEmit"),
                HasSubstr("<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF>"));
    EXPECT_THAT(e.Alertas(), IsEmpty());
    // The model keeps what it held.
    EXPECT_EQ(nfe.Dest.EnderDest.cMun, 0);

    // An empty city name cannot be searched: the document is still written
    // and the municipality code is flagged.
    nfe.Dest.EnderDest.xMun.clear();
    // Rerun with the same options, now with neither a code nor a name for dest.
    EXPECT_NO_THROW(xml = e.Gerar());
    EXPECT_THAT(xml, HasSubstr("</NFe>"));
    EXPECT_THAT(e.Alertas(), Contains("TAG:<dest><enderDest> ID:E10/cMun(Código IBGE do "
                                      "município) - Conteúdo inválido."));
    // The checks above are all EXPECT, so this cleanup runs even when they fail.
    std::filesystem::remove_all(pasta);
}

// Quote, < and & in the obsCont name attribute are escaped as entities, and the spaces around the
// obsFisco name are trimmed. The result still validates with a forced signature.
TEST(NFeWriter, ObservationNameIsEscaped) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.InfAdic.obsCont[0].xCampo = "A\"B<C&D";
    auto &fisco = nfe.InfAdic.obsFisco.Add();
    fisco.xCampo = "  Processo  ";
    fisco.xTexto = "123";
    PreencherAssinaturaFicticia(nfe);
    Escritor e(nfe);
    e.w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    const std::string xml = e.Gerar();
    EXPECT_THAT(xml, HasSubstr("<obsCont xCampo=\"A&quot;B&lt;C&amp;D\"><xTexto>55</xTexto>"));
    EXPECT_THAT(xml, HasSubstr("<obsFisco xCampo=\"Processo\"><xTexto>123</xTexto></obsFisco>"));
    EXPECT_THAT(ErrosDeEsquema(xml), IsEmpty());
}

// Two runs on one writer must give identical XML and the same single alert, so alerts are
// replaced, not appended. alertas is a copy because Alertas returns a reference that the second
// run overwrites.
TEST(NFeWriter, RunsAgainWithTheSameResult) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Emit.xNome.clear();
    Escritor e(nfe);
    const std::string primeiro = e.Gerar();
    const auto alertas = e.Alertas();
    EXPECT_EQ(e.Gerar(), primeiro);
    EXPECT_EQ(e.Alertas(), alertas);
    EXPECT_THAT(alertas, ElementsAre("TAG:<emit> ID:C03/xNome(Razão social ou Nome) - Nenhum "
                                     "valor informado."));
}

// retirada and entrega are placed between dest and the first det, and entrega's CPF and IE lose
// their punctuation. agropecuario follows infRespTec as the last child of infNFe, with tpgGTA
// written as 1.
TEST(NFeWriter, PickUpDeliveryAndAgriculturalGroups) {
    TNFe nfe;
    PreencherNFe(nfe);
    TRetirada &r = nfe.Retirada;
    r.CNPJCPF = "11222333000181";
    r.xNome = "DEPOSITO";
    r.xLgr = "RUA A";
    r.nro = "1";
    r.xBairro = "BB";
    r.cMun = 3550308;
    r.xMun = "SAO PAULO";
    r.UF = "SP";
    r.IE = "ISENTO";
    TEntrega &g = nfe.Entrega;
    // A punctuated CPF; the expected output carries digits only.
    g.CNPJCPF = "111.444.777-35";
    g.xLgr = "RUA B";
    g.nro = "2";
    g.xBairro = "CC";
    g.cMun = 3304557;
    g.xMun = "RIO DE JANEIRO";
    g.UF = "RJ";
    g.cPais = 1058;
    g.IE = "12.345.678";
    TguiaTransito &guia = nfe.agropecuario.guiaTransito;
    guia.tpGuia = TtpGuia::tpgGTA;
    guia.UFGuia = "SP";
    guia.nGuia = "123";
    PreencherAssinaturaFicticia(nfe);
    Escritor e(nfe);
    e.w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    const std::string xml = e.Gerar();
    EXPECT_THAT(xml, HasSubstr("</dest><retirada><CNPJ>11222333000181</CNPJ><xNome>DEPOSITO"
                               "</xNome><xLgr>RUA A</xLgr><nro>1</nro><xBairro>BB</xBairro>"
                               "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
                               "<IE>ISENTO</IE></retirada><entrega><CPF>11144477735</CPF>"
                               "<xLgr>RUA B</xLgr><nro>2</nro><xBairro>CC</xBairro>"
                               "<cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF>"
                               "<cPais>1058</cPais><IE>12345678</IE></entrega><det "));
    EXPECT_THAT(xml, HasSubstr("</infRespTec><agropecuario><guiaTransito><tpGuia>1</tpGuia>"
                               "<UFGuia>SP</UFGuia><nGuia>123</nGuia></guiaTransito>"
                               "</agropecuario></infNFe>"));
    EXPECT_THAT(e.Alertas(), IsEmpty());
    EXPECT_THAT(ErrosDeEsquema(xml), IsEmpty());

    // Prescriptions take the place of the transit guide.
    auto &def = nfe.agropecuario.defensivo.Add();
    // Adding one defensivo and rerunning puts it in place of guiaTransito in the output, even
    // though the model still holds the guide.
    def.nReceituario = "R-1";
    def.CPFRespTec = "11144477735";
    EXPECT_THAT(e.Gerar(), HasSubstr("<agropecuario><defensivo><nReceituario>R-1</nReceituario>"
                                     "<CPFRespTec>11144477735</CPFRespTec></defensivo>"
                                     "</agropecuario>"));
}

namespace {

// Records what the writer hands to the TXT form.
class SaidaTXTGravada final : public SaidaTXTDoGerador {
public:
    // Levels are ignored; only field names and values are recorded.
    void Nivel(TGerador &, const std::string &) override {}
    // Each field is stored as Tag=Conteudo in the order the writer hands it over.
    void Campo(TGerador &, const std::string &Tag, const std::string &Conteudo) override {
        campos.push_back(Tag + "=" + Conteudo);
    }
    std::vector<std::string> campos;
};

} // namespace

// The XML gets the escaped attribute while the TXT sink receives the raw A&B. nItem=2 shows that
// attributes such as the item number also reach the sink as fields. The sink pointer is still in
// place after the run.
TEST(NFeWriter, TxtFormReceivesTheObservationNameUnescaped) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.InfAdic.obsCont[0].xCampo = "A&B";
    SaidaTXTGravada saida;
    Escritor e(nfe);
    // A raw pointer; saida is declared before e, so it outlives the writer.
    e.w.Gerador.SaidaTXT = &saida;
    const std::string xml = e.Gerar();
    EXPECT_THAT(xml, HasSubstr("<obsCont xCampo=\"A&amp;B\">"));
    EXPECT_THAT(saida.campos, Contains("xCampo=A&B"));
    EXPECT_THAT(saida.campos, Contains("nItem=2"));
    EXPECT_EQ(e.w.Gerador.SaidaTXT, &saida);
}

// With IdentarXML each level adds three spaces after a CRLF. procNFe is reset so that NFe stays
// the root and the expected prefix applies. The indented output must still validate, and a second
// run must reproduce it exactly.
TEST(NFeWriter, IndentedDocumentStillValidates) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.procNFe = TProcNFe();
    PreencherAssinaturaFicticia(nfe);
    Escritor e(nfe);
    e.w.Gerador.Opcoes.IdentarXML = true;
    e.w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    const std::string xml = e.Gerar();
    EXPECT_TRUE(
        xml.starts_with("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n   <infNFe "));
    EXPECT_THAT(xml, HasSubstr("\r\n      <ide>\r\n         <cUF>35</cUF>\r\n"));
    // The Signature comes from its own field writer, from level 0.
    EXPECT_THAT(xml, HasSubstr("</infNFe>\r\n<Signature "));
    EXPECT_THAT(ErrosDeEsquema(xml), IsEmpty());
    // A second run starts from the same indentation.
    EXPECT_EQ(e.Gerar(), xml);
}

// A zero dEmi with xJust set gives an empty dEmi or dhEmi (by version) and an empty dhCont, with
// one alert each and no 1899 date anywhere. Compare dhRecbto in the protocol test, where a zero
// date is written out.
TEST(NFeWriter, UnsetEmissionDateIsFlaggedNotWrittenAs1899) {
    for (const double versao : {2.0, 4.0}) {
        SCOPED_TRACE(versao);
        TNFe nfe;
        PreencherNFe(nfe);
        nfe.infNFe.Versao = versao;
        nfe.Ide.dEmi = 0;
        nfe.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ AUTORIZADORA";
        Escritor e(nfe);
        const std::string xml = e.Gerar();
        EXPECT_THAT(xml, Not(HasSubstr("1899")));
        // Versions below 3 use dEmi; later ones use dhEmi.
        const std::string tag = versao < 3 ? "dEmi" : "dhEmi";
        EXPECT_THAT(xml, HasSubstr("<" + tag + "/>"));
        EXPECT_THAT(xml, HasSubstr("<dhCont/><xJust>SEM COMUNICACAO COM A SEFAZ AUTORIZADORA"));
        EXPECT_THAT(e.Alertas(), ElementsAre("TAG:<ide> ID:B09/" + tag +
                                                 "(Data de emissão) - Nenhum valor informado.",
                                             "TAG:<ide> ID:B28/dhCont(Data e Hora da entrada em "
                                             "contingência) - Nenhum valor informado."));
    }
}

// An export NF-e with CFOP 7102 and CST 41 ICMS on every item, totals reset to products and
// invoice value 190, a foreign recipient with an idEstrangeiro, and an exporta group. With a
// forced signature it must give no alerts and validate.
TEST(NFeWriter, ExportInvoiceValidates) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Ide.natOp = "EXPORTACAO";
    nfe.Ide.idDest = TpcnDestinoOperacao::doExterior;
    TDest &d = nfe.Dest;
    d.CNPJCPF.clear();
    d.idEstrangeiro = "X1234567";
    d.xNome = "IMPORTER INC";
    d.EnderDest.xLgr = "5TH AVENUE";
    d.EnderDest.nro = "500";
    d.EnderDest.xBairro = "MIDTOWN";
    d.EnderDest.cMun = 0;
    d.EnderDest.xMun = "NEW YORK";
    d.EnderDest.UF = "NY";
    d.EnderDest.CEP = 0;
    d.EnderDest.cPais = 2496;
    d.EnderDest.xPais = "ESTADOS UNIDOS";
    d.indIEDest = TpcnindIEDest::inNaoContribuinte;
    for (auto &det : nfe.Det) {
        det.Prod.CFOP = "7102";
        det.Imposto.ICMS = TICMS();
        det.Imposto.ICMS.CST = TpcnCSTIcms::cst41;
    }
    // Resetting ICMSTot clears every other total the fixture set; only vProd and vNF are given
    // again.
    nfe.Total.ICMSTot = TICMSTot();
    nfe.Total.ICMSTot.vProd = Currency(190);
    nfe.Total.ICMSTot.vNF = Currency(190);
    nfe.exporta.UFSaidaPais = "SP";
    nfe.exporta.xLocExporta = "PORTO DE SANTOS";
    nfe.exporta.xLocDespacho = "SANTOS";
    PreencherAssinaturaFicticia(nfe);
    Escritor e(nfe);
    e.w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    const std::string xml = e.Gerar();
    EXPECT_THAT(e.Alertas(), IsEmpty());
    // cMun 0, NEW YORK and NY in the model come out as 9999999, EXTERIOR and EX, as in the
    // foreign-recipient test.
    EXPECT_EQ(Elemento(xml, "dest"),
              "<dest><idEstrangeiro>X1234567</idEstrangeiro><xNome>IMPORTER INC</xNome>"
              "<enderDest><xLgr>5TH AVENUE</xLgr><nro>500</nro><xBairro>MIDTOWN</xBairro>"
              "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>2496</cPais>"
              "<xPais>ESTADOS UNIDOS</xPais></enderDest><indIEDest>9</indIEDest>"
              "<email>cliente@exemplo.com.br</email></dest>");
    EXPECT_EQ(Elemento(xml, "exporta"),
              "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta>"
              "<xLocDespacho>SANTOS</xLocDespacho></exporta>");
    EXPECT_THAT(ErrosDeEsquema(xml), IsEmpty());
}
