// The NFC-e QR-code and consultation addresses and the contingency key of
// the NF-e component.

#include "platform/util/crypto.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/timezone.h"
#include "security/ssl_facade.h"
#include "services/orvo_nfe.h"

namespace orvo {

namespace {

// Both the version 1 and 2 QR-code builders and VerificarCSC raise this text, so every CSC check
// reports the same message.
constexpr const char *kMensagemSemCSC = "CSC (token) da NFC-e não configurado.";

// Everything a QR-code builder needs, gathered from a model or from the
// explicit values.
struct DadosQRCode {
    // The numeric state code; here it only decides the letter case that hexDoTexto returns.
    int cUF = 0;
    // montarURLQRCode fills this from the address table; the callers leave it empty.
    std::string urlBase;
    std::string chave; // 44 digits
    std::string tpAmb; // "1" or "2"
    std::string destinatario;
    std::string tipoDestinatario; // version 3 offline: "1", "2", "3" or empty
    std::string dhEmi;            // yyyy-mm-ddThh:nn:ss-03:00
    std::string dia;              // dd of the emission
    std::string vNF;              // two decimals, point
    std::string vICMS;
    std::string digVal;
    std::string idCSC; // as configured (six digits)
    std::string csc;
};

// An offline NFC-e is recognised by the 35th character of the key being '9'. A key shorter than 35
// characters counts as online, so the index is never read out of range.
bool offline(const DadosQRCode &d) {
    return d.chave.size() >= 35 && d.chave[34] == '9';
}

// Hexadecimal form of a text; lower case for the states that read it so.
std::string hexDoTexto(const DadosQRCode &d, const std::string &texto) {
    // toHex is asked for upper case. For states 35, 41 and 50 the result is then lowered, and
    // every other state keeps the upper-case form.
    const std::string hex = toHex(texto, true);
    if (d.cUF == 35 || d.cUF == 41 || d.cUF == 50)
        return lowerAscii(hex);
    return hex;
}

std::string sha1Hex(const std::string &texto) {
    // The SHA-1 digest is hex-encoded in upper case for every state; only hexDoTexto lowers
    // letters.
    return toHex(sha1(texto), true);
}

void exigirCSC(const DadosQRCode &d) {
    if (d.csc.empty())
        throw EOrvoNFeException(kMensagemSemCSC);
}

std::string montarVersao1(const DadosQRCode &d) {
    // A missing CSC raises before any address is read or any text is hashed.
    exigirCSC(d);
    // idCSC is normalised to six digits: "1" becomes "000001", and a non-numeric value becomes
    // "000000".
    const std::string idToken = zeroFill(static_cast<long long>(parseIntDef(d.idCSC, 0)), 6);
    std::string texto = "chNFe=" + d.chave + "&nVersao=100&tpAmb=" + d.tpAmb;
    if (!d.destinatario.empty())
        texto += "&cDest=" + d.destinatario;
    texto += "&dhEmi=" + hexDoTexto(d, d.dhEmi) + "&vNF=" + d.vNF + "&vICMS=" + d.vICMS +
             "&digVal=" + hexDoTexto(d, d.digVal) + "&cIdToken=";
    // The text is hashed with the token id and the CSC appended. Only the token id and the hash
    // reach the address; the CSC itself never does.
    const std::string hash = sha1Hex(texto + idToken + d.csc);
    // A base address that already has a query string gets '&' as the joiner, otherwise '?'.
    const std::string junta = d.urlBase.find('?') != std::string::npos ? "&" : "?";
    return d.urlBase + junta + texto + idToken + "&cHashQRCode=" + hash;
}

std::string montarVersao2(const DadosQRCode &d) {
    exigirCSC(d);
    // Unlike version 1, the token id is not zero-filled: "000001" becomes "1".
    const std::string idToken = std::to_string(parseIntDef(d.idCSC, 0));
    std::string texto = d.chave + "|2|" + d.tpAmb + "|";
    // Only offline codes carry the day of emission, the total and the hex digest value; online
    // codes stop after the key, the version marker and the environment.
    if (offline(d))
        texto += d.dia + "|" + d.vNF + "|" + hexDoTexto(d, d.digVal) + "|";
    const std::string hash = sha1Hex(texto + idToken + d.csc);
    // "?p=" is added only when the base address does not already contain it.
    const std::string prefixo = d.urlBase.find("?p=") != std::string::npos ? "" : "?p=";
    return d.urlBase + prefixo + texto + idToken + "|" + hash;
}

std::string montarVersao3(const DadosQRCode &d, TOrvoNFe &componente) {
    // Version 3 uses no CSC at all, which is why VerificarCSC lets it pass without one.
    std::string texto = d.chave + "|3|" + d.tpAmb;
    if (offline(d)) {
        texto += "|" + d.dia + "|" + d.vNF + "|" + d.tipoDestinatario + "|" + d.destinatario;
        // The offline text built so far is signed by the certificate's facade, with SHA-1 output
        // in Base64, and the signature is appended. With no facade the call raises instead of
        // producing an unsigned code.
        TDFeSSL *fachada = componente.SSL().Fachada();
        if (!fachada)
            throw EOrvoNFeException("Certificado indisponível para assinar o QR Code da NFC-e.");
        texto +=
            "|" + fachada->CalcHash(texto, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);
    }
    const std::string prefixo = d.urlBase.find("?p=") != std::string::npos ? "" : "?p=";
    return d.urlBase + prefixo + texto;
}

// The CNPJ/CPF digits take precedence over the foreign id. 14 digits give "1" and 11 digits give
// "2"; otherwise any foreign id gives "3", and with neither the type is empty.
std::string tipoDestinatario(const std::string &cnpjCpf, const std::string &idEstrangeiro) {
    const std::string digitos = onlyDigits(cnpjCpf);
    if (digitos.size() == 14)
        return "1";
    if (digitos.size() == 11)
        return "2";
    if (!idEstrangeiro.empty())
        return "3";
    return {};
}

std::string diaDe(TDateTime data) {
    return formatDateTime("dd", data);
}

// The address of the adjusted version: versions 0 and 1 share the version-1
// layout.
std::string montarURLQRCode(TOrvoNFe &componente, DadosQRCode &d, TpcnVersaoQrCode versaoQR,
                            const std::string &uf, TpcnTipoAmbiente ambiente) {
    // veqr000 looks up the version-1.0 address entry, and every other version looks up the entry
    // of its own number.
    const double numeroVersao =
        versaoQR == TpcnVersaoQrCode::veqr000 ? 1.0 : VersaoQrCodeParaNumero(versaoQR);
    d.urlBase = componente.LerURLDeParams("NFCe", uf, ambiente, "URL-QRCode", numeroVersao);
    switch (versaoQR) {
    case TpcnVersaoQrCode::veqr200:
        return montarVersao2(d);
    case TpcnVersaoQrCode::veqr300:
        return montarVersao3(d, componente);
    // Both veqr000 and veqr100 arrive here and use the version-1 layout.
    default:
        return montarVersao1(d);
    }
}

} // namespace

TpcnVersaoQrCode TOrvoNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode,
                                               TpcnVersaoDF AVersaoXML) {
    // Layouts up to 3.10 always get veqr000, whatever is configured. Later layouts get the
    // configured version raised to at least veqr100, so veqr000 configured with layout 4.00
    // becomes veqr100.
    if (AVersaoXML <= TpcnVersaoDF::ve310)
        return TpcnVersaoQrCode::veqr000;
    return AVersaoQRCode < TpcnVersaoQrCode::veqr100 ? TpcnVersaoQrCode::veqr100 : AVersaoQRCode;
}

