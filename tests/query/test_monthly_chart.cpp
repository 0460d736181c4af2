// "统计图" on both stores: a year's check-ins and recharged hours per month as bars,
// for all subjects or one, each bar's number shown when the pointer rests on it, and
// the chart saved as a picture.
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include "both_stores.h"
#include "query_fixture.h"

namespace qinghe::testing {
namespace {

using Months = std::vector<int64_t>;

struct MonthlyChart : OnBothStores<QueryWindowTest> {
    void SetUp() override {
        OnBothStores<QueryWindowTest>::SetUp();
        if (HasFatalFailure()) return;
        for (const char* subject : {"英语", "数学"}) data.add("学科.edb", SubjectRecord{subject}.values());
        const auto at = [](int year, int month, int day, int hour = 10) {
            return make_datetime(year, month, day, hour);
        };
        data.add("充值.edb", recharge(10001, "甲", "男", at(2024, 1, 1, 0), "英语", 10));
        data.add("充值.edb", recharge(10002, "乙", "女", at(2024, 1, 31, 23), "数学", 20));
        data.add("充值.edb", recharge(10001, "甲", "男", at(2024, 3, 5), "英语", 2.5));
        data.add("充值.edb", recharge(10001, "甲", "男", at(2024, 3, 6), "英语", 2.5));
        data.add("充值.edb", recharge(10003, "丙", "男", at(2024, 12, 31, 23), "英语", 7));
        data.add("充值.edb", recharge(10003, "丙", "男", at(2023, 12, 31, 23), "英语", 100));  // the year before
        data.add("充值.edb", recharge(10003, "丙", "男", at(2025, 1, 1, 0), "英语", 100));     // and after
        data.add("打卡.edb", check_in(10001, "甲", "男", "英语", at(2024, 1, 2)));
        data.add("打卡.edb", check_in(10002, "乙", "女", "数学", at(2024, 1, 2)));
        data.add("打卡.edb", check_in(10001, "甲", "男", "英语", at(2024, 1, 9)));
        data.add("打卡.edb", check_in(10001, "甲", "男", "英语", at(2024, 2, 29, 23)));
        data.add("打卡.edb", check_in(10002, "乙", "女", "数学", at(2024, 12, 31)));
        data.add("打卡.edb", check_in(10002, "乙", "女", "数学", at(2023, 6, 1)));
    }
    void open_tab() {
        open_window();
        window->选择夹1->setCurrentIndex(4);
    }
    // The values of one bar set of the chart shown, January first.
    Months bars(int set) const {
        Months values;
        const QBarSeries* series = window->统计柱;
        if (!series || series->count() != 2) {
            ADD_FAILURE() << "no chart of two bar sets";
            return values;
        }
        const QBarSet* bar_set = series->barSets().at(set);
        for (int month = 0; month < bar_set->count(); ++month) values.push_back(static_cast<int64_t>(bar_set->at(month)));
        return values;
    }
};

TEST_P(MonthlyChart, BarsCountTheYearsCheckInsAndSumItsRechargedHoursPerMonth) {
    open_tab();
    EXPECT_EQ(window->选择夹1->tabText(4), "统计图");
    EXPECT_EQ(window->数值框年份->value(), 2024) << "the clock's year";
    EXPECT_EQ(item_texts(window->组合框统计学科), (QStringList{"全部学科", "英语", "数学"}));
    press(window->按钮统计);
    EXPECT_EQ(window->统计柱->barSets().at(0)->label(), "打卡人次");
    EXPECT_EQ(window->统计柱->barSets().at(1)->label(), "充值课时");
    EXPECT_EQ(bars(0), (Months{3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // 2.5 and 2.5 make 4: each sum is truncated, as every total of hours is.
    EXPECT_EQ(bars(1), (Months{30, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(window->图表统计->chart()->title(), "2024年 全部学科 每月打卡人次与充值课时");

    window->组合框统计学科->setCurrentIndex(window->组合框统计学科->findText("数学"));
    press(window->按钮统计);
    EXPECT_EQ(bars(0), (Months{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(bars(1), (Months{20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    window->数值框年份->setValue(2023);
    press(window->按钮统计);
    EXPECT_EQ(bars(0), (Months{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bars(1), Months(12, 0));
}

TEST_P(MonthlyChart, RestingThePointerOnABarShowsItsNumber) {
    open_tab();
    press(window->按钮统计);
    QChartView* view = window->图表统计;
    QChart* chart = view->chart();
    // The middle of a bar on the screen: of the two bars of a month the check-ins
    // stand left of its middle and the hours right, each a quarter of the month's
    // half-wide group away from it.
    const auto bar_middle = [&](int set, int month) {
        const qreal value = window->统计柱->barSets().at(set)->at(month);
        const QPointF in_chart = chart->mapToPosition(QPointF(month + (set == 0 ? -0.125 : 0.125), value / 2),
                                                      window->统计柱);
        return view->mapFromScene(chart->mapToScene(in_chart));
    };
    struct Case {
        int set, month;
        QString tip;
    };
    for (const Case& c : {Case{0, 0, "1月 打卡人次：3"}, Case{1, 0, "1月 充值课时：30"}, Case{1, 2, "3月 充值课时：4"},
                          Case{0, 11, "12月 打卡人次：1"}}) {
        SCOPED_TRACE(c.tip.toStdString());
        QTest::mouseMove(view->viewport(), bar_middle(c.set, c.month));
        QTRY_COMPARE(QToolTip::text(), c.tip);
        EXPECT_TRUE(QToolTip::isVisible());
        // Off the bars, in the chart's title, the number goes.
        QTest::mouseMove(view->viewport(), view->mapFromScene(chart->mapToScene(QPointF(chart->size().width() / 2, 5))));
        QTRY_VERIFY(!QToolTip::isVisible());
    }
}

TEST_P(MonthlyChart, TheChartIsSavedAsAPicture) {
    open_tab();
    dialogs.expect_warning("请先点击“统计”画出图表！");
    press(window->按钮导出图片);

    press(window->按钮统计);
    const QString path = QString::fromStdString((data.path() / "图表.png").string());
    dialogs.expect_save_file("统计图-2024-全部学科.png", path).expect_information("导出图片成功！");
    press(window->按钮导出图片);
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), window->图表统计->size() * window->图表统计->devicePixelRatio());

    // Cancel saves nothing.
    std::filesystem::remove(path.toStdString());
    dialogs.expect_save_file("统计图-2024-全部学科.png", std::nullopt);
    press(window->按钮导出图片);
    EXPECT_FALSE(std::filesystem::exists(path.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(Stores, MonthlyChart, ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

}  // namespace
}  // namespace qinghe::testing
