#include "ui/report_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <utility>

namespace qinghe {

// ---- ReportModel ----

void ReportModel::add_column(const QString& title, int width, Qt::Alignment alignment) {
    const int column = static_cast<int>(columns_.size());
    beginInsertColumns({}, column, column);
    columns_.push_back({title, width, alignment});
    endInsertColumns();
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(is_packed_ ? packed_.size() : static_cast<int64_t>(rows_.size()));
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return cell(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return static_cast<int>(columns_[static_cast<size_t>(index.column())].alignment |
                                    Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const Column& column = columns_[static_cast<size_t>(section)];
    switch (role) {
        case Qt::DisplayRole: return column.title;
        case Qt::TextAlignmentRole:
            return static_cast<int>(column.alignment | Qt::AlignVCenter);
        default: return {};
    }
}

int ReportModel::append_row(QStringList cells) {
    unpack();
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.push_back(std::move(cells));
    endInsertRows();
    return row;
}

void ReportModel::set_rows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    packed_.clear();
    is_packed_ = false;
    endResetModel();
}

void ReportModel::set_rows(ReportRows rows) {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    packed_ = std::move(rows);
    is_packed_ = true;
    endResetModel();
}

// Packed rows cannot change in place; the rare change to a packed list pays for
// turning it into ordinary rows once.
void ReportModel::unpack() {
    if (!is_packed_) return;
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(packed_.size()));
    for (int64_t r = 0; r < packed_.size(); ++r) {
        QStringList cells;
        const int count = packed_.cell_count(r);
        cells.reserve(count);
        for (int c = 0; c < count; ++c) {
            const std::string_view text = packed_.cell(r, c);
            cells.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
        rows.push_back(std::move(cells));
    }
    rows_ = std::move(rows);
    packed_.clear();
    is_packed_ = false;
}

void ReportModel::set_cell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    unpack();
    QStringList& cells = rows_[static_cast<size_t>(row)];
    while (cells.size() <= column) cells.append(QString());
    cells[column] = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

QString ReportModel::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0) return {};
    if (is_packed_) {
        const std::string_view text = packed_.cell(row, column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    return rows_[static_cast<size_t>(row)].value(column);
}

std::string ReportModel::cell_utf8(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0) return {};
    if (is_packed_) return std::string(packed_.cell(row, column));
    return rows_[static_cast<size_t>(row)].value(column).toStdString();
}

void ReportModel::clear_rows() {
    if (rowCount() == 0) return;
    beginResetModel();
    rows_.clear();
    packed_.clear();
    is_packed_ = false;
    endResetModel();
}

int ReportModel::column_width(int column) const {
    if (column < 0 || column >= columnCount()) return 0;
    return columns_[static_cast<size_t>(column)].width;
}

// ---- row and header heights ----

namespace {

// Every row of a report list is one line of text in the list's font, so every cell
// needs the same height; without this, each refill lays out the texts of the first
// row again only to find that height. Only the height counts: the columns have fixed
// widths and are never sized to their contents.
class OneLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The model gives no font of its own, so the view's font in `option` is the font
    // of every cell.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        if (!(option.font == font_ && style == style_)) {
            QStyleOptionViewItem sample = option;
            initStyleOption(&sample, index);
            // Latin letters with ascenders and descenders, and a Chinese character.
            sample.text = QStringLiteral("Agjy汉");
            size_ = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget);
            font_ = option.font;
            style_ = style;
        }
        return size_;
    }

private:
    mutable QFont font_;
    mutable const QStyle* style_ = nullptr;
    mutable QSize size_;
};

// The header's titles are set once, so its height is measured once (again only when
// the font, the style or the titles change) instead of at every refill of the rows.
class ReportHeader final : public QHeaderView {
public:
    explicit ReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override {
        if (!hint_.isValid()) hint_ = QHeaderView::sizeHint();
        return {length(), hint_.height()};
    }
    void forget_size() { hint_ = QSize(); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) forget_size();
        return QHeaderView::event(e);
    }

private:
    mutable QSize hint_;
};

}  // namespace

// ---- ReportList ----

ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(new ReportModel(this)) {
    auto* report_header = new ReportHeader(this);
    setHeader(report_header);
    setItemDelegate(new OneLineDelegate(this));
    setModel(model_);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [report_header] { report_header->forget_size(); });
    connect(model_, &QAbstractItemModel::columnsInserted, this, [report_header] { report_header->forget_size(); });
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void ReportList::add_column(const QString& title, int width, Qt::Alignment alignment) {
    model_->add_column(title, width, alignment);
    header()->resizeSection(model_->columnCount() - 1, width);
}

int ReportList::append_row(QStringList cells) { return model_->append_row(std::move(cells)); }

void ReportList::set_rows(std::vector<QStringList> rows) { model_->set_rows(std::move(rows)); }

void ReportList::set_rows(ReportRows rows) { model_->set_rows(std::move(rows)); }

void ReportList::set_cell(int row, int column, const QString& text) {
    model_->set_cell(row, column, text);
}

QString ReportList::cell(int row, int column) const { return model_->cell(row, column); }

std::string ReportList::cell_utf8(int row, int column) const { return model_->cell_utf8(row, column); }

int ReportList::row_count() const { return model_->rowCount(); }

void ReportList::clear_rows() { model_->clear_rows(); }

int ReportList::selected_row() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ReportList::set_selected_row(int row) {
    if (row < 0 || row >= row_count()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
}

void ReportList::scroll_to_row(int row) {
    if (row < 0 || row >= row_count()) return;
    scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
}

// The signals go out last: a handler may refill the list or close its window.
void ReportList::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit row_clicked(indexAt(event->position().toPoint()).row());
}

void ReportList::keyPressEvent(QKeyEvent* event) {
    const int before = selected_row();
    QTreeView::keyPressEvent(event);
    const int after = selected_row();
    if (after != before) emit row_selected_by_key(after);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit row_double_clicked(indexAt(event->position().toPoint()).row());
}

}  // namespace qinghe
