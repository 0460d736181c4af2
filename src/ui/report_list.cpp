/*
 * Shows report rows in a flat, read-only tree view with fixed columns, and lets a desk find a
 * student by typing or scanning. ReportModel holds the rows either as QStringLists or as one
 * packed ReportRows block, along with per-row marks for background and tooltip, and any edit
 * unpacks first. ReportList sizes header sections from the model's column widths, keeps one row
 * height through the delegate, and remembers which columns hold the number and the name. Typed
 * keys and input-method commits build up in typed_ and select the first matching row; a model
 * reset forgets them.
 */
#include "ui/report_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <utility>

namespace qinghe {

// ---- ReportModel ----

void ReportModel::add_column(const QString& title, int width, Qt::Alignment alignment) {
    // The new column always goes at the end, so its index is the current count.
    const int column = static_cast<int>(columns_.size());
    beginInsertColumns({}, column, column);
    columns_.push_back({title, width, alignment});
    endInsertColumns();
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Only one of the two stores is in use at a time, as chosen by is_packed_.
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
        // Every cell is vertically centred, and the column's own alignment is combined with that,
        // e.g. AlignRight gives AlignRight|AlignVCenter.
        case Qt::TextAlignmentRole:
            return static_cast<int>(columns_[static_cast<size_t>(index.column())].alignment |
                                    Qt::AlignVCenter);
        // Marks are kept by row number; a row without one gets the view's own alternating
        // background and no tooltip.
        case Qt::BackgroundRole: {
            const auto mark = marks_.find(index.row());
            return mark == marks_.end() ? QVariant() : QVariant(mark->second.background);
        }
        case Qt::ToolTipRole: {
            const auto mark = marks_.find(index.row());
            return mark == marks_.end() ? QVariant() : QVariant(mark->second.tooltip);
        }
        default:
            return {};
    }
}

