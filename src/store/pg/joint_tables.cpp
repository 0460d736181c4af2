/*
 * Runs the edits of several record files as one server transaction on one borrowed connection.
 * begin_joint_tables reads the connection file, borrows a connection and calls JointTables::begin.
 * That method sends BEGIN and turns each layout into a Table entry holding its identifier, its
 * field list (from the connection's cache or the server) and the SQL for new ids. The read and
 * change methods then work only on those entries. The first server failure sets failed_ and keeps
 * the connection's problem and SQLSTATE, after which every later call returns at once and commit
 * refuses. A JointTables destroyed while its transaction is open rolls it back.
 */
#include "store/pg/joint_tables.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "store/core/field_fit.h"
#include "store/core/record_errors.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/record_table.h"
#include "store/pg/schema.h"

namespace qinghe::pg {
namespace {

// Drops the last four characters, so the layout's file name must end in ".edb": "学生.edb" gives
// "学生".
std::string table_of(const RecordLayout& layout) {
    std::string name(layout.file_name);
    return name.substr(0, name.size() - 4);  // without ".edb"
}

class JointTables final : public JointEdit {
public:
    explicit JointTables(Borrowed conn) : conn_(std::move(conn)) {}
    ~JointTables() override {
        // open_ is set only after BEGIN succeeded and cleared by commit, so this rolls back only a
        // transaction this object began and did not commit.
        if (open_ && conn_->in_transaction()) conn_->run("ROLLBACK");
    }

    // Begins the transaction and reads every table's field list; the first table
    // that is not there, when one is not.
    bool begin(std::span<const RecordLayout* const> tables, const RecordLayout*& missing) {
        // missing stays null here, so begin_joint_tables reports this as a problem rather than a
        // missing table.
        if (!conn_->run("BEGIN")) return fail();
        open_ = true;
        for (const RecordLayout* layout : tables) {
            const std::string table = table_of(*layout);
            std::vector<StoredField> fields;
            // The cache lives on the connection and is also filled by the record tables and the
            // opening import that borrow it.
            if (const auto known = conn_->field_lists.find(table); known != conn_->field_lists.end()) {
                fields = known->second;
            } else if (pg::read_table_fields(*conn_, table, fields)) {
                conn_->field_lists.emplace(table, fields);
            } else if (conn_->run("SELECT 1")) {
                // The transaction is sound, so the table is simply not there.
                missing = layout;
                return false;
            } else {
                // SELECT 1 failing shows the transaction itself is broken, so the connection's
                // reason is kept instead of blaming the table.
                return fail();
            }
            // Entries keep the order of `tables`; table() returns the first entry whose layout is
            // the same object.
            tables_.push_back(
                {layout, table_identifier(table), std::move(fields), next_id_sql(table), restart_ids_sql(table)});
        }
        return true;
    }

    std::vector<Row> select(const RecordLayout& file, const Filter& filter,
                            const std::vector<std::string_view>& names) override {
        return select_where(file, filter, names, std::nullopt);
    }

    std::optional<Row> read(const RecordLayout& file, int64_t id, const std::vector<std::string_view>& names) override {
        // Rows come in id order, so front() is the lowest id that matches.
        std::vector<Row> rows = select_where(file, {}, names, id);
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }

