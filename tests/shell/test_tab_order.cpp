// Tab goes through every window's controls in the order they stand on the screen,
// each input before the button that acts on it.
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "checkin/checkin_window.h"
#include "query/query_window.h"
#include "recharge/recharge_window.h"
#include "settings/settings_window.h"
#include "students/student_window.h"
#include "window_fixture.h"

namespace qinghe::testing {
namespace {

struct TabOrder : WindowTest {
    void SetUp() override { data.create_all(); }

    // The names of the controls Tab reaches from `first`, until it comes back round.
    static QStringList tab_chain(FeatureWindow* window, QWidget* first) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        first->setFocus(Qt::TabFocusReason);
        QStringList names;
        for (int i = 0; i < 60; ++i) {
            QWidget* at = QApplication::focusWidget();
            if (at == nullptr) break;
            // An editable picker's text field stands for the picker.
            if (at->objectName().isEmpty() && at->parentWidget()) at = at->parentWidget();
            if (i > 0 && at == first) break;
            names << at->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return names;
    }
};

// Left to right, top to bottom, frame by frame; a list after the box that fills it.
TEST_F(TabOrder, FollowsTheScreenWithEachInputBeforeItsButton) {
    // Each window closes before the next opens: Tab goes round the active window only.
    auto* checkin = windows.open<CheckInWindow>(context);
    EXPECT_EQ(tab_chain(checkin, checkin->组合框学科), QStringList({"组合框学科", "按钮上课", "超级列表框上课"}));
    checkin->close();

    auto* recharge = windows.open<RechargeWindow>(context);
    EXPECT_EQ(tab_chain(recharge, recharge->编辑框关键字),
              QStringList({"编辑框关键字", "按钮查询", "超级列表框学生", "超级列表框学科", "组合框学科", "编辑框课时",
                           "按钮充值"}));
    recharge->close();

    auto* students = windows.open<StudentWindow>(context);
    EXPECT_EQ(tab_chain(students, students->编辑框姓名),
              QStringList({"编辑框姓名", "组合框性别", "编辑框学校", "编辑框电话", "编辑框备注", "按钮添加", "按钮删除",
                           "按钮全部学生", "按钮导入", "编辑框关键字", "按钮查找", "超级列表框学生", "按钮1"}));
    students->close();

    // A date picker takes a Tab for each of its parts (year, month, day).
    auto* query = windows.open<QueryWindow>(context);
    QStringList query_chain = tab_chain(query, query->选择夹1->tabBar());
    query_chain.removeDuplicates();
    EXPECT_EQ(query_chain, QStringList({"qt_tabwidget_tabbar", "编辑框学号", "按钮打卡学号", "编辑框姓名", "按钮打卡姓名",
                                        "日期框1", "日期框2", "按钮打卡时间", "超级列表框打卡"}));
    query->close();

    // The password boxes are off until "启用密码" is chosen.
    auto* settings = windows.open<SettingsWindow>(context);
    EXPECT_EQ(tab_chain(settings, settings->选择列表框学科),
              QStringList({"选择列表框学科", "编辑框学科", "按钮学科添加", "按钮学科删除", "选择框打卡", "选择框充值",
                           "选择框管理", "选择框查询", "单选框启用", "选择框登陆", "按钮保存", "按钮1",
                           "数值框课时提醒", "编辑框学校名称"}));
}

}  // namespace
}  // namespace qinghe::testing
