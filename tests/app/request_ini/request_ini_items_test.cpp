/*
 * Tests that reading a request's `[det nItem=N]` and `[lote=N-M]` sections fills the invoice's
 * item list. The fields covered are product data, GTIN and NCM clean-up, the ICMS code chosen by
 * the issuer's regime (CRT), the origin carried in a three-character CST, the interstate
 * difference, IPI, PIS and COFINS, the import declaration, fuel and batches. Each test writes
 * request text, wraps it in `PedidoLido`, reads it with `LerTudo` (or only `CarregarDets`) and
 * inspects `p.nfe`. Refused values surface as `EConvertError`, whose message names the section,
 * the key and the value as written.
 */
#include "app/request_ini/request_ini_test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using teste::AgoraDoTeste;
using teste::PedidoLido;

// A request with one item section; `topo` goes into [ide] after dEmi.
std::string UmItem(const std::string &item, const std::string &crt = "3",
                   const std::string &topo = "", const std::string &resto = "") {
    // `topo` lands inside `[ide]` before `[emit]` and `resto` after the item, so later sections
    // such as `[enderDest]` or `[dest]` go there. The item count is fixed at 1, and CRT "3" is the
    // regime under which these tests read ICMS_CST as a CST rather than a CSOSN.
    return "[ide]\ndEmi=2024-03-15\n" + topo + "[emit]\nCRT=" + crt +
           "\n[DadosNota]\nnum_itens_na_nota=1\n[det nItem=1]\n" + item + resto;
}

// The item count comes only from `num_itens_na_nota`: when it is absent, zero or negative, no item
// is created even though a `[det nItem=1]` section exists.
TEST(CarregarDets, ItemCount) {
    for (const char *dadosNota :
         {"", "[DadosNota]\nnum_itens_na_nota=0\n", "[DadosNota]\nnum_itens_na_nota=-2\n"}) {
        PedidoLido p(std::string("[det nItem=1]\ncProd=1\n") + dadosNota);
        p.Leitor().CarregarDets();
        EXPECT_EQ(p.nfe.Det.Count(), 0) << dadosNota;
    }
    // A count of 3 with only section 2 present still yields three items; the sections for items 1
    // and 3 are missing.
    PedidoLido tres("[DadosNota]\nnum_itens_na_nota=3\n[det nItem=2]\ncProd=B\n");
    tres.Leitor().CarregarDets();
    ASSERT_EQ(tres.nfe.Det.Count(), 3);
    // Items are stored by position, so index 1 holds the item read from `[det nItem=2]`.
    EXPECT_EQ(tres.nfe.Det[1].Prod.nItem, 2);
    EXPECT_EQ(tres.nfe.Det[1].Prod.cProd, "B");
    EXPECT_EQ(tres.nfe.Det[2].Prod.cProd, ""); // a missing section reads as empty
}

TEST(CarregarDet, Product) {
    PedidoLido p(UmItem("cProd=P-1\ncEAN=7891000315507\nxProd=   Parafuso    M8  \n"
                        "cBenef= RS051001 \ninfAdProd=  lote especial \nNCM=1234567\n"
                        "EXTIPI=01\nCFOP=5102\nxPed=PED9\nnItemPed=3\nqCom=2.5\n"
                        "vUnCom=0.123456789\nvProd=0.30864\nqTrib=1.00005\nvUnTrib=1e-3\n"
                        "vFrete=1\nvSeg=2\nvDesc=3\nvOutro=4\nCEST=0100100\nindTot=0\n"));
    // LerTudo reads the whole request, so `[ide]` and `[emit]` are in place before the item is
    // read.
    p.LerTudo();
    ASSERT_EQ(p.nfe.Det.Count(), 1);
    const TDetCollectionItem &item = p.nfe.Det[0];
    const TProd &prod = item.Prod;
    EXPECT_EQ(prod.nItem, 1);
    EXPECT_EQ(prod.cProd, "P-1");
    EXPECT_EQ(prod.cEAN, "7891000315507");
    // With no cEANTrib key, the taxable GTIN takes the value of cEAN.
    EXPECT_EQ(prod.cEANTrib, "7891000315507");
    // Leading and trailing spaces are trimmed and inner runs are collapsed to one: "   Parafuso
    // M8  " becomes "Parafuso M8".
    EXPECT_EQ(prod.xProd, "Parafuso M8");
    EXPECT_EQ(prod.cBenef, "RS051001");
    EXPECT_EQ(item.infAdProd, "lote especial");
    // A seven-digit NCM is padded on the left to eight digits: "1234567" becomes "01234567".
    EXPECT_EQ(prod.NCM, "01234567");
    // With no unit key, both the commercial and the taxable unit default to "un".
    EXPECT_EQ(prod.uCom, "un");
    EXPECT_EQ(prod.uTrib, "un");
    EXPECT_EQ(prod.xPed, "PED9");
    // Quantities and amounts are Currency values kept to four decimals, with raw = value × 10000:
    // 2.5 is raw 25000 and 0.30864 is raw 3086.
    EXPECT_EQ(prod.qCom, Currency::FromRaw(25000));
    EXPECT_EQ(prod.vUnCom, 0.123456789); // unit prices keep every digit
    EXPECT_EQ(prod.vProd, Currency::FromRaw(3086));
    // 1.00005 reads as exactly 1 (raw 10000).
    EXPECT_EQ(prod.qTrib, Currency::FromRaw(10000));
    // Exponent notation is accepted: "1e-3" reads as 0.001.
    EXPECT_EQ(prod.vUnTrib, 0.001);
    EXPECT_EQ(prod.vOutro, Currency(4));
    EXPECT_EQ(prod.CEST, "0100100");
    // indTot=0 selects the item that does not add to the invoice total.
    EXPECT_EQ(prod.IndTot, TpcnIndicadorTotal::itNaoSomaTotalNFe);
    // CFOP 5102 leaves the context's 5929 flag unset.
    EXPECT_FALSE(p.contexto.TemCFOP5929);
}

