// Export of a report list as the user does it: the context menu entry, the save
// dialog's proposal, the workbook read back, the progress dialog's Cancel, the boxes
// that tell the outcome, and the real save dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "../export/xlsx_reader.h"
#include "modal_answer.h"
#include "ui/excel_export.h"
#include "ui/report_list.h"
#include "window_fixture.h"

namespace qinghe::testing {
namespace {

// Turns the UTF-8 std::string paths from OutputFolder into QString, so Chinese file names survive
// the conversion.
QString q(const std::string& s) { return QString::fromStdString(s); }

class ExcelExportTest : public WindowTest {
protected:
    void SetUp() override {
        // Each test starts with the export folder set to its own OutputFolder, so the first save
        // proposal lands there; TearDown clears the setting again so no later test inherits this
        // folder.
        set_excel_export_folder(q(folder.path().string()));
        // Leaves column 1 of the first row on screen, where export_from_context_menu aims its
        // right click.
        list.resize(700, 300);
    }
    void TearDown() override { set_excel_export_folder({}); }

    // The query window's check-in list.
    void make_check_in_list(int rows) {
        // Titles and pixel widths as the query window gives them; the widths matter because the
        // sheet's column widths are checked as pixels divided by 7 (280 / 7 = 40 for column F).
        const struct {
            const char* title;
            int width;
        } columns[] = {{"序号", 50}, {"识别学号", 90}, {"姓名", 90}, {"性别", 50}, {"学科", 210}, {"打卡时间", 280}};
        for (const auto& c : columns) list.add_column(c.title, c.width);
        // Row i holds i, the ID 10000 + i, a numbered name, a gender that alternates with i's
        // parity, one subject and one fixed date text; with 3 rows the last ID is 10003, read back
        // as the number in B4.
        std::vector<QStringList> data;
        for (int i = 1; i <= rows; ++i)
            data.push_back({QString::number(i), QString::number(10000 + i), QStringLiteral("学生%1").arg(i),
                            i % 2 ? "男" : "女", "三年级英语", "2024年3月1日9时30分0秒"});
        list.set_rows(std::move(data));
    }

