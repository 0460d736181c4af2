#pragma once
// Message boxes, the input box and the save-file and open-file dialogs, behind one interface so that
// tests can answer them from a script. Every box is modal, has no owner window and the
// caption "信息：" (the save-file dialog has its own title).
#include <QString>
#include <optional>

namespace qinghe {

struct InputRequest {
    QString title;           // empty: the caption is "请输入："
    QString prompt;          // empty: no prompt line
    QString initial_text;    // shown selected, so typing replaces it
    bool password = false;   // masked entry
};

struct SaveFileRequest {
    QString title;
    QString proposed_path;   // folder and file name offered at first
    QString filter;          // "Excel 工作簿 (*.xlsx)"
    QString default_suffix;  // added when the chosen name has no suffix
};

struct OpenFileRequest {
    QString title;
    QString folder;  // where the dialog starts
    QString filter;  // "表格文件 (*.xlsx *.ods *.csv)"
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void error(const QString& text) = 0;        // stop icon, OK
    virtual void warning(const QString& text) = 0;      // exclamation, OK
    virtual void information(const QString& text) = 0;  // information icon, OK
    // Question icon, OK and Cancel; true for OK. Closing the box counts as Cancel.
    virtual bool question(const QString& text) = 0;
    // Asked before something is removed for good: question icon, "是" and "否" with "否"
    // the default, so that Enter alone never removes anything; true for "是". Closing
    // the box counts as "否", and so do stand-ins that never meet one.
    virtual bool confirm(const QString&) { return false; }
    // The entered text on OK; nothing on Cancel.
    virtual std::optional<QString> input(const InputRequest& request) = 0;
    // The save-file dialog: the chosen path on OK (an existing file's replacement
    // already confirmed); nothing on Cancel. Stand-ins that never meet one answer Cancel.
    virtual std::optional<QString> save_file(const SaveFileRequest&) { return std::nullopt; }
    // The open-file dialog: the chosen existing file on OK; nothing on Cancel. Stand-ins
    // that never meet one answer Cancel.
    virtual std::optional<QString> open_file(const OpenFileRequest&) { return std::nullopt; }
};

// The real boxes, built on Qt widgets.
class QtDialogs final : public Dialogs {
public:
    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text) override;
    bool confirm(const QString& text) override;
    std::optional<QString> input(const InputRequest& request) override;
    std::optional<QString> save_file(const SaveFileRequest& request) override;
    std::optional<QString> open_file(const OpenFileRequest& request) override;
};

}  // namespace qinghe
