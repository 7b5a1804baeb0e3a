#pragma once
// TOrvoNFe: the NF-e component, the one object through which the program
// issues, queries and prints NF-e and NFC-e documents. Over the base
// component it adds the document collection, the link to one print
// component, the component status, the NF-e service and schema names, the
// NFC-e QR-code texts and the contingency key.

#include "model/codes/nfe_layout_codes.h"
#include "model/nfe.h"
#include "platform/exceptions.h"
#include "security/config/configuracoes_nfe.h"
#include "security/frame/orvo_dfe.h"
#include "services/documents/notas_fiscais.h"
#include "services/events/env_evento.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvo {

class DANFeReportBase;
class TWebServices;
class TinutNFe;

// The correction letters EnviarCartaCorrecao sends.
class TCartaCorrecao {
public:
    TEventoNFe &CCe() { return FCCe; }
    const TEventoNFe &CCe() const { return FCCe; }

private:
    TEventoNFe FCCe;
};

class TOrvoNFe : public TOrvoDFe {
public:
    // With the default security facade.
    TOrvoNFe();
    // With the given facade (tests pass their own).
    explicit TOrvoNFe(std::unique_ptr<FrameSecurityFacade> ssl);
    ~TOrvoNFe() override;

    // The configuration tree of this component (NF-e flavour).
    static std::unique_ptr<TConfiguracoesNFe> CriarConfiguracoes(TOrvoDFe &dono);
    TConfiguracoesNFe &Configuracoes() {
        return static_cast<TConfiguracoesNFe &>(TOrvoDFe::Configuracoes());
    }
    const TConfiguracoesNFe &Configuracoes() const {
        return static_cast<const TConfiguracoesNFe &>(TOrvoDFe::Configuracoes());
    }

    TNotasFiscais &NotasFiscais() { return *FNotasFiscais; }
    const TNotasFiscais &NotasFiscais() const { return *FNotasFiscais; }
    TEventoNFe &EventoNFe() { return *FEventoNFe; }
    TCartaCorrecao &CartaCorrecao() { return *FCartaCorrecao; }
    TWebServices &WebServices() { return *FWebServices; }
    // A voiding read from a stored file, for the voiding report.
    TinutNFe &InutNFe() { return *FInutNFe; }

    // --- Batch send ------------------------------------------------------------

    // Signs, validates and sends every loaded document; prints the authorised
    // ones when asked and a print component is linked. True when some
    // document was authorised; every failure raises.
    bool Enviar(std::int64_t ALote, bool Imprimir = true, bool Sincrono = false,
                bool Zipado = false);
    bool Enviar(const std::string &ALote, bool Imprimir = true, bool Sincrono = false,
                bool Zipado = false);

    // --- Query by key and events ------------------------------------------------

    // Queries one key (the loaded documents are discarded first) or, with an
    // empty key, every loaded document. The answers are not examined: the
    // query service holds them. True unless a call raises.
    bool Consultar(const std::string &AChave = "", bool AExtrairEventos = false);
    // Queries each loaded document and cancels it in a batch of its own (all
    // with the same batch number). Raises with the authority's reason when
    // an answer was read, else with the failure's own message.
    bool Cancelamento(const std::string &AJustificativa, std::int64_t ALote = 0);
    // Sends the correction letters of CartaCorrecao as the event batch.
    bool EnviarCartaCorrecao(std::int64_t idLote);
    // Completes the event batch from the loaded documents and sends it.
    bool EnviarEvento(std::int64_t idLote);
    // Voids the range of numbers of the configured model; every failure
    // raises. Always true.
    bool Inutilizar(const std::string &ACNPJ, const std::string &AJustificativa, int AAno,
                    int ASerie, int ANumInicial, int ANumFinal);

    // --- Distribution and NFC-e security codes ----------------------------------