// A missing, blank or check-digit-failing cEAN becomes "SEM GTIN", and a missing or blank NCM
// becomes "00000000". A cEAN with punctuation is kept as written, a padded NCM is trimmed, and a
// nine-digit NCM keeps its last eight digits.
TEST(CarregarDet, GtinAndNcm) {
    const struct {
        const char *keys, *gtin, *ncm;
    } cases[] = {
        {"", "SEM GTIN", "00000000"},
        {"cEAN=\nNCM=\n", "SEM GTIN", "00000000"},
        {"cEAN=7891000315508\n", "SEM GTIN", "00000000"}, // wrong check digit
        {"cEAN=789.1000-315507\n", "789.1000-315507", "00000000"},
        {"cEAN=SEM GTIN\nNCM= 22030000 \n", "SEM GTIN", "22030000"},
        {"NCM=123456789\n", "SEM GTIN", "23456789"},
    };
    for (const auto &c : cases) {
        PedidoLido p(UmItem(c.keys));
        p.LerTudo();
        EXPECT_EQ(p.nfe.Det[0].Prod.cEAN, c.gtin) << c.keys;
        EXPECT_EQ(p.nfe.Det[0].Prod.cEANTrib, c.gtin) << c.keys;
        EXPECT_EQ(p.nfe.Det[0].Prod.NCM, c.ncm) << c.keys;
    }
}

// CRT 3 reads ICMS_CST as a CST, and CRT 1 or 2 read it as a CSOSN. `read` tells whether the
// item's ICMS amounts and vTotTrib were taken from the file at all.
TEST(CarregarDet, IcmsCodeFollowsTheRegime) {
    const struct {
        const char *cst, *crt;
        bool read;
        TpcnCSTIcms cstValue;
        TpcnCSOSNIcms csosn;
    } cases[] = {
        {"200", "3", true, TpcnCSTIcms::cst00, TpcnCSOSNIcms{}},
        {"220", "3", true, TpcnCSTIcms::cst20, TpcnCSOSNIcms{}},
        {"00", "3", true, TpcnCSTIcms::cst00, TpcnCSOSNIcms{}},
        {"102", "1", true, TpcnCSTIcms{}, TpcnCSOSNIcms::csosn102},
        {"900", "2", true, TpcnCSTIcms{}, TpcnCSOSNIcms::csosn900},
        {"", "3", true, TpcnCSTIcms::cst00, TpcnCSOSNIcms{}}, // empty: the default "00"
        {"", "1", false, TpcnCSTIcms{}, TpcnCSOSNIcms{}},     // and "00" is no CSOSN
    };
    // An empty ICMS_CST falls back to "00". Under CRT 1 that default is no CSOSN, so the ICMS
    // group and vTotTrib stay at their zero values, and no exception is thrown.
    for (const auto &c : cases) {
        PedidoLido p(UmItem(std::string("ICMS_CST=") + c.cst +
                                "\nvTotTrib=5\nICMS_orig=2\nICMS_modBC=3\nICMS_vBC=100\n"
                                "ICMS_pICMS=18\nICMS_vICMS=18\nICMS_vCredICMSSN=1.5\n",
                            c.crt));
        p.LerTudo();
        const TImposto &tax = p.nfe.Det[0].Imposto;
        EXPECT_EQ(tax.ICMS.CST, c.cstValue) << c.cst << "/" << c.crt;
        EXPECT_EQ(tax.ICMS.CSOSN, c.csosn) << c.cst << "/" << c.crt;
        EXPECT_EQ(tax.vTotTrib, c.read ? Currency(5) : Currency()) << c.cst << "/" << c.crt;
        // ICMS_orig=2 maps to the foreign-goods-bought-in-Brazil origin.
        EXPECT_EQ(tax.ICMS.orig == TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil, c.read);
        EXPECT_EQ(tax.ICMS.vBC, c.read ? Currency(100) : Currency());
        // 1.5 is raw 15000 at four decimals.
        EXPECT_EQ(tax.ICMS.vCredICMSSN, c.read ? Currency::FromRaw(15000) : Currency());
    }
}

