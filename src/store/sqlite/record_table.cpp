#include "store/sqlite/record_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/sqlite/checked_fields.h"
#include "store/sqlite/backup_folders.h"
#include "store/sqlite/before_write.h"
#include "store/sqlite/failure_reasons.h"
#include "store/core/fatal.h"
#include "store/core/layout_check.h"
#include "store/sqlite/file_connection.h"
#include "store/sqlite/filter_sql.h"
#include "store/core/record_errors.h"
#include "store/sqlite/record_header.h"
#include "store/sqlite/stored_values.h"

namespace qinghe::sqlite {
namespace {

// Parameter ?1 is the id a scan starts from; a filter's parameters follow it.
constexpr int kFirstFilterParam = 2;

// Every column of a record, as an insert names them.
std::string column_list(const std::vector<StoredField>& fields) {
    std::string cols = "id, deleted";
    for (const StoredField& f : fields) cols += ", " + sql::quote_identifier(f.name);
    return cols;
}

using Step = sql::Statement::Step;

// The header's change counter and schema cookie, read through the connection's own
// handle of the attached file.
bool read_header_counters(const sql::Database& db, uint32_t& change_counter, uint32_t& schema_cookie) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db.handle(), kRecordSchema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr)
        return false;
    unsigned char header[kSchemaCookieAt + 4];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return false;
    change_counter = header_number(header + kChangeCounterAt);
    schema_cookie = header_number(header + kSchemaCookieAt);
    return true;
}

}  // namespace

void Scan::set_query(std::string select_sql, FilterSql where) {
    stop();
    from_start.finalize();
    from_id.finalize();
    select = std::move(select_sql);
    condition = std::move(where);
}

bool Scan::prepare(const sql::Database& db, sql::Statement& st, bool from_id_on) {
    // From the start the query carries no id bound, so SQLite plans it exactly as the
    // plain query (an index for a narrow condition, the table for a wide one).
    std::string sql = select;
    if (from_id_on) sql += " WHERE id >= ?1" + condition.where;
    else if (!condition.where.empty()) sql += " WHERE 1" + condition.where;
    sql += " ORDER BY id";
    if (st.prepare(db, sql) && bind_filter_params(st, condition, kFirstFilterParam))
        return true;
    st.finalize();
    return false;
}

bool Scan::seek(const sql::Database& db, int64_t from) {
    if (running != nullptr) running->reset();
    running = nullptr;
    has_row = false;
    const bool at_start = from == INT64_MIN;
    sql::Statement& st = at_start ? from_start : from_id;
    if (!st.is_prepared() && !prepare(db, st, !at_start)) return false;
    running = &st;
    return at_start || st.bind_int64(1, from);
}

Step Scan::next() {
    const Step step = running != nullptr ? running->step() : Step::Error;
    has_row = step == Step::Row;
    if (has_row) row_id = running->column_int64(0);
    // A finished run lets go of its read lock at once.
    if (step == Step::Done) running->reset();
    return step;
}

void Scan::stop() {
    if (running != nullptr) running->reset();
    running = nullptr;
    has_row = false;
    exhausted = false;
}

