#include "ui/report_list.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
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
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return rows_[static_cast<size_t>(index.row())].value(index.column());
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
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.push_back(std::move(cells));
    endInsertRows();
    return row;
}

void ReportModel::set_rows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ReportModel::set_cell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    QStringList& cells = rows_[static_cast<size_t>(row)];
    while (cells.size() <= column) cells.append(QString());
    cells[column] = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

QString ReportModel::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0) return {};
    return rows_[static_cast<size_t>(row)].value(column);
}

void ReportModel::clear_rows() {
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int ReportModel::column_width(int column) const {
    if (column < 0 || column >= columnCount()) return 0;
    return columns_[static_cast<size_t>(column)].width;
}

// ---- ReportList ----

ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(new ReportModel(this)) {
    setModel(model_);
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

void ReportList::set_cell(int row, int column, const QString& text) {
    model_->set_cell(row, column, text);
}

QString ReportList::cell(int row, int column) const { return model_->cell(row, column); }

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

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit row_double_clicked(indexAt(event->position().toPoint()).row());
}

}  // namespace qinghe
