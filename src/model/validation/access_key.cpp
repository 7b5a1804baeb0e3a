/*
 * Builds, checks and takes apart the 44-character access key. Every reader first passes the text
 * through caracteres, so blanks, dots and a leading "NFe" are dropped, and then reads fields by
 * 1-based position with copiar. MontarChaveAcesso writes this layout: UF at 1-2, year and month at
 * 3-6, issuer at 7-20, model at 21-22, series at 23-25, number at 26-34 and emission type at 35.
 * The numeric code fills 36-43, or a digit sits at 36 and seven code digits follow, and the check
 * digit is at 44. ChaveAcessoValida checks, in order, the characters, the check digit, the UF, the
 * year-month, then the issuer's CNPJ or CPF.
 */
#include "model/validation/access_key.h"

#include "model/validation/document_checks.h"
#include "model/validation/validador.h"
#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <array>

namespace orvo {

namespace {

// 1-based copy of `count` characters from `pos`; empty past the end.
std::string copiar(const std::string &texto, std::size_t pos, std::size_t count) {
    // Position 0 and any position past the end give an empty text. substr trims a count that runs
    // past the end, so copiar("1234", 3, 5) is "34".
    if (pos < 1 || pos > texto.size())
        return {};
    return texto.substr(pos - 1, count);
}

// Forbidden eight-digit numeric codes, searched by CodigoNumericoPermitido.
constexpr std::array<int, 20> kProibidos8 = {0,        11111111, 22222222, 33333333, 44444444,
                                             55555555, 66666666, 77777777, 88888888, 99999999,
                                             12345678, 23456789, 34567890, 45678901, 56789012,
                                             67890123, 78901234, 89012345, 90123456, 1234567};

// The same for seven-digit codes, used when the key carries a digit at position 36.
constexpr std::array<int, 20> kProibidos7 = {
    0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666, 7777777, 8888888, 9999999,
    1234567, 2345678, 3456789, 4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456};

// The characters of a key by position: blanks and dots dropped, and the
// "NFe" of an Id. Nothing else is dropped, so that the letters of an
// alphanumeric CNPJ keep their places (and any other character makes the
// key invalid instead of shifting the fields behind it).
std::string caracteres(std::string_view chave) {
    std::string out;
    out.reserve(chave.size());
    for (char c : chave)
        if (c != '.' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    // Checked after blanks are removed, so " NFe3519..." also loses its prefix. Only this exact
    // capitalisation is removed.
    if (out.starts_with("NFe"))
        out.erase(0, 3);
    return out;
}

bool digito(char c) {
    return c >= '0' && c <= '9';
}

// Positions 7 to 20 hold the issuer's CNPJ, which may carry capital letters;
// every other position is a digit.
bool caracterPermitido(char c, std::size_t posicao) {
    // posicao is 1-based, so 7 to 20 is the 14-character issuer field that MontarChaveAcesso
    // writes.
    return digito(c) || (posicao >= 7 && posicao <= 20 && c >= 'A' && c <= 'Z');
}

bool caracteresPermitidos(std::string_view chave) {
    for (std::size_t i = 0; i < chave.size(); ++i)
        if (!caracterPermitido(chave[i], i + 1))
            return false;
    return true;
}

} // namespace

std::string MontarChaveAcesso(int codigoUF, TDateTime dataEmissao, const std::string &cnpjCpf,
                              int serie, int numero, int tipoEmissao, int codigoNumerico,
                              int modelo, int digito, RandomSource &aleatorio) {
    const bool comDigito = digito != -1;
    // -1 is folded into 0 so that both values draw a code. The draw uses 7 digits when a digit
    // takes position 36.
    if (codigoNumerico == -1)
        codigoNumerico = 0;
    if (codigoNumerico == 0)
        codigoNumerico = SortearCodigoNumerico(numero, comDigito ? 7 : 8, aleatorio);
    else if (codigoNumerico < -1)
        codigoNumerico = 0;

    // Example: UF 35, series 1 and number 123 give "35" + yymm + issuer + "55" + "001" +
    // "000000123" + emission type. With the numeric code that makes 43 characters before the check
    // digit is appended.
    std::string chave =
        zeroFill(std::to_string(codigoUF), 2) + formatDateTime("yymm", dataEmissao) +
        zeroFill(upperAscii(onlyLettersAndDigits(cnpjCpf)), 14) +
        zeroFill(std::to_string(modelo), 2) + zeroFill(std::to_string(serie), 3) +
        zeroFill(std::to_string(numero), 9) + zeroFill(std::to_string(tipoEmissao), 1);
    if (comDigito)
        chave += zeroFill(std::to_string(digito), 1) + zeroFill(std::to_string(codigoNumerico), 7);
    else
        chave += zeroFill(std::to_string(codigoNumerico), 8);
    return chave + DigitoModulo11(chave);
}

bool DigitoChaveAcesso(const std::string &chave, int &digito) {
    digito = 0;
    const std::string k = caracteres(chave);
    // Fewer than 43 characters, or a forbidden character among the first 43, gives false with
    // digito left at 0. A longer text still gets the digit of its first 43 characters but returns
    // false.
    if (k.size() < 43 || !caracteresPermitidos(k.substr(0, 43)))
        return false;
    // Each character counts as its code minus 48: a digit as itself.
    digito = parseInt(DigitoModulo11(k.substr(0, 43)));
    return k.size() == 43;
}

bool ChaveAcessoValida(const std::string &chave) {
    try {
        const std::string k = caracteres(chave);
        if (k.size() != 44 || !caracteresPermitidos(k))
            return false;
        int digito = 0;
        // The last character is compared as a digit; caracteresPermitidos has already ruled out a
        // letter at position 44.
        if (!DigitoChaveAcesso(k.substr(0, 43), digito) || digito != k[43] - '0')
            return false;
        if (!CodigoUFValido(parseInt(k.substr(0, 2))))
            return false;
        if (!AnoMesValido(k.substr(2, 4)))
            return false;
        // An 11-character issuer is checked as a CPF, any other as a CNPJ.
        const std::string emitente = CNPJCPFDaChave(k);
        return emitente.size() == 11 ? CPFCorreto(emitente) : CNPJCorreto(emitente);
    } catch (const std::exception &) {
        return false;
    }
}

std::string ChaveAcessoEmBlocos(const std::string &chave) {
    // Characters other than letters and digits are dropped as well, so a 44-character key gives 11
    // blocks.
    const std::string digitos = onlyLettersAndDigits(caracteres(chave));
    std::string blocos;
    for (std::size_t i = 0; i < digitos.size(); i += 4) {
        if (!blocos.empty())
            blocos += ' ';
        blocos += digitos.substr(i, 4);
    }
    return blocos;
}

std::string ModeloDaChave(const std::string &chave) {
    return copiar(caracteres(chave), 21, 2);
}

int UFDaChave(const std::string &chave) {
    return parseIntDef(copiar(caracteres(chave), 1, 2), 0);
}

int SerieDaChave(const std::string &chave) {
    const std::string k = caracteres(chave);
    // Model 59 has a nine-character series field starting at 23; every other model has three
    // characters.
    const bool sat = copiar(k, 21, 2) == "59";
    return parseIntDef(sat ? copiar(k, 23, 9) : copiar(k, 23, 3), 0);
}

int CodigoNumericoDaChave(const std::string &chave) {
    const std::string k = caracteres(chave);
    const int modelo = parseInt(copiar(k, 21, 2));
    std::string codigo;
    // In each case the code ends at position 43; only its length changes, as six, seven or eight
    // characters.
    if (modelo == 59)
        codigo = copiar(k, 38, 6);
    else if (modelo == 62 || modelo == 66 || modelo == 99)
        codigo = copiar(k, 37, 7);
    else
        codigo = copiar(k, 36, 8);
    return parseIntDef(codigo, 0);
}

int TipoEmissaoDaChave(const std::string &chave) {
    const std::string k = caracteres(chave);
    if (copiar(k, 21, 2) == "59")
        return 0;
    return parseIntDef(copiar(k, 35, 1), 0);
}

int DigitoDaChave(const std::string &chave) {
    const std::string k = caracteres(chave);
    // Whatever character comes last is read, so a short text gives its own last digit. A non-digit
    // gives 0.
    return k.empty() || !digito(k.back()) ? 0 : k.back() - '0';
}

std::string CNPJCPFDaChave(const std::string &chave) {
    const std::string k = caracteres(chave);
    const int modelo = parseIntDef(copiar(k, 21, 2), 0);
    const std::string posicao30 = copiar(k, 30, 1);
    const int serie = SerieDaChave(k);
    const int tipoEmissao = TipoEmissaoDaChave(k);

    bool cpf = false;
    switch (modelo) {
    case 55:
    case 65:
        // For models 55 and 65 with emission type 3, a "2" at position 30 marks a CPF; otherwise
        // series 910 to 969 do.
        cpf = tipoEmissao == 3 ? posicao30 == "2" : (serie >= 910 && serie <= 969);
        break;
    case 57:
        cpf = tipoEmissao == 3;
        break;
    case 58:
        cpf = serie >= 920 && serie <= 969;
        break;
    default:
        break;
    }
    // A CPF is the last 11 characters (10-20) of the 14-character issuer field.
    return cpf ? copiar(k, 10, 11) : copiar(k, 7, 14);
}

bool CodigoNumericoPermitido(int codigo, int numero, int digitos) {
    // The document number itself is never allowed as its own code, whatever the length.
    if (codigo == numero)
        return false;
    if (digitos == 8)
        return std::find(kProibidos8.begin(), kProibidos8.end(), codigo) == kProibidos8.end();
    if (digitos == 7)
        return std::find(kProibidos7.begin(), kProibidos7.end(), codigo) == kProibidos7.end();
    // Lengths other than 7 and 8 are never allowed.
    return false;
}

int SortearCodigoNumerico(int numero, int digitos, RandomSource &aleatorio) {
    if (digitos != 7 && digitos != 8)
        throw EArgumentOutOfRange("Código numérico deve ter 7 ou 8 dígitos: " +
                                  std::to_string(digitos));
    // Uniformly from 0 to 99999998 (9999998 for seven digits).
    const std::int64_t limite = digitos == 8 ? 99'999'999 : 9'999'999;
    int codigo = 0;
    // Draws repeat until the code is allowed. Each draw is independent, so a rejected value can
    // come up again.
    do {
        codigo = static_cast<int>(aleatorio.Uniform(0, limite - 1));
    } while (!CodigoNumericoPermitido(codigo, numero, digitos));
    return codigo;
}

} // namespace orvo
