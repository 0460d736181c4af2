// The workbook writer: cells typed by their column, the sheet's layout as another
// reader sees it, splitting over sheets, and failures that leave no file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "export/xlsx_writer.h"
#include "xlsx_reader.h"

namespace qinghe {
namespace {

using testing::read_xlsx;
using testing::OutputFolder;
using testing::XlsxSheet;
using Type = TypedCell::Type;

// Each case gives a text, the column kind it is typed under, the type expected back and, for typed
// results only, the number the cell must hold; the number in Text and Blank rows is never read.
TEST(TypeCell, TextsBecomeTheirColumnsKindOnlyWhenTheyReadAsIt) {
    const struct {
        const char* text;
        ColumnKind kind;
        Type type;
        double number;
    } cases[] = {
        {"10001", ColumnKind::Whole, Type::Number, 10001},
        {"-3", ColumnKind::Whole, Type::Number, -3},
        {"0", ColumnKind::Whole, Type::Number, 0},
        {"1.5", ColumnKind::Whole, Type::Text, 0},            // not whole
        {"013800138000", ColumnKind::Whole, Type::Text, 0},   // leading zero: a phone number
        {"1234567890123456", ColumnKind::Whole, Type::Text, 0},  // beyond Excel's 15 digits
        {"+5", ColumnKind::Whole, Type::Text, 0},
        {" 5", ColumnKind::Whole, Type::Text, 0},
        {"5 ", ColumnKind::Whole, Type::Text, 0},
        {"1,000", ColumnKind::Whole, Type::Text, 0},
        {"", ColumnKind::Whole, Type::Blank, 0},
        {"1.5", ColumnKind::Hours, Type::Number, 1.5},
        {"0.25", ColumnKind::Hours, Type::Number, 0.25},
        {"-2", ColumnKind::Hours, Type::Number, -2},
        {"1e+15", ColumnKind::Hours, Type::Number, 1e15},
        {"inf", ColumnKind::Hours, Type::Text, 0},
        {"nan", ColumnKind::Hours, Type::Text, 0},
        {"十", ColumnKind::Hours, Type::Text, 0},
        {"12", ColumnKind::Text, Type::Text, 0},              // a name that looks like a number
        {"=1+1", ColumnKind::Text, Type::Text, 0},
        {"2020年1月2日3时4分5秒", ColumnKind::DateTime, Type::DateTime, 43832 + (3 * 3600 + 4 * 60 + 5) / 86400.0},
        {"2024年3月1日0时0分0秒", ColumnKind::DateTime, Type::DateTime, 45352},
        {"2024年3月1日", ColumnKind::DateTime, Type::Date, 45352},
        {"1900年3月1日", ColumnKind::DateTime, Type::Date, 61},
        {"1900年2月28日", ColumnKind::DateTime, Type::Text, 0},   // Excel's serials are off before March 1900
        {"1899年12月30日0时0分0秒", ColumnKind::DateTime, Type::Text, 0},  // the empty date-time
        {"2024年2月30日", ColumnKind::DateTime, Type::Text, 0},
        {"已打卡", ColumnKind::DateTime, Type::Text, 0},
        {"", ColumnKind::DateTime, Type::Blank, 0},
    };
    // Each text is typed on its own, so a failure's trace names the text it came from; numbers are
    // compared within 1e-9, which absorbs the division in the first date-time case, where 3 h 4
    // min 5 s is 11045 seconds, about 0.1278 of a day added to the whole-day serial.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedCell cell = type_cell(c.text, c.kind);
        EXPECT_EQ(cell.type, c.type);
        // Text and Blank results carry no number worth checking, so only Number, Date and DateTime
        // results are compared.
        if (c.type != Type::Text && c.type != Type::Blank) EXPECT_NEAR(cell.number, c.number, 1e-9);
    }
}

// The names repeat one character so lengths count characters, not bytes: 40 characters must be cut
// to 31, and with a " (2)" suffix the base must shrink to 27 so the whole name is still 31 long
// (27 + 4 = 31).
TEST(SheetName, ForbiddenCharactersLengthAndNumbering) {
    std::string long_name;
    for (int i = 0; i < 40; ++i) long_name += "学";
    std::string thirty_one;
    for (int i = 0; i < 31; ++i) thirty_one += "学";
    std::string twenty_seven;
    for (int i = 0; i < 27; ++i) twenty_seven += "学";
    // Each case gives a proposed name, the zero-based sheet index and the expected name; index 0
    // keeps the name, index n adds " (n+1)", and an empty name becomes Sheet1 before any suffix is
    // added.
    const struct {
        std::string name;
        int index;
        std::string expected;
    } cases[] = {
        {"学生名单", 0, "学生名单"},
        {"学生名单", 1, "学生名单 (2)"},
        {"a/b:c[d]*?\\", 0, "a_b_c_d____"},
        {"'引号'", 0, "引号"},
        {"", 0, "Sheet1"},
        {"", 2, "Sheet1 (3)"},
        {long_name, 0, thirty_one},
        {long_name, 1, twenty_seven + " (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sheet_name(c.name, c.index), c.expected);
    }
}

// Six columns shared by the writer tests: a title, a width in pixels, and the kind that decides
// how every cell under it is typed.
const std::vector<SheetColumn> kColumns = {
    {"序号", 50, ColumnKind::Whole},      {"识别学号", 100, ColumnKind::Whole},
    {"姓名", 90, ColumnKind::Text},        {"家长电话", 130, ColumnKind::Text},
    {"充值课时", 90, ColumnKind::Hours},   {"充值时间", 280, ColumnKind::DateTime},
};

TEST(WriteXlsx, HeadersLayoutAndTypedCellsAsAnotherReaderSeesThem) {
    OutputFolder folder;
    const std::string path = folder.file("充值记录-2024-03-01.xlsx");
    // The rows mix texts that should and should not become numbers or dates under their column's
    // kind, with formula-like and control-character texts, to see what a separate reader finds in
    // the file.
    const TextRows rows({
        {"1", "10001", "张三", "013800138000", "10", "2020年1月2日3时4分5秒"},
        {"2", "10002", "12345", "+86 138", "1.5", "2024年3月1日"},
        {"3", "10003", "=SUM(A1:A3)", "-1", "-2", "不是时间"},
        {"4", "", "@李四", "=1+1", "", ""},
        {"5", "10005", "控制\x01字符\t制表", "", "3"},  // a short row: the rest is blank
    });
    ExportOptions options;
    options.sheet_name = "充值记录";
    const ExportResult result = write_xlsx(path, kColumns, rows, options);
    // The writer must report Written with five rows on one sheet, and the folder must hold only
    // the target, so no side file is left next to it.
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.detail;
    EXPECT_EQ(result.rows, 5);
    EXPECT_EQ(result.sheets, 1);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"充值记录-2024-03-01.xlsx"});

