#include "printing/base/dfe_report_fortes.h"

#include "platform/exceptions.h"
#include "platform/report/text_metrics.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orvo {

namespace {

// Beyond this many added blanks a spread stops growing: a font whose blank
// has no width cannot keep the loop going.
constexpr std::size_t kMaxBrancosEspacejados = 1024;

double medir(const TDFeReportFortes::MedidaTexto &medida, const report::FontStyle &fonte,
             std::string_view texto) {
    return medida ? medida(fonte, texto) : report::textWidth(fonte, texto);
}

} // namespace

namespace {

constexpr const char *kNomeMarcaAssinatura = "rllMarcaAssinaturaInvalida";
constexpr const char *kNomeBandaMarcaAssinatura = "rlbMarcaAssinaturaInvalida";
constexpr const char *kNomeMemoMarcaAssinatura = "rlmMarcaAssinaturaInvalida";

// Sizes of the mark: across the middle of the page at most this large and
// never smaller than the least it is read at from a distance; in its own band
// as large as its longest word allows, down to the least size that prints.
constexpr double kMaiorMarcaSobreposta = 28;
constexpr double kMenorMarcaSobreposta = 14;
constexpr double kMaiorMarcaEmBanda = 14;
constexpr double kMenorMarcaEmBanda = 5;
// Blank above and below the mark in its band.
constexpr double kFolgaMarcaEmBanda = 3;

double larguraUtil(const report::Report &relatorio) {
    const report::PageSetup &p = relatorio.page;
    return report::mmToUnits(p.widthMm() - p.marginLeftMm - p.marginRightMm);
}

// The widest word of the mark in `fonte`.
double palavraMaisLarga(const report::FontStyle &fonte, std::string_view texto) {
    double maior = 0;
    while (!texto.empty()) {
        const std::size_t fim = std::min(texto.find(' '), texto.size());
        maior = std::max(maior, report::textWidth(fonte, texto.substr(0, fim)));
        texto.remove_prefix(std::min(fim + 1, texto.size()));
    }
    return maior;
}

// A page wide enough (the A4 forms) carries the mark across its printable
// width in the middle of every page, red and translucent so that the text
// beneath still reads, on one line of at least kMenorMarcaSobreposta points.
// A narrower one (the rolls and labels) gets it in a band of its own at the
// top of every page, on as many lines as it needs, where it covers nothing.
void PosicionarMarcaAssinatura(report::Report &relatorio, report::Label &marca, report::Band &banda,
                               report::Memo &linhas) {
    const bool marcar = marca.visible || banda.visible;
    const double largura = larguraUtil(relatorio);
    marca.font.size = kMaiorMarcaSobreposta;
    while (marca.font.size > kMenorMarcaSobreposta &&
           report::textWidth(marca.font, marca.text) > largura * 0.95)
        marca.font.size -= 1;
    const bool cabe = report::textWidth(marca.font, marca.text) <= largura * 0.95;
    marca.setBounds(0, 0, largura, report::TextMeasure(marca.font).lineHeight());
    marca.visible = marcar && cabe;

    linhas.font.size = kMaiorMarcaEmBanda;
    while (linhas.font.size > kMenorMarcaEmBanda &&
           palavraMaisLarga(linhas.font, linhas.text) > largura)
        linhas.font.size -= 1;
    const report::TextMeasure medida(linhas.font);
    const double altura =
        static_cast<double>(medida.wrap(linhas.text, largura).size()) * medida.lineHeight();
    linhas.setBounds(0, kFolgaMarcaEmBanda, largura, altura);
    banda.height = altura + 2 * kFolgaMarcaEmBanda;
    banda.visible = marcar && !cabe;
}

void AjustarMarcaAssinatura(report::Report &relatorio, bool marcar) {
    auto *existente = relatorio.find<report::Label>(kNomeMarcaAssinatura);
    report::Band *bandaExistente = relatorio.findBand(kNomeBandaMarcaAssinatura);
    if (existente && bandaExistente) {
        // Which of the two shows is chosen once the paper is known.
        existente->visible = marcar;
        bandaExistente->visible = marcar;
        return;
    }
    if (!marcar)
        return;
    report::Label &marca = relatorio.addOverlay<report::Label>(kNomeMarcaAssinatura, true);
    marca.text = TDFeReportFortes::kMarcaAssinaturaInvalida;
    marca.font.bold = true;
    marca.font.color = QColor(220, 0, 0, 150);
    marca.align = report::HAlign::Center;
    report::Band &banda =
        relatorio.addBand(report::BandKind::PageHeader, kNomeBandaMarcaAssinatura, 0);
    report::Memo &linhas = banda.add<report::Memo>(kNomeMemoMarcaAssinatura);
    linhas.text = marca.text;
    linhas.font.bold = true;
    linhas.font.color = QColor(220, 0, 0);
    linhas.align = report::HAlign::Center;
    linhas.autoGrow = false;
    // Placed once the template's start hook has set paper and margins.
    auto anterior = std::move(relatorio.beforePrint);
    relatorio.beforePrint = [anterior = std::move(anterior), &marca, &banda,
                             &linhas](report::Report &r) {
        if (anterior)
            anterior(r);
        PosicionarMarcaAssinatura(r, marca, banda, linhas);
    };
}

} // namespace

