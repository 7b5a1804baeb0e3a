// The landscape DANFE: design from its own grid tables, the strips of page
// 1 and the data binding.

#include "printing/danfe/danfe_paisagem.h"

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_descriptions.h"
#include "model/codes/nfe_layout_codes.h"
#include "model/nfe.h"
#include "model/validation/access_key.h"
#include "model/validation/validador.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/documento_impresso.h"
#include "printing/base/picture_mask.h"
#include "printing/danfe/danfe_blocos.h"
#include "printing/danfe/danfe_retrato.h"
#include "printing/danfe/danfe_rl.h"
#include "services/orvo_nfe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace orvo {

namespace {

using report::Band;
using report::BandContext;
using report::BandKind;
using report::HAlign;
using report::Label;
using report::Memo;
using report::Shape;
using report::VAlign;

// Width of every frame and full-width row in band coordinates; the halves and the key box add up
// to it (363 + 634 and 636 + 361).
constexpr double kMoldura = 997;
// Width of the rotated-title column; the cells of titled blocks start at this x.
constexpr double kColunaTitulo = 32;
// Height of the emitter, identification and key boxes; the emitter grid starts at this y.
constexpr double kAlturaTopoEmitente = 105;
// The identification box runs from 465 to the key box at 636, so its centred texts are 171 wide.
constexpr double kXIdentificacao = 465;
constexpr double kXChave = 636;
constexpr double kLarguraChave = 361;
constexpr double kLarguraMetadeEsquerda = 363;
constexpr double kLarguraMetadeDireita = 634;
// Width of the EAN column, placed right after the code column when EAN is shown.
constexpr double kLarguraGtin = 68;
constexpr double kAlturaCabecalhoItens = 35;
// Vertical step between the rows of five duplicate or payment slots.
constexpr double kAlturaLinhaSlot = 12;
// Left edges of the five slot groups: the title column's edge, then one group width apart (32 +
// 193 = 225).
constexpr std::array<double, 5> kGruposSlots{32, 225, 418, 611, 804};
constexpr double kLarguraGrupo = 193;
// The additional-data block: the text box and the frame around it.
constexpr double kTopoCaixaDadosAdicionais = 10;
constexpr double kAlturaCaixaDadosAdicionais = 92;
constexpr double kLarguraCaixaDadosAdicionais = 683;
constexpr double kXReservadoFisco = 724;
constexpr double kTopoMolduraDadosAdicionais = 1;
// The receipt stub: the part holding "NF-e", number and series at its foot.
constexpr double kAlturaPeCanhoto = 110;
// Length, along the stub, of the receipt-date part above the stub's foot.
constexpr double kAlturaDataRecebimento = 120;

std::string dinheiro(Currency valor) {
    return DinheiroDANFe(valor);
}
std::string dinheiro(double valor) {
    return DinheiroDANFe(valor);
}

constexpr auto kDireita = HAlign::Right;

// Every landscape block spans kMoldura; only a titled block gets the title column, the others
// start their cells at 0.
BlocoGrade bloco(std::string_view nome, std::string_view titulo, std::vector<LinhaGrade> linhas,
                 double sobra = 1) {
    BlocoGrade b{nome, titulo, std::move(linhas), sobra};
    b.larguraMoldura = kMoldura;
    b.colunaTitulo = titulo.empty() ? 0 : kColunaTitulo;
    return b;
}

// The protocol cell starts at kXChave so that it sits under the key box; this table has no title,
// so its first cells start at 0 without a divider.
const BlocoGrade kBlocoEmitente =
    bloco("rlEmit", "",
          {
              {{0, "NATUREZA DE OPERAÇÃO", "rllNatOperacao"},
               {636, "PROTOCOLO DE AUTORIZAÇÃO DE USO", "rllDadosVariaveis3"}},
              {{0, "INSCRIÇÃO ESTADUAL", "rllInscricaoEstadual"},
               {332, "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.", "rllInscEstSubst"},
               {664, "CNPJ", "rllCNPJ"}},
          });

const BlocoGrade kBlocoDestinatario = bloco("rlDest", "DESTINATÁRIO\r\n/ REMETENTE",
                                            {
                                                {{32, "NOME / RAZÃO SOCIAL", "rllDestNome"},
                                                 {738, "CNPJ / CPF", "rllDestCNPJ"},
                                                 {879, "DATA DA EMISSÃO", "rllEmissao"}},
                                                {{32, "ENDEREÇO", "rllDestEndereco"},
                                                 {586, "BAIRRO / DISTRITO", "rllDestBairro"},
                                                 {790, "CEP", "rllDestCEP"},
                                                 {879, "DATA SAÍDA / ENTRADA", "rllSaida"}},
                                                {{32, "MUNICÍPIO", "rllDestCidade"},
                                                 {500, "FONE / FAX", "rllDestFone"},
                                                 {681, "UF", "rllDestUF"},
                                                 {738, "INSCRIÇÃO ESTADUAL", "rllDestIE"},
                                                 {879, "HORA DA SAÍDA", "rllHoraSaida"}},
                                            });

// Pick-up and delivery share one table and differ only in the CNPJ cell's edge; prefixarCampos
// keeps their element names apart (rlRetiradaNome, rlEntregaNome) while both are looked up as
// "Nome".
BlocoGrade blocoLocal(std::string_view nome, std::string_view titulo, double xCnpj) {
    BlocoGrade b = bloco(nome, titulo,
                         {
                             {{32, "NOME / RAZÃO SOCIAL", "Nome"},
                              {xCnpj, "CNPJ / CPF", "CNPJ"},
                              {810, "INSCRIÇÃO ESTADUAL", "IE"},
                              {908, "TELEFONE / FAX", "Fone"}},
                             {{32, "ENDEREÇO", "Endereco"},
                              {480, "BAIRRO / DISTRITO", "Bairro"},
                              {647, "CEP", "CEP"},
                              {710, "MUNICÍPIO", "Cidade"},
                              {968, "UF", "UF"}},
                         });
    b.prefixarCampos = true;
    return b;
}

const BlocoGrade kBlocoRetirada = blocoLocal("rlRetirada", "INFORMAÇÕES\r\nDE RETIRADA", 720);
const BlocoGrade kBlocoEntrega = blocoLocal("rlEntrega", "INFORMAÇÕES\r\nDE ENTREGA", 647);

// The cells after the first have no caption: their value texts carry their own wording, written by
// DadosFatura. The frame is 4 units taller than its one row.
const BlocoGrade kBlocoFatura = bloco("rlFat", "FATURA",
                                      {
                                          {{32, "PAGAMENTO", "RLLabelPag"},
                                           {300, "", "RLLabelNroFat"},
                                           {480, "", "RLLabelVlrOrigem"},
                                           {660, "", "RLLabelVlrDesc"},
                                           {830, "", "RLLabelVlrLiquido"}},
                                      },
                                      4);

BlocoGrade blocoImposto() {
    BlocoGrade b = bloco("rlImp", "CÁLCULO\r\nDO IMPOSTO",
                         {
                             {{32, "BASE DE CÁLCULO DO ICMS", "rllBaseICMS", kDireita},
                              {182, "VALOR DO ICMS", "rllValorICMS", kDireita},
                              {334, "BASE CÁLC. ICMS SUBSTITUIÇÃO", "rllBaseICMSST", kDireita},
                              {486, "VALOR DO ICMS SUBSTITUIÇÃO", "rllValorICMSST", kDireita},
                              {638, "VALOR APROXIMADO DOS TRIBUTOS", "rllTotalTributos", kDireita},
                              {789, "VALOR TOTAL DOS PRODUTOS", "rllTotalProdutos", kDireita}},
                             {{32, "VALOR DO FRETE", "rllValorFrete", kDireita},
                              {182, "VALOR DO SEGURO", "rllValorSeguro", kDireita},
                              {334, "DESCONTO", "rllDescontos", kDireita},
                              {486, "OUTRAS DESPESAS ACESSÓRIAS", "rllAcessorias", kDireita},
                              {638, "VALOR DO IPI", "rllValorIPI", kDireita},
                              {789, "VALOR TOTAL DA NOTA", "rllTotalNF", kDireita}},
                         });
    // The tax values are right-aligned, hence the wider indents: each value ends 3 units short of
    // the next divider.
    b.recuoLegenda = 3;
    b.recuoValor = 7;
    b.reducaoValor = 10;
    return b;
}
const BlocoGrade kBlocoImposto = blocoImposto();

const BlocoGrade kBlocoTransporte =
    bloco("rlTransp", "TRANSPORTADOR\r\nVOL. TRANSP.",
          {
              {{32, "RAZÃO SOCIAL", "rllTransNome"},
               {500, "FRETE POR CONTA", "rllTransModFrete"},
               {616, "CÓDIGO ANTT", "rllTransCodigoANTT"},
               {693, "PLACA DO VEÍCULO", "rllTransPlaca"},
               {773, "UF", "rllTransUFPlaca"},
               {806, "CNPJ / CPF", "rllTransCNPJ"}},
              {{32, "ENDEREÇO", "rllTransEndereco"},
               {500, "MUNICÍPIO", "rllTransCidade"},
               {773, "UF", "rllTransUF"},
               {806, "INSCRIÇÃO ESTADUAL", "rllTransIE"}},
              {{32, "QUANTIDADE", "rllTransQTDE", kDireita},
               {123, "ESPÉCIE", "rllTransEspecie"},
               {290, "MARCA", "rllTransMarca"},
               {500, "NUMERAÇÃO", "rllTransNumeracao"},
               {615, "PESO BRUTO (Kg)", "rllTransPesoBruto", kDireita},
               {806, "PESO LÍQUIDO (Kg)", "rllTransPesoLiq", kDireita}},
          },
          2);

const BlocoGrade kBlocoISSQN =
    bloco("rlISSQN", "ISSQN",
          {
              {{32, "INSCRIÇÃO MUNICIPAL", "rllISSQNInscricao"},
               {273, "VALOR TOTAL DOS SERVIÇOS", "rllISSQNValorServicos", kDireita},
               {514, "BASE DE CÁLCULO DO ISSQN", "rllISSQNBaseCalculo", kDireita},
               {756, "VALOR DO ISSQN", "rllISSQNValor", kDireita}},
          });

// The right half of the item table: caption, left edge from the half's
// left edge (the next column's edge closes it).
struct ColunaDireita {
    const char *nome;
    const char *legenda;
    double x;
};
// x is measured from the right half's left edge; each column ends where the next begins, the last
// at 633, one unit inside the half.
constexpr std::array<ColunaDireita, 15> kColunasDireita{{
    {"txtNCM", "NCM / SH", 0},
    {"txtCST", "CST", 45},
    {"txtCFOP", "CFOP", 71},
    {"txtUnidade", "UNID.", 95},
    {"txtQuantidade", "QUANTIDADE", 124},
    {"txtValorUnitario", "VALOR\r\nUNITÁRIO", 180},
    {"txtValorTotal", "VALOR\r\nTOTAL", 244},
    {"txtValorDesconto", "VALOR\r\nDESCONTO", 292},
    {"txtBaseICMS", "BASE\r\nCÁLC. ICMS", 349},
    {"txtValorICMS", "VALOR\r\nI.C.M.S.", 408},
    {"txtBaseICMSST", "BASE CALC\r\nICMS S.T.", 448},
    {"txtValorICMSST", "VALOR\r\nICMS S.T.", 500},
    {"txtValorIPI", "VALOR\r\nI.P.I.", 542},
    {"txtAliqICMS", "ICMS", 581},
    {"txtAliqIPI", "IPI", 606},
}};
// The enumerators follow kColunasDireita's order and index both it and colunasDireita.
enum IndiceColuna {
    cNcm,
    cCst,
    cCfop,
    cUnidade,
    cQuantidade,
    cUnitario,
    cTotal,
    cDesconto,
    cBaseIcms,
    cIcms,
    cBaseSt,
    cIcmsSt,
    cIpi,
    cAliqIcms,
    cAliqIpi
};

// Template texts default to class Outro, which the Courier New rule in AplicarFontes shrinks by
// one point.
Label &rotulo(Band &banda, std::string nome, std::string texto, double x, double y, double largura,
              double altura, double tamanho = 6, bool negrito = false,
              HAlign alinhamento = HAlign::Left, ClasseCampo classe = ClasseCampo::Outro) {
    return adicionarTexto(banda, std::move(nome), std::move(texto), x, y, largura, altura, classe,
                          tamanho, negrito, alinhamento);
}

// Only the first label is returned; the titles passed here are single lines.
Label &tituloRotacionado(Band &banda, const std::string &nome, std::string_view texto,
                         double altura) {
    return *adicionarTituloRotacionado(banda, nome, texto, kColunaTitulo, 1,
                                       std::max(0.0, altura - 3))
                .front();
}

double alturaTexto(const Memo &memo) {
    return AlturaTextoDANFe(memo);
}

// Elements other than labels, memos and page fields give nullptr, which AplicarFontes skips.
report::FontStyle *fonteDe(report::Element &e) {
    if (auto *l = dynamic_cast<Label *>(&e))
        return &l->font;
    if (auto *m = dynamic_cast<Memo *>(&e))
        return &m->font;
    if (auto *p = dynamic_cast<report::PageField *>(&e))
        return &p->font;
    return nullptr;
}

// Item texts are Arial 6 and do not grow by themselves: AjustarAlturaLinha sets their height per
// row from the text.
Memo &textoItem(Band &banda, std::string nome, double x, double largura, HAlign alinhamento) {
    Memo &m = banda.add<Memo>(std::move(nome));
    m.setBounds(x, 1, largura, 10);
    m.font.family = "Arial";
    m.font.size = 6;
    m.align = alinhamento;
    m.autoGrow = false;
    m.tag = tagDe(ClasseCampo::Item);
    return m;
}

} // namespace

