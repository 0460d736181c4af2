/*
 * Exports a ReportList to an .xlsx workbook. enable_excel_export attaches one ExcelExport to a
 * list as its child, which gives the list a context menu with "导出Excel…". run first asks for a
 * path, proposed from the subject, today's date and the folder last chosen this session. It then
 * gathers the shown column titles, widths and kinds, and streams the rows through ListRows into
 * write_xlsx. Long lists get a cancellable progress dialog. excel_export_message turns the outcome
 * into the text of an information or error box.
 */
#include "ui/excel_export.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <optional>

#include "store/core/datetime.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/feature_window.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// Remembered for the session only, like any other choice the user makes in a dialog.
QString& chosen_folder() {
    // A function-local static: it stays empty until a folder is chosen and is shared by every
    // export in the process.
    static QString folder;
    return folder;
}

// The list's rows, read through its model as the export goes, so that a long list is
// never copied.
class ListRows final : public ExportRows {
public:
    // The row count is taken once, so rows added to the list during an export are not read.
    explicit ListRows(const ReportModel& model) : model_(model), count_(model.rowCount()) {}
    int64_t count() const override { return count_; }
    void read(int64_t row, std::vector<std::string>& cells) const override {
        // Fills exactly as many cells as the caller sized the vector to, starting at column 0; the
        // row index must fit in int.
        const int r = static_cast<int>(row);
        for (size_t c = 0; c < cells.size(); ++c) {
            // Each cell is copied as UTF-8 bytes into the vector's existing strings.
            const QByteArray text = model_.cell(r, static_cast<int>(c)).toUtf8();
            cells[c].assign(text.constData(), static_cast<size_t>(text.size()));
        }
    }

private:
    const ReportModel& model_;
    int64_t count_;
};

// Characters no file name may hold on the systems a school's files travel to.
QString file_name_part(QString text) {
    for (QChar& ch : text) {
        // Replaces each forbidden or control character with '_', so "3/4班" gives "3_4班";
        // surrounding spaces are trimmed afterwards.
        if (QStringLiteral("/\\:*?\"<>|").contains(ch) || ch.unicode() < 0x20) ch = QLatin1Char('_');
    }
    return text.trimmed();
}

QString folder_of(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

}  // namespace

