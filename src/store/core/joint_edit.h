#pragma once
// One transaction over several record files (or tables on a server): reads made
// through it see the records under the change's own locks, and every change made
// through it lands together with the others at commit, or none does. The desk
// actions are written once against this, whichever store serves the data folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/filter.h"
#include "store/core/layouts.h"
#include "store/core/value.h"

namespace qinghe {

class JointEdit {
public:
    struct Row {
        int64_t id = 0;             // the record's place in file order, kept for its life
        std::vector<Value> values;  // the asked fields, as read_field reads them
    };

    virtual ~JointEdit() = default;  // what was not committed is rolled back

    // The records of a file the change spans that the filter selects, in file order.
    // A field the file does not have is fatal, as for read_field.
    virtual std::vector<Row> select(const RecordLayout& file, const Filter& filter,
                                    const std::vector<std::string_view>& fields) = 0;
    // The record with that id (read under the change's locks), or nothing.
    virtual std::optional<Row> read(const RecordLayout& file, int64_t id,
                                    const std::vector<std::string_view>& fields) = 0;
    // add_record's rules; the new record's id, nothing (nothing written) on failure.
    virtual std::optional<int64_t> append(const RecordLayout& file, const std::vector<Value>& values) = 0;
    // modify_field's rules for the record with that id; false when there is none.
    virtual bool modify_field(const RecordLayout& file, int64_t id, std::string_view field, const Value& value) = 0;
    // Removes the record with that id; false when there is none.
    virtual bool remove(const RecordLayout& file, int64_t id) = 0;
    // Removes every record of the file.
    virtual bool clear(const RecordLayout& file) = 0;
    // Makes the changes of the student and subject wait for one another from here to
    // the end of the change, where other desks could interleave (a server); files,
    // written under one write lock, need nothing more.
    virtual bool hold_student_subject(double number, const std::string& subject) = 0;

    // Makes every change durable together; false (nothing changed) when it fails.
    virtual bool commit() = 0;
    // Why the change or its commit failed: the file or server, and the reason.
    virtual const std::string& problem() const = 0;
};

}  // namespace qinghe