// A normal-regime CST of three characters carries the goods' origin in
// front: it is the item's origin when ICMS_orig is absent, and must be the
// same origin when ICMS_orig is written. Never dropped unread: foreign goods
// filed as national change the interstate rate.
TEST(CarregarDet, OriginInAThreeCharacterCst) {
    using O = TpcnOrigemMercadoria;
    using C = TpcnCSTIcms;
    // Rows read without error. "200" splits into origin 2 and CST 00, and "860" into origin 8 and
    // CST 60. A blank, "2" or "02" ICMS_orig agrees with the leading 2.
    const struct {
        const char *keys, *crt;
        C cst;
        TpcnCSOSNIcms csosn;
        O orig;
    } read[] = {
        {"ICMS_CST=200\n", "3", C::cst00, {}, O::oeEstrangeiraAdquiridaBrasil},
        {"ICMS_CST=200\nICMS_orig=2\n", "3", C::cst00, {}, O::oeEstrangeiraAdquiridaBrasil},
        {"ICMS_CST=200\nICMS_orig=02\n", "3", C::cst00, {}, O::oeEstrangeiraAdquiridaBrasil},
        {"ICMS_CST=200\nICMS_orig=\n", "3", C::cst00, {}, O::oeEstrangeiraAdquiridaBrasil},
        {"ICMS_CST=860\n", "3", C::cst60, {}, O::oeNacionalConteudoImportacaoSuperior70},
        {"ICMS_CST=000\n", "3", C::cst00, {}, O::oeNacional},
        // Two characters: the origin is ICMS_orig's alone.
        {"ICMS_CST=00\nICMS_orig=2\n", "3", C::cst00, {}, O::oeEstrangeiraAdquiridaBrasil},
        // A CSOSN's three characters are all code.
        {"ICMS_CST=500\nICMS_orig=2\n",
         "1",
         {},
         TpcnCSOSNIcms::csosn500,
         O::oeEstrangeiraAdquiridaBrasil},
    };
    // Each row uses its own CRT, so the last row reads "500" as a whole CSOSN under regime 1.
    for (const auto &c : read) {
        PedidoLido p(UmItem(c.keys, c.crt));
        p.LerTudo();
        const TICMS &icms = p.nfe.Det[0].Imposto.ICMS;
        EXPECT_EQ(icms.CST, c.cst) << c.keys;
        EXPECT_EQ(icms.CSOSN, c.csosn) << c.keys;
        EXPECT_EQ(icms.orig, c.orig) << c.keys;
    }

    // Suffix shared by refusals whose first character is no origin. It lists the accepted origin
    // digits 0 through 8.
    const std::string origem =
        "' não é um código válido (com três caracteres, o primeiro é a origem da mercadoria: "
        "0, 1, 2, 3, 4, 5, 6, 7, 8)";
    // All rows here use CRT 3. A leading origin that disagrees with ICMS_orig, or is no origin
    // digit, is refused with the origin explained. A valid origin followed by an unknown code
    // ("2SN", "545") gets only the short message. The quotes around "-00" are removed before the
    // check.
    const struct {
        const char *keys;
        std::string message;
    } refused[] = {
        {"ICMS_CST=500\nICMS_orig=2\n",
         "[det nItem=1] ICMS_CST: '500' não combina com ICMS_orig: '2' (o primeiro caractere é a "
         "origem da mercadoria: 5)"},
        {"ICMS_CST=000\nICMS_orig=8\n",
         "[det nItem=1] ICMS_CST: '000' não combina com ICMS_orig: '8' (o primeiro caractere é a "
         "origem da mercadoria: 0)"},
        {"ICMS_CST=x00\n", "[det nItem=1] ICMS_CST: 'x00" + origem},
        {"ICMS_CST=x00\nICMS_orig=0\n", "[det nItem=1] ICMS_CST: 'x00" + origem},
        {"ICMS_CST=900\n", "[det nItem=1] ICMS_CST: '900" + origem}, // 9 is reserved
        {"ICMS_CST=\"-00\"\n", "[det nItem=1] ICMS_CST: '-00" + origem},
        {"ICMS_CST=2SN\n", "[det nItem=1] ICMS_CST: '2SN' não é um código válido"},
        {"ICMS_CST=545\n", "[det nItem=1] ICMS_CST: '545' não é um código válido"},
        {"ICMS_CST=200\nICMS_orig=x\n",
         "[det nItem=1] ICMS_orig: 'x' não é um código válido (válidos: 0, 1, 2, 3, 4, 5, 6, 7, "
         "8)"},
    };
    // ADD_FAILURE marks a row that read without error and lets the loop go on with the remaining
    // rows.
    for (const auto &c : refused) {
        PedidoLido p(UmItem(c.keys));
        try {
            p.LerTudo();
            ADD_FAILURE() << c.keys << ": lido sem erro";
        } catch (const EConvertError &e) {
            // The whole message is compared, including the section prefix `[det nItem=1]`.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Code "77" is refused under both regimes rather than leaving the ICMS group empty and reading on.
TEST(CarregarDet, UnknownIcmsCodeIsRefusedNotDropped) {
    for (const char *crt : {"1", "3"}) {
        PedidoLido p(UmItem("ICMS_CST=77\nvTotTrib=5\nICMS_vBC=100\n", crt));
        EXPECT_THROW(p.LerTudo(), EConvertError) << crt;
    }
}

// Under CST 60, the substitute amount and the withheld ST amount are read; 2.5 is raw 25000.
TEST(CarregarDet, IcmsSubstituteAmount) {
    PedidoLido p(UmItem("ICMS_CST=60\nICMS_vICMSSubstituto=2.5\nICMS_vICMSSTRet=1\n"));
    p.LerTudo();
    EXPECT_EQ(p.nfe.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cst60);
    EXPECT_EQ(p.nfe.Det[0].Imposto.ICMS.vICMSSubstituto, Currency::FromRaw(25000));
    EXPECT_EQ(p.nfe.Det[0].Imposto.ICMS.vICMSSTRet, Currency(1));
}

// The difference group is read only with idDest=2 and the default model. PR and SP get an
// interstate rate of 12 and BA gets 7. RS, idDest=1 and mod=65 leave the group empty. When read,
// pICMSInterPart defaults to 100.
TEST(CarregarDet, InterstateDifferenceOnlyForFinalConsumersElsewhere) {
    const struct {
        const char *uf, *idDest, *ide;
        bool read;
        Currency pICMSInter;
    } cases[] = {
        {"PR", "2", "", true, Currency(12)}, {"BA", "2", "", true, Currency(7)},
        {"SP", "2", "", true, Currency(12)}, {"RS", "2", "", false, Currency()},
        {"BA", "1", "", false, Currency()},  {"BA", "2", "mod=65\n", false, Currency()},
    };
    for (const auto &c : cases) {
        // idDest and any extra `[ide]` key go through `topo`, and the recipient's state goes in an
        // `[enderDest]` section appended after the item.
        PedidoLido p(UmItem("vBCUFDest=100\npFCPUFDest=2\nvICMSUFDest=10\n", "3",
                            std::string("idDest=") + c.idDest + "\n" + c.ide,
                            std::string("[enderDest]\nUF=") + c.uf + "\n"));
        p.LerTudo();
        const TICMSUFDest &difal = p.nfe.Det[0].Imposto.ICMSUFDest;
        EXPECT_EQ(difal.vBCUFDest, c.read ? Currency(100) : Currency()) << c.uf << c.idDest;
        EXPECT_EQ(difal.pICMSInter, c.pICMSInter) << c.uf << c.idDest;
        EXPECT_EQ(difal.pICMSInterPart, c.read ? Currency(100) : Currency()) << c.uf;
    }
    // A contributor recipient has no difference to pay.
    PedidoLido contribuinte(
        UmItem("vBCUFDest=100\n", "3", "idDest=2\n", "[dest]\nIE=123\n[enderDest]\nUF=BA\n"));
    contribuinte.LerTudo();
    EXPECT_EQ(contribuinte.nfe.Det[0].Imposto.ICMSUFDest, TICMSUFDest{});
    // Rates given in the file win.
    PedidoLido dado(
        UmItem("pICMSInter=4\npICMSInterPart=80\n", "3", "idDest=2\n", "[enderDest]\nUF=PR\n"));
    dado.LerTudo();
    EXPECT_EQ(dado.nfe.Det[0].Imposto.ICMSUFDest.pICMSInter, Currency(4));
    EXPECT_EQ(dado.nfe.Det[0].Imposto.ICMSUFDest.pICMSInterPart, Currency(80));
}

// One set of amounts is read twice: once with no codes and once with IPI_CST=50, PIS_CST=01 and
// COFINS_CST=01. This shows which groups depend on their code being present.
TEST(CarregarDet, IpiPisAndCofinsDependOnTheirCodes) {
    const std::string amounts = "IPI_cEnq=999\nIPI_CNPJProd=11.222.333/0001-81\nIPI_qSelo=2\n"
                                "IPI_vBC=100\nIPI_pIPI=10\nIPI_vIPI=10\nIPI_vIPIDevol=3\n"
                                "IPI_pIPIDevol=50\nII_vBc=7\nII_vIOF=1\n"
                                "PIS_vBC=100\nPIS_pPIS=1.65\nPIS_vPIS=1.65\n"
                                "PISST_vBC=8\nPISST_vPIS=0.5\n"
                                "COFINS_vBC=100\nCOFINS_pCOFINS=7.6\nCOFINS_vCOFINS=7.6\n"
                                "COFINSST_vBC=9\nCOFINSST_vCOFINS=0.7\n";
    {
        // IPI "00" by default is a known code; PIS and COFINS have none.
        PedidoLido p(UmItem(amounts));
        p.LerTudo();
        const TDetCollectionItem &item = p.nfe.Det[0];
        EXPECT_EQ(item.Imposto.IPI.CST, TpcnCstIpi::ipi00);
        EXPECT_EQ(item.Imposto.IPI.cEnq, "999");
        // The producer CNPJ is stored with its punctuation removed.
        EXPECT_EQ(item.Imposto.IPI.CNPJProd, "11222333000181");
        EXPECT_EQ(item.Imposto.IPI.qSelo, 2);
        EXPECT_EQ(item.Imposto.IPI.vIPI, Currency(10));
        // IPI_vIPIDevol and IPI_pIPIDevol land on the item itself, not inside the IPI group.
        EXPECT_EQ(item.vIPIDevol, Currency(3));
        EXPECT_EQ(item.pDevol, Currency(50));
        EXPECT_EQ(item.Imposto.II.vBc, Currency(7));
        EXPECT_EQ(item.Imposto.II.vIOF, Currency(1));
        // With no PIS or COFINS code, their amounts stay zero even though the file writes them.
        EXPECT_EQ(item.Imposto.PIS.vBC, Currency());
        EXPECT_EQ(item.Imposto.COFINS.vCOFINS, Currency());
        // The ST groups are always read.
        EXPECT_EQ(item.Imposto.PISST.vBc, Currency(8));
        EXPECT_EQ(item.Imposto.COFINSST.vCOFINS, Currency::FromRaw(7000));
    }
    {
        PedidoLido p(UmItem(amounts + "IPI_CST=50\nPIS_CST=01\nCOFINS_CST=01\n"));
        p.LerTudo();
        const TDetCollectionItem &item = p.nfe.Det[0];
        EXPECT_EQ(item.Imposto.IPI.CST, TpcnCstIpi::ipi50);
        EXPECT_EQ(item.Imposto.IPI.vIPI, Currency(10));
        // The II group is read in both runs, whatever the codes.
        EXPECT_EQ(item.Imposto.II.vBc, Currency(7));
        EXPECT_EQ(item.Imposto.PIS.CST, TpcnCstPis::pis01);
        // 1.65 is raw 16500 and 7.6 is raw 76000.
        EXPECT_EQ(item.Imposto.PIS.pPIS, Currency::FromRaw(16500));
        EXPECT_EQ(item.Imposto.COFINS.vCOFINS, Currency::FromRaw(76000));
    }
}

// Item 2 has a DI, fuel data and two batches. Item 1 only asks for one batch. Batch sections are
// named `[lote=item-sequence]`.
TEST(CarregarDet, ImportDeclarationFuelAndBatches) {
    PedidoLido p("[ide]\ndEmi=2024-03-15\n[DadosNota]\nnum_itens_na_nota=2\n"
                 "[det nItem=1]\nQtdLotes=1\n"
                 "[det nItem=2]\nndi=DI-1\ndDI=2024-01-10\ndDesemb=2024-01-12\n"
                 "xLocDesemb=Santos\nUFDesemb=SP\ncExportador=EXP\nnAdicao=1\nnSeqAdic=2\n"
                 "cFabricante=FAB\nvDescDI=5\nQtdLotes=2\n"
                 "combu_cProdANP=210203001\ncombu_descANP=GLP\ncombu_UFcons=RS\n"
                 "combu_qTemp=1.5\ncombu_qBCprod=10\ncombu_vCIDE=0.5\n"
                 "[lote=1-1]\nnLote=NAO-E-DO-ITEM-2\n"
                 "[lote=2-1]\nnLote=L1\nqLote=10\ndFab=01/01/2024\ndVal=31/12/2025\nvPMC=9.99\n"
                 "[lote=2-2]\nnLote=L2\ndFab=2024-01-01\n");
    p.LerTudo();
    ASSERT_EQ(p.nfe.Det.Count(), 2);
    // An item with no `ndi` key gets no import declaration.
    EXPECT_EQ(p.nfe.Det[0].Prod.DI.Count(), 0);
    const TProd &prod = p.nfe.Det[1].Prod;
    ASSERT_EQ(prod.DI.Count(), 1);
    const TDICollectionItem &di = prod.DI[0];
    EXPECT_EQ(di.nDi, "DI-1");
    // dDI and dDesemb are read from year-month-day dates.
    EXPECT_EQ(di.dDi, EncodeDate(2024, 1, 10));
    EXPECT_EQ(di.dDesemb, EncodeDate(2024, 1, 12));
    EXPECT_EQ(di.UFDesemb, "SP");
    ASSERT_EQ(di.adi.Count(), 1);
    EXPECT_EQ(di.adi[0].nAdicao, 1);
    EXPECT_EQ(di.adi[0].nSeqAdi, 2);
    EXPECT_EQ(di.adi[0].vDescDI, Currency(5));
    ASSERT_EQ(prod.med.Count(), 2);
    EXPECT_EQ(prod.med[0].nLote, "L1");
    // Batch dates accept day/month/year: "01/01/2024" and "31/12/2025".
    EXPECT_EQ(prod.med[0].dFab, EncodeDate(2024, 1, 1));
    EXPECT_EQ(prod.med[0].dVal, EncodeDate(2025, 12, 31));
    // 9.99 is raw 99900.
    EXPECT_EQ(prod.med[0].vPMC, Currency::FromRaw(99900));
    EXPECT_EQ(prod.med[1].nLote, "L2");
    // The second batch's dVal key is absent, so it falls to the test's current date as well.
    EXPECT_EQ(prod.med[1].dFab, DateOf(AgoraDoTeste())); // not a short date: today
    EXPECT_EQ(prod.med[1].dVal, DateOf(AgoraDoTeste()));
    // cProdANP is stored as an integer, not text.
    EXPECT_EQ(prod.comb.cProdANP, 210203001);
    EXPECT_EQ(prod.comb.descANP, "GLP");
    EXPECT_EQ(prod.comb.qTemp, Currency::FromRaw(15000));
    EXPECT_EQ(prod.comb.CIDE.qBCProd, Currency(10));
    EXPECT_EQ(prod.comb.CIDE.vCIDE, Currency::FromRaw(5000));
    // Item 1 asked for one batch and gets the section of its own number.
    ASSERT_EQ(p.nfe.Det[0].Prod.med.Count(), 1);
    EXPECT_EQ(p.nfe.Det[0].Prod.med[0].nLote, "NAO-E-DO-ITEM-2");
}

// dDI does not accept the day/month/year form that batch dates accept. Reading stops with an
// EConvertError naming the item and the key.
TEST(CarregarDet, BadImportDateEndsTheReading) {
    PedidoLido p(UmItem("ndi=DI-1\ndDI=10/01/2024\ndDesemb=2024-01-12\n"));
    try {
        p.LerTudo();
        // FAIL ends the test at once; there is only one case here.
        FAIL() << "the import date should not read";
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "[det nItem=1] dDI: '10/01/2024' não é uma data válida");
    }
}

} // namespace
} // namespace orvo
