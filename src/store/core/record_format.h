#pragma once
// What marks a school's records as this program's, in a record file's header and in
// a server's schema alike.
#include <cstdint>

namespace qinghe {

// The application_id every record file carries, and the current format version.
inline constexpr int32_t kRecordFileApplicationId = 0x51484531;  // "QHE1"
inline constexpr int32_t kRecordFileFormatVersion = 1;

}  // namespace qinghe
