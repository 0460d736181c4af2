// Typing into a report list finds rows by 学号 (from its start) or 姓名 (anywhere in it):
// more typing narrows, the same key again moves on, Enter hands the text over and
// Esc forgets it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <limits>

#include "ui/report_list.h"

namespace qinghe {
namespace {

class TypeToFind : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(400, 200);
        list.add_column("序号", 50);
        list.add_column("识别学号", 80);
        list.add_column("姓名", 120);
        list.set_rows(std::vector<QStringList>{{"1", "5", "张三"},
                                               {"2", "12", "李四"},
                                               {"3", "120", "张小明"},
                                               {"4", "31", "王五"},
                                               {"5", "7", "Tom"},
                                               {"6", "4", "小张"}});
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    void commit(const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&list, &event);
    }

    ReportList list;
};

TEST_F(TypeToFind, TypingFindsNarrowsAndMovesOn) {
    struct Step {
        const char* keys;  // ASCII through key presses, the rest through the input method
        int row;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"学号 from its start, narrowing", {{"1", 1}, {"2", 1}, {"0", 2}}},
        {"not the 序号 column", {{"3", 3}}},
        {"姓名 anywhere, case aside", {{"t", 4}, {"o", 4}}},
        {"the input method's Chinese", {{"张", 0}, {"小", 2}}},
        {"the same key again goes on", {{"张", 0}, {"张", 2}, {"张", 5}, {"张", 0}}},
        {"full-width digits", {{"１２０", 2}}},
        {"nothing found keeps the row", {{"5", 0}, {"9", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear_typed_text();
        list.set_selected_row(-1);
        for (const Step& step : c.steps) {
            const QString keys = QString::fromUtf8(step.keys);
            if (keys.front().unicode() < 0x80) QTest::keyClicks(&list, keys);
            else commit(keys);
            EXPECT_EQ(list.selected_row(), step.row) << step.keys;
        }
    }
}

TEST_F(TypeToFind, EnterHandsTheTextOverAndEscForgetsIt) {
    QSignalSpy entered(&list, &ReportList::typed_text_entered);
    QSignalSpy changed(&list, &ReportList::typed_text_changed);
    QTest::keyClicks(&list, "12");
    EXPECT_EQ(list.typed_text(), "12");
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered[0][0].toString(), "12");
    EXPECT_EQ(list.typed_text(), "");
    EXPECT_EQ(changed.last()[0].toString(), "");

    // Enter with nothing typed hands nothing over.
    QTest::keyClick(&list, Qt::Key_Enter);
    EXPECT_EQ(entered.size(), 1);

    QTest::keyClicks(&list, "3");
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_EQ(list.typed_text(), "");
    EXPECT_EQ(entered.size(), 1);

    // A refill forgets what was typed for the old rows.
    QTest::keyClicks(&list, "7");
    list.set_rows(std::vector<QStringList>{{"1", "7", "Tom"}});
    EXPECT_EQ(list.typed_text(), "");
}

TEST_F(TypeToFind, ANumberIsFoundWholeWithLeadingZerosAside) {
    EXPECT_EQ(list.row_with_number("12"), 1);
    EXPECT_EQ(list.row_with_number("0012"), 1);
    EXPECT_EQ(list.row_with_number("1"), -1);
    EXPECT_EQ(list.row_with_number("张三"), -1);
    EXPECT_EQ(list.row_with_number(""), -1);
}

// Arrows and Page Down still move as before, and a list without a 学号 column keeps
// Qt's own search.
TEST_F(TypeToFind, OtherKeysAndOtherListsAreAsBefore) {
    list.set_selected_row(0);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.selected_row(), 1);

    ReportList subjects;
    subjects.add_column("序号", 50);
    subjects.add_column("学科", 120);
    subjects.set_rows(std::vector<QStringList>{{"1", "英语"}, {"2", "数学"}});
    QTest::keyClicks(&subjects, "2");
    EXPECT_EQ(subjects.typed_text(), "");
}

TEST_F(TypeToFind, FindingInA752RowRosterTakesUnderAMillisecond) {
    std::vector<QStringList> rows;
    for (int i = 0; i < 752; ++i)
        rows.push_back({QString::number(i + 1), QString::number(20240000 + i), QString("学生%1").arg(i)});
    list.set_rows(std::move(rows));
    // The worst case: the last row, found only after every row was tried. The best of
    // a few tries, so that a busy machine taking the processor away does not count.
    qint64 best = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < 20; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        const int row = list.find_row("20240751");
        best = std::min(best, timer.nsecsElapsed());
        ASSERT_EQ(row, 751);
    }
    EXPECT_LT(best, 1'000'000);
}

}  // namespace
}  // namespace qinghe
