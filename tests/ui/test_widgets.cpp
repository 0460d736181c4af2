// The layout helpers: place() and the application font every window is sized for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "ui/widgets.h"

namespace qinghe {
namespace {

TEST(Widgets, PlaceSetsNameAndGeometry) {
    QWidget window;
    // place hands back the pointer it was given, typed as that widget, so it can wrap a new
    // expression; the window, as parent, owns the button.
    auto* button = place(new QPushButton("上 课", &window), "按钮上课", 10, 20, 70, 25);
    EXPECT_EQ(button->objectName(), "按钮上课");
    EXPECT_EQ(button->geometry(), QRect(10, 20, 70, 25));
    EXPECT_EQ(window.findChild<QPushButton*>("按钮上课"), button);
}

TEST(Widgets, PlacedFrameLabelAndButtonCarryTheirCaptions) {
    QWidget window;
    QFrame* frame = place_frame(&window, "外形框1", 4, 5, 790, 690);
    EXPECT_EQ(frame->frameShape(), QFrame::Box);
    EXPECT_EQ(frame->geometry(), QRect(4, 5, 790, 690));
    QLabel* label = place_label(frame, "标签1", "学科管理", 54, 12, 87, 24);
    EXPECT_EQ(label->text(), "学科管理");
    EXPECT_EQ(label->parentWidget(), frame);
    // A null QString caption gives a label with empty text.
    EXPECT_EQ(place_label(frame, "标签时间", QString(), 1, 2, 3, 4)->text(), "");
    QPushButton* button = place_button(frame, "按钮添加", "添加", 680, 60, 64, 24);
    EXPECT_EQ(button->text(), "添加");
    EXPECT_EQ(button->objectName(), "按钮添加");
    EXPECT_EQ(window.findChild<QPushButton*>("按钮添加"), button);
}

TEST(Widgets, ApplicationFontIsCjkAtTwelvePixels) {
    // The test reads the result back from QApplication::font, so the setting applies to the whole
    // application and not to one widget.
    apply_application_font();  // as the program's main does
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), 12);
    // The family is checked only where that font is installed, while the 12-pixel size is checked
    // on every machine.
    if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
        EXPECT_EQ(QFontInfo(font).family(), "WenQuanYi Micro Hei");
    }
    // A newly made button reports 12 pixels, so new widgets pick up the application font.
    EXPECT_EQ(QFontInfo(QPushButton().font()).pixelSize(), 12);
}

}  // namespace
}  // namespace qinghe
