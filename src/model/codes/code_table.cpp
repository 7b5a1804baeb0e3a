/*
 * Builds the message raised when an exact code lookup fails, and picks the text at an ordinal from
 * a plain list of texts.
 */
#include "model/codes/code_table.h"

namespace orvo {

namespace codes {

std::string invalidValueMessage(std::string_view typeName, std::string_view s) {
    std::string msg = "Valor string inválido para ";
    msg.append(typeName);
    msg.append(": ");
    msg.append(s);
    return msg;
}

} // namespace codes

std::string TextoPorOrdinal(int ordinal, std::span<const std::string_view> texts) {
    // A negative ordinal, or one past the end of the list, gives the empty text.
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= texts.size())
        return {};
    return std::string(texts[static_cast<std::size_t>(ordinal)]);
}

} // namespace orvo
