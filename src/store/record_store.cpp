#include "store/record_store.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "store/open_record_file.h"
#include "store/pg/pg_record_table.h"
#include "store/record_errors.h"
#include "store/record_header.h"
#include "store/sqlite.h"
#include "store/stored_values.h"
#include "store/text_forms.h"

namespace qinghe {
namespace {

bool hot_journal_beside(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-journal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The value for a field of the given kind: the same kind, or any numeric kind
// converted to a numeric field's kind.
bool fit_to_field(const Value& v, Kind field_kind, Value& out) {
    if (v.kind() == field_kind) {
        out = v;
        return true;
    }
    if (v.is_numeric() && is_numeric(field_kind)) {
        out = v.converted_to(field_kind);
        return true;
    }
    return false;
}

int checked_field(RecordBackend& f, std::string_view name) {
    const int i = f.field_index(name);
    if (i < 0) fatal_no_such_field();
    return i;
}

Kind kind_of(const RecordBackend& f, int i) { return f.fields()[static_cast<size_t>(i)].kind; }

}  // namespace

// An open file of either backend; reads on an SQLite file take its columns directly.
struct RecordStore::OpenFile {
    std::unique_ptr<RecordBackend> backend;
    OpenRecordFile* sqlite = nullptr;  // backend, when it is an SQLite file
    std::string table_key;             // a server's table: its data folder and name

    RecordBackend* operator->() { return backend.get(); }
    RecordBackend& operator*() { return *backend; }
};

namespace {

RecordBackend& checked(RecordStore::OpenFile* f) {
    if (f == nullptr) fatal_no_current_file();
    return **f;
}

}  // namespace

Condition Condition::number_equals(std::string field, double number) {
    Condition c;
    c.op = Op::NumberEquals;
    c.field = std::move(field);
    c.number = number;
    return c;
}

Condition Condition::text_contains(std::string field, std::string keyword) {
    Condition c;
    c.op = Op::TextContains;
    c.field = std::move(field);
    c.text = std::move(keyword);
    return c;
}

Condition Condition::text_equals(std::string field, std::string text) {
    Condition c;
    c.op = Op::TextEquals;
    c.field = std::move(field);
    c.text = std::move(text);
    return c;
}

Condition Condition::date_within(std::string field, DateTime first_day, DateTime last_day) {
    Condition c;
    c.op = Op::DateWithin;
    c.field = std::move(field);
    c.first_day = first_day;
    c.last_day = last_day;
    return c;
}

std::string complete_record_file_name(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string_view last =
        slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
    if (last.find('.') == std::string_view::npos) return name + ".edb";
    if (last.back() == '.') return name + "edb";
    return name;
}

RecordStore::RecordStore() = default;
RecordStore::~RecordStore() = default;

RecordStore::OpenFile* RecordStore::current() { return current_; }

bool RecordStore::open_file(const std::string& name) {
    if (name.empty()) return false;
    problem_.clear();
    // A data folder with a connection file keeps its records on a server.
    if (std::optional<PgTableName> table = server_table_for(complete_record_file_name(name))) {
        const std::string key = table->folder + "/" + table->table;
        for (const auto& f : open_files_)
            if (f->table_key == key) return false;
        std::unique_ptr<RecordBackend> backend = open_pg_record_table(*table, problem_);
        if (!backend) return false;
        if (current_ != nullptr) (*current_)->stop_reading();
        auto file = std::make_unique<OpenFile>();
        file->backend = std::move(backend);
        file->table_key = key;
        open_files_.push_back(std::move(file));
        current_ = open_files_.back().get();
        return true;
    }
    // Every link resolved: SQLite keeps the journal beside the file itself, and the
    // journal checks look there. A missing file fails here already.
    char* resolved = ::realpath(complete_record_file_name(name).c_str(), nullptr);
    if (resolved == nullptr) return false;
    const std::string full = resolved;
    ::free(resolved);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    for (const auto& f : open_files_)
        if (f->sqlite != nullptr && (f->sqlite->path() == full ||
                                     (f->sqlite->device == st.st_dev && f->sqlite->inode == st.st_ino)))
            return false;

    // Only a file whose header says it is a record file is handed to SQLite.
    const HeaderCheck header = check_record_file_header(full);
    if (header == HeaderCheck::NotRecordFile) return false;
    if (header == HeaderCheck::ShorterThanHeader && !hot_journal_beside(full)) return false;

    auto sqlite = std::make_unique<OpenRecordFile>();
    sqlite->device = st.st_dev;
    sqlite->inode = st.st_ino;
    if (!sqlite->open(full, header == HeaderCheck::ShorterThanHeader)) return false;

    // The file that stops being current keeps no read (and so no lock) running.
    if (current_ != nullptr) (*current_)->stop_reading();
    auto file = std::make_unique<OpenFile>();
    file->sqlite = sqlite.get();
    file->backend = std::move(sqlite);
    open_files_.push_back(std::move(file));
    current_ = open_files_.back().get();
    return true;
}

void RecordStore::close_file() {
    if (current_ == nullptr) return;
    std::erase_if(open_files_, [this](const auto& f) { return f.get() == current_; });
    current_ = nullptr;
}

bool RecordStore::has_current_file() const { return current_ != nullptr; }

int64_t RecordStore::record_count() { return current_ ? (*current_)->record_count() : 0; }

void RecordStore::go_first() {
    if (current_) (*current_)->go_first();
}

bool RecordStore::skip() { return current_ && (*current_)->skip(); }

Value RecordStore::read_field(std::string_view name) {
    RecordBackend& f = checked(current_);
    const int i = checked_field(f, name);
    return f.value(i);
}

bool RecordStore::read_bool(std::string_view name) {
    RecordBackend& f = checked(current_);
    const int i = checked_field(f, name);
    const Value v = f.value(i);
    if (v.kind() != Kind::Boolean) fatal_kind_mismatch();
    return v.as_bool();
}

std::string RecordStore::read_text(std::string_view name) {
    RecordBackend& f = checked(current_);
    const int i = checked_field(f, name);
    if (current_->sqlite == nullptr) {
        Value v = f.value(i);
        if (v.kind() != Kind::Text) fatal_kind_mismatch();
        return v.as_text();
    }
    sqlite3_value* cell = current_->sqlite->cell(i);
    // The common case straight from the column, without a Value in between.
    if (cell != nullptr && kind_of(f, i) == Kind::Text && sqlite3_value_type(cell) == SQLITE_TEXT)
        return std::string(sql::value_text(cell));
    const Value v = stored_value(cell, kind_of(f, i));
    if (v.kind() != Kind::Text) fatal_kind_mismatch();
    return v.as_text();
}

DateTime RecordStore::read_datetime(std::string_view name) {
    RecordBackend& f = checked(current_);
    const int i = checked_field(f, name);
    sqlite3_value* cell = current_->sqlite ? current_->sqlite->cell(i) : nullptr;
    DateTime t;
    if (cell != nullptr && kind_of(f, i) == Kind::DateTime && sqlite3_value_type(cell) == SQLITE_TEXT &&
        parse_stored_datetime(sql::value_text(cell), t))
        return clamp_datetime(t);
    const Value v = current_->sqlite ? stored_value(cell, kind_of(f, i)) : f.value(i);
    if (v.kind() != Kind::DateTime) fatal_kind_mismatch();
    return v.as_datetime();
}

double RecordStore::read_number(std::string_view name) {
    RecordBackend& f = checked(current_);
    const int i = checked_field(f, name);
    sqlite3_value* cell = current_->sqlite ? current_->sqlite->cell(i) : nullptr;
    if (cell != nullptr && is_numeric(kind_of(f, i))) {
        // Whatever numeric width is stored, widened, as the generic path would.
        switch (sqlite3_value_type(cell)) {
            case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(cell));
            case SQLITE_FLOAT: return sqlite3_value_double(cell);
            case SQLITE_NULL: return 0;
            default: break;
        }
    }
    const Value v = current_->sqlite ? stored_value(cell, kind_of(f, i)) : f.value(i);
    if (!v.is_numeric()) fatal_not_a_number();
    return v.to_number();
}

std::string RecordStore::read_display(std::string_view name) {
    const Value v = read_field(name);
    switch (v.kind()) {
        case Kind::Boolean: return v.as_bool() ? "真" : "假";
        case Kind::Float32:
        case Kind::Number: return number_to_text(v.as_real());
        case Kind::Text: return v.as_text();
        case Kind::DateTime: return datetime_to_text(v.as_datetime());
        default: return number_to_text(v.as_whole());
    }
}

bool RecordStore::add_record(const std::vector<Value>& values) {
    if (current_ == nullptr) return false;
    const auto& fields = (*current_)->fields();
    std::vector<Value> row(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= values.size()) row[i] = Value::empty_of(fields[i].kind);
        else if (!fit_to_field(values[i], fields[i].kind, row[i])) return false;
    }
    return (*current_)->append(row);
}

