#pragma once
// The road of a batch of signed invoices to the authority and back: the
// batch send (enviNFe, synchronous or asynchronous, optionally zipped), the
// receipt query with its wait loop that attaches each protocol to its
// document and stores the processed invoice, the single receipt query, and
// the query of one access key used to settle documents whose answer was lost.

#include "model/proc_nfe.h"
#include "services/messages/ret_cons_reci_dfe.h"
#include "services/messages/ret_cons_sit_nfe.h"
#include "services/messages/ret_env_dfe.h"
#include "services/webservices/nfe_webservice.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

class TNotasFiscais;
class NotaFiscal;

// A protocol as the authority returned it, whichever message carried it.
struct ProtocoloRecebido {
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    std::string chNFe;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    std::string xml; // the protNFe element as received
};

// Sets the protocol fields of the document and, for an authorised protocol,
// builds its nfeProc, makes it the document's XML and stores it by the
// saving rules. When the nfeProc cannot be built, the signed XML stays,
// nothing is stored and EOrvoNFeException is raised.
void AnexarProtocolo(TDFeWebService &servico, TOrvoNFe &componente, NotaFiscal &nota,
                     const ProtocoloRecebido &protocolo, const std::string &versao);

// The waiting between receipt queries (milliseconds); tests replace it.
using Esperar = std::function<void(unsigned milissegundos)>;

// The batch version: the first document's infNFe version, else the configured one.
TpcnVersaoDF VersaoDoLote(const TNotasFiscais &notas, const TConfiguracoesNFe &conf);

// What the batch send, receipt query and single receipt query share: the
// batch version, the address of the first document's model and state.
class TNFeServicoDoLote : public TNFeWebService {
public:
    TNFeServicoDoLote(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais);

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    // Whether the authorisation layouts are in use for the batch.
    bool Autorizacao() const;
    // The consReciNFe asking for `recibo`; a request the writer refuses is
    // never sent.
    std::string PedidoConsultaRecibo(TpcnTipoAmbiente tpAmb, const std::string &recibo);
    // The receipt-query answer, read as received (its protocols go into the
    // nfeProc verbatim); an answer without cStat raises.
    std::unique_ptr<TRetConsReciDFe> LerRetornoRecibo();

    TNotasFiscais &FNotasFiscais;
    TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
    int FcUFLote = 0;
    TpcnModeloDF FModeloLote = TpcnModeloDF::moNFe;
    TLayOut FLayoutAutorizacao = TLayOut::LayNfeAutorizacao;
    TLayOut FLayoutAntigo = TLayOut::LayNfeRecepcao;
};

class TNFeRecepcao : public TNFeServicoDoLote {
public:
    TNFeRecepcao(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais);

    std::string NomeClasse() const override { return "TNFeRecepcao"; }
    void Clear() override;

    std::string Lote() const;
    void SetLote(const std::string &value) { FLote = value; }
    bool Sincrono() const { return FSincrono; }
    void SetSincrono(bool value) { FSincrono = value; }
    bool Zipado() const { return FZipado; }
    void SetZipado(bool value) { FZipado = value; }

    std::string Recibo() const;
    const std::string &versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string &xMotivo() const { return FxMotivo; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    const std::string &Protocolo() const { return FProtocolo; }
    // Set through the lost-answer query, which ends the send as the answer would.
    void DefinirResultado(int cStat, const std::string &protocolo, const std::string &xMotivo);

    // Whether the last answer was read as a receipt (103) to be queried.
    bool RespondeuComRecibo() const { return FRespondeuComRecibo; }
    // The document the protocol of a synchronous answer was for, -1 when the
    // answer carried none (or one for no document of the batch).
    int NotaDoProtocolo() const { return FNotaDoProtocolo; }
    // The protocol of a synchronous answer.
    const ProtocoloRecebido &ProtocoloSincrono() const { return FProtocoloSincrono; }
    bool TemProtocoloSincrono() const { return FTemProtocoloSincrono; }
    // Whether the authorised protocol of a synchronous answer was attached.
    bool ProtocoloAnexado() const { return FProtocoloAnexado; }

    // Largest message accepted, in characters.
    static constexpr std::size_t kTamanhoMaximo = 512000;

protected:
    void PrepararServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;
    std::string PrefixoNomeArquivo() override;

private:
    void LerAssincrono(const TretEnvDFe &ret);
    bool LerSincrono();

    std::string FLote;
    std::string FRecibo;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb{};
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FxMotivo;
    TDateTime FdhRecbto = 0;
    int FTMed = 0;
    std::string FProtocolo;
    bool FSincrono = false;
    bool FZipado = false;
    bool FRespondeuComRecibo = false;
    bool FTemProtocoloSincrono = false;
    bool FProtocoloAnexado = false;
    int FNotaDoProtocolo = -1;
    ProtocoloRecebido FProtocoloSincrono;
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
    std::unique_ptr<TretEnvDFe> FNFeRetorno;
};

// Gzip (no file name, modification time 0, operating system 255) of the
// UTF-8 declared XML, in Base64: the zipped batch message.
std::string CompactarLote(const std::string &dadosMsg);

class TNFeRetRecepcao : public TNFeServicoDoLote {
public:
    TNFeRetRecepcao(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais);

