#pragma once
// The processed invoice (nfeProc): the signed NFe element followed by its
// protNFe element. The protocol fields live in the model's TProcNFe; this
// builder assembles the document from the two texts, or first gathers them
// from the stored invoice and a stored receipt or query answer, or from the
// protocol fields.

#include "model/proc_nfe.h"
#include "platform/util/timezone.h"
#include "serialization/writer/gerador.h"

namespace orvo {

class MontadorProcNFe {
public:
    // `fuso`: the setting that gives the receipt time's offset when the
    // protocol is written from its fields (the configuration's).
    explicit MontadorProcNFe(TTimeZoneConf fuso = {}) : FusoHorario(std::move(fuso)) {}

    TProcNFe Proc;    // the protocol fields, paths and texts
    TGerador Gerador; // receives the document (ArquivoFormatoXML) and the alerts
    TTimeZoneConf FusoHorario;

    // Copies the fields, paths and texts (not the generator).
    void Assign(const TProcNFe &Source) { Proc = Source; }

    // True when the document was assembled into Gerador.ArquivoFormatoXML
    // with no alert. With neither text set, both are first gathered from the
    // files or fields; every missing piece is an alert. When only one text is
    // set, or the pieces do not give a document, the result is false and the
    // generator's text is empty. Read errors of existing files pass on.
    bool GerarXML();

private:
    void LerDosArquivos();
    std::string ProtocoloDoRecibo();
    std::string ProtocoloDosCampos();
};

} // namespace orvo
