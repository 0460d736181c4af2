#pragma once
// The input box: a title, an optional prompt line, one single-line entry and the
// buttons "确认输入(&O)" (default) and "取消(&C)".
#include <QDialog>
#include <optional>

#include "ui/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qinghe {

class InputBox final : public QDialog {
    Q_OBJECT
public:
    // objectNames of the box and its controls, for tests and desktop automation.
    static constexpr const char* kObjectName = "InputBox";
    static constexpr const char* kPromptName = "标签提示";
    static constexpr const char* kEntryName = "编辑框输入";
    static constexpr const char* kOkName = "按钮确认输入";
    static constexpr const char* kCancelName = "按钮取消";

    explicit InputBox(const InputRequest& request, QWidget* parent = nullptr);

    QString text() const;

    // Shows the box modally: the entered text on OK, nothing on Cancel, Esc or close.
    static std::optional<QString> ask(const InputRequest& request);

    QLabel* 标签提示 = nullptr;  // absent when the request has no prompt
    QLineEdit* 编辑框输入;
    QPushButton* 按钮确认输入;
    QPushButton* 按钮取消;
};

}  // namespace qinghe