    std::string NomeClasse() const override { return "TNFeRetRecepcao"; }
    void Clear() override;
    // The wait loop: queries until the batch is processed or the attempts are
    // spent, then attaches the protocols.
    bool Executar() override;
    // Attaches each returned protocol whose digest matches its document.
    bool ProcessarProtocolos();

    std::string Recibo() const;
    void SetRecibo(const std::string &value) { FRecibo = value; }
    const std::string &Protocolo() const { return FProtocolo; }
    void SetProtocolo(const std::string &value) { FProtocolo = value; }
    const std::string &ChaveNFe() const { return FChaveNFe; }
    void SetChaveNFe(const std::string &value) { FChaveNFe = value; }
    const std::string &versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string &xMotivo() const { return FxMotivo; }
    int cMsg() const { return FcMsg; }
    const std::string &xMsg() const { return FxMsg; }
    const TRetConsReciDFe &NFeRetorno() const { return *FNFeRetorno; }

    void SetEsperar(Esperar esperar) { FEsperar = std::move(esperar); }
    // Adds a text to the end of Msg.
    void AcrescentarMsg(const std::string &texto) { FPMsg += texto; }

    // Documents of the batch whose outcome the answers left unknown: no
    // protocol came for them, their protocol's digest differs from theirs, or
    // the last answer was lost. Filled by Executar.
    const std::vector<int> &NotasIndefinidas() const { return FNotasIndefinidas; }
    // Set when the last receipt query's answer was lost.
    bool UltimaRespostaPerdida() const { return FUltimaRespostaPerdida; }
    // Texts of protocols that named no document of the batch.
    const std::vector<std::string> &ProtocolosAlheios() const { return FProtocolosAlheios; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;
    std::string PrefixoNomeArquivo() override;
    void EncerrarServico() override;

private:
    bool executarUmaVez();

    std::string FRecibo;
    std::string FProtocolo;
    std::string FChaveNFe;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb{};
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FxMotivo;
    int FcMsg = 0;
    std::string FxMsg;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
    Esperar FEsperar;
    std::vector<int> FNotasIndefinidas;
    std::vector<std::string> FProtocolosAlheios;
    bool FUltimaRespostaPerdida = false;
};

class TNFeRecibo : public TNFeServicoDoLote {
public:
    TNFeRecibo(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais);

    std::string NomeClasse() const override { return "TNFeRecibo"; }
    void Clear() override;

    const std::string &Recibo() const { return FRecibo; }
    void SetRecibo(const std::string &value) { FRecibo = value; }
    const std::string &versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string &xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    const std::string &xMsg() const { return FxMsg; }
    int cMsg() const { return FcMsg; }
    const TRetConsReciDFe &NFeRetorno() const { return *FNFeRetorno; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;

private:
    std::string FRecibo;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb{};
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    std::string FxMsg;
    int FcMsg = 0;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

// One query by access key (consSitNFe): the situation of a key at the
// authority of the key's state and model.
class ConsultaSituacaoNFe : public TNFeWebService {
public:
    explicit ConsultaSituacaoNFe(TOrvoNFe &AOwner);

    std::string NomeClasse() const override { return "TNFeConsulta"; }
    void Clear() override;

    const std::string &Chave() const { return FChave; }
    void SetChave(const std::string &value) { FChave = value; }
    // Environment of the query; the configured one when not set.
    void SetAmbiente(TpcnTipoAmbiente value) { FAmbiente = value; }

    const TRetConsSitNFe &Retorno() const { return *FRetorno; }
    int cStat() const { return FRetorno->cStat; }
    // The protocol of the answer, when it holds one.
    bool TemProtocolo() const { return !FRetorno->XMLprotNFe.empty(); }
    ProtocoloRecebido Protocolo() const;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararParametrosIntegrador() override;
    bool TratarResposta() override;
    std::string PrefixoNomeArquivo() override;
    std::string MontarTagUFSoap() override;

private:
    std::string FChave;
    std::optional<TpcnTipoAmbiente> FAmbiente;
    std::unique_ptr<TRetConsSitNFe> FRetorno;
};

} // namespace orvo
