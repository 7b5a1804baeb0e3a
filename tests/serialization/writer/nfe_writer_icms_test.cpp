// The ICMS group: one item per variant, the element and its fields, and the
// schema for the variants of layout 4.00.

#include "serialization/writer/nfe_writer.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace orvo;
using namespace orvo::testing;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using enum TpcnCSTIcms;
using enum TpcnCSOSNIcms;

struct Caso {
    const char *nome;
    TpcnCRT crt;
    std::function<void(TICMS &)> preencher;
    const char *esperado; // the variant element inside ICMS
    bool validarEsquema = true;
    double versao = 4.0;
};

// Applied before every row's filler, so a row can override orig or modBC, as cst50, cst51 and
// csosn103 do. Wherever a variant carries them, the expected XML shows this modBC as 3 and this
// modBCST as 4.
void Base(TICMS &i) {
    i.orig = TpcnOrigemMercadoria::oeNacional;
    i.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    i.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
}

// Own and ST amounts that agree with each other: 100 × 18% = 18. The ST base of 140 is 100 plus a
// 40% margin, and 140 × 18% = 25.20. Taking away the own 18 leaves 7.20.
void ProprioEST(TICMS &i) {
    i.vBC = Currency(100);
    i.pICMS = Currency(18);
    i.vICMS = Currency(18);
    i.vBCST = Currency(140);
    i.pICMSST = Currency(18);
    i.vICMSST = Currency(7.2);
}

// Retained-ST values shared by cst60, repasse 60 em 3.10 and csosn500. In the 3.10 ICMS60 output
// only vBCSTRet and vICMSSTRet of these four appear.
void Retido(TICMS &i) {
    i.vBCSTRet = Currency(100);
    i.pST = Currency(18);
    i.vICMSSubstituto = Currency(10);
    i.vICMSSTRet = Currency(8);
}

const TpcnCRT kNormal = TpcnCRT::crtRegimeNormal;
const TpcnCRT kSimples = TpcnCRT::crtSimplesNacional;

