// The A4 component's event and voiding operations: the events of the linked
// NF-e component paired with their loaded invoices, and its voiding, handed
// to the event and voiding reports.

#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/util/strings.h"
#include "printing/danfe/danfe_rl.h"
#include "printing/events/danfe_evento_rl.h"
#include "printing/events/danfe_inut_rl.h"
#include "services/documents/notas_fiscais.h"
#include "services/events/env_evento.h"
#include "services/orvo_nfe.h"

#include <string>
#include <vector>

namespace orvo {

namespace {

struct EventoComNota {
    const TInfEventoCollectionItem *evento;
    const TNFe *nota;
};

bool MesmaChave(const TInfEventoCollectionItem &evento, const TNFe &nota) {
    return onlyDigits(evento.InfEvento.chNFe) == onlyDigits(nota.infNFe.ID);
}

// The first loaded invoice of the event's key; null when none is loaded.
const TNFe *NotaDoEvento(const TNotasFiscais &notas, const TInfEventoCollectionItem &evento) {
    for (int i = 0; i < notas.Count(); ++i)
        if (MesmaChave(evento, notas.Items(i).NFe()))
            return &notas.Items(i).NFe();
    return nullptr;
}

// Every event, in order, with the invoice it prints with: without ANFe each
// finds its own among the loaded invoices; with ANFe (or nothing loaded)
// they all take ANFe.
std::vector<EventoComNota> EventosComNotas(const TOrvoNFeDANFeRL &danfe, const TNFe *ANFe) {
    std::vector<EventoComNota> pares;
    TOrvoNFe *componente = danfe.OrvoNFe();
    if (componente == nullptr)
        return pares;
    const TNotasFiscais &notas = componente->NotasFiscais();
    const bool procurar = ANFe == nullptr && notas.Count() > 0;
    for (const TInfEventoCollectionItem &evento : componente->EventoNFe().Evento)
        pares.push_back({&evento, procurar ? NotaDoEvento(notas, evento) : ANFe});
    return pares;
}

TOrvoNFe &ComponenteExigido(const TOrvoNFeDANFeRL &danfe) {
    TOrvoNFe *componente = danfe.OrvoNFe();
    if (componente == nullptr)
        throw EOrvoNFeException("Componente OrvoNFe não associado.");
    return *componente;
}

} // namespace

void TOrvoNFeDANFeRL::ImprimirEVENTO(TNFe *ANFe) {
    if (ImprimeEmPDF()) {
        // No printer to print on, or PDF asked for: the PDF files take the
        // print's place; a preview asked for is still shown where it can be.
        ImprimirEVENTOPDF(ANFe);
        if (!MostraPreview || !PodeMostrarPreview())
            return;
    }
    for (const EventoComNota &par : EventosComNotas(*this, ANFe))
        TfrlDANFeEventoRL::Imprimir<TfrlDANFeEventoRLRetrato>(*this, *par.evento, par.nota);
}

void TOrvoNFeDANFeRL::ImprimirEVENTOPDF(TNFe *ANFe) {
    SetArquivoPDF("");
    std::string arquivos;
    for (const EventoComNota &par : EventosComNotas(*this, ANFe)) {
        const std::string arquivo = NomeArquivoPDF(
            GetPathPDF(), onlyDigits(par.evento->InfEvento.id) + "-procEventoNFe.pdf");
        TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(*this, *par.evento, arquivo,
                                                               par.nota);
        // Only the files written so far, also when a later one fails.
        arquivos += (arquivos.empty() ? "" : "\r\n") + arquivo;
        SetArquivoPDF(arquivos);
    }
}

void TOrvoNFeDANFeRL::ImprimirEVENTOPDF(std::string &AStream, TNFe *ANFe) {
    const std::vector<EventoComNota> pares = EventosComNotas(*this, ANFe);
    if (pares.empty())
        return;
    TOrvoNFe &componente = *OrvoNFe();
    if (ANFe == nullptr && componente.NotasFiscais().Count() > 0) {
        for (const EventoComNota &par : pares)
            TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(*this, *par.evento, &AStream,
                                                                   par.nota);
        return;
    }
    // One event: the invoice's own, else the first one alone.
    const TInfEventoCollectionItem *escolhido = nullptr;
    if (ANFe != nullptr)
        for (const EventoComNota &par : pares)
            if (MesmaChave(*par.evento, *ANFe)) {
                escolhido = par.evento;
                break;
            }
    if (escolhido != nullptr)
        TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(*this, *escolhido, &AStream, ANFe);
    else
        TfrlDANFeEventoRL::SalvarPDF<TfrlDANFeEventoRLRetrato>(*this, *pares.front().evento,
                                                               &AStream, nullptr);
}

void TOrvoNFeDANFeRL::ImprimirINUTILIZACAO(TNFe *ANFe) {
    TOrvoNFe &componente = ComponenteExigido(*this);
    if (ImprimeEmPDF()) {
        ImprimirINUTILIZACAOPDF(ANFe);
        if (!MostraPreview || !PodeMostrarPreview())
            return;
    }
    TfrmNFeDAInutRL::Imprimir<TfrmNFeDAInutRLRetrato>(*this, componente.InutNFe(), ANFe);
}

void TOrvoNFeDANFeRL::ImprimirINUTILIZACAOPDF(TNFe *ANFe) {
    TOrvoNFe &componente = ComponenteExigido(*this);
    const std::string arquivo =
        NomeArquivoPDF(GetPathPDF(), onlyDigits(componente.InutNFe().ID) + "-procInutNFe.pdf");
    // Named only once written: a file that failed is no file of this run.
    SetArquivoPDF("");
    TfrmNFeDAInutRL::SalvarPDF<TfrmNFeDAInutRLRetrato>(*this, componente.InutNFe(), arquivo, ANFe);
    SetArquivoPDF(arquivo);
}

void TOrvoNFeDANFeRL::ImprimirINUTILIZACAOPDF(std::string &AStream, TNFe *ANFe) {
    TOrvoNFe &componente = ComponenteExigido(*this);
    TfrmNFeDAInutRL::SalvarPDF<TfrmNFeDAInutRLRetrato>(*this, componente.InutNFe(), &AStream, ANFe);
}

} // namespace orvo
