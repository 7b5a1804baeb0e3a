/*
 * Base class shared by the certificate back-ends: CarregarCertificado picks the source in a fixed
 * order (URL, PKCS#12 bytes, file, serial number), loads it through the overridable hooks, then
 * fills the certificate record. The Cert* accessors load on demand when the record has no serial
 * number; operations a back-end does not override raise. The URL source downloads PKCS#12 data
 * over HTTPS with a file cache and rolls the facade back on any failure. BytesStreamBuf lets
 * hashing take in-memory bytes in one pass, and PreencherRegistro fills a record from a
 * certificate.
 */
#include "security/crypto/ssl_crypt_class.h"

#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/files.h"
#include "security/ssl_facade.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace fs = std::filesystem;

namespace orvo {

namespace {

TDateTime localDateTime(const std::optional<std::chrono::sys_seconds> &t) {
    // A certificate with no such time gives 0.0.
    return t ? TimePointToLocalDateTime(std::chrono::system_clock::time_point(*t)) : 0.0;
}

// The last change of the file as local date-time; 0 when it cannot be read.
TDateTime fileModified(const fs::path &path) {
    std::error_code ec;
    const auto ft = fs::last_write_time(path, ec);
    if (ec)
        return 0;
    // The file clock is converted to the system clock before local conversion.
    const auto sys = std::chrono::file_clock::to_sys(ft);
    return TimePointToLocalDateTime(std::chrono::time_point_cast<std::chrono::seconds>(sys));
}

bool isHttps(const std::string &url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

} // namespace

std::string CodigoErroHex(unsigned long code) {
    char buf[32];
    // Masked to 32 bits so a 64-bit unsigned long still prints eight digits: 0x1A gives
    // "0000001A".
    std::snprintf(buf, sizeof buf, "%08lX", code & 0xFFFFFFFFUL);
    return buf;
}

void TDFeSSLCryptClass::NaoSuportado(const std::string &operacao) const {
    // Always raises, naming the operation and the back-end.
    throw EOrvoDFeException("\"" + operacao + "\" não suportado em: " + ClassName());
}

std::string TDFeSSLCryptClass::GetCertPFXData() {
    return FpDFeSSL.DadosPFX();
}

void TDFeSSLCryptClass::LerCertificadoDoArquivoPFX() {
    const std::string arquivo = FpDFeSSL.ArquivoPFX();
    std::error_code ec;
    // A missing file and an unreadable file give the same message.
    if (!fs::is_regular_file(arquivo, ec))
        throw EOrvoDFeException("Arquivo: " + arquivo + " não encontrado");
    std::string dados;
    try {
        dados = readFile(arquivo);
    } catch (const Exception &) {
        throw EOrvoDFeException("Arquivo: " + arquivo + " não encontrado");
    }
    // The file contents go into the facade's PKCS#12 bytes, and the load reads them from there.
    FpDFeSSL.SetDadosPFX(dados);
    CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::BaixarCertificadoDaURLPFX() {
    const std::string url = FpDFeSSL.URLPFX();
    const std::string cache = FpDFeSSL.ArquivoPFX();

    // The address gives out a private key: only over a verified TLS
    // connection (the HTTPS back-end always checks the server certificate).
    if (!isHttps(url))
        throw EOrvoDFeException("Certificado só pode ser obtido por HTTPS: " + url);

    try {
        BaixarOuUsarCache(url, cache);
    } catch (...) {
        // Loading moved the bytes into DadosPFX; a refused or broken download
        // must not stay there as the source of the next load.
        FpDFeSSL.SetDadosPFX("");
        FpDFeSSL.SetURLPFX(url);
        FpDFeSSL.SetArquivoPFX(cache);
        DescarregarCertificado();
        throw;
    }
}

void TDFeSSLCryptClass::BaixarOuUsarCache(const std::string &url, const std::string &cache) {
    std::string cnpjAnterior;
    std::error_code ec;
    // With a cached file, it is loaded and kept when more than 15 days remain before expiry or the
    // file was written today. Expiry day 100 and today day 90 leave 10 days, so a download follows
    // unless the file dates from today.
    if (!cache.empty() && fs::is_regular_file(cache, ec)) {
        LerCertificadoDoArquivoPFX();
        PreencherDadosCertificado();
        cnpjAnterior = FpDadosCertificado.CNPJ;
        const TDateTime hoje = FpDFeSSL.clock().Now();
        // trunc drops the time of day, so this counts calendar days.
        const double diasRestantes = std::trunc(FpDadosCertificado.DataVenc) - std::trunc(hoje);
        if (diasRestantes > 15 || SameDate(fileModified(cache), hoje))
            return;
    }

    std::string resposta;
    {
        const bool usarCertificado = FpDFeSSL.UseCertificateHTTP;
        // The download goes without a client certificate; the setting is restored on both the
        // normal and the throwing path.
        FpDFeSSL.UseCertificateHTTP = false;
        try {
            resposta = FpDFeSSL.HTTPGet(url);
        } catch (...) {
            FpDFeSSL.UseCertificateHTTP = usarCertificado;
            throw;
        }
        FpDFeSSL.UseCertificateHTTP = usarCertificado;
    }
    const int status = FpDFeSSL.HTTPResultCode();
    // Only statuses 200 to 202 are accepted.
    if (status < 200 || status > 202)
        throw EOrvoDFeException("Http erro " + std::to_string(status) +
                                ", baixando Certificado de " + url);
    if (resposta.empty())
        throw EOrvoDFeException("Certificado obtido de " + url + " é inválido");

    try {
        FpDFeSSL.SetDadosPFX(resposta);
        DescarregarCertificado();
        CarregarCertificadoDeDadosPFX();
        PreencherDadosCertificado();
    } catch (const std::exception &) {
        throw EOrvoDFeException("Certificado obtido de " + url + " é inválido");
    }

    // A downloaded certificate must keep the CNPJ of the cached one; without a cached certificate
    // there is nothing to compare.
    if (!cnpjAnterior.empty() && FpDadosCertificado.CNPJ != cnpjAnterior)
        throw EOrvoDFeException("CNPJ do Certificado obtido de " + url +
                                " é diferente do CNPJ atual");

    if (!cache.empty()) {
        // The file holds a private key (under its password): owner only. The
        // new file replaces the old one in a single rename.
        const fs::path destino(cache);
        if (destino.has_parent_path())
            forceDirectories(destino.parent_path());
        // The cache is written only after every check has passed.
        writeFileAtomic(destino, resposta, 0600);
    }
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
    throw EOrvoDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " +
                            ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() {
    NaoSuportado("CarregarCertificadoDeNumeroSerie");
}

void TDFeSSLCryptClass::Clear() {
    FpDadosCertificado.Clear();
    FpListaCertificados.Clear();
}

std::string TDFeSSLCryptClass::CalcHash(std::istream &, TSSLDgst, bool) {
    NaoSuportado("CalcHash");
}

bool TDFeSSLCryptClass::ValidarHash(std::istream &, TSSLDgst, const std::string &, bool) {
    NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::DescarregarCertificado() {
    Clear();
    FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() {
    NaoSuportado("SelecionarCertificado");
}

void TDFeSSLCryptClass::LerCertificadosStore() {
    NaoSuportado("LerCertificadosStore");
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string &) {
    NaoSuportado("CarregarCertificadoPublico");
}

void TDFeSSLCryptClass::CarregarCertificado() {
    // The order gives precedence: with both bytes and a file set, the bytes are loaded and the
    // file is ignored.
    DescarregarCertificado();
    Clear();
    if (!FpDFeSSL.URLPFX().empty())
        BaixarCertificadoDaURLPFX();
    else if (!FpDFeSSL.DadosPFX().empty())
        CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL.ArquivoPFX().empty())
        LerCertificadoDoArquivoPFX();
    else if (!FpDFeSSL.NumeroSerie().empty())
        CarregarCertificadoDeNumeroSerie();
    else
        throw EOrvoDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    PreencherDadosCertificado();
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarSeSemNumeroSerie() {
    // Loads through the facade only when the record has no serial number, so the accessors below
    // never return data from an unloaded record.
    if (FpDadosCertificado.NumeroSerie.empty())
        FpDFeSSL.CarregarCertificado();
}

std::string TDFeSSLCryptClass::CertNumeroSerie() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.NumeroSerie;
}

TDateTime TDFeSSLCryptClass::CertDataVenc() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.DataVenc;
}

std::string TDFeSSLCryptClass::CertSubjectName() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.SubjectName();
}

std::string TDFeSSLCryptClass::CertIssuerName() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.IssuerName();
}

std::string TDFeSSLCryptClass::CertCertificadora() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.Certificadora;
}

std::string TDFeSSLCryptClass::CertRazaoSocial() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.RazaoSocial;
}

