/*
 * Format checks for fiscal document fields, returned as Booleans, or as a three-way code for
 * countries. They test digit-only text of a fixed length, two-digit years within a window around
 * the clock's year, membership in constant tables and weighted check digits. The CNPJ, CPF, GTIN
 * and IE checks defer to the validator's message functions and count an empty message as valid. No
 * function keeps state, and the year-based ones read the Clock they are given, so a test can fix
 * the year.
 */
#include "model/validation/document_checks.h"

#include "model/validation/validador.h"
#include "platform/types/datetime.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace orvo {

namespace {

// The year's last two digits.
int anoCorrente2Digitos(const Clock &relogio) {
    // Two-digit year of the clock's current time: in 2025 this gives 25, so NumeroREValido accepts
    // years 24 to 26.
    return YearOf(relogio.Now()) % 100;
}

// ItemListaServicoValido searches this table linearly, and a code is valid only when it appears
// here exactly.
constexpr int kItensListaServico[] = {
    101,  102,  103,  104,  105,  106,  107,  108,  201,  302,  303,  304,  305,  401,  402,
    403,  404,  405,  406,  407,  408,  409,  410,  411,  412,  413,  414,  415,  416,  417,
    418,  419,  420,  421,  422,  423,  501,  502,  503,  504,  505,  506,  507,  508,  509,
    601,  602,  603,  604,  605,  701,  702,  703,  704,  705,  706,  707,  708,  709,  710,
    711,  712,  713,  716,  717,  718,  719,  720,  721,  722,  801,  802,  901,  902,  903,
    1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1101, 1102, 1103, 1104, 1201,
    1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, 1215, 1216,
    1217, 1302, 1303, 1304, 1305, 1401, 1402, 1403, 1404, 1405, 1406, 1407, 1408, 1409, 1410,
    1411, 1412, 1413, 1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511, 1512,
    1513, 1514, 1515, 1516, 1517, 1518, 1601, 1701, 1702, 1703, 1704, 1705, 1706, 1708, 1709,
    1710, 1711, 1712, 1713, 1714, 1715, 1716, 1717, 1718, 1719, 1720, 1721, 1722, 1723, 1724,
    1801, 1901, 2001, 2002, 2003, 2101, 2201, 2301, 2401, 2501, 2502, 2503, 2504, 2601, 2701,
    2801, 2901, 3001, 3101, 3201, 3301, 3401, 3501, 3601, 3701, 3801, 3901, 4001};
// Pins the table at 193 entries, so an entry added or lost stops the build.
static_assert(std::size(kItensListaServico) == 193);

// Four-digit codes, each wrapped in '|', so a search for "|dddd|" matches whole entries only. A
// code listed here counts as 1 in SituacaoCodigoPais without any check-digit test.
constexpr std::string_view kPaises =
    "|9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|"
    "0736|0779|0809|9950|0817|0833|0850|0876|0884|2291|0906|0973|0990|0981|1015|1058|1082|"
    "1112|0310|1155|1198|1279|1457|1414|1490|1511|1546|1376|1538|7889|1589|1600|1635|5118|"
    "7412|1651|1694|1732|1775|8885|1830|1872|1902|1937|1961|1988|1953|1996|2003|2321|7838|"
    "2356|2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|7544|2534|2550|2593|8702|2674|"
    "2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|3379|3255|"
    "3298|3344|3310|3417|3450|3514|3557|3573|3611|3654|3727|3697|3751|3794|3832|3867|3913|"
    "3999|1508|3964|4030|4111|4200|4235|4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|"
    "4502|4525|4553|4588|4618|4642|4677|3595|4723|4740|4766|4774|4855|4880|4885|4936|0930|"
    "4995|4901|5053|4944|4952|4979|4985|5010|5070|5088|5177|5215|5258|5282|5312|5355|5380|"
    "5428|5487|5568|9970|5665|5738|5754|5780|5800|5452|5762|5860|5894|5932|5991|6033|6114|"
    "6076|9903|6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|"
    "7102|7153|6955|6980|6998|0699|7005|7200|7056|7285|7358|7370|7315|7447|7480|7501|7595|"
    "7600|7641|7676|7706|7722|7765|7803|7919|7820|7951|8001|8109|8052|8150|8206|8230|8249|"
    "8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|6653|8958|";

// State codes accepted by CodigoUFValido, and also as the first two digits of a municipality code.
constexpr int kCodigosUF[] = {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28,
                              29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53, 90, 91};

// Dot-delimited so that only whole abbreviations match. The search is case-sensitive, so lower
// case is rejected.
constexpr std::string_view kSiglasUF =
    ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.";

// Municipalities accepted as they are, without the check-digit test.
constexpr std::string_view kMunicipiosAceitos =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";

} // namespace

