#pragma once
// Passwords of the configuration: held scrambled in memory, and written to
// an INI file only encrypted (PBKDF2-HMAC-SHA256 key, AES-256-GCM) under a
// key the user configures.

#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// A password kept scrambled under a random per-object key, so the plain text
// lives in memory only while it is being read.
class SenhaProtegida {
public:
    SenhaProtegida() = default;
    SenhaProtegida(const SenhaProtegida &other) = default;
    SenhaProtegida &operator=(const SenhaProtegida &other) = default;

    // True when the stored password equals `plain`.
    bool Igual(std::string_view plain) const;
    void Definir(std::string_view plain);
    std::string Texto() const;
    bool Vazia() const { return dados_.empty(); }

private:
    std::string chave_; // random, drawn on the first Definir
    std::string dados_; // password XOR keystream
};

// Base64 of salt (16) + nonce (12) + ciphertext + tag (16). `chave` must not
// be empty.
std::string CifrarSenhaIni(std::string_view plain, std::string_view chave);

// The password back; nothing when the text is not such a value or the key
// does not open it.
std::optional<std::string> DecifrarSenhaIni(std::string_view texto, std::string_view chave);

} // namespace orvo
