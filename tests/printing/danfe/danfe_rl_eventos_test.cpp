/*
 * Exercises the DANFe component's event and voiding reports. It covers which invoice goes with
 * each event, the choice between preview, printer and PDF, file naming, the single-document
 * stream, and what ArquivoPDF holds after a failure. The fixture's constructor adds two events but
 * no invoices; tests call CarregarNotas when an event should find its invoice by key. Results are
 * read from the fixture's fake preview and printer lists, the PDF folder, and the PDF inspection
 * helpers.
 */
#include "printing/danfe/danfe_rl.h"

#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/util/files.h"
#include "printing/events/relatorios_evento_support.h"
#include "services/documents/notas_fiscais.h"
#include "services/events/env_evento.h"
#include "services/messages/inut_nfe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvo {
namespace {

using testing::ChaveDeTeste;
using testing::PreencherNotaDeTeste;
using testing::Tem;
using testing::TextoDe;

// Invoices 1, 2 and 3 loaded; a cancellation of invoice 2 and a correction
// letter of invoice 9, which is not loaded.
class DANFeRLEventosTeste : public testing::RelatorioA4Teste {
protected:
    DANFeRLEventosTeste() {
        // Preview is on from the start, so ImprimirEVENTO shows each event instead of printing
        // unless a test turns it off.
        danfe.MostraPreview = true;
        AdicionarEvento(TpcnTpEvento::teCancelamento, 2, "135000000000002");
        AdicionarEvento(TpcnTpEvento::teCCe, 9, "135000000000009");
    }

    void CarregarNotas() {
        for (int n = 1; n <= 3; ++n)
            PreencherNotaDeTeste(componente.NotasFiscais().Add().NFe(), n);
    }
    TNFe &Nota(int i) { return componente.NotasFiscais().Items(i).NFe(); }

    // Builds an event already answered with status 135 and the given protocol. Its id is "ID", the
    // event type text, the invoice key and "01", and the digits of that id name the event's PDF
    // file.
    void AdicionarEvento(TpcnTpEvento tipo, int nNF, const std::string &protocolo) {
        TInfEventoCollectionItem &evento = componente.EventoNFe().Evento.Add();
        evento.InfEvento.tpEvento = tipo;
        evento.InfEvento.chNFe = ChaveDeTeste(nNF);
        evento.InfEvento.id = "ID" + evento.InfEvento.TipoEvento() + evento.InfEvento.chNFe + "01";
        evento.InfEvento.nSeqEvento = 1;
        evento.RetInfEvento.cStat = 135;
        evento.RetInfEvento.nProt = protocolo;
    }
    // onlyDigits drops the "ID" letters, leaving type text, key and sequence before
    // "-procEventoNFe.pdf".
    std::string ArquivoDoEvento(int i) {
        return pasta.texto() + onlyDigits(componente.EventoNFe().Evento[i].InfEvento.id) +
               "-procEventoNFe.pdf";
    }

