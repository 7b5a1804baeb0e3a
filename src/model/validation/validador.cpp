/*
 * Checks and formats Brazilian document numbers. SetDocumento stores the raw text, and normalizar
 * derives doctoValidado_ from it by dropping IgnorarChar characters, upper-casing and trimming.
 * Validar normalizes again and dispatches on TipoDocto to one Validar* method, which leaves its
 * verdict in msgErro_ (empty means valid) and often the expected digits in digitoCalculado_.
 * Several checkers share modulo_ and set its weights before each Calcular, so any field they skip
 * carries over. Mask functions fill '*' slots from the right, and the Mensagem* functions wrap a
 * one-off validator that returns the message.
 */
#include "model/validation/validador.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace orvo {

namespace {

// Indexed by the numeric value of TipoDocto, so entries must stay in enumerator order; Validar
// uses the index both to reject unknown types and to name the document in the empty-field message.
constexpr std::array<std::string_view, 17> kNomesDocumento = {
    "CPF",
    "CNPJ",
    "UF",
    "Inscrição Estadual",
    "Número de Cheque",
    "PIS",
    "CEP",
    "Número de Cartão",
    "SUFRAMA",
    "GTIN",
    "Renavam",
    "E-Mail",
    "Carteira Nacional de Habilitação",
    "Prefixo do Código GTIN",
    "CAEPF",
    "Placa",
    "Número Cartão Nacional do SUS",
};
static_assert(kNomesDocumento.size() == TOrvoValTipoDocto_Names.size());

// Each code is wrapped in commas so ValidarUF can search for ",XX," and match whole codes only; EX
// is accepted alongside the states.
constexpr std::string_view kUFs =
    ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO,EX,";

// Inclusive bounds kept as 8-digit strings; since every CEP compared is also 8 digits, string
// order equals numeric order.
struct FaixaCEP {
    std::string_view de, ate, uf;
};

// Tested in this order.
constexpr FaixaCEP kFaixasCEP[] = {
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"}, {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"}, {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"}, {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"}, {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"}, {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"}, {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"}, {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"}, {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
};

// Inclusive bounds on the three-digit prefix read by ValidarPrefixoGTIN.
struct FaixaPrefixo {
    int de, ate;
};

// GS1 prefixes in use by member organisations and restricted circulation.
constexpr FaixaPrefixo kPrefixosGS1[] = {
    {0, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 471},
    {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560}, {569, 579}, {590, 590},
    {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611}, {613, 613}, {615, 616}, {618, 629},
    {640, 649}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771}, {773, 773}, {775, 775},
    {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 880},
    {884, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896}, {899, 919}, {930, 951}, {955, 955},
    {958, 958}, {960, 969}, {977, 984}, {990, 999},
};

// Split into characters before use, so each accented letter is searched for as its full UTF-8
// sequence rather than as separate bytes.
constexpr std::string_view kCaracteresProibidosEmail =
    " àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³";

bool isAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Rejects numbers like 11111111111, whose check digits would otherwise come out right; empty text
// counts as not all equal.
bool todosIguais(const std::string &s) {
    return !s.empty() && s.find_first_not_of(s[0]) == std::string::npos;
}

char digito(int d) {
    return static_cast<char>('0' + d);
}

int valorDigito(char c) {
    return c - '0';
}

} // namespace

// ---------------------------------------------------------------------------
// TOrvoCalcDigito

void TOrvoCalcDigito::Calcular() {
    // All three results are reset first, so nothing from a previous Documento leaks into this one.
    somaDigitos_ = 0;
    moduloFinal_ = 0;
    digitoFinal_ = 0;

    // Weights run from MultiplicadorInicial towards MultiplicadorFinal and wrap back to the start;
    // e.g. 2..9 gives 2,3,...,9,2,3 from the rightmost digit. MultiplicadorAtual is honoured only
    // when it lies inside an ascending range; otherwise the walk starts at MultiplicadorInicial.
    const bool crescente = MultiplicadorInicial <= MultiplicadorFinal;
    int peso =
        (MultiplicadorAtual >= MultiplicadorInicial && MultiplicadorAtual <= MultiplicadorFinal)
            ? MultiplicadorAtual
            : MultiplicadorInicial;

    for (auto it = Documento.rbegin(); it != Documento.rend(); ++it) {
        // Each byte counts as its code minus the code of '0', so digits give 0..9 and an
        // upper-case letter such as 'A' gives 17.
        const int valor = static_cast<unsigned char>(*it) - 48;
        int produto = valor * peso;
        // Modulo 10 adds the digits of a two-digit product instead of the product itself, e.g.
        // 7*2=14 counts as 1+4=5.
        if (FormulaDigito == TOrvoCalcDigFormula::frModulo10 && produto > 9) {
            const std::string texto = std::to_string(produto);
            produto = valorDigito(texto[0]) + valorDigito(texto[1]);
        }
        somaDigitos_ += produto;

        if (crescente) {
            if (++peso > MultiplicadorFinal)
                peso = MultiplicadorInicial;
        } else {
            if (--peso < MultiplicadorFinal)
                peso = MultiplicadorInicial;
        }
    }

    switch (FormulaDigito) {
    case TOrvoCalcDigFormula::frModulo11:
        moduloFinal_ = somaDigitos_ % 11;
        // Remainders 0 and 1 both give digit 0; e.g. sum 162 leaves 8 and gives 3.
        digitoFinal_ = moduloFinal_ < 2 ? 0 : 11 - moduloFinal_;
        break;
    // Despite the name this divides by 11: the digit is 11 minus the remainder, and 10 or 11
    // (remainders 1 and 0) become 0.
    case TOrvoCalcDigFormula::frModulo10PIS:
        moduloFinal_ = somaDigitos_ % 11;
        digitoFinal_ = 11 - moduloFinal_;
        if (digitoFinal_ >= 10)
            digitoFinal_ = 0;
        break;
    case TOrvoCalcDigFormula::frModulo10:
        // The digit tops the sum up to a multiple of ten, e.g. sum 67 gives 3 and sum 70 gives 0.
        moduloFinal_ = somaDigitos_ % 10;
        digitoFinal_ = 10 - moduloFinal_;
        if (digitoFinal_ == 10)
            digitoFinal_ = 0;
        break;
    }
}

