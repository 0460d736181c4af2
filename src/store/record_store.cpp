/*
 * Keeps the open record files and one current file, and forwards each record call to the current
 * one. An SQLite file is called directly as sqlite::RecordTable through on_file; a server table is
 * called through the RecordBackend interface. current_file_ is set only for an SQLite file, while
 * current_ is set for both kinds. Opening chooses the backend from the completed name, refuses a
 * file that is already open, and for a server table refuses a field list that does not fit its
 * layout. Open and read failures are kept in a per-thread OpenError and write failures in a
 * per-thread reason text.
 */
#include "store/record_store.h"

#include <algorithm>

#include <utility>

#include "store/backend_choice.h"
#include "store/core/field_fit.h"
#include "store/core/layout_check.h"
#include "store/core/record_backend.h"
#include "store/core/record_errors.h"
#include "store/pg/connection_file.h"
#include "store/pg/record_table.h"
#include "store/sqlite/record_table.h"

namespace qinghe {
namespace {

// The helpers below take the file as its own class where they can: on an SQLite file
// (sqlite::RecordTable, final) every call is then a direct one.
template <class File>
File& checked(File* f) {
    // A missing current file is fatal here, not a quiet no-op.
    if (f == nullptr) fatal_no_current_file();
    return *f;
}

template <class File>
int checked_field(File& f, std::string_view name) {
    // An unknown field name is fatal and names both the file and the field.
    const int i = f.field_index(name);
    if (i < 0) fatal_no_such_field(f.path(), name);
    return i;
}

// Calls fn with the current file as what it is: the SQLite file when there is one,
// else the table on a server through the backend interface.
template <class Fn>
decltype(auto) on_file(sqlite::RecordTable* file, RecordBackend* any, Fn&& fn) {
    // open_file points both pointers at the same object, so taking the SQLite one first changes
    // only how the call is made. fn must give the same type for both calls, because both returns
    // deduce one decltype(auto).
    if (file != nullptr) return fn(*file);
    return fn(checked(any));
}

// thread_local: each thread sees only its own last open error and its own write problem.
thread_local OpenError last_error;
thread_local std::string last_write_problem_text;

// A change's outcome; a failed one keeps its file's reason for the caller's box.
bool changed(RecordBackend& f, bool ok) {
    // A success clears the reason, so last_write_problem always reflects the latest change only.
    if (ok) last_write_problem_text.clear();
    else last_write_problem_text = f.write_problem();
    return ok;
}

bool fail(OpenFailure failure, std::string path, std::string detail = {}) {
    last_error = {failure, std::move(path), std::move(detail)};
    return false;
}

}  // namespace

RecordStore::RecordStore() = default;
RecordStore::~RecordStore() = default;

const OpenError& RecordStore::last_open_error() { return last_error; }

const std::string& RecordStore::last_write_problem() { return last_write_problem_text; }

void RecordStore::note_write_problem(std::string problem) { last_write_problem_text = std::move(problem); }

bool RecordStore::open_file(const std::string& name) {
    // Only a full success below changes current_ and clears last_error; every failure leaves the
    // current file as it was.
    if (name.empty()) return fail(OpenFailure::NoName, {});
    const std::string completed = complete_record_file_name(name);
    std::unique_ptr<RecordBackend> opened;
    sqlite::RecordTable* file = nullptr;
    switch (backend_for_file(completed)) {
        case Backend::Server: {
            const std::optional<PgTableName> table = server_table_for(completed);
            if (!table) return fail(OpenFailure::Missing, completed);
            // A server table is known by folder/table.edb, and open files are compared with it by
            // that text alone.
            const std::string path = table->folder + "/" + table->table + ".edb";
            for (const auto& f : open_files_)
                if (f->path() == path) return fail(OpenFailure::AlreadyOpen, path);
            std::string problem;
            opened = open_pg_record_table(*table, problem);
            // No reason from the server: it holds no such table (or not one of the program's).
            if (!opened && problem.empty()) return fail(OpenFailure::Missing, path, "数据库服务器上没有这个表");
            if (!opened) return fail(OpenFailure::Server, path, std::move(problem));
            // A name with a known layout must fit it, and the fields found go into the detail. A
            // name with no layout is accepted as it is.
            if (const RecordLayout* layout = layout_named_by(completed); layout && !fields_fit(opened->fields(), *layout))
                return fail(OpenFailure::WrongLayout, path, found_fields(opened->fields()));
            break;
        }
        case Backend::RecordFiles: {
            // An SQLite file counts as open when its path matches, or when its device and inode
            // match, so a second name for the same file is caught too. Server tables fail the
            // dynamic_cast and are skipped.
            const auto is_open = [this](const std::string& full, dev_t device, ino_t inode) {
                for (const auto& open : open_files_) {
                    const auto* f = dynamic_cast<const sqlite::RecordTable*>(open.get());
                    if (f != nullptr && (f->path() == full || (f->device() == device && f->inode() == inode)))
                        return true;
                }
                return false;
            };
            OpenError why;
            std::unique_ptr<sqlite::RecordTable> table = sqlite::open_record_table(completed, is_open, why);
            if (!table) {
                last_error = std::move(why);
                return false;
            }
            file = table.get();
            opened = std::move(table);
            break;
        }
    }
    // The file that stops being current keeps no read (and so no lock) running.
    if (current_ != nullptr) current_->stop_reading();
    // The new file becomes current and joins the list; earlier files stay open but are no longer
    // current.
    current_ = opened.get();
    current_file_ = file;
    open_files_.push_back(std::move(opened));
    last_error = {};
    return true;
}

// Keeps the first read problem found in read_failure_. A later one never replaces it, and nothing
// in this file resets it, so the failure keeps being reported.
bool RecordStore::read_failed() {
    for (const auto& f : open_files_)
        if (read_failure_.failure == OpenFailure::None && !f->read_problem().empty())
            read_failure_ = {OpenFailure::Server, f->path(), f->read_problem()};
    if (read_failure_.failure == OpenFailure::None) return false;
    last_error = read_failure_;
    return true;
}

void RecordStore::close_file() {
    if (current_ == nullptr) return;
    // The current file's read problem is saved before the erase, because it disappears with the
    // file.
    if (read_failure_.failure == OpenFailure::None && !current_->read_problem().empty())
        read_failure_ = {OpenFailure::Server, current_->path(), current_->read_problem()};
    std::erase_if(open_files_, [this](const auto& f) { return f.get() == current_; });
    // Closing leaves no file current; it does not fall back to an earlier one.
    current_ = nullptr;
    current_file_ = nullptr;
}

bool RecordStore::has_current_file() const { return current_ != nullptr; }

int64_t RecordStore::record_count() {
    if (current_ == nullptr) return 0;
    // With no current file the count is 0, not a fatal error.
    return on_file(current_file_, current_, [](auto& f) { return f.record_count(); });
}

void RecordStore::go_first() {
    if (current_ != nullptr) on_file(current_file_, current_, [](auto& f) { f.go_first(); });
}

bool RecordStore::skip() {
    return current_ != nullptr && on_file(current_file_, current_, [](auto& f) { return f.skip(); });
}

Value RecordStore::read_field(std::string_view name) {
    // Reads go through checked, so with no current file they are fatal, unlike record_count and
    // skip.
    return on_file(current_file_, current_, [&](auto& f) { return f.value(checked_field(f, name)); });
}

bool RecordStore::read_bool(std::string_view name) {
    return on_file(current_file_, current_, [&](auto& f) {
        bool out = false;
        // A value that cannot be read as the asked kind is fatal and names the file and the field.
        if (!f.read_bool(checked_field(f, name), out)) fatal_kind_mismatch(f.path(), name);
        return out;
    });
}

std::string RecordStore::read_text(std::string_view name) {
    return on_file(current_file_, current_, [&](auto& f) {
        std::string out;
        if (!f.read_text(checked_field(f, name), out)) fatal_kind_mismatch(f.path(), name);
        return out;
    });
}

DateTime RecordStore::read_datetime(std::string_view name) {
    return on_file(current_file_, current_, [&](auto& f) {
        DateTime out{};
        if (!f.read_datetime(checked_field(f, name), out)) fatal_kind_mismatch(f.path(), name);
        return out;
    });
}

double RecordStore::read_number(std::string_view name) {
    return on_file(current_file_, current_, [&](auto& f) {
        double out = 0;
        if (!f.read_number(checked_field(f, name), out)) fatal_not_a_number(f.path(), name);
        return out;
    });
}

std::string RecordStore::read_display(std::string_view name) {
    return on_file(current_file_, current_, [&](auto& f) { return f.read_display(checked_field(f, name)); });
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
    // If fit_record refuses, nothing is written and changed is not called, so the previous write
    // problem text stays.
    if (!fit_record(values, current_->fields(), row)) return false;
    return changed(*current_, current_->append(row));
}

bool RecordStore::modify_record(const std::vector<std::optional<Value>>& values) {
    if (current_ == nullptr || !current_->on_record()) return false;
    const auto& fields = current_->fields();
    std::vector<std::pair<int, Value>> given;
    // values[i] belongs to field i. An unset entry keeps the record's value and entries past the
    // last field are ignored. One value that does not fit stops the whole update before anything
    // is sent.
    for (size_t i = 0; i < values.size() && i < fields.size(); ++i) {
        if (!values[i]) continue;
        Value v;
        if (!fit_to_field(*values[i], fields[i].kind, v)) return false;
        given.emplace_back(static_cast<int>(i), std::move(v));
    }
    return changed(*current_, current_->update(given));
}

bool RecordStore::modify_field(std::string_view name, const Value& value) {
    if (current_ == nullptr || !current_->on_record()) return false;
    const int i = current_->field_index(name);
    if (i < 0) return false;
    Value v;
    if (!fit_to_field(value, current_->fields()[static_cast<size_t>(i)].kind, v)) return false;
    return changed(*current_, current_->update({{i, std::move(v)}}));
}

// With no current file this returns false and leaves the write problem untouched.
bool RecordStore::delete_record() { return current_ && changed(*current_, current_->mark_deleted()); }

bool RecordStore::purge_deleted() { return current_ && changed(*current_, current_->purge()); }

bool RecordStore::clear_records() { return current_ && changed(*current_, current_->clear()); }

bool RecordStore::find_record(const std::function<bool()>& predicate) {
    if (current_ == nullptr) return false;
    // Starting at the current record, predicate is called on each record in turn, and the store
    // stays on the first match. With no match it goes back to the start, e.g. started on id 7 and
    // nothing matched: return_to(7).
    return on_file(current_file_, current_, [&](auto& f) {
        if (!f.on_record()) return false;
        const int64_t start = f.position_id();
        const RecordBackend* searched = &f;
        for (;;) {
            const bool match = predicate();
            // The predicate may read fields; anything else it did to the store ends the search.
            if (current_ != searched) return false;
            if (match) return true;
            // The walk stops when skip fails or leaves no record to stand on.
            if (!f.skip() || !f.on_record()) break;
        }
        f.return_to(start);
        return false;
    });
}

int64_t RecordStore::record_id() {
    // 0 when there is no record to name.
    if (current_ == nullptr || !current_->on_record()) return 0;
    return current_->position_id();
}

bool RecordStore::find_next(const Filter& filter) {
    return current_ != nullptr && on_file(current_file_, current_, [&](auto& f) { return f.find_next(filter); });
}

std::optional<std::array<int64_t, 12>> RecordStore::count_by_month(const Filter& filter,
                                                                   std::string_view date_field) {
    // Here a missing current file or an unknown field is fatal.
    RecordBackend& file = checked(current_);
    const int field = checked_field(file, date_field);
    // Only a range of days on that field keeps every row grouped a real date-time.
    const bool ranged = std::any_of(filter.begin(), filter.end(), [&](const Condition& c) {
        return c.op == Condition::Op::DateWithin && file.field_index(c.field) == field;
    });
    std::array<int64_t, 12> counts{};
    // Without a DateWithin condition on this same field, or when the file cannot count, the result
    // is nullopt rather than zeros.
    if (!ranged || !file.count_by_month(filter, field, counts)) return std::nullopt;
    return counts;
}

}  // namespace qinghe
