#pragma once
// Export of a report list to an Excel workbook: "导出Excel…" in the list's context menu
// (and any button connected to run()), the save-file dialog, a progress dialog that can
// cancel a long export, and the box that tells the outcome. The file holds the list as
// it is shown: its headers, its column widths, and its rows typed by column kind.
#include <QObject>
#include <QString>
#include <vector>

#include "export/xlsx_writer.h"

class QMenu;

namespace qinghe {

class Clock;
class Dialogs;
class ReportList;
struct AppContext;

class ExcelExport final : public QObject {
    Q_OBJECT
public:
    // Columns beyond `kinds` are texts.
    ExcelExport(ReportList* list, Dialogs& dialogs, const Clock& clock, QString subject,
                std::vector<ColumnKind> kinds);

    const QString& subject() const { return subject_; }
    QMenu* menu() const { return menu_; }

    // Lists with at least this many rows show the progress dialog.
    void set_progress_threshold(int rows) { progress_threshold_ = rows; }
    // Rows per sheet; Excel's limit unless a test needs a smaller one.
    void set_rows_per_sheet(int64_t rows) { rows_per_sheet_ = rows; }

public slots:
    // Asks for the file and writes the rows the list shows now.
    void run();

signals:
    // After each batch of rows written under the progress dialog.
    void progressed(qint64 rows_written);

private:
    void show_menu(const QPoint& at);
    QString proposed_path() const;

    ReportList* list_;
    Dialogs& dialogs_;
    const Clock& clock_;
    QString subject_;
    std::vector<ColumnKind> kinds_;
    QMenu* menu_;
    int progress_threshold_ = 2000;
    int64_t rows_per_sheet_ = kMaxRowsPerSheet;
    bool running_ = false;
};

// Gives the list the context menu entry "导出Excel…"; the subject names the proposed
// file ("学生名单" proposes 学生名单-2026-12-12.xlsx). The returned object belongs to
// the list; connect a button's clicked() to its run() to export from the button. A list
// that has its export already gets the same object back.
ExcelExport* enable_excel_export(ReportList* list, AppContext& context, const QString& subject,
                                 std::vector<ColumnKind> kinds = {});

// The program's lists, each with its subject and the kinds of its columns.
enum class ExportedList {
    StudentRegister,   // the student window's list
    RechargeStudents,  // the recharge window's student list
    StudentBalances,   // the recharge window's per-subject balances of the shown student
    Roster,            // the check-in window's roster
    CheckIns,          // the query window's check-in records
    Recharges,         // the query window's recharge records
    Balances,          // the query window's balance query
    LowHours,          // the query window's students whose hours run low
};
QString export_subject(ExportedList list);
std::vector<ColumnKind> export_kinds(ExportedList list);
ExcelExport* enable_excel_export(ReportList* list, AppContext& context, ExportedList which);

// The folder the save dialog proposes: the one last chosen in this session, else the
// user's documents folder.
QString excel_export_folder();
void set_excel_export_folder(const QString& folder);

// The closing box's texts for an outcome, as shown to the user.
QString excel_export_message(const ExportResult& result, const QString& path, int64_t rows_per_sheet);

}  // namespace qinghe
