#pragma once
// What the query window tests share: the window opened on a data folder, and the
// rows and captions it shows.
#include <QComboBox>
#include <QGroupBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "query/query_window.h"
#include "store/core/records.h"
#include "store/core/text_forms.h"
#include "ui/report_list.h"
#include "window_fixture.h"

namespace qinghe::testing {

inline const QString kNothingFound = QString::fromUtf8("没有查到记录！");

// Every row of the list, each cell as shown.
inline Rows list_rows(const ReportList* list) {
    Rows rows;
    for (int r = 0; r < list->row_count(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < list->report_model()->columnCount(); ++c) row.push_back(list->cell(r, c).toStdString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// One column of every row.
inline std::vector<std::string> column(const ReportList* list, int c) {
    std::vector<std::string> cells;
    for (int r = 0; r < list->row_count(); ++r) cells.push_back(list->cell(r, c).toStdString());
    return cells;
}

inline std::vector<std::string> headers(const ReportList* list) {
    std::vector<std::string> titles;
    const auto* model = list->report_model();
    for (int c = 0; c < model->columnCount(); ++c)
        titles.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    return titles;
}

inline std::string caption(const QLabel* label) { return label->text().toStdString(); }

inline void set_day(QDateEdit* picker, int year, int month, int day) { picker->setDate(QDate(year, month, day)); }

// Replaces what a box holds by what a person types.
inline void retype(QLineEdit* box, const QString& text) {
    box->clear();
    type_text(box, text);
}

inline std::vector<Value> check_in(double number, const char* name, const char* sex, const char* subject,
                                   DateTime when) {
    return CheckInRecord{number, name, sex, subject, when}.values();
}

inline std::vector<Value> recharge(double number, const char* name, const char* sex, DateTime when,
                                   const char* subject, double hours, double used = 0) {
    return RechargeRecord{number, name, sex, when, subject, hours, used}.values();
}

struct QueryWindowTest : WindowTest {
    void open_window() { window = windows.open<QueryWindow>(context); }
    // Expects the boxes the click shows, then checks that all of them came.
    void press(QPushButton* button) {
        click(button);
        EXPECT_TRUE(dialogs.done());
    }
    QueryWindow* window = nullptr;
};

}  // namespace qinghe::testing
