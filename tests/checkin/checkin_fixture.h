/*
 * Every helper after open() reads the window pointer, so each test calls open() before it picks a
 * subject, starts a class, clicks, or reads the roster and counters. SetUp creates all the record
 * files and fills the subject catalogue. recharge and check_in_record append rows, and the window
 * reads them when it builds a roster. Texts come back as std::string rows and QStringLists, so
 * tests compare them with plain equality.
 */
#pragma once
// What the check-in window tests share: a data folder with subjects, recharges and
// check-ins written as the other windows write them, the window driven by mouse, and
// what it shows read back as texts.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "checkin/checkin_window.h"
#include "store/core/records.h"
#include "ui/report_list.h"
#include "window_fixture.h"

namespace qinghe::testing {

inline const QString kCheckedIn = "打卡成功！";
inline const QString kTwice = "请勿重复打卡！";
inline const QString kCheckInFailed = "打卡失败！";
inline const QString kNoRechargeFile = "没有找到充值数据库！";
inline const QString kNoCheckInFile = "没有找到打卡数据库！";

// The fixed clock reads 2024-03-01 09:00:00.
inline DateTime today_at(int hour, int minute = 0, int second = 0) {
    return make_datetime(2024, 3, 1, hour, minute, second);
}

struct CheckInTest : WindowTest {
    void SetUp() override {
        data.create_all();
        // "英语 " differs from "英语" only by a trailing space, so the picker holds them as two
        // subjects.
        for (const char* subject : {"英语", "数学", "英语 "}) data.add("学科.edb", SubjectRecord{subject}.values());
    }

    void recharge(double number, const char* name, const char* sex, const char* subject, double hours,
                  double used = 0) {
        // Every recharge is dated 2024-01-05 10:00, well before the fixed clock's day.
        data.add("充值.edb",
                 RechargeRecord{number, name, sex, make_datetime(2024, 1, 5, 10), subject, hours, used}.values());
    }
    void check_in_record(double number, const char* name, const char* sex, const char* subject, DateTime at) {
        data.add("打卡.edb", CheckInRecord{number, name, sex, subject, at}.values());
    }

    CheckInWindow* open() {
        window = windows.open<CheckInWindow>(context);
        return window;
    }

    void pick(const QString& subject) {
        const int index = window->组合框学科->findText(subject);
        // findText gives -1 for an absent subject, and a failing ASSERT returns from this helper
        // only, leaving the picker unchanged.
        ASSERT_GE(index, 0) << subject.toStdString();
        window->组合框学科->setCurrentIndex(index);
    }
    void start_class(const QString& subject) {
        pick(subject);
        click(window->按钮上课);
    }
    void double_click_row(int row) {
        ReportList* list = window->超级列表框上课;
        const QRect cell = list->visualRect(list->report_model()->index(row, 1));
        // The visualRect of a row that does not exist is invalid, so the helper stops before
        // sending a click into empty space.
        ASSERT_TRUE(cell.isValid()) << "no row " << row;
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Every roster row, all seven columns.
    Rows roster() const {
        Rows rows;
        const ReportList* list = window->超级列表框上课;
        for (int row = 0; row < list->row_count(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < 7; ++column) cells.push_back(list->cell(row, column).toStdString());
            rows.push_back(std::move(cells));
        }
        return rows;
    }
    // 总数, 已打卡, 未打卡 as shown.
    QStringList counters() const {
        return {window->标签总数->text(), window->标签已打卡->text(), window->标签未打卡->text()};
    }

    CheckInWindow* window = nullptr;
};

}  // namespace qinghe::testing
