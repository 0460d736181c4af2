// main() of the window tests: a QApplication on the offscreen platform, with a screen
// large enough for every window as drawn (Qt's own offscreen screen is 800 x 800,
// lower than a feature window under the main window).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "ui/widgets.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests, as the build does to register them, runs none of them: no
    // application then, which would leave Qt's runtime folder behind in /tmp.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    const char* platform = getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::strcmp(platform, "offscreen") == 0)
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QINGHE_TEST_SCREEN_CONFIG, 1);
    // Qt's private runtime folder, which it would otherwise make in /tmp and leave
    // there: one in the build tree, private as Qt wants it.
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        ::mkdir(QINGHE_TEST_RUNTIME_DIR, 0700);
        setenv("XDG_RUNTIME_DIR", QINGHE_TEST_RUNTIME_DIR, 1);
    }
    QApplication app(argc, argv);
    qinghe::apply_application_font();
    return RUN_ALL_TESTS();
}
