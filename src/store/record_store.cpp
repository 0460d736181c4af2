#include "store/record_store.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/layouts.h"
#include "store/field_fit.h"
#include "store/open_record_file.h"
#include "store/pg/connection_file.h"
#include "store/pg/pg_record_table.h"
#include "store/record_backend.h"
#include "store/record_errors.h"
#include "store/record_header.h"
#include "store/record_schema.h"
#include "store/sqlite.h"
#include "store/stored_values.h"
#include "store/text_forms.h"

namespace qinghe {
namespace {

bool hot_journal_beside(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-journal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The helpers below take the file as its own class where they can: on an SQLite file
// (OpenRecordFile, final) every call is then a direct one.
template <class File>
File& checked(File* f) {
    if (f == nullptr) fatal_no_current_file();
    return *f;
}

template <class File>
int checked_field(File& f, std::string_view name) {
    const int i = f.field_index(name);
    if (i < 0) fatal_no_such_field(f.path(), name);
    return i;
}

// Calls use with the named field of the record under the cursor of a server's table:
// read in place where the table keeps it, else as a copy.
template <class Use>
decltype(auto) with_value(RecordBackend& f, std::string_view name, Use&& use) {
    const int i = checked_field(f, name);
    if (const Value* v = f.current_value(i)) return use(*v);
    return use(f.value(i));
}

// Calls fn with the current file as what it is: the SQLite file when there is one,
// else the table on a server through the backend interface.
template <class Fn>
decltype(auto) on_file(OpenRecordFile* sqlite, RecordBackend& any, Fn&& fn) {
    if (sqlite != nullptr) return fn(*sqlite);
    return fn(any);
}

thread_local OpenError last_error;

bool fail(OpenFailure failure, std::string path, std::string detail = {}) {
    last_error = {failure, std::move(path), std::move(detail)};
    return false;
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

// The layout whose file name the path ends in ("…/学生.edb"), if any.
const RecordLayout* layout_named_by(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    for (const RecordLayout* layout : all_layouts())
        if (layout->file_name == name) return layout;
    return nullptr;
}

// The fields in the layout's order with its names; a numeric field may have any
// numeric width, the other kinds must be exactly the layout's.
bool fields_fit(const std::vector<StoredField>& fields, const RecordLayout& layout) {
    if (fields.size() != layout.fields.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& want = layout.fields[i];
        const bool kind_fits = fields[i].kind == want.kind || (is_numeric(want.kind) && is_numeric(fields[i].kind));
        if (!same_name_ignoring_case(fields[i].name, want.name) || !kind_fits) return false;
    }
    return true;
}

// What was found instead: the fields, and the file whose layout they are, if any.
std::string found_fields(const std::vector<StoredField>& fields) {
    std::string text = "它的字段是";
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "、" : "") + fields[i].name;
    if (fields.empty()) text += "空的";
    for (const RecordLayout* other : all_layouts())
        if (fields_fit(fields, *other)) text += "，是" + std::string(other->file_name) + "的格式";
    return text;
}

template <class File>
Kind kind_of(const File& f, int i) {
    return f.fields()[static_cast<size_t>(i)].kind;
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

Condition Condition::shown_contains(std::string field, std::string keyword) {
    Condition c;
    c.op = Op::ShownContains;
    c.field = std::move(field);
    c.text = std::move(keyword);
    return c;
}

Condition Condition::any_of(std::vector<Condition> alternatives) {
    Condition c;
    c.op = Op::AnyOf;
    c.any = std::move(alternatives);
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

const OpenError& RecordStore::last_open_error() { return last_error; }

bool RecordStore::open_file(const std::string& name) {
    if (name.empty()) return fail(OpenFailure::NoName, {});
    const std::string completed = complete_record_file_name(name);
    // A data folder with a connection file keeps its records on a server.
    if (const std::optional<PgTableName> table = server_table_for(completed)) {
        const std::string path = table->folder + "/" + table->table + ".edb";
        for (const auto& f : open_files_)
            if (f->path() == path) return fail(OpenFailure::AlreadyOpen, path);
        std::string problem;
        std::unique_ptr<RecordBackend> backend = open_pg_record_table(*table, problem);
        // No reason from the server: it holds no such table (or not one of the program's).
        if (!backend && problem.empty()) return fail(OpenFailure::Missing, path, "数据库服务器上没有这个表");
        if (!backend) return fail(OpenFailure::Server, path, std::move(problem));
        if (const RecordLayout* layout = layout_named_by(completed); layout && !fields_fit(backend->fields(), *layout))
            return fail(OpenFailure::WrongLayout, path, found_fields(backend->fields()));
        if (current_ != nullptr) current_->stop_reading();
        open_files_.push_back(std::move(backend));
        current_ = open_files_.back().get();
        current_file_ = nullptr;
        last_error = {};
        return true;
    }
    // Every link resolved: SQLite keeps the journal beside the file itself, and the
    // journal checks look there. A missing file fails here already.
    char* resolved = ::realpath(completed.c_str(), nullptr);
    if (resolved == nullptr) {
        const int error = errno;
        std::error_code ec;
        const std::string shown = std::filesystem::absolute(completed, ec).string();
        if (error == ENOENT) return fail(OpenFailure::Missing, shown);
        return fail(OpenFailure::NotReadable, shown, system_reason(error));
    }
    const std::string full = resolved;
    ::free(resolved);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) return fail(OpenFailure::NotReadable, full, system_reason(errno));
    if (!S_ISREG(st.st_mode))
        return fail(OpenFailure::NotReadable, full, S_ISDIR(st.st_mode) ? system_reason(EISDIR) : "不是普通文件");
    for (const auto& open : open_files_) {
        const auto* f = dynamic_cast<const OpenRecordFile*>(open.get());
        if (f != nullptr && (f->path() == full || (f->device() == st.st_dev && f->inode() == st.st_ino)))
            return fail(OpenFailure::AlreadyOpen, full);
    }

    // Only a file whose header says it is a record file is handed to SQLite.
    const HeaderVerdict header = inspect_record_file_header(full);
    if (header.check == HeaderCheck::NotRecordFile) {
        OpenFailure failure = OpenFailure::Damaged;
        std::string detail = header_reason(header, failure);
        return fail(failure, full, std::move(detail));
    }
    if (header.check == HeaderCheck::ShorterThanHeader && !hot_journal_beside(full))
        return fail(OpenFailure::Damaged, full, "文件比文件头记载的短，像是被截断了");

    auto file = std::make_unique<OpenRecordFile>();
    file->identify(st, header);
    OpenError why;
    if (!file->open(full, header.check == HeaderCheck::ShorterThanHeader, why)) {
        last_error = std::move(why);
        return false;
    }
    // One of the five files must have the fields its name calls for: a file of another
    // layout in its place would be read, and written, field by field as if it were it.
    // The name as given counts, not where a link leads.
    if (const RecordLayout* layout = layout_named_by(completed); layout && !fields_fit(file->fields(), *layout))
        return fail(OpenFailure::WrongLayout, full, found_fields(file->fields()));

    // The file that stops being current keeps no read (and so no lock) running.
    if (current_ != nullptr) current_->stop_reading();
    current_file_ = file.get();
    current_ = current_file_;
    open_files_.push_back(std::move(file));
    last_error = {};
    return true;
}

void RecordStore::close_file() {
    if (current_ == nullptr) return;
    std::erase_if(open_files_, [this](const auto& f) { return f.get() == current_; });
    current_ = nullptr;
    current_file_ = nullptr;
}

bool RecordStore::has_current_file() const { return current_ != nullptr; }

int64_t RecordStore::record_count() {
    if (current_ == nullptr) return 0;
    return on_file(current_file_, *current_, [](auto& f) { return f.record_count(); });
}

void RecordStore::go_first() {
    if (current_ != nullptr) on_file(current_file_, *current_, [](auto& f) { f.go_first(); });
}

bool RecordStore::skip() {
    return current_ != nullptr && on_file(current_file_, *current_, [](auto& f) { return f.skip(); });
}

// Each read takes an SQLite file's column directly; a server's table gives its value
// through the backend interface.

Value RecordStore::read_field(std::string_view name) {
    if (OpenRecordFile* f = current_file_) {
        const int i = checked_field(*f, name);
        return stored_value(f->cell(i), kind_of(*f, i));
    }
    RecordBackend& f = checked(current_);
    return f.value(checked_field(f, name));
}

bool RecordStore::read_bool(std::string_view name) {
    const Value v = read_field(name);
    if (v.kind() != Kind::Boolean) fatal_kind_mismatch(current_->path(), name);
    return v.as_bool();
}

std::string RecordStore::read_text(std::string_view name) {
    Value v;
    if (OpenRecordFile* f = current_file_) {
        const int i = checked_field(*f, name);
        sqlite3_value* cell = f->cell(i);
        // The common case straight from the column, without a Value in between.
        if (cell != nullptr && kind_of(*f, i) == Kind::Text && sqlite3_value_type(cell) == SQLITE_TEXT)
            return std::string(sql::value_text(cell));
        v = stored_value(cell, kind_of(*f, i));
    } else {
        return with_value(checked(current_), name, [&](const Value& in_place) {
            if (in_place.kind() != Kind::Text) fatal_kind_mismatch(current_->path(), name);
            return in_place.as_text();
        });
    }
    if (v.kind() != Kind::Text) fatal_kind_mismatch(current_->path(), name);
    return v.as_text();
}

DateTime RecordStore::read_datetime(std::string_view name) {
    Value v;
    if (OpenRecordFile* f = current_file_) {
        const int i = checked_field(*f, name);
        sqlite3_value* cell = f->cell(i);
        DateTime t;
        if (cell != nullptr && kind_of(*f, i) == Kind::DateTime && sqlite3_value_type(cell) == SQLITE_TEXT &&
            parse_stored_datetime(sql::value_text(cell), t))
            return clamp_datetime(t);
        v = stored_value(cell, kind_of(*f, i));
    } else {
        v = read_field(name);
    }
    if (v.kind() != Kind::DateTime) fatal_kind_mismatch(current_->path(), name);
    return v.as_datetime();
}

double RecordStore::read_number(std::string_view name) {
    OpenRecordFile* f = current_file_;
    if (f == nullptr) {
        return with_value(checked(current_), name, [&](const Value& v) {
            if (!v.is_numeric()) fatal_not_a_number(current_->path(), name);
            return v.to_number();
        });
    }
    const int i = checked_field(*f, name);
    sqlite3_value* cell = f->cell(i);
    if (cell != nullptr && is_numeric(kind_of(*f, i))) {
        // Whatever numeric width is stored, widened, as the generic path would.
        switch (sqlite3_value_type(cell)) {
            case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(cell));
            case SQLITE_FLOAT: return sqlite3_value_double(cell);
            case SQLITE_NULL: return 0;
            default: break;
        }
    }
    const Value v = stored_value(cell, kind_of(*f, i));
    if (!v.is_numeric()) fatal_not_a_number(f->path(), name);
    return v.to_number();
}

std::string RecordStore::read_display(std::string_view name) {
    if (OpenRecordFile* file = current_file_) {
        const int i = checked_field(*file, name);
        return display_text(file->cell(i), kind_of(*file, i));
    }
    return with_value(checked(current_), name, [](const Value& v) { return display_text(v); });
}

void RecordStore::fetch_only(std::initializer_list<std::string_view> names) {
    RecordBackend* f = current_;
    if (f == nullptr) return;
    std::vector<int> fields;
    for (const std::string_view name : names)
        if (const int i = f->field_index(name); i >= 0) fields.push_back(i);
    if (!fields.empty()) f->fetch_only(fields);
}

bool RecordStore::add_record(const std::vector<Value>& values) {
    if (current_ == nullptr) return false;
    std::vector<Value> row;
    if (!fit_record(values, current_->fields(), row)) return false;
    return current_->append(row);
}

bool RecordStore::modify_record(const std::vector<std::optional<Value>>& values) {
    if (current_ == nullptr || !current_->on_record()) return false;
    const auto& fields = current_->fields();
    std::vector<std::pair<int, Value>> given;
    for (size_t i = 0; i < values.size() && i < fields.size(); ++i) {
        if (!values[i]) continue;
        Value v;
        if (!fit_to_field(*values[i], fields[i].kind, v)) return false;
        given.emplace_back(static_cast<int>(i), std::move(v));
    }
    return current_->update(given);
}

bool RecordStore::modify_field(std::string_view name, const Value& value) {
    if (current_ == nullptr || !current_->on_record()) return false;
    const int i = current_->field_index(name);
    if (i < 0) return false;
    Value v;
    if (!fit_to_field(value, kind_of(*current_, i), v)) return false;
    return current_->update({{i, std::move(v)}});
}

bool RecordStore::delete_record() { return current_ && current_->mark_deleted(); }

bool RecordStore::purge_deleted() { return current_ && current_->purge(); }

bool RecordStore::clear_records() { return current_ && current_->clear(); }

bool RecordStore::find_record(const std::function<bool()>& predicate) {
    if (current_ == nullptr) return false;
    return on_file(current_file_, *current_, [&](auto& f) {
        if (!f.on_record()) return false;
        const int64_t start = f.position_id();
        const RecordBackend* searched = &f;
        for (;;) {
            const bool match = predicate();
            // The predicate may read fields; anything else it did to the store ends the search.
            if (current_ != searched) return false;
            if (match) return true;
            if (!f.skip() || !f.on_record()) break;
        }
        f.return_to(start);
        return false;
    });
}

bool RecordStore::find_next(const Filter& filter) {
    return current_ != nullptr && on_file(current_file_, *current_, [&](auto& f) { return f.find_next(filter); });
}

}  // namespace qinghe
