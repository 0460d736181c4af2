#pragma once
// Which backend serves a data folder: the one place that decides it. A folder that
// holds a connection file (数据库连接.conf) keeps its records on that PostgreSQL
// server; any other keeps them in its record files.
#include <string>

namespace qinghe {

enum class Backend {
    RecordFiles,  // the record files of the folder, through SQLite
    Server,       // the tables of a PostgreSQL server, through libpq
};

Backend backend_for_folder(const std::string& folder);

// The backend of the folder a record file's completed name ("打卡.edb",
// "../school/打卡.edb") lies in.
Backend backend_for_file(const std::string& completed_name);

}  // namespace qinghe
