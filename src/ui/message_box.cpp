#include "ui/message_box.h"

#include <QPushButton>

namespace qinghe {
namespace {

QMessageBox::Icon icon_of(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Information: return QMessageBox::Information;
        case MessageKind::Question:
        case MessageKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

std::unique_ptr<QMessageBox> make_box(const QString& caption, QMessageBox::Icon icon,
                                      const QString& text) {
    auto box = std::make_unique<QMessageBox>();  // no owner window
    box->setWindowTitle(caption);
    box->setIcon(icon);
    // Messages quote user input (names, keywords); never let it be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

// A button with its caption set here, so a loaded translation never renames it.
QAbstractButton* add_button(QMessageBox& box, QMessageBox::StandardButton which, const char* caption) {
    QAbstractButton* button = box.addButton(which);
    button->setText(QString::fromUtf8(caption));
    return button;
}

std::unique_ptr<QMessageBox> make_ok_box(const QString& caption, QMessageBox::Icon icon, const QString& text,
                                         bool with_cancel) {
    auto box = make_box(caption, icon, text);
    QAbstractButton* ok = add_button(*box, QMessageBox::Ok, "确定");
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(with_cancel ? add_button(*box, QMessageBox::Cancel, "取消") : ok);
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> make_message_box(MessageKind kind, const QString& text) {
    const QString caption = QStringLiteral("信息：");
    if (kind != MessageKind::Confirmation)
        return make_ok_box(caption, icon_of(kind), text, kind == MessageKind::Question);
    auto box = make_box(caption, icon_of(kind), text);
    add_button(*box, QMessageBox::Yes, "是");
    QAbstractButton* no = add_button(*box, QMessageBox::No, "否");
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(no);
    return box;
}

std::unique_ptr<QMessageBox> make_fatal_error_box(const QString& text) {
    return make_ok_box(QStringLiteral("错误"), QMessageBox::Critical, text, false);
}

bool run_message_box(QMessageBox& box) {
    box.exec();
    // The clicked button, not exec()'s code: closing the box by its frame reports the
    // escape button, which for a question is Cancel and for a confirmation "否".
    QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr && (clicked == box.button(QMessageBox::Ok) || clicked == box.button(QMessageBox::Yes));
}

}  // namespace qinghe
