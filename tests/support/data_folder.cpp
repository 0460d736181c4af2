/*
 * Gives each test a throwaway data folder that is the working directory while the object lives.
 * The constructor enters it, so that `add` and `rows`, which open files by bare name such as
 * "学科.edb", reach the files `create_all` made there. `create_all` makes one empty file per layout.
 * `rows` reads a file back as display text, field by field in layout order.
 */
#include "data_folder.h"

#include <gtest/gtest.h>

#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"

namespace qinghe::testing {

DataFolder::DataFolder() { folder_.enter(); }

void DataFolder::create_all(bool with_settings_record) {
    for (const RecordLayout* layout : all_layouts()) {
        // ASSERT_TRUE leaves create_all at the first file that cannot be made, so the settings
        // record is then not added either.
        ASSERT_TRUE(create_record_file((path() / std::string(layout->file_name)).string(), *layout))
            << layout->file_name;
    }
    if (with_settings_record) {
        add("设置.edb", {Value::boolean(true), Value::boolean(true), Value::boolean(true),
                          Value::boolean(true), Value::text(""), Value::boolean(false)});
    }
}

void DataFolder::add(const std::string& file, const std::vector<Value>& values) {
    RecordStore store;
    // On a failed open the ASSERT returns at once, so neither add_record nor close_file runs.
    ASSERT_TRUE(store.open_file(file)) << file;
    EXPECT_TRUE(store.add_record(values)) << file;
    store.close_file();
}

std::vector<std::vector<std::string>> DataFolder::rows(const std::string& file) {
    std::vector<std::vector<std::string>> result;
    const RecordLayout* layout = nullptr;
    // There is no break, so the last layout with that file name wins; an unknown name leaves
    // layout null and the read fails.
    for (const RecordLayout* l : all_layouts())
        if (l->file_name == file) layout = l;
    RecordStore store;
    if (!layout || !store.open_file(file)) {
        ADD_FAILURE() << "cannot read " << file;
        return result;
    }
    const int64_t n = store.record_count();
    // The loop reads the current record's fields and then calls skip, record_count times.
    for (int64_t i = 0; i < n; ++i) {
        std::vector<std::string> row;
        for (const FieldDef& f : layout->fields) row.push_back(store.read_display(f.name));
        result.push_back(std::move(row));
        store.skip();
    }
    store.close_file();
    return result;
}

void DataFolder::remove(const std::string& file) { std::filesystem::remove(path() / file); }

}  // namespace qinghe::testing
