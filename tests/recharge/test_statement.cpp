// The statement for parents, on both stores: "打印课时单…" in the balance list's menu,
// the range and the pages chosen, saved as a PDF whose text (read back with pdftotext)
// holds every recharge and check-in of the range with the running balance.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QMenu>
#include <QRadioButton>
#include <cstdio>
#include <sstream>

#include "both_stores.h"
#include "recharge/statement_dialog.h"
#include "recharge_fixture.h"
#include "store/desk_preferences.h"
#include "ui/excel_export.h"

namespace qinghe::testing {
namespace {

using Page = std::vector<std::string>;

// The PDF's text, page by page, each line with its runs of spaces made one.
std::vector<Page> pdf_pages(const std::string& path) {
    const std::string command = "pdftotext -layout -enc UTF-8 '" + path + "' -";
    FILE* out = ::popen(command.c_str(), "r");
    std::string text;
    if (!out) {
        ADD_FAILURE() << "cannot run pdftotext";
        return {};
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    EXPECT_EQ(::pclose(out), 0) << command;
    std::vector<Page> pages(1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (size_t feed; (feed = line.find('\f')) != std::string::npos;) {
            line.erase(feed, 1);
            pages.emplace_back();
        }
        std::string squeezed;
        for (char c : line) {
            if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
            squeezed += c;
        }
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        if (!squeezed.empty()) pages.back().push_back(squeezed);
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

struct Statement : OnBothStores<RechargeTest> {
    void SetUp() override {
        OnBothStores<RechargeTest>::SetUp();
        if (HasFatalFailure()) return;
        add_student(10001, "甲");
        add_student(10002, "乙", false);
        const auto recharged = [&](double number, const char* name, DateTime at, const char* subject, double hours) {
            data.add("充值.edb", RechargeRecord{number, name, "男", at, subject, hours, 0}.values());
        };
        const auto came = [&](double number, const char* name, DateTime at, const char* subject) {
            data.add("打卡.edb", CheckInRecord{number, name, "男", subject, at}.values());
        };
        // Before the range: 10 bought, 1 used.
        recharged(10001, "甲", make_datetime(2023, 12, 1, 10), "英语", 10);
        came(10001, "甲", make_datetime(2023, 12, 10, 9), "英语");
        // In it.
        recharged(10001, "甲", make_datetime(2024, 1, 5, 10), "英语", 5);
        came(10001, "甲", make_datetime(2024, 1, 10, 9), "英语");
        came(10001, "甲", make_datetime(2024, 1, 11, 9, 30), "英语");
        recharged(10001, "甲", make_datetime(2024, 2, 1, 10), "数学", 8);
        came(10001, "甲", make_datetime(2024, 2, 15, 16), "数学");
        // Someone else's.
        recharged(10002, "乙", make_datetime(2024, 1, 6, 10), "英语", 20);
        came(10002, "乙", make_datetime(2024, 1, 10, 9), "英语");
        std::string problem;
        ASSERT_TRUE(save_desk_preferences({2, "青禾培训学校"}, problem)) << problem;
        window = open_window();
    }

    // Right-click on the balance list and "打印课时单…", as a person does.
    void menu_print() {
        ReportList* list = window->超级列表框学科;
        const QPoint at = list->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QMenu* menu = enable_excel_export(list, context, ExportedList::StudentBalances)->menu();
        ASSERT_TRUE(menu->isVisible());
        QAction* print = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "打印课时单…") print = action;
        ASSERT_NE(print, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(print).center());
    }
    std::vector<Page> save_pdf(const char* file) {
        const std::string path = (data.path() / file).string();
        dialogs.expect_save_file("课时单-甲-2024-03-01.pdf", QString::fromStdString(path))
            .expect_information("课时单已保存！");
        click(window->课时单窗口->按钮保存PDF);
        EXPECT_TRUE(dialogs.done());
        return pdf_pages(path);
    }

    RechargeWindow* window = nullptr;
};

TEST_P(Statement, APdfPagePerSubjectListsTheRangesBookingsWithTheRunningBalance) {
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
    EXPECT_EQ(pages[0], (Page{"青禾培训学校", "学生课时单", "学生：甲（学号 10001）", "学科：英语",
                              "期间：2024年1月1日 至 2024年3月1日", "期初余额：9 课时", "日期 项目 学科 课时 余额",
                              "2024年1月5日 10:00 充值 英语 +5 14", "2024年1月10日 09:00 上课打卡 英语 -1 13",
                              "2024年1月11日 09:30 上课打卡 英语 -1 12", "期末余额：12 课时",
                              "打印日期：2024年3月1日"}));
    EXPECT_EQ(pages[1], (Page{"青禾培训学校", "学生课时单", "学生：甲（学号 10001）", "学科：数学",
                              "期间：2024年1月1日 至 2024年3月1日", "期初余额：0 课时", "日期 项目 学科 课时 余额",
                              "2024年2月1日 10:00 充值 数学 +8 8", "2024年2月15日 16:00 上课打卡 数学 -1 7",
                              "期末余额：7 课时", "打印日期：2024年3月1日"}));
}

TEST_P(Statement, OnePageForAllAndARangeWithoutBookings) {
    click_row(window->超级列表框学生, 0);
    menu_print();
    ASSERT_FALSE(window->课时单窗口.isNull());
    StatementDialog* dialog = window->课时单窗口;
    click(dialog->单选框全部一页);
    dialog->日期框开始->setDate(QDate(2024, 1, 10));
    dialog->日期框结束->setDate(QDate(2024, 2, 1));
    std::vector<Page> pages = save_pdf("全部.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (Page{"青禾培训学校", "学生课时单", "学生：甲（学号 10001）", "学科：全部学科",
                              "期间：2024年1月10日 至 2024年2月1日", "期初余额：14 课时", "日期 项目 学科 课时 余额",
                              "2024年1月10日 09:00 上课打卡 英语 -1 13", "2024年1月11日 09:30 上课打卡 英语 -1 12",
                              "2024年2月1日 10:00 充值 数学 +8 20", "期末余额：20 课时", "打印日期：2024年3月1日"}));

    // After every booking: the balance stands, nothing is listed.
    dialog->日期框开始->setDate(QDate(2024, 2, 20));
    dialog->日期框结束->setDate(QDate(2024, 3, 1));
    pages = save_pdf("之后.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][5], "期初余额：19 课时");
    EXPECT_EQ(pages[0][6], "日期 项目 学科 课时 余额");
    EXPECT_EQ(pages[0][7], "期末余额：19 课时");

    // A start after the end is refused before anything is read.
    dialog->日期框开始->setDate(QDate(2024, 3, 2));
    dialogs.expect_warning("开始日期不能晚于结束日期！");
    click(dialog->按钮保存PDF);
    EXPECT_TRUE(dialogs.done());
}

INSTANTIATE_TEST_SUITE_P(Stores, Statement, ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

}  // namespace
}  // namespace qinghe::testing
