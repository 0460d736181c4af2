// The student register's list: the layout, the whole register with its counters and
// the next student number, the keyword search, and a register that cannot be read.
#include <unistd.h>

#include <QHeaderView>
#include <cstdio>
#include <fstream>

#include "store/core/fatal.h"
#include "store/record_store.h"
#include "../export/xlsx_reader.h"
#include "student_fixture.h"

namespace qinghe::testing {
namespace {

// Each test stores records in the data folder through the StudentWindowTest fixture, opens the
// window, and compares its controls, list rows, counters and next number with what the files hold.
// Expected message boxes are queued on dialogs before the action that shows them, and done or
// verify checks that each was shown. Values of the wrong kind are written straight through SQLite,
// past the record layer. The death test opens the window in a child process whose exit code and
// stderr must match.
const QString kNoStudentFile = "没有找到学生数据库！";

using StudentRegister = StudentWindowTest;

TEST_F(StudentRegister, EveryControlSitsAtItsPlaceUnderItsName) {
    StudentWindow* window = open();
    expect_placed(window, {
        {"外形框2", "StudentWindow", {8, 7, 784, 100}, nullptr},
        {"标签1", "外形框2", {24, 19, 56, 24}, "识别学号："},
        {"标签学号", "外形框2", {88, 19, 120, 24}, nullptr},
        {"标签2", "外形框2", {255, 19, 31, 24}, "姓名："},
        {"编辑框姓名", "外形框2", {298, 19, 96, 24}, ""},
        {"标签3", "外形框2", {446, 19, 34, 24}, "性别："},
        {"组合框性别", "外形框2", {488, 19, 48, 24}, nullptr},
        {"标签4", "外形框2", {581, 19, 56, 24}, "就读学校："},
        {"编辑框学校", "外形框2", {642, 19, 104, 24}, ""},
        {"标签5", "外形框2", {24, 60, 56, 24}, "家长电话："},
        {"编辑框电话", "外形框2", {88, 60, 120, 24}, ""},
        {"标签6", "外形框2", {255, 60, 40, 24}, "备注："},
        {"编辑框备注", "外形框2", {298, 60, 238, 24}, ""},
        {"按钮删除", "外形框2", {596, 60, 64, 24}, "删除"},
        {"按钮添加", "外形框2", {680, 60, 64, 24}, "添加"},
        {"外形框1", "StudentWindow", {8, 110, 784, 585}, nullptr},
        {"按钮全部学生", "外形框1", {19, 6, 72, 20}, "全部学生"},
        {"标签8", "外形框1", {535, 8, 48, 16}, "关键字："},
        {"编辑框关键字", "外形框1", {590, 6, 100, 20}, ""},
        {"按钮查找", "外形框1", {716, 6, 48, 20}, "查找"},
        {"超级列表框学生", "外形框1", {4, 30, 776, 523}, nullptr},
        {"标签9", "外形框1", {16, 560, 75, 16}, "学生总数："},
        {"标签总数", "外形框1", {93, 558, 70, 19}, "0"},
        {"标签11", "外形框1", {176, 560, 24, 16}, "人"},
        {"标签12", "外形框1", {234, 560, 75, 16}, "男生总数："},
        {"标签男生", "外形框1", {310, 558, 70, 19}, "0"},
        {"标签14", "外形框1", {390, 560, 24, 16}, "人"},
        {"标签15", "外形框1", {454, 560, 75, 16}, "女生总数："},
        {"标签女生", "外形框1", {534, 558, 70, 19}, "0"},
        {"标签17", "外形框1", {615, 560, 24, 16}, "人"},
        {"按钮1", "外形框1", {687, 556, 70, 24}, "导出Excel"},
    });
    EXPECT_EQ(window->size(), QSize(800, 700));
    EXPECT_EQ(window->pos(), QPoint(60, 122));  // under the main window

    // The sex box is editable and starts with no entry chosen (-1), so an empty form names no sex.
    EXPECT_TRUE(window->组合框性别->isEditable());
    EXPECT_EQ(item_texts(window->组合框性别), QStringList({"男", "女"}));
    EXPECT_EQ(window->组合框性别->currentIndex(), -1);

    struct Column {
        const char* title;
        int width;
        Qt::Alignment alignment;
    };
    // One entry per list column: its header text, its width in pixels and its horizontal
    // alignment.
    const Column columns[] = {{"序号", 50, Qt::AlignLeft},      {"识别学号", 100, Qt::AlignLeft},
                              {"姓名", 100, Qt::AlignHCenter},  {"性别", 50, Qt::AlignHCenter},
                              {"就读学校", 120, Qt::AlignLeft}, {"家长电话", 130, Qt::AlignLeft},
                              {"备注", 250, Qt::AlignLeft}};
    ReportList* list = window->超级列表框学生;
    ASSERT_EQ(list->report_model()->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(columns[c].title);
        QAbstractItemModel* model = list->report_model();
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(columns[c].title));
        EXPECT_EQ(list->header()->sectionSize(c), columns[c].width);
        const int alignment = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        // Only the horizontal bits are compared, since the stored alignment may also carry a
        // vertical flag.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, int(columns[c].alignment));
    }
}

TEST_F(StudentRegister, OpeningListsEveryStudentInFileOrderWithCountersAndNextNumber) {
    add_students({student(10002, "张三", true, "第一中学", "13800000001", "周末班"),
                  student(10001, "李四", false, "", "", ""),
                  student(10003, "王五", false, "实验小学", "", "转学")});
    StudentWindow* window = open();

    EXPECT_EQ(list_rows(window->超级列表框学生),
              (std::vector<QStringList>{{"1", "10002", "张三", "男", "第一中学", "13800000001", "周末班"},
                                        {"2", "10001", "李四", "女", "", "", ""},
                                        {"3", "10003", "王五", "女", "实验小学", "", "转学"}}));
    EXPECT_EQ(counters(window), QStringList({"3", "1", "2"}));
    // The students stay in file order, not sorted by number. The last record is 10003 and 10004 is
    // free, so the next number is 10004.
    EXPECT_EQ(window->标签学号->text(), "10004");
    // Opening selects no row.
    EXPECT_EQ(window->超级列表框学生->selected_row(), -1);
}

// Another tool may store a fraction in 学号: the list shows it as stored, and the
// next number starts from it cut toward zero.
TEST_F(StudentRegister, AFractionalNumberIsShownAsStoredAndCutForTheNextNumber) {
    add_students({student(10001, "张三"), student(10002, "李四")});
    sqlite3* db = nullptr;
    // Opens the file directly to store 10004.9 in place of 10002.
    ASSERT_EQ(sqlite3_open_v2((data.path() / "学生.edb").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE records SET \"学号\" = 10004.9 WHERE \"学号\" = 10002", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    StudentWindow* window = open();
    EXPECT_EQ(list_column(window->超级列表框学生, 1), QStringList({"10001", "10004.9"}));
    // 10004.9 cut toward zero is 10004, taken by that record, so the next number is 10005.
    EXPECT_EQ(window->标签学号->text(), "10005");
}

TEST_F(StudentRegister, NextNumberIsTheFirstFreeOneAboveTheLastRecord) {
    struct Case {
        const char* name;
        std::vector<int32_t> students;  // in file order
        std::vector<double> recharges;
        std::vector<double> check_ins;
        const char* next;
    };
    // The search starts at the last student record's number plus one and skips every number
    // already held by a student, recharge or check-in. For {7, 1} with recharges 2 to 5 and
    // check-in 6, it starts at 2 and climbs past 2 to 7 to reach 8. For {5, 1} it stops at 2, so 7
    // and 3 are never reached. With no students it starts at 10001.
    const Case cases[] = {
        {"empty register", {}, {}, {}, "10001"},
        {"1, 2, 3", {1, 2, 3}, {}, {}, "4"},
        {"5 then 1: not the largest plus one", {5, 1}, {}, {}, "2"},
        {"1, 3, 2", {1, 3, 2}, {}, {}, "4"},
        {"numbers above the last taken in a run", {3, 4, 5, 2}, {}, {}, "6"},
        // Numbers still named by recharges or check-ins are never handed out again.
        {"a recharge names the next", {1, 2, 3}, {4}, {}, "5"},
        {"a check-in names the next", {1, 2}, {}, {3}, "4"},
        {"students, recharges and check-ins in one run", {1, 2, 4}, {3, 6}, {5}, "7"},
        {"a student number reached only through named ones", {7, 1}, {2, 3, 4, 5}, {6}, "8"},
        {"within the tolerance counts", {1}, {2.00000001}, {}, "3"},
        {"a fraction names no whole number", {1}, {2.5}, {}, "2"},
        {"named numbers past the gap do not matter", {5, 1}, {7}, {3}, "2"},
        {"empty register, 10001 still recharged", {}, {10001}, {10002}, "10003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty student, recharge and check-in files, so no number is left
        // over from the case before.
        recreate(kStudentLayout);
        recreate(kRechargeLayout);
        recreate(kCheckInLayout);
        for (size_t i = 0; i < c.students.size(); ++i)
            add_students({student(c.students[i], i % 2 ? "乙" : "甲")});
        for (double n : c.recharges) add_recharge(n);
        for (double n : c.check_ins) add_check_in(n);

        StudentWindow* window = open();
        EXPECT_EQ(window->标签学号->text(), QString::fromUtf8(c.next));
        // Closed before the files are recreated for the next case.
        window->close_window();
    }
}

TEST_F(StudentRegister, RechargeAndCheckInFilesThatCannotBeOpenedArePassedOverSilently) {
    add_students({student(1, "甲"), student(2, "乙")});
    add_recharge(3);
    // The recharge naming 3 cannot be read, so 3 counts as free and becomes the next number.
    break_file(data.path() / "充值.edb");
    data.remove("打卡.edb");

    StudentWindow* window = open();  // no box expected
    EXPECT_EQ(window->标签学号->text(), "3");
    EXPECT_EQ(window->超级列表框学生->row_count(), 2);
}

// The students include a name in mixed letter case and texts with leading and inner spaces, for
// matching that counts case and spaces.
struct SearchFixture : StudentWindowTest {
    void SetUp() override {
        StudentWindowTest::SetUp();
        // Only 张三 and 王五 are boys, so the counters read 4, 2 and 2.
        add_students({student(10001, "张三", true, "第一中学", "138-0001", "ABC"),
                      student(10002, "Abc", false, "", "", ""),
                      student(10003, "李四", false, " 第二中学", "", ""),
                      student(10004, "王五", true, "实验 中学", "", "周末 班")});
        window = open();
    }
    void search(const QString& keyword) {
        window->编辑框关键字->clear();
        type_text(window->编辑框关键字, keyword);
        click(window->按钮查找);
    }
    StudentWindow* window = nullptr;
};

TEST_F(SearchFixture, KeywordsAreFoundByteExactInNameSchoolPhoneAndRemark) {
    struct Case {
        QString keyword;
        QStringList names;
    };
    const Case cases[] = {
        {"中学", {"张三", "李四", "王五"}},
        {"ABC", {"张三"}},  // in the remark
        {"Abc", {"Abc"}},
        {"abc", {}},           // letter case matters
        {" 中学", {"王五"}},   // the space must stand before 中学
        {" 第二", {"李四"}},
        {"第一 ", {}},         // a trailing space is searched too
        {"-0001", {"张三"}},   // in the phone
        {"1000", {}},          // only in the numbers, which are not searched
        {"周末 班", {"王五"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.keyword.toStdString() + "\"");
        search(c.keyword);
        // Column 2 is the name, so each case compares the found students in file order.
        EXPECT_EQ(list_column(window->超级列表框学生, 2), c.names);
    }
    EXPECT_TRUE(dialogs.shown().empty());  // finding nothing says nothing
}

TEST_F(SearchFixture, FoundRowsAreNumberedFromOneInFileOrderAndCountersStay) {
    search("中学");
    EXPECT_EQ(list_rows(window->超级列表框学生),
              (std::vector<QStringList>{{"1", "10001", "张三", "男", "第一中学", "138-0001", "ABC"},
                                        {"2", "10003", "李四", "女", " 第二中学", "", ""},
                                        {"3", "10004", "王五", "男", "实验 中学", "", "周末 班"}}));
    // The counters describe the whole register, not the rows found.
    EXPECT_EQ(counters(window), QStringList({"4", "2", "2"}));
    // Searching leaves the next number as it was.
    EXPECT_EQ(window->标签学号->text(), "10005");

    search("没有这个人");
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);
    EXPECT_EQ(counters(window), QStringList({"4", "2", "2"}));

    click(window->按钮全部学生);
    // Showing all renumbers 序号 from 1 over the full register.
    EXPECT_EQ(list_column(window->超级列表框学生, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"张三", "Abc", "李四", "王五"}));
}

TEST_F(SearchFixture, AKeywordOfSpacesOnlyIsRefusedAndTheListStays) {
    search("李四");
    // An empty keyword, ASCII spaces, and an ideographic space followed by a space are all treated
    // as no keyword.
    for (const QString& keyword : {QString(), QString("   "), QString("\u3000 ")}) {
        dialogs.expect_warning("请输入关键字！");
        search(keyword);
        EXPECT_TRUE(dialogs.done());
        // The refused search keeps the list from the earlier search for 李四.
        EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"李四"}));
    }
}

