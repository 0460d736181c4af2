#pragma once
// A temporary data folder that is the working directory while it lives, as the
// program's data folder is; removed afterwards.
#include <filesystem>
#include <string>
#include <vector>

#include "store/core/value.h"
#include "temp_folder.h"

namespace qinghe::testing {

class DataFolder {
public:
    DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

    // Creates the five record files empty, then the one settings record
    // (all four features shown, no password, no login) unless told not to.
    void create_all(bool with_settings_record = true);
    // Appends one record to the named file ("学科.edb"), failing the test on error.
    void add(const std::string& file, const std::vector<Value>& values);
    // Every record of the file, each field turned into its display text.
    std::vector<std::vector<std::string>> rows(const std::string& file);
    void remove(const std::string& file);

private:
    TempFolder folder_;
};

}  // namespace qinghe::testing