// --- Item columns ----------------------------------------------------------------------

ColunasItensPaisagem ColunasItensPaisagem::Calcular(int larguraCodProd, bool exibeEAN,
                                                    bool exibeDesconto) {
    // Example: a code width of 54 puts the code divider at 56; with EAN the EAN column runs from
    // 56 to 124 and the description starts at 126, without it at 58.
    ColunasItensPaisagem c;
    c.larguraCodigo = larguraCodProd;
    c.divisorCodigo = larguraCodProd + 2;
    c.gtin = exibeEAN;
    c.xGtin = c.divisorCodigo;
    c.divisorGtin = c.xGtin + kLarguraGtin;
    c.descricao = (exibeEAN ? c.divisorGtin : c.divisorCodigo) + 2;
    c.desconto = exibeDesconto;
    if (!exibeDesconto) {
        // The discount column's width goes to quantity, unit value and total.
        const double extra = (kColunasDireita[cBaseIcms].x - kColunasDireita[cDesconto].x) / 3;
        c.larguraQuantidade += extra;
        c.divisorUnitario += extra;
        c.valorUnitario += extra;
        c.larguraUnitario += extra;
        c.divisorTotal += 2 * extra;
        c.valorTotal += 2 * extra;
        c.larguraTotal += extra;
    }
    return c;
}

double TfrlDANFeRLPaisagem::AlturaMolduraSlots(int preenchidos) {
    // Five slots per row and at least one row: 0 to 5 slots give 27, 7 slots give two rows and 39;
    // negative counts count as 0.
    const int linhas = std::max(1, (std::max(preenchidos, 0) + 4) / 5);
    return 27 + kAlturaLinhaSlot * (linhas - 1);
}

// --- Design ----------------------------------------------------------------------------

TfrlDANFeRLPaisagem::TfrlDANFeRLPaisagem() {
    RLNFe.page = report::PageSetup::a4(report::Orientation::Landscape);
    RLNFe.beforePrint = [this](report::Report &) { RLNFeBeforePrint(); };
    // The body accepts only record 1, so it prints once; the items come from the subItens group.
    RLNFe.body().next = [this](int n) { return RLNFeDataRecord(n); };
    // Every band must exist before criarCanhoto, which shifts the elements of all existing bands
    // right of the strips; a band created after it would stay unshifted.
    criarEmitente();
    criarBlocos();
    criarItens();
    criarRodape();
    // The watermark lies behind the bands, centred on the item rows.
    rliMarcaDagua1 = &RLNFe.addWatermark<report::Image>("rliMarcaDagua1");
    rliMarcaDagua1->setBounds(0, 300, 327, 234);
    rliMarcaDagua1->center = true;
    rliMarcaDagua1->scaled = true;
    criarCanhoto();
    // FormCreate runs last, once every element it touches exists.
    FormCreate();
}

TfrlDANFeRLPaisagem::~TfrlDANFeRLPaisagem() = default;

void TfrlDANFeRLPaisagem::FormCreate() {
    // The item header's frame and shade keep their designed width (they grow
    // only when the strips go).
    rlsMolduraCabecalhoItens->width = kMoldura;
    rlsFundoCabecalhoItens->width = kMoldura;
}

void TfrlDANFeRLPaisagem::criarEmitente() {
    // Created with height 0; RLNFeBeforePrint sets it to the emitter grid's bottom.
    Band &b = RLNFe.addBand(BandKind::PageHeader, "rlbEmitente", 0);
    b.beforePrint = [this](Band &banda, BandContext &c) { rlbEmitenteBeforePrint(banda, c); };
    rlbEmitente = &b;
    adicionarMoldura(b, "rlsMolduraEmitente", 0, 0, kXIdentificacao, kAlturaTopoEmitente);
    rotulo(b, "rllTituloEmitente", "IDENTIFICAÇÃO DO EMITENTE", 2, 2, 200, 8, 5);
    rliLogo = &b.add<report::Image>("rliLogo");
    rliLogo->setBounds(4, 14, 100, 86);
    rliLogo->center = true;
    rliLogo->scaled = true;
    rlmEmitente = &b.add<Memo>("rlmEmitente");
    rlmEmitente->setBounds(110, 14, 350, 30);
    rlmEmitente->font.size = 10;
    rlmEmitente->font.bold = true;
    rlmEmitente->align = HAlign::Center;
    rlmEmitente->autoGrow = false;
    rlmEmitente->tag = tagDe(ClasseCampo::RazaoSocial);
    rlmEndereco = &b.add<Memo>("rlmEndereco");
    rlmEndereco->setBounds(110, 46, 350, 56);
    rlmEndereco->font.size = 7;
    rlmEndereco->align = HAlign::Center;
    rlmEndereco->autoGrow = false;
    rlmEndereco->tag = tagDe(ClasseCampo::Valor);

    const double xi = kXIdentificacao;
    adicionarMoldura(b, "rlsMolduraIdentificacao", xi, 0, kXChave - xi, kAlturaTopoEmitente);
    rotulo(b, "rllDANFE", "DANFE", xi, 4, kXChave - xi, 16, 12, true, HAlign::Center);
    rotulo(b, "rllDocumento1", "DOCUMENTO AUXILIAR DA", xi, 22, kXChave - xi, 8, 6, false,
           HAlign::Center);
    rotulo(b, "rllDocumento2", "NOTA FISCAL ELETRÔNICA", xi, 30, kXChave - xi, 8, 6, false,
           HAlign::Center);
    rotulo(b, "rllEntrada", "0 - ENTRADA", xi + 10, 42, 80, 8);
    rotulo(b, "rllSaida", "1 - SAÍDA", xi + 10, 51, 80, 8);
    adicionarMoldura(b, "rlsMolduraEntradaSaida", xi + 120, 42, 20, 17);
    // The entry/exit code goes into the small framed box beside the two legend lines.
    rllEntradaSaida =
        &rotulo(b, "rllEntradaSaida", "", xi + 120, 44, 20, 14, 10, true, HAlign::Center);
    rllNumNF1 = &rotulo(b, "rllNumNF1", "", xi, 63, kXChave - xi, 12, 9, true, HAlign::Center);
    rllSerie1 = &rotulo(b, "rllSerie1", "", xi, 76, kXChave - xi, 12, 9, true, HAlign::Center);
    // The page field prints the current page with the prefix "fl. ".
    report::PageField &folha = b.add<report::PageField>("rllPageNumber");
    folha.setBounds(xi, 90, kXChave - xi, 10);
    folha.prefix = "fl. ";
    folha.font.size = 7;
    folha.font.bold = true;
    folha.align = HAlign::Center;
    folha.tag = tagDe(ClasseCampo::Outro);

    rlsMolduraChave =
        &adicionarMoldura(b, "rlsMolduraChave", kXChave, 0, kLarguraChave, kAlturaTopoEmitente);
    rlbCodigoBarras = &b.add<report::Barcode>("rlbCodigoBarras");
    // The barcode is inset 20 units on each side of the key box.
    rlbCodigoBarras->setBounds(kXChave + 20, 4, kLarguraChave - 40, 40);
    adicionarLinhaHorizontal(b, "rlsLinhaChave1", kXChave, 48, kLarguraChave);
    rotulo(b, "rllTituloChave", "CHAVE DE ACESSO", kXChave + 3, 49, 200, 8, 5, false, HAlign::Left,
           ClasseCampo::Legenda);
    rllChave = &rotulo(b, "rllChave", "", kXChave, 58, kLarguraChave, 12, 8, true, HAlign::Center,
                       ClasseCampo::Valor);
    adicionarLinhaHorizontal(b, "rlsLinhaChave2", kXChave, 72, kLarguraChave);
    // Two consultation lines and the status text share the area below the key; DefinirStatus and
    // DadosIdentificacao decide which of them is visible.
    rllConsulta[0] =
        &rotulo(b, "rllDadosVariaveis1a", "Consulta de autenticidade no portal nacional da NF-e",
                kXChave, 76, kLarguraChave, 10, 7, false, HAlign::Center, ClasseCampo::Consulta);
    rllConsulta[1] = &rotulo(b, "rllDadosVariaveis1b", "", kXChave, 87, kLarguraChave, 10, 7, false,
                             HAlign::Center, ClasseCampo::Consulta);
    rllXmotivo =
        &rotulo(b, "rllXmotivo", "", kXChave, 76, kLarguraChave, 20, 10, true, HAlign::Center);
    rllXmotivo->visible = false;
    // Contingency: the key of the contingency form in place of the
    // consultation texts.
    rlbCodigoBarrasFS = &b.add<report::Barcode>("rlbCodigoBarrasFS");
    rlbCodigoBarrasFS->setBounds(kXChave + 20, 75, kLarguraChave - 40, 27);
    rlbCodigoBarrasFS->visible = false;

    // Built with rows 30 high; RLNFeBeforePrint resizes it to the configured row height.
    gradeEmitente = montarBloco(b, kBlocoEmitente, kAlturaTopoEmitente, 30);
}