bool RecordTable::open(const std::string& full_path, bool recheck_header, OpenError& why) {
    path_ = full_path;
    why = {OpenFailure::None, path_, {}};
    // SQLite's verdict on the last step, in the words of an open failure.
    const auto failed = [&] {
        const int code = db_.is_open() ? sqlite3_extended_errcode(db_.handle()) : SQLITE_CANTOPEN;
        const std::string said = db_.is_open() ? sqlite3_errmsg(db_.handle()) : "unable to open database file";
        switch (code & 0xff) {
            case SQLITE_OK:
            case SQLITE_DONE:
            case SQLITE_ROW:
                // Every step worked, but the tables are not those of a record file.
                why.failure = OpenFailure::Damaged;
                why.detail = "字段表与记录表不符";
                break;
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
            case SQLITE_FORMAT:
            case SQLITE_ERROR:  // a table missing, a malformed schema
                why.failure = OpenFailure::Damaged;
                why.detail = "SQLite：" + said;
                break;
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                why.failure = OpenFailure::InUse;
                why.detail = "SQLite：" + said;
                break;
            default:
                why.failure = OpenFailure::NotReadable;
                why.detail = sqlite_failure_sentence(code) + "，SQLite：" + said;
                break;
        }
        return false;
    };
    if (!conn_.attach(path_)) return failed();
    if (!db_.set_busy_timeout(kBusyTimeoutMs)) return failed();
    // Attaching the file read its tables under a read lock. When the header still
    // holds the counters it held before the attach, no write came in between, so the
    // tables SQLite read are those of that version of the file; a version whose field
    // list was checked before needs no second check.
    FileVersion version = version_;
    version.path = path_;
    uint32_t change_counter = 0, schema_cookie = 0;
    std::optional<std::vector<StoredField>> known;
    if (read_header_counters(db_, change_counter, schema_cookie) && change_counter == version.change_counter &&
        schema_cookie == version.schema_cookie)
        known = checked_fields_of(version);
    if (known) {
        fields_ = std::move(*known);
    } else if (!check_fields(version)) {
        failed();
        if (db_.in_transaction()) db_.execute("ROLLBACK");
        return false;
    }
    finder_.reset(fields_);
    if (recheck_header && check_record_file_header(path_) != HeaderCheck::RecordFile) {
        why.failure = OpenFailure::Damaged;
        why.detail = "文件比文件头记载的短，像是被截断了";
        return false;
    }
    remove_stale_journal();
    fetch_only({});
    return true;
}

// The field list and the columns of `records` read and checked under one read lock,
// and kept with the version of the file they were checked on.
bool RecordTable::check_fields(FileVersion& version) {
    // "PRAGMA schema_version" takes the lock, which then keeps the counters still.
    if (!db_.execute("BEGIN;PRAGMA rec.schema_version")) return false;
    const bool versioned = read_header_counters(db_, version.change_counter, version.schema_cookie);
    if (!read_field_list(db_, fields_, kRecordSchema)) return false;
    if (!db_.execute("COMMIT")) return false;
    if (versioned) remember_checked_fields(version, fields_);
    return true;
}

void RecordTable::identify(const struct stat& st, const HeaderVerdict& header) {
    version_.device = st.st_dev;
    version_.inode = st.st_ino;
    version_.size = st.st_size;
    version_.modified_ns = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    version_.change_counter = header.change_counter;
    version_.schema_cookie = header.schema_cookie;
}

// The scans' rows are the id and the fetched fields in field order. Fewer columns make
// both the statements and each step cheaper.
void RecordTable::fetch_only(const std::vector<int>& fields) {
    ScanColumns columns = scan_columns(fields_, fields);
    column_of_ = std::move(columns.column_of);
    select_ = "SELECT id" + columns.list + " FROM rec.records";
    // The cursor keeps its record; the new statements find it again when it is read.
    if (!(resolved_ && at_end_)) {
        resolved_ = false;
        source_ = nullptr;
    }
    all_.set_query(select_, {});
    if (filter_ready_) {
        FilterSql condition = matching_.condition;
        matching_.set_query(select_, std::move(condition));
    }
}

int RecordTable::field_index(std::string_view name) { return finder_.find(name); }

void RecordTable::go_first() {
    lower_ = INT64_MIN;
    resolved_ = false;
    at_end_ = false;
    source_ = nullptr;
}

void RecordTable::place_on(Scan& scan) {
    lower_ = scan.row_id;
    resolved_ = true;
    at_end_ = false;
    source_ = &scan;
}

bool RecordTable::resolve() {
    if (resolved_) return true;
    if (matching_.has_row && matching_.row_id == lower_) {
        place_on(matching_);
        return true;
    }
    if (!(all_.has_row && all_.row_id == lower_)) {
        // Moving on from the row just read is one step; anything else seeks.
        const bool next_row = all_.has_row && lower_ != INT64_MIN && all_.row_id == lower_ - 1;
        if (!next_row && !all_.seek(db_, lower_)) return false;
        const Step step = all_.next();
        if (step == Step::Error) return false;
        if (step == Step::Done) {
            resolved_ = true;
            at_end_ = true;
            source_ = nullptr;
            return true;
        }
    }
    place_on(all_);
    return true;
}

