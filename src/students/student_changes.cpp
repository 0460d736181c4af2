// Adding and deleting students in StudentWindow. Both end by listing the whole
// register again, so the list, the counters and the next number follow the file.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "students/student_records.h"
#include "students/student_window.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"
#include "ui/student_list_host.h"
#include "ui/write_failure.h"

namespace qinghe {

void StudentWindow::add_student() {
    if (editing_) {
        save_edit();
        return;
    }
    Dialogs& dialogs = context().dialogs;
    // The name is stored as typed; only the test for a missing name ignores spaces.
    const std::string name = 编辑框姓名->text().toStdString();
    if (remove_spaces(name).empty() || 组合框性别->currentIndex() == -1) {
        dialogs.warning(QString::fromUtf8("请填写学生姓名和性别！"));
        return;
    }
    // No number is shown when the register could not be read before; the student
    // gets the number it would have shown, never 0.
    if (标签学号->text().isEmpty()) {
        show_next_student_number();
        if (标签学号->text().isEmpty()) return;
    }
    StudentRecord student;
    student.学号 = text_to_int(标签学号->text().toStdString());
    student.姓名 = name;
    student.性别 = 组合框性别->currentIndex() == 0;
    student.学校 = 编辑框学校->text().toStdString();
    student.电话 = 编辑框电话->text().toStdString();
    student.备注 = 编辑框备注->text().toStdString();

    // On a server the number is taken under the server's lock instead, and may be a
    // later one when another desk added meanwhile; the reload below shows it.
    std::string problem;
    const StudentAdd result = qinghe::add_student(
        student, [&] { return dialogs.question(QString::fromUtf8("要添加的学生姓名已存在，是否重复添加？")); },
        &problem);
    switch (result) {
        case StudentAdd::NoFile:
            show_missing_file(dialogs, kStudentLayout);
            return;
        case StudentAdd::NoLedgerFile:
            show_missing_file(dialogs, kLedgerLayout);
            return;
        case StudentAdd::Cancelled:
            return;
        case StudentAdd::WriteFailed:
            reload_student_register();
            dialogs.error(with_write_problem("学生信息添加失败！", problem));
            return;
        case StudentAdd::Added: {
            reload_student_register();
            dialogs.information(QString::fromUtf8("学生信息添加成功！"));
            clear_inputs();
            // The new student is the last record, and so the last row.
            const int last = 超级列表框学生->row_count() - 1;
            超级列表框学生->set_selected_row(last);
            超级列表框学生->scroll_to_row(last);
            refill_recharge_student_list();
            return;
        }
    }
}

void StudentWindow::delete_student() {
    Dialogs& dialogs = context().dialogs;
    const int row = 超级列表框学生->selected_row();
    if (row < 0) {
        dialogs.warning(QString::fromUtf8("请选择要删除的学生信息！"));
        return;
    }
    const QString asked = QString::fromUtf8("确定要删除学生 %1 %2 吗？")
                              .arg(超级列表框学生->cell(row, 1), 超级列表框学生->cell(row, 2));
    if (!dialogs.confirm(asked)) return;
    const int32_t number = text_to_int(超级列表框学生->cell(row, 1).toStdString());
    switch (delete_student_record(number)) {
        case StudentDelete::NoFile:
            show_missing_file(dialogs, kStudentLayout);
            return;
        case StudentDelete::NoLedgerFile:
            show_missing_file(dialogs, kLedgerLayout);
            return;
        case StudentDelete::NotFound:
            // The file was changed by other means while the row was shown.
            reload_student_register();
            dialogs.warning(QString::fromUtf8("没有找到要删除的学生信息！"));
            return;
        case StudentDelete::WriteFailed:
            reload_student_register();
            dialogs.error(with_write_problem("学生信息删除失败！"));
            return;
        case StudentDelete::Deleted:
            reload_student_register();
            dialogs.information(QString::fromUtf8("学生信息删除成功！"));
            return;
    }
}

void StudentWindow::clear_inputs() {
    编辑框姓名->clear();
    编辑框学校->clear();
    编辑框电话->clear();
    编辑框备注->clear();
    组合框性别->setCurrentIndex(-1);
    组合框性别->clearEditText();
}

// The recharge window, when open, lists the new student too.
void StudentWindow::refill_recharge_student_list() {
    if (auto* host = dynamic_cast<StudentListHost*>(context().windows.open_window(Feature::Recharge)))
        host->fill_recharge_student_list();
}

}  // namespace qinghe
