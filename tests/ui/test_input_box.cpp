// The input box on real widgets: opened with open() (never blocking), driven with
// keystrokes and button clicks; ask() through its modal loop with ModalAnswers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "modal_answer.h"
#include "ui/dialogs.h"
#include "ui/input_box.h"

namespace qinghe {
namespace {

using testing::ModalAnswers;

// Finds the entry by the object name InputBox publishes, not by widget order.
QLineEdit* entry_of(QWidget* box) {
    return box->findChild<QLineEdit*>(QString::fromUtf8(InputBox::kEntryName));
}

TEST(InputBox, CaptionPromptAndButtons) {
    // An empty request gets the default caption and no QLabel at all, not an empty one.
    InputBox untitled(InputRequest{});
    EXPECT_EQ(untitled.windowTitle(), "请输入：");
    EXPECT_EQ(untitled.findChild<QLabel*>(), nullptr) << "no prompt line without a prompt";
    EXPECT_TRUE(untitled.isModal());

    // Fields in order: caption, prompt, initial text and the password flag, which the tests below
    // show switching the echo mode.
    InputBox titled(InputRequest{"请输入登录密码", "学生姓名：", "", false});
    EXPECT_EQ(titled.windowTitle(), "请输入登录密码");
    auto* prompt = titled.findChild<QLabel*>(QString::fromUtf8(InputBox::kPromptName));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), "学生姓名：");

    auto* ok = titled.findChild<QPushButton*>(QString::fromUtf8(InputBox::kOkName));
    auto* cancel = titled.findChild<QPushButton*>(QString::fromUtf8(InputBox::kCancelName));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), "确认输入(&O)");
    EXPECT_EQ(cancel->text(), "取消(&C)");
    // OK is the default button, so Return in the entry accepts the box.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    EXPECT_EQ(entry_of(&titled)->echoMode(), QLineEdit::Normal);
}

TEST(InputBox, InitialTextIsSelectedAndTypingReplacesIt) {
    InputBox box(InputRequest{"", "", "旧名字", false});
    // open() shows the box without blocking, so the test can type into it and click afterwards.
    box.open();
    QLineEdit* entry = entry_of(&box);
    // The initial text starts selected, so the keystrokes below replace it instead of appending.
    EXPECT_EQ(entry->selectedText(), "旧名字");
    QTest::keyClicks(entry, "Li 4");
    EXPECT_EQ(box.text(), "Li 4");
    // The public OK button member; clicking it ends the box as Accepted.
    box.按钮确认输入->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(InputBox, PasswordModeMasksTheEntry) {
    InputBox box(InputRequest{"", "", "", true});
    box.open();
    EXPECT_EQ(entry_of(&box)->echoMode(), QLineEdit::Password);
    QTest::keyClicks(entry_of(&box), "s3cret");
    EXPECT_EQ(box.text(), "s3cret");
    // The entry holds the typed text but displays something else, since it is masked.
    EXPECT_NE(entry_of(&box)->displayText(), "s3cret");
    box.reject();
}

TEST(InputBox, KeysAndClosingEndTheBox) {
    // Run inside the box's own modal loop, as a person meets it; mnemonics reach only
    // the active window.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        // Each step waits for the box to close; if qWaitFor times out the case fails, rather than
        // the modal loop hanging.
        return [k, mods](QWidget* box) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            QTest::keyClick(entry_of(box), k, mods);
            // A mnemonic clicks its button after a short animation.
            EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); }));
        };
    };
    struct Case {
        const char* how;
        ModalAnswers::Step step;
        bool accepted;
    };
    // Nothing is typed, so each accepted case must return the initial text "原文" unchanged.
    const std::vector<Case> cases = {
        {"Return", key(Qt::Key_Return), true},
        {"Alt+O", key(Qt::Key_O, Qt::AltModifier), true},
        {"Esc", key(Qt::Key_Escape), false},
        {"Alt+C", key(Qt::Key_C, Qt::AltModifier), false},
        {"Cancel", [](QWidget* b) { testing::click_button(b, "取消(&C)"); }, false},
        {"close", [](QWidget* b) { b->close(); }, false},
    };
    for (const Case& c : cases) {
        // Fresh answers per case, each holding the single step that the one ask() call consumes.
        ModalAnswers answers({c.step});
        const std::optional<QString> result = InputBox::ask(InputRequest{"", "", "原文", false});
        EXPECT_EQ(result.has_value(), c.accepted) << c.how;
        if (c.accepted) EXPECT_EQ(result, QString("原文")) << c.how;
    }
}

TEST(InputBox, AskGivesTheTextOnOkAndNothingOnCancel) {
    QtDialogs dialogs;
    {
        ModalAnswers answers({[](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), "请输入：");
            QTest::keyClicks(entry_of(box), "12");
            testing::click_button(box, QString::fromUtf8(InputBox::kOkName));
        }});
        // "12" replaces the selected "0", so the returned text is "12", not "012".
        EXPECT_EQ(dialogs.input(InputRequest{"", "", "0", false}), QString("12"));
    }
    {
        ModalAnswers answers({[](QWidget* box) {
            QTest::keyClicks(entry_of(box), "typed");
            // Text typed before Esc is dropped: the result is std::nullopt.
            QTest::keyClick(entry_of(box), Qt::Key_Escape);
        }});
        EXPECT_EQ(dialogs.input(InputRequest{"密码", "", "", true}), std::nullopt);
    }
    {
        // OK on an untouched empty entry hands back the empty text, not nothing.
        ModalAnswers answers({[](QWidget* box) {
            testing::click_button(box, QString::fromUtf8(InputBox::kOkName));
        }});
        EXPECT_EQ(dialogs.input(InputRequest{}), QString(""));
    }
}

}  // namespace
}  // namespace qinghe
