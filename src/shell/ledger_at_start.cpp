// The ledger of an older school's data folder, made at its first start.
#include "shell/main_window.h"
#include "store/core/layouts.h"
#include "store/ledger_start.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"

namespace qinghe {

// Runs prepare_ledger on the current folder. Present shows nothing, and Created says once that an
// empty ledger was made. Lost gives the missing-file box and Failed an error with the problem
// text. In every case it returns, and start-up goes on.
void MainWindow::prepare_change_ledger() {
    const LedgerStart start = prepare_ledger(".");
    switch (start.state) {
        case LedgerAtStart::Present: return;
        case LedgerAtStart::Created:
            dialogs_.information(QString::fromUtf8(
                "这份数据还没有变更记录，已建立空的变更记录（变更记录.edb）。\n"
                "从现在起，每一次课时和学生名册的变更都记在其中。"));
            return;
        case LedgerAtStart::Lost: show_missing_file(dialogs_, kLedgerLayout); return;
        case LedgerAtStart::Failed:
            dialogs_.error(QString::fromUtf8("无法建立变更记录！\n") + QString::fromStdString(start.problem));
            return;
    }
}

}  // namespace qinghe
