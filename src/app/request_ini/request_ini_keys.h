#pragma once
// The request-file keys of the operations other than issuing (cancellation,
// correction letter, viewing) and the keys every operation writes back.

#include "model/codes/codes.h"
#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/types/profile_file.h"

#include <string>
#include <string_view>

namespace orvo {

// ---------------------------------------------------------------- read

// [CHAVEACESSO] "ID": the access key a host gave or an earlier issuing wrote.
std::string readAccessKeyId(const ProfileFile &ini);

// A non-blank [ProtocoloRecebimento] "nProt": the invoice was authorised.
bool hasAuthorisationProtocol(const ProfileFile &ini);

struct CancellationRequest {
    std::string chave;         // [CHAVEACESSO] ID
    std::string protocolo;     // [ProtocoloRecebimento] nProt
    std::string cnpj;          // [emit] CNPJ, as written
    std::string numero;        // [ide] nNF, for the error file's name
    std::string justificativa; // [Motivo] Msg
};
CancellationRequest readCancellationRequest(const ProfileFile &ini);

struct CorrectionLetterRequest {
    std::string numero;                                          // cceNumNF
    TpcnTipoAmbiente ambiente = TpcnTipoAmbiente::taHomologacao; // cceAmb
    std::string chave;                                           // cceChave
    int cOrgao = 43;                                             // cceUF
    std::string cnpj;                                            // cceCNPJ
    int nSeqEvento = 1;                                          // cceSeqEvento
    std::string correcao;                                        // cceCorrecao
};
// A file given as a correction letter that is none: it has no [cce] section,
// or no cceChave there. Nothing of it is sent, and it is left where it is.
class EPedidoSemCartaDeCorrecao : public EOrvoException {
public:
    using EOrvoException::EOrvoException;
};
// Raises EPedidoSemCartaDeCorrecao, naming the section and the key, when the
// file has no [cce] section or its "cceChave" is absent or blank.
void requireCorrectionLetter(const ProfileFile &ini);

// [cce] "cceNumNF" (default "0"): read before anything else, so that a
// request refused for a value still names its error file.
std::string readCorrectionLetterNumber(const ProfileFile &ini);
// A number in cceUF or cceSeqEvento that is no integer, or a cceAmb that is
// no environment code, raises EConvertError naming the section and the key.
CorrectionLetterRequest readCorrectionLetterRequest(const ProfileFile &ini);

// ---------------------------------------------------------------- written back

// [ChaveAcesso] "id": the 44 digits of the generated key, before sending.
void writeAccessKey(ProfileFile &ini, std::string_view chave);

// The receipt statuses that deny an invoice: 110, 205, 234, 301, 302.
bool isDenialStatus(int cStat);

// "DD/MM/YYYY - HH:MM".
std::string writeBackDateTime(TDateTime value);

// An accepted or denied issuing, in one save of the file: [ChaveAcesso] "id"
// the access key again, [recibo] "nRec" and [ProtocoloRecebimento] "nProt"
// the protocol of the send step, "DataHora" the moment, "NotaDenegada" "Sim"
// or "Não" by the receipt status and, when denied, "MotivoDenegada" the
// status, "-" and the reason.
void writeIssueOutcome(ProfileFile &ini, std::string_view chave, std::string_view protocolo,
                       TDateTime agora, int cStatRetorno, std::string_view xMotivoRetorno);

// [protocoloCancelamento] "nProt" of an accepted cancellation.
void writeCancellationProtocol(ProfileFile &ini, std::string_view protocolo);

// [protocoloCCE] "nProt" of an accepted correction letter.
void writeCorrectionLetterProtocol(ProfileFile &ini, std::string_view protocolo);

} // namespace orvo
