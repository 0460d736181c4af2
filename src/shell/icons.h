#pragma once
// The pictures the program draws itself: the toolbar's image strip and the logo.
#include <QList>
#include <QPixmap>

namespace qinghe {

// Images of the toolbar strip, in strip order.
enum class ToolbarImage { CheckIn = 0, Recharge = 1, Students = 2, Unused = 3, Query = 4, Settings = 5 };
inline constexpr int kToolbarImageCount = 6;

// The six images of the strip, each `size` x `size` logical pixels.
QList<QPixmap> toolbar_image_strip(int size = 16);
// The program's logo: a rice seedling on a green rounded square.
QPixmap logo_picture(int size = 30);

}  // namespace qinghe
