/*
 * Injects I/O failures into SQLite for fault tests. install swaps the unix layer's pwrite64,
 * write, pread64, read and unlink system calls for wrappers. It also registers a pass-through file
 * layer, made the default, whose xSync can fail. Every wrapper asks fail_this whether this
 * numbered call of its kind should fail, using one shared Injection record. arm chooses the kind,
 * the call number and whether failures persist, and resets the counts that calls and failures
 * report. try_failure_points reruns a change with run(1), run(2), ... until run returns false.
 */
#include "failing_io.h"

#include <errno.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace qinghe::faults {
namespace {

// The single armed injection shared by every wrapper. calls counts only calls of the armed kind
// since arm, and failures counts those made to fail.
struct Injection {
    bool armed = false;
    IoCall call = IoCall::Write;
    int fail_at = 0;
    bool keep_failing = false;
    int calls = 0;
    int failures = 0;
};
Injection injection;

// True when this call of the given kind is to fail.
bool fail_this(IoCall call) {
    if (!injection.armed || injection.call != call) return false;
    const int n = ++injection.calls;
    // With fail_at 3 and keep_failing false, calls 1 and 2 pass, call 3 fails, and later calls
    // pass. With keep_failing, call 3 and every later call fail.
    const bool fail = n == injection.fail_at || (injection.keep_failing && n > injection.fail_at);
    if (fail) ++injection.failures;
    return fail;
}

// Persistent write failures report ENOSPC, like a full disk, and single ones report EIO, matching
// the descriptions in write_failure_modes.
int failure_errno() { return injection.keep_failing ? ENOSPC : EIO; }

// --- the write system calls of the unix layer --------------------------------------

using Pwrite64 = ssize_t (*)(int, const void*, size_t, off_t);
using Write = ssize_t (*)(int, const void*, size_t);
// The original system calls, taken from the unix layer before replacement; each wrapper forwards
// to them when not failing.
Pwrite64 real_pwrite64 = nullptr;
Write real_write = nullptr;

ssize_t failing_pwrite64(int fd, const void* buf, size_t n, off_t offset) {
    if (fail_this(IoCall::Write)) {
        errno = failure_errno();
        return -1;
    }
    return real_pwrite64(fd, buf, n, offset);
}

ssize_t failing_write(int fd, const void* buf, size_t n) {
    if (fail_this(IoCall::Write)) {
        errno = failure_errno();
        return -1;
    }
    return real_write(fd, buf, n);
}

// --- the read system calls -----------------------------------------------------------

using Pread64 = ssize_t (*)(int, void*, size_t, off_t);
using Read = ssize_t (*)(int, void*, size_t);
Pread64 real_pread64 = nullptr;
Read real_read = nullptr;

// Read failures always report EIO, whether single or persistent.
ssize_t failing_pread64(int fd, void* buf, size_t n, off_t offset) {
    if (fail_this(IoCall::Read)) {
        errno = EIO;
        return -1;
    }
    return real_pread64(fd, buf, n, offset);
}

ssize_t failing_read(int fd, void* buf, size_t n) {
    if (fail_this(IoCall::Read)) {
        errno = EIO;
        return -1;
    }
    return real_read(fd, buf, n);
}

using Unlink = int (*)(const char*);
Unlink real_unlink = nullptr;

int failing_unlink(const char* path) {
    if (fail_this(IoCall::Unlink)) {
        errno = EIO;
        return -1;
    }
    return real_unlink(path);
}

// --- a pass-through file layer whose xSync can fail --------------------------------

struct FaultyFile {
    // base must be the first member so that a sqlite3_file pointer handed back by SQLite can be
    // cast to FaultyFile.
    sqlite3_file base;
    // The real file lives in the same block SQLite allocates, which szOsFile sizes to hold both
    // structs.
    sqlite3_file* real;  // the unix layer's file, allocated right after this struct
};

sqlite3_vfs* unix_vfs = nullptr;
sqlite3_vfs faulty_vfs;
sqlite3_io_methods faulty_methods;

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->real; }
const sqlite3_io_methods* m(sqlite3_file* f) { return real_of(f)->pMethods; }

