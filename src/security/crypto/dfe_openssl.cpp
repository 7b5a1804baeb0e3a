/*
 * Implements the certificate and hash back-end on OpenSSL through the certstore wrappers. A
 * certificate comes either from the owner's PKCS#12 data and password, which must contain an entry
 * with a private key, or from a public DER certificate in Base64; both then fill the shared
 * certificate record. Hashing streams the input through a named digest and, when asked, signs the
 * digest with the loaded private key or checks a signature with the public key. The free functions
 * format OpenSSL version numbers and errors, compare dotted versions and pull DER bytes out of PEM
 * text.
 */
#include "security/crypto/dfe_openssl.h"

#include "platform/certstore/crypto_core.h"
#include "platform/certstore/openssl_init.h"
#include "platform/certstore/pkcs12.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/strings.h"
#include "security/ssl_facade.h"

#include <openssl/crypto.h>

#include <cstdio>

namespace orvo {

namespace {

// Maps the digest enum to the OpenSSL name; a value outside the switch gives an empty name, which
// then fails in criarDigest.
std::string nomeDigest(TSSLDgst Digest) {
    switch (Digest) {
    case TSSLDgst::dgstMD2:
        return "md2";
    case TSSLDgst::dgstMD4:
        return "md4";
    case TSSLDgst::dgstMD5:
        return "md5";
    case TSSLDgst::dgstRMD160:
        return "rmd160";
    case TSSLDgst::dgstSHA:
        return "sha";
    case TSSLDgst::dgstSHA1:
        return "sha1";
    case TSSLDgst::dgstSHA256:
        return "sha256";
    case TSSLDgst::dgstSHA512:
        return "sha512";
    }
    return {};
}

certstore::MessageDigest criarDigest(const std::string &nome) {
    // Earlier errors are cleared first so the text added to the exception belongs to this failure.
    certstore::clearOpenSslErrors();
    auto md = certstore::MessageDigest::create(nome);
    if (!md)
        throw EOrvoDFeException("Erro ao carregar Digest: " + nome + "\r\n" +
                                GetLastOpenSSLError());
    return std::move(*md);
}

[[noreturn]] void bibliotecaIndisponivel() {
    throw EOrvoDFeException("Erro ao carregar bibliotecas do OpenSSL");
}

} // namespace

std::string GetLastOpenSSLError() {
    // Takes, and so removes, the error from OpenSSL's queue.
    const certstore::OpenSslError e = certstore::takeOpenSslError();
    return "Error: " + std::to_string(e.code) + " - " + e.text;
}

std::string TextoVersaoOpenSSL(unsigned long numero) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%09lX", numero);
    const std::string s = hex;
    return s.substr(0, 2) + "." + s.substr(2, 2) + "." + s.substr(4, 2) + "." + s.substr(6);
}

