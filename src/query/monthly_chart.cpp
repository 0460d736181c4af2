// "统计图": a year's check-ins and recharged hours month by month, as bars, for one
// subject or all; the numbers show when the pointer rests on a bar, and the chart can
// be saved as a picture.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QSpinBox>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

#include "query/busy_cursor.h"
#include "query/glance_records.h"
#include "query/query_window.h"
#include "store/core/layouts.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"
#include "ui/missing_file.h"

namespace qinghe {
namespace {

// Always item 0 of the chart's subject picker; index 0 is taken to mean every subject.
const char* const kAllSubjects = "全部学科";

QString month_name(int month) { return QString::fromUtf8("%1月").arg(month + 1); }

}  // namespace

// The subjects of the balance tab's picker, after "全部学科", which is chosen.
void QueryWindow::fill_chart_subjects() {
    // Kept so that the same subject stays chosen after the list is rebuilt.
    const QString kept = 组合框统计学科->currentText();
    组合框统计学科->clear();
    组合框统计学科->addItem(QString::fromUtf8(kAllSubjects));
    // The subjects come from the subject-search picker, in its order.
    for (int i = 0; i < 组合框学科查询->count(); ++i) 组合框统计学科->addItem(组合框学科查询->itemText(i));
    const int again = 组合框统计学科->findText(kept);
    // findText gives -1 when the old subject is no longer listed, and 0 for 全部学科; both fall back
    // to index 0.
    组合框统计学科->setCurrentIndex(again > 0 ? again : 0);
}

void QueryWindow::chart_clicked() {
    const int year = 数值框年份->value();
    // Index 0 becomes an empty subject, which read_monthly_figures takes as every subject.
    const QString picked = 组合框统计学科->currentIndex() > 0 ? 组合框统计学科->currentText() : QString();
    MonthlyFigures figures;
    BusyCursor busy;
    // toStdString gives UTF-8, the form compared against each record's 学科.
    const FiguresScan scan = read_monthly_figures(year, picked.toStdString(), figures);
    busy.end();
    // Checked in the order read_monthly_figures opens its files: check-ins first, then recharges.
    if (scan == FiguresScan::NoCheckInFile) {
        show_missing_file(context().dialogs, kCheckInLayout);
        return;
    }
    if (scan == FiguresScan::NoRechargeFile) {
        show_missing_file(context().dialogs, kRechargeLayout);
        return;
    }

    auto* check_ins = new QBarSet(QString::fromUtf8("打卡人次"));
    auto* hours = new QBarSet(QString::fromUtf8("充值课时"));
    QStringList months;
    // The largest value of either set over the year, used for the top of the value axis.
    int64_t highest = 0;
    for (int month = 0; month < 12; ++month) {
        check_ins->append(static_cast<qreal>(figures.check_ins[static_cast<size_t>(month)]));
        hours->append(static_cast<qreal>(figures.hours[static_cast<size_t>(month)]));
        highest = std::max({highest, figures.check_ins[static_cast<size_t>(month)],
                            figures.hours[static_cast<size_t>(month)]});
        months << month_name(month);
    }
    auto* series = new QBarSeries;
    series->append(check_ins);
    series->append(hours);
    // month is the bar's index, 0 for January; the value is shown as a whole number because both
    // sets hold integer sums.
    connect(series, &QBarSeries::hovered, this, [](bool on, int month, QBarSet* set) {
        if (!on) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(QCursor::pos(), QString::fromUtf8("%1 %2：%3")
                                               .arg(month_name(month), set->label())
                                               .arg(static_cast<qlonglong>(set->at(month))));
    });

    auto* chart = new QChart;
    chart->addSeries(series);
    const QString subject = picked.isEmpty() ? QString::fromUtf8(kAllSubjects) : picked;
    chart->setTitle(QString::fromUtf8("%1年 %2 每月打卡人次与充值课时").arg(year).arg(subject));
    auto* month_axis = new QBarCategoryAxis;
    month_axis->append(months);
    chart->addAxis(month_axis, Qt::AlignBottom);
    series->attachAxis(month_axis);
    auto* count_axis = new QValueAxis;
    count_axis->setLabelFormat(QStringLiteral("%d"));
    // At least 1, so a year with no records still gets a range of 0 to 1 rather than an empty one.
    count_axis->setRange(0, static_cast<qreal>(std::max<int64_t>(highest, 1)));
    // Rounds the range outward to tidy tick values, e.g. a highest value of 97 may become a top of
    // 100.
    count_axis->applyNiceNumbers();
    chart->addAxis(count_axis, Qt::AlignLeft);
    series->attachAxis(count_axis);
    chart->legend()->setAlignment(Qt::AlignBottom);

    // The view owns its chart and deletes the one it showed before.
    QChart* old = 图表统计->chart();
    图表统计->setChart(chart);
    // Deleted only after setChart has replaced it, so the view never holds a freed chart.
    delete old;
    // Remembered so that export_chart_clicked can tell whether a chart has been drawn yet.
    统计柱 = series;
}

void QueryWindow::export_chart_clicked() {
    Dialogs& dialogs = context().dialogs;
    // Null until the first successful chart_clicked.
    if (!统计柱) {
        dialogs.warning(QString::fromUtf8("请先点击“统计”画出图表！"));
        return;
    }
    SaveFileRequest request;
    request.title = QString::fromUtf8("导出图片");
    const QString subject = 组合框统计学科->currentIndex() > 0 ? 组合框统计学科->currentText()
                                                              : QString::fromUtf8(kAllSubjects);
    // The name uses the year and subject currently set in the inputs, under the last folder used
    // for export.
    request.proposed_path = QDir(excel_export_folder())
                                .filePath(QString::fromUtf8("统计图-%1-%2.png").arg(数值框年份->value()).arg(subject));
    request.filter = QString::fromUtf8("PNG 图片 (*.png)");
    request.default_suffix = QStringLiteral("png");
    const std::optional<QString> path = dialogs.save_file(request);
    if (!path) return;
    // Remembers the chosen folder for the next export.
    set_excel_export_folder(QFileInfo(*path).absolutePath());
    // grab renders the view as it is shown now; save returns false when the file cannot be
    // written.
    if (!图表统计->grab().save(*path, "PNG")) {
        dialogs.error(QString::fromUtf8("导出图片失败！\n%1：无法写入这个文件").arg(*path));
        return;
    }
    dialogs.information(QString::fromUtf8("导出图片成功！"));
}

}  // namespace qinghe
