// The store's fatal path through the real error box: the box is titled "错误", shows
// the error text, and once it is closed the process ends with exit status -1.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <cstdio>

#include "modal_answer.h"
#include "store/core/fatal.h"
#include "ui/fatal_box.h"

namespace qinghe {
namespace {

// In the child: reports the box it met on standard error, then presses OK.
void fail_with_box_answered(const FatalPlace& place = {}) {
    install_fatal_error_box();
    testing::ModalAnswers answers({[](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        std::fprintf(stderr, "box title=[%s] icon=%d text=[%s]\n",
                     w->windowTitle().toUtf8().constData(), box ? int(box->icon()) : -1,
                     box ? box->text().toUtf8().constData() : "");
        testing::click_button(w, "确定");
    }});
    fatal_error(5, "数据或数组类型不匹配", place);
}

TEST(FatalBoxDeathTest, ShowsTheErrorBoxThenExitsWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string expected = "box title=\\[错误\\] icon=" +
                                 std::to_string(int(QMessageBox::Critical)) +
                                 " text=\\[运行时出错!\n\n错误代码：5\n\n错误信息：数据或数组类型不匹配\\]";
    EXPECT_EXIT(fail_with_box_answered(), ::testing::ExitedWithCode(255), expected);
}

TEST(FatalBoxDeathTest, NamesTheFileTheFieldAndTheReasonAfterTheRequiredLines) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FatalPlace place;
    place.file = "/数据/学生.edb";
    place.field = "姓名";
    place.reason = "文件已损坏（SQLite：database disk image is malformed）";
    place.backup = "/数据/备份/2024-03-01/学生.edb";
    const std::string expected =
        " text=\\[运行时出错!\n\n错误代码：5\n\n错误信息：数据或数组类型不匹配\n\n文件：/数据/学生\\.edb\n字段：姓名\n"
        "原因：文件已损坏（SQLite：database disk image is malformed）\n最近的备份：/数据/备份/2024-03-01/学生\\.edb\\]";
    EXPECT_EXIT(fail_with_box_answered(place), ::testing::ExitedWithCode(255), expected);
}

}  // namespace
}  // namespace qinghe
