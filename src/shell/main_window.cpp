/*
 * Builds the main strip and routes both the program's start and its feature windows. The
 * constructor lays out the name, the logo, "关闭" and the toolbar. created() then runs log_in,
 * prepare_change_ledger and hide_switched_off_buttons, in that order. A toolbar click becomes a
 * Feature, and open_feature either brings back that feature's open window or makes one with the
 * factory from set_factory. The new window is kept in windows_ through a QPointer, which turns
 * null once the window is deleted. moveEvent keeps open feature windows placed under this one, and
 * closeEvent closes them before quitting the event loop.
 */
#include "shell/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <optional>

#include "shell/icons.h"
#include "shell/toolbar.h"
#include "ui/dialogs.h"
#include "ui/password_prompt.h"
#include "ui/widgets.h"

namespace qinghe {
namespace {

// The order in which open feature windows follow the main window.
constexpr Feature kFeatures[] = {Feature::CheckIn, Feature::Recharge, Feature::Students,
                                 Feature::Query, Feature::Settings};

// A Feature's value is used directly as its slot in the five-slot factories_ and windows_ arrays.
size_t index_of(Feature feature) { return static_cast<size_t>(feature); }

// Separators, which have the even item numbers, and any other unknown number give no feature, so a
// click on them opens nothing.
std::optional<Feature> feature_of_item(int item) {
    switch (item) {
        case ToolbarItem::CheckIn: return Feature::CheckIn;
        case ToolbarItem::Recharge: return Feature::Recharge;
        case ToolbarItem::Students: return Feature::Students;
        case ToolbarItem::Query: return Feature::Query;
        case ToolbarItem::Settings: return Feature::Settings;
        default: return std::nullopt;
    }
}

const QColor kGroundTop(0xf7, 0xfb, 0xf5);
const QColor kGroundBottom(0xec, 0xf4, 0xe8);
const QColor kBand(0xe3, 0xee, 0xde);
const QColor kBandEdge(0xc9, 0xdc, 0xc1);
const QColor kProductName(0x2f, 0x6e, 0x34);
const QColor kEdition(0x6a, 0x84, 0x6a);

void set_text_colour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

// context_ is declared after dialogs_, clock_ and settings_, so those members are already
// constructed when it is built from them.
MainWindow::MainWindow(Dialogs& dialogs, Clock& clock, std::function<void(int)> end_process)
    : QWidget(nullptr),
      dialogs_(dialogs),
      clock_(clock),
      end_process_(std::move(end_process)),
      context_{dialogs_, clock_, settings_, *this} {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("青禾班务通"));
    setWindowIcon(QIcon(logo_picture(64)));
    setFixedSize(800, 120);
    // This is the start position only; log_in later moves the top edge to 2 and keeps x.
    move(50, 50);

    透明标签1 = place(new QLabel(QStringLiteral("青禾班务通"), this), "透明标签1", 64, 9, 184, 28);
    透明标签1->setAutoFillBackground(false);  // transparent: the window's ground shows through
    QFont name_font = font();
    name_font.setPixelSize(21);
    name_font.setBold(true);
    name_font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    透明标签1->setFont(name_font);
    set_text_colour(透明标签1, kProductName);

    标签1 = place(new QLabel(QStringLiteral("墨林 专用版"), this), "标签1", 264, 19, 114, 16);
    set_text_colour(标签1, kEdition);

    图片框1 = place(new QLabel(this), "图片框1", 18, 8, 30, 30);
    图片框1->setPixmap(logo_picture(30));

    按钮1 = place(new QPushButton(QStringLiteral("关闭"), this), "按钮1", 732, 8, 52, 27);
    按钮1->setStyleSheet(QStringLiteral(
        "QPushButton { background: #ffffff; color: #23402a; border: 1px solid #a9c7a2;"
        " border-radius: 4px; }"
        "QPushButton:hover { background: #e8f3e4; }"
        "QPushButton:pressed { background: #d3e8cd; }"));
    // Ends the process at once: nothing is saved or asked.
    connect(按钮1, &QPushButton::clicked, this, [this] { end_process_(0); });

