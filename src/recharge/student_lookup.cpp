// The student column of RechargeWindow: the list of students, the name search, and
// the click that makes a student the shown student.
#include <charconv>

#include <QLabel>
#include <QLineEdit>

#include "recharge/recharge_records.h"
#include "recharge/recharge_window.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"

namespace qinghe {

// Packed rows: a list of thousands of students costs no text object per cell. The
// list goes straight to its new rows, or empty when the file cannot be opened.
void RechargeWindow::show_student_rows(const std::optional<std::vector<StudentRow>>& rows) {
    if (!rows && failed_on_server()) {
        show_missing_file(context().dialogs, kStudentLayout);
        return;
    }
    ReportRows packed;
    if (rows) {
        char position[24];
        for (const StudentRow& row : *rows) {
            const char* end = std::to_chars(position, position + sizeof position, row.position).ptr;
            packed.add_row({std::string_view(position, size_t(end - position)), row.number, row.name});
        }
    }
    超级列表框学生->set_rows(std::move(packed));
    if (!rows) show_missing_file(context().dialogs, kStudentLayout);
}

void RechargeWindow::fill_recharge_student_list() { show_student_rows(read_student_rows()); }

// Found rows keep their positions in the file, the numbers the full list shows.
void RechargeWindow::search_recharge_students() {
    const std::string keyword = 编辑框关键字->text().toStdString();
    if (remove_spaces(keyword).empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入关键字！"));
        return;
    }
    show_student_rows(find_students_by_name(keyword));
}

// The selected row, not the clicked point, names the student: a click beside the rows
// keeps the selection and so the student. A row whose student is gone keeps the
// student shown before, whose balances are still brought up to date.
void RechargeWindow::select_recharge_student() {
    const int row = 超级列表框学生->selected_row();
    if (row < 0) return;
    ShownStudent student;
    const int32_t number = text_to_int(超级列表框学生->cell(row, 1).toStdString());
    switch (find_student(number, student)) {
        case StudentLookup::NoFile:
            show_missing_file(context().dialogs, kStudentLayout);
            return;
        case StudentLookup::Found:
            标签学号->setText(QString::fromStdString(student.number));
            标签姓名->setText(QString::fromStdString(student.name));
            标签性别->setText(QString::fromStdString(student.sex));
            break;
        case StudentLookup::NotFound:
            break;
    }
    show_subject_balances();
}

}  // namespace qinghe
