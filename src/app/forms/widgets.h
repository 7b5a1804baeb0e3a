#pragma once
// Child widgets owned by their Qt parent.

#include <memory>
#include <utility>

class QWidget;

namespace orvo {

// A new widget whose parent owns it from the start (the parent is the last
// constructor argument, as Qt widgets take it).
template <typename W, typename... A> W *Filho(QWidget *pai, A &&...argumentos) {
    auto widget = std::make_unique<W>(std::forward<A>(argumentos)..., pai);
    return widget.release();
}

} // namespace orvo
