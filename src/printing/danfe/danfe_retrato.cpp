// The design of the portrait DANFE: bands, block grid, slot families and the
// page hooks. The data binding of the report's start is in
// danfe_retrato_dados.cpp.

#include "printing/danfe/danfe_retrato.h"

#include "model/nfe.h"
#include "platform/report/report.h"

#include <algorithm>
#include <cmath>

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
using G = MedidasGrade;

// The emitter box runs from x 0 to 273 and the identification box starts at 272, so the two frames
// overlap by one unit and share their border line instead of drawing two lines side by side.
constexpr double kLarguraEmitente = 273;
constexpr double kXIdentificacao = 272;
// Left edge of the key box, so the identification box is 429 − 272 = 157 wide. The key box then
// takes the rest of G::larguraMoldura, and the protocol cell of the emitter grid starts at this
// same x.
constexpr double kXChave = 429;
// Height of the three top boxes. The emitter grid is built from this y with 30-high rows, so its
// two rows end at 177, inside the 180-high emitter band.
constexpr double kAlturaTopoEmitente = 117;
// Height shared by the key barcode in the emitter band and the barcode in the stub's bar layout.
constexpr double kAlturaCodigoBarras = 40;
// Blank on each side of a barcode inside its frame (its quiet zone); the
// stub's narrower part keeps less, so that its modules stay 0.25 mm wide.
constexpr double kMargemCodigoBarras = 20;
constexpr double kMargemCodigoBarrasCanhoto = 12;
// Divider of the standard stub. The NF-e, number and series labels start here and are 138 wide, so
// they end at 602 + 138 = 740.
constexpr double kXCanhotoDireita = 602;
// Divider of the bar stub. The receipt texts stay left of it, and the stub barcode sits right of
// it, inset by kMargemCodigoBarrasCanhoto on each side.
constexpr double kXCanhotoBarraDireita = 447;
// Height of both memos in the additional data block. The frame is G::alturaLegenda + 120 + 3 high,
// which leaves room for the caption row above the memos.
constexpr double kAlturaCaixaDadosAdicionais = 120;
// The complementary memo starts at x 2 and is 458 wide, so it ends at 460, short of the fiscal
// divider at kXReservadoFisco.
constexpr double kLarguraCaixaDadosAdicionais = 458;
constexpr double kXReservadoFisco = 468;
// Row height of the pickup and delivery blocks, lower than the 30 the other blocks pass to
// montarBloco.
constexpr double kAlturaLinhaLocal = 24;
// Vertical step between slot rows. AlturaMolduraSlots uses it to grow the frame, and criarSlots
// uses it to place each row's labels, so the two stay in step.
constexpr double kAlturaLinhaSlot = 13;

// --- Block grid ------------------------------------------------------------------------

const BlocoGrade kBlocoEmitente{
    "rlEmit",
    "",
    {
        {{0, "NATUREZA DE OPERAÇÃO", "rllNatOperacao"},
         {429, "PROTOCOLO DE AUTORIZAÇÃO DE USO", "rllDadosVariaveis3"}},
        {{0, "INSCRIÇÃO ESTADUAL", "rllInscricaoEstadual"},
         {247, "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.", "rllInscEstSubst"},
         {493, "CNPJ / CPF", "rllCNPJ"}},
    },
    1};

// The x offsets 647 (all three rows) and 522 (first and third rows) repeat, which keeps those
// columns lined up down the block.
const BlocoGrade kBlocoDestinatario{"rlDest",
                                    "DESTINATÁRIO / REMETENTE",
                                    {
                                        {{0, "NOME / RAZÃO SOCIAL", "rllDestNome"},
                                         {522, "CNPJ / CPF", "rllDestCNPJ"},
                                         {647, "DATA DA EMISSÃO", "rllEmissao"}},
                                        {{0, "ENDEREÇO", "rllDestEndereco"},
                                         {410, "BAIRRO / DISTRITO", "rllDestBairro"},
                                         {574, "CEP", "rllDestCEP"},
                                         {647, "DATA SAÍDA / ENTRADA", "rllSaida"}},
                                        {{0, "MUNICÍPIO", "rllDestCidade"},
                                         {316, "FONE / FAX", "rllDestFone"},
                                         {473, "UF", "rllDestUF"},
                                         {522, "INSCRIÇÃO ESTADUAL", "rllDestIE"},
                                         {647, "HORA DA SAÍDA", "rllHoraSaida"}},
                                    },
                                    2};

// Builds the pickup and delivery blocks from one table, so the two differ only in name and title.
// Its cell names are bare suffixes ("Nome", "CNPJ"), unlike the full label names of the other
// blocks.
BlocoGrade blocoLocal(std::string_view nome, std::string_view titulo) {
    return BlocoGrade{
        nome,
        titulo,
        {
            {{0, "NOME / RAZÃO SOCIAL", "Nome"},
             {522, "CNPJ / CPF", "CNPJ"},
             {647, "INSCRIÇÃO ESTADUAL", "IE"}},
            {{0, "ENDEREÇO", "Endereco"},
             {480, "BAIRRO / DISTRITO", "Bairro"},
             {647, "CEP", "CEP"}},
            {{0, "MUNICÍPIO", "Cidade"}, {610, "UF", "UF"}, {647, "TELEFONE / FAX", "Fone"}},
        },
        1,
        2,
        2,
        4,
        true};
}

// Both local blocks are built once, at static initialisation, through blocoLocal.
const BlocoGrade kBlocoRetirada = blocoLocal("rlRetirada", "INFORMAÇÕES DO LOCAL DE RETIRADA");
const BlocoGrade kBlocoEntrega = blocoLocal("rlEntrega", "INFORMAÇÕES DO LOCAL DE ENTREGA");

// Only the first of the five cells has a caption; the other four have empty captions.
const BlocoGrade kBlocoFatura{"rlFat",
                              "FATURA",
                              {
                                  {{0, "PAGAMENTO", "RLLabelPag"},
                                   {262, "", "RLLabelNroFat"},
                                   {437, "", "RLLabelVlrOrigem"},
                                   {539, "", "RLLabelVlrDesc"},
                                   {650, "", "RLLabelVlrLiquido"}},
                              },
                              1};

// Short alias used to right-align the value cells of the tax, transport and ISSQN blocks.
constexpr auto kDireita = HAlign::Right;

// Both rows use the same six x offsets, so every value in the second row sits under the one above
// it. All twelve cells are right-aligned.
const BlocoGrade kBlocoImposto{
    "rlImp",
    "CÁLCULO DO IMPOSTO",
    {
        {{0, "BASE DE CÁLCULO DO ICMS", "rllBaseICMS", kDireita},
         {112, "VALOR DO ICMS", "rllValorICMS", kDireita},
         {228, "BASE CÁLC. ICMS SUBST.", "rllBaseICMSST", kDireita},
         {344, "VALOR DO ICMS SUBST.", "rllValorICMSST", kDireita},
         {460, "VALOR APROX. DOS TRIBUTOS", "rllTotalTributos", kDireita},
         {573, "VALOR TOTAL DOS PRODUTOS", "rllTotalProdutos", kDireita}},
        {{0, "VALOR DO FRETE", "rllValorFrete", kDireita},
         {112, "VALOR DO SEGURO", "rllValorSeguro", kDireita},
         {228, "DESCONTO", "rllDescontos", kDireita},
         {344, "OUTRAS DESP. ACESS.", "rllAcessorias", kDireita},
         {460, "VALOR DO IPI", "rllValorIPI", kDireita},
         {573, "VALOR TOTAL DA NOTA", "rllTotalNF", kDireita}},
    },
    1,
    3,
    7,
    10};

