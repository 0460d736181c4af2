#include "ui/widgets.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace qinghe {

QFrame* place_frame(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* frame = place(new QFrame(parent), name, x, y, w, h);
    frame->setFrameShape(QFrame::Box);
    return frame;
}

QLabel* place_label(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
    return place(new QLabel(caption, parent), name, x, y, w, h);
}

QLabel* place_label(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    return place_label(parent, name, QString::fromUtf8(caption), x, y, w, h);
}

QPushButton* place_button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
    return place(new QPushButton(caption, parent), name, x, y, w, h);
}

QPushButton* place_button(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    return place_button(parent, name, QString::fromUtf8(caption), x, y, w, h);
}

void apply_application_font() {
    QFont font = QApplication::font();
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}) {
        const QString name = QString::fromUtf8(family);
        if (installed.contains(name)) {
            font.setFamilies({name});
            break;
        }
    }
    // The fixed layouts are sized for 12-pixel text.
    font.setPixelSize(12);
    QApplication::setFont(font);
}

}  // namespace qinghe
