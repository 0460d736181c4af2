#pragma once
// Toolbar: a row of separators and buttons with an image from the toolbar's image
// strip and the text beside it. Items are numbered from 0 in the order added; a
// hidden item takes no room. Deliberately not a QToolBar: that one moves items that
// do not fit into an overflow menu and gives every action a tooltip.
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <vector>

class QAbstractButton;

namespace qinghe {

class Toolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    static constexpr int kSeparatorWidth = 3;
    static constexpr int kButtonWidth = 71;  // five buttons and separators fit in 374
    static constexpr int kImageSize = 16;
    static constexpr int kImageTextGap = 3;
    static constexpr int kMinPadding = 2;

    explicit Toolbar(QWidget* parent = nullptr);

    void set_image_strip(QList<QPixmap> images);
    // Both return the new item's number.
    int add_separator();
    int add_button(const QString& text, int image);

    // Hides the item; the items after it move up to close the gap.
    void hide_item(int item);
    bool is_item_hidden(int item) const;
    int item_count() const { return static_cast<int>(items_.size()); }
    // The item's widget (for a button, a QAbstractButton); nullptr when out of range.
    QWidget* item_widget(int item) const;
    QAbstractButton* button(int item) const;

signals:
    void item_clicked(int item);

private:
    struct Item {
        QWidget* widget;
        bool is_button;
        bool hidden;
    };
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void lay_out();

    QList<QPixmap> images_;
    std::vector<Item> items_;
};

}  // namespace qinghe
