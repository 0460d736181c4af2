// Packed rows in the list model: what goes in comes out, across blocks, and a list
// of packed rows still takes the ordinary changes.
#include <gtest/gtest.h>

#include <string>

#include "ui/report_list.h"
#include "ui/report_rows.h"

namespace qinghe::testing {
namespace {

TEST(ReportRows, CellsComeBackAsStoredAcrossBlocks) {
    ReportRows rows;
    const std::string long_text(70000, 'x');  // a length of three varint bytes
    const int kRows = 30000;                   // several blocks
    for (int i = 0; i < kRows; ++i) {
        const std::string number = std::to_string(i);
        if (i == 777) rows.add_row({number, "", long_text});
        else rows.add_row({number, "张三", i % 2 ? "男" : "女"});
    }
    ASSERT_EQ(rows.size(), kRows);
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(rows.cell(i, 0), std::to_string(i));
        ASSERT_EQ(rows.cell_count(i), 3);
    }
    EXPECT_EQ(rows.cell(777, 1), "");
    EXPECT_EQ(rows.cell(777, 2), long_text);
    EXPECT_EQ(rows.cell(778, 1), "张三");
    EXPECT_EQ(rows.cell(779, 2), "男");
    // Beyond the row's cells or the rows: empty.
    EXPECT_EQ(rows.cell(5, 3), "");
    EXPECT_EQ(rows.cell(kRows, 0), "");
    EXPECT_EQ(rows.cell(-1, 0), "");
}

TEST(ReportRows, APackedListTakesAppendsAndCellChanges) {
    ReportList list;
    list.add_column("a", 50);
    list.add_column("b", 50);
    ReportRows rows;
    rows.add_row({"1", "甲"});
    rows.add_row({"2"});
    list.set_rows(std::move(rows));
    ASSERT_EQ(list.row_count(), 2);
    EXPECT_EQ(list.report_model()->data(list.report_model()->index(0, 1), Qt::DisplayRole).toString(), "甲");

    list.set_cell(1, 1, "乙");
    EXPECT_EQ(list.append_row({"3", "丙"}), 2);
    EXPECT_EQ(list.cell(0, 1), "甲");
    EXPECT_EQ(list.cell(1, 1), "乙");
    EXPECT_EQ(list.cell(2, 1), "丙");

    list.set_rows(ReportRows());
    EXPECT_EQ(list.row_count(), 0);
    list.clear_rows();
    EXPECT_EQ(list.append_row({"x"}), 0);
}

}  // namespace
}  // namespace qinghe::testing
