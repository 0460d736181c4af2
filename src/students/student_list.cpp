// The student list of StudentWindow: the whole register with its counters and the
// next student number, and the keyword search.
#include <QLabel>
#include <QLineEdit>
#include <charconv>

#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "students/student_records.h"
#include "students/student_window.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"
#include "ui/report_rows.h"

namespace qinghe {
namespace {

// Appends the listing as the next row, numbered from 1. The rows are packed: the
// register is listed whole after every change, and may hold thousands of students.
void add_student_row(ReportRows& rows, const StudentListing& s) {
    char position[16];
    const auto end = std::to_chars(position, position + sizeof position, rows.size() + 1).ptr;
    const StudentRecord& r = s.record;
    rows.add_row({std::string_view(position, static_cast<size_t>(end - position)), s.number_text, r.姓名,
                  r.性别 ? kMale : kFemale, r.学校, r.电话, r.备注});
}

}  // namespace

void StudentWindow::reload_student_register() {
    ReportRows rows;
    // The numbers are taken as the rows are read, so the next number needs no
    // second reading of the file.
    std::vector<int32_t> numbers;
    int boys = 0;
    const bool read = read_student_register([&](const StudentListing& s) {
        add_student_row(rows, s);
        numbers.push_back(s.record.学号);
        if (s.record.性别) ++boys;  // the row shows 男
    });
    if (!read) {
        if (!failed_on_server()) 超级列表框学生->clear_rows();
        show_missing_file(context().dialogs, kStudentLayout);
        return;
    }
    const int count = static_cast<int>(rows.size());
    超级列表框学生->set_rows(std::move(rows));
    // Counted from the rows just listed rather than read back from the list, which
    // would turn every row's cell into a string once more.
    show_counters(count, boys);
    show_next_number_of(numbers);
}

void StudentWindow::update_student_counters() {
    const int rows = 超级列表框学生->row_count();
    const QString male = QString::fromUtf8(kMale.data(), static_cast<qsizetype>(kMale.size()));
    int boys = 0;
    for (int row = 0; row < rows; ++row)
        if (超级列表框学生->cell(row, 3) == male) ++boys;
    show_counters(rows, boys);
}

// Every row not a boy's counts as a girl's.
void StudentWindow::show_counters(int rows, int boys) {
    标签总数->setText(QString::number(rows));
    标签男生->setText(QString::number(boys));
    标签女生->setText(QString::number(rows - boys));
}

void StudentWindow::show_next_student_number() {
    const auto numbers = read_student_numbers();
    if (!numbers) {
        show_missing_file(context().dialogs, kStudentLayout);
        return;
    }
    show_next_number_of(*numbers);
}

void StudentWindow::show_next_number_of(const std::vector<int32_t>& numbers) {
    标签学号->setText(QString::number(next_student_number(numbers)));
}

void StudentWindow::search_students() {
    // Only the test for emptiness ignores spaces; the search keeps them.
    const std::string keyword = 编辑框关键字->text().toStdString();
    if (remove_spaces(keyword).empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入关键字！"));
        return;
    }
    ReportRows rows;
    if (!find_students(keyword, [&](const StudentListing& s) { add_student_row(rows, s); })) {
        if (!failed_on_server()) 超级列表框学生->clear_rows();
        show_missing_file(context().dialogs, kStudentLayout);
        return;
    }
    超级列表框学生->set_rows(std::move(rows));
}

}  // namespace qinghe
