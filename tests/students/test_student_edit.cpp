// Editing a student: a double-click (or "修改…") fills the form with him, "添加" reads
// "保存"; saving writes his record and the name and sex in his recharges and check-ins,
// with his number unchanged; "取消" or Esc leaves everything as it was.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "context_menu.h"
#include "student_fixture.h"

namespace qinghe::testing {
namespace {

// Drives the student window's edit mode. The fixture stores two students, gives 10001 one recharge
// and one check-in, and opens the window. Each test then works the form with simulated clicks and
// keys and reads the record files back through data. The first test follows a double-click through
// 保存 to the stored rows and their copies. The second checks that both ways out of edit mode leave
// the register, the change log and the shown next number as they were.
struct StudentEdit : StudentWindowTest {
    void SetUp() override {
        StudentWindowTest::SetUp();
        add_students({{10001, "张三", true, "一中", "138", ""}, {10002, "李四", false, "二中", "139", ""}});
        add_recharge(10001);
        add_check_in(10001);
        window = open();
    }
    // Double-clicks the centre of the given row's cell in model column 1, so the click lands on a
    // visible cell of that row whatever the scroll position.
    void double_click(int row) {
        ReportList* list = window->超级列表框学生;
        const QRect cell = list->visualRect(list->report_model()->index(row, 1));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    StudentWindow* window = nullptr;
};

TEST_F(StudentEdit, SavingWritesTheStudentAndTheCopiesOfHisNameAndSex) {
    // Taken before editing, because the label shows the student's own number during the edit and
    // must return to this value once the edit ends.
    const QString next = window->标签学号->text();
    double_click(0);
    EXPECT_EQ(window->标签学号->text(), "10001");
    EXPECT_EQ(window->编辑框姓名->text(), "张三");
    // Index 0 is 男, which matches the true sex stored for 10001.
    EXPECT_EQ(window->组合框性别->currentIndex(), 0);
    EXPECT_EQ(window->编辑框学校->text(), "一中");
    EXPECT_EQ(window->按钮添加->text(), "保存");
    EXPECT_TRUE(window->按钮取消->isVisible());
    EXPECT_FALSE(window->按钮删除->isVisible());

    window->编辑框姓名->clear();
    type_text(window->编辑框姓名, "张珊");
    // Index 1 picks 女, so the stored sex becomes 假 and the copy kept in the recharge reads 女.
    window->组合框性别->setCurrentIndex(1);
    dialogs.expect_information("学生信息修改成功！");
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());

    // Only the name and sex change; the number, school, phone and remark keep their stored values.
    EXPECT_EQ(student_rows()[0], (std::vector<std::string>{"10001", "张珊", "假", "一中", "138", ""}));
    EXPECT_EQ(data.rows("充值.edb")[0][1], "张珊");
    EXPECT_EQ(data.rows("充值.edb")[0][2], "女");
    EXPECT_EQ(data.rows("打卡.edb")[0][1], "张珊");
    EXPECT_EQ(data.rows("变更记录.edb").back()[2], "修改学生");
    EXPECT_EQ(window->按钮添加->text(), "添加");
    EXPECT_EQ(window->标签学号->text(), next);
    EXPECT_EQ(window->超级列表框学生->cell(0, 2), "张珊");
    // After saving, the edited row stays selected rather than the selection being cleared.
    EXPECT_EQ(window->超级列表框学生->selected_row(), 0);
}

TEST_F(StudentEdit, CancelAndEscLeaveEverythingAsItWas) {
    const Rows before = student_rows();
    const QString next = window->标签学号->text();
    choose_from_context_menu(window->超级列表框学生, 1, "修改");
    EXPECT_EQ(window->编辑框姓名->text(), "李四");
    type_text(window->编辑框姓名, "五");
    click(window->按钮取消);
    EXPECT_EQ(window->按钮添加->text(), "添加");
    EXPECT_EQ(window->编辑框姓名->text(), "");
    EXPECT_EQ(window->标签学号->text(), next);

    double_click(1);
    ASSERT_EQ(window->按钮添加->text(), "保存");
    // Esc goes to the window itself while editing; it must end the edit, not close the window.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(window->按钮添加->text(), "添加");
    EXPECT_TRUE(window->isVisible());  // the first Esc only cancels the edit
    // Nothing was saved, so the register matches the snapshot taken before either edit began.
    EXPECT_EQ(student_rows(), before);
    EXPECT_TRUE(data.rows("变更记录.edb").empty());
}

}  // namespace
}  // namespace qinghe::testing
