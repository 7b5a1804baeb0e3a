/*
 * Finds a certificate with its private key in the system store, on a smart-card token or in
 * PKCS#12 bytes, hands the token its PIN, exports PKCS#12, and hashes, signs and verifies streams
 * with the held certificate. The class keeps the loaded certificate, a store opened on demand by
 * AbrirCertStore, a cached export and a token flag; liberar drops all four. A certificate is
 * loaded first (by serial number or from PKCS#12 data), then PreencherDadosCertificado fills the
 * record and, for a token certificate, runs the PIN step, which unloads everything when it raises.
 * A process-wide list of serial numbers records which tokens already took a PIN, so later loads
 * skip the login and DescarregarCertificado knows when to log out.
 */
#include "security/crypto/dfe_wincrypt.h"

#include "platform/certstore/crypto_core.h"
#include "platform/certstore/openssl_init.h"
#include "platform/certstore/pkcs12.h"
#include "platform/certstore/token_store.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/scope_exit.h"
#include "security/ssl_facade.h"

#include <openssl/crypto.h>

#include <mutex>
#include <vector>

namespace orvo {

namespace {

// Platform codes of the failures the store stand-in reports.
constexpr unsigned long kNoKeyProperty = 0x8009200B; // the certificate has no private key
constexpr unsigned long kBadAlgorithm = 0x80090008;  // the provider lacks the algorithm

// Message for a private key that cannot be acquired.
std::string mensagemProvedor(unsigned long code) {
    // Three codes get a fixed message of their own; any other code gets the generic message with
    // the code written as eight hex digits by CodigoErroHex.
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

// The step name comes first and the code in hex after a "$": step "CryptSignHash" with code 0x1
// gives "CryptSignHash , erro: $00000001".
[[noreturn]] void falhaCripto(const std::string &passo, unsigned long code) {
    throw EOrvoDFeException(passo + " , erro: $" + CodigoErroHex(code));
}

// Key container that cannot be opened: a token key that cannot be found.
constexpr unsigned long kBadKeyset = 0x80090016;

// Function-local static, built on first call; it guards every read and write of the list below.
std::mutex &mutexPins() {
    static std::mutex m;
    return m;
}

// Each serial number is followed by a comma, so the list reads "serial,serial," and is empty when
// no PIN has been given.
std::string &listaPins() {
    static std::string lista;
    return lista;
}

// Only slLocalMachine maps to the machine scope; every other location falls to the current user.
certstore::StoreScope escopo(TSSLStoreLocation location) {
    return location == TSSLStoreLocation::slLocalMachine ? certstore::StoreScope::localMachine
                                                         : certstore::StoreScope::currentUser;
}

} // namespace

std::vector<certstore::Certificate> CadeiaNaStore(const certstore::Certificate &cert,
                                                  TSSLStoreLocation location,
                                                  const std::string &storeName) {
    const certstore::StoreScope scope = escopo(location);
    std::vector<certstore::Certificate> candidatos;
    // A store that cannot be opened is skipped. A certificate found in two stores appears twice
    // among the candidates, and the first match wins.
    for (const std::string &name : {storeName, std::string("CA"), std::string("Root")})
        if (auto store = certstore::CertStore::open(scope, name))
            for (auto &c : store->certificates())
                candidatos.push_back(std::move(c));
    std::vector<certstore::Certificate> result;
    const certstore::Certificate *atual = &cert;
    // At most 10 issuers are added, which also ends a walk among certificates that name each other
    // as issuer without any being self-signed.
    for (std::size_t passo = 0; passo < 10; ++passo) {
        // A self-signed start certificate gives an empty chain.
        if (atual->selfSigned())
            break; // self-signed: the top
        const certstore::Certificate *emissor = nullptr;
        for (const auto &c : candidatos)
            if (atual->issuedBy(c)) {
                emissor = &c;
                break;
            }
        // No issuer among the candidates: the chain stops with what was found so far.
        if (emissor == nullptr)
            break;
        result.push_back(*emissor);
        // push_back may move the elements of result, but atual is set to the new back right after
        // each push, before it is read again.
        atual = &result.back();
    }
    return result;
}

std::optional<std::string> MensagemPinCartao(unsigned long ckr) {
    // Only the pinIncorrect and pinLocked statuses have a message; every other code gives no
    // value.
    switch (certstore::loginStatusFromCode(ckr)) {
    case certstore::TokenLoginStatus::pinIncorrect:
        return "O cartão não pode ser acessado porque o PIN errado foi apresentado.";
    case certstore::TokenLoginStatus::pinLocked:
        return "O cartão não pode ser acessado porque o número máximo de tentativas de entrada "
               "de PIN foi atingido";
    default:
        return std::nullopt;
    }
}

std::string MensagemTentativasPin(bool poucasTentativas, bool ultimaTentativa) {
    // The last-try warning wins when both flags are set; with neither set the text is empty.
    if (ultimaTentativa)
        return "Resta uma única tentativa antes do bloqueio do cartão.";
    if (poucasTentativas)
        return "Restam poucas tentativas antes do bloqueio do cartão.";
    return {};
}

bool ListaPinsCartao::Contem(const std::string &numeroSerie) {
    std::lock_guard lock(mutexPins());
    // Prefixing a comma makes each entry ",serial,", so ",12," matches serial 12 but not 112: in
    // ",112,12," it is found at position 4. An empty serial never matches.
    return !numeroSerie.empty() &&
           ("," + listaPins()).find("," + numeroSerie + ",") != std::string::npos;
}

void ListaPinsCartao::Adicionar(const std::string &numeroSerie) {
    std::lock_guard lock(mutexPins());
    // An empty or already listed serial is ignored, so the list holds no duplicates.
    if (numeroSerie.empty() ||
        ("," + listaPins()).find("," + numeroSerie + ",") != std::string::npos)
        return;
    listaPins() += numeroSerie + ",";
}

void ListaPinsCartao::Remover(const std::string &numeroSerie) {
    std::lock_guard lock(mutexPins());
    std::string lista = "," + listaPins();
    const auto pos = lista.find("," + numeroSerie + ",");
    if (numeroSerie.empty() || pos == std::string::npos)
        return;
    // pos is in the comma-prefixed copy, so erasing size+1 characters removes the leading comma
    // and the serial and keeps the comma after it; substr(1) drops the added prefix. With
    // "112,12," and serial "112": ",112,12," becomes ",12," and is stored as "12,".
    lista.erase(pos, numeroSerie.size() + 1);
    listaPins() = lista.substr(1);
}

std::string ListaPinsCartao::Texto() {
    std::lock_guard lock(mutexPins());
    // Returns a copy taken under the lock.
    return listaPins();
}

TDFeWinCrypt::~TDFeWinCrypt() {
    // Only releases the members; it does not log out of the token or touch the PIN list, which
    // DescarregarCertificado does.
    liberar();
}

void TDFeWinCrypt::liberar() {
    // The PIN list and the certificate record are left as they are.
    FpCertificado = certstore::Certificate();
    FpNoCartao = false;
    FecharCertStore();
    FpPFXData.clear();
}

void TDFeWinCrypt::AbrirCertStore() {
    // Opened once; later calls reuse the open store until FecharCertStore.
    if (FpStore)
        return;
    FpStore = certstore::CertStore::open(escopo(FpDFeSSL.StoreLocation), FpDFeSSL.StoreName);
    if (!FpStore)
        throw EOrvoDFeException(
            "TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName +
            " Location: " + std::to_string(static_cast<int>(FpDFeSSL.StoreLocation)));
}

const certstore::Certificate *TDFeWinCrypt::GetCertContextWinApi() {
    // May load the certificate through the facade first; the pointer refers to the member and is
    // null when nothing is loaded.
    FpDFeSSL.CarregarCertificadoSeNecessario();
    return FpCertificado.empty() ? nullptr : &FpCertificado;
}

std::string TDFeWinCrypt::GetCertPFXData() {
    // The cached export is returned until liberar clears it.
    if (!FpPFXData.empty())
        return FpPFXData;
    FpDFeSSL.CarregarCertificadoSeNecessario();
    // PKCS#12 bytes already held by the facade are returned as they are, without export.
    if (!FpDFeSSL.DadosPFX().empty()) {
        FpPFXData = FpDFeSSL.DadosPFX();
        return FpPFXData;
    }
    // A token key never leaves the token.
    if (FpNoCartao || !FpCertificado.hasPrivateKey())
        throw EOrvoDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
    // The chain found in the stores goes into the export with the certificate, all under the
    // facade password.
    const auto chain = CadeiaNaStore(FpCertificado, FpDFeSSL.StoreLocation, FpDFeSSL.StoreName);
    std::string dados = certstore::writePkcs12(FpCertificado, chain, FpDFeSSL.Senha());
    // An empty result means the export failed; the code comes from the OpenSSL error queue.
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
    // The token is searched only when the store has no match and the location is not the machine
    // scope.
    if (!cert && FpDFeSSL.StoreLocation != TSSLStoreLocation::slLocalMachine) {
        if (auto doToken = certstore::TokenStore::findBySerialNumber(FpDFeSSL.NumeroSerie())) {
            FpCertificado = std::move(doToken->certificate);
            // A token certificate is marked here so PreencherDadosCertificado types it A3 and runs
            // the PIN step.
            FpNoCartao = true;
            return;
        }
    }
    if (!cert)
        throw EOrvoDFeException("Certificado Série: \"" + FpDFeSSL.NumeroSerie() +
                                "\", não encontrado!");
    FpCertificado = std::move(*cert);
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
    const certstore::Pkcs12Contents conteudo =
        certstore::readPkcs12(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha());
    // Each failure status has its own message; only ok goes on.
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
    // Of the certificates in the data, the one that carries the private key is kept, copied out of
    // the local contents.
    const certstore::Certificate *comChave = conteudo.withPrivateKey();
    if (comChave == nullptr)
        throw EOrvoDFeException(
            "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    FpCertificado = *comChave;
}

void TDFeWinCrypt::PreencherDadosCertificado() {
    if (FpCertificado.empty())
        throw EOrvoDFeException("Certificado Digital não Carregado!");
    // The type is detected from the private key (A1 or unknown), then overwritten with A3 for a
    // token certificate.
    PreencherRegistro(FpDadosCertificado, FpCertificado, true);
    if (FpNoCartao)
        FpDadosCertificado.Tipo = TSSLTipoCertificado::tpcA3;
    // Set before the PIN step, which unloads the certificate when it raises.
    FpCertificadoLido = true;
    if (!FpNoCartao)
        return;
    EntregarPinOuDescarregar();
}

void TDFeWinCrypt::EntregarPinPendente() {
    // Does nothing unless a token certificate is held and the token reports that it needs a login.
    if (!FpNoCartao || FpCertificado.empty())
        return;
    const auto estado = certstore::TokenStore::loginState(FpCertificado);
    if (!estado.found || !estado.loginNeeded)
        return;
    // The token no longer holds the login this process gave it.
    ListaPinsCartao::Remover(FpDadosCertificado.NumeroSerie);
    EntregarPinOuDescarregar();
}

void TDFeWinCrypt::EntregarPinOuDescarregar() {
    // Only EOrvoDFeException triggers the unload; any other exception passes through with the
    // certificate still held.
    try {
        EntregarPinCartao();
    } catch (const EOrvoDFeException &) {
        // No second attempt with the same PIN: that could block the card.
        FpDFeSSL.SetSenha("");
        FpDFeSSL.DescarregarCertificado();
        throw;
    }
}

void TDFeWinCrypt::EntregarPinCartao() {
    const std::string numeroSerie = FpDadosCertificado.NumeroSerie;
    const auto estado = certstore::TokenStore::loginState(FpCertificado);
    // A token that no longer shows the certificate is reported with the key-container message.
    if (!estado.found)
        throw EOrvoDFeException(mensagemProvedor(kBadKeyset));
    std::string senha = FpDFeSSL.Senha();
    const bool comSenha = !senha.empty();
    // A login is tried when a password is set and this serial is not yet in the list, or when the
    // token needs a login through its protected path. With password set and serial listed, no new
    // login is made.
    if ((comSenha && !ListaPinsCartao::Contem(numeroSerie)) ||
        (estado.loginNeeded && estado.protectedPath)) {
        const auto r = certstore::TokenStore::login(FpCertificado,
                                                    estado.protectedPath ? nullptr : senha.c_str());
        // The local copy is wiped right after the login; the facade keeps its own.
        OPENSSL_cleanse(senha.data(), senha.size());
        if (auto mensagem = MensagemPinCartao(r.code))
            throw EOrvoDFeException(*mensagem);
        // Other failures are left for the key lookup below to report.
        if (r.status == certstore::TokenLoginStatus::ok)
            ListaPinsCartao::Adicionar(numeroSerie);
    } else {
        OPENSSL_cleanse(senha.data(), senha.size());
        // Without a password but with a login needed, the PIN must come from the user interface.
        if (!comSenha && estado.loginNeeded) {
            if (!FpDFeSSL.pinRequester())
                throw EOrvoDFeException("O certificado do token \"" + estado.tokenLabel +
                                        "\" exige o PIN: informe a senha do certificado.");
            PedirPinAteAceito(estado.tokenLabel);
        }
    }
    // The certificate is replaced by the token's copy tied to its private key.
    auto comChave = certstore::TokenStore::withPrivateKey(FpCertificado);
    if (!comChave)
        throw EOrvoDFeException(mensagemProvedor(kBadKeyset));
    FpCertificado = std::move(*comChave);
}

void TDFeWinCrypt::PedirPinAteAceito(const std::string &tokenLabel) {
    const std::string numeroSerie = FpDadosCertificado.NumeroSerie;
    std::string recusado; // the PIN the token refused last, cleared on every way out
    // Wipes the last refused PIN on every exit, throws included.
    const auto limpar =
        scopeExit([&recusado] { OPENSSL_cleanse(recusado.data(), recusado.size()); });
    std::string aviso;
    // aviso starts empty and, after each refused PIN, holds the refusal message plus any note on
    // the tries left, shown with the next prompt.
    for (;;) {
        std::optional<std::string> pin = FpDFeSSL.pinRequester()(tokenLabel, aviso);
        // Each PIN given is wiped when its pass of the loop ends, whatever the exit.
        const auto limparPin = scopeExit([&pin] {
            if (pin)
                OPENSSL_cleanse(pin->data(), pin->size());
        });
        if (!pin || pin->empty())
            throw EOrvoDFeException("PIN do cartão \"" + tokenLabel +
                                    "\" não informado: operação cancelada.");
        // The same refused PIN again would only spend another try.
        if (!recusado.empty() && *pin == recusado)
            throw EOrvoDFeException(*MensagemPinCartao(certstore::kCkrPinIncorrect));
        // On success the serial is listed and the loop ends.
        const auto r = certstore::TokenStore::login(FpCertificado, pin->c_str());
        if (r.status == certstore::TokenLoginStatus::ok) {
            ListaPinsCartao::Adicionar(numeroSerie);
            return;
        }
        const auto mensagem = MensagemPinCartao(r.code);
        // A refusal other than a wrong PIN raises its message when it has one (a blocked PIN);
        // with no message the loop returns quietly.
        if (r.status != certstore::TokenLoginStatus::pinIncorrect || !mensagem) {
            if (mensagem)
                throw EOrvoDFeException(*mensagem);
            // Other failures are left for the key lookup to report.
            return;
        }
        // Read again after the refused try to see whether the PIN is now blocked and how many
        // tries are left.
        const auto estado = certstore::TokenStore::loginState(FpCertificado);
        if (estado.pinLocked)
            throw EOrvoDFeException(*MensagemPinCartao(certstore::kCkrPinLocked));
        // The old PIN is wiped over its whole length before the new one overwrites it.
        OPENSSL_cleanse(recusado.data(), recusado.size());
        recusado = *pin;
        aviso = *mensagem;
        // With few tries left the next prompt reads the wrong-PIN message followed by "Restam
        // poucas tentativas antes do bloqueio do cartão.".
        const std::string tentativas =
            MensagemTentativasPin(estado.pinCountLow, estado.pinFinalTry);
        if (!tentativas.empty())
            aviso += " " + tentativas;
    }
}

std::string TDFeWinCrypt::Versao() {
    // Gives "libcrypto <major>.<minor>.<patch>.0" from the running library, with a fixed fourth
    // part.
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
    // Both SHA values map to sha1.
    case TSSLDgst::dgstSHA1:
        return "sha1";
    case TSSLDgst::dgstSHA256:
        return "sha256";
    case TSSLDgst::dgstSHA512:
        return "sha512";
    // RMD160, and any value outside this switch, falls through to the raise below.
    case TSSLDgst::dgstRMD160:
        break;
    }
    throw EOrvoDFeException("Digest " + std::string(enumName(Digest)) + " não suportado em " +
                            ClassName());
}

std::string TDFeWinCrypt::ResumoDoStream(std::istream &AStream, TSSLDgst Digest,
                                         const std::string &algoritmo) {
    // A null digest object means the provider lacks the algorithm.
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
        // For signing, the certificate is loaded and checked for a private key before the stream
        // is read.
        FpDFeSSL.CarregarCertificadoSeNecessario();
        if (FpCertificado.empty())
            throw EOrvoDFeException("Certificado não pode ser carregado po MS CryptoAPI");
        if (!FpCertificado.hasPrivateKey())
            falhaCripto(mensagemProvedor(kNoKeyProperty), kNoKeyProperty);
    }
    // The digest is raw bytes; unsigned, it is returned as it is.
    const std::string digest = ResumoDoStream(AStream, Digest, algoritmo);
    if (!Assina)
        return digest;
    // The signature keeps the modulus length: a leading zero byte stays.
    auto assinatura = certstore::signDigest(FpCertificado, algoritmo, digest);
    // The failure code comes from the OpenSSL error queue.
    if (!assinatura)
        falhaCripto("CryptSignHash", certstore::takeOpenSslError().code);
    return *assinatura;
}

bool TDFeWinCrypt::ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash,
                               bool Assinado) {
    const std::string algoritmo = nomeAlgoritmo(Digest);
    // A signed check loads the certificate through the facade when none is held.
    if (Assinado && FpCertificado.empty())
        FpDFeSSL.CarregarCertificado();
    const std::string digest = ResumoDoStream(AStream, Digest, algoritmo);
    if (!Assinado)
        return Hash == digest;
    // Still empty after the load attempt: there is no public key to check against.
    if (FpCertificado.empty())
        falhaCripto("CryptImportPublicKeyInfo", kNoKeyProperty);
    return certstore::verifyDigestSignature(FpCertificado, algoritmo, digest, Hash);
}

