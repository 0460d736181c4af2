// charge_until_killed CHECKINS RECHARGES FIRST: the writer that the killed joint-writer
// test kills. Reports -1 on standard output once started, then checks in records FIRST,
// FIRST+1, ... (check_in_numbered: a check-in record and the hour it charges, in one
// commit over both files) and reports each number (a native int) once its commit has
// returned. Exit status 3: the files would not open; 4: the change failed;
// 6: RECHARGES has not exactly one record of student 1.
#include <unistd.h>

#include <cstdlib>

#include "numbered_check_in.h"

namespace {

bool report(int n) { return write(STDOUT_FILENO, &n, sizeof n) == sizeof n; }

}  // namespace

int main(int argc, char** argv) {
    using qinghe::faults::NumberedCheckIn;
    if (argc != 4) return 2;
    if (!report(-1)) return 5;
    for (int n = std::atoi(argv[3]);; ++n) {
        switch (qinghe::faults::check_in_numbered(argv[1], argv[2], n)) {
            case NumberedCheckIn::Committed: break;
            case NumberedCheckIn::NotOpened: return 3;
            case NumberedCheckIn::Failed: return 4;
            case NumberedCheckIn::NoChargedRecord: return 6;
        }
        if (!report(n)) return 5;
    }
}
