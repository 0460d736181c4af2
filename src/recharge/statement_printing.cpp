// Drawing the statement's pages: the heading, the booking lines under their column
// titles, the balances and the date printed. A page's lines that do not fit go on
// to the next sheet under the same titles.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <iterator>

#include "recharge/statement_dialog.h"

namespace qinghe {
namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Column widths in parts of the page's width: date, item, subject, change, balance,
// reason. A date of the time before the ledger ("… 之前") is the longest.
constexpr double kColumnShare[] = {0.30, 0.12, 0.17, 0.07, 0.08, 0.26};
constexpr int kColumns = static_cast<int>(std::size(kColumnShare));

class PageWriter {
public:
    PageWriter(QPagedPaintDevice& device, QPainter& painter) : device_(device), painter_(painter) {
        width_ = painter.viewport().width();
        height_ = painter.viewport().height();
        body_ = QApplication::font();
        body_.setPointSizeF(11);
        title_ = body_;
        title_.setPointSizeF(16);
        title_.setBold(true);
    }

    bool new_sheet() {
        if (started_ && !device_.newPage()) return false;
        started_ = true;
        y_ = 0;
        return true;
    }
    void line(const QString& s, const QFont& font, Qt::Alignment align = Qt::AlignLeft) {
        painter_.setFont(font);
        const int h = QFontMetrics(font, &device_).height();
        painter_.drawText(QRect(0, y_, width_, h), static_cast<int>(align | Qt::AlignVCenter), s);
        y_ += h * 5 / 4;
    }
    void row(const StatementLine& cells, bool titles) {
        QFont font = body_;
        font.setBold(titles);
        painter_.setFont(font);
        const int h = QFontMetrics(font, &device_).height();
        const QString parts[] = {text(cells.date),    text(cells.what),    text(cells.subject),
                                 text(cells.change),  text(cells.balance), text(cells.reason)};
        int x = 0;
        for (int i = 0; i < kColumns; ++i) {
            const int w = static_cast<int>(width_ * kColumnShare[i]);
            const Qt::Alignment align = i == 3 || i == 4 ? Qt::AlignRight : Qt::AlignLeft;
            // The reason keeps a space from the balance, right-aligned beside it, and a
            // long one is cut with "…" rather than run into the margin.
            const int indent = i == kColumns - 1 ? h : 0;
            const QString shown =
                QFontMetrics(font, &device_).elidedText(parts[i], Qt::ElideRight, w - h / 2 - indent);
            painter_.drawText(QRect(x + indent, y_, w - h / 2 - indent, h), static_cast<int>(align | Qt::AlignVCenter),
                              shown);
            x += w;
        }
        y_ += h * 5 / 4;
        if (titles) {
            painter_.drawLine(0, y_ - h / 8, width_, y_ - h / 8);
            y_ += h / 4;
        }
    }
    bool room_for(int lines) const { return y_ + lines * QFontMetrics(body_, &device_).height() * 5 / 4 <= height_; }
    void gap() { y_ += QFontMetrics(body_, &device_).height() / 2; }

    const QFont& body() const { return body_; }
    const QFont& title() const { return title_; }

private:
    QPagedPaintDevice& device_;
    QPainter& painter_;
    QFont body_, title_;
    int width_ = 0, height_ = 0, y_ = 0;
    bool started_ = false;
};

}  // namespace

bool StatementDialog::draw(QPagedPaintDevice& device, const std::vector<StatementPage>& pages) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    PageWriter writer(device, painter);
    for (const StatementPage& page : pages) {
        if (!writer.new_sheet()) return false;
        for (size_t i = 0; i < page.heading.size(); ++i) {
            // The school's name and the title stand out above the three lines of the
            // student, the subject and the range.
            const bool big = i + 3 < page.heading.size();
            writer.line(text(page.heading[i]), big ? writer.title() : writer.body(),
                        big ? Qt::AlignHCenter : Qt::AlignLeft);
        }
        writer.gap();
        writer.line(text(page.opening), writer.body());
        writer.row(statement_titles(), true);
        for (const StatementLine& line : page.lines) {
            if (!writer.room_for(3)) {
                if (!writer.new_sheet()) return false;
                writer.row(statement_titles(), true);
            }
            writer.row(line, false);
        }
        writer.gap();
        writer.line(text(page.closing), writer.body());
        writer.line(text(page.printed), writer.body());
    }
    return painter.end();
}

}  // namespace qinghe