void ReportModel::mark_row(int row, const QColor& background, const QString& tooltip) {
    // A row outside the list is ignored, and marking a row again replaces its colour and tooltip.
    // Marks last until the rows are replaced or cleared.
    if (row < 0 || row >= rowCount()) return;
    marks_[row] = {background, tooltip};
    // The view is told that only the background and tooltip roles changed, across all columns of
    // the row.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

QColor ReportModel::row_background(int row) const {
    const auto mark = marks_.find(row);
    return mark == marks_.end() ? QColor() : mark->second.background;
}

QString ReportModel::row_tooltip(int row) const {
    const auto mark = marks_.find(row);
    return mark == marks_.end() ? QString() : mark->second.tooltip;
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers exist; a vertical section or one past the last column gives no
    // value.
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
    // Appending to a packed list converts it once, and later appends go straight to rows_. The new
    // row has no mark, and other rows keep theirs.
    unpack();
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.push_back(std::move(cells));
    endInsertRows();
    return row;
}

// Replacing the rows drops every mark because marks belong to row numbers of the old list. The
// reset also clears the typed text through ReportList's connection.
void ReportModel::set_rows(std::vector<QStringList> rows) {
    beginResetModel();
    marks_.clear();
    rows_ = std::move(rows);
    packed_.clear();
    is_packed_ = false;
    endResetModel();
}

void ReportModel::set_rows(ReportRows rows) {
    beginResetModel();
    marks_.clear();
    rows_.clear();
    // shrink_to_fit gives back the memory of the ordinary rows, which the packed block replaces.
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
        // Each packed row keeps its own cell count, so a short row stays short after unpacking.
        const int count = packed_.cell_count(r);
        cells.reserve(count);
        for (int c = 0; c < count; ++c) {
            const std::string_view text = packed_.cell(r, c);
            // Cells are stored as UTF-8 and converted with their length, so no terminating zero is
            // needed.
            cells.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
        rows.push_back(std::move(cells));
    }
    rows_ = std::move(rows);
    packed_.clear();
    is_packed_ = false;
}

void ReportModel::set_cell(int row, int column, const QString& text) {
    // Out-of-range positions are rejected before unpacking, so a bad call never converts a packed
    // list.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    unpack();
    // A row shorter than the column is padded with empty cells. For example, a row of 2 cells set
    // at column 4 grows to 3, 4 and 5 cells before cell 4 is written.
    QStringList& cells = rows_[static_cast<size_t>(row)];
    while (cells.size() <= column) cells.append(QString());
    cells[column] = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

QString ReportModel::cell(int row, int column) const {
    // For ordinary rows, a column past a row's last cell reads as empty text through
    // QStringList::value.
    if (row < 0 || row >= rowCount() || column < 0) return {};
    if (is_packed_) {
        const std::string_view text = packed_.cell(row, column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    return rows_[static_cast<size_t>(row)].value(column);
}

std::string ReportModel::cell_utf8(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0) return {};
    // Packed cells are already UTF-8 and are copied as they are; ordinary cells are encoded here.
    if (is_packed_) return std::string(packed_.cell(row, column));
    return rows_[static_cast<size_t>(row)].value(column).toStdString();
}

void ReportModel::clear_rows() {
    // An empty list sends no reset, so views and the typed text are left as they are.
    if (rowCount() == 0) return;
    beginResetModel();
    marks_.clear();
    rows_.clear();
    packed_.clear();
    is_packed_ = false;
    endResetModel();
}

int ReportModel::column_width(int column) const {
    // Widths come from add_column, and an unknown column has width 0.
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
        // The size is measured again only when the font or the style differs from the last
        // measurement. style_ starts as null, so the first call always measures.
        if (!(option.font == font_ && style == style_)) {
            QStyleOptionViewItem sample = option;
            initStyleOption(&sample, index);
            // Latin letters with ascenders and descenders, and a Chinese character.
            sample.text = QStringLiteral("Agjy汉");
            // The style's size for an item showing the sample text is returned for every cell,
            // whatever its own text.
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
        // Only the height is cached. The width is the header's current length, so added or resized
        // sections still count.
        if (!hint_.isValid()) hint_ = QHeaderView::sizeHint();
        return {length(), hint_.height()};
    }
    void forget_size() { hint_ = QSize(); }

protected:
    bool event(QEvent* e) override {
        // A font or style change leaves the cached height stale.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) forget_size();
        return QHeaderView::event(e);
    }

private:
    mutable QSize hint_;
};

}  // namespace

// ---- ReportList ----

ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(new ReportModel(this)) {
    // The header is kept as a ReportHeader so that the connections below can drop its cached
    // height.
    auto* report_header = new ReportHeader(this);
    setHeader(report_header);
    setItemDelegate(new OneLineDelegate(this));
    setModel(model_);
    // What was typed found rows of the old list, not of the new one.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { clear_typed_text(); });
    // New titles or new columns can change the header's height, so its cached size is forgotten.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [report_header] { report_header->forget_size(); });
    connect(model_, &QAbstractItemModel::columnsInserted, this, [report_header] { report_header->forget_size(); });
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // With uniform heights the view uses the delegate's single height for every row instead of
    // asking row by row.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are read only, selected whole and one at a time, and stay in the order they were given.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSortingEnabled(false);
    // Sections keep the widths from add_column: the last section does not stretch, and no section
    // can be moved.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void ReportList::add_column(const QString& title, int width, Qt::Alignment alignment) {
    model_->add_column(title, width, alignment);
    const int column = model_->columnCount() - 1;
    // The header section takes the model's width at once; columns are never sized to their
    // contents.
    header()->resizeSection(column, width);
    // The first column titled 识别学号 or 学号 becomes the number column and the first titled 姓名 the
    // name column. A list without a number column takes no typed search.
    if (number_column_ < 0 && (title == QString::fromUtf8("识别学号") || title == QString::fromUtf8("学号")))
        number_column_ = column;
    if (name_column_ < 0 && title == QString::fromUtf8("姓名")) name_column_ = column;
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
    // Single selection leaves at most one selected row; -1 means none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ReportList::set_selected_row(int row) {
    // An out-of-range row such as -1 clears the selection instead.
    if (row < 0 || row >= row_count()) {
        selectionModel()->clearSelection();
        return;
    }
    // Column 0 of the row becomes current and the whole row is selected, dropping any earlier
    // selection.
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
    // A click below the last row gives an invalid index, so row_clicked reports -1.
    if (event->button() == Qt::LeftButton)
        emit row_clicked(indexAt(event->position().toPoint()).row());
}

bool ReportList::take_typing_key(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Taken even with nothing typed: a scanner's Enter must not go on to the window.
        const QString typed = typed_;
        // The text is copied first because clear_typed_text empties typed_ before the signal goes
        // out. Enter with nothing typed emits nothing.
        if (clear_typed_text()) emit typed_text_entered(typed);
        return true;
    }
    // Esc first forgets what was typed; a second one goes on and closes the window.
    if (key == Qt::Key_Escape) return clear_typed_text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = event->text();
    // Control, Alt or Meta combinations, lists without a number column, and empty, non-printing or
    // space keys go on to the view's own key handling.
    if (!plain || number_column_ < 0 || text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    type_text(text);
    return true;
}

void ReportList::keyPressEvent(QKeyEvent* event) {
    if (take_typing_key(event)) {
        event->accept();
        return;
    }
    // An Esc not taken above is ignored here so that it propagates to the parent widgets, where a
    // FeatureWindow closes on it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    // The selection is compared before and after the base handling, so arrow, page and home keys
    // report row_selected_by_key only when the selection actually moved.
    const int before = selected_row();
    QTreeView::keyPressEvent(event);
    const int after = selected_row();
    if (after != before) emit row_selected_by_key(after);
}

void ReportList::inputMethodEvent(QInputMethodEvent* event) {
    // Without a number column, or for composition updates that commit nothing, the view handles
    // the event itself.
    if (number_column_ < 0 || event->commitString().isEmpty()) {
        QTreeView::inputMethodEvent(event);
        return;
    }
    // Committed input-method text, such as a Chinese name or full-width digits, is searched just
    // like typed keys.
    type_text(event->commitString());
    event->accept();
}

namespace {

// A Chinese input method types full-width digits and letters (０-９, Ａ-Ｚ).
QString ordinary_form(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Spaces and non-printing characters are dropped, so a scanned or committed value is
        // searched without them.
        if (c.isSpace() || !c.isPrint()) continue;
        const char16_t u = c.unicode();
        // The full-width block U+FF01 to U+FF5E sits 0xFEE0 above ASCII, so '１' (U+FF11) becomes
        // '1' (U+0031).
        out.append(u >= 0xFF01 && u <= 0xFF5E ? QChar(char16_t(u - 0xFEE0)) : c);
    }
    return out;
}

bool all_digits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QStringView without_leading_zeros(QStringView digits) {
    while (digits.size() > 1 && digits.front() == u'0') digits = digits.mid(1);
    return digits;
}

}  // namespace

void ReportList::type_text(const QString& text) {
    const QString added = ordinary_form(text);
    if (added.isEmpty() || number_column_ < 0) return;
    const int current = selected_row();
    // The same key again means one character where everything typed so far is that character, e.g.
    // "1" typed after "1" or after "11".
    const bool same_key_again = added.size() == 1 && !typed_.isEmpty() &&
                                typed_.count(added.front()) == typed_.size();
    typed_ += added;
    emit typed_text_changed(typed_);
    int row = find_row(typed_);
    // The same key again goes on to the next row it finds, unless the longer text
    // finds a row itself (学号 11 after 1).
    if (row < 0 && same_key_again) row = find_row(added, current + 1);
    // A trace with numbers 1, 12 and 13 in rows 0 to 2: typing 1 selects row 0. Typing 1 again
    // finds no "11", so the search for "1" starts at row 1 and selects 12. A found row that is
    // already selected is not selected again.
    if (row >= 0 && row != current) select_found(row);
}

bool ReportList::clear_typed_text() {
    // Returns whether anything was cleared; take_typing_key uses this to decide whether Esc is
    // consumed.
    if (typed_.isEmpty()) return false;
    typed_.clear();
    emit typed_text_changed(typed_);
    return true;
}

int ReportList::find_row(const QString& text, int from) const {
    const int count = row_count();
    if (text.isEmpty() || count == 0 || number_column_ < 0) return -1;
    // A start outside the list begins at row 0.
    if (from < 0 || from >= count) from = 0;
    for (int i = 0; i < count; ++i) {
        // The search wraps around, so each row is tried once: with 5 rows from 3, it checks rows
        // 3, 4, 0, 1 and 2.
        const int row = (from + i) % count;
        // The number must start with the text, while the name need only contain it, ignoring case.
        if (cell(row, number_column_).startsWith(text)) return row;
        if (name_column_ >= 0 && cell(row, name_column_).contains(text, Qt::CaseInsensitive)) return row;
    }
    return -1;
}

int ReportList::row_with_number(const QString& digits) const {
    // Unlike find_row, this needs the whole number and ignores leading zeros on both sides, so
    // "0042" finds the row numbered "42". A number holding any non-digit never matches.
    if (!all_digits(digits) || number_column_ < 0) return -1;
    const QStringView wanted = without_leading_zeros(digits);
    for (int row = 0; row < row_count(); ++row) {
        const QString number = cell(row, number_column_);
        if (all_digits(number) && without_leading_zeros(number) == wanted) return row;
    }
    return -1;
}

void ReportList::select_found(int row) {
    set_selected_row(row);
    scroll_to_row(row);
    // A found row goes out through the same signal as a move by arrow key, so handlers treat both
    // alike.
    emit row_selected_by_key(row);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // As with a single click, the base handling runs first, and a double click on empty space
    // reports -1.
    if (event->button() == Qt::LeftButton)
        emit row_double_clicked(indexAt(event->position().toPoint()).row());
}

}  // namespace qinghe
