// Adding a student in a data folder on a PostgreSQL server: the number is taken under
// the server's lock by the register's rule, whatever the window showed when another
// desk added a student in between, and a refused insert says so and writes nothing.
#include <memory>
#include <string>

#include "backend_test_support.h"
#include "store/pg/connection_file.h"
#include "store/pg/desk_transactions.h"
#include "store/pg/schema.h"
#include "student_fixture.h"

namespace qinghe::testing {
namespace {


const QString kAdded = "学生信息添加成功！";
const QString kAddFailed = "学生信息添加失败！";
const QString kSameName = "要添加的学生姓名已存在，是否重复添加？";

// The five files as tables of a fresh database, the data folder pointing at it.
struct StudentAddOnServer : StudentWindowTest {
    StudentWindow* window = nullptr;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing_support::put_school_on_server(data.path().string(), conninfo, admin));
        ASSERT_TRUE(folder_uses_server("."));
    }
    void TearDown() override { testing_support::drop_school_on_server(conninfo, admin); }

    void fill_inputs(const QString& name, int sex, const QString& school = {}) {
        type_text(window->编辑框姓名, name);
        window->组合框性别->setCurrentIndex(sex);
        type_text(window->编辑框学校, school);
    }

    std::string conninfo;
    std::unique_ptr<pg::Connection> admin;
};

TEST_F(StudentAddOnServer, AnAddTakesTheNextNumberUnderTheLockEvenWhenAnotherDeskAddedMeanwhile) {
    // 10002 and 10003 were deleted students' numbers: their hours stay named.
    add_students({student(10001, "甲")});
    add_recharge(10002);
    add_check_in(10003.00000005);
    window = open();
    EXPECT_EQ(window->标签学号->text(), "10004");

    // Another desk adds a student and a recharge while this window still shows 10004.
    std::string problem;
    ASSERT_EQ(server_add_student(".", "乙", false, "", "", "", problem), 10004) << problem;
    add_recharge(10005);
    ASSERT_EQ(window->标签学号->text(), "10004");

    dialogs.expect_information(kAdded);
    fill_inputs("丙", 0, "第一中学");
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows(), (Rows{{"10001", "甲", "真", "", "", ""},
                                    {"10004", "乙", "假", "", "", ""},
                                    {"10006", "丙", "真", "第一中学", "", ""}}));
    EXPECT_EQ(list_column(window->超级列表框学生, 1), QStringList({"10001", "10004", "10006"}));
    EXPECT_EQ(window->超级列表框学生->selected_row(), 2);
    EXPECT_EQ(window->标签学号->text(), "10007");
    EXPECT_EQ(counters(window), QStringList({"3", "2", "1"}));

    // The same name is asked about first; a refusal writes nothing.
    dialogs.expect_question(kSameName, false);
    fill_inputs("丙", 1);
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows().size(), 3u);

    dialogs.expect_question(kSameName, true).expect_information(kAdded);
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows().back(), (std::vector<std::string>{"10007", "丙", "假", "", "", ""}));
    EXPECT_EQ(window->标签学号->text(), "10008");
}

TEST_F(StudentAddOnServer, AnInsertTheServerRefusesSaysSoAndWritesNothing) {
    add_students({student(10001, "甲")});
    ASSERT_TRUE(admin->run("CREATE FUNCTION refuse_change() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$BEGIN RAISE EXCEPTION 'read-only'; END$$"))
        << admin->problem();
    ASSERT_TRUE(admin->run("CREATE TRIGGER refuse BEFORE INSERT ON " + pg::table_identifier("学生") +
                           " FOR EACH ROW EXECUTE FUNCTION refuse_change()"))
        << admin->problem();
    window = open();

    dialogs.expect_missing_file(kAddFailed);  // the first line; the server's reason follows
    fill_inputs("乙", 1, "第二中学");
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    const QString shown = dialogs.shown().back().text;
    EXPECT_TRUE(shown.section('\n', 1).startsWith(QString::fromUtf8("数据库服务器 ")) && shown.contains("read-only"))
        << shown.toStdString();
    EXPECT_EQ(student_rows(), (Rows{{"10001", "甲", "真", "", "", ""}}));
    EXPECT_EQ(window->编辑框姓名->text(), "乙");
    EXPECT_EQ(window->标签学号->text(), "10002");
}

}  // namespace
}  // namespace qinghe::testing
