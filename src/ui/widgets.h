#pragma once
// Small helpers that build a window from its fixed layout: each control at its given
// position and size, with its name as objectName.
#include <QString>
#include <QWidget>

namespace qinghe {

template <typename W>
W* place(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// The font every window uses: a CJK sans-serif face at 12 pixels.
void apply_application_font();

}  // namespace qinghe