    // Row 42 with height 28 is the band that paintEvent draws behind the toolbar.
    工具条1 = place(new Toolbar(this), "工具条1", 0, 42, 374, 28);
    工具条1->set_image_strip(toolbar_image_strip(Toolbar::kImageSize));
    // Each call adds a separator and then a button, so the five buttons land on items 1, 3, 5, 7
    // and 9, the numbers ToolbarItem names. Q_ASSERT checks this only in debug builds.
    const auto add_button = [this](int item, const QString& text, ToolbarImage image) {
        工具条1->add_separator();
        [[maybe_unused]] const int added = 工具条1->add_button(text, int(image));
        Q_ASSERT(added == item);
    };
    add_button(ToolbarItem::CheckIn, QStringLiteral("上课打卡"), ToolbarImage::CheckIn);
    add_button(ToolbarItem::Recharge, QStringLiteral("课时充值"), ToolbarImage::Recharge);
    add_button(ToolbarItem::Students, QStringLiteral("学生管理"), ToolbarImage::Students);
    add_button(ToolbarItem::Query, QStringLiteral("查询统计"), ToolbarImage::Query);
    add_button(ToolbarItem::Settings, QStringLiteral("系统设置"), ToolbarImage::Settings);
    connect(工具条1, &Toolbar::item_clicked, this, &MainWindow::toolbar_item_clicked);
}

MainWindow::~MainWindow() {
    // The feature windows hold a reference to context_: they go before the members do.
    qDeleteAll(findChildren<FeatureWindow*>(Qt::FindDirectChildrenOnly));
}

// A later call for the same feature replaces the earlier factory.
void MainWindow::set_factory(Feature feature, FeatureFactory factory) {
    factories_[index_of(feature)] = std::move(factory);
}

// Settings are read inside log_in, before hide_switched_off_buttons uses them; a cancelled login
// returns before the ledger is looked at.
bool MainWindow::created() {
    if (!log_in()) return false;
    prepare_change_ledger();
    hide_switched_off_buttons();
    return true;
}

bool MainWindow::log_in() {
    // A wrong password runs the whole sequence again, settings included; there is
    // no limit on the attempts.
    for (;;) {
        move(x(), 2);
        load_settings(settings_, dialogs_);
        // settings_ is refreshed on every pass, so a password or switch changed in the file
        // between attempts is the one used.
        if (!settings_.login_required) return true;

        switch (ask_password(dialogs_, QStringLiteral("请输入登录密码"), settings_.password)) {
            case PasswordEntry::Matched: return true;
            case PasswordEntry::Cancelled:
                close_main_window();
                return false;
            case PasswordEntry::Wrong: break;
        }
    }
}

void MainWindow::hide_switched_off_buttons() {
    // The settings button is never hidden.
    if (!settings_.show_check_in) 工具条1->hide_item(ToolbarItem::CheckIn);
    if (!settings_.show_recharge) 工具条1->hide_item(ToolbarItem::Recharge);
    if (!settings_.show_student_register) 工具条1->hide_item(ToolbarItem::Students);
    if (!settings_.show_query) 工具条1->hide_item(ToolbarItem::Query);
}

void MainWindow::toolbar_item_clicked(int item) {
    if (const std::optional<Feature> feature = feature_of_item(item)) open_feature(*feature);
}

void MainWindow::open_feature(Feature feature) {
    // A window that is closing counts as not open, so a click during its close makes a new one.
    if (FeatureWindow* open = open_window(feature)) {
        // Brought back, never made twice; its created event does not run again.
        if (open->isMinimized()) {
            // Clears only the minimised bit, keeping other state bits such as maximised, and asks
            // for activation.
            open->setWindowState((open->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        } else {
            open->raise();
            open->activateWindow();
        }
        return;
    }
    // No factory, or a factory that returns null, leaves the feature unopened with no message.
    const FeatureFactory& factory = factories_[index_of(feature)];
    if (!factory) return;
    QPointer<FeatureWindow> window = factory(context_);
    if (!window) return;
    // The window is stored before created() runs, so open_window already returns it during its
    // created event.
    windows_[index_of(feature)] = window;
    window->created();  // places it under this window first
    // A window that closed itself during its created event is never shown.
    if (window && !window->is_closing()) window->show();
}

FeatureWindow* MainWindow::open_window(Feature feature) const {
    // The QPointer gives null once the window has been deleted.
    FeatureWindow* window = windows_[index_of(feature)].data();
    return window && !window->is_closing() ? window : nullptr;
}

void MainWindow::close_main_window() { close(); }

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    for (Feature feature : kFeatures) {
        if (FeatureWindow* window = open_window(feature)) place_under_main(window, this);
    }
}

// Closes each open feature window before accepting this window's own close.
void MainWindow::closeEvent(QCloseEvent* event) {
    for (Feature feature : kFeatures) {
        if (FeatureWindow* window = open_window(feature)) window->close();
    }
    event->accept();
    // Ends the event loop even when another top-level window (a box) is still up;
    // before the loop has started this does nothing and main() returns on its own.
    QCoreApplication::quit();
}

void MainWindow::paintEvent(QPaintEvent*) {
    // A pale green ground with a band behind the toolbar row.
    QPainter p(this);
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, kGroundTop);
    ground.setColorAt(1, kGroundBottom);
    p.fillRect(rect(), ground);
    // The band covers rows 42 to 69, under the toolbar; the two edge lines sit just above and
    // below it, at rows 41 and 70.
    p.fillRect(QRect(0, 42, width(), 28), kBand);
    p.fillRect(QRect(0, 41, width(), 1), kBandEdge);
    p.fillRect(QRect(0, 70, width(), 1), kBandEdge);
}

void MainWindow::bring_to_front() {
    // showNormal restores a minimised window; raise and activateWindow then put it in front.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

}  // namespace qinghe
