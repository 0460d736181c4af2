// ScriptedDialogs, the stand-in every window test uses: scripted answers come back in
// order, and every surprise fails the test, naming the text, without blocking.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "scripted_dialogs.h"

namespace qinghe::testing {
namespace {

// Five steps of four kinds are queued by chained expect_ calls, and each dialog call consumes the
// next step in order. The same question text therefore answers false the first time and true the
// second.
TEST(ScriptedDialogs, AnswersInScriptOrder) {
    ScriptedDialogs dialogs;
    dialogs.expect_question("确定删除吗？", false)
        .expect_input("请输入登录密码", QString("abc"))
        .expect_input("请输入：", std::nullopt)
        .expect_question("确定删除吗？", true)
        .expect_information("删除成功！");
    EXPECT_FALSE(dialogs.question("确定删除吗？"));
    // The request's first field is matched against the script and its last is the password flag.
    // The scripted QString, or nullopt for a cancel, comes back as the entry.
    EXPECT_EQ(dialogs.input({"请输入登录密码", "", "", true}), QString("abc"));
    EXPECT_EQ(dialogs.input({"请输入：", "", "", false}), std::nullopt);
    EXPECT_TRUE(dialogs.question("确定删除吗？"));
    // done() stays false while any scripted step is left unconsumed; the final information box
    // makes it true.
    EXPECT_FALSE(dialogs.done());
    dialogs.information("删除成功！");
    EXPECT_TRUE(dialogs.done());
    // shown() records every box in order along with its request, so entry 1 is the password input.
    ASSERT_EQ(dialogs.shown().size(), 5u);
    EXPECT_TRUE(dialogs.shown()[1].request.password);
}

TEST(ScriptedDialogs, SurprisesFailTheTestNamingTheText) {
    // EXPECT_NONFATAL_FAILURE checks that the block reports exactly one nonfatal failure whose
    // message contains the given text, and keeps that failure from failing this test.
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
    // The text matches but the kind does not, so the kind is checked as well as the text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expect_information("打卡成功！");
            dialogs.warning("打卡成功！");
        },
        "but warning box");
    // Nothing is shown in this block, so the failure can only come when the dialogs object is
    // destroyed at the block's end with a step still unconsumed.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expect_question("确定吗？", true);
        },
        "expected question box \"确定吗？\" was never shown");
    // A confirmation is not answered by a scripted question, nor the other way round.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expect_question("确定要删除学科 语文 吗？", true);
            dialogs.confirm("确定要删除学科 语文 吗？");
        },
        "but confirmation box");
}

TEST(ScriptedDialogs, UnexpectedBoxesAreDeclinedSoLoopsEnd) {
    // A window that asks until it gets an answer must not spin on a surprise.
    ScriptedDialogs dialogs;
    bool answer = true;
    // An unscripted question answers false and an unscripted input gives nullopt, the answers that
    // let an asking loop stop.
    EXPECT_NONFATAL_FAILURE(answer = dialogs.question("继续吗？"), "unexpected question box");
    EXPECT_FALSE(answer);
    answer = true;
    EXPECT_NONFATAL_FAILURE(answer = dialogs.confirm("确定要删除学生 10001 张三 吗？"),
                            "unexpected confirmation box");
    EXPECT_FALSE(answer);
    std::optional<QString> text = "x";
    EXPECT_NONFATAL_FAILURE(text = dialogs.input({"请输入登录密码", "", "", true}),
                            "unexpected input box \"请输入登录密码\"");
    EXPECT_EQ(text, std::nullopt);
}

TEST(ScriptedDialogs, SaveFileStepsMatchTheProposedNameAndAnswerWithAPath) {
    ScriptedDialogs dialogs;
    // A save-file step names only a file, while the request below proposes a full path with a
    // folder; the step is matched against the file-name part.
    dialogs.expect_save_file("学生名单-2026-12-12.xlsx", QString("/data/名单.xlsx"))
        .expect_save_file("学生名单-2026-12-12.xlsx", std::nullopt);
    const SaveFileRequest request{"导出Excel", "/home/u/文档/学生名单-2026-12-12.xlsx", "", "xlsx"};
    EXPECT_EQ(dialogs.save_file(request), QString("/data/名单.xlsx"));
    EXPECT_EQ(dialogs.save_file(request), std::nullopt);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].kind, BoxKind::SaveFile);
    EXPECT_EQ(dialogs.shown()[0].save.proposed_path, request.proposed_path);

    // An unexpected dialog is cancelled, so nothing is written behind the test's back.
    std::optional<QString> chosen = "x";
    // With both scripted steps used, a third save_file call is a surprise and returns nullopt, the
    // cancelled answer.
    EXPECT_NONFATAL_FAILURE(chosen = dialogs.save_file(request),
                            "unexpected save-file dialog \"学生名单-2026-12-12.xlsx\"");
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs other;
            other.expect_save_file("打卡记录-2026-12-12.xlsx", QString("/x.xlsx"));
            other.save_file(request);
        },
        "expected save-file dialog \"打卡记录-2026-12-12.xlsx\" but save-file dialog \"学生名单-2026-12-12.xlsx\" was shown");
}

}  // namespace
}  // namespace qinghe::testing
