/*
 * Derives every field of a check-in record from its number n. It writes records 0..count-1 with
 * plain SQL in one transaction, and reads them back through RecordStore. A record is recognised
 * only when all its fields equal those rebuilt from its number.
 */
#include "numbered_records.h"

#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/sqlite/connection.h"
#include "store/sqlite/stored_values.h"

namespace qinghe::faults {
namespace {

std::string name_of(int n) { return "学生" + std::to_string(n) + "号"; }
// Subjects cycle with period 3: n = 4 gives 4 % 3 = 1, so 三年级数学期末冲刺班.
std::string subject_of(int n) { return n % 3 == 0 ? "一年级英语" : n % 3 == 1 ? "三年级数学期末冲刺班" : "少儿书法"; }
// Record n is stamped n × 3607 seconds after 2020-01-01; n = 4 lands 14428 seconds later.
DateTime time_of(int n) { return DateTime{make_datetime(2020, 1, 1).seconds + int64_t{n} * 3607}; }

}  // namespace

// The field order matches the INSERT column list and the names[] array in read_numbered_record. An
// odd n gives 男.
std::vector<Value> numbered_record(int n) {
    return {Value::number(n), Value::text(name_of(n)), Value::text(n % 2 ? "男" : "女"), Value::text(subject_of(n)),
            Value::datetime(time_of(n))};
}

bool create_numbered_file(const std::string& path, int count) {
    if (!create_record_file(path, kCheckInLayout)) return false;
    sql::Database db;
    sql::Statement insert;
    // BEGIN IMMEDIATE takes the write lock before the first insert, and the single COMMIT at the
    // end makes all rows appear at once.
    if (!db.open(path, SQLITE_OPEN_READWRITE) || !db.execute("BEGIN IMMEDIATE") ||
        !insert.prepare(db, "INSERT INTO records (\"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") "
                            "VALUES (?, ?, ?, ?, ?)"))
        return false;
    for (int n = 0; n < count; ++n) {
        const std::vector<Value> values = numbered_record(n);
        for (size_t i = 0; i < values.size(); ++i)
            if (!bind_value(insert, static_cast<int>(i) + 1, values[i])) return false;
        if (insert.step() != sql::Statement::Step::Done) return false;
        // Resetting lets the same prepared statement insert the next row.
        insert.reset();
    }
    insert.finalize();
    return db.execute("COMMIT");
}

int read_numbered_record(RecordStore& store) {
    const Value number = store.read_field("学号");
    const double d = number.as_real();
    // The negated range test also rejects NaN, because every comparison with NaN is false. The
    // bound keeps the cast to int defined.
    if (number.kind() != Kind::Number || !(d >= 0 && d <= 1e9)) return -1;
    const int n = static_cast<int>(d);
    // A fractional number such as 3.5 casts to 3, differs from it, and is refused.
    if (d != n) return -1;
    const std::vector<Value> expected = numbered_record(n);
    const char* names[] = {"学号", "姓名", "性别", "学科", "打卡"};
    for (size_t i = 0; i < expected.size(); ++i)
        if (!(store.read_field(names[i]) == expected[i])) return -1;
    return n;
}

bool read_numbered_file(const std::string& path, std::vector<int>& numbers) {
    numbers.clear();
    RecordStore store;
    if (!store.open_file(path)) return false;
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i) {
        // A record that is not whole stays in place as -1, so numbers.size() equals the record
        // count.
        numbers.push_back(read_numbered_record(store));
        store.skip();
    }
    store.close_file();
    return true;
}

}  // namespace qinghe::faults