// Empty text and twelve zeros pass at once. Any other value needs twelve digits: the first two are
// a year within one of the clock's two-digit year, and the last three are a sequence from 001 to
// 999. Positions 3 to 9 are not checked. In 2025, "250000000001" passes and "230000000001" fails.
bool NumeroREValido(const std::string &numero, const Clock &relogio) {
    if (numero.empty() || numero == "000000000000")
        return true;
    if (numero.size() != 12 || !isDigitsOnly(numero))
        return false;
    const int ano = parseInt(numero.substr(0, 2));
    const int atual = anoCorrente2Digitos(relogio);
    const int sequencia = parseInt(numero.substr(9, 3));
    return ano >= atual - 1 && ano <= atual + 1 && sequencia >= 1 && sequencia <= 999;
}

// Non-digits are dropped first, and an 11-digit act loses its first two digits. The nine digits
// left must start with a year within two of the current two-digit year and end with the modulus-11
// digit of the first eight.
bool AtoDrawbackValido(const std::string &ato, const Clock &relogio) {
    std::string digitos = onlyDigits(ato);
    if (digitos.size() == 11)
        digitos = digitos.substr(2, 9);
    if (digitos.size() != 9)
        return false;
    const int ano = parseInt(digitos.substr(0, 2));
    const int atual = anoCorrente2Digitos(relogio);
    if (ano < atual - 2 || ano > atual + 2)
        return false;
    return DigitoModulo11(digitos.substr(0, 8)) == digitos.substr(8, 1);
}

// Exactly 20 digits must remain once non-digits are dropped. Digit 19 is checked against the first
// 18, and digit 20 against the first 19, so the second test also covers the first check digit.
bool NumeroRECOPIValido(const std::string &numero) {
    const std::string digitos = onlyDigits(numero);
    if (digitos.size() != 20)
        return false;
    return DigitoModulo11(digitos.substr(0, 18), 1, 18) == digitos.substr(18, 1) &&
           DigitoModulo11(digitos.substr(0, 19), 1, 19) == digitos.substr(19, 1);
}

// Six characters: two ASCII letters of either case, then four decimal digits.
bool CodigoNVEValido(const std::string &codigo) {
    if (codigo.size() != 6)
        return false;
    const auto letra = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return letra(codigo[0]) && letra(codigo[1]) && isDigitsOnly(codigo.substr(2));
}

bool ItemListaServicoValido(int codigo) {
    return std::find(std::begin(kItensListaServico), std::end(kItensListaServico), codigo) !=
           std::end(kItensListaServico);
}

// Only the last four digits count, after zero padding on the left: 105 becomes "0105" and 12345
// becomes "2345". A listed code gives 1. Otherwise, weights 4, 3 and 2 on the first three digits
// fix the fourth as 11 minus the sum mod 11. For "0108": 0*4 + 1*3 + 0*2 = 3, 11 - 3 = 8, so the
// result is 0. Remainders 0 and 1 accept a final 0.
int SituacaoCodigoPais(int codigo) {
    const std::string texto = "0000" + std::to_string(codigo);
    const std::string pais = texto.substr(texto.size() - 4);
    if (kPaises.find("|" + pais + "|") != std::string_view::npos)
        return 1;
    // A negative code leaves a minus sign among the four characters, which is never listed, so it
    // ends here with -1.
    if (!isDigitsOnly(pais))
        return -1;
    const int soma = (pais[0] - '0') * 4 + (pais[1] - '0') * 3 + (pais[2] - '0') * 2;
    const int resto = soma % 11;
    const int digito = pais[3] - '0';
    if (digito == 11 - resto || (resto <= 1 && digito == 0))
        return 0;
    return -1;
}

bool CodigoUFValido(int codigo) {
    return std::find(std::begin(kCodigosUF), std::end(kCodigosUF), codigo) != std::end(kCodigosUF);
}

