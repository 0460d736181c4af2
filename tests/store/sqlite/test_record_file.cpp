// Record files: how they are created and recognised, and that opening anything that
// is not one fails and leaves it exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::file_bytes;
using testing_support::raw_query;
using testing_support::raw_sql;
using testing_support::write_bytes;

// Adds nothing to the shared fixture: every test gets its own empty working folder.
class RecordFileTest : public testing_support::RecordFolderTest {};

// For every layout the file must be readable and writable only by its owner, carry the record file
// application id and format version, list its fields from position 1 with their kind names, and
// hold a records table of id, deleted and one column per field.
TEST_F(RecordFileTest, EveryLayoutIsCreatedPrivateWithItsFieldsColumnsAndIndexes) {
    for (const RecordLayout* layout : all_layouts()) {
        const std::string path(layout->file_name);
        SCOPED_TRACE(path);
        ASSERT_TRUE(create_record_file(path, *layout));
        EXPECT_TRUE(looks_like_record_file(path));

        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        EXPECT_EQ(raw_query(path, "PRAGMA application_id"),
                  std::vector<std::string>{std::to_string(kRecordFileApplicationId)});
        EXPECT_EQ(raw_query(path, "PRAGMA user_version"),
                  std::vector<std::string>{std::to_string(kRecordFileFormatVersion)});

        std::vector<std::string> fields, columns = {"id INTEGER", "deleted INTEGER"};
        for (size_t i = 0; i < layout->fields.size(); ++i) {
            const FieldDef& f = layout->fields[i];
            fields.push_back(std::to_string(i + 1) + " " + std::string(f.name) + " " +
                             std::string(kind_name(f.kind)));
            // A field's kind decides its column type: Number and Float32 become REAL, Text and
            // DateTime become TEXT, every other kind INTEGER; for example a Boolean field 性别 is
            // expected as "性别 INTEGER".
            const bool real = f.kind == Kind::Number || f.kind == Kind::Float32;
            const bool text = f.kind == Kind::Text || f.kind == Kind::DateTime;
            columns.push_back(std::string(f.name) + (real ? " REAL" : text ? " TEXT" : " INTEGER"));
        }
        EXPECT_EQ(raw_query(path, "SELECT pos || ' ' || name || ' ' || kind FROM fields ORDER BY pos"),
                  fields);
        EXPECT_EQ(raw_query(path, "SELECT name || ' ' || type FROM pragma_table_info('records')"),
                  columns);

        // The indexed columns are compared sorted by name, so the layout may list its indexed
        // fields in any order.
        std::vector<std::string> indexed;
        for (std::string_view name : layout->indexed_fields) indexed.emplace_back(name);
        std::sort(indexed.begin(), indexed.end());
        EXPECT_EQ(raw_query(path,
                            "SELECT ii.name FROM pragma_index_list('records') AS il, "
                            "pragma_index_info(il.name) AS ii ORDER BY ii.name"),
                  indexed);
        EXPECT_EQ(raw_query(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    // Nothing but the five files remains beside them.
    EXPECT_EQ(folder_listing().size(), all_layouts().size());
}

// Creation refuses both a file that is not a record file and an existing record file, even when
// given another layout, and leaves the bytes as they were.
TEST_F(RecordFileTest, CreatingNeverOverwritesAnExistingFile) {
    write_bytes("学生.edb", "keep me");
    EXPECT_FALSE(create_record_file("学生.edb", kStudentLayout));
    EXPECT_EQ(file_bytes("学生.edb"), "keep me");

    ASSERT_TRUE(create_record_file("学科.edb", kSubjectLayout));
    const std::string before = file_bytes("学科.edb");
    EXPECT_FALSE(create_record_file("学科.edb", kStudentLayout));
    EXPECT_EQ(file_bytes("学科.edb"), before);
}

TEST_F(RecordFileTest, FieldListsThatCannotBeStoredAreRefusedAndCreateNothing) {
    // Rejected lists: an empty name, a repeated name, names equal but for ASCII case, and names
    // that clash with the id or deleted columns, the latter matched regardless of case as in
    // DELETED.
    const std::vector<std::vector<FieldDef>> bad = {
        {{"", Kind::Text}},
        {{"姓名", Kind::Text}, {"姓名", Kind::Number}},
        {{"Name", Kind::Text}, {"nAME", Kind::Text}},  // SQLite folds ASCII case in column names
        {{"id", Kind::Int32}},
        {{"DELETED", Kind::Boolean}},
    };
    for (const auto& fields : bad) {
        EXPECT_FALSE(create_record_file("bad.edb", fields)) << fields[0].name;
        EXPECT_FALSE(std::filesystem::exists("bad.edb"));
    }
    // A valid field list with an index on a field it does not contain must also fail without
    // leaving a file.
    const FieldDef ok[] = {{"学号", Kind::Number}};
    const std::string_view missing_index[] = {"姓名"};
    EXPECT_FALSE(create_record_file("bad.edb", ok, missing_index));
    EXPECT_FALSE(std::filesystem::exists("bad.edb"));

    // Quotes in names are fine: they are quoted as identifiers.
    const FieldDef quoted[] = {{"a\"b", Kind::Text}, {"c'd", Kind::Int32}};
    ASSERT_TRUE(create_record_file("quoted.edb", quoted));
    RecordStore store;
    ASSERT_TRUE(store.open_file("quoted"));
    // Values go to fields by position, so "x" goes to a"b and 7 to c'd.
    ASSERT_TRUE(store.add_record({Value::text("x"), Value::integer(7)}));
    EXPECT_EQ(store.read_text("a\"b"), "x");
    EXPECT_EQ(store.read_number("c'd"), 7);
}

// Builds one kind of file that is not a record file, in the working folder.
struct NotARecordFile {
    const char* what;
    void (*make)(const std::string& path);
};

// Builds a 300-record check-in file under a scratch name and returns its bytes, removing the file;
// the 200-character names spread it over many pages, so cutting the bytes in half leaves a file
// shorter than its header says.
std::string valid_record_file_bytes() {
    const std::string scratch = "scratch.edb";
    EXPECT_TRUE(create_record_file(scratch, kCheckInLayout));
    RecordStore store;
    EXPECT_TRUE(store.open_file(scratch));
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(store.add_record({Value::number(i), Value::text(std::string(200, 'x'))}));
    store.close_file();
    std::string bytes = file_bytes(scratch);
    std::filesystem::remove(scratch);
    return bytes;
}

// Each case is made from nothing at its path; the cases that only damage tables or the field list
// are detected by open_file, the others already by the header check.
const NotARecordFile kNotRecordFiles[] = {
    {"an empty file", [](const std::string& p) { write_bytes(p, ""); }},
    {"garbage",
     [](const std::string& p) {
         std::string bytes;
         // Two pages of bytes from a fixed formula, so the garbage is the same on every run.
         for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 7919) % 251);
         write_bytes(p, bytes);
     }},
    {"a text that starts like SQLite", [](const std::string& p) { write_bytes(p, "SQLite format 3"); }},
    {"another program's SQLite file",
     [](const std::string& p) { raw_sql(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"); }},
    {"another program's file with our tables but no application id",
     [](const std::string& p) {
         raw_sql(p,
                 "CREATE TABLE fields(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL);"
                 "CREATE TABLE records(id INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0);");
     }},
    {"a truncated record file",
     [](const std::string& p) {
         const std::string bytes = valid_record_file_bytes();
         write_bytes(p, bytes.substr(0, bytes.size() / 2));
     }},
    {"a record file missing its records table",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kStudentLayout));
         ASSERT_TRUE(raw_sql(p, "DROP TABLE records"));
     }},
    {"a record file whose records lack a field's column",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kStudentLayout));
         ASSERT_TRUE(raw_sql(p, "ALTER TABLE records DROP COLUMN \"备注\""));
     }},
    {"a record file whose records have a column no field names",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kSubjectLayout));
         ASSERT_TRUE(raw_sql(p, "ALTER TABLE records ADD COLUMN extra TEXT"));
     }},
    {"a record file whose field column has another affinity than its kind",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kSubjectLayout));
         // Recreates records with 学科 declared INTEGER, while the field list still says it is text.
         ASSERT_TRUE(raw_sql(p, "DROP TABLE records; CREATE TABLE records(id INTEGER PRIMARY KEY,"
                                " deleted INTEGER NOT NULL DEFAULT 0, \"学科\" INTEGER)"));
     }},
    {"a record file whose id is not the primary key",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kSubjectLayout));
         // Recreates records with id as a plain INTEGER column rather than the primary key.
         ASSERT_TRUE(raw_sql(p, "DROP TABLE records; CREATE TABLE records(id INTEGER,"
                                " deleted INTEGER NOT NULL DEFAULT 0, \"学科\" TEXT)"));
     }},
    {"a record file with an unknown kind in its field list",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kSubjectLayout));
         // Gives every field a kind name the field list does not know.
         ASSERT_TRUE(raw_sql(p, "UPDATE fields SET kind = 'money'"));
     }},
    {"a record file of another format version",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kSubjectLayout));
         // user_version is kept in the database header, so this case is also refused by
         // looks_like_record_file.
         ASSERT_TRUE(raw_sql(p, "PRAGMA user_version = 2"));
     }},
    {"a record file switched to WAL mode",
     [](const std::string& p) {
         ASSERT_TRUE(create_record_file(p, kSubjectLayout));
         // WAL mode is also recorded in the database header, so looks_like_record_file refuses it
         // too.
         ASSERT_TRUE(raw_sql(p, "PRAGMA journal_mode = WAL"));
     }},
};