int CompararVersoes(std::string_view a, std::string_view b) {
    auto proxima = [](std::string_view &s) {
        const auto ponto = s.find('.');
        std::string_view parte = s.substr(0, ponto);
        // The part ends at the next dot; an exhausted text yields empty parts that count as 0, so
        // "1.1" equals "1.1.0".
        s = ponto == std::string_view::npos ? std::string_view() : s.substr(ponto + 1);
        long n = 0;
        for (char c : parte) {
            if (c < '0' || c > '9')
                break;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    while (!a.empty() || !b.empty()) {
        const long x = proxima(a);
        const long y = proxima(b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool IsPEM(std::string_view texto) {
    const auto begin = texto.find("BEGIN");
    return begin != std::string_view::npos && texto.find("END", begin) != std::string_view::npos;
}

std::string ConverterPEMParaDER(std::string_view texto) {
    if (!IsPEM(texto))
        return {};
    std::string corpo;
    bool coletando = false;
    std::size_t pos = 0;
    while (pos < texto.size()) {
        auto fim = texto.find('\n', pos);
        if (fim == std::string_view::npos)
            fim = texto.size();
        const std::string linha = trim(texto.substr(pos, fim - pos));
        pos = fim + 1;
        const std::string marca = upperAscii(linha);
        if (!coletando) {
            // Lines before the first certificate, RSA or private-key BEGIN marker are skipped;
            // markers are matched in upper case, so their case does not matter.
            coletando = marca.find("BEGIN CERTIFICATE") != std::string::npos ||
                        marca.find("BEGIN RSA") != std::string::npos ||
                        marca.find("BEGIN PRIVATE") != std::string::npos;
            continue;
        }
        if (marca.find("END CERTIFICATE") != std::string::npos ||
            marca.find("END RSA") != std::string::npos ||
            marca.find("END PRIVATE") != std::string::npos)
            break;
        if (linha.empty())
            corpo.clear(); // what came before was a header block
        else
            corpo += linha;
    }
    try {
        return base64Decode(corpo);
    } catch (const EConvertError &) {
        return {};
    }
}

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL &dfeSSL) : TDFeSSLCryptClass(dfeSSL) {
    certstore::initOpenSsl();
}

TDFeOpenSSL::~TDFeOpenSSL() {
    FpCertificado = certstore::Certificate();
}

void TDFeOpenSSL::Clear() {
    TDFeSSLCryptClass::Clear();
}

std::string TDFeOpenSSL::OpenSSLVersion() {
    // Called for its side effect, so the old-version flag is computed before the text is returned.
    OpenSSLOldVersion();
    return OpenSSL_version(OPENSSL_VERSION);
}

bool TDFeOpenSSL::OpenSSLOldVersion() {
    if (FpOldVersion < 0) {
        const unsigned long numero = OpenSSL_version_num();
        std::string versao;
        // When the numeric version is not positive as a signed value, the second word of the
        // version text is used: "OpenSSL 3.0.2 ..." gives "3.0.2".
        if (static_cast<long>(numero) <= 0) {
            const std::string texto = OpenSSL_version(OPENSSL_VERSION);
            const auto branco = texto.find(' ');
            if (branco != std::string::npos) {
                const auto fim = texto.find(' ', branco + 1);
                versao = trim(texto.substr(
                    branco + 1, fim == std::string::npos ? std::string::npos : fim - branco - 1));
            }
        } else {
            versao = TextoVersaoOpenSSL(numero);
        }
        // An unreadable version gives an empty text, which compares as 0 and counts as older than
        // 1.1.0.
        FpOldVersion = CompararVersoes(versao, "1.1.0") < 0 ? 1 : 0;
    }
    return FpOldVersion == 1;
}

std::string TDFeOpenSSL::Versao() {
    // Returns the error as text instead of throwing, unlike the loading routines.
    if (!certstore::initOpenSsl())
        return "Erro ao carregar bibliotecas do OpenSSL";
    return OpenSSLVersion();
}

const certstore::Certificate *TDFeOpenSSL::GetCertContextWinApi() {
    // The owner loads the certificate first when needed; the result is null when none is loaded.
    FpDFeSSL.CarregarCertificadoSeNecessario();
    return FpCertificado.empty() ? nullptr : &FpCertificado;
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
    if (!certstore::initOpenSsl())
        bibliotecaIndisponivel();
    certstore::clearOpenSslErrors();
    const certstore::Pkcs12Contents conteudo =
        certstore::readPkcs12(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha());
    const certstore::Certificate *comChave =
        conteudo.status == certstore::Pkcs12Status::ok ? conteudo.withPrivateKey() : nullptr;
    if (comChave == nullptr) {
        FpDadosCertificado.Clear();
        throw EOrvoDFeException(
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\n" +
            std::string("Error: ") + std::to_string(conteudo.errorCode) + " - " +
            conteudo.errorText);
    }
    FpCertificado = *comChave;
    PreencherDados();
}

void TDFeOpenSSL::PreencherDados() {
    PreencherRegistro(FpDadosCertificado, FpCertificado, false);
    // Certificates from this back-end are always recorded as A1.
    FpDadosCertificado.Tipo = TSSLTipoCertificado::tpcA1;
}

void TDFeOpenSSL::DescarregarCertificado() {
    FpCertificado = certstore::Certificate();
    TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string &DadosX509Base64) {
    // Unloads first, so a failed load leaves nothing loaded instead of the previous certificate.
    DescarregarCertificado();
    std::string der;
    try {
        der = base64Decode(DadosX509Base64);
    } catch (const EConvertError &) {
        return false;
    }
    auto cert = certstore::Certificate::fromDer(der);
    if (!cert)
        return false;
    FpCertificado = std::move(*cert);
    PreencherDados();
    return true;
}

std::string TDFeOpenSSL::CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) {
    const std::string nome = nomeDigest(Digest);
    // Signing needs the private key, so the owner is asked to load the certificate when it lacks
    // one.
    if (Assina && !FpCertificado.hasPrivateKey())
        FpDFeSSL.CarregarCertificado();
    certstore::MessageDigest md = criarDigest(nome);
    HashearStream(AStream, md);
    const std::string digest = md.finish();
    // Without signing the raw digest bytes are returned; with signing, the signature over that
    // digest.
    if (!Assina)
        return digest;
    auto assinatura = certstore::signDigest(FpCertificado, nome, digest);
    if (!assinatura)
        throw EOrvoDFeException("Erro ao assinar com a Chave Privada do Certificado\r\n" +
                                GetLastOpenSSLError());
    return *assinatura;
}

bool TDFeOpenSSL::ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash,
                              bool Assinado) {
    const std::string nome = nomeDigest(Digest);
    if (Assinado && FpCertificado.empty())
        FpDFeSSL.CarregarCertificado();
    certstore::MessageDigest md = criarDigest(nome);
    HashearStream(AStream, md);
    const std::string digest = md.finish();
    // An unsigned hash must match the digest bytes exactly; a signed one is checked against the
    // digest with the certificate's public key.
    if (!Assinado)
        return Hash == digest;
    return certstore::verifyDigestSignature(FpCertificado, nome, digest, Hash);
}

} // namespace orvo