void TfrlDANFeRLPaisagem::criarBlocos() {
    // Title bands start 0 high; each gets its height from its grid or, for the slot boxes, from
    // DadosSlots.
    const auto novaBanda = [this](const std::string &nome) -> Band & {
        return RLNFe.addBand(BandKind::Title, nome, 0);
    };
    Band &dest = novaBanda("rlbDestinatario");
    gradeDestinatario = montarBloco(dest, kBlocoDestinatario, 0, 30);
    rlbDestinatario = &dest;
    Band &retirada = novaBanda("rlbQuandoRetirada");
    gradeRetirada = montarBloco(retirada, kBlocoRetirada, 0, 30);
    rlbQuandoRetirada = &retirada;
    Band &entrega = novaBanda("rlbQuandoEntrega");
    gradeEntrega = montarBloco(entrega, kBlocoEntrega, 0, 30);
    rlbQuandoEntrega = &entrega;
    Band &fatura = novaBanda("RLBFaturaReal");
    gradeFatura = montarBloco(fatura, kBlocoFatura, 0, 30);
    RLBFaturaReal = &fatura;

    // The duplicate and payment boxes are not grids: one frame with a title column and kSlots
    // labels in rows of five, sized by DadosSlots.
    Band &duplicatas = novaBanda("rlbFatura");
    rlsMolduraDuplicatas =
        &adicionarMoldura(duplicatas, "rlsMolduraDuplicatas", 0, 0, kMoldura, 27);
    adicionarLinhaVertical(duplicatas, "rlsDivisorDuplicatas", kColunaTitulo, 0, 27);
    rllTituloDuplicatas = &tituloRotacionado(duplicatas, "rllTituloDuplicatas", "DUPLICATA", 27);
    criarSlots(duplicatas, slotsDuplicatas, true, "rllFat");
    rlbFatura = &duplicatas;

    Band &pagamentos = novaBanda("rlbPagamentoReal");
    rlsMolduraPagamentos =
        &adicionarMoldura(pagamentos, "rlsMolduraPagamentos", 0, 0, kMoldura, 27);
    adicionarLinhaVertical(pagamentos, "rlsDivisorPagamentos", kColunaTitulo, 0, 27);
    rllTituloPagamentos = &tituloRotacionado(pagamentos, "rllTituloPagamentos", "PAGAMENTO", 27);
    criarSlots(pagamentos, slotsPagamentos, false, "RLPag");
    rlbPagamentoReal = &pagamentos;

    Band &imposto = novaBanda("rlbImposto");
    gradeImposto = montarBloco(imposto, kBlocoImposto, 0, 30);
    rlbImposto = &imposto;
    Band &transp = novaBanda("rlbTransp");
    gradeTransporte = montarBloco(transp, kBlocoTransporte, 0, 30);
    rlbTransp = &transp;

    // The cancelled/denied mark has a band of its own, hidden until DefinirStatus shows it.
    Band &cancelada = RLNFe.addBand(BandKind::ColumnHeader, "rlbCanceladaDenegada", 36);
    rllCanceladaDenegada = &rotulo(cancelada, "rllCanceladaDenegada", "", 0, 6, kMoldura, 24, 16,
                                   true, HAlign::Center);
    rllCanceladaDenegada->font.color = Qt::red;
    cancelada.visible = false;
    rlbCanceladaDenegada = &cancelada;

    Band &aviso = RLNFe.addBand(BandKind::ColumnHeader, "rlbAvisoContingencia", 28);
    aviso.visible = false;
    rllContingencia =
        &rotulo(aviso, "rllContingencia", "", 0, 2, kMoldura, 13, 9, true, HAlign::Center);
    rllDadosContingencia =
        &rotulo(aviso, "rllDadosContingencia", "", 0, 15, kMoldura, 11, 7, false, HAlign::Center);
    rlbAvisoContingencia = &aviso;
}

// Slot i goes to group i % 5 and row i / 5: slot 7 stands at x 225, y 19. Duplicate labels are
// numbered from 1 ("rllFatNum1"), payment labels from 0 ("RLPagDescricao0").
void TfrlDANFeRLPaisagem::criarSlots(Band &banda, std::array<Slot, kSlots> &lista, bool duplicata,
                                     const std::string &prefixo) {
    for (int i = 0; i < kSlots; ++i) {
        const double x = kGruposSlots[static_cast<std::size_t>(i % 5)];
        const double y = 7 + kAlturaLinhaSlot * (i / 5);
        Slot &s = lista[static_cast<std::size_t>(i)];
        const auto valor = [&](std::string nome, double dx, double largura, HAlign alinhamento) {
            return &rotulo(banda, std::move(nome), "", x + dx, y, largura, 11, 7, false,
                           alinhamento, ClasseCampo::Valor);
        };
        if (duplicata) {
            const std::string n = std::to_string(i + 1);
            s.a = valor(prefixo + "Num" + n, 3, 70, HAlign::Left);
            s.b = valor(prefixo + "Data" + n, 75, 55, HAlign::Left);
            // The value fills the rest of the group, right-aligned: from x + 130, 59 wide, ending
            // 4 units short of the next group.
            s.c = valor(prefixo + "Valor" + n, 130, kLarguraGrupo - 134, HAlign::Right);
        } else {
            // A payment slot gets only a description and a value label.
            const std::string n = std::to_string(i);
            s.a = valor(prefixo + "Descricao" + n, 3, 120, HAlign::Left);
            s.c = valor(prefixo + "Valor" + n, 125, kLarguraGrupo - 129, HAlign::Right);
        }
    }
}

// The header gets a grey filled rectangle without outline and a separate outlined frame of the
// same size; FormCreate and ExpandirCabecalho change both widths together.
void TfrlDANFeRLPaisagem::criarItens() {
    Band &cab = RLNFe.addBand(BandKind::ColumnHeader, "rlbCabecalhoItens", kAlturaCabecalhoItens);
    rlbCabecalhoItens = &cab;
    rlsFundoCabecalhoItens =
        &adicionarMoldura(cab, "rlsFundoCabecalhoItens", 0, 0, kMoldura, kAlturaCabecalhoItens);
    rlsFundoCabecalhoItens->fill = QColor(0xE5, 0xE5, 0xE5);
    rlsFundoCabecalhoItens->outline = false;
    rlsMolduraCabecalhoItens =
        &adicionarMoldura(cab, "rlsMolduraCabecalhoItens", 0, 0, kMoldura, kAlturaCabecalhoItens);
    rllTituloItens = &rotulo(cab, "rllTituloItens", "DADOS DO PRODUTO / SERVIÇO", 2, 0, 300, 8, 6,
                             true, HAlign::Left, ClasseCampo::TituloBloco);
    rllLegendaCodigo = &rotulo(cab, "rllLegendaCodigo", "CÓDIGO", 2, 8, 54, 20, 5, false,
                               HAlign::Center, ClasseCampo::Legenda);
    rllLegendaGtin = &rotulo(cab, "rllLegendaGtin", "EAN", 58, 8, kLarguraGtin, 20, 5, false,
                             HAlign::Center, ClasseCampo::Legenda);
    rllLegendaDescricao = &rotulo(cab, "rllLegendaDescricao", "DESCRIÇÃO DO PRODUTO / SERVIÇO", 58,
                                  8, 300, 20, 5, false, HAlign::Center, ClasseCampo::Legenda);
    rlsDivisorCodigo = &adicionarLinhaVertical(cab, "rlsDivisorCodigo", 56, 8, 27);
    rlsDivisorGtin = &adicionarLinhaVertical(cab, "rlsDivisorGtin", 124, 8, 27);
    adicionarLinhaHorizontal(cab, "rlsLinhaTituloItens", 0, 8, kMoldura);

    // The comma expression stores the group in subItens before adding the item detail band to it.
    Band &item = *(subItens = &RLNFe.body().addGroup("subItens"),
                   &subItens->addDetail("rlbItens", alturaLinhaItem));
    subItens->next = [this](int n) { return subItensDataRecord(n); };
    item.beforePrint = [this](Band &b, BandContext &c) { rlbItensBeforePrint(b, c); };
    item.afterPrint = [this](Band &b, BandContext &c) { rlbItensAfterPrint(b, c); };
    rlbItens = &item;
    rlsFundoItem = &adicionarMoldura(item, "rlsFundoItem", 0, 0, kMoldura, alturaLinhaItem);
    rlsFundoItem->outline = false;
    rlsFundoItem->visible = false;
    rlsBaseItem = &adicionarLinhaHorizontal(item, "rlsBaseItem", 0, alturaLinhaItem, kMoldura);
    adicionarLinhaVertical(item, "rlsBordaEsquerdaItem", 0, 0, alturaLinhaItem);
    adicionarLinhaVertical(item, "rlsBordaDireitaItem", kMoldura, 0, alturaLinhaItem);
    txtCodigo = &textoItem(item, "txtCodigo", 2, 52, HAlign::Left);
    txtEAN = &textoItem(item, "txtEAN", 58, kLarguraGtin - 2, HAlign::Left);
    txtDescricao = &textoItem(item, "txtDescricao", 58, 300, HAlign::Left);
    rlsDivisorCodigoLinha = &adicionarLinhaVertical(item, "rlsDivisorCodigoLinha", 56, 0, 11);
    rlsDivisorGtinLinha = &adicionarLinhaVertical(item, "rlsDivisorGtinLinha", 124, 0, 11);

    // The left and right halves meet at 364; the right-half columns are placed from there.
    const double direita = kLarguraMetadeEsquerda + 1;
    adicionarLinhaVertical(cab, "rlsDivisorMetades", direita, 8, 27);
    adicionarLinhaVertical(item, "rlsDivisorMetadesLinha", direita, 0, 11);
    for (std::size_t i = 0; i < kColunasDireita.size(); ++i) {
        const ColunaDireita &c = kColunasDireita[i];
        const double fim =
            i + 1 < kColunasDireita.size() ? kColunasDireita[i + 1].x : kLarguraMetadeDireita - 1;
        Coluna &col = colunasDireita[i];
        // The two rate columns keep their captions lower, under the shared "ALÍQUOTAS" caption and
        // its line at 19.
        const double y = i >= cAliqIcms ? 20 : 10;
        // Each caption spans its column less one unit on each side and is 16 high.
        col.legenda = &rotulo(cab, std::string(c.nome) + "Legenda", c.legenda, direita + c.x + 1, y,
                              fim - c.x - 2, 16, 5, false, HAlign::Center, ClasseCampo::Legenda);
        if (i > 0) {
            col.divisorCabecalho =
                &adicionarLinhaVertical(cab, std::string(c.nome) + "Divisor", direita + c.x,
                                        i >= cAliqIpi ? 19 : 8, i >= cAliqIpi ? 16 : 27);
            col.divisorLinha = &adicionarLinhaVertical(item, std::string(c.nome) + "DivisorLinha",
                                                       direita + c.x, 0, 11);
        }
        // NCM, CST, CFOP and unit are centred, the numeric columns right-aligned.
        const HAlign alinhamento = i <= cUnidade ? HAlign::Center : HAlign::Right;
        // Each value takes the same horizontal box as its caption.
        Memo &m = textoItem(item, c.nome, direita + c.x + 1, fim - c.x - 2, alinhamento);
        col.valor = &m;
        // metadeDireitaLinha and metadeDireitaCabecalho collect everything ExpandirCabecalho moves
        // right once the strips leave.
        metadeDireitaLinha.push_back(&m);
        metadeDireitaCabecalho.push_back(col.legenda);
        if (col.divisorCabecalho)
            metadeDireitaCabecalho.push_back(col.divisorCabecalho);
        if (col.divisorLinha)
            metadeDireitaLinha.push_back(col.divisorLinha);
    }
    Label &aliquotas =
        rotulo(cab, "rllLegendaAliquotas", "ALÍQUOTAS", direita + kColunasDireita[cAliqIcms].x, 9,
               52, 8, 5, false, HAlign::Center, ClasseCampo::Legenda);
    metadeDireitaCabecalho.push_back(&aliquotas);
    metadeDireitaCabecalho.push_back(&adicionarLinhaHorizontal(
        cab, "rlsLinhaAliquotas", direita + kColunasDireita[cAliqIcms].x, 19, 52));

    // A second detail band in the items group, sized per row by AjustarAlturaLinha.
    Band &infAd = subItens->addDetail("RLBandInfAd", 12);
    infAd.beforePrint = [this](Band &b, BandContext &c) { RLBandInfAdBeforePrint(b, c); };
    infAd.afterPrint = [this](Band &b, BandContext &c) { RLMemoInfAdAfterPrint(b, c); };
    rlmInfAdProduto = &infAd.add<Memo>("rlmInfAdProduto");
    rlmInfAdProduto->setBounds(4, 1, kMoldura - 8, 10);
    rlmInfAdProduto->font.size = 6;
    rlmInfAdProduto->autoGrow = false;
    rlmInfAdProduto->tag = tagDe(ClasseCampo::Item);
    adicionarLinhaVertical(infAd, "rlsBordaEsquerdaInfAd", 0, 0, 12);
    adicionarLinhaVertical(infAd, "rlsBordaDireitaInfAd", kMoldura, 0, 12);
    adicionarLinhaHorizontal(infAd, "rlsBaseInfAd", 0, 12, kMoldura);
    RLBandInfAd = &infAd;
}

