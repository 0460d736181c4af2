#pragma once
// Dialogs answered from a script. Each box the window shows must be the next one the
// script expects; an unexpected box, or an answer left over at the end, fails the test
// and names the text.
#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace qinghe::testing {

enum class BoxKind { Error, Warning, Information, Question, Confirmation, Input, SaveFile, OpenFile };

struct ShownBox {
    BoxKind kind;
    QString text;  // the message, the input box's title, or the proposed file name
    InputRequest request;  // for input boxes
    SaveFileRequest save;  // for save-file dialogs
};

class ScriptedDialogs final : public Dialogs {
public:
    ~ScriptedDialogs() override;

    // Expect a message box of that kind and text (OK is pressed).
    ScriptedDialogs& expect_error(const QString& text);
    // Expect the error box of a record file that cannot be opened: its first line is
    // the file's message ("没有找到学生数据库！"); lines after it (the path and the
    // reason) are not compared.
    ScriptedDialogs& expect_missing_file(const QString& message);
    // Expect the error box of a change that failed: the action's message, then a
    // second line naming the place (a file's full path, or the server) and, after
    // "：", why; the reason's words are not compared.
    ScriptedDialogs& expect_failed_write(const QString& message, const QString& place);
    ScriptedDialogs& expect_warning(const QString& text);
    ScriptedDialogs& expect_information(const QString& text);
    ScriptedDialogs& expect_question(const QString& text, bool ok);
    // Expect the "是"/"否" box asked before a removal; answer "是" (true) or "否".
    ScriptedDialogs& expect_confirmation(const QString& text, bool yes);
    // Expect an input box with that title; answer with the text, or Cancel (nullopt).
    ScriptedDialogs& expect_input(const QString& title, std::optional<QString> answer);
    // Expect a save-file dialog proposing that file name (the last part of the proposed
    // path; the folder is in shown()); answer with a path, or Cancel (nullopt).
    ScriptedDialogs& expect_save_file(const QString& proposed_name, std::optional<QString> answer);
    // Expect an open-file dialog with that title; answer with a path, or Cancel (nullopt).
    ScriptedDialogs& expect_open_file(const QString& title, std::optional<QString> answer);

    // Everything shown so far, in order.
    const std::vector<ShownBox>& shown() const { return shown_; }
    // True when every expected box has been shown.
    bool done() const { return script_.empty(); }
    // Fails the test when expected boxes are left over; clears them.
    void verify();

    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text) override;
    bool confirm(const QString& text) override;
    std::optional<QString> input(const InputRequest& request) override;
    std::optional<QString> save_file(const SaveFileRequest& request) override;
    std::optional<QString> open_file(const OpenFileRequest& request) override;

private:
    struct Step {
        BoxKind kind = BoxKind::Error;
        QString text;
        bool ok = true;
        std::optional<QString> answer;
        bool first_line_only = false;
        QString place;  // expect_failed_write
    };
    const Step* take(BoxKind kind, const QString& text);

    std::deque<Step> script_;
    Step current_;
    std::vector<ShownBox> shown_;
};

}  // namespace qinghe::testing
