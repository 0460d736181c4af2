// qinghe: works on the record files of its current folder. Its one argument,
// --version, prints the version and ends.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "checkin/checkin_window.h"
#include "query/query_window.h"
#include "recharge/recharge_window.h"
#include "settings/settings_window.h"
#include "shell/main_window.h"
#include "shell/single_copy.h"
#include "students/student_window.h"
#include "ui/backup_warning.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/fatal_box.h"
#include "ui/qt_translations.h"
#include "ui/server_problem_box.h"
#include "ui/server_wait.h"
#include "ui/widgets.h"

namespace {

template <typename Window>
qinghe::FeatureFactory factory() {
    return [](qinghe::AppContext& context) -> qinghe::FeatureWindow* { return new Window(context); };
}

qinghe::SingleCopy* single_copy = nullptr;

// "关闭" ends the process at once. Every record change is already in its file, so
// nothing is lost by not unwinding the windows; the data folder is given up first.
void end_process(int status) {
    if (single_copy != nullptr) single_copy->release();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that it needs no display.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("qinghe %s\n", QINGHE_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    qinghe::apply_application_font();
    qinghe::install_qt_translation();
    qinghe::install_fatal_error_box();
    qinghe::install_server_problem_box();
    qinghe::install_server_wait();

    qinghe::QtDialogs dialogs;
    // A second copy on the same data folder brings the first to the front and ends.
    qinghe::SingleCopy single(QDir::currentPath());
    switch (single.claim()) {
        case qinghe::SingleCopy::Claim::Ours: break;
        case qinghe::SingleCopy::Claim::OtherWoken: return 0;
        case qinghe::SingleCopy::Claim::OtherSilent:
            dialogs.warning(QString::fromUtf8("青禾班务通已经在这个数据文件夹中运行（%1），但它没有响应。\n"
                                              "请先关闭它，再启动本程序。")
                                .arg(QDir::currentPath()));
            return 0;
    }
    single_copy = &single;
    qinghe::SystemClock clock;
    // The data folder is the working directory; its files are backed up once a day.
    std::error_code ec;
    qinghe::start_daily_backup(std::filesystem::current_path(ec), clock, dialogs);
    qinghe::MainWindow window(dialogs, clock, end_process);
    window.set_factory(qinghe::Feature::CheckIn, factory<qinghe::CheckInWindow>());
    window.set_factory(qinghe::Feature::Recharge, factory<qinghe::RechargeWindow>());
    window.set_factory(qinghe::Feature::Students, factory<qinghe::StudentWindow>());
    window.set_factory(qinghe::Feature::Query, factory<qinghe::QueryWindow>());
    window.set_factory(qinghe::Feature::Settings, factory<qinghe::SettingsWindow>());

    // Cancel at the login prompt: the process ends without entering the event loop.
    if (!window.created()) return 0;
    QObject::connect(&single, &qinghe::SingleCopy::woken, &window, &qinghe::MainWindow::bring_to_front);
    window.show();
    return app.exec();
}
