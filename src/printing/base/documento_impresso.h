#pragma once
// What a printed document shows is what its filed XML says: the invoice as
// authorised, its times in the issuer's zone, and the cancellation when one
// is known for its key.

#include "model/nfe.h"
#include "platform/types/datetime.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

class NotaFiscal;
class TOrvoNFe;

// The text of the first element `tag` (no prefix, no attributes) in `xml`;
// empty when there is none.
std::string_view TextoDoCampo(std::string_view xml, std::string_view tag);

// The UTC offset (minutes) of the first date-time of element `tag` in `xml`;
// empty when there is no such element or its text carries no offset.
std::optional<int> FusoDoCampo(std::string_view xml, std::string_view tag);

// `valor`, a clock time read in zone `de`, as the clock of zone `para` shows
// it; unchanged when either offset is unknown or the value is no date.
TDateTime NoFuso(TDateTime valor, std::optional<int> de, std::optional<int> para);

// The offset (minutes) that the time-zone setting of `componente` (the
// process-wide one without a component) gives the state `uf` at the local
// date-time `valor`: the offset the writers put on such a time.
std::optional<int> FusoConfigurado(const TOrvoNFe *componente, std::string_view uf,
                                   TDateTime valor);

// The offset of the emission time of `nfe`: the one its own dhEmi carries
// (in the XML of the component's document that is `nfe` or has its key),
// else the one its dhEmi is written with.
std::optional<int> FusoDaEmissao(const TOrvoNFe *componente, const TNFe &nfe);

// The current time as the clock of the zone `fuso` shows it, read from
// the clock of `componente` (the system's without a component); the clock's
// local time when the offset is unknown. What a document prints as the time
// it was printed, so that it stands in the document's own zone.
TDateTime HoraDaImpressao(const TOrvoNFe *componente, std::optional<int> fuso);

// The authorisation time of `nfe` (read from `xml`, its processed XML) moved
// into the zone of its emission time, so that both are printed in the
// issuer's zone whatever zone the authority answered in.
void AlinharHorariosAoEmitente(TNFe &nfe, std::string_view xml);

// The invoice of `nota` as its XML says it (the processed XML after
// authorisation: what the authority authorised, with the texts the layout
// imposes in homologation), its times aligned as above; the model in memory
// when the document has no XML that reads.
class NotaImpressa {
public:
    explicit NotaImpressa(NotaFiscal &nota);
    TNFe *NFe() { return lida_ ? lida_.get() : memoria_; }

private:
    TNFe *memoria_;
    std::unique_ptr<TNFe> lida_;
};

// Whether `texto` holds an accepted cancellation (110111, or 110112 by
// substitution; status 135, 136 or 155) of the invoice of `chave`: a
// procEventoNFe, a retEvento or the answer's infEvento, also when appended
// after other XML.
bool CancelamentoNoTexto(std::string_view texto, std::string_view chave);

// Whether the cancellation of the invoice `chave` is known from its filed
// XML `arquivoNota` (appended to it) or from an event file beside it: key +
// "-can.xml", or any XML file whose name holds the key.
bool CancelamentoConhecido(const std::filesystem::path &arquivoNota, std::string_view chave);

} // namespace orvo
