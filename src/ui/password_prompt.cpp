/*
 * Asks once through Dialogs::input with a masked box and compares the entry exactly with the
 * stored password; only a Wrong result shows the error box, and Cancelled shows nothing.
 */
#include "ui/password_prompt.h"

#include <optional>

#include "ui/dialogs.h"

namespace qinghe {

PasswordEntry ask_password(Dialogs& dialogs, const QString& title, const QString& password) {
    InputRequest request;
    request.title = title;
    request.password = true;
    const std::optional<QString> entry = dialogs.input(request);
    if (!entry) return PasswordEntry::Cancelled;
    if (*entry == password) return PasswordEntry::Matched;
    dialogs.error(QString::fromUtf8("输入密码有误，请重新输入！"));
    return PasswordEntry::Wrong;
}

}  // namespace qinghe
