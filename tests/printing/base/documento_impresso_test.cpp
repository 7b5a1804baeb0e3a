// What a reprint takes from the filed XML: the cancellation known for the
// key, and the authorisation time in the zone of the emission.

#include "printing/base/documento_impresso.h"

#include "platform/util/files.h"
#include "support/printing/portas_falsas.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

// Two distinct keys of the same length, so a cancellation filed for kOutraChave must never count
// for kChave.
const std::string kChave = "35260311222333000181550010000012341123456789";
const std::string kOutraChave = "35260311222333000181550010000012351123456780";

// The authority's part of an event answer.
std::string retorno(const std::string &chave, const std::string &tipo, const std::string &cStat) {
    // Builds only the answer part, retEvento, carrying the key in chNFe, the event type and the
    // status cStat that the cancellation check reads.
    return "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
           "<verAplic>SIM</verAplic><cOrgao>35</cOrgao><cStat>" +
           cStat + "</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + chave +
           "</chNFe><tpEvento>" + tipo +
           "</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2026-03-06T14:07:30-03:00</dhRegEvento><nProt>135260000000001</nProt>"
           "</infEvento></retEvento>";
}

// A processed event: the request (no status) and its answer.
std::string procEvento(const std::string &chave, const std::string &tipo,
                       const std::string &cStat) {
    // Puts the request, which holds key and event type but no status, before the answer; its Id is
    // the event type, the key and 01, the same form the event file names below use.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">"
           "<infEvento Id=\"ID" +
           tipo + chave +
           "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
           "<chNFe>" +
           chave + "</chNFe><dhEvento>2026-03-06T14:07:09-03:00</dhEvento><tpEvento>" + tipo +
           "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento></infEvento>"
           "</evento>" +
           retorno(chave, tipo, cStat) + "</procEventoNFe>";
}

// An authorised invoice emitted at 22:30:00 -03:00 whose dhRecbto is written in UTC as 01:30:05 on
// the next day, the pair the time test converts.
const std::string kNfeProc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
    "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" +
    kChave +
    "\"><ide><dhEmi>2026-03-05T22:30:00-03:00</dhEmi></ide></infNFe></NFe>"
    "<protNFe versao=\"4.00\"><infProt><chNFe>" +
    kChave +
    "</chNFe><dhRecbto>2026-03-06T01:30:05+00:00</dhRecbto><cStat>100</cStat></infProt>"
    "</protNFe></nfeProc>";

// A text cut short before the answer's end.
std::string cortado(const std::string &texto) {
    // The last "</infEvento>" belongs to the answer, so cutting there keeps the request whole and
    // leaves the answer without its closing tags.
    return texto.substr(0, texto.rfind("</infEvento>"));
}

