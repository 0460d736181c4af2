// Exporting the query window's recharge list of the ten-year data set (about 100,000
// rows of seven columns) to .xlsx, as the user does it: the export behind the context
// menu, with its progress dialog, its typing of every shown text and its temporary file
// renamed at the end; against libxlsxwriter alone writing the same typed cells, made
// ready beforehand, to the same layout. Goal: at most 3x.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "export/xlsx_writer.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"
#include "ui/feature_window.h"
#include "ui/loaded_settings.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// The save dialog answers with the bench's file; the closing box is recorded.
class BenchDialogs final : public Dialogs {
public:
    explicit BenchDialogs(QString path) : path_(std::move(path)) {}
    void error(const QString& text) override { failure = text; }
    void warning(const QString& text) override { failure = text; }
    void information(const QString&) override {}
    bool question(const QString&) override { return true; }
    std::optional<QString> input(const InputRequest&) override { return std::nullopt; }
    std::optional<QString> save_file(const SaveFileRequest&) override { return path_; }
    QString failure;

private:
    QString path_;
};

class NoWindows final : public WindowDirectory {
public:
    FeatureWindow* open_window(Feature) const override { return nullptr; }
    QWidget* main_window() const override { return nullptr; }
    void close_main_window() override {}
};

// The export behind a list's context menu, saving to `path` as if the user had chosen
// it, outside any window.
struct ListExport {
    ListExport(ReportList& list, ExportedList kind, const std::string& path)
        : dialogs(QString::fromStdString(path)), exporter(enable_excel_export(&list, context, kind)) {}
    BenchDialogs dialogs;
    FixedClock clock{make_datetime(2026, 12, 12)};
    LoadedSettings settings;
    NoWindows windows;
    AppContext context{dialogs, clock, settings, windows};
    ExcelExport* exporter;
};

struct Column {
    const char* title;
    int width;
};
constexpr Column kColumns[] = {{"序号", 50},  {"识别学号", 90},  {"姓名", 90},     {"性别", 50},
                               {"学科", 210}, {"充值课时", 90}, {"充值时间", 280}};
constexpr int kRows = 100000;

// The rows as the recharge tab of the query window shows them.
std::vector<QStringList> recharge_rows() {
    const sample::School& school = TenYears::get().school();
    std::vector<QStringList> rows;
    const size_t n = std::min<size_t>(kRows, school.recharges.size());
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const sample::Recharge& r = school.recharges[i];
        const sample::Student& s = school.students[static_cast<size_t>(r.student)];
        rows.push_back({QString::number(i + 1), QString::number(s.number), QString::fromStdString(s.name),
                        s.male ? QStringLiteral("男") : QStringLiteral("女"),
                        QString::fromStdString(school.subjects[static_cast<size_t>(r.subject)]),
                        QString::number(r.hours), QString::fromStdString(datetime_to_text(r.time))});
    }
    return rows;
}

// Files of the same cells typed alike differ only in the compressed creation time of
// their properties, a few bytes; one text written where a number belongs, or a row
// missing, changes the size by far more.
struct Digest {
    int64_t rows = 0;
    std::uintmax_t bytes = 0;
    bool operator==(const Digest& o) const {
        const auto gap = bytes > o.bytes ? bytes - o.bytes : o.bytes - bytes;
        return rows == o.rows && bytes > 0 && gap <= 16;
    }
};

// A cell ready for libxlsxwriter: its type, its number, its text.
struct BareCell {
    TypedCell typed;
    std::string text;
};

Digest bare_write(const std::string& path, const std::vector<std::vector<BareCell>>& rows,
                  const std::vector<ColumnKind>& kinds) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* datetime = workbook_add_format(workbook);
    format_set_num_format(datetime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "充值记录");
    const auto columns = static_cast<lxw_col_t>(kinds.size());
    for (lxw_col_t c = 0; c < columns; ++c) worksheet_set_column_pixels(sheet, c, c, kColumns[c].width, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows.size()), columns - 1);
    for (lxw_col_t c = 0; c < columns; ++c) worksheet_write_string(sheet, 0, c, kColumns[c].title, bold);
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (lxw_col_t c = 0; c < columns; ++c) {
            const BareCell& cell = rows[r][c];
            switch (cell.typed.type) {
                case TypedCell::Type::Blank: break;
                case TypedCell::Type::Number: worksheet_write_number(sheet, row, c, cell.typed.number, nullptr); break;
                case TypedCell::Type::Date: worksheet_write_number(sheet, row, c, cell.typed.number, date); break;
                case TypedCell::Type::DateTime:
                    worksheet_write_number(sheet, row, c, cell.typed.number, datetime);
                    break;
                case TypedCell::Type::Text: worksheet_write_string(sheet, row, c, cell.text.c_str(), nullptr); break;
            }
        }
    }
    if (workbook_close(workbook) != LXW_NO_ERROR) return {};
    return {static_cast<int64_t>(rows.size()), std::filesystem::file_size(path)};
}

