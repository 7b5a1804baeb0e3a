// State registration (inscrição estadual) check of TOrvoValidador: one rule
// record per state and length, applied by one generic procedure.

#include "model/validation/validador.h"

#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <optional>
#include <string_view>
#include <vector>

namespace orvo {

namespace {

// Settings for one check digit in calcularDigito: a weighted sum of the digits, at most one
// adjustment, then the remainder by modulo.
struct RegraDigito {
    // Weight of each position of the registration, left to right.
    std::vector<int> pesos;
    // Divisor of the final step. MG's first digit uses 10, RR uses 9, and ValidarIE sets 10 or 11
    // for BA.
    int modulo = 11;
    // A: tens of every product added once more; B: sum times 10; C: sum plus
    // 4 x (value for 11) + 5. Only the first one set acts.
    bool regraA = false;
    bool regraB = false;
    bool regraC = false;
    // E: digit = modulus - remainder; without it the digit is the remainder.
    bool regraE = true;
};

// One state's layout for a given length. tamanho equals padrao's size; dv1 is checked at the "DVX"
// element and dv2, when present, at "DVY".
struct RegraIE {
    std::size_t tamanho = 0;
    // One element per position; the texts are also shown in messages.
    std::vector<std::string> padrao;
    RegraDigito dv1;
    std::optional<RegraDigito> dv2;
    // Digits put in place of a computed 10 or 11, which cannot fit one position. Both default to 0
    // and are changed for PE's 14-character form, RO, AP and GO.
    int valor10 = 0;
    int valor11 = 0;
};

// "0 1 d6 X": digits and "P" stand for themselves, lists ("7,8") and ranges
// ("1-9") as written, d (any digit, "d6" six times), X and Y the check digits.
std::vector<std::string> padrao(std::string_view molde) {
    // For example, "0 1 d6 X" yields "0", "1", six "0-9" and "DVX": nine elements, so nine
    // characters are expected.
    std::vector<std::string> elementos;
    while (!molde.empty()) {
        const auto fim = molde.find(' ');
        const std::string_view token = molde.substr(0, fim);
        molde = fim == std::string_view::npos ? std::string_view{} : molde.substr(fim + 1);
        if (token[0] == 'd') {
            // A bare "d" counts once, and "d11" inserts eleven "0-9" elements.
            const int vezes = token.size() > 1 ? parseInt(token.substr(1)) : 1;
            elementos.insert(elementos.end(), static_cast<std::size_t>(vezes), "0-9");
        } else if (token == "X") {
            elementos.emplace_back("DVX");
        } else if (token == "Y") {
            elementos.emplace_back("DVY");
        } else {
            elementos.emplace_back(token);
        }
    }
    return elementos;
}

// The default digit rule: modulus 11, digit = 11 - remainder, with no sum adjustment.
RegraDigito modulo11(std::vector<int> pesos) {
    RegraDigito r;
    r.pesos = std::move(pesos);
    return r;
}

RegraIE regra(std::string_view molde, std::vector<int> pesos1,
              std::optional<std::vector<int>> pesos2 = std::nullopt) {
    RegraIE r;
    r.padrao = padrao(molde);
    r.tamanho = r.padrao.size();
    r.dv1 = modulo11(std::move(pesos1));
    if (pesos2)
        r.dv2 = modulo11(std::move(*pesos2));
    return r;
}

// Weights for the common nine-character form: 9 down to 2 on the first eight characters, and 0 on
// the check digit so it never adds to its own sum.
const std::vector<int> kPesos9 = {9, 8, 7, 6, 5, 4, 3, 2, 0};

// The rule record of the state for the registration as typed; nullopt for an
// abbreviation without a record.
std::optional<RegraIE> regraDoEstado(const std::string &uf, const std::string &ie) {
    // The state picks the record. For AC, PE, RN, RO and TO the length chooses between two forms,
    // and any other length falls to the second form. For SP, a leading "P" picks the rural
    // producer form. ValidarIE pads BA and MT before calling, since the length is read here.
    const std::size_t n = ie.size();
    if (uf == "AC") {
        if (n == 9)
            return regra("0 1 d6 X", kPesos9);
        return regra("0 1 d9 X Y", {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0, 0},
                     std::vector<int>{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0});
    }
    if (uf == "AL") {
        // AL: digit = (sum x 10) mod 11, with no subtraction; a remainder of 10 becomes valor10.
        RegraIE r = regra("2 4 d6 X", kPesos9);
        r.dv1.regraB = true;
        r.dv1.regraE = false;
        return r;
    }
    if (uf == "AP") {
        // AP adds 4 x valor11 + 5 to the sum. ValidarIE later sets valor11, or drops this step,
        // according to the number's range.
        RegraIE r = regra("0 3 d6 X", kPesos9);
        r.dv1.regraC = true;
        return r;
    }
    if (uf == "AM" || uf == "ES" || uf == "SC" || uf == "SE")
        return regra("d8 X", kPesos9);
    // In BA, Y comes before X. X (dv1) weighs the first seven digits, while Y (dv2) weighs those
    // plus X with weight 2, so X must be right before Y can be.
    if (uf == "BA")
        return regra("d7 Y X", {8, 7, 6, 5, 4, 3, 2, 0, 0},
                     std::vector<int>{9, 8, 7, 6, 5, 4, 3, 0, 2});
    if (uf == "CE")
        return regra("0 d7 X", kPesos9);
    if (uf == "DF")
        return regra("0 7,8 d9 X Y", {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0, 0},
                     std::vector<int>{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0});
    if (uf == "GO")
        return regra("1,2 d7 X", kPesos9);
    if (uf == "MA")
        return regra("1 2 d6 X", kPesos9);
    if (uf == "MT")
        return regra("d10 X", {3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0});
    if (uf == "MS")
        return regra("2 8 d6 X", kPesos9);
    if (uf == "MG") {
        // MG's first digit uses modulus 10, with weights of 1 and 2, and each product's tens are
        // added once more: 7 x 2 = 14 counts as 15. The second digit uses plain modulus 11 over
        // the first twelve characters, which include the first digit.
        RegraIE r = regra("d11 X Y", {1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2, 0, 0},
                          std::vector<int>{3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0});
        r.dv1.modulo = 10;
        r.dv1.regraA = true;
        return r;
    }
    if (uf == "PA")
        return regra("1,7 5,6,7,8,9 d6 X", kPesos9);
    if (uf == "PB")
        return regra("1 6 d6 X", kPesos9);
    if (uf == "PR")
        return regra("d8 X Y", {3, 2, 7, 6, 5, 4, 3, 2, 0, 0},
                     std::vector<int>{4, 3, 2, 7, 6, 5, 4, 3, 2, 0});
    if (uf == "PE") {
        if (n == 14) {
            // In PE's 14-character form, a computed 11 becomes 1 and a computed 10 stays 0.
            RegraIE r = regra("1 8 1-9 d10 X", {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2, 0});
            r.valor11 = 1;
            return r;
        }
        return regra("d7 X Y", {8, 7, 6, 5, 4, 3, 2, 0, 0},
                     std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 0});
    }
    if (uf == "PI")
        return regra("1 9 d6 X", kPesos9);
    if (uf == "RJ")
        return regra("1,7,8,9 d6 X", {2, 7, 6, 5, 4, 3, 2, 0});
    if (uf == "RN") {
        // RN takes nine or ten characters; both forms use AL's sum x 10 and the plain remainder.
        RegraIE r = n == 9 ? regra("2 0 d6 X", kPesos9)
                           : regra("2 0 d7 X", {10, 9, 8, 7, 6, 5, 4, 3, 2, 0});
        r.dv1.regraB = true;
        r.dv1.regraE = false;
        return r;
    }
    if (uf == "RS")
        return regra("d9 X", {2, 9, 8, 7, 6, 5, 4, 3, 2, 0});
    if (uf == "RO") {
        // The nine-character RO form weighs only digits 4 to 8, and both RO forms turn a computed
        // 11 into 1.
        RegraIE r = n == 9 ? regra("1-9 d7 X", {0, 0, 0, 6, 5, 4, 3, 2, 0})
                           : regra("d13 X", {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0});
        r.valor11 = 1;
        return r;
    }
    if (uf == "RR") {
        // RR: the digit is the weighted sum mod 9, with weights rising from 1 to 8.
        RegraIE r = regra("2 4 d6 X", {1, 2, 3, 4, 5, 6, 7, 8, 0});
        r.dv1.modulo = 9;
        r.dv1.regraE = false;
        return r;
    }
    if (uf == "SP") {
        if (!ie.empty() && ie[0] == 'P') {
            // Rural producer.
            RegraIE r = regra("P d8 X d d d", {0, 1, 3, 4, 5, 6, 7, 8, 10, 0, 0, 0, 0});
            r.dv1.regraE = false;
            return r;
        }
        // SP: X is the ninth character and Y the twelfth. Both use the plain remainder, and Y's
        // weights cover X and the two digits after it.
        RegraIE r = regra("d8 X d d Y", {1, 3, 4, 5, 6, 7, 8, 10, 0, 0, 0, 0},
                          std::vector<int>{3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0});
        r.dv1.regraE = false;
        r.dv2->regraE = false;
        return r;
    }
    if (uf == "TO") {
        if (n == 11)
            return regra("2 9 0,9 1,2,3,9 d6 X", {9, 8, 0, 0, 7, 6, 5, 4, 3, 2, 0});
        return regra("d8 X", kPesos9);
    }
    // For a state without a record, ValidarIE uses an empty record of size 0, which verificar
    // reports as a size error.
    return std::nullopt;
}

// Tests whether character c fits one pattern element. The digit classes are tested first, so "0-9"
// never reaches the range branch. A one-character element is a literal such as "0" or "P", and
// "a-b" is an inclusive range. Anything else is a comma list read at even offsets, so "1,2,3,9"
// accepts 1, 2, 3 or 9.
bool confere(char c, const std::string &elemento) {
    if (elemento == "0-9" || elemento == "DVX" || elemento == "DVY")
        return c >= '0' && c <= '9';
    if (elemento.size() == 1)
        return c == elemento[0];
    if (elemento.size() == 3 && elemento[1] == '-')
        return c >= elemento[0] && c <= elemento[2];
    // A list such as "1,2,3,9".
    for (std::size_t i = 0; i < elemento.size(); i += 2)
        if (elemento[i] == c)
            return true;
    return false;
}

// Walks the characters only as far as both the text and the weights go, skipping non-digits. For
// AM's "04123456" with weights 9 down to 2: 0+32+7+12+15+16+15+12 = 109, and 109 mod 11 = 10, so
// the digit is 11 - 10 = 1, giving "041234561".
int calcularDigito(const std::string &ie, const RegraDigito &regra, int valor10, int valor11) {
    int soma = 0;
    int dezenas = 0;
    for (std::size_t i = 0; i < ie.size() && i < regra.pesos.size(); ++i) {
        if (ie[i] < '0' || ie[i] > '9')
            continue;
        const int produto = (ie[i] - '0') * regra.pesos[i];
        soma += produto;
        dezenas += produto / 10;
    }
    // Only the first adjustment set is applied, checked in the order A, B, C.
    if (regra.regraA)
        soma += dezenas;
    else if (regra.regraB)
        soma *= 10;
    else if (regra.regraC)
        soma += 4 * valor11 + 5;
    const int resto = soma % regra.modulo;
    int digito = regra.regraE ? regra.modulo - resto : resto;
    // With regraE, a remainder of 0 gives the modulus itself, and under modulus 11 a remainder of
    // 1 gives 10. The mapping here turns both into single digits.
    if (digito == 10)
        digito = valor10;
    else if (digito == 11)
        digito = valor11;
    return digito;
}

} // namespace