TEST_F(StudentRegister, ARegisterThatCannotBeReadEmptiesTheListAndKeepsTheCounters) {
    add_students({student(10001, "张三"), student(10002, "李四", false)});
    StudentWindow* window = open();
    const Rows recharges = data.rows("充值.edb");
    // Something that is no record file where 学生.edb should be.
    data.remove("学生.edb");
    // Writes plain text where the record file was, so opening it fails rather than finding it
    // missing.
    std::ofstream(data.path() / "学生.edb") << "not a record file";

    dialogs.expect_missing_file(kNoStudentFile);
    click(window->按钮全部学生);
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);
    // The counters and next number keep their values from the last good read: two students, one
    // boy, one girl, next 10003.
    EXPECT_EQ(counters(window), QStringList({"2", "1", "1"}));
    EXPECT_EQ(window->标签学号->text(), "10003");

    dialogs.expect_missing_file(kNoStudentFile);
    type_text(window->编辑框关键字, "张");
    click(window->按钮查找);
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);

    dialogs.expect_missing_file(kNoStudentFile);
    // Asking for the next number directly also reads the register and reports it once more.
    window->show_next_student_number();
    EXPECT_EQ(window->标签学号->text(), "10003");
    EXPECT_TRUE(dialogs.done());
}

TEST_F(StudentRegister, OpeningWithoutTheRegisterShowsTheErrorAndNothingElse) {
    data.remove("学生.edb");
    dialogs.expect_missing_file(kNoStudentFile);
    StudentWindow* window = open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);
    EXPECT_EQ(counters(window), QStringList({"0", "0", "0"}));
    // With no register there is no next number to show, so the label stays empty.
    EXPECT_EQ(window->标签学号->text(), "");
}

