#include "ui/fatal_box.h"

#include <QApplication>
#include <cstdio>

#include "store/core/fatal.h"
#include "ui/message_box.h"

namespace qinghe {

void install_fatal_error_box() {
    set_fatal_presenter([](const std::string& text) {
        // Without a widget application there is nothing to show a box with.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return;
        }
        run_message_box(*make_fatal_error_box(QString::fromStdString(text)));
    });
}

}  // namespace qinghe
