#pragma once
// StudentWindow: the student register. The upper frame takes a new student (the
// number shown is the one the student will get), the lower frame lists the students,
// searches them by keyword and counts them.
//
// One file per job: student_window_layout.cpp builds the controls, student_window.cpp
// opens the window, student_list.cpp fills the list, its counters and the next
// number and searches, student_changes.cpp adds and deletes; the record work is in
// student_records.h.
#include <QPointer>
#include <cstdint>
#include <vector>

#include "ui/feature_window.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qinghe {

class ImportPreview;
class ReportList;

class StudentWindow final : public FeatureWindow {
    Q_OBJECT
public:
    explicit StudentWindow(AppContext& context);

    // Places the window under the main window and lists the whole register.
    void created() override;

    // Lists every student of 学生.edb, then recounts and shows the next number.
    void reload_student_register();
    // The three counters, from the rows now in the list.
    void update_student_counters();
    // Reads 学生.edb and shows the number the next new student gets.
    void show_next_student_number();
    // Lists the students the keyword finds (the 查找 button).
    void search_students();
    // The 添加 and 删除 buttons.
    void add_student();
    void delete_student();
    // "导入…" (the button and the list's context menu): a spreadsheet into the register.
    void import_students();
    // The preview of the import while it is open, else nullptr.
    ImportPreview* import_preview() const;
    // Fills the form with the student of a row: "添加" reads "保存" until end_edit.
    void begin_edit(int row);
    void end_edit();
    bool editing() const { return editing_; }

protected:
    // Esc cancels an edit before it closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build_layout();
    void connect_handlers();
    void show_counters(int rows, int boys);
    void show_next_number_of(const std::vector<int32_t>& numbers);
    void clear_inputs();
    void refill_recharge_student_list();
    void add_edit_actions();
    void save_edit();
    bool editing_ = false;

    QPointer<ImportPreview> preview_;

public:
    // Controls, named as in the layout.
    QFrame* 外形框2;
    QLabel* 标签1;
    QLabel* 标签学号;
    QLabel* 标签2;
    QLineEdit* 编辑框姓名;
    QLabel* 标签3;
    QComboBox* 组合框性别;
    QLabel* 标签4;
    QLineEdit* 编辑框学校;
    QLabel* 标签5;
    QLineEdit* 编辑框电话;
    QLabel* 标签6;
    QLineEdit* 编辑框备注;
    QPushButton* 按钮删除;
    QPushButton* 按钮添加;
    QPushButton* 按钮取消;  // in the place of 按钮删除 while a student is being edited

    QFrame* 外形框1;
    QPushButton* 按钮全部学生;
    QPushButton* 按钮导入;
    QLabel* 标签8;
    QLineEdit* 编辑框关键字;
    QPushButton* 按钮查找;
    ReportList* 超级列表框学生;
    QLabel* 标签9;
    QLabel* 标签总数;
    QLabel* 标签11;
    QLabel* 标签12;
    QLabel* 标签男生;
    QLabel* 标签14;
    QLabel* 标签15;
    QLabel* 标签女生;
    QLabel* 标签17;
    QPushButton* 按钮1;
};

}  // namespace qinghe
