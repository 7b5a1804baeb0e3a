#pragma once
// TEventoNFe: a batch of events and its request message envEvento. The
// writer never stops on bad data: problems become alert lines. The batch can
// also be loaded from an event XML text or file and from the event INI form.

#include "platform/util/timezone.h"
#include "serialization/dom/xml_writer.h"
#include "services/events/evento_class.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvo {

class TOrvoXmlNode;

// The writer's options plus the time-zone setting of its date-time texts.
class TEventoNFeOpcoes : public TOrvoXmlWriterOptions {
public:
    // Copied from the configuration by the caller; without one the
    // process-wide setting gives the offsets.
    std::optional<TTimeZoneConf> TimeZoneConf;
};

class TEventoNFe : public TOrvoXmlWriter {
public:
    TEventoNFe();

    std::int64_t idLote = 0;
    TInfEventoCollection Evento;
    // Written in every versao attribute and in verEvento.
    std::string Versao;

    TEventoNFeOpcoes &Opcoes();
    // Copies the values of the given options into the writer's own.
    void SetOpcoes(const TEventoNFeOpcoes &value) { Opcoes() = value; }

    // The last text GerarXml produced: one line, no declaration.
    const std::string &XmlEnvio() const { return FXmlEnvio; }

    // Builds envEvento from idLote, Versao and every event, stores each
    // event's Id in InfEvento.id and the text in XmlEnvio. Always true.
    bool GerarXml() override;

    // The request file name of a batch of this type. Raises EventoException
    // for types without one.
    std::string ObterNomeArquivo(TpcnTpEvento tpEvento) const;

    // Appends the event of a stored event file (see LerXMLFromString).
    bool LerXML(const std::string &CaminhoArquivo);
    // Appends one event read from an event message (procEventoNFe, evento,
    // envEvento or retEnvEvento) with its signature values and its first
    // answer. The event is appended even when the text does not read; the
    // result says whether it did.
    bool LerXMLFromString(const std::string &AXML);
    // Replaces the batch with the events of an event INI, given as its text
    // or as a file path. With CCe every event is a correction letter.
    // Raises Exception when the argument is neither usable text nor an
    // existing file, and EConvertError naming the section and the key when
    // a number (an integer, a value, a quantity, a coordinate) is written but
    // is no number of its kind ("." the only decimal mark).
    bool LerFromIni(const std::string &AIniString, bool CCe = false);

protected:
    std::unique_ptr<TOrvoXmlWriterOptions> CriarOpcoes() override;

private:
    std::string DataHoraComFuso(TDateTime valor, const std::string &uf);
    std::string DataHoraDoOrgao(TDateTime valor, int codigoUF);
    void GerarInfEvento(TOrvoXmlNode &evento, TInfEventoCollectionItem &item);
    void GerarAutor(TOrvoXmlNode &infEvento, const TInfEvento &inf);
    void GerarDetEvento(TOrvoXmlNode &infEvento, const TInfEvento &inf);
    void GerarEPEC(TOrvoXmlNode &det, const TInfEvento &inf);
    void GerarDestinatario(TOrvoXmlNode &dest, const TDestinatario &destinatario);
    void GerarDetPag(TOrvoXmlNode &det, const TdetPagCollectionItem &pag);
    void Anexar(TOrvoXmlNode &pai, std::unique_ptr<TOrvoXmlNode> filho);

    std::string FXmlEnvio;
};

} // namespace orvo
