/*
 * Turns a correction into dialog boxes: ask_correction_reason collects a non-blank reason before
 * the correction runs, and tell_correction maps each Correction result to exactly one box,
 * returning true only for Done.
 */
#include "ui/correction_boxes.h"

#include "store/core/text_forms.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/write_failure.h"

namespace qinghe {

std::optional<std::string> ask_correction_reason(Dialogs& dialogs, const QString& title) {
    InputRequest request;
    request.title = title;
    request.prompt = QString::fromUtf8("请输入原因（必填）：");
    const std::optional<QString> answer = dialogs.input(request);
    if (!answer) return std::nullopt;
    const std::string reason = answer->toStdString();
    // A reason of spaces only, such as "  ", counts as none; any other reason is returned with its
    // spaces kept.
    if (remove_spaces(reason).empty()) {
        dialogs.warning(QString::fromUtf8("请输入原因！"));
        return std::nullopt;
    }
    return reason;
}

bool tell_correction(Dialogs& dialogs, const CorrectionDone& result, const char* done, const char* failed) {
    switch (result.result) {
        case Correction::Done: dialogs.information(QString::fromUtf8(done)); return true;
        case Correction::NoReason: dialogs.warning(QString::fromUtf8("请输入原因！")); return false;
        case Correction::NotFound:
            dialogs.warning(QString::fromUtf8("没有找到这条记录，可能已被更正或撤销！"));
            return false;
        case Correction::BelowUsed:
            dialogs.warning(QString::fromUtf8("课时不能少于已用的课时！"));
            return false;
        // result.missing is dereferenced, so a Missing result must carry the file name.
        case Correction::Missing: show_missing_file(dialogs, *result.missing); return false;
        case Correction::Failed: dialogs.error(with_write_problem(failed, result.problem)); return false;
    }
    // Reached only for a value outside the enumerators, which counts as not made.
    return false;
}

}  // namespace qinghe