// Setting MultiplicadorAtual to 0, outside 2..9, makes Calcular start at weight 2.
void TOrvoCalcDigito::CalculoPadrao() {
    MultiplicadorInicial = 2;
    MultiplicadorFinal = 9;
    MultiplicadorAtual = 0;
    FormulaDigito = TOrvoCalcDigFormula::frModulo11;
}

// ---------------------------------------------------------------------------
// TOrvoValidador

TOrvoValidador::TOrvoValidador() = default;

void TOrvoValidador::SetDocumento(const std::string &value) {
    // Unchanged text keeps the last verdict and calculated digits, so setting the same value again
    // does not undo a Validar.
    if (value == documento_)
        return;
    documento_ = value;
    msgErro_ = "Função Validar não foi chamada";
    digitoCalculado_.clear();
    // This uses the TipoDocto and IgnorarChar current at this moment; Validar normalizes again, so
    // later changes to them still apply.
    doctoValidado_ = normalizar();
}

void TOrvoValidador::SetComplemento(const std::string &value) {
    complemento_ = value;
}

std::string TOrvoValidador::normalizar() const {
    // E-mail is only trimmed: case and IgnorarChar characters are kept, and ValidarEmail reads
    // documento_ itself.
    if (TipoDocto == TOrvoValTipoDocto::docEmail)
        return trim(documento_);
    // Fast path for plain ASCII; a single non-ASCII byte sends the whole text through the
    // per-character route below.
    const bool ascii = std::all_of(documento_.begin(), documento_.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // One byte per character, and an ASCII byte can only match a
        // one-byte character of IgnorarChar: no splitting needed.
        std::string resultado;
        resultado.reserve(documento_.size());
        for (char c : documento_)
            if (IgnorarChar.find(c) == std::string::npos)
                resultado += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        return trim(resultado);
    }
    std::string resultado;
    // Comparing whole characters keeps a multi-byte character in IgnorarChar from deleting bytes
    // that belong to other characters.
    for (const auto &caractere : utf8CodePoints(documento_))
        if (!containsCodePoint(IgnorarChar, caractere))
            resultado += caractere;
    return trim(upperAscii(resultado));
}

// Acts only when AjustarTamanho is set; each caller passes its expected length and runs its own
// length check afterwards on the adjusted value.
void TOrvoValidador::ajustarTamanho(std::size_t tamanho) {
    if (AjustarTamanho)
        doctoValidado_ = zeroFill(doctoValidado_, tamanho);
}

