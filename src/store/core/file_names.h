#pragma once
// How a name given for a record file becomes the file's name.
#include <string>

namespace qinghe {

// Completes the name with ".edb" when its last component has no "." (a name ending in
// "." gets "edb"): "打卡" -> "打卡.edb". Every store names its files so.
std::string complete_record_file_name(const std::string& name);

}  // namespace qinghe