void TDFeWinCrypt::DescarregarCertificado() {
    // Read before the base class clears the record.
    const std::string numeroSerie = FpDadosCertificado.NumeroSerie;
    // Logs out only when this serial's PIN was handed over in the process, and only while a
    // certificate is held to log out with.
    if (ListaPinsCartao::Contem(numeroSerie)) {
        if (!FpCertificado.empty())
            certstore::TokenStore::logout(FpCertificado);
        ListaPinsCartao::Remover(numeroSerie);
    }
    liberar();
    // The base clears the record and the certificate list and marks the certificate as not read.
    TDFeSSLCryptClass::DescarregarCertificado();
}

std::string TDFeWinCrypt::SelecionarCertificado() {
    std::string numeroSerie;
    // Unloads first so the store opens with the facade's current location and name.
    DescarregarCertificado();
    AbrirCertStore();
    certstore::CertificatePickerRequest pedido;
    pedido.title = "Selecione um Certificado";
    pedido.text = "Selecione o Certificado que deseja utilizar:";
    pedido.certificates = CertificadosDaStore();
    if (const auto &picker = FpDFeSSL.certificatePicker()) {
        const auto escolha = picker(pedido);
        // No choice, a missing picker or an index past the list all leave the serial empty.
        if (escolha && *escolha < pedido.certificates.size())
            numeroSerie = pedido.certificates[*escolha].serialNumber();
    }
    // Unloads again, closing the store opened for the dialog, before loading the chosen serial.
    DescarregarCertificado();
    if (!numeroSerie.empty()) {
        FpDFeSSL.SetNumeroSerie(numeroSerie);
        FpDFeSSL.CarregarCertificado();
    }
    return numeroSerie;
}