    // The header takes row 1, so five data rows end at row 6; the autofilter spans A1 to the last
    // column and row, and the freeze at A2 keeps the header in view.
    const std::vector<XlsxSheet> sheets = read_xlsx(path);
    ASSERT_EQ(sheets.size(), 1u);
    const XlsxSheet& s = sheets[0];
    EXPECT_EQ(s.title, "充值记录");
    EXPECT_EQ(s.freeze, "A2");
    EXPECT_EQ(s.filter, "A1:F6");
    EXPECT_EQ(s.max_row, 6);
    EXPECT_EQ(s.max_column, 6);

    const char* letters[] = {"A", "B", "C", "D", "E", "F"};
    for (size_t c = 0; c < kColumns.size(); ++c) {
        SCOPED_TRACE(kColumns[c].title);
        const std::string header = std::string(letters[c]) + "1";
        EXPECT_EQ(s.at(header).value, kColumns[c].title);
        EXPECT_EQ(s.at(header).type, 's');
        EXPECT_TRUE(s.at(header).bold);
        // The stored width of a column so many pixels wide, in 7-pixel digits, to 1/256.
        ASSERT_TRUE(s.widths.count(letters[c]));
        // For example, the 280-pixel 充值时间 column must be stored as 40 digit widths, since 280 / 7
        // = 40.
        EXPECT_NEAR(s.widths.at(letters[c]), kColumns[c].width / 7.0, 0.01);
    }

