// The SQLite wrapper: a connection, prepared statements reused with new bindings,
// failures reported as results, and one statement per prepare.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/sqlite/connection.h"
#include "temp_folder.h"

namespace qinghe::sql {
namespace {

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        ASSERT_TRUE(db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n REAL)"));
    }

    // Reads every name in id order, turning NULL into the text 'NULL', so a stored NULL and a
    // stored empty text give different results.
    std::vector<std::string> names() {
        Statement st;
        EXPECT_TRUE(st.prepare(db, "SELECT coalesce(name, 'NULL') FROM t ORDER BY id"));
        std::vector<std::string> out;
        while (st.step() == Statement::Step::Row) out.emplace_back(st.column_text(0));
        return out;
    }

    qinghe::testing::TempFolder folder{qinghe::testing::TempFolder::Where::Memory};
    // Declared after folder and before db, so folder exists when the path is built; reordering
    // these members would read an unbuilt folder.
    std::string path = folder.file("t.db");
    Database db;
};

TEST_F(SqliteTest, APreparedStatementRunsAgainWithNewBindings) {
    Statement insert;
    ASSERT_TRUE(insert.prepare(db, "INSERT INTO t(name, n) VALUES(?1, ?2)"));
    // The third row binds a default-built view with no data; it must still store an empty text,
    // just like the second row.
    const std::pair<std::string_view, double> rows[] = {{"甲", 1.5}, {"", 2}, {std::string_view(), 3}};
    for (const auto& [name, n] : rows) {
        ASSERT_TRUE(insert.bind_text(1, name));
        ASSERT_TRUE(insert.bind_double(2, n));
        ASSERT_EQ(insert.step(), Statement::Step::Done);
        EXPECT_EQ(db.changes(), 1);
        // Reset makes the statement ready to run again; the next round's bind calls then replace
        // both values.
        insert.reset();
    }
    // Ids start at 1 in the empty table, so three inserts give ids 1, 2 and 3.
    EXPECT_EQ(db.last_insert_id(), 3);
    // An empty view is an empty text, never NULL.
    EXPECT_EQ(names(), (std::vector<std::string>{"甲", "", ""}));

    Statement select;
    // Binding 2 selects ids 2 and 3: two rows, then Done. Row 2 stored the double 2 in n, so it
    // reads back as 2.0.
    ASSERT_TRUE(select.prepare(db, "SELECT id, name, n FROM t WHERE id >= ?1 ORDER BY id"));
    ASSERT_TRUE(select.bind_int64(1, 2));
    ASSERT_EQ(select.step(), Statement::Step::Row);
    EXPECT_EQ(select.column_int64(0), 2);
    EXPECT_EQ(select.column_type(1), SQLITE_TEXT);
    EXPECT_EQ(select.column_double(2), 2.0);
    ASSERT_EQ(select.step(), Statement::Step::Row);
    EXPECT_EQ(select.step(), Statement::Step::Done);
    // Reset starts the same query again; the binding stays.
    select.reset();
    ASSERT_EQ(select.step(), Statement::Step::Row);
    EXPECT_EQ(select.column_int64(0), 2);
}

