/*
 * Assembles an invoice's nfeProc document into Gerador. With neither text set, LerDosArquivos
 * first loads the invoice from PathNFe. It takes the protocol from the fields, a stored receipt
 * answer or a stored situation answer. Each missing piece is recorded as an alert in Gerador
 * rather than thrown. GerarXML writes nothing when an alert exists or a text is missing. Otherwise
 * it writes the declaration, the nfeProc group with version and namespace, the NFe element and the
 * protocol.
 */
#include "services/processed/proc_nfe.h"

#include "platform/util/files.h"
#include "platform/util/strings.h"
#include "serialization/reader/leitor.h"
#include "serialization/writer/nfe_writer.h"
#include "services/messages/message_util.h"
#include "services/processed/protocolo.h"

#include <filesystem>

namespace orvo {

namespace {

constexpr const char *kNaoEncontrado = "Arquivo não encontrado";
constexpr const char *kSemValor = "Nenhum valor informado";

// The error_code overload means a missing or inaccessible path yields false instead of throwing.
bool Existe(const std::string &caminho) {
    std::error_code erro;
    return !caminho.empty() && std::filesystem::is_regular_file(caminho, erro);
}

} // namespace

bool MontadorProcNFe::GerarXML() {
    // Alerts from an earlier run are cleared so they cannot fail this one.
    Gerador.ListaDeAlertas.clear();
    if (Proc.XML_NFe.empty() && Proc.XML_prot.empty())
        LerDosArquivos();

    // The invoice element must begin "<NFe xmlns". Otherwise this is empty and nothing is written.
    const std::string nfe = processado::ElementoDoDocumento(Proc.XML_NFe, "NFe");
    if (!Gerador.ListaDeAlertas.empty() || nfe.empty() || Proc.XML_prot.empty()) {
        // A half-built text must never stand in for the signed invoice.
        Gerador.ArquivoFormatoXML.clear();
        return false;
    }

    Gerador.ArquivoFormatoXML.clear();
    Gerador.ReiniciarNiveis();
    Gerador.wTexto("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Gerador.wGrupo("nfeProc versao=\"" + mensagens::EscaparAtributo(Proc.Versao) + "\" xmlns=\"" +
                   NAMESPACE_NFE + "\"");
    Gerador.wTexto(nfe);
    Gerador.wTexto(Proc.XML_prot);
    Gerador.wGrupo("/nfeProc");
    // An alert raised while writing makes the result false even though the text was produced.
    return Gerador.ListaDeAlertas.empty();
}

void MontadorProcNFe::LerDosArquivos() {
    std::string nfe;
    if (Existe(Proc.PathNFe))
        nfe = readFile(Proc.PathNFe);
    else
        Gerador.wAlerta("XR04", "NFE", "NFE", kNaoEncontrado);
    // A missing invoice file leaves the text empty, so the key is empty too and a second alert
    // follows.
    Proc.chNFe = processado::ChaveDoDocumento(nfe, "NFe");
    if (Proc.chNFe.empty())
        Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", kSemValor);

    const bool recibo = !Proc.PathRetConsReciNFe.empty();
    const bool consulta = !Proc.PathRetConsSitNFe.empty();
    std::string protocolo;
    if (!recibo && !consulta) {
        // From fields, a protocol is built only if either the key or the number is known.
        if (!Proc.chNFe.empty() || !Proc.nProt.empty())
            protocolo = ProtocoloDosCampos();
        else
            Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kNaoEncontrado);
    } else if (recibo && !consulta) {
        if (Existe(Proc.PathRetConsReciNFe))
            protocolo = ProtocoloDoRecibo();
        else
            Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kNaoEncontrado);
    } else if (consulta && !recibo) {
        if (Existe(Proc.PathRetConsSitNFe))
            protocolo = processado::ProtocoloDaConsulta(readFile(Proc.PathRetConsSitNFe), "NFe",
                                                        Proc.Versao);
        else
            Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kNaoEncontrado);
    }
    // These are stored even when empty. If the invoice text was set, a later call will not gather
    // again.
    Proc.XML_NFe = nfe;
    Proc.XML_prot = protocolo;
}

std::string MontadorProcNFe::ProtocoloDoRecibo() {
    TLeitor leitor;
    leitor.Arquivo = readFile(Proc.PathRetConsReciNFe);
    // Takes the n-th protNFe of the answer, counting from 1, until the reader returns nothing.
    for (int n = 1;; ++n) {
        const std::string protocolo = leitor.rExtrai(1, "protNFe", "", n);
        if (protocolo.empty())
            return {};
        // Only the protocol of this invoice's key may be taken.
        const std::string chave = leitor.rCampo(TpcnTipoCampo::tcStr, "chNFe").AsString();
        if (!Proc.chNFe.empty() && chave == Proc.chNFe) {
            Proc.nProt = leitor.rCampo(TpcnTipoCampo::tcStr, "nProt").AsString();
            if (!trim(Proc.nProt).empty()) {
                // Clearing drops only the alerts left by earlier non-matching protocols. A match
                // needs a non-empty key, and that needs the invoice file, so no earlier alert of
                // LerDosArquivos can be present.
                Gerador.ListaDeAlertas.clear();
                return protocolo;
            }
        }
        // Each protocol of another key, or with a blank number, adds an alert. If none matches,
        // the alerts remain and the protocol is empty.
        Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", kSemValor);
    }
}

std::string MontadorProcNFe::ProtocoloDosCampos() {
    processado::CamposProtocolo campos{Proc.tpAmb, Proc.verAplic, Proc.chNFe, Proc.dhRecbto,
                                       Proc.nProt, Proc.digVal,   Proc.cStat, Proc.xMotivo,
                                       Proc.cMsg,  Proc.xMsg};
    // Versions are compared as text: "3.10" and "4.00" get an offset, while "2.00" gets none.
    const std::string offset =
        Proc.Versao >= "3.10" ? processado::FusoDoProtocolo(campos, FusoHorario) : std::string();
    return processado::ProtocoloDosCampos("NFe", Proc.Versao, campos, offset);
}

} // namespace orvo