    // Each entry is a cell, the type letter the reader reports for it ('\0' where the cell is
    // empty) and its value as text.
    const struct {
        const char* ref;
        char type;
        std::string value;
    } cells[] = {
        {"A2", 'n', "1"},
        {"B2", 'n', "10001"},
        {"C2", 's', "张三"},
        {"D2", 's', "013800138000"},
        {"E2", 'n', "10"},
        {"F2", 'd', "2020-01-02T03:04:05"},
        {"C3", 's', "12345"},
        {"D3", 's', "+86 138"},
        {"E3", 'n', "1.5"},
        {"F3", 'd', "2024-03-01T00:00:00"},
        {"C4", 's', "=SUM(A1:A3)"},
        {"D4", 's', "-1"},
        {"E4", 'n', "-2"},
        {"F4", 's', "不是时间"},
        {"B5", '\0', ""},
        {"C5", 's', "@李四"},
        {"D5", 's', "=1+1"},
        {"E5", '\0', ""},
        // Excel's escape of a control character, which openpyxl leaves as it stands.
        {"C6", 's', "控制_x0001_字符\t制表"},
        {"E6", 'n', "3"},
        {"F6", '\0', ""},
    };
    // Every listed cell must match and none may be bold, since only headers are; the two format
    // checks show a date with a time gets a date-time format while a date alone gets a date-only
    // one.
    for (const auto& c : cells) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(s.at(c.ref).type, c.type);
        EXPECT_EQ(s.at(c.ref).value, c.value);
        EXPECT_FALSE(s.at(c.ref).bold);
    }
    EXPECT_EQ(s.at("F2").format, "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(s.at("F3").format, "yyyy-mm-dd");
}

TEST(WriteXlsx, RowsBeyondTheSheetLimitGoOnFurtherSheetsEachWithItsHeader) {
    OutputFolder folder;
    const std::string path = folder.file("打卡记录.xlsx");
    std::vector<std::vector<std::string>> data;
    // Seven rows with at most 3 per sheet split 3 + 3 + 1, so three sheets, the later ones named
    // with the numbering sheet_name gives.
    for (int i = 1; i <= 7; ++i) data.push_back({std::to_string(i), std::to_string(10000 + i), "学生" + std::to_string(i)});
    // Only the first three column definitions are used, matching the three texts in each row.
    const std::vector<SheetColumn> columns(kColumns.begin(), kColumns.begin() + 3);
    ExportOptions options;
    options.sheet_name = "打卡记录";
    options.rows_per_sheet = 3;
    const ExportResult result = write_xlsx(path, columns, TextRows(data), options);
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.detail;
    EXPECT_EQ(result.rows, 7);
    EXPECT_EQ(result.sheets, 3);

    const std::vector<XlsxSheet> sheets = read_xlsx(path);
    ASSERT_EQ(sheets.size(), 3u);
    const struct {
        const char* title;
        int first;
        int count;
    } expected[] = {{"打卡记录", 1, 3}, {"打卡记录 (2)", 4, 3}, {"打卡记录 (3)", 7, 1}};
    // Each sheet repeats the header, bold and freeze; data starts at row 2, so row r+2 holds
    // number first+r, e.g. sheet (3) holds 7 in row 2 and its filter ends at C2.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const XlsxSheet& s = sheets[i];
        EXPECT_EQ(s.title, expected[i].title);
        EXPECT_EQ(s.at("A1").value, "序号");
        EXPECT_TRUE(s.at("C1").bold);
        EXPECT_EQ(s.freeze, "A2");
        EXPECT_EQ(s.filter, "A1:C" + std::to_string(expected[i].count + 1));
        EXPECT_EQ(s.max_row, expected[i].count + 1);
        for (int r = 0; r < expected[i].count; ++r) {
            const int n = expected[i].first + r;
            EXPECT_EQ(s.at("A" + std::to_string(r + 2)).value, std::to_string(n));
            EXPECT_EQ(s.at("C" + std::to_string(r + 2)).value, "学生" + std::to_string(n));
        }
    }
}

