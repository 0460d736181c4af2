// Editing a student in StudentWindow: a double-click on his row (or "修改…" in the
// list's context menu) fills the upper form with him, "添加" reads "保存" until the
// change is saved or cancelled ("取消", or Esc). His number never changes.
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "store/corrections.h"
#include "store/core/text_forms.h"
#include "students/student_window.h"
#include "ui/clock.h"
#include "ui/correction_boxes.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"
#include "ui/report_list.h"
#include "ui/student_list_host.h"

namespace qinghe {
namespace {

// Columns of the student list.
constexpr int kNumber = 1, kName = 2, kSex = 3, kSchool = 4, kPhone = 5, kNote = 6;

}  // namespace

void StudentWindow::add_edit_actions() {
    connect(超级列表框学生, &ReportList::row_double_clicked, this, [this] { begin_edit(超级列表框学生->selected_row()); });
    QMenu* menu = enable_excel_export(超级列表框学生, context(), ExportedList::StudentRegister)->menu();
    QAction* edit = menu->addAction(QString::fromUtf8("修改…"));
    edit->setObjectName(QString::fromUtf8("修改"));
    connect(menu, &QMenu::aboutToShow, this, [this, edit] { edit->setEnabled(超级列表框学生->selected_row() >= 0); });
    connect(edit, &QAction::triggered, this, [this] { begin_edit(超级列表框学生->selected_row()); });
    connect(按钮取消, &QPushButton::clicked, this, [this] { end_edit(); });
}

void StudentWindow::begin_edit(int row) {
    if (row < 0) return;
    editing_ = true;
    标签学号->setText(超级列表框学生->cell(row, kNumber));
    编辑框姓名->setText(超级列表框学生->cell(row, kName));
    组合框性别->setCurrentIndex(超级列表框学生->cell(row, kSex) == QString::fromUtf8("男") ? 0 : 1);
    编辑框学校->setText(超级列表框学生->cell(row, kSchool));
    编辑框电话->setText(超级列表框学生->cell(row, kPhone));
    编辑框备注->setText(超级列表框学生->cell(row, kNote));
    按钮添加->setText(QString::fromUtf8("保存"));
    // While a student is open in the form, the form's second button cancels.
    按钮删除->hide();
    按钮取消->show();
    编辑框姓名->setFocus();
}

void StudentWindow::end_edit() {
    editing_ = false;
    clear_inputs();
    按钮添加->setText(QString::fromUtf8("添加"));
    按钮取消->hide();
    按钮删除->show();
    show_next_student_number();
}

void StudentWindow::save_edit() {
    Dialogs& dialogs = context().dialogs;
    const std::string name = 编辑框姓名->text().toStdString();
    if (remove_spaces(name).empty() || 组合框性别->currentIndex() == -1) {
        dialogs.warning(QString::fromUtf8("请填写学生姓名和性别！"));
        return;
    }
    StudentRecord student;
    student.学号 = text_to_int(标签学号->text().toStdString());
    student.姓名 = name;
    student.性别 = 组合框性别->currentIndex() == 0;
    student.学校 = 编辑框学校->text().toStdString();
    student.电话 = 编辑框电话->text().toStdString();
    student.备注 = 编辑框备注->text().toStdString();
    const CorrectionDone saved = edit_student(student, context().clock.now());
    if (saved == Correction::Failed || saved == Correction::Missing) {
        // The form keeps what was typed, so that the save can be tried again.
        tell_correction(dialogs, saved, "", "学生信息修改失败！");
        return;
    }
    end_edit();
    reload_student_register();
    if (!tell_correction(dialogs, saved, "学生信息修改成功！", "学生信息修改失败！")) return;
    // The row of the student just saved is selected again.
    for (int row = 0; row < 超级列表框学生->row_count(); ++row)
        if (text_to_int(超级列表框学生->cell(row, kNumber).toStdString()) == student.学号) {
            超级列表框学生->set_selected_row(row);
            超级列表框学生->scroll_to_row(row);
            break;
        }
    refill_recharge_student_list();
}

void StudentWindow::keyPressEvent(QKeyEvent* event) {
    if (editing_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        end_edit();
        return;
    }
    FeatureWindow::keyPressEvent(event);
}

}  // namespace qinghe