// Only quantity and the two weights are right-aligned; the text cells keep the default alignment.
const BlocoGrade kBlocoTransporte{"rlTransp",
                                  "TRANSPORTADOR / VOLUMES TRANSPORTADOS",
                                  {
                                      {{0, "RAZÃO SOCIAL", "rllTransNome"},
                                       {316, "FRETE POR CONTA", "rllTransModFrete"},
                                       {424, "CÓDIGO ANTT", "rllTransCodigoANTT"},
                                       {501, "PLACA DO VEÍCULO", "rllTransPlaca"},
                                       {581, "UF", "rllTransUFPlaca"},
                                       {614, "CNPJ / CPF", "rllTransCNPJ"}},
                                      {{0, "ENDEREÇO", "rllTransEndereco"},
                                       {380, "MUNICÍPIO", "rllTransCidade"},
                                       {581, "UF", "rllTransUF"},
                                       {614, "INSCRIÇÃO ESTADUAL", "rllTransIE"}},
                                      {{0, "QUANTIDADE", "rllTransQTDE", kDireita},
                                       {91, "ESPÉCIE", "rllTransEspecie"},
                                       {226, "MARCA", "rllTransMarca"},
                                       {356, "NUMERAÇÃO", "rllTransNumeracao"},
                                       {487, "PESO BRUTO (Kg)", "rllTransPesoBruto", kDireita},
                                       {614, "PESO LÍQUIDO (Kg)", "rllTransPesoLiq", kDireita}},
                                  },
                                  1};

// Its four cells start at 0, 185, 370 and 555, the same edges as kGruposDuplicata.
const BlocoGrade kBlocoISSQN{
    "rlISSQN",
    "CÁLCULO DO ISSQN",
    {
        {{0, "INSCRIÇÃO MUNICIPAL", "rllISSQNInscricao"},
         {185, "VALOR TOTAL DOS SERVIÇOS", "rllISSQNValorServicos", kDireita},
         {370, "BASE DE CÁLCULO DO ISSQN", "rllISSQNBaseCalculo", kDireita},
         {555, "VALOR DO ISSQN", "rllISSQNValor", kDireita}},
    },
    1};

// Groups of the slot families: left edges of the four groups of a row.
constexpr std::array<double, 4> kGruposDuplicata{0, 185, 370, 555};
// Payment groups start at other edges than the duplicate groups. Each payment group ends where the
// next one starts, and the last ends at G::larguraMoldura, so the groups are 189, 183 and 186 wide
// before the last.
constexpr std::array<double, 4> kGruposPagamento{0, 189, 372, 558};

// Item table: fixed left edges of the columns after the description.
constexpr double kXNcm = 243;
constexpr double kXCst = 282;
constexpr double kXCfop = 307;
constexpr double kXUnidade = 330;
constexpr double kXDesconto = 508;
constexpr double kXBaseIcms = 554;
constexpr double kXValorIcms = 609;
constexpr double kXValorIpi = 650;
constexpr double kXAliqIcms = 690;
constexpr double kXAliqIpi = 714;
// Height of the item column header. The ALÍQUOTAS cell splits it at topo + 12 into a caption row
// and an ICMS/IPI row.
constexpr double kAlturaCabecalhoColunas = 24;

// Every memo of the design passes through here. autoGrow starts off, the font size defaults to 8,
// and the tag records the field class through tagDe.
Memo &adicionarMemo(Band &banda, std::string nome, double x, double y, double largura,
                    double altura, ClasseCampo classe, double tamanho = 8,
                    HAlign alinhamento = HAlign::Left) {
    Memo &memo = banda.add<Memo>(std::move(nome));
    memo.setBounds(x, y, largura, altura);
    memo.font.size = tamanho;
    memo.align = alinhamento;
    memo.autoGrow = false;
    memo.tag = tagDe(classe);
    return memo;
}

// A text of an item row: Arial, wrapped in its column.
Memo &textoItem(Band &banda, std::string nome, HAlign alinhamento) {
    // The item text is created at x 0 with zero width, 10 high at y 1, in 6-point Arial. This file
    // gives it no column position.
    Memo &memo =
        adicionarMemo(banda, std::move(nome), 0, 1, 0, 10, ClasseCampo::Item, 6, alinhamento);
    memo.font.family = "Arial";
    return memo;
}

} // namespace

// --- Column widths ---------------------------------------------------------------------

ColunasItensRetrato ColunasItensRetrato::Calcular(int larguraCodProd, bool exibeDesconto) {
    // Worked example: larguraCodProd 54 gives divisorCodigo 56 and description 58, which match the
    // header's code divider and description legend. fimDescricao is kXNcm − 22 = 221.
    ColunasItensRetrato c;
    c.larguraCodigo = larguraCodProd;
    c.divisorCodigo = larguraCodProd + 2;
    c.descricao = c.divisorCodigo + 2;
    c.fimDescricao = kXNcm - 22;
    c.desconto = exibeDesconto;
    // With the discount column shown, quantity, unit value and total keep the struct's default
    // positions.
    if (exibeDesconto)
        return c;
    // Quantity, unit value and total share the space up to the discount
    // column's right edge.
    const double inicio = c.quantidade;
    // The 12 covers two 4-unit gaps plus 4 extra for the last column. Starting at 359: round((554
    // − 359 − 12) / 3) = 61, unit value at 424, total at 489, total width 554 − 489 = 65.
    const double largura = std::round((kXBaseIcms - inicio - 12) / 3);
    c.larguraQuantidade = largura;
    c.divisorValorUnitario = inicio + largura + 2;
    c.valorUnitario = inicio + largura + 4;
    c.larguraValorUnitario = largura;
    c.divisorValorTotal = c.valorUnitario + largura + 2;
    c.valorTotal = c.valorUnitario + largura + 4;
    // The last column takes whatever is left up to kXBaseIcms, so rounding the shared width never
    // leaves a gap or an overlap at the base-of-ICMS column.
    c.larguraValorTotal = kXBaseIcms - c.valorTotal;
    return c;
}

// Rows are ceil(usados / 4), at least 1, and each row after the first adds 13. So 0 to 4 slots
// give 27, 5 give 40, and 60 give 15 rows, 27 + 13 × 14 = 209. Zero or negative counts still give
// one row.
double TfrlDANFeRLRetrato::AlturaMolduraSlots(int usados) {
    const int linhas = std::max(1, (usados + 3) / 4);
    return 27 + kAlturaLinhaSlot * (linhas - 1);
}

// --- Design ----------------------------------------------------------------------------

