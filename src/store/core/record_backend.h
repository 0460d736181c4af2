#pragma once
// One open record file as RecordStore sees it, whatever keeps the records: an SQLite
// file (sqlite::RecordTable) or a table on a PostgreSQL server (pg::RecordTable).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/core/filter.h"
#include "store/core/stored_fields.h"
#include "store/core/stored_text.h"
#include "store/core/value.h"

namespace qinghe {

class RecordBackend {
    // Calls use with field i's value, read in place where the backend keeps it.
    template <class Use>
    auto with_value(int i, Use&& use) {
        if (const Value* v = current_value(i)) return use(*v);
        return use(value(i));
    }

public:
    virtual ~RecordBackend() = default;

    // The file's full path, as the fatal error boxes name it; for a table on a server,
    // the record file it stands for in the data folder ("<folder>/学生.edb").
    virtual const std::string& path() const = 0;

    virtual const std::vector<StoredField>& fields() const = 0;
    // Position of the named field (exact name first, then ignoring ASCII case); -1 when none.
    virtual int field_index(std::string_view name) = 0;
    // The fields the reads that follow ask for, by position (every field when empty):
    // a hint that changes no result. A read of a field left out still gets its value,
    // and every field is fetched again from then on; the cursor keeps its record.
    virtual void fetch_only(const std::vector<int>& fields) = 0;

    // The cursor: the first record whose id is at least position_id(), or the end.
    virtual void go_first() = 0;
    virtual bool skip() = 0;
    // True when the cursor stands on a record; false at the end or when it cannot be read.
    virtual bool on_record() = 0;
    // Field i of the record under the cursor as stored: the empty value of the field's
    // kind at the end, the kind of what is stored when the field's kind does not allow it.
    virtual Value value(int i) = 0;
    // The same value where the backend keeps it, read without a copy; null when it
    // keeps none (then value(i) gives it).
    virtual const Value* current_value(int) { return nullptr; }

    // Field i of the record under the cursor read as the kind the caller expects:
    // false when what is stored is not of that kind (a number of any width counts as
    // a number). A backend that can read its columns more directly overrides these.
    virtual bool read_bool(int i, bool& out) {
        return with_value(i, [&](const Value& v) { return v.kind() == Kind::Boolean && (out = v.as_bool(), true); });
    }
    virtual bool read_text(int i, std::string& out) {
        return with_value(i, [&](const Value& v) { return v.kind() == Kind::Text && (out = v.as_text(), true); });
    }
    virtual bool read_datetime(int i, DateTime& out) {
        return with_value(i, [&](const Value& v) { return v.kind() == Kind::DateTime && (out = v.as_datetime(), true); });
    }
    virtual bool read_number(int i, double& out) {
        return with_value(i, [&](const Value& v) { return v.is_numeric() && (out = v.to_number(), true); });
    }
    // The text a window shows for field i, whatever its kind.
    virtual std::string read_display(int i) {
        return with_value(i, [](const Value& v) { return display_text(v); });
    }
    virtual void return_to(int64_t id) = 0;
    virtual int64_t position_id() const = 0;

    virtual int64_t record_count() = 0;
    virtual bool find_next(const Filter& filter) = 0;
    // The records the filter selects counted by the month of date-time field i,
    // January first, in one query of the store, for a filter that limits that field
    // to a range of days; the cursor stays. False where the store cannot group, and
    // the caller reads the records instead.
    virtual bool count_by_month(const Filter&, int, std::array<int64_t, 12>&) { return false; }

    // Changes, each one durable transaction; false (nothing changed, cursor where it
    // was) on failure. Values already have their fields' kinds.
    virtual bool append(const std::vector<Value>& row) = 0;
    virtual bool update(const std::vector<std::pair<int, Value>>& values) = 0;
    virtual bool mark_deleted() = 0;
    virtual bool purge() = 0;
    virtual bool clear() = 0;
    // Why the last change failed, naming the file or the server: what the user is
    // shown under the action's own message.
    virtual std::string write_problem() const = 0;
    // Why a read failed, naming the server; empty while every read succeeded. A read
    // that fails ends the walk as if the records ended, so whoever shows what was read
    // asks this first. A record file never sets it: a failed read there is fatal.
    virtual const std::string& read_problem() const {
        static const std::string none;
        return none;
    }

    // Ends whatever reads are running (and so the locks they hold).
    virtual void stop_reading() = 0;
};

}  // namespace qinghe
