#pragma once
// TNFeConsulta: the situation of one invoice by its access key. Besides
// reporting the status it brings a loaded document with the same key up to
// date (protocol or cancellation, nfeProc), builds the combined text of the
// invoice with its events and, when asked, stores each event of the answer
// in its own procEventoNFe file.

#include "model/proc_nfe.h"
#include "services/messages/ret_cons_sit_nfe.h"
#include "services/webservices/nfe_recepcao.h"

#include <string>
#include <vector>

namespace orvo {

class TNotasFiscais;
class NotaFiscal;

// The complete procEventoNFe elements of an answer text, in order; blanks and
// line breaks between and after them are left out, and an element cut short
// ends the list.
std::vector<std::string> EventosProcessadosDoTexto(const std::string &texto);

class TNFeConsulta : public ConsultaSituacaoNFe {
public:
    TNFeConsulta(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais);

    std::string NomeClasse() const override { return "TNFeConsulta"; }
    void Clear() override;

    const std::string &NFeChave() const { return Chave(); }
    // Checks the key (EOrvoNFeException "Chave "<value>" inválida.") and
    // stores its digits; the value already held is not examined again.
    void SetNFeChave(const std::string &value);
    bool ExtrairEventos() const { return FExtrairEventos; }
    void SetExtrairEventos(bool value) { FExtrairEventos = value; }

    // The protocol that settles the invoice: the cancellation's, when the
    // answer carries one, else the authorisation's.
    const std::string &Protocolo() const { return FProtocolo; }
    TDateTime DhRecbto() const { return FDhRecbto; }
    const std::string &XMotivo() const { return FXMotivo; }
    const std::string &versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string &RetNFeDFe() const { return FRetNFeDFe; }
    const TProcNFe &protNFe() const { return FprotNFe; }
    const TRetCancNFe &retCancNFe() const { return FretCancNFe; }
    const TRetEventoNFeCollection &procEventoNFe() const { return FprocEventoNFe; }

protected:
    void PrepararServico() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;

private:
    void AtualizarNota(NotaFiscal &nota, const std::vector<std::string> &eventos);
    void GravarEventosDaConsulta(const std::vector<std::string> &eventos);
    std::string NomeDoEvento(const std::string &xml);

    TNotasFiscais &FNotasFiscais;
    bool FExtrairEventos = false;
    std::string FProtocolo;
    TDateTime FDhRecbto = 0;
    std::string FXMotivo;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb{};
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FRetNFeDFe;
    TProcNFe FprotNFe;
    TRetCancNFe FretCancNFe;
    TRetEventoNFeCollection FprocEventoNFe;
};

} // namespace orvo
