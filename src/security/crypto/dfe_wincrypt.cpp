#include "security/crypto/dfe_wincrypt.h"

#include "platform/certstore/crypto_core.h"
#include "platform/certstore/openssl_init.h"
#include "platform/certstore/pkcs12.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "security/ssl_facade.h"

#include <openssl/crypto.h>

#include <vector>

namespace orvo {

namespace {

// Platform codes of the failures the store stand-in reports.
constexpr unsigned long kNoKeyProperty = 0x8009200B; // the certificate has no private key
constexpr unsigned long kBadAlgorithm = 0x80090008;  // the provider lacks the algorithm

// Message for a private key that cannot be acquired.
std::string mensagemProvedor(unsigned long code) {
    switch (code) {
    case 0x80090019:
        return "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado";
    case 0x80090016:
        return "O recipiente da chave não pôde ser aberto";
    case 0x8009001A:
        return "Estrutura de Chave obtida no Provedor de Criptografia está corrompida";
    default:
        return "Falha em obter Provedor de Criptografia do Certificado. Erro: " +
               CodigoErroHex(code);
    }
}

[[noreturn]] void falhaCripto(const std::string &passo, unsigned long code) {
    throw EOrvoDFeException(passo + " , erro: $" + CodigoErroHex(code));
}

certstore::StoreScope escopo(TSSLStoreLocation location) {
    return location == TSSLStoreLocation::slLocalMachine ? certstore::StoreScope::localMachine
                                                         : certstore::StoreScope::currentUser;
}

// The issuers of `cert` found in the stores of the scope, nearest first,
// up to a self-signed one.
std::vector<certstore::Certificate> cadeia(const certstore::Certificate &cert,
                                           certstore::StoreScope scope,
                                           const std::string &storeName) {
    std::vector<certstore::Certificate> candidatos;
    for (const std::string &name : {storeName, std::string("CA"), std::string("Root")})
        if (auto store = certstore::CertStore::open(scope, name))
            for (auto &c : store->certificates())
                candidatos.push_back(std::move(c));
    std::vector<certstore::Certificate> result;
    const certstore::Certificate *atual = &cert;
    for (std::size_t passo = 0; passo < 10; ++passo) {
        if (atual->selfSigned())
            break; // self-signed: the top
        const certstore::Certificate *emissor = nullptr;
        for (const auto &c : candidatos)
            if (atual->issuedBy(c)) {
                emissor = &c;
                break;
            }
        if (emissor == nullptr)
            break;
        result.push_back(*emissor);
        atual = &result.back();
    }
    return result;
}

} // namespace

TDFeWinCrypt::~TDFeWinCrypt() {
    liberar();
}

void TDFeWinCrypt::liberar() {
    FpCertificado = certstore::Certificate();
    FecharCertStore();
    FpPFXData.clear();
}

void TDFeWinCrypt::AbrirCertStore() {
    if (FpStore)
        return;
    FpStore = certstore::CertStore::open(escopo(FpDFeSSL.StoreLocation), FpDFeSSL.StoreName);
    if (!FpStore)
        throw EOrvoDFeException(
            "TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName +
            " Location: " + std::to_string(static_cast<int>(FpDFeSSL.StoreLocation)));
}

const certstore::Certificate *TDFeWinCrypt::GetCertContextWinApi() {
    FpDFeSSL.CarregarCertificadoSeNecessario();
    return FpCertificado.empty() ? nullptr : &FpCertificado;
}

std::string TDFeWinCrypt::GetCertPFXData() {
    if (!FpPFXData.empty())
        return FpPFXData;
    FpDFeSSL.CarregarCertificadoSeNecessario();
    if (!FpDFeSSL.DadosPFX().empty()) {
        FpPFXData = FpDFeSSL.DadosPFX();
        return FpPFXData;
    }
    if (!FpCertificado.hasPrivateKey())
        throw EOrvoDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
    const auto chain = cadeia(FpCertificado, escopo(FpDFeSSL.StoreLocation), FpDFeSSL.StoreName);
    std::string dados = certstore::writePkcs12(FpCertificado, chain, FpDFeSSL.Senha());
    if (dados.empty())
        throw EOrvoDFeException(
            "ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: " +
            CodigoErroHex(certstore::takeOpenSslError().code));
    FpPFXData = std::move(dados);
    return FpPFXData;
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
    AbrirCertStore();
    auto cert = FpStore->findBySerialNumber(FpDFeSSL.NumeroSerie());
    if (!cert)
        throw EOrvoDFeException("Certificado Série: \"" + FpDFeSSL.NumeroSerie() +
                                "\", não encontrado!");
    FpCertificado = std::move(*cert);
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
    const certstore::Pkcs12Contents conteudo =
        certstore::readPkcs12(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha());
    switch (conteudo.status) {
    case certstore::Pkcs12Status::ok:
        break;
    case certstore::Pkcs12Status::notPkcs12:
        throw EOrvoDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case certstore::Pkcs12Status::wrongPassword:
        throw EOrvoDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case certstore::Pkcs12Status::unreadable:
        throw EOrvoDFeException(
            "PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " +
            CodigoErroHex(conteudo.errorCode));
    }
    const certstore::Certificate *comChave = conteudo.withPrivateKey();
    if (comChave == nullptr)
        throw EOrvoDFeException(
            "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    FpCertificado = *comChave;
}

void TDFeWinCrypt::PreencherDadosCertificado() {
    if (FpCertificado.empty())
        throw EOrvoDFeException("Certificado Digital não Carregado!");
    PreencherRegistro(FpDadosCertificado, FpCertificado, true);
    FpCertificadoLido = true;
}

std::string TDFeWinCrypt::Versao() {
    return "libcrypto " + std::to_string(OPENSSL_version_major()) + "." +
           std::to_string(OPENSSL_version_minor()) + "." + std::to_string(OPENSSL_version_patch()) +
           ".0";
}

std::string TDFeWinCrypt::nomeAlgoritmo(TSSLDgst Digest) const {
    switch (Digest) {
    case TSSLDgst::dgstMD2:
        return "md2";
    case TSSLDgst::dgstMD4:
        return "md4";
    case TSSLDgst::dgstMD5:
        return "md5";
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        return "sha1";
    case TSSLDgst::dgstSHA256:
        return "sha256";
    case TSSLDgst::dgstSHA512:
        return "sha512";
    case TSSLDgst::dgstRMD160:
        break;
    }
    throw EOrvoDFeException("Digest " + std::string(enumName(Digest)) + " não suportado em " +
                            ClassName());
}

std::string TDFeWinCrypt::ResumoDoStream(std::istream &AStream, TSSLDgst Digest,
                                         const std::string &algoritmo) {
    auto md = certstore::MessageDigest::create(algoritmo);
    if (!md)
        falhaCripto("O Provedor de Criptografia não suporta o algoritmo: " +
                        std::string(enumName(Digest)),
                    kBadAlgorithm);
    HashearStream(AStream, *md);
    return md->finish();
}

std::string TDFeWinCrypt::CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) {
    const std::string algoritmo = nomeAlgoritmo(Digest);
    if (Assina) {
        FpDFeSSL.CarregarCertificadoSeNecessario();
        if (FpCertificado.empty())
            throw EOrvoDFeException("Certificado não pode ser carregado po MS CryptoAPI");
        if (!FpCertificado.hasPrivateKey())
            falhaCripto(mensagemProvedor(kNoKeyProperty), kNoKeyProperty);
    }
    const std::string digest = ResumoDoStream(AStream, Digest, algoritmo);
    if (!Assina)
        return digest;
    // The signature keeps the modulus length: a leading zero byte stays.
    auto assinatura = certstore::signDigest(FpCertificado, algoritmo, digest);
    if (!assinatura)
        falhaCripto("CryptSignHash", certstore::takeOpenSslError().code);
    return *assinatura;
}

bool TDFeWinCrypt::ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash,
                               bool Assinado) {
    const std::string algoritmo = nomeAlgoritmo(Digest);
    if (Assinado && FpCertificado.empty())
        FpDFeSSL.CarregarCertificado();
    const std::string digest = ResumoDoStream(AStream, Digest, algoritmo);
    if (!Assinado)
        return Hash == digest;
    if (FpCertificado.empty())
        falhaCripto("CryptImportPublicKeyInfo", kNoKeyProperty);
    return certstore::verifyDigestSignature(FpCertificado, algoritmo, digest, Hash);
}

