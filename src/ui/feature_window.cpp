#include "ui/feature_window.h"

#include <QCloseEvent>
#include <cmath>

namespace qinghe {

void place_under_main(QWidget* feature_window, const QWidget* main_window) {
    // The top is formed as a sum in floating point and cut toward zero, which for
    // whole-pixel positions is the exact sum.
    const int top = static_cast<int>(std::trunc(double(main_window->y()) + 120.0));
    feature_window->move(main_window->x(), top);
}

FeatureWindow::FeatureWindow(AppContext& context, Feature feature, const char* object_name)
    : QWidget(context.windows.main_window(), Qt::Window), context_(context), feature_(feature) {
    setObjectName(QString::fromUtf8(object_name));
    // The window system would show the executable's name.
    setWindowTitle(QString::fromUtf8(kProgramName));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(800, 700);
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

void FeatureWindow::place_under_main() {
    qinghe::place_under_main(this, context_.windows.main_window());
}

}  // namespace qinghe