// With no rows and no options the sheet takes the Sheet1 fallback name and holds just the header
// row, so max_row is 1.
TEST(WriteXlsx, AnEmptyListGivesOneSheetWithItsHeaders) {
    OutputFolder folder;
    const std::string path = folder.file("空.xlsx");
    ASSERT_EQ(write_xlsx(path, kColumns, TextRows()).outcome, ExportOutcome::Written);
    const std::vector<XlsxSheet> sheets = read_xlsx(path);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].title, "Sheet1");
    EXPECT_EQ(sheets[0].at("F1").value, "充值时间");
    EXPECT_EQ(sheets[0].max_row, 1);
}

// Builds n full six-column rows numbered from 1, for tests where the amount written matters more
// than the content.
std::vector<std::vector<std::string>> many_rows(int n) {
    std::vector<std::vector<std::string>> data;
    for (int i = 1; i <= n; ++i)
        data.push_back({std::to_string(i), std::to_string(10000 + i), "学生" + std::to_string(i), "13800138000",
                        "10", "2024年3月1日9时0分0秒"});
    return data;
}

TEST(WriteXlsx, CancellingLeavesNoFileAndKeepsAnOlderOne) {
    OutputFolder folder;
    const std::string path = folder.file("学生名单.xlsx");
    { std::ofstream(path) << "older export"; }
    ExportOptions options;
    options.progress_every = 10;
    std::vector<int64_t> calls;
    // With progress every 10 rows the callback gets the count written so far; it returns false on
    // its third call, so the writer stops at 30 of 100 rows and reports Cancelled.
    const ExportResult result = write_xlsx(path, kColumns, TextRows(many_rows(100)), options, [&](int64_t written) {
        calls.push_back(written);
        return calls.size() < 3;
    });
    EXPECT_EQ(result.outcome, ExportOutcome::Cancelled);
    EXPECT_EQ(calls, (std::vector<int64_t>{10, 20, 30}));
    // Only the older file may remain, with its content exactly as before.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"学生名单.xlsx"});
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "older export");
}

TEST(WriteXlsx, ATargetThatCannotBeWrittenLeavesNoFile) {
    OutputFolder folder;
    { std::ofstream(folder.file("普通文件")) << "x"; }
    // A plain file used as a folder and a folder holding the target's name are the failing
    // targets; each must give its outcome with a non-empty detail.
    std::filesystem::create_directory(folder.file("已有文件夹.xlsx"));
    const struct {
        std::string path;
        ExportOutcome outcome;
    } cases[] = {
        {folder.file("没有的文件夹/名单.xlsx"), ExportOutcome::FolderMissing},
        {folder.file("普通文件/名单.xlsx"), ExportOutcome::FolderMissing},
        {folder.file("已有文件夹.xlsx"), ExportOutcome::WriteFailed},  // the name is taken by a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ExportResult result = write_xlsx(c.path, kColumns, TextRows(many_rows(3)));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(result.detail.empty());
        // After every case the folder holds only the two entries made above, so a failed export
        // leaves nothing behind.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"已有文件夹.xlsx", "普通文件"}));
    }
    // Nothing may have been written inside the folder that holds the target's name.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("已有文件夹.xlsx")));
}

// A file size limit makes every write past it fail as a full disk does.
TEST(WriteXlsx, AWriteThatFailsHalfwayLeavesNoPartialFile) {
    OutputFolder folder;
    const std::string path = folder.file("学生名单.xlsx");
    // The current file size limit is saved for restoring after the write; SIGXFSZ is ignored so
    // that exceeding the limit makes the write call fail instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, to 4096 bytes; 5000 full rows need far more, so the writer
    // meets the failure partway through.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExportResult result = write_xlsx(path, kColumns, TextRows(many_rows(5000)));
    // The limit and handler are restored before the checks below, so a failing check cannot leave
    // them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    // The halfway failure must be reported as DiskFull and leave the folder empty, with no partial
    // file.
    EXPECT_EQ(result.outcome, ExportOutcome::DiskFull) << result.detail;
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
}  // namespace qinghe