QString excel_export_folder() {
    // Order of choice: the folder chosen this session, else an existing Documents folder, else the
    // home folder.
    if (!chosen_folder().isEmpty()) return chosen_folder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void set_excel_export_folder(const QString& folder) { chosen_folder() = folder; }

QString excel_export_message(const ExportResult& result, const QString& path, int64_t rows_per_sheet) {
    const QString shown = QDir::toNativeSeparators(path);
    switch (result.outcome) {
        case ExportOutcome::Written: {
            QString text = QStringLiteral("导出成功！\n") + shown;
            // The note about sheets appears only when write_xlsx split the rows over more than one
            // sheet.
            if (result.sheets > 1) {
                text += QStringLiteral("\n共%1行，超过一个工作表的上限（%2行），已分在%3个工作表中。")
                            .arg(result.rows)
                            .arg(rows_per_sheet)
                            .arg(result.sheets);
            }
            return text;
        }
        case ExportOutcome::Cancelled:
            return QStringLiteral("导出失败！\n导出已取消，没有保存文件。");
        case ExportOutcome::FolderMissing:
            return QStringLiteral("导出失败！\n文件夹不存在：") + folder_of(path);
        case ExportOutcome::FolderNotWritable:
            return QStringLiteral("导出失败！\n文件夹不允许写入：") + folder_of(path);
        case ExportOutcome::DiskFull:
            return QStringLiteral("导出失败！\n磁盘空间不足，没有保存文件：") + shown;
        // A write failure falls through to the message after the switch, which ends with the
        // detail text.
        case ExportOutcome::WriteFailed:
            break;
    }
    return QStringLiteral("导出失败！\n无法写入文件：") + shown + QLatin1Char('\n') +
           QString::fromStdString(result.detail);
}

ExcelExport::ExcelExport(ReportList* list, Dialogs& dialogs, const Clock& clock, QString subject,
                         std::vector<ColumnKind> kinds)
    : QObject(list),
      list_(list),
      dialogs_(dialogs),
      clock_(clock),
      subject_(std::move(subject)),
      kinds_(std::move(kinds)),
      menu_(new QMenu(list)) {
    setObjectName(QStringLiteral("excel_export"));
    QAction* action = menu_->addAction(QStringLiteral("导出Excel…"));
    action->setObjectName(QStringLiteral("导出Excel"));
    connect(action, &QAction::triggered, this, &ExcelExport::run);
    // Right-clicks now emit customContextMenuRequested instead of showing a default menu.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, &ExcelExport::show_menu);
}

void ExcelExport::show_menu(const QPoint& at) {
    // The position is the viewport's, as for every scroll area.
    menu_->popup(list_->viewport()->mapToGlobal(at));
}

QString ExcelExport::proposed_path() const {
    // The date comes zero-padded from the clock, so the subject 学生名单 gives 学生名单-YYYY-MM-DD.xlsx in
    // excel_export_folder(); a subject with no usable characters becomes 导出.
    const CivilTime today = to_civil(clock_.now());
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(today.year, 4, 10, QLatin1Char('0'))
                             .arg(today.month, 2, 10, QLatin1Char('0'))
                             .arg(today.day, 2, 10, QLatin1Char('0'));
    QString name = file_name_part(subject_);
    if (name.isEmpty()) name = QStringLiteral("导出");
    return QDir(excel_export_folder()).filePath(name + QLatin1Char('-') + date + QStringLiteral(".xlsx"));
}

void ExcelExport::run() {
    // Guards against a second run while one is in progress, since the modal progress dialog keeps
    // processing events.
    if (running_) return;
    const ReportModel& model = *list_->report_model();
    if (model.rowCount() == 0) {
        dialogs_.warning(QStringLiteral("列表中没有可导出的数据！"));
        return;
    }

    SaveFileRequest request;
    request.title = QStringLiteral("导出Excel");
    request.proposed_path = proposed_path();
    request.filter = QStringLiteral("Excel 工作簿 (*.xlsx)");
    request.default_suffix = QStringLiteral("xlsx");
    std::optional<QString> chosen = dialogs_.save_file(request);
    // A cancelled dialog or an empty path ends the export without any message.
    if (!chosen || chosen->isEmpty()) return;
    QString path = *chosen;
    // The content is a workbook whatever name was typed; Excel refuses a mismatch.
    if (QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    // Only a folder that exists is remembered for the next proposal.
    if (const QFileInfo chosen_file(path); chosen_file.absoluteDir().exists())
        set_excel_export_folder(chosen_file.absolutePath());

    // The list as shown: its titles and the widths its columns have now.
    std::vector<SheetColumn> columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        SheetColumn column;
        column.title = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
        // A hidden column has size 0, so the model's own width is used instead.
        const int shown = list_->header()->sectionSize(c);
        column.width = shown > 0 ? shown : model.column_width(c);
        // Columns beyond kinds_ keep SheetColumn's default kind.
        if (static_cast<size_t>(c) < kinds_.size()) column.kind = kinds_[static_cast<size_t>(c)];
        columns.push_back(std::move(column));
    }

    const ListRows rows(model);
    ExportOptions options;
    options.sheet_name = subject_.toStdString();
    options.rows_per_sheet = rows_per_sheet_;

    running_ = true;
    ExportResult result;
    // Lists shorter than progress_threshold_ rows are written without a progress dialog and cannot
    // be cancelled.
    if (rows.count() >= progress_threshold_) {
        QProgressDialog progress(QStringLiteral("正在导出到 %1 …").arg(QFileInfo(path).fileName()),
                                 QStringLiteral("取消"), 0, static_cast<int>(rows.count()));
        progress.setObjectName(QStringLiteral("export_progress"));
        progress.setWindowTitle(QStringLiteral("导出Excel"));
        progress.setWindowModality(Qt::ApplicationModal);
        // A minimum duration of 0 shows the dialog at once; turning off auto close and auto reset
        // keeps it up until the write returns.
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.show();
        // The callback runs every 1/200th of the rows, but never more often than every 1024 rows;
        // for example, 300,000 rows report every 1,500.
        options.progress_every = std::max<int64_t>(1024, rows.count() / 200);
        result = write_xlsx(path.toStdString(), columns, rows, options, [&](int64_t written) {
            progress.setValue(static_cast<int>(written));  // also lets the dialog take the Cancel click
            emit progressed(written);
            // Returning false once Cancel has been clicked tells write_xlsx to stop.
            return !progress.wasCanceled();
        });
    } else {
        result = write_xlsx(path.toStdString(), columns, rows, options);
    }
    running_ = false;

    const QString message = excel_export_message(result, path, rows_per_sheet_);
    // Only a written file gets an information box; every other outcome gets an error box.
    if (result.outcome == ExportOutcome::Written) dialogs_.information(message);
    else dialogs_.error(message);
}

QString export_subject(ExportedList list) {
    switch (list) {
        case ExportedList::StudentRegister: return QStringLiteral("学生名单");
        case ExportedList::RechargeStudents: return QStringLiteral("充值学生名单");
        case ExportedList::StudentBalances: return QStringLiteral("学生学科课时");
        case ExportedList::Roster: return QStringLiteral("上课名单");
        case ExportedList::CheckIns: return QStringLiteral("打卡记录");
        case ExportedList::Recharges: return QStringLiteral("充值记录");
        case ExportedList::Balances: return QStringLiteral("课时余额");
        case ExportedList::LowHours: return QStringLiteral("课时预警");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("导出");
}

// Row numbers and student numbers are whole numbers; phone numbers, names and sexes
// stay texts whatever they look like.
std::vector<ColumnKind> export_kinds(ExportedList list) {
    // One-letter shorthands for the four kinds, one letter per column of each list below.
    constexpr ColumnKind W = ColumnKind::Whole, H = ColumnKind::Hours, D = ColumnKind::DateTime,
                         T = ColumnKind::Text;
    switch (list) {
        // 序号 识别学号 姓名 性别 就读学校 家长电话 备注
        case ExportedList::StudentRegister: return {W, W, T, T, T, T, T};
        // 序号 识别学号 姓名
        case ExportedList::RechargeStudents: return {W, W, T};
        // 序号 学科 总课时 已上 剩余
        case ExportedList::StudentBalances: return {W, T, H, H, H};
        // 序号 识别学号 姓名 性别 学科 打卡状态 打卡时间
        case ExportedList::Roster: return {W, W, T, T, T, T, D};
        // 序号 识别学号 姓名 性别 学科 打卡时间
        case ExportedList::CheckIns: return {W, W, T, T, T, D};
        // 序号 识别学号 姓名 性别 学科 充值课时 充值时间
        case ExportedList::Recharges: return {W, W, T, T, T, H, D};
        // 序号 识别学号 姓名 性别 当前学科 学科课时 已用课时 剩余课时
        case ExportedList::Balances: return {W, W, T, T, T, H, H, H};
        // 序号 学号 姓名 学科 剩余 最后打卡 最后充值
        case ExportedList::LowHours: return {W, W, T, T, H, D, D};
    }
    // No kinds, so every column keeps the default kind.
    return {};
}

ExcelExport* enable_excel_export(ReportList* list, AppContext& context, ExportedList which) {
    return enable_excel_export(list, context, export_subject(which), export_kinds(which));
}

ExcelExport* enable_excel_export(ReportList* list, AppContext& context, const QString& subject,
                                 std::vector<ColumnKind> kinds) {
    // A second call (the button's wiring after the menu's) gets the list's export back.
    if (auto* existing = list->findChild<ExcelExport*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    // The dialogs and clock are held by reference from the context, which must outlive the list.
    return new ExcelExport(list, context.dialogs, context.clock, subject, std::move(kinds));
}

}  // namespace qinghe
