// The subject catalogue of SettingsWindow: the check-list, adding a subject and
// deleting the checked ones. Every change ends by reloading from 学科.edb.
#include <QLineEdit>
#include <QListWidget>

#include "settings/settings_window.h"
#include "ui/subject_picker.h"
#include "store/subject_records.h"
#include "store/core/layouts.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/write_failure.h"

namespace qinghe {
namespace {

// The item data that holds a subject's stored bytes.
constexpr int kStoredName = Qt::UserRole;

}  // namespace

void SettingsWindow::reload_subject_catalogue() {
    选择列表框学科->clear();
    const auto names = read_subject_names();
    if (!names) {
        show_missing_file(context().dialogs, kSubjectLayout);
        return;
    }
    for (const std::string& name : *names) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), 选择列表框学科);
        // The text shown may not be the stored bytes (a name that is not valid UTF-8,
        // written by another tool); the delete must find the record by its bytes.
        item->setData(kStoredName, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    refill_open_subject_pickers(context().windows);
}

void SettingsWindow::add_subject_clicked() {
    Dialogs& dialogs = context().dialogs;
    // Spaces at either end cannot be seen in any list: "初二物理 " would stand beside
    // "初二物理" looking the same. Inside the name they are kept as typed.
    const QString name = 编辑框学科->text().trimmed();
    if (name.isEmpty()) {
        dialogs.warning(QString::fromUtf8("请添加学科项目！"));
        编辑框学科->clear();
        return;
    }
    switch (add_subject_record(name.toStdString())) {
        case SubjectAdd::NoFile:
            show_missing_file(dialogs, kSubjectLayout);
            return;
        case SubjectAdd::NoLedgerFile:
            show_missing_file(dialogs, kLedgerLayout);
            return;
        case SubjectAdd::Duplicate:
            dialogs.warning(QString::fromUtf8("请勿重复添加相同的学科！"));
            return;
        case SubjectAdd::WriteFailed:
            reload_subject_catalogue();
            dialogs.error(with_write_problem("学科添加失败！"));
            return;
        case SubjectAdd::Added:
            reload_subject_catalogue();
            dialogs.information(QString::fromUtf8("学科添加成功！"));
            编辑框学科->clear();
            return;
    }
}

void SettingsWindow::delete_subjects_clicked() {
    Dialogs& dialogs = context().dialogs;
    std::vector<std::string> checked;
    QStringList shown;
    for (int row = 0; row < 选择列表框学科->count(); ++row) {
        const QListWidgetItem* item = 选择列表框学科->item(row);
        if (item->checkState() != Qt::Checked) continue;
        checked.push_back(item->data(kStoredName).toByteArray().toStdString());
        shown << item->text();
    }
    if (checked.empty()) {
        dialogs.warning(QString::fromUtf8("请选择要删除的学科！要选中前面的 勾 哦！"));
        return;
    }
    if (!dialogs.confirm(QString::fromUtf8("确定要删除学科 %1 吗？").arg(shown.join(QString::fromUtf8("、")))))
        return;
    const SubjectDelete result = delete_subject_records(checked);
    switch (result) {
        case SubjectDelete::NoFile:
            show_missing_file(dialogs, kSubjectLayout);
            return;
        case SubjectDelete::NoLedgerFile:
            show_missing_file(dialogs, kLedgerLayout);
            return;
        case SubjectDelete::WriteFailed:
        case SubjectDelete::NoneFound:
            // Show what the file holds, with the marks kept on what is still there.
            reload_subject_catalogue();
            check_subjects(checked);
            dialogs.error(result == SubjectDelete::WriteFailed ? with_write_problem("学科删除失败！")
                                                               : QString::fromUtf8("学科删除失败！"));
            return;
        case SubjectDelete::Deleted:
            reload_subject_catalogue();
            dialogs.information(QString::fromUtf8("学科删除成功！"));
            return;
    }
}

// Checks one unchecked item per name, the first with those bytes.
void SettingsWindow::check_subjects(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
        for (int row = 0; row < 选择列表框学科->count(); ++row) {
            QListWidgetItem* item = 选择列表框学科->item(row);
            if (item->checkState() == Qt::Unchecked && item->data(kStoredName).toByteArray() == bytes) {
                item->setCheckState(Qt::Checked);
                break;
            }
        }
    }
}

}  // namespace qinghe
