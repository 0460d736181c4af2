#pragma once
// Failures injected inside SQLite's unix file layer: the read and write system calls
// it uses and the unlink that deletes a journal, the commit point (all replaced through
// xSetSystemCall), and the syncs of its files (through a pass-through file layer made
// the default, since the unix layer calls fsync directly).
#include <string>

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

}  // namespace qinghe::faults
