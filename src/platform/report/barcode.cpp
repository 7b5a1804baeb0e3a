/*
 * Turns a text into a BarcodeMatrix with libzint. encodeBarcode fills a zint_symbol, encodes the
 * bytes, then copies the packed module bits into a row-major grid of bools, adding a one-module
 * quiet zone around QR codes. The symbol is owned by a unique_ptr whose deleter calls
 * ZBarcode_Delete, so it is freed on return and when an EOrvoException is thrown.
 */
#include "platform/report/barcode.h"

#include "platform/exceptions.h"

#include <zint.h>

#include <memory>
#include <string>

namespace orvo::report {

namespace {

struct ZintSymbolDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbolPtr = std::unique_ptr<zint_symbol, ZintSymbolDeleter>;

// Rows of encoded_data hold one bit per module, least significant bit first.
bool moduleIsSet(const zint_symbol &symbol, int row, int column) {
    // Example: column 10 sits in byte 1 (10 >> 3), bit 2 (10 & 7).
    return ((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

} // namespace

BarcodeMatrix encodeBarcode(BarcodeType type, std::string_view text, QrEccLevel ecc) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // The byte-order mark is dropped only for QR codes; Code 128 gets the text as given.
    if (type == BarcodeType::QrCode && text.substr(0, kBom.size()) == kBom)
        text.remove_prefix(kBom.size());

    ZintSymbolPtr symbol(ZBarcode_Create());
    if (!symbol)
        throw EOrvoException("Erro ao gerar código de barras: sem memória");
    symbol->symbology = type == BarcodeType::Code128 ? BARCODE_CODE128 : BARCODE_QRCODE;
    symbol->input_mode = DATA_MODE; // bytes as given: UTF-8 stays UTF-8
    symbol->show_hrt = 0;
    if (type == BarcodeType::QrCode && ecc != QrEccLevel::Default)
        symbol->option_1 = static_cast<int>(ecc); // 1 = L ... 4 = H
    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(text.data()),
                        static_cast<int>(text.size()));
    // Return values below ZINT_ERROR are warnings and still yield a symbol.
    if (result >= ZINT_ERROR)
        throw EOrvoException(std::string("Erro ao gerar código de barras: ") + symbol->errtxt);

    const int quiet = type == BarcodeType::QrCode ? 1 : 0;
    // Code 128 is read from its first row only, which the layout stretches over the box height.
    const int rows = type == BarcodeType::Code128 ? 1 : symbol->rows;
    BarcodeMatrix matrix;
    matrix.width = symbol->width + 2 * quiet;
    matrix.height = rows + 2 * quiet;
    // Example: a 21-module QR symbol becomes 23 x 23, all light, with the dark modules copied in
    // shifted one module right and down.
    matrix.dark.assign(static_cast<std::size_t>(matrix.width * matrix.height), false);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < symbol->width; ++x)
            if (moduleIsSet(*symbol, y, x))
                matrix.dark[static_cast<std::size_t>((y + quiet) * matrix.width + x + quiet)] =
                    true;
    return matrix;
}

} // namespace orvo::report
