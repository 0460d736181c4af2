#pragma once
// Small helpers that build a window from its fixed layout: each control at its given
// position and size, with its name as objectName.
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace qinghe {

template <typename W>
W* place(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A frame drawn as a plain box, the container most layouts group their controls in.
QFrame* place_frame(QWidget* parent, const char* name, int x, int y, int w, int h);

// A label showing `caption` (UTF-8 when given as a C string).
QLabel* place_label(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h);
QLabel* place_label(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h);

// A push button showing `caption` (UTF-8 when given as a C string).
QPushButton* place_button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h);
QPushButton* place_button(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h);

// Enter in `box` clicks `button`, the button beside it, whatever the box holds: the
// button's own checks answer an empty or wrong entry. The Enter goes no further.
void click_on_enter(QWidget* box, QPushButton* button);

// The font every window uses: a CJK sans-serif face at 12 pixels.
void apply_application_font();

}  // namespace qinghe
