// The busy cursor of a long search: only once the delay has passed, and gone after.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "query/busy_cursor.h"

namespace qinghe::testing {
namespace {

bool busy_shown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

TEST(BusyCursor, ShownOnlyAfterTheDelayAndTakenAwayAtTheEnd) {
    {
        BusyCursor quick(std::chrono::hours(1));
        for (int i = 0; i < 1000; ++i) quick.tick();
        quick.check();
        EXPECT_FALSE(busy_shown());
    }
    {
        BusyCursor slow(std::chrono::milliseconds(0));
        for (int i = 0; i < 1000; ++i) slow.tick();
        EXPECT_TRUE(busy_shown());
        slow.end();
        EXPECT_FALSE(busy_shown());
        // Once ended, later ticks do not bring it back.
        slow.check();
        EXPECT_FALSE(busy_shown());
    }
    {
        BusyCursor slow(std::chrono::milliseconds(0));
        slow.check();
        EXPECT_TRUE(busy_shown());
    }
    EXPECT_FALSE(busy_shown());  // the destructor took it away
}

}  // namespace
}  // namespace qinghe::testing
