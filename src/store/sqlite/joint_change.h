#pragma once
// One change that spans several record files and lands in all or in none.
//
// The other files are attached to the first file's connection, so a single COMMIT
// writes them all. In the rollback-journal mode of record files SQLite then keeps a
// super-journal that ties the journals together: a crash or a failed write at any
// moment leaves every file as it was before, or every one as it is after.
//
// While a change is begun it holds the write lock of every file; reads made through
// it see the files as they are under that lock, so nothing another process commits
// can slip in between a read and the write that depends on it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite/schema.h"
#include "store/core/filter.h"
#include "store/sqlite/connection.h"
#include "store/core/value.h"

namespace qinghe {

class JointChange {
public:
    // A file of the change, by its place in the list begin was given.
    enum class File : int { First, Second, Third, Fourth, Fifth, Sixth };
    static constexpr size_t kMostFiles = 6;
    enum class Begin {
        Begun,
        FirstMissing,   // the first file does not open as open_file would open it
        SecondMissing,  // the same for the second file (or it is the first file again)
        LaterMissing,   // the same for a later one: missing_file() says which
        Failed,         // all open, but the joint connection or its write lock failed
    };

    JointChange() = default;
    ~JointChange();  // rolls back a change that was not committed
    JointChange(const JointChange&) = delete;
    JointChange& operator=(const JointChange&) = delete;

    // Opens both files, named and checked as every open of a record file names and checks
    // them (a hot journal left by a crash is rolled back first), with the same
    // durability settings, and takes the write lock of both.
    Begin begin(const std::string& first, const std::string& second);
    // The same for one to kMostFiles files, in this order.
    Begin begin(const std::vector<std::string>& files);
    // After a begin that found a file missing: its place in the list.
    size_t missing_file() const { return missing_; }

    struct Row {
        int64_t id = 0;            // the record's place in file order
        std::vector<Value> values;  // the asked fields, as read_field reads them
    };
    // The records of the file that the filter selects (the same records find_next
    // finds), in file order. A field the file does not have is fatal, as for read_field.
    // A read that fails gives what was read so far and spoils the change: the commit
    // then fails, since what was written may rest on a record that was never seen.
    std::vector<Row> select(File file, const Filter& filter, const std::vector<std::string_view>& fields);
    // The record with that id, the same way; nothing when there is none.
    std::optional<Row> read(File file, int64_t id, const std::vector<std::string_view>& fields);

    // add_record's rules: positional values, left-out fields empty, all-or-nothing
    // kind test. False (nothing written) on a kind mismatch or a failed write.
    bool append(File file, const std::vector<Value>& values);
    // The id of the record the last append added.
    int64_t last_appended() const { return last_appended_; }
    // modify_field's rules for the record with that id; false when there is none.
    bool modify_field(File file, int64_t id, std::string_view field, const Value& value);
    // Removes the record with that id; false when there is none.
    bool remove(File file, int64_t id);
    // Removes every record of the file.
    bool clear(File file);

    // Makes every change since begin durable in both files; false (both files as
    // they were at begin) when the commit fails. Either way the change is over.
    bool commit();
    // Drops every change since begin.
    void rollback();

    // Why begin (Failed), a change or the commit failed: the file and the reason.
    const std::string& problem() const { return problem_; }

private:
    static std::string schema(File file);
    const std::vector<StoredField>& fields(File file) const { return fields_[static_cast<size_t>(file)]; }
    bool open_joint();
    bool run_step(sql::Statement& st, File file);
    std::vector<Row> select_where(File file, const Filter& filter, const std::vector<std::string_view>& fields,
                                  std::optional<int64_t> id);

    sql::Database db_;
    std::vector<std::string> paths_;
    std::vector<std::vector<StoredField>> fields_;
    size_t missing_ = 0;
    int64_t last_appended_ = 0;
    // Keeps what SQLite said of the last failure, before a rollback clears it.
    // `file`: the file the failed statement wrote to, when it was one file's.
    void note_failure(std::optional<File> file = std::nullopt);

    bool begun_ = false;
    bool read_failed_ = false;
    std::string problem_;
};

}  // namespace qinghe