    // A right click on the list and a click on the menu's entry.
    void export_from_context_menu(ExcelExport* exporter) {
        // Aims at the centre of row 0, column 1 in viewport coordinates; the event carries both
        // this local point and its global position.
        const QPoint at = list.visualRect(list.report_model()->index(0, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        // sendEvent delivers synchronously, so the exporter's menu must already be visible when it
        // returns; the asserts below check exactly that.
        QApplication::sendEvent(list.viewport(), &event);
        QMenu* menu = exporter->menu();
        ASSERT_TRUE(menu->isVisible());
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* action = menu->actions().first();
        EXPECT_EQ(action->text(), QStringLiteral("导出Excel…"));
        // Clicking the entry starts the export, which then meets the scripted save dialog and
        // outcome box queued by the caller.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // A path inside this test's folder; the file itself is not created here.
    std::string target(const std::string& name) const { return folder.file(name); }

    OutputFolder folder;
    ReportList list;
};

TEST_F(ExcelExportTest, TheContextMenuExportsTheListAsShown) {
    make_check_in_list(3);
    // Row 1, column 2 of the data becomes sheet cell C3, because the header takes sheet row 1; the
    // test later expects this formula-like text stored as a plain string, not a formula.
    list.set_cell(1, 2, "=HYPERLINK(\"x\")");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Moves column 2 from 90 to 140 pixels after showing, so the expected width of C (140 / 7 =
    // 20) proves the export reads the header's current sizes, not the add_column widths.
    list.header()->resizeSection(2, 140);  // widened by the user
    ExcelExport* exporter = enable_excel_export(&list, context, ExportedList::CheckIns);
    // Wiring a button to the same list's export gives the same object, not a second menu.
    EXPECT_EQ(enable_excel_export(&list, context, ExportedList::CheckIns), exporter);

    const QString path = q(target("三月打卡.xlsx"));
    // The proposed name is the list's subject, a dash and the fixture clock's date; the user
    // answers with a different name, which must be the one written.
    dialogs.expect_save_file("打卡记录-2024-03-01.xlsx", path)
        .expect_information(QStringLiteral("导出成功！\n") + path);
    export_from_context_menu(exporter);
    dialogs.verify();
    // The proposal's folder is the one set in SetUp.
    EXPECT_EQ(dialogs.shown().front().save.proposed_path,
              QDir(q(folder.path().string())).filePath("打卡记录-2024-03-01.xlsx"));

    const std::vector<XlsxSheet> sheets = read_xlsx(path.toStdString());
    ASSERT_EQ(sheets.size(), 1u);
    const XlsxSheet& s = sheets[0];
    EXPECT_EQ(s.title, "打卡记录");
    EXPECT_EQ(s.freeze, "A2");
    // A1:F4 spans the 6 columns and the header plus 3 data rows.
    EXPECT_EQ(s.filter, "A1:F4");
    EXPECT_EQ(s.at("F1").value, "打卡时间");
    EXPECT_TRUE(s.at("F1").bold);
    EXPECT_NEAR(s.widths.at("C"), 140 / 7.0, 0.01);
    EXPECT_NEAR(s.widths.at("F"), 280 / 7.0, 0.01);
    // Typing follows the column: the ID text becomes a number, the name column's formula-like text
    // stays a string, and the date text becomes a date with the value 2024-03-01T09:30:00.
    EXPECT_EQ(s.at("B4").type, 'n');
    EXPECT_EQ(s.at("B4").value, "10003");
    EXPECT_EQ(s.at("C3").type, 's');
    EXPECT_EQ(s.at("C3").value, "=HYPERLINK(\"x\")");
    EXPECT_EQ(s.at("F2").type, 'd');
    EXPECT_EQ(s.at("F2").value, "2024-03-01T09:30:00");
    // Only the chosen file is left in the folder, with no stray files beside it.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"三月打卡.xlsx"});
}

// One row of each of the program's lists, with the columns those windows give them.
TEST_F(ExcelExportTest, EachListTypesItsCells) {
    // Typing is decided per list column, not by how the cell looks: in the register a numeric name
    // and a phone number with a leading zero stay strings, and so does "=1+2", while in the
    // balance lists "-2" and "12.5" become numbers.
    const struct {
        ExportedList which;
        std::vector<std::pair<const char*, int>> columns;
        QStringList row;
        std::string types;  // openpyxl's type of each cell, '-' for blank
    } cases[] = {
        {ExportedList::StudentRegister,
         {{"序号", 50}, {"识别学号", 100}, {"姓名", 100}, {"性别", 50}, {"就读学校", 120}, {"家长电话", 130}, {"备注", 250}},
         {"1", "10001", "12345", "男", "实验小学", "013800138000", "=1+2"},
         "nnsssss"},
        {ExportedList::RechargeStudents, {{"序号", 50}, {"识别学号", 100}, {"姓名", 130}}, {"7", "10007", "王五"}, "nns"},
        {ExportedList::StudentBalances,
         {{"序号", 50}, {"学科", 210}, {"总课时", 100}, {"已上", 50}, {"剩余", 50}},
         {"1", "三年级英语", "20", "22", "-2"},
         "nsnnn"},
        {ExportedList::Roster,
         {{"序号", 50}, {"识别学号", 90}, {"姓名", 90}, {"性别", 50}, {"学科", 210}, {"打卡状态", 100}, {"打卡时间", 300}},
         {"1", "10001", "张三", "男", "三年级英语", "已打卡", "2024年3月1日9时0分0秒"},
         "nnssssd"},
        {ExportedList::Roster,  // not checked in yet: the last two cells are empty
         {{"序号", 50}, {"识别学号", 90}, {"姓名", 90}, {"性别", 50}, {"学科", 210}, {"打卡状态", 100}, {"打卡时间", 300}},
         {"2", "10002", "李四", "女", "三年级英语", "", ""},
         "nnsss--"},
        {ExportedList::CheckIns,
         {{"序号", 50}, {"识别学号", 90}, {"姓名", 90}, {"性别", 50}, {"学科", 210}, {"打卡时间", 280}},
         {"1", "10001", "张三", "男", "三年级英语", "2023年12月31日23时59分59秒"},
         "nnsssd"},
        {ExportedList::Recharges,
         {{"序号", 50}, {"识别学号", 90}, {"姓名", 90}, {"性别", 50}, {"学科", 210}, {"充值课时", 90}, {"充值时间", 280}},
         {"1", "10001", "张三", "男", "三年级英语", "30", "2024年1月5日14时0分0秒"},
         "nnsssnd"},
        {ExportedList::Balances,
         {{"序号", 50}, {"识别学号", 90}, {"姓名", 90}, {"性别", 50}, {"当前学科", 210}, {"学科课时", 90}, {"已用课时", 90}, {"剩余课时", 90}},
         {"1", "10001", "张三", "男", "三年级英语", "30", "12.5", "17.5"},
         "nnsssnnn"},
    };
    // Gives each case its own file, list0.xlsx, list1.xlsx and so on, so no case overwrites
    // another's workbook.
    int n = 0;
    for (const auto& c : cases) {
        const QString subject = export_subject(c.which);
        SCOPED_TRACE(subject.toStdString());
        // A fresh list per case that is never shown; run() is called directly instead of going
        // through the context menu.
        ReportList shown;
        for (const auto& [title, width] : c.columns) shown.add_column(title, width);
        shown.append_row(c.row);
        ExcelExport* exporter = enable_excel_export(&shown, context, c.which);
        const QString path = q(target("list" + std::to_string(n++) + ".xlsx"));
        // export_subject supplies both the proposed file name's prefix and, as checked below, the
        // sheet's title.
        dialogs.expect_save_file(subject + "-2024-03-01.xlsx", path)
            .expect_information(QStringLiteral("导出成功！\n") + path);
        exporter->run();
        dialogs.verify();

        const std::vector<XlsxSheet> sheets = read_xlsx(path.toStdString());
        ASSERT_EQ(sheets.size(), 1u);
        const XlsxSheet& s = sheets[0];
        EXPECT_EQ(s.title, subject.toStdString());
        ASSERT_EQ(c.types.size(), c.columns.size());
        for (size_t col = 0; col < c.columns.size(); ++col) {
            // Builds single letters from 'A' + col, which works only up to 26 columns; the widest
            // case here has 8.
            const std::string letter(1, char('A' + col));
            SCOPED_TRACE(c.columns[col].first);
            EXPECT_EQ(s.at(letter + "1").value, c.columns[col].first);
            const XlsxCell& cell = s.at(letter + "2");
            // An empty string in the row must leave the cell blank; the reader reports a blank
            // cell with type '\0'.
            if (c.types[col] == '-') {
                EXPECT_EQ(cell.type, '\0');
                continue;
            }
            EXPECT_EQ(cell.type, c.types[col]);
            // Only strings and numbers are compared with the row's raw text; dates are converted
            // to ISO form, so their values are not compared here.
            if (cell.type == 's' || cell.type == 'n') EXPECT_EQ(q(cell.value), c.row[int(col)]);
        }
    }
}

TEST_F(ExcelExportTest, TheProposalComesFromTheDocumentsFolderThenTheLastChoice) {
    make_check_in_list(2);
    // Enabled with a plain subject text instead of an ExportedList, and the export folder is then
    // cleared, so the first proposal has no remembered folder.
    ExcelExport* exporter = enable_excel_export(&list, context, "学生名单");
    set_excel_export_folder({});
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no remembered folder, the proposal is expected in the Documents location when it is a
    // folder, else in the home folder.
    const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();

    // A name typed without the workbook's suffix gets ".xlsx".
    const QString sub = q(target("导出"));
    ASSERT_TRUE(QDir().mkpath(sub));
    // A name with no suffix and a name ending in another suffix both get ".xlsx" appended, while
    // ".XLSX" is kept as it is, so the suffix match ignores case.
    dialogs.expect_save_file("学生名单-2024-03-01.xlsx", sub + "/名单")
        .expect_information(QStringLiteral("导出成功！\n") + sub + "/名单.xlsx")
        .expect_save_file("学生名单-2024-03-01.xlsx", sub + "/三月.名单")
        .expect_information(QStringLiteral("导出成功！\n") + sub + "/三月.名单.xlsx")
        .expect_save_file("学生名单-2024-03-01.xlsx", sub + "/旧名单.XLSX")
        .expect_information(QStringLiteral("导出成功！\n") + sub + "/旧名单.XLSX");
    // Each run consumes one save answer and one success box, in the order they were queued.
    exporter->run();
    exporter->run();
    exporter->run();

    // Cancelling the dialog writes nothing and says nothing.
    clock.set(make_datetime(2026, 12, 12, 8, 0, 0));
    // std::nullopt answers the save dialog with Cancel.
    dialogs.expect_save_file("学生名单-2026-12-12.xlsx", std::nullopt);
    exporter->run();
    dialogs.verify();

    // 7 = three saves with three success boxes, plus one cancelled save that shows no box after
    // it.
    ASSERT_EQ(dialogs.shown().size(), 7u);
    EXPECT_EQ(dialogs.shown()[0].save.proposed_path, QDir(first).filePath("学生名单-2024-03-01.xlsx"));
    EXPECT_EQ(dialogs.shown()[0].save.filter, QStringLiteral("Excel 工作簿 (*.xlsx)"));
    // The last proposal sits in the folder of the last successful choice, not the one set in
    // SetUp.
    EXPECT_EQ(dialogs.shown()[6].save.proposed_path, sub + "/学生名单-2026-12-12.xlsx");
    // Listed by name with hidden files included, so a leftover temporary file would fail the
    // comparison.
    EXPECT_EQ(QDir(sub).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"三月.名单.xlsx", "名单.xlsx", "旧名单.XLSX"}));
}

TEST_F(ExcelExportTest, AnEmptyListIsNotExported) {
    make_check_in_list(0);
    ExcelExport* exporter = enable_excel_export(&list, context, ExportedList::CheckIns);
    // Only a warning is queued, so the export is expected to stop before any save dialog.
    dialogs.expect_warning(QStringLiteral("列表中没有可导出的数据！"));
    exporter->run();
    dialogs.verify();
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(ExcelExportTest, CancelInTheProgressDialogLeavesNoFile) {
    // 5000 rows are enough to make the exporter report progress more than once; the first report
    // must fall strictly between 0 and 5000.
    make_check_in_list(5000);
    ExcelExport* exporter = enable_excel_export(&list, context, ExportedList::CheckIns);
    int batches = 0;
    QObject::connect(exporter, &ExcelExport::progressed, [&](qint64 written) {
        if (++batches > 1) return;
        EXPECT_GT(written, 0);
        EXPECT_LT(written, 5000);
        // While rows are being written, the progress dialog is expected to be the active modal
        // widget.
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(progress);
        EXPECT_TRUE(progress->isVisible());
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        // After this click the export is expected to stop, show the cancellation error, remove the
        // partial file and close the progress dialog, as the checks after run() assert.
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    dialogs.expect_save_file("打卡记录-2024-03-01.xlsx", q(target("打卡.xlsx")))
        .expect_error(QStringLiteral("导出失败！\n导出已取消，没有保存文件。"));
    exporter->run();
    dialogs.verify();
    EXPECT_EQ(batches, 1);
    EXPECT_TRUE(folder.entries().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ExcelExportTest, RowsBeyondTheSheetLimitAreSplitAndTheBoxSaysSo) {
    make_check_in_list(5);
    ExcelExport* exporter = enable_excel_export(&list, context, ExportedList::CheckIns);
    // With 2 rows per sheet, 5 rows need 3 sheets holding 2, 2 and 1 rows.
    exporter->set_rows_per_sheet(2);
    const QString path = q(target("打卡.xlsx"));
    dialogs.expect_save_file("打卡记录-2024-03-01.xlsx", path)
        .expect_information(QStringLiteral("导出成功！\n") + path +
                            QStringLiteral("\n共5行，超过一个工作表的上限（2行），已分在3个工作表中。"));
    exporter->run();
    dialogs.verify();
    const std::vector<XlsxSheet> sheets = read_xlsx(path.toStdString());
    ASSERT_EQ(sheets.size(), 3u);
    // Sheets after the first get the subject plus a bracketed number, and each repeats the header
    // row, so row 5 lands in A2 of the third sheet.
    EXPECT_EQ(sheets[2].title, "打卡记录 (3)");
    EXPECT_EQ(sheets[2].at("A2").value, "5");
    EXPECT_EQ(sheets[2].at("A1").value, "序号");
}

TEST_F(ExcelExportTest, AFolderThatCannotBeWrittenGivesAnErrorBoxAndNoFile) {
    make_check_in_list(3);
    ExcelExport* exporter = enable_excel_export(&list, context, ExportedList::CheckIns);
    // A plain file whose name is then used as a folder, so no path under it can be written.
    QFile plain(q(target("普通文件")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString under_file = q(target("普通文件")) + "/打卡.xlsx";
    const QString missing = q(target("没有")) + "/打卡.xlsx";
    // Both a path under a plain file and a path under a missing folder give the same
    // folder-missing error, naming the parent.
    dialogs.expect_save_file("打卡记录-2024-03-01.xlsx", under_file)
        .expect_error(QStringLiteral("导出失败！\n文件夹不存在：") + q(target("普通文件")))
        .expect_save_file("打卡记录-2024-03-01.xlsx", missing)
        .expect_error(QStringLiteral("导出失败！\n文件夹不存在：") + q(target("没有")));
    exporter->run();
    exporter->run();
    dialogs.verify();
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"普通文件"});
    // A folder that is not there is not remembered for the next proposal.
    ASSERT_EQ(dialogs.shown().size(), 4u);
    // The second save dialog, at index 2, still proposes the SetUp folder, so neither failed
    // choice was remembered.
    EXPECT_EQ(dialogs.shown()[2].save.proposed_path,
              QDir(q(folder.path().string())).filePath("打卡记录-2024-03-01.xlsx"));
}

// The real dialog: the proposed name is filled in, and a typed name gets ".xlsx".
TEST(QtSaveFileDialog, ProposesTheNameAndAddsTheSuffix) {
    OutputFolder folder;
    const QString dir = q(folder.path().string());
    // The request holds the caption, the proposed path, the name filter and the suffix to add.
    SaveFileRequest request{"导出Excel", dir + "/学生名单-2024-03-01.xlsx", "Excel 工作簿 (*.xlsx)", "xlsx"};
    QtDialogs dialogs;
    std::optional<QString> chosen;
    {
        ModalAnswers answers({[&](QWidget* box) {
            auto* dialog = qobject_cast<QFileDialog*>(box);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导出Excel"));
            // The line edit is found by Qt's own object name, which exists only in Qt's widget
            // file dialog, not in a native one.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            EXPECT_EQ(name->text(), QStringLiteral("学生名单-2024-03-01.xlsx"));
            name->setText(QStringLiteral("名单"));
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it; the override runs
        }});
        chosen = dialogs.save_file(request);
        EXPECT_TRUE(answers.done());
    }
    // The typed "名单" comes back in the proposed folder with ".xlsx" added.
    EXPECT_EQ(chosen, std::optional<QString>(dir + "/名单.xlsx"));
    {
        // Rejecting the dialog must come back as std::nullopt.
        ModalAnswers answers({[](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); }});
        EXPECT_EQ(dialogs.save_file(request), std::nullopt);
    }
}

}  // namespace
}  // namespace qinghe::testing