TfrlDANFeRLRetrato::TfrlDANFeRLRetrato() {
    // The creation order below sets the order of bands within each kind. The page-header stub
    // comes before the emitter band, the footer stub after the ISSQN and additional data footers,
    // and rlbDadosAdicionaisBeforePrint walks that order.
    RLNFe.previewStayOnTop = true;
    RLNFe.showPrintDialog = false;
    // The header stub takes no name suffix and the footer stub takes "Rodape", so the band and
    // element names of the two copies do not clash.
    criarCanhoto(canhotos[0], BandKind::PageHeader, "");
    criarEmitente();
    criarBlocos();
    criarMarcas();
    criarItens();
    criarRodape();
    criarCanhoto(canhotos[1], BandKind::PageFooter, "Rodape");
    // Both stubs get the same three hooks, and each hook limits its band to page 1.
    for (Canhoto &c : canhotos) {
        c.padrao->beforePrint = [this](Band &b, BandContext &ctx) {
            rlbReciboHeaderBeforePrint(b, ctx);
        };
        c.barra->beforePrint = [this](Band &b, BandContext &ctx) {
            rlbReciboHeaderBarraBeforePrint(b, ctx);
        };
        c.divisao->beforePrint = [this](Band &b, BandContext &ctx) {
            rlbDivisaoReciboBeforePrint(b, ctx);
        };
    }
    // The single-stub members point at the page-header copy.
    canhoto = &canhotos[0];
    rlbReciboHeader = canhoto->padrao;
    rlbReciboHeaderBarra = canhoto->barra;
    rlbDivisaoRecibo = canhoto->divisao;

    // The watermark starts at y 300. Its top is moved later in rlbDadosAdicionaisBeforePrint and
    // reset to 300 on later pages by rlbEmitenteBeforePrint.
    rliMarcaDagua1 = &RLNFe.addWatermark<report::Image>("rliMarcaDagua1");
    rliMarcaDagua1->setBounds(241, 300, 327, 234);
    rliMarcaDagua1->center = true;
    rliMarcaDagua1->scaled = true;

    RLNFe.beforePrint = [this](report::Report &) { RLNFeBeforePrint(); };
    // The report body asks RLNFeDataRecord whether each record number exists.
    RLNFe.body().next = [this](int n) { return RLNFeDataRecord(n); };
}

TfrlDANFeRLRetrato::~TfrlDANFeRLRetrato() = default;

void TfrlDANFeRLRetrato::criarCanhoto(Canhoto &c, BandKind tipo, const std::string &sufixo) {
    const auto add = [&](std::string nome, double altura) -> Band & {
        return RLNFe.addBand(tipo, nome + sufixo, altura);
    };
    // A footer stub has the cutting line above it.
    if (tipo == BandKind::PageFooter) {
        // A footer stub creates its cutting-line band first, so it prints above the standard and
        // bar bands of that stub.
        c.divisao = &add("rlbDivisaoRecibo", 16);
    }

    // Standard layout: 740 x 57 frame.
    Band &padrao = add("rlbReciboHeader", 58);
    c.padrao = &padrao;
    c.formulario.push_back(
        &adicionarMoldura(padrao, "rlsCanhotoMoldura", 0, 0, G::larguraMoldura, 57));
    // The receipt text keeps a %s placeholder in the string assigned just below.
    c.recebemosDe = &adicionarMemo(padrao, "rllRecebemoDe", 3, 2, kXCanhotoDireita - 6, 11,
                                   ClasseCampo::Canhoto, 7);
    c.recebemosDe->text = "RECEBEMOS DE %s OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL "
                          "INDICADO AO LADO";
    c.formulario.push_back(c.recebemosDe);
    c.resumo = &adicionarTexto(padrao, "rllResumo", "", 3, 13, kXCanhotoDireita - 6, 10,
                               ClasseCampo::Canhoto, 7);
    Shape &linha = adicionarLinhaHorizontal(padrao, "rlsCanhotoLinha", 0, 25, kXCanhotoDireita);
    Shape &divisor = adicionarLinhaVertical(padrao, "rlsCanhotoDivisor", 102, 25, 32);
    Label &data = adicionarTexto(padrao, "rllDataRecebimento", "DATA DE RECEBIMENTO", 2, 26, 98, 9,
                                 ClasseCampo::Legenda);
    Label &assinatura = adicionarTexto(padrao, "rllIdentificacaoRecebedor",
                                       "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 105, 26, 490, 9,
                                       ClasseCampo::Legenda);
    // linhaInferior groups the signature row of the standard layout: the line, the divider and the
    // two captions.
    c.linhaInferior = {&linha, &divisor, &data, &assinatura};
    Shape &direita = adicionarLinhaVertical(padrao, "rlsCanhotoDireita", kXCanhotoDireita, 0, 57);
    Label &nfe = adicionarTexto(padrao, "rllNFe", "NF-e", kXCanhotoDireita, 5, 138, 16,
                                ClasseCampo::Outro, 12, true, HAlign::Center);
    c.numero = &adicionarTexto(padrao, "rllNumNF0", "", kXCanhotoDireita, 24, 138, 13,
                               ClasseCampo::Outro, 9, true, HAlign::Center);
    c.serie = &adicionarTexto(padrao, "rllSERIE0", "", kXCanhotoDireita, 39, 138, 13,
                              ClasseCampo::Outro, 9, true, HAlign::Center);
    c.formulario.insert(c.formulario.end(), {&linha, &divisor, &data, &assinatura, &direita, &nfe});

    // Bar layout: 65 high, 85 with the summary.
    Band &barra = add("rlbReciboHeaderBarra", 85);
    c.barra = &barra;
    c.formulario.push_back(
        &adicionarMoldura(barra, "rlsCanhotoBarraMoldura", 0, 0, G::larguraMoldura, 84));
    c.recebemosDeBarra =
        &adicionarMemo(barra, "rlmRecebemoDeBarra", 3, 1, kXCanhotoBarraDireita - 6, 14,
                       ClasseCampo::DadosAdicionais, 7);
    c.resumoBarra = &adicionarMemo(barra, "rlmResumoBarra", 3, 16, kXCanhotoBarraDireita - 6, 18,
                                   ClasseCampo::DadosAdicionais, 7);
    c.formulario.push_back(c.recebemosDeBarra);
    Shape &linhaBarra =
        adicionarLinhaHorizontal(barra, "rlsCanhotoBarraLinha", 0, 36, G::larguraMoldura);
    Shape &divisorBarra = adicionarLinhaVertical(barra, "rlsCanhotoBarraDivisor", 102, 36, 48);
    Label &dataBarra = adicionarTexto(barra, "rllDataRecebimentoBarra", "DATA DE RECEBIMENTO", 2,
                                      37, 98, 9, ClasseCampo::Legenda);
    Label &assinaturaBarra = adicionarTexto(barra, "rllIdentificacaoRecebedorBarra",
                                            "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 105, 37, 338,
                                            9, ClasseCampo::Legenda);
    Shape &direitaBarra =
        adicionarLinhaVertical(barra, "rlsCanhotoBarraDireita", kXCanhotoBarraDireita, 0, 84);
    c.nfeBarra = &adicionarTexto(barra, "rllNFeBarra", "NF-e", 450, 13, 38, 13, ClasseCampo::Outro,
                                 10, true);
    c.numeroBarra =
        &adicionarTexto(barra, "rllNumNFBarra", "", 490, 13, 108, 13, ClasseCampo::Outro, 10, true);
    c.serieBarra =
        &adicionarTexto(barra, "rllSerieBarra", "", 600, 13, 138, 13, ClasseCampo::Outro, 10);
    c.codigoBarras = &barra.add<report::Barcode>("rlbCodigoBarrasCanhoto");
    // The barcode x is 447 + 12 = 459, and its width is the frame width minus 447 minus 24, which
    // keeps a 12-unit margin on both sides.
    c.codigoBarras->setBounds(kXCanhotoBarraDireita + kMargemCodigoBarrasCanhoto, 40,
                              G::larguraMoldura - kXCanhotoBarraDireita -
                                  2 * kMargemCodigoBarrasCanhoto,
                              kAlturaCodigoBarras);
    // Unlike the standard layout's group, the bar layout's signature group also holds the barcode.
    c.linhaInferiorBarra = {&linhaBarra, &divisorBarra, &dataBarra, &assinaturaBarra,
                            c.codigoBarras};
    c.formulario.insert(c.formulario.end(), {&linhaBarra, &divisorBarra, &dataBarra,
                                             &assinaturaBarra, &direitaBarra, c.nfeBarra});

    // A header stub has the cutting line below it.
    if (tipo != BandKind::PageFooter)
        c.divisao = &add("rlbDivisaoRecibo", 16);
    // The cutting line is drawn in the middle (y 8) of the 16-high divider band, whichever side of
    // the stub that band was placed on.
    Shape &corte =
        adicionarLinhaHorizontal(*c.divisao, "rlsDivisaoRecibo", 0, 8, G::larguraMoldura);
    corte.dotted = true;
    c.formulario.push_back(&corte);
}