bool TOrvoValidador::Validar() {
    msgErro_.clear();
    digitoCalculado_.clear();
    // Re-derived on every call, so doctoValidado_ reflects the current TipoDocto and IgnorarChar
    // even when SetDocumento returned early because the text was unchanged.
    doctoValidado_ = normalizar();

    const auto tipo = static_cast<std::size_t>(TipoDocto);
    // An unknown type throws regardless of RaiseExcept, before any message is set.
    if (tipo >= kNomesDocumento.size())
        throw Exception("Tipo de documento informado inválido!");

    // Empty after normalization counts as empty, e.g. a text made only of IgnorarChar characters;
    // with PermiteVazio set it passes without running any checker.
    if (doctoValidado_.empty()) {
        if (!PermiteVazio)
            msgErro_ = std::string(kNomesDocumento[tipo]) + " não pode ser vazio.";
    } else {
        switch (TipoDocto) {
        case TOrvoValTipoDocto::docCPF:
            ValidarCPF();
            break;
        case TOrvoValTipoDocto::docCNPJ:
            ValidarCNPJ();
            break;
        case TOrvoValTipoDocto::docUF:
            ValidarUF(doctoValidado_);
            break;
        case TOrvoValTipoDocto::docInscEst:
            ValidarIE();
            break;
        case TOrvoValTipoDocto::docNumCheque:
            ValidarCheque();
            break;
        case TOrvoValTipoDocto::docPIS:
            ValidarPIS();
            break;
        case TOrvoValTipoDocto::docCEP:
            ValidarCEP();
            break;
        case TOrvoValTipoDocto::docCartaoCredito:
            ValidarCartaoCredito();
            break;
        case TOrvoValTipoDocto::docSuframa:
            ValidarSuframa();
            break;
        case TOrvoValTipoDocto::docGTIN:
            ValidarGTIN();
            break;
        case TOrvoValTipoDocto::docRenavam:
            ValidarRenavam();
            break;
        case TOrvoValTipoDocto::docEmail:
            ValidarEmail();
            break;
        case TOrvoValTipoDocto::docCNH:
            ValidarCNH();
            break;
        case TOrvoValTipoDocto::docPrefixoGTIN:
            ValidarPrefixoGTIN();
            break;
        case TOrvoValTipoDocto::docCAEPF:
            ValidarCAEPF();
            break;
        case TOrvoValTipoDocto::docPlacaMercosul:
            ValidarPlacaMercosul();
            break;
        case TOrvoValTipoDocto::docCNS:
            ValidarCNS();
            break;
        }
    }

    // OnMsgErro is told first, then RaiseExcept decides between throwing and returning false, so
    // the callback runs in both cases.
    if (msgErro_.empty())
        return true;
    if (OnMsgErro)
        OnMsgErro(msgErro_);
    if (RaiseExcept)
        throw Exception(msgErro_);
    return false;
}

