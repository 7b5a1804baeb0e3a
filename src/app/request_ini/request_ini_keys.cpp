/*
 * Reads and writes the keys of a request INI (ProfileFile) that the host passes to an operation:
 * the access key, the cancellation and correction-letter requests, and the protocols and outcome
 * written back after the operation. Readers fill the request structs with fixed defaults for
 * missing keys. Writers only set keys, through WriteString or a single WriteStrings call.
 */
#include "app/request_ini/request_ini_keys.h"

#include "app/request_ini/request_values.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"

#include <vector>

namespace orvo {

std::string readAccessKeyId(const ProfileFile &ini) {
    return ini.ReadString("CHAVEACESSO", "ID", "");
}

bool hasAuthorisationProtocol(const ProfileFile &ini) {
    // A protocol that is only whitespace counts as absent.
    return !trim(ini.ReadString("ProtocoloRecebimento", "nProt", "")).empty();
}

CancellationRequest readCancellationRequest(const ProfileFile &ini) {
    CancellationRequest r;
    r.chave = readAccessKeyId(ini);
    // Read as written, without the trim used by hasAuthorisationProtocol.
    r.protocolo = ini.ReadString("ProtocoloRecebimento", "nProt", "");
    r.cnpj = ini.ReadString("emit", "CNPJ", "");
    r.numero = ini.ReadString("ide", "nNF", "0");
    r.justificativa = ini.ReadString("Motivo", "Msg", "Desistencia de Compra do Cliente.");
    return r;
}

void requireCorrectionLetter(const ProfileFile &ini) {
    // The section is checked first, so a file without [cce] gets the message naming the section
    // rather than the key.
    if (!ini.SectionExists("cce"))
        throw EPedidoSemCartaDeCorrecao(
            "O arquivo não é um pedido de carta de correção: falta a seção [cce] com a chave "
            "de acesso da NF-e em cceChave.");
    if (trim(ini.ReadString("cce", "cceChave", "")).empty())
        throw EPedidoSemCartaDeCorrecao(
            "O arquivo não é um pedido de carta de correção: [cce] cceChave (a chave de acesso "
            "da NF-e) não foi informada.");
}

std::string readCorrectionLetterNumber(const ProfileFile &ini) {
    return ini.ReadString("cce", "cceNumNF", "0");
}

CorrectionLetterRequest readCorrectionLetterRequest(const ProfileFile &ini) {
    CorrectionLetterRequest r;
    r.numero = readCorrectionLetterNumber(ini);
    r.ambiente =
        readHostCode<TpcnTipoAmbiente>("cce", "cceAmb", ini.ReadString("cce", "cceAmb", ""), "2");
    r.chave = ini.ReadString("cce", "cceChave", "");
    // Missing numbers default to 43 for cceUF and 1 for cceSeqEvento.
    r.cOrgao = requestNumber(ini, "cce", "cceUF", 43);
    r.cnpj = ini.ReadString("cce", "cceCNPJ", "");
    r.nSeqEvento = requestNumber(ini, "cce", "cceSeqEvento", 1);
    r.correcao = ini.ReadString("cce", "cceCorrecao", "");
    return r;
}

void writeAccessKey(ProfileFile &ini, std::string_view chave) {
    ini.WriteString("ChaveAcesso", "id", chave);
}

bool isDenialStatus(int cStat) {
    // Only these five codes mark a denial; every other value, including success, is written back
    // as "Não".
    return cStat == 110 || cStat == 205 || cStat == 234 || cStat == 301 || cStat == 302;
}

std::string writeBackDateTime(TDateTime value) {
    return formatDateTime("dd/mm/yyyy - hh:nn", value);
}

void writeIssueOutcome(ProfileFile &ini, std::string_view chave, std::string_view protocolo,
                       TDateTime agora, int cStatRetorno, std::string_view xMotivoRetorno) {
    const std::string nProt(protocolo);
    // The same protocol is written both as the receipt number and as the authorisation protocol.
    std::vector<ProfileFile::Entry> entries = {
        {"ChaveAcesso", "id", std::string(chave)},
        {"recibo", "nRec", nProt},
        {"ProtocoloRecebimento", "nProt", nProt},
        {"ProtocoloRecebimento", "DataHora", writeBackDateTime(agora)},
    };
    if (isDenialStatus(cStatRetorno)) {
        entries.push_back({"ProtocoloRecebimento", "NotaDenegada", "Sim"});
        // The reason joins code and text with a hyphen: 110 and "X" give "110-X".
        entries.push_back({"ProtocoloRecebimento", "MotivoDenegada",
                           std::to_string(cStatRetorno) + "-" + std::string(xMotivoRetorno)});
    } else {
        entries.push_back({"ProtocoloRecebimento", "NotaDenegada", "Não"});
    }
    // All entries are handed over in a single call, after the denial keys have been added.
    ini.WriteStrings(entries);
}

void writeCancellationProtocol(ProfileFile &ini, std::string_view protocolo) {
    // The cancellation and correction-letter protocols go to sections of their own, so writing one
    // never overwrites the issue protocol in ProtocoloRecebimento.
    ini.WriteString("protocoloCancelamento", "nProt", protocolo);
}

void writeCorrectionLetterProtocol(ProfileFile &ini, std::string_view protocolo) {
    ini.WriteString("protocoloCCE", "nProt", protocolo);
}

} // namespace orvo
