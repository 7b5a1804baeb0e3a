/*
 * Checks one NF-e or NFC-e against the authority's table of rejection rules and returns each
 * failure's code and text. ValidarRegrasNegocio builds a Verificacao, which takes its reference
 * moment R_ (now in the configured time zone plus five minutes) once, at construction. Executar
 * then runs the rule blocks in a fixed order. Every failed check goes through se or seItem, which
 * look the text up in kRegras by block and code and append it to the result. The item pass fills
 * the Somas that the totals block compares with the invoice's own totals, so blocoItens must run
 * before blocoTotais.
 */
#include "services/documents/regras_negocio.h"

#include "model/codes/dfe_codes.h"
#include "model/validation/access_key.h"
#include "model/validation/document_checks.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "security/config/configuracoes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace orvo {

namespace {

// 128-bit integer, so that differences and products of the int64 raw Currency values used below
// cannot overflow; __extension__ keeps pedantic GCC/Clang builds from warning about the
// non-standard type.
__extension__ typedef __int128 Int128;

// One row per rule: the block it belongs to, its rejection code and the text
// reported, exactly as the authority's table words it (trailing blanks,
// missing or doubled "Rejeição:" included). Block E texts are completed with
// the item's number and "]".
struct LinhaRegra {
    // Block letter of the rule: 'A' document, 'B' NFC-e only, 'C' NF-e only, 'D' authorized
    // downloaders, 'E' items, 'F' interstate fuel, 'G' totals, 'H' payments.
    char bloco;
    // Rejection code; the same code may appear in two blocks with different texts, so lookups need
    // both block and code.
    int codigo;
    // Views string literals, which live for the whole program, so handing the view out of
    // mensagemDa is fine.
    std::string_view mensagem;
};

// Looked up linearly by (bloco, codigo). Code 769 is listed in both B and C with different
// wording, which is why the block is part of the key. Adding a rule means adding its row here
// first, or mensagemDa throws.
constexpr LinhaRegra kRegras[] = {
    {'A', 701, "701-Rejeição: Versão inválida"},
    {'A', 502,
     "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
     "correspondentes"},
    {'A', 897, "897-Rejeição: Código numérico em formato inválido "},
    {'A', 226, "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
    {'A', 703, "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
    {'A', 228, "228-Rejeição: Data de Emissão muito atrasada"},
    {'A', 253, "253-Rejeição: Digito Verificador da chave de acesso composta inválida"},
    {'A', 270, "270-Rejeição: Código Município do Fato Gerador: dígito inválido"},
    {'A', 271, "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"},
    {'A', 570, "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"},
    {'A', 571, "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"},
    {'A', 713,
     "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"},
    {'A', 252,
     "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da "
     "NF-e difere do ambiente do Web Service)"},
    {'A', 370, "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"},
    {'A', 556,
     "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão "
     "normal"},
    {'A', 557, "557-A Justificativa de entrada em contingência deve ser informada"},
    {'A', 558, "558-Rejeição: Data de entrada em contingência posterior a data de recebimento"},
    {'A', 569, "569-Rejeição: Data de entrada em contingência muito atrasada"},
    {'A', 207, "207-Rejeição: CNPJ do emitente inválido"},
    {'A', 272, "272-Rejeição: Código Município do Emitente: dígito inválido"},
    {'A', 273, "273-Rejeição: Código Município do Emitente: difere da UF do emitente"},
    {'A', 229, "229-Rejeição: IE do emitente não informada"},
    {'A', 209, "209-Rejeição: IE do emitente inválida "},
    {'A', 208, "208-Rejeição: CNPJ do destinatário inválido"},
    {'A', 513,
     "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = "
     "\"EX\""},
    {'A', 276, "276-Rejeição: Código Município do Local de Retirada: dígito inválido"},
    {'A', 277,
     "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"},
    {'A', 515,
     "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = "
     "\"EX\""},
    {'A', 278, "278-Rejeição: Código Município do Local de Entrega: dígito inválido"},
    {'A', 279,
     "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"},
    {'A', 542, "542-Rejeição: CNPJ do Transportador inválido"},
    {'A', 543, "543-Rejeição: CPF do Transportador inválido"},
    {'A', 559, "559-Rejeição: UF do Transportador não informada"},
    {'A', 544, "544-Rejeição: IE do Transportador inválida"},
    {'B', 704, "704-Rejeição: NFC-e com Data-Hora de emissão atrasada"},
    {'B', 705, "705-Rejeição: NFC-e com data de entrada/saída"},
    {'B', 706, "706-Rejeição: NFC-e para operação de entrada"},
    {'B', 707, "707-NFC-e para operação interestadual ou com o exterior"},
    {'B', 709, "709-Rejeição: NFC-e com formato de DANFE inválido"},
    {'B', 782, "782-Rejeição: NFC-e não é autorizada pelo SCAN"},
    {'B', 783, "783-Rejeição: NFC-e não é autorizada pela SVC"},
    {'B', 715, "715-Rejeição: Rejeição: NFC-e com finalidade inválida"},
    {'B', 716, "716-Rejeição: NFC-e em operação não destinada a consumidor final"},
    {'B', 717, "717-Rejeição: NFC-e em operação não presencial"},
    {'B', 785, "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF"},
    {'B', 708, "708-Rejeição: NFC-e não pode referenciar documento fiscal"},
    {'B', 718, "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"},
    {'B', 787, "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"},
    {'B', 789, "789-Rejeição: NFC-e para destinatário contribuinte de ICMS"},
    {'B', 729, "729-Rejeição: NFC-e com informação da IE do destinatário"},
    {'B', 730, "730-Rejeição: NFC-e com Inscrição Suframa"},
    {'B', 753, "753-Rejeição: NFC-e com Frete"},
    {'B', 754, "754-Rejeição: NFC-e com dados do Transportador"},
    {'B', 786, "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"},
    {'B', 755, "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"},
    {'B', 756, "756-Rejeição: NFC-e com dados do veículo de Transporte"},
    {'B', 757, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"},
    {'B', 758, "758-Rejeição: NFC-e com dados do Vagão de Transporte"},
    {'B', 759, "759-Rejeição: NFC-e com dados da Balsa de Transporte"},
    {'B', 760, "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"},
    {'B', 769, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento"},
    {'B', 762, "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"},
    {'B', 763, "763-Rejeição: NFC-e com dados de aquisição de Cana"},
    {'C', 504, "504-Rejeição: Data de Entrada/Saída posterior ao permitido"},
    {'C', 505, "505-Rejeição: Data de Entrada/Saída anterior ao permitido"},
    {'C', 506, "506-Rejeição: Data de Saída menor que a Data de Emissão"},
    {'C', 710, "710-Rejeição: NF-e com formato de DANFE inválido"},
    {'C', 711, "711-Rejeição: NF-e com contingência off-line"},
    {'C', 254, "254-Rejeição: NF-e complementar não possui NF referenciada"},
    {'C', 255, "255-Rejeição: NF-e complementar possui mais de uma NF referenciada"},
    {'C', 269, "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"},
    {'C', 678, "678-Rejeição: NF referenciada com UF diferente da NF-e complementar"},
    {'C', 321, "321-Rejeição: NF-e devolução não possui NF referenciada"},
    {'C', 794, "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"},
    {'C', 237, "237-Rejeição: CPF do destinatário inválido"},
    {'C', 721, "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"},
    {'C', 723,
     "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"},
    {'C', 724, "724-Rejeição: NF-e sem o nome do destinatário"},
    {'C', 726, "726-Rejeição: NF-e sem a informação de endereço do destinatário"},
    {'C', 509,
     "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o "
     "exterior"},
    {'C', 727, "727-Rejeição: Operação com Exterior e UF diferente de EX"},
    {'C', 771, "771-Rejeição: Operação Interestadual e UF de destino com EX"},
    {'C', 773,
     "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"},
    {'C', 790, "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"},
    {'C', 768, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"},
    {'C', 769, "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"},
    {'C', 864,
     "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não "
     "informada NF referenciada"},
    {'C', 868, "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"},
    {'C', 895, "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"},
    {'C', 902,
     "902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"},
    {'C', 857, "857-Rejeição: Número da parcela inválido ou não informado"},
    {'C', 894,
     "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão"},
    {'C', 867,
     "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento "
     "da parcela anterior"},
    {'C', 851, "851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"},
    {'D', 325, "325-Rejeição: CPF autorizado para download inválido"},
    {'D', 323, "323-Rejeição: CNPJ autorizado para download inválido"},
    {'E', 777, "777-Rejeição: Obrigatória a informação do NCM completo [nItem: "},
    {'E', 383, "383-Rejeição: NFC-e Item com CSOSN indevido [nItem: "},
    {'E', 766, "766-Rejeição: NFC-e Item com CST indevido [nItem: "},
    {'E', 725, "725-Rejeição: NFC-e com CFOP inválido [nItem: "},
    {'E', 774, "774-Rejeição: NFC-e com indicador de item não participante do total [nItem: "},
    {'E', 736, "736-Rejeição: NFC-e com grupo de Veículos novos [nItem: "},
    {'E', 738, "738-Rejeição: NFC-e com grupo de Armamentos [nItem: "},
    {'E', 348, "348-Rejeição: NFC-e com grupo RECOPI [nItem: "},
    {'E', 740, "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: "},
    {'E', 741, "741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: "},
    {'E', 742, "742-Rejeição: NFC-e com grupo do IPI [nItem: "},
    {'E', 743, "743-Rejeição: NFC-e com grupo do II [nItem: "},
    {'E', 746, "746-Rejeição: NFC-e com grupo do PIS-ST [nItem: "},
    {'E', 749, "749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: "},
    {'E', 629,
     "629-Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e "
     "Quantidade Comercial [nItem: "},
    {'E', 630,
     "630-Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e Quantidade "
     "Tributável [nItem: "},
    {'E', 528, "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: "},
    {'E', 625,
     "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: "},
    {'E', 530,
     "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: "},
    {'E', 287, "287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: "},
    {'E', 611, "611-Rejeição: GTIN (cEAN) inválido [nItem: "},
    {'E', 882, "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: "},
    {'E', 885,
     "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: "},
    {'E', 612, "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: "},
    {'E', 884, "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: "},
    {'E', 886,
     "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: "},
    {'E', 889, "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: "},
    {'E', 879,
     "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do "
     "Fabricante [nItem: "},
    {'E', 489, "489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: "},
    {'E', 854,
     "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: "},
    {'E', 877, "877-Rejeição: Data de fabricação maior que a data de processamento [nItem: "},
    {'E', 870, "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: "},
    {'E', 873,
     "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade "
     "[nItem: "},
    {'E', 461,
     "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto "
     "diferente de GLP [nItem: "},
    {'E', 855,
     "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de "
     "100 [nItem: "},
    {'F', 772, "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"},
    {'G', 531, "531-Rejeição: Total da BC ICMS difere do somatório dos itens"},
    {'G', 532, "532-Rejeição: Total do ICMS difere do somatório dos itens"},
    {'G', 795, "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"},
    {'G', 533, "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"},
    {'G', 534, "534-Rejeição: Total do ICMS-ST difere do somatório dos itens"},
    {'G', 564, "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
    {'G', 535, "535-Rejeição: Total do Frete difere do somatório dos itens"},
    {'G', 536, "536-Rejeição: Total do Seguro difere do somatório dos itens"},
    {'G', 537, "537-Rejeição: Total do Desconto difere do somatório dos itens"},
    {'G', 601, "601-Rejeição: Total do II difere do somatório dos itens"},
    {'G', 538, "538-Rejeição: Total do IPI difere do somatório dos itens"},
    {'G', 602, "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"},
    {'G', 603, "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"},
    {'G', 604, "604-Rejeição: Total do vOutro difere do somatório dos itens"},
    {'G', 608, "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"},
    {'G', 609, "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"},
    {'G', 861, "861-Rejeição: Total do FCP difere do somatório dos itens"},
    {'G', 862, "862-Rejeição: Total do FCP ST difere do somatório dos itens"},
    {'G', 859,
     "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do "
     "somatório dos itens"},
    {'G', 863, "863-Rejeição: Total do IPI devolvido difere do somatório dos itens"},
    {'G', 610,
     "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."},
    {'G', 685,
     "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"},
    {'H', 767,
     "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"},
    {'H', 899, "899-Rejeição: Informado incorretamente o campo meio de pagamento"},
    {'H', 865, "865-Rejeição: Total dos pagamentos menor que o total da nota"},
    {'H', 866,
     "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o "
     "total da nota"},
    {'H', 869, "869-Rejeição: Valor do troco incorreto"},
    {'H', 871,
     "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"},
};

// Linear scan over the table; the first row with both block and code equal wins.
std::string_view mensagemDa(char bloco, int codigo) {
    for (const LinhaRegra &linha : kRegras)
        if (linha.bloco == bloco && linha.codigo == codigo)
            return linha.mensagem;
    // Reached only when a se/seItem call names a pair that has no row, so every call site must use
    // a (block, code) that exists above.
    throw std::logic_error("regra sem mensagem: " + std::to_string(codigo));
}

// Compared exactly, without trimming or case folding, so " SEM GTIN" or "sem gtin" counts as a
// real GTIN and goes through the GTIN checks.
constexpr std::string_view kSemGtin = "SEM GTIN";
// Compared with comb.cProdANP in rules 854, 461 and 855: only this product may carry GLP/GNn/GNi
// percentages, and it must carry them summing to 100.
constexpr int kProdutoGLP = 210203001;
// States that refuse NFC-e home delivery; "XX" stands for none.
constexpr std::string_view kUFsSemEntregaDomicilio[] = {"XX"};
// CFOPs an NFC-e item may carry; "XXXX" is a placeholder that no CFOP matches.
constexpr std::string_view kCFOPsNFCe[] = {"XXXX", "5101", "5102", "5103", "5104", "5115",
                                           "5405", "5656", "5667", "5933", "5949"};
// CFOPs for which a medicine item is not required to carry rastro lots (rule 873); matched against
// the trimmed CFOP text.
constexpr std::string_view kCFOPsSemRastroMedicamento[] = {"5922", "6922", "5118", "6118",
                                                           "5119", "6119", "5120", "6120"};

// 60 x 1000 ms.
constexpr std::int64_t kMsPorMinuto = 60'000;
// 24 x 60 x 60 x 1000 ms; thirty days is 2,592,000,000 ms, which fits in int64.
constexpr std::int64_t kMsPorDia = 86'400'000;
// 0.01 and 0.009 as raw Currency (value x 10000).
constexpr std::int64_t kUmCentavo = 100;
// Tolerance for rules 564 and 610: a gap of 90 raw (0.0090) passes, 91 raw (0.0091) fails.
constexpr std::int64_t kNoveMilesimos = 90;
// Room left above a tolerance where a double takes part, so that binary
// rounding of the unit price never decides a boundary.
constexpr double kFolgaDouble = 1e-9;

// Works with any array of string_views; a std::string argument converts to string_view, and a
// temporary lives to the end of the caller's full expression.
template <typename T, std::size_t N> bool contem(const T (&lista)[N], std::string_view valor) {
    return std::find(std::begin(lista), std::end(lista), valor) != std::end(lista);
}

// Both arguments must have the same enum type E, since E is deduced from each; mixed types fail to
// compile instead of comparing silently.
template <typename E> bool umDe(E valor, std::initializer_list<E> opcoes) {
    return std::find(opcoes.begin(), opcoes.end(), valor) != opcoes.end();
}

// Blank-only text counts as empty, so "   " is treated as not informed by every rule.
bool vazio(std::string_view texto) {
    return trim(texto).empty();
}

// Counts digits only, so "12.345.678/0001-90" gives 14; punctuation does not change which of CPF
// or CNPJ is checked.
std::size_t quantosDigitos(std::string_view texto) {
    return onlyDigits(texto).size();
}

// The first two characters of the code's decimal text as a number (0 when
// they are not one).
int doisPrimeirosDigitos(int codigoMunicipio) {
    // The code's decimal text cut to two characters: 3550308 gives "35", then 35; a one-digit code
    // such as 7 gives "7", then 7.
    const std::string texto = std::to_string(codigoMunicipio).substr(0, 2);
    int valor = 0;
    // from_chars must use the whole text; anything left over or a parse error yields 0, which no
    // UF code equals.
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (erro != std::errc() || fim != texto.data() + texto.size())
        return 0;
    return valor;
}

int codigoDaUF(std::string_view uf) {
    return SiglaUFParaCodigoIBGE(uf);
}

// Millisecond form of a TDateTime, so day and minute limits can be compared as integer
// differences.
std::int64_t ms(TDateTime valor) {
    return DateTimeToMilliseconds(valor);
}

// Strict: exactly thirty days between the two moments is still allowed; argument order matters,
// since the later moment comes first.
bool maisDeTrintaDias(TDateTime depois, TDateTime antes) {
    return ms(depois) - ms(antes) > 30 * kMsPorDia;
}

bool difereMais(Currency a, Currency b, std::int64_t toleranciaRaw) {
    // Computed in 128 bits, so even opposite extreme raw values cannot overflow before the
    // absolute value is taken.
    const Int128 diferenca = Int128(a.Raw()) - Int128(b.Raw());
    // Example: 100.0000 against 100.0090 gives 90 raw, which is not above 90, so there is no
    // difference.
    return (diferenca < 0 ? -diferenca : diferenca) > toleranciaRaw;
}

// Unit price (double) times a quantity against the product value, more than
// 0.01 apart.
bool produtoDifere(double unitario, Currency quantidade, Currency valor) {
    // Done in double because the unit price is a double. Example: 3.3333 x 3 = 9.9999 against
    // 10.00 is 0.0001 apart and passes. A gap of exactly 0.01 that binary rounding turns into
    // 0.0100000001 also passes, because of the margin.
    const double diferenca = unitario * quantidade.ToDouble() - valor.ToDouble();
    return std::fabs(diferenca) > 0.01 + kFolgaDouble;
}

// pICMS percent of vBC against vICMS, more than 0.01 apart, in exact decimals:
// vBC x pICMS in raw units is the tax x 10^10.
bool icmsDifere(Currency base, Currency aliquota, Currency valor) {
    // Example: vBC 1000.00 (raw 10,000,000) x pICMS 18 (raw 180,000) = 1.8e12, which is 180.00
    // scaled by 10^10.
    const Int128 calculado = Int128(base.Raw()) * aliquota.Raw();
    // vICMS raw is the value x 10^4, so multiplying by 10^6 brings it to the same 10^10 scale:
    // 180.00 gives 1,800,000 x 10^6 = 1.8e12, a zero difference.
    const Int128 informado = Int128(valor.Raw()) * 1'000'000;
    const Int128 diferenca = calculado - informado;
    // 0.01 at the 10^10 scale, so a computed tax within one cent of vICMS passes.
    const Int128 tolerancia = Int128(kUmCentavo) * 1'000'000;
    return (diferenca < 0 ? -diferenca : diferenca) > tolerancia;
}

std::string_view trecho(const std::string &texto, std::size_t inicio1, std::size_t tamanho) {
    // Converts the 1-based key position used in chaveConfereComCampos to a 0-based offset.
    const std::size_t inicio = inicio1 - 1;
    // A key too short for the slice yields an empty view, which differs from every non-empty
    // field, so a short or missing key fails rule 502 instead of throwing.
    if (texto.size() < inicio + tamanho)
        return {};
    return std::string_view(texto).substr(inicio, tamanho);
}

// True when the access key's digits carry the invoice's own fields (the
// check digit is not looked at). Stops at the first slice that differs.
bool chaveConfereComCampos(const TNFe &nfe) {
    // Only the key's digits count, so any prefix such as "NFe" in the Id is ignored.
    const std::string chave = onlyDigits(nfe.infNFe.ID);
    const TIde &ide = nfe.Ide;
    // Four-digit year, from which only the last two digits are compared at position 3.
    const std::string ano = zeroFill(YearOf(ide.dEmi), 4);
    // Key layout by 1-based position: cUF(2), year(2), month(2), emitter document padded to 14
    // digits (a CPF gets leading zeros), model(2), series(3), number(9), emission-type code,
    // cNF(8). The check digit that follows is left to ChaveAcessoValida.
    const std::pair<std::size_t, std::string> fatias[] = {
        {1, zeroFill(ide.cUF, 2)},           {3, ano.substr(2, 2)},
        {5, zeroFill(MonthOf(ide.dEmi), 2)}, {7, padLeft(onlyDigits(nfe.Emit.CNPJCPF), 14, '0')},
        {21, zeroFill(ide.modelo, 2)},       {23, zeroFill(ide.serie, 3)},
        {26, zeroFill(ide.nNF, 9)},          {35, TipoEmissaoParaCodigo(ide.tpEmis)},
        {36, zeroFill(ide.cNF, 8)},
    };
    for (const auto &[posicao, campo] : fatias)
        if (campo.empty() || trecho(chave, posicao, campo.size()) != campo)
            return false;
    return true;
}

TDateTime agoraNoFuso(const ContextoRegrasNegocio &contexto) {
    // A context without a clock falls back to DefaultClock, so tests can inject a fixed clock
    // through Relogio.
    const Clock &relogio = contexto.Relogio ? *contexto.Relogio : DefaultClock();
    const TDateTime local = relogio.Now();
    // In system-zone mode the machine's local time is used as is; in other modes the UTC time is
    // shifted by the offset computed for the configured zone and UF.
    if (contexto.Fuso.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema)
        return local;
    const std::string deslocamento = utcOffsetTextFor(contexto.Fuso, contexto.UF, local);
    // The offset text is turned into minutes; for example, an offset of -180 minutes moves UTC
    // back three hours.
    return IncMinute(relogio.UtcNow(), utcOffsetMinutes(deslocamento));
}

// Sums over the items, gathered in the item pass for the totals and payments.
struct Somas {
    // ICMS sums, filled only from items whose IndTot adds to the invoice total.
    Currency vBC, vICMS, vICMSDeson, vBCST, vICMSST, vFCP, vFCPST, vFCPSTRet, vICMSMonoReten;
    // vFrete, vSeg, vDesc, vOutro, vII, vIPI, vIPIDevol and vTotTrib are summed over every item;
    // vProd only over items that add to the total and are not ISSQN items (unless the invoice is
    // an adjustment).
    Currency vProd, vFrete, vSeg, vDesc, vOutro, vII, vIPI, vIPIDevol, vTotTrib;
    // PIS/COFINS of goods items and of ISSQN items are kept apart, matching the ICMS and ISSQN
    // total groups they are compared with.
    Currency vPIS, vCOFINS, vPISISSQN, vCOFINSISSQN;
    // Only items whose indicator says that PIS-ST/COFINS-ST makes up the total.
    Currency vPISST, vCOFINSST;
    // Set when any item is a direct-billing vehicle operation; it removes the ST-type values from
    // the computed total in rule 610.
    bool faturamentoDireto = false;
    // Set when any item's CFOP starts with '3'; it switches rule 610 off entirely.
    bool cfopImportacao = false;
};

class Verificacao {
public:
    // Members initialize in declaration order, and codigoUFEmitente_ uses ufEmitente_, so
    // ufEmitente_ must stay declared above it. versao_ rounds the version x 100 (4.00 gives 400,
    // 3.10 gives 310), so that 3.1 x 100 computed as 309.99... cannot fall below 310. R_ is the
    // moment in the zone plus five minutes.
    Verificacao(const TNFe &nfe, const ContextoRegrasNegocio &contexto)
        : nfe_(nfe), ide_(nfe.Ide), contexto_(contexto),
          versao_(std::llround(nfe.infNFe.Versao * 100)), R_(IncMinute(agoraNoFuso(contexto), 5)),
          ufEmitente_(nfe.Emit.EnderEmit.UF), codigoUFEmitente_(codigoDaUF(ufEmitente_)) {}

    // One-shot: resultado_ is moved out at the end, so each Verificacao must run Executar only
    // once; ValidarRegrasNegocio uses a fresh temporary for that reason.
    ResultadoRegrasNegocio Executar() {
        blocoDocumento();
        // A model other than 55 or 65 skips both the NFC-e and NF-e blocks; the other blocks still
        // run.
        if (ide_.modelo == 65)
            blocoNFCe();
        else if (ide_.modelo == 55)
            blocoNFe();
        blocoAutorizados();
        // Must come before blocoTotais, which reads the somas_ filled here.
        blocoItens();
        blocoCombustivelInterestadual();
        blocoTotais();
        blocoPagamentos();
        // The heading with the invoice number is prepended only when something failed, so a valid
        // invoice returns an empty Erros.
        if (!resultado_.Codigos.empty())
            resultado_.Erros =
                "Erro(s) nas Regras de negócios da nota: " + std::to_string(ide_.nNF) + "\r\n" +
                resultado_.Erros;
        // Valid exactly when no code was recorded.
        resultado_.Valido = resultado_.Codigos.empty();
        return std::move(resultado_);
    }

private:
    // Appends the rule's text and CRLF and records the code. Calls inside loops can record the
    // same code several times, once per failing entry.
    void se(bool falhou, char bloco, int codigo) {
        if (!falhou)
            return;
        resultado_.Erros += mensagemDa(bloco, codigo);
        resultado_.Erros += "\r\n";
        resultado_.Codigos.push_back(codigo);
    }

    // Example: rule 777 on item 3 gives "777-Rejeição: Obrigatória a informação do NCM completo
    // [nItem: 3]".
    void seItem(bool falhou, int codigo, const TDetCollectionItem &det) {
        if (!falhou)
            return;
        resultado_.Erros += mensagemDa('E', codigo);
        resultado_.Erros += std::to_string(det.Prod.nItem) + "]\r\n";
        resultado_.Codigos.push_back(codigo);
    }

    bool nfce() const { return ide_.modelo == 65; }
    // Rules marked for layout 4.00 apply from version 400 up; older ones apply from 310, which
    // rule 701 enforces.
    bool layout4() const { return versao_ >= 400; }
    // Finalities under which the billing (C) and payment (H) rules are scoped.
    bool normalOuComplementar() const {
        return umDe(ide_.finNFe, {TpcnFinalidadeNFe::fnNormal, TpcnFinalidadeNFe::fnComplementar});
    }
    bool entregaDomicilio() const {
        return ide_.indPres == TpcnPresencaComprador::pcEntregaDomicilio;
    }

    void blocoDocumento();
    void localDeTerceiro(const std::string &uf, int cMun, const std::string &xMun, int codigoEX,
                         int codigoDigito, int codigoUF);
    void blocoNFCe();
    void blocoNFe();
    void blocoAutorizados();
    void blocoItens();
    void regrasNFCeItem(const TDetCollectionItem &det);
    void regrasGTINItem(const TDetCollectionItem &det);
    void somarItem(const TDetCollectionItem &det, bool itemISSQN);
    void blocoCombustivelInterestadual();
    void blocoTotais();
    void blocoPagamentos();

    const TNFe &nfe_;
    const TIde &ide_;
    const ContextoRegrasNegocio &contexto_;
    // Version x 100 as an integer; see the constructor.
    const long long versao_; // hundredths: 310, 400
    // Reference receipt moment, five minutes after the zone's current time, shared by every date
    // rule so all of them see the same instant.
    const TDateTime R_;
    // Copied out of the invoice so that codigoUFEmitente_ can be derived from it during
    // construction.
    const std::string ufEmitente_;
    // Expected leading digits of municipality codes within the emitter's state.
    const int codigoUFEmitente_;
    Somas somas_;
    ResultadoRegrasNegocio resultado_;
};

void Verificacao::blocoDocumento() {
    using enum TpcnTipoEmissao;
    const TenderEmit &ender = nfe_.Emit.EnderEmit;
    // The emission mode configured for the sender, compared with the tpEmis written in the invoice
    // by rules 570, 571 and 713.
    const TpcnTipoEmissao forma = contexto_.FormaEmissao;

    se(versao_ < 310, 'A', 701);
    se(!chaveConfereComCampos(nfe_), 'A', 502);
    se(!CodigoNumericoPermitido(ide_.cNF, ide_.nNF, 8), 'A', 897);
    // Compares text, not numbers: cMun 3550308 and UFCodigo 35 give "35" and "35". This checks
    // against the configured authorizing UF, while rule 273 checks against the emitter's own
    // address UF.
    se(std::to_string(ender.cMun).substr(0, 2) != std::to_string(contexto_.UFCodigo), 'A', 226);
    // An emission time more than five minutes in the future fails, since R_ is now plus five
    // minutes.
    se(ide_.dEmi > R_, 'A', 703);
    // Fails when emission lies more than thirty days before R_.
    se(maisDeTrintaDias(R_, ide_.dEmi), 'A', 228);
    se(!ChaveAcessoValida(nfe_.infNFe.ID), 'A', 253);
    se(!CodigoMunicipioValido(ide_.cMunFG), 'A', 270);
    // The taxable-event municipality must begin with the emitter's UF code.
    se(doisPrimeirosDigitos(ide_.cMunFG) != codigoUFEmitente_, 'A', 271);
    // The invoice claims SCAN/SVC contingency while the sender is configured for normal emission.
    se(umDe(ide_.tpEmis, {teSCAN, teSVCAN, teSVCRS}) && forma == teNormal, 'A', 570);
    se(forma == teSCAN && ide_.tpEmis != teSCAN, 'A', 571);
    se(umDe(forma, {teSVCAN, teSVCRS}) && !umDe(ide_.tpEmis, {teSVCAN, teSVCRS}), 'A', 713);
    se(ide_.tpAmb != contexto_.Ambiente, 'A', 252);
    se(umDe(ide_.procEmi,
            {TpcnProcessoEmissao::peAvulsaFisco, TpcnProcessoEmissao::peAvulsaContribuinte}) &&
           ide_.tpEmis != teNormal,
       'A', 370);
    // A TDateTime of 0 means no contingency date; normal emission may carry neither a
    // justification nor that date.
    se(ide_.tpEmis == teNormal && (!vazio(ide_.xJust) || ide_.dhCont != 0), 'A', 556);
    se(umDe(ide_.tpEmis, {teContingencia, teFSDA, teOffLine}) && vazio(ide_.xJust), 'A', 557);
    // With no contingency date (0) this never fires, since 0 is not after R_.
    se(ide_.dhCont > R_, 'A', 558);
    // Guarded by the zero test so that an absent date is not taken as far in the past.
    se(ide_.dhCont != 0 && maisDeTrintaDias(R_, ide_.dhCont), 'A', 569);
    se(!CNPJouCPFCorreto(nfe_.Emit.CNPJCPF), 'A', 207);
    se(!CodigoMunicipioValido(ender.cMun), 'A', 272);
    se(doisPrimeirosDigitos(ender.cMun) != codigoUFEmitente_, 'A', 273);
    se(vazio(nfe_.Emit.IE), 'A', 229);
    se(!IECorreta(nfe_.Emit.IE, ufEmitente_), 'A', 209);
    // Only a 14-digit destination document is checked here as a CNPJ; a CPF destination is checked
    // by rule 237 in blocoNFe.
    se(quantosDigitos(nfe_.Dest.CNPJCPF) > 13 && !CNPJCorreto(nfe_.Dest.CNPJCPF), 'A', 208);

    const TRetirada &retirada = nfe_.Retirada;
    // Pick-up and delivery places use different codes for the same three checks: 513/276/277 and
    // 515/278/279.
    localDeTerceiro(retirada.UF, retirada.cMun, retirada.xMun, 513, 276, 277);
    const TEntrega &entrega = nfe_.Entrega;
    localDeTerceiro(entrega.UF, entrega.cMun, entrega.xMun, 515, 278, 279);

    const TTransporta &transporta = nfe_.Transp.Transporta;
    const bool temDocumento = !vazio(transporta.CNPJCPF);
    // By digit count: more than 13 is checked as a CNPJ and 11 or fewer as a CPF; 12 or 13 digits
    // pass both rules.
    se(temDocumento && quantosDigitos(transporta.CNPJCPF) > 13 && !CNPJCorreto(transporta.CNPJCPF),
       'A', 542);
    se(temDocumento && quantosDigitos(transporta.CNPJCPF) <= 11 && !CPFCorreto(transporta.CNPJCPF),
       'A', 543);
    // An IE without a UF fails 559; IECorreta then still runs with the empty UF for rule 544.
    se(!vazio(transporta.IE) && vazio(transporta.UF), 'A', 559);
    se(!vazio(transporta.IE) && !IECorreta(transporta.IE, transporta.UF), 'A', 544);
}

// The pick-up and the delivery place share their three rules.
void Verificacao::localDeTerceiro(const std::string &uf, int cMun, const std::string &xMun,
                                  int codigoEX, int codigoDigito, int codigoUF) {
    // "EX" marks a place abroad; the comparison is exact, with no trimming or case folding.
    const bool exterior = uf == "EX";
    // Abroad, the municipality code must be exactly 9999999.
    se(exterior && cMun != 9999999, 'A', codigoEX);
    // The municipality digit check runs only for a domestic place whose municipality name was
    // given.
    se(!exterior && !vazio(xMun) && !CodigoMunicipioValido(cMun), 'A', codigoDigito);
    // Only when both a UF and a positive code are given: abroad the code must begin with 99
    // (9999999 does), otherwise with the UF's code.
    se(!vazio(uf) && cMun > 0 && doisPrimeirosDigitos(cMun) != (exterior ? 99 : codigoDaUF(uf)),
       'A', codigoUF);
}

void Verificacao::blocoNFCe() {
    using enum TpcnTipoEmissao;
    using enum TpcnPresencaComprador;
    const TTransp &transp = nfe_.Transp;
    const TTransporta &transporta = transp.Transporta;
    const TretTransp &ret = transp.retTransp;
    const TveicTransp &veiculo = transp.veicTransp;
    const TFat &fat = nfe_.Cobr.Fat;
    const TCompra &compra = nfe_.compra;
    const Tcana &cana = nfe_.cana;

    // Since R_ is now plus five minutes, this fires when emission is more than five minutes before
    // now, and only for normal, SCAN and SVC emission.
    se(ms(ide_.dEmi) < ms(R_) - 10 * kMsPorMinuto &&
           umDe(ide_.tpEmis, {teNormal, teSCAN, teSVCAN, teSVCRS}),
       'B', 704);
    // 0 means no entry/exit date; any other value is refused in an NFC-e.
    se(ide_.dSaiEnt != 0, 'B', 705);
    se(ide_.tpNF == TpcnTipoNFe::tnEntrada, 'B', 706);
    se(ide_.idDest != TpcnDestinoOperacao::doInterna, 'B', 707);
    se(!umDe(ide_.tpImp, {TpcnTipoImpressao::tiNFCe, TpcnTipoImpressao::tiMsgEletronica}), 'B',
       709);
    se(ide_.tpEmis == teSCAN, 'B', 782);
    se(umDe(ide_.tpEmis, {teSVCAN, teSVCRS}), 'B', 783);
    se(ide_.finNFe != TpcnFinalidadeNFe::fnNormal, 'B', 715);
    se(ide_.indFinal == TpcnConsumidorFinal::cfNao, 'B', 716);
    se(!umDe(ide_.indPres, {pcPresencial, pcEntregaDomicilio}), 'B', 717);
    // Home delivery is refused when the emitter's UF is in the list of states that do not allow
    // it.
    se(entregaDomicilio() && contem(kUFsSemEntregaDomicilio, ufEmitente_), 'B', 785);
    se(ide_.NFref.Count() > 0, 'B', 708);
    se(!vazio(nfe_.Emit.IEST), 'B', 718);
    // Home delivery needs a street either in the delivery group or in the recipient's address.
    se(entregaDomicilio() && vazio(nfe_.Entrega.xLgr) && vazio(nfe_.Dest.EnderDest.xLgr), 'B', 787);
    se(nfe_.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte, 'B', 789);
    se(!vazio(nfe_.Dest.IE), 'B', 729);
    se(!vazio(nfe_.Dest.ISUF), 'B', 730);
    // Any freight mode other than "no freight" is refused, unless it is a home delivery.
    se(transp.modFrete != TpcnModalidadeFrete::mfSemFrete && !entregaDomicilio(), 'B', 753);
    // Any transporter field is refused outside home delivery; rule 786 below asks for the
    // transporter's document and name in a home delivery.
    se(!entregaDomicilio() &&
           (!vazio(transporta.CNPJCPF) || !vazio(transporta.xNome) || !vazio(transporta.IE) ||
            !vazio(transporta.xEnder) || !vazio(transporta.xMun) || !vazio(transporta.UF)),
       'B', 754);
    se(entregaDomicilio() && (vazio(transporta.CNPJCPF) || vazio(transporta.xNome)), 'B', 786);
    // Any retained-ICMS-on-transport value or field makes the NFC-e fail.
    se(ret.vServ > 0 || ret.vBCRet > 0 || ret.pICMSRet > 0 || ret.vICMSRet > 0 ||
           !vazio(ret.CFOP) || ret.cMunFG > 0,
       'B', 755);
    se(!vazio(veiculo.placa) || !vazio(veiculo.UF) || !vazio(veiculo.RNTC), 'B', 756);
    se(transp.Reboque.Count() > 0, 'B', 757);
    se(!vazio(transp.vagao), 'B', 758);
    se(!vazio(transp.balsa), 'B', 759);
    // Any invoice or installment data is a billing group, which an NFC-e may not carry.
    se(!vazio(fat.nFat) || fat.vOrig > 0 || fat.vDesc > 0 || fat.vLiq > 0 ||
           nfe_.Cobr.Dup.Count() > 0,
       'B', 760);
    // An NFC-e needs at least one payment entry, whatever its layout version.
    se(nfe_.pag.Count() == 0, 'B', 769);
    se(!vazio(compra.xNEmp) || !vazio(compra.xPed) || !vazio(compra.xCont), 'B', 762);
    se(!vazio(cana.safra) || !vazio(cana.ref) || cana.fordia.Count() > 0 || cana.deduc.Count() > 0,
       'B', 763);
}

void Verificacao::blocoNFe() {
    using enum TpcnFinalidadeNFe;
    using enum TpcnDestinoOperacao;
    const TDest &dest = nfe_.Dest;
    const std::string &ufDest = dest.EnderDest.UF;
    const int referencias = ide_.NFref.Count();
    // Rules 269 and 678 only make sense with exactly one reference, so they check ide_.NFref[0]
    // only in that case.
    const bool complementarComUma = ide_.finNFe == fnComplementar && referencias == 1;

    // A departure date more than thirty days after R_.
    se(ms(ide_.dSaiEnt) - ms(R_) > 30 * kMsPorDia, 'C', 504);
    // A departure date more than thirty days before R_; 0 means none.
    se(ide_.dSaiEnt != 0 && maisDeTrintaDias(R_, ide_.dSaiEnt), 'C', 505);
    se(ide_.dSaiEnt != 0 && ide_.dSaiEnt < ide_.dEmi, 'C', 506);
    se(umDe(ide_.tpImp, {TpcnTipoImpressao::tiNFCe, TpcnTipoImpressao::tiMsgEletronica}), 'C', 710);
    se(ide_.tpEmis == TpcnTipoEmissao::teOffLine, 'C', 711);
    se(ide_.finNFe == fnComplementar && referencias == 0, 'C', 254);
    se(ide_.finNFe == fnComplementar && referencias > 1, 'C', 255);
    if (complementarComUma) {
        const TNFrefCollectionItem &ref = ide_.NFref[0];
        const std::string &emitente = nfe_.Emit.CNPJCPF;
        // Compared as stored text, not digits only, so the same CNPJ with different punctuation
        // counts as a mismatch.
        se((!vazio(ref.RefNF.CNPJ) && ref.RefNF.CNPJ != emitente) ||
               (!vazio(ref.RefNFP.CNPJCPF) && ref.RefNFP.CNPJCPF != emitente),
           'C', 269);
        // A reference with a positive number must come from the emitter's UF.
        se((ref.RefNF.nNF > 0 && ref.RefNF.cUF != codigoUFEmitente_) ||
               (ref.RefNFP.nNF > 0 && ref.RefNFP.cUF != codigoUFEmitente_),
           'C', 678);
    }
    se(ide_.finNFe == fnDevolucao && referencias == 0, 'C', 321);
    se(entregaDomicilio(), 'C', 794);
    // CPF form only: non-empty and 11 digits or fewer; the CNPJ form is rule 208.
    se(!vazio(dest.CNPJCPF) && quantosDigitos(dest.CNPJCPF) <= 11 && !CPFCorreto(dest.CNPJCPF), 'C',
       237);
    se(ide_.idDest == doInterestadual && vazio(dest.CNPJCPF), 'C', 721);
    se(ide_.idDest == doInterna && !vazio(dest.idEstrangeiro) &&
           ide_.indFinal != TpcnConsumidorFinal::cfConsumidorFinal,
       'C', 723);
    se(vazio(dest.xNome), 'C', 724);
    se(vazio(dest.EnderDest.xLgr), 'C', 726);
    se(ufDest == "EX" && dest.EnderDest.cMun != 9999999, 'C', 509);
    se(ide_.idDest == doExterior && ufDest != "EX", 'C', 727);
    se(ide_.idDest == doInterestadual && ufDest == "EX", 'C', 771);
    // An internal operation may go to another UF only when the buyer is present.
    se(ide_.idDest == doInterna && ufDest != ufEmitente_ &&
           ide_.indPres != TpcnPresencaComprador::pcPresencial,
       'C', 773);
    se(ide_.idDest == doExterior && dest.indIEDest != TpcnindIEDest::inNaoContribuinte, 'C', 790);
    // Before 4.00 the payment group is forbidden in an NF-e; from 4.00 it is required.
    se(!layout4() && nfe_.pag.Count() > 0, 'C', 768);
    se(layout4() && nfe_.pag.Count() == 0, 'C', 769);
    se(layout4() && ide_.indPres == TpcnPresencaComprador::pcPresencialForaEstabelecimento &&
           referencias == 0,
       'C', 864);
    const TveicTransp &veiculo = nfe_.Transp.veicTransp;
    se(layout4() && ide_.idDest == doInterestadual &&
           (!vazio(veiculo.placa) || !vazio(veiculo.UF) || !vazio(veiculo.RNTC) ||
            nfe_.Transp.Reboque.Count() > 0),
       'C', 868);

    // Billing and installment rules apply only from 4.00 and only to normal or complementary NF-e.
    if (!layout4() || !normalOuComplementar())
        return;
    const TFat &fat = nfe_.Cobr.Fat;
    const TDupCollection &parcelas = nfe_.Cobr.Dup;
    se(fat.vOrig < fat.vDesc, 'C', 895);
    // Exact Currency equality: the net value must be original minus discount to the last raw unit.
    se(fat.vLiq != fat.vOrig - fat.vDesc, 'C', 902);
    // One message per installment without a number, so three such installments add 857 three
    // times.
    for (const TDupCollectionItem &dup : parcelas)
        se(vazio(dup.nDup), 'C', 857);
    // DateOf drops the time, so an installment due on the day of emission passes.
    const TDateTime diaEmissao = DateOf(ide_.dEmi);
    for (const TDupCollectionItem &dup : parcelas)
        se(diaEmissao > dup.dVenc, 'C', 894);
    // Each due date must not come before the previous one, starting from the emission day. With
    // the emission day D, dues of D+30 then D+20 fail 867 on the second installment.
    TDateTime anterior = diaEmissao;
    for (const TDupCollectionItem &dup : parcelas) {
        se(anterior > dup.dVenc, 'C', 867);
        anterior = dup.dVenc;
    }
    Currency somaParcelas;
    for (const TDupCollectionItem &dup : parcelas)
        somaParcelas += dup.vDup;
    // Only a shortfall fails. Example: vOrig 100, vDesc 10, installments 50 + 30 = 80, which is
    // below 90, so 851. Installments summing above the net value pass.
    se(parcelas.Count() > 0 &&
           ((fat.vLiq > 0 && fat.vLiq > somaParcelas) || somaParcelas < fat.vOrig - fat.vDesc),
       'C', 851);
}

void Verificacao::blocoAutorizados() {
    for (const TautXMLCollectionItem &autorizado : nfe_.autXML) {
        // An empty document has 0 digits and goes to the CPF check.
        const std::size_t digitos = quantosDigitos(autorizado.CNPJCPF);
        se(digitos <= 11 && !CPFCorreto(autorizado.CNPJCPF), 'D', 325);
        se(digitos > 11 && !CNPJCorreto(autorizado.CNPJCPF), 'D', 323);
    }
}

void Verificacao::blocoItens() {
    using enum TpcnCSTIcms;
    // Rules 629, 630 and 528 apply only to invoices of normal finality.
    const bool normal = ide_.finNFe == TpcnFinalidadeNFe::fnNormal;
    for (const TDetCollectionItem &det : nfe_.Det) {
        const TProd &prod = det.Prod;
        const TICMS &icms = det.Imposto.ICMS;
        const TISSQN &issqn = det.Imposto.ISSQN;
        // An item counts as a service (ISSQN) when its trimmed NCM is "00" or it names a service
        // list item. Such items skip rule 777, and their PIS/COFINS go to the ISSQN sums.
        const bool itemISSQN = trim(prod.NCM) == "00" || !vazio(issqn.cListServ);

        // Uses the untrimmed length, so an NCM shorter than 8 characters fails even if it has
        // spaces around it.
        seItem(!itemISSQN && prod.NCM.size() < 8, 777, det);
        if (nfce())
            regrasNFCeItem(det);
        seItem(normal && produtoDifere(prod.vUnCom, prod.qCom, prod.vProd), 629, det);
        seItem(normal && produtoDifere(prod.vUnTrib, prod.qTrib, prod.vProd), 630, det);
        // Only CSTs 00, 10, 20 and 70 have their ICMS recomputed from base and rate.
        seItem(umDe(icms.CST, {cst00, cst10, cst20, cst70}) && normal &&
                   icmsDifere(icms.vBC, icms.pICMS, icms.vICMS),
               528, det);
        seItem(icms.motDesICMS == TpcnMotivoDesoneracaoICMS::mdiSuframa && vazio(nfe_.Dest.ISUF),
               625, det);
        // Any ISSQN value, or a service list item, requires the emitter's municipal registration.
        seItem(vazio(nfe_.Emit.IM) && (issqn.vBC > 0 || issqn.vAliq > 0 || issqn.vISSQN > 0 ||
                                       issqn.cMunFG >= 1 || !vazio(issqn.cListServ)),
               530, det);
        seItem(issqn.cMunFG > 0 && !CodigoMunicipioValido(issqn.cMunFG), 287, det);
        // GTIN, manufacturer, fuel and traceability rules apply only from layout 4.00.
        if (layout4())
            regrasGTINItem(det);
        // Every item is summed, whether or not it failed a rule above.
        somarItem(det, itemISSQN);
    }
}

void Verificacao::regrasNFCeItem(const TDetCollectionItem &det) {
    using enum TpcnCSTIcms;
    using enum TpcnCSOSNIcms;
    const TProd &prod = det.Prod;
    const TImposto &imposto = det.Imposto;
    const TICMS &icms = imposto.ICMS;
    const TIPI &ipi = imposto.IPI;
    const TII &ii = imposto.II;
    const TPISST &pisST = imposto.PISST;
    const TCOFINSST &cofinsST = imposto.COFINSST;
    const std::string cfop = trim(prod.CFOP);

    // Simples Nacional CSOSNs that carry ST or credit are refused in an NFC-e item.
    seItem(umDe(icms.CSOSN, {csosn101, csosn201, csosn202, csosn203}), 383, det);
    seItem(umDe(icms.CST, {cst10, cst30, cst50, cst51, cst70}), 766, det);
    // The CFOP's digits must be in the allowed list, so "5.102" matches "5102".
    seItem(!contem(kCFOPsNFCe, onlyDigits(prod.CFOP)), 725, det);
    seItem(prod.IndTot == TpcnIndicadorTotal::itNaoSomaTotalNFe, 774, det);
    seItem(!vazio(prod.veicProd.chassi), 736, det);
    seItem(prod.arma.Count() > 0, 738, det);
    seItem(!vazio(prod.nRECOPI), 348, det);
    seItem(icms.CST == cst51, 740, det);
    seItem(umDe(icms.CST, {cstPart10, cstPart90}), 741, det);
    // Any IPI field, even a framing code with zero values, refuses the item.
    seItem(!vazio(ipi.cEnq) || !ipi.vBC.IsZero() || !ipi.qUnid.IsZero() || !ipi.vUnid.IsZero() ||
               !ipi.pIPI.IsZero() || !ipi.vIPI.IsZero(),
           742, det);
    // A CFOP beginning with '3' also counts as an II group here.
    seItem(ii.vBc > 0 || ii.vDespAdu > 0 || ii.vII > 0 || ii.vIOF > 0 || cfop.starts_with('3'), 743,
           det);
    seItem(pisST.vBc > 0 || pisST.pPis > 0 || pisST.qBCProd > 0 || pisST.vAliqProd > 0 ||
               pisST.vPIS > 0,
           746, det);
    seItem(cofinsST.vBC > 0 || cofinsST.pCOFINS > 0 || cofinsST.qBCProd > 0 ||
               cofinsST.vAliqProd > 0 || cofinsST.vCOFINS > 0,
           749, det);
}

void Verificacao::regrasGTINItem(const TDetCollectionItem &det) {
    using enum TpcnFinalidadeNFe;
    const TProd &prod = det.Prod;
    // No GTIN means an empty code or exactly "SEM GTIN".
    const auto semGtin = [](const std::string &gtin) { return vazio(gtin) || gtin == kSemGtin; };

    // A real cEAN must be valid, have an accepted prefix and come with a real cEANTrib; the next
    // block mirrors this for cEANTrib.
    if (!semGtin(prod.cEAN)) {
        seItem(!GTINCorreto(prod.cEAN), 611, det);
        seItem(!PrefixoGTINCorreto(prod.cEAN), 882, det);
        seItem(semGtin(prod.cEANTrib), 885, det);
    }
    if (!semGtin(prod.cEANTrib)) {
        seItem(!GTINCorreto(prod.cEANTrib), 612, det);
        seItem(!PrefixoGTINCorreto(prod.cEANTrib), 884, det);
        seItem(semGtin(prod.cEAN), 886, det);
    }
    // Only a truly empty cEAN fails; "SEM GTIN" satisfies the rule.
    seItem(vazio(prod.cEAN), 889, det);
    seItem(prod.indEscala == TpcnIndEscala::ieNaoRelevante && vazio(prod.CNPJFab), 879, det);
    seItem(!vazio(prod.CNPJFab) && !CNPJCorreto(prod.CNPJFab), 489, det);
    const TComb &comb = prod.comb;
    // The GLP product must use "KG" as its taxable unit, compared after trimming and upper-casing.
    seItem(comb.cProdANP == kProdutoGLP && upperAscii(trim(prod.uTrib)) != "KG", 854, det);
    // One message per lot made after emission, and, in the next loop, one per lot whose expiry
    // precedes its manufacture.
    for (const TRastroCollectionItem &rastro : prod.rastro)
        seItem(rastro.dFab > ide_.dEmi, 877, det);
    for (const TRastroCollectionItem &rastro : prod.rastro)
        seItem(rastro.dVal < rastro.dFab, 870, det);
    const std::string cfop = trim(prod.CFOP);
    // One message per medicine line with an ANVISA code and no lots at all. Complementary,
    // adjustment and return invoices, internet or phone sales, the exempt CFOPs and input invoices
    // are all excused.
    for (const TMedCollectionItem &med : prod.med)
        seItem(!vazio(med.cProdANVISA) && prod.rastro.Count() == 0 &&
                   !umDe(ide_.finNFe, {fnComplementar, fnAjuste, fnDevolucao}) &&
                   !umDe(ide_.indPres, {TpcnPresencaComprador::pcInternet,
                                        TpcnPresencaComprador::pcTeleatendimento}) &&
                   !contem(kCFOPsSemRastroMedicamento, cfop) && ide_.tpNF == TpcnTipoNFe::tnSaida,
               873, det);
    // GLP percentages on any other product are refused.
    seItem(comb.cProdANP != kProdutoGLP && (comb.pGLP > 0 || comb.pGNn > 0 || comb.pGNi > 0), 461,
           det);
    // For the GLP product the three percentages must sum to exactly 100, with no tolerance.
    seItem(comb.cProdANP == kProdutoGLP && comb.pGLP + comb.pGNn + comb.pGNi != Currency(100), 855,
           det);
}

void Verificacao::somarItem(const TDetCollectionItem &det, bool itemISSQN) {
    const TProd &prod = det.Prod;
    const TImposto &imposto = det.Imposto;
    const TICMS &icms = imposto.ICMS;
    Somas &s = somas_;

    // These sums take every item, including ones left out of the invoice total.
    s.vFrete += prod.vFrete;
    s.vSeg += prod.vSeg;
    s.vOutro += prod.vOutro;
    s.vDesc += prod.vDesc;
    s.vII += imposto.II.vII;
    s.vIPI += imposto.IPI.vIPI;
    s.vIPIDevol += det.vIPIDevol;
    s.vICMSDeson += icms.vICMSDeson;
    s.vTotTrib += imposto.vTotTrib;
    // The PIS/COFINS split follows the item's ISSQN status and ignores IndTot.
    if (itemISSQN) {
        s.vPISISSQN += imposto.PIS.vPIS;
        s.vCOFINSISSQN += imposto.COFINS.vCOFINS;
    } else {
        s.vPIS += imposto.PIS.vPIS;
        s.vCOFINS += imposto.COFINS.vCOFINS;
    }
    if (prod.veicProd.tpOP == TpcnTipoOperacao::toFaturamentoDireto)
        s.faturamentoDireto = true;
    if (trim(prod.CFOP).starts_with('3'))
        s.cfopImportacao = true;

    // The remaining sums count only items that make up the invoice total.
    if (prod.IndTot != TpcnIndicadorTotal::itSomaTotalNFe)
        return;
    s.vBC += icms.vBC;
    s.vICMS += icms.vICMS;
    s.vBCST += icms.vBCST;
    s.vICMSST += icms.vICMSST;
    s.vFCP += icms.vFCP;
    s.vFCPST += icms.vFCPST;
    s.vFCPSTRet += icms.vFCPSTRet;
    s.vICMSMonoReten += icms.vICMSMonoReten;
    if (imposto.PISST.indSomaPISST == TIndSomaPISST::ispPISSTCompoe)
        s.vPISST += imposto.PISST.vPIS;
    if (imposto.COFINSST.indSomaCOFINSST == TIndSomaCOFINSST::iscCOFINSSTCompoe)
        s.vCOFINSST += imposto.COFINSST.vCOFINS;
    // Service items' product value counts only in adjustment invoices.
    if (!itemISSQN || ide_.finNFe == TpcnFinalidadeNFe::fnAjuste)
        s.vProd += prod.vProd;
}

void Verificacao::blocoCombustivelInterestadual() {
    // True when any item names a consumption UF other than the emitter's.
    bool consumoEmOutraUF = false;
    for (const TDetCollectionItem &det : nfe_.Det) {
        const std::string &ufConsumo = det.Prod.comb.UFcons;
        if (!vazio(ufConsumo) && ufConsumo != ufEmitente_)
            consumoEmOutraUF = true;
    }
    const TDest &dest = nfe_.Dest;
    // Rule 772 fires for an interstate operation whose recipient address and delivery place are
    // both in the emitter's UF, whose recipient is another party and where no item is consumed in
    // another UF. Any item consumed elsewhere excuses it.
    se(!consumoEmOutraUF && ide_.idDest == TpcnDestinoOperacao::doInterestadual &&
           dest.EnderDest.UF == ufEmitente_ && dest.CNPJCPF != nfe_.Emit.CNPJCPF &&
           nfe_.Entrega.UF == ufEmitente_,
       'F', 772);
}

void Verificacao::blocoTotais() {
    const TICMSTot &tot = nfe_.Total.ICMSTot;
    const TISSQNtot &totISSQN = nfe_.Total.ISSQNtot;
    const Somas &s = somas_;
    const bool nfe = ide_.modelo == 55;

    // Sums and totals are compared exactly, except product value (564) and invoice total (610),
    // which allow 0.009.
    se(s.vBC != tot.vBC, 'G', 531);
    se(s.vICMS != tot.vICMS, 'G', 532);
    se(s.vICMSDeson != tot.vICMSDeson, 'G', 795);
    se(s.vBCST != tot.vBCST, 'G', 533);
    se(s.vICMSST != tot.vST, 'G', 534);
    se(difereMais(s.vProd, tot.vProd, kNoveMilesimos), 'G', 564);
    se(s.vFrete != tot.vFrete, 'G', 535);
    se(s.vSeg != tot.vSeg, 'G', 536);
    se(s.vDesc != tot.vDesc, 'G', 537);
    se(s.vII != tot.vII, 'G', 601);
    se(s.vIPI != tot.vIPI, 'G', 538);
    se(s.vPIS != tot.vPIS, 'G', 602);
    se(s.vCOFINS != tot.vCOFINS, 'G', 603);
    se(s.vOutro != tot.vOutro, 'G', 604);
    se(s.vPISISSQN != totISSQN.vPIS, 'G', 608);
    se(s.vCOFINSISSQN != totISSQN.vCOFINS, 'G', 609);
    se(s.vFCP != tot.vFCP, 'G', 861);
    // These three totals are checked only for model 55.
    se(nfe && s.vFCPST != tot.vFCPST, 'G', 862);
    se(nfe && s.vFCPSTRet != tot.vFCPSTRet, 'G', 859);
    se(nfe && s.vIPIDevol != tot.vIPIDevol, 'G', 863);

    // vServ comes from the invoice's ISSQN total, not from the items. Example: vProd 100, vDesc
    // 10, vICMSDeson 5 and no other values give 85.
    Currency calculado = s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + totISSQN.vServ +
                         s.vPISST + s.vCOFINSST - (s.vDesc + s.vICMSDeson);
    // Direct-billing operations leave ST, FCP-ST, retained monophase ICMS and returned IPI out of
    // the computed total.
    if (!s.faturamentoDireto)
        calculado += s.vICMSST + s.vFCPST + s.vICMSMonoReten + s.vIPIDevol;
    // Accepted when vNF matches either with or without the relieved ICMS deducted, so in the
    // example vNF 85 or 90 both pass. Any import CFOP skips the check.
    se(!s.cfopImportacao && difereMais(calculado, tot.vNF, kNoveMilesimos) &&
           difereMais(calculado + s.vICMSDeson, tot.vNF, kNoveMilesimos),
       'G', 610);
    se(s.vTotTrib != tot.vTotTrib, 'G', 685);
}

void Verificacao::blocoPagamentos() {
    using enum TpcnFinalidadeNFe;
    const TpagCollection &pag = nfe_.pag;
    const Currency vNF = nfe_.Total.ICMSTot.vNF;
    Currency somaPagamentos;
    bool semPagamento = false;
    // Sums every payment and notes whether any of them is "no payment".
    for (const TpagCollectionItem &pagamento : pag) {
        somaPagamentos += pagamento.vPag;
        if (pagamento.tPag == TpcnFormaPagamento::fpSemPagamento)
            semPagamento = true;
    }

    // NFC-e before 4.00: the payments must equal vNF exactly.
    se(nfce() && !layout4() && somaPagamentos != vNF, 'H', 767);
    // Rules 899 to 869 apply only from 4.00 to normal or complementary invoices.
    const bool escopo = layout4() && normalOuComplementar();
    se(nfce() && escopo && semPagamento, 'H', 899);
    se(nfce() && escopo && vNF > somaPagamentos, 'H', 865);
    // With no change given, payments may not exceed vNF.
    se(escopo && pag.vTroco.IsZero() && vNF < somaPagamentos, 'H', 866);
    // Given change must close the gap exactly. With vNF 90 and payments 100, change 10 passes and
    // change 5 fails 869.
    se(escopo && pag.vTroco > 0 && vNF != somaPagamentos - pag.vTroco, 'H', 869);
    // Return invoices from 4.00: one 871 per payment whose form is not "no payment".
    if (layout4() && ide_.finNFe == fnDevolucao)
        for (const TpagCollectionItem &pagamento : pag)
            se(pagamento.tPag != TpcnFormaPagamento::fpSemPagamento, 'H', 871);
}

} // namespace

// Copies the sender's UF, environment, zone and emission mode from the configuration, and keeps
// only the address of relogio. The clock must outlive every use of the returned context.
ContextoRegrasNegocio ContextoDaConfiguracao(const TConfiguracoes &configuracoes,
                                             const Clock &relogio) {
    ContextoRegrasNegocio contexto;
    const TWebServicesConf &webServices = configuracoes.WebServices();
    contexto.UFCodigo = webServices.UFCodigo();
    contexto.UF = webServices.UF();
    contexto.Ambiente = webServices.Ambiente;
    contexto.Fuso = webServices.TimeZoneConf();
    contexto.FormaEmissao = configuracoes.Geral().FormaEmissao;
    contexto.Relogio = &relogio;
    return contexto;
}

ResultadoRegrasNegocio ValidarRegrasNegocio(const TNFe &nfe,
                                            const ContextoRegrasNegocio &contexto) {
    // A fresh Verificacao per call, so R_ is taken again for each invoice checked.
    return Verificacao(nfe, contexto).Executar();
}

} // namespace orvo
