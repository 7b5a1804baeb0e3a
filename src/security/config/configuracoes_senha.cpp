/*
 * Protects configuration passwords in two ways. SenhaProtegida holds a password XOR-ed with a
 * keystream made from a random per-object key, which is drawn on the first Definir and kept for
 * the object's life, so Texto and Igual undo the XOR on demand. CifrarSenhaIni and
 * DecifrarSenhaIni turn a password into an INI value and back: a new random salt and nonce per
 * call, a PBKDF2-HMAC-SHA256 key from the user's key, AES-256-GCM, and Base64 of salt, nonce,
 * ciphertext and tag in that order. Decryption returns nothing instead of throwing for malformed
 * text or a wrong key.
 */
#include "security/config/configuracoes_senha.h"

#include "platform/exceptions.h"
#include "platform/types/random_source.h"
#include "platform/util/crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace orvo {

namespace {

// Lets the cipher context be freed on every exit from the encrypt and decrypt routines, including
// the early ones.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *p) const noexcept { EVP_CIPHER_CTX_free(p); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Sizes of the stored salt, GCM nonce and GCM tag and of the AES-256 key; CifrarSenhaIni and
// DecifrarSenhaIni must agree on them, since the stored layout has no length fields.
constexpr std::size_t kSalt = 16;
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
constexpr std::size_t kKey = 32;
constexpr int kIteracoes = 100000;

std::string bytesAleatorios(std::size_t n) {
    std::string out(n, '\0');
    DefaultRandomSource().Fill(reinterpret_cast<std::uint8_t *>(out.data()), n);
    return out;
}

// Builds a keystream by hashing the key followed by the raw bytes of a block counter (0, 1, 2,
// ...), appending each hash until `tamanho` bytes exist, then cutting the excess. A size of 0 runs
// no block and gives an empty text.
std::string fluxo(std::string_view chave, std::size_t tamanho) {
    std::string out;
    for (unsigned bloco = 0; out.size() < tamanho; ++bloco) {
        std::string semente(chave);
        semente.append(reinterpret_cast<const char *>(&bloco), sizeof bloco);
        out += sha256(semente);
    }
    out.resize(tamanho);
    return out;
}

// A random salt is passed on every encryption, so the same password and key give a different INI
// value each time; decryption must pass the salt stored in the value.
std::string derivarChave(std::string_view chave, std::string_view sal) {
    std::string key(kKey, '\0');
    if (PKCS5_PBKDF2_HMAC(chave.data(), static_cast<int>(chave.size()),
                          reinterpret_cast<const unsigned char *>(sal.data()),
                          static_cast<int>(sal.size()), kIteracoes, EVP_sha256(),
                          static_cast<int>(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw EOrvoDFeException("Falha ao derivar a chave de cifragem da senha.");
    return key;
}

const unsigned char *uc(std::string_view s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

} // namespace

bool SenhaProtegida::Igual(std::string_view plain) const {
    // An empty store only equals an empty text; otherwise the password is unscrambled and
    // compared.
    if (dados_.empty())
        return plain.empty();
    return Texto() == plain;
}

void SenhaProtegida::Definir(std::string_view plain) {
    // The key is drawn once and then reused, and copies share it, so a copied object still
    // unscrambles its data.
    if (chave_.empty())
        chave_ = bytesAleatorios(32);
    const std::string k = fluxo(chave_, plain.size());
    dados_.assign(plain);
    for (std::size_t i = 0; i < dados_.size(); ++i)
        dados_[i] = static_cast<char>(dados_[i] ^ k[i]);
}

std::string SenhaProtegida::Texto() const {
    const std::string k = fluxo(chave_, dados_.size());
    std::string out = dados_;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ k[i]);
    return out;
}

std::string CifrarSenhaIni(std::string_view plain, std::string_view chave) {
    if (chave.empty())
        throw EOrvoDFeException("Chave de cifragem não informada.");
    const std::string sal = bytesAleatorios(kSalt);
    const std::string nonce = bytesAleatorios(kNonce);
    const std::string key = derivarChave(chave, sal);

    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    // The buffer is 16 bytes longer than the input as headroom; the final size is set from the
    // bytes written.
    std::string cifrado(plain.size() + 16, '\0');
    std::string tag(kTag, '\0');
    int n = 0, fim = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, uc(key), uc(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(cifrado.data()), &n,
                          uc(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(cifrado.data()) + n,
                            &fim) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag), tag.data()) !=
            1)
        throw EOrvoDFeException("Falha ao cifrar a senha.");
    cifrado.resize(static_cast<std::size_t>(n + fim));
    // An 8-byte password gives 16 + 12 + 8 + 16 = 52 bytes, which is 72 Base64 characters.
    return base64Encode(sal + nonce + cifrado + tag);
}

std::optional<std::string> DecifrarSenhaIni(std::string_view texto, std::string_view chave) {
    // An empty key or text gives nothing rather than an exception.
    if (chave.empty() || texto.empty())
        return std::nullopt;
    std::string dados;
    try {
        dados = base64Decode(texto);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
    // 44 bytes is the smallest valid value, the encryption of an empty password; anything shorter
    // cannot hold salt, nonce and tag.
    if (dados.size() < kSalt + kNonce + kTag)
        return std::nullopt;
    const std::string_view tudo(dados);
    const auto sal = tudo.substr(0, kSalt);
    const auto nonce = tudo.substr(kSalt, kNonce);
    const auto cifrado = tudo.substr(kSalt + kNonce, tudo.size() - kSalt - kNonce - kTag);
    // The tag is copied into a mutable string because the control call takes a non-const pointer.
    std::string tag(tudo.substr(tudo.size() - kTag));
    const std::string key = derivarChave(chave, sal);

    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    std::string plain(cifrado.size() + 16, '\0');
    int n = 0, fim = 0;
    // The expected tag must be set before the final step, which checks it; a wrong key or altered
    // bytes fail there and give nothing.
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, uc(key), uc(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &n,
                          uc(cifrado), static_cast<int>(cifrado.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag), tag.data()) !=
            1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + n, &fim) !=
            1)
        return std::nullopt;
    plain.resize(static_cast<std::size_t>(n + fim));
    return plain;
}

} // namespace orvo
