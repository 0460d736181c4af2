/*
 * Registers a presenter that shows each server problem text in a modal error box, or writes it to
 * standard error when no QApplication runs.
 */
#include "ui/server_problem_box.h"

#include <QApplication>
#include <cstdio>

#include "store/core/server_problems.h"
#include "ui/message_box.h"

namespace qinghe {

void install_server_problem_box() {
    set_server_problem_presenter([](const std::string& text) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return;
        }
        run_message_box(*make_message_box(MessageKind::Error, QString::fromStdString(text)));
    });
}

}  // namespace qinghe
