/*
 * Checks TOrvoDFeReport and TOrvoDFeDANFeReport, the base of the printing components. Covered are
 * their settings and limits, how the PDF folder and file name are derived, number formatting, the
 * two-way link with a TOrvoNFe component, and the text and value builders the layouts call. Most
 * tests set a few public options on a report and compare the returned strings, which already hold
 * their '|' markers or "\r\n" line breaks. The link and folder tests also build a TOrvoNFe, whose
 * configuration and fixed clock decide the line-break marker and the sub-folders. RelatorioDeTeste
 * exposes the protected print index and reports its own class name.
 */
#include "printing/base/danfe_class.h"

#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/types/datetime.h"
#include "services/orvo_nfe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace orvo {
namespace {

// A print component of the application's own, to see its class name in the
// "não implementado" messages.
class RelatorioDeTeste : public TOrvoDFeDANFeReport {
public:
    // The exceptions for unimplemented print operations take the class name from NomeClasse, so
    // overriding it shows the derived name reaches the message.
    std::string NomeClasse() const override { return "TRelatorioDeTeste"; }
    using TOrvoDFeReport::IndexImpressaoIndividual;
};

// Unique temp folder removed with its contents on destruction; texto gives it with a trailing '/',
// the form GetPathPDF returns.
class PastaTemporaria {
public:
    PastaTemporaria() {
        std::random_device rd;
        caminho_ = std::filesystem::temp_directory_path() /
                   ("orvo-printing-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(caminho_);
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    std::string texto() const { return caminho_.string() + "/"; }

private:
    std::filesystem::path caminho_;
};

// --- Settings -------------------------------------------------------------------

TEST(TOrvoDFeReport, SettersClampDecimalsAndIgnoreNegativeCopies) {
    // qCom is capped at 4 and vUnCom at 10, and a negative rate gives 0.
    TOrvoDFeReport relatorio;
    relatorio.CasasDecimais.SetqCom(7);
    relatorio.CasasDecimais.SetvUnCom(12);
    relatorio.CasasDecimais.SetAliquota(-3);
    EXPECT_EQ(relatorio.CasasDecimais.qCom(), 4);
    EXPECT_EQ(relatorio.CasasDecimais.vUnCom(), 10);
    EXPECT_EQ(relatorio.CasasDecimais.Aliquota(), 0);

    relatorio.SetNumCopias(3);
    // A negative count is ignored, keeping the 3 set before, while zero is accepted.
    relatorio.SetNumCopias(-1);
    EXPECT_EQ(relatorio.NumCopias(), 3);
    relatorio.SetNumCopias(0);
    EXPECT_EQ(relatorio.NumCopias(), 0);
}

// --- PDF folder and names ---------------------------------------------------------

TEST(TOrvoDFeReport, PathPdfWithFileNameIsSplitIntoFolderAndName) {
    TOrvoDFeReport relatorio;
    // The path is trimmed and split: the folder keeps a trailing '/' and nota.pdf becomes the
    // document name.
    relatorio.SetPathPDF("  /dados/notas/nota.pdf ");
    EXPECT_EQ(relatorio.PathPDF(), "/dados/notas/");
    EXPECT_EQ(relatorio.NomeDocumento(), "nota.pdf");

    // "/dados/saida" replaces only the folder and leaves the name set before.
    relatorio.SetPathPDF("/dados/saida");
    EXPECT_EQ(relatorio.PathPDF(), "/dados/saida/");
    EXPECT_EQ(relatorio.NomeDocumento(), "nota.pdf");

    // Empty and blank paths are both ignored.
    relatorio.SetPathPDF("");
    relatorio.SetPathPDF("   ");
    EXPECT_EQ(relatorio.PathPDF(), "/dados/saida/");
}

TEST(TOrvoDFeReport, NomeDocumentoGetsExtensionAndGivesItsFolderToPathPdf) {
    TOrvoDFeReport relatorio;
    // .pdf is added when missing; an existing .PDF in capitals is kept as written.
    relatorio.SetNomeDocumento("nota");
    EXPECT_EQ(relatorio.NomeDocumento(), "nota.pdf");
    EXPECT_EQ(relatorio.PathPDF(), "");

    relatorio.SetNomeDocumento("relatorio.PDF");
    EXPECT_EQ(relatorio.NomeDocumento(), "relatorio.PDF");

    // A folder inside the name moves to PathPDF, leaving only the file name, which gets .pdf.
    relatorio.SetNomeDocumento("/arquivo/danfes/copia");
    EXPECT_EQ(relatorio.PathPDF(), "/arquivo/danfes/");
    EXPECT_EQ(relatorio.NomeDocumento(), "copia.pdf");

    relatorio.SetNomeDocumento(" ");
    relatorio.SetNomeDocumento("");
    EXPECT_EQ(relatorio.NomeDocumento(), "copia.pdf");
}

TEST(TOrvoDFeReport, GetPathPdfDefaultsToProgramPdfFolder) {
    TOrvoDFeReport relatorio;
    // With no PDF folder set, the default is the pdf sub-folder of PastaPrograma, with '/' added.
    EXPECT_EQ(relatorio.GetPathPDF(),
              (std::filesystem::path(relatorio.PastaPrograma) / "pdf").string() + "/");
    relatorio.PastaPrograma = "/var/lib/orvo";
    EXPECT_EQ(relatorio.GetPathPDF(), "/var/lib/orvo/pdf/");
    relatorio.SetPathPDF("/tmp/saida");
    EXPECT_EQ(relatorio.GetPathPDF(), "/tmp/saida/");
    // Without a linked component the separator changes nothing but the
    // trailing "/".
    relatorio.UsaSeparadorPathPDF = true;
    EXPECT_EQ(relatorio.GetPathPDF(), "/tmp/saida/");
}

TEST(TOrvoDFeReport, PdfFileNameRule) {
    TOrvoDFeReport relatorio;
    const std::string chave = "35200114200166000187550010000000071123456780";
    // With no document name the default name is trimmed and joined to the folder, a '/' being
    // added when the folder lacks one.
    EXPECT_EQ(relatorio.NomeArquivoPDF("/pdf", " " + chave + "-nfe.pdf "),
              "/pdf/" + chave + "-nfe.pdf");
    relatorio.SetNomeDocumento("lote");
    // A document name set on the report replaces the default name.
    EXPECT_EQ(relatorio.NomeArquivoPDF("/pdf/", chave + "-nfe.pdf"), "/pdf/lote.pdf");
    // A default name carrying its own folder wins over the PDF folder.
    TOrvoDFeReport outro;
    // Here the folder in the default name is used and "/pdf/" is dropped.
    EXPECT_EQ(outro.NomeArquivoPDF("/pdf/", "/outra/pasta/evento.pdf"), "/outra/pasta/evento.pdf");
}

// --- Number formatting --------------------------------------------------------------

TEST(TOrvoDFeReport, FormatsQuantitiesUnitValuesAndRates) {
    TOrvoDFeReport r;
    // 3 prints as 3 unless the second argument asks for decimals, and 2.5 prints as 2,50; the
    // comma is the decimal mark and the dot groups thousands, as 1.234,50 shows.
    EXPECT_EQ(r.FormatarQuantidade(3, false), "3");
    EXPECT_EQ(r.FormatarQuantidade(3, true), "3,00");
    EXPECT_EQ(r.FormatarQuantidade(2.5, false), "2,50");
    EXPECT_EQ(r.FormatarQuantidade(-2.5, false), "-2,5");
    EXPECT_EQ(r.FormatarQuantidade(1234.5), "1.234,50");
    // Unit values round to two places by default: 10.125 becomes 10,13.
    EXPECT_EQ(r.FormatarValorUnitario(10.125), "10,13");
    EXPECT_EQ(r.FormatarAliquota(18), "18,00");

    r.CasasDecimais.SetqCom(0);
    r.CasasDecimais.SetvUnCom(4);
    // With zero places for quantities 2.5 rounds up to 3; four places for unit values turn 1.23456
    // into 1,2346.
    EXPECT_EQ(r.FormatarQuantidade(2.5), "3");
    EXPECT_EQ(r.FormatarValorUnitario(1.23456), "1,2346");

    // In mask mode the masks decide; they use '.' as decimal point and ',' for grouping while the
    // output keeps the comma as decimal mark, and '#' drops a trailing zero, so 7.5 with 0.0#
    // gives 7,5.
    r.CasasDecimais.Formato = TDetFormato::tdetMascara;
    r.CasasDecimais.MaskqCom = ",0.000";
    r.CasasDecimais.MaskvUnCom = "0.0#";
    r.CasasDecimais.MaskAliquota = "0.0000";
    EXPECT_EQ(r.FormatarQuantidade(2.5, false), "2,500");
    EXPECT_EQ(r.FormatarValorUnitario(7.5), "7,5");
    EXPECT_EQ(r.FormatarAliquota(4.65), "4,6500");
}

// --- Print operations and the link ------------------------------------------------

TEST(TOrvoDFeDANFeReport, PrintOperationsRaiseWithTheComponentsClassName) {
    // For these operations both classes throw EOrvoNFeException with text naming the operation and
    // the class.
    TOrvoNFeDANFEClass a4;
    RelatorioDeTeste proprio;
    std::string stream;
    // Returns the exception's message, or a marker when nothing is thrown, so a call that does not
    // throw fails the comparison.
    auto mensagem = [](auto &&chamada) {
        try {
            chamada();
        } catch (const EOrvoNFeException &e) {
            return std::string(e.what());
        }
        return std::string("nada lançado");
    };
    EXPECT_EQ(mensagem([&] { a4.ImprimirDANFEResumido(); }),
              "ImprimirDANFEResumido não implementado em: TOrvoNFeDANFEClass");
    EXPECT_EQ(mensagem([&] { a4.ImprimirEVENTOPDF(stream); }),
              "ImprimirEVENTOPDF não implementado em: TOrvoNFeDANFEClass");
    EXPECT_EQ(mensagem([&] { proprio.ImprimirINUTILIZACAO(); }),
              "ImprimirINUTILIZACAO não implementado em: TRelatorioDeTeste");
    // The cancelled variant names itself ImprimirDANFE in the message, and Cancelada is false
    // after the failed call.
    EXPECT_EQ(mensagem([&] { proprio.ImprimirDANFECancelado(); }),
              "ImprimirDANFE não implementado em: TRelatorioDeTeste");
    EXPECT_FALSE(proprio.Cancelada);
}

TEST(TOrvoDFeDANFeReport, LinkIsKeptOnBothSidesAndOnlyTakesAnNFeComponent) {
    TOrvoNFe nfe;
    TOrvoNFeDANFEClass danfe;
    // Passed as the base TOrvoDFe, it is accepted because the object is a TOrvoNFe, and the NFe
    // side is pointed back at this report.
    danfe.SetOrvoNFe(static_cast<TOrvoDFe *>(&nfe));
    EXPECT_EQ(danfe.OrvoNFe(), &nfe);
    EXPECT_EQ(nfe.DANFE(), &danfe);

    TOrvoDFe outro;
    try {
        // A plain TOrvoDFe is refused with an exception and the previous link is kept.
        danfe.SetOrvoNFe(&outro);
        ADD_FAILURE() << "a component of another class was accepted";
    } catch (const EOrvoNFeException &e) {
        EXPECT_STREQ(e.what(), "OrvoDANFE.NFE deve ser do tipo TOrvoNFe");
    }
    EXPECT_EQ(danfe.OrvoNFe(), &nfe);

    // Null unlinks both sides.
    danfe.SetOrvoNFe(nullptr);
    EXPECT_EQ(nfe.DANFE(), nullptr);
    EXPECT_EQ(danfe.OrvoNFe(), nullptr);
}

TEST(TOrvoDFeDANFeReport, LinkIsClearedWhicheverSideGoesFirst) {
    // Destroying either side clears the pointer held by the other, so neither is left pointing at
    // a destroyed object.
    TOrvoNFeDANFEClass danfe;
    {
        TOrvoNFe nfe;
        nfe.SetDANFE(&danfe);
        EXPECT_EQ(danfe.OrvoNFe(), &nfe);
    }
    EXPECT_EQ(danfe.OrvoNFe(), nullptr);
    // Without a link the line-break marker is '|'.
    EXPECT_EQ(danfe.CaractereQuebraDeLinha(), "|");

    TOrvoNFe nfe;
    {
        auto temporario = std::make_unique<TOrvoNFeDANFEClass>();
        temporario->SetOrvoNFe(&nfe);
        EXPECT_EQ(nfe.DANFE(), temporario.get());
    }
    EXPECT_EQ(nfe.DANFE(), nullptr);
}

TEST(TOrvoDFeDANFeReport, LineBreakMarkerComesFromTheLinkedComponent) {
    TOrvoNFe nfe;
    // Once linked, the marker is read from the component's web service settings.
    nfe.Configuracoes().WebServices().QuebradeLinha = "#";
    TOrvoNFeDANFEClass danfe;
    danfe.SetOrvoNFe(&nfe);
    EXPECT_EQ(danfe.CaractereQuebraDeLinha(), "#");
    // Details are separated by "\r\n", or by " - " once QuebraLinhaEmDetalhamentos is false.
    EXPECT_EQ(danfe.SeparadorDetalhamentos(), "\r\n");
    danfe.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(danfe.SeparadorDetalhamentos(), " - ");
}

// --- Per-document PDF sub-folder ---------------------------------------------------

struct SeparadorCase {
    int modelo;
    const char *subpasta; // below the folder given
};

TEST(TOrvoDFeDANFeReport, SeparatorBuildsTheConfiguredSubFolderPerModel) {
    // The sub-folder is the CNPJ without punctuation, the month 202401 of the 2024 emission
    // (EmissaoPathNFe is set, so not the clock's 2030) and the model literal; model 1 gets no
    // literal.
    const SeparadorCase casos[] = {
        {55, "12345678000195/202401/NFe/"},
        {65, "12345678000195/202401/NFCe/"},
        {0, "12345678000195/202401/NFCe/"}, // the component's configured model
        {1, "12345678000195/202401/"},
    };
    for (const SeparadorCase &caso : casos) {
        SCOPED_TRACE(caso.modelo);
        PastaTemporaria pasta;
        TOrvoNFe nfe;
        FixedClock relogio(EncodeDateTime(2030, 5, 6, 7, 8, 9, 0));
        nfe.SetRelogio(relogio);
        nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
        auto &arquivos = nfe.Configuracoes().Arquivos();
        arquivos.SepararPorCNPJ = true;
        arquivos.SetSepararPorMes(true);
        arquivos.AdicionarLiteral = true;
        arquivos.EmissaoPathNFe = true;
        TNFe &doc = nfe.NotasFiscais().Add().NFe();
        doc.Ide.modelo = caso.modelo;
        doc.Ide.dEmi = EncodeDateTime(2024, 1, 15, 10, 0, 0, 0);
        doc.Emit.CNPJCPF = "12.345.678/0001-95";

        RelatorioDeTeste danfe;
        danfe.SetOrvoNFe(&nfe);
        danfe.SetPathPDF(pasta.texto());
        EXPECT_EQ(danfe.GetPathPDF(), pasta.texto()); // separator off
        danfe.UsaSeparadorPathPDF = true;
        const std::string esperado = pasta.texto() + caso.subpasta;
        EXPECT_EQ(danfe.GetPathPDF(), esperado);
        // GetPathPDF also creates the sub-folders it returns.
        EXPECT_TRUE(std::filesystem::is_directory(esperado));
    }
}

TEST(TOrvoDFeDANFeReport, SeparatorUsesTodayWithoutEmissionDateAndTheInvoiceBeingRendered) {
    PastaTemporaria pasta;
    TOrvoNFe nfe;
    FixedClock relogio(EncodeDateTime(2030, 5, 6, 7, 8, 9, 0));
    nfe.SetRelogio(relogio);
    auto &arquivos = nfe.Configuracoes().Arquivos();
    arquivos.SepararPorCNPJ = true;
    arquivos.SepararPorAno = true;
    for (const char *cnpj : {"11111111000191", "22222222000191"}) {
        TNFe &doc = nfe.NotasFiscais().Add().NFe();
        doc.Ide.modelo = 55;
        doc.Ide.dEmi = EncodeDateTime(2024, 1, 15, 10, 0, 0, 0);
        doc.Emit.CNPJCPF = cnpj;
    }
    RelatorioDeTeste danfe;
    danfe.SetOrvoNFe(&nfe);
    // EmissaoPathNFe is not set here, so the year comes from the fixed clock, 2030, not from the
    // 2024 emission; the result has no trailing '/' and takes the first invoice's CNPJ.
    EXPECT_EQ(danfe.AplicarSeparadorPathPDF(pasta.texto()), pasta.texto() + "11111111000191/2030");
    // The print index picks which invoice's CNPJ names the folder.
    danfe.IndexImpressaoIndividual = 1;
    EXPECT_EQ(danfe.AplicarSeparadorPathPDF(pasta.texto()), pasta.texto() + "22222222000191/2030");
}

// --- Builders of the base ----------------------------------------------------------------

TNFe notaComItem() {
    // One item of 100 with discount 10, other costs 3, freight 5, insurance 2 and relieved ICMS 4,
    // with matching totals; the value tests below work from these numbers.
    TNFe nfe;
    TDetCollectionItem &item = nfe.Det.Add();
    item.Prod.xProd = "PARAFUSO";
    item.Prod.vProd = 100;
    item.Prod.vDesc = 10;
    item.Prod.vOutro = 3;
    item.Prod.vFrete = 5;
    item.Prod.vSeg = 2;
    item.Imposto.ICMS.vICMSDeson = 4;
    nfe.Total.ICMSTot.vDesc = 10;
    nfe.Total.ICMSTot.vICMSDeson = 4;
    return nfe;
}

TEST(TOrvoDFeDANFeReport, SimpleBuilders) {
    TOrvoNFeDANFEClass r;
    // Without ImprimeCodigoEan the product code is printed, trimmed.
    EXPECT_EQ(r.ManterCodigo("7891234567895", " A1 "), "A1");
    r.ImprimeCodigoEan = true;
    // With it the EAN is printed, trimmed, unless it is SEM GTIN or blank.
    EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", "A1"), "7891234567895");
    EXPECT_EQ(r.ManterCodigo("SEM GTIN", "A1"), "A1");
    EXPECT_EQ(r.ManterCodigo("  ", "A1"), "A1");

    // The trade name is used only when ImprimeNomeFantasia is on and the name is not empty.
    EXPECT_EQ(r.ManterNomeImpresso("RAZAO LTDA", "FANTASIA"), "RAZAO LTDA");
    r.ImprimeNomeFantasia = true;
    EXPECT_EQ(r.ManterNomeImpresso("RAZAO LTDA", "FANTASIA"), "FANTASIA");
    EXPECT_EQ(r.ManterNomeImpresso("RAZAO LTDA", ""), "RAZAO LTDA");

    // A second unit, quantity or unit value goes on a new line; blank or zero leaves only the
    // first.
    EXPECT_EQ(r.ManterUnidades(" UN ", " CX "), "UN\r\nCX");
    EXPECT_EQ(r.ManterUnidades("UN", " "), "UN");
    EXPECT_EQ(r.ManterQuantidades(3, 0), "3,00");
    EXPECT_EQ(r.ManterQuantidades(3, 36), "3,00\r\n36,00");
    EXPECT_EQ(r.ManterValoresUnitarios(12, 1), "12,00\r\n1,00");
    EXPECT_EQ(r.ManterValoresUnitarios(12, 0), "12,00");

    EXPECT_EQ(r.TrataDocumento(""), "");
    // Fourteen digits are formatted as CNPJ and eleven as CPF, each after a blank and its label.
    EXPECT_EQ(r.TrataDocumento("12345678000195"), " CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(r.TrataDocumento("12345678909"), " CPF: 123.456.789-09");

    EXPECT_EQ(r.ManterVprod(100, 10), "100,00");
    r.ImprimeTotalLiquido = true;
    // ImprimeTotalLiquido subtracts the discount: 1100 − 10.5 = 1.089,50.
    EXPECT_EQ(r.ManterVprod(1100, 10.5), "1.089,50");

    // The item's tax total prints as 0,00 unless ExibeTotalTributosItem is on.
    EXPECT_EQ(r.ManterdvTotTrib(12.3), "0,00");
    r.ExibeTotalTributosItem = true;
    EXPECT_EQ(r.ManterdvTotTrib(1234.5), "1.234,50");
}

TEST(TOrvoDFeDANFeReport, CstOrCsosnByRegime) {
    struct Caso {
        TpcnCRT crt;
        TpcnCSTIcms cst;
        const char *esperado;
    } casos[] = {
        {TpcnCRT::crtRegimeNormal, TpcnCSTIcms::cst00, "00"},
        {TpcnCRT::crtSimplesExcessoReceita, TpcnCSTIcms::cst60, "60"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst00, "102"},
        {TpcnCRT::crtMEI, TpcnCSTIcms::cst00, "102"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst02, "02"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst15, "15"},
        {TpcnCRT::crtMEI, TpcnCSTIcms::cst53, "53"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst61, "61"},
    };
    // Normal regime and excess-revenue Simples print the CST; Simples Nacional and MEI print the
    // given CSOSN, 102, for cst00, but CSTs 02, 15, 53 and 61 are printed as CST even there.
    TOrvoNFeDANFEClass r;
    for (const Caso &c : casos)
        EXPECT_EQ(r.ManterCst(c.crt, TpcnCSOSNIcms::csosn102, c.cst), c.esperado)
            << enumName(c.crt) << " " << enumName(c.cst);
}

TEST(TOrvoDFeDANFeReport, FiscoTextGetsTheMarkerOnlyWhenMoreDataFollows) {
    TOrvoNFeDANFEClass r;
    TNFe nfe;
    nfe.InfAdic.infAdFisco = "texto\r\n";
    // A trailing "\r\n" is removed.
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "texto");
    nfe.InfAdic.infCpl = "compl";
    // The '|' marker is added when infCpl or a referenced process follows, and not doubled when
    // the text already ends with it.
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "texto|");
    nfe.InfAdic.infAdFisco = "texto|";
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "texto|");
    nfe.InfAdic.infCpl.clear();
    nfe.InfAdic.procRef.Add().nProc = "1";
    nfe.InfAdic.infAdFisco = "a";
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "a|");
    nfe.InfAdic.infAdFisco.clear();
    // Without fiscal text the result is empty although a process follows.
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "");
}

