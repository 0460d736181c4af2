#pragma once
// What SQLite's result codes mean to a user.
#include <string>

namespace qinghe {

// A read (or an open) that SQLite failed with this result code: a plain sentence
// ("文件已损坏") followed by SQLite's own text.
std::string sqlite_failure_reason(int result_code, const std::string& sqlite_message);
// The same sentence alone.
std::string sqlite_failure_sentence(int result_code);

// A write (a change or its commit) that SQLite failed with this result code: a plain
// sentence ("文件是只读的") followed by SQLite's own text.
std::string sqlite_write_failure_reason(int result_code, const std::string& sqlite_message);

}  // namespace qinghe
