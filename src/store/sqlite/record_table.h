#pragma once
// One open record file: its connection, field list, cursor and the running reads
// that serve the cursor; the record file backend of RecordStore.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/sqlite/checked_fields.h"
#include "store/core/field_finder.h"
#include "store/sqlite/file_connection.h"
#include "store/sqlite/filter_sql.h"
#include "store/core/open_errors.h"
#include "store/core/record_backend.h"
#include "store/sqlite/record_header.h"
#include "store/sqlite/schema.h"
#include "store/sqlite/connection.h"
#include "store/core/value.h"

namespace qinghe::sqlite {

// A query that returns records in ascending id order and is stepped forward as the
// cursor moves, so that moving forward reads each record once. Each of its two
// statements is prepared when it is first run: most runs start at the beginning, and
// a file that is only searched never runs the plain scan.
struct Scan {
    // The query: `select` ("SELECT ... FROM records") narrowed by the condition;
    // drops the statements of the previous query.
    void set_query(std::string select, FilterSql condition);

    std::string select;
    FilterSql condition;
    sql::Statement from_start;  // every row it selects
    sql::Statement from_id;     // the same rows from id ?1 on
    sql::Statement* running = nullptr;
    bool has_row = false;  // `running` stands on the row with id row_id
    int64_t row_id = 0;
    // The last run ended: no row at or after exhausted_from (until the next write).
    bool exhausted = false;
    int64_t exhausted_from = 0;

    // Starts a run at the first row whose id is at least `from`.
    bool seek(const sql::Database& db, int64_t from);
    // Steps the run: Row (has_row, row_id set), Done at its end, or Error.
    sql::Statement::Step next();
    void stop();
    sqlite3_value* cell(int col) const { return running->column_value(col); }

private:
    bool prepare(const sql::Database& db, sql::Statement& st, bool from_id_on);
};

// Final, so that RecordStore's reads on an SQLite file call it directly.
class RecordTable final : public RecordBackend {
public:
    // Opens a file whose header was found to be a record file's; a header that said
    // the file was short is checked again once SQLite has rolled back its hot journal.
    // On failure `why` says what was wrong.
    bool open(const std::string& full_path, bool recheck_header, OpenError& why);

    const std::string& path() const override { return path_; }
    // What stat() and the header said of the file just before the open.
    void identify(const struct stat& st, const HeaderVerdict& header);
    dev_t device() const { return version_.device; }
    ino_t inode() const { return version_.inode; }

    const std::vector<StoredField>& fields() const override { return fields_; }
    // Position of the named field (exact name first, then ignoring ASCII case); -1 when none.
    int field_index(std::string_view name) override;

    // The fields the scans fetch from now on (every field after the open).
    void fetch_only(const std::vector<int>& fields) override;

    // The cursor.
    void go_first() override;
    bool skip() override;
    // True when the cursor stands on a record (finding it if needed); false at the end.
    // A record that cannot be read is never taken for the end: that is fatal, naming
    // the file and the field being read (or, given, what was being done).
    bool on_record() override;
    bool on_record(std::string_view doing);
    // Field i of the record under the cursor; null at the end.
    sqlite3_value* cell(int i);
    // Puts the cursor back on a record it stood on before.
    void return_to(int64_t id) override;
    int64_t position_id() const override { return lower_; }
    Value value(int i) override;
    // Straight from the column where it holds the field's own kind.
    bool read_bool(int i, bool& out) override;
    bool read_text(int i, std::string& out) override;
    bool read_datetime(int i, DateTime& out) override;
    bool read_number(int i, double& out) override;
    std::string read_display(int i) override;

    int64_t record_count() override;
    bool find_next(const Filter& filter) override;
    bool count_by_month(const Filter& filter, int field, std::array<int64_t, 12>& counts) override;

    // Changes, each one durable transaction; false (nothing changed, cursor where it
    // was) on failure. Values already have their fields' kinds.
    bool append(const std::vector<Value>& row) override;
    bool update(const std::vector<std::pair<int, Value>>& values) override;
    bool mark_deleted() override;
    bool purge() override;
    bool clear() override;
    std::string write_problem() const override { return write_problem_; }

    // Ends the running reads and so releases the file's read lock.
    void stop_reading() override;

    // Ends the process with the fatal error box for a read SQLite failed: the file,
    // the field or the action, and SQLite's reason.
    [[noreturn]] void read_failed(std::string_view field, std::string_view doing);

private:
    template <class Body>
    bool write(Body&& body);
    // False only at a failure to read, which the callers turn into read_failed.
    bool resolve();
    void place_on(Scan& scan);
    void prepare_filter(const Filter& filter);
    void check_kinds(const Filter& filter);
    void remove_stale_journal();
    bool check_fields(FileVersion& version);

    std::string path_;
    std::string write_problem_;
    // First, so that it goes last: it detaches the file once the statements are gone.
    FileConnection conn_;
    sql::Database& db_ = conn_.db();
    std::vector<StoredField> fields_;
    FieldFinder finder_;
    std::string select_;     // "SELECT id, <the fetched fields' columns> FROM records"
    std::vector<int> column_of_;  // per field: its column in the scans' rows, -1 when not fetched
    // Set up on first need: most opens only read, and most reads use no text search.
    bool configured_ = false;
    FileVersion version_;  // as found before the open
    Scan all_;               // every record
    Scan matching_;          // the records filter_ selects
    Filter filter_;
    bool filter_ready_ = false;
    sql::Statement insert_;
    std::optional<int64_t> count_;

    // The cursor: the first record whose id is at least lower_, or the end. Once
    // resolved it stands on record lower_ (the current row of source_) or at the end.
    int64_t lower_ = INT64_MIN;
    bool resolved_ = false;
    bool at_end_ = false;
    Scan* source_ = nullptr;
};

// Whether a file of the given full path and identity is open already.
using IsOpen = std::function<bool(const std::string& full_path, dev_t device, ino_t inode)>;

// Opens the record file a completed name ("学生.edb", "../x/打卡.edb") stands for: every
// link resolved, the header checked before SQLite sees the file (a hot journal left by
// a crash is rolled back), the field list read, and one of the five files checked for
// its layout (the name as given counts, not where a link leads). Null on failure, with
// `why` saying what was wrong; a failed open changes nothing.
std::unique_ptr<RecordTable> open_record_table(const std::string& completed, const IsOpen& is_open, OpenError& why);

}  // namespace qinghe::sqlite
