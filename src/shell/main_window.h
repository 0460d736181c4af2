#pragma once
// MainWindow: the 800 x 120 strip with the product name, "关闭" and the toolbar that
// opens the feature windows; its created event runs the start-up sequence.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "ui/feature_window.h"
#include "ui/loaded_settings.h"

class QLabel;
class QPushButton;

namespace qinghe {

class Toolbar;

using FeatureFactory = std::function<FeatureWindow*(AppContext&)>;

// The buttons of 工具条1 by item number. Each follows its separator, so the buttons
// have the odd numbers and the separators the even ones.
struct ToolbarItem {
    enum : int { CheckIn = 1, Recharge = 3, Students = 5, Query = 7, Settings = 9 };
};

class MainWindow final : public QWidget, public WindowDirectory {
    Q_OBJECT
public:
    // `end_process` ends the process with the given status ("关闭" uses it).
    MainWindow(Dialogs& dialogs, Clock& clock, std::function<void(int)> end_process);
    ~MainWindow() override;

    // The factory makes the feature's window (owned by this window, not yet created).
    void set_factory(Feature feature, FeatureFactory factory);

    // The start-up sequence: top edge 2, settings, login, hiding switched-off buttons.
    // Returns false when the login was cancelled (the window is then closed).
    bool created();
    // Shows the window in front of the others (restored when minimised), as for a
    // second start of the program on the same data folder.
    void bring_to_front();

    // Toolbar item clicked: a ToolbarItem opens its window; separators do nothing.
    void toolbar_item_clicked(int item);

    const LoadedSettings& settings() const { return settings_; }

    // WindowDirectory
    FeatureWindow* open_window(Feature feature) const override;
    QWidget* main_window() const override { return const_cast<MainWindow*>(this); }
    void close_main_window() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // True once the right password was given or none is asked for; false on Cancel.
    bool log_in();
    void hide_switched_off_buttons();
    // An empty ledger for a school from before it had one, with a box that says so.
    void prepare_change_ledger();
    void open_feature(Feature feature);

    Dialogs& dialogs_;
    Clock& clock_;
    std::function<void(int)> end_process_;
    LoadedSettings settings_;
    AppContext context_;
    std::array<FeatureFactory, 5> factories_;
    std::array<QPointer<FeatureWindow>, 5> windows_;

public:
    // Controls, named as in the layout.
    QLabel* 透明标签1;
    QLabel* 标签1;
    QLabel* 图片框1;
    QPushButton* 按钮1;
    Toolbar* 工具条1;
};

}  // namespace qinghe
