#pragma once
// The boxes of a correction (an undone check-in, a corrected recharge): asking for
// the reason it needs, and telling how it went.
#include <QString>
#include <optional>
#include <string>

#include "store/corrections.h"

namespace qinghe {

class Dialogs;

// Asks for the reason, with the title of the correction; nothing on Cancel, and a
// warning and nothing for a reason of spaces only.
std::optional<std::string> ask_correction_reason(Dialogs& dialogs, const QString& title);

// The box for what the correction came to; `done` for a correction made, `failed` as
// the first line when a write failed. True when it was made.
bool tell_correction(Dialogs& dialogs, const CorrectionDone& result, const char* done, const char* failed);

}  // namespace qinghe
