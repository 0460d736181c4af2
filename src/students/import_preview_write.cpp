// "导入" in ImportPreview: the rows checked once more against the register as it is
// now, then everything written in one transaction, or nothing; the box at the end
// says what was added.
#include <QPushButton>

#include "store/opening_import.h"
#include "students/import_preview.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/feature_window.h"
#include "ui/write_failure.h"

namespace qinghe {

void ImportPreview::import_rows() {
    Dialogs& dialogs = context_.dialogs;
    if (!recheck()) return;
    if (!check_.ok() || check_.rows.empty()) {
        // The register changed since the rows were shown: show them as they are now.
        show_rows();
        dialogs.warning(QStringLiteral("有 %1 行有问题，未做任何改动").arg(check_.bad_rows()));
        return;
    }
    check_.plan.at = context_.clock.now();
    const OpeningImportDone done = import_opening_plan(check_.plan);
    using Result = OpeningImportDone::Result;
    switch (done.result) {
        case Result::Imported:
            emit imported();
            dialogs.information(QStringLiteral("导入成功！\n新增学生 %1 人，剩余课时 %2 条，新增学科 %3 个。")
                                    .arg(done.students_added)
                                    .arg(done.balances_added)
                                    .arg(done.subjects_added));
            accept();
            return;
        case Result::Changed:
            dialogs.warning(QStringLiteral("学生名单在检查之后有了改动，未做任何改动：\n") +
                            QString::fromStdString(done.problem));
            check_rows();
            return;
        case Result::NoFile:
            dialogs.error(QString::fromStdString(done.problem));
            return;
        case Result::Failed:
            dialogs.error(with_write_problem("导入失败，未做任何改动！", done.problem));
            return;
    }
}

}  // namespace qinghe