void TfrlDANFeRLRetrato::criarEmitente() {
    Band &b = RLNFe.addBand(BandKind::PageHeader, "rlbEmitente", 180);
    rlbEmitente = &b;
    b.beforePrint = [this](Band &banda, BandContext &ctx) { rlbEmitenteBeforePrint(banda, ctx); };

    // Emitter box.
    emitenteFormulario.push_back(
        &adicionarMoldura(b, "rlsQuadroEmitente", 0, 0, kLarguraEmitente, kAlturaTopoEmitente));
    rllTituloEmitente =
        &adicionarTexto(b, "rllIdentificacaoEmitente", "IDENTIFICAÇAO DO EMITENTE", 2, 2,
                        kLarguraEmitente - 4, 9, ClasseCampo::Legenda, 6, false, HAlign::Center);
    emitenteFormulario.push_back(rllTituloEmitente);
    rlmEmitente = &adicionarMemo(b, "rlmEmitente", 4, 14, kLarguraEmitente - 8, 28,
                                 ClasseCampo::RazaoSocial, 8, HAlign::Center);
    rlmEmitente->font.bold = true;
    rliLogo = &b.add<report::Image>("rliLogo");
    rliLogo->setBounds(4, 42, 90, 60);
    rliLogo->center = true;
    rliLogo->scaled = true;
    rlmEndereco =
        &adicionarMemo(b, "rlmEndereco", 98, 42, kLarguraEmitente - 102, 60, ClasseCampo::Valor, 7);
    emitenteFormulario.insert(emitenteFormulario.end(), {rliLogo, rlmEmitente, rlmEndereco});

    // Identification box.
    const double xi = kXIdentificacao;
    // Width of the identification box: 429 − 272 = 157.
    const double li = kXChave - kXIdentificacao;
    emitenteFormulario.push_back(
        &adicionarMoldura(b, "rlsQuadroIdentificacao", xi, 0, li, kAlturaTopoEmitente));
    emitenteFormulario.push_back(&adicionarTexto(b, "rllDANFE", "DANFE", xi, 3, li, 18,
                                                 ClasseCampo::Outro, 14, true, HAlign::Center));
    emitenteFormulario.push_back(&adicionarTexto(b, "rllDocumento1", "DOCUMENTO AUXILIAR DA", xi,
                                                 22, li, 10, ClasseCampo::Outro, 7, false,
                                                 HAlign::Center));
    emitenteFormulario.push_back(&adicionarTexto(b, "rllDocumento2", "NOTA FISCAL ELETRÔNICA", xi,
                                                 31, li, 10, ClasseCampo::Outro, 7, false,
                                                 HAlign::Center));
    // The entry and exit captions sit at xi + 12. The code box sits at xi + 110 (x 382), and the
    // label that shows the code has the same 22 × 21 bounds so it centres inside the box.
    emitenteFormulario.push_back(&adicionarTexto(b, "rllTipoEntrada", "0 - ENTRADA", xi + 12, 46,
                                                 90, 10, ClasseCampo::Outro, 7));
    emitenteFormulario.push_back(&adicionarTexto(b, "rllTipoSaida", "1 - SAÍDA", xi + 12, 57, 90,
                                                 10, ClasseCampo::Outro, 7));
    emitenteFormulario.push_back(
        &adicionarMoldura(b, "rlsQuadroEntradaSaida", xi + 110, 46, 22, 21));
    rllEntradaSaida = &adicionarTexto(b, "rllEntradaSaida", "", xi + 110, 46, 22, 21,
                                      ClasseCampo::Valor, 12, true, HAlign::Center);
    rllEntradaSaida->valign = VAlign::Center;
    rllNumNF1 = &adicionarTexto(b, "rllNumNF1", "", xi, 72, li, 13, ClasseCampo::Outro, 10, true,
                                HAlign::Center);
    rllSerie1 = &adicionarTexto(b, "rllSERIE1", "", xi, 86, li, 13, ClasseCampo::Outro, 10, true,
                                HAlign::Center);
    // The page number is a page field at y 100, at the bottom of the identification box, with the
    // prefix "fl. ".
    rllPageNumber = &b.add<report::PageField>("rllPageNumber");
    rllPageNumber->setBounds(xi, 100, li, 13);
    rllPageNumber->prefix = "fl. ";
    rllPageNumber->font.size = 9;
    rllPageNumber->font.bold = true;
    rllPageNumber->align = HAlign::Center;
    rllPageNumber->tag = tagDe(ClasseCampo::Outro);

    // Key box: the status text stands below the key, where the consultation
    // texts would, so that it covers neither the barcode nor the key.
    const double xc = kXChave;
    const double lc = G::larguraMoldura - kXChave;
    emitenteFormulario.push_back(
        &adicionarMoldura(b, "rlsQuadroChave", xc, 0, lc, kAlturaTopoEmitente));
    // The status text covers y 76 to 115, the area of the consultation texts (78 to 111) and of
    // the hidden second barcode (77 to 113). It does not reach the key barcode (5 to 45) or the
    // key (59 to 71).
    rllXmotivo = &adicionarTexto(b, "rllXmotivo", "", xc + 2, 76, lc - 4, kAlturaTopoEmitente - 78,
                                 ClasseCampo::Outro, 12, true, HAlign::Center);
    rllXmotivo->valign = VAlign::Center;
    rlbCodigoBarras = &b.add<report::Barcode>("rlbCodigoBarras");
    // The key barcode is inset by kMargemCodigoBarras on each side and ends at y 45, above the
    // first key line at 48.
    rlbCodigoBarras->setBounds(xc + kMargemCodigoBarras, 5, lc - 2 * kMargemCodigoBarras,
                               kAlturaCodigoBarras);
    emitenteFormulario.push_back(&adicionarLinhaHorizontal(b, "rlsLinhaChave1", xc, 48, lc));
    emitenteFormulario.push_back(&adicionarTexto(b, "rllTituloChave", "CHAVE DE ACESSO", xc + 3, 49,
                                                 lc - 6, 9, ClasseCampo::Legenda));
    rllChave =
        &adicionarTexto(b, "rllChave", "", xc + 7, 59, lc - 14, 12, ClasseCampo::Valor, 8, true);
    rllChave->autoSize = true;
    emitenteFormulario.push_back(&adicionarLinhaHorizontal(b, "rlsLinhaChave2", xc, 73, lc));
    const std::array<const char *, 3> consultas{
        "Consulta de autenticidade no portal nacional da NF-e", "www.nfe.fazenda.gov.br/portal",
        "ou no site da Sefaz Autorizadora"};
    // Three hidden labels, rllDadosVariaveis1a, 1b and 1c, stacked 11 apart at y 78, 89 and 100.
    // rllDadosVariaveis must have room for at least three entries.
    for (std::size_t i = 0; i < consultas.size(); ++i) {
        rllDadosVariaveis[i] =
            &adicionarTexto(b, "rllDadosVariaveis1" + std::string(1, char('a' + i)), consultas[i],
                            xc + 2, 78 + 11 * static_cast<double>(i), lc - 4, 11,
                            ClasseCampo::Consulta, 8, false, HAlign::Center);
        rllDadosVariaveis[i]->visible = false;
    }
    // The second barcode is hidden and occupies the same lower area as the consultation texts.
    rlbCodigoBarrasFS = &b.add<report::Barcode>("rlbCodigoBarrasFS");
    rlbCodigoBarrasFS->setBounds(xc + kMargemCodigoBarras, 77, lc - 2 * kMargemCodigoBarras, 36);
    rlbCodigoBarrasFS->visible = false;

    // The emitter grid starts under the three boxes, at y 117.
    gradeEmitente = montarBloco(b, kBlocoEmitente, kAlturaTopoEmitente, 30);
}

