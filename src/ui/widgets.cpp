#include "ui/widgets.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace qinghe {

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
