// A feature window on a screen too low for it: the list gives up the difference, what
// lies below it moves up with its bottom edge, nothing else moves, and what the list
// cannot give scrolls inside a window that stays within the height it was given.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/report_list.h"
#include "ui/widgets.h"
#include "window_fixture.h"

namespace qinghe::testing {
namespace {

// A frame with a title, a list, a button below the list and a note beside it whose
// bottom is 84 pixels above the frame's: the list can give up 84 pixels, no more.
class Drawn final : public FeatureWindow {
public:
    explicit Drawn(AppContext& context) : FeatureWindow(context, Feature::Students, "Drawn") {
        frame = place_frame(this, "外形框1", 8, 8, 784, 684);
        title = place_label(frame, "标签1", "学生", 4, 4, 100, 20);
        list = place(new ReportList(frame), "超级列表框1", 4, 30, 600, 600);
        list->add_column("序号", 50);
        button = place_button(frame, "按钮1", "导出Excel", 500, 640, 70, 24);
        note = place_label(frame, "标签2", "说明", 620, 500, 150, 100);
        hidden = place_label(frame, "标签3", "", 620, 30, 150, 20);
        hidden->hide();
        let_give_height(list);
    }
    void created() override { place_under_main(); }

    QFrame* frame;
    QLabel* title;
    ReportList* list;
    QPushButton* button;
    QLabel* note;
    QLabel* hidden;
};

struct WindowFitTest : WindowTest {
    void SetUp() override { window = windows.open<Drawn>(context); }

    // A control's rectangle in the window's client area, as far as the window is
    // scrolled: where the user sees it.
    QRect in_window(const QWidget* w) const { return QRect(w->mapTo(window, QPoint()), w->size()); }

    Drawn* window = nullptr;
};

TEST_F(WindowFitTest, WhereTheWindowFitsItStaysAsDrawn) {
    for (int most : {700, 1000}) {
        window->fit_height(most);
        EXPECT_EQ(window->size(), QSize(800, 700));
        EXPECT_EQ(window->frame->geometry(), QRect(8, 8, 784, 684));
        EXPECT_EQ(window->list->geometry(), QRect(4, 30, 600, 600));
        EXPECT_EQ(window->button->geometry(), QRect(500, 640, 70, 24));
        EXPECT_EQ(window->scroll_area(), nullptr);
    }
}

TEST_F(WindowFitTest, TooLowTheListGivesUpTheDifferenceAndWhatIsBelowItMovesUp) {
    window->fit_height(650);
    EXPECT_EQ(window->size(), QSize(800, 650));
    EXPECT_EQ(window->frame->geometry(), QRect(8, 8, 784, 634));
    EXPECT_EQ(window->list->geometry(), QRect(4, 30, 600, 550));
    EXPECT_EQ(window->button->geometry(), QRect(500, 590, 70, 24));
    // Beside the list and above it: where they were.
    EXPECT_EQ(window->note->geometry(), QRect(620, 500, 150, 100));
    EXPECT_EQ(window->title->geometry(), QRect(4, 4, 100, 20));
    EXPECT_EQ(window->scroll_area(), nullptr);
}

TEST_F(WindowFitTest, WhatTheListCannotGiveScrollsInsideTheHeightGiven) {
    window->fit_height(500);
    // The list gave what it could: the note beside it still ends inside the frame.
    EXPECT_EQ(window->list->geometry(), QRect(4, 30, 600, 516));
    EXPECT_EQ(window->frame->geometry(), QRect(8, 8, 784, 600));
    EXPECT_EQ(window->button->geometry(), QRect(500, 556, 70, 24));

    QScrollArea* scroll = window->scroll_area();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(window->height(), 500);
    EXPECT_EQ(scroll->geometry(), window->rect());
    // The scroll bar sits beside the 800 pixels, never over them.
    EXPECT_EQ(scroll->viewport()->width(), 800);
    EXPECT_EQ(scroll->widget()->size(), QSize(800, 616));
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 116);
    EXPECT_TRUE(window->frame->isVisible());
    EXPECT_FALSE(window->hidden->isVisible());

    // Scrolled to the end, the button is in view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect button = in_window(window->button);
    EXPECT_TRUE(window->rect().contains(button)) << button.y();
}

TEST_F(WindowFitTest, ARoomierScreenBringsTheLayoutAsDrawnBack) {
    window->fit_height(500);
    window->fit_height(900);
    EXPECT_EQ(window->size(), QSize(800, 700));
    EXPECT_EQ(window->list->geometry(), QRect(4, 30, 600, 600));
    EXPECT_EQ(window->button->geometry(), QRect(500, 640, 70, 24));
    EXPECT_EQ(in_window(window->button), QRect(508, 648, 70, 24));
}

TEST_F(WindowFitTest, PlacedUnderTheMainWindowItTakesTheScreensHeightBelowIt) {
    // The test screen is 1080 pixels high: under a main window at 2 the whole window fits.
    EXPECT_EQ(window->pos(), QPoint(60, 122));
    EXPECT_EQ(window->size(), QSize(800, 700));

    // The main window dragged lower: 1080 - 300 - 120 pixels are left for the window
    // and its frame, which the window system draws as it draws the main window's.
    QWidget* main = windows.main_window();
    main->move(60, 300);
    place_under_main(window, main);
    const int frame = main->frameGeometry().height() - main->height();
    EXPECT_EQ(window->pos(), QPoint(60, 420));
    EXPECT_EQ(window->size(), QSize(800, 660 - frame));
    EXPECT_EQ(window->list->height(), 560 - frame);
    EXPECT_EQ(window->scroll_area(), nullptr);
}

}  // namespace
}  // namespace qinghe::testing