void TfrlDANFeRLPaisagem::criarRodape() {
    // Continuation of the additional data, after the items.
    Band &cont = RLNFe.addBand(BandKind::Summary, "rlbContinuacaoInformacoesComplementares", 30);
    // Hidden until DividirDadosAdicionaisNaCaixa leaves text over for it.
    cont.visible = false;
    cont.beforePrint = [this](Band &b, BandContext &c) {
        rlbContinuacaoInformacoesComplementaresBeforePrint(b, c);
    };
    rotulo(cont, "rllContinuacao", "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES", 2, 1, 400, 9, 6,
           true, HAlign::Left, ClasseCampo::TituloBloco);
    rlmContinuacao = &cont.add<Memo>("rlmContinuacao");
    rlmContinuacao->setBounds(3, 13, kMoldura - 6, 10);
    rlmContinuacao->font.size = 7;
    rlmContinuacao->autoGrow = false;
    rlmContinuacao->tag = tagDe(ClasseCampo::DadosAdicionais);
    // Top and bottom lines at 11 and 27 with two sides between them; AjustarMolduraContinuacao
    // moves the bottom line and the sides' length to fit the text.
    molduraContinuacao = {&adicionarLinhaHorizontal(cont, "rlsContinuacaoTopo", 0, 11, kMoldura),
                          &adicionarLinhaHorizontal(cont, "rlsContinuacaoBase", 0, 27, kMoldura),
                          &adicionarLinhaVertical(cont, "rlsContinuacaoEsquerda", 0, 11, 16),
                          &adicionarLinhaVertical(cont, "rlsContinuacaoDireita", kMoldura, 11, 16)};
    rlbContinuacaoInformacoesComplementares = &cont;

    Band &issqn = RLNFe.addBand(BandKind::PageFooter, "rlbISSQN", 0);
    gradeISSQN = montarBloco(issqn, kBlocoISSQN, 0, 30);
    rlbISSQN = &issqn;

    // Additional data: the frame ends 2 units below the text box.
    const double topo = kTopoMolduraDadosAdicionais;
    // 10 + 92 + 2 - 1 gives a frame 103 high, from 1 to 104, two units below the box's bottom at
    // 102; the band is 105 high before the footer row.
    const double alturaMoldura = kTopoCaixaDadosAdicionais + kAlturaCaixaDadosAdicionais + 2 - topo;
    Band &dados =
        RLNFe.addBand(BandKind::PageFooter, "rlbDadosAdicionais", topo + alturaMoldura + 1);
    rlbDadosAdicionais = &dados;
    rlsMolduraDadosAdicionais =
        &adicionarMoldura(dados, "rlsMolduraDadosAdicionais", 0, topo, kMoldura, alturaMoldura);
    divisoresDadosAdicionais = {&adicionarLinhaVertical(dados, "rlsTituloDadosAdicionais",
                                                        kColunaTitulo, topo, alturaMoldura),
                                &adicionarLinhaVertical(dados, "rlsDivisorReservado",
                                                        kXReservadoFisco, topo, alturaMoldura)};
    // The two-line title yields two rotated labels, which ExpandirDadosAdicionais retitles.
    titulosDadosAdicionais =
        adicionarTituloRotacionado(dados, "rllTituloDadosAdicionais", "DADOS\r\nADICIONAIS",
                                   kColunaTitulo, topo + 1, alturaMoldura - 3);
    // The homologation mark lies beneath the texts of the block, in a pale
    // grey, so that the texts over it stay readable.
    rllHomologacao = &rotulo(dados, "rllHomologacao", "", kColunaTitulo, topo + 40,
                             kMoldura - kColunaTitulo, 24, 14, true, HAlign::Center);
    rllHomologacao->font.color = QColor(0xD0, 0xD0, 0xD0);
    rllHomologacao->valign = VAlign::Center;
    rllHomologacao->visible = false;
    rotulo(dados, "rllLegendaInfComplementares", "INFORMAÇÕES COMPLEMENTARES", kColunaTitulo + 2,
           topo + 1, 300, 8, 5, false, HAlign::Left, ClasseCampo::Legenda);
    rlmDadosAdicionais = &dados.add<Memo>("rlmDadosAdicionais");
    rlmDadosAdicionais->setBounds(kColunaTitulo + 2, kTopoCaixaDadosAdicionais,
                                  kLarguraCaixaDadosAdicionais, kAlturaCaixaDadosAdicionais);
    rlmDadosAdicionais->font.size = 7;
    rlmDadosAdicionais->autoGrow = false;
    rlmDadosAdicionais->tag = tagDe(ClasseCampo::DadosAdicionais);
    rotulo(dados, "rllLegendaReservado", "RESERVADO AO FISCO", kXReservadoFisco + 2, topo + 1, 200,
           8, 5, false, HAlign::Left, ClasseCampo::Legenda);
    rlmReservadoFisco = &dados.add<Memo>("rlmReservadoFisco");
    rlmReservadoFisco->setBounds(kXReservadoFisco + 2, kTopoCaixaDadosAdicionais,
                                 kMoldura - kXReservadoFisco - 4, kAlturaCaixaDadosAdicionais);
    rlmReservadoFisco->font.size = 7;
    rlmReservadoFisco->autoGrow = false;
    rlmReservadoFisco->tag = tagDe(ClasseCampo::DadosAdicionais);
    // Printing user and system below the frame.
    const double rodape = topo + alturaMoldura + 1;
    rllUsuario = &rotulo(dados, "rllUsuario", "", 0, rodape, 500, 10, 6);
    rllSistema =
        &rotulo(dados, "rllSistema", "", kMoldura - 500, rodape, 500, 10, 6, false, HAlign::Right);
    // The footer row at 105 is 10 high, so the band ends at 116.
    dados.height = rodape + 11;
}

void TfrlDANFeRLPaisagem::criarCanhoto() {
    // Both strips are page elements beside the bands; their height is set
    // when the page is known. By design they stand at the left of the page
    // and the bands right of them.
    const auto guardar = [](std::vector<report::Element *> &lista, report::Element &e) {
        lista.push_back(&e);
    };
    // The stub's frame is created 0 high; PosicionarCanhoto sets the bounds of every strip element
    // once the page height is known.
    Shape &moldura = RLNFe.addWatermark<Shape>("pnlCanhoto");
    moldura.setBounds(0, 0, kLarguraCanhoto, 0);
    guardar(pnlCanhoto, moldura);
    const auto texto = [&](std::string nome, std::string conteudo, double tamanho, bool negrito,
                           ClasseCampo classe, HAlign alinhamento = HAlign::Center,
                           VAlign vertical = VAlign::Center) {
        Label &l = RLNFe.addWatermark<Label>(std::move(nome));
        l.text = std::move(conteudo);
        l.font.size = tamanho;
        l.font.bold = negrito;
        l.rotation = 90;
        l.align = alinhamento;
        l.valign = vertical;
        l.tag = tagDe(classe);
        guardar(pnlCanhoto, l);
        return &l;
    };
    // The sentence keeps its %s until PosicionarCanhoto substitutes the emitter's name.
    texto("rllRecebemoDe",
          "RECEBEMOS DE %s OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL "
          "ELETRÔNICA INDICADA AO LADO",
          5, false, ClasseCampo::Canhoto);
    rllResumoCanhoto = texto("rllResumo", "", 5, false, ClasseCampo::Canhoto);
    texto("rllDataRecebimento", "DATA DE RECEBIMENTO", 5, false, ClasseCampo::Legenda, HAlign::Left,
          VAlign::Top);
    texto("rllIdentificacao", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 5, false,
          ClasseCampo::Legenda, HAlign::Left, VAlign::Top);
    texto("rllNFe", "NF-e", 10, true, ClasseCampo::Outro);
    texto("rllNumNF0", "", 8, true, ClasseCampo::Outro);
    texto("rllSerie", "", 8, true, ClasseCampo::Outro);
    // Of these three only rlsLinhaCanhoto is vertical; the divider and foot lines are horizontal.
    for (const char *nome : {"rlsLinhaCanhoto", "rlsDivisorCanhoto", "rlsPeCanhoto"}) {
        Shape &linha = RLNFe.addWatermark<Shape>(nome);
        linha.shape = std::string_view(nome) == "rlsLinhaCanhoto"
                          ? report::ShapeKind::VerticalLine
                          : report::ShapeKind::HorizontalLine;
        guardar(pnlCanhoto, linha);
    }
    Shape &divisao = RLNFe.addWatermark<Shape>("pnlDivisao");
    divisao.shape = report::ShapeKind::VerticalLine;
    divisao.dotted = true;
    divisao.setBounds(kLarguraCanhoto, 0, kLarguraDivisao, 0);
    guardar(pnlDivisao, divisao);
    // Shifts every element of every band right by the stub and cutting strip, and records the
    // shift so it can be undone.
    deslocarBandas(kLarguraCanhoto + kLarguraDivisao);
    deslocamento = kLarguraCanhoto + kLarguraDivisao;
}

std::vector<Band *> TfrlDANFeRLPaisagem::todasBandas() const {
    std::vector<Band *> bandas;
    // The item and additional-information bands belong to the items group rather than to these
    // kinds, so they are appended explicitly.
    for (BandKind tipo : {BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader,
                          BandKind::Summary, BandKind::PageFooter})
        for (Band *b : RLNFe.bands(tipo))
            bandas.push_back(b);
    bandas.push_back(rlbItens);
    bandas.push_back(RLBandInfAd);
    return bandas;
}

void TfrlDANFeRLPaisagem::deslocarBandas(double dx) {
    // Elements move, not bands: the whole layout's x values shift by dx.
    for (Band *b : todasBandas())
        for (const auto &e : b->elements())
            e->left += dx;
}

// --- Report start ----------------------------------------------------------------------

void TfrlDANFeRLPaisagem::RLNFeBeforePrint() {
    const TNFe &nfe = *fpNFe;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    TDFeReportFortes::AjustarMargem(RLNFe, d);
    // The blocks are bound at the band's own origin; the strips' place moves
    // them at the end.
    deslocarBandas(-deslocamento);
    deslocamento = 0;
    fpQuantItens = nfe.Det.Count();
    RLNFe.title = onlyDigits(nfe.infNFe.ID);
    // DefinirStatus runs before the data methods, since DadosIdentificacao reads the status
    // label's visibility.
    DefinirStatus();

    // 10 for Courier New, 11 otherwise; a configured spacing counts only above that plus 2: 14
    // with Arial gives 14, 13 keeps 11.
    alturaLinhaItem = d.Fonte.Nome == TNomeFonte::nfCourierNew ? 10 : 11;
    if (d.EspacoEntreProdutos > alturaLinhaItem + 2)
        alturaLinhaItem = d.EspacoEntreProdutos;
    rlbItens->height = alturaLinhaItem;
    // The item row's vertical lines follow its new height; the rest is refitted per row by
    // AjustarAlturaLinha.
    for (const auto &e : rlbItens->elements()) {
        if (e->kind() == report::ElementKind::Shape &&
            static_cast<Shape &>(*e).shape == report::ShapeKind::VerticalLine)
            e->height = alturaLinhaItem;
    }
    rlsFundoItem->height = alturaLinhaItem;
    rlsBaseItem->top = alturaLinhaItem;
    // Shading starts off on the first row of each print.
    fundoVisivel = false;
    rlsFundoItem->fill = fpCorDestaqueProdutos;
    DefinirColunasItens();

    // Fonts, row geometry, then the blocks.
    AplicarFontes();
    // AplicarFontes, just above, runs before any text is measured: the key's shrink loop, the
    // split of the additional data and the rotated-title fit all depend on the final fonts.
    const double L = d.AltLinhaComun;
    gradeEmitente.redimensionar(L);
    // The emitter band ends exactly at its grid's frame, the other grid bands 1 unit below it.
    rlbEmitente->height = gradeEmitente.base();
    // Pick-up and delivery keep their designed rows.
    rlbQuandoRetirada->height = gradeRetirada.base() + 1;
    rlbQuandoEntrega->height = gradeEntrega.base() + 1;
    // Each of these grids takes the configured row height and its band ends 1 unit below its
    // frame.
    for (auto [grade, banda] : {std::pair{&gradeDestinatario, rlbDestinatario},
                                {&gradeFatura, RLBFaturaReal},
                                {&gradeImposto, rlbImposto},
                                {&gradeTransporte, rlbTransp},
                                {&gradeISSQN, rlbISSQN}}) {
        grade->redimensionar(L);
        banda->height = grade->base() + 1;
    }
    // The error_code overload keeps an unreadable path from throwing; the watermark loads only for
    // an existing regular file.
    std::error_code erro;
    if (!d.MarcadAgua.empty() && std::filesystem::is_regular_file(d.MarcadAgua, erro))
        rliMarcaDagua1->loadFile(d.MarcadAgua);
    rllSistema->visible = !d.Sistema.empty();
    rllSistema->text = d.Sistema;
    rllUsuario->visible = !d.Usuario.empty();
    rllUsuario->text =
        "DATA / HORA DA IMPRESSÃO: " +
        DataHoraDANFe(HoraDaImpressao(d.OrvoNFe(), FusoDaEmissao(d.OrvoNFe(), nfe))) + " - " +
        d.Usuario;
    rlmDadosAdicionais->text = d.ManterInformacoesDadosAdicionais(nfe);
    rlmReservadoFisco->text = d.ManterInfAdFisco(nfe);
    DadosIdentificacao();
    DadosEmitente();
    DadosDestinatario();
    // The pick-up and delivery values in the font of the recipient's name.
    for (GradeBloco *local : {&gradeRetirada, &gradeEntrega})
        for (CampoGrade &campo : local->campos)
            if (campo.valor)
                campo.valor->font = gradeDestinatario.valor("rllDestNome").font;
    // DadosImpostos also sets the ISSQN band's visibility again on each run, undoing the hiding
    // done from page 2.
    DadosImpostos();
    DadosTransporte();
    DadosFatura();
    DadosSlots();
    // The split needs the final heights and visibility of every band around the box, so it follows
    // all the data methods.
    DividirDadosAdicionaisNaCaixa();
    // PosicionarCanhoto shifts the bands back right of the strips, after all layout has been
    // computed from x 0.
    PosicionarCanhoto();
    if (rlbContinuacaoInformacoesComplementares->visible)
        AjustarMolduraContinuacao();
    // Expanding after the split grows the box only to the head it kept.
    if (d.ExpandirDadosAdicionaisAuto)
        ExpandirDadosAdicionais();
    // Rotated titles and legends are fitted once texts and heights are final; the watermark's
    // centring then reads the final band heights.
    ConterTextosRotacionados();
    ConterLegendas(RLNFe);
    PosicionarMarcaDagua();
}