void TfrlDANFeRLRetrato::criarBlocos() {
    // Each block goes in a Title band created with height 0. The band's height is set from the
    // built grid's base plus 2, so it always fits its rows.
    const auto titulo = [this](const char *nome, const BlocoGrade &bloco, double linha,
                               GradeBloco &grade) -> Band & {
        Band &b = RLNFe.addBand(BandKind::Title, nome, 0);
        grade = montarBloco(b, bloco, 0, linha);
        b.height = grade.base() + 2;
        return b;
    };
    // The call order fixes the page order: recipient, pickup, delivery, invoice, the duplicate and
    // payment slots, tax, then transport.
    rlbDestinatario = &titulo("rlbDestinatario", kBlocoDestinatario, 30, gradeDestinatario);
    rlbRetirada = &titulo("rlbRetirada", kBlocoRetirada, kAlturaLinhaLocal, gradeRetirada);
    rlbEntrega = &titulo("rlbEntrega", kBlocoEntrega, kAlturaLinhaLocal, gradeEntrega);
    rlbFaturaReal = &titulo("rlbFaturaReal", kBlocoFatura, 30, gradeFatura);
    criarSlots();
    rlbImposto = &titulo("rlbImposto", kBlocoImposto, 30, gradeImposto);
    rlbTransp = &titulo("rlbTransp", kBlocoTransporte, 30, gradeTransporte);
}

// In both slot families the captions sit at y 14 and the first slot row at y 25. Each later row
// sits kAlturaLinhaSlot lower, and the frame starts at 13 with one row's height, from y 13 to 40
// in a 44-high band.
void TfrlDANFeRLRetrato::criarSlots() {
    // Duplicates: 60 slots, four per row.
    Band &fatura = RLNFe.addBand(BandKind::Title, "rlbFatura", 44);
    rlbFatura = &fatura;
    adicionarTexto(fatura, "rllTituloDuplicatas", "DUPLICATAS", 0, 1, G::larguraMoldura, 9,
                   ClasseCampo::TituloBloco, 6, true);
    rlsMolduraDuplicatas = &adicionarMoldura(fatura, "rlsMolduraDuplicatas", 0, 13,
                                             G::larguraMoldura, AlturaMolduraSlots(1));
    // One set of captions for each group of a row. Groups 2 to 4 also get a vertical divider, kept
    // in divisoresDuplicatas at g − 1.
    for (std::size_t g = 0; g < kGruposDuplicata.size(); ++g) {
        const double x = kGruposDuplicata[g];
        const std::string n = std::to_string(g + 1);
        if (g > 0)
            divisoresDuplicatas[g - 1] = &adicionarLinhaVertical(fatura, "rlsDivisorDuplicata" + n,
                                                                 x, 13, AlturaMolduraSlots(1));
        adicionarTexto(fatura, "rllCabFatura" + n, "Nº DUPLICATA", x + 3, 14, 65, 9,
                       ClasseCampo::Legenda);
        adicionarTexto(fatura, "rllCabVencimento" + n, "VENC.", x + 72, 14, 50, 9,
                       ClasseCampo::Legenda);
        adicionarTexto(fatura, "rllCabValor" + n, "VALOR", x + 125, 14, 57, 9, ClasseCampo::Legenda,
                       6, false, HAlign::Right);
    }
    // i % 4 picks the group and i / 4 the row. For example, slot index 6 lands in group 2 (x 370)
    // on row 1, at y 25 + 13 = 38. Its labels are numbered from 1 (rllFatNum7).
    for (int i = 0; i < kSlotsDuplicatas; ++i) {
        const double x = kGruposDuplicata[static_cast<std::size_t>(i % 4)];
        const double y = 13 + 12 + kAlturaLinhaSlot * (i / 4);
        const std::string n = std::to_string(i + 1);
        SlotDuplicata &slot = slotsDuplicatas[static_cast<std::size_t>(i)];
        slot.numero =
            &adicionarTexto(fatura, "rllFatNum" + n, "", x + 3, y, 67, 12, ClasseCampo::Valor, 8);
        slot.vencimento =
            &adicionarTexto(fatura, "rllFatData" + n, "", x + 72, y, 52, 12, ClasseCampo::Valor, 8);
        slot.valor = &adicionarTexto(fatura, "rllFatValor" + n, "", x + 125, y, 57, 12,
                                     ClasseCampo::Valor, 8, false, HAlign::Right);
    }
    slotsDuplicatas[0].numero->autoSize = true;

    // Payments: 16 slots, four per row.
    Band &pagamento = RLNFe.addBand(BandKind::Title, "rlbPagamentoReal", 44);
    rlbPagamentoReal = &pagamento;
    adicionarTexto(pagamento, "rllTituloPagamento", "PAGAMENTO", 0, 1, G::larguraMoldura, 9,
                   ClasseCampo::TituloBloco, 6, true);
    rlsMolduraPagamentos = &adicionarMoldura(pagamento, "rlsMolduraPagamentos", 0, 13,
                                             G::larguraMoldura, AlturaMolduraSlots(1));
    for (std::size_t g = 0; g < kGruposPagamento.size(); ++g) {
        const double x = kGruposPagamento[g];
        const double fim =
            g + 1 < kGruposPagamento.size() ? kGruposPagamento[g + 1] : G::larguraMoldura;
        const std::string n = std::to_string(g + 1);
        if (g > 0)
            divisoresPagamentos[g - 1] = &adicionarLinhaVertical(
                pagamento, "rlsDivisorPagamento" + n, x, 13, AlturaMolduraSlots(1));
        adicionarTexto(pagamento, "rllCabPagDescricao" + n, "DESCRIÇÃO", x + 3, 14, 100, 9,
                       ClasseCampo::Legenda);
        adicionarTexto(pagamento, "rllCabPagValor" + n, "VALOR", fim - 63, 14, 60, 9,
                       ClasseCampo::Legenda, 6, false, HAlign::Right);
    }
    // Payment label names are numbered from 0 (RLPagDescricao0), while duplicate names start at 1.
    for (int i = 0; i < kSlotsPagamentos; ++i) {
        const auto g = static_cast<std::size_t>(i % 4);
        const double x = kGruposPagamento[g];
        const double fim =
            g + 1 < kGruposPagamento.size() ? kGruposPagamento[g + 1] : G::larguraMoldura;
        const double y = 13 + 12 + kAlturaLinhaSlot * (i / 4);
        const std::string n = std::to_string(i);
        SlotPagamento &slot = slotsPagamentos[static_cast<std::size_t>(i)];
        // The description ends 70 before the group's end and the value spans fim − 66 to fim − 3.
        // For group 0 (0 to 189), that gives a description at 3 to 122 and a value at 123 to 186.
        slot.descricao = &adicionarTexto(pagamento, "RLPagDescricao" + n, "", x + 3, y,
                                         fim - x - 70, 12, ClasseCampo::Valor, 8);
        slot.valor = &adicionarTexto(pagamento, "RLPagValor" + n, "", fim - 66, y, 63, 12,
                                     ClasseCampo::Valor, 8, false, HAlign::Right);
    }
}

