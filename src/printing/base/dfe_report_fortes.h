#pragma once
// TDFeReportFortes: carries the settings of a print component over to the
// banded report engine, and a few layout helpers the templates share. Class
// operations only; it holds no state.

#include "platform/report/elements.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "printing/base/orvo_dfe_report.h"

#include <functional>
#include <string>
#include <string_view>

namespace orvo {

class TDFeReportFortes {
public:
    TDFeReportFortes() = delete;

    // Drawn width of a text in a font, in layout units.
    using MedidaTexto = std::function<double(const report::FontStyle &, std::string_view)>;

    // Progress window and print dialog of the report; with NumCopias > 0 the
    // named printer, duplex off and the copy count on the printer port; the
    // invalid-signature mark on every page when the component asks for it.
    static void AjustarReport(report::Report &relatorio, report::PrinterPort &impressora,
                              const TOrvoDFeReport &config);
    static void AjustarMargem(report::Report &relatorio, const TOrvoDFeReport &config);
    // The PDF file of the writer: a name without folder goes into the
    // program's folder; a missing folder is created. Raises EOrvoException
    // "Erro ao gerar PDF. Arquivo não informado" for an empty name and
    // "Erro ao gerar PDF. Diretório: <pasta> não pode ser criado".
    static void AjustarFiltroPDF(report::PdfWriter &filtro, const TOrvoDFeReport &config,
                                 const std::string &arquivo);
    static void AjustarFiltroStream(report::PdfWriter &filtro, const TOrvoDFeReport &config);
    // Loads the logo from the file it names or, when no such file exists,
    // from the text's own bytes. False (and an empty image) when nothing
    // could be loaded.
    static bool CarregarLogo(report::Image &imagem, const std::string &logo);
    // Lowers the memo's font a point at a time, down to `tamanhoMinimo`
    // (at least 1), while its widest line is wider than the memo.
    static void DiminuirFonteSeNecessario(report::Memo &memo, int tamanhoMinimo,
                                          const MedidaTexto &medida = {});
    // Spreads a text whose columns are separated by "|" with blanks, so that
    // its drawn width comes as close to `largura` as possible from below.
    static std::string EspacejarTextoGrafico(const std::string &texto, double largura,
                                             const report::FontStyle &fonte,
                                             const MedidaTexto &medida = {});
    static void AjustarLogo(report::Image &imagem, const TExpandeLogoMarcaConfig &config);

    // The text spread to exactly `tamanho` characters: "|" marks become runs
    // of blanks whose lengths differ by at most one (the longer ones last);
    // without marks it is padded on the right.
    static std::string EspalharTexto(const std::string &texto, std::size_t tamanho);

    static constexpr const char *kMarcaAssinaturaInvalida = "DOCUMENTO COM ASSINATURA INVÁLIDA";
};

} // namespace orvo
