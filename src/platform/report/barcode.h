#pragma once
// Code 128 and QR symbols as module matrices (libzint), for drawing as vector
// rectangles.

#include <string_view>
#include <vector>

namespace orvo::report {

enum class BarcodeType { Code128, QrCode };

// Error-correction level of a QR code; Default leaves it to the encoder.
enum class QrEccLevel { Default, L, M, Q, H };

struct BarcodeMatrix {
    int width = 0;  // modules across
    int height = 0; // modules down (1 for Code 128)
    std::vector<bool> dark;

    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
};

// Encodes `text`. Code 128 takes the text as it stands (digit pairs go to
// subset C); a QR code takes the text's UTF-8 bytes without byte-order mark
// and carries a quiet zone of one module. Raises EOrvoException
// ("Erro ao gerar código de barras: " + the encoder's reason) for a text the
// symbol cannot hold.
BarcodeMatrix encodeBarcode(BarcodeType type, std::string_view text,
                            QrEccLevel ecc = QrEccLevel::Default);

} // namespace orvo::report
