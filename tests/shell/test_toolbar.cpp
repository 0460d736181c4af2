// The main window's controls and its toolbar: what is shown, where, and what fits.
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include "shell/icons.h"
#include "shell_fixture.h"

namespace qinghe::testing {
namespace {

using MainWindowLayout = ShellTest;

// The window's title, its 800 x 120 size and its place at 50, 50 are checked first. Then each
// named child is looked up by object name and compared with its QRect, given as x, y, width,
// height: the toolbar, for example, starts at y = 42 and is 374 wide and 28 high.
TEST_F(MainWindowLayout, ControlsSitAtTheirPlacesWithTheirTexts) {
    folder.create_all();
    MainWindow& w = make_window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("青禾班务通"));
    EXPECT_EQ(w.size(), QSize(800, 120));
    EXPECT_EQ(w.pos(), QPoint(50, 50));

    struct Control {
        const char* name;
        QRect geometry;
    };
    const Control controls[] = {{"透明标签1", {64, 9, 184, 28}}, {"标签1", {264, 19, 114, 16}},
                                {"图片框1", {18, 8, 30, 30}},     {"按钮1", {732, 8, 52, 27}},
                                {"工具条1", {0, 42, 374, 28}}};
    // The Chinese object names are UTF-8 literals, so they are converted before findChild.
    // ASSERT_NE ends the test on a missing child before its geometry is read.
    for (const Control& c : controls) {
        const auto* widget = w.findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
    EXPECT_EQ(w.透明标签1->text(), QStringLiteral("青禾班务通"));
    EXPECT_FALSE(w.透明标签1->autoFillBackground());
    EXPECT_EQ(w.标签1->text(), QStringLiteral("墨林 专用版"));
    EXPECT_FALSE(w.图片框1->pixmap().isNull());
    EXPECT_EQ(w.按钮1->text(), QStringLiteral("关闭"));
}

// One settings row and the captions of the toolbar buttons expected to show for it, in toolbar
// order.
struct SwitchCase {
    SettingsRow row;
    std::vector<QString> shown;
};

TEST_F(MainWindowLayout, SwitchedOffFeaturesLoseTheirButtons) {
    const QString checkin = QStringLiteral("上课打卡"), recharge = QStringLiteral("课时充值"),
                  students = QStringLiteral("学生管理"), query = QStringLiteral("查询统计"),
                  settings = QStringLiteral("系统设置");
    // Only the four feature switches are set; the settings button has no switch and ends every
    // expected list.
    auto row = [](bool check_in, bool recharge, bool students, bool query) {
        return SettingsRow{.check_in = check_in, .recharge = recharge, .students = students,
                           .query = query};
    };
    // The cases are all on, all off, the two alternating patterns, and everything on except the
    // query.
    const SwitchCase cases[] = {
        {row(true, true, true, true), {checkin, recharge, students, query, settings}},
        {row(false, false, false, false), {settings}},
        {row(false, true, false, true), {recharge, query, settings}},
        {row(true, false, true, false), {checkin, students, settings}},
        {row(true, true, true, false), {checkin, recharge, students, settings}},
    };
    for (const SwitchCase& c : cases) {
        DataFolder data;  // a fresh folder per case
        data.create_all(false);
        write_settings(data, c.row);
        MainWindow& w = make_window();
        ASSERT_TRUE(w.created());
        // Streaming the four flags names the failing case; the bools print as 0 or 1, so "1010" is
        // the fourth case.
        EXPECT_EQ(shown_buttons(*w.工具条1), c.shown)
            << c.row.check_in << c.row.recharge << c.row.students << c.row.query;
        // The separators always stay.
        for (int item : {0, 2, 4, 6, 8}) EXPECT_FALSE(w.工具条1->is_item_hidden(item)) << item;
    }
}

// Every shown item lies inside the toolbar's 374 x 28, next to the one before it
// (a hidden button leaves no gap), and each button is wide enough for its image and
// its whole text in the CJK font.
void expect_items_fit(const Toolbar& toolbar) {
    // Child geometry is relative to the toolbar, so the toolbar's own 374 x 28 is the area. next_x
    // is where the next shown item must start. For example, an item at x 0 with width 8 has
    // right() 7, so the next one must start at 8.
    const QRect area(0, 0, 374, 28);
    int next_x = 0;
    for (int item = 0; item < toolbar.item_count(); ++item) {
        if (toolbar.is_item_hidden(item)) continue;
        const QWidget* widget = toolbar.item_widget(item);
        EXPECT_TRUE(area.contains(widget->geometry())) << "item " << item;
        EXPECT_EQ(widget->x(), next_x) << "item " << item;
        next_x = widget->geometry().right() + 1;
        if (const QAbstractButton* b = toolbar.button(item)) {
            // The width a button needs is its image, the gap, and the advance of its caption in
            // the button's own font.
            const int needed = Toolbar::kImageSize + Toolbar::kImageTextGap +
                               b->fontMetrics().horizontalAdvance(b->text());
            EXPECT_GE(b->width(), needed) << b->text().toStdString();
        }
    }
}

// With a default SettingsRow written, all five feature buttons are expected to be visible.
TEST_F(MainWindowLayout, ShownButtonsFitInTheToolbarWithTheCjkFont) {
    folder.create_all(false);
    write_settings(folder, {});
    MainWindow& w = make_window();
    ASSERT_TRUE(w.created());
    // isVisible() is true only once the widget and all its parents are shown, so the window must
    // be shown first.
    w.show();

    const QAbstractButton* first = w.工具条1->button(ToolbarItem::CheckIn);
    // QFontInfo reports the font actually matched, not the one asked for.
    const QFontInfo font(first->font());
    EXPECT_EQ(font.family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(font.pixelSize(), 12);
    // A four-character CJK caption at 12 pixels, each glyph about one em wide, spans at least 48
    // pixels.
    EXPECT_GE(first->fontMetrics().horizontalAdvance(first->text()), 4 * 12)
        << "the CJK glyphs were not measured";

    // Ten items: the five buttons and the five separators, which sit at indices 0, 2, 4, 6 and 8.
    EXPECT_EQ(w.工具条1->item_count(), 10);
    expect_items_fit(*w.工具条1);
    for (int item : {ToolbarItem::CheckIn, ToolbarItem::Recharge, ToolbarItem::Students, ToolbarItem::Query,
                     ToolbarItem::Settings})
        EXPECT_TRUE(w.工具条1->item_widget(item)->isVisible());

    // After hiding, the rest moves up and still fits.
    w.工具条1->hide_item(ToolbarItem::Recharge);
    // With two buttons hidden, expect_items_fit checks that the remaining items close up with no
    // gaps.
    w.工具条1->hide_item(ToolbarItem::Query);
    expect_items_fit(*w.工具条1);
    // The separators on either side of the hidden button now touch.
    EXPECT_EQ(w.工具条1->item_widget(ToolbarItem::Recharge + 1)->x(),
              w.工具条1->item_widget(ToolbarItem::Recharge - 1)->geometry().right() + 1);
}

// Both the window and every descendant widget must have an empty tooltip.
TEST_F(MainWindowLayout, NoControlHasATooltip) {
    folder.create_all();
    MainWindow& w = make_window();
    ASSERT_TRUE(w.created());
    EXPECT_TRUE(w.toolTip().isEmpty());
    for (const QWidget* child : w.findChildren<QWidget*>())
        EXPECT_TRUE(child->toolTip().isEmpty()) << child->objectName().toStdString();
}

// Each pair of images is compared once by their QImage contents (j < i), which is 15 comparisons
// for 6 images.
TEST_F(MainWindowLayout, TheImageStripHasSixDistinctImages) {
    folder.create_all();
    make_window();
    const QList<QPixmap> strip = toolbar_image_strip(16);
    ASSERT_EQ(strip.size(), 6);
    for (int i = 0; i < strip.size(); ++i) {
        EXPECT_FALSE(strip[i].isNull()) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(strip[i].toImage(), strip[j].toImage()) << i << " and " << j;
    }
}

}  // namespace
}  // namespace qinghe::testing