std::vector<certstore::Certificate> TDFeWinCrypt::CertificadosDaStore() {
    // The store must be open: callers run AbrirCertStore first.
    std::vector<certstore::Certificate> result = FpStore->certificates();
    if (FpDFeSSL.StoreLocation != TSSLStoreLocation::slLocalMachine)
        for (auto &doToken : certstore::TokenStore::certificates())
            result.push_back(std::move(doToken.certificate));
    return result;
}

void TDFeWinCrypt::LerCertificadosStore() {
    FpListaCertificados.Clear();
    // The store is left as it was found: closed afterwards only if this call opened it, on success
    // or on a throw.
    const bool estavaAberta = FpStore.has_value();
    try {
        AbrirCertStore();
        for (const auto &cert : CertificadosDaStore())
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
    // The previous certificate is unloaded even when the new data turns out invalid.
    DescarregarCertificado();
    std::string der;
    try {
        der = base64Decode(DadosX509Base64);
    } catch (const EConvertError &) {
        // Data that is not valid base64 gives false.
        return false;
    }
    if (auto cert = certstore::Certificate::fromDer(der)) {
        FpCertificado = std::move(*cert);
        PreencherRegistro(FpDadosCertificado, FpCertificado, false);
    }
    // Bytes that are not a certificate leave the record cleared, so the subject is empty and the
    // result false. The certificate loaded here carries no private key.
    return !FpDadosCertificado.SubjectName().empty();
}

} // namespace orvo