// For every case a record file is current with its cursor on one record; the failed open must
// leave that file current, and leave the other file's bytes and the folder's listing untouched.
TEST_F(RecordFileTest, OpeningAnythingElseFailsAndLeavesItByteForByte) {
    ASSERT_TRUE(create_record_file("学科.edb", kSubjectLayout));
    for (const NotARecordFile& c : kNotRecordFiles) {
        SCOPED_TRACE(c.what);
        const std::string path = "other.edb";
        // Removed first so each case builds on no file; raw_sql opens with create and would
        // otherwise change the previous case's file.
        std::filesystem::remove(path);
        c.make(path);
        const std::string before = file_bytes(path);
        const auto listing = folder_listing();

        RecordStore store;
        ASSERT_TRUE(store.open_file("学科"));
        ASSERT_TRUE(store.add_record({Value::text("英语")}));
        EXPECT_FALSE(store.open_file("other"));
        // The earlier file is still current, its cursor where it was.
        EXPECT_EQ(store.read_text("学科"), "英语");
        // Clearing leaves 学科.edb empty again, so the next round's single add_record is again the
        // record the cursor reads.
        EXPECT_TRUE(store.clear_records());
        store.close_file();

        EXPECT_EQ(file_bytes(path), before);
        EXPECT_EQ(folder_listing(), listing);
    }
}

