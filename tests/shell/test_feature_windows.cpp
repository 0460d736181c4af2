// Opening, bringing back, closing and placing the feature windows from the toolbar.
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "shell_fixture.h"

namespace qinghe::testing {
namespace {

// What the stand-in windows did, shared by all of them in one test.
struct Journal {
    // Indexed by int(feature), so each array needs a slot for each of the five features in kAll.
    // made counts constructions, created counts created() calls and shown counts show events,
    // which lets a test tell a reused window from a new one.
    int made[5] = {};
    int created[5] = {};
    int shown[5] = {};
    std::vector<Feature> moved;  // every move after created, in order
};

// A feature window that logs to the shared Journal, places itself under the main window in
// created(), and with closes_itself shuts itself inside created() to model a window that gives up
// before it is ever shown.
class StandIn final : public FeatureWindow {
public:
    StandIn(AppContext& context, Feature feature, Journal& journal, bool closes_itself)
        : FeatureWindow(context, feature, "StandIn"), journal_(journal), closes_itself_(closes_itself) {
        ++journal_.made[int(feature)];
    }
    void created() override {
        ++journal_.created[int(feature())];
        place_under_main();
        // The window closes while still being created; the tests expect its show count to stay 0
        // afterwards.
        if (closes_itself_) close_window();
        // Set only after placement, so any move that placing it causes stays out of moved, and
        // moved holds only the moves that follow the main window.
        ready_ = true;
    }

protected:
    void showEvent(QShowEvent* event) override {
        ++journal_.shown[int(feature())];
        FeatureWindow::showEvent(event);
    }
    void moveEvent(QMoveEvent* event) override {
        if (ready_) journal_.moved.push_back(feature());
        FeatureWindow::moveEvent(event);
    }

private:
    Journal& journal_;
    bool closes_itself_;
    bool ready_ = false;
};

constexpr Feature kAll[] = {Feature::CheckIn, Feature::Recharge, Feature::Students, Feature::Query,
                            Feature::Settings};

// Delivers posted DeferredDelete events at once, so windows scheduled for deletion when they
// closed are really gone before the next check. Without it the QPointer and findChildren checks
// would still see them, because these tests run no event loop.
void destroy_closed_windows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FeatureWindows : public ShellTest {
protected:
    MainWindow& start(bool closing_windows = false) {
        folder.create_all();
        MainWindow& w = make_window();
        for (Feature f : kAll) {
            w.set_factory(f, [this, f, closing_windows](AppContext& c) -> FeatureWindow* {
                return new StandIn(c, f, journal, closing_windows);
            });
        }
        EXPECT_TRUE(w.created());
        w.show();
        return w;
    }
    // A real mouse click, so the press travels through the toolbar button's own signal rather than
    // calling the handler directly.
    void click(MainWindow& w, int item) {
        QTest::mouseClick(w.工具条1->button(item), Qt::LeftButton);
    }

    Journal journal;
};

TEST_F(FeatureWindows, EachButtonOpensItsWindowUnderTheMainWindow) {
    MainWindow& w = start();
    const std::pair<int, Feature> buttons[] = {{ToolbarItem::CheckIn, Feature::CheckIn},
                                               {ToolbarItem::Recharge, Feature::Recharge},
                                               {ToolbarItem::Students, Feature::Students},
                                               {ToolbarItem::Query, Feature::Query},
                                               {ToolbarItem::Settings, Feature::Settings}};
    for (auto [item, feature] : buttons) {
        click(w, item);
        FeatureWindow* opened = w.open_window(feature);
        ASSERT_NE(opened, nullptr) << item;
        EXPECT_EQ(opened->feature(), feature);
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(opened->parentWidget(), &w);
        EXPECT_TRUE(opened->isWindow());
        // Placement rule: the same x as the main window and a top edge 120 pixels below the main
        // window's.
        EXPECT_EQ(opened->pos(), QPoint(w.x(), w.y() + 120));
        // Without a caption of its own it shows the program's name, not the executable's.
        EXPECT_EQ(opened->windowTitle(), "青禾班务通");
        EXPECT_EQ(opened->windowHandle()->title(), "青禾班务通");
    }
    // Separators (the even numbers) and unknown numbers open nothing.
    for (int item : {0, 2, 4, 6, 8, 10, -1}) w.toolbar_item_clicked(item);
    // One construction per feature shows that the separator and unknown numbers built nothing.
    for (Feature f : kAll) EXPECT_EQ(journal.made[int(f)], 1);
}

TEST_F(FeatureWindows, ASecondPressOpensNoSecondWindow) {
    MainWindow& w = start();
    click(w, ToolbarItem::Students);
    FeatureWindow* first = w.open_window(Feature::Students);
    click(w, ToolbarItem::Students);
    w.toolbar_item_clicked(ToolbarItem::Students);
    // The third press, sent straight to the handler, still returns the same object.
    EXPECT_EQ(w.open_window(Feature::Students), first);
    EXPECT_EQ(journal.made[int(Feature::Students)], 1);
    EXPECT_EQ(journal.created[int(Feature::Students)], 1);
    // Exactly one StandIn child, so no hidden second instance was built and then discarded.
    EXPECT_EQ(w.findChildren<StandIn*>().size(), 1);

    // A minimised window is restored.
    first->showMinimized();
    // Asserted first, so the restore check below cannot pass trivially.
    ASSERT_TRUE(first->isMinimized());
    click(w, ToolbarItem::Students);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(journal.made[int(Feature::Students)], 1);
}

TEST_F(FeatureWindows, AClosedWindowIsDestroyedAndOpensAnew) {
    MainWindow& w = start();
    click(w, ToolbarItem::Recharge);
    QPointer<FeatureWindow> first = w.open_window(Feature::Recharge);
    ASSERT_TRUE(first);
    first->close();
    // Lookup stops returning the window as soon as it closes, before deletion, so it does not
    // depend on the object being destroyed.
    EXPECT_EQ(w.open_window(Feature::Recharge), nullptr);  // no longer open at once
    destroy_closed_windows();
    EXPECT_TRUE(first.isNull());

    click(w, ToolbarItem::Recharge);
    FeatureWindow* second = w.open_window(Feature::Recharge);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(journal.made[int(Feature::Recharge)], 2);
    EXPECT_EQ(journal.created[int(Feature::Recharge)], 2);
}

TEST_F(FeatureWindows, AWindowThatClosesItselfWhileCreatedIsNeverShown) {
    MainWindow& w = start(/*closing_windows=*/true);
    click(w, ToolbarItem::Settings);
    EXPECT_EQ(journal.created[int(Feature::Settings)], 1);
    EXPECT_EQ(journal.shown[int(Feature::Settings)], 0);
    EXPECT_EQ(w.open_window(Feature::Settings), nullptr);
    destroy_closed_windows();
    EXPECT_TRUE(w.findChildren<StandIn*>().isEmpty());

    // The next press makes a new one, whose created event runs again.
    click(w, ToolbarItem::Settings);
    EXPECT_EQ(journal.made[int(Feature::Settings)], 2);
    EXPECT_EQ(journal.created[int(Feature::Settings)], 2);
    EXPECT_EQ(journal.shown[int(Feature::Settings)], 0);
    destroy_closed_windows();
    EXPECT_EQ(w.open_window(Feature::Settings), nullptr);
}

TEST_F(FeatureWindows, OpenWindowsFollowTheMainWindowInOrder) {
    MainWindow& w = start();
    // Opened in another order than the one they follow in.
    for (int item : {ToolbarItem::Settings, ToolbarItem::Query, ToolbarItem::Recharge}) click(w, item);
    // Drops the moves recorded while opening, so only those caused by moving the main window are
    // compared.
    journal.moved.clear();

    w.move(310, 205);
    QCoreApplication::processEvents();
    for (Feature f : {Feature::Recharge, Feature::Query, Feature::Settings})
        EXPECT_EQ(w.open_window(f)->pos(), QPoint(310, 325)) << int(f);
    // The windows follow in the order Recharge, Query, Settings, not in the order they were opened
    // (Settings, Query, Recharge).
    EXPECT_EQ(journal.moved,
              (std::vector<Feature>{Feature::Recharge, Feature::Query, Feature::Settings}));

    // A window opened after the move opens at the new place; a closed one stays put.
    QPointer<FeatureWindow> query = w.open_window(Feature::Query);
    query->close();
    destroy_closed_windows();
    click(w, ToolbarItem::CheckIn);
    // CheckIn, opened after the move, takes the main window's current place at the same 120-pixel
    // offset.
    EXPECT_EQ(w.open_window(Feature::CheckIn)->pos(), QPoint(310, 325));
}

TEST_F(FeatureWindows, ClosingTheMainWindowClosesEveryFeatureWindow) {
    MainWindow& w = start();
    click(w, ToolbarItem::CheckIn);
    click(w, ToolbarItem::Students);
    QPointer<FeatureWindow> checkin = w.open_window(Feature::CheckIn);
    QPointer<FeatureWindow> students = w.open_window(Feature::Students);

    w.close_main_window();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.open_window(Feature::CheckIn), nullptr);
    EXPECT_EQ(w.open_window(Feature::Students), nullptr);
    destroy_closed_windows();
    EXPECT_TRUE(checkin.isNull());
    EXPECT_TRUE(students.isNull());
    // close_main_window hides the window and closes the feature windows but reports no exit
    // status, unlike the close button below.
    EXPECT_TRUE(exit_statuses.empty());
}

TEST_F(FeatureWindows, ClosingTheMainWindowEndsTheEventLoop) {
    MainWindow& w = start();
    click(w, ToolbarItem::Settings);
    // Queued with no delay, so the close runs inside the event loop started below.
    QTimer::singleShot(0, &w, [&w] { w.close_main_window(); });
    // A guard against hanging, far beyond the time the close needs.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    // A status of 0 means the close ended the loop. If the guard timer had fired instead, exec
    // would return 1.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(w.open_window(Feature::Settings), nullptr);
}

TEST_F(FeatureWindows, CloseButtonEndsTheProcessWithStatusZero) {
    MainWindow& w = start();
    click(w, ToolbarItem::CheckIn);
    click(w, ToolbarItem::Query);
    // Pressing 按钮1 with two feature windows open reports exactly one status, 0, through the exit
    // callback.
    QTest::mouseClick(w.按钮1, Qt::LeftButton);
    EXPECT_EQ(exit_statuses, std::vector<int>{0});
}

}  // namespace
}  // namespace qinghe::testing
