// The pooled connections that open record files are attached to: attaching never
// creates a file, and a connection given back holds neither the file nor a
// transaction when the next file is attached to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/sqlite/file_connection.h"
#include "temp_folder.h"

namespace qinghe {
namespace {

std::vector<std::string> attached_files(sql::Database& db) {
    sql::Statement st;
    EXPECT_TRUE(st.prepare(db, "SELECT name FROM pragma_database_list ORDER BY seq"));
    std::vector<std::string> names;
    while (st.step() == sql::Statement::Step::Row) names.emplace_back(st.column_text(0));
    return names;
}

bool make_file(const std::string& path) {
    sql::Database db;
    return db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) &&
           db.execute("CREATE TABLE records(id INTEGER PRIMARY KEY, name TEXT)");
}

TEST(FileConnection, AttachingAMissingFileFailsAndCreatesNothing) {
    const testing::TempFolder folder(testing::TempFolder::Where::Memory);
    const std::string missing = folder.file("missing.edb");
    FileConnection conn;
    EXPECT_FALSE(conn.attach(missing));
    EXPECT_EQ(sqlite3_errcode(conn.db().handle()), SQLITE_CANTOPEN);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(FileConnection, TheNextFileFindsTheConnectionEmpty) {
    const testing::TempFolder folder(testing::TempFolder::Where::Memory);
    const std::string first = folder.file("first.edb"), second = folder.file("second.edb");
    ASSERT_TRUE(make_file(first));
    ASSERT_TRUE(make_file(second));
    {
        FileConnection conn;
        ASSERT_TRUE(conn.attach(first));
        // Given back in the middle of a write: the write is rolled back, not kept.
        ASSERT_TRUE(conn.db().execute("BEGIN IMMEDIATE;INSERT INTO rec.records(name) VALUES('x')"));
    }
    FileConnection conn;
    ASSERT_TRUE(conn.attach(second));
    EXPECT_FALSE(conn.db().in_transaction());
    EXPECT_EQ(attached_files(conn.db()), (std::vector<std::string>{"main", "rec"}));
    std::string count;
    ASSERT_TRUE(conn.db().execute("SELECT count(*) FROM rec.records", count));
    EXPECT_EQ(count, "0");

    sql::Database check;
    ASSERT_TRUE(check.open(first, SQLITE_OPEN_READONLY));
    ASSERT_TRUE(check.execute("SELECT count(*) FROM records", count));
    EXPECT_EQ(count, "0");
}

}  // namespace
}  // namespace qinghe