    std::vector<Row> select_where(const RecordLayout& file, const Filter& filter,
                                  const std::vector<std::string_view>& names, std::optional<int64_t> id) {
        std::vector<Row> rows;
        const Table* t = table(file);
        // An unknown layout or an earlier failure gives no rows, the same as an empty match.
        if (t == nullptr || failed_) return rows;
        std::vector<size_t> wanted;
        std::string sql = "SELECT id";
        for (std::string_view name : names) {
            const int i = field_index(t->fields, name);
            // A name not among the table's fields is fatal, not an empty read.
            if (i < 0) fatal_no_such_field();
            wanted.push_back(static_cast<size_t>(i));
            // Column k+1 of the result holds names[k]; column 0 is the id.
            sql += ", " + quote_identifier(t->fields[static_cast<size_t>(i)].name);
        }
        std::vector<Param> params;
        bool on_client = false;
        // Each condition comes back as " AND (...)", which is why the statement carries "WHERE
        // true"; an empty filter leaves only that.
        const std::string where =
            filter_condition(filter, t->fields, 1, params, std::string(file.file_name), &on_client);
        // Read under a row lock: what is changed on the strength of this read is not
        // changed by another desk before the commit.
        sql += " FROM " + t->ident + " WHERE true" + where;
        if (id) {
            params.push_back(std::to_string(*id));
            // The id follows the filter's parameters: a filter with two parameters puts the id at
            // $3.
            sql += " AND id = $" + std::to_string(params.size()) + "::int8";
        }
        sql += " ORDER BY id FOR UPDATE";
        // Prepared once per connection: planning a statement anew costs the server
        // more than running it.
        Result r = conn_->exec_cached(sql, params);
        if (!r) {
            fail();
            return rows;
        }
        // The record-by-record test wants every field of the row, so the rows it
        // decides on are read whole.
        std::vector<Value> whole(t->fields.size());
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            Row out;
            out.id = std::strtoll(PQgetvalue(r.get(), row, 0), nullptr, 10);
            for (size_t k = 0; k < wanted.size(); ++k) {
                const int col = static_cast<int>(k) + 1;
                out.values.push_back(value_of(PQgetvalue(r.get(), row, col), PQgetisnull(r.get(), row, col),
                                              t->fields[wanted[k]].kind));
            }
            // Rows the server selected only approximately are tested again on the whole row; the
            // rejected ones are dropped.
            if (on_client && !meets_on_client(*t, filter, out.id)) continue;
            rows.push_back(std::move(out));
        }
        return rows;
    }

    std::optional<int64_t> append(const RecordLayout& file, const std::vector<Value>& values) override {
        const Table* t = table(file);
        std::vector<Value> row;
        // A value that does not fit a field returns no id without marking the edit failed.
        if (t == nullptr || failed_ || !fit_record(values, t->fields, row)) return std::nullopt;
        std::string sql = "INSERT INTO " + t->ident + "(id, deleted";
        for (const StoredField& f : t->fields) sql += ", " + quote_identifier(f.name);
        // The id comes from next_id inside the INSERT itself, and RETURNING hands it back.
        sql += ") SELECT " + t->next_id + ", false";
        std::vector<Param> params;
        for (size_t i = 0; i < t->fields.size(); ++i) {
            sql += ", $" + std::to_string(i + 1) + "::" + std::string(column_type(t->fields[i].kind));
            params.push_back(param_of(row[i]));
        }
        sql += " RETURNING id";
        Result r = conn_->exec_cached(sql, params);
        // A duplicate id fails here with SQLSTATE 23505, which worth_another_try reports as worth
        // a retry.
        if (!r || PQntuples(r.get()) != 1) return fail(), std::nullopt;
        return std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    }

    bool modify_field(const RecordLayout& file, int64_t id, std::string_view name, const Value& value) override {
        const Table* t = table(file);
        if (t == nullptr || failed_) return false;
        const int i = field_index(t->fields, name);
        // An unknown field or a value that does not fit returns false but leaves the transaction
        // usable.
        if (i < 0) return false;
        const StoredField& f = t->fields[static_cast<size_t>(i)];
        Value v;
        if (!fit_to_field(value, f.kind, v)) return false;
        Result r = conn_->exec_cached("UPDATE " + t->ident + " SET " + quote_identifier(f.name) + " = $1::" +
                                          std::string(column_type(f.kind)) + " WHERE id = $2::int8",
                                      {param_of(v), std::to_string(id)});
        if (!r) return fail();
        // PQcmdTuples gives the count as text: "0" for an id that is not there is false, not a
        // failure.
        return std::strcmp(PQcmdTuples(r.get()), "1") == 0;
    }

    bool remove(const RecordLayout& file, int64_t id) override {
        const Table* t = table(file);
        if (t == nullptr || failed_) return false;
        // The row is deleted outright, not marked through the deleted column.
        Result r = conn_->exec_cached("DELETE FROM " + t->ident + " WHERE id = $1::int8", {std::to_string(id)});
        if (!r) return fail();
        return std::strcmp(PQcmdTuples(r.get()), "1") == 0;
    }

    bool clear(const RecordLayout& file) override {
        const Table* t = table(file);
        if (t == nullptr || failed_) return false;
        // The sequence is not rolled back with the transaction; if it is, the next new
        // row moves it up past the rows that stayed.
        return (conn_->run("DELETE FROM " + t->ident) && conn_->run(t->restart_ids)) || fail();
    }