void TfrlDANFeRLPaisagem::PosicionarMarcaDagua() {
    // Centred on the item rows: across the row band, and on page 1 halfway
    // between the item header and the additional data.
    rliMarcaDagua1->left = deslocamento + std::floor((kMoldura - rliMarcaDagua1->width) / 2);
    double topoCabecalho = 0;
    bool achou = false;
    // Adds up the visible bands above the item header; once achou is set, no later band counts.
    for (BandKind tipo : {BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader})
        for (Band *b : RLNFe.bands(tipo)) {
            achou = achou || b == rlbCabecalhoItens;
            if (!achou && b->visible)
                topoCabecalho += b->height;
        }
    double rodapes = 0;
    for (Band *b : RLNFe.bands(BandKind::PageFooter))
        if (b->visible)
            rodapes += b->height;
    const report::PageSetup &p = RLNFe.page;
    // Printable page height, converted from millimetres to report units.
    const double altura = report::mmToUnits(p.heightMm() - p.marginTopMm - p.marginBottomMm);
    const double meio = std::floor((altura - rodapes - topoCabecalho) / 2);
    // Example: height 500, footers 120 and bands above 200 give meio 90, and a 234-high image
    // stands at 200 + 90 - 117 = 173.
    rliMarcaDagua1->top = topoCabecalho + meio - std::floor(rliMarcaDagua1->height / 2);
}

void TfrlDANFeRLPaisagem::DefinirStatus() {
    const TNFe &nfe = *fpNFe;
    // The status text takes the place of the consultation texts; the
    // cancelled band is shown only through Cancelada.
    rllXmotivo->visible = false;
    rlbCanceladaDenegada->visible = false;
    rllHomologacao->visible = nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao;
    rllHomologacao->text = "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL";
    // The protocol field starts shown on each run; only some cases below hide it.
    gradeEmitente.mostrar("rllDadosVariaveis3", true);
    const auto status = [this](const std::string &texto) {
        rllXmotivo->text = texto;
        rllXmotivo->visible = true;
    };
    const auto ocultarProtocolo = [this] { gradeEmitente.mostrar("rllDadosVariaveis3", false); };
    // The Cancelada flag wins over any cStat: red band and status text, and the protocol stays
    // shown.
    if (fpDANFe->Cancelada) {
        rlbCanceladaDenegada->visible = true;
        rllCanceladaDenegada->text = "NF-e CANCELADA";
        status("NF-e CANCELADA");
        return;
    }
    const int cStat = nfe.procNFe.cStat;
    // cStat 0 or below: only normal and SCAN emissions get the not-sent status and lose the
    // protocol; other emission types print with no status.
    if (cStat <= 0) {
        if (nfe.Ide.tpEmis == TpcnTipoEmissao::teNormal ||
            nfe.Ide.tpEmis == TpcnTipoEmissao::teSCAN) {
            status("NF-E NÃO ENVIADA PARA SEFAZ");
            ocultarProtocolo();
        }
        return;
    }
    // Codes listed with the cancelled text show it without the red band; codes listed with the
    // denied text show both; any unlisted code prints procNFe.xMotivo and hides the protocol.
    switch (cStat) {
    case 100:
        break;
    case 101:
    case 135:
    case 151:
    case 155:
        status("NF-e CANCELADA");
        break;
    case 110:
    case 205:
    case 301:
    case 302:
        status("NF-e DENEGADA");
        rlbCanceladaDenegada->visible = true;
        rllCanceladaDenegada->text = "NF-e DENEGADA";
        break;
    default:
        status(nfe.procNFe.xMotivo);
        ocultarProtocolo();
        break;
    }
}

void TfrlDANFeRLPaisagem::DadosIdentificacao() {
    const TNFe &nfe = *fpNFe;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    const std::string chave = onlyDigits(nfe.infNFe.ID);
    rlbCodigoBarras->text = chave;
    // The key in blocks of four, smaller while it does not fit its box.
    rllChave->text = ChaveAcessoEmBlocos(chave);
    // Shrinks one point at a time while the key plus a 10-unit margin passes the key box's right
    // edge, stopping at size 1; AplicarFontes has already set the starting size.
    while (rllChave->font.size > 1 &&
           rllChave->left + report::textWidth(rllChave->font, rllChave->text) + 10 >
               rlsMolduraChave->right())
        rllChave->font.size -= 1;
    rllConsulta[1]->text = "www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora";
    rllEntradaSaida->text = TipoNFeParaCodigo(nfe.Ide.tpNF);
    rllNumNF1->text = NumeroDocumentoDANFe(nfe, d);
    rllSerie1->text = "SÉRIE " + std::to_string(nfe.Ide.serie);
    gradeEmitente.valor("rllNatOperacao").text = nfe.Ide.natOp;

    // Protocol field and contingency marks by the emission type.
    Label &protocolo = gradeEmitente.valor("rllDadosVariaveis3");
    Label &legenda = gradeEmitente.legenda("rllDadosVariaveis3");
    legenda.text = "PROTOCOLO DE AUTORIZAÇÃO DE USO";
    // Caption and value are reset on every run, as the contingency cases change both.
    protocolo.text.clear();
    const TpcnTipoEmissao tpEmis = nfe.Ide.tpEmis;
    // The second barcode shows only for teContingencia and teFSDA; the contingency warning band
    // for every emission type but normal.
    rlbCodigoBarrasFS->visible =
        tpEmis == TpcnTipoEmissao::teContingencia || tpEmis == TpcnTipoEmissao::teFSDA;
    rlbAvisoContingencia->visible = tpEmis != TpcnTipoEmissao::teNormal;
    rllContingencia->text = "DANFE em Contingência - Impresso em decorrência de problemas técnicos";
    bool consulta = false;
    // Protocol number, followed by the receipt date and time when there is one.
    const auto protocoloDaNota = [&] {
        std::string texto = nfe.procNFe.nProt;
        if (nfe.procNFe.dhRecbto != 0)
            texto += " " + DataHoraDANFe(nfe.procNFe.dhRecbto);
        return texto;
    };
    switch (tpEmis) {
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA: {
        legenda.text = "DADOS DA NF-E";
        // The contingency key feeds both the second barcode and, in blocks of four, the protocol
        // field.
        const std::string chaveContingencia = TOrvoNFe::GerarChaveContingencia(nfe);
        rlbCodigoBarrasFS->text = chaveContingencia;
        protocolo.text = ChaveAcessoEmBlocos(chaveContingencia);
        break;
    }
    case TpcnTipoEmissao::teDPEC:
        consulta = true;
        // DPEC keeps the warning only while the invoice has no protocol; once it has one, the
        // field shows the protocol like a normal emission.
        rlbAvisoContingencia->visible = nfe.procNFe.nProt.empty();
        if (rlbAvisoContingencia->visible) {
            rllContingencia->text = "DANFE impresso em contingência - DPEC regularmente recebida "
                                    "pela Receita Federal do Brasil";
            legenda.text = "NÚMERO DE REGISTRO DO EPEC";
            if (!d.Protocolo.empty())
                protocolo.text = d.Protocolo;
        } else {
            protocolo.text = protocoloDaNota();
        }
        break;
    case TpcnTipoEmissao::teNormal:
    case TpcnTipoEmissao::teSCAN:
    case TpcnTipoEmissao::teSVCAN:
    case TpcnTipoEmissao::teSVCRS:
    case TpcnTipoEmissao::teSVCSP:
        // The consultation texts show only once cStat is positive.
        consulta = nfe.procNFe.cStat > 0;
        protocolo.text = ProtocoloDANFe(nfe, d);
        break;
    // Off-line leaves the protocol empty and the consultation texts hidden.
    case TpcnTipoEmissao::teOffLine:
        break;
    }
    // The status text stands where the consultation texts would; with the
    // contingency barcode there, a cancelled or denied invoice keeps its mark
    // in the band of its own and any other status goes behind the header
    // barcode.
    for (Label *l : rllConsulta)
        l->visible = consulta && !rllXmotivo->visible;
    // In the second case the status text takes the main barcode's area, since the second barcode
    // holds its usual place.
    if (rlbCodigoBarrasFS->visible && rlbCanceladaDenegada->visible) {
        rllXmotivo->visible = false;
    } else if (rlbCodigoBarrasFS->visible) {
        rllXmotivo->top = rlbCodigoBarras->top;
        rllXmotivo->height = rlbCodigoBarras->height;
        rllXmotivo->valign = VAlign::Center;
    }
    // Entry into contingency: left empty without its date-time or reason.
    rllDadosContingencia->text = EntradaContingenciaDANFe(nfe);
}

void TfrlDANFeRLPaisagem::AplicarFontes() {
    const TFonte &fonte = fpDANFe->Fonte;
    const std::string familia = FamiliaDaFonte(fonte.Nome);
    const bool courier = fonte.Nome == TNomeFonte::nfCourierNew;
    // Value fields print one point above the configured size: 7 gives 8.
    const int tamanhoValor = fonte.TamanhoFonteDemaisCampos + 1;
    const auto aplicar = [&](report::Element &e, bool duplicatas) {
        report::FontStyle *f = fonteDe(e);
        if (f == nullptr)
            return;
        const ClasseCampo classe = classeDe(e);
        const bool endereco = &e == rlmEndereco;
        if (classe == ClasseCampo::RazaoSocial)
            f->size = fonte.TamanhoFonteRazaoSocial;
        // In the duplicates band any text larger than that size also shrinks to it and takes the
        // bold setting, whatever its class.
        if (classe == ClasseCampo::Valor || (duplicatas && f->size > tamanhoValor)) {
            f->size = tamanhoValor;
            f->bold = fonte.Negrito;
        }
        if (classe == ClasseCampo::DadosAdicionais)
            f->size = fonte.TamanhoFonteInformacoesComplementares;
        // The additional-data texts keep their family unless Courier New.
        if (courier || classe != ClasseCampo::DadosAdicionais)
            f->family = familia;
        if (endereco) {
            // The address memo uses the address size less one, or 6 when no size is set.
            f->size = (fonte.TamanhoFonteEndereco > 0 ? fonte.TamanhoFonteEndereco : 7) - 1;
        } else if (courier && (classe == ClasseCampo::Outro || classe == ClasseCampo::Nenhuma)) {
            // With Courier New, plain template texts drop one point.
            f->size -= 1;
        }
        // Left-justified value fields give up the PDF's difference in width.
        if (classe == ClasseCampo::Valor)
            if (auto *l = dynamic_cast<Label *>(&e); l && l->align == HAlign::Left && !l->autoSize)
                l->width = std::max(0.0, l->width - fpAuxDiferencaPDF);
    };
    // Covers every band reached by kind; the item and additional-information rows are not among
    // them and keep the font textoItem gave.
    for (BandKind tipo : {BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader,
                          BandKind::Summary, BandKind::PageFooter})
        for (Band *b : RLNFe.bands(tipo))
            for (const auto &e : b->elements())
                aplicar(*e, b == rlbFatura);
    // The strips are panels on the page; the item texts keep their Arial,
    // except the item's additional information.
    for (const auto &e : RLNFe.watermarks())
        aplicar(*e, false);
    // The item's additional information is the one row text that follows the configured fonts.
    aplicar(*rlmInfAdProduto, false);
    // The key stays bold even when the setting turns bold off for values.
    rllChave->font.bold = true;
    if (courier) {
        rllNumNF1->font.size -= 2;
        rllNumNF1->top += 1;
    }
}