bool RecordTable::on_record() { return on_record("读取当前记录"); }

bool RecordTable::on_record(std::string_view doing) {
    if (!resolve()) read_failed({}, doing);
    return !at_end_;
}

sqlite3_value* RecordTable::cell(int i) {
    const size_t field = static_cast<size_t>(i);
    if (column_of_[field] < 0) fetch_only({});
    if (!resolve()) read_failed(fields_[field].name, {});
    return at_end_ ? nullptr : source_->cell(column_of_[field]);
}

void RecordTable::read_failed(std::string_view field, std::string_view doing) {
    FatalPlace place;
    place.file = path_;
    place.field = std::string(field);
    place.doing = std::string(doing);
    place.reason = sqlite_failure_reason(sqlite3_extended_errcode(db_.handle()), sqlite3_errmsg(db_.handle()));
    if (const auto backup = newest_backup_of(path_)) place.backup = backup->string();
    // Nothing is being written (every change is a transaction of its own that has
    // ended), so the file stays exactly as it was.
    fatal_error(std::nullopt, "读取数据库出错", place);
}

Value RecordTable::value(int i) { return stored_value(cell(i), fields_[static_cast<size_t>(i)].kind); }

bool RecordTable::skip() {
    if (!on_record()) return false;
    if (lower_ == INT64_MAX) {
        at_end_ = true;
        source_ = nullptr;
        return true;
    }
    // The next record is found when it is needed.
    ++lower_;
    resolved_ = false;
    source_ = nullptr;
    return true;
}

void RecordTable::return_to(int64_t id) {
    lower_ = id;
    resolved_ = false;
    at_end_ = false;
    source_ = nullptr;
}

void RecordTable::stop_reading() {
    all_.stop();
    matching_.stop();
    if (!at_end_) {
        resolved_ = false;
        source_ = nullptr;
    }
}