TEST(TOrvoDFeDANFeReport, ObservationListsJoinedByTheMarker) {
    TOrvoNFeDANFEClass r;
    TNFe nfe;
    EXPECT_EQ(r.ManterInfContr(nfe), "");
    EXPECT_EQ(r.ManterObsFisco(nfe), "");
    EXPECT_EQ(r.ManterProcreferenciado(nfe), "");

    auto &cont = nfe.InfAdic.obsCont;
    cont.Add() = {{}, "A", "x"};
    cont.Add() = {{}, "B", "y"};
    // Each entry becomes "field: text" followed by '|', and a blank closes the list; turning
    // ImprimeInfContr off gives empty text.
    EXPECT_EQ(r.ManterInfContr(nfe), "A: x|B: y| ");
    r.ImprimeInfContr = false;
    EXPECT_EQ(r.ManterInfContr(nfe), "");

    nfe.InfAdic.obsFisco.Add() = {{}, "C", "z"};
    EXPECT_EQ(r.ManterObsFisco(nfe), "C: z| ");

    auto &proc = nfe.InfAdic.procRef;
    proc.Add() = {{}, "123", TpcnIndicadorProcesso::ipSEFAZ, {}};
    proc.Add() = {{}, "456", TpcnIndicadorProcesso::ipSEFAZ, {}};
    // Each process gets the fixed PROCESSO OU ATO CONCESSÓRIO text with its origin's name.
    EXPECT_EQ(r.ManterProcreferenciado(nfe),
              "PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: SEFAZ|"
              "PROCESSO OU ATO CONCESSÓRIO Nº: 456 - ORIGEM: SEFAZ| ");
    // infCpl was never set here, so the complementary text is empty.
    EXPECT_EQ(r.ManterInfCompl(nfe), "");
}