TEST_F(StudentRegister, TheExportButtonExportsTheListAsShown) {
    add_students({student(10001, "张三", true, "一中", "013800138000"), student(10002, "李四", false, "二中")});
    StudentWindow* window = open();
    // After a search the button exports the found rows only, numbered as shown.
    type_text(window->编辑框关键字, QStringLiteral("二中"));
    click(window->按钮查找);
    ASSERT_EQ(window->超级列表框学生->row_count(), 1);

    const QString path = QString::fromStdString((data.path() / "名单.xlsx").string());
    dialogs.expect_save_file(QStringLiteral("学生名单-2024-03-01.xlsx"), path)
        .expect_information(QStringLiteral("导出成功！\n") + path);
    click(window->按钮1);
    dialogs.verify();

    const std::vector<XlsxSheet> sheets = read_xlsx(path.toStdString());
    ASSERT_EQ(sheets.size(), 1u);
    const XlsxSheet& sheet = sheets[0];
    // A header row plus the one found row.
    EXPECT_EQ(sheet.max_row, 2);
    // The number is written as a numeric cell, not as text.
    EXPECT_EQ(sheet.at("B2").type, 'n');
    EXPECT_EQ(sheet.at("B2").value, "10002");
    EXPECT_EQ(sheet.at("C2").value, "李四");
    // Nothing is written to the record files.
    EXPECT_EQ(data.rows("学生.edb").size(), 2u);
}

