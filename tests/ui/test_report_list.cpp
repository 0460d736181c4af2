// ReportList on a shown view: columns, cells, selection, scrolling and real mouse
// clicks on rows.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <utility>

#include "ui/report_list.h"

namespace qinghe {
namespace {

// Each test starts with a 400×200 list of three columns (centred, default and right-aligned) that
// is shown and exposed, so that visualRect and header section sizes are real geometry.
class ReportListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(400, 200);
        list.add_column("序号", 50, Qt::AlignCenter);
        list.add_column("姓名", 120);
        list.add_column("课时", 80, Qt::AlignRight);
        list.show();
        // A fatal failure in SetUp keeps the test body from running, so no geometry check runs
        // against a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Replaces every row with n generated ones: a one-based number, a name ending in the
    // zero-based index, and "10". For example, fill(2) gives ("1", …0, "10") and ("2", …1, "10").
    void fill(int n) {
        std::vector<QStringList> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({QString::number(i + 1), QString("学生%1").arg(i), "10"});
        list.set_rows(std::move(rows));
    }
    // Uses the centre of the column-1 cell, in viewport coordinates, so the point lies well inside
    // the row and clear of the narrow first column.
    QPoint centre_of_row(int row) {
        return list.visualRect(list.report_model()->index(row, 1)).center();
    }

    ReportList list;
};

TEST_F(ReportListTest, ColumnsHaveTitlesWidthsAndAlignment) {
    const ReportModel* model = list.report_model();
    ASSERT_EQ(model->columnCount(), 3);
    // Only the horizontal part of each alignment is expected: AlignCenter given to add_column
    // reads back as AlignHCenter, and a column added without one reads back as AlignLeft.
    const struct {
        QString title;
        int width;
        Qt::Alignment horizontal;
    } expected[] = {{"序号", 50, Qt::AlignHCenter}, {"姓名", 120, Qt::AlignLeft},
                    {"课时", 80, Qt::AlignRight}};
    // A row has to exist before TextAlignmentRole can be read for index (0, c).
    list.append_row({"1", "张三", "12"});
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  expected[c].title);
        EXPECT_EQ(list.header()->sectionSize(c), expected[c].width);
        // The header's section size and the model's column_width are both checked, so the view and
        // the model must agree.
        EXPECT_EQ(model->column_width(c), expected[c].width);
        const int align = model->data(model->index(0, c), Qt::TextAlignmentRole).toInt();
        // The mask drops whatever vertical flag the model adds to the alignment.
        EXPECT_EQ(align & Qt::AlignHorizontal_Mask, int(expected[c].horizontal));
    }
    // Refilling and clearing keep the widths the columns were given.
    fill(3);
    list.clear_rows();
    EXPECT_EQ(list.header()->sectionSize(1), 120);
    EXPECT_EQ(list.header()->sectionSize(2), 80);
}

// Rows and the header are as high as a plain tree view would make them, for each
// font the list is given, however often the rows are refilled.
TEST_F(ReportListTest, RowsAndHeaderAreAsHighAsThePlainViewMakesThem) {
    // A plain QTreeView on the same model, with no root decoration and uniform row heights, is the
    // reference for the heights the list must produce.
    QTreeView plain;
    plain.setModel(list.report_model());
    plain.setRootIsDecorated(false);
    plain.setUniformRowHeights(true);
    plain.resize(list.size());
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    const auto heights = [](QTreeView& view) {
        // Forces the layout now, so that visualRect reflects the font just set rather than a
        // relayout still pending.
        view.doItemsLayout();
        const QModelIndex first = view.model()->index(0, 1);
        return std::pair{view.visualRect(first).height(), view.header()->sizeHint().height()};
    };
    // Going from 20 points back down to 7 catches heights that only grow or that stay cached from
    // an earlier font.
    for (const int points : {9, 20, 7}) {
        SCOPED_TRACE(points);
        QFont font = list.font();
        font.setPointSize(points);
        list.setFont(font);
        plain.setFont(font);
        for (int refill = 0; refill < 2; ++refill) {
            // Refilling with 3 and then 4 rows for each font checks that set_rows does not reset
            // the heights.
            fill(3 + refill);
            EXPECT_EQ(heights(list), heights(plain));
            // Rules out both views giving an empty rectangle, which would make the equality above
            // pass for nothing.
            EXPECT_GT(heights(list).first, 0);
        }
    }
}