    // Queries, creates or revokes an NFC-e security code; an answer other
    // than 150 to 153 raises with the authority's reason.
    bool AdministrarCSC(const std::string &ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                        const std::string &ACodigoCSC);
    // The documents of interest to the taxpayer: one NSU when ANSU is set,
    // else the key when AchNFe is set, else those after AultNSU. Named and
    // saved by configuration; an answer other than 137 or 138 raises with the
    // authority's reason.
    bool DistribuicaoDFe(int AcUFAutor, const std::string &ACNPJCPF, const std::string &AultNSU,
                         const std::string &ANSU, const std::string &AchNFe);
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string &ACNPJCPF,
                                  const std::string &AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string &ACNPJCPF, const std::string &ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string &ACNPJCPF,
                                    const std::string &AchNFe);

    // Replaces the buffer with the event batch's XML (generated first when
    // empty) as Windows-1252 text. Always true.
    bool GravarStream(std::string &AStream);

    // Mails the event batch's XML, as "<digits of the first event's Id>-
    // procEventoNFe.xml", with its PDF from the linked print component and
    // the files of Anexos.
    void EnviarEmailEvento(const std::string &sPara, const std::string &sAssunto,
                           const std::vector<std::string> &sMensagem = {},
                           const std::vector<std::string> &sCC = {},
                           const std::vector<std::string> &Anexos = {},
                           const std::vector<std::string> &sReplyTo = {});

    // The linked print component's event and voiding reports.
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();

    // --- Status and print component ------------------------------------------

    TStatusOrvoNFe Status() const { return FStatus; }
    // Stores a new value and calls OnStatusChange; the same value calls nothing.
    void SetStatus(TStatusOrvoNFe stNewStatus);

    // The linked print component; null when none is linked (not owned).
    DANFeReportBase *DANFE() const { return FDANFE; }
    // Links `value` (null unlinks), keeping the print component's own link
    // in step; a previous print component is unlinked.
    void SetDANFE(DANFeReportBase *value);

    // --- Status codes of the authority's answers -------------------------------

    static bool CstatConfirmada(int AValue) { return AValue == 100 || AValue == 150; }
    static bool CstatProcessado(int AValue) { return AValue == 100 || AValue == 150; }
    static bool CstatCancelada(int AValue) {
        return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
    }

    // --- Services, versions and schemas -----------------------------------------

    // Whether the authorisation layouts apply: model 65 at 3.10 unless the
    // state is 13; otherwise from version 3.10 on.
    static bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo);

    using TOrvoDFe::LerServicoDeParams;
    using TOrvoDFe::LerVersaoDeParams;
    // Address, version, WSDL service and SOAP action of a layout for the
    // configured model, state (or contingency authorizer) and environment.
    void LerServicoDeParams(TLayOut LayOutServico, double &Versao, std::string &URL,
                            std::string &Servico, std::string &SoapAction);
    // The version the address table gives for the layout, as "0.00".
    std::string LerVersaoDeParams(TLayOut LayOutServico);

    // Schema base name of the message sent to the service; empty for a name
    // that is no service.
    std::string NomeSchemaDoServico(const std::string &NomeServico) override;
    // Full name of the schema file of a service message; empty when the
    // layout has no message schema.
    std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    // Full name of the schema file of an event's detail (the file need not
    // exist); empty for version 0.
    std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);
    // Kind of an XML text: invoice, cancellation, voiding or event type.
    static TSchemaNFe IdentificaSchema(const std::string &AXML);

    // "NFe" or "NFCe" by the configured model.
    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override;

    // Status stNFeEmail around the base component's mail sending, stIdle
    // afterwards in every case.
    void EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                     const std::vector<std::string> &sMensagem,
                     const std::vector<std::string> &sCC = {},
                     const std::vector<std::string> &Anexos = {},
                     const std::string *StreamNFe = nullptr, const std::string &NomeArq = "",
                     const std::vector<std::string> &sReplyTo = {},
                     const std::vector<std::string> &sBCC = {}) override;

    // --- NFC-e QR code and contingency key --------------------------------------

    // veqr000 for layouts up to 3.10; from 4.00 the version given, at least veqr100.
    static TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode,
                                                TpcnVersaoDF AVersaoXML);
    // The NFC-e consultation address of a state and environment.
    std::string GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao);
    // The QR-code address of an NFC-e, from its model. Versions 1 and 2 need
    // Geral.CSC (EOrvoNFeException "CSC (token) da NFC-e não configurado."
    // without it); version 3 offline signs with the certificate.
    std::string GetURLQRCode(const TNFe &FNFe);
    // The same from explicit values. vNF and vICMS are written with two
    // decimals as the XML carries them; the recipient type of a version-3
    // offline code follows from the digits of Destinatario (14: CNPJ, 11:
    // CPF, any other non-empty text: foreign id).
    std::string GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string &AChaveNFe,
                             const std::string &Destinatario, TDateTime DataHoraEmissao,
                             Currency ValorTotalNF, Currency ValorTotalICMS,
                             const std::string &DigestValue, double Versao);
    // Raises the CSC message when an NFC-e of that layout version would need
    // the CSC and none is configured.
    void VerificarCSC(double VersaoLayout);
    // The 36-digit contingency key of a document.
    static std::string GerarChaveContingencia(const TNFe &FNFe);

private:
    DANFeReportBase &DANFEExigido();

    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TinutNFe> FInutNFe;
    std::unique_ptr<TWebServices> FWebServices;
    TStatusOrvoNFe FStatus = TStatusOrvoNFe::stIdle;
    DANFeReportBase *FDANFE = nullptr;
};

// Check digit of a 35-digit contingency key: true only when the text holds
// exactly 35 digits; a position without a digit stops the sum, and then the
// digit is 0.
bool DigitoChaveContingencia(const std::string &chave, int &digito);

} // namespace orvo
