#include "ui/feature_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace qinghe {

void place_under_main(QWidget* feature_window, const QWidget* main_window) {
    // The top is formed as a sum in floating point and cut toward zero, which for
    // whole-pixel positions is the exact sum.
    const int top = static_cast<int>(std::trunc(double(main_window->y()) + 120.0));
    feature_window->move(main_window->x(), top);
    if (auto* window = qobject_cast<FeatureWindow*>(feature_window)) window->fit_to_screen();
}

FeatureWindow::FeatureWindow(AppContext& context, Feature feature, const char* object_name)
    : QWidget(context.windows.main_window(), Qt::Window), context_(context), feature_(feature) {
    setObjectName(QString::fromUtf8(object_name));
    // The window system would show the executable's name.
    setWindowTitle(QString::fromUtf8(kProgramName));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(800, 700);
}

void FeatureWindow::fit_to_screen() {
    const QWidget* main = context_.windows.main_window();
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (screen == nullptr) screen = main->screen();
    if (screen == nullptr) return;
    // This window gets the frame the main window has: title bar and borders, known
    // once the main window is shown (none before, and none without a window manager).
    const int frame = main->frameGeometry().height() - main->height();
    const QRect available = screen->availableGeometry();
    // Where the main window was dragged low, the window still shows its top rows.
    constexpr int kLeastHeight = 150;
    fit_height(std::max(kLeastHeight, available.y() + available.height() - y() - frame));
}

void FeatureWindow::close_window() {
    closing_ = true;
    // Hidden at once so that it no longer counts as open; destroyed after the
    // running handler, so no caller is left with a dangling pointer.
    hide();
    deleteLater();
}

void FeatureWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;  // WA_DeleteOnClose destroys it after this event
    QWidget::closeEvent(event);
}

void FeatureWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeatureWindow::place_under_main() {
    qinghe::place_under_main(this, context_.windows.main_window());
}

}  // namespace qinghe
