#pragma once
// What the settings window tests share: a data folder as working directory, scripted
// boxes, a stand-in main window that holds real feature windows, typing as a person
// does, and a way to make a record file refuse writes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "data_folder.h"
#include "scripted_dialogs.h"
#include "ui/feature_window.h"
#include "ui/loaded_settings.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "ui/clock.h"

namespace qinghe::testing {

// The main window as the feature windows see it: a plain 800 x 120 widget that owns
// them, and a record of whether it was asked to close.
class TestWindows final : public WindowDirectory {
public:
    TestWindows() : main_(std::make_unique<QWidget>()) { main_->setGeometry(60, 2, 800, 120); }

    FeatureWindow* open_window(Feature feature) const override {
        FeatureWindow* window = windows_[int(feature)];
        return window && !window->is_closing() ? window : nullptr;
    }
    QWidget* main_window() const override { return main_.get(); }
    void close_main_window() override { main_closed = true; }

    // Creates the window as the toolbar does: created event, then shown unless it closed.
    template <typename W>
    W* open(AppContext& context) {
        auto* window = new W(context);
        windows_[int(window->feature())] = window;
        window->created();
        if (!window->is_closing()) window->show();
        return window;
    }

    bool main_closed = false;

private:
    std::unique_ptr<QWidget> main_;  // owns the feature windows
    std::array<QPointer<FeatureWindow>, 5> windows_;
};

// Fixture members in an order that destroys the windows before the boxes and the folder.
struct WindowTest : ::testing::Test {
    DataFolder data;
    ScriptedDialogs dialogs;
    FixedClock clock{make_datetime(2024, 3, 1, 9, 0, 0)};
    LoadedSettings settings;
    TestWindows windows;
    AppContext context{dialogs, clock, settings, windows};
};

// Types into an edit box as a person does: ASCII through key presses, other
// characters committed by the input method.
inline void type_text(QWidget* box, const QString& text) {
    QString pending;
    auto commit = [&] {
        if (pending.isEmpty()) return;
        QInputMethodEvent event;
        event.setCommitString(pending);
        QApplication::sendEvent(box, &event);
        pending.clear();
    };
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            commit();
            QTest::keyClicks(box, QString(ch));
        } else {
            pending += ch;
        }
    }
    commit();
}

// Clicks a button in its middle, a check box or radio button on its mark.
inline void click(QAbstractButton* button) {
    const bool mark = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    const QPoint at = mark ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// A control of a fixed layout, found by its name: its parent's name, its geometry in
// the parent, and the text it starts with if it is a label, a push button or an edit
// box (nullptr: not checked).
struct PlacedControl {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* caption = nullptr;
};

// Checks that every control sits under `window` at its place.
inline void expect_placed(const QWidget* window, std::initializer_list<PlacedControl> controls) {
    for (const PlacedControl& c : controls) {
        SCOPED_TRACE(c.name);
        const auto* w = window->findChild<QWidget*>(QString::fromUtf8(c.name));
        if (w == nullptr) {
            ADD_FAILURE() << "no control named " << c.name;
            continue;
        }
        if (c.parent) EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(c.parent));
        EXPECT_EQ(w->geometry(), c.geometry);
        if (!c.caption) continue;
        if (const auto* l = qobject_cast<const QLabel*>(w)) EXPECT_EQ(l->text(), QString::fromUtf8(c.caption));
        else if (const auto* b = qobject_cast<const QPushButton*>(w)) EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
        else if (const auto* e = qobject_cast<const QLineEdit*>(w)) EXPECT_EQ(e->text(), QString::fromUtf8(c.caption));
        else ADD_FAILURE() << c.name << " shows no text";
    }
}

// Sets an item's check mark as a click on its box does.
inline void set_checked(QListWidget* list, int row, bool checked) {
    const QModelIndex index = list->model()->index(row, 0);
    list->model()->setData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

inline QStringList item_texts(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
    return texts;
}

inline QStringList checked_texts(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked) texts << list->item(row)->text();
    return texts;
}

inline QStringList item_texts(const QComboBox* picker) {
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i) texts << picker->itemText(i);
    return texts;
}

using Rows = std::vector<std::vector<std::string>>;

// A file's full path as the boxes name it (every link resolved).
inline QString shown_path(const std::filesystem::path& file) {
    return QString::fromStdString(std::filesystem::canonical(file).string());
}

// Makes every later insert, update and delete of the record file fail while reads
// still work: SQLite triggers that abort each change. Root ignores file permissions,
// so this is what a read-only file or a full disk looks like to the program.
inline void refuse_writes(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::vector<std::string> tables;
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                                 -1, &query, nullptr),
              SQLITE_OK);
    while (sqlite3_step(query) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    ASSERT_FALSE(tables.empty());
    int n = 0;
    for (const std::string& table : tables) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string sql = "CREATE TRIGGER refuse_" + std::to_string(n++) + " BEFORE " + event +
                                    " ON \"" + table + "\" BEGIN SELECT RAISE(ABORT, 'read-only'); END";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
    }
    sqlite3_close(db);
}

// Replaces the record file by something that exists but is no record file.
inline void break_file(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
}

}  // namespace qinghe::testing
