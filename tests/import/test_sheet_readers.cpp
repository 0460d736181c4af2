// The three kinds of file a school brings read into the same rows of UTF-8 texts:
// .xlsx, .ods (first sheet only, numbers in their plain form) and CSV in UTF-8 or
// GB18030, told apart by the bytes alone.
#include <gtest/gtest.h>

#include <string>

#include "import/csv_reader.h"
#include "import/sheet_file.h"
#include "sheet_files.h"
#include "temp_folder.h"

namespace qinghe::testing {
namespace {

std::vector<SheetRow> read_ok(const std::string& path) {
    SheetRows rows;
    std::string error;
    EXPECT_TRUE(read_sheet_file(path, rows, error)) << error;
    return rows.rows;
}

// What a school's register looks like, with a second sheet that must not be read.
const Sheet kRegister = {
    {"学号", "姓名", "性别", "电话", "剩余课时"},
    {10001, "张伟", "男", 13800138000.0, 12},
    {"", "李娜", "女", "021-5555", 2.5},
};
const Sheet kOther = {{"别的表"}, {"不读"}};
const std::vector<SheetRow> kRegisterRows = {
    {"学号", "姓名", "性别", "电话", "剩余课时"},
    {"10001", "张伟", "男", "13800138000", "12"},
    {"", "李娜", "女", "021-5555", "2.5"},
};

TEST(SheetReaders, XlsxAndOdsGiveTheFirstSheetsCellsAsTexts) {
    TempFolder folder;
    write_xlsx(folder.file("学生.xlsx"), kRegister, kOther);
    EXPECT_EQ(read_ok(folder.file("学生.xlsx")), kRegisterRows);
    write_ods(folder.file("学生.ods"), kRegister, kOther);
    EXPECT_EQ(read_ok(folder.file("学生.ods")), kRegisterRows);
    // Texts written inline, as the register's own export writes them.
    write_xlsx(folder.file("inline.xlsx"), kRegister, kOther, XlsxTexts::Inline);
    EXPECT_EQ(read_ok(folder.file("inline.xlsx")), kRegisterRows);
    // The ending decides, in any case.
    write_xlsx(folder.file("UPPER.XLSX"), kRegister);
    EXPECT_EQ(read_ok(folder.file("UPPER.XLSX")), kRegisterRows);
}

TEST(SheetReaders, AFormulasCellHoldsTheResultTheWorkbookKeeps) {
    TempFolder folder;
    const std::string path = folder.file("公式.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(ws, 0, 0, "剩余课时", nullptr);
    worksheet_write_formula_num(ws, 1, 0, "=20-8", nullptr, 12);
    worksheet_write_formula_str(ws, 2, 0, "=\"英\"&\"语\"", nullptr, "英语");
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    EXPECT_EQ(read_ok(path), (std::vector<SheetRow>{{"剩余课时"}, {"12"}, {"英语"}}));
}

TEST(SheetReaders, CsvInGb18030AndInUtf8WithItsMarkReadTheSame) {
    TempFolder folder;
    // 㐀 takes four bytes in GB18030: GBK alone would not cover it.
    const std::string text = "姓名,性别,备注\r\n张伟,男,\"住在\"\"东区\"\", 3号楼\"\r\n㐀丽,女,\"两行\n备注\"\r\n";
    write_bytes_to(folder.file("gb.csv"), gb18030_of(text));
    write_bytes_to(folder.file("utf8.csv"), "\xEF\xBB\xBF" + text);
    const std::vector<SheetRow> expected = {
        {"姓名", "性别", "备注"}, {"张伟", "男", "住在\"东区\", 3号楼"}, {"㐀丽", "女", "两行\n备注"}};
    EXPECT_EQ(read_ok(folder.file("gb.csv")), expected);
    EXPECT_EQ(read_ok(folder.file("utf8.csv")), expected);
    EXPECT_EQ(detect_text_encoding(gb18030_of(text)), TextEncoding::Gb18030);
    EXPECT_EQ(detect_text_encoding(text), TextEncoding::Utf8);
}

TEST(SheetReaders, CsvKeepsEmptyCellsAndBlankLinesInPlace) {
    SheetRows rows;
    std::string error;
    ASSERT_TRUE(parse_csv("a,,c\n\n,b\nlast", rows, error)) << error;
    EXPECT_EQ(rows.rows, (std::vector<SheetRow>{{"a", "", "c"}, {}, {"", "b"}, {"last"}}));
    EXPECT_EQ(rows.cell(2, 5), "");
    EXPECT_EQ(rows.column_count(), 3u);
}

TEST(SheetReaders, FilesThatCannotBeReadSayWhy) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"open.csv", "姓名\n\"张伟,男\n", "未闭合的引号"},
        // Neither UTF-8 nor GB18030: a lead byte with nothing after it.
        {"bad.csv", "\x81", "编码"},
        {"broken.xlsx", "not a zip", "无法读取表格文件"},
        {"broken.ods", "PK\x03\x04 truncated", "无法读取表格文件"},
        {"notes.txt", "姓名\n", "只能导入"},
    };
    for (const Case& c : cases) {
        write_bytes_to(folder.file(c.name), c.bytes);
        SheetRows rows;
        std::string error;
        EXPECT_FALSE(read_sheet_file(folder.file(c.name), rows, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    SheetRows rows;
    std::string error;
    EXPECT_FALSE(read_sheet_file(folder.file("missing.xlsx"), rows, error));
    EXPECT_NE(error.find("无法打开文件"), std::string::npos) << error;
}

}  // namespace
}  // namespace qinghe::testing
