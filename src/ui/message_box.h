#pragma once
// The message boxes behind QtDialogs and the fatal error box, built but not shown, so
// that their caption, icon and buttons can be checked without running them.
#include <QMessageBox>
#include <QString>
#include <memory>

namespace qinghe {

enum class MessageKind { Error, Warning, Information, Question, Confirmation };

// Caption "信息：", no owner window, application modal; the text is shown as plain
// text. OK reads "确定" and Cancel (question only) "取消" whatever translation is loaded;
// a confirmation has "是" and "否" instead, "否" the default.
std::unique_ptr<QMessageBox> make_message_box(MessageKind kind, const QString& text);

// The box of a fatal error: caption "错误", stop icon, OK.
std::unique_ptr<QMessageBox> make_fatal_error_box(const QString& text);

// Runs the box modally; true only when its OK or "是" button was pressed (Esc, closing
// the box, Cancel or "否" give false).
bool run_message_box(QMessageBox& box);

}  // namespace qinghe
