#pragma once
// A fixed layout on a screen too low for it. The layout is drawn for a given height;
// where the window may be less high, the lists named as giving lose the difference:
// each list and every frame it lies in grow shorter, the controls below it in each of
// them move up with its bottom edge, and nothing else moves. What the lists cannot
// give (they keep a few rows, and a frame never cuts into a control that stays put)
// is scrolled: the controls then lie on a canvas inside a scroll area that fills the
// window, and the window grows by the scroll bar's width so that nothing is cut off
// at the side.
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <vector>

namespace qinghe {

class WindowFit {
public:
    // The least height a giving list keeps: its header and about two rows.
    static constexpr int kLeastListHeight = 60;

    explicit WindowFit(QWidget* window) : window_(window) {}

    // A list that gives up height when the window is too low. Lists are named before
    // the first fit, while the layout is as drawn.
    void add_giving_list(QWidget* list) { lists_.push_back(list); }

    // Fits the window's client area into `most` pixels of height: the layout as drawn
    // when it is that high or higher, else as described above. It can be called again
    // with another height; each call starts from the layout as drawn.
    void fit(int most);

    // The height the lists give up at most, and the scroll area (nullptr until the
    // window first needed one).
    int most_given() const;
    QScrollArea* scroll_area() const { return scroll_area_; }

private:
    struct Placed {
        QPointer<QWidget> widget;
        QRect drawn;  // its geometry as drawn
    };
    void learn_layout();
    void place(int given);
    void show_on_canvas(QSize content);

    QWidget* window_;
    std::vector<QPointer<QWidget>> lists_;
    bool learned_ = false;
    QSize drawn_size_;
    std::vector<Placed> shrinking_;  // the lists and the frames they lie in
    std::vector<Placed> moving_;     // what lies below them
    int most_given_ = 0;
    QPointer<QScrollArea> scroll_area_;
    QPointer<QWidget> canvas_;
};

}  // namespace qinghe
