/*
 * Reads what a printed invoice shows from its filed XML text rather than from the model in memory,
 * using plain substring searches instead of an XML parser. TextoDoCampo and FusoDoCampo pull an
 * element's text and the UTC offset of its date-time. NoFuso, FusoDaEmissao and HoraDaImpressao
 * use those offsets to move times between zones. NotaImpressa re-reads the document's XML into its
 * own model and moves the authorisation time into the emission zone. CancelamentoNoTexto scans
 * infEvento blocks, and CancelamentoConhecido feeds it the invoice's own file and then the event
 * files in the same folder.
 */
#include "printing/base/documento_impresso.h"

#include "model/codes/dfe_codes.h"
#include "platform/types/clock.h"
#include "platform/util/datetime_text.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "platform/util/timezone.h"
#include "serialization/reader/nfe_reader.h"
#include "serialization/writer/nfe_writer.h"
#include "services/documents/nota_fiscal.h"
#include "services/orvo_nfe.h"

#include <array>
#include <fstream>
#include <system_error>

namespace orvo {

namespace fs = std::filesystem;

namespace {

// Event files are small; a file beyond this is no event file.
constexpr std::uintmax_t kTamanhoMaximoEvento = 1u << 20;

// Each infEvento element of the text, start tag to end tag.
template <class F> void ParaCadaInfEvento(std::string_view texto, F visitar) {
    constexpr std::string_view kAbre = "<infEvento";
    constexpr std::string_view kFecha = "</infEvento>";
    for (std::size_t pos = texto.find(kAbre); pos != std::string_view::npos;
         pos = texto.find(kAbre, pos + kAbre.size())) {
        // The character after "<infEvento" must end the tag name (">" or whitespace), so a longer
        // name such as "<infEventoX" is skipped; at the very end of the text it reads as '\0' and
        // is skipped too.
        const char depois = pos + kAbre.size() < texto.size() ? texto[pos + kAbre.size()] : '\0';
        if (depois != '>' && depois != ' ' && depois != '\t' && depois != '\r' && depois != '\n')
            continue;
        const std::size_t fim = texto.find(kFecha, pos);
        // An opening tag with no closing tag after it ends the whole scan, since no later opening
        // tag can have a closing tag after it either.
        if (fim == std::string_view::npos)
            return;
        // The visited slice starts at "<infEvento" and stops before "</infEvento>"; the next
        // search resumes just past this opening tag, not past the closing one.
        visitar(texto.substr(pos, fim - pos));
    }
}

// Gives empty text for anything that is not a regular file, whose size cannot be read, that
// exceeds kTamanhoMaximoEvento (1 MiB) or whose read throws, so callers simply find no event in
// it.
std::string LerArquivoPequeno(const fs::path &arquivo) {
    std::error_code ec;
    if (!fs::is_regular_file(arquivo, ec))
        return {};
    const std::uintmax_t tamanho = fs::file_size(arquivo, ec);
    if (ec || tamanho > kTamanhoMaximoEvento)
        return {};
    try {
        return readFile(arquivo);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

// Matches only the literal "<tag>", so an element with attributes or a namespace prefix is not
// found; the first closing tag after it ends the value, e.g. "<cStat>135</cStat>" gives "135".
std::string_view TextoDoCampo(std::string_view texto, std::string_view tag) {
    const std::string abre = "<" + std::string(tag) + ">";
    const std::string fecha = "</" + std::string(tag) + ">";
    const std::size_t inicio = texto.find(abre);
    if (inicio == std::string_view::npos)
        return {};
    const std::size_t valor = inicio + abre.size();
    const std::size_t fim = texto.find(fecha, valor);
    if (fim == std::string_view::npos)
        return {};
    return texto.substr(valor, fim - valor);
}

std::optional<int> FusoDoCampo(std::string_view xml, std::string_view tag) {
    const std::string_view texto = TextoDoCampo(xml, tag);
    // Blank or whitespace-only text gives no offset without calling the parser, and a parser
    // exception also means no offset.
    if (trim(std::string(texto)).empty())
        return std::nullopt;
    try {
        return parseDateTimeText(texto, DateOrder::YearMonthDay).utcOffsetMinutes;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

TDateTime NoFuso(TDateTime valor, std::optional<int> de, std::optional<int> para) {
    // A zero value counts as no date. Example: 10:00 read at -180 and shown at -240 is moved by
    // -240 - (-180) = -60 minutes, to 09:00.
    if (valor == 0 || !de || !para || *de == *para)
        return valor;
    return IncMinute(valor, *para - *de);
}

std::optional<int> FusoConfigurado(const TOrvoNFe *componente, std::string_view uf,
                                   TDateTime valor) {
    const std::string texto =
        componente
            ? utcOffsetTextFor(componente->Configuracoes().WebServices().TimeZoneConf(), uf, valor)
            : utcOffsetTextFor(uf, valor);
    return tryUtcOffsetMinutes(texto);
}

std::optional<int> FusoDaEmissao(const TOrvoNFe *componente, const TNFe &nfe) {
    if (componente != nullptr) {
        // Only the digits of the Id are compared, so an Id with a letter prefix still matches the
        // bare key; an empty key matches only the very same object.
        const std::string chave = onlyDigits(nfe.infNFe.ID);
        const TNotasFiscais &notas = componente->NotasFiscais();
        for (int i = 0; i < notas.Count(); ++i) {
            const NotaFiscal &nota = notas.Items(i);
            const bool mesma = &nota.NFe() == &nfe ||
                               (!chave.empty() && onlyDigits(nota.NFe().infNFe.ID) == chave);
            if (!mesma)
                continue;
            // The first matching document whose dhEmi yields an offset wins; a match without one
            // lets the search go on.
            if (const std::optional<int> fuso = FusoDoCampo(nota.XMLOriginal(), "dhEmi"))
                return fuso;
        }
    }
    // Fallback: the offset that the configured zone gives the issuer's state, taken from its IBGE
    // code, at the emission time.
    return FusoConfigurado(componente, CodigoIBGEParaSiglaUF(nfe.Ide.cUF), nfe.Ide.dEmi);
}

TDateTime HoraDaImpressao(const TOrvoNFe *componente, std::optional<int> fuso) {
    const Clock &relogio = componente ? componente->Relogio() : DefaultClock();
    // With an offset, the result is UTC now plus the offset in minutes, e.g. 15:00 UTC with -180
    // gives 12:00; without one, the clock's local time.
    return fuso ? IncMinute(relogio.UtcNow(), *fuso) : relogio.Now();
}

void AlinharHorariosAoEmitente(TNFe &nfe, std::string_view xml) {
    const std::optional<int> emissao = FusoDoCampo(xml, "dhEmi");
    // dhRecbto is taken only from the text after "<protNFe", so an element of the same name
    // earlier in the XML is not used; without a protocol the time stays as read.
    const std::size_t protocolo = xml.find("<protNFe");
    if (protocolo == std::string_view::npos)
        return;
    nfe.procNFe.dhRecbto =
        NoFuso(nfe.procNFe.dhRecbto, FusoDoCampo(xml.substr(protocolo), "dhRecbto"), emissao);
}

// memoria_ is the fallback for NFe(); lida_ is set only once reading and aligning have succeeded,
// so a failed read never leaves a half-filled model in use.
NotaImpressa::NotaImpressa(NotaFiscal &nota) : memoria_(&nota.NFe()) {
    const std::string &xml = nota.XMLOriginal();
    if (xml.find("<infNFe") == std::string::npos)
        return;
    auto lida = std::make_unique<TNFe>();
    try {
        TNFeR leitor(*lida);
        // The default NFe namespace attribute is stripped from the text handed to the reader
        // before LerXml; any exception from the reader leaves the model in memory in place.
        leitor.Leitor.Arquivo =
            replaceAll(xml, std::string(" xmlns=\"") + NAMESPACE_NFE + "\"", "");
        leitor.LerXml();
    } catch (const std::exception &) {
        return;
    }
    // Times are aligned on the read copy only; the document's own model is not touched here.
    AlinharHorariosAoEmitente(*lida, xml);
    lida_ = std::move(lida);
}

bool CancelamentoNoTexto(std::string_view texto, std::string_view chave) {
    bool cancelada = false;
    ParaCadaInfEvento(texto, [&](std::string_view evento) {
        // Once an accepted cancellation has been found, the remaining events are skipped.
        if (cancelada)
            return;
        const std::string tipo = trim(std::string(TextoDoCampo(evento, "tpEvento")));
        const std::string situacao = trim(std::string(TextoDoCampo(evento, "cStat")));
        const std::string chaveEvento = trim(std::string(TextoDoCampo(evento, "chNFe")));
        // All three conditions must hold within the same infEvento; an empty key never matches.
        cancelada = (tipo == "110111" || tipo == "110112") &&
                    (situacao == "135" || situacao == "136" || situacao == "155") &&
                    !chave.empty() && chaveEvento == chave;
    });
    return cancelada;
}

bool CancelamentoConhecido(const fs::path &arquivoNota, std::string_view chave) {
    if (chave.empty())
        return false;
    // Appended to the invoice's own file.
    try {
        // The invoice's own file is read with no size limit, and a read failure just moves on to
        // the event files.
        if (CancelamentoNoTexto(readFile(arquivoNota), chave))
            return true;
    } catch (const std::exception &) {
    }
    // A path with no folder searches the current directory.
    const fs::path pasta =
        arquivoNota.parent_path().empty() ? fs::path(".") : arquivoNota.parent_path();
    if (CancelamentoNoTexto(LerArquivoPequeno(pasta / (std::string(chave) + "-can.xml")), chave))
        return true;
    // Event files named by the event's Id (type, key, sequence) or by the
    // key in any other way.
    std::error_code ec;
    // A directory error, at opening or while advancing, ends the scan quietly with whatever files
    // were already checked.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        const fs::path &arquivo = it->path();
        const std::string nome = arquivo.filename().string();
        // Only ".xml" files whose name contains the key are read, and the invoice's own file,
        // already checked above, is excluded.
        if (nome.find(chave) == std::string::npos || arquivo.extension() != ".xml" ||
            arquivo.filename() == arquivoNota.filename())
            continue;
        if (CancelamentoNoTexto(LerArquivoPequeno(arquivo), chave))
            return true;
    }
    return false;
}

} // namespace orvo