void TOrvoValidador::ValidarCPF() {
    ajustarTamanho(11);
    const std::string &d = doctoValidado_;
    if (d.size() != 11 || !isDigitsOnly(d)) {
        msgErro_ = "CPF deve ter 11 dígitos. (Apenas números)";
        return;
    }
    if (todosIguais(d)) {
        msgErro_ = "CPF inválido !";
        return;
    }
    // Weights 2..11 give the nine-digit pass 2..10 and the ten-digit pass 2..11 with no wrap. E.g.
    // 11144477735: 111444777 sums to 162, remainder 8, first digit 3; 1114447773 sums to 204,
    // remainder 6, second digit 5.
    modulo_.MultiplicadorInicial = 2;
    modulo_.MultiplicadorFinal = 11;
    modulo_.FormulaDigito = TOrvoCalcDigFormula::frModulo11;
    modulo_.Documento = d.substr(0, 9);
    modulo_.Calcular();
    const char d1 = digito(modulo_.DigitoFinal());
    // The second digit is computed over the first nine plus the calculated first digit, not the
    // typed one.
    modulo_.Documento = d.substr(0, 9) + d1;
    modulo_.Calcular();
    const char d2 = digito(modulo_.DigitoFinal());
    digitoCalculado_ = {d1, d2};
    if (d[9] != d1 || d[10] != d2) {
        msgErro_ = "CPF inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarCNPJ() {
    ajustarTamanho(14);
    const std::string &d = doctoValidado_;
    // Letters are accepted as well as digits; Calcular values a letter as its code minus 48, so a
    // letter CNPJ still gets numeric check digits, and only digits can match them at the last two
    // places.
    bool alfanumerico = d.size() == 14;
    for (char c : d)
        alfanumerico = alfanumerico && isAsciiLetterOrDigit(c);
    if (!alfanumerico) {
        msgErro_ = "CNPJ deve ter 14 dígitos. (Apenas números)";
        return;
    }
    // Only all zeros is rejected up front; other repeated-digit numbers go through the check-digit
    // test.
    if (d == "00000000000000") {
        msgErro_ = "CNPJ inválido.";
        return;
    }
    // Weights 2..9 cycle: for twelve characters, from the right 2..9 then 2..5.
    modulo_.CalculoPadrao();
    modulo_.Documento = d.substr(0, 12);
    modulo_.Calcular();
    const char d1 = digito(modulo_.DigitoFinal());
    modulo_.Documento = d.substr(0, 12) + d1;
    modulo_.Calcular();
    const char d2 = digito(modulo_.DigitoFinal());
    digitoCalculado_ = {d1, d2};
    if (d[12] != d1 || d[13] != d2) {
        msgErro_ = "CNPJ inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += ".. Digito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarUF(const std::string &uf) {
    // A comma in the input is refused first, since "AC,AL" would otherwise be found inside the
    // list. E.g. "SP" matches ",SP," while "S" or "CA" do not.
    if (uf.empty() || uf.find(',') != std::string::npos ||
        kUFs.find("," + uf + ",") == std::string_view::npos)
        msgErro_ = "UF inválido: " + uf;
}

// No length check: any all-digit number has its last digit checked against a modulo-11 digit over
// the rest; a single digit is checked against 0.
void TOrvoValidador::ValidarCheque() {
    const std::string &d = doctoValidado_;
    if (!isDigitsOnly(d)) {
        msgErro_ = "Digite apenas os números do Cheque";
        return;
    }
    modulo_.CalculoPadrao();
    modulo_.Documento = d.substr(0, d.size() - 1);
    modulo_.Calcular();
    digitoCalculado_ = std::string(1, digito(modulo_.DigitoFinal()));
    if (d.back() != digitoCalculado_[0]) {
        msgErro_ = "Número de Cheque inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += ".. Dígito correto: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarPIS() {
    ajustarTamanho(11);
    const std::string &d = doctoValidado_;
    if (d.size() != 11 || !isDigitsOnly(d)) {
        msgErro_ = "PIS deve ter 11 dígitos. (Apenas números)";
        return;
    }
    modulo_.CalculoPadrao();
    // Weights 2..9 cycling from the right give 3,2,9,8,7,6,5,4,3,2 left to right over the first
    // ten digits; this formula turns remainders 0 and 1 into digit 0.
    modulo_.FormulaDigito = TOrvoCalcDigFormula::frModulo10PIS;
    modulo_.Documento = d.substr(0, 10);
    modulo_.Calcular();
    digitoCalculado_ = std::string(1, digito(modulo_.DigitoFinal()));
    if (d[10] != digitoCalculado_[0]) {
        msgErro_ = "PIS inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarCEP() {
    ajustarTamanho(8);
    const std::string &d = doctoValidado_;
    if (d.size() != 8 || !isDigitsOnly(d)) {
        msgErro_ = "CEP deve ter 8 dígitos. (Apenas números)";
        return;
    }
    // complemento_ is overwritten with its trimmed form, so the range test and the error text use
    // the trimmed UF.
    complemento_ = trim(complemento_);
    if (!complemento_.empty()) {
        // With a UF given, an invalid one ends the check with ValidarUF's message.
        ValidarUF(complemento_);
        if (!msgErro_.empty())
            return;
    }
    // The first range holding the number and, when a UF is given, belonging to it wins; AM has two
    // ranges and both are tried. E.g. 01310100 passes alone or with SP but fails with RJ, and
    // 00999999 fits no range.
    for (const auto &faixa : kFaixasCEP)
        if (d >= faixa.de && d <= faixa.ate && (complemento_.empty() || complemento_ == faixa.uf))
            return;
    msgErro_ = complemento_.empty() ? "CEP inválido !" : "CEP inválido para " + complemento_ + " !";
}

void TOrvoValidador::ValidarCartaoCredito() {
    const std::string &d = doctoValidado_;
    if (!isDigitsOnly(d)) {
        msgErro_ = "Cartão deve ter apenas Números";
        return;
    }
    // Luhn: weights 2, 1, 2, 1, ... from the digit next to the check digit
    // towards the left.
    int soma = 0;
    int peso = 2;
    // Starts at index size-2, the digit left of the check digit, and stops after index 0; a
    // one-digit number skips the loop and must be 0.
    for (std::size_t i = d.size() - 1; i-- > 0;) {
        const int produto = valorDigito(d[i]) * peso;
        // Adds the digits of the product, e.g. 8*2=16 adds 7. E.g. 79927398713: the ten body
        // digits sum to 67, so the check digit is (10-7)%10=3.
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    digitoCalculado_ = std::string(1, digito((10 - soma % 10) % 10));
    if (d.back() != digitoCalculado_[0]) {
        msgErro_ = "Numero do Cartão Inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarSuframa() {
    const std::string &d = doctoValidado_;
    if (d.size() < 9 || !isDigitsOnly(d)) {
        msgErro_ = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
        return;
    }
    modulo_.CalculoPadrao();
    // Only the first nine digits matter: the ninth is a modulo-11 digit over the first eight with
    // weights 2..9, and anything after it is unchecked.
    modulo_.Documento = d.substr(0, 8);
    modulo_.Calcular();
    digitoCalculado_ = std::string(1, digito(modulo_.DigitoFinal()));
    if (d[8] != digitoCalculado_[0]) {
        msgErro_ = "Número SUFRAMA inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += " Dígito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarGTIN() {
    const std::string &d = doctoValidado_;
    if (!isDigitsOnly(d)) {
        msgErro_ = "Código GTIN inválido, o código GTIN deve conter somente números.";
        return;
    }
    if (d.size() != 8 && d.size() != 12 && d.size() != 13 && d.size() != 14) {
        msgErro_ = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
        return;
    }
    // Weights start at 3 on the rightmost body digit and alternate with 1, so leading zeros add
    // nothing and one pattern fits all four lengths. E.g. 4006381333931: body 400638133393 sums to
    // 89, check digit (10-9)%10=1.
    const std::string corpo = zeroFill(d.substr(0, d.size() - 1), 13);
    int soma = 0;
    int peso = 3;
    for (auto it = corpo.rbegin(); it != corpo.rend(); ++it) {
        soma += valorDigito(*it) * peso;
        peso = peso == 3 ? 1 : 3;
    }
    digitoCalculado_ = std::string(1, digito((10 - soma % 10) % 10));
    if (d.back() != digitoCalculado_[0]) {
        msgErro_ = "Código GTIN inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += " Dígito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarRenavam() {
    ajustarTamanho(11);
    const std::string &d = doctoValidado_;
    if (d.size() != 11 || !isDigitsOnly(d)) {
        msgErro_ = "RENAVAM deve ter 11 dígitos. (Apenas números)";
        return;
    }
    // Fixed weights for the first ten digits, read left to right.
    constexpr std::string_view pesos = "3298765432";
    int soma = 0;
    for (std::size_t i = 0; i < 10; ++i)
        soma += valorDigito(d[i]) * valorDigito(pesos[i]);
    // Sum times ten modulo 11, with 10 mapped to 0; e.g. sum 100 gives 1000%11=10, so digit 0.
    int dv = (soma * 10) % 11;
    if (dv == 10)
        dv = 0;
    digitoCalculado_ = std::string(1, digito(dv));
    if (d[10] != digitoCalculado_[0]) {
        msgErro_ = "RENAVAM inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarEmail() {
    // Reads the raw documento_, not doctoValidado_: surrounding spaces are not trimmed and then
    // fail on the space in the forbidden list.
    const std::string &e = documento_;
    if (utf8Length(e) < 8) {
        msgErro_ = "e-mail não pode conter menos do que 8 caracteres!";
        return;
    }
    bool valido = true;
    const auto arroba = e.find('@');
    if (arroba == std::string::npos)
        valido = false;
    else {
        valido = e.find('@', arroba + 1) == std::string::npos && e.find('.') != std::string::npos &&
                 e.find("..") == std::string::npos && e.front() != '.' && e.front() != '@' &&
                 e.back() != '.' && e.back() != '@' && (arroba == 0 || e[arroba - 1] != '.') &&
                 (arroba + 1 >= e.size() || e[arroba + 1] != '.') &&
                 e.find('.', arroba + 1) != std::string::npos;
    }
    // Each forbidden character is searched for as a whole UTF-8 sequence, so accented letters are
    // matched exactly.
    if (valido)
        for (const auto &proibido : utf8CodePoints(kCaracteresProibidosEmail))
            if (e.find(proibido) != std::string::npos) {
                valido = false;
                break;
            }
    if (!valido)
        msgErro_ = "e-mail inválido!";
}

void TOrvoValidador::ValidarCNH() {
    const std::string &d = doctoValidado_;
    if (d.size() != 11 || !isDigitsOnly(d)) {
        msgErro_ = "C.N.H. deve ter 11 dígitos. (Apenas números)";
        return;
    }
    if (todosIguais(d)) {
        msgErro_ = "C.N.H. não deve conter números repetidos !";
        return;
    }
    int s1 = 0;
    int s2 = 0;
    // s1 weights the first nine digits 9 down to 1, s2 weights them 1 up to 9.
    for (int i = 0; i < 9; ++i) {
        s1 += valorDigito(d[i]) * (9 - i);
        s2 += valorDigito(d[i]) * (i + 1);
    }
    // A first remainder of 10 makes the first digit 0 and lowers the second remainder by 2,
    // wrapping below zero by adding 11: remainder 0 becomes 9, remainder 1 becomes 10 and then 0.
    int d1 = s1 % 11;
    int correcao = 0;
    if (d1 == 10)
        correcao = -2;
    if (d1 > 9)
        d1 = 0;
    int d2 = s2 % 11 + correcao;
    if (d2 < 0)
        d2 += 11;
    if (d2 > 9)
        d2 = 0;
    if (d[9] != digito(d1) || d[10] != digito(d2))
        msgErro_ = "C.N.H. Inválida !!";
}

void TOrvoValidador::ValidarPrefixoGTIN() {
    // Runs the full GTIN check first, which also fills digitoCalculado_; a bad code keeps the GTIN
    // message and the prefix is never read.
    ValidarGTIN();
    if (!msgErro_.empty())
        return;
    const std::string p = zeroFill(trim(doctoValidado_), 14);
    // When the first six of the 14 places are zeros the prefix is read at places 6..8, otherwise
    // at 1..3; e.g. 07891000315507 gives 789, inside the range 789..790.
    const std::string texto = p.compare(0, 6, "000000") == 0 ? p.substr(6, 3) : p.substr(1, 3);
    const int prefixo = tryParseInt(texto).value_or(0);
    for (const auto &faixa : kPrefixosGS1)
        if (prefixo >= faixa.de && prefixo <= faixa.ate)
            return;
    msgErro_ = "Prefixo \"" + std::to_string(prefixo) + "\" do GTIN \"" + documento_ +
               "\" informado inválido";
}

void TOrvoValidador::ValidarCAEPF() {
    ajustarTamanho(14);
    const std::string &d = doctoValidado_;
    if (d.size() != 14 || !isDigitsOnly(d)) {
        msgErro_ = "CAEPF deve ter 14 dígitos. (Apenas números)";
        return;
    }
    if (d == "00000000000000") {
        msgErro_ = "CAEPF inválido.";
        return;
    }
    modulo_.CalculoPadrao();
    modulo_.Documento = d.substr(0, 12);
    modulo_.Calcular();
    const int d1 = modulo_.DigitoFinal();
    modulo_.Documento = d.substr(0, 12) + digito(d1);
    modulo_.Calcular();
    const int d2 = modulo_.DigitoFinal();
    // The two modulo-11 digits, computed as for CNPJ, are joined as a number and raised by 12,
    // wrapping past 99; e.g. digits 9 and 5 give 95+12=107, kept as 7 and compared as "07".
    int n = d1 * 10 + d2 + 12;
    if (n >= 100)
        n -= 100;
    digitoCalculado_ = zeroFill(n, 2);
    if (d.substr(12, 2) != digitoCalculado_) {
        msgErro_ = "CAEPF inválido.";
        if (ExibeDigitoCorreto)
            msgErro_ += ".. Digito calculado: " + digitoCalculado_;
    }
}

void TOrvoValidador::ValidarPlacaMercosul() {
    // Only length 7 and ASCII letters or digits are checked, so both ABC1234 and ABC1D23 pass, as
    // would any other mix.
    const std::string &d = doctoValidado_;
    bool valida = d.size() == 7;
    for (char c : d)
        valida = valida && isAsciiLetterOrDigit(c);
    if (!valida)
        msgErro_ = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

void TOrvoValidador::ValidarCNS() {
    ajustarTamanho(15);
    const std::string &d = doctoValidado_;
    if (d.size() != 15 || !isDigitsOnly(d)) {
        msgErro_ = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
        return;
    }
    bool valido = false;
    // Numbers starting with 0 or 3 to 6 match neither branch and are rejected.
    if (d[0] == '1' || d[0] == '2') {
        // Definitive card: eleven digits of the holder's number, then "000" or
        // "001" and a digit.
        const std::string pis = d.substr(0, 11);
        // Weights 5..15 from the right give the leftmost of the eleven digits weight 15.
        modulo_.MultiplicadorInicial = 5;
        modulo_.MultiplicadorFinal = 15;
        modulo_.FormulaDigito = TOrvoCalcDigFormula::frModulo11;
        modulo_.Documento = pis;
        modulo_.Calcular();
        const int soma = modulo_.SomaDigitos();
        // A remainder of 1 would need digit 10, so the tail becomes 001 plus 11-((soma+2)%11);
        // since (soma+2)%11 is then 3, that tail is always 0018. Otherwise it is 000 plus the
        // modulo-11 digit.
        const std::string esperado = soma % 11 == 1
                                         ? pis + "001" + std::to_string(11 - ((soma + 2) % 11))
                                         : pis + "000" + std::to_string(modulo_.DigitoFinal());
        valido = d == esperado;
    } else if (d[0] == '7' || d[0] == '8' || d[0] == '9') {
        // Provisional card: the weighted sum of all fifteen digits is a
        // multiple of eleven.
        modulo_.MultiplicadorInicial = 1;
        modulo_.MultiplicadorFinal = 15;
        modulo_.FormulaDigito = TOrvoCalcDigFormula::frModulo11;
        // Weights 1..15 from the right cover the fifteen digits exactly, the first digit weighing
        // 15.
        modulo_.Documento = d;
        modulo_.Calcular();
        valido = modulo_.SomaDigitos() % 11 == 0;
    }
    if (!valido)
        msgErro_ = "O número do Cartão Nacional do SUS informado é inválido!";
}

std::string TOrvoValidador::Formatar() const {
    // Formats the current text without calling Validar, so an invalid number is still masked;
    // types without a mask return the normalized text.
    const std::string d = normalizar();
    switch (TipoDocto) {
    case TOrvoValTipoDocto::docCPF:
        return MascararCPF(d);
    case TOrvoValTipoDocto::docCNPJ:
        return MascararCNPJ(d);
    case TOrvoValTipoDocto::docInscEst:
        return MascararIE(d, complemento_);
    case TOrvoValTipoDocto::docNumCheque:
        return MascararNumeroCheque(d);
    case TOrvoValTipoDocto::docPIS:
        return MascararPIS(d);
    case TOrvoValTipoDocto::docCEP:
        return MascararCEP(d);
    case TOrvoValTipoDocto::docCAEPF:
        return MascararCAEPF(d);
    case TOrvoValTipoDocto::docPlacaMercosul:
        return MascararPlaca(d);
    default:
        return d;
    }
}

// ---------------------------------------------------------------------------
// Unit-level functions

std::string MensagemValidacaoDocumento(TOrvoValTipoDocto tipo, const std::string &documento,
                                       const std::string &complemento) {
    // RaiseExcept off turns an invalid number into a returned message and PermiteVazio off makes
    // empty input fail; an empty result means valid. An unknown type still throws from Validar.
    TOrvoValidador validador;
    validador.RaiseExcept = false;
    validador.PermiteVazio = false;
    validador.TipoDocto = tipo;
    validador.SetDocumento(documento);
    validador.SetComplemento(complemento);
    return validador.Validar() ? std::string() : validador.MsgErro();
}

std::string MensagemValidacaoCPF(const std::string &documento) {
    return MensagemValidacaoDocumento(TOrvoValTipoDocto::docCPF, documento);
}

std::string MensagemValidacaoCNPJ(const std::string &documento) {
    return MensagemValidacaoDocumento(TOrvoValTipoDocto::docCNPJ, documento);
}

std::string MensagemValidacaoGTIN(const std::string &documento) {
    return MensagemValidacaoDocumento(TOrvoValTipoDocto::docGTIN, documento);
}

std::string MensagemValidacaoPrefixoGTIN(const std::string &documento) {
    return MensagemValidacaoDocumento(TOrvoValTipoDocto::docPrefixoGTIN, documento);
}

std::string MensagemValidacaoIE(const std::string &inscricao, const std::string &uf) {
    return MensagemValidacaoDocumento(TOrvoValTipoDocto::docInscEst, inscricao, uf);
}

// E.g. 12.345.678/0001-95 has 14 letters and digits and goes to the CNPJ check; 11 or fewer,
// including empty text, go to the CPF check.
std::string MensagemValidacaoCNPJCPF(const std::string &documento) {
    // Counting letters too lets an alphanumeric CNPJ reach the CNPJ check.
    if (onlyLettersAndDigits(documento).size() > 11)
        return MensagemValidacaoCNPJ(documento);
    return MensagemValidacaoCPF(documento);
}

// Returns one character from "0" to "9", because the modulo-11 formula maps remainders 0 and 1 to
// 0.
std::string DigitoModulo11(const std::string &documento, int multiplicadorInicial,
                           int multiplicadorFinal) {
    TOrvoCalcDigito calculo;
    calculo.Documento = documento;
    calculo.MultiplicadorInicial = multiplicadorInicial;
    calculo.MultiplicadorFinal = multiplicadorFinal;
    calculo.FormulaDigito = TOrvoCalcDigFormula::frModulo11;
    calculo.Calcular();
    return std::to_string(calculo.DigitoFinal());
}

// ---------------------------------------------------------------------------
// Masks

std::string AplicarMascara(const std::string &valor, const std::string &mascara) {
    // Mask and value are walked from the right: each '*' takes the next value character, other
    // mask characters are copied, missing value characters become "0", and leftover value
    // characters at the left are dropped. E.g. "123" in "**-**" gives "01-23".
    const auto caracteres = utf8CodePoints(trim(valor));
    const auto partesMascara = utf8CodePoints(mascara);
    std::vector<std::string> resultado;
    resultado.reserve(partesMascara.size());
    auto proximo = caracteres.rbegin();
    for (auto it = partesMascara.rbegin(); it != partesMascara.rend(); ++it) {
        if (*it == "*") {
            if (proximo != caracteres.rend())
                resultado.push_back(*proximo++);
            else
                resultado.push_back("0");
        } else {
            resultado.push_back(*it);
        }
    }
    std::string texto;
    for (auto it = resultado.rbegin(); it != resultado.rend(); ++it)
        texto += *it;
    return texto;
}

std::string MascararTelefone(const std::string &telefone, const std::string &ddd) {
    std::string numero = onlyDigits(telefone);
    // Leading zeros are stripped but remembered; an all-zero or empty number returns an empty
    // string.
    const bool comecaComZero = !numero.empty() && numero[0] == '0';
    const auto primeiro = numero.find_first_not_of('0');
    if (primeiro == std::string::npos)
        numero = numero.empty() ? "" : "0";
    else
        numero.erase(0, primeiro);
    if (numero.empty() || numero == "0")
        return {};

    // Up to nine digits with a ddd given get its first two characters in front.
    if (numero.size() <= 9 && !ddd.empty())
        numero = utf8Left(ddd, 2) + numero;

    // Past twelve digits, zeros right after the first two are dropped; e.g. 5501112345678 becomes
    // 551112345678 and is masked +55(11)1234-5678.
    if (numero.size() > 12) {
        const auto resto = numero.find_first_not_of('0', 2);
        numero = numero.substr(0, 2) + (resto == std::string::npos ? "" : numero.substr(resto));
    }

    std::string mascara;
    const std::size_t n = utf8Length(numero);
    // The mask is chosen by digit count. A 10-digit number that began with 0 and has 00 at places
    // 1..2 gets ****-***-****, so 08001234567 becomes 8001234567 and then 0800-123-4567 as the
    // spare leading '*' fills with 0.
    if (n < 9)
        mascara = "****-****";
    else if (n == 9)
        mascara = "*****-****";
    else if (n == 10)
        mascara =
            comecaComZero && numero.compare(1, 2, "00") == 0 ? "****-***-****" : "(**)****-****";
    else if (n == 11)
        mascara = "(**)*****-****";
    else if (n == 12)
        mascara = "+**(**)****-****";
    else
        mascara = "+**(**)*****-****";
    return AplicarMascara(numero, mascara);
}

std::string MascararCPF(const std::string &cpf) {
    return AplicarMascara(zeroFill(onlyDigits(cpf), 11), "***.***.***-**");
}

std::string MascararCNPJ(const std::string &cnpj) {
    return AplicarMascara(zeroFill(onlyLettersAndDigits(cnpj), 14), "**.***.***/****-**");
}

std::string MascararCAEPF(const std::string &caepf) {
    return AplicarMascara(zeroFill(onlyDigits(caepf), 14), "***.***.***/***-**");
}

// Exactly 14 letters and digits picks the CNPJ mask and anything else the CPF one, unlike
// MensagemValidacaoCNPJCPF, which switches above 11.
std::string MascararCNPJCPF(const std::string &documento) {
    const std::string d = onlyLettersAndDigits(documento);
    if (d.empty())
        return {};
    return d.size() == 14 ? MascararCNPJ(d) : MascararCPF(d);
}

std::string MascararPlaca(const std::string &placa) {
    // E.g. abc1d23 becomes ABC-1D23; the part after the dash is limited to four bytes.
    const std::string p = upperAscii(trim(placa));
    return utf8Left(p, 3) + "-" + (p.size() > 3 ? p.substr(3, 4) : std::string());
}

std::string MascararNumeroCheque(const std::string &cheque) {
    return AplicarMascara(zeroFill(trim(cheque), 7), "******-*");
}

std::string MascararPIS(const std::string &pis) {
    return AplicarMascara(zeroFill(trim(pis), 11), "**.*****.***.*");
}

std::string MascararCEP(const std::string &cep) {
    std::string d = onlyDigits(cep);
    // Five digits are taken as a prefix and completed with 000, e.g. 12345 gives 12345-000;
    // shorter input is first brought to five, other lengths to eight.
    if (d.size() < 5)
        d = zeroFill(d, 5);
    if (d.size() == 5)
        d += "000";
    else
        d = zeroFill(d, 8);
    return AplicarMascara(d, "*****-***");
}

// The integer loses leading zeros, e.g. 01310100 arrives as 1310100, and MascararCEP's padding to
// eight restores the length.
std::string MascararCEPNumerico(int cep) {
    return MascararCEP(std::to_string(cep));
}

std::string MascararSUFRAMA(const std::string &suframa) {
    return suframa;
}

std::string MascararIE(const std::string &inscricao, const std::string &uf) {
    // ISENTO in any case and with surrounding spaces is returned unchanged, untrimmed.
    if (upperAscii(trim(inscricao)) == "ISENTO")
        return inscricao;
    // The mask is chosen from the raw text, punctuation included, while only its letters and
    // digits fill it.
    return AplicarMascara(onlyLettersAndDigits(inscricao), MascaraIEPorUF(inscricao, uf));
}

std::string MascaraIEPorUF(const std::string &inscricao, const std::string &uf) {
    const std::string estado = upperAscii(uf);
    // n counts characters of the raw inscription, separators included, and decides the layout for
    // PE, RN, RO, SP and TO.
    const std::size_t n = utf8Length(inscricao);
    if (estado == "AC")
        return "**.***.***/***-**";
    if (estado == "AL" || estado == "AP" || estado == "ES" || estado == "MA" || estado == "PI")
        return "*********";
    if (estado == "AM" || estado == "GO" || estado == "MS" || estado == "SE")
        return "**.***.***-*";
    if (estado == "BA")
        return "*******-**";
    if (estado == "CE" || estado == "PB" || estado == "RR")
        return "********-*";
    if (estado == "DF")
        return "***********-**";
    if (estado == "MT")
        return "**********-*";
    if (estado == "MG")
        return "***.***.***/****";
    if (estado == "PA")
        return "**-******-*";
    if (estado == "PR")
        return "***.*****-**";
    if (estado == "PE")
        return n > 9 ? "**.*.***.*******-*" : "*******-**";
    if (estado == "RJ")
        return "**.***.**-*";
    if (estado == "RN")
        return n > 9 ? "**.*.***.***-*" : "**.***.***-*";
    if (estado == "RS")
        return "***/*******";
    if (estado == "RO")
        return n > 13 ? "*************-*" : "***.*****-*";
    if (estado == "SC")
        return "***.***.***";
    if (estado == "SP")
        return n >= 2 && inscricao[0] == 'P' ? "*-********.*/***" : "***.***.***.***";
    if (estado == "TO")
        return n == 11 ? "**.**.******-*" : "**.***.***-*";
    // Unknown or empty UF: one '*' per raw character.
    return std::string(n, '*');
}

} // namespace orvo