// Opens the register on a 学生.edb in which another tool stored a value of the wrong
// kind (`assignment`, SQL). Runs in the death test's child, which ends without
// unwinding, so it removes its data folder itself before the process ends.
void open_register_after(const char* assignment) {
    auto* data = new DataFolder;  // left to the removal below, never destroyed
    data->create_all();
    const std::filesystem::path folder = data->path();
    data->add("学生.edb", student(10001, "张三").values());
    sqlite3* db = nullptr;
    // Exit code 3 marks a failed setup, which cannot be mistaken for the 255 the test expects.
    if (sqlite3_open_v2((folder / "学生.edb").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, (std::string("UPDATE records SET ") + assignment).c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        _exit(3);
    sqlite3_close(db);
    // Prints the fatal text to stderr, where EXPECT_EXIT matches it, then steps out to the parent
    // folder so the working directory is not inside the folder being removed.
    set_fatal_presenter([folder](const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::error_code ec;
        std::filesystem::current_path(folder.parent_path(), ec);
        std::filesystem::remove_all(folder, ec);
    });
    // Statics, so the context and everything it refers to last for the rest of the child process.
    static ScriptedDialogs dialogs;
    static FixedClock clock{make_datetime(2024, 3, 1)};
    static LoadedSettings settings;
    static TestWindows windows;
    static AppContext context{dialogs, clock, settings, windows};
    windows.open<StudentWindow>(context);
    // Reached only if opening raised no fatal error; exit code 0 then fails the expectation.
    _exit(0);
}

TEST(StudentRegisterDeathTest, AFieldStoredWithAnotherKindIsFatal) {
    // The threadsafe style runs the child through a fresh start of the test binary rather than a
    // plain fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A text stored in the sex field gives error 5; a text stored in the number field gives error
    // 2.
    EXPECT_EXIT(open_register_after("\"性别\" = '男'"), ::testing::ExitedWithCode(255),
                "错误代码：5.*数据或数组类型不匹配");
    EXPECT_EXIT(open_register_after("\"学号\" = 'abc'"), ::testing::ExitedWithCode(255),
                "错误代码：2.*未得到所需要的数值型数据");
}

TEST_F(SearchFixture, EnterInTheKeywordBoxSearchesAsTheButtonDoes) {
    type_text(window->编辑框关键字, "中学");
    // Return and, below, the keypad's Enter both run the search, including its refusal of an empty
    // keyword.
    QTest::keyClick(window->编辑框关键字, Qt::Key_Return);
    EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"张三", "李四", "王五"}));
    window->编辑框关键字->clear();
    dialogs.expect_warning("请输入关键字！");
    QTest::keyClick(window->编辑框关键字, Qt::Key_Enter);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"张三", "李四", "王五"}));
}

