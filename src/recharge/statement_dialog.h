#pragma once
// The dialog behind "打印课时单…": the range of days and the pages (one per subject or
// one for all) of the shown student's statement, then a print preview, from which it
// prints, or a PDF file.
//
// One file per job: statement_dialog_layout.cpp builds the controls,
// statement_dialog.cpp runs the buttons, statement_printing.cpp draws the pages;
// statement_records.h makes their lines.
#include <QDialog>
#include <optional>
#include <vector>

#include "recharge/statement_records.h"

class QDateEdit;
class QLabel;
class QPagedPaintDevice;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace qinghe {

class Clock;
class Dialogs;

class StatementDialog final : public QDialog {
    Q_OBJECT
public:
    // For the student of that number and name; the range starts on the first day of
    // the clock's year and ends on its day.
    StatementDialog(QWidget* parent, Dialogs& dialogs, const Clock& clock, double number, const QString& name);

    // The statement as the controls now ask for it; nothing, after the box, when a
    // record file cannot be opened.
    std::optional<std::vector<StatementPage>> statement();
    // Draws the pages, one per sheet; false when the device would not start.
    static bool draw(QPagedPaintDevice& device, const std::vector<StatementPage>& pages);

private:
    void build_layout();
    void preview_clicked();
    void save_pdf_clicked();

    Dialogs& dialogs_;
    const Clock& clock_;
    double number_;
    QString name_;

public:
    // Controls, named as in the layout.
    QLabel* 标签开始;
    QDateEdit* 日期框开始;
    QLabel* 标签结束;
    QDateEdit* 日期框结束;
    QRadioButton* 单选框每科一页;
    QRadioButton* 单选框全部一页;
    QPushButton* 按钮预览;
    QPushButton* 按钮保存PDF;
    QPushButton* 按钮关闭;
};

}  // namespace qinghe
