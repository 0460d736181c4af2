#pragma once
// Answers the real modal boxes (QtDialogs, the input box) from inside their event
// loop, so that a test can drive them without blocking: each step acts on the next
// application-modal widget that appears, in order. A step must close its box; a box
// left open is rejected and fails the test, and steps never reached fail the test
// when the ModalAnswers object goes away.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace qinghe::testing {

class ModalAnswers {
public:
    using Step = std::function<void(QWidget* box)>;

    explicit ModalAnswers(std::deque<Step> steps);
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    bool done() const { return steps_.empty(); }

private:
    void poll();

    std::deque<Step> steps_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// Clicks the child button with that objectName or, failing that, that text.
void click_button(QWidget* box, const QString& name_or_text);

}  // namespace qinghe::testing
