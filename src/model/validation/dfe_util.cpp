#include "model/validation/dfe_util.h"

#include "model/validation/validador.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace orvo {

namespace {

// 1-based copy of `count` characters from `pos`; empty past the end.
std::string copiar(const std::string &texto, std::size_t pos, std::size_t count) {
    if (pos < 1 || pos > texto.size())
        return {};
    return texto.substr(pos - 1, count);
}

// The year's last two digits.
int anoCorrente2Digitos(const Clock &relogio) {
    return YearOf(relogio.Now()) % 100;
}

constexpr std::array<int, 20> kProibidos8 = {0,        11111111, 22222222, 33333333, 44444444,
                                             55555555, 66666666, 77777777, 88888888, 99999999,
                                             12345678, 23456789, 34567890, 45678901, 56789012,
                                             67890123, 78901234, 89012345, 90123456, 1234567};

constexpr std::array<int, 20> kProibidos7 = {
    0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666, 7777777, 8888888, 9999999,
    1234567, 2345678, 3456789, 4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456};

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
static_assert(std::size(kItensListaServico) == 193);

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

constexpr int kCodigosUF[] = {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28,
                              29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53, 90, 91};

constexpr std::string_view kSiglasUF =
    ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.";

// Municipalities accepted as they are, without the check-digit test.
constexpr std::string_view kMunicipiosAceitos =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";

std::string pastaOuPrograma(const std::string &pasta) {
    return trim(pasta).empty() ? programFolder().string() : pasta;
}

// Position of the first start tag of `nome` (case-insensitive), and of the end
// of that start tag; with `prefixado` the tag must carry a namespace prefix.
bool acharInicioTag(const std::string &xml, const std::string &nome, bool prefixado,
                    std::size_t &inicio, std::size_t &fimTag) {
    const std::string xmlMin = lowerAscii(xml);
    const std::string nomeMin = lowerAscii(nome);
    for (std::size_t pos = xmlMin.find('<'); pos != std::string::npos;
         pos = xmlMin.find('<', pos + 1)) {
        std::size_t p = pos + 1;
        if (prefixado) {
            const auto doisPontos = xmlMin.find(':', p);
            const auto fim = xmlMin.find_first_of(" \t\r\n/>", p);
            if (doisPontos == std::string::npos || doisPontos == p ||
                (fim != std::string::npos && doisPontos > fim))
                continue;
            p = doisPontos + 1;
        }
        if (xmlMin.compare(p, nomeMin.size(), nomeMin) != 0)
            continue;
        const std::size_t depois = p + nomeMin.size();
        if (depois >= xmlMin.size() ||
            std::string_view(" \t\r\n/>").find(xmlMin[depois]) == std::string_view::npos)
            continue;
        const auto fecha = xmlMin.find('>', depois);
        if (fecha == std::string::npos)
            return false;
        inicio = pos;
        fimTag = fecha;
        return true;
    }
    return false;
}

// Inner text of the first element `nome` (case-insensitive, a prefixed one
// when no plain one exists).
std::string conteudoDoElemento(const std::string &xml, const std::string &nome) {
    for (bool prefixado : {false, true}) {
        std::size_t inicio = 0;
        std::size_t fimTag = 0;
        if (!acharInicioTag(xml, nome, prefixado, inicio, fimTag))
            continue;
        if (xml[fimTag - 1] == '/')
            return {}; // empty element
        // The end tag carries the same (possibly prefixed) name as the start tag.
        const auto fimNome = xml.find_first_of(" \t\r\n/>", inicio + 1);
        const std::string nomeCompleto = lowerAscii(xml.substr(inicio + 1, fimNome - inicio - 1));
        const auto fim = lowerAscii(xml).find("</" + nomeCompleto + ">", fimTag + 1);
        if (fim == std::string::npos)
            return {};
        return xml.substr(fimTag + 1, fim - fimTag - 1);
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// Access key

std::string MontarChaveAcesso(int codigoUF, TDateTime dataEmissao, const std::string &cnpjCpf,
                              int serie, int numero, int tipoEmissao, int codigoNumerico,
                              int modelo, int digito, RandomSource &aleatorio) {
    const bool comDigito = digito != -1;
    if (codigoNumerico == -1)
        codigoNumerico = 0;
    if (codigoNumerico == 0)
        codigoNumerico = SortearCodigoNumerico(numero, comDigito ? 7 : 8, aleatorio);
    else if (codigoNumerico < -1)
        codigoNumerico = 0;

    std::string chave = zeroFill(std::to_string(codigoUF), 2) +
                        formatDateTime("yymm", dataEmissao) + zeroFill(onlyDigits(cnpjCpf), 14) +
                        zeroFill(std::to_string(modelo), 2) + zeroFill(std::to_string(serie), 3) +
                        zeroFill(std::to_string(numero), 9) +
                        zeroFill(std::to_string(tipoEmissao), 1);
    if (comDigito)
        chave += zeroFill(std::to_string(digito), 1) + zeroFill(std::to_string(codigoNumerico), 7);
    else
        chave += zeroFill(std::to_string(codigoNumerico), 8);
    return chave + DigitoModulo11(chave);
}

bool DigitoChaveAcesso(const std::string &chave, int &digito) {
    digito = 0;
    const std::string digitos = onlyDigits(chave);
    if (digitos.size() < 43)
        return false;
    digito = parseInt(DigitoModulo11(digitos.substr(0, 43)));
    return digitos.size() == 43;
}

bool ChaveAcessoValida(const std::string &chave) {
    try {
        const std::string digitos = onlyDigits(chave);
        if (digitos.size() != 44)
            return false;
        int digito = 0;
        if (!DigitoChaveAcesso(digitos.substr(0, 43), digito) || digito != digitos[43] - '0')
            return false;
        if (!CodigoUFValido(parseInt(digitos.substr(0, 2))))
            return false;
        if (!AnoMesValido(digitos.substr(2, 4)))
            return false;
        const std::string emitente = CNPJCPFDaChave(digitos);
        return emitente.size() == 11 ? CPFCorreto(emitente) : CNPJCorreto(emitente);
    } catch (const std::exception &) {
        return false;
    }
}

std::string ChaveAcessoEmBlocos(const std::string &chave) {
    const std::string digitos = onlyDigits(chave);
    std::string blocos;
    for (std::size_t i = 0; i < digitos.size(); i += 4) {
        if (!blocos.empty())
            blocos += ' ';
        blocos += digitos.substr(i, 4);
    }
    return blocos;
}

std::string ModeloDaChave(const std::string &chave) {
    return copiar(onlyDigits(chave), 21, 2);
}

int UFDaChave(const std::string &chave) {
    return parseIntDef(copiar(onlyDigits(chave), 1, 2), 0);
}

int SerieDaChave(const std::string &chave) {
    const std::string digitos = onlyDigits(chave);
    const bool sat = copiar(digitos, 21, 2) == "59";
    return parseIntDef(sat ? copiar(digitos, 23, 9) : copiar(digitos, 23, 3), 0);
}

int CodigoNumericoDaChave(const std::string &chave) {
    const std::string digitos = onlyDigits(chave);
    const int modelo = parseInt(copiar(digitos, 21, 2));
    std::string codigo;
    if (modelo == 59)
        codigo = copiar(digitos, 38, 6);
    else if (modelo == 62 || modelo == 66 || modelo == 99)
        codigo = copiar(digitos, 37, 7);
    else
        codigo = copiar(digitos, 36, 8);
    return parseIntDef(codigo, 0);
}

int TipoEmissaoDaChave(const std::string &chave) {
    const std::string digitos = onlyDigits(chave);
    if (copiar(digitos, 21, 2) == "59")
        return 0;
    return parseIntDef(copiar(digitos, 35, 1), 0);
}

int DigitoDaChave(const std::string &chave) {
    const std::string digitos = onlyDigits(chave);
    return digitos.empty() ? 0 : digitos.back() - '0';
}

std::string CNPJCPFDaChave(const std::string &chave) {
    const std::string digitos = onlyDigits(chave);
    const int modelo = parseIntDef(copiar(digitos, 21, 2), 0);
    const std::string posicao30 = copiar(digitos, 30, 1);
    const int serie = SerieDaChave(digitos);
    const int tipoEmissao = TipoEmissaoDaChave(digitos);

    bool cpf = false;
    switch (modelo) {
    case 55:
    case 65:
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
    return cpf ? copiar(digitos, 10, 11) : copiar(digitos, 7, 14);
}

bool CodigoNumericoPermitido(int codigo, int numero, int digitos) {
    if (codigo == numero)
        return false;
    if (digitos == 8)
        return std::find(kProibidos8.begin(), kProibidos8.end(), codigo) == kProibidos8.end();
    if (digitos == 7)
        return std::find(kProibidos7.begin(), kProibidos7.end(), codigo) == kProibidos7.end();
    return false;
}

int SortearCodigoNumerico(int numero, int digitos, RandomSource &aleatorio) {
    if (digitos != 7 && digitos != 8)
        throw EArgumentOutOfRange("Código numérico deve ter 7 ou 8 dígitos: " +
                                  std::to_string(digitos));
    // Uniformly from 0 to 99999998 (9999998 for seven digits).
    const std::int64_t limite = digitos == 8 ? 99'999'999 : 9'999'999;
    int codigo = 0;
    do {
        codigo = static_cast<int>(aleatorio.Uniform(0, limite - 1));
    } while (!CodigoNumericoPermitido(codigo, numero, digitos));
    return codigo;
}

// ---------------------------------------------------------------------------
// Format checks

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

bool NumeroRECOPIValido(const std::string &numero) {
    const std::string digitos = onlyDigits(numero);
    if (digitos.size() != 20)
        return false;
    return DigitoModulo11(digitos.substr(0, 18), 1, 18) == digitos.substr(18, 1) &&
           DigitoModulo11(digitos.substr(0, 19), 1, 19) == digitos.substr(19, 1);
}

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

int SituacaoCodigoPais(int codigo) {
    const std::string texto = "0000" + std::to_string(codigo);
    const std::string pais = texto.substr(texto.size() - 4);
    if (kPaises.find("|" + pais + "|") != std::string_view::npos)
        return 1;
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

bool SiglaUFValida(const std::string &sigla) {
    if (sigla.empty() || sigla.find('.') != std::string::npos)
        return false;
    return kSiglasUF.find("." + sigla + ".") != std::string_view::npos;
}

bool CodigoMunicipioValido(int codigo) {
    if (codigo == 9999999)
        return true;
    const std::string texto = std::to_string(codigo);
    if (kMunicipiosAceitos.find(concat({"|", std::string_view(texto).substr(0, 6)})) !=
        std::string_view::npos)
        return kMunicipiosAceitos.find(concat({"|", texto, "|"})) != std::string_view::npos;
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

bool AnoMesValido(const std::string &anoMes) {
    if (anoMes.size() != 4 || !isDigitsOnly(anoMes))
        return false;
    const int mes = parseInt(anoMes.substr(2, 2));
    return mes >= 1 && mes <= 12;
}

bool ModeloNFReferenciadaPermitido(int modelo, double versao) {
    if (versao >= 4.0)
        return modelo == 1 || modelo == 2;
    return modelo == 1;
}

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

// ---------------------------------------------------------------------------
// Other

std::string HashCSRTEmBase64(const std::string &csrt, const std::string &chave) {
    return base64Encode(sha1(utf8ToWin1252(csrt + chave)));
}

TOrvoIBGE &PrepararConsultaMunicipios(const std::string &pasta) {
    // Created on first use and kept for the rest of the process.
    static TOrvoIBGE consulta;
    std::string arquivo = std::filesystem::path(consulta.CacheArquivo).filename().string();
    if (arquivo.empty())
        arquivo = "OrvoIBGE.txt";
    const std::string folder = pastaOuPrograma(pasta);
    consulta.CacheArquivo = (std::filesystem::path(folder) / arquivo).string();
    return consulta;
}

void NomeMunicipioPorCodigo(int codigo, const std::string &pasta, bool gerarErro, std::string &uf,
                            std::string &municipio) {
    uf.clear();
    municipio.clear();
    if (!CodigoUFValido(parseIntDef(std::to_string(codigo).substr(0, 2), 0)))
        return;
    try {
        TOrvoIBGE &consulta = PrepararConsultaMunicipios(pastaOuPrograma(pasta));
        if (consulta.BuscarPorCodigo(codigo) > 0) {
            uf = consulta.Cidades().front().UF;
            municipio = consulta.Cidades().front().Municipio;
        }
    } catch (const std::exception &e) {
        uf.clear();
        municipio.clear();
        if (gerarErro)
            throw EOrvoDFeException(e.what());
    }
}

int CodigoMunicipioPorNome(const std::string &municipio, const std::string &uf,
                           const std::string &pasta) {
    TOrvoIBGE &consulta = PrepararConsultaMunicipios(pastaOuPrograma(pasta));
    if (consulta.BuscarPorNome(municipio, uf, false) > 0)
        return consulta.Cidades().front().CodMunicipio;
    return 0;
}

std::string IsolarGrupoComNamespace(const std::string &xml, const std::string &nome,
                                    const std::string &ns) {
    std::string declaracao;
    if (const auto inicio = xml.find("<?"); inicio != std::string::npos) {
        if (const auto fim = xml.find("?>", inicio); fim != std::string::npos)
            declaracao = xml.substr(inicio, fim + 2 - inicio);
    }

    std::string resultado;
    const std::string abertura = "<" + nome + " xmlns";
    const std::string fechamento = "</" + nome + ">";
    if (const auto inicio = xml.find(abertura); inicio != std::string::npos) {
        const auto depois = inicio + abertura.size();
        if (const auto fim = xml.find(fechamento, depois); fim != std::string::npos) {
            const std::string meio = xml.substr(depois, fim - depois);
            if (!meio.empty())
                resultado = abertura + meio + fechamento;
        }
    }
    if (resultado.empty()) {
        const std::string conteudo = conteudoDoElemento(xml, nome);
        if (!conteudo.empty())
            resultado = "<" + nome + " xmlns=\"" + ns + "\">" + conteudo + fechamento;
    }
    return resultado.empty() ? resultado : declaracao + resultado;
}

bool XmlContemAssinatura(const std::string &xml) {
    return lowerAscii(xml).find("<signature") != std::string::npos;
}

TDateTime AgoraNoFusoConfigurado(const TWebServicesConfFuso &webServices, const Clock &relogio) {
    const TDateTime local = relogio.Now();
    const TTimeZoneConf &fuso = webServices.TimeZoneConf();
    if (fuso.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema)
        return local;

    setProcessTimeZoneConf(fuso);
    const std::string deslocamento = utcOffsetTextFor(fuso, webServices.UF(), local);
    // The system's own offset, in whole minutes, as the clock gives it.
    const auto offsetSistema = static_cast<std::int64_t>(
        std::llround(static_cast<double>(DateTimeToMilliseconds(local) -
                                         DateTimeToMilliseconds(relogio.UtcNow())) /
                     60'000.0));
    const TDateTime utc = IncMinute(local, -offsetSistema);
    return IncMinute(utc, utcOffsetMinutes(deslocamento));
}

std::string NumeroNFComPontos(const std::string &numero) {
    const std::string texto = zeroFill(trim(numero), 9);
    return texto.substr(0, 3) + "." + texto.substr(3, 3) + "." + texto.substr(6, 3);
}

} // namespace orvo
