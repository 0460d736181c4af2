// The statement for parents, on both stores: "打印课时单…" in the balance list's menu,
// the range and the pages chosen, saved as a PDF whose text (read back with pdftotext)
// holds every recharge and check-in of the range with the running balance; from the
// change ledger where it has entries, from the records before them.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "both_stores.h"
#include "modal_answer.h"
#include "recharge/statement_dialog.h"
#include "recharge_fixture.h"
#include "store/corrections.h"
#include "store/desk_actions.h"
#include "store/desk_preferences.h"
#include "store/ledger_changes.h"
#include "ui/excel_export.h"

namespace qinghe::testing {
namespace {

using Page = std::vector<std::string>;

// The PDF's text, page by page, each line with its runs of spaces made one.
std::vector<Page> pdf_pages(const std::string& path) {
    // -layout keeps each line's columns apart as runs of spaces, -enc UTF-8 lets the Chinese text
    // be compared with the UTF-8 literals, and the final "-" sends the text to standard output,
    // which popen reads.
    const std::string command = "pdftotext -layout -enc UTF-8 '" + path + "' -";
    FILE* out = ::popen(command.c_str(), "r");
    std::string text;
    // Without pdftotext the test fails here and returns no pages, so each caller's page-count
    // assertion fails too.
    if (!out) {
        ADD_FAILURE() << "cannot run pdftotext";
        return {};
    }
    char buffer[4096];
    // Appends exactly the n bytes read each time, so a UTF-8 character split across two reads is
    // joined again in text.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    // pclose gives pdftotext's exit status; anything but 0, such as for a file that was not
    // written, fails the test.
    EXPECT_EQ(::pclose(out), 0) << command;
    // Starts with one page so the lines before the first form feed have a page to go to.
    std::vector<Page> pages(1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // pdftotext puts a form feed between pages; each one found opens a new page, and what
        // follows it on the line goes onto that page. Erasing each feed lets the loop find a
        // second feed on the same line.
        for (size_t feed; (feed = line.find('\f')) != std::string::npos;) {
            line.erase(feed, 1);
            pages.emplace_back();
        }
        std::string squeezed;
        for (char c : line) {
            // Drops leading spaces and any space after a space, so "日期    项目   学科" becomes "日期 项目
            // 学科".
            if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
            squeezed += c;
        }
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        // Blank lines are dropped, so a page is only its lines of text and layout spacing cannot
        // change the comparison.
        if (!squeezed.empty()) pages.back().push_back(squeezed);
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// Runs every test on both stores. window stays null until a subclass's SetUp opens it, and
// menu_print and save_pdf both use it.
struct StatementTest : OnBothStores<RechargeTest> {
    // Right-click on the balance list and "打印课时单…", as a person does.
    void menu_print() {
        ReportList* list = window->超级列表框学科;
        const QPoint at = list->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        // A real context-menu event on the viewport, at its centre, so the list's own handling
        // opens the menu.
        QApplication::sendEvent(list->viewport(), &event);
        // The menu is reached through the export object for the balance list. It must already be
        // visible, which shows the event above opened it.
        QMenu* menu = enable_excel_export(list, context, ExportedList::StudentBalances)->menu();
        ASSERT_TRUE(menu->isVisible());
        QAction* print = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "打印课时单…") print = action;
        ASSERT_NE(print, nullptr);
        // Clicks the action where it is drawn, so it goes through the menu's mouse handling as a
        // person's click would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(print).center());
    }
    std::vector<Page> save_pdf(const char* file) {
        const std::string path = (data.path() / file).string();
        // The save dialog must propose a name built from the student's name and the clock's day,
        // and it is answered with a path in the test's data folder. The information box must
        // follow. done() holds only when both were asked for.
        dialogs.expect_save_file("课时单-甲-2024-03-01.pdf", QString::fromStdString(path))
            .expect_information("课时单已保存！");
        click(window->课时单窗口->按钮保存PDF);
        EXPECT_TRUE(dialogs.done());
        return pdf_pages(path);
    }

    RechargeWindow* window = nullptr;
};

struct Statement : StatementTest {
    void SetUp() override {
        StatementTest::SetUp();
        // Stops if the base SetUp failed, so nothing is added to a half-built fixture.
        if (HasFatalFailure()) return;
        add_student(10001, "甲");
        add_student(10002, "乙", false);
        // Writes records straight to the files with used hours 0, not through the desk's booking.
        const auto recharged = [&](double number, const char* name, DateTime at, const char* subject, double hours) {
            data.add("充值.edb", RechargeRecord{number, name, "男", at, subject, hours, 0}.values());
        };
        const auto came = [&](double number, const char* name, DateTime at, const char* subject) {
            data.add("打卡.edb", CheckInRecord{number, name, "男", subject, at}.values());
        };
        // Before the range: 10 bought, 1 used.
        recharged(10001, "甲", make_datetime(2023, 12, 1, 10), "英语", 10);
        // Before 2024, English stands at 10 − 1 = 9, which becomes the first page's opening
        // balance.
        came(10001, "甲", make_datetime(2023, 12, 10, 9), "英语");
        // In it.
        recharged(10001, "甲", make_datetime(2024, 1, 5, 10), "英语", 5);
        came(10001, "甲", make_datetime(2024, 1, 10, 9), "英语");
        // In the range English goes 9 + 5 = 14, then 13 and 12 with these two check-ins.
        came(10001, "甲", make_datetime(2024, 1, 11, 9, 30), "英语");
        recharged(10001, "甲", make_datetime(2024, 2, 1, 10), "数学", 8);
        came(10001, "甲", make_datetime(2024, 2, 15, 16), "数学");
        // Someone else's.
        recharged(10002, "乙", make_datetime(2024, 1, 6, 10), "英语", 20);
        // 乙's English records fall on the same days as 甲's and must not appear on 甲's statement.
        came(10002, "乙", make_datetime(2024, 1, 10, 9), "英语");
        std::string problem;
        // The school name saved here heads every page of the statement.
        ASSERT_TRUE(save_desk_preferences({2, "青禾培训学校"}, problem)) << problem;
        // Opened after the records are written, so its lists read them.
        window = open_window();
    }
};

TEST_P(Statement, APdfPagePerSubjectListsTheRangesBookingsWithTheRunningBalance) {
    // With no student chosen, the menu item only warns and no dialog is made.
    dialogs.expect_warning("请先选择要打印课时单的学生！");
    menu_print();
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(window->课时单窗口.isNull());

    click_row(window->超级列表框学生, 0);
    ASSERT_EQ(shown_student(window), (QStringList{"10001", "甲", "男"}));
    menu_print();
    ASSERT_FALSE(window->课时单窗口.isNull());
    StatementDialog* dialog = window->课时单窗口;
    // The clock's year up to its day, a page per subject.
    EXPECT_EQ(dialog->日期框开始->date(), QDate(2024, 1, 1));
    EXPECT_EQ(dialog->日期框结束->date(), QDate(2024, 3, 1));
    EXPECT_TRUE(dialog->单选框每科一页->isChecked());

    const std::vector<Page> pages = save_pdf("每科.pdf");
    ASSERT_EQ(pages.size(), 2u);
    // English: opening 9, +5 → 14, −1 → 13, −1 → 12, closing 12. Each check-in counts −1, and the
    // print date is the clock's day. 乙's 20 hours are absent.
    EXPECT_EQ(pages[0], (Page{"青禾培训学校", "学生课时单", "学生：甲（学号 10001）", "学科：英语",
                              "期间：2024年1月1日 至 2024年3月1日", "期初余额：9 课时", "日期 项目 学科 课时 余额 说明",
                              "2024年1月5日 10:00 充值 英语 +5 14", "2024年1月10日 09:00 上课打卡 英语 -1 13",
                              "2024年1月11日 09:30 上课打卡 英语 -1 12", "期末余额：12 课时",
                              "打印日期：2024年3月1日"}));
    // Math has nothing before the range: 0 + 8 = 8, then 7 after its one check-in.
    EXPECT_EQ(pages[1], (Page{"青禾培训学校", "学生课时单", "学生：甲（学号 10001）", "学科：数学",
                              "期间：2024年1月1日 至 2024年3月1日", "期初余额：0 课时", "日期 项目 学科 课时 余额 说明",
                              "2024年2月1日 10:00 充值 数学 +8 8", "2024年2月15日 16:00 上课打卡 数学 -1 7",
                              "期末余额：7 课时", "打印日期：2024年3月1日"}));
}

TEST_P(Statement, OnePageForAllAndARangeWithoutBookings) {
    click_row(window->超级列表框学生, 0);
    menu_print();
    ASSERT_FALSE(window->课时单窗口.isNull());
    StatementDialog* dialog = window->课时单窗口;
    click(dialog->单选框全部一页);
    // Both ends are inclusive days. The 1-10 check-in and the 2-1 recharge are listed, and the
    // opening 14 is English's 9 + 5 from 1-5. Then 13, 12 and 12 + 8 = 20; the 2-15 check-in lies
    // after the end.
    dialog->日期框开始->setDate(QDate(2024, 1, 10));
    dialog->日期框结束->setDate(QDate(2024, 2, 1));
    std::vector<Page> pages = save_pdf("全部.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (Page{"青禾培训学校", "学生课时单", "学生：甲（学号 10001）", "学科：全部学科",
                              "期间：2024年1月10日 至 2024年2月1日", "期初余额：14 课时", "日期 项目 学科 课时 余额 说明",
                              "2024年1月10日 09:00 上课打卡 英语 -1 13", "2024年1月11日 09:30 上课打卡 英语 -1 12",
                              "2024年2月1日 10:00 充值 数学 +8 20", "期末余额：20 课时", "打印日期：2024年3月1日"}));