TEST(TOrvoDFeDANFeReport, ItemDescriptionWithAdditionalInfoAndOrder) {
    TOrvoDFeDANFeReport r;
    TNFe nfe = notaComItem();
    nfe.Det[0].infAdProd = " lote 5|validade 12/2030 ";
    nfe.Det[0].Prod.xPed = "PED;9";
    nfe.Det[0].Prod.nItemPed = "3";
    // infAdProd is trimmed and split at the '|' marker (no component is linked) into lines after
    // the description.
    EXPECT_EQ(r.ManterXProd(nfe, 0), "PARAFUSO\r\nlote 5\r\nvalidade 12/2030");
    // Indexes outside the item list, above or below, give empty text.
    EXPECT_EQ(r.ManterXProd(nfe, 1), "");
    EXPECT_EQ(r.ManterinfAdProd(nfe, -1), "");

    r.ImprimeXPedNItemPed = true;
    r.QuebraLinhaEmDetalhamentos = false;
    // The ';' in xPed is shown as " - ", and the order part starts with the detail separator.
    EXPECT_EQ(r.ManterXPedNItemPed(nfe, 0), " - N.Pedido = PED - 9  N.Item = 3");
    // Description, additional lines and order data are all joined by " - ".
    EXPECT_EQ(r.ManterXProd(nfe, 0),
              "PARAFUSO - lote 5 - validade 12/2030 - N.Pedido = PED - 9  N.Item = 3");
    nfe.Det[0].Prod.xPed.clear();
    nfe.Det[0].Prod.nItemPed.clear();
    EXPECT_EQ(r.ManterXPedNItemPed(nfe, 0), "");

    r.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
    // infSeparadamente leaves the additional text out of the description.
    EXPECT_EQ(r.ManterXProd(nfe, 0), "PARAFUSO");
}

