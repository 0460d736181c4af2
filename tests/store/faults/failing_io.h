#pragma once
// Failures injected inside SQLite's unix file layer: the read and write system calls
// it uses and the unlink that deletes a journal, the commit point (all replaced through
// xSetSystemCall), and the syncs of its files (through a pass-through file layer made
// the default, since the unix layer calls fsync directly).
#include <functional>
#include <string>
#include <vector>

namespace qinghe::faults {

enum class IoCall { Write, Sync, Unlink, Read };

// While armed, counts the calls of one kind and fails the k-th of them, or the k-th
// and every later one (a full disk stays full).
class FailingIo {
public:
    // Installs the replacements once per process; false when SQLite's unix layer does
    // not offer them.
    static bool install(std::string& why_not);

    static void arm(IoCall call, int fail_at, bool keep_failing);
    static void disarm();
    // Calls of the armed kind since arm(), and how many of them were failed.
    static int calls();
    static int failures();
};

// One way for a commit's calls to fail: which kind, and whether it keeps failing once
// it has started.
struct FailureMode {
    IoCall call;
    bool keep_failing;
    const char* name;
};

// Writes, syncs and journal deletions, each failing once or from then on.
const std::vector<FailureMode>& write_failure_modes();

// Tries every failure point of one mode: `run(k)` runs the change with the k-th call
// failing, checks the outcome and returns whether any call failed; k counts up until
// a run meets no failure, and the number of points is printed under `what`. Returns
// false once a run has broken an expectation (one broken point tells enough) or when
// the failures never end.
bool try_failure_points(const std::string& what, const std::function<bool(int k)>& run);

}  // namespace qinghe::faults