int x_close(sqlite3_file* f) { return m(f)->xClose(real_of(f)); }
int x_read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return m(f)->xRead(real_of(f), p, n, o); }
int x_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) { return m(f)->xWrite(real_of(f), p, n, o); }
int x_truncate(sqlite3_file* f, sqlite3_int64 size) { return m(f)->xTruncate(real_of(f), size); }
int x_sync(sqlite3_file* f, int flags) {
    // A failing sync returns SQLITE_IOERR_FSYNC without calling the real xSync, so nothing is
    // flushed for that call.
    if (fail_this(IoCall::Sync)) return SQLITE_IOERR_FSYNC;
    return m(f)->xSync(real_of(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return m(f)->xFileSize(real_of(f), size); }
int x_lock(sqlite3_file* f, int level) { return m(f)->xLock(real_of(f), level); }
int x_unlock(sqlite3_file* f, int level) { return m(f)->xUnlock(real_of(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) { return m(f)->xCheckReservedLock(real_of(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) { return m(f)->xFileControl(real_of(f), op, arg); }
int x_sector_size(sqlite3_file* f) { return m(f)->xSectorSize(real_of(f)); }
int x_device(sqlite3_file* f) { return m(f)->xDeviceCharacteristics(real_of(f)); }
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    return m(f)->xShmMap(real_of(f), region, size, extend, p);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) { return m(f)->xShmLock(real_of(f), offset, n, flags); }
void x_shm_barrier(sqlite3_file* f) { m(f)->xShmBarrier(real_of(f)); }
int x_shm_unmap(sqlite3_file* f, int del) { return m(f)->xShmUnmap(real_of(f), del); }
int x_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return m(f)->xFetch(real_of(f), o, n, p); }
int x_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return m(f)->xUnfetch(real_of(f), o, p); }

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = reinterpret_cast<FaultyFile*>(file);
    // f + 1 points just past this struct, inside the block that szOsFile made large enough for the
    // unix layer's file.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = unix_vfs->xOpen(unix_vfs, name, f->real, flags, out_flags);
    // SQLite closes a file only when it has methods.
    f->base.pMethods = f->real->pMethods ? &faulty_methods : nullptr;
    return rc;
}

bool install_faulty_vfs() {
    // Version 3 of the method table includes the shared-memory and fetch methods; all of them
    // forward unchanged except xSync.
    faulty_methods = sqlite3_io_methods{3,          x_close,          x_read,         x_write,    x_truncate,
                                        x_sync,     x_file_size,      x_lock,         x_unlock,   x_check_reserved,
                                        x_file_control, x_sector_size, x_device,      x_shm_map,  x_shm_lock,
                                        x_shm_barrier,  x_shm_unmap,   x_fetch,       x_unfetch};
    // Copying the unix layer keeps its xDelete, xAccess and other methods. pNext is cleared
    // because sqlite3_vfs_register links the layer itself, and the name must differ from "unix".
    faulty_vfs = *unix_vfs;
    faulty_vfs.pNext = nullptr;
    faulty_vfs.zName = "qinghe-faulty";
    faulty_vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + unix_vfs->szOsFile;
    faulty_vfs.xOpen = x_open;
    // The default from now on, so RecordStore's connections go through it.
    return sqlite3_vfs_register(&faulty_vfs, 1) == SQLITE_OK;
}

}  // namespace

bool FailingIo::install(std::string& why_not) {
    // unix_vfs is set only after the system calls are replaced. Installing again would otherwise
    // fetch the wrappers as the real calls and make them forward to themselves.
    if (unix_vfs) return true;
    // sqlite3_initialize registers SQLite's built-in layers, so sqlite3_vfs_find can return the
    // unix one.
    sqlite3_initialize();
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || !vfs->xGetSystemCall || !vfs->xSetSystemCall) {
        why_not = "SQLite has no unix file layer with replaceable system calls";
        return false;
    }
    // Debian's SQLite writes with pwrite64; write is there too (for the rare write
    // without an offset). A build that used pwrite instead would not be tested here.
    real_pwrite64 = reinterpret_cast<Pwrite64>(vfs->xGetSystemCall(vfs, "pwrite64"));
    real_write = reinterpret_cast<Write>(vfs->xGetSystemCall(vfs, "write"));
    real_unlink = reinterpret_cast<Unlink>(vfs->xGetSystemCall(vfs, "unlink"));
    real_pread64 = reinterpret_cast<Pread64>(vfs->xGetSystemCall(vfs, "pread64"));
    real_read = reinterpret_cast<Read>(vfs->xGetSystemCall(vfs, "read"));
    // A null pointer here means the unix layer has no system call under that name, so no failures
    // could be injected through it.
    if (!real_pwrite64 || !real_write || !real_unlink || !real_pread64 || !real_read) {
        why_not = "SQLite's unix file layer does not read and write with pread64/pwrite64 and read/write, or has no "
                  "unlink";
        return false;
    }
    if (vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(failing_pwrite64)) != SQLITE_OK ||
        vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(failing_write)) != SQLITE_OK ||
        vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(failing_unlink)) != SQLITE_OK ||
        vfs->xSetSystemCall(vfs, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(failing_pread64)) != SQLITE_OK ||
        vfs->xSetSystemCall(vfs, "read", reinterpret_cast<sqlite3_syscall_ptr>(failing_read)) != SQLITE_OK) {
        why_not = "xSetSystemCall refused the replacement";
        return false;
    }
    unix_vfs = vfs;
    if (!install_faulty_vfs()) {
        why_not = "cannot register the failing-sync file layer";
        return false;
    }
    return true;
}