void TfrlDANFeRLPaisagem::DadosEmitente() {
    const TNFe &nfe = *fpNFe;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    const TEmit &emitente = nfe.Emit;
    const TenderEmit &end = emitente.EnderEmit;
    rlmEmitente->text = d.ManterNomeImpresso(emitente.xNome, emitente.xFant);
    std::string linha = trim(end.xLgr);
    // A number of "0" is left out and a blank complement adds nothing; bairro, CEP, city and UF
    // always follow.
    if (end.nro != "0")
        linha += ", " + end.nro;
    if (!trim(end.xCpl).empty())
        linha += " " + trim(end.xCpl);
    linha +=
        " - " + trim(end.xBairro) + " CEP:" + CepDANFe(end.CEP) + " - " + end.xMun + " - " + end.UF;
    // Further lines are joined with CR LF: phone, then site and e-mail when set.
    std::string texto = linha + "\r\nTEL: " + MascararTelefone(end.fone);
    if (!d.Site.empty())
        texto += "\r\n" + d.Site;
    if (!d.Email.empty())
        texto += "\r\n" + d.Email;
    rlmEndereco->text = texto;
    // Without a logo the name and address take the box's whole width, from 4 to 461.
    if (!TDFeReportFortes::CarregarLogo(*rliLogo, d.Logo)) {
        rlmEmitente->left = rlmEndereco->left = 4;
        rlmEmitente->width = rlmEndereco->width = kXIdentificacao - 8;
    }
    // An expanded logo replaces both memos and is 450 wide.
    if (d.ExpandeLogoMarca) {
        rlmEmitente->visible = false;
        rlmEndereco->visible = false;
        rliLogo->width = 450;
        TDFeReportFortes::AjustarLogo(*rliLogo, d.ExpandeLogoMarcaConfig);
    }

    gradeEmitente.valor("rllInscricaoEstadual").text = emitente.IE;
    gradeEmitente.valor("rllInscEstSubst").text = emitente.IEST;
    gradeEmitente.valor("rllCNPJ").text = MascararCNPJCPF(emitente.CNPJCPF);
}

void TfrlDANFeRLPaisagem::DadosDestinatario() {
    const TNFe &nfe = *fpNFe;
    PreencherDestinatario(gradeDestinatario, nfe);
    // Each location band shows only when its street is filled; its fields are filled either way.
    rlbQuandoRetirada->visible = !nfe.Retirada.xLgr.empty();
    rlbQuandoEntrega->visible = !nfe.Entrega.xLgr.empty();
    PreencherLocal(gradeRetirada, nfe.Retirada);
    PreencherLocal(gradeEntrega, nfe.Entrega);
}

// Without the tax field the edges become 219, 409, 599, 789, 789: the fields from 219 on are 190
// wide, the tax field at 789 gets width 0 and the last runs from 789 to 997.
void TfrlDANFeRLPaisagem::DadosImpostos() {
    // Without the approximate-tax field the four others share its width.
    if (PreencherImpostos(gradeImposto, *fpNFe, *fpDANFe))
        gradeImposto.moverDivisores(0, {182, 334, 486, 638, 789});
    else
        gradeImposto.moverDivisores(0, {219, 409, 599, 789, 789});
    PreencherISSQN(gradeISSQN, *fpNFe);
    rlbISSQN->visible = ISSQNVisivel(*fpNFe, *fpDANFe);
}

void TfrlDANFeRLPaisagem::DadosTransporte() {
    // The frame, the dividers of the volume row and the title grow with the
    // volume lines.
    GradeBloco &g = gradeTransporte;
    // When PreencherTransporte returns false the band keeps the height RLNFeBeforePrint gave it.
    if (!PreencherTransporte(g, *rlbTransp, *fpNFe))
        return;
    for (Label *titulo : g.titulos)
        titulo->height = std::max(0.0, g.moldura->height - 3);
    rlbTransp->height = g.base() + 1;
}

void TfrlDANFeRLPaisagem::DadosFatura() {
    const TNFe &nfe = *fpNFe;
    const TFat &fat = nfe.Cobr.Fat;
    const bool exibe = fpDANFe->ExibeCampoFatura;
    const bool comFatura = !fat.nFat.empty();
    Label &valor = gradeFatura.valor("RLLabelPag");
    // Before layout 4.0 the caption stays and the value names the payment indicator; from 4.0 the
    // caption is cleared, the value is a fixed heading and the band needs an invoice number.
    if (nfe.infNFe.Versao < 4.0) {
        RLBFaturaReal->visible = exibe;
        switch (nfe.Ide.indPag) {
        case TpcnIndicadorPagamento::ipVista:
            valor.text = "PAGAMENTO À VISTA";
            break;
        case TpcnIndicadorPagamento::ipPrazo:
            valor.text = "PAGAMENTO A PRAZO";
            break;
        case TpcnIndicadorPagamento::ipOutras:
            valor.text = "OUTROS";
            // The other-payments indicator shows the band only with an invoice number.
            RLBFaturaReal->visible = exibe && comFatura;
            break;
        case TpcnIndicadorPagamento::ipNenhum:
            valor.text.clear();
            break;
        }
    } else {
        gradeFatura.legenda("RLLabelPag").text.clear();
        valor.text = "DADOS DA FATURA";
        RLBFaturaReal->visible = exibe && comFatura;
    }
    const std::array<std::pair<const char *, std::string>, 4> campos{
        std::pair{"RLLabelNroFat", "NÚMERO " + fat.nFat},
        {"RLLabelVlrOrigem", "VALOR ORIGINAL " + dinheiro(fat.vOrig)},
        {"RLLabelVlrDesc", "VALOR DESCONTO " + dinheiro(fat.vDesc)},
        {"RLLabelVlrLiquido", "VALOR LÍQUIDO " + dinheiro(fat.vLiq)}};
    // Without an invoice number all four value texts are empty.
    for (const auto &[nome, texto] : campos)
        gradeFatura.valor(nome).text = comFatura ? texto : "";
}

void TfrlDANFeRLPaisagem::DadosSlots() {
    const TNFe &nfe = *fpNFe;
    // Every vertical line of the band, the title divider included, follows the frame's height.
    // Example: 3 duplicates give frame 27, band 28 and "DUPL"; 8 give 39, 40 and "DUPLICATA".
    const auto ajustar = [](Band &banda, Shape &moldura, Label &titulo, int preenchidos,
                            const char *curto, const char *longo) {
        const double altura = AlturaMolduraSlots(preenchidos);
        moldura.height = altura;
        banda.height = altura + 1;
        for (const auto &e : banda.elements())
            if (e->kind() == report::ElementKind::Shape &&
                static_cast<Shape &>(*e).shape == report::ShapeKind::VerticalLine)
                e->height = altura;
        titulo.text = preenchidos < 6 ? curto : longo;
        titulo.height = banda.height - 2;
    };
    // Every slot is cleared first so that a shorter list leaves no text from a previous run.
    for (Slot &s : slotsDuplicatas)
        for (Label *l : {s.a, s.b, s.c})
            l->text.clear();
    // Entries beyond kSlots are not printed.
    const int duplicatas = std::min(nfe.Cobr.Dup.Count(), kSlots);
    for (int i = 0; i < duplicatas; ++i) {
        const TDupCollectionItem &dup = nfe.Cobr.Dup.GetItem(i);
        Slot &s = slotsDuplicatas[static_cast<std::size_t>(i)];
        s.a->text = dup.nDup;
        s.b->text = DataDANFe(dup.dVenc);
        s.c->text = dinheiro(dup.vDup);
    }
    rlbFatura->visible = duplicatas > 0 && fpDANFe->ExibeCampoDuplicata;
    ajustar(*rlbFatura, *rlsMolduraDuplicatas, *rllTituloDuplicatas, duplicatas, "DUPL",
            "DUPLICATA");

    for (Slot &s : slotsPagamentos)
        for (Label *l : {s.a, s.c})
            l->text.clear();
    const int pagamentos = std::min(nfe.pag.Count(), kSlots);
    for (int i = 0; i < pagamentos; ++i) {
        const TpagCollectionItem &pag = nfe.pag.GetItem(i);
        Slot &s = slotsPagamentos[static_cast<std::size_t>(i)];
        s.a->text = MeioPagamentoParaDescricao(pag.tPag, pag.xPag);
        s.c->text = dinheiro(pag.vPag);
    }
    rlbPagamentoReal->visible =
        fpDANFe->ExibeCampoDePagamento == TpcnInformacoesDePagamento::eipQuadro && pagamentos > 0;
    ajustar(*rlbPagamentoReal, *rlsMolduraPagamentos, *rllTituloPagamentos, pagamentos, "PAGT",
            "PAGAMENTO");
}