std::string TOrvoNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
    bool ok = false;
    const auto versaoQR =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, NumeroParaVersaoDF(ok, Versao));
    // Unlike the QR-code address, the version number is used as it is, with no mapping of veqr000
    // to 1.0.
    return LerURLDeParams("NFCe", CodigoIBGEParaSiglaUF(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                          VersaoQrCodeParaNumero(versaoQR));
}

void TOrvoNFe::VerificarCSC(double VersaoLayout) {
    bool ok = false;
    const auto versaoQR = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode,
                                              NumeroParaVersaoDF(ok, VersaoLayout));
    // Only versions 1 and 2 hash with the CSC, so a version-3 NFC-e passes this check without one.
    if (versaoQR != TpcnVersaoQrCode::veqr300 && Configuracoes().Geral().CSC().empty())
        throw EOrvoNFeException(kMensagemSemCSC);
}

std::string TOrvoNFe::GetURLQRCode(const TNFe &FNFe) {
    bool ok = false;
    const auto versaoQR = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode,
                                              NumeroParaVersaoDF(ok, FNFe.infNFe.Versao));
    const auto &geral = Configuracoes().Geral();
    const std::string uf = CodigoIBGEParaSiglaUF(FNFe.Ide.cUF);

    DadosQRCode d;
    d.cUF = FNFe.Ide.cUF;
    // onlyDigits drops any letter prefix of the Id and leaves the key digits.
    d.chave = onlyDigits(FNFe.infNFe.ID);
    d.tpAmb = TipoAmbienteParaCodigo(FNFe.Ide.tpAmb);
    // When a foreign id is present it is the recipient text; otherwise the text is the digits of
    // CNPJ/CPF. The type on the next line is decided separately and prefers those digits.
    d.destinatario = trim(!FNFe.Dest.idEstrangeiro.empty() ? FNFe.Dest.idEstrangeiro
                                                           : onlyDigits(FNFe.Dest.CNPJCPF));
    d.tipoDestinatario = tipoDestinatario(FNFe.Dest.CNPJCPF, FNFe.Dest.idEstrangeiro);
    // The emission time is written with the UTC offset that the time-zone configuration gives for
    // the state at that date.
    d.dhEmi = dateTimeToIsoWithOffset(
        FNFe.Ide.dEmi,
        utcOffsetTextFor(Configuracoes().WebServices().TimeZoneConf(), uf, FNFe.Ide.dEmi));
    d.dia = diaDe(FNFe.Ide.dEmi);
    // Written as the XML writer writes them: the authority hashes the
    // document's own values.
    d.vNF = FNFe.Total.ICMSTot.vNF.Format(2, '.');
    d.vICMS = FNFe.Total.ICMSTot.vICMS.Format(2, '.');
    d.digVal = FNFe.signature.DigestValue;
    d.idCSC = geral.IdCSC();
    d.csc = geral.CSC();

    return montarURLQRCode(*this, d, versaoQR, uf, FNFe.Ide.tpAmb);
}

