#pragma once
// One try at a password: the masked input box, an exact comparison, and the error
// box after a wrong entry. The callers decide what a wrong entry starts again.
#include <QString>

namespace qinghe {

class Dialogs;

enum class PasswordEntry { Matched, Wrong, Cancelled };

// Asks in a password box titled `title`. An empty password is matched only by an
// empty entry. Wrong: "输入密码有误，请重新输入！" has been shown.
PasswordEntry ask_password(Dialogs& dialogs, const QString& title, const QString& password);

}  // namespace qinghe