void TfrlDANFeRLPaisagem::DefinirColunasItens() {
    TOrvoNFeDANFeRL &d = *fpDANFe;
    // The percentage replaces the value and the net-value swap is off.
    if (d.ImprimeDescPorPercentual)
        d.ImprimeTotalLiquido = false;
    // The discount column is dropped when ManterColunaDesconto says so for the invoice's total
    // discount.
    colunas = ColunasItensPaisagem::Calcular(
        d.LarguraCodProd, d.ExibeEAN(),
        d.ManterColunaDesconto(fpNFe->Total.ICMSTot.vDesc.ToDouble()));
    const ColunasItensPaisagem &c = colunas;

    rllLegendaCodigo->width = c.larguraCodigo;
    // Narrower than 91 units, the code caption breaks into two lines.
    rllLegendaCodigo->text = c.larguraCodigo < 91 ? "CÓDIGO DO\r\nPRODUTO" : "CÓDIGO DO PRODUTO";
    rllLegendaCodigo->top = 11;
    txtCodigo->width = c.larguraCodigo - 2;
    rlsDivisorCodigo->left = rlsDivisorCodigoLinha->left = c.divisorCodigo;
    // The EAN caption, both EAN dividers and the EAN text show and hide together.
    for (report::Element *e : std::initializer_list<report::Element *>{
             rllLegendaGtin, rlsDivisorGtin, rlsDivisorGtinLinha, txtEAN})
        e->visible = c.gtin;
    rllLegendaGtin->left = c.xGtin;
    txtEAN->left = c.xGtin + 2;
    rlsDivisorGtin->left = rlsDivisorGtinLinha->left = c.divisorGtin;

    const double direita = kLarguraMetadeEsquerda + 1;
    const double xNcm = direita;
    rllLegendaDescricao->left = c.descricao;
    // From x 126 the caption is 235 wide and fits on one line; below 129 units it breaks in two.
    rllLegendaDescricao->width = xNcm - 3 - c.descricao;
    rllLegendaDescricao->text = rllLegendaDescricao->width < 129
                                    ? "DESCRIÇÃO DO PRODUTO\r\n/ SERVIÇO"
                                    : "DESCRIÇÃO DO PRODUTO / SERVIÇO";
    txtDescricao->left = c.descricao;
    // The description text stops 19 units before its caption does.
    txtDescricao->width = xNcm - 22 - c.descricao;

    // Quantity, unit value, total and discount.
    const auto colocar = [&](IndiceColuna i, double x, double largura, double divisor) {
        Coluna &col = colunasDireita[i];
        col.legenda->left = direita + x;
        col.legenda->width = largura;
        col.valor->left = direita + x;
        col.valor->width = largura;
        if (col.divisorCabecalho)
            col.divisorCabecalho->left = col.divisorLinha->left = direita + divisor;
    };
    // Left edges and widths come from Calcular, measured from the right half's edge; caption and
    // value get the same box.
    colocar(cQuantidade, c.quantidade + 1, c.larguraQuantidade - 2, c.quantidade);
    colocar(cUnitario, c.valorUnitario, c.larguraUnitario - 2, c.divisorUnitario);
    colocar(cTotal, c.valorTotal, c.larguraTotal, c.divisorTotal);
    Coluna &desconto = colunasDireita[cDesconto];
    // The discount column's four elements hide together; Calcular has already given its width to
    // its neighbours.
    for (report::Element *e : std::initializer_list<report::Element *>{
             desconto.legenda, desconto.valor, desconto.divisorCabecalho, desconto.divisorLinha})
        e->visible = c.desconto;

    // With ImprimeTotalLiquido the total column holds the discount and the discount column the net
    // value, matching rlbItensBeforePrint.
    colunasDireita[cTotal].legenda->text =
        d.ImprimeTotalLiquido ? "VALOR\r\nDESCONTO" : "VALOR\r\nTOTAL";
    desconto.legenda->text = d.ImprimeDescPorPercentual ? "PERC.(%)\r\nDESCONTO"
                             : d.ImprimeTotalLiquido    ? "VALOR\r\nLÍQUIDO"
                                                        : "VALOR\r\nDESCONTO";
    // Two-line captions sit at 10, one-line ones at 14 to stay centred; the rate captions keep
    // their place under "ALÍQUOTAS".
    for (Coluna &col : colunasDireita) {
        const bool duasLinhas = col.legenda->text.find('\n') != std::string::npos;
        if (col.legenda != colunasDireita[cAliqIcms].legenda &&
            col.legenda != colunasDireita[cAliqIpi].legenda)
            col.legenda->top = duasLinhas ? 10 : 8 + 6;
    }
    // Simples Nacional and MEI emitters get the CSOSN caption, two lines at size 4.
    const bool simples =
        fpNFe->Emit.CRT == TpcnCRT::crtSimplesNacional || fpNFe->Emit.CRT == TpcnCRT::crtMEI;
    Label &cst = *colunasDireita[cCst].legenda;
    cst.text = simples ? "CSOSN\r\n/ CST" : "CST";
    cst.font.size = simples ? 4 : 5;
}

std::string TfrlDANFeRLPaisagem::ResumoCanhoto() const {
    return ResumoCanhotoDANFe(*fpNFe, *fpDANFe);
}

void TfrlDANFeRLPaisagem::PosicionarCanhoto() {
    const TOrvoNFeDANFeRL &d = *fpDANFe;
    const report::PageSetup &p = RLNFe.page;
    const double altura = report::mmToUnits(p.heightMm() - p.marginTopMm - p.marginBottomMm);
    // The front elements are the stub frame and the cutting line, the first ones criarCanhoto
    // stored.
    report::Element &moldura = *pnlCanhoto.front();
    report::Element &divisao = *pnlDivisao.front();
    // prCabecalho: the stub at the far left and the cutting strip right of
    // it, the bands beside them; prRodape: the cutting strip after the bands
    // and the stub right of it; prEsquerda: where the form has them.
    double xCanhoto = moldura.left;
    double xDivisao = divisao.left;
    // Without a fixed position the strips stay where they are; the bands then start after the
    // cutting strip when it lies left of kLarguraBanda, otherwise at 0.
    double novoDeslocamento = xDivisao < kLarguraBanda ? xDivisao + kLarguraDivisao : 0;
    if (d.PosCanhoto == TPosRecibo::prCabecalho) {
        xCanhoto = 0;
        xDivisao = kLarguraCanhoto;
        novoDeslocamento = kLarguraCanhoto + kLarguraDivisao;
    } else if (d.PosCanhoto == TPosRecibo::prRodape) {
        xDivisao = kLarguraBanda;
        xCanhoto = kLarguraBanda + kLarguraDivisao;
        novoDeslocamento = 0;
    }
    // After expansion the bands stay at 0; otherwise they shift only by the difference from the
    // current offset.
    if (!expandido && novoDeslocamento != deslocamento) {
        deslocarBandas(novoDeslocamento - deslocamento);
        deslocamento = novoDeslocamento;
    }

    // The first run caches the sentence with its %s in fRecebemoDe, because the label's text is
    // overwritten with the substituted sentence below; later runs start from the cache.
    std::string sentenca = fRecebemoDe;
    if (sentenca.empty())
        sentenca = fRecebemoDe = RLNFe.find<Label>("rllRecebemoDe")->text;
    // Only the first %s is replaced.
    if (const auto pos = sentenca.find("%s"); pos != std::string::npos)
        sentenca.replace(pos, 2, fpNFe->Emit.xNome);
    // The inner column (receipt date, signature) starts 25 units in with the
    // summary, 15 without; its captions 3 units further.
    const double recuo = d.ExibeResumoCanhoto ? 25 : 15;
    const double x = xCanhoto;
    // For a printable height of 560 the foot starts at 450 and the receipt-date divider at 330.
    const double pe = altura - kAlturaPeCanhoto;
    const double divisor = pe - kAlturaDataRecebimento;
    const std::string numero = NumeroDocumentoDANFe(*fpNFe, d);
    // Elements are placed by name; rotated labels get the narrow side as width and their running
    // length as height.
    for (report::Element *e : pnlCanhoto) {
        e->visible = true;
        const std::string &nome = e->name();
        if (nome == "pnlCanhoto")
            e->setBounds(x, 0, kLarguraCanhoto, altura);
        else if (nome == "rlsLinhaCanhoto")
            e->setBounds(x + recuo, 0, 0, pe);
        else if (nome == "rlsDivisorCanhoto")
            e->setBounds(x + recuo, divisor, kLarguraCanhoto - recuo, 0);
        else if (nome == "rlsPeCanhoto")
            e->setBounds(x, pe, kLarguraCanhoto, 0);
        else if (nome == "rllRecebemoDe")
            e->setBounds(x + 2, 0, 11, pe);
        else if (nome == "rllResumo")
            e->setBounds(x + 13, 0, recuo - 14, pe);
        else if (nome == "rllDataRecebimento")
            e->setBounds(x + recuo + 3, divisor, 10, kAlturaDataRecebimento);
        else if (nome == "rllIdentificacao")
            e->setBounds(x + recuo + 3, 0, 10, divisor);
        else if (nome == "rllNFe")
            e->setBounds(x + 4, pe, 16, kAlturaPeCanhoto);
        else if (nome == "rllNumNF0")
            e->setBounds(x + 20, pe, 14, kAlturaPeCanhoto);
        else if (nome == "rllSerie")
            e->setBounds(x + 36, pe, 14, kAlturaPeCanhoto);
    }
    // Texts are written after placement; the stub's number and series match the identification
    // box.
    RLNFe.find<Label>("rllRecebemoDe")->text = sentenca;
    RLNFe.find<Label>("rllNumNF0")->text = numero;
    RLNFe.find<Label>("rllSerie")->text = "SÉRIE " + std::to_string(fpNFe->Ide.serie);
    rllResumoCanhoto->text = ResumoCanhoto();
    rllResumoCanhoto->visible = d.ExibeResumoCanhoto;
    for (report::Element *e : pnlDivisao) {
        e->visible = true;
        e->setBounds(xDivisao, 0, kLarguraDivisao, altura);
    }
}

// --- Additional data -------------------------------------------------------------------

void TfrlDANFeRLPaisagem::DividirDadosAdicionaisNaCaixa() {
    Memo &caixa = *rlmDadosAdicionais;
    const std::string texto = caixa.text;
    // The continuation is reset on each run before the split decides it again.
    rlbContinuacaoInformacoesComplementares->visible = false;
    rlmContinuacao->text.clear();
    // A box growing with its text stops where page 1 ends: what does not
    // fit goes on in the continuation, as from the fixed box.
    const double capacidade = fpDANFe->ExpandirDadosAdicionaisAuto
                                  ? std::max(caixa.height, AlturaMaximaCaixa())
                                  : caixa.height;
    const report::TextMeasure medida(caixa.font);
    // A part fits when its wrapped line count times the line height stays within the capacity: at
    // 8 units a line, 11 lines fit in 92 and 12 do not; 0.01 absorbs rounding.
    const auto cabe = [&](const std::string &parte) {
        return static_cast<double>(medida.wrap(parte, caixa.width).size()) * medida.lineHeight() <=
               capacidade + 0.01;
    };
    // Text that fits stays whole and the continuation stays hidden.
    if (cabe(texto))
        return;
    auto [cabeca, resto] = DividirDadosAdicionais(texto, cabe);
    // The head stays in the box and the rest goes to the continuation; DividirDadosAdicionais
    // chooses the split with cabe.
    caixa.text = std::move(cabeca);
    rlmContinuacao->text = std::move(resto);
    rlbContinuacaoInformacoesComplementares->visible = !rlmContinuacao->text.empty();
}

double TfrlDANFeRLPaisagem::AlturaMaximaCaixa() const {
    // Page 1 less the bands above the items, the other footers and what the
    // additional-data band holds around its box.
    double ocupado = rlbDadosAdicionais->height - rlmDadosAdicionais->height;
    // Starts from what the band holds besides its box, 116 - 92 = 24 as designed, then adds every
    // other visible header, title, column-header and footer band; summary bands do not count.
    for (BandKind tipo :
         {BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader, BandKind::PageFooter})
        for (Band *b : RLNFe.bands(tipo))
            if (b->visible && b != rlbDadosAdicionais)
                ocupado += b->height;
    const report::PageSetup &p = RLNFe.page;
    const double altura = report::mmToUnits(p.heightMm() - p.marginTopMm - p.marginBottomMm);
    // Rounded down so the box never runs past the printable page.
    return std::floor(altura - ocupado);
}

void TfrlDANFeRLPaisagem::AjustarMolduraContinuacao() {
    // The frame follows the text: its bottom line 2 units below it.
    Memo &memo = *rlmContinuacao;
    // Example: text 30 high in a memo at 13 ends at 43; the bottom line goes to 45, the sides are
    // 34 long from 11, and the band is 46 high.
    memo.height = alturaTexto(memo);
    const double base = memo.bottom() + 2;
    const double topo = molduraContinuacao[0]->top;
    molduraContinuacao[1]->top = base;
    molduraContinuacao[2]->height = base - topo;
    molduraContinuacao[3]->height = base - topo;
    rlbContinuacaoInformacoesComplementares->height = base + 1;
}

void TfrlDANFeRLPaisagem::ExpandirDadosAdicionais() {
    // The whole text in the box, the frame and its dividers down to 2 units
    // below it; the title shortened and centred along the frame.
    Memo &caixa = *rlmDadosAdicionais;
    // The box never shrinks below its designed 92 units; the reserved box matches its height.
    caixa.height = std::max(kAlturaCaixaDadosAdicionais, alturaTexto(caixa));
    rlmReservadoFisco->height = caixa.height;
    const double base = caixa.bottom() + 2;
    // The frame keeps its top at 1 and ends 2 units below the box.
    rlsMolduraDadosAdicionais->height = base - rlsMolduraDadosAdicionais->top;
    for (Shape *divisor : divisoresDadosAdicionais)
        divisor->height = rlsMolduraDadosAdicionais->height;
    rllUsuario->top = base + 1;
    rllSistema->top = base + 1;
    // Shorter title lines, one per rotated label; only as many as both lists hold are set.
    const std::array<const char *, 2> titulo{"DADOS", "ADIC."};
    for (std::size_t i = 0; i < titulosDadosAdicionais.size() && i < titulo.size(); ++i) {
        Label &l = *titulosDadosAdicionais[i];
        l.text = titulo[i];
        l.height = rlsMolduraDadosAdicionais->height - 3;
        l.align = HAlign::Center;
    }
    rllHomologacao->top =
        rlsMolduraDadosAdicionais->top +
        std::floor((rlsMolduraDadosAdicionais->height - rllHomologacao->height) / 2);
    // The band ends 1 unit below the user line, which sits 1 below the frame: base + 12 in all.
    rlbDadosAdicionais->height = rllUsuario->bottom() + 1;
}