// Checks doctoValidado_ against the state in complemento_ and reports failure only through
// msgErro_, which is left untouched on success. It may rewrite doctoValidado_ with zeros on the
// left.
void TOrvoValidador::ValidarIE() {
    // An exempt registration, in any case and with blanks around it, passes even without a state.
    if (upperAscii(trim(doctoValidado_)) == "ISENTO")
        return;
    if (complemento_.empty()) {
        msgErro_ = "Informe a UF no campo Complemento";
        return;
    }
    // Stops when the state check leaves a message in msgErro_.
    ValidarUF(complemento_);
    if (!msgErro_.empty())
        return;

    // This is a reference, so the padding below changes doctoValidado_ itself, and the caller sees
    // the padded text afterwards.
    std::string &ie = doctoValidado_;
    // Requires at least two characters: the first a digit or 'P', the rest digits only. The
    // state's pattern decides later whether 'P' may appear.
    bool caracteresValidos = ie.size() >= 2 && ((ie[0] >= '0' && ie[0] <= '9') || ie[0] == 'P');
    for (std::size_t i = 1; caracteresValidos && i < ie.size(); ++i)
        caracteresValidos = ie[i] >= '0' && ie[i] <= '9';
    if (!caracteresValidos) {
        msgErro_ = "Caracteres inválidos na Inscrição Estadual";
        return;
    }

    // Bahia and Mato Grosso know a shorter form of the same number.
    if (complemento_ == "BA" && ie.size() < 9)
        ie = zeroFill(ie, 9);
    if (complemento_ == "MT" && ie.size() == 9)
        ie = zeroFill(ie, 11);

    // regraDoEstado reads the padded length, so the BA and MT padding must come first.
    std::optional<RegraIE> encontrada = regraDoEstado(complemento_, ie);
    RegraIE regra = encontrada ? std::move(*encontrada) : RegraIE{};
    // With AjustarTamanho, the text is padded on the left to the record's length.
    if (AjustarTamanho && regra.tamanho > 0)
        ie = zeroFill(ie, regra.tamanho);

    std::string erro;
    if (complemento_ == "BA") {
        // The second character chooses the modulus for both BA digits: 0 to 5 or 8 gives 10,
        // anything else gives 11.
        const bool modulo10 = std::string_view("0123458").find(ie[1]) != std::string_view::npos;
        regra.dv1.modulo = regra.dv2->modulo = modulo10 ? 10 : 11;
    } else if (complemento_ == "AP") {
        // These ranges compare text character by character. Below 030170010, valor11 = 0; up to
        // 030190229, valor11 = 1; above that, the +5 step is dropped.
        if (ie < "030170010") {
            regra.valor11 = 0;
        } else if (ie <= "030190229") {
            regra.valor11 = 1;
        } else {
            regra.dv1.regraC = false;
            regra.valor11 = 0;
        }
    } else if (complemento_ == "GO") {
        // A GO prefix outside 10, 11 and 20 to 29 sets erro, but validation goes on. A later
        // failure from verificar replaces that message, so the prefix error shows only when
        // everything else passes. Numbers from 101031050 to 101199979 turn a computed 10 into 1.
        const int prefixo = tryParseInt(ie.substr(0, 2)).value_or(0);
        if (prefixo != 10 && prefixo != 11 && (prefixo < 20 || prefixo > 29))
            erro = "Prefixo IE Inválido 10 ou 11 / 20 a 29";
        regra.valor10 = (ie >= "101031050" && ie <= "101199979") ? 1 : 0;
    }

    // Checks the size, then each position against its pattern element, then dv1 and dv2, and
    // returns the first failure.
    const auto verificar = [&]() -> std::string {
        // Also catches the size-0 record used when the state has no rule.
        if (regra.tamanho < 1 || ie.size() != regra.tamanho)
            return "Tamanho inválido: Esperado " + std::to_string(regra.tamanho) +
                   " caracteres, mas foram digitados somente " + std::to_string(ie.size()) +
                   " caracteres.";
        for (std::size_t i = 0; i < ie.size(); ++i)
            if (!confere(ie[i], regra.padrao[i]))
                return "Dígito " + std::to_string(i + 1) + " deveria ser " + regra.padrao[i] + " ";

        const auto conferirDigito = [&](const RegraDigito &dv,
                                        std::string_view posicao) -> std::string {
            const int calculado = calcularDigito(ie, dv, regra.valor10, regra.valor11);
            // Keeps the last digit computed: the second one when dv1 passed and dv2 exists.
            digitoCalculado_ = std::to_string(calculado);
            std::size_t i = 0;
            // Index of the DVX or DVY element, which is also the character position to compare.
            while (i < regra.padrao.size() && regra.padrao[i] != posicao)
                ++i;
            if (i < ie.size() && ie[i] == static_cast<char>('0' + calculado))
                return {};
            std::string mensagem = "Dígito verificador inválido.";
            // With ExibeDigitoCorreto, the computed digit is added to the message.
            if (ExibeDigitoCorreto)
                mensagem += ".. Calculado: " + digitoCalculado_;
            return mensagem;
        };
        if (auto mensagem = conferirDigito(regra.dv1, "DVX"); !mensagem.empty())
            return mensagem;
        if (regra.dv2)
            return conferirDigito(*regra.dv2, "DVY");
        return {};
    };

    if (auto falha = verificar(); !falha.empty())
        erro = std::move(falha);
    // Every failure, including the GO prefix one, is prefixed with the state abbreviation.
    if (!erro.empty())
        msgErro_ = "Insc.Estadual inválida para " + complemento_ + " " + erro;
}

} // namespace orvo