    // After every booking: the balance stands, nothing is listed.
    dialog->日期框开始->setDate(QDate(2024, 2, 20));
    dialog->日期框结束->setDate(QDate(2024, 3, 1));
    pages = save_pdf("之后.pdf");
    ASSERT_EQ(pages.size(), 1u);
    // The opening 19 is English's 12 plus Math's 7. With no lines, the column header at index 6 is
    // followed straight by the closing balance at 7.
    EXPECT_EQ(pages[0][5], "期初余额：19 课时");
    EXPECT_EQ(pages[0][6], "日期 项目 学科 课时 余额 说明");
    EXPECT_EQ(pages[0][7], "期末余额：19 课时");

    // A start after the end is refused before anything is read.
    dialog->日期框开始->setDate(QDate(2024, 3, 2));
    // Only the warning is expected, so the save stops before any file dialog.
    dialogs.expect_warning("开始日期不能晚于结束日期！");
    click(dialog->按钮保存PDF);
    EXPECT_TRUE(dialogs.done());
}

TEST_P(Statement, ThePreviewShowsAsManySheetsAsThePdfHas) {
    click_row(window->超级列表框学生, 0);
    menu_print();
    ASSERT_FALSE(window->课时单窗口.isNull());
    StatementDialog* dialog = window->课时单窗口;
    // "打印预览…" opens the preview over the dialog; the test reads its sheets and closes it.
    const auto preview_sheets = [&] {
        // -1 stays if the preview never opened, so that case shows as a wrong count.
        int sheets = -1;
        // The answer runs when the modal preview opens. It reads the page count of the preview
        // widget inside it and rejects the dialog, which ends its modal run so the click returns.
        ModalAnswers answers({[&](QWidget* box) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(box);
            ASSERT_NE(preview, nullptr) << box->metaObject()->className();
            EXPECT_EQ(preview->windowTitle(), "打印课时单 - 甲");
            auto* pages = preview->findChild<QPrintPreviewWidget*>();
            ASSERT_NE(pages, nullptr);
            sheets = pages->pageCount();
            preview->reject();
        }});
        click(dialog->按钮预览);
        EXPECT_TRUE(answers.done());
        return sheets;
    };
    // Two subjects give two sheets; the setting comes from the dialog's default.
    EXPECT_EQ(preview_sheets(), 2) << "a page per subject";
    click(dialog->单选框全部一页);
    EXPECT_EQ(preview_sheets(), 1) << "one page for all";