// A writer killed before its journal's header was complete leaves a journal that
// SQLite rightly ignores (the file itself was not touched yet) but never removes
// until the next write. Holding the write lock, no other connection can have a live
// journal, so whatever journal is left is that garbage.
void RecordTable::remove_stale_journal() {
    const std::string journal = path_ + "-journal";
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (!db_.execute("BEGIN IMMEDIATE")) return;  // another writer is at work, or read-only
    if (::lstat(journal.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(journal.c_str());
    db_.execute("COMMIT");
}

int64_t RecordTable::record_count() {
    if (!count_) {
        sql::Statement st;
        if (!st.prepare(db_, "SELECT count(*) FROM rec.records") || st.step() != Step::Row)
            read_failed({}, "统计记录数");
        count_ = st.column_int64(0);
    }
    return *count_;
}

// The kind checks a record-by-record test would make, here naming this file.
void RecordTable::check_kinds(const Filter& filter) {
    for (const Condition& c : filter) {
        if (c.op == Condition::Op::AnyOf) {
            check_kinds(c.any);
            continue;
        }
        const int i = field_index(c.field);
        if (i < 0) fatal_no_such_field(path_, c.field);
        const Kind kind = fields_[static_cast<size_t>(i)].kind;
        const bool fits = c.op == Condition::Op::NumberEquals   ? is_numeric(kind)
                          : c.op == Condition::Op::DateWithin    ? kind == Kind::DateTime
                          : c.op == Condition::Op::ShownContains ? true
                                                                 : kind == Kind::Text;
        if (!fits && c.op == Condition::Op::NumberEquals) fatal_not_a_number(path_, c.field);
        if (!fits) fatal_kind_mismatch(path_, c.field);
    }
}

void RecordTable::prepare_filter(const Filter& filter) {
    check_kinds(filter);
    if (filter_needs_functions(filter) && !conn_.has_filter_functions()) {
        // A new function expires the prepared statements; none may be running then.
        stop_reading();
        if (!register_filter_functions(db_)) read_failed({}, "查找记录");
        conn_.has_filter_functions() = true;
    }
    FilterSql q = filter_sql(filter, fields_, kFirstFilterParam);
    if (source_ == &matching_) {
        resolved_ = false;
        source_ = nullptr;
    }
    matching_.set_query(select_, std::move(q));
    filter_ = filter;
    filter_ready_ = true;
}

bool RecordTable::find_next(const Filter& filter) {
    if (!filter_ready_ || filter != filter_) prepare_filter(filter);
    if (resolved_ && at_end_) return false;
    const int64_t from = lower_;
    Scan& s = matching_;
    if (s.exhausted && from >= s.exhausted_from) return false;
    if (s.has_row && s.row_id == from) {
        place_on(s);
        return true;
    }
    // Matches between the last one and the cursor are passed over; a cursor behind
    // the running query starts it again.
    if (!(s.has_row && s.row_id < from) && !s.seek(db_, from)) read_failed({}, "查找记录");
    for (;;) {
        const Step step = s.next();
        if (step == Step::Error) read_failed({}, "查找记录");
        if (step == Step::Done) {
            s.exhausted_from = s.exhausted ? std::min(s.exhausted_from, from) : from;
            s.exhausted = true;
            return false;
        }
        if (s.row_id >= from) {
            place_on(s);
            return true;
        }
    }
}

// The stored date-time text starts "YYYY-MM-", so its month is the two digits at 6;
// the filter's range of days leaves no row whose field holds anything else.
bool RecordTable::count_by_month(const Filter& filter, int field, std::array<int64_t, 12>& counts) {
    check_kinds(filter);
    if (fields_[static_cast<size_t>(field)].kind != Kind::DateTime || filter_needs_functions(filter)) return false;
    const FilterSql q = filter_sql(filter, fields_, 1);
    const std::string column = sql::quote_identifier(fields_[static_cast<size_t>(field)].name);
    sql::Statement st;
    if (!st.prepare(db_, "SELECT CAST(substr(" + column + ", 6, 2) AS INTEGER), count(*) FROM rec.records WHERE 1" +
                             q.where + " GROUP BY 1") ||
        !bind_filter_params(st, q, 1))
        read_failed({}, "统计记录");
    for (;;) {
        const Step step = st.step();
        if (step == Step::Error) read_failed({}, "统计记录");
        if (step == Step::Done) break;
        const int64_t month = st.column_int64(0);
        if (month >= 1 && month <= 12) counts[static_cast<size_t>(month - 1)] += st.column_int64(1);
    }
    return true;
}

// One transaction: all of the body or nothing. The cursor is left to the caller.
template <class Body>
bool RecordTable::write(Body&& body) {
    stop_reading();
    before_record_write();
    // Durability settings matter only to changes, so a file that is only read never
    // runs them.
    write_problem_.clear();
    if (configured_ || configure_record_connection(db_, kRecordSchema)) {
        configured_ = true;
        if (db_.execute("BEGIN IMMEDIATE") && body() && db_.execute("COMMIT")) return true;
    }
    // What SQLite said, before the rollback clears it.
    write_problem_ = path_ + "：" + sqlite_write_failure_reason(sqlite3_extended_errcode(db_.handle()),
                                                             sqlite3_errmsg(db_.handle()));
    if (db_.in_transaction()) db_.execute("ROLLBACK");
    return false;
}

bool RecordTable::append(const std::vector<Value>& row) {
    if (!insert_.is_prepared()) {
        // max(id) + 1 always appends; past the largest id it overflows and fails
        // instead of reusing a free id somewhere in the middle.
        std::string sql = "INSERT INTO rec.records(" + column_list(fields_) +
                          ") VALUES((SELECT coalesce(max(id), 0) + 1 FROM rec.records), 0";
        for (size_t i = 0; i < fields_.size(); ++i) sql += ", ?" + std::to_string(i + 1);
        sql += ")";
        if (!insert_.prepare(db_, sql)) return false;
    }
    int64_t new_id = 0;
    const bool ok = write([&] {
        insert_.reset();
        for (size_t i = 0; i < row.size(); ++i)
            if (!bind_value(insert_, static_cast<int>(i) + 1, row[i])) return false;
        const bool done = insert_.step() == Step::Done;
        insert_.reset();
        new_id = db_.last_insert_id();
        return done;
    });
    if (!ok) return false;
    if (count_) ++*count_;
    return_to(new_id);
    return true;
}

bool RecordTable::update(const std::vector<std::pair<int, Value>>& values) {
    if (!on_record()) return false;
    if (values.empty()) return true;
    const int64_t id = lower_;
    std::string sql = "UPDATE rec.records SET ";
    for (size_t i = 0; i < values.size(); ++i) {
        sql += (i ? ", " : "") + sql::quote_identifier(fields_[static_cast<size_t>(values[i].first)].name) +
               " = ?" + std::to_string(i + 1);
    }
    sql += " WHERE id = ?" + std::to_string(values.size() + 1);
    return write([&] {
        sql::Statement st;
        if (!st.prepare(db_, sql)) return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (!bind_value(st, static_cast<int>(i) + 1, values[i].second)) return false;
        return st.bind_int64(static_cast<int>(values.size()) + 1, id) && st.step() == Step::Done &&
               db_.changes() == 1;
    });
}

bool RecordTable::mark_deleted() {
    if (!on_record()) return false;
    const int64_t id = lower_;
    return write([&] {
        sql::Statement st;
        return st.prepare(db_, "UPDATE rec.records SET deleted = 1 WHERE id = ?1") && st.bind_int64(1, id) &&
               st.step() == Step::Done && db_.changes() == 1;
    });
}

bool RecordTable::purge() {
    int64_t removed = 0;
    const bool ok = write([&] {
        const bool done = db_.execute("DELETE FROM rec.records WHERE deleted <> 0");
        removed = db_.changes();
        return done;
    });
    if (!ok) return false;
    if (count_) *count_ -= removed;
    go_first();
    return true;
}

bool RecordTable::clear() {
    if (!write([&] { return db_.execute("DELETE FROM rec.records"); })) return false;
    count_ = 0;
    go_first();
    return true;
}

// Each read takes the column directly where it holds the field's own kind; anything
// else goes through the value the column reads as.

bool RecordTable::read_bool(int i, bool& out) {
    const Value v = value(i);
    if (v.kind() != Kind::Boolean) return false;
    out = v.as_bool();
    return true;
}

bool RecordTable::read_text(int i, std::string& out) {
    const Kind kind = fields_[static_cast<size_t>(i)].kind;
    sqlite3_value* c = cell(i);
    if (c != nullptr && kind == Kind::Text && sqlite3_value_type(c) == SQLITE_TEXT) {
        out = sql::value_text(c);
        return true;
    }
    const Value v = stored_value(c, kind);
    if (v.kind() != Kind::Text) return false;
    out = v.as_text();
    return true;
}

bool RecordTable::read_datetime(int i, DateTime& out) {
    const Kind kind = fields_[static_cast<size_t>(i)].kind;
    sqlite3_value* c = cell(i);
    if (c != nullptr && kind == Kind::DateTime && sqlite3_value_type(c) == SQLITE_TEXT &&
        parse_stored_datetime(sql::value_text(c), out)) {
        out = clamp_datetime(out);
        return true;
    }
    const Value v = stored_value(c, kind);
    if (v.kind() != Kind::DateTime) return false;
    out = v.as_datetime();
    return true;
}

bool RecordTable::read_number(int i, double& out) {
    const Kind kind = fields_[static_cast<size_t>(i)].kind;
    sqlite3_value* c = cell(i);
    if (c != nullptr && is_numeric(kind)) {
        // Whatever numeric width is stored, widened, as the value would be.
        switch (sqlite3_value_type(c)) {
            case SQLITE_INTEGER: out = static_cast<double>(sqlite3_value_int64(c)); return true;
            case SQLITE_FLOAT: out = sqlite3_value_double(c); return true;
            case SQLITE_NULL: out = 0; return true;
            default: break;
        }
    }
    const Value v = stored_value(c, kind);
    if (!v.is_numeric()) return false;
    out = v.to_number();
    return true;
}

std::string RecordTable::read_display(int i) { return display_text(cell(i), fields_[static_cast<size_t>(i)].kind); }

namespace {

bool hot_journal_beside(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-journal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::unique_ptr<RecordTable> fail(OpenError& why, OpenFailure failure, std::string path, std::string detail = {}) {
    why = {failure, std::move(path), std::move(detail)};
    return nullptr;
}

std::string system_reason(int error_number) {
    switch (error_number) {
        case EISDIR: return "这是一个文件夹，不是文件";
        case EACCES:
        case EPERM: return "没有读取的权限";
        case ENOTDIR: return "路径中有一段不是文件夹";
        case ELOOP: return "符号链接循环";
        default: return std::strerror(error_number);
    }
}

std::string header_reason(const HeaderVerdict& v, OpenFailure& failure) {
    switch (v.problem) {
        case HeaderProblem::Unreadable:
            failure = OpenFailure::NotReadable;
            return system_reason(v.error_number);
        case HeaderProblem::Short:
            failure = OpenFailure::Damaged;
            return "文件不完整，像是被截断了";
        case HeaderProblem::NotSqlite:
            failure = OpenFailure::NotRecordFile;
            return "不是 SQLite 数据库文件";
        case HeaderProblem::ForeignSqlite:
            failure = OpenFailure::NotRecordFile;
            return "是另一个程序的 SQLite 数据库";
        case HeaderProblem::Journaled:
            failure = OpenFailure::NotRecordFile;
            return "被改成了 WAL 日志模式";
        case HeaderProblem::BadHeader:
        case HeaderProblem::None:
            failure = OpenFailure::Damaged;
            return "文件头已损坏";
    }
    failure = OpenFailure::Damaged;
    return {};
}

}  // namespace

std::unique_ptr<RecordTable> open_record_table(const std::string& completed, const IsOpen& is_open, OpenError& why) {
    // Every link resolved: SQLite keeps the journal beside the file itself, and the
    // journal checks look there. A missing file fails here already.
    char* resolved = ::realpath(completed.c_str(), nullptr);
    if (resolved == nullptr) {
        const int error = errno;
        std::error_code ec;
        const std::string shown = std::filesystem::absolute(completed, ec).string();
        if (error == ENOENT) return fail(why, OpenFailure::Missing, shown);
        return fail(why, OpenFailure::NotReadable, shown, system_reason(error));
    }
    const std::string full = resolved;
    ::free(resolved);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) return fail(why, OpenFailure::NotReadable, full, system_reason(errno));
    if (!S_ISREG(st.st_mode))
        return fail(why, OpenFailure::NotReadable, full, S_ISDIR(st.st_mode) ? system_reason(EISDIR) : "不是普通文件");
    if (is_open && is_open(full, st.st_dev, st.st_ino)) return fail(why, OpenFailure::AlreadyOpen, full);

    // Only a file whose header says it is a record file is handed to SQLite.
    const HeaderVerdict header = inspect_record_file_header(full);
    if (header.check == HeaderCheck::NotRecordFile) {
        OpenFailure failure = OpenFailure::Damaged;
        std::string detail = header_reason(header, failure);
        return fail(why, failure, full, std::move(detail));
    }
    if (header.check == HeaderCheck::ShorterThanHeader && !hot_journal_beside(full))
        return fail(why, OpenFailure::Damaged, full, "文件比文件头记载的短，像是被截断了");

    auto file = std::make_unique<RecordTable>();
    file->identify(st, header);
    if (!file->open(full, header.check == HeaderCheck::ShorterThanHeader, why)) return nullptr;
    if (const RecordLayout* layout = layout_named_by(completed); layout && !fields_fit(file->fields(), *layout))
        return fail(why, OpenFailure::WrongLayout, full, found_fields(file->fields()));
    why = {};
    return file;
}

}  // namespace qinghe::sqlite