TEST_F(SqliteTest, PrepareTakesExactlyOneStatement) {
    struct Case {
        const char* sql;
        bool prepared;
    };
    // One statement may be followed by semicolons and comments. A second real statement or
    // trailing junk makes prepare fail. So do empty text, a comment alone, a syntax error and an
    // unknown table.
    const Case cases[] = {
        {"INSERT INTO t(name) VALUES('一')", true},
        {"INSERT INTO t(name) VALUES('一');", true},
        {"INSERT INTO t(name) VALUES('一'); -- a note\n ; /* and another */ ", true},
        {"INSERT INTO t(name) VALUES('二'); DROP TABLE t", false},
        {"INSERT INTO t(name) VALUES('二');INSERT INTO t(name) VALUES('三')", false},
        {"INSERT INTO t(name) VALUES('二'); nonsense", false},
        {"", false},
        {"  -- nothing but a note", false},
        {"SELEC 1", false},
        {"SELECT * FROM missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Statement st;
        EXPECT_EQ(st.prepare(db, c.sql), c.prepared);
        EXPECT_EQ(st.is_prepared(), c.prepared);
        // A refused text leaves the statement unprepared, so stepping it reports Error and runs
        // nothing.
        if (c.prepared) EXPECT_EQ(st.step(), Statement::Step::Done);
        else EXPECT_EQ(st.step(), Statement::Step::Error);
    }
    // Only the accepted texts ran, and nothing of a refused one.
    EXPECT_EQ(names(), (std::vector<std::string>{"一", "一", "一"}));
}

TEST_F(SqliteTest, FailuresAreReportedAndLeaveTheStatementUsable) {
    // The unique index makes a repeated name a constraint failure.
    ASSERT_TRUE(db.execute("CREATE UNIQUE INDEX one_name ON t(name)"));
    Statement insert;
    ASSERT_TRUE(insert.prepare(db, "INSERT INTO t(name) VALUES(?1)"));
    ASSERT_TRUE(insert.bind_text(1, "甲"));
    ASSERT_EQ(insert.step(), Statement::Step::Done);
    insert.reset();
    // The reset kept the binding 甲, so this step inserts the same name again and fails.
    EXPECT_EQ(insert.step(), Statement::Step::Error);  // the same name again
    // The statement has only parameter 1, so binding parameter 2 fails.
    EXPECT_FALSE(insert.bind_text(2, "no such parameter"));
    ASSERT_TRUE(insert.bind_text(1, "乙"));
    EXPECT_EQ(insert.step(), Statement::Step::Done);
    EXPECT_EQ(names(), (std::vector<std::string>{"甲", "乙"}));

    EXPECT_FALSE(db.execute("INSERT INTO missing VALUES(1)"));
    std::string value = "unchanged";
    EXPECT_FALSE(db.execute("DELETE FROM t", value)) << "no statement returned a row";
    // With several statements, the value comes from the row of the last one.
    EXPECT_TRUE(db.execute("SELECT 1; SELECT 'last'", value));
    EXPECT_EQ(value, "last");

    // Default-built objects fail every call instead of running. Opening a file in a folder that
    // does not exist fails even with CREATE, and the database stays closed.
    Statement none;
    EXPECT_EQ(none.step(), Statement::Step::Error);
    Database closed;
    EXPECT_FALSE(closed.execute("SELECT 1"));
    EXPECT_FALSE(none.prepare(closed, "SELECT 1"));
    EXPECT_FALSE(closed.open(folder.file("missing/t.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    EXPECT_FALSE(closed.is_open());
}

TEST_F(SqliteTest, ResetAndFinalizeReleaseTheReadLock) {
    ASSERT_TRUE(db.execute("INSERT INTO t(name) VALUES('甲'), ('乙')"));
    Database other;
    ASSERT_TRUE(other.open(path, SQLITE_OPEN_READWRITE));
    Statement select;
    ASSERT_TRUE(select.prepare(db, "SELECT name FROM t"));
    ASSERT_EQ(select.step(), Statement::Step::Row);
    // A query standing on a row holds its read: no other writer may commit.
    EXPECT_FALSE(other.execute("DELETE FROM t"));
    select.reset();
    // Reset released the read, so the delete of 甲 now commits and leaves only 乙.
    EXPECT_TRUE(other.execute("DELETE FROM t WHERE name = '甲'"));

    // Stepping after the reset starts a new read, which sees the state after the delete.
    ASSERT_EQ(select.step(), Statement::Step::Row);
    EXPECT_EQ(select.column_text(0), "乙");
    select.finalize();
    EXPECT_FALSE(select.is_prepared());
    EXPECT_TRUE(other.execute("DELETE FROM t"));
}

// in_transaction follows BEGIN and ROLLBACK.
TEST_F(SqliteTest, TransactionsAndMoves) {
    EXPECT_FALSE(db.in_transaction());
    ASSERT_TRUE(db.execute("BEGIN IMMEDIATE"));
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.execute("ROLLBACK"));
    EXPECT_FALSE(db.in_transaction());

    // Moving hands over the open handle: the source reports closed. Moving a Statement likewise
    // leaves its source unprepared.
    Database moved = std::move(db);
    EXPECT_FALSE(db.is_open());
    ASSERT_TRUE(moved.is_open());
    Statement st;
    ASSERT_TRUE(st.prepare(moved, "SELECT count(*) FROM t"));
    Statement taken = std::move(st);
    EXPECT_FALSE(st.is_prepared());
    ASSERT_EQ(taken.step(), Statement::Step::Row);
    // This test inserted nothing, so the count is 0.
    EXPECT_EQ(taken.column_int64(0), 0);
}

// The name is wrapped in double quotes, and each inner quote is doubled: a"b becomes "a""b".
TEST(QuoteIdentifier, DoublesInnerQuotes) {
    EXPECT_EQ(quote_identifier("学号"), "\"学号\"");
    EXPECT_EQ(quote_identifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(quote_identifier(""), "\"\"");
}

}  // namespace
}  // namespace qinghe::sql
