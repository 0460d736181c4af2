/*
 * Builds the modal one-line entry dialog from an InputRequest and runs it through ask(), which
 * turns OK into the typed text and every other ending into no value. The prompt label is created
 * only when the request has a prompt, so code that reads 标签提示 must allow for null; the entry and
 * both buttons are always created.
 */
#include "ui/input_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qinghe {

InputBox::InputBox(const InputRequest& request, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromUtf8(kObjectName));
    setWindowTitle(request.title.isEmpty() ? QStringLiteral("请输入：") : request.title);
    setModal(true);
    // Application modality blocks every other window of the program, not just a parent, since
    // ask() creates the box without one.
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(320);

    auto* layout = new QVBoxLayout(this);
    if (!request.prompt.isEmpty()) {
        标签提示 = new QLabel(request.prompt, this);
        标签提示->setObjectName(QString::fromUtf8(kPromptName));
        标签提示->setTextFormat(Qt::PlainText);
        标签提示->setWordWrap(true);
        layout->addWidget(标签提示);
    }

    编辑框输入 = new QLineEdit(this);
    编辑框输入->setObjectName(QString::fromUtf8(kEntryName));
    // A password request only masks what is shown; text() still returns the plain entry.
    编辑框输入->setEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
    编辑框输入->setText(request.initial_text);
    编辑框输入->selectAll();  // typing replaces the initial text
    layout->addWidget(编辑框输入);

    按钮确认输入 = new QPushButton(QStringLiteral("确认输入(&O)"), this);
    按钮确认输入->setObjectName(QString::fromUtf8(kOkName));
    按钮确认输入->setDefault(true);
    按钮取消 = new QPushButton(QStringLiteral("取消(&C)"), this);
    按钮取消->setObjectName(QString::fromUtf8(kCancelName));
    // Cancel never becomes the button that Enter presses, so Enter in the box confirms through the
    // default OK.
    按钮取消->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(按钮确认输入);
    buttons->addWidget(按钮取消);
    layout->addLayout(buttons);

    connect(按钮确认输入, &QPushButton::clicked, this, &QDialog::accept);
    connect(按钮取消, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts in the entry with its initial text selected, so the user can type over it at
    // once.
    编辑框输入->setFocus();
}

QString InputBox::text() const { return 编辑框输入->text(); }

std::optional<QString> InputBox::ask(const InputRequest& request) {
    InputBox box(request);
    // Esc and closing the box by its frame both end exec() as rejected, which gives no value.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.text();
}

}  // namespace qinghe
