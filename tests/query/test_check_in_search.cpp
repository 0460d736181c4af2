// "打卡记录": the window as a whole, and the check-in searches by number, by name and
// by a range of days.
#include <QTabWidget>

#include "ui/excel_export.h"
#include "query_fixture.h"
#include "ui/subject_picker.h"

namespace qinghe::testing {
namespace {

// The six check-ins sit on either side of the day edges around 2024-03-01: the last second of the
// leap day, midnight and 23:59:59 of March 1, and midnight of March 2. The range searches below
// use them to show that both ends of a day are kept and nothing beyond them. The window is opened
// last, after all the rows are added.
struct CheckInSearch : QueryWindowTest {
    void SetUp() override {
        data.create_all();
        data.add("学科.edb", {Value::text("语文")});
        data.add("学科.edb", {Value::text("数学")});
        data.add("打卡.edb", check_in(1001, "张三", "男", "语文", make_datetime(2024, 2, 29, 23, 59, 59)));
        data.add("打卡.edb", check_in(1010, "李四", "女", "数学", make_datetime(2024, 3, 1, 0, 0, 0)));
        data.add("打卡.edb", check_in(1001, "张三", "男", "数学", make_datetime(2024, 3, 1, 23, 59, 59)));
        data.add("打卡.edb", check_in(2001, "张小三", "男", "语文", make_datetime(2024, 3, 2, 0, 0, 0)));
        // Another student of the same name, and a number stored a hair off 1001.
        data.add("打卡.edb", check_in(3001, "张三", "女", "语文", make_datetime(2024, 3, 2, 8, 30, 0)));
        // The number searches bracket the tolerance: "1001" lists this row beside the exact 1001s,
        // while "1001.0000002", about 2e-7 away, finds nothing. So the window lies between 5e-8
        // and 2e-7. The list shows the stored digits, not 1001.
        data.add("打卡.edb", check_in(1001.00000005, "张三", "男", "语文", make_datetime(2024, 3, 3, 9, 0, 5)));
        open_window();
    }
};

TEST_F(CheckInSearch, TheWindowOpensWithItsTabsEmptyListsAndTodayInThePickers) {
    EXPECT_EQ(window->objectName(), "QueryWindow");
    EXPECT_EQ(window->size(), QSize(800, 700));
    // The count is checked with ASSERT so the tabText calls below are never run on an index past
    // the last tab.
    ASSERT_EQ(window->选择夹1->count(), 5);
    EXPECT_EQ(window->选择夹1->tabText(0), "打卡记录");
    EXPECT_EQ(window->选择夹1->tabText(1), "充值记录");
    EXPECT_EQ(window->选择夹1->tabText(2), "学科查询");
    EXPECT_EQ(window->选择夹1->tabText(3), "课时预警");
    EXPECT_EQ(window->选择夹1->tabText(4), "统计图");
    // Each tab's controls sit on its canvas, placed in the tab control's coordinates.
    EXPECT_EQ(window->分组框1->parentWidget(), window->打卡记录页);
    EXPECT_EQ(window->超级列表框充值->parentWidget(), window->充值记录页);
    EXPECT_EQ(window->外形框2->parentWidget(), window->学科查询页);
    // These are fixed pixel rectangles, so any change to the layout of the first tab must update
    // them.
    EXPECT_EQ(window->超级列表框打卡->geometry(), QRect(5, 150, 770, 525));
    EXPECT_EQ(window->按钮打卡时间->geometry(), QRect(642, 20, 80, 24));
    // The totals at the bottom of a tab are inside the tab control, not cut off below
    // its page.
    window->选择夹1->setCurrentIndex(2);
    for (const QWidget* total : {window->标签课时总计, window->标签剩余总计}) {
        // This equality holds only while the page canvas sits at the tab control's own origin, so
        // the labels' geometry is already in tab-control coordinates.
        EXPECT_EQ(total->mapTo(window->选择夹1, QPoint()), total->geometry().topLeft());
        // If the labels hung below the page, the visible part would be shorter than the label and
        // the sizes would differ.
        const QRect shown = total->visibleRegion().boundingRect();
        EXPECT_EQ(shown.size(), total->size()) << total->objectName().toStdString();
    }
    window->选择夹1->setCurrentIndex(0);

    EXPECT_EQ(headers(window->超级列表框打卡),
              (std::vector<std::string>{"序号", "识别学号", "姓名", "性别", "学科", "打卡时间"}));
    EXPECT_EQ(headers(window->超级列表框充值),
              (std::vector<std::string>{"序号", "识别学号", "姓名", "性别", "学科", "充值课时", "充值时间"}));
    EXPECT_EQ(headers(window->超级列表框学科), (std::vector<std::string>{"序号", "识别学号", "姓名", "性别",
                                                                      "当前学科", "学科课时", "已用课时", "剩余课时"}));
    for (const ReportList* list : {window->超级列表框打卡, window->超级列表框充值, window->超级列表框学科})
        EXPECT_EQ(list->row_count(), 0);
    // Each list offers its export in the context menu.
    for (auto [list, subject] : {std::pair{window->超级列表框打卡, "打卡记录"}, std::pair{window->超级列表框充值, "充值记录"},
                                 std::pair{window->超级列表框学科, "课时余额"}}) {
        // The exporter is looked up as a child object of the list. ASSERT stops the loop before a
        // null pointer is read.
        const ExcelExport* exporter = list->findChild<ExcelExport*>();
        ASSERT_NE(exporter, nullptr);
        EXPECT_EQ(exporter->subject(), QString::fromUtf8(subject));
    }

    // 2024-03-01 is today in these tests; the low-hours export name carries the same date.
    for (const QDateEdit* picker : {window->日期框1, window->日期框2, window->日期框3, window->日期框4})
        EXPECT_EQ(picker->date(), QDate(2024, 3, 1)) << picker->objectName().toStdString();
    EXPECT_EQ(item_texts(window->组合框学科查询), (QStringList{"语文", "数学"}));
    // An index of -1 means the box lists both subjects but none is chosen yet.
    EXPECT_EQ(window->组合框学科查询->currentIndex(), -1);
}

TEST_F(CheckInSearch, ByNumberWithSpacesRemovedAndEqualWithinTheTolerance) {
    // The spaces inside and around the number are removed before it is compared. Rows come in the
    // order they were stored, and 3001 is left out even though that student is also named 张三.
    retype(window->编辑框学号, " 10 01 ");
    press(window->按钮打卡学号);
    EXPECT_EQ(list_rows(window->超级列表框打卡),
              (Rows{{"1", "1001", "张三", "男", "语文", "2024年2月29日23时59分59秒"},
                    {"2", "1001", "张三", "男", "数学", "2024年3月1日23时59分59秒"},
                    {"3", "1001.00000005", "张三", "男", "语文", "2024年3月3日9时0分5秒"}}));
}

TEST_F(CheckInSearch, ANumberThatFindsNothingSaysSo) {
    // The four inputs are text that is no number, a number with no rows, one just outside the
    // tolerance, and one beyond the range of a double. Each one gives the information box rather
    // than a refusal, and each one empties the list.
    for (const char* typed : {"abc", "1002", "1001.0000002", "1e999"}) {
        SCOPED_TRACE(typed);
        retype(window->编辑框学号, typed);
        // The box is expected before the press because press checks that every expected box has
        // come.
        dialogs.expect_information(kNothingFound);
        press(window->按钮打卡学号);
        EXPECT_EQ(window->超级列表框打卡->row_count(), 0);
    }
}

TEST_F(CheckInSearch, AnEmptyBoxIsRefusedAndTheRowsStay) {
    retype(window->编辑框学号, "1010");
    press(window->按钮打卡学号);
    const Rows before = list_rows(window->超级列表框打卡);
    ASSERT_EQ(before.size(), 1u);

    // The full-width space U+3000 counts as blank, the same as an ASCII space.
    retype(window->编辑框学号, QString::fromUtf8(" \u3000 "));
    dialogs.expect_warning("请输入学号！");
    press(window->按钮打卡学号);
    for (const char* typed : {"", "   "}) {
        // A blank name is refused even though a name with other text keeps its spaces (see " 张三"
        // below).
        retype(window->编辑框姓名, typed);
        dialogs.expect_warning("请输入姓名！");
        press(window->按钮打卡姓名);
    }
    EXPECT_EQ(list_rows(window->超级列表框打卡), before);
}

TEST_F(CheckInSearch, ByNameAsTypedAnywhereInTheName) {
    struct Case {
        const char* typed;
        std::vector<std::string> numbers;  // of the rows listed, in order
    };
    const Case cases[] = {
        {"三", {"1001", "1001", "2001", "3001", "1001.00000005"}},
        {"张三", {"1001", "1001", "3001", "1001.00000005"}},
        {"李", {"1010"}},
        {" 张三", {}},   // a leading space is part of the keyword
        {"张 三", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        retype(window->编辑框姓名, QString::fromUtf8(c.typed));
        if (c.numbers.empty()) dialogs.expect_information(kNothingFound);
        press(window->按钮打卡姓名);
        EXPECT_EQ(column(window->超级列表框打卡, 1), c.numbers);
        std::vector<std::string> numbered;
        // The number in the first column starts again at 1 on each search.
        for (size_t i = 1; i <= c.numbers.size(); ++i) numbered.push_back(std::to_string(i));
        EXPECT_EQ(column(window->超级列表框打卡, 0), numbered);
    }
}

TEST_F(CheckInSearch, ByWholeDaysWithBothEndsIncluded) {
    struct Case {
        QDate start, end;
        std::vector<std::string> times;
    };
    const Case cases[] = {
        {QDate(2024, 3, 1), QDate(2024, 3, 1), {"2024年3月1日", "2024年3月1日23时59分59秒"}},
        {QDate(2024, 2, 29), QDate(2024, 3, 2),
         {"2024年2月29日23时59分59秒", "2024年3月1日", "2024年3月1日23时59分59秒", "2024年3月2日",
          "2024年3月2日8时30分"}},
        {QDate(2024, 3, 4), QDate(2024, 12, 31), {}},
        {QDate(2024, 3, 2), QDate(2024, 3, 1), {}},  // start after end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString() + " " + c.end.toString(Qt::ISODate).toStdString());
        window->日期框1->setDate(c.start);
        window->日期框2->setDate(c.end);
        if (c.times.empty()) dialogs.expect_information(kNothingFound);
        press(window->按钮打卡时间);
        EXPECT_EQ(column(window->超级列表框打卡, 5), c.times);
    }
}

TEST_F(CheckInSearch, AMissingFileEmptiesTheListAndShowsItsBox) {
    retype(window->编辑框姓名, "张");
    press(window->按钮打卡姓名);
    ASSERT_GT(window->超级列表框打卡->row_count(), 0);
    // The file is removed only after a search that found rows. This shows that the error clears an
    // earlier result.
    data.remove("打卡.edb");
    dialogs.expect_missing_file("没有找到打卡数据库！");
    press(window->按钮打卡姓名);
    EXPECT_EQ(window->超级列表框打卡->row_count(), 0);
}

TEST_F(CheckInSearch, NothingIsWritten) {
    const Rows check_ins = data.rows("打卡.edb"), recharges = data.rows("充值.edb");
    retype(window->编辑框学号, "1001");
    press(window->按钮打卡学号);
    retype(window->编辑框姓名, "张");
    press(window->按钮打卡姓名);
    // Only the start is moved; the end picker still holds today.
    window->日期框1->setDate(QDate(2024, 1, 1));
    press(window->按钮打卡时间);
    EXPECT_EQ(data.rows("打卡.edb"), check_ins);
    EXPECT_EQ(data.rows("充值.edb"), recharges);
}

// Enter in each search box runs the search beside it, refusals included; the other
// tabs' boxes are the same wiring.
TEST_F(CheckInSearch, EnterInASearchBoxRunsItsSearch) {
    retype(window->编辑框学号, "1010");
    QTest::keyClick(window->编辑框学号, Qt::Key_Return);
    EXPECT_EQ(column(window->超级列表框打卡, 2), std::vector<std::string>{"李四"});

    retype(window->编辑框姓名, "张小");
    // The keypad's Enter key works the same as Return.
    QTest::keyClick(window->编辑框姓名, Qt::Key_Enter);
    EXPECT_EQ(column(window->超级列表框打卡, 2), std::vector<std::string>{"张小三"});

    retype(window->编辑框姓名, "");
    dialogs.expect_warning("请输入姓名！");
    QTest::keyClick(window->编辑框姓名, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(column(window->超级列表框打卡, 2), std::vector<std::string>{"张小三"});
}

}  // namespace
}  // namespace qinghe::testing