// Both mark bands are ColumnHeader bands, hidden at first, and created before the item header, so
// they print above it when shown. The cancelled or denied text is drawn over a borderless grey
// fill of the same bounds.
void TfrlDANFeRLRetrato::criarMarcas() {
    Band &cancelada = RLNFe.addBand(BandKind::ColumnHeader, "rlbCanceladaDenegada", 36);
    rlbCanceladaDenegada = &cancelada;
    cancelada.visible = false;
    Shape &fundo = adicionarMoldura(cancelada, "rlsFundoCancelada", 0, 3, G::larguraMoldura, 30);
    fundo.fill = QColor(0xC8, 0xC8, 0xC8);
    fundo.outline = false;
    rllCanceladaDenegada =
        &adicionarTexto(cancelada, "rllCanceladaDenegada", "", 0, 3, G::larguraMoldura, 30,
                        ClasseCampo::Outro, 18, true, HAlign::Center);
    rllCanceladaDenegada->valign = VAlign::Center;

    Band &aviso = RLNFe.addBand(BandKind::ColumnHeader, "rlbAvisoContingencia", 28);
    rlbAvisoContingencia = &aviso;
    aviso.visible = false;
    rllContingencia = &adicionarTexto(aviso, "rllContingencia", "", 0, 2, G::larguraMoldura, 13,
                                      ClasseCampo::Outro, 9, true, HAlign::Center);
    rllDadosContingencia =
        &adicionarTexto(aviso, "rllDadosContingencia", "", 0, 15, G::larguraMoldura, 11,
                        ClasseCampo::Outro, 7, false, HAlign::Center);
}

