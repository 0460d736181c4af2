#pragma once
// What the student register tests share: a data folder with the five files, records
// written the way the windows write them, and reading the list back as a person sees it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "store/sqlite/record_file.h"
#include "store/core/records.h"
#include "students/student_records.h"
#include "students/student_window.h"
#include "ui/report_list.h"
#include "window_fixture.h"

namespace qinghe::testing {

inline StudentRecord student(int32_t number, const char* name, bool male = true, const char* school = "",
                             const char* phone = "", const char* remark = "") {
    return StudentRecord{number, name, male, school, phone, remark};
}

// Every row of the list, cell by cell.
inline std::vector<QStringList> list_rows(const ReportList* list) {
    std::vector<QStringList> rows;
    for (int row = 0; row < list->row_count(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->report_model()->columnCount(); ++column)
            cells << list->cell(row, column);
        rows.push_back(cells);
    }
    return rows;
}

inline QStringList list_column(const ReportList* list, int column) {
    QStringList cells;
    for (int row = 0; row < list->row_count(); ++row) cells << list->cell(row, column);
    return cells;
}

// Clicks a row as a person does, scrolling it into view first.
inline void click_row(ReportList* list, int row) {
    list->scroll_to_row(row);
    const QRect cell = list->visualRect(list->report_model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// True when the row is within the part of the list that shows.
inline bool row_visible(const ReportList* list, int row) {
    const QRect cell = list->visualRect(list->report_model()->index(row, 0));
    return cell.isValid() && list->viewport()->rect().contains(cell);
}

struct StudentWindowTest : WindowTest {
    void SetUp() override { data.create_all(); }

    StudentWindow* open() { return windows.open<StudentWindow>(context); }

    void add_students(std::initializer_list<StudentRecord> students) {
        for (const StudentRecord& s : students) data.add("学生.edb", s.values());
    }
    // A recharge and a check-in, each naming the number and nothing else of note.
    void add_recharge(double number) {
        data.add("充值.edb", RechargeRecord{number, "某生", "男", make_datetime(2024, 2, 1, 10, 0, 0), "语文", 10, 1}
                                 .values());
    }
    void add_check_in(double number) {
        data.add("打卡.edb", CheckInRecord{number, "某生", "男", "语文", make_datetime(2024, 2, 2, 10, 0, 0)}.values());
    }
    // Empties a record file by making it anew.
    void recreate(const RecordLayout& layout) {
        const std::string name(layout.file_name);
        data.remove(name);
        ASSERT_TRUE(create_record_file((data.path() / name).string(), layout));
    }
    Rows student_rows() { return data.rows("学生.edb"); }

    // The counters as the labels show them: all, boys, girls.
    static QStringList counters(const StudentWindow* w) {
        return {w->标签总数->text(), w->标签男生->text(), w->标签女生->text()};
    }
};

}  // namespace qinghe::testing