    // Sets only the voiding id, the returned number range and the status. The range 10 to 15 is
    // what the report prints as "10 a 15".
    void PrepararInutilizacao() {
        TinutNFe &inut = componente.InutNFe();
        inut.ID = "ID35261122233300018155001000000010000000015";
        inut.RetInutNFe.nNFIni = 10;
        inut.RetInutNFe.nNFFin = 15;
        inut.RetInutNFe.cStat = 102;
    }
};

// Each event is its own preview, with the invoice of its key when that is
// loaded.
TEST_F(DANFeRLEventosTeste, EventsFindTheirInvoices) {
    CarregarNotas();
    danfe.ImprimirEVENTO();
    ASSERT_EQ(preview.mostrados.size(), 2u);
    const report::DisplayList &cancelamento = preview.mostrados[0];
    // Events come out in collection order, the cancellation first. The preview title is the
    // invoice key when that invoice is found.
    EXPECT_EQ(TextoDe(cancelamento, "rllProtocolo"), "135000000000002");
    EXPECT_EQ(cancelamento.title, ChaveDeTeste(2)) << "printed with the second invoice";
    EXPECT_TRUE(Tem(cancelamento, "rllSecaoEmit"));
    const report::DisplayList &carta = preview.mostrados[1];
    EXPECT_EQ(TextoDe(carta, "rllProtocolo"), "135000000000009");
    EXPECT_FALSE(Tem(carta, "rllSecaoEmit")) << "no invoice of that key is loaded";
    EXPECT_FALSE(Tem(carta, "rllSecaoDest"));
}

TEST_F(DANFeRLEventosTeste, AGivenInvoiceOrNoneGoesWithEveryEvent) {
    TNFe avulsa;
    PreencherNotaDeTeste(avulsa, 7);
    // A given invoice replaces the key lookup: both events carry invoice 7 although neither key
    // matches it.
    danfe.ImprimirEVENTO(&avulsa);
    ASSERT_EQ(preview.mostrados.size(), 2u);
    for (const report::DisplayList &lista : preview.mostrados) {
        EXPECT_EQ(lista.title, ChaveDeTeste(7));
        EXPECT_TRUE(Tem(lista, "rllSecaoEmit"));
    }

    // Nothing loaded and no invoice given: the events alone.
    preview.mostrados.clear();
    danfe.ImprimirEVENTO();
    ASSERT_EQ(preview.mostrados.size(), 2u);
    for (const report::DisplayList &lista : preview.mostrados)
        EXPECT_FALSE(Tem(lista, "rllSecaoEmit"));

    // No events: nothing at all.
    componente.EventoNFe().Evento.Clear();
    preview.mostrados.clear();
    danfe.MostraPreview = false;
    // With preview off, an empty event list must also leave the printer untouched.
    danfe.ImprimirEVENTO();
    EXPECT_TRUE(preview.mostrados.empty());
    EXPECT_TRUE(impressora.trabalhos.empty());
}

TEST_F(DANFeRLEventosTeste, EventPdfFilesAreNamedFromTheEventIds) {
    CarregarNotas();
    danfe.ImprimirEVENTOPDF();
    // Several written files are reported in one string, joined by CR LF in event order.
    EXPECT_EQ(danfe.ArquivoPDF(), ArquivoDoEvento(0) + "\r\n" + ArquivoDoEvento(1));
    // Pins the type text in the cancellation's id, so the file name follows the id.
    EXPECT_EQ(ArquivoDoEvento(0),
              pasta.texto() + "110111" + ChaveDeTeste(2) + "01-procEventoNFe.pdf");
    const std::string comNota = testing::pdfInfo(ArquivoDoEvento(0));
    EXPECT_EQ(testing::pdfInfoField(comNota, "Title"), "Evento - Nota fiscal nº 000.000.002");
    const std::string semNota = testing::pdfInfo(ArquivoDoEvento(1));
    // The correction letter has no loaded invoice, so its PDF has an empty title.
    EXPECT_EQ(testing::pdfInfoField(semNota, "Title"), "");
    EXPECT_TRUE(preview.mostrados.empty());
    EXPECT_TRUE(impressora.trabalhos.empty());
}

TEST_F(DANFeRLEventosTeste, ArquivoPDFKeepsWhatWasWrittenBeforeAFailure) {
    // The second event's file cannot be written: a folder holds its name.
    std::filesystem::create_directories(ArquivoDoEvento(1));
    EXPECT_ANY_THROW(danfe.ImprimirEVENTOPDF());
    EXPECT_EQ(danfe.ArquivoPDF(), ArquivoDoEvento(0));

    // The same for the voiding, whose one file fails.
    PrepararInutilizacao();
    std::filesystem::create_directories(
        pasta.texto() + "35261122233300018155001000000010000000015-procInutNFe.pdf");
    EXPECT_ANY_THROW(danfe.ImprimirINUTILIZACAOPDF());
    EXPECT_EQ(danfe.ArquivoPDF(), "");
}

TEST_F(DANFeRLEventosTeste, EventStreamFollowsTheInvoiceAsked) {
    // Counts "%PDF-" headers, one per document appended to the stream.
    auto pdfs = [](const std::string &stream) {
        int quantos = 0;
        for (std::size_t p = stream.find("%PDF-"); p != std::string::npos;
             p = stream.find("%PDF-", p + 1))
            ++quantos;
        return quantos;
    };
    auto texto = [this](const std::string &stream) {
        const std::string arquivo = Arquivo("stream.pdf");
        // The text helper reads PDFs from disk, so the stream is written out first.
        writeFileAtomic(arquivo, stream);
        return testing::pdfText(arquivo);
    };

    // Nothing loaded, none given: the first event alone.
    std::string stream;
    danfe.ImprimirEVENTOPDF(stream);
    EXPECT_EQ(pdfs(stream), 1);
    EXPECT_NE(texto(stream).find("135000000000002"), std::string::npos);

    // The given invoice's own event, with the invoice.
    TNFe nona;
    PreencherNotaDeTeste(nona, 9);
    stream.clear();
    danfe.ImprimirEVENTOPDF(stream, &nona);
    EXPECT_EQ(pdfs(stream), 1);
    EXPECT_NE(texto(stream).find("135000000000009"), std::string::npos);
    EXPECT_NE(texto(stream).find("Emitente Teste Ltda"), std::string::npos);

    // A given invoice without events of its own: the first event, alone.
    TNFe quinta;
    PreencherNotaDeTeste(quinta, 5);
    stream.clear();
    danfe.ImprimirEVENTOPDF(stream, &quinta);
    EXPECT_NE(texto(stream).find("135000000000002"), std::string::npos);
    EXPECT_EQ(texto(stream).find("Emitente Teste Ltda"), std::string::npos);

    // Invoices loaded, none given: every event goes in, after what was there.
    CarregarNotas();
    // Unlike the invoice stream, the event stream keeps earlier content and appends after it.
    stream = "inicio";
    danfe.ImprimirEVENTOPDF(stream);
    EXPECT_EQ(stream.substr(0, 6), "inicio");
    EXPECT_EQ(pdfs(stream), 2);
}

TEST_F(DANFeRLEventosTeste, PdfInPlaceOfPrinting) {
    struct Caso {
        const char *nome;
        bool imprimirEmPDF;
        const char *impressora;
        bool previa;
        bool esperaPrevia;
    } casos[] = {
        {"asked for PDF", true, "Impressora de teste", false, false},
        {"no printer on the machine", false, "", false, false},
        {"PDF and a preview still shown", true, "Impressora de teste", true, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from an empty folder so the existence checks reflect this case alone.
        std::filesystem::remove_all(pasta.caminho());
        preview.mostrados.clear();
        impressora.trabalhos.clear();
        danfe.ImprimirEmPDF = caso.imprimirEmPDF;
        impressora.nome = caso.impressora;
        danfe.MostraPreview = caso.previa;
        danfe.ImprimirEVENTO();
        // Both event files appear whether PDF was asked for or the printer has no name. A preview,
        // when on, is shown in addition to the files.
        EXPECT_TRUE(std::filesystem::exists(ArquivoDoEvento(0)));
        EXPECT_TRUE(std::filesystem::exists(ArquivoDoEvento(1)));
        EXPECT_TRUE(impressora.trabalhos.empty());
        EXPECT_EQ(preview.mostrados.size(), caso.esperaPrevia ? 2u : 0u);

        // The voiding is checked in the same case; its file is named from its id digits and
        // "-procInutNFe.pdf".
        PrepararInutilizacao();
        preview.mostrados.clear();
        danfe.ImprimirINUTILIZACAO();
        EXPECT_EQ(danfe.ArquivoPDF(),
                  pasta.texto() + "35261122233300018155001000000010000000015-procInutNFe.pdf");
        EXPECT_TRUE(std::filesystem::exists(danfe.ArquivoPDF()));
        EXPECT_TRUE(impressora.trabalhos.empty());
        EXPECT_EQ(preview.mostrados.size(), caso.esperaPrevia ? 1u : 0u);
    }
}

TEST_F(DANFeRLEventosTeste, VoidingPrintsPdfAndStream) {
    PrepararInutilizacao();
    danfe.MostraPreview = false;
    danfe.ImprimirINUTILIZACAO();
    ASSERT_EQ(impressora.trabalhos.size(), 1u);
    // The range set in PrepararInutilizacao, printed as one text.
    EXPECT_EQ(TextoDe(impressora.trabalhos[0], "rllNumeracao"), "10 a 15");

    TNFe nota;
    PreencherNotaDeTeste(nota, 1234);
    danfe.ImprimirINUTILIZACAOPDF(&nota);
    const std::string info = testing::pdfInfo(danfe.ArquivoPDF());
    // The given invoice supplies the title's number, formatted with dot groups.
    EXPECT_EQ(testing::pdfInfoField(info, "Title"), "Inutilização - Nota fiscal nº 000.001.234");

    const std::string anterior = danfe.ArquivoPDF();
    std::string stream;
    danfe.ImprimirINUTILIZACAOPDF(stream);
    EXPECT_EQ(stream.substr(0, 5), "%PDF-");
    EXPECT_EQ(danfe.ArquivoPDF(), anterior) << "the stream leaves ArquivoPDF alone";
}

TEST_F(DANFeRLEventosTeste, VoidingNeedsALinkedComponent) {
    // Clearing the linked NF-e component makes both voiding calls throw.
    danfe.SetOrvoNFe(nullptr);
    EXPECT_THROW(danfe.ImprimirINUTILIZACAO(), EOrvoNFeException);
    std::string stream;
    EXPECT_THROW(danfe.ImprimirINUTILIZACAOPDF(stream), EOrvoNFeException);
    // Without a component there are no events to print.
    danfe.ImprimirEVENTO();
    EXPECT_TRUE(preview.mostrados.empty());
}

} // namespace
} // namespace orvo
