#include "data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "store/layouts.h"
#include "store/record_file.h"
#include "store/record_store.h"

namespace qinghe::testing {

DataFolder::DataFolder() {
    previous_cwd_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "qinghe-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
    std::filesystem::current_path(path_);
}

DataFolder::~DataFolder() {
    std::filesystem::current_path(previous_cwd_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void DataFolder::create_all(bool with_settings_record) {
    for (const RecordLayout* layout : all_layouts()) {
        ASSERT_TRUE(create_record_file((path_ / std::string(layout->file_name)).string(), *layout))
            << layout->file_name;
    }
    if (with_settings_record) {
        add("设置.edb", {Value::boolean(true), Value::boolean(true), Value::boolean(true),
                          Value::boolean(true), Value::text(""), Value::boolean(false)});
    }
}

void DataFolder::add(const std::string& file, const std::vector<Value>& values) {
    RecordStore store;
    ASSERT_TRUE(store.open_file(file)) << file;
    EXPECT_TRUE(store.add_record(values)) << file;
    store.close_file();
}

std::vector<std::vector<std::string>> DataFolder::rows(const std::string& file) {
    std::vector<std::vector<std::string>> result;
    const RecordLayout* layout = nullptr;
    for (const RecordLayout* l : all_layouts())
        if (l->file_name == file) layout = l;
    RecordStore store;
    if (!layout || !store.open_file(file)) {
        ADD_FAILURE() << "cannot read " << file;
        return result;
    }
    const int64_t n = store.record_count();
    for (int64_t i = 0; i < n; ++i) {
        std::vector<std::string> row;
        for (const FieldDef& f : layout->fields) row.push_back(store.read_display(f.name));
        result.push_back(std::move(row));
        store.skip();
    }
    store.close_file();
    return result;
}

void DataFolder::remove(const std::string& file) { std::filesystem::remove(path_ / file); }

}  // namespace qinghe::testing
