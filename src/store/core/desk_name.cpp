#include "store/core/desk_name.h"

#include <unistd.h>

namespace qinghe {

// Gives the machine's host name, read once and kept for the process, or "localhost" when it cannot
// be read.
const std::string& desk_name() {
    static const std::string name = [] {
        char host[256] = {};
        // Passing one byte less than the buffer keeps a terminating zero even if the name is cut
        // short.
        if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return std::string("localhost");
        return std::string(host);
    }();
    return name;
}

}  // namespace qinghe
