// Message boxes: their build (caption, icon, buttons, owner) inspected without
// showing them, then QtDialogs run for real and answered from inside the box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>

#include "modal_answer.h"
#include "ui/dialogs.h"
#include "ui/message_box.h"

namespace qinghe {
namespace {

using testing::ModalAnswers;

// Sorted so the comparison does not depend on the order the platform lays the buttons out in.
QStringList button_texts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) texts << b->text();
    texts.sort();
    return texts;
}

TEST(MessageBox, EachKindHasItsIconButtonsAndTheCommonCaption) {
    struct Case {
        MessageKind kind;
        QMessageBox::Icon icon;
        QStringList buttons;  // sorted
    };
    const Case cases[] = {
        {MessageKind::Error, QMessageBox::Critical, {"确定"}},
        {MessageKind::Warning, QMessageBox::Warning, {"确定"}},
        {MessageKind::Information, QMessageBox::Information, {"确定"}},
        {MessageKind::Question, QMessageBox::Question, {"取消", "确定"}},
    };
    for (const Case& c : cases) {
        auto box = make_message_box(c.kind, "没有找到学生数据库！");
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(box->windowTitle(), "信息：");
        EXPECT_EQ(box->text(), "没有找到学生数据库！");
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(button_texts(*box), c.buttons);
        // Every kind is ownerless and application modal, so it blocks all of the program's
        // windows.
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        // OK is the default for every kind, Question included, so Return accepts.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Ok));
    }
    auto question = make_message_box(MessageKind::Question, "确定删除吗？");
    // Esc on a question maps to Cancel, which the dialog tests read as false.
    EXPECT_EQ(question->escapeButton(), question->button(QMessageBox::Cancel));
}

TEST(MessageBox, TextWithMarkupIsShownAsIs) {
    auto box = make_message_box(MessageKind::Warning, "<b>张三</b>");
    // Plain text, so markup such as <b> is shown literally instead of being rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(MessageBox, FatalBoxIsTitledErrorWithStopIconAndOk) {
    // The fatal box has its own caption, "错误", instead of the common one the other boxes use.
    auto box = make_fatal_error_box("运行时出错!\n\n错误信息：指定字段不存在");
    EXPECT_EQ(box->windowTitle(), "错误");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(button_texts(*box), QStringList{"确定"});
    EXPECT_EQ(box->text(), "运行时出错!\n\n错误信息：指定字段不存在");
}

TEST(QtDialogs, QuestionIsTrueOnlyForOk) {
    struct Case {
        const char* how;
        ModalAnswers::Step step;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"OK", [](QWidget* b) { testing::click_button(b, "确定"); }, true},
        {"Return", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        {"Cancel", [](QWidget* b) { testing::click_button(b, "取消"); }, false},
        {"Esc", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"close", [](QWidget* b) { b->close(); }, false},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        // The answer captures c by reference; this is safe only because the box runs and ends
        // within this iteration.
        ModalAnswers answers({[&](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), "信息：") << c.how;
            EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(), "确定要删除吗？");
            c.step(box);
        }});
        EXPECT_EQ(dialogs.question("确定要删除吗？"), c.expected) << c.how;
    }
}

// A confirmation uses Yes and No, and Return alone gives false, so Yes is not the default button.
TEST(QtDialogs, ConfirmationIsTrueOnlyForYesAndEnterAloneSaysNo) {
    struct Case {
        const char* how;
        ModalAnswers::Step step;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"是", [](QWidget* b) { testing::click_button(b, "是"); }, true},
        {"否", [](QWidget* b) { testing::click_button(b, "否"); }, false},
        {"Return", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); }, false},
        {"Esc", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"close", [](QWidget* b) { b->close(); }, false},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        ModalAnswers answers({[&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "信息：") << c.how;
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->text(), "确定要删除学科 语文 吗？");
            EXPECT_EQ(button_texts(*box), QStringList({"否", "是"}));
            c.step(box);
        }});
        EXPECT_EQ(dialogs.confirm("确定要删除学科 语文 吗？"), c.expected) << c.how;
    }
}

TEST(QtDialogs, MessageBoxesShowTheirKindAndReturnOnOk) {
    QtDialogs dialogs;
    const auto expect_box = [](QMessageBox::Icon icon) {
        return [icon](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), icon);
            EXPECT_EQ(box->windowTitle(), "信息：");
            testing::click_button(box, "确定");
        };
    };
    // Steps are consumed in the order of the three calls below; done() then checks that all three
    // boxes appeared.
    ModalAnswers answers({expect_box(QMessageBox::Critical), expect_box(QMessageBox::Warning),
                          expect_box(QMessageBox::Information)});
    dialogs.error("错误");
    dialogs.warning("警告");
    dialogs.information("打卡成功！");
    EXPECT_TRUE(answers.done());
}

}  // namespace
}  // namespace qinghe