// The item header is the block title plus a 24-high row of column legends. Every divider spans
// that row from topo.
void TfrlDANFeRLRetrato::criarItens() {
    // Column header.
    Band &cab = RLNFe.addBand(BandKind::ColumnHeader, "rlbCabecalhoItens",
                              G::alturaTitulo + kAlturaCabecalhoColunas + 1);
    rlbCabecalhoItens = &cab;
    rllTituloItens = &adicionarTexto(cab, "rlbTituloItens", "DADOS DO PRODUTO / SERVIÇOS", 0, 1,
                                     G::larguraMoldura, 9, ClasseCampo::TituloBloco, 6, true);
    const double topo = G::alturaTitulo;
    const double altura = kAlturaCabecalhoColunas;
    adicionarMoldura(cab, "rlsMolduraCabecalhoItens", 0, topo, G::larguraMoldura, altura);
    // By default a legend fills the row between y topo + 1 and the row's bottom, centred both
    // ways.
    const auto legenda = [&](std::string nome, std::string texto, double x, double largura,
                             double y = G::alturaTitulo + 1,
                             double h = kAlturaCabecalhoColunas - 2) -> Label & {
        Label &l = adicionarTexto(cab, std::move(nome), std::move(texto), x, y, largura, h,
                                  ClasseCampo::Legenda, 6, false, HAlign::Center);
        l.valign = VAlign::Center;
        return l;
    };
    const auto divisor = [&](std::string nome, double x) -> Shape & {
        return adicionarLinhaVertical(cab, std::move(nome), x, topo, altura);
    };
    // The code, quantity, unit value and total legends start empty, so their text is not set here.
    rllLegendaCodigo = &legenda("rlsLegendaCodigo", "", 1, 54);
    rlsDivisorCodigoCabecalho = &divisor("rlsDivisorCodigo", 56);
    rllLegendaDescricao = &legenda("rlsLegendaDescricao", "", 58, kXNcm - 60);
    divisor("rlsDivisorNcm", kXNcm);
    legenda("rlsLegendaNcm", "NCM / SH", kXNcm, kXCst - kXNcm);
    divisor("rlsDivisorCst", kXCst);
    rllLegendaCst = &legenda("rlsLegendaCst", "CST", kXCst, kXCfop - kXCst);
    divisor("rlsDivisorCfop", kXCfop);
    legenda("rlsLegendaCfop", "CFOP", kXCfop, kXUnidade - kXCfop);
    divisor("rlsDivisorUnidade", kXUnidade);
    legenda("rlsLegendaUnidade", "UNID.", kXUnidade, 359 - kXUnidade);
    divisor("rlsDivisorQuantidade", 359);
    rllLegendaQuantidade = &legenda("rlsLegendaQuantidade", "", 359, 45);
    rlsDivisorUnitarioCabecalho = &divisor("rlsDivisorValorUnitario", 404);
    rllLegendaValorUnitario = &legenda("rlsLegendaValorUnitario", "", 405, 50);
    rlsDivisorTotalCabecalho = &divisor("rlsDivisorValorTotal", 455);
    rllLegendaValorTotal = &legenda("rlsLegendaValorTotal", "", 455, 52);
    rlsDivisorDescontoCabecalho = &divisor("rlsDivisorDesconto", kXDesconto);
    rllLegendaDesconto =
        &legenda("rlsLegendaDesconto", "DESCONTO", kXDesconto, kXBaseIcms - kXDesconto);
    divisor("rlsDivisorBaseIcms", kXBaseIcms);
    legenda("rlsLegendaBaseIcms", "BASE\r\nCÁLC. ICMS", kXBaseIcms, kXValorIcms - kXBaseIcms);
    divisor("rlsDivisorValorIcms", kXValorIcms);
    legenda("rlsLegendaValorIcms", "VALOR\r\nI.C.M.S.", kXValorIcms, kXValorIpi - kXValorIcms);
    divisor("rlsDivisorValorIpi", kXValorIpi);
    legenda("rlsLegendaValorIpi", "VALOR\r\nI.P.I.", kXValorIpi, kXAliqIcms - kXValorIpi);
    divisor("rlsDivisorAliquotas", kXAliqIcms);
    // ALÍQUOTAS takes the upper 10 units. A line at topo + 12 separates it from the ICMS and IPI
    // legends below, and the IPI divider only spans the lower part.
    legenda("rlsLegendaAliquotas", "ALÍQUOTAS", kXAliqIcms, G::larguraMoldura - kXAliqIcms,
            topo + 1, 10);
    adicionarLinhaHorizontal(cab, "rlsLinhaAliquotas", kXAliqIcms, topo + 12,
                             G::larguraMoldura - kXAliqIcms);
    legenda("rlsLegendaAliqIcms", "ICMS", kXAliqIcms, kXAliqIpi - kXAliqIcms, topo + 13, 10);
    adicionarLinhaVertical(cab, "rlsDivisorAliqIpi", kXAliqIpi, topo + 12, altura - 12);
    legenda("rlsLegendaAliqIpi", "IPI", kXAliqIpi, G::larguraMoldura - kXAliqIpi, topo + 13, 10);

    // Item records.
    subItens = &RLNFe.body().addGroup("subItens");
    subItens->next = [this](int n) { return subItensDataRecord(n); };
    Band &item = subItens->addDetail("rlbItens", 12);
    rlbItens = &item;
    item.beforePrint = [this](Band &b, BandContext &ctx) { rlbItensBeforePrint(b, ctx); };
    item.afterPrint = [this](Band &b, BandContext &ctx) { rlbItensAfterPrint(b, ctx); };
    LinhaItem &l = linhaItem;
    // A borderless, hidden fill covering the whole 12-high row.
    l.fundo = &adicionarMoldura(item, "rlsFundoItem", 0, 0, G::larguraMoldura, 12);
    l.fundo->outline = false;
    l.fundo->visible = false;
    l.codigo = &textoItem(item, "txtCodigo", HAlign::Left);
    l.descricao = &textoItem(item, "txtDescricao", HAlign::Left);
    l.ncm = &textoItem(item, "txtNCM", HAlign::Center);
    l.cst = &textoItem(item, "txtCST", HAlign::Center);
    l.cfop = &textoItem(item, "txtCFOP", HAlign::Center);
    l.unidade = &textoItem(item, "txtUnidade", HAlign::Center);
    l.quantidade = &textoItem(item, "txtQuantidade", HAlign::Right);
    l.valorUnitario = &textoItem(item, "txtValorUnitario", HAlign::Right);
    l.valorTotal = &textoItem(item, "txtValorTotal", HAlign::Right);
    l.desconto = &textoItem(item, "txtValorDesconto", HAlign::Right);
    l.baseIcms = &textoItem(item, "txtBaseICMS", HAlign::Right);
    l.valorIcms = &textoItem(item, "txtValorICMS", HAlign::Right);
    l.valorIpi = &textoItem(item, "txtValorIPI", HAlign::Right);
    l.aliquotaIcms = &textoItem(item, "txtAliqICMS", HAlign::Right);
    l.aliquotaIpi = &textoItem(item, "txtAliqIPI", HAlign::Right);
    // The texts are listed in left-to-right column order.
    l.textos = {l.codigo,   l.descricao,  l.ncm,           l.cst,          l.cfop,
                l.unidade,  l.quantidade, l.valorUnitario, l.valorTotal,   l.desconto,
                l.baseIcms, l.valorIcms,  l.valorIpi,      l.aliquotaIcms, l.aliquotaIpi};
    // Sixteen dividers: a left edge, one per column from code to IPI rate, and a right edge. All
    // are created at x 0 and 12 high.
    for (const char *nome :
         {"rlsItemEsquerda", "rlsItemCodigo", "rlsItemNcm", "rlsItemCst", "rlsItemCfop",
          "rlsItemUnidade", "rlsItemQuantidade", "rlsItemValorUnitario", "rlsItemValorTotal",
          "rlsItemDesconto", "rlsItemBaseIcms", "rlsItemValorIcms", "rlsItemValorIpi",
          "rlsItemAliqIcms", "rlsItemAliqIpi", "rlsItemDireita"})
        l.divisores.push_back(&adicionarLinhaVertical(item, nome, 0, 0, 12));
    // The row's bottom rule is a thin grey line, 0.5 wide.
    l.base = &adicionarLinhaHorizontal(item, "rlsItemBase", 0, 12, G::larguraMoldura);
    l.base->penWidth = 0.5;
    l.base->penColor = QColor(0x90, 0x90, 0x90);

    // The additional product info is a second detail band of the same group, with its own left,
    // right and bottom lines.
    Band &infAd = subItens->addDetail("RLBandInfAd", 12);
    RLBandInfAd = &infAd;
    rlmInfAdProduto = &textoItem(infAd, "rlmObsItem", HAlign::Left);
    linhasInfAd = {&adicionarLinhaVertical(infAd, "rlsInfAdEsquerda", 0, 0, 12),
                   &adicionarLinhaVertical(infAd, "rlsInfAdDireita", G::larguraMoldura, 0, 12),
                   &adicionarLinhaHorizontal(infAd, "rlsInfAdBase", 0, 12, G::larguraMoldura)};
    infAd.beforePrint = [this](Band &b, BandContext &ctx) { RLBandInfAdBeforePrint(b, ctx); };
}

