// "导入…" in the student window, driven as a person drives it: the file chosen, the
// preview with its columns matched at once and its bad rows marked with their reasons,
// the missing subjects added on request, and "导入" writing everything or nothing. An
// export of the register imports into an empty school as the same register.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTableWidget>

#include "sheet_files.h"
#include "student_fixture.h"
#include "students/import_preview.h"
#include "ui/excel_export.h"

namespace qinghe::testing {
namespace {

// Each test writes a CSV or workbook into the data folder, queues the open-file answer on the
// scripted dialogs and clicks 导入…, then inspects the ImportPreview: its column-mapping boxes, the
// 表格预览 table and the result label. The helpers below read that table by position: the source line
// first, then the file's cells, then the number the row's student will get, and the problems in
// the last column. The preview's 导入 checks the rows again and writes students, subjects and
// recharges together. On success it closes the preview; on failure it writes nothing and leaves
// the preview open.
const QString kOpenTitle = QStringLiteral("导入学生");

struct StudentImport : StudentWindowTest {
    StudentWindow* window = nullptr;

    // The file chosen in the open-file dialog after a click on "导入…"; the preview.
    ImportPreview* preview_of(const std::string& file) {
        // The dialog answer must be queued before the click, since the click shows the open-file
        // dialog at once; verify then checks that it was shown.
        dialogs.expect_open_file(kOpenTitle, QString::fromStdString((data.path() / file).string()));
        click(window->按钮导入);
        dialogs.verify();
        return window->import_preview();
    }
    std::string path(const std::string& file) const { return (data.path() / file).string(); }

