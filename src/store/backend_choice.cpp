/*
 * Decides the backend from the folder alone, using folder_uses_server as the test; a file's
 * backend is that of its folder.
 */
#include "store/backend_choice.h"

#include "store/pg/connection_file.h"

namespace qinghe {

Backend backend_for_folder(const std::string& folder) {
    return folder_uses_server(folder) ? Backend::Server : Backend::RecordFiles;
}

Backend backend_for_file(const std::string& completed_name) {
    // A name with no slash lies in "."; one whose only slash leads, like "/打卡.edb", lies in "/".
    const size_t slash = completed_name.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : slash == 0 ? "/" : completed_name.substr(0, slash);
    return backend_for_folder(folder);
}

}  // namespace qinghe
