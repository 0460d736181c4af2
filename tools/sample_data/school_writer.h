#pragma once
// Writing a planned school into the record files of a data folder whose five files
// exist and are empty (but for the settings record).
#include <filesystem>
#include <string>
#include <vector>

#include "sample_data/school.h"
#include "store/core/value.h"

namespace qinghe::sample {

// The values of each record as the windows pass them to add_record.
std::vector<Value> subject_values(const School& school, int subject);
std::vector<Value> student_values(const Student& student);
std::vector<Value> recharge_values(const School& school, const Recharge& recharge);
std::vector<Value> check_in_values(const School& school, const CheckIn& check_in);

// Record by record through RecordStore, each one committed on its own: what the
// program itself would do. Fine for a few hundred records.
bool write_school_with_store(const std::filesystem::path& folder, const School& school, std::string& error);

// One transaction per file with one prepared insert, storing every value exactly as
// RecordStore stores it: for the million records of the large school.
bool write_school_in_bulk(const std::filesystem::path& folder, const School& school, std::string& error);

}  // namespace qinghe::sample
