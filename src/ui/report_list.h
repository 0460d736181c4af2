#pragma once
// The report-style list view every window uses: titled columns, rows of texts.
// The rows live in ReportModel, our own list model; the view never holds items.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QTreeView>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/report_rows.h"

namespace qinghe {

class ReportModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void add_column(const QString& title, int width, Qt::Alignment alignment);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int append_row(QStringList cells);          // missing cells are empty
    void set_rows(std::vector<QStringList> rows);  // replaces every row in one pass
    // Replaces every row in one pass with packed rows, for big lists; a later
    // append_row or set_cell first unpacks them.
    void set_rows(ReportRows rows);
    void set_cell(int row, int column, const QString& text);
    QString cell(int row, int column) const;
    // The same text in UTF-8, without a QString in between for packed rows.
    std::string cell_utf8(int row, int column) const;
    void clear_rows();
    int column_width(int column) const;
    // A row drawn on its own background with a tooltip over all its cells, until the
    // rows are replaced or cleared.
    void mark_row(int row, const QColor& background, const QString& tooltip);
    QColor row_background(int row) const;  // invalid for a row not marked
    QString row_tooltip(int row) const;

private:
    struct Column { QString title; int width; Qt::Alignment alignment; };
    struct RowMark { QColor background; QString tooltip; };
    std::unordered_map<int, RowMark> marks_;
    std::vector<Column> columns_;
    std::vector<QStringList> rows_;
    // In use instead of rows_ after set_rows(ReportRows) until something changes a row.
    ReportRows packed_;
    bool is_packed_ = false;
    void unpack();
};

class ReportList final : public QTreeView {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);
    void add_column(const QString& title, int width, Qt::Alignment alignment = Qt::AlignLeft);

    int append_row(QStringList cells);
    void set_rows(std::vector<QStringList> rows);
    void set_rows(ReportRows rows);
    void set_cell(int row, int column, const QString& text);
    QString cell(int row, int column) const;
    // The same text in UTF-8, without a QString in between for packed rows.
    std::string cell_utf8(int row, int column) const;
    int row_count() const;
    void clear_rows();
    void mark_row(int row, const QColor& background, const QString& tooltip) {
        model_->mark_row(row, background, tooltip);
    }
    QColor row_background(int row) const { return model_->row_background(row); }
    QString row_tooltip(int row) const { return model_->row_tooltip(row); }
    int selected_row() const;         // -1 for none
    void set_selected_row(int row);   // -1 clears the selection
    void scroll_to_row(int row);
    ReportModel* report_model() const { return model_; }

    // Type-to-find: what is typed into the list finds the first row whose 学号 starts
    // with it or whose 姓名 contains it. The columns are found by their titles
    // (识别学号 or 学号, 姓名); a list without a 学号 column keeps Qt's own search.
    // What has been typed since the last Enter or Esc, full-width digits and letters
    // already in their ordinary form.
    const QString& typed_text() const { return typed_; }
    // Handles a key of the typing (a character, Enter, Esc) as a key press on the list
    // would; false for a key the list leaves to its window or to the view.
    bool take_typing_key(QKeyEvent* event);
    // Adds typed text as the keyboard, a scanner or the input method delivers it.
    void type_text(const QString& text);
    // Forgets what was typed; says whether there was anything.
    bool clear_typed_text();
    // The first row at or after `from` (going round) that `text` finds, else -1.
    int find_row(const QString& text, int from = 0) const;
    // The row whose 学号 is the number `digits`, else -1.
    int row_with_number(const QString& digits) const;

signals:
    void row_clicked(int row);         // left click; -1 when not on a row
    void row_double_clicked(int row);  // -1 when not on a row
    // A key (arrows, Page Up, Home, a typed letter…) moved the selection to this row.
    void row_selected_by_key(int row);
    // The typed text changed (empty once Enter or Esc cleared it).
    void typed_text_changed(const QString& text);
    // Enter was pressed with this text typed; the typed text is already cleared.
    void typed_text_entered(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    ReportModel* model_;
    int number_column_ = -1;
    int name_column_ = -1;
    QString typed_;
    void select_found(int row);
};

}  // namespace qinghe
