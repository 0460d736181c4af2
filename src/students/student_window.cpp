/*
 * Builds the student window and wires its controls. The buttons reload the list, search, add,
 * delete and import. Enter in the keyword field clicks 查找. The list's export context menu also
 * gets an import entry. created() places the window and fills the list once it exists.
 */
#include "students/student_window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "ui/excel_export.h"
#include "ui/widgets.h"

namespace qinghe {

// build_layout must run first, because connect_handlers uses the control pointers that it sets.
StudentWindow::StudentWindow(AppContext& context) : FeatureWindow(context, Feature::Students, "StudentWindow") {
    build_layout();
    connect_handlers();
}

void StudentWindow::connect_handlers() {
    connect(按钮全部学生, &QPushButton::clicked, this, [this] { reload_student_register(); });
    connect(按钮查找, &QPushButton::clicked, this, [this] { search_students(); });
    connect(按钮添加, &QPushButton::clicked, this, [this] { add_student(); });
    connect(按钮删除, &QPushButton::clicked, this, [this] { delete_student(); });
    click_on_enter(编辑框关键字, 按钮查找);
    // The last field of the form adds the student.
    click_on_enter(编辑框备注, 按钮添加);
    // "导出Excel" exports the list as it is shown: the whole register or the last search.
    ExcelExport* export_list = enable_excel_export(超级列表框学生, context(), ExportedList::StudentRegister);
    connect(按钮1, &QPushButton::clicked, export_list, &ExcelExport::run);
    connect(按钮导入, &QPushButton::clicked, this, [this] { import_students(); });
    // The import entry joins the export's context menu, so a right-click on the list offers both
    // export and import.
    QAction* import_action = export_list->menu()->addAction(QStringLiteral("导入…"));
    import_action->setObjectName(QStringLiteral("导入"));
    connect(import_action, &QAction::triggered, this, [this] { import_students(); });
    add_edit_actions();
}

void StudentWindow::created() {
    place_under_main();
    reload_student_register();
}

}  // namespace qinghe