void BM_Export_RechargeList(benchmark::State& state) {
    ensure_offscreen_application();
    if (!TenYears::get().ready()) {
        state.SkipWithError("no data set");
        return;
    }
    const TempFolder temp("qinghe-export-bench");
    if (!temp.made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path& folder = temp.path();
    const std::string ours = (folder / "ours.xlsx").string();
    const std::string bare = (folder / "bare.xlsx").string();

    const std::vector<ColumnKind> kinds = export_kinds(ExportedList::Recharges);
    std::vector<QStringList> texts = recharge_rows();
    std::vector<std::vector<BareCell>> cells;
    cells.reserve(texts.size());
    for (const QStringList& row : texts) {
        std::vector<BareCell> typed;
        for (size_t c = 0; c < kinds.size(); ++c) {
            std::string text = row[int(c)].toStdString();
            typed.push_back({type_cell(text, kinds[c]), std::move(text)});
        }
        cells.push_back(std::move(typed));
    }

    ReportList list;
    for (const Column& c : kColumns) list.add_column(c.title, c.width);
    list.resize(800, 600);
    list.set_rows(std::move(texts));
    ListExport ours_export(list, ExportedList::Recharges, ours);

    run_pair(
        state, 3.0,
        [&] {
            ours_export.exporter->run();
            if (!ours_export.dialogs.failure.isEmpty()) return Digest{};
            return Digest{list.row_count(), std::filesystem::file_size(ours)};
        },
        [&] { return bare_write(bare, cells, kinds); });
    const QString& failure = ours_export.dialogs.failure;
    if (!failure.isEmpty()) state.SkipWithError(failure.toStdString().c_str());
}
BENCHMARK(BM_Export_RechargeList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The longest list of the program, every check-in of the query window: one run, to see
// that it stays on one sheet, in constant memory, and how long the user waits.
void BM_Export_EveryCheckIn(benchmark::State& state) {
    ensure_offscreen_application();
    if (!TenYears::get().ready()) {
        state.SkipWithError("no data set");
        return;
    }
    const TempFolder temp("qinghe-export-bench");
    if (!temp.made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path& folder = temp.path();
    const std::string path = (folder / "打卡记录.xlsx").string();

    const sample::School& school = TenYears::get().school();
    std::vector<QStringList> rows;
    rows.reserve(school.check_ins.size());
    for (size_t i = 0; i < school.check_ins.size(); ++i) {
        const sample::CheckIn& c = school.check_ins[i];
        const sample::Student& s = school.students[static_cast<size_t>(c.student)];
        rows.push_back({QString::number(i + 1), QString::number(s.number), QString::fromStdString(s.name),
                        s.male ? QStringLiteral("男") : QStringLiteral("女"),
                        QString::fromStdString(school.subjects[static_cast<size_t>(c.subject)]),
                        QString::fromStdString(datetime_to_text(c.time))});
    }
    ReportList list;
    for (const Column& c : {Column{"序号", 50}, Column{"识别学号", 90}, Column{"姓名", 90}, Column{"性别", 50},
                            Column{"学科", 210}, Column{"打卡时间", 280}})
        list.add_column(c.title, c.width);
    list.set_rows(std::move(rows));
    ListExport check_ins(list, ExportedList::CheckIns, path);

    for (auto _ : state) check_ins.exporter->run();
    const QString& failure = check_ins.dialogs.failure;
    if (!failure.isEmpty()) state.SkipWithError(failure.toStdString().c_str());
    std::error_code ec;
    state.counters["rows"] = list.row_count();
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1e6;
}
BENCHMARK(BM_Export_EveryCheckIn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qinghe