    // Lines beyond a sheet go on to the next, in the preview as in the PDF.
    for (int day = 1; day <= 28; ++day)
        for (int hour : {8, 10, 14})
            data.add("打卡.edb", CheckInRecord{10001, "甲", "男", "英语", make_datetime(2024, 2, day, hour)}.values());
    // 28 days × 3 = 84 more English check-ins, written straight to the file and read when the
    // preview is built again. With one page for all, they run past one sheet.
    const int sheets = preview_sheets();
    EXPECT_GT(sheets, 1);
    // The preview and the saved PDF must break the long statement into the same number of sheets.
    EXPECT_EQ(static_cast<size_t>(sheets), save_pdf("长.pdf").size());

    // A start after the end opens no preview.
    dialog->日期框开始->setDate(QDate(2024, 3, 2));
    dialogs.expect_warning("开始日期不能晚于结束日期！");
    click(dialog->按钮预览);
    EXPECT_TRUE(dialogs.done());
}

// Every Statement test runs once per store; backend_name gives each run a readable name.
INSTANTIATE_TEST_SUITE_P(Stores, Statement, ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

// A school that kept its records before the ledger began: 物理 and most of 英语 come
// from the records alone, then the desk works with the ledger, and puts right both a
// record from before it (an undone check-in, a corrected recharge) and one of its own.
struct LedgerStatement : StatementTest {
    void SetUp() override {
        StatementTest::SetUp();
        if (HasFatalFailure()) return;
        add_student(10001, "甲");
        // Unlike the Statement fixture, used hours are given here, so a record can carry hours
        // already spent.
        const auto recharged = [&](DateTime at, const char* subject, double hours, double used) {
            data.add("充值.edb", RechargeRecord{10001, "甲", "男", at, subject, hours, used}.values());
        };
        const auto came = [&](DateTime at) {
            data.add("打卡.edb", CheckInRecord{10001, "甲", "男", "英语", at}.values());
        };
        // Physics is never touched again, so every line of it comes from the records alone.
        recharged(make_datetime(2023, 11, 1, 10), "物理", 3, 0);
        // 2 used, matching the two check-ins below.
        recharged(make_datetime(2023, 12, 1, 10), "英语", 10, 2);
        came(make_datetime(2023, 12, 10, 9));
        came(make_datetime(2023, 12, 12, 9));

        // Goes through the desk's booking, which must commit, not through a direct file write.
        const auto book = [&](DateTime at, const char* subject, double hours) {
            ASSERT_EQ(book_recharge(RechargeRecord{10001, "甲", "男", at, subject, hours, 0}), JointRun::Committed);
        };
        const auto check_in_at = [&](DateTime at, const char* subject) {
            ASSERT_EQ(check_in({10001, "甲", "男", subject, at}), CheckInResult::CheckedIn);
        };
        const auto undo = [&](DateTime checked_in, DateTime at, const char* reason) {
            // Looks up the check-in by student, subject and moment, then undoes it with a reason
            // at the given time.
            const std::optional<int64_t> id = find_check_in_id(10001, "英语", checked_in, false);
            ASSERT_TRUE(id);
            ASSERT_EQ(undo_check_in(*id, reason, at), Correction::Done);
        };
        // The first work through the desk; the statement's seam between records and ledger falls
        // at this moment, 1-5 10:00.
        book(make_datetime(2024, 1, 5, 10), "英语", 5);
        // Undoes the 12-10 check-in from before the ledger. Its record goes, and the statement
        // shows it as a "之前" line at the seam instead of on 12-10.
        undo(make_datetime(2023, 12, 10, 9), make_datetime(2024, 1, 8, 11), "误点");
        check_in_at(make_datetime(2024, 1, 10, 9), "英语");
        const std::optional<int64_t> first = find_recharge_id(10001, "英语", make_datetime(2023, 12, 1, 10), 10);
        ASSERT_TRUE(first);
        // 10 corrected to 9. The 12-1 line still shows +10 as booked, and the correction is its
        // own −1 line on 1-12.
        ASSERT_EQ(correct_recharge(*first, 9, "多录一课时", make_datetime(2024, 1, 12, 12)), Correction::Done);
        check_in_at(make_datetime(2024, 1, 15, 9), "英语");
        // A check-in made and undone inside the ledger; it stays listed with its undo, netting 0.
        undo(make_datetime(2024, 1, 15, 9), make_datetime(2024, 1, 16, 8, 30), "学生请假");
        book(make_datetime(2024, 2, 1, 10), "数学", 8);
        check_in_at(make_datetime(2024, 2, 15, 16), "数学");
        window = open_window();
        click_row(window->超级列表框学生, 0);
        // The dialog is left open, so each test sets its range and layout on it.
        menu_print();
        ASSERT_FALSE(window->课时单窗口.isNull());
    }

    // A page as its subject, balances and lines, each line's columns joined by a space.
    static std::vector<std::string> shown(const StatementPage& page) {
        // The heading's second-to-last line is the subject line. The school name, title, student,
        // range and column header are left out, so cases compare only what differs.
        std::vector<std::string> out{page.heading[page.heading.size() - 2], page.opening};
        for (const StatementLine& l : page.lines) {
            std::string line = l.date + " " + l.what + " " + l.subject + " " + l.change + " " + l.balance;
            // The reason column is added only when it has text, as on the printed line.
            if (!l.reason.empty()) line += " " + l.reason;
            out.push_back(line);
        }
        out.push_back(page.closing);
        return out;
    }
};

TEST_P(LedgerStatement, LinesComeFromTheLedgerAndTheRecordsBeforeItMeetingItsBalance) {
    StatementDialog* dialog = window->课时单窗口;
    struct Case {
        const char* what;
        QDate first, last;
        bool per_subject;
        std::vector<std::vector<std::string>> pages;
    };
    // English traced: +10 → 10, −1 → 9, then the undone pre-ledger check-in at the seam → 8, +5 →
    // 13, undo +1 → 14, −1 → 13, correction −1 → 12, −1 → 11, undo +1 → 12.
    const std::vector<std::string> english_whole = {
        "学科：英语", "期初余额：0 课时",
        // As booked before the ledger: 10 hours, corrected to 9 in the ledger.
        "2023年12月1日 10:00 充值 英语 +10 10", "2023年12月12日 09:00 上课打卡 英语 -1 9",
        // The check-in undone later, its record gone with its moment.
        "2024年1月5日 10:00 之前 上课打卡 英语 -1 8",
        "2024年1月5日 10:00 充值 英语 +5 13", "2024年1月8日 11:00 撤销打卡 英语 +1 14 误点",
        "2024年1月10日 09:00 上课打卡 英语 -1 13", "2024年1月12日 12:00 更正充值 英语 -1 12 多录一课时",
        "2024年1月15日 09:00 上课打卡 英语 -1 11", "2024年1月16日 08:30 撤销打卡 英语 +1 12 学生请假",
        "期末余额：12 课时"};
    // From 1-9 the opening is Physics 3 + English 14 (after the 1-8 undo) = 17. From 12-11 English
    // opens at 10, because the 12-10 record is gone, and the seam line is inside the 1-5 end day.
    // Up to 12-31 the total is 3 + 10 − 1 = 12.
    const std::vector<Case> cases = {
        {"every day, a page per subject", QDate(2023, 1, 1), QDate(2024, 3, 1), true,
         {{"学科：物理", "期初余额：0 课时", "2023年11月1日 10:00 充值 物理 +3 3", "期末余额：3 课时"},
          english_whole,
          {"学科：数学", "期初余额：0 课时", "2024年2月1日 10:00 充值 数学 +8 8",
           "2024年2月15日 16:00 上课打卡 数学 -1 7", "期末余额：7 课时"}}},
        {"starting inside the ledger, one page", QDate(2024, 1, 9), QDate(2024, 1, 31), false,
         {{"学科：全部学科", "期初余额：17 课时", "2024年1月10日 09:00 上课打卡 英语 -1 16",
           "2024年1月12日 12:00 更正充值 英语 -1 15 多录一课时", "2024年1月15日 09:00 上课打卡 英语 -1 14",
           "2024年1月16日 08:30 撤销打卡 英语 +1 15 学生请假", "期末余额：15 课时"}}},
        {"across the seam", QDate(2023, 12, 11), QDate(2024, 1, 5), true,
         {{"学科：物理", "期初余额：3 课时", "期末余额：3 课时"},
          {"学科：英语", "期初余额：10 课时", "2023年12月12日 09:00 上课打卡 英语 -1 9",
           "2024年1月5日 10:00 之前 上课打卡 英语 -1 8", "2024年1月5日 10:00 充值 英语 +5 13", "期末余额：13 课时"},
          {"学科：数学", "期初余额：0 课时", "期末余额：0 课时"}}},
        {"before the ledger, one page", QDate(2023, 1, 1), QDate(2023, 12, 31), false,
         {{"学科：全部学科", "期初余额：0 课时", "2023年11月1日 10:00 充值 物理 +3 3",
           "2023年12月1日 10:00 充值 英语 +10 13", "2023年12月12日 09:00 上课打卡 英语 -1 12",
           "期末余额：12 课时"}}},
        {"every day, one page", QDate(2023, 1, 1), QDate(2024, 3, 1), false,
         {{"学科：全部学科", "期初余额：0 课时", "2023年11月1日 10:00 充值 物理 +3 3",
           "2023年12月1日 10:00 充值 英语 +10 13", "2023年12月12日 09:00 上课打卡 英语 -1 12",
           "2024年1月5日 10:00 之前 上课打卡 英语 -1 11", "2024年1月5日 10:00 充值 英语 +5 16",
           "2024年1月8日 11:00 撤销打卡 英语 +1 17 误点", "2024年1月10日 09:00 上课打卡 英语 -1 16",
           "2024年1月12日 12:00 更正充值 英语 -1 15 多录一课时", "2024年1月15日 09:00 上课打卡 英语 -1 14",
           "2024年1月16日 08:30 撤销打卡 英语 +1 15 学生请假", "2024年2月1日 10:00 充值 数学 +8 23",
           "2024年2月15日 16:00 上课打卡 数学 -1 22", "期末余额：22 课时"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog->日期框开始->setDate(c.first);
        dialog->日期框结束->setDate(c.last);
        // Set on each case because an earlier case may have left the other radio checked.
        click(c.per_subject ? dialog->单选框每科一页 : dialog->单选框全部一页);
        // Builds the pages without saving, so the lines are compared as data rather than PDF text.
        const auto pages = dialog->statement();
        ASSERT_TRUE(pages);
        std::vector<std::vector<std::string>> got;
        for (const StatementPage& p : *pages) got.push_back(shown(p));
        EXPECT_EQ(got, c.pages);
    }

    // Up to today each page ends on the balance the window shows for its subject.
    dialog->日期框开始->setDate(QDate(2023, 1, 1));
    dialog->日期框结束->setDate(QDate(2024, 3, 1));
    click(dialog->单选框每科一页);
    const auto pages = dialog->statement();
    ASSERT_TRUE(pages);
    std::map<QString, QString> closing, shown_left;
    for (const StatementPage& p : *pages)
        closing[QString::fromStdString(p.heading[p.heading.size() - 2]).mid(3)] = QString::number(p.closing_hours);
    // Column 1 is the subject and column 4 is what is left, as the balance list's headers give.
    for (const QStringList& row : rows_of(window->超级列表框学科)) shown_left[row[1]] = row[4];
    EXPECT_EQ(closing, shown_left);
    // Three subjects, so the equal maps check every page's closing against the list.
    EXPECT_EQ(shown_left.size(), 3u);

    // The PDF has the undo with its reason as text.
    const std::vector<Page> pdf = save_pdf("更正.pdf");
    // Pages in the order of the first case: Physics, English, Math, so English is the second.
    ASSERT_EQ(pdf.size(), 3u);
    const Page& english = pdf[1];
    EXPECT_NE(std::find(english.begin(), english.end(), "2024年1月8日 11:00 撤销打卡 英语 +1 14 误点"), english.end());
    EXPECT_NE(std::find(english.begin(), english.end(), "2024年1月5日 10:00 之前 上课打卡 英语 -1 8"), english.end());
    EXPECT_EQ(english.back(), "打印日期：2024年3月1日");
}

TEST_P(LedgerStatement, AfterAFactoryResetANumberGivenAgainHasOnlyItsNewHistory) {
    // After the reset the number is given to a new student, 丙, whose only booking is four English
    // hours.
    ASSERT_EQ(reset_business_data(make_datetime(2024, 2, 20, 18)), JointRun::Committed);
    ASSERT_EQ(book_recharge(RechargeRecord{10001, "丙", "女", make_datetime(2024, 2, 21, 10), "英语", 4, 0}),
              JointRun::Committed);
    StatementDialog* dialog = window->课时单窗口;
    // Starting in 2023 would take in the old history of 10001 if any were still read; only one
    // English page is expected.
    dialog->日期框开始->setDate(QDate(2023, 1, 1));
    const auto pages = dialog->statement();
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_EQ(shown(pages->front()), (std::vector<std::string>{"学科：英语", "期初余额：0 课时",
                                                               "2024年2月21日 10:00 充值 英语 +4 4",
                                                               "期末余额：4 课时"}));
}

TEST_P(LedgerStatement, AMissingLedgerIsNamedAndNothingIsSaved) {
    // Only the SQLite store keeps the ledger as a file that can be removed.
    if (GetParam() != Backend::Sqlite) GTEST_SKIP() << "a server's tables are not files to remove";
    data.remove("变更记录.edb");
    // Only the missing-file message is expected, so no save dialog is reached and nothing is
    // written.
    dialogs.expect_missing_file("没有找到变更记录数据库！");
    click(window->课时单窗口->按钮保存PDF);
    EXPECT_TRUE(dialogs.done());
}

INSTANTIATE_TEST_SUITE_P(Stores, LedgerStatement, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backend_name);

}  // namespace
}  // namespace qinghe::testing