// Only cases detectable from the header are checked here; a missing file is not a record file
// either.
TEST_F(RecordFileTest, TheHeaderAloneTellsARecordFile) {
    ASSERT_TRUE(create_record_file("学科.edb", kSubjectLayout));
    EXPECT_TRUE(looks_like_record_file("学科.edb"));
    for (const NotARecordFile& c : kNotRecordFiles) {
        SCOPED_TRACE(c.what);
        // These damage what lies beyond the header; open_file catches them.
        const std::string_view what = c.what;
        if (what.starts_with("a record file missing") || what.starts_with("a record file whose") ||
            what.starts_with("a record file with an unknown"))
            continue;
        std::filesystem::remove("other.edb");
        c.make("other.edb");
        EXPECT_FALSE(looks_like_record_file("other.edb"));
    }
    EXPECT_FALSE(looks_like_record_file("missing.edb"));
}

// Names with and without the extension, the empty name and a path into a missing subfolder all
// fail, no file becomes current, and nothing is created.
TEST_F(RecordFileTest, AMissingFileIsNotOpenedAndNotCreated) {
    RecordStore store;
    EXPECT_FALSE(store.open_file("学生"));
    EXPECT_FALSE(store.open_file("学生.edb"));
    EXPECT_FALSE(store.open_file(""));
    EXPECT_FALSE(store.open_file("nowhere/学生"));
    EXPECT_FALSE(store.has_current_file());
    EXPECT_TRUE(folder_listing().empty());

    // A folder is not a record file either.
    std::filesystem::create_directory("学生.edb");
    EXPECT_FALSE(store.open_file("学生"));
}