// Rows are grouped by CST, then partilha, repasse, monofásico and finally CSOSN. Buscar returns
// the first row with a given name, so a duplicate name would be hidden behind the earlier row for
// every test that looks rows up by name.
const Caso kCasos[] = {
    {"cst00 com FCP", kNormal,
     [](TICMS &i) {
         i.CST = cst00;
         i.vBC = Currency(100);
         i.pICMS = Currency(18);
         i.vICMS = Currency(18);
         // Only pFCP is set, yet the expected output carries vFCP as 0.00 after it.
         i.pFCP = Currency(2);
     },
     "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS00>"},
    {"cst00 excesso de receita sem FCP", TpcnCRT::crtSimplesExcessoReceita,
     [](TICMS &i) {
         // Same values as the previous row but without FCP, under the excess-revenue regime. The
         // expected output has no FCP elements at all.
         i.CST = cst00;
         i.vBC = Currency(100);
         i.pICMS = Currency(18);
         i.vICMS = Currency(18);
     },
     "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS></ICMS00>"},
    {"cst10", kNormal,
     [](TICMS &i) {
         i.CST = cst10;
         ProprioEST(i);
         // FCP on the own base is 100 × 2% = 2. The FCP fields, the margin, the ST relief and its
         // reason all appear in the expected ICMS10 order, with the ST relief reason written as 9.
         i.vBCFCP = Currency(100);
         i.pFCP = Currency(2);
         i.vFCP = Currency(2);
         i.pMVAST = Currency(40);
         i.vICMSSTDeson = Currency(1);
         i.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiOutros;
     },
     "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP>"
     "<vFCP>2.00</vFCP><modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST>"
     "<pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST><vICMSSTDeson>1.00</vICMSSTDeson>"
     "<motDesICMSST>9</motDesICMSST></ICMS10>"},
    {"cst20", kNormal,
     [](TICMS &i) {
         i.CST = cst20;
         // A 10% reduction of a 100 base leaves 90, and 90 × 12% = 10.80. pRedBC is expected
         // before vBC.
         i.pRedBC = Currency(10);
         i.vBC = Currency(90);
         i.pICMS = Currency(12);
         i.vICMS = Currency(10.8);
     },
     "<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC>"
     "<vBC>90.00</vBC><pICMS>12.0000</pICMS><vICMS>10.80</vICMS></ICMS20>"},
    {"cst30 desonerado", kNormal,
     [](TICMS &i) {
         i.CST = cst30;
         i.vBCST = Currency(140);
         i.pICMSST = Currency(18);
         i.vICMSST = Currency(25.2);
         // Only ST is charged here. The relief equals vICMSST, and the mdiSuframa reason is
         // written as 7.
         i.vICMSDeson = Currency(25.2);
         i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa;
     },
     "<ICMS30><orig>0</orig><CST>30</CST><modBCST>4</modBCST><vBCST>140.00</vBCST>"
     "<pICMSST>18.0000</pICMSST><vICMSST>25.20</vICMSST><vICMSDeson>25.20</vICMSDeson>"
     "<motDesICMS>7</motDesICMS></ICMS30>"},
    {"cst40 desonerado", kNormal,
     [](TICMS &i) {
         i.CST = cst40;
         // The mdiTaxi reason is written as 1 and tieNao as 0. Both follow the relieved amount
         // inside ICMS40.
         i.vICMSDeson = Currency(5);
         i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiTaxi;
         i.indDeduzDeson = TIndicadorEx::tieNao;
     },
     "<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>5.00</vICMSDeson>"
     "<motDesICMS>1</motDesICMS><indDeduzDeson>0</indDeduzDeson></ICMS40>"},
    {"cst41", kNormal, [](TICMS &i) { i.CST = cst41; },
     "<ICMS40><orig>0</orig><CST>41</CST></ICMS40>"},
    {"cst50", kNormal,
     [](TICMS &i) {
         i.CST = cst50;
         // CSTs 41 and 50 share the ICMS40 element with 40. The origin override shows the imported
         // origin written as 1.
         i.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
     },
     "<ICMS40><orig>1</orig><CST>50</CST></ICMS40>"},
    {"cst51 sem modalidade", kNormal,
     [](TICMS &i) {
         i.CST = cst51;
         // With dbiNenhum the modBC element disappears, while pRedBC, never set, is still written
         // as 0.0000. The operation owes 100 × 18% = 18, half of it (9) is deferred, and vICMS is
         // the remaining 9.
         i.modBC = TpcnDeterminacaoBaseIcms::dbiNenhum;
         i.vBC = Currency(100);
         i.pICMS = Currency(18);
         i.vICMSOp = Currency(18);
         i.pDif = Currency(50);
         i.vICMSDif = Currency(9);
         i.vICMS = Currency(9);
     },
     "<ICMS51><orig>0</orig><CST>51</CST><pRedBC>0.0000</pRedBC><vBC>100.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMSOp>18.00</vICMSOp><pDif>50.0000</pDif>"
     "<vICMSDif>9.00</vICMSDif><vICMS>9.00</vICMS></ICMS51>"},
    {"cst60 sem valores", kNormal, [](TICMS &i) { i.CST = cst60; },
     "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
    {"cst60 retido com FCP", kNormal,
     [](TICMS &i) {
         i.CST = cst60;
         // Retido's four fields come before the three retained-FCP fields in the output.
         Retido(i);
         i.vBCFCPSTRet = Currency(100);
         i.pFCPSTRet = Currency(2);
         i.vFCPSTRet = Currency(2);
     },
     "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet><pST>18.0000</pST>"
     "<vICMSSubstituto>10.00</vICMSSubstituto><vICMSSTRet>8.00</vICMSSTRet>"
     "<vBCFCPSTRet>100.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet>"
     "<vFCPSTRet>2.00</vFCPSTRet></ICMS60>"},
    {"cst70", kNormal,
     [](TICMS &i) {
         i.CST = cst70;
         // 90 × 18% = 16.20. The ST base is 90 plus 40% = 126, and 126 × 18% = 22.68, minus 16.20
         // gives 6.48. The relief of 1.80 is 18 minus 16.20, the difference the 10% reduction
         // makes.
         i.pRedBC = Currency(10);
         i.vBC = Currency(90);
         i.pICMS = Currency(18);
         i.vICMS = Currency(16.2);
         i.pMVAST = Currency(40);
         i.vBCST = Currency(126);
         i.pICMSST = Currency(18);
         i.vICMSST = Currency(6.48);
         i.vICMSDeson = Currency(1.8);
         i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
     },
     "<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC>"
     "<vBC>90.00</vBC><pICMS>18.0000</pICMS><vICMS>16.20</vICMS><modBCST>4</modBCST>"
     "<pMVAST>40.0000</pMVAST><vBCST>126.00</vBCST><pICMSST>18.0000</pICMSST>"
     "<vICMSST>6.48</vICMSST><vICMSDeson>1.80</vICMSDeson><motDesICMS>9</motDesICMS>"
     "</ICMS70>"},
    {"cst80", kNormal, [](TICMS &i) { i.CST = cst80; },
     "<ICMS80><orig>0</orig><CST>80</CST></ICMS80>", false},
    {"cst81", kNormal, [](TICMS &i) { i.CST = cst81; },
     "<ICMS81><orig>0</orig><CST>81</CST></ICMS81>", false},
    {"cst90 margem com duas casas", kNormal,
     [](TICMS &i) {
         i.CST = cst90;
         ProprioEST(i);
         // A margin with four decimals is expected as 40.12 in ICMS90 (and ICMSPart), while the
         // other percentages there keep four decimals and ICMS10 and ICMSSN201 write 40.0000.
         i.pMVAST = Currency(40.1234);
     },
     "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST><pMVAST>40.12</pMVAST>"
     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST></ICMS90>"},
    {"cst90 sem valores", kNormal, [](TICMS &i) { i.CST = cst90; },
     "<ICMS90><orig>0</orig><CST>90</CST></ICMS90>"},
    {"partilha 10", kNormal,
     [](TICMS &i) {
         i.CST = cstPart10;
         ProprioEST(i);
         // pRedBC 12.3456 is expected as 12.35 in ICMSPart, placed after vBC rather than before it
         // as in ICMS20 and ICMS70.
         i.pRedBC = Currency(12.3456);
         i.pBCOp = Currency(100);
         i.UFST = "RJ";
     },
     "<ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC>"
     "<pRedBC>12.35</pRedBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST>"
     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
     "<pBCOp>100.0000</pBCOp><UFST>RJ</UFST></ICMSPart>"},
    {"partilha 90", kNormal,
     [](TICMS &i) {
         // cstPart90 writes CST 90 under ICMSPart. pBCOp keeps four decimals and UFST closes the
         // element.
         i.CST = cstPart90;
         ProprioEST(i);
         i.pMVAST = Currency(40.1234);
         i.pBCOp = Currency(100);
         i.UFST = "RJ";
     },
     "<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST><pMVAST>40.12</pMVAST>"
     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
     "<pBCOp>100.0000</pBCOp><UFST>RJ</UFST></ICMSPart>"},
    {"repasse 41", kNormal,
     [](TICMS &i) {
         i.CST = cstRep41;
         // The destination ST fields are never set in this row, yet they are written as 0.00 at
         // the end of ICMSST.
         i.vBCSTRet = Currency(100);
         i.vICMSSTRet = Currency(18);
     },
     "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>100.00</vBCSTRet>"
     "<vICMSSTRet>18.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest>"
     "<vICMSSTDest>0.00</vICMSSTDest></ICMSST>"},
    {"repasse 60", kNormal,
     [](TICMS &i) {
         i.CST = cstRep60;
         i.vBCSTRet = Currency(100);
         i.vICMSSTRet = Currency(18);
         // The retained-FCP fields go between vICMSSTRet and the destination fields.
         i.vBCFCPSTRet = Currency(100);
         i.pFCPSTRet = Currency(2);
         i.vFCPSTRet = Currency(2);
     },
     "<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet>"
     "<vICMSSTRet>18.00</vICMSSTRet><vBCFCPSTRet>100.00</vBCFCPSTRet>"
     "<pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>2.00</vFCPSTRet><vBCSTDest>0.00</vBCSTDest>"
     "<vICMSSTDest>0.00</vICMSSTDest></ICMSST>"},
    {"repasse 60 em 3.10", kNormal,
     [](TICMS &i) {
         // Under 3.10 this code yields ICMS60 with the destination fields, and Retido's pST and
         // vICMSSubstituto do not appear. This row skips the schema check.
         i.CST = cstRep60;
         Retido(i);
     },
     "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet>"
     "<vICMSSTRet>8.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest>"
     "<vICMSSTDest>0.00</vICMSSTDest></ICMS60>",
     false, 3.10},
    {"monofasico 02", kNormal,
     [](TICMS &i) {
         i.CST = cst02;
         // 100 × 1.2345 = 123.45. The quantity and the ad rem rate keep four decimals; the amount
         // keeps two.
         i.qBCMono = Currency(100);
         i.adRemICMS = Currency(1.2345);
         i.vICMSMono = Currency(123.45);
     },
     "<ICMS02><orig>0</orig><CST>02</CST><qBCMono>100.0000</qBCMono>"
     "<adRemICMS>1.2345</adRemICMS><vICMSMono>123.45</vICMSMono></ICMS02>"},
    {"monofasico 15 com reducao", kNormal,
     [](TICMS &i) {
         i.CST = cst15;
         i.qBCMono = Currency(100);
         i.adRemICMS = Currency(1.2345);
         i.vICMSMono = Currency(123.45);
         i.qBCMonoReten = Currency(50);
         i.adRemICMSReten = Currency(0.5);
         i.vICMSMonoReten = Currency(25);
         // pRedAdRem is expected with two decimals. The reduction and its reason vanish in the
         // next row, where they are left unset.
         i.pRedAdRem = Currency(10);
         i.motRedAdRem = TmotRedAdRem::motTranspColetivo;
     },
     "<ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono>"
     "<adRemICMS>1.2345</adRemICMS><vICMSMono>123.45</vICMSMono>"
     "<qBCMonoReten>50.0000</qBCMonoReten><adRemICMSReten>0.5000</adRemICMSReten>"
     "<vICMSMonoReten>25.00</vICMSMonoReten><pRedAdRem>10.00</pRedAdRem>"
     "<motRedAdRem>1</motRedAdRem></ICMS15>"},
    {"monofasico 15 sem reducao", kNormal,
     [](TICMS &i) {
         i.CST = cst15;
         i.qBCMono = Currency(100);
         i.adRemICMS = Currency(1.2345);
         i.vICMSMono = Currency(123.45);
         i.qBCMonoReten = Currency(50);
         i.adRemICMSReten = Currency(0.5);
         i.vICMSMonoReten = Currency(25);
     },
     "<ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono>"
     "<adRemICMS>1.2345</adRemICMS><vICMSMono>123.45</vICMSMono>"
     "<qBCMonoReten>50.0000</qBCMonoReten><adRemICMSReten>0.5000</adRemICMSReten>"
     "<vICMSMonoReten>25.00</vICMSMonoReten></ICMS15>"},
    {"monofasico 53", kNormal,
     [](TICMS &i) {
         i.CST = cst53;
         i.qBCMono = Currency(100);
         i.adRemICMS = Currency(1.2345);
         i.vICMSMonoOp = Currency(123.45);
         i.pDif = Currency(50);
         // The 123.45 operation amount is split by a 50% deferral into 61.73 deferred and 61.72
         // due, which add back to 123.45.
         i.vICMSMonoDif = Currency(61.73);
         i.vICMSMono = Currency(61.72);
     },
     "<ICMS53><orig>0</orig><CST>53</CST><qBCMono>100.0000</qBCMono>"
     "<adRemICMS>1.2345</adRemICMS><vICMSMonoOp>123.45</vICMSMonoOp><pDif>50.0000</pDif>"
     "<vICMSMonoDif>61.73</vICMSMonoDif><vICMSMono>61.72</vICMSMono></ICMS53>"},
    {"monofasico 61 no Simples", kSimples,
     [](TICMS &i) {
         // Under the Simples regime, with CST 61 and csosn102 both set, the expected output is
         // ICMS61 with its CST rather than an ICMSSN102.
         i.CST = cst61;
         i.CSOSN = csosn102;
         i.qBCMonoRet = Currency(100);
         i.adRemICMSRet = Currency(1.2345);
         i.vICMSMonoRet = Currency(123.45);
     },
     "<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>100.0000</qBCMonoRet>"
     "<adRemICMSRet>1.2345</adRemICMSRet><vICMSMonoRet>123.45</vICMSMonoRet></ICMS61>"},
    {"csosn101", kSimples,
     [](TICMS &i) {
         i.CSOSN = csosn101;
         // The credit rate 2.5 keeps four decimals and the credit amount two.
         i.pCredSN = Currency(2.5);
         i.vCredICMSSN = Currency(2.5);
     },
     "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5000</pCredSN>"
     "<vCredICMSSN>2.50</vCredICMSSN></ICMSSN101>"},
    {"csosn102", kSimples, [](TICMS &i) { i.CSOSN = csosn102; },
     "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"},
    {"csosn103 sem origem", TpcnCRT::crtMEI,
     [](TICMS &i) {
         // With the MEI regime and oeVazio the orig element is left out entirely. Codes 103, 300
         // and 400 all share the ICMSSN102 element.
         i.CSOSN = csosn103;
         i.orig = TpcnOrigemMercadoria::oeVazio;
     },
     "<ICMSSN102><CSOSN>103</CSOSN></ICMSSN102>", false},
    {"csosn300", kSimples, [](TICMS &i) { i.CSOSN = csosn300; },
     "<ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102>"},
    {"csosn400", kSimples, [](TICMS &i) { i.CSOSN = csosn400; },
     "<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>"},
    {"csosn201", kSimples,
     [](TICMS &i) {
         i.CSOSN = csosn201;
         // ProprioEST also sets vBC, pICMS and vICMS, but ICMSSN201 shows only the ST fields, the
         // margin and the credit.
         ProprioEST(i);
         i.pMVAST = Currency(40);
         i.pCredSN = Currency(2.5);
         i.vCredICMSSN = Currency(2.5);
     },
     "<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
     "<pCredSN>2.5000</pCredSN><vCredICMSSN>2.50</vCredICMSSN></ICMSSN201>"},
    {"csosn202", kSimples,
     [](TICMS &i) {
         i.CSOSN = csosn202;
         ProprioEST(i);
         // pCredSN is set, yet the expected ICMSSN202 has no credit fields.
         i.pCredSN = Currency(2.5);
     },
     "<ICMSSN202><orig>0</orig><CSOSN>202</CSOSN><modBCST>4</modBCST><vBCST>140.00</vBCST>"
     "<pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST></ICMSSN202>"},
    {"csosn203 com FCP", kSimples,
     [](TICMS &i) {
         i.CSOSN = csosn203;
         ProprioEST(i);
         i.pMVAST = Currency(40);
         // FCP on the ST base is 140 × 2% = 2.80. CSOSN 203 uses the ICMSSN202 element.
         i.vBCFCPST = Currency(140);
         i.pFCPST = Currency(2);
         i.vFCPST = Currency(2.8);
     },
     "<ICMSSN202><orig>0</orig><CSOSN>203</CSOSN><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
     "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>2.80</vFCPST></ICMSSN202>"},
    {"csosn500", kSimples,
     [](TICMS &i) {
         i.CSOSN = csosn500;
         Retido(i);
     },
     "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>100.00</vBCSTRet>"
     "<pST>18.0000</pST><vICMSSubstituto>10.00</vICMSSubstituto>"
     "<vICMSSTRet>8.00</vICMSSTRet></ICMSSN500>"},
    {"csosn900 sem valores", kSimples, [](TICMS &i) { i.CSOSN = csosn900; },
     "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>"},
    {"csosn900", kSimples,
     [](TICMS &i) {
         i.CSOSN = csosn900;
         // The own ICMS and the credit are written with modBC from Base. The csosn900 row without
         // values shows that only orig and CSOSN remain otherwise.
         i.vBC = Currency(100);
         i.pICMS = Currency(18);
         i.vICMS = Currency(18);
         i.pCredSN = Currency(2.5);
         i.vCredICMSSN = Currency(2.5);
     },
     "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><pCredSN>2.5000</pCredSN>"
     "<vCredICMSSN>2.50</vCredICMSSN></ICMSSN900>"},
};

// One NF-e with a single item carrying the given ICMS.
struct Resultado {
    // Text between the first <ICMS> and the last </ICMS>; empty when either tag is missing from
    // the XML.
    std::string icms;
    std::vector<std::string> alertas;
    // Schema errors for the whole generated XML, not just the ICMS part.
    std::vector<std::string> errosEsquema;
};

// Each call builds a fresh document, so rows never share state. Both forcing options default to
// never, the environment to production and the buyer to not final; only the forcing test changes
// these.
Resultado Escrever(const Caso &c, TForcarGeracaoTag f938 = TForcarGeracaoTag::fgtNunca,
                   TForcarGeracaoTag f906 = TForcarGeracaoTag::fgtNunca,
                   TpcnTipoAmbiente ambiente = TpcnTipoAmbiente::taProducao,
                   TpcnConsumidorFinal final = TpcnConsumidorFinal::cfNao) {
    TNFe nfe;
    PreencherNFe(nfe);
    // Set after PreencherNFe so that the row's version overrides the fixture's.
    nfe.infNFe.Versao = c.versao;
    // Drops the second fixture item, so the only ICMS in the XML is the one under test and the
    // find/rfind below cannot span two items.
    nfe.Det.Delete(1);
    nfe.Emit.CRT = c.crt;
    nfe.Ide.tpAmb = ambiente;
    nfe.Ide.indFinal = final;
    TICMS &icms = nfe.Det[0].Imposto.ICMS;
    // Resetting discards any ICMS the fixture filled, so the output depends only on Base and then
    // the row's filler.
    icms = TICMS();
    Base(icms);
    c.preencher(icms);
    PreencherAssinaturaFicticia(nfe);
    TNFeW w(nfe);
    TTimeZoneConf conf;
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = conf;
    // The signature is filled and always written, the same setup the items tests use before
    // running ErrosDeEsquema.
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    w.Opcoes.ForcarGerarTagRejeicao938 = f938;
    w.Opcoes.ForcarGerarTagRejeicao906 = f906;
    w.GerarXml();
    const std::string &xml = w.Gerador.ArquivoFormatoXML;
    // First opening tag and last closing tag: for a code without a variant the writer nests a bare
    // ICMS inside ICMS, and only this pairing keeps that inner element in the extracted text.
    const auto inicio = xml.find("<ICMS>");
    const auto fim = xml.rfind("</ICMS>");
    Resultado r;
    if (inicio != std::string::npos && fim != std::string::npos)
        r.icms = xml.substr(inicio + 6, fim - inicio - 6);
    r.alertas = w.Gerador.ListaDeAlertas;
    r.errosEsquema = ErrosDeEsquema(xml);
    return r;
}

// Linear search by name. An unknown name throws std::runtime_error, so a misspelt lookup fails the
// test instead of picking the wrong row.
const Caso &Buscar(std::string_view nome) {
    for (const auto &c : kCasos)
        if (nome == c.nome)
            return c;
    throw std::runtime_error("caso desconhecido");
}

} // namespace

TEST(NFeWriterICMS, EveryVariantWritesItsElementAndFields) {
    for (const auto &c : kCasos) {
        // All rows run inside one test, so the trace tags each failure with its row name.
        SCOPED_TRACE(c.nome);
        const Resultado r = Escrever(c);
        EXPECT_EQ(r.icms, c.esperado);
        EXPECT_THAT(r.alertas, IsEmpty());
        if (c.validarEsquema) {
            EXPECT_THAT(r.errosEsquema, IsEmpty());
        }
    }
}

TEST(NFeWriterICMS, PercentagesHaveTwoDecimalsBelow310) {
    // A copy of the row, so changing its version leaves kCasos untouched.
    Caso c = Buscar("cst10");
    // At 3.0 every percentage drops to two decimals (18.00, 40.00), while money values keep two.
    c.versao = 3.0;
    const Resultado r = Escrever(c);
    // No FCP groups and no ST relief below 4.00.
    EXPECT_EQ(r.icms, "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC>"
                      "<pICMS>18.00</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST>"
                      "<pMVAST>40.00</pMVAST><vBCST>140.00</vBCST><pICMSST>18.00</pICMSST>"
                      "<vICMSST>7.20</vICMSST></ICMS10>");
}

TEST(NFeWriterICMS, ReliefOfCst70StartsAt300AndOfCst20At310) {
    Caso c70 = Buscar("cst70");
    c70.versao = 3.0;
    // At 3.0, ICMS70 already carries the relief and its reason after vICMSST.
    EXPECT_THAT(Escrever(c70).icms, HasSubstr("<vICMSST>6.48</vICMSST><vICMSDeson>1.80</vICMSDeson>"
                                              "<motDesICMS>9</motDesICMS></ICMS70>"));

    Caso c20 = Buscar("cst20");
    c20.versao = 3.0;
    // The filler is copied out first and captured by value. Capturing c20 itself would make the
    // new lambda call itself once it replaces preencher.
    auto preencher = c20.preencher;
    c20.preencher = [preencher](TICMS &i) {
        preencher(i);
        i.vICMSDeson = Currency(1);
        i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
    };
    // At 3.0, ICMS20 still ends at vICMS even though the relief fields are set.
    EXPECT_THAT(Escrever(c20).icms, HasSubstr("<vICMS>10.80</vICMS></ICMS20>"));
    c20.versao = 3.10;
    EXPECT_THAT(Escrever(c20).icms, HasSubstr("<vICMSDeson>1.00</vICMSDeson>"
                                              "<motDesICMS>9</motDesICMS></ICMS20>"));
}

TEST(NFeWriterICMS, Cst40Below310WritesTheIcmsAndItsReason) {
    // esperado and validarEsquema go unused here, because the result is checked directly rather
    // than through the variant loop.
    Caso c{"cst40 2.00",
           kNormal,
           [](TICMS &i) {
               i.CST = cst40;
               i.vICMS = Currency(5);
               i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiTaxi;
           },
           "",
           false,
           3.0};
    // Below 3.10, ICMS40 carries the amount from vICMS, not vICMSDeson, followed by the reason.
    EXPECT_EQ(Escrever(c).icms, "<ICMS40><orig>0</orig><CST>40</CST><vICMS>5.00</vICMS>"
                                "<motDesICMS>1</motDesICMS></ICMS40>");
}

TEST(NFeWriterICMS, ForcingOptionsOfTheRetainedAndEffectiveFields) {
    // With no retained values set, the baseline ICMS60 is just orig and CST, so any extra element
    // must come from the forcing options.
    const Caso &c60 = Buscar("cst60 sem valores");
    using enum TForcarGeracaoTag;
    using A = TpcnTipoAmbiente;
    using F = TpcnConsumidorFinal;

    const std::string retidoZerado = "<ICMS60><orig>0</orig><CST>60</CST>"
                                     "<vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
                                     "<vICMSSubstituto>0.00</vICMSSubstituto>"
                                     "<vICMSSTRet>0.00</vICMSSTRet></ICMS60>";
    // Option 938 forced only in homologation: there the four retained fields appear as zeros, and
    // the result still passes the schema.
    const Resultado homologacao = Escrever(c60, fgtSomenteHomologacao, fgtNunca, A::taHomologacao);
    EXPECT_EQ(homologacao.icms, retidoZerado);
    EXPECT_THAT(homologacao.errosEsquema, IsEmpty());
    // The same option in production leaves the bare element unchanged.
    EXPECT_EQ(Escrever(c60, fgtSomenteHomologacao, fgtNunca, A::taProducao).icms, c60.esperado);
    // The production-only option adds the zeros in production, and fgtSempre adds them regardless
    // of environment.
    EXPECT_EQ(Escrever(c60, fgtSomenteProducao, fgtNunca, A::taProducao).icms, retidoZerado);
    EXPECT_EQ(Escrever(c60, fgtSempre, fgtNunca, A::taHomologacao).icms, retidoZerado);

    const std::string efetivoZerado = "<ICMS60><orig>0</orig><CST>60</CST>"
                                      "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet>"
                                      "<pICMSEfet>0.0000</pICMSEfet><vICMSEfet>0.00</vICMSEfet>"
                                      "</ICMS60>";
    // Option 906 forced with a final consumer adds the four effective-tax fields as zeros.
    EXPECT_EQ(Escrever(c60, fgtNunca, fgtSempre, A::taProducao, F::cfConsumidorFinal).icms,
              efetivoZerado);
    // Never for a buyer who is not the final consumer.
    EXPECT_EQ(Escrever(c60, fgtNunca, fgtSempre, A::taProducao, F::cfNao).icms, c60.esperado);

    // In ICMSST the two retained fields become required with 938.
    const Caso &rep = Buscar("repasse 41");
    // ICMSST already has vBCSTRet and vICMSSTRet from the row, so 938 only inserts pST and
    // vICMSSubstituto between them, as zeros.
    EXPECT_THAT(Escrever(rep, fgtSempre).icms,
                HasSubstr("<vBCSTRet>100.00</vBCSTRet><pST>0.0000</pST>"
                          "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>18.00</vICMSSTRet>"));
    // In ICMSSN500 as in ICMS60.
    Caso sn500 = Buscar("csosn500");
    // The new filler omits Retido, so the forced fields show as zeros rather than the row's
    // values.
    sn500.preencher = [](TICMS &i) { i.CSOSN = csosn500; };
    EXPECT_EQ(Escrever(sn500, fgtSempre).icms,
              "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet>"
              "<pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto>"
              "<vICMSSTRet>0.00</vICMSSTRet></ICMSSN500>");
}

TEST(NFeWriterICMS, CodesWithoutVariantWriteTheBareElementAndAreFlagged) {
    // Each entry pairs a regime and its codes with the expected bare element and the alert it must
    // raise.
    struct SemVariante {
        TpcnCRT crt;
        TpcnCSTIcms cst;
        TpcnCSOSNIcms csosn;
        const char *esperado;
        const char *alerta;
    };
    const char *alertaCST = "ID:N12/CST(Código da situação tributária) - Conteúdo inválido.";
    const char *alertaCSOSN =
        "ID:N12a/CSOSN(Código de Situação da Operação – Simples Nacional) - Conteúdo inválido.";
    // For codes without a variant, 45 and SN write their own code, cstICMSOutraUF writes 90, and
    // cstVazio, cst01 and cst74 write an empty CST. Under Simples with no CSOSN, the bare element
    // is ICMSSN with an empty CSOSN.
    const SemVariante casos[] = {
        {kNormal, cst45, csosnVazio, "<ICMS><orig>0</orig><CST>45</CST></ICMS>", alertaCST},
        {kNormal, cstICMSOutraUF, csosnVazio, "<ICMS><orig>0</orig><CST>90</CST></ICMS>",
         alertaCST},
        {kNormal, cstICMSSN, csosnVazio, "<ICMS><orig>0</orig><CST>SN</CST></ICMS>", alertaCST},
        {kNormal, cstVazio, csosnVazio, "<ICMS><orig>0</orig><CST/></ICMS>", alertaCST},
        {kNormal, cst01, csosnVazio, "<ICMS><orig>0</orig><CST/></ICMS>", alertaCST},
        {kNormal, cst74, csosnVazio, "<ICMS><orig>0</orig><CST/></ICMS>", alertaCST},
        {kSimples, cst00, csosnVazio, "<ICMSSN><orig>0</orig><CSOSN/></ICMSSN>", alertaCSOSN},
    };
    for (const auto &s : casos) {
        SCOPED_TRACE(s.esperado);
        Caso c{"sem variante", s.crt,
               [s](TICMS &i) {
                   i.CST = s.cst;
                   i.CSOSN = s.csosn;
               },
               ""};
        const Resultado r = Escrever(c);
        EXPECT_EQ(r.icms, s.esperado);
        // Alerts are joined so the check passes whatever other alerts come with it and in whatever
        // order they arrive.
        std::string todos;
        for (const auto &a : r.alertas)
            todos += a + "\n";
        EXPECT_THAT(todos, HasSubstr(s.alerta));
    }
}

TEST(NFeWriterICMS, MissingReasonCodeIsAnEmptyRequiredElement) {
    Caso c = Buscar("cst40 desonerado");
    // Only mdiNaoInformado differs from the row's own filler; orig still comes from Base.
    c.preencher = [](TICMS &i) {
        i.CST = cst40;
        i.vICMSDeson = Currency(5);
        i.motDesICMS = mdiNaoInformado;
    };
    const Resultado r = Escrever(c);
    EXPECT_EQ(r.icms, "<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>5.00</vICMSDeson>"
                      "<motDesICMS/></ICMS40>");
    // ASSERT stops the test before alertas[0] is read when the count is wrong.
    ASSERT_EQ(r.alertas.size(), 1u);
    EXPECT_THAT(r.alertas[0],
                HasSubstr("ID:N13b/motDesICMS(Motivo da desoneração do ICMS) - Nenhum valor "
                          "informado."));
}
