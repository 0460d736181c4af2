#pragma once
// The edit box for class hours: typing puts in only the digits 0 to 9 and the minus
// sign; text pasted or dropped into it is taken as it is, and a recharge books it only
// when it reads as a whole number.
#include <QLineEdit>

namespace qinghe {

class HoursBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit HoursBox(QWidget* parent = nullptr);

    // The characters typing may put into the box.
    static bool typeable(QChar ch);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

}  // namespace qinghe