std::string TOrvoNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente,
                                   const std::string &AChaveNFe, const std::string &Destinatario,
                                   TDateTime DataHoraEmissao, Currency ValorTotalNF,
                                   Currency ValorTotalICMS, const std::string &DigestValue,
                                   double Versao) {
    bool ok = false;
    const auto versaoQR =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, NumeroParaVersaoDF(ok, Versao));
    const auto &geral = Configuracoes().Geral();
    const std::string uf = CodigoIBGEParaSiglaUF(CUF);

    DadosQRCode d;
    d.cUF = CUF;
    d.chave = onlyDigits(AChaveNFe);
    d.tpAmb = TipoAmbienteParaCodigo(TipoAmbiente);
    d.destinatario = trim(Destinatario);
    const std::string digitosDest = onlyDigits(d.destinatario);
    // Here the type comes only from the Destinatario text. 14 digits give "1", 11 digits give "2",
    // empty text gives "", and any other text gives "3". A punctuated 14-digit CNPJ still gives
    // "1".
    d.tipoDestinatario = digitosDest.size() == 14   ? "1"
                         : digitosDest.size() == 11 ? "2"
                         : d.destinatario.empty()   ? ""
                                                    : "3";
    d.dhEmi = dateTimeToIsoWithOffset(
        DataHoraEmissao,
        utcOffsetTextFor(Configuracoes().WebServices().TimeZoneConf(), uf, DataHoraEmissao));
    d.dia = diaDe(DataHoraEmissao);
    d.vNF = ValorTotalNF.Format(2, '.');
    d.vICMS = ValorTotalICMS.Format(2, '.');
    d.digVal = DigestValue;
    d.idCSC = geral.IdCSC();
    d.csc = geral.CSC();

    return montarURLQRCode(*this, d, versaoQR, uf, TipoAmbiente);
}

