// Run by screen_fit.sh under Xvfb at one screen size (QT_QPA_PLATFORM=xcb): the main
// window and each feature window opened from its toolbar as the program does it, and
// every control of every window (each tab of a tab control in turn) checked to lie
// within the screen's available area, uncut by the frames it lies in, or on the
// canvas of a scroll area that lies within that area.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "checkin/checkin_window.h"
#include "data_folder.h"
#include "query/query_window.h"
#include "recharge/recharge_window.h"
#include "scripted_dialogs.h"
#include "settings/settings_window.h"
#include "shell/main_window.h"
#include "shell/toolbar.h"
#include "students/student_window.h"
#include "ui/clock.h"

namespace qinghe::testing {
namespace {

template <typename W>
FeatureFactory factory() {
    return [](AppContext& context) -> FeatureWindow* { return new W(context); };
}

bool is_control(const QWidget* w) {
    const QString name = w->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !name.startsWith(QLatin1String("fit_"));
}

QString name_of(const QWidget* w) { return w->objectName(); }

// Checks the controls shown now: each inside every frame it lies in, up to the window
// or the scroll area's canvas, and that inside the available area.
void check_shown_controls(FeatureWindow* window, const QRect& available) {
    QScrollArea* scroll = window->scroll_area();
    QWidget* top = scroll ? scroll->widget() : window;
    const QRect top_on_screen =
        scroll ? QRect(scroll->viewport()->mapToGlobal(QPoint()), scroll->viewport()->size())
               : QRect(window->mapToGlobal(QPoint()), window->size());
    EXPECT_TRUE(available.contains(top_on_screen)) << name_of(window).toStdString();
    if (scroll) EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "cut off at the side";

    int checked = 0;
    for (QWidget* control : top->findChildren<QWidget*>()) {
        if (!is_control(control) || !control->isVisible()) continue;
        ++checked;
        for (QWidget* frame = control->parentWidget(); frame != nullptr; frame = frame->parentWidget()) {
            const QRect in_frame(control->mapTo(frame, QPoint()), control->size());
            EXPECT_TRUE(frame->rect().contains(in_frame))
                << name_of(window).toStdString() << ": " << name_of(control).toStdString() << " cut by "
                << name_of(frame).toStdString();
            if (frame == top) break;
        }
        if (!scroll) {
            const QRect on_screen(control->mapToGlobal(QPoint()), control->size());
            EXPECT_TRUE(available.contains(on_screen))
                << name_of(window).toStdString() << ": " << name_of(control).toStdString() << " at "
                << on_screen.y() << "+" << on_screen.height() << " below " << available.bottom();
        }
    }
    // Controls were found at all: the smallest page (课时预警) has a few, every window more.
    EXPECT_GE(checked, 3) << name_of(window).toStdString();
}

TEST(ScreenFit, EveryControlOfEveryWindowCanBeReached) {
    DataFolder data;
    data.create_all();
    ScriptedDialogs dialogs;
    FixedClock clock{make_datetime(2024, 3, 1, 9, 0, 0)};
    MainWindow main(dialogs, clock, [](int) {});
    main.set_factory(Feature::CheckIn, factory<CheckInWindow>());
    main.set_factory(Feature::Recharge, factory<RechargeWindow>());
    main.set_factory(Feature::Students, factory<StudentWindow>());
    main.set_factory(Feature::Query, factory<QueryWindow>());
    main.set_factory(Feature::Settings, factory<SettingsWindow>());
    ASSERT_TRUE(main.created());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // A window manager tells the frame it gives a window a little after showing it.
    if (const char* framed = getenv("SCREEN_FIT_FRAMED"); framed && *framed) {
        const QDeadlineTimer deadline(10000);
        while (main.frameGeometry().height() <= main.height() && !deadline.hasExpired()) QTest::qWait(20);
        ASSERT_GT(main.frameGeometry().height(), main.height()) << "the window manager gave no frame";
    }

    const QRect available = main.screen()->availableGeometry();
    std::cout << "screen " << main.screen()->geometry().width() << " x " << main.screen()->geometry().height()
              << ", available " << available.width() << " x " << available.height() << std::endl;
    if (const char* expected = getenv("SCREEN_FIT_AVAILABLE"); expected && *expected)
        ASSERT_EQ(QStringLiteral("%1x%2").arg(available.width()).arg(available.height()), QString(expected));
    EXPECT_TRUE(available.contains(main.frameGeometry()));

    const std::pair<int, Feature> buttons[] = {{ToolbarItem::CheckIn, Feature::CheckIn},
                                               {ToolbarItem::Recharge, Feature::Recharge},
                                               {ToolbarItem::Students, Feature::Students},
                                               {ToolbarItem::Query, Feature::Query},
                                               {ToolbarItem::Settings, Feature::Settings}};
    for (auto [item, feature] : buttons) {
        QTest::mouseClick(main.工具条1->button(item), Qt::LeftButton);
        FeatureWindow* window = main.open_window(feature);
        ASSERT_NE(window, nullptr) << item;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        SCOPED_TRACE(name_of(window).toStdString());
        std::cout << name_of(window).toStdString() << ": " << window->width() << " x " << window->height()
                  << (window->scroll_area() ? ", scrolls" : "") << std::endl;
        EXPECT_TRUE(available.contains(window->frameGeometry()));

        const auto tabs = window->findChildren<QTabWidget*>();
        if (tabs.isEmpty()) check_shown_controls(window, available);
        for (QTabWidget* tab : tabs) {
            for (int i = 0; i < tab->count(); ++i) {
                tab->setCurrentIndex(i);
                check_shown_controls(window, available);
            }
        }
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace qinghe::testing
