#pragma once
// Message boxes and the input box, behind one interface so that tests can answer
// them from a script. Every box is modal, has no owner window and the caption "信息：".
#include <QString>
#include <optional>

namespace qinghe {

struct InputRequest {
    QString title;           // empty: the caption is "请输入："
    QString prompt;          // empty: no prompt line
    QString initial_text;    // shown selected, so typing replaces it
    bool password = false;   // masked entry
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void error(const QString& text) = 0;        // stop icon, OK
    virtual void warning(const QString& text) = 0;      // exclamation, OK
    virtual void information(const QString& text) = 0;  // information icon, OK
    // Question icon, OK and Cancel; true for OK. Closing the box counts as Cancel.
    virtual bool question(const QString& text) = 0;
    // The entered text on OK; nothing on Cancel.
    virtual std::optional<QString> input(const InputRequest& request) = 0;
};

// The real boxes, built on Qt widgets.
class QtDialogs final : public Dialogs {
public:
    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text) override;
    std::optional<QString> input(const InputRequest& request) override;
};

}  // namespace qinghe
