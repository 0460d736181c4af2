/*
 * Runs the statement dialog. The constructor sets the default range and page choice and connects
 * the three buttons. Preview and PDF saving both check the range, build the pages through
 * statement, then draw them onto a printer set to A4 with 18 mm margins. statement gathers its
 * request from the controls, the desk preferences and the clock, and when read_statement fails it
 * shows which record file could not be opened.
 */
#include "recharge/statement_dialog.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include "store/core/text_forms.h"
#include "store/desk_preferences.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"
#include "ui/missing_file.h"
#include "store/core/layouts.h"

namespace qinghe {
namespace {

// Takes only the year, month and day from the picker, so both ends of the range are whole days as
// make_datetime builds them.
DateTime day_of(const QDateEdit* picker) {
    const QDate d = picker->date();
    return make_datetime(d.year(), d.month(), d.day());
}

void set_up_printer(QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
}

}  // namespace

StatementDialog::StatementDialog(QWidget* parent, Dialogs& dialogs, const Clock& clock, double number,
                                 const QString& name)
    : QDialog(parent), dialogs_(dialogs), clock_(clock), number_(number), name_(name) {
    setObjectName(QStringLiteral("StatementDialog"));
    setWindowTitle(QString::fromUtf8("打印课时单 - %1").arg(name));
    build_layout();
    // The default range runs from January 1 of the clock's year to the clock's own day.
    const CivilTime today = to_civil(clock.now());
    日期框开始->setDate(QDate(today.year, 1, 1));
    日期框结束->setDate(QDate(today.year, today.month, today.day));
    单选框每科一页->setChecked(true);
    connect(按钮预览, &QPushButton::clicked, this, &StatementDialog::preview_clicked);
    connect(按钮保存PDF, &QPushButton::clicked, this, &StatementDialog::save_pdf_clicked);
    connect(按钮关闭, &QPushButton::clicked, this, &QDialog::close);
}

std::optional<std::vector<StatementPage>> StatementDialog::statement() {
    StatementRequest request;
    request.number = number_;
    request.name = name_.toStdString();
    request.school = read_desk_preferences().school_name;
    request.first_day = day_of(日期框开始);
    request.last_day = day_of(日期框结束);
    request.page_per_subject = 单选框每科一页->isChecked();
    request.printed = clock_.now();
    std::string missing;
    // On failure, read_statement writes the name of the file it could not open into missing; the
    // check-in and ledger names pick their own layouts, and any other name is reported as
    // kRechargeLayout.
    auto pages = read_statement(request, &missing);
    if (!pages) {
        const RecordLayout& file = missing == kCheckInLayout.file_name  ? kCheckInLayout
                                   : missing == kLedgerLayout.file_name ? kLedgerLayout
                                                                        : kRechargeLayout;
        show_missing_file(dialogs_, file);
    }
    return pages;
}

void StatementDialog::preview_clicked() {
    // A start after the end is refused before any file is read; a start equal to the end is
    // allowed.
    if (日期框开始->date() > 日期框结束->date()) {
        dialogs_.warning(QString::fromUtf8("开始日期不能晚于结束日期！"));
        return;
    }
    const auto pages = statement();
    if (!pages) return;
    QPrinter printer(QPrinter::HighResolution);
    set_up_printer(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(windowTitle());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&](QPrinter* target) { draw(*target, *pages); });
    preview.exec();
}

void StatementDialog::save_pdf_clicked() {
    if (日期框开始->date() > 日期框结束->date()) {
        dialogs_.warning(QString::fromUtf8("开始日期不能晚于结束日期！"));
        return;
    }
    const auto pages = statement();
    if (!pages) return;
    SaveFileRequest request;
    request.title = QString::fromUtf8("保存课时单");
    const CivilTime today = to_civil(clock_.now());
    // The proposed path joins the student's name and the clock's day as yyyy-MM-dd, inside the
    // folder last used for exports.
    request.proposed_path = QDir(excel_export_folder())
                                .filePath(QString::fromUtf8("课时单-%1-%2.pdf")
                                              .arg(name_, QDate(today.year, today.month, today.day)
                                                              .toString(QStringLiteral("yyyy-MM-dd"))));
    request.filter = QString::fromUtf8("PDF 文件 (*.pdf)");
    request.default_suffix = QStringLiteral("pdf");
    const std::optional<QString> path = dialogs_.save_file(request);
    if (!path) return;
    // The chosen folder is stored as the export folder before drawing, so it is kept even when the
    // write then fails.
    set_excel_export_folder(QFileInfo(*path).absolutePath());
    QPrinter printer(QPrinter::HighResolution);
    set_up_printer(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*path);
    printer.setDocName(windowTitle());
    // The save counts as failed when draw returns false or when no regular file exists at the path
    // afterwards.
    if (!draw(printer, *pages) || !QFileInfo(*path).isFile()) {
        dialogs_.error(QString::fromUtf8("保存课时单失败！\n%1：无法写入这个文件").arg(*path));
        return;
    }
    dialogs_.information(QString::fromUtf8("课时单已保存！"));
}

}  // namespace qinghe