// One of the five files opens only with the fields its name calls for, in order; a
// numeric field may have any numeric width. Other names open with any fields.
TEST_F(RecordFileTest, TheFiveFilesOpenOnlyWithTheirOwnFields) {
    struct Case {
        const char* file;
        std::vector<FieldDef> fields;
        bool opens;
    };
    // 学生 and 充值 open with 学号 stored as Int64 or Int32 and 已用 as Int16, showing that numeric width
    // does not matter; 性别 is text in 充值.edb but Boolean in 学生.edb.
    const std::vector<Case> cases = {
        {"学生.edb", {{"学号", Kind::Int64}, {"姓名", Kind::Text}, {"性别", Kind::Boolean}, {"学校", Kind::Text},
                      {"电话", Kind::Text}, {"备注", Kind::Text}}, true},
        {"充值.edb", {{"学号", Kind::Int32}, {"姓名", Kind::Text}, {"性别", Kind::Text}, {"时间", Kind::DateTime},
                      {"学科", Kind::Text}, {"课时", Kind::Float32}, {"已用", Kind::Int16}}, true},
        {"学生.edb", {{"姓名", Kind::Text}, {"学号", Kind::Int32}, {"性别", Kind::Boolean}, {"学校", Kind::Text},
                      {"电话", Kind::Text}, {"备注", Kind::Text}}, false},  // two fields swapped
        {"学科.edb", {{"学科", Kind::Text}, {"备注", Kind::Text}}, false},  // one field too many
        {"设置.edb", {{"打卡", Kind::Int32}, {"充值", Kind::Boolean}, {"管理", Kind::Boolean},
                      {"查询", Kind::Boolean}, {"密码", Kind::Text}, {"登陆", Kind::Boolean}}, false},
        {"打卡.edb", {{"学号", Kind::Number}, {"姓名", Kind::Text}, {"性别", Kind::Boolean}, {"学科", Kind::Text},
                      {"打卡", Kind::DateTime}}, false},  // the sex as 学生.edb keeps it
        {"其他.edb", {{"学科", Kind::Number}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(c.file);
        ASSERT_TRUE(create_record_file(c.file, c.fields));
        const std::string before = file_bytes(c.file);
        RecordStore store;
        EXPECT_EQ(store.open_file(c.file), c.opens);
        // last_open_error is read from the class, after the store's open: None after a successful
        // open, WrongLayout when the fields do not match the name's layout.
        EXPECT_EQ(RecordStore::last_open_error().failure, c.opens ? OpenFailure::None : OpenFailure::WrongLayout);
        store.close_file();
        // Refused or not, the open leaves the file byte for byte as it was.
        EXPECT_EQ(file_bytes(c.file), before);
    }
}

// A file opened once and then changed by another program is checked again as a
// whole at its next open: a layout that no longer fits is refused, never read with
// the field list it had before.
TEST_F(RecordFileTest, AFileChangedSinceItsLastOpenIsCheckedAgain) {
    struct Change {
        const char* what;
        void (*make)(const std::string& path);
        OpenFailure failure;
    };
    // A file whose own tables disagree reports Damaged; a file that is whole but has another field
    // list reports WrongLayout.
    const Change changes[] = {
        {"a kind in the field list changed",
         [](const std::string& p) { ASSERT_TRUE(raw_sql(p, "UPDATE fields SET kind = 'money' WHERE pos = 2")); },
         OpenFailure::Damaged},
        {"a field's column dropped",
         [](const std::string& p) { ASSERT_TRUE(raw_sql(p, "ALTER TABLE records DROP COLUMN \"备注\"")); },
         OpenFailure::Damaged},
        {"a field renamed in both tables",
         [](const std::string& p) {
             ASSERT_TRUE(raw_sql(p, "UPDATE fields SET name = '学校名' WHERE pos = 4;"
                                    "ALTER TABLE records RENAME COLUMN \"学校\" TO \"学校名\""));
         },
         OpenFailure::WrongLayout},
        {"the file replaced by one of another layout",
         [](const std::string& p) {
             ASSERT_TRUE(create_record_file("replacement.edb", kSubjectLayout));
             // The rename puts a 学科 layout file in place of 学生.edb under the same name.
             std::filesystem::rename("replacement.edb", p);
         },
         OpenFailure::WrongLayout},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("学生.edb");
        ASSERT_TRUE(create_record_file("学生.edb", kStudentLayout));
        {
            RecordStore store;
            ASSERT_TRUE(store.open_file("学生"));
            EXPECT_EQ(store.record_count(), 0);
        }
        c.make("学生.edb");
        RecordStore store;
        EXPECT_FALSE(store.open_file("学生"));
        EXPECT_EQ(RecordStore::last_open_error().failure, c.failure);
    }
}

// Between two opens the process holds nothing of a closed file: no descriptor, so no
// lock either.
TEST_F(RecordFileTest, AClosedFileKeepsNoDescriptor) {
    ASSERT_TRUE(create_record_file("学生.edb", kStudentLayout));
    const std::filesystem::path file = std::filesystem::canonical("学生.edb");
    // Counts entries of /proc/self/fd that link to the file's canonical path; read errors are
    // swallowed so an entry that cannot be read counts as no match instead of throwing.
    const auto descriptors_on_file = [&] {
        int n = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            n += std::filesystem::read_symlink(fd.path(), ec) == file;
        }
        return n;
    };
    // Three rounds each add one record and close; the final count of 3 shows every round's write
    // reached the file although its descriptor was closed.
    for (int round = 0; round < 3; ++round) {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学生"));
        ASSERT_TRUE(store.add_record({Value::integer(10001 + round), Value::text("张三")}));
        EXPECT_GE(descriptors_on_file(), 1);
        store.close_file();
        EXPECT_EQ(descriptors_on_file(), 0);
    }
    EXPECT_EQ(raw_query("学生.edb", "SELECT count(*) FROM records"), std::vector<std::string>{"3"});
}

// The expectation at the end shows that opening, counting, reading and skipping leave the file's
// bytes unchanged and no journal or other file beside it.
TEST_F(RecordFileTest, OpeningAndReadingChangeNoByte) {
    ASSERT_TRUE(create_record_file("学生.edb", kStudentLayout));
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学生"));
        ASSERT_TRUE(store.add_record({Value::integer(10001), Value::text("张三")}));
    }
    const std::string before = file_bytes("学生.edb");
    RecordStore store;
    ASSERT_TRUE(store.open_file("学生"));
    EXPECT_EQ(store.record_count(), 1);
    EXPECT_EQ(store.read_text("姓名"), "张三");
    EXPECT_TRUE(store.skip());
    store.close_file();
    EXPECT_EQ(file_bytes("学生.edb"), before);
    EXPECT_EQ(folder_listing(), std::vector<std::string>{"学生.edb"});
}

}  // namespace
}  // namespace qinghe
