#pragma once
// What the recharge window tests share: students and recharges written straight into
// the record files, the window opened as the toolbar opens it, and a person's clicks.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "recharge/hours_box.h"
#include "recharge/recharge_window.h"
#include "store/core/records.h"
#include "store/core/text_forms.h"
#include "ui/report_list.h"
#include "window_fixture.h"

// Readable failure messages for texts and rows of texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace qinghe::testing {

struct RechargeTest : WindowTest {
    void SetUp() override { data.create_all(); }

    void add_student(int32_t number, const char* name, bool male = true) {
        StudentRecord s;
        s.学号 = number;
        s.姓名 = name;
        s.性别 = male;
        data.add("学生.edb", s.values());
    }
    void add_subject(const char* name) { data.add("学科.edb", SubjectRecord{name}.values()); }
    void add_recharge(double number, const char* subject, double hours, double used = 0, const char* name = "某人") {
        RechargeRecord r;
        r.学号 = number;
        r.姓名 = name;
        r.性别 = "男";
        r.时间 = make_datetime(2024, 1, 1, 8, 0, 0);
        r.学科 = subject;
        r.课时 = hours;
        r.已用 = used;
        data.add("充值.edb", r.values());
    }

    RechargeWindow* open_window() { return windows.open<RechargeWindow>(context); }

    // A left click in the middle of a row, as a person clicks it.
    static void click_row(ReportList* list, int row, Qt::MouseButton button = Qt::LeftButton) {
        const QRect at = list->visualRect(list->report_model()->index(row, 1));
        ASSERT_TRUE(at.isValid()) << "row " << row << " is not on screen";
        QTest::mouseClick(list->viewport(), button, {}, at.center());
    }

    // The rows of a list, each as its cells' texts.
    static std::vector<QStringList> rows_of(const ReportList* list) {
        std::vector<QStringList> rows;
        const int columns = list->report_model()->columnCount();
        for (int r = 0; r < list->row_count(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << list->cell(r, c);
            rows.push_back(cells);
        }
        return rows;
    }

    // The three totals under the balance list.
    static QStringList totals(const RechargeWindow* w) {
        return {w->标签总计->text(), w->标签已用->text(), w->标签剩余->text()};
    }
    static QStringList shown_student(const RechargeWindow* w) {
        return {w->标签学号->text(), w->标签姓名->text(), w->标签性别->text()};
    }

    // Picks the subject, types the hours and presses "充值".
    static void fill_inputs(RechargeWindow* w, const QString& subject, const QString& hours) {
        w->组合框学科->setCurrentIndex(w->组合框学科->findText(subject));
        w->编辑框课时->clear();
        type_text(w->编辑框课时, hours);
    }
};

}  // namespace qinghe::testing
