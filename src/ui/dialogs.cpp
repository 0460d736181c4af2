#include "ui/dialogs.h"

#include "ui/input_box.h"
#include "ui/message_box.h"

namespace qinghe {

void QtDialogs::error(const QString& text) {
    run_message_box(*make_message_box(MessageKind::Error, text));
}

void QtDialogs::warning(const QString& text) {
    run_message_box(*make_message_box(MessageKind::Warning, text));
}

void QtDialogs::information(const QString& text) {
    run_message_box(*make_message_box(MessageKind::Information, text));
}

bool QtDialogs::question(const QString& text) {
    return run_message_box(*make_message_box(MessageKind::Question, text));
}

std::optional<QString> QtDialogs::input(const InputRequest& request) {
    return InputBox::ask(request);
}

}  // namespace qinghe
