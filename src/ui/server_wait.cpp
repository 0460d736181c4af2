/*
 * Installs two hooks through set_server_wait: one called while a statement is awaited, one called
 * when the wait ends. The first does nothing for 300 ms. After that, it installs an
 * application-wide WaitWatch filter and the busy cursor once, pumps events, and answers whether to
 * keep waiting. The second hook removes both. The shared watch pointer records whether they are in
 * place.
 */
#include "ui/server_wait.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <chrono>

#include "store/core/server_problems.h"

namespace qinghe {
namespace {

// A quick statement shows nothing; a slow one the busy cursor.
constexpr std::chrono::milliseconds kShownAfter{300};

// Holds off the user's input while a statement is awaited (a handler must not run
// inside another one that is waiting), noting Esc.
class WaitWatch final : public QObject {
public:
    bool escaped = false;

protected:
    // Returning false lets paint and timer events through so windows keep drawing, and returning
    // true swallows input.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escaped = true;
                return true;
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::Close:
            // Close is held too, so a window cannot be shut while its statement is pending.
            case QEvent::InputMethod: return true;
            default: return false;
        }
    }
};

WaitWatch* watch = nullptr;

}  // namespace

void install_server_wait() {
    set_server_wait({
        [](std::chrono::milliseconds waited) {
            // Without a QApplication there are no widgets to keep alive, so the wait just goes on.
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
            if (waited < kShownAfter && watch == nullptr) return true;
            if (watch == nullptr) {
                watch = new WaitWatch;
                qApp->installEventFilter(watch);
                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            }
            // Lets the windows paint and the filter see Esc for at most 20 ms, then hands control
            // back to the caller.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return !watch->escaped;
        },
        [] {
            if (watch == nullptr) return;
            qApp->removeEventFilter(watch);
            delete watch;
            watch = nullptr;
            // Pairs with the single setOverrideCursor made when the watch was created.
            QGuiApplication::restoreOverrideCursor();
        },
    });
}

}  // namespace qinghe