// Empty text, or text holding a dot, is refused before the search, so "AC.AL" cannot match across
// two entries.
bool SiglaUFValida(const std::string &sigla) {
    if (sigla.empty() || sigla.find('.') != std::string::npos)
        return false;
    return kSiglasUF.find("." + sigla + ".") != std::string_view::npos;
}

// Seven digits are required: a state code from kCodigosUF, then digits 3 to 6 not all zero, then a
// check digit. Weights 1,2,1,2,1,2 apply to the first six, and a two-digit product is replaced by
// the sum of its digits. The check digit brings the total up to a multiple of 10. For "1234566":
// 1+4+3+8+5+(1+2) = 24, remainder 4, expected digit 6.
bool CodigoMunicipioValido(int codigo) {
    if (codigo == 9999999)
        return true;
    const std::string texto = std::to_string(codigo);
    // A code whose first six digits begin an entry of kMunicipiosAceitos is decided by that list
    // alone. An exact entry passes; any other final digit fails without the computed test.
    if (kMunicipiosAceitos.find(concat({"|", std::string_view(texto).substr(0, 6)})) !=
        std::string_view::npos)
        return kMunicipiosAceitos.find(concat({"|", texto, "|"})) != std::string_view::npos;
    // Fails codes with fewer than seven digits, and codes whose first two digits are not a state
    // code.
    if (texto.size() != 7 || !CodigoUFValido(parseInt(texto.substr(0, 2))) ||
        texto.substr(2, 4) == "0000")
        return false;
    constexpr int pesos[] = {1, 2, 1, 2, 1, 2, 0};
    int total = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        const int produto = (texto[i] - '0') * pesos[i];
        total += produto < 10 ? produto : produto / 10 + produto % 10;
    }
    const int resto = total % 10;
    const int esperado = resto == 0 ? 0 : 10 - resto;
    return texto[6] - '0' == esperado;
}

// Only the month, in the third and fourth characters, is bounded to 01 through 12; any two-digit
// year passes.
bool AnoMesValido(const std::string &anoMes) {
    if (anoMes.size() != 4 || !isDigitsOnly(anoMes))
        return false;
    const int mes = parseInt(anoMes.substr(2, 2));
    return mes >= 1 && mes <= 12;
}

// From layout version 4.0, models 1 and 2 may be referenced; below that, only model 1.
bool ModeloNFReferenciadaPermitido(int modelo, double versao) {
    if (versao >= 4.0)
        return modelo == 1 || modelo == 2;
    return modelo == 1;
}

// Non-digits are dropped, and at least nine digits must remain; digits after the ninth are
// ignored. Weights 9 down to 2 apply to digits 1 to 8, and the check digit is 11 minus the sum mod
// 11, with 10 and 11 turned into 0. For "12345678" the sum is 156, remainder 2, digit 9, so
// "123456789" passes.
bool InscricaoSUFRAMAValida(const std::string &inscricao) {
    const std::string digitos = onlyDigits(inscricao);
    if (digitos.size() < 9)
        return false;
    int soma = 0;
    for (std::size_t i = 0; i < 8; ++i)
        soma += (digitos[i] - '0') * static_cast<int>(9 - i);
    int esperado = 11 - soma % 11;
    if (esperado > 9)
        esperado = 0;
    return digitos[8] - '0' == esperado;
}

bool TextoSoDeDigitos(const std::string &texto) {
    return isDigitsOnly(texto);
}

// Like the wrappers below, this one counts an empty message from the validator's message function
// as valid; the rules themselves live in that function.
bool CNPJCorreto(const std::string &cnpj) {
    return MensagemValidacaoCNPJ(cnpj).empty();
}

bool CPFCorreto(const std::string &cpf) {
    return MensagemValidacaoCPF(cpf).empty();
}

bool CNPJouCPFCorreto(const std::string &documento) {
    return MensagemValidacaoCNPJCPF(documento).empty();
}

bool GTINCorreto(const std::string &gtin) {
    return MensagemValidacaoGTIN(gtin).empty();
}

bool PrefixoGTINCorreto(const std::string &gtin) {
    return MensagemValidacaoPrefixoGTIN(gtin).empty();
}

bool IECorreta(const std::string &inscricao, const std::string &uf) {
    return MensagemValidacaoIE(inscricao, uf).empty();
}

} // namespace orvo
