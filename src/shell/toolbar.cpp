/*
 * Builds the toolbar's items as child widgets, each kHeight pixels tall: an etched separator and a
 * button that paints its own image, text and hover or pressed look. Toolbar keeps them in items_
 * in the order added, and lay_out moves the visible ones left to right from x 0, each at its own
 * width. Each button's clicked signal comes back out as item_clicked with the number the item got
 * when it was added. Layout runs after every add and hide, when the toolbar is shown, and on a
 * LayoutRequest event.
 */
#include "shell/toolbar.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QPainter>
#include <algorithm>

namespace qinghe {
namespace {

const QColor kText(0x23, 0x40, 0x2a);
const QColor kHover(0xdf, 0xee, 0xda);
const QColor kHoverBorder(0xb3, 0xd3, 0xab);
const QColor kPressed(0xc8, 0xe2, 0xc0);
const QColor kRuleDark(0xb9, 0xcf, 0xb2);
const QColor kRuleLight(0xfa, 0xfd, 0xf8);

class ToolbarSeparator final : public QWidget {
public:
    explicit ToolbarSeparator(QWidget* parent) : QWidget(parent) {
        setFixedSize(Toolbar::kSeparatorWidth, Toolbar::kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // An etched vertical rule: a dark line with a light one beside it.
        QPainter p(this);
        // Centres the two-pixel pair: at the fixed width of 3, x is 0, so the lines fall on
        // columns 0 and 1.
        const int x = (width() - 2) / 2;
        // The rule leaves 5 pixels at top and bottom: at height 28 it is 18 pixels tall.
        p.fillRect(x, 5, 1, height() - 10, kRuleDark);
        p.fillRect(x + 1, 5, 1, height() - 10, kRuleLight);
    }
};

class ToolbarButton final : public QAbstractButton {
public:
    ToolbarButton(const QString& text, QPixmap image, QWidget* parent)
        : QAbstractButton(parent), image_(std::move(image)) {
        setText(text);
        // NoFocus keeps the button out of the tab order and stops a click from taking keyboard
        // focus.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // The size is fixed here and changes again only in changeEvent, so the button never
        // stretches.
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override {
        // A button is kButtonWidth wide unless its content and padding need more: text 60 pixels
        // wide gives 16 + 3 + 60 + 4 = 83.
        return {std::max(Toolbar::kButtonWidth, content_width() + 2 * Toolbar::kMinPadding),
                Toolbar::kHeight};
    }

protected:
    void changeEvent(QEvent* event) override {
        // A new font changes the text width; the toolbar lays itself out again.
        if (event->type() == QEvent::FontChange) setFixedSize(sizeHint());
        QAbstractButton::changeEvent(event);
    }
    void enterEvent(QEnterEvent* event) override {
        // hovered_ is tracked by hand because paintEvent draws the hover look itself; update()
        // repaints with the new state.
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At rest the button draws no frame, only its image and text.
        if (isDown() || hovered_) {
            p.setPen(kHoverBorder);
            p.setBrush(isDown() ? kPressed : kHover);
            // The half-pixel horizontal inset puts the 1-pixel pen on pixel centres; the vertical
            // inset leaves 2.5 pixels above and below the rounded frame.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5), 3, 3);
        }
        // Image and text centred together; a pressed button shifts by a pixel.
        const int shift = isDown() ? 1 : 0;
        // Width 71 with content 50 starts the image at x 10, or 11 when pressed.
        int x = (width() - content_width()) / 2 + shift;
        // At height 28 the 16-pixel image starts at y 6.
        const int image_y = (height() - Toolbar::kImageSize) / 2 + shift;
        p.drawPixmap(QRect(x, image_y, Toolbar::kImageSize, Toolbar::kImageSize), image_);
        x += Toolbar::kImageSize + Toolbar::kImageTextGap;
        p.setPen(kText);
        p.drawText(QRect(x, shift, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
    }

private:
    // Uses the current font's metrics, so sizeHint follows a font change.
    int content_width() const {
        return Toolbar::kImageSize + Toolbar::kImageTextGap +
               fontMetrics().horizontalAdvance(text());
    }

    QPixmap image_;
    bool hovered_ = false;
};

}  // namespace

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {}

// Replaces the strip only for buttons added later; existing buttons keep the pixmap they were
// given.
void Toolbar::set_image_strip(QList<QPixmap> images) { images_ = std::move(images); }

int Toolbar::add_separator() {
    auto* separator = new ToolbarSeparator(this);
    items_.push_back({separator, false, false});
    lay_out();
    return item_count() - 1;
}

int Toolbar::add_button(const QString& text, int image) {
    // An index outside the strip, such as -1, gives a null pixmap: no image is drawn, but its
    // space and gap are still kept.
    const QPixmap pixmap = image >= 0 && image < images_.size() ? images_[image] : QPixmap();
    auto* button = new ToolbarButton(text, pixmap, this);
    // Taken before push_back, so it equals the new item's index; items are never removed, so the
    // captured number stays valid.
    const int item = item_count();
    connect(button, &QAbstractButton::clicked, this, [this, item] { emit item_clicked(item); });
    items_.push_back({button, true, false});
    lay_out();
    return item;
}

void Toolbar::hide_item(int item) {
    // An out-of-range item is ignored.
    if (item < 0 || item >= item_count()) return;
    Item& it = items_[static_cast<size_t>(item)];
    it.hidden = true;
    it.widget->hide();
    lay_out();
}

bool Toolbar::is_item_hidden(int item) const {
    return item >= 0 && item < item_count() && items_[static_cast<size_t>(item)].hidden;
}

QWidget* Toolbar::item_widget(int item) const {
    if (item < 0 || item >= item_count()) return nullptr;
    return items_[static_cast<size_t>(item)].widget;
}

QAbstractButton* Toolbar::button(int item) const {
    if (item < 0 || item >= item_count() || !items_[static_cast<size_t>(item)].is_button)
        return nullptr;
    // The static_cast holds because is_button is set only in add_button, whose widget is a
    // ToolbarButton.
    return static_cast<QAbstractButton*>(items_[static_cast<size_t>(item)].widget);
}

bool Toolbar::event(QEvent* event) {
    // Posted when an item changed its size (a new font).
    if (event->type() == QEvent::LayoutRequest) lay_out();
    return QWidget::event(event);
}

void Toolbar::showEvent(QShowEvent* event) {
    // Sizes that changed while the toolbar was hidden are placed again before it appears.
    lay_out();
    QWidget::showEvent(event);
}

// Only moves the children; the toolbar's own size is not set here. A button of 71, a separator and
// a button lie at x 0, 71 and 74.
void Toolbar::lay_out() {
    // Hidden items are skipped, so they take no room.
    int x = 0;
    for (const Item& item : items_) {
        if (item.hidden) continue;
        item.widget->move(x, 0);
        x += item.widget->width();
    }
}

}  // namespace qinghe
