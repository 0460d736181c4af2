#pragma once
// A record file kept as a table on a PostgreSQL server, behind the same interface
// as an SQLite record file. Records are read a page at a time in id order, so that
// walking the file costs one round trip per page, not per record; every change is
// one statement (and so one transaction) committed before it returns.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/core/field_finder.h"
#include "store/pg/connection_file.h"
#include "store/pg/connection.h"
#include "store/core/record_backend.h"

namespace qinghe {

// Opens the table a record file name stands for on its folder's server; null with
// the reason in `problem` when the connection file is refused, the server cannot be
// reached, the schema is not this program's, or there is no such table.
std::unique_ptr<RecordBackend> open_pg_record_table(const PgTableName& name, std::string& problem);

namespace pg {

struct Row {
    int64_t id = 0;
    size_t at = 0;  // its values: Page::values from here on, one per field
};

// Consecutive records (or consecutive matches of a filter) from id `from` on.
struct Page {
    bool valid = false;
    int64_t from = 0;
    std::vector<Row> rows;
    // The rows' values in one block, reused page after page: a page costs no
    // allocation per row, and the texts keep their room.
    std::vector<Value> values;
    int64_t last_id = 0;  // the last row fetched, also when it was dropped since
    bool to_end = false;  // nothing after the last row fetched
    size_t next_limit = 0;
    // The row after the last one placed: where a reading that skips on looks next.
    size_t next = 0;

    // Index of the first row whose id is at least `id`, when the page knows it.
    std::optional<size_t> find(int64_t id) const;
};

class RecordTable : public RecordBackend {
public:
    // `path` is the record file the table stands for, as error boxes name it.
    RecordTable(Borrowed conn, std::string table, std::string path, std::vector<StoredField> fields);
    ~RecordTable() override;

    const std::string& path() const override { return path_; }
    const std::vector<StoredField>& fields() const override { return fields_; }
    int field_index(std::string_view name) override;
    void fetch_only(const std::vector<int>& fields) override;
    void go_first() override;
    bool skip() override;
    bool on_record() override;
    Value value(int i) override;
    const Value* current_value(int i) override;
    void return_to(int64_t id) override;
    int64_t position_id() const override { return lower_; }
    int64_t record_count() override;
    bool find_next(const Filter& filter) override;
    bool count_by_month(const Filter& filter, int field, std::array<int64_t, 12>& counts) override;
    bool append(const std::vector<Value>& row) override;
    bool update(const std::vector<std::pair<int, Value>>& values) override;
    bool mark_deleted() override;
    bool purge() override;
    bool clear() override;
    void stop_reading() override { close_cursor(); }
    std::string write_problem() const override { return conn_->problem(); }
    const std::string& read_problem() const override { return read_problem_; }

    Connection& connection() { return *conn_; }
    const std::string& table() const { return table_; }

private:
    bool resolve();
    // Keeps the reason of the first failed read; false.
    bool read_failed();
    bool fetch(Page& page, int64_t from, const std::string& where, const std::vector<Param>& params,
               size_t first_limit, size_t max_limit);
    void take_page(Page& page, PGresult* r, int64_t from, size_t limit);
    void place(Page& page, size_t index);
    // After a change: every page read before it is stale.
    void forget_pages();
    void prepare_filter(const Filter& filter);
    bool fetches_all() const;
    struct Cursor {
        const char* name;
        bool open = false;
        uint64_t ahead = 0;  // the next page, asked for ahead (Connection::send_ahead)
    };
    bool fetch_streamed(Page& page, Cursor& cursor, int64_t from, const std::string& where,
                        const std::vector<Param>& params, size_t first_limit);
    // Ends the read transaction of the cursors, and so the cursors.
    void close_cursor();

    Borrowed conn_;
    std::string table_;
    std::string path_;
    std::string ident_;   // qinghe."table"
    std::string select_;  // SELECT id, <fetched fields> FROM qinghe."table"
    std::vector<StoredField> fields_;
    std::vector<int> column_of_;  // per field, its column in select_; -1 when not fetched
    std::optional<int64_t> count_;

    Page all_;
    Page matching_;
    Filter filter_;
    bool filter_ready_ = false;
    bool filter_on_client_ = false;  // the server's rows are a superset: row_meets decides
    std::string filter_where_;
    std::vector<Param> filter_params_;
    Cursor all_cursor_{"qinghe_walk"};
    Cursor match_cursor_{"qinghe_matches"};
    uint64_t cursor_generation_ = 0;

    FieldFinder finder_;
    int64_t lower_ = INT64_MIN;
    bool resolved_ = false;
    bool at_end_ = false;
    const Row* row_ = nullptr;
    const Value* row_values_ = nullptr;  // row_'s values
    std::string read_problem_;
};

// Value <-> the text form a column takes and gives.
Param param_of(const Value& v);
Value value_of(const char* text, bool is_null, Kind kind);

// The rows of a result as the page's records: column 0 the id, field i in column
// column_of[i] (left as it was where that is -1).
void rows_of(PGresult* r, const std::vector<StoredField>& fields, const std::vector<int>& column_of, Page& out);

// The filter as a condition on the table's columns (" AND (...)" per condition), its
// parameters numbered from first_param on. A condition on a field the table does not
// have, or of a kind the field cannot hold, is fatal as its read would be, naming `file`.
// The condition selects exactly the filter's records, unless `on_client` is set: then
// it selects at least those, and row_meets decides.
std::string filter_condition(const Filter& filter, const std::vector<StoredField>& fields, int first_param,
                             std::vector<Param>& params, const std::string& file, bool* on_client = nullptr);
// The record-by-record test of the filter on a row's values.
bool row_meets(const Filter& filter, const std::vector<StoredField>& fields, std::span<const Value> values);

}  // namespace pg
}  // namespace qinghe
