// Opening the recharge window, its student list, the name search, choosing the shown
// student and the clock label.
#include <QFrame>
#include <QHeaderView>
#include <QTimer>

#include "ui/excel_export.h"
#include "recharge_fixture.h"
#include "store/record_store.h"
#include "ui/student_list_host.h"

namespace qinghe::testing {
namespace {

// The message shown whenever the student file cannot be opened, whether on opening, searching or
// choosing.
const QString kNoStudentFile = "没有找到学生数据库！";

struct StudentLookup : RechargeTest {
    // Five students; only the second and the fourth have 小 in their names.
    void add_five_students() {
        // Students added with false show as 女, the others as 男, in the shown-student checks below.
        add_student(10001, "张三");
        add_student(10002, "李小明", false);
        add_student(10003, "王五");
        add_student(10004, "小红", false);
        add_student(10005, "赵六");
    }
    void delete_student(int32_t number) {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学生.edb"));
        // Takes the first record with that number; deleting and then purging removes it from the
        // file itself, not just marking it.
        ASSERT_TRUE(store.find_next({Condition::number_equals("学号", number)}));
        ASSERT_TRUE(store.delete_record());
        ASSERT_TRUE(store.purge_deleted());
        store.close_file();
    }
    void search(RechargeWindow* w, const QString& keyword) {
        // Cleared first so the new keyword is not typed after the old one.
        w->编辑框关键字->clear();
        type_text(w->编辑框关键字, keyword);
        click(w->按钮查询);
    }
};

TEST_F(StudentLookup, EveryControlSitsAtItsPlaceUnderItsName) {
    RechargeWindow* window = open_window();
    // Both lists offer their export in the context menu.
    for (auto [list, subject] : {std::pair{window->超级列表框学生, "充值学生名单"}, std::pair{window->超级列表框学科, "学生学科课时"}}) {
        // Each list carries its own export object, whose subject names what it exports.
        const ExcelExport* exporter = list->findChild<ExcelExport*>();
        ASSERT_NE(exporter, nullptr);
        EXPECT_EQ(exporter->subject(), QString::fromUtf8(subject));
    }
    // Each rectangle is relative to the parent named beside it.
    expect_placed(window, {
        {"外形框1", "RechargeWindow", {8, 8, 300, 680}},
        {"标签18", "外形框1", {16, 8, 88, 24}},
        {"编辑框关键字", "外形框1", {110, 8, 106, 24}},
        {"按钮查询", "外形框1", {223, 8, 60, 24}},
        {"超级列表框学生", "外形框1", {4, 40, 292, 635}},
        {"外形框2", "RechargeWindow", {312, 8, 480, 176}},
        {"标签1", "外形框2", {42, 39, 72, 25}},
        {"标签学号", "外形框2", {121, 37, 239, 30}},
        {"标签3", "外形框2", {44, 99, 72, 25}},
        {"标签姓名", "外形框2", {121, 98, 151, 30}},
        {"标签5", "外形框2", {298, 99, 72, 25}},
        {"标签性别", "外形框2", {376, 98, 55, 30}},
        {"外形框3", "RechargeWindow", {312, 188, 480, 500}},
        {"超级列表框学科", "外形框3", {8, 7, 464, 184}},
        {"标签9", "外形框3", {12, 198, 64, 24}},
        {"标签总计", "外形框3", {68, 198, 72, 24}},
        {"标签11", "外形框3", {176, 198, 53, 24}},
        {"标签已用", "外形框3", {236, 198, 72, 24}},
        {"标签13", "外形框3", {337, 198, 56, 24}},
        {"标签剩余", "外形框3", {394, 198, 72, 24}},
        {"外形框4", "外形框3", {8, 236, 464, 256}},
        {"标签16", "外形框4", {64, 40, 104, 24}},
        {"标签时间", "外形框4", {192, 37, 200, 30}},
        {"标签7", "外形框4", {64, 90, 104, 24}},
        {"组合框学科", "外形框4", {192, 87, 200, 20}},
        {"标签8", "外形框4", {64, 140, 104, 24}},
        {"编辑框课时", "外形框4", {192, 136, 144, 30}},
        {"标签15", "外形框4", {353, 132, 24, 32}},
        {"按钮充值", "外形框4", {288, 192, 104, 32}},
    });
    EXPECT_EQ(window->size(), QSize(800, 700));
    EXPECT_EQ(window->pos(), QPoint(60, 122));
    EXPECT_EQ(window->windowTitle(), "青禾班务通");  // no caption of its own: the program's name

    const std::pair<QLabel*, const char*> captions[] = {
        {window->标签18, "姓名关键字："}, {window->标签1, "学号："},      {window->标签3, "姓名："},
        {window->标签5, "性别："},        {window->标签9, "课时总计："},  {window->标签11, "已用合计："},
        {window->标签13, "剩余合计："},   {window->标签16, "当前时间："}, {window->标签7, "充值学科："},
        {window->标签8, "充值课时："},    {window->标签15, "节"},
    };
    for (const auto& [label, caption] : captions) EXPECT_EQ(label->text(), QString::fromUtf8(caption));
    EXPECT_EQ(window->按钮查询->text(), "查询");
    EXPECT_EQ(window->按钮充值->text(), "充值");
    EXPECT_EQ(window->时钟1->objectName(), "时钟1");
    // Ticks once a second and is already running when the window opens.
    EXPECT_EQ(window->时钟1->interval(), 1000);
    EXPECT_TRUE(window->时钟1->isActive());
    EXPECT_FALSE(window->组合框学科->isEditable());
    // Only the horizontal part is compared, since the alignment may carry vertical bits too.
    EXPECT_EQ(window->编辑框课时->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    struct Column {
        const char* title;
        int width;
        Qt::Alignment alignment;
    };
    const std::pair<ReportList*, std::vector<Column>> lists[] = {
        {window->超级列表框学生, {{"序号", 50, Qt::AlignLeft}, {"识别学号", 100, Qt::AlignLeft}, {"姓名", 130, Qt::AlignHCenter}}},
        {window->超级列表框学科,
         {{"序号", 50, Qt::AlignLeft},
          {"学科", 210, Qt::AlignLeft},
          {"总课时", 100, Qt::AlignRight},
          {"已上", 50, Qt::AlignRight},
          {"剩余", 50, Qt::AlignRight}}},
    };
    for (const auto& [list, columns] : lists) {
        const ReportModel* model = list->report_model();
        // Checked first so the column indexes below exist.
        ASSERT_EQ(model->columnCount(), int(columns.size())) << list->objectName().toStdString();
        for (int c = 0; c < int(columns.size()); ++c) {
            SCOPED_TRACE(columns[c].title);
            EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(columns[c].title));
            EXPECT_EQ(list->header()->sectionSize(c), columns[c].width);
            // The header alignment comes back as an int and is masked to its horizontal part like
            // the line edit's.
            const auto alignment = Qt::Alignment(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
            EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, columns[c].alignment);
        }
    }
}

TEST_F(StudentLookup, OpeningListsEveryStudentAndShowsTheTimeAtOnce) {
    add_five_students();
    add_subject("英语");
    add_subject("数学");
    RechargeWindow* window = open_window();

    EXPECT_EQ(rows_of(window->超级列表框学生),
              (std::vector<QStringList>{{"1", "10001", "张三"},
                                        {"2", "10002", "李小明"},
                                        {"3", "10003", "王五"},
                                        {"4", "10004", "小红"},
                                        {"5", "10005", "赵六"}}));
    EXPECT_EQ(window->超级列表框学生->selected_row(), -1);
    EXPECT_EQ(shown_student(window), QStringList({"", "", ""}));
    EXPECT_EQ(window->超级列表框学科->row_count(), 0);
    EXPECT_EQ(totals(window), QStringList({"", "", ""}));
    EXPECT_EQ(item_texts(window->组合框学科), QStringList({"英语", "数学"}));
    // No subject is chosen until the user picks one.
    EXPECT_EQ(window->组合框学科->currentIndex(), -1);
    // Not empty until the first tick: a recharge in the first second stores this time.
    EXPECT_EQ(window->标签时间->text(), "2024年3月1日9时");
    // Opening with every file present shows no dialog.
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StudentLookup, TheClockLabelFollowsTheClockEverySecond) {
    RechargeWindow* window = open_window();
    clock.set(make_datetime(2024, 12, 31, 23, 59, 58));
    // QTRY_COMPARE retries until the next tick shows the newly set time, here across a year's end.
    QTRY_COMPARE(window->标签时间->text(), QString("2024年12月31日23时59分58秒"));
    clock.set(make_datetime(2025, 1, 1, 0, 0, 5));
    QTRY_COMPARE(window->标签时间->text(), QString("2025年1月1日0时0分5秒"));
}

TEST_F(StudentLookup, AStudentFileThatCannotBeOpenedLeavesTheListEmpty) {
    data.remove("学生.edb");
    dialogs.expect_missing_file(kNoStudentFile);
    RechargeWindow* window = open_window();
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);