// --- Contingency key -----------------------------------------------------------

bool DigitoChaveContingencia(const std::string &chave, int &digito) {
    // One weight for each of the 35 key positions, paired with the digits from left to right.
    static constexpr std::string_view pesos = "43298765432987654329876543298765432";
    const std::string digitos = onlyDigits(chave);
    digito = 0;
    // With fewer than 35 digits the digit stays 0 and the result is false.
    if (digitos.size() < pesos.size())
        return false;
    int soma = 0;
    for (std::size_t i = 0; i < pesos.size(); ++i)
        soma += (digitos[i] - '0') * (pesos[i] - '0');
    // Modulo 11: remainders 0 and 1 give digit 0, any other gives 11 minus the remainder. For
    // example, sum 100 leaves remainder 1 and gives 0, while sum 105 leaves 6 and gives 5.
    const int resto = soma % 11;
    digito = resto < 2 ? 0 : 11 - resto;
    // More than 35 digits still yields the digit of the first 35, but the result is false.
    return digitos.size() == pesos.size();
}

std::string TOrvoNFe::GerarChaveContingencia(const TNFe &FNFe) {
    // A recipient state of "EX" marks a foreign recipient.
    const bool exterior = FNFe.Dest.EnderDest.UF == "EX";

    std::string chave;
    if (exterior) {
        chave = "99";
    } else {
        // Outgoing documents take the recipient's municipality and all others take the issuer's;
        // the first two digits of that code start the key.
        const int cMun = FNFe.Ide.tpNF == TpcnTipoNFe::tnSaida ? FNFe.Dest.EnderDest.cMun
                                                               : FNFe.Emit.EnderEmit.cMun;
        chave = std::to_string(cMun).substr(0, 2);
    }

    // Only these four contingency forms put their own code into the key; every other form writes
    // "0".
    switch (FNFe.Ide.tpEmis) {
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA:
    case TpcnTipoEmissao::teSVCAN:
    case TpcnTipoEmissao::teSVCRS:
        chave += TipoEmissaoParaCodigo(FNFe.Ide.tpEmis);
        break;
    default:
        chave += "0";
        break;
    }

    if (exterior) {
        // A foreign recipient gets 14 zeros in place of a document.
        chave += std::string(14, '0');
    } else {
        // Digits only: a CNPJ kept with its punctuation would put dots and
        // slashes into a key that must be all digits.
        const std::string documento = onlyDigits(FNFe.Dest.CNPJCPF);
        // A document longer than 14 digits is cut to its first 14, and a shorter one is
        // zero-filled to 14 (for example, an 11-digit CPF).
        chave += documento.size() > 14 ? documento.substr(0, 14) : zeroFill(documento, 14);
    }

    // vNF x 100 to the nearest integer, a tie going to the even one. The
    // value is held with four decimals, so x 100 is raw / 100.
    const std::int64_t raw = FNFe.Total.ICMSTot.vNF.Raw();
    const std::int64_t magnitude = raw < 0 ? -raw : raw;
    // The sign is dropped. For example, raw 123456 (12.3456) gives 1234 with remainder 56 and
    // rounds to 1235. Raw 12350 gives 123 with remainder 50, and 123 is odd, so it becomes 124.
    // Raw 12250 stays 122.
    std::int64_t centavos = magnitude / 100;
    const std::int64_t resto = magnitude % 100;
    if (resto > 50 || (resto == 50 && centavos % 2 != 0))
        ++centavos;
    chave += zeroFill(static_cast<long long>(centavos), 14);

    // "1" when the total carries ICMS (and, on the next line, ST), "2" when it is zero.
    chave += FNFe.Total.ICMSTot.vICMS.IsZero() ? "2" : "1";
    chave += FNFe.Total.ICMSTot.vST.IsZero() ? "2" : "1";
    chave += diaDe(FNFe.Ide.dEmi);

    // The parts so far are 2 + 1 + 14 + 14 + 1 + 1 + 2 = 35 digits, and the check digit makes the
    // key 36.
    int digito = 0;
    DigitoChaveContingencia(chave, digito);
    return chave + std::to_string(digito);
}

} // namespace orvo
