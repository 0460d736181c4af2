#include "bench_support.h"

#include <QApplication>

namespace qinghe {

void ensure_offscreen_application() {
    // Another benchmark file, or a benchmark run earlier, may have made it already.
    if (QApplication::instance() != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Without a runtime folder Qt makes /tmp/runtime-<user> and leaves it there; this
    // one goes at exit.
    static TempFolder runtime("qinghe-bench-runtime");
    if (runtime.made()) setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 0);
    static int argc = 1;
    static char name[] = "qinghe-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // kept until exit
}

}  // namespace qinghe
