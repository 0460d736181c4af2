#include "store/sqlite/joint_change.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "store/sqlite/backup_folders.h"
#include "store/sqlite/before_write.h"
#include "store/sqlite/failure_reasons.h"
#include "store/core/field_fit.h"
#include "store/core/file_names.h"
#include "store/sqlite/filter_sql.h"
#include "store/core/record_errors.h"
#include "store/sqlite/record_file.h"
#include "store/sqlite/record_header.h"
#include "store/sqlite/record_table.h"
#include "store/sqlite/stored_values.h"

namespace qinghe {
namespace {

using Step = sql::Statement::Step;

// The full path open_file resolves the name to; empty when there is none.
std::string full_path_of(const std::string& name) {
    if (name.empty()) return {};
    char* resolved = ::realpath(complete_record_file_name(name).c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string full = resolved;
    ::free(resolved);
    return full;
}

// Opens and closes the file: the very checks every open makes, and a hot journal
// left by a crash is rolled back on the way.
bool opens_as_record_file(const std::string& name) {
    OpenError why;
    return !name.empty() && sqlite::open_record_table(complete_record_file_name(name), {}, why) != nullptr;
}

// A process killed while it committed to two files can leave the super-journal that
// tied their journals together (named after the first file, "-mj" and a random tag)
// once both journals have been rolled back. It lists its child journals, each ending
// in a NUL; while none of them exists, nothing refers to it and it is removed.
void remove_orphaned_super_journals(const std::string& first_path) {
    namespace fs = std::filesystem;
    const fs::path first(first_path);
    const std::string prefix = first.filename().string() + "-mj";
    std::error_code ec;
    for (fs::directory_iterator it(first.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string children((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) continue;
        bool referred_to = false;
        for (size_t at = 0; at < children.size();) {
            const size_t nul = children.find('\0', at);
            const std::string child = children.substr(at, nul == std::string::npos ? std::string::npos : nul - at);
            if (!child.empty() && ::access(child.c_str(), F_OK) == 0) referred_to = true;
            if (nul == std::string::npos) break;
            at = nul + 1;
        }
        if (!referred_to) ::unlink(it->path().c_str());
    }
}

// Two names of one file: the same path, or links to the same inode.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return a == b || (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
                      sa.st_ino == sb.st_ino);
}

bool pragma_is(sql::Database& db, const std::string& pragma, const std::string& expected) {
    std::string value;
    return db.execute(pragma.c_str(), value) && value == expected;
}

}  // namespace

JointChange::~JointChange() { rollback(); }

JointChange::Begin JointChange::begin(const std::string& first, const std::string& second) {
    return begin(std::vector<std::string>{first, second});
}

std::string JointChange::schema(File file) {
    const int at = static_cast<int>(file);
    if (at == 0) return "main";
    return at == 1 ? "joined" : "joined" + std::to_string(at);
}

JointChange::Begin JointChange::begin(const std::vector<std::string>& files) {
    rollback();
    read_failed_ = false;
    missing_ = 0;
    const auto missing = [&](size_t at) {
        missing_ = at;
        if (at == 0) return Begin::FirstMissing;
        return at == 1 ? Begin::SecondMissing : Begin::LaterMissing;
    };
    if (files.empty() || files.size() > kMostFiles) return missing(0);
    for (size_t i = 0; i < files.size(); ++i)
        if (!opens_as_record_file(files[i])) return missing(i);
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = full_path_of(files[i]);
        if (path.empty()) return missing(i);
        // open_file refuses a file that is open already.
        for (const std::string& earlier : paths)
            if (same_file(earlier, path)) return missing(i);
        paths.push_back(path);
    }
    paths_ = std::move(paths);
    fields_.assign(paths_.size(), {});
    problem_.clear();
    if (!open_joint()) {
        note_failure();
        rollback();
        db_.close();
        return Begin::Failed;
    }
    return Begin::Begun;
}

bool JointChange::open_joint() {
    if (!db_.open(paths_[0], SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)) return false;
    if (!configure_record_connection(db_)) return false;
    for (size_t i = 1; i < paths_.size(); ++i) {
        const std::string name = schema(static_cast<File>(i));
        sql::Statement attach;
        if (!attach.prepare(db_, "ATTACH DATABASE ?1 AS " + name) || !attach.bind_text(1, paths_[i]) ||
            attach.step() != Step::Done)
            return false;
        attach.finalize();
        if (!db_.execute(("PRAGMA " + name + ".synchronous=EXTRA").c_str()) ||
            !pragma_is(db_, "PRAGMA " + name + ".journal_mode=DELETE", "delete"))
            return false;
    }

    // Like every change the store makes: the day's backup first, if one is due.
    before_record_write();
    // The write lock of every file (IMMEDIATE takes it on every attached file).
    if (!db_.execute("BEGIN IMMEDIATE")) return false;
    begun_ = true;
    // Under the lock the files can no longer change: check again that they are the
    // record files the probe found.
    const std::string id = std::to_string(kRecordFileApplicationId);
    const std::string version = std::to_string(kRecordFileFormatVersion);
    for (size_t i = 0; i < paths_.size(); ++i) {
        const std::string name = schema(static_cast<File>(i));
        const std::string prefix = "PRAGMA " + name + ".";
        if (!pragma_is(db_, prefix + "application_id", id) || !pragma_is(db_, prefix + "user_version", version) ||
            check_record_file_header(paths_[i]) != HeaderCheck::RecordFile ||
            !read_field_list(db_, fields_[i], name))
            return false;
    }
    // Taking the lock rolled back whatever journal an interrupted commit left in
    // any file, so a super-journal of the first file is garbage unless a file
    // outside this change still names it.
    remove_orphaned_super_journals(paths_[0]);
    return true;
}

std::vector<JointChange::Row> JointChange::select(File file, const Filter& filter,
                                                  const std::vector<std::string_view>& names) {
    return select_where(file, filter, names, std::nullopt);
}

std::optional<JointChange::Row> JointChange::read(File file, int64_t id, const std::vector<std::string_view>& names) {
    std::vector<Row> rows = select_where(file, {}, names, id);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<JointChange::Row> JointChange::select_where(File file, const Filter& filter,
                                                        const std::vector<std::string_view>& names,
                                                        std::optional<int64_t> id) {
    std::vector<Row> rows;
    if (!begun_) return rows;
    const std::vector<StoredField>& all = fields(file);
    std::vector<int> wanted;
    std::string sql = "SELECT id";
    for (std::string_view name : names) {
        const int i = field_index(all, name);
        if (i < 0) fatal_no_such_field();
        wanted.push_back(i);
        sql += ", " + sql::quote_identifier(all[static_cast<size_t>(i)].name);
    }
    constexpr int kFirstParam = 1;
    const FilterSql where = filter_sql(filter, all, kFirstParam);
    sql += " FROM " + schema(file) + ".records WHERE 1" + where.where;
    if (id) sql += " AND id = " + std::to_string(*id);
    sql += " ORDER BY id";
    sql::Statement st;
    if (!st.prepare(db_, sql) || !bind_filter_params(st, where, kFirstParam)) {
        read_failed_ = true;
        return rows;
    }
    for (;;) {
        const Step step = st.step();
        if (step == Step::Done) break;
        if (step == Step::Error) {
            read_failed_ = true;
            break;
        }
        Row row;
        row.id = st.column_int64(0);
        for (size_t k = 0; k < wanted.size(); ++k)
            row.values.push_back(
                stored_value(st.column_value(static_cast<int>(k) + 1), all[static_cast<size_t>(wanted[k])].kind));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool JointChange::append(File file, const std::vector<Value>& values) {
    if (!begun_) return false;
    const std::vector<StoredField>& all = fields(file);
    std::vector<Value> row;
    if (!fit_record(values, all, row)) return false;
    const std::string table = schema(file) + ".records";
    std::string columns = "id, deleted";
    std::string params;
    for (size_t i = 0; i < all.size(); ++i) {
        columns += ", " + sql::quote_identifier(all[i].name);
        params += ", ?" + std::to_string(i + 1);
    }
    // As RecordStore appends: after the largest id, never into a gap.
    const std::string sql = "INSERT INTO " + table + "(" + columns + ") VALUES((SELECT coalesce(max(id), 0) + 1 FROM " +
                            table + "), 0" + params + ")";
    sql::Statement st;
    if (!st.prepare(db_, sql)) return false;
    for (size_t i = 0; i < row.size(); ++i)
        if (!bind_value(st, static_cast<int>(i) + 1, row[i])) return false;
    if (st.step() == Step::Done) {
        last_appended_ = sqlite3_last_insert_rowid(db_.handle());
        return true;
    }
    note_failure(file);
    return false;
}

bool JointChange::modify_field(File file, int64_t id, std::string_view name, const Value& value) {
    if (!begun_) return false;
    const std::vector<StoredField>& all = fields(file);
    const int i = field_index(all, name);
    if (i < 0) return false;
    const StoredField& field = all[static_cast<size_t>(i)];
    Value v;
    if (!fit_to_field(value, field.kind, v)) return false;
    sql::Statement st;
    if (!st.prepare(db_, "UPDATE " + schema(file) + ".records SET " + sql::quote_identifier(field.name) +
                            " = ?1 WHERE id = ?2") ||
        !bind_value(st, 1, v) || !st.bind_int64(2, id))
        return false;
    if (st.step() != Step::Done) {
        note_failure(file);
        return false;
    }
    return db_.changes() == 1;
}

bool JointChange::run_step(sql::Statement& st, File file) {
    if (st.step() == Step::Done) return true;
    note_failure(file);
    return false;
}

bool JointChange::remove(File file, int64_t id) {
    if (!begun_) return false;
    sql::Statement st;
    if (!st.prepare(db_, "DELETE FROM " + schema(file) + ".records WHERE id = ?1") || !st.bind_int64(1, id))
        return false;
    return run_step(st, file) && db_.changes() == 1;
}

bool JointChange::clear(File file) {
    if (!begun_) return false;
    sql::Statement st;
    return st.prepare(db_, "DELETE FROM " + schema(file) + ".records") && run_step(st, file);
}

bool JointChange::commit() {
    if (!begun_) return false;
    if (read_failed_) {
        rollback();
        return false;
    }
    begun_ = false;
    if (db_.execute("COMMIT")) return true;
    note_failure();
    // A commit that could not finish (a reader kept the lock, or a write failed)
    // leaves nothing behind: what is still open is rolled back here, and a journal
    // that could not be played back now is rolled back by the next open.
    if (db_.in_transaction()) db_.execute("ROLLBACK");
    return false;
}

void JointChange::note_failure(std::optional<File> file) {
    if (!db_.is_open()) {
        problem_ = paths_[0] + "：" + sqlite_write_failure_reason(SQLITE_CANTOPEN, "unable to open database file");
        return;
    }
    // A statement that failed names the file it wrote to. SQLite does not say which
    // file refused a commit: a file that cannot be written is the likely one, else all
    // are named.
    std::string files;
    if (file) {
        files = paths_[static_cast<size_t>(*file)];
    } else {
        for (const std::string& path : paths_) files += (files.empty() ? "" : "、") + path;
        for (const std::string& path : paths_)
            if (::access(path.c_str(), W_OK) != 0) {
                files = path;
                break;
            }
    }
    problem_ = files + "：" + sqlite_write_failure_reason(sqlite3_extended_errcode(db_.handle()),
                                                         sqlite3_errmsg(db_.handle()));
}

void JointChange::rollback() {
    if (begun_ && db_.in_transaction()) db_.execute("ROLLBACK");
    begun_ = false;
}

}  // namespace qinghe
