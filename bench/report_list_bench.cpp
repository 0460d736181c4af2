// Filling 100,000 rows of six columns into a shown list, the layout and first paint
// included: ReportList (whole fill and row by row), a bare table model under the same
// view settings, and QTreeWidget items. ReportList's whole fill should stay within
// 1.5x the bare model and far below QTreeWidget.
// The view's layout allocates a few megabytes per fill; whether glibc hands them back
// to the system between iterations makes the figures jump by about 10 ms. For steady
// figures run with
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=268435456:glibc.malloc.trim_threshold=1073741824
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "ui/report_list.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 6;

const std::vector<QStringList>& sample_rows() {
    static const std::vector<QStringList> rows = [] {
        std::vector<QStringList> r;
        r.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            r.push_back({QString::number(i + 1), QString("2024%1").arg(i, 5, 10, QChar('0')),
                         QString("学生%1").arg(i), i % 2 ? "男" : "女", "三年级英语",
                         "2024年3月5日14时30分0秒"});
        }
        return r;
    }();
    return rows;
}

// The comparison views get ReportList's view settings and column widths, so that the
// figures differ only by where the rows live.
void show_view(QTreeView& view) {
    view.setRootIsDecorated(false);
    view.setItemsExpandable(false);
    view.setUniformRowHeights(true);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setAllColumnsShowFocus(true);
    view.setAlternatingRowColors(true);
    view.header()->setStretchLastSection(false);
    for (int c = 0; c < kColumns; ++c) view.header()->resizeSection(c, 100);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
}

// Lays out every row and paints what the window shows, at once rather than when the
// platform's update timer happens to fire, so that each iteration does the same work.
void settle(QTreeView& view) {
    view.doItemsLayout();
    view.viewport()->repaint();
}

// A view that never laid its rows out would make any figure meaningless.
bool laid_out(const QTreeView& view) {
    return view.model()->rowCount() == kRows && view.verticalScrollBar()->maximum() > 0;
}

std::unique_ptr<qinghe::ReportList> make_report_list() {
    auto list = std::make_unique<qinghe::ReportList>();
    for (int c = 0; c < kColumns; ++c) list->add_column(QString("列%1").arg(c), 100);
    list->resize(800, 600);
    list->show();
    QCoreApplication::processEvents();
    return list;
}

class BareModel final : public QAbstractTableModel {
public:
    void set_rows(std::vector<QStringList> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return rows_[static_cast<size_t>(index.row())].at(index.column());
    }

private:
    std::vector<QStringList> rows_;
};

void BM_ReportList_SetRows(benchmark::State& state) {
    qinghe::ensure_offscreen_application();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = make_report_list();
        std::vector<QStringList> rows = sample_rows();
        state.ResumeTiming();
        list->set_rows(std::move(rows));
        settle(*list);
        state.PauseTiming();
        if (!laid_out(*list)) state.SkipWithError("rows not laid out");
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReportList_SetRows)->Unit(benchmark::kMillisecond);

void BM_ReportList_AppendRow(benchmark::State& state) {
    qinghe::ensure_offscreen_application();
    const std::vector<QStringList>& rows = sample_rows();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = make_report_list();
        state.ResumeTiming();
        for (const QStringList& row : rows) list->append_row(row);
        settle(*list);
        state.PauseTiming();
        if (!laid_out(*list)) state.SkipWithError("rows not laid out");
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReportList_AppendRow)->Unit(benchmark::kMillisecond);

void BM_BareModel_SetRows(benchmark::State& state) {
    qinghe::ensure_offscreen_application();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<QTreeView>();
        auto model = std::make_unique<BareModel>();
        view->setModel(model.get());
        show_view(*view);
        std::vector<QStringList> rows = sample_rows();
        state.ResumeTiming();
        model->set_rows(std::move(rows));
        settle(*view);
        state.PauseTiming();
        if (!laid_out(*view)) state.SkipWithError("rows not laid out");
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareModel_SetRows)->Unit(benchmark::kMillisecond);

void BM_TreeWidget_AddItems(benchmark::State& state) {
    qinghe::ensure_offscreen_application();
    const std::vector<QStringList>& rows = sample_rows();
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->setColumnCount(kColumns);
        show_view(*tree);
        state.ResumeTiming();
        QList<QTreeWidgetItem*> items;
        items.reserve(kRows);
        for (const QStringList& row : rows) items.append(new QTreeWidgetItem(row));
        tree->addTopLevelItems(items);
        settle(*tree);
        state.PauseTiming();
        if (!laid_out(*tree)) state.SkipWithError("rows not laid out");
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeWidget_AddItems)->Unit(benchmark::kMillisecond);

}  // namespace
