/*
 * Appends ".edb", or "edb" after a trailing dot, to a record file name whose last component has no
 * extension.
 */
#include "store/core/file_names.h"

#include <string_view>

namespace qinghe {

std::string complete_record_file_name(const std::string& name) {
    // A dot in a folder does not count: "a.b/打卡" becomes "a.b/打卡.edb".
    const size_t slash = name.rfind('/');
    const std::string_view last =
        slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
    if (last.find('.') == std::string_view::npos) return name + ".edb";
    if (last.back() == '.') return name + "edb";
    return name;
}

}  // namespace qinghe
