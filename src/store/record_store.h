#pragma once
// RecordStore: open record files, one current file, a cursor on one record.
//
// Every operation but open_file works on the current file (the most recently opened
// file that is still open). The cursor stands on a record or at the end. Every change
// is committed durably before the operation returns; an input/output failure makes
// a change return false and leaves the file and the cursor as they were. A read that
// fails (a damaged page, an input/output error, a lock held past the busy timeout) is
// never taken for the end of the records: it is fatal, and the box names the file.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/datetime.h"
#include "store/core/file_names.h"
#include "store/core/filter.h"
#include "store/core/open_errors.h"
#include "store/core/value.h"

namespace qinghe {

class RecordBackend;
namespace sqlite {
class RecordTable;
}

class RecordStore {
public:
    RecordStore();
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Completes the name with ".edb" when its last component has no "." (a name
    // ending in "." gets "edb"), resolves it against the working directory, and
    // opens it as the current file with the cursor on its first record. Fails on an
    // empty name, a missing file, a file that is not a record file, a file that is
    // already open, or a file named as one of the five ("学生.edb") whose fields are
    // not that file's layout; a failed open changes nothing. In a data folder that
    // holds a connection file (数据库连接.conf) the name stands for a table on that
    // PostgreSQL server instead, opened with the same rules.
    bool open_file(const std::string& name);
    // Why the last open_file of this thread failed (failure None after a success): a
    // missing, unreadable, damaged or foreign file, one of the five files whose fields
    // are not those its name calls for, or a server that refused or was not reached.
    static const OpenError& last_open_error();
    // Why the last change of this thread that failed on its file failed: the file (or
    // the server) and the reason, as one line for the box under the action's message
    // ("…/充值.edb：文件是只读的，或没有写入的权限（SQLite：…）"). Empty after a change
    // that succeeded; kept after the file is closed.
    static const std::string& last_write_problem();
    // Whether a read of this store failed (on a server: the connection died and could
    // not be made again, or the server refused) since it was made; a failed read ends
    // a walk as if the records ended, so a list read through this store is not shown
    // when this is true. It also makes the failure the thread's last_open_error, with
    // the server and the reason, for the box that says so.
    bool read_failed();
    // Sets what last_write_problem says, for a change made outside a RecordStore (a
    // joint change over several files), so that the windows tell of it the same way.
    static void note_write_problem(std::string problem);
    // Closes the current file; afterwards no file is current.
    void close_file();
    bool has_current_file() const;

    // Records of the current file, marked ones included; 0 with no current file.
    int64_t record_count();
    void go_first();
    // One record forward; false (cursor unchanged) at the end.
    bool skip();
    // The named field (letter case ignored) of the record under the cursor; the empty
    // value of the field's kind at the end. Fatal with no current file or no such field.
    Value read_field(std::string_view name);

    // The caller's kind checks: fatal when the value read is not of the expected kind.
    bool read_bool(std::string_view name);
    std::string read_text(std::string_view name);
    DateTime read_datetime(std::string_view name);
    double read_number(std::string_view name);  // any numeric kind, widened
    // Any kind turned into the text a window shows; checks nothing.
    std::string read_display(std::string_view name);

    // The id of the record under the cursor (its lasting place in file order, the id
    // ledger entries name it by); 0 at the end or with no current file.
    int64_t record_id();

    // Tells the current file which fields the reads that follow will ask for (names as
    // read_field takes them; unknown names are passed over), so that its scans fetch
    // only those. Changes no result: a read of any other field still gets its value,
    // though from then on every field is fetched again. Lasts until the file is closed.
    void fetch_only(std::initializer_list<std::string_view> names);

    // Positional values; add fills left-out fields with empty values and moves the
    // cursor onto the new record; modify keeps left-out fields. All-or-nothing kind test.
    bool add_record(const std::vector<Value>& values);
    bool modify_record(const std::vector<std::optional<Value>>& values);
    // modify_record for one field named as read_field names it; false for a field the
    // file does not have, a value of another kind, or the cursor at the end.
    bool modify_field(std::string_view name, const Value& value);
    bool delete_record();
    bool purge_deleted();
    bool clear_records();

    // Searches forward from the cursor; on a match the cursor stays on it, otherwise
    // the cursor goes back where it was. The predicate may call read_field.
    bool find_record(const std::function<bool()>& predicate);
    // find_record with the test done by the store (SQL on either backend): same
    // records, same cursor rules.
    bool find_next(const Filter& filter);
    // The records of the current file the filter selects, counted by the month of the
    // named date-time field, January first, by the store in one query (for a filter
    // that limits that field to a range of days); the cursor stays. Nothing when the
    // store cannot group them: the caller then reads the records with find_next.
    std::optional<std::array<int64_t, 12>> count_by_month(const Filter& filter, std::string_view date_field);

private:
    std::vector<std::unique_ptr<RecordBackend>> open_files_;  // in the order of opening
    RecordBackend* current_ = nullptr;
    // current_ when it is an SQLite file: reads on it take its columns directly, with
    // no virtual call per field.
    sqlite::RecordTable* current_file_ = nullptr;
    OpenError read_failure_;  // the first failed read, also of a file closed since
};

}  // namespace qinghe
