#include "ui/window_fit.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <set>

namespace qinghe {
namespace {

// A control of the layout. Widgets without a name are placed by their parent (the
// pages of a tab control), and Qt names its own parts "qt_…": both follow their
// parent's size and are left to it.
bool is_placed(const QWidget* widget) {
    const QString name = widget->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

int bottom_of(const QWidget* widget) { return widget->geometry().y() + widget->geometry().height(); }

}  // namespace

void WindowFit::learn_layout() {
    learned_ = true;
    drawn_size_ = window_->size();

    std::set<QWidget*> shrinking;
    int most = INT_MAX;
    for (const QPointer<QWidget>& list : lists_) {
        if (!list) continue;
        most = std::min(most, list->height() - kLeastListHeight);
        for (QWidget* w = list; w != nullptr && w != window_; w = w->parentWidget()) {
            if (w == list || is_placed(w)) shrinking.insert(w);
        }
    }

    // Below a shrinking widget, in the same parent: moves up with its bottom edge.
    std::set<QWidget*> moving;
    for (QWidget* s : shrinking) {
        for (QWidget* sibling : s->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling == s || shrinking.count(sibling) || !is_placed(sibling) || sibling->isWindow()) continue;
            if (sibling->geometry().y() >= bottom_of(s)) moving.insert(sibling);
        }
    }

    // A frame that shrinks must still hold whatever stays put inside it.
    std::vector<QWidget*> frames{window_};
    for (QWidget* s : shrinking) {
        if (std::find(lists_.begin(), lists_.end(), s) == lists_.end()) frames.push_back(s);
    }
    for (QWidget* frame : frames) {
        for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (shrinking.count(child) || moving.count(child) || !is_placed(child) || child->isWindow()) continue;
            most = std::min(most, frame->height() - bottom_of(child));
        }
    }
    most_given_ = lists_.empty() ? 0 : std::max(0, most);

    for (QWidget* s : shrinking) shrinking_.push_back({s, s->geometry()});
    for (QWidget* m : moving) moving_.push_back({m, m->geometry()});
}

int WindowFit::most_given() const { return most_given_; }

void WindowFit::place(int given) {
    for (const Placed& p : shrinking_) {
        if (p.widget) p.widget->setGeometry(p.drawn.adjusted(0, 0, 0, -given));
    }
    for (const Placed& p : moving_) {
        if (p.widget) p.widget->move(p.drawn.topLeft() - QPoint(0, given));
    }
}

void WindowFit::fit(int most) {
    if (!learned_) learn_layout();
    const int given = std::clamp(drawn_size_.height() - most, 0, most_given_);
    place(given);
    const QSize content(drawn_size_.width(), drawn_size_.height() - given);
    if (content.height() <= most && !scroll_area_) {
        window_->setFixedSize(content);
        return;
    }
    show_on_canvas(content);
    if (content.height() <= most) {
        window_->setFixedSize(content);
    } else {
        // As wide again as the scroll bar, which would otherwise cover the right edge.
        const int bar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                       scroll_area_->verticalScrollBar());
        window_->setFixedSize(content.width() + bar, most);
    }
    scroll_area_->setGeometry(window_->rect());
}

void WindowFit::show_on_canvas(QSize content) {
    if (!scroll_area_) {
        canvas_ = new QWidget;
        canvas_->setObjectName(QStringLiteral("fit_canvas"));
        // In the order they were made, which is the order they are drawn in.
        for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) continue;
            const bool hidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                                child->testAttribute(Qt::WA_WState_Hidden);
            child->setParent(canvas_);
            child->setVisible(!hidden);
        }
        scroll_area_ = new QScrollArea(window_);
        scroll_area_->setObjectName(QStringLiteral("fit_scroll_area"));
        scroll_area_->setFrameShape(QFrame::NoFrame);
        scroll_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_area_->setWidget(canvas_);
        scroll_area_->show();
    }
    canvas_->setFixedSize(content);
}

}  // namespace qinghe
