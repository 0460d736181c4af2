/*
 * Drives real modal boxes from inside their own event loops. A zero-interval timer calls poll on
 * each pass of whatever loop is running, including the nested loop of a box's exec. Poll hands
 * each newly shown modal widget to the next step in order, then checks that the step closed it.
 */
#include "modal_answer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace qinghe::testing {

ModalAnswers::ModalAnswers(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    // With no steps the timer never starts and the destructor reports nothing.
    if (!steps_.empty()) timer_.start();
}

ModalAnswers::~ModalAnswers() {
    timer_.stop();
    if (!steps_.empty()) ADD_FAILURE() << steps_.size() << " expected modal box(es) never shown";
}

void ModalAnswers::poll() {
    QWidget* box = QApplication::activeModalWidget();
    // The box a step has just answered may still be on the modal stack until its
    // event loop returns.
    if (box == nullptr || box == last_ || !box->isVisible()) return;
    last_ = box;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // The timer stops before the step runs, so no later tick reaches front() on an empty deque.
    if (steps_.empty()) timer_.stop();
    step(box);
    // The step may have destroyed the box; the QPointer is then null and no check is made.
    if (QPointer<QWidget> guard = box; guard && guard->isVisible()) {
        ADD_FAILURE() << "modal box \"" << guard->windowTitle().toStdString()
                      << "\" was left open by its step";
        // A QDialog is rejected so that its exec returns; other widgets are closed.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->reject();
        else guard->close();
    }
}

void click_button(QWidget* box, const QString& name_or_text) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        // Each button is tested on both name and text, and the first match in findChildren order
        // is clicked.
        if (b->objectName() == name_or_text || b->text() == name_or_text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button \"" << name_or_text.toStdString() << "\" in \""
                  << box->windowTitle().toStdString() << "\"";
}

}  // namespace qinghe::testing
