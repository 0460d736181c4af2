#include "ui/message_box.h"

#include <QPushButton>

namespace qinghe {
namespace {

QMessageBox::Icon icon_of(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Information: return QMessageBox::Information;
        case MessageKind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

std::unique_ptr<QMessageBox> make_box(const QString& caption, QMessageBox::Icon icon,
                                      const QString& text, bool with_cancel) {
    auto box = std::make_unique<QMessageBox>();  // no owner window
    box->setWindowTitle(caption);
    box->setIcon(icon);
    // Messages quote user input (names, keywords); never let it be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowModality(Qt::ApplicationModal);

    QAbstractButton* ok = box->addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("确定"));
    box->setDefaultButton(QMessageBox::Ok);
    if (with_cancel) {
        QAbstractButton* cancel = box->addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("取消"));
        box->setEscapeButton(cancel);
    } else {
        box->setEscapeButton(ok);
    }
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> make_message_box(MessageKind kind, const QString& text) {
    return make_box(QStringLiteral("信息："), icon_of(kind), text,
                    kind == MessageKind::Question);
}

std::unique_ptr<QMessageBox> make_fatal_error_box(const QString& text) {
    return make_box(QStringLiteral("错误"), QMessageBox::Critical, text, false);
}

bool run_message_box(QMessageBox& box) {
    box.exec();
    // The clicked button, not exec()'s code: closing the box by its frame reports the
    // escape button, which for a question is Cancel.
    QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr && clicked == box.button(QMessageBox::Ok);
}

}  // namespace qinghe
