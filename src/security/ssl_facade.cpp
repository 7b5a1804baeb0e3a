/*
 * Keeps the security settings and the certificate sources, and hands certificate, hashing and HTTP
 * work to the crypto and HTTPS back-ends it owns. The certificate sources (PFX file, PFX bytes,
 * PFX URL, serial number) and the password each unload the loaded certificate when they change.
 * The password is stored XOR-ed with a random key of its own length. Secret buffers are
 * overwritten with OPENSSL_cleanse before they are emptied. The hash overloads all funnel into the
 * stream overload, and CalcHMAC builds RFC 2104 on top of it.
 */
#include "security/ssl_facade.h"

#include "model/validation/validador.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/strings.h"
#include "security/crypto/dfe_openssl.h"
#include "security/crypto/dfe_wincrypt.h"

#include <openssl/crypto.h>

#include <fstream>
#include <sstream>

namespace orvo {

namespace {

// RFC 2104 block length B of each digest, in bytes.
std::size_t tamanhoBloco(TSSLDgst Digest) {
    // MD2 gives 16 and SHA-512 gives 128; every other listed digest, and any value outside the
    // listed ones, falls through to 64.
    switch (Digest) {
    case TSSLDgst::dgstMD2:
        return 16;
    case TSSLDgst::dgstSHA512:
        return 128;
    case TSSLDgst::dgstMD4:
    case TSSLDgst::dgstMD5:
    case TSSLDgst::dgstRMD160:
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
    case TSSLDgst::dgstSHA256:
        break;
    }
    return 64;
}

// The bytes are overwritten before clear(), so the secret does not stay in the buffer's memory
// after the string is emptied.
void apagar(std::string &s) {
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// The unsigned cast keeps bytes above 0x7F; only spaces and control bytes are dropped.
std::string semBrancos(const std::string &value) {
    std::string r;
    for (char c : value)
        if (static_cast<unsigned char>(c) > ' ')
            r += c;
    return r;
}

} // namespace

// Clear() builds the base back-ends and sets the defaults, so a new object never holds null
// back-ends.
TDFeSSL::TDFeSSL(const Clock &clock, RandomSource &random) : FClock(clock), FRandom(random) {
    Clear();
}

// The certificate is released through the crypto back-end while it still exists; the password and
// PFX bytes are wiped after that.
TDFeSSL::~TDFeSSL() {
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass.reset();
    FSSLHttpClass.reset();
    limparSenha();
    apagar(FDadosPFX);
}

void TDFeSSL::Clear() {
    // The old back-end is destroyed before its replacement is built.
    FSSLCryptClass.reset();
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLCryptLib = TSSLCryptLib::cryNone;
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
    FSSLHttpLib = TSSLHttpLib::httpNone;
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
    FSSLXmlSignLib = TSSLXmlSignLib::xsNone;

    SSLType = TSSLType::LT_TLSv1_2;
    SSLDgst = TSSLDgst::dgstSHA1;
    StoreLocation = TSSLStoreLocation::slCurrentUser;
    StoreName = "My";
    FArquivoPFX.clear();
    apagar(FDadosPFX);
    FURLPFX.clear();
    FNumeroSerie.clear();
    limparSenha();
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    ProxyPass.clear();
    TimeOut = 5000;
    TimeOutPorThread = false;
    NameSpaceURI.clear();
    UseCertificateHTTP = true;
    ArquivoCA.clear();
}

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib value) {
    // Choosing the current library keeps the back-end and any loaded certificate.
    if (value == FSSLCryptLib)
        return;
    // The refusal comes before anything is touched, so the back-end and FSSLCryptLib stay as they
    // were.
    if (value == TSSLCryptLib::cryCapicom)
        throw EOrvoDFeException(
            "Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
    // The old back-end goes first: its destructor releases a loaded certificate.
    FSSLCryptClass.reset();
    switch (value) {
    case TSSLCryptLib::cryOpenSSL:
        FSSLCryptClass = std::make_unique<TDFeOpenSSL>(*this);
        break;
    case TSSLCryptLib::cryWinCrypt:
        FSSLCryptClass = std::make_unique<TDFeWinCrypt>(*this);
        break;
    case TSSLCryptLib::cryNone:
    // Listed only so the switch names every value; cryCapicom has already raised above.
    case TSSLCryptLib::cryCapicom:
        FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
        break;
    }
    FSSLCryptLib = value;
}

void TDFeSSL::replaceHttpBackend(std::unique_ptr<TDFeSSLHttpClass> backend) {
    // A null backend puts a fresh base TDFeSSLHttpClass in place, so FSSLHttpClass is never null.
    FSSLHttpClass = backend ? std::move(backend) : std::make_unique<TDFeSSLHttpClass>(*this);
}

void TDFeSSL::SetArquivoPFX(const std::string &value) {
    if (value == FArquivoPFX)
        return;
    FArquivoPFX = value;
    // An empty name only clears the name: the other sources and the loaded certificate stay. A
    // non-empty one keeps URLPFX.
    if (value.empty())
        return;
    FNumeroSerie.clear();
    apagar(FDadosPFX);
    DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const std::string &value) {
    if (value == FDadosPFX)
        return;
    // The old bytes are wiped before they are replaced.
    apagar(FDadosPFX);
    FDadosPFX = value;
    if (value.empty())
        return;
    FArquivoPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetURLPFX(const std::string &value) {
    if (value == FURLPFX)
        return;
    FURLPFX = value;
    // Like SetArquivoPFX, this keeps ArquivoPFX, and an empty value changes nothing else.
    if (value.empty())
        return;
    FNumeroSerie.clear();
    apagar(FDadosPFX);
    DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const std::string &value) {
    // Normalised before the comparison, so " ab 12 cd " becomes "AB12CD", and a change of spacing
    // or case alone does not unload the certificate.
    const std::string numero = upperAscii(semBrancos(value));
    if (numero == FNumeroSerie)
        return;
    FNumeroSerie = numero;
    if (numero.empty())
        return;
    FArquivoPFX.clear();
    apagar(FDadosPFX);
    FURLPFX.clear();
    DescarregarCertificado();
}

std::string TDFeSSL::Senha() const {
    // FK is always as long as FSenha because SetSenha sizes both from the same value. The plain
    // copy returned is the caller's to wipe.
    std::string clara(FSenha.size(), '\0');
    for (std::size_t i = 0; i < FSenha.size(); ++i)
        clara[i] = static_cast<char>(FSenha[i] ^ FK[i]);
    return clara;
}

void TDFeSSL::SetSenha(const std::string &value) {
    // The unscrambled copy is wiped straight after the comparison; setting the same password again
    // keeps the certificate loaded.
    std::string atual = Senha();
    const bool igual = atual == value;
    apagar(atual);
    if (igual)
        return;
    limparSenha();
    // Each change draws a new key. For example, 'a' (0x61) with key byte 0x0F is stored as 0x6E,
    // and Senha XORs it back to 0x61. An empty password leaves both strings empty and skips Fill.
    FK.resize(value.size());
    if (!FK.empty())
        FRandom.Fill(reinterpret_cast<std::uint8_t *>(FK.data()), FK.size());
    FSenha.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        FSenha[i] = static_cast<char>(value[i] ^ FK[i]);
    DescarregarCertificado();
}

void TDFeSSL::limparSenha() {
    apagar(FSenha);
    apagar(FK);
}

const certstore::Certificate *TDFeSSL::CertContextWinApi() {
    // Loads the certificate when none is loaded, so the back-end's context reflects the current
    // sources.
    CarregarCertificadoSeNecessario();
    return FSSLCryptClass->GetCertContextWinApi();
}

void TDFeSSL::CarregarCertificado() {
    FSSLCryptClass->CarregarCertificado();
}

void TDFeSSL::CarregarCertificadoSeNecessario() {
    if (!CertificadoLido())
        CarregarCertificado();
}

void TDFeSSL::EntregarPinDoCartao() {
    if (!CertificadoLido())
        CarregarCertificado();
    else
        FSSLCryptClass->EntregarPinPendente();
}

void TDFeSSL::DescarregarCertificado() {
    // Guarded because FSSLCryptClass is empty between its reset and its replacement in Clear and
    // SetSSLCryptLib.
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::LerCertificadosStore() {
    FSSLCryptClass->LerCertificadosStore();
}

std::string TDFeSSL::SelecionarCertificado() {
    const std::string numeroSerie = FSSLCryptClass->SelecionarCertificado();
    // Loads only when a serial number came back (empty means cancelled) and nothing is loaded yet.
    if (!numeroSerie.empty() && !CertificadoLido())
        CarregarCertificado();
    return numeroSerie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string &DadosX509Base64) {
    // Unloading comes first, so an empty text leaves no certificate loaded and returns false.
    DescarregarCertificado();
    if (DadosX509Base64.empty())
        return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const std::string &CNPJDocumento) {
    const std::string documento = onlyDigits(CNPJDocumento);
    // For example, "12.345.678/0001-95" gives 14 digits and is checked. A number that does not
    // give 14 digits on either side is skipped silently. Roots 12345678 on both sides pass even
    // when the branch digits differ.
    if (documento.size() != 14)
        return;
    const std::string certificado = onlyDigits(CertCNPJ());
    if (certificado.size() != 14)
        return;
    const std::string erro = MensagemValidacaoCNPJ(documento);
    if (!erro.empty())
        throw EOrvoDFeException("Erro CNPJ Documento: " + erro);
    if (documento.substr(0, 8) != certificado.substr(0, 8))
        throw EOrvoDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

std::string TDFeSSL::CalcHash(std::istream *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
    if (AStream == nullptr)
        throw EOrvoDFeException("Stream inválido");
    // clear() resets eof/fail left by an earlier read, so the size seek works on a stream that was
    // already consumed. The back-end gets the stream where this seek leaves it.
    AStream->clear();
    AStream->seekg(0, std::ios::end);
    const auto tamanho = AStream->tellg();
    if (tamanho <= 0)
        throw EOrvoDFeException("Stream vazio");
    // Raw bytes from the back-end: a digest, or a signature when Assina is set. The switch only
    // changes their encoding.
    const std::string binario = FSSLCryptClass->CalcHash(*AStream, Digest, Assina);
    switch (ModoSaida) {
    case TSSLHashOutput::outHexa:
        return toHex(binario, true);
    case TSSLHashOutput::outBase64:
        return trim(base64Encode(binario));
    case TSSLHashOutput::outBinary:
        break;
    }
    return binario;
}

std::string TDFeSSL::CalcHash(const std::string &BinaryString, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida, bool Assina) {
    BytesStreamBuf bytes(BinaryString);
    std::istream stream(&bytes);
    return CalcHash(&stream, Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHash(const StringList &AStringList, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida, bool Assina) {
    std::istringstream stream(AStringList.Text());
    return CalcHash(&stream, Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::filesystem::path &NomeArquivo, TSSLDgst Digest,
                                     TSSLHashOutput ModoSaida, bool Assina) {
    // Binary mode, so line ends reach the digest unchanged.
    std::ifstream arquivo(NomeArquivo, std::ios::binary);
    if (!arquivo)
        throw EOrvoDFeException("Arquivo: " + NomeArquivo.string() + " não encontrado");
    return CalcHash(&arquivo, Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(std::istream *AStream, TSSLDgst Digest, const std::string &Hash,
                          bool Assinado) {
    if (AStream == nullptr)
        throw EOrvoDFeException("Stream inválido");
    AStream->clear();
    AStream->seekg(0, std::ios::end);
    if (AStream->tellg() <= 0)
        throw EOrvoDFeException("Stream vazio");
    // Checked after the stream, so an empty stream reports "Stream vazio" even when the hash is
    // empty too.
    if (Hash.empty())
        throw EOrvoDFeException("Hash vazio");
    return FSSLCryptClass->ValidarHash(*AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::string &SourceString, TSSLDgst Digest, const std::string &Hash,
                          bool Assinado) {
    BytesStreamBuf bytes(SourceString);
    std::istream stream(&bytes);
    return ValidarHash(&stream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const StringList &AStringList, TSSLDgst Digest, const std::string &Hash,
                          bool Assinado) {
    std::istringstream stream(AStringList.Text());
    return ValidarHash(&stream, Digest, Hash, Assinado);
}

std::string TDFeSSL::CalcHMAC(const std::string &BinaryString, const std::string &AKey,
                              TSSLDgst Digest) {
    // RFC 2104 with the block length B of the digest (64 bytes for MD5 to
    // SHA-256, 128 for SHA-512).
    const std::size_t bloco = tamanhoBloco(Digest);
    // Empty input bypasses CalcHash's empty-stream refusal by asking the back-end directly, so
    // HMAC of an empty message or key still works.
    auto digest = [&](const std::string &dados) {
        // An empty text is still hashed (CalcHash refuses empty streams).
        if (dados.empty()) {
            std::istringstream vazio;
            return FSSLCryptClass->CalcHash(vazio, Digest, false);
        }
        return CalcHash(dados, Digest, TSSLHashOutput::outBinary, false);
    };
    // A key longer than the block is hashed first: a 100-byte key with SHA-256 becomes 32 bytes,
    // then is zero-padded to 64. Shorter keys are only padded.
    std::string chave = AKey.size() > bloco ? digest(AKey) : AKey;
    chave.resize(bloco, '\0');
    std::string interno(bloco, '\0');
    std::string externo(bloco, '\0');
    for (std::size_t i = 0; i < bloco; ++i) {
        interno[i] = static_cast<char>(chave[i] ^ 0x36);
        externo[i] = static_cast<char>(chave[i] ^ 0x5C);
    }
    // H((K xor 0x5C) || H((K xor 0x36) || message)), as RFC 2104 defines.
    const std::string resultado = digest(externo + digest(interno + BinaryString));
    apagar(chave);
    apagar(interno);
    apagar(externo);
    return resultado;
}

void TDFeSSL::HTTPMethod(const std::string &AMethod, const std::string &AURL) {
    FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

std::string TDFeSSL::HTTPGet(const std::string &AURL) {
    // Clear() before every request, so leftover request or response data from the previous call is
    // not reused.
    FSSLHttpClass->Clear();
    HTTPMethod("GET", AURL);
    return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::HTTPPost(const std::string &ADataToSend, const std::string &AURL) {
    FSSLHttpClass->Clear();
    // Set after Clear(), which would otherwise wipe it.
    FSSLHttpClass->DataReq = ADataToSend;
    HTTPMethod("POST", AURL);
    return FSSLHttpClass->DataResp;
}

} // namespace orvo