    static QStringList table_row(const ImportPreview* p, int row) {
        QStringList cells;
        for (int c = 0; c < p->表格预览->columnCount(); ++c) cells << p->表格预览->item(row, c)->text();
        return cells;
    }
    static QString problems(const ImportPreview* p, int row) {
        // Problems always sit in the last column, whatever number of columns the file has.
        return p->表格预览->item(row, p->表格预览->columnCount() - 1)->text();
    }
    static bool marked(const ImportPreview* p, int row) {
        // A row counts as marked when its column-1 cell carries any background brush; an unmarked
        // cell has Qt::NoBrush.
        return p->表格预览->item(row, 1)->background().style() != Qt::NoBrush;
    }
    // Closed: gone, or about to be deleted.
    bool preview_closed() const {
        const ImportPreview* p = window->import_preview();
        // A closed preview may still exist until it is deleted, so hidden counts as closed too.
        return p == nullptr || !p->isVisible();
    }
    // The mapping boxes are indexed by the ImportField value, one box per field.
    static QComboBox* box(const ImportPreview* p, ImportField f) { return p->映射框[static_cast<size_t>(f)]; }
};

TEST_F(StudentImport, TheButtonSitsInTheListsTopRowAndTheMenuOffersImportToo) {
    window = open();
    // The button sits in 外形框1, the list's top row, beside 按钮全部学生.
    expect_placed(window, {{"按钮导入", "外形框1", {99, 6, 72, 20}, "导入…"}});
    ExcelExport* list_export = window->超级列表框学生->findChild<ExcelExport*>();
    ASSERT_NE(list_export, nullptr);
    QAction* action = nullptr;
    for (QAction* a : list_export->menu()->actions())
        if (a->text() == QStringLiteral("导入…")) action = a;
    ASSERT_NE(action, nullptr);
    // Cancel in the open-file dialog: nothing else happens.
    dialogs.expect_open_file(kOpenTitle, std::nullopt);
    // Triggering the list's export-menu action runs the same open-file step as the button.
    action->trigger();
    dialogs.verify();
    EXPECT_EQ(window->import_preview(), nullptr);
}

TEST_F(StudentImport, AGb18030CsvIsPreviewedAndImportedInOneGo) {
    add_students({student(10001, "张伟", true, "一中", "111")});
    data.add("学科.edb", SubjectRecord{"英语"}.values());
    data.add("学科.edb", SubjectRecord{"数学"}.values());
    // Stored as GB18030 bytes with CRLF line ends, so the reader has to detect the encoding as
    // well as split the lines.
    write_bytes_to(path("学生.csv"), gb18030_of("姓名,男/女,就读学校,手机,备注,科目,剩余\r\n"
                                                "王芳,女,二中,222,插班生,英语,12\r\n"
                                                "王芳,女,二中,222,插班生,数学,8\r\n"
                                                "张伟,男,一中,111,,数学,5\r\n"
                                                "刘洋,男,三中,333,,,\r\n"));
    window = open();
    ImportPreview* preview = preview_of("学生.csv");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The file has no number column, so the box reads （无）, while 性别, 电话 and 课时 are matched from
    // the headers 男/女, 手机 and 剩余.
    EXPECT_EQ(box(preview, ImportField::学号)->currentText(), QStringLiteral("（无）"));
    EXPECT_EQ(box(preview, ImportField::性别)->currentText(), QStringLiteral("男/女"));
    EXPECT_EQ(box(preview, ImportField::电话)->currentText(), QStringLiteral("手机"));
    EXPECT_EQ(box(preview, ImportField::课时)->currentText(), QStringLiteral("剩余"));
    ASSERT_EQ(preview->表格预览->rowCount(), 4);
    // The number each row's student gets: 张伟 keeps his, the new ones follow the register's rule.
    EXPECT_EQ(table_row(preview, 0), (QStringList{"2", "王芳", "女", "二中", "222", "插班生", "英语", "12", "10002", ""}));
    EXPECT_EQ(table_row(preview, 2).at(8), "10001");
    // 张伟 matches the registered 10001. Both 王芳 rows name one student, who gets 10002, so 刘洋 gets
    // 10003.
    EXPECT_EQ(table_row(preview, 3).at(8), "10003");
    // Four rows give two new students because both 王芳 rows are one student; three recharges
    // because 刘洋's row has no subject.
    EXPECT_EQ(preview->标签结果->text(),
              QStringLiteral("共 4 行：新增学生 2 人，已登记的学生 1 人，剩余课时 3 条，新增学科 0 个"));
    EXPECT_FALSE(preview->选择框添加学科->isVisible());
    ASSERT_TRUE(preview->按钮导入->isEnabled());

    dialogs.expect_information(QStringLiteral("导入成功！\n新增学生 2 人，剩余课时 3 条，新增学科 0 个。"));
    click(preview->按钮导入);
    dialogs.verify();
    EXPECT_TRUE(preview_closed());
    EXPECT_EQ(list_column(window->超级列表框学生, 2), (QStringList{"张伟", "王芳", "刘洋"}));
    EXPECT_EQ(list_rows(window->超级列表框学生)[1],
              (QStringList{"2", "10002", "王芳", "女", "二中", "222", "插班生"}));
    // The counters are total, boys and girls: 张伟 and 刘洋 are boys, 王芳 is a girl.
    EXPECT_EQ(counters(window), (QStringList{"3", "2", "1"}));
    // 10001 to 10003 are now taken, so the next free number is 10004.
    EXPECT_EQ(window->标签学号->text(), "10004");
    // One recharge per student and subject, at the clock's time, nothing used yet.
    const auto recharges = data.rows("充值.edb");
    ASSERT_EQ(recharges.size(), 3u);
    // A recharge row holds number, name, sex, time, subject, amount and amount used.
    EXPECT_EQ(recharges[0], (std::vector<std::string>{"10002", "王芳", "女", "2024年3月1日9时", "英语", "12", "0"}));
    EXPECT_EQ(recharges[2][0], "10001");
    EXPECT_EQ(recharges[2][4], "数学");
}

TEST_F(StudentImport, EveryBadRowIsMarkedWithItsReasonAndNothingCanBeImported) {
    add_students({student(10001, "张伟", true, "一中", "111")});
    data.add("学科.edb", SubjectRecord{"英语"}.values());
    // The header includes 学号, so numbers come from the file: 10001 clashes with the register, and
    // 20001 is given twice.
    write_xlsx(path("学生.xlsx"), {{"学号", "姓名", "性别", "电话", "学科", "课时"},
                                   {"", "好学生", "女", "", "英语", 3},
                                   {"", "", "男", "", "", ""},
                                   {"", "王五", "M", "", "", ""},
                                   {10001, "李四", "男", "", "", ""},
                                   {20001, "赵六", "男", "", "", ""},
                                   {20001, "钱七", "女", "", "", ""},
                                   {"", "孙八", "男", "", "英语", 2.5},
                                   {"", "周九", "女", "", "物理", 4}});
    window = open();
    ImportPreview* preview = preview_of("学生.xlsx");
    ASSERT_NE(preview, nullptr);
    // All eight data rows are shown, bad ones included.
    ASSERT_EQ(preview->表格预览->rowCount(), 8);
    EXPECT_FALSE(marked(preview, 0));
    EXPECT_EQ(problems(preview, 0), "");
    const QStringList reasons{
        "没有姓名",
        "性别“M”不是“男”或“女”",
        "学号 10001 已属于登记的学生“张伟”",
        "",
        "学号 20001 在第 6 行已用于另一个学生“赵六”",
        "剩余课时“2.5”不是整数",
        "学科“物理”不在学科表中",
    };
    // The reasons start at row 1 because row 0 is clean; an empty reason means the row must stay
    // unmarked.
    for (int row = 1; row < 8; ++row) {
        EXPECT_EQ(problems(preview, row), reasons[row - 1]) << row;
        EXPECT_EQ(marked(preview, row), !reasons[row - 1].isEmpty()) << row;
    }
    EXPECT_EQ(preview->标签结果->text(), QStringLiteral("共 8 行，6 行有问题（标红），请改正表格或所选的列后再导入"));
    EXPECT_FALSE(preview->按钮导入->isEnabled());
    // The missing subject is offered; taking the offer clears its row.
    ASSERT_TRUE(preview->选择框添加学科->isVisible());
    EXPECT_EQ(preview->选择框添加学科->text(), QStringLiteral("添加缺少的学科：物理"));
    click(preview->选择框添加学科);
    EXPECT_EQ(problems(preview, 7), "");
    // Ticking the box cleared only row 7, so six bad rows become five.
    EXPECT_EQ(preview->last_check().bad_rows(), 5u);
    EXPECT_TRUE(preview->选择框添加学科->isVisible());
    // 取消 writes nothing.
    click(preview->按钮取消);
    EXPECT_TRUE(preview_closed());
    // Only the student stored before the import remains.
    EXPECT_EQ(student_rows().size(), 1u);
    EXPECT_TRUE(data.rows("充值.edb").empty());
    // Missing subjects are only written together with an import, so 取消 leaves 学科.edb at its one
    // row.
    EXPECT_EQ(data.rows("学科.edb").size(), 1u);
}

TEST_F(StudentImport, AColumnChosenByHandIsCheckedAtOnceAndMissingSubjectsAreAddedWithTheImport) {
    // A deleted student's recharge names 10001: a new student does not inherit it.
    add_recharge(10001);
    write_xlsx(path("名单.xlsx"), {{"称呼", "性别", "课程", "剩余课时"}, {"李雷", "男", "物理", 6}, {"韩梅梅", "女", "化学", 9}});
    window = open();
    ImportPreview* preview = preview_of("名单.xlsx");
    ASSERT_NE(preview, nullptr);
    // No header is 姓名, so nothing is mapped to the name; both problems of a row are joined with ；.
    EXPECT_EQ(problems(preview, 0), "没有姓名；学科“物理”不在学科表中");
    box(preview, ImportField::姓名)->setCurrentIndex(1);  // "称呼"
    // Changing the mapping re-checks the rows at once, without another click.
    EXPECT_EQ(problems(preview, 0), "学科“物理”不在学科表中");
    EXPECT_FALSE(preview->按钮导入->isEnabled());
    click(preview->选择框添加学科);
    ASSERT_TRUE(preview->按钮导入->isEnabled());
    // Column 5 follows the line and the four file columns. 10001 is still named by the recharge,
    // so 李雷 gets 10002 and 韩梅梅 gets 10003.
    EXPECT_EQ(table_row(preview, 1).at(5), "10003");
    dialogs.expect_information(QStringLiteral("导入成功！\n新增学生 2 人，剩余课时 2 条，新增学科 2 个。"));
    click(preview->按钮导入);
    dialogs.verify();
    // The added subjects are stored in the order the file first names them.
    EXPECT_EQ(data.rows("学科.edb"), (std::vector<std::vector<std::string>>{{"物理"}, {"化学"}}));
    EXPECT_EQ(list_column(window->超级列表框学生, 1), (QStringList{"10002", "10003"}));
}

TEST_F(StudentImport, AWriteThatFailsWritesNothingAndSaysWhy) {
    data.add("学科.edb", SubjectRecord{"英语"}.values());
    write_bytes_to(path("学生.csv"), "姓名,性别,学科,课时\n甲,男,英语,3\n乙,女,英语,4\n");
    window = open();
    ImportPreview* preview = preview_of("学生.csv");
    ASSERT_NE(preview, nullptr);
    // Students and subjects can be written; the recharge write is refused after them.
    refuse_writes(data.path() / "充值.edb");
    // The message names every file the import touches, joined by 、.
    dialogs.expect_failed_write(QStringLiteral("导入失败，未做任何改动！"),
                                shown_path(data.path() / "学生.edb") + "、" + shown_path(data.path() / "学科.edb") +
                                    "、" + shown_path(data.path() / "充值.edb"));
    click(preview->按钮导入);
    dialogs.verify();
    // The preview stays for another try; the students written before the refused
    // recharge are gone with it.
    EXPECT_EQ(window->import_preview(), preview);
    EXPECT_TRUE(student_rows().empty());
    EXPECT_EQ(window->超级列表框学生->row_count(), 0);
    // The preview is still open after the failure, so the test closes it itself.
    preview->close();
}

TEST_F(StudentImport, ARegisterChangedWhileThePreviewWasOpenIsCheckedAgainBeforeAnythingIsWritten) {
    write_bytes_to(path("学生.csv"), "学号,姓名,性别\n20001,甲,男\n,乙,女\n");
    window = open();
    ImportPreview* preview = preview_of("学生.csv");
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->按钮导入->isEnabled());
    // Another program gives 20001 to someone else meanwhile.
    add_students({student(20001, "丙")});
    // The rows are checked again at import time against the register as stored then, and one now
    // clashes.
    dialogs.expect_warning(QStringLiteral("有 1 行有问题，未做任何改动"));
    click(preview->按钮导入);
    dialogs.verify();
    EXPECT_EQ(problems(preview, 0), "学号 20001 已属于登记的学生“丙”");
    EXPECT_FALSE(preview->按钮导入->isEnabled());
    // Only 丙, written outside the window, is stored.
    EXPECT_EQ(student_rows().size(), 1u);
    preview->close();
}

TEST_F(StudentImport, AFileThatCannotBeReadSaysWhy) {
    // Bytes that are no workbook, so opening the file fails before any preview is built.
    write_bytes_to(path("坏.xlsx"), "not a workbook");
    window = open();
    // The first line is compared whole; of the second, the file it names (the
    // library's own words may change).
    dialogs.expect_open_file(kOpenTitle, QString::fromStdString(path("坏.xlsx")))
        .expect_missing_file(QStringLiteral("无法导入！"));
    click(window->按钮导入);
    dialogs.verify();
    EXPECT_TRUE(dialogs.shown().back().text.contains(QStringLiteral("无法读取表格文件 ") +
                                                     QString::fromStdString(path("坏.xlsx"))));
    // A file that cannot be read leaves no preview behind.
    EXPECT_EQ(window->import_preview(), nullptr);
}

TEST_F(StudentImport, TheRegistersExportImportsIntoAnEmptySchoolAsTheSameRegister) {
    // Numbers out of order and with a gap, texts with commas, quotes and spaces.
    add_students({student(10001, "张三", true, "一中", "013800138000", "爱好：画画, 唱歌"),
                  student(10007, "李 四", false, "", "", "\"老\"学生"), student(10003, "王五", true, "二中", "", "")});
    window = open();
    const std::vector<QStringList> before = list_rows(window->超级列表框学生);
    const Rows stored = student_rows();
    const QString file = QString::fromStdString(path("名单.xlsx"));
    // The suggested name carries the clock's date; the answer sends the workbook into the data
    // folder.
    dialogs.expect_save_file(QStringLiteral("学生名单-2024-03-01.xlsx"), file)
        .expect_information(QStringLiteral("导出成功！\n") + file);
    click(window->按钮1);
    dialogs.verify();

    // Recreates 学生.edb empty with the student layout; 全部学生 then reloads the now empty list.
    recreate(kStudentLayout);
    click(window->按钮全部学生);
    ASSERT_EQ(window->超级列表框学生->row_count(), 0);
    ImportPreview* preview = preview_of("名单.xlsx");
    ASSERT_NE(preview, nullptr);
    // The export's headers are the list's titles, so 识别学号, 就读学校 and 家长电话 are each matched by name.
    EXPECT_EQ(box(preview, ImportField::学号)->currentText(), QStringLiteral("识别学号"));
    EXPECT_EQ(box(preview, ImportField::学校)->currentText(), QStringLiteral("就读学校"));
    EXPECT_EQ(box(preview, ImportField::电话)->currentText(), QStringLiteral("家长电话"));
    dialogs.expect_information(QStringLiteral("导入成功！\n新增学生 3 人，剩余课时 0 条，新增学科 0 个。"));
    click(preview->按钮导入);
    dialogs.verify();
    // Equal list rows mean the same 序号, the same numbers with their gap, and the same file order.
    EXPECT_EQ(list_rows(window->超级列表框学生), before);
    EXPECT_EQ(student_rows(), stored);
}

}  // namespace
}  // namespace qinghe::testing