TEST(TOrvoDFeDANFeReport, AdditionalInfoMarkerIgnoresLetterCase) {
    TOrvoNFe componente;
    componente.Configuracoes().WebServices().QuebradeLinha = "<br>";
    TOrvoDFeDANFeReport r;
    r.SetOrvoNFe(&componente);
    TNFe nfe = notaComItem();
    nfe.Det[0].infAdProd = "a<BR>b<br>c";
    // The linked marker <br> also matches <BR>, and every piece, the first included, starts on a
    // new line.
    EXPECT_EQ(r.ManterinfAdProd(nfe, 0), "\r\na\r\nb\r\nc");
}

// --- Value computations -------------------------------------------------------------

TEST(TOrvoDFeDANFeReport, NetItemValueBySetOfParts) {
    using enum TValorLiquidoItem;
    // From vProd 100, the discount takes 10, or 14 when relieved ICMS counts as discount, and
    // other costs add 3; freight, insurance or both expect 107, that is 100 + 5 + 2; all four give
    // 100 − 10 + 3 + 7 = 100, or 96.
    struct Caso {
        TValorLiquido conjunto;
        bool desoneradoComoDesconto;
        double esperado;
    } casos[] = {
        {{}, false, 100},
        {{TVLDesconto}, false, 90},
        {{TVLDesconto}, true, 86},
        {{TVLOutros}, false, 103},
        {{TVLFrete}, false, 107},
        {{TVLSeguros}, false, 107},
        {{TVLFrete, TVLSeguros}, false, 107},
        {{TVLFrete, TVLDesconto, TVLOutros, TVLSeguros}, false, 100},
        {{TVLFrete, TVLDesconto, TVLOutros, TVLSeguros}, true, 96},
    };
    const TNFe nfe = notaComItem();
    for (const Caso &c : casos) {
        TOrvoDFeDANFeReport r;
        r.ExibeICMSDesoneradoComoDesconto = c.desoneradoComoDesconto;
        EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0, c.conjunto), c.esperado)
            << c.conjunto.size() << " parts, deson " << c.desoneradoComoDesconto;
    }
    TOrvoDFeDANFeReport r;
    // Without a set the value is the bare 100, and an index with no item gives 0.
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0), 100);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 1), 0);
}

TEST(TOrvoDFeDANFeReport, DiscountsWithAndWithoutRelievedIcms) {
    const TNFe nfe = notaComItem();
    TOrvoDFeDANFeReport r;
    // The item discount is its vDesc, 10, and the total comes from ICMSTot; relieved ICMS as
    // discount adds 4 to both, giving 14.
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 0), 10);
    // An index with no item gives 0.
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 5), 0);
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoTotal(nfe), 10);
    r.ExibeICMSDesoneradoComoDesconto = true;
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 0), 14);
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoTotal(nfe), 14);
}

} // namespace
} // namespace orvo