// Re-arming starts the call and failure counts from zero.
void FailingIo::arm(IoCall call, int fail_at, bool keep_failing) {
    injection = Injection{true, call, fail_at, keep_failing, 0, 0};
}

// Only the armed flag is cleared, so calls() and failures() can still be read after disarming.
void FailingIo::disarm() { injection.armed = false; }
int FailingIo::calls() { return injection.calls; }
int FailingIo::failures() { return injection.failures; }

const std::vector<FailureMode>& write_failure_modes() {
    // Each of the three call kinds is tried both failing once and failing persistently.
    static const std::vector<FailureMode> modes = {
        {IoCall::Write, false, "one write fails (EIO)"},
        {IoCall::Write, true, "every write from then on fails (ENOSPC)"},
        {IoCall::Sync, false, "one sync fails"},
        {IoCall::Sync, true, "every sync from then on fails"},
        {IoCall::Unlink, false, "deleting a journal fails once"},
        {IoCall::Unlink, true, "deleting journals keeps failing"},
    };
    return modes;
}

// run(k) is expected to arm a failure at call k and return false once the change no longer reaches
// call k. The loop stops at the first test failure, and gives up after 1000 points.
bool try_failure_points(const std::string& what, const std::function<bool(int k)>& run) {
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE(what + ", failing call " + std::to_string(k));
        if (!run(k)) break;
        if (::testing::Test::HasFailure()) return false;
        if (k >= 1000) {
            ADD_FAILURE() << "the change never gets past its failures";
            return false;
        }
    }
    // k - 1 failure points were tried; a change makes at least one such call.
    EXPECT_GT(k, 1) << what << ": no call to fail";
    // Prints how many failure points each change was tried with, so the coverage shows up in the
    // test output.
    std::printf("%-75s %3d failure points\n", what.c_str(), k - 1);
    return true;
}

}  // namespace qinghe::faults
