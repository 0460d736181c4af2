#include "store/sqlite/file_connection.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qinghe {
namespace {

struct Idle {
    sql::Database db;
    bool has_filter_functions = false;
};

// A handful covers every file a handler has open at once.
constexpr size_t kMostIdle = 4;

std::mutex pool_mutex;
std::vector<Idle>& pool() {
    static std::vector<Idle> idle;  // closed at exit
    return idle;
}

}  // namespace

bool FileConnection::attach(const std::string& path) {
    {
        const std::lock_guard lock(pool_mutex);
        if (!pool().empty()) {
            Idle& last = pool().back();
            db_ = std::move(last.db);
            has_filter_functions_ = last.has_filter_functions;
            pool().pop_back();
        }
    }
    // Without SQLITE_OPEN_CREATE: the attached file takes the connection's flags, and
    // a record file is never created by opening it.
    if (!db_.is_open() && !db_.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)) return false;
    sql::Statement st;
    if (!st.prepare(db_, std::string("ATTACH DATABASE ?1 AS ") + kRecordSchema) || !st.bind_text(1, path))
        return false;
    // The statement is kept until the error has been read.
    attached_ = st.step() == sql::Statement::Step::Done;
    return attached_;
}

FileConnection::~FileConnection() {
    if (!db_.is_open()) return;
    if (attached_) {
        if (db_.in_transaction()) db_.execute("ROLLBACK");
        // A connection that cannot let go of its file is closed instead.
        if (!db_.execute((std::string("DETACH DATABASE ") + kRecordSchema).c_str())) return;
    }
    const std::lock_guard lock(pool_mutex);
    if (pool().size() < kMostIdle) pool().push_back({std::move(db_), has_filter_functions_});
}

}  // namespace qinghe