// Typing into the list finds a student by name or number; Esc forgets the typing,
// then closes the window, from the list as from an edit box.
TEST_F(SearchFixture, TypingInTheListFindsAStudentAndEscCloses) {
    // An input-method commit delivers 王 as committed text, the way Chinese typing arrives.
    QInputMethodEvent commit;
    commit.setCommitString("王");
    QApplication::sendEvent(window->超级列表框学生, &commit);
    // Row 3 is 王五, the only name that starts with 王.
    EXPECT_EQ(window->超级列表框学生->selected_row(), 3);
    QTest::keyClicks(window->超级列表框学生, "10002");
    EXPECT_EQ(window->超级列表框学生->selected_row(), 3) << "王10002 finds nobody";
    // The first Esc only clears the typed text, so the next typing starts afresh.
    QTest::keyClick(window->超级列表框学生, Qt::Key_Escape);
    QTest::keyClicks(window->超级列表框学生, "10002");
    // Row 1 is 10002, the student Abc.
    EXPECT_EQ(window->超级列表框学生->selected_row(), 1);
    QTest::keyClick(window->超级列表框学生, Qt::Key_Escape);
    EXPECT_FALSE(window->is_closing());
    // With nothing typed, Esc in the keyword box closes the window.
    QTest::keyClick(window->编辑框关键字, Qt::Key_Escape);
    EXPECT_TRUE(window->is_closing());
    // The window is closing, so the test drops its pointer and does not touch it again.
    window = nullptr;
}

}  // namespace
}  // namespace qinghe::testing