TEST(DocumentoImpresso, CancellationFoundInTheTextOnlyWhenAcceptedForTheKey) {
    struct Caso {
        const char *nome;
        std::string texto;
        bool cancelada;
    };
    // A cancellation needs an answer for kChave with one of the two cancellation event types and
    // an accepted status, 135 or 155 here; a request without answer, a refused status, a
    // correction letter, another key, a cut-off answer or empty text all give false.
    const Caso casos[] = {
        {"procEventoNFe de cancelamento", procEvento(kChave, "110111", "135"), true},
        {"cancelamento fora do prazo (155)", procEvento(kChave, "110111", "155"), true},
        {"cancelamento por substituição", procEvento(kChave, "110112", "135"), true},
        {"só a resposta", retorno(kChave, "110111", "135"), true},
        {"acrescentado ao nfeProc", kNfeProc + procEvento(kChave, "110111", "135"), true},
        {"cancelamento de outra nota", procEvento(kOutraChave, "110111", "135"), false},
        {"cancelamento recusado", procEvento(kChave, "110111", "573"), false},
        {"carta de correção", procEvento(kChave, "110110", "135"), false},
        {"só o pedido, sem resposta",
         "<evento><infEvento Id=\"x\"><chNFe>" + kChave +
             "</chNFe><tpEvento>110111</tpEvento></infEvento></evento>",
         false},
        {"nota sem evento", kNfeProc, false},
        {"resposta cortada", cortado(procEvento(kChave, "110111", "135")), false},
        {"vazio", "", false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(CancelamentoNoTexto(caso.texto, kChave), caso.cancelada);
    }
}

TEST(DocumentoImpresso, CancellationKnownFromTheFilesBesideTheInvoice) {
    struct Caso {
        const char *nome;
        std::string arquivo; // beside the invoice; empty: appended to it
        std::string texto;
        bool cancelada;
    };
    // Events are looked for in <key>-can.xml or <type><key>01-procEventoNFe.xml beside the
    // invoice, or appended to the invoice file itself; a file of another name does not count, and
    // an event for another key or a correction letter gives false.
    const Caso casos[] = {
        {"-can.xml", kChave + "-can.xml", procEvento(kChave, "110111", "135"), true},
        {"-can.xml só com a resposta", kChave + "-can.xml", retorno(kChave, "110111", "135"), true},
        {"evento pelo Id", "110111" + kChave + "01-procEventoNFe.xml",
         procEvento(kChave, "110111", "135"), true},
        {"acrescentado ao arquivo da nota", "", procEvento(kChave, "110111", "135"), true},
        {"evento de outra nota na pasta", "110111" + kOutraChave + "01-procEventoNFe.xml",
         procEvento(kOutraChave, "110111", "135"), false},
        {"arquivo de outro nome", "cancelamento.xml", procEvento(kChave, "110111", "135"), false},
        {"carta de correção ao lado", "110110" + kChave + "01-procEventoNFe.xml",
         procEvento(kChave, "110110", "135"), false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case gets a fresh folder, so a file written for one case cannot answer for the
        // next.
        testing::PastaDeTeste pasta;
        const std::filesystem::path nota = pasta.caminho() / (kChave + "-nfe.xml");
        // With no separate file name the event text is written after the invoice XML in the
        // invoice's own file.
        writeFile(nota, caso.arquivo.empty() ? kNfeProc + caso.texto : kNfeProc);
        if (!caso.arquivo.empty())
            writeFile(pasta.caminho() / caso.arquivo, caso.texto);
        EXPECT_EQ(CancelamentoConhecido(nota, kChave), caso.cancelada);
    }
}

// The authority answered in UTC; the invoice was issued at -03:00: the
// authorisation is printed at -03:00, five seconds after the emission.
TEST(DocumentoImpresso, AuthorisationTimeMovesIntoTheZoneOfTheEmission) {
    struct Caso {
        const char *nome;
        std::string xml;
        TDateTime lido;
        TDateTime esperado;
    };
    // The value taken as already read from dhRecbto; in the first case it is expected shifted back
    // three hours, from 01:30:05 on the 6th to 22:30:05 on the 5th.
    const TDateTime utc = EncodeDateTime(2026, 3, 6, 1, 30, 5);
    // The time read is kept when both zones are equal, when either zone is missing or when there
    // is no protocol, and a zero time stays zero.
    const Caso casos[] = {
        {"UTC para -03:00", kNfeProc, utc, EncodeDateTime(2026, 3, 5, 22, 30, 5)},
        {"mesmo fuso", replaceAll(kNfeProc, "+00:00", "-03:00"), utc, utc},
        {"resposta sem fuso", replaceAll(kNfeProc, "+00:00", ""), utc, utc},
        {"emissão sem fuso", replaceAll(kNfeProc, "22:30:00-03:00", "22:30:00"), utc, utc},
        {"sem protocolo", kNfeProc.substr(0, kNfeProc.find("<protNFe")), utc, utc},
        {"sem data de autorização", kNfeProc, 0, 0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TNFe nfe;
        nfe.procNFe.dhRecbto = caso.lido;
        AlinharHorariosAoEmitente(nfe, caso.xml);
        EXPECT_EQ(DateTimeToMilliseconds(nfe.procNFe.dhRecbto),
                  DateTimeToMilliseconds(caso.esperado));
    }
}

} // namespace
} // namespace orvo
