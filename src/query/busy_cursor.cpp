/*
 * Sets Qt's wait cursor on a check once the deadline fixed at construction has passed, and
 * restores it on end or destruction; after end, no check shows it again.
 */
#include "query/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace qinghe {

BusyCursor::BusyCursor(std::chrono::milliseconds delay) : due_(std::chrono::steady_clock::now() + delay) {}

BusyCursor::~BusyCursor() { end(); }

void BusyCursor::check() {
    if (shown_ || ended_ || std::chrono::steady_clock::now() < due_) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
}

void BusyCursor::end() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
    shown_ = false;
    ended_ = true;
}

}  // namespace qinghe
