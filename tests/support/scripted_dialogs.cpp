/*
 * Stands in for the real dialogs with a script. The expect_* calls append steps in order. Each
 * shown box is first logged in shown_, then take() pops the next step and compares its kind, its
 * text and, for failed writes, the place on the second line. A matching step supplies the answer.
 * A missing or mismatched step fails the test, and the box then gets false or Cancel. The
 * destructor reports steps never reached.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace qinghe::testing {
namespace {

const char* kind_name(BoxKind k) {
    switch (k) {
        case BoxKind::Error: return "error box";
        case BoxKind::Warning: return "warning box";
        case BoxKind::Information: return "information box";
        case BoxKind::Question: return "question box";
        case BoxKind::Confirmation: return "confirmation box";
        case BoxKind::Input: return "input box";
        case BoxKind::SaveFile: return "save-file dialog";
        case BoxKind::OpenFile: return "open-file dialog";
    }
    // Reached only for a value outside the listed enumerators.
    return "box";
}

}  // namespace

ScriptedDialogs::~ScriptedDialogs() { verify(); }

ScriptedDialogs& ScriptedDialogs::expect_error(const QString& text) {
    // The fields in brace order are kind, text, ok, answer and first_line_only; place is left
    // empty.
    script_.push_back({BoxKind::Error, text, true, std::nullopt});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::expect_missing_file(const QString& message) {
    // The fifth field, first_line_only, is true, so only the message line is compared.
    script_.push_back({BoxKind::Error, message, true, std::nullopt, true});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::expect_failed_write(const QString& message, const QString& place) {
    // place is the last member and cannot be given in the braces after first_line_only was left
    // out, so it is set here.
    Step step{BoxKind::Error, message, true, std::nullopt, true};
    step.place = place;
    script_.push_back(step);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::expect_warning(const QString& text) {
    script_.push_back({BoxKind::Warning, text, true, std::nullopt});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::expect_information(const QString& text) {
    script_.push_back({BoxKind::Information, text, true, std::nullopt});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::expect_question(const QString& text, bool ok) {
    script_.push_back({BoxKind::Question, text, ok, std::nullopt});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::expect_confirmation(const QString& text, bool yes) {
    script_.push_back({BoxKind::Confirmation, text, yes, std::nullopt});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::expect_input(const QString& title, std::optional<QString> answer) {
    // ok only records whether an answer was given; input returns the optional itself.
    script_.push_back({BoxKind::Input, title, answer.has_value(), std::move(answer)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_save_file(const QString& proposed_name,
                                                   std::optional<QString> answer) {
    // The step holds only the file name, because save_file compares the last part of the proposed
    // path.
    script_.push_back({BoxKind::SaveFile, proposed_name, answer.has_value(), std::move(answer)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_open_file(const QString& title, std::optional<QString> answer) {
    script_.push_back({BoxKind::OpenFile, title, answer.has_value(), std::move(answer)});
    return *this;
}

void ScriptedDialogs::verify() {
    for (const Step& s : script_) {
        ADD_FAILURE() << "expected " << kind_name(s.kind) << " \"" << s.text.toStdString()
                      << "\" was never shown";
    }
    // Cleared so that the destructor's own verify does not report the same steps again.
    script_.clear();
}

const ScriptedDialogs::Step* ScriptedDialogs::take(BoxKind kind, const QString& text) {
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << kind_name(kind) << " \"" << text.toStdString() << "\"";
        return nullptr;
    }
    // The front step is popped even when it does not match, so one wrong box uses up a step. It is
    // copied into current_ so that the returned pointer stays valid until the next take.
    current_ = script_.front();
    script_.pop_front();
    // For "没有找到学生数据库！\n/d/学生.edb\n…" only "没有找到学生数据库！" is compared.
    const QString compared = current_.first_line_only ? text.section(QLatin1Char('\n'), 0, 0) : text;
    // section from index 1 to the end returns every line after the first, not just the second.
    const QString second_line = text.section(QLatin1Char('\n'), 1);
    const QString place_prefix = current_.place + QString::fromUtf8("：");
    // With place "/d/学生.edb", the second line must start with "/d/学生.edb：" and have at least one
    // more character. An empty place skips this check.
    const bool place_ok = current_.place.isEmpty() ||
                          (second_line.startsWith(place_prefix) && second_line.size() > place_prefix.size());
    if (current_.kind != kind || current_.text != compared || !place_ok) {
        ADD_FAILURE() << "expected " << kind_name(current_.kind) << " \""
                      << current_.text.toStdString() << "\" but " << kind_name(kind) << " \""
                      << text.toStdString() << "\" was shown";
        return nullptr;
    }
    return &current_;
}

void ScriptedDialogs::error(const QString& text) {
    // shown_ is filled before take, so unexpected or mismatched boxes are logged too.
    shown_.push_back({BoxKind::Error, text, {}, {}});
    take(BoxKind::Error, text);
}
void ScriptedDialogs::warning(const QString& text) {
    shown_.push_back({BoxKind::Warning, text, {}, {}});
    take(BoxKind::Warning, text);
}
void ScriptedDialogs::information(const QString& text) {
    shown_.push_back({BoxKind::Information, text, {}, {}});
    take(BoxKind::Information, text);
}
bool ScriptedDialogs::question(const QString& text) {
    shown_.push_back({BoxKind::Question, text, {}, {}});
    const Step* s = take(BoxKind::Question, text);
    // With no matching step the question is answered false.
    return s && s->ok;
}
bool ScriptedDialogs::confirm(const QString& text) {
    shown_.push_back({BoxKind::Confirmation, text, {}, {}});
    const Step* s = take(BoxKind::Confirmation, text);
    // An unexpected one is answered "否": nothing is removed unasked.
    return s && s->ok;
}
std::optional<QString> ScriptedDialogs::input(const InputRequest& request) {
    // The request is kept so that a test can check the prompt's other settings.
    shown_.push_back({BoxKind::Input, request.title, request, {}});
    const Step* s = take(BoxKind::Input, request.title);
    // An unexpected prompt is cancelled so that a loop asking again cannot hang.
    if (!s) return std::nullopt;
    return s->answer;
}

std::optional<QString> ScriptedDialogs::save_file(const SaveFileRequest& request) {
    // "/home/x/成绩.xlsx" gives "成绩.xlsx"; a path without '/' is kept whole.
    const QString name = request.proposed_path.section(QLatin1Char('/'), -1);
    shown_.push_back({BoxKind::SaveFile, name, {}, request});
    const Step* s = take(BoxKind::SaveFile, name);
    if (!s) return std::nullopt;
    return s->answer;
}

std::optional<QString> ScriptedDialogs::open_file(const OpenFileRequest& request) {
    // Only the title is logged; the open request itself is not kept in shown_.
    shown_.push_back({BoxKind::OpenFile, request.title, {}, {}});
    const Step* s = take(BoxKind::OpenFile, request.title);
    if (!s) return std::nullopt;
    return s->answer;
}

}  // namespace qinghe::testing