void TDFeWinCrypt::DescarregarCertificado() {
    liberar();
    TDFeSSLCryptClass::DescarregarCertificado();
}

std::string TDFeWinCrypt::SelecionarCertificado() {
    std::string numeroSerie;
    DescarregarCertificado();
    AbrirCertStore();
    certstore::CertificatePickerRequest pedido;
    pedido.title = "Selecione um Certificado";
    pedido.text = "Selecione o Certificado que deseja utilizar:";
    pedido.certificates = FpStore->certificates();
    if (const auto &picker = FpDFeSSL.certificatePicker()) {
        const auto escolha = picker(pedido);
        if (escolha && *escolha < pedido.certificates.size())
            numeroSerie = pedido.certificates[*escolha].serialNumber();
    }
    DescarregarCertificado();
    if (!numeroSerie.empty()) {
        FpDFeSSL.SetNumeroSerie(numeroSerie);
        FpDFeSSL.CarregarCertificado();
    }
    return numeroSerie;
}

void TDFeWinCrypt::LerCertificadosStore() {
    FpListaCertificados.Clear();
    const bool estavaAberta = FpStore.has_value();
    try {
        AbrirCertStore();
        for (const auto &cert : FpStore->certificates())
            PreencherRegistro(FpListaCertificados.New(), cert, false);
    } catch (...) {
        if (!estavaAberta)
            FecharCertStore();
        throw;
    }
    if (!estavaAberta)
        FecharCertStore();
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string &DadosX509Base64) {
    DescarregarCertificado();
    std::string der;
    try {
        der = base64Decode(DadosX509Base64);
    } catch (const EConvertError &) {
        return false;
    }
    if (auto cert = certstore::Certificate::fromDer(der)) {
        FpCertificado = std::move(*cert);
        PreencherRegistro(FpDadosCertificado, FpCertificado, false);
    }
    return !FpDadosCertificado.SubjectName().empty();
}

} // namespace orvo