void TDFeReportFortes::AjustarReport(report::Report &relatorio, report::PrinterPort &impressora,
                                     const TOrvoDFeReport &config) {
    AjustarMarcaAssinatura(relatorio, config.MarcarAssinaturaInvalida);
    relatorio.showProgress = config.MostraStatus;
    relatorio.showPrintDialog = config.MostraSetup && !config.MostraPreview;
    if (config.NumCopias() <= 0)
        return;
    if (!config.Impressora.empty() && config.Impressora != impressora.printerName())
        impressora.selectPrinter(config.Impressora);
    if (impressora.supportsDuplex())
        impressora.setDuplex(false);
    if (impressora.copies() != config.NumCopias())
        impressora.setCopies(config.NumCopias());
}

void TDFeReportFortes::AjustarMargem(report::Report &relatorio, const TOrvoDFeReport &config) {
    relatorio.page.marginTopMm = config.MargemSuperior;
    relatorio.page.marginBottomMm = config.MargemInferior;
    relatorio.page.marginLeftMm = config.MargemEsquerda;
    relatorio.page.marginRightMm = config.MargemDireita;
}

void TDFeReportFortes::AjustarFiltroPDF(report::PdfWriter &filtro, const TOrvoDFeReport &config,
                                        const std::string &arquivo) {
    const std::string nome = trim(arquivo);
    if (nome.empty())
        throw EOrvoException("Erro ao gerar PDF. Arquivo não informado");
    std::filesystem::path caminho(nome);
    if (!caminho.has_parent_path()) {
        caminho = std::filesystem::path(config.PastaPrograma) / caminho;
    } else {
        const std::filesystem::path pasta = caminho.parent_path();
        if (!forceDirectories(pasta))
            throw EOrvoException("Erro ao gerar PDF. Diretório: " + pasta.string() +
                                 " não pode ser criado");
    }
    filtro.showProgress = config.MostraStatus;
    filtro.fileName = caminho;
}

void TDFeReportFortes::AjustarFiltroStream(report::PdfWriter &filtro,
                                           const TOrvoDFeReport &config) {
    filtro.showProgress = config.MostraStatus;
}

bool TDFeReportFortes::CarregarLogo(report::Image &imagem, const std::string &logo) {
    imagem.clear();
    const std::string nome = trim(logo);
    if (nome.empty())
        return false;
    std::error_code erro;
    if (std::filesystem::is_regular_file(nome, erro)) {
        if (imagem.loadFile(nome))
            return true;
    } else if (imagem.loadData(logo)) {
        return true;
    }
    imagem.clear();
    return false;
}

void TDFeReportFortes::DiminuirFonteSeNecessario(report::Memo &memo, int tamanhoMinimo,
                                                 const MedidaTexto &medida) {
    const double minimo = std::max(1, tamanhoMinimo);
    report::FontStyle fonte = memo.font;
    try {
        const auto linhas = report::splitParagraphs(memo.text);
        auto larguraTexto = [&] {
            double maior = 0;
            for (const std::string &linha : linhas)
                maior = std::max(maior, medir(medida, fonte, linha));
            return maior;
        };
        while (fonte.size > minimo && larguraTexto() > memo.width)
            fonte.size = std::max(minimo, fonte.size - 1);
    } catch (const std::exception &) {
        // The size reached so far is kept.
    }
    memo.font.size = fonte.size;
}

namespace {

// The code points of a trimmed text spread to `tamanho` characters.
std::string espalhar(const std::vector<std::string> &caracteres, std::size_t tamanho) {
    const std::size_t comprimento = caracteres.size();
    const std::size_t marcas = static_cast<std::size_t>(
        std::count(caracteres.begin(), caracteres.end(), std::string("|")));
    std::string out;
    if (marcas == 0) {
        for (const std::string &c : caracteres)
            out += c;
        if (comprimento < tamanho)
            out.append(tamanho - comprimento, ' ');
        return out;
    }
    // Blanks to share among the marks: each mark gives its own place back.
    const std::size_t brancos = tamanho + marcas > comprimento ? tamanho + marcas - comprimento : 0;
    const std::size_t porMarca = brancos / marcas;
    const std::size_t resto = brancos - marcas * porMarca;
    std::size_t marca = 0;
    for (const std::string &c : caracteres) {
        if (c != "|") {
            out += c;
            continue;
        }
        ++marca;
        // The last `resto` marks get one blank more.
        out.append(porMarca + (marca > marcas - resto ? 1 : 0), ' ');
    }
    return out;
}

} // namespace

std::string TDFeReportFortes::EspalharTexto(const std::string &texto, std::size_t tamanho) {
    return espalhar(utf8CodePoints(trim(utf8Left(texto, tamanho))), tamanho);
}

std::string TDFeReportFortes::EspacejarTextoGrafico(const std::string &texto, double largura,
                                                    const report::FontStyle &fonte,
                                                    const MedidaTexto &medida) {
    // Every size tried is longer than the text, so the text is never cut.
    const std::vector<std::string> caracteres = utf8CodePoints(trim(texto));
    const std::size_t inicio = utf8Length(texto);
    for (std::size_t n = inicio + 1; n <= inicio + kMaxBrancosEspacejados; ++n)
        if (medir(medida, fonte, espalhar(caracteres, n)) >= largura)
            return espalhar(caracteres, n - 1);
    return espalhar(caracteres, inicio + kMaxBrancosEspacejados);
}

void TDFeReportFortes::AjustarLogo(report::Image &imagem, const TExpandeLogoMarcaConfig &config) {
    imagem.scaled = config.Dimensionar;
    imagem.stretch = config.Esticar;
    if (config.Altura > 0 || config.Esquerda > 0 || config.Topo > 0 || config.Largura > 0)
        imagem.setBounds(config.Esquerda, config.Topo, config.Largura, config.Altura);
}

} // namespace orvo
