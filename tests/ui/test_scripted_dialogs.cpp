// ScriptedDialogs, the stand-in every window test uses: scripted answers come back in
// order, and every surprise fails the test, naming the text, without blocking.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "scripted_dialogs.h"

namespace qinghe::testing {
namespace {

TEST(ScriptedDialogs, AnswersInScriptOrder) {
    ScriptedDialogs dialogs;
    dialogs.expect_question("确定删除吗？", false)
        .expect_input("请输入登录密码", QString("abc"))
        .expect_input("请输入：", std::nullopt)
        .expect_question("确定删除吗？", true)
        .expect_information("删除成功！");
    EXPECT_FALSE(dialogs.question("确定删除吗？"));
    EXPECT_EQ(dialogs.input({"请输入登录密码", "", "", true}), QString("abc"));
    EXPECT_EQ(dialogs.input({"请输入：", "", "", false}), std::nullopt);
    EXPECT_TRUE(dialogs.question("确定删除吗？"));
    EXPECT_FALSE(dialogs.done());
    dialogs.information("删除成功！");
    EXPECT_TRUE(dialogs.done());
    ASSERT_EQ(dialogs.shown().size(), 5u);
    EXPECT_TRUE(dialogs.shown()[1].request.password);
}

TEST(ScriptedDialogs, SurprisesFailTheTestNamingTheText) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.error("没有找到学生数据库！");
        },
        "unexpected error box \"没有找到学生数据库！\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expect_warning("请输入姓名！");
            dialogs.warning("请输入学号！");
        },
        "expected warning box \"请输入姓名！\" but warning box \"请输入学号！\" was shown");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expect_information("打卡成功！");
            dialogs.warning("打卡成功！");
        },
        "but warning box");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expect_question("确定吗？", true);
        },
        "expected question box \"确定吗？\" was never shown");
}

TEST(ScriptedDialogs, UnexpectedBoxesAreDeclinedSoLoopsEnd) {
    // A window that asks until it gets an answer must not spin on a surprise.
    ScriptedDialogs dialogs;
    bool answer = true;
    EXPECT_NONFATAL_FAILURE(answer = dialogs.question("继续吗？"), "unexpected question box");
    EXPECT_FALSE(answer);
    std::optional<QString> text = "x";
    EXPECT_NONFATAL_FAILURE(text = dialogs.input({"请输入登录密码", "", "", true}),
                            "unexpected input box \"请输入登录密码\"");
    EXPECT_EQ(text, std::nullopt);
}

}  // namespace
}  // namespace qinghe::testing