    // The search empties the list and says the same.
    window->超级列表框学生->append_row({"1", "10001", "张三"});
    // The row is put in by hand so the search's emptying of the list can be seen.
    dialogs.expect_missing_file(kNoStudentFile);
    search(window, "张");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);
}

TEST_F(StudentLookup, FoundRowsKeepTheirPositionsInTheFile) {
    add_five_students();
    RechargeWindow* window = open_window();
    // The first column keeps each student's position in the file, 2 and 4, not 1 and 2.
    search(window, "小");
    EXPECT_EQ(rows_of(window->超级列表框学生),
              (std::vector<QStringList>{{"2", "10002", "李小明"}, {"4", "10004", "小红"}}));

    // Clicking a found row chooses that student.
    click_row(window->超级列表框学生, 1);
    EXPECT_EQ(shown_student(window), QStringList({"10004", "小红", "女"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StudentLookup, TheKeywordIsSearchedAsTypedInNamesOnly) {
    add_student(10001, "Tom Lee");
    add_student(10002, "tom");
    add_student(10003, "学生10001");
    add_student(10004, "TomLee");
    RechargeWindow* window = open_window();
    struct Case {
        QString keyword;
        QStringList positions;
    };
    // Student 3's name holds 10001, which matches only as part of a name; student 1, whose number
    // is 10001, is not found.
    const Case cases[] = {
        {"Tom", {"1", "4"}},    // letter case counts
        {"m L", {"1"}},         // the space inside is searched as typed
        {" tom", {}},           // and so is a leading one
        {"10001", {"3"}},       // numbers are not searched, only names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        search(window, c.keyword);
        QStringList positions;
        for (const QStringList& row : rows_of(window->超级列表框学生)) positions << row[0];
        EXPECT_EQ(positions, c.positions);
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StudentLookup, AKeywordOfSpacesIsRefusedAndTheListKept) {
    add_five_students();
    RechargeWindow* window = open_window();
    search(window, "小");
    // The full-width space counts as blank too.
    for (const QString& keyword : {QString(""), QString("  "), QString("　")}) {
        dialogs.expect_warning("请输入关键字！");
        search(window, keyword);
        EXPECT_TRUE(dialogs.done());
        // The list still holds the two rows from the "小" search.
        EXPECT_EQ(window->超级列表框学生->row_count(), 2);
    }
}

TEST_F(StudentLookup, ASearchThatFindsNothingKeepsTheShownStudent) {
    add_five_students();
    add_recharge(10002, "英语", 10);
    RechargeWindow* window = open_window();
    click_row(window->超级列表框学生, 1);
    // Saved to show the search leaves the balances exactly as they were.
    const auto balances = rows_of(window->超级列表框学科);

    search(window, "不存在");
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);
    EXPECT_EQ(shown_student(window), QStringList({"10002", "李小明", "女"}));
    EXPECT_EQ(rows_of(window->超级列表框学科), balances);
    EXPECT_EQ(totals(window), QStringList({"10", "0", "10"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StudentLookup, ALeftClickOrTheKeyboardChoosesTheStudent) {
    add_five_students();
    // 6 hours with 1 used, so 5 are left.
    add_recharge(10004, "英语", 6, 1);
    RechargeWindow* window = open_window();
    ReportList* list = window->超级列表框学生;

    // A right-click chooses nobody.
    click_row(list, 2, Qt::RightButton);
    EXPECT_EQ(shown_student(window), QStringList({"", "", ""}));

    click_row(list, 2);
    EXPECT_EQ(shown_student(window), QStringList({"10003", "王五", "男"}));

    // The keyboard moves the shown student, and the balances, with the selection.
    list->setFocus();
    // Down moves from row 2 to row 3, which is 小红, with her 6 / 1 / 5.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->selected_row(), 3);
    EXPECT_EQ(shown_student(window), QStringList({"10004", "小红", "女"}));
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "英语", "6", "1", "5"}}));
    EXPECT_EQ(totals(window), QStringList({"6", "1", "5"}));

    // A click beside the rows chooses nobody else.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 5));
    EXPECT_EQ(shown_student(window), QStringList({"10004", "小红", "女"}));

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(shown_student(window), QStringList({"10001", "张三", "男"}));
    // 张三 has no recharges, so the totals are blank.
    EXPECT_EQ(totals(window), QStringList({"", "", ""}));
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(shown_student(window), QStringList({"10005", "赵六", "男"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StudentLookup, AKeyThatLeavesTheSelectionReadsNothing) {
    add_five_students();
    RechargeWindow* window = open_window();
    ReportList* list = window->超级列表框学生;
    click_row(list, 4);
    ASSERT_EQ(shown_student(window), QStringList({"10005", "赵六", "男"}));

    // Past the last row the selection stays, so the missing file is not looked for.
    data.remove("学生.edb");
    list->setFocus();
    // At the last row Down leaves the selection where it was, so no read happens and the missing
    // file raises no message.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->selected_row(), 4);
    EXPECT_TRUE(dialogs.shown().empty());

    dialogs.expect_missing_file(kNoStudentFile);
    // Up does move the selection and reads the file; it is gone, so the message shows and the
    // shown student stays.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(shown_student(window), QStringList({"10005", "赵六", "男"}));
}

TEST_F(StudentLookup, ARowWhoseStudentIsGoneKeepsTheStudentAndRefreshesTheBalances) {
    add_five_students();
    add_recharge(10001, "英语", 10);
    RechargeWindow* window = open_window();
    click_row(window->超级列表框学生, 0);
    EXPECT_EQ(totals(window), QStringList({"10", "0", "10"}));

    delete_student(10003);
    add_recharge(10001, "英语", 5, 2);  // a check-in elsewhere, seen at the next refresh
    // Row 2 is still in the list but its student is gone. The shown student stays, while the
    // balances are reread: 10 + 5 = 15 hours, 2 used, 13 left.
    click_row(window->超级列表框学生, 2);

    EXPECT_EQ(shown_student(window), QStringList({"10001", "张三", "男"}));
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "英语", "15", "2", "13"}}));
    EXPECT_EQ(totals(window), QStringList({"15", "2", "13"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StudentLookup, AClickWithoutTheStudentFileChangesNothing) {
    add_five_students();
    add_recharge(10001, "英语", 10);
    RechargeWindow* window = open_window();
    click_row(window->超级列表框学生, 0);
    // Added after choosing, so only a refresh would show 15.
    add_recharge(10001, "英语", 5);

    data.remove("学生.edb");
    dialogs.expect_missing_file(kNoStudentFile);
    // The click stops at the missing student file, before the balances are reread.
    click_row(window->超级列表框学生, 1);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(shown_student(window), QStringList({"10001", "张三", "男"}));
    EXPECT_EQ(totals(window), QStringList({"10", "0", "10"})) << "the balances are not refreshed";
}

TEST_F(StudentLookup, TheStudentRegisterRefillsAnOpenList) {
    add_student(10001, "张三");
    open_window();
    // Added after the window has filled its list, so only a refill shows it.
    add_student(10002, "李四");

    auto* host = dynamic_cast<StudentListHost*>(windows.open_window(Feature::Recharge));
    ASSERT_NE(host, nullptr);
    // Reached through the window registry for the recharge feature. The refill rereads the student
    // file, and the same call then gives the window whose list is checked.
    host->fill_recharge_student_list();
    auto* window = static_cast<RechargeWindow*>(windows.open_window(Feature::Recharge));
    EXPECT_EQ(rows_of(window->超级列表框学生),
              (std::vector<QStringList>{{"1", "10001", "张三"}, {"2", "10002", "李四"}}));
}

}  // namespace
}  // namespace qinghe::testing
