#pragma once
// How a list shows a student whose hours run low: the row on a warm background, the
// hours left in its tooltip. The same in every window, so a desk learns it once.
#include <QColor>
#include <QString>
#include <cstdint>

namespace qinghe {

inline QColor low_hours_colour() { return QColor(255, 214, 153); }

inline QString hours_left_tooltip(int64_t left) {
    return QString::fromUtf8("剩余 %1 课时").arg(static_cast<qlonglong>(left));
}

}  // namespace qinghe
