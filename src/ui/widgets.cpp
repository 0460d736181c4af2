/*
 * Places framed boxes, labels and buttons at fixed geometry through place, sets the application
 * font, and makes Enter in a box click a button. The C-string overloads convert from UTF-8 and
 * forward to the QString ones. click_on_enter parents its filter to the box, so the filter lives
 * exactly as long as the box.
 */
#include "ui/widgets.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace qinghe {

QFrame* place_frame(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* frame = place(new QFrame(parent), name, x, y, w, h);
    frame->setFrameShape(QFrame::Box);
    return frame;
}

QLabel* place_label(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
    return place(new QLabel(caption, parent), name, x, y, w, h);
}

QLabel* place_label(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    return place_label(parent, name, QString::fromUtf8(caption), x, y, w, h);
}

QPushButton* place_button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
    return place(new QPushButton(caption, parent), name, x, y, w, h);
}

QPushButton* place_button(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    return place_button(parent, name, QString::fromUtf8(caption), x, y, w, h);
}

// The first installed face in the list wins; when neither is installed, the current family stays
// and only the size changes.
void apply_application_font() {
    QFont font = QApplication::font();
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}) {
        const QString name = QString::fromUtf8(family);
        if (installed.contains(name)) {
            font.setFamilies({name});
            break;
        }
    }
    // The fixed layouts are sized for 12-pixel text.
    font.setPixelSize(12);
    QApplication::setFont(font);
}

namespace {

// Watches the key presses of one box; a child of the box, so it goes with it.
class EnterClicks final : public QObject {
public:
    // A QPointer guards the button, so a button deleted before the box is skipped.
    EnterClicks(QWidget* box, QPushButton* button) : QObject(box), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events other than key presses get the base handling, so the box behaves normally.
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any key but Enter goes on to the box, so typing still works.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // click() does nothing on a disabled button, as a mouse click would not.
        if (button_) button_->click();
        // Consuming Enter keeps it from reaching the box or any default button of its window.
        return true;
    }

private:
    QPointer<QPushButton> button_;
};

}  // namespace

void click_on_enter(QWidget* box, QPushButton* button) { box->installEventFilter(new EnterClicks(box, button)); }

}  // namespace qinghe
