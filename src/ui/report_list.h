#pragma once
// The report-style list view every window uses: titled columns, rows of texts.
// The rows live in ReportModel, our own list model; the view never holds items.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTreeView>
#include <string>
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

private:
    struct Column { QString title; int width; Qt::Alignment alignment; };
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
    int selected_row() const;         // -1 for none
    void set_selected_row(int row);   // -1 clears the selection
    void scroll_to_row(int row);
    ReportModel* report_model() const { return model_; }

signals:
    void row_clicked(int row);         // left click; -1 when not on a row
    void row_double_clicked(int row);  // -1 when not on a row
    // A key (arrows, Page Up, Home, a typed letter…) moved the selection to this row.
    void row_selected_by_key(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ReportModel* model_;
};

}  // namespace qinghe