bool RecordStore::modify_record(const std::vector<std::optional<Value>>& values) {
    if (current_ == nullptr || !(*current_)->on_record()) return false;
    const auto& fields = (*current_)->fields();
    std::vector<std::pair<int, Value>> given;
    for (size_t i = 0; i < values.size() && i < fields.size(); ++i) {
        if (!values[i]) continue;
        Value v;
        if (!fit_to_field(*values[i], fields[i].kind, v)) return false;
        given.emplace_back(static_cast<int>(i), std::move(v));
    }
    return (*current_)->update(given);
}

bool RecordStore::modify_field(std::string_view name, const Value& value) {
    if (current_ == nullptr || !(*current_)->on_record()) return false;
    const int i = (*current_)->field_index(name);
    if (i < 0) return false;
    Value v;
    if (!fit_to_field(value, kind_of(**current_, i), v)) return false;
    return (*current_)->update({{i, std::move(v)}});
}

bool RecordStore::delete_record() { return current_ && (*current_)->mark_deleted(); }

bool RecordStore::purge_deleted() { return current_ && (*current_)->purge(); }

bool RecordStore::clear_records() { return current_ && (*current_)->clear(); }

bool RecordStore::find_record(const std::function<bool()>& predicate) {
    OpenFile* open = current_;
    if (open == nullptr) return false;
    RecordBackend* f = open->backend.get();
    if (!f->on_record()) return false;
    const int64_t start = f->position_id();
    for (;;) {
        const bool match = predicate();
        // The predicate may read fields; anything else it did to the store ends the search.
        if (current_ != open) return false;
        if (match) return true;
        if (!f->skip() || !f->on_record()) break;
    }
    f->return_to(start);
    return false;
}

bool RecordStore::find_next(const Filter& filter) { return current_ && (*current_)->find_next(filter); }

const std::string& RecordStore::problem() const { return problem_; }

}  // namespace qinghe
