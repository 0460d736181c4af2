// correct_until_killed FOLDER RECHARGE_ID FIRST: the writer that the killed-corrector
// tests kill, or whose server they stop. In the data folder FOLDER, for n = FIRST,
// FIRST+1, ...: checks student 1 in for day n, undoes that check-in, and sets the
// recharge's hours to 1000 + n % 3, each one desk action with its ledger entry;
// reports -1 once started, then n (a native int) once all three have returned.
// The exit status says which action was refused or failed first: 3 the check-in, 4
// finding it, 6 its undo, 7 the correction.
#include <unistd.h>

#include <cstdlib>

#include "store/corrections.h"
#include "store/desk_actions.h"

namespace {

bool report(int n) { return write(STDOUT_FILENO, &n, sizeof n) == sizeof n; }

}  // namespace

int main(int argc, char** argv) {
    using namespace qinghe;
    if (argc != 4 || chdir(argv[1]) != 0) return 2;
    const int64_t recharge = std::atoll(argv[2]);
    if (!report(-1)) return 5;
    for (int n = std::atoi(argv[3]);; ++n) {
        const DateTime at{make_datetime(2024, 1, 1).seconds + int64_t{86400} * n};
        if (check_in({1, "学生", "男", "英语", at}) != CheckInResult::CheckedIn) return 3;
        const auto id = find_check_in_id(1, "英语", at, false);
        if (!id) return 4;
        if (undo_check_in(*id, "点错了", at) != Correction::Done) return 6;
        if (correct_recharge(recharge, 1000 + n % 3, "更正", at) != Correction::Done) return 7;
        if (!report(n)) return 5;
    }
}