    // The lock a check-in takes (desk_transactions.cpp): a correction and a check-in
    // of the same student and subject never see each other's balance half made.
    bool hold_student_subject(double number, const std::string& subject) override {
        if (failed_) return false;
        // The key is hashtext of the subject with the number rounded and clamped into int range
        // (12.6 gives 13); the lock lasts until the transaction ends.
        return conn_->exec_cached("SELECT pg_advisory_xact_lock(hashtext($2::text), "
                                  "least(greatest(round($1::float8), -2147483648), 2147483647)::int)",
                                  {param_of(Value::number(number)), subject}) ||
               fail();
    }

    bool commit() override {
        if (!open_ || failed_) return false;
        // open_ is cleared first so the destructor sends nothing more; a failed COMMIT is rolled
        // back just below.
        open_ = false;
        if (conn_->run("COMMIT")) return true;
        fail();
        if (conn_->in_transaction()) conn_->run("ROLLBACK");
        return false;
    }

    const std::string& problem() const override { return problem_; }
    // Holds the SQLSTATE of the last failure only; it stays empty until one happens.
    const std::string& sqlstate() const { return sqlstate_; }

private:
    struct Table {
        const RecordLayout* layout;
        std::string ident;
        std::vector<StoredField> fields;
        std::string next_id;      // the SQL of a new row's id
        std::string restart_ids;  // makes the next id 1 again, once the table is empty
    };

    // Matches by address, so callers must pass the very layout objects given to begin.
    const Table* table(const RecordLayout& file) const {
        for (const Table& t : tables_)
            if (t.layout == &file) return &t;
        return nullptr;
    }
    // Returns false so callers can write `return fail();` or `... || fail()`.
    bool fail() {
        failed_ = true;
        problem_ = conn_->problem();
        sqlstate_ = conn_->sqlstate();
        return false;
    }
    // The filter's record-by-record test on the whole row with that id.
    bool meets_on_client(const Table& t, const Filter& filter, int64_t id) {
        // Costs one more round trip per candidate row; that row is already locked by the FOR
        // UPDATE read.
        std::string sql = "SELECT id";
        for (const StoredField& f : t.fields) sql += ", " + quote_identifier(f.name);
        Result r = conn_->exec_cached(sql + " FROM " + t.ident + " WHERE id = $1::int8", {std::to_string(id)});
        // A row that is gone or cannot be read counts as not matching and does not mark the edit
        // failed.
        if (!r || PQntuples(r.get()) != 1) return false;
        std::vector<Value> values;
        for (size_t i = 0; i < t.fields.size(); ++i)
            values.push_back(value_of(PQgetvalue(r.get(), 0, static_cast<int>(i) + 1),
                                      PQgetisnull(r.get(), 0, static_cast<int>(i) + 1), t.fields[i].kind));
        return row_meets(filter, t.fields, values);
    }

    Borrowed conn_;
    std::vector<Table> tables_;
    bool open_ = false;
    bool failed_ = false;
    std::string problem_;
    std::string sqlstate_;
};

}  // namespace

bool worth_another_try(const JointEdit& edit) {
    const auto* tables = dynamic_cast<const JointTables*>(&edit);
    if (tables == nullptr) return false;
    const std::string& s = tables->sqlstate();
    // Deadlock, serialization failure, or a duplicate key such as an id another desk took at the
    // same moment.
    return s == "40P01" || s == "40001" || s == "23505";
}

JointTablesBegin begin_joint_tables(const std::string& folder, std::span<const RecordLayout* const> tables) {
    JointTablesBegin begun;
    std::string conninfo;
    if (!read_connection_file(folder, conninfo, begun.problem)) return begun;
    Borrowed conn = borrow_connection(conninfo);
    if (!conn->ready()) {
        begun.problem = conn->problem();
        return begun;
    }
    auto edit = std::make_unique<JointTables>(std::move(conn));
    const RecordLayout* missing = nullptr;
    // On any failed begin the edit is destroyed on return, which rolls back the transaction
    // already open.
    if (!edit->begin(tables, missing)) {
        begun.missing = missing;
        if (missing == nullptr) {
            begun.problem = edit->problem();
            begun.retry = worth_another_try(*edit);
        }
        return begun;
    }
    begun.edit = std::move(edit);
    return begun;
}

}  // namespace qinghe::pg
