// "导入…" in StudentWindow (its button and the list's context menu): a school's
// spreadsheet chosen, read, and shown in the preview, which imports it. After an
// import the register is listed again, and so is the recharge window's student list.
#include <QFileInfo>

#include "import/sheet_file.h"
#include "students/import_preview.h"
#include "students/student_window.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"

namespace qinghe {

ImportPreview* StudentWindow::import_preview() const { return preview_; }

void StudentWindow::import_students() {
    Dialogs& dialogs = context().dialogs;
    const std::optional<QString> path = dialogs.open_file(
        {QStringLiteral("导入学生"), excel_export_folder(), QString::fromUtf8(kSheetFileFilter)});
    if (!path) return;
    SheetRows sheet;
    std::string error;
    if (!read_sheet_file(path->toStdString(), sheet, error)) {
        dialogs.error(QStringLiteral("无法导入！\n") + QString::fromStdString(error));
        return;
    }
    if (preview_) preview_->close();
    preview_ = new ImportPreview(context(), std::move(sheet), QFileInfo(*path).fileName(), this);
    preview_->setAttribute(Qt::WA_DeleteOnClose);
    preview_->setWindowFlag(Qt::Window);
    preview_->setWindowModality(Qt::WindowModal);
    connect(preview_, &ImportPreview::imported, this, [this] {
        reload_student_register();
        refill_recharge_student_list();
    });
    preview_->check_rows();
    preview_->show();
}

}  // namespace qinghe