void TfrlDANFeRLPaisagem::ConterTextosRotacionados() {
    // A rotated text runs along its frame: its font shrinks until the
    // longest line fits the frame's length.
    const auto conter = [](report::Element &e) {
        auto *l = dynamic_cast<Label *>(&e);
        if (l == nullptr || l->rotation == 0 || l->text.empty())
            return;
        const auto maior = [&] {
            double largura = 0;
            for (const std::string &linha : report::splitParagraphs(l->text))
                largura = std::max(largura, report::textWidth(l->font, linha));
            return largura;
        };
        // Shrinks by half a point, down to 3, while the widest paragraph is longer than the
        // label's height, the length a rotated text runs along.
        while (l->font.size > 3 && maior() > l->height)
            l->font.size -= 0.5;
    };
    for (Band *b : todasBandas())
        for (const auto &e : b->elements())
            conter(*e);
    for (const auto &e : RLNFe.watermarks())
        conter(*e);
}

void TfrlDANFeRLPaisagem::rlbContinuacaoInformacoesComplementaresBeforePrint(
    Band &, BandContext &contexto) {
    // On page 1 the continuation goes to a new page unless the setting allows it there; the frame
    // is refitted since the memo may have widened.
    if (!fpDANFe->ImprimeContinuacaoDadosAdicionaisPrimeiraPagina && contexto.page == 1)
        contexto.newPageBefore = true;
    AjustarMolduraContinuacao();
}

// --- Page and row events ---------------------------------------------------------------

void TfrlDANFeRLPaisagem::ExpandirCabecalho() {
    // The strips stay on page 1: the bands move left into their place and
    // the header, key box and item header take their width.
    expandido = true;
    // expandido, set just above, makes PosicionarCanhoto leave the bands at 0 and
    // RLMemoInfAdAfterPrint widen rows instead of recording their width.
    for (report::Element *e : pnlCanhoto)
        e->visible = false;
    for (report::Element *e : pnlDivisao)
        e->visible = false;
    const double w = kLarguraCanhoto + kLarguraDivisao;
    // The bands go back to x 0, so the freed width now lies on their right.
    if (deslocamento != 0) {
        deslocarBandas(-deslocamento);
        deslocamento = 0;
    }
    // The key frame and its two inner lines widen by the freed width.
    rlsMolduraChave->width += w;
    for (const char *nome : {"rlsLinhaChave1", "rlsLinhaChave2"})
        rlbEmitente->find(nome)->width += w;
    gradeEmitente.moldura->width += w;
    for (report::Shape *l : gradeEmitente.linhas)
        l->width += w;
    // Texts centred in the key box move by half the added width to stay centred.
    for (report::Element *e :
         std::initializer_list<report::Element *>{rllConsulta[0], rllConsulta[1], rlbCodigoBarras,
                                                  rlbCodigoBarrasFS, rllXmotivo, rllChave})
        e->left += w / 2;
    // Only the last cell of each emitter row, protocol and CNPJ, grows, as the extra width lies at
    // the frame's right.
    gradeEmitente.campo("rllDadosVariaveis3").largura += w;
    gradeEmitente.campo("rllCNPJ").largura += w;
    gradeEmitente.valor("rllDadosVariaveis3").width += w;
    gradeEmitente.valor("rllCNPJ").width += w;
    rlsMolduraCabecalhoItens->width += w;
    rlsFundoCabecalhoItens->width += w;
    rlbCabecalhoItens->find("rlsLinhaTituloItens")->width += w;
    rllLegendaDescricao->width += w;
    txtDescricao->width += w;
    // The right half of the item table moves right by w while the description widens by w.
    for (report::Element *e : metadeDireitaCabecalho)
        e->left += w;
    for (report::Element *e : metadeDireitaLinha)
        e->left += w;
    rlbCabecalhoItens->find("rlsDivisorMetades")->left += w;
    rlbItens->find("rlsDivisorMetadesLinha")->left += w;
    rlsFundoItem->width += w;
    rlsBaseItem->width += w;
    rlbItens->find("rlsBordaDireitaItem")->left += w;
    AlargarInfAd();
    // The continuation's frame and text take the full width too.
    molduraContinuacao[0]->width += w;
    // The continuation's top and bottom lines widen and its right side moves by w.
    molduraContinuacao[1]->width += w;
    molduraContinuacao[3]->left += w;
    rlmContinuacao->width += w;
    AjustarMolduraContinuacao();
}

void TfrlDANFeRLPaisagem::AlargarInfAd() {
    // The row as wide as it was beside the strips plus both strips, its
    // right border on the new right edge.
    const double largura = fTamanhoBandInf > 0 ? fTamanhoBandInf : kMoldura - 8;
    rlmInfAdProduto->width = largura + kLarguraCanhoto + kLarguraDivisao;
    // The right border and base line follow 4 units right of the memo.
    RLBandInfAd->find("rlsBordaDireitaInfAd")->left = rlmInfAdProduto->right() + 4;
    RLBandInfAd->find("rlsBaseInfAd")->width = rlmInfAdProduto->right() + 4;
}

void TfrlDANFeRLPaisagem::rlbEmitenteBeforePrint(Band &, BandContext &contexto) {
    // Page 1 keeps its layout; everything below applies from page 2.
    if (contexto.page < 2)
        return;
    // Page 1 is complete: the strips stay there and the header takes their
    // width from now on.
    if (!expandido)
        ExpandirCabecalho();
    // The ISSQN and additional-data footers print on page 1 only; the item header only when there
    // are items.
    rlbISSQN->visible = false;
    rlbDadosAdicionais->visible = false;
    rlbCabecalhoItens->visible = fpNFe->Det.Count() > 0;
    // The watermark is centred over the full width the bands now span.
    rliMarcaDagua1->left =
        std::floor((kMoldura + kLarguraCanhoto + kLarguraDivisao - rliMarcaDagua1->width) / 2);
    // From page 2 it stands at a fixed top of 300.
    rliMarcaDagua1->top = 300;
    rllTituloItens->text = "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇO";
    // From page 2 the item header keeps its height.
    rlbCabecalhoItens->height = kAlturaCabecalhoItens;
}

bool TfrlDANFeRLPaisagem::subItensDataRecord(int registro) {
    // Records are 1-based, items 0-based: with 3 items, records 1 to 3 print items 0 to 2 and
    // record 4 ends the group.
    fNumItem = registro - 1;
    return registro <= fpNFe->Det.Count();
}

void TfrlDANFeRLPaisagem::rlbItensBeforePrint(Band &, BandContext &) {
    const TNFe &nfe = *fpNFe;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    // fNumItem comes from subItensDataRecord, which ran for this record.
    const TDetCollectionItem &det = nfe.Det.GetItem(fNumItem);
    const TProd &prod = det.Prod;
    const TICMS &icms = det.Imposto.ICMS;
    const auto valor = [this](IndiceColuna i) -> Memo & { return *colunasDireita[i].valor; };
    txtCodigo->text = prod.cProd;
    txtEAN->text = prod.cEAN;
    txtDescricao->text = d.ManterXProd(nfe, fNumItem);
    valor(cNcm).text = prod.NCM;
    // Origin code followed by the CSOSN or CST that ManterCst picks for the emitter's CRT.
    valor(cCst).text =
        OrigemMercadoriaParaCodigo(icms.orig) + d.ManterCst(nfe.Emit.CRT, icms.CSOSN, icms.CST);
    valor(cCfop).text = prod.CFOP;
    UnidadesItemDANFe unidades = UnidadesItem(prod, d);
    valor(cUnidade).text = std::move(unidades.unidade);
    valor(cQuantidade).text = std::move(unidades.quantidade);
    valor(cUnitario).text = std::move(unidades.valorUnitario);
    const double descontoItem =
        d.ManterVDesc(prod.vDesc.ToDouble(), prod.vUnCom, prod.qCom.ToDouble());
    // With ImprimeTotalLiquido the total column shows the discount and the discount column vProd
    // less it; otherwise the discount is formatted with formatPicture "0.00" rather than dinheiro.
    if (d.ImprimeTotalLiquido) {
        valor(cTotal).text = dinheiro(descontoItem);
        valor(cDesconto).text = dinheiro(prod.vProd.ToDouble() - descontoItem);
    } else {
        valor(cTotal).text = dinheiro(prod.vProd);
        valor(cDesconto).text = formatPicture(descontoItem, "0.00");
    }
    valor(cBaseIcms).text = dinheiro(icms.vBC);
    valor(cIcms).text = dinheiro(icms.vICMS);
    valor(cBaseSt).text = dinheiro(icms.vBCST);
    valor(cIcmsSt).text = dinheiro(icms.vICMSST);
    valor(cIpi).text = dinheiro(det.Imposto.IPI.vIPI);
    valor(cAliqIcms).text = dinheiro(icms.pICMS);
    valor(cAliqIpi).text = dinheiro(det.Imposto.IPI.pIPI);

    // The shade follows fundoVisivel as left by the previous row's rlbItensAfterPrint.
    rlsFundoItem->visible = fundoVisivel;
    // Heights are fitted last, once every text of the row is set.
    AjustarAlturaLinha(*rlbItens);
}

void TfrlDANFeRLPaisagem::RLBandInfAdBeforePrint(Band &banda, BandContext &contexto) {
    // The item's own information row, as in every form; with the text in
    // the description there is no row.
    rlmInfAdProduto->text = InfAdProdutoSeparado(*fpNFe, *fpDANFe, fNumItem);
    // An empty text suppresses the band for this item.
    contexto.print = !rlmInfAdProduto->text.empty();
    if (contexto.print)
        AjustarAlturaLinha(banda);
}

void TfrlDANFeRLPaisagem::AjustarAlturaLinha(Band &banda) {
    // The row is as tall as its tallest text, never lower than the row
    // height of the settings; lines, shade and texts follow it.
    double altura = &banda == rlbItens ? alturaLinhaItem : 12;
    for (const auto &e : banda.elements())
        if (auto *m = dynamic_cast<Memo *>(e.get()); m && m->visible && !m->text.empty())
            altura = std::max(altura, m->top + AlturaTextoDANFe(*m) + 1);
    for (const auto &e : banda.elements()) {
        if (auto *m = dynamic_cast<Memo *>(e.get())) {
            // Every memo, counted or not, fills the row to 1 unit above its bottom: 22 - 1 - 1 =
            // 20 in the example.
            m->height = altura - m->top - 1;
        } else if (auto *shape = dynamic_cast<Shape *>(e.get())) {
            // Vertical lines span the row, horizontal lines move to its bottom and the shade
            // rectangle takes its height.
            if (shape->shape == report::ShapeKind::VerticalLine)
                shape->height = altura;
            else if (shape->shape == report::ShapeKind::HorizontalLine)
                shape->top = altura;
            else
                shape->height = altura;
        }
    }
    banda.height = altura;
}

void TfrlDANFeRLPaisagem::rlbItensAfterPrint(Band &, BandContext &) {
    // Every second row of the invoice is shaded.
    fundoVisivel = fpDANFe->AlternaCoresProdutos && !fundoVisivel;
}

void TfrlDANFeRLPaisagem::RLMemoInfAdAfterPrint(Band &, BandContext &) {
    // Before expansion each row records the memo's width for AlargarInfAd; after it, the row is
    // widened again each time.
    if (!expandido)
        fTamanhoBandInf = rlmInfAdProduto->width;
    else
        AlargarInfAd();
}

// --- Registration ----------------------------------------------------------------------

namespace {

// A namespace-scope initializer registers the landscape factory for mdPaisagem during static
// initialization; the bool itself is not used.
[[maybe_unused]] const bool kRegistrado = [] {
    TfrlDANFeRL::RegistrarModelo(TModeloDANFeRL::mdPaisagem,
                                 [] { return std::make_unique<TfrlDANFeRLPaisagem>(); });
    return true;
}();

} // namespace

} // namespace orvo