TEST_F(ReportListTest, RowsAndCells) {
    EXPECT_EQ(list.row_count(), 0);
    // append_row returns the index of the row it added.
    EXPECT_EQ(list.append_row({"1", "张三", "12"}), 0);
    EXPECT_EQ(list.append_row({"2"}), 1);  // missing cells read as empty
    EXPECT_EQ(list.row_count(), 2);
    EXPECT_EQ(list.cell(0, 1), "张三");
    EXPECT_EQ(list.cell(1, 2), "");

    list.set_cell(1, 2, "已打卡");
    EXPECT_EQ(list.cell(1, 2), "已打卡");
    // set_cell reaches the model's DisplayRole as well as cell(), so the view shows the new text.
    EXPECT_EQ(list.report_model()->data(list.report_model()->index(1, 2), Qt::DisplayRole),
              "已打卡");

    // Out of range: reads are empty and writes change nothing (and do not crash).
    list.set_cell(2, 0, "x");
    list.set_cell(0, 3, "x");
    list.set_cell(-1, 0, "x");
    EXPECT_EQ(list.cell(5, 0), "");
    EXPECT_EQ(list.cell(0, -1), "");
    EXPECT_EQ(list.cell(0, 3), "");
    EXPECT_EQ(list.row_count(), 2);

    list.clear_rows();
    EXPECT_EQ(list.row_count(), 0);
    EXPECT_EQ(list.cell(0, 0), "");
    // After clear_rows the row indices start again from 0.
    EXPECT_EQ(list.append_row({"1", "李四"}), 0);
}

TEST_F(ReportListTest, SetRowsReplacesEveryRowAndTheSelection) {
    fill(5);
    list.set_selected_row(3);
    // Row 3 no longer exists after the refill to two rows; set_rows drops the selection rather
    // than clamping it.
    fill(2);
    EXPECT_EQ(list.row_count(), 2);
    EXPECT_EQ(list.cell(1, 1), "学生1");
    EXPECT_EQ(list.selected_row(), -1);
}

TEST_F(ReportListTest, SelectedRowIsReadableAndSettable) {
    fill(4);
    EXPECT_EQ(list.selected_row(), -1);
    list.set_selected_row(2);
    EXPECT_EQ(list.selected_row(), 2);
    // Three selected indexes, one for each column, show that the whole row is selected and not a
    // single cell.
    EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 3) << "the whole row";
    list.set_selected_row(0);
    EXPECT_EQ(list.selected_row(), 0);
    list.set_selected_row(-1);
    EXPECT_EQ(list.selected_row(), -1);
    list.set_selected_row(1);
    // With four rows, index 4 equals row_count, so the earlier selection of row 1 is dropped and
    // not kept.
    list.set_selected_row(4);  // past the end clears too
    EXPECT_EQ(list.selected_row(), -1);
    list.set_selected_row(3);
    list.clear_rows();
    EXPECT_EQ(list.selected_row(), -1);
}

TEST_F(ReportListTest, ScrollToRowBringsItIntoView) {
    // 500 rows in a view 200 pixels high put row 400 off screen; processEvents lets the pending
    // layout run before any geometry is read.
    fill(500);
    QCoreApplication::processEvents();
    const QRect viewport = list.viewport()->rect();
    EXPECT_FALSE(viewport.intersects(list.visualRect(list.report_model()->index(400, 0))));
    list.scroll_to_row(400);
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
    // contains is stricter than the intersects check above: the whole row must be visible, not
    // just part of it.
    EXPECT_TRUE(viewport.contains(list.visualRect(list.report_model()->index(400, 0))));
    list.scroll_to_row(0);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

TEST_F(ReportListTest, MouseClicksGiveTheRow) {
    fill(3);
    QCoreApplication::processEvents();
    // The spies record every emission with its row argument; takeFirst removes the one it reads.
    QSignalSpy clicked(&list, &ReportList::row_clicked);
    QSignalSpy double_clicked(&list, &ReportList::row_double_clicked);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre_of_row(1));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(list.selected_row(), 1) << "the row is selected when the handler runs";

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre_of_row(2));
    ASSERT_EQ(double_clicked.count(), 1);
    EXPECT_EQ(double_clicked.takeFirst().at(0).toInt(), 2);

    // Below the last row: -1. A right click is no click.
    const QPoint below(10, list.viewport()->height() - 5);
    // Drops anything recorded so far, so the count that follows is that of the next click alone.
    clicked.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, below);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.takeFirst().at(0).toInt(), -1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, below);
    ASSERT_EQ(double_clicked.count(), 1);
    EXPECT_EQ(double_clicked.takeFirst().at(0).toInt(), -1);
    clicked.clear();
    // A right button on a real row leaves the click count at zero.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, centre_of_row(0));
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(ReportListTest, AHandlerMayRefillTheListOnDoubleClick) {
    fill(3);
    QCoreApplication::processEvents();
    // The handler is connected with the list as its context. It writes to the row it was given and
    // then replaces every row, all from inside the signal that the double click emitted.
    QObject::connect(&list, &ReportList::row_double_clicked, &list, [this](int row) {
        list.set_cell(row, 2, "已打卡");
        fill(1);
    });
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre_of_row(2));
    EXPECT_EQ(list.row_count(), 1);
    // Runs any events queued during the double click against the refilled model, so a stale index
    // held by the view would surface here.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace qinghe