std::string TDFeSSLCryptClass::CertCNPJ() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.CNPJ;
}

TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() {
    CarregarSeSemNumeroSerie();
    return FpDadosCertificado.Tipo;
}

BytesStreamBuf::BytesStreamBuf(std::string_view bytes) : bytes_(bytes) {
    // The get area is read-only: nothing writes back into it.
    char *begin = const_cast<char *>(bytes_.data());
    setg(begin, begin, begin + bytes_.size());
}

BytesStreamBuf::pos_type BytesStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode which) {
    // Only the input side can move; an output-only request fails.
    if ((which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    off_type base = 0;
    // cur is taken from the current get position, end from the size and beg from 0: with 10 bytes,
    // -3 from end gives 7.
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = egptr() - eback();
    return seekpos(pos_type(base + offset), which);
}

BytesStreamBuf::pos_type BytesStreamBuf::seekpos(pos_type position, std::ios_base::openmode which) {
    const off_type at = off_type(position);
    // Any position from 0 to the size, inclusive, is accepted.
    if ((which & std::ios_base::in) == 0 || at < 0 || at > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return position;
}

void TDFeSSLCryptClass::HashearStream(std::istream &AStream, certstore::MessageDigest &md) {
    // Clears any earlier eof or fail state so the seek below works.
    AStream.clear();
    // In-memory bytes are hashed whole in one update, whatever the current position, and the
    // stream is left at the end as a full read would leave it.
    if (const auto *memoria = dynamic_cast<const BytesStreamBuf *>(AStream.rdbuf())) {
        md.update(memoria->bytes());
        AStream.seekg(0, std::ios::end);
        return;
    }
    AStream.seekg(0, std::ios::beg);
    // Other streams are read from the start in 32768-byte blocks: 70000 bytes give 32768, 32768
    // and 4464.
    std::string bloco(32768, '\0');
    while (AStream) {
        AStream.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        // The last short read sets failbit but gcount still counts it, so the final partial block
        // is hashed before the loop stops.
        const auto lidos = AStream.gcount();
        if (lidos <= 0)
            break;
        md.update(std::string_view(bloco.data(), static_cast<std::size_t>(lidos)));
    }
    // Leaves the stream without the eof state the read loop set.
    AStream.clear();
}

void TDFeSSLCryptClass::PreencherRegistro(TDadosCertificado &dados,
                                          const certstore::Certificate &cert, bool detectarTipo) {
    // The record is cleared first; the type is set only when asked for, otherwise it keeps the
    // value Clear gives it.
    dados.Clear();
    if (detectarTipo)
        dados.Tipo = cert.hasPrivateKey() ? TSSLTipoCertificado::tpcA1
                                          : TSSLTipoCertificado::tpcDesconhecido;
    dados.NumeroSerie = cert.serialNumber();
    dados.ThumbPrint = cert.thumbprint();
    dados.SetSubjectName(cert.subjectName());
    // The certificate's CNPJ is used only when the record has none after the subject is set;
    // failing that, its CPF.
    if (dados.CNPJ.empty()) {
        dados.CNPJ = cert.icpBrasilCnpj();
        if (dados.CNPJ.empty())
            dados.CNPJ = cert.icpBrasilCpf();
    }
    // A missing validity time becomes 0.
    dados.DataVenc = localDateTime(cert.notAfter());
    dados.DataInicioValidade = localDateTime(cert.notBefore());
    dados.SetIssuerName(cert.issuerName());
    dados.DERBase64 = base64Encode(cert.der());
}

} // namespace orvo