// The continuation band is a hidden Summary band. Its frame is four separate lines, the top one
// under the title and the base one at y 27.
void TfrlDANFeRLRetrato::criarRodape() {
    // Continuation of the additional data, after the items.
    Band &cont = RLNFe.addBand(BandKind::Summary, "rlbContinuacaoInformacoesComplementares", 30);
    rlbContinuacaoInformacoesComplementares = &cont;
    cont.visible = false;
    cont.beforePrint = [this](Band &b, BandContext &ctx) {
        rlbContinuacaoInformacoesComplementaresBeforePrint(b, ctx);
    };
    adicionarTexto(cont, "rllContinuacao", "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES", 0, 1,
                   G::larguraMoldura, 9, ClasseCampo::TituloBloco, 6, true);
    rlmContinuacao = &adicionarMemo(cont, "rlmContinuacao", 3, G::alturaTitulo + 2,
                                    G::larguraMoldura - 6, 10, ClasseCampo::DadosAdicionais, 8);
    molduraContinuacao = {
        &adicionarLinhaHorizontal(cont, "rlsContinuacaoTopo", 0, G::alturaTitulo,
                                  G::larguraMoldura),
        &adicionarLinhaHorizontal(cont, "rlsContinuacaoBase", 0, 27, G::larguraMoldura),
        &adicionarLinhaVertical(cont, "rlsContinuacaoEsquerda", 0, G::alturaTitulo, 16),
        &adicionarLinhaVertical(cont, "rlsContinuacaoDireita", G::larguraMoldura, G::alturaTitulo,
                                16)};

    // Service tax, page 1.
    Band &issqn = RLNFe.addBand(BandKind::PageFooter, "rlbISSQN", 0);
    rlbISSQN = &issqn;
    gradeISSQN = montarBloco(issqn, kBlocoISSQN, 0, 30);
    issqn.height = gradeISSQN.base() + 2;

    // Additional data, page 1.
    Band &dados = RLNFe.addBand(BandKind::PageFooter, "rlbDadosAdicionais", 0);
    rlbDadosAdicionais = &dados;
    dados.beforePrint = [this](Band &b, BandContext &ctx) {
        rlbDadosAdicionaisBeforePrint(b, ctx);
    };
    adicionarTexto(dados, "rllTituloDadosAdicionais", "DADOS ADICIONAIS", 0, 1, G::larguraMoldura,
                   9, ClasseCampo::TituloBloco, 6, true);
    const double topo = G::alturaTitulo;
    // The frame holds the caption row, the 120-high memos and 3 units of padding.
    const double alturaQuadro = G::alturaLegenda + kAlturaCaixaDadosAdicionais + 3;
    rlsMolduraDadosAdicionais = &adicionarMoldura(dados, "rlsMolduraDadosAdicionais", 0, topo,
                                                  G::larguraMoldura, alturaQuadro);
    rlsDivisorDadosAdicionais = &adicionarLinhaVertical(dados, "rlsDivisorDadosAdicionais",
                                                        kXReservadoFisco, topo, alturaQuadro);
    // The homologation mark lies beneath the texts of the block, in a pale
    // grey, so that the texts over it stay readable.
    rllHomologacao = &adicionarTexto(dados, "rllHomologacao", "", 0, topo + 50, G::larguraMoldura,
                                     24, ClasseCampo::Outro, 14, true, HAlign::Center);
    rllHomologacao->font.color = QColor(0xD0, 0xD0, 0xD0);
    rllHomologacao->valign = VAlign::Center;
    rllHomologacao->visible = false;
    adicionarTexto(dados, "rllInformacoesComplementares", "INFORMAÇÕES COMPLEMENTARES", 2, topo + 1,
                   300, G::alturaLegenda, ClasseCampo::Legenda);
    adicionarTexto(dados, "rllReservadoFisco", "RESERVADO AO FISCO", kXReservadoFisco + 2, topo + 1,
                   200, G::alturaLegenda, ClasseCampo::Legenda);
    rlmDadosAdicionais = &adicionarMemo(
        dados, "rmObsComplementares", 2, topo + 1 + G::alturaLegenda, kLarguraCaixaDadosAdicionais,
        kAlturaCaixaDadosAdicionais, ClasseCampo::DadosAdicionais, 8);
    rlmReservadoFisco =
        &adicionarMemo(dados, "rlmReservadoFisco", kXReservadoFisco + 2,
                       topo + 1 + G::alturaLegenda, G::larguraMoldura - kXReservadoFisco - 4,
                       kAlturaCaixaDadosAdicionais, ClasseCampo::DadosAdicionais, 8);
    // The user and system labels sit just under the frame. They overlap between x 320 and 420; the
    // system label is right-aligned.
    const double rodape = topo + alturaQuadro + 1;
    rllUsuario =
        &adicionarTexto(dados, "rllUsuario", "", 0, rodape, 420, 10, ClasseCampo::Outro, 6);
    rllSistema = &adicionarTexto(dados, "rllSistema", "", 320, rodape, 420, 10, ClasseCampo::Outro,
                                 6, false, HAlign::Right);
    // The band ends 11 below the footer row, which holds its 10-high labels.
    dados.height = rodape + 11;
}

// --- Page hooks ------------------------------------------------------------------------

bool TfrlDANFeRLRetrato::subItensDataRecord(int registro) {
    // Record numbers start at 1, so FNumItem is the zero-based item index. Past the last item, or
    // at once when there are no items, no record is given.
    if (registro > fpNFe->Det.Count())
        return false;
    FNumItem = registro - 1;
    return true;
}

void TfrlDANFeRLRetrato::rlbReciboHeaderBeforePrint(Band &, BandContext &contexto) {
    // Each stub band prints on page 1 only.
    contexto.print = contexto.page == 1;
}

void TfrlDANFeRLRetrato::rlbReciboHeaderBarraBeforePrint(Band &, BandContext &contexto) {
    contexto.print = contexto.page == 1;
}

void TfrlDANFeRLRetrato::rlbDivisaoReciboBeforePrint(Band &, BandContext &contexto) {
    contexto.print = contexto.page == 1;
}

// From page 2 on, this hides the page-1 footers and the footer stub bands. It shows the item
// header only when there are items, and then under the continuation title.
void TfrlDANFeRLRetrato::rlbEmitenteBeforePrint(Band &, BandContext &contexto) {
    // The key barcode is placed after the status text, so it is drawn in
    // front of it on every page.
    if (contexto.page < 2)
        return;
    rlbISSQN->visible = false;
    rlbDadosAdicionais->visible = false;
    // A stub in the page footer prints on page 1 only: no room kept for it.
    for (Band *b : {canhotos[1].padrao, canhotos[1].barra, canhotos[1].divisao})
        b->visible = false;
    if (fpNFe->Det.Count() == 0) {
        rlbCabecalhoItens->visible = false;
    } else {
        rlbCabecalhoItens->visible = true;
        rllTituloItens->text = "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS";
    }
    // The watermark goes back to its fixed top, because only page 1 centres it between the blocks.
    rliMarcaDagua1->top = 300;
}

void TfrlDANFeRLRetrato::rlbContinuacaoInformacoesComplementaresBeforePrint(Band &,
                                                                            BandContext &contexto) {
    // Unless the settings allow the continuation on page 1, it is pushed to a new page when it
    // would start there.
    if (!fpDANFe->ImprimeContinuacaoDadosAdicionaisPrimeiraPagina && contexto.page == 1)
        contexto.newPageBefore = true;
}

void TfrlDANFeRLRetrato::rlbDadosAdicionaisBeforePrint(Band &, BandContext &) {
    // Page positions of the item header and of this band: the bands above
    // the item header and the footers from this band down keep their
    // heights on page 1.
    double topoCabecalho = 0;
    // The break leaves only the inner loop. Because the item header is a ColumnHeader band, the
    // last kind listed, the sum ends there as well.
    for (BandKind tipo : {BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader})
        for (Band *b : RLNFe.bands(tipo)) {
            if (b == rlbCabecalhoItens)
                break;
            if (b->visible)
                topoCabecalho += b->height;
        }
    double rodapes = 0;
    bool abaixo = false;
    for (Band *b : RLNFe.bands(BandKind::PageFooter)) {
        // Once rlbDadosAdicionais is reached, abaixo stays true. That way this band and every
        // footer after it, such as the footer stub, are summed.
        abaixo = abaixo || b == rlbDadosAdicionais;
        if (abaixo && b->visible)
            rodapes += b->height;
    }
    const report::PageSetup &pagina = RLNFe.page;
    // Printable page height, from the page size minus the top and bottom margins, converted from
    // millimetres.
    const double altura =
        report::mmToUnits(pagina.heightMm() - pagina.marginTopMm - pagina.marginBottomMm);
    const double topoDados = altura - rodapes;
    const double meio = std::floor((topoDados - topoCabecalho) / 2);
    // The watermark is centred in the gap between the item header and the additional data.
    // Example: header top 400 and data top 900 give meio 250, and with a height of 234 the top is
    // 400 + 250 − 117 = 533.
    rliMarcaDagua1->top = topoCabecalho + meio - std::floor(rliMarcaDagua1->height / 2);
}

// --- Registration ----------------------------------------------------------------------

namespace {

// Registers the portrait factory under mdRetrato during static initialisation. The flag exists
// only to run the lambda.
[[maybe_unused]] const bool kRegistrado = [] {
    TfrlDANFeRL::RegistrarModelo(TModeloDANFeRL::mdRetrato,
                                 [] { return std::make_unique<TfrlDANFeRLRetrato>(); });
    return true;
}();

} // namespace

} // namespace orvo
