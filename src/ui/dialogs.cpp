/*
 * Implements Dialogs with real Qt widgets. The five message kinds go through make_message_box and
 * run_message_box, and the input box goes through InputBox::ask. The two file dialogs are built
 * here as parentless, application-modal QFileDialogs. Only question and confirm pass on the box's
 * answer.
 */
#include "ui/dialogs.h"

#include <QFileDialog>

#include "ui/input_box.h"
#include "ui/message_box.h"

namespace qinghe {

void QtDialogs::error(const QString& text) {
    run_message_box(*make_message_box(MessageKind::Error, text));
}

void QtDialogs::warning(const QString& text) {
    run_message_box(*make_message_box(MessageKind::Warning, text));
}

void QtDialogs::information(const QString& text) {
    run_message_box(*make_message_box(MessageKind::Information, text));
}

bool QtDialogs::question(const QString& text) {
    return run_message_box(*make_message_box(MessageKind::Question, text));
}

bool QtDialogs::confirm(const QString& text) {
    return run_message_box(*make_message_box(MessageKind::Confirmation, text));
}

std::optional<QString> QtDialogs::input(const InputRequest& request) {
    return InputBox::ask(request);
}

std::optional<QString> QtDialogs::save_file(const SaveFileRequest& request) {
    QFileDialog dialog(nullptr, request.title, request.proposed_path, request.filter);
    dialog.setObjectName(QStringLiteral("save_file_dialog"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user choose a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.default_suffix);
    // Selecting the proposed path fills in the file name as well as the starting folder.
    dialog.selectFile(request.proposed_path);
    // A rejected dialog and an empty selection both mean Cancel; otherwise the first selected path
    // is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::open_file(const OpenFileRequest& request) {
    QFileDialog dialog(nullptr, request.title, request.folder, request.filter);
    dialog.setObjectName(QStringLiteral("open_file_dialog"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a single file that is already there.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace qinghe
