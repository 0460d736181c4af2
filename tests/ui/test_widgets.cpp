// The layout helpers: place() and the application font every window is sized for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>

#include "ui/widgets.h"

namespace qinghe {
namespace {

TEST(Widgets, PlaceSetsNameAndGeometry) {
    QWidget window;
    auto* button = place(new QPushButton("上 课", &window), "按钮上课", 10, 20, 70, 25);
    EXPECT_EQ(button->objectName(), "按钮上课");
    EXPECT_EQ(button->geometry(), QRect(10, 20, 70, 25));
    EXPECT_EQ(window.findChild<QPushButton*>("按钮上课"), button);
}

TEST(Widgets, ApplicationFontIsCjkAtTwelvePixels) {
    apply_application_font();  // as the program's main does
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), 12);
    if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
        EXPECT_EQ(QFontInfo(font).family(), "WenQuanYi Micro Hei");
    }
    EXPECT_EQ(QFontInfo(QPushButton().font()).pixelSize(), 12);
}

}  // namespace
}  // namespace qinghe
